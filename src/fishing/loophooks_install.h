// The fishing objects' answers to the lake's and the camera's hooks that no
// other part of the fishing installs: the fishing objects the lake makes on
// entry, the hooked fish and rod the camera follows.
#pragma once

namespace fishing {

void InstallFishingWorldHooks();

}  // namespace fishing
