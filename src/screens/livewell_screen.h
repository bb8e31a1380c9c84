// The live well's pop-up window ("LiveWell.gsi" in "LiveWell.gsv"): the five
// rows of kept fish, the selected fish's name, weight and picture, the total,
// and the Release and Close buttons.
#pragma once

#include "platform/basetypes.h"

class GSAnim;

namespace screens {

inline constexpr u32 kLiveWellPanelId = 26300;
inline constexpr u32 kLiveWellReleaseId = 26301;
inline constexpr u32 kLiveWellCloseId = 26302;
inline constexpr u32 kLiveWellNameId = 26303;
inline constexpr u32 kLiveWellWeightId = 26304;
inline constexpr u32 kLiveWellPictureId = 26305;
inline constexpr u32 kLiveWellTotalId = 26306;
inline constexpr u32 kLiveWellFirstRowId = 26307;
inline constexpr u32 kLiveWellFirstRowWeightId = 26312;

// The species pictures shared with the fish-caught dialog, loaded on first
// need ("FishCaughtSpecies.gsa", else the member of "FishCaught.gsv"); null
// when neither is there.
GSAnim* SpeciesPictures();
// The picture control's tag for a fish of the species and weight.
u32 SpeciesPictureTag(i32 species, i32 weight);

// Opens the window (brought to the top when open already); false when it cannot.
bool OpenLiveWellPanel();
void CloseLiveWellPanel();
// The rows, the selection, the detail area and the picture afresh.
void RefreshLiveWellPanel();
// The command handler of the window's controls.
u32 LiveWellPanelHandler(u32 id, u32 arg);
// The text a row shows (species name and weight), empty past the list.
const char* LiveWellRowText(i32 row, bool weight);
const char* LiveWellTotalText();
// The window's keyboard-focus answer: the arrow keys are swallowed (-1)
// unless they come from the joystick; anything else goes on (0).
i32 LiveWellTabKey(u32 key, bool fromJoystick);

}  // namespace screens
