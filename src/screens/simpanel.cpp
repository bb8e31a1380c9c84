/*
 * Runs the boat's control panel: it opens and closes the strip, works out slider, gauge, lamp and
 * hover changes, and turns keys into actions on the boat, the angler and the game's screens. Most
 * of the arithmetic sits in small functions that work only on their arguments. The shared state is
 * gSimPanel, where knob, throttleValue and the boat's own throttle have to change together. Open
 * stores the game whose functions the key handler calls. HandleSimPanelKey looks at held arrow
 * keys first, then at key codes, and last at typed characters.
 */
#include "screens/simpanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/lurecamera.h"
#include "app/programmenu.h"
#include "applib/fixmath.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "app/shellsettings.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "applib/hotspot.h"
#include "fishing/lakesound.h"
#include "platform/win/user.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "screens/readouts.h"
#include "screens/simpanel_screen.h"

namespace screens {

SimPanelState gSimPanel;

namespace {

constexpr u32 kKeyStop = 12, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyF4 = 115;

// Knob, stored throttle and boat are reset together; the next throttle key counts on from
// throttleValue, so a stale value would bring the old speed back.
void StopBoat() {
    gSimPanel.knob = kKnobStop;
    gSimPanel.throttleValue = 0;
    SetBoatThrottle(0.0f, BoatMotorKind());
}

// Letters are read as typed while no network game runs.
bool NetworkGameRunning() { return gSession.network.inProgress && gSession.network.online; }

// A list of the bar is open, or the bar takes the keys (Alt highlighted it):
// the next letter is its mnemonic, not the panel's key.
bool MenuOpen() {
    const GSMenu* menu = gProgramMenu;
    if (menu == nullptr || menu->bar == nullptr) return false;
    return menu->bar->child != nullptr || (menu->state & GSMENU_KEYBOARD) != 0;
}

// The lure camera is on, and its camera is under the water.
bool LureCameraUnderWater() {
    return !gShellSettings.lureCamOff && world::gKovraCamera != nullptr && world::gLake != nullptr &&
           world::gKovraCamera->position.z < world::gLake->waterLevel;
}

}  // namespace

Anchor PanelAnchor(u32 id) {
    switch (id) {
        case 22000: case 22009: case 22010: case 22011: case 22012: case 22013: case 22014:
            return Anchor::kCentre;
        case 22015: case 22016: case 22017: case 22018: case 22019: case 22020: case 22026: case 22027:
        case 22028: case 22029: case 22030: case 22031: case 22032: case 22036:
            return Anchor::kRight;
        default:
            return Anchor::kLeft;
    }
}

i32 AnchorShift(Anchor anchor, i32 extraWidth) {
    // A view that is no wider than the layout moves nothing. Centred controls take half of the
    // extra width, rounded down: 101 gives 50.
    if (extraWidth <= 0) return 0;
    if (anchor == Anchor::kRight) return extraWidth;
    if (anchor == Anchor::kCentre) return extraWidth / 2;
    return 0;
}

i32 ResolveShowMode(i32 requested, i32 current) {
    // A request of -1 toggles: mode 1 becomes 0, and any other mode, 2 included, becomes 1.
    if (requested == -1) return current == 1 ? 0 : 1;
    return requested;
}

HoverAction HoverStep(i32 x, i32 y, i32 stripWidth, i32 viewHeight, i32 panelHeight, bool visible, i32 showMode,
                      u32 elapsedMs) {
    const bool inStrip = x >= 0 && x <= stripWidth && y > viewHeight - panelHeight && y < viewHeight;
    // Showing takes more than half a second in the lower half of the strip. With a view 600 high
    // and a panel of 100, the strip covers y 501..599 and showing needs y of at least 550.
    if (!visible && inStrip && y >= viewHeight - panelHeight / 2 && elapsedMs > 500) return HoverAction::kShow;
    // Only mode 2 hides by itself. The test comes before the timer's, so a pointer above the panel
    // hides it in that mode instead of restarting the timer.
    if (showMode == 2 && !inStrip) return HoverAction::kHide;
    if (y < viewHeight - panelHeight) return HoverAction::kRestartTimer;
    return HoverAction::kNone;
}

SliderResult SliderPosition(i32 dy, bool knobGrabbed, f32 boatThrottle) {
    // The middle is 25, and the limits give 24 steps each way, so the throttle stays within -1..1.
    dy = std::clamp(dy, 1, 49);
    SliderResult r;
    // The cast cuts the throttle to whole tenths: a dy of 20 gives 2.08, then 2, then 0.2.
    // Positions 23..27 all give zero.
    r.throttle = static_cast<f32>(static_cast<i32>((25 - dy) / 24.0 * 10)) * 0.1f;
    r.knob = std::max(dy, 3) - 13;
    // A click on the other side of zero, without holding the knob, first stops the boat instead of
    // reversing it at once.
    const bool opposite = (r.throttle > 0 && boatThrottle < 0) || (r.throttle < 0 && boatThrottle > 0);
    if (!knobGrabbed && opposite) {
        r.throttle = 0;
        r.knob = kKnobStop;
        r.stoppedAtZero = true;
    }
    return r;
}

bool SliderGrabsKnob(i32 dx, i32 dy, i32 knob) {
    // SliderPosition puts the knob at dy - 13, so the band of knob + 12 to knob + 19 holds the
    // point that was last set, except at the very top, where the knob is limited.
    return dx >= 6 && dx <= 22 && dy >= knob + 12 && dy <= knob + 19;
}

bool CastDragStartsAim(i32 pressX, i32 pressY, i32 x, i32 y) { return IntDistance(x - pressX, y - pressY) > 10; }

bool GaugeStep(Gauge* g, f32 a, f32 b, i32 s, i32 w, bool noSmoothing) {
    // A sum of 2000 fills the whole width: with a + b at 1000 and w at 100 the bar is 50 long.
    const i32 bar = static_cast<i32>((a + b) * w * 0.0005f);
    // Smoothing goes a fifth of the way to the new length: from 40 towards 50 gives (50 + 160) / 5
    // = 42.
    const i32 m = noSmoothing ? bar : (bar + 4 * (g->right - g->left)) / 5;
    i32 left = g->left, right = g->right;
    if (s == 0) {
        // The left end moves out by a hundredth of a, at least 10 per step; an a of 1500 moves it
        // by 15. The right end then follows from the length.
        const i32 d = std::max(static_cast<i32>(a * 0.01f), 10);
        left = std::max(g->left - d, 0);
        if (left + m > w) left = w - m;
        right = left + m;
    } else if (s == 2) {
        const i32 d = std::max(static_cast<i32>(b * 0.01f), 10);
        right = std::min(g->right + d, w);
        // Keeps the right end at least one bar length from zero, so the left end cannot become
        // negative.
        right = std::max(right, m);
        left = right - m;
    } else if (s == 1) {
        // Draws the bar towards the middle by at most 10 per step. With w 100, a bar at 20..40 and
        // a length of 20, the correction is 20 cut to 10, and the bar moves to 30..50.
        const i32 c = std::clamp((w - g->left - g->right) / 2, -10, 10);
        left = std::max((g->left - m + g->right) / 2 + c, 0);
        if (left + m > w) left = w - m;
        right = left + m;
    }
    // Must be worked out before the new ends are stored.
    const bool changed = left != g->left || right != g->right;
    g->left = left;
    g->right = right;
    return changed;
}

// Each step uses up a pending rod alarm. From offset 0, a new alarm shows offset 1, and a next
// step without an alarm reaches 2, which ends it and returns to 0. An alarm that arrives while the
// lamp is running sets the offset back to 0, so it runs on for two more steps.
void AlarmLampStep(Gauge* g, i32* rodAlarm) {
    if (!g->alarm && *rodAlarm != 0) {
        g->alarm = true;
        *rodAlarm = 0;
        g->lampOffset += 1;
    } else if (g->alarm && *rodAlarm != 0) {
        *rodAlarm = 0;
        g->lampOffset = 0;
    } else if (g->alarm) {
        g->lampOffset += 1;
        if (g->lampOffset >= 2) {
            g->alarm = false;
            g->lampOffset = 0;
        }
    }
}

ThrottleStep ThrottleKeyStep(f32 throttle, bool up, bool* released) {
    ThrottleStep step{throttle, kKnobStop, false};
    if (!*released) return step;
    // The small addition before the cast makes up for float error: a stored 0.3 that comes out
    // slightly low still gives 3, and -0.3 gives -3.
    i32 t = static_cast<i32>((throttle + (throttle < 0 ? -0.049f : 0.049f)) * 10);
    if (up && t + 1 <= 10) t += 1;
    if (!up && t - 1 >= -10) t -= 1;
    // The two slopes differ because the knob has less way up than down from 12: t of 10 gives -10
    // and t of -10 gives 36, the same ends as SliderPosition.
    step.knob = t > 0 ? static_cast<i32>(12 - 2.2 * t) : static_cast<i32>(12 - 2.4 * t);
    step.throttle = 0.1f * static_cast<f32>(t);
    step.moved = true;
    // On reaching zero the key counts as not released, so holding it stops the boat there instead
    // of running on into the other direction. The caller sets the flag again once the key is up.
    if (t == 0) *released = false;
    return step;
}

// Without a caster the action is 0, so AnglerIdle is true then.
i32 AnglerAction() { return fishing::gCaster != nullptr ? fishing::gCaster->action : 0; }
bool AnglerIdle() { return AnglerAction() == 0; }
i32 BoatMotorKind() { return fishing::gBoat != nullptr ? fishing::gBoat->GetMotorKind() : 0; }
void SetBoatThrottle(f32 throttle, i32 kind) {
    if (fishing::gBoat != nullptr) fishing::gBoat->SetThrottle(throttle, kind);
}
void SetBoatMotorKind(i32 kind) {
    if (fishing::gBoat != nullptr) fishing::gBoat->SetMotorKind(kind);
}
void SteerBoat(i32 direction) {
    if (fishing::gBoat != nullptr) fishing::gBoat->Steer(direction);
}
void SetLureAttractant(i32 value) {
    if (fishing::gLure != nullptr) fishing::gLure->attractant = value;
}
i32 ReelDrag() { return fishing::gPoleSettings.drag; }
void SetReelDrag(i32 drag) { fishing::gPoleSettings.drag = drag; }
bool KeyHeld(u32 key) {
    const int k = static_cast<int>(key);
    // The first call reads the key as it is now, the second as of the last handled message; the
    // high bit of either counts as down.
    return ((win::GetAsyncKeyState(k) | win::GetKeyState(k)) & 0x8000) != 0;
}
void PlayPanelSound(i32 id) { PlaySoundEffect(static_cast<u32>(id)); }

namespace SimPanel {

bool Open(const SimPanelGame& game) {
    // Stored by address and replaced even when the panel is already open, so the game object must
    // outlive its use by the panel.
    gSimPanel.game = &game;
    if (gSimPanel.open) return true;
    if (!LoadSimPanelStrip()) return false;
    gSimPanel.open = true;
    gSimPanel.upReleased = gSimPanel.downReleased = true;
    // The needle copies the navigation button's hotspot afresh at every
    // opening: the strip and its buffer are new each time.
    gSimPanel.needleRect = PanelNavButtonRect();
    gSimPanel.needleBuffer = SimPanelInterface() != nullptr ? SimPanelInterface()->buffer : nullptr;
    gSimPanel.gauge = Gauge{};
    // Comes after open is set, because SetShowMode shows the strip only on an open panel.
    SetShowMode(ShowModeAfterLayout(gSimPanel.showMode));
    return true;
}

void Close() {
    // A second call does nothing, so it cannot stop a boat again after the panel has gone. The
    // show mode is kept for the next opening.
    if (!gSimPanel.open) return;
    DestroySimPanelStrip();
    gSimPanel.open = false;
    gSimPanel.needleBuffer = nullptr;
    gSimPanel.throttleValue = 0;
    gSimPanel.knob = kKnobStop;
    SetBoatThrottle(0.0f, BoatMotorKind());
}

void SetShowMode(i32 mode) {
    // Read before the mode is replaced, so that the strip is told whether it really changed. On a
    // closed panel only the mode is stored.
    const i32 previous = gSimPanel.showMode;
    gSimPanel.showMode = ResolveShowMode(mode, gSimPanel.showMode);
    if (gSimPanel.open) ShowSimPanelStrip(gSimPanel.showMode != 0, gSimPanel.showMode != previous);
}

}  // namespace SimPanel

void SetLineOutReadoutMode(i32 event) {
    if (event == 0) gSimPanel.readoutMode = 2;
    if (event == 1) gSimPanel.readoutMode = 1;
}

// Codes 32..126 also serve as the typed character; other codes pass 0, which matches no character
// case.
void HandleSimPanelKey(u32 key) { HandleSimPanelKey(key, static_cast<char>(key >= 32 && key < 127 ? key : 0)); }

void HandleSimPanelKey(u32 key, char character) {
    const SimPanelGame& game = *gSimPanel.game;
    if (!gSimPanel.open || (gInput.modifiers & GSMOD_ALT) != 0 || MenuOpen() ||
        FindHotspot(kHallOfFameId, 0) != nullptr)
        return;
    const bool letters = LettersAllowed(NetworkGameRunning(), (gInput.modifiers & GSMOD_CONTROL) != 0);
    // With motor kind 1, the throttle and steering keys are left alone while the angler is doing
    // something.
    const bool outboardBusy = BoatMotorKind() == 1 && !AnglerIdle();
    if (!outboardBusy) {
        // Returns true only when the throttle moved. Finding the key up arms it again after a stop
        // at zero.
        auto throttleKey = [&](u32 code, bool up, bool* released) {
            if (!KeyHeld(code)) {
                *released = true;
                return false;
            }
            const ThrottleStep step = ThrottleKeyStep(gSimPanel.throttleValue, up, released);
            if (!step.moved) return false;
            gSimPanel.throttleValue = step.throttle;
            gSimPanel.knob = step.knob;
            SetBoatThrottle(step.throttle, BoatMotorKind());
            gSimPanel.lastKey = code;
            return true;
        };
        // When the up key moves the throttle, the down key is not looked at in the same call.
        bool arrows = throttleKey(kKeyUp, true, &gSimPanel.upReleased) ||
                      throttleKey(kKeyDown, false, &gSimPanel.downReleased);
        if (KeyHeld(kKeyLeft) || KeyHeld(kKeyRight)) {
            // Left wins when both keys are held.
            SteerBoat(KeyHeld(kKeyLeft) ? 1 : -1);
            gSimPanel.lastKey = KeyHeld(kKeyLeft) ? kKeyLeft : kKeyRight;
            arrows = true;
        }
        // A held arrow that took effect uses up the call, so a letter passed along with it is not
        // handled.
        if (arrows) return;
    }
    // A typed character may be latched a frame after its key, without a key code.
    if (key == 0 && character == 0) return;
    const i32 action = AnglerAction();
    switch (key) {
        case kKeyStop: StopBoat(); gSimPanel.lastKey = 'S'; return;
        case 'S': if (letters) { StopBoat(); gSimPanel.lastKey = 'S'; } return;
        case 'A':
        case 'B':
            if (!letters) return;
            game.CreateCaster(key == 'A' ? 1 : 0);
            CheckCommandItem(CommandId::kAnglerView, key == 'A');
            CheckCommandItem(CommandId::kBoatView, key == 'B');
            gSimPanel.lastKey = key;
            // Under water the lure camera gives way to the new view.
            if (LureCameraUnderWater()) HandleSimPanelKey('L');
            return;
        case 'L':
            if (!letters) return;
            // During a fight it goes on and off; else it steps through its distances.
            if (action == 8)
                ChooseLureCamera(CommandId::kLureCamToggle);
            else
                CycleLureCamera(static_cast<i32>(gSession.player.skillLevel));
            return;
        case kKeyF4: game.ShowPositionMessage(); return;
        case 'C': if (letters) game.ToggleControlPanel(); return;
        case 'D': if (letters && AnglerIdle()) game.ToggleDepthSounder(); return;
        case 'J':
            if (letters && AnglerIdle()) {
                PlayPanelSound(3198);
                SetLureAttractant(12);
            }
            return;
        case 'P': game.Pause(); return;
        case 'T': if (letters && AnglerIdle()) game.ToggleTackleBox(); return;
        case 'W': if (letters && AnglerIdle()) game.ToggleLiveWell(); return;
        case 'M':
            // Motor kind 1 can be left even while the angler is busy; kind 0 can be left only when
            // the angler is idle.
            if (letters && (AnglerIdle() || BoatMotorKind() == 1)) {
                // Swaps 0 and 1. The throttle then starts from zero on the new motor, and the two
                // menu marks change places.
                const i32 kind = BoatMotorKind() ^ 1;
                SetBoatMotorKind(kind);
                gSimPanel.throttleValue = 0;
                gSimPanel.knob = kKnobStop;
                SetBoatThrottle(0.0f, kind);
                CheckCommandItem(CommandId::kTrollingMotor + static_cast<u32>(kind), true);
                CheckCommandItem(CommandId::kTrollingMotor + static_cast<u32>(kind ^ 1), false);
                WriteMotorName();
                PlayPanelSound(kind == 0 ? 3181 : 3185);
            }
            return;
        case 'X':
            if (!letters) return;
            // Actions 4 to 11 can be broken off, the fight (8) among them; in others the key is
            // only remembered.
            if (action >= 4 && action <= 11) {
                PlayPanelSound(3199);
                fishing::SetCasterAction(0);
                UpdateSimPanelControls();
                PickAmbientSound(0);
                GSSound::Stop(1100);
            }
            gSimPanel.lastKey = 'X';
            return;
        // Only keys without a case above get on to the typed characters, since the other cases
        // return.
        default: break;
    }
    switch (character) {
        // The drag stays within 0..4.
        case '+': case '=': SetReelDrag(std::min(ReelDrag() + 1, 4)); break;
        case '-': SetReelDrag(std::max(ReelDrag() - 1, 0)); break;
        case '[':
        case ']': {
            const u32 turnKey = static_cast<u8>(character);
            // A repeat of the same bracket is taken only while the view is still turning; the
            // other bracket is taken at any time.
            if (gSimPanel.lastKey == turnKey && !fishing::ViewTurning()) break;
            const f32 quarter = 1.5707963267948966f;
            fishing::SetViewAngle(fishing::GetViewAngle() + (character == '[' ? quarter : -quarter));
            gSimPanel.lastKey = turnKey;
            break;
        }
        default:
            // The digits 1 to 9 select speeds 0 to 8.
            if (character >= '1' && character <= '9')
                fishing::SelectReelSpeed(character - '1');
            break;
    }
}

std::string PositionMessageText(const char* caption, const char* position) {
    char text[256];
    // A null caption or position becomes empty text, and a result longer than 255 characters is
    // cut.
    std::snprintf(text, sizeof text, "    %s                      \n%s", caption != nullptr ? caption : "",
                  position != nullptr ? position : "");
    return text;
}

void SelectBoatMotor(i32 kind) {
    // Goes through the 'M' key so that throttle, knob, menu marks, motor name and sound follow.
    // The key's own conditions apply too, so the motor may stay as it is.
    if (gSimPanel.open && BoatMotorKind() != kind) HandleSimPanelKey('M');
}

}  // namespace screens
