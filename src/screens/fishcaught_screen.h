// The fish-caught dialog's window ("FishCaught.gsi" in "FishCaught.gsv"): the
// landed fish's name, weight and picture with the buttons its offer allows.
#pragma once

#include "platform/basetypes.h"
#include "screens/fishcaught.h"

namespace screens {

inline constexpr u32 kFishCaughtNameId = 26403;
inline constexpr u32 kFishCaughtWeightId = 26404;
inline constexpr u32 kFishCaughtPictureId = 26405;

// Runs the modal dialog for the fish with the offer; the button pressed
// (the offered one when the interface cannot be loaded).
i32 RunFishCaughtDialog(fishing::Fish* fish, const FishCaughtOffer& offer);
// The command handler: Keep or Release ends the dialog once.
u32 FishCaughtHandler(u32 id, u32 arg);
// While the dialog is open: presses its first enabled button.
void CloseFishCaught();
bool FishCaughtOpen();
// The species name and weight texts the dialog shows.
const char* FishCaughtText(bool weight);

}  // namespace screens
