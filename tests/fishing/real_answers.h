// The fishing layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/loophooks_install.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "fishing/species.h"
#include "world/lakedata.h"

namespace fishing {

// Stores functions in the process-wide hook tables without calling them, so it can run before a
// boat exists. The fillers in this header work alike: each overwrites just the entries it names
// and leaves the rest of a table as it was, so a test can combine them in whatever order it likes.
// None keeps the old entries. A test that needs them back must copy the tables first, and
// assigning an empty table afterwards wipes what was filled.
inline void FillRealBoatHooks() {
    world::gCollisionHooks.PlayerBoat = fishing::collision_hooks::PlayerBoat;
    world::gCameraHooks.Boat = fishing::camera_hooks::Boat;
}

}  // namespace fishing

namespace fishing {

// Shares the camera table with the boat, lure and caster fillers but sets different entries, so
// calling one does not undo another.
inline void FillRealFishingWorldHooks() {
    world::gCameraHooks.HookedFish = fishing::camera_hooks::HookedFish;
    world::gCameraHooks.Rod = fishing::camera_hooks::Rod;
}

}  // namespace fishing

namespace fishing {

inline void FillRealLureHooks() {
    // The touched-solid answer spans two tables: its setter goes into the collision table, its
    // reader into the camera table below. Filling just one would leave the other side with its
    // previous answer.
    world::gCollisionHooks.SetLureTouchedSolid = fishing::collision_hooks::SetLureTouchedSolid;
    world::gCameraHooks.LureLanded = fishing::camera_hooks::LureLanded;
    world::gCameraHooks.LureCastFlag = fishing::camera_hooks::LureCastFlag;
    world::gCameraHooks.ClearLureCastFlag = fishing::camera_hooks::ClearLureCastFlag;
    world::gCameraHooks.LureEventBits = fishing::camera_hooks::LureEventBits;
    world::gCameraHooks.LureTouchedSolid = fishing::camera_hooks::LureTouchedSolid;
    world::gCameraHooks.LurePosition = fishing::camera_hooks::LurePosition;
}

}  // namespace fishing

namespace fishing {

inline void FillRealFishingLoopHooks() {
    gFishingHooks.StartFishing = fishing::app_fishing_hooks::StartFishing;
    gFishingHooks.StartFishingDefaultLake = fishing::StartFishingDefaultLake;
    gFishingHooks.StopFishing = fishing::app_fishing_hooks::StopFishing;
    // This entry belongs to the view host's table, so resetting the fishing table alone does not
    // remove it.
    world::gViewHost.FishingLoopCurrent = fishing::view_host_hooks::FishingLoopCurrent;
}

}  // namespace fishing

namespace fishing {

inline void FillRealPoleHooks() {
    gFishingHooks.RodExists = fishing::app_fishing_hooks::RodExists;
    gFishingHooks.SetReelSpeed = fishing::app_fishing_hooks::SetReelSpeed;
    gFishingHooks.OnLineTestCommand = fishing::OnLineTestCommand;
    gFishingHooks.CastMarkerExists = fishing::app_fishing_hooks::CastMarkerExists;
    gFishingHooks.PlaceCursorOnMarker = fishing::PlaceCursorOnMarker;
}

}  // namespace fishing

namespace fishing {

inline void FillRealFishManagerHooks() {
    world::gSceneryHooks.ForgetFishCover = fishing::ForgetFishCover;
}

}  // namespace fishing

namespace fishing {

inline void FillRealCasterHooks() {
    gFishingHooks.CasterActionState = fishing::app_fishing_hooks::CasterActionState;
    gFishingHooks.CasterExists = fishing::app_fishing_hooks::CasterExists;
    gFishingHooks.CasterGender = fishing::app_fishing_hooks::CasterGender;
    gFishingHooks.CasterCastType = fishing::app_fishing_hooks::CasterCastType;
    gFishingHooks.GetCameraView = fishing::GetCameraView;
    gFishingHooks.CreateCaster = fishing::app_fishing_hooks::CreateCaster;
    gFishingHooks.SetCastType = fishing::SetCastType;
    world::gCameraHooks.Angler = fishing::camera_hooks::Angler;
    // The same function as in the fishing table above, so callers through either table get their
    // camera view from one source.
    world::gCameraHooks.CameraView = fishing::GetCameraView;
    world::gCameraHooks.SetCameraAway = fishing::camera_hooks::SetCameraAway;
}

}  // namespace fishing

namespace fishing {

// Passes the function itself to a setter instead of assigning a table entry; no species is looked
// up here.
inline void FillRealLakeSpeciesLookup() { SetLakeSpeciesLookup(LookUpLakeSpecies); }

}  // namespace fishing
