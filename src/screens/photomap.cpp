// Lake photo map: mapping, waypoint marks, clicks and commands (see photomap.h).
#include "screens/photomap.h"

#include <cstdlib>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/menu.h"
#include "applib/hotspot.h"
#include "applib/interface.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "screens/navscreen_screen.h"
#include "screens/travel.h"
#include "screens/waypoint.h"
#include "world/lake.h"

// Turns clicks on the lake map into travel, waypoint dialogs, screen changes or a weigh-in. Clicks
// are compared with marks and the boat's dot in map pixels, and the clicked pixel is converted to
// a lake point only for travel. The command handler takes the mouse from gInput and works out the
// dot's pixel afresh for each click. A pending weigh-in request in gTopo is looked at before the
// command id and can replace it.
TopoState gTopo;
TopoHooks gTopoHooks;
KV_HOOK_TABLE(TopoHooks, gTopoHooks, ReturnToFishing, WeighIn);

namespace {

constexpr i32 kEscapeKey = 27;

void LakeSize(f32* w, f32* h) {
    *w = world::gLake ? world::gLake->extentX : 16640.0f;
    *h = world::gLake ? world::gLake->extentY : 12680.0f;
}

// A square test with the limit included: limit 4 accepts offsets from -4 to 4 on both axes.
bool Within(i32 ax, i32 ay, i32 bx, i32 by, i32 limit) {
    return std::abs(ax - bx) <= limit && std::abs(ay - by) <= limit;
}

}  // namespace

// Lake y grows upwards and pixel y downwards, so y is measured from the map's bottom edge. On a
// map at y 0 with height 480 and a lake 12680 high, y 3170 lies 120 pixels up, at pixel 360.
// Fractions are cut off.
void TopoPixel(f32 x, f32 y, const GSRect& m, f32 lakeW, f32 lakeH, i32* px, i32* py) {
    *px = static_cast<i32>(static_cast<f32>(m.width) * x / lakeW + static_cast<f32>(m.x));
    *py = static_cast<i32>(static_cast<f32>(m.y + m.height) - static_cast<f32>(m.height) * y / lakeH);
}

void TopoLakePoint(i32 mx, i32 my, const GSRect& m, f32 lakeW, f32 lakeH, f32* x, f32* y) {
    *x = static_cast<f32>(mx - m.x) * lakeW / static_cast<f32>(m.width);
    *y = static_cast<f32>(m.y - my + m.height) * lakeH / static_cast<f32>(m.height);
}

i32 WaypointAt(i32 mx, i32 my, const GSRect& map, f32 lakeW, f32 lakeH) {
    const i32 count = gWaypointHooks.Count();
    for (i32 i = 0; i < count; ++i) {
        const WaypointView w = gWaypointHooks.Get(i);
        i32 px, py;
        // The drawing code projects its marks with the same function, so the clickable spot stays
        // on the visible mark.
        TopoPixel(w.x, w.y, map, lakeW, lakeH, &px, &py);
        if (std::abs(px - mx) < 4 && std::abs(py - my) < 4) return i;
    }
    return -1;
}

i32 WaypointLabelX(i32 px, i32 textWidth) {
    const i32 right = px + 4;
    // With a text width of 20, px 500 gives 504, while px 592 would end exactly at 616 and so
    // gives 568.
    return right + textWidth >= kTopoLabelLimit ? px - 4 - textWidth : right;
}

