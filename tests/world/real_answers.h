// The world layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "world/kovracamera.h"
#include "world/lakedata.h"
#include "world/view3d.h"
#include "world/worldhooks_install.h"
#include "world/waveywater.h"

namespace world {

inline void FillRealView3DHooks() {
    gWorldHooks.Begin3DFrame = world::app_world_hooks::Begin3DFrame;
    gWorldHooks.End3DFrame = world::app_world_hooks::End3DFrame;
    gWorldHooks.ApplyPaletteToView = world::app_world_hooks::ApplyPaletteToView;
    gWorldHooks.Setup3DView = world::app_world_hooks::Setup3DView;
    gWorldHooks.DrawInterfaceOn3DView = world::app_world_hooks::DrawInterfaceOn3DView;
    gWorldHooks.SetGameCursor = world::app_world_hooks::SetGameCursor;
    gWorldHooks.LoadDetailOptions = world::app_world_hooks::LoadDetailOptions;
    gWorldHooks.SaveDetailOptions = world::app_world_hooks::SaveDetailOptions;
}

}  // namespace world

namespace world {

inline void FillRealWorldShellHooks() {
    gWorldHooks.ClearLakeData = world::app_world_hooks::ClearLakeData;
    gWorldHooks.SceneLoopCurrent = world::app_world_hooks::SceneLoopCurrent;
    gWorldHooks.StartFrameClock = world::app_world_hooks::StartFrameClock;
}

}  // namespace world

inline void FillRealLakeDataHooks() {
    gWorldHooks.LakeDataIntegrity = app_world_hooks::LakeDataIntegrity;
}

namespace world {

inline void FillRealCameraHooks() {
    gWorldHooks.GameCameraExists = world::app_world_hooks::GameCameraExists;
}

}  // namespace world

namespace world {

inline void FillRealLakeAnswers() {
    gWorldHooks.LakeName = app_world_hooks::LakeName;
    gWorldHooks.ApplyLakePalette = app_world_hooks::ApplyLakePalette;
    ConnectWaterEdgeToTerrain();
}

}  // namespace world
