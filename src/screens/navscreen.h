// The navigation screen: the lake from straight above with the boat in the
// centre and three panels over it (depth sounder, throttle and steering,
// small map). The player drives the boat or clicks a lake point to travel
// there at once; the trip costs game time.
#pragma once

#include "applib/commandids.h"
#include "base/hooktable.h"
#include "platform/basetypes.h"

class GenericMessages;
const GenericMessages& GameGenericMessages();

namespace fishing {
class Boat;
}

// The overhead camera's height above the lake's reference height.
inline constexpr i32 kNavOverheadHeight = 571;
// Trips this long or longer are confirmed first.
inline constexpr f32 kConfirmTravelSeconds = 300.0f;

inline constexpr u32 kNavModeSwitchId = 14003;
inline constexpr u32 kNavWeighInButtonId = 14010;

// The overhead view for a water level: its distance and the view's width and
// height at that distance.
struct NavView {
    f32 distance = 0;
    f32 width = 0;
    f32 height = 0;
};
NavView NavViewForWater(f32 waterLevel);

// The lake point under the mouse (mx, my) of a w x h 3D buffer with the boat
// in the view's centre.
void NavClickTarget(const NavView& view, f32 boatX, f32 boatY, i32 mx, i32 my, i32 w, i32 h, f32* x, f32* y);
// The lake point under the mouse on the small map's picture (x, y, w, h).
void SmallMapClickTarget(i32 mx, i32 my, i32 x, i32 y, i32 w, i32 h, f32 lakeW, f32 lakeH, f32* tx, f32* ty);

// The control that Tab (shift: Shift+Tab) moves to from the focused control:
// the depth sounder's 14003, the small map's 15001 and the throttle's 16001
// in a ring; 0 when the focus lies outside the three panels.
u32 NavTabTarget(u32 focusId, bool shift);

// Travel from a click on the 3D view: the boat moves when it fits and the
// point is inside the fishing area, and the clock advances outside network
// games; true when it moved. The warnings and questions go to `boxes`.
bool TravelFromView(f32 x, f32 y, const GenericMessages& boxes = GameGenericMessages());
// Travel from a click on the small map: within 4 units of the boat the boat
// moves without cost or question; otherwise as a confirmed trip. True when
// the boat moved.
bool TravelFromSmallMap(f32 x, f32 y, const GenericMessages& boxes = GameGenericMessages());

// What the screen asks of the shell (the defaults do nothing).
struct NavScreenHooks {
    // The weigh-in (Go To, Weigh-In).
    void (*WeighIn)() = KV_HOOK_REQUIRED(NavScreenHooks, WeighIn);
    // Restores the motor kind and goes back to fishing.
    void (*ReturnToFishing)() = KV_HOOK_REQUIRED(NavScreenHooks, ReturnToFishing);
    // Stops the force-feedback engine effects and the boat's motor sound
    // when it plays.
    void (*StopMotorSound)() = KV_HOOK_REQUIRED(NavScreenHooks, StopMotorSound);
    // The joystick's deflection from centre (-128..128 each; 0, 0 without
    // an enabled joystick).
    void (*JoystickAxes)(i32* x, i32* y) = KV_HOOK_REQUIRED(NavScreenHooks, JoystickAxes,
                                                            [](i32* x, i32* y) { *x = *y = 0; });
    // The other players' boats of a network game: the player table's boats
    // up to its first empty entry, entries without a boat left out; at most
    // max into boats, the count returned (none outside network games).
    i32 (*OtherBoats)(fishing::Boat** boats, i32 max) = KV_HOOK_REQUIRED(NavScreenHooks, OtherBoats);
};
extern NavScreenHooks gNavScreenHooks;

// The screen's command handler shared by the three panels (returns the
// argument): the sounder's mode switch, the weigh-in, the big map, the small
// map's click (mouse at mx, my over the picture rectangle) and the return
// to fishing. A pending weigh-in request of the small map runs first in
// single-player games and is dropped in network games.
u32 HandleNavMapCommand(u32 id, u32 argument);
// The depth sounder's display mode on this screen (2 chart, 3 the 3D view).
extern i32 gNavSounderMode;