bool TopoLeftClick(i32 mx, i32 my, const GSRect& map, i32 dotX, i32 dotY, const GenericMessages& boxes) {
    f32 lakeW, lakeH, x, y;
    LakeSize(&lakeW, &lakeH);
    TopoLakePoint(mx, my, map, lakeW, lakeH, &x, &y);
    // Both checks use the clicked point, even when the click then resolves to a waypoint with its
    // own coordinates.
    if (!BoatFits(x, y) || !CheckFishingArea(x, y, boxes)) return false;
    const bool onDot = Within(mx, my, dotX, dotY, 4);
    const i32 waypoint = WaypointAt(mx, my, map, lakeW, lakeH);
    // The boat's dot wins over a waypoint beneath it: such a click goes nowhere.
    if (waypoint >= 0 && !onDot) {
        const WaypointView w = gWaypointHooks.Get(waypoint);
        return ConfirmAndTravel(w.x, w.y, w.name, true, w.heading, boxes);
    }
    if (onDot) return false;
    return ConfirmAndTravel(x, y, nullptr, false, 0.0f, boxes);
}

i32 TopoRightClickSelection(i32 mx, i32 my, const GSRect& map, i32 dotX, i32 dotY) {
    f32 lakeW, lakeH;
    LakeSize(&lakeW, &lakeH);
    // Here the waypoint wins over the dot, the reverse of a left click, so a mark under the boat
    // can still be selected.
    const i32 waypoint = WaypointAt(mx, my, map, lakeW, lakeH);
    if (waypoint >= 0) return waypoint;
    if (Within(mx, my, dotX, dotY, 3)) return -1;
    return -2;
}

u32 TopoEscapeKey(u32 key) { return key == kEscapeKey ? kTopoBackId : 0; }

u32 TopoPhotoCommand(u32 id, u32 argument) {
    if (gTopo.weighInRequest) {
        if (gSession.network.inProgress) {
            gTopo.weighInRequest = false;
        } else {
            // The request arrives with the map's own id, so replacing it also keeps the same press
            // from being handled as a travel click.
            id = kTopoWeighInId;
        }
    }
    switch (id) {
    case kInterfaceClosingId:
        FreeTopoPicture();
        EnableCommandItem(CommandId::kLakeMap, true);
        EnableCommandItem(CommandId::kNavScreen, true);
        EnableCommandItem(CommandId::kFishing, false);
        break;
    case kTopoBackId:
    case kTopoBack2Id:
        FreeTopoPicture();
        if (gTopo.returnTarget == kTopoReturnFishing) {
            gTopoHooks.ReturnToFishing();
        } else {
            OpenNavMap();
        }
        break;
    case kTopoSwitchId:
        gTopo.photo = !gTopo.photo;
        SetButtonTag(kTopoSwitchId, gTopo.photo ? kTopoSwitchPhotoTag : kTopoSwitchChartTag);
        SetHotspotRedraw(1, kTopoMapId, 0);
        break;
    case kTopoMapId: {
        const GSHotspot* h = FindHotspot(kTopoMapId, 0);
        if (!h) break;
        const GSRect map{h->x, h->y, h->width, h->height};
        // An empty rectangle would make TopoLakePoint divide by zero.
        if (map.width <= 0 || map.height <= 0) break;
        f32 bx, by, heading, lakeW, lakeH;
        BoatSpot(&bx, &by, &heading);
        LakeSize(&lakeW, &lakeH);
        i32 dotX, dotY;
        TopoPixel(bx, by, map, lakeW, lakeH, &dotX, &dotY);
        if (gInput.left & GSBUTTON_PRESSED) {
            TopoLeftClick(gInput.mouseX, gInput.mouseY, map, dotX, dotY);
        } else if (gInput.right & GSBUTTON_PRESSED) {
            const i32 selection = TopoRightClickSelection(gInput.mouseX, gInput.mouseY, map, dotX, dotY);
            if (selection >= -1) OpenGotoWaypoint(selection);
        }
        break;
    }
    case kTopoWaypointsId:
        OpenGotoWaypoint(-1);
        break;
    case kTopoWeighInId:
        if (gSession.network.inProgress) break;
        // Cleared before the hook runs, otherwise the next command would be turned into a weigh-in
        // again.
        gTopo.weighInRequest = false;
        gTopoHooks.WeighIn();
        break;
    default:
        break;
    }
    return argument;
}
