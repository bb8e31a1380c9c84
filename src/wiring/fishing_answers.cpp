// Fishing's answers: the shell's caster, rod, marker and fishing calls and
// its ambient sound, the lake world's camera, collision, scenery, view host
// and species questions.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/lakesound.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/shell_answers.h"
#include "fishing/species.h"
#include "fishing/world_answers.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/sceneframe.h"
#include "world/scenery.h"
#include "world/shell_answers.h"
#include "world/view3d.h"

namespace wiring {

// Connects the shell and the lake world to the fishing layer by storing function addresses in
// their hook tables, so that their calls reach fishing code through a table entry. Since only
// addresses are stored, no caster, boat or lure has to exist yet when the pieces run. The two
// pieces touch different tables and do not depend on each other's order.
void WireAppFromFishing() {
    gAppFishingHooks.CasterActionState = fishing::app_fishing_hooks::CasterActionState;
    gAppFishingHooks.CastMarkerExists = fishing::app_fishing_hooks::CastMarkerExists;
    gAppFishingHooks.PlaceCursorOnMarker = fishing::PlaceCursorOnMarker;
    gAppFishingHooks.CasterExists = fishing::app_fishing_hooks::CasterExists;
    gAppFishingHooks.CasterGender = fishing::app_fishing_hooks::CasterGender;
    gAppFishingHooks.GetCameraView = fishing::GetCameraView;
    gAppFishingHooks.CreateCaster = fishing::app_fishing_hooks::CreateCaster;
}

// Two of these tables are shared: WireWorldFromCareer sets NavigationLoopCurrent in the view host
// table, and WireWorldFromScreens sets the weigh station entries in the scenery table. Setting
// single fields gives the same result whichever piece runs first.
void WireWorldFromFishing() {
    // Old lake records take their species weights from the species table.
    gLakeSpeciesHooks.LookUp = fishing::LookUpLakeSpecies;
    world::gViewHostHooks.FishingLoopCurrent = fishing::view_host_hooks::FishingLoopCurrent;
    world::gSceneryHooks.ForgetFishCover = fishing::ForgetFishCover;
    world::gCameraHooks.Angler = fishing::camera_hooks::Angler;
    world::gCameraHooks.Boat = fishing::camera_hooks::Boat;
    world::gCameraHooks.SetCameraAway = fishing::camera_hooks::SetCameraAway;
    world::gCameraHooks.LureLanded = fishing::camera_hooks::LureLanded;
    world::gCameraHooks.LureCastFlag = fishing::camera_hooks::LureCastFlag;
    world::gCameraHooks.ClearLureCastFlag = fishing::camera_hooks::ClearLureCastFlag;
    world::gCameraHooks.LureEventBits = fishing::camera_hooks::LureEventBits;
    world::gCameraHooks.LureTouchedSolid = fishing::camera_hooks::LureTouchedSolid;
    world::gCameraHooks.LurePosition = fishing::camera_hooks::LurePosition;
    world::gCameraHooks.HookedFish = fishing::camera_hooks::HookedFish;
    world::gCameraHooks.Rod = fishing::camera_hooks::Rod;
    world::gCollisionHooks.PlayerBoat = fishing::collision_hooks::PlayerBoat;
    world::gCollisionHooks.SetLureTouchedSolid = fishing::collision_hooks::SetLureTouchedSolid;
}

}  // namespace wiring
