// The lake-select pop-outs on the screen: the information pop-out's
// description, photos and map read from the chosen lake's own volume, the
// species pop-out's list, photo and texts, and the skill sliders' routines.
// A parked pop-out's controls are out of the hotspot list: what changes
// while it is parked is kept here and written into its controls when it
// comes back (the Refresh functions).
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"
#include "screens/lakepopouts.h"

class GSAnim;
class GSHotspot;
struct LakeRecord;

namespace lakeselect {

// ---- lake information ----------------------------------------------------------------------
inline constexpr u32 kInfoAbout = 25904, kInfoPhotos = 25905, kInfoMap = 25906, kInfoToSpecies = 25907;
inline constexpr u32 kInfoScroll = 25908, kInfoText = 25909, kInfoPicture = 25910;
inline constexpr u32 kInfoPrevious = 25911, kInfoNext = 25912, kInfoFrameTop = 25913, kInfoFrameBottom = 25914;
inline constexpr u32 kLakeDescriptionBase = 259000;
enum InfoMode : i32 { kInfoModeDescription = 0, kInfoModePhotos = 1, kInfoModeMap = 2 };

struct InfoPopoutState {
    i32 mode = kInfoModeDescription;
    i32 photoIndex = 0;
    std::string description;  // every line of "LakeDescription.gst" indented by three blanks
    GSAnim* photos = nullptr;  // "LakeInfoPhotos.gsa" of the chosen lake
    GSAnim* map = nullptr;     // "LakeInfoMap.gsa"
    bool haveKey = false;
    i32 shownLakeKey = 0;  // the order key of the lake whose description was last shown
    i32 gameType = 0;      // not 0 (a tournament or career): no link to the species
};
InfoPopoutState& InfoPopout();

// Reads the description, photos and map of a lake from its volume (the
// path SelectLakeEntry found; nothing is read without one). The volume is
// open only while they are read.
void LoadLakeInfo(const LakeRecord& record, const char* volumePath);
// Writes the state into the pop-out's controls (those in the hotspot list)
// and sets the picture's draw routine.
void RefreshInfoPopout();
// The pop-out's commands; returns arg. Its switch to the species pop-out
// (25907) is the screen's.
u32 InfoPopoutHandler(u32 id, u32 arg);
// Scrolls the description one line up (step -1) or down (1): 0 when it
// moved, -1 when it stood at its top already, 1 at its bottom.
i32 ScrollInfoText(i32 step);
void SetInfoMode(i32 mode);
// Releases the photos and the map and unloads the description text.
void FreeInfoPopout();

// ---- species ------------------------------------------------------------------------------
inline constexpr u32 kSpeciesPhoto = 26003, kSpeciesRows = 26004, kSpeciesLink = 26005;
inline constexpr u32 kSpeciesText = 26006, kSpeciesTextScroll = 26007;
inline constexpr u32 kGroupTitle = 26011, kGroupHeading = 26012, kGroupRule = 26013, kGroupMembers = 26014;
inline constexpr u32 kFishDescriptionsBase = 126000;

struct SpeciesPopoutState {
    std::vector<SpeciesEntry> list;  // the rows: the lake's species, or the tournament's groups
    i32 gameType = 0;
    i32 shownSpecies = 0;  // the species whose photo shows (0..33)
    i32 shownGroup = -1;
    std::string description, heading, members;
    GSAnim* photos = nullptr;  // "LSSpeciesPhotos.gsa"
};
SpeciesPopoutState& SpeciesPopout();

// Loads the photos and sets the pop-out up for the game type (the list for
// a trip; the group texts otherwise).
void InitSpeciesPopout(i32 gameType);
// Fills the rows from the lake record for the game type; a trip shows the
// first listed species when the one shown is not listed.
void FillSpeciesPopout(const LakeRecord& record, i32 gameType);
// The species' photo and description (the lines of group "$" species + 1).
void ShowSpecies(i32 species);
// A group by name: its heading, member list, description and photo; false
// (nothing changes) for a name that is no group.
bool ShowSpeciesGroup(const char* name);
void RefreshSpeciesPopout();
// A click on the rows (trip): the clicked species is shown; returns arg.
u32 SpeciesPopoutHandler(u32 id, u32 arg);
void FreeSpeciesPopout();

// ---- skill sliders ------------------------------------------------------------------------
inline constexpr u32 kFirstSlider = 26101, kLastSlider = 26109;
// The x of a slider's knob offset 0, from its left edge: the offsets are
// negative, so the knob's track lies left of it.
inline constexpr i32 kSliderReference = 180;
inline constexpr i32 kKnobWidth = 20;

// Sets the sliders' draw and event routines over the settings: a drag that
// changes a value, and letting go of the knob, notify the screen's handler
// with the slider's id.
void InitSkillPopout(SkillSettings* settings);
// The knob of a slider as drawn ([x, x + kKnobWidth) on its row).
i32 KnobLeft(const GSHotspot* slider, i32 knobOffset);
// Redraws the sliders in the list (their knobs re-placed by a preset).
void RedrawSliders();
// Moves a slider's knob by dx pixels (keys and the joystick), the mouse
// pointer following onto the knob's middle; false when the id is no slider.
bool NudgeSlider(u32 id, i32 dx);
// The sliders' focus keys: "+"/"=" right, "-"/"_" left by 5 pixels; the
// pixels to move for a character (0: not a slider key).
i32 SliderKeyStep(u32 character);
// A held stick moves the focused slider's knob as the keys do once it is
// deflected beyond the dead zone: the pixels for a deflection (-128..128).
inline constexpr i32 kStickDeadZone = 96;
i32 SliderStickStep(i32 xAxis);

}  // namespace lakeselect
