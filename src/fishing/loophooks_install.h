// The fishing objects' answers to the lake's, the camera's and the boat's
// hooks that no other part of the fishing installs: the fishing objects the
// lake makes on entry, the hooked fish and rod the camera follows, and the
// boat's sounds.
#pragma once

namespace fishing {

void InstallFishingWorldHooks();

}  // namespace fishing
