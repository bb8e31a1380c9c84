// The lake world's answers to the shell's and the lake's own hooks that no
// other part of the world installs: the lake record cleared, the scene loop
// query, the frame clock's start, the lake palette handed to the loop, the
// menu bar repainted, the network and game-mode questions of the lake, the
// terrain grid's query switch, the rain level the water's ripples follow, and
// the lake's precipitation drawn at the end of each frame.
#pragma once

namespace world {

void InstallWorldShellHooks();
// The current lake's answers to the lake view, the terrain, the scene frame
// and the shell (lake.cpp): each gives its table's default while no lake is
// loaded, so they stay installed from start to end.
void InstallLakeAnswers();
// The lake view's camera frame from the view's camera (view3d.cpp; false
// until Setup3DView makes the camera). Part of InstallView3DHooks.
void InstallViewCameraFrame();

}  // namespace world
