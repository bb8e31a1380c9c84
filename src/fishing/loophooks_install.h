// The fishing objects' answers to the fishing loop's, the lake's, the
// camera's and the boat's hooks that no other part of the fishing installs:
// the loop's screen, menu, view and rod questions, the fishing objects the
// lake makes on entry, the hooked fish and rod the camera follows, the
// boat's sounds, and the angler's marker pick and reel pose.
#pragma once

namespace fishing {

void InstallFishingWorldHooks();

}  // namespace fishing
