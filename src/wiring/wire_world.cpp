// The lake world's tables: who answers the view host, the lake, the scene
// frame, the scenery, the game camera and collision.
#include "wiring/wiregame.h"

#include "career/player.h"
#include "career/waypointhooks_install.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/loophooks_install.h"
#include "fishing/lure.h"
#include "net/fishinghooks_install.h"
#include "screens/simpanel_install.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/sceneframe.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "screens/navscreen_screen.h"

namespace wiring {

// Fills the hook tables through which the lake world asks about loops, waypoints, the boat, the
// lure and the angler, and asks for wakes and weigh stations. The world calls an entry and the
// answer runs in fishing, career, net or screens, so the world needs no knowledge of those layers'
// types of loop or screen. The tables must be filled before a lake is loaded or a frame is drawn.
void WireWorld() {
    world::gViewHost.FishingLoopCurrent = fishing::view_host_hooks::FishingLoopCurrent;
    world::gViewHost.NavigationLoopCurrent = career::view_host_hooks::NavigationLoopCurrent;

    world::gLakeHooks.LoadWaypoints = career::lake_hooks::LoadWaypoints;
    world::gLakeHooks.NetworkFreeFishing = net::lake_hooks::NetworkFreeFishing;

    world::gSceneFrame.DrawWakes = screens::DrawWakes;

    world::gSceneryHooks.ForgetFishCover = fishing::ForgetFishCover;
    // Creating and destroying a weigh station run CreateWeighInAtMarker and DestroyWeighIn. They
    // form a pair: what one makes the other has to be able to remove.
    world::gSceneryHooks.CreateWeighStation = CreateWeighInAtMarker;
    world::gSceneryHooks.DestroyWeighStation = DestroyWeighIn;

    world::gCameraHooks.Angler = fishing::camera_hooks::Angler;
    world::gCameraHooks.Boat = fishing::camera_hooks::Boat;
    // The camera view comes from the function the shell also uses, not from fishing::camera_hooks
    // like the rest of this table.
    world::gCameraHooks.CameraView = fishing::GetCameraView;
    world::gCameraHooks.SetCameraAway = fishing::camera_hooks::SetCameraAway;
    world::gCameraHooks.LureLanded = fishing::camera_hooks::LureLanded;
    // Reading the cast flag and clearing it are separate entries, so a caller can look at the flag
    // without resetting it.
    world::gCameraHooks.LureCastFlag = fishing::camera_hooks::LureCastFlag;
    world::gCameraHooks.ClearLureCastFlag = fishing::camera_hooks::ClearLureCastFlag;
    world::gCameraHooks.LureEventBits = fishing::camera_hooks::LureEventBits;
    world::gCameraHooks.LureTouchedSolid = fishing::camera_hooks::LureTouchedSolid;
    world::gCameraHooks.LurePosition = fishing::camera_hooks::LurePosition;
    world::gCameraHooks.HookedFish = fishing::camera_hooks::HookedFish;
    world::gCameraHooks.Rod = fishing::camera_hooks::Rod;

    // CheckObjectCollision calls this for a lure only. It accepts null for no boat, and ignores a
    // result equal to the mover.
    world::gCollisionHooks.PlayerBoat = fishing::collision_hooks::PlayerBoat;
    // CheckObjectCollision passes 0 at the start of a lure's test, and 1 once the lure's path
    // reaches the box of a solid object.
    world::gCollisionHooks.SetLureTouchedSolid = fishing::collision_hooks::SetLureTouchedSolid;
}

}  // namespace wiring
