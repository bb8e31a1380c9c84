#include "screens/scene_answers.h"

#include <algorithm>

#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "app/joystick.h"
#include "screens/navscreen.h"
#include "screens/simpanel.h"
#include "world/sceneframe.h"

namespace screens {

namespace {

// The other players' boats a frame draws the wakes of, at most.
constexpr i32 kMaxWakeBoats = 100;
// The panel's key code for the stop (the keypad centre).
constexpr u32 kStopKey = 12;

}  // namespace

// The player's boat, then every other player's boat of a network game.
void DrawWakes(GS3DBuffer* buffer) {
    if (fishing::gBoat != nullptr) fishing::gBoat->DrawWake(buffer);
    fishing::Boat* others[kMaxWakeBoats];
    const i32 count = std::clamp(gNavScreenHooks.OtherBoats(others, kMaxWakeBoats), 0, kMaxWakeBoats);
    for (i32 i = 0; i < count; ++i)
        if (others[i] != nullptr) others[i]->DrawWake(buffer);
}


// The boat stopped by the fishing: the panel's stop key, and both throttle
// keys free to move the throttle again from zero.
void PanelStop() {
    HandleSimPanelKey(kStopKey);
    gSimPanel.upReleased = true;
    gSimPanel.downReleased = true;
}


namespace caster_hooks {

// The stick's position (0..65535, centre 0x8000) is the 16.16 fraction of
// the view the angler aims at; nothing without an enabled joystick.
void JoystickAxes(i32* x, i32* y) {
    const JoystickController& stick = TheJoystick();
    *x = stick.enabled != 0 ? static_cast<i32>(stick.x) : 0;
    *y = stick.enabled != 0 ? static_cast<i32>(stick.y) : 0;
}

}  // namespace caster_hooks

namespace joystick_game_hooks {

// The marker picks under the pointer while it is dragged: the joystick's
// game actions wait until it is dropped.
bool MarkerPicking() { return fishing::gMarker != nullptr && fishing::gMarker->dragging != 0; }

}  // namespace joystick_game_hooks

}  // namespace screens
