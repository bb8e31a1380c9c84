// The lake map screen ("TopoPhoto"): the whole lake as a chart or a photo
// with the boat's blinking dot and the player's waypoints as labelled marks.
// A click travels to a point or a waypoint; a right click opens the waypoint
// list; in a tournament or career a button on the map asks for the weigh-in.
#pragma once

#include "applib/buffer.h"
#include "base/hooktable.h"
#include "screens/smallmap.h"
#include "platform/basetypes.h"

class GenericMessages;
const GenericMessages& GameGenericMessages();

inline constexpr u32 kTopoBackId = 13001;
inline constexpr u32 kTopoBack2Id = 13002;
inline constexpr u32 kTopoSwitchId = 13003;
inline constexpr u32 kTopoMapId = 13004;
inline constexpr u32 kTopoWaypointsId = 13005;
inline constexpr u32 kTopoReadoutId = 13006;
inline constexpr u32 kTopoWeighInId = 13008;
// The chart/photo switch shows the tag of the picture shown.
inline constexpr u32 kTopoSwitchPhotoTag = 5;
inline constexpr u32 kTopoSwitchChartTag = 4;
// The return target that goes back to fishing (any other: the navigation screen).
inline constexpr i32 kTopoReturnFishing = 1000;
// Labels that would reach this x are drawn left of their mark.
inline constexpr i32 kTopoLabelLimit = 616;

// Lake point <-> map picture pixel for the map control's rectangle.
void TopoPixel(f32 x, f32 y, const GSRect& map, f32 lakeW, f32 lakeH, i32* px, i32* py);
void TopoLakePoint(i32 mx, i32 my, const GSRect& map, f32 lakeW, f32 lakeH, f32* x, f32* y);

// The first waypoint (list order) whose mark lies within 3 pixels of the
// mouse on both axes; -1 when none.
i32 WaypointAt(i32 mx, i32 my, const GSRect& map, f32 lakeW, f32 lakeH);

// The x of a waypoint's label of that width for a mark at px: 4 pixels right
// of it, or ending 4 pixels left of it when it would reach x 616.
i32 WaypointLabelX(i32 px, i32 textWidth);

// A left click on the map at the mouse; true when the boat travelled. The
// warnings and questions go to `boxes`.
bool TopoLeftClick(i32 mx, i32 my, const GSRect& map, i32 dotX, i32 dotY,
                   const GenericMessages& boxes = GameGenericMessages());
// What a right click opens: the waypoint list with that selection, -1 the
// list without one, -2 nothing.
i32 TopoRightClickSelection(i32 mx, i32 my, const GSRect& map, i32 dotX, i32 dotY);

namespace fishing {
class FishingMedia;
const FishingMedia& GameFishingMedia();
}

// The screen's state: the media it was opened with moves the joystick's
// pointer over the map.
struct TopoState {
    i32 returnTarget = kTopoReturnFishing;
    bool photo = true;
    bool weighInRequest = false;
    const fishing::FishingMedia* media = &fishing::GameFishingMedia();
};
extern TopoState gTopo;

// What the screen asks of the shell (the defaults do nothing).
struct TopoHooks {
    void (*ReturnToFishing)() = KV_HOOK_REQUIRED(TopoHooks, ReturnToFishing);
    void (*WeighIn)() = KV_HOOK_REQUIRED(TopoHooks, WeighIn);
};
extern TopoHooks gTopoHooks;

// The screen's command handler and its Tab callback's key rule (Esc goes
// back through 13001; 0: not handled here).
u32 TopoPhotoCommand(u32 id, u32 argument);

class GSAnim;
class GSFont;

// The screen's pictures ("LakePhotos.gsa": chart, photo, then the weigh-in
// button's states), the waypoint labels' font, the weigh-in button on the
// map, the boat's dot and the position read-out under the mouse.
struct TopoPicture {
    GSAnim* picture = nullptr;  // owned
    GSFont* font = nullptr;
    GSRect button{};
    MapWeighInButton weighIn;
    DotBlink blink;
    i32 dotX = -1, dotY = -1;
    char readout[40] = {};
    f32 lastX = -1.0f, lastY = -1.0f;
    i32 readoutColour = 0;
};
extern TopoPicture gTopoPicture;

// Opens the screen (return target -1: the one kept); frees its pictures.
void OpenTopoPhoto(i32 returnTarget);
// The same with the joystick's pointer moved through the given media.
void OpenTopoPhoto(i32 returnTarget, const fishing::FishingMedia& media);
void FreeTopoPicture();
u32 TopoEscapeKey(u32 key);
