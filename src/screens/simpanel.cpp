#include "screens/simpanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "applib/fixmath.h"
#include "base/hooktable.h"
#include "screens/readouts.h"
#include "screens/simpanel_screen.h"

namespace screens {

SimPanelEnv gSimPanelEnv;
KV_HOOK_TABLE(SimPanelEnv, gSimPanelEnv, LoadInterface, DestroyInterface, NavButtonRect, StripBuffer, NetworkGame,
              ControlHeld, AltHeld, MenuOpen, KeyHeld, AnglerExists, AnglerAction, SetAnglerAction, MotorKind,
              SetMotorKind, SetThrottle, Steer, ExecuteCommand, PlaySound, StopSound, PickAmbientSound, SetAttractant,
              Drag, SetDrag, SwapControls, CreateCaster, CheckMenuItem, LureCameraUnderWater, ViewAngle, SetViewAngle,
              ViewTurning, ShowPositionMessage, SetAimPoint);
SimPanelState gSimPanel;

namespace {

constexpr u32 kKeyStop = 12, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyF4 = 115;

bool Idle() { return !gSimPanelEnv.AnglerExists() || gSimPanelEnv.AnglerAction() == 0; }

void StopBoat() {
    gSimPanel.knob = kKnobStop;
    gSimPanel.throttleValue = 0;
    gSimPanelEnv.SetThrottle(0.0f, gSimPanelEnv.MotorKind());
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
    if (extraWidth <= 0) return 0;
    if (anchor == Anchor::kRight) return extraWidth;
    if (anchor == Anchor::kCentre) return extraWidth / 2;
    return 0;
}

i32 ResolveShowMode(i32 requested, i32 current) {
    if (requested == -1) return current == 1 ? 0 : 1;
    return requested;
}

HoverAction HoverStep(i32 x, i32 y, i32 stripWidth, i32 viewHeight, i32 panelHeight, bool visible, i32 showMode,
                      u32 elapsedMs) {
    const bool inStrip = x >= 0 && x <= stripWidth && y > viewHeight - panelHeight && y < viewHeight;
    if (!visible && inStrip && y >= viewHeight - panelHeight / 2 && elapsedMs > 500) return HoverAction::kShow;
    if (showMode == 2 && !inStrip) return HoverAction::kHide;
    if (y < viewHeight - panelHeight) return HoverAction::kRestartTimer;
    return HoverAction::kNone;
}

SliderResult SliderPosition(i32 dy, bool knobGrabbed, f32 boatThrottle) {
    dy = std::clamp(dy, 1, 49);
    SliderResult r;
    r.throttle = static_cast<f32>(static_cast<i32>((25 - dy) / 24.0 * 10)) * 0.1f;
    r.knob = std::max(dy, 3) - 13;
    const bool opposite = (r.throttle > 0 && boatThrottle < 0) || (r.throttle < 0 && boatThrottle > 0);
    if (!knobGrabbed && opposite) {
        r.throttle = 0;
        r.knob = kKnobStop;
        r.stoppedAtZero = true;
    }
    return r;
}

bool SliderGrabsKnob(i32 dx, i32 dy, i32 knob) {
    return dx >= 6 && dx <= 22 && dy >= knob + 12 && dy <= knob + 19;
}

bool CastDragStartsAim(i32 pressX, i32 pressY, i32 x, i32 y) { return IntDistance(x - pressX, y - pressY) > 10; }

bool GaugeStep(Gauge* g, f32 a, f32 b, i32 s, i32 w, bool noSmoothing) {
    const i32 bar = static_cast<i32>((a + b) * w * 0.0005f);
    const i32 m = noSmoothing ? bar : (bar + 4 * (g->right - g->left)) / 5;
    i32 left = g->left, right = g->right;
    if (s == 0) {
        const i32 d = std::max(static_cast<i32>(a * 0.01f), 10);
        left = std::max(g->left - d, 0);
        if (left + m > w) left = w - m;
        right = left + m;
    } else if (s == 2) {
        const i32 d = std::max(static_cast<i32>(b * 0.01f), 10);
        right = std::min(g->right + d, w);
        right = std::max(right, m);
        left = right - m;
    } else if (s == 1) {
        const i32 c = std::clamp((w - g->left - g->right) / 2, -10, 10);
        left = std::max((g->left - m + g->right) / 2 + c, 0);
        if (left + m > w) left = w - m;
        right = left + m;
    }
    const bool changed = left != g->left || right != g->right;
    g->left = left;
    g->right = right;
    return changed;
}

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
    i32 t = static_cast<i32>((throttle + (throttle < 0 ? -0.049f : 0.049f)) * 10);
    if (up && t + 1 <= 10) t += 1;
    if (!up && t - 1 >= -10) t -= 1;
    step.knob = t > 0 ? static_cast<i32>(12 - 2.2 * t) : static_cast<i32>(12 - 2.4 * t);
    step.throttle = 0.1f * static_cast<f32>(t);
    step.moved = true;
    if (t == 0) *released = false;
    return step;
}

namespace SimPanel {

bool Open() {
    if (gSimPanel.open) return true;
    if (!gSimPanelEnv.LoadInterface()) return false;
    gSimPanel.open = true;
    gSimPanel.upReleased = gSimPanel.downReleased = true;
    // The needle copies the navigation button's hotspot afresh at every
    // opening: the strip and its buffer are new each time.
    gSimPanel.needleRect = gSimPanelEnv.NavButtonRect();
    gSimPanel.needleBuffer = gSimPanelEnv.StripBuffer();
    gSimPanel.gauge = Gauge{};
    SetShowMode(ShowModeAfterLayout(gSimPanel.showMode));
    return true;
}

void Close() {
    if (!gSimPanel.open) return;
    gSimPanelEnv.DestroyInterface();
    gSimPanel.open = false;
    gSimPanel.needleBuffer = nullptr;
    gSimPanel.throttleValue = 0;
    gSimPanel.knob = kKnobStop;
    gSimPanelEnv.SetThrottle(0.0f, gSimPanelEnv.MotorKind());
}

void SetShowMode(i32 mode) {
    const i32 previous = gSimPanel.showMode;
    gSimPanel.showMode = ResolveShowMode(mode, gSimPanel.showMode);
    if (gSimPanel.open) ShowSimPanelStrip(gSimPanel.showMode != 0, gSimPanel.showMode != previous);
}

}  // namespace SimPanel

void SetLineOutReadoutMode(i32 event) {
    if (event == 0) gSimPanel.readoutMode = 2;
    if (event == 1) gSimPanel.readoutMode = 1;
}

void HandleSimPanelKey(u32 key) { HandleSimPanelKey(key, static_cast<char>(key >= 32 && key < 127 ? key : 0)); }

void HandleSimPanelKey(u32 key, char character) {
    SimPanelEnv& env = gSimPanelEnv;
    if (!gSimPanel.open || env.AltHeld() || env.MenuOpen()) return;
    const bool letters = LettersAllowed(env.NetworkGame(), env.ControlHeld());
    const bool outboardBusy = env.MotorKind() == 1 && !Idle();
    if (!outboardBusy) {
        auto throttleKey = [&](u32 code, bool up, bool* released) {
            if (!env.KeyHeld(code)) {
                *released = true;
                return false;
            }
            const ThrottleStep step = ThrottleKeyStep(gSimPanel.throttleValue, up, released);
            if (!step.moved) return false;
            gSimPanel.throttleValue = step.throttle;
            gSimPanel.knob = step.knob;
            env.SetThrottle(step.throttle, env.MotorKind());
            gSimPanel.lastKey = code;
            return true;
        };
        bool arrows = throttleKey(kKeyUp, true, &gSimPanel.upReleased) ||
                      throttleKey(kKeyDown, false, &gSimPanel.downReleased);
        if (env.KeyHeld(kKeyLeft) || env.KeyHeld(kKeyRight)) {
            env.Steer(env.KeyHeld(kKeyLeft) ? 1 : -1);
            gSimPanel.lastKey = env.KeyHeld(kKeyLeft) ? kKeyLeft : kKeyRight;
            arrows = true;
        }
        if (arrows) return;
    }
    // A typed character may be latched a frame after its key, without a key code.
    if (key == 0 && character == 0) return;
    const i32 action = env.AnglerExists() ? env.AnglerAction() : 0;
    switch (key) {
        case kKeyStop: StopBoat(); gSimPanel.lastKey = 'S'; return;
        case 'S': if (letters) { StopBoat(); gSimPanel.lastKey = 'S'; } return;
        case 'A':
        case 'B':
            if (!letters) return;
            env.CreateCaster(key == 'A' ? 1 : 0);
            env.CheckMenuItem(55030, key == 'A');
            env.CheckMenuItem(55031, key == 'B');
            gSimPanel.lastKey = key;
            // Under water the lure camera gives way to the new view.
            if (env.LureCameraUnderWater()) HandleSimPanelKey('L');
            return;
        case 'L':
            if (letters) env.ExecuteCommand(action == 8 ? 55084u : 55083u);
            return;
        case kKeyF4: env.ShowPositionMessage(); return;
        case 'C': if (letters) env.ExecuteCommand(kControlPanelCommand); return;
        case 'D': if (letters && Idle()) env.ExecuteCommand(55076); return;
        case 'J':
            if (letters && Idle()) {
                env.PlaySound(3198);
                env.SetAttractant(12);
            }
            return;
        case 'P': env.ExecuteCommand(50527); return;
        case 'T': if (letters && Idle()) env.ExecuteCommand(55074); return;
        case 'W': if (letters && Idle()) env.ExecuteCommand(50718); return;
        case 'M':
            if (letters && (Idle() || env.MotorKind() == 1)) {
                const i32 kind = env.MotorKind() ^ 1;
                env.SetMotorKind(kind);
                gSimPanel.throttleValue = 0;
                gSimPanel.knob = kKnobStop;
                env.SetThrottle(0.0f, kind);
                env.CheckMenuItem(55034u + static_cast<u32>(kind), true);
                env.CheckMenuItem(55034u + static_cast<u32>(kind ^ 1), false);
                WriteMotorName();
                env.PlaySound(kind == 0 ? 3181 : 3185);
            }
            return;
        case 'X':
            if (!letters) return;
            if (action >= 4 && action <= 11) {
                env.PlaySound(3199);
                env.SetAnglerAction(0);
                env.SwapControls();
                env.PickAmbientSound(0);
                env.StopSound(1100);
            }
            gSimPanel.lastKey = 'X';
            return;
        default: break;
    }
    switch (character) {
        case '+': case '=': env.SetDrag(std::min(env.Drag() + 1, 4)); break;
        case '-': env.SetDrag(std::max(env.Drag() - 1, 0)); break;
        case '[':
        case ']': {
            const u32 turnKey = static_cast<u8>(character);
            if (gSimPanel.lastKey == turnKey && !env.ViewTurning()) break;
            const f32 quarter = 1.5707963267948966f;
            env.SetViewAngle(env.ViewAngle() + (character == '[' ? quarter : -quarter));
            gSimPanel.lastKey = turnKey;
            break;
        }
        default:
            if (character >= '1' && character <= '9') env.ExecuteCommand(51000 + static_cast<u32>(character - '1'));
            break;
    }
}

std::string PositionMessageText(const char* caption, const char* position) {
    char text[256];
    std::snprintf(text, sizeof text, "    %s                      \n%s", caption != nullptr ? caption : "",
                  position != nullptr ? position : "");
    return text;
}

void SelectBoatMotor(i32 kind) {
    if (gSimPanel.open && gSimPanelEnv.MotorKind() != kind) HandleSimPanelKey('M');
}

}  // namespace screens
