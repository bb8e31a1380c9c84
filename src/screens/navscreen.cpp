// The navigation screen's click mapping, travel and commands (see navscreen.h).
#include "screens/navscreen.h"

#include <cmath>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/menu.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "screens/depthsounder.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/smallmap.h"
#include "screens/throttle.h"
#include "screens/travel.h"
#include "world/lake.h"

NavScreenHooks gNavScreenHooks;
KV_HOOK_TABLE(NavScreenHooks, gNavScreenHooks, WeighIn, ReturnToFishing, StopMotorSound, JoystickAxes,
              OtherBoats);
i32 gNavSounderMode = 3;

namespace {

// Small-map clicks this close to the boat (lake units, each axis) move it
// without cost.
constexpr i32 kFreeMoveUnits = 4;

}  // namespace

NavView NavViewForWater(f32 waterLevel) {
    NavView v;
    // The view is 4 to 3 and shrinks as the water rises. At level 0 the distance is 571 x 0.75 =
    // 428.25, which gives a width of about 354.8 and a height of about 266.1.
    v.distance = (static_cast<f32>(kNavOverheadHeight) - waterLevel) * 0.75f;
    v.width = v.distance * 23.011782f * 0.036f;
    v.height = v.distance * 23.011782f * 0.027f;
    return v;
}

void NavClickTarget(const NavView& view, f32 boatX, f32 boatY, i32 mx, i32 my, i32 w, i32 h, f32* x, f32* y) {
    // At water level 0 this factor is 571 / 428.25 = 1.333, so a click on the right edge lands
    // about 236.5 units from the boat. Mouse y grows downwards and lake y upwards, hence the minus
    // for y below.
    const f32 s = static_cast<f32>(kNavOverheadHeight) / view.distance;
    *x = boatX + s * (static_cast<f32>(mx - w / 2) * view.width / static_cast<f32>(w));
    *y = boatY - s * (static_cast<f32>(my - h / 2) * view.height / static_cast<f32>(h));
}

void SmallMapClickTarget(i32 mx, i32 my, i32 x, i32 y, i32 w, i32 h, f32 lakeW, f32 lakeH, f32* tx, f32* ty) {
    *tx = static_cast<f32>(mx - x) * lakeW / static_cast<f32>(w);
    *ty = static_cast<f32>(y - my + h) * lakeH / static_cast<f32>(h);
}

u32 NavTabTarget(u32 focusId, bool shift) {
    // Integer division gives the panel: 14003 / 100 is 140, so any control of a panel counts, not
    // just its first.
    switch (focusId / 100) {
    case 140:
        return shift ? 16001u : 15001u;
    case 150:
        return shift ? 14003u : 16001u;
    case 160:
        return shift ? 15001u : 14003u;
    default:
        return 0;
    }
}

bool TravelFromView(f32 x, f32 y, const GenericMessages& boxes) {
    // The time is taken before the boat moves, since afterwards the trip would have no length.
    const f32 t = GetTravelTime(nullptr, 0, x, y);
    if (!BoatFits(x, y) || !CheckFishingArea(x, y, boxes)) return false;
    TravelBoatTo(x, y, false, 0.0f, t);
    return true;
}

bool TravelFromSmallMap(f32 x, f32 y, const GenericMessages& boxes) {
    f32 bx, by, heading;
    BoatSpot(&bx, &by, &heading);
    // The casts cut off the fraction, so a difference of 4.9 still counts as 4 and is free, while
    // 5.0 is not.
    if (std::abs(static_cast<i32>(bx - x)) <= kFreeMoveUnits && std::abs(static_cast<i32>(by - y)) <= kFreeMoveUnits) {
        if (!BoatFits(x, y)) return false;
        PlaceBoat(x, y, false, 0.0f);
        return true;
    }
    if (!BoatFits(x, y) || !CheckFishingArea(x, y, boxes)) return false;
    return ConfirmAndTravel(x, y, nullptr, false, 0.0f, boxes);
}

u32 HandleNavMapCommand(u32 id, u32 argument) {
    if (gSmallMap.weighIn.request) {
        // Cleared before the hook runs, so one request gives one weigh-in at most. Ids other than
        // the map picture still go through the switch below.
        gSmallMap.weighIn.request = false;
        if (!gSession.network.inProgress) gNavScreenHooks.WeighIn();
        // The map's notice of its button's release is no click to travel.
        if (id == kSmallMapPictureId) return argument;
    }
    switch (id) {
    case kInterfaceClosingId:
        CloseNavMap();
        EnableCommandItem(CommandId::kFishing, false);
        EnableCommandItem(CommandId::kNavScreen, true);
        EnableCommandItem(CommandId::kLakeMap, true);
        break;
    case kNavModeSwitchId:
        // A value other than 2 becomes 2. The sounder is also asked to clear, so the new mode does
        // not draw over the old picture.
        gNavSounderMode = gNavSounderMode == 2 ? 3 : 2;
        if (gSonar != nullptr) {
            gSonar->mode = gNavSounderMode;
            gSonar->clearRequest = true;
        }
        break;
    case kNavWeighInButtonId:
        if (!gSession.network.inProgress) gNavScreenHooks.WeighIn();
        break;
    case kSmallMapBigMapId:
        CloseNavMap();
        OpenTopoPhoto(1001);
        break;
    case kSmallMapPictureId: {
        const GSHotspot* h = FindHotspot(kSmallMapPictureId, 0);
        // The size check keeps SmallMapClickTarget from dividing by zero.
        if (!h || h->width <= 0 || h->height <= 0) break;
        const f32 lakeW = world::gLake ? world::gLake->extentX : 16640.0f;
        const f32 lakeH = world::gLake ? world::gLake->extentY : 12680.0f;
        f32 x, y;
        // Mouse y is flipped here: with a picture 100 high and a lake 12680 long, a click 25 below
        // the top gives 75 x 126.8 = 9510.
        SmallMapClickTarget(gInput.mouseX, gInput.mouseY, h->x, h->y, h->width, h->height, lakeW, lakeH, &x, &y);
        TravelFromSmallMap(x, y);
        break;
    }
    case kThrottleReturnId:
        gNavScreenHooks.ReturnToFishing();
        break;
    default:
        break;
    }
    return argument;
}
