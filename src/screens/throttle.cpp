// Throttle lever, compass dial and their keys (see throttle.h).
#include "screens/throttle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "applib/anim.h"
#include "applib/fixmath.h"
#include "fishing/boat.h"

// Turns lever, dial and key input into throttle, rudder and heading changes on the player's boat.
// Lever and key steps go through SetStep, while dial presses and steering keys go through
// StartTurn, which only sets a target and full rudder. Compass then has to run every frame: it
// reads the heading back from the boat, watches for the target and finishes the turn. LeverEvent
// and Keys share the step and the repeat fields, and a turn that started the motor itself tells
// the lever to return to neutral.
ThrottlePanel gThrottle;

namespace {

constexpr f32 kTwoPi = 6.28318530718f;
constexpr f32 kDirectionAngle = 0.3926991f;  // pi / 8
constexpr f32 kStartThrottle = 1.0f;
constexpr f32 kStoppedSpeed = 0.1f;

// fmod keeps the sign of its input, so negative headings are lifted by a full turn. A tiny
// negative value can round up to exactly 2 pi there, which the last test folds to 0.
f32 NormalisedHeading(f32 heading) {
    f32 h = std::fmod(heading, kTwoPi);
    if (h < 0.0f) h += kTwoPi;
    if (h >= kTwoPi) h = 0.0f;
    return h;
}

// The % operator keeps the sign, so 16 is added before the second one: -1 gives 15.
i32 Wrap16(i32 v) { return ((v % 16) + 16) % 16; }

// The panel works the player's boat; without one it reads a stopped boat
// heading north and does nothing.
using fishing::gBoat;
f32 BoatSpeed() { return gBoat ? gBoat->speed : 0.0f; }
f32 BoatHeading() { return gBoat ? gBoat->rotation.z : 0.0f; }
void SetBoatHeading(f32 heading) {
    if (gBoat) gBoat->rotation.z = heading;
}
i32 BoatMotorKind() { return gBoat ? gBoat->GetMotorKind() : 0; }
void SetBoatThrottle(f32 value, i32 kind) {
    if (gBoat) gBoat->SetThrottle(value, kind);
}
void SetBoatFullRudder(i32 side) {
    if (gBoat) gBoat->SetFullRudder(side);
}
void CentreBoatRudder() {
    if (gBoat) gBoat->rudder = 0.0f;
}

}  // namespace

// Each inner boundary lies two pixels below the midpoint of two neighbouring frame tops. With tops
// 20 and 34 and controlY 10, it is 27 + 2 - 10 = 19. Fewer than nine frames give all-zero notches.
LeverNotches BuildLeverNotches(const GSRect* frames, i32 count, i32 controlY) {
    LeverNotches n;
    if (count < 9) return n;
    n.bound[0] = frames[0].y - 1 - controlY;
    for (i32 k = 1; k <= 8; ++k) n.bound[k] = (frames[k - 1].y + frames[k].y) / 2 + 2 - controlY;
    n.bound[9] = frames[8].y + frames[8].height - controlY;
    n.left = frames[0].x;
    n.right = frames[0].x + frames[0].width;
    // A tenth frame only widens the horizontal extent; it adds no boundary.
    for (i32 k = 1; k < std::min(count, 10); ++k) {
        n.left = std::min(n.left, frames[k].x);
        n.right = std::max(n.right, frames[k].x + frames[k].width);
    }
    return n;
}

LeverNotches LeverNotchesFromAnim(const GSAnim* anim, i32 firstFrame, i32 controlY) {
    GSRect frames[10] = {};
    i32 count = 0;
    while (anim && count < 10 && anim->GetFrameRect(firstFrame + count, &frames[count])) ++count;
    return BuildLeverNotches(frames, count, controlY);
}

// The boundaries count down from step 4: k = 0 gives 4, k = 4 neutral and k = 8 gives -4. All-zero
// notches give kNoNotch for every y.
i32 LeverNotchAt(const LeverNotches& n, i32 y) {
    if (y < n.bound[0]) return kNoNotch;
    for (i32 k = 0; k < 9; ++k)
        if (y < n.bound[k + 1]) return 4 - k;
    return kNoNotch;
}

i32 ThrottlePanel::DialDirection(i32 dx, i32 dy) {
    const i32 r = IntDistance(dx, dy);
    if (r < 25 || r >= 51) return -1;
    // One direction spans 4096 angle units, so adding 2048 before the shift rounds to the nearest;
    // the 4 turns the result by a quarter circle.
    return Wrap16(static_cast<i32>(((FixedAtan2(dx, dy) + 2048u) >> 12) + 4u));
}

// Headings grow the opposite way to the dial: a heading of pi / 2 gives n = 4 and so direction 12.
// Both n = 0 and n = 16 wrap to direction 0.
i32 ThrottlePanel::DirectionOfHeading(f32 heading) {
    const f32 h = NormalisedHeading(heading);
    const i32 n = static_cast<i32>(std::lround(h * 16.0f / kTwoPi));  // halves away from zero
    return Wrap16(16 - n);
}

// The notches and notchesBuilt are cleared too, so the lever needs its notches built again; the
// boat's throttle is left alone.
void ThrottlePanel::Reset() {
    *this = ThrottlePanel{};
}

// Each step is a quarter of full throttle, so step 3 sends 0.75 and step -4 sends -1.
void ThrottlePanel::SetStep(i32 value) {
    step = std::clamp(value, -4, 4);
    SetBoatThrottle(static_cast<f32>(step) * 0.25f, 1);
}

u32 ThrottlePanel::LeverEvent(i32 x, i32 y, i32 h, u32 buttons, u32 nowMs) {
    // Left by StartTurn when it started the motor. Only the step returns to neutral here; the
    // boat's throttle isn't touched.
    if (leverReset) {
        leverReset = false;
        step = 0;
    }
    const bool pressed = (buttons & kLeverPressed) != 0;
    const bool held = (buttons & kLeverHeld) != 0;
    if (!pressed && !held) {
        repeating = false;
        leverRepeatStarted = false;
        // The release after a drag still reports 256 once, then 0.
        const bool hadDrag = dragging;
        dragging = false;
        return hadDrag ? 256u : 0u;
    }
    const bool up = y < kLeverArrowHeight;
    const bool down = y >= h - kLeverArrowHeight;
    if (up || down) {
        const i32 dir = up ? 1 : -1;
        if (pressed) {
            // A press against the present direction stops at neutral first: from -3 an up press
            // gives 0, and the next one gives 1.
            if (step * dir < 0) {
                SetStep(0);
            } else {
                SetStep(step + dir);
            }
            repeating = true;
            leverRepeatStarted = false;
        } else if (repeating) {
            // The repeat starts on the frame after the press: its first step
            // comes 200 ms later, then one every 100 ms.
            if (!leverRepeatStarted) {
                leverRepeatStarted = true;
                repeatMs = nowMs + kLeverFirstRepeatMs;
            } else if (static_cast<i32>(nowMs - repeatMs) >= 0) {
                SetStep(step + dir);
                repeatMs = nowMs + kLeverRepeatMs;
            }
        }
        return 256u;
    }
    const i32 band = (h - kLeverArrowHeight) / 2;
    if (pressed && y >= band && y <= band + kLeverArrowHeight && x >= 18) {
        SetStep(0);
    } else if (x <= notches.left && x <= notches.right) {
        const i32 notch = LeverNotchAt(notches, y);
        if (notch != kNoNotch) {
            // A drag starts only from a press on the notch the lever is at, and then follows the
            // mouse even across neutral.
            if (dragging) {
                if (notch != step) SetStep(notch);
            } else if (pressed) {
                if (notch == step) {
                    dragging = true;
                } else if ((step < 0 && notch > 0) || (step > 0 && notch < 0)) {
                    SetStep(0);  // the lever stops at neutral on the way across
                } else {
                    SetStep(notch);
                }
            }
        }
    }
    return 256u;
}

void ThrottlePanel::StartTurn(i32 newTarget, i32 newSign) {
    target = Wrap16(newTarget);
    sign = newSign;
    turning = true;
    // The motor is started only for a boat at rest. The flag makes EndTurn stop it again, whereas
    // a boat already moving keeps its throttle.
    if (BoatSpeed() < kStoppedSpeed) {
        SetBoatThrottle(kStartThrottle, 1);
        motorStartedByTurn = true;
        leverReset = true;
    }
    SetBoatFullRudder(sign > 0 ? 1 : 0);
}

// Turns the shorter way; a half turn of 8 goes the positive way. From 14 to 2 the difference wraps
// to 4, so the sign is 1.
void ThrottlePanel::DialPress(i32 direction) {
    if (direction < 0 || direction == current) return;
    StartTurn(direction, Wrap16(direction - current) <= 8 ? 1 : -1);
}

void ThrottlePanel::EndTurn(i32 motorKind) {
    CentreBoatRudder();
    // Sets the heading exactly on the target, removing what the tolerance left over: target 4
    // gives 12 * pi / 8.
    SetBoatHeading(static_cast<f32>(Wrap16(16 - target)) * kDirectionAngle);
    current = target;
    turning = false;
    if (motorStartedByTurn) {
        SetBoatThrottle(0.0f, motorKind);
        motorStartedByTurn = false;
    }
}

void ThrottlePanel::Compass(bool leftOrRightHeld, i32 joystickX) {
    if (turning) SetBoatFullRudder(sign > 0 ? 1 : 0);
    const f32 heading = NormalisedHeading(BoatHeading());
    current = DirectionOfHeading(heading);
    if (!turning) return;
    const bool stickCentred = std::abs(joystickX) <= 95;
    // Target 4 is at 1.571; a heading of 4.70 gives 6.283 - 4.70 = 1.583, which is within 0.07 and
    // ends the turn.
    if (!leftOrRightHeld && stickCentred &&
        std::fabs((kTwoPi - heading) - static_cast<f32>(target) * kDirectionAngle) <= kCompassTolerance) {
        EndTurn(1);
        return;
    }
    const i32 d = Wrap16(target - current);
    // The nearest direction is already the target but the heading isn't within tolerance yet, so
    // the turn goes on.
    if (d == 0) return;
    const i32 newSign = d <= 8 ? 1 : -1;
    // A changed sign means the boat has passed the target: with target 4 and sign 1, direction 5
    // gives d = 15 and sign -1.
    if (newSign == sign) return;
    if (!leftOrRightHeld) {
        EndTurn(0);
    } else if (sign < 0) {
        // Right is held: the target stays one direction ahead.
        target = Wrap16(target + 1);
        sign = 1;
    } else {
        target = Wrap16(target + 15);
        sign = -1;
    }
}

bool ThrottlePanel::Keys(const ThrottleKeyInput& in, u32 nowMs) {
    if (in.key == 83 || in.key == 12) {
        step = 0;
        SetBoatThrottle(0.0f, BoatMotorKind());
        repeating = false;
        return true;
    }
    const bool up = in.key == 38 || in.upHeld;
    const bool down = in.key == 40 || in.downHeld;
    bool handled = false;
    if (up || down) {
        handled = true;
        // Here repeatMs is the time of the last step, while LeverEvent stores the time of the next
        // one. A new press steps at once, a held key every 250 ms.
        if (!repeating || nowMs - repeatMs >= static_cast<u32>(kKeyRepeatMs)) {
            const i32 dir = up ? 1 : -1;
            i32 next = std::clamp(step + dir, -4, 4);
            // A held key stops at neutral; crossing it takes a new press.
            if (repeating && step == 0) next = 0;
            SetStep(next);
            repeating = true;
            repeatMs = nowMs;
        }
    } else {
        repeating = false;
    }
    const bool stickOnly = in.editHasCapture;
    const bool left = (!stickOnly && (in.key == 37 || in.leftHeld)) || in.joystickX < -96;
    const bool right = (!stickOnly && (in.key == 39 || in.rightHeld)) || in.joystickX >= 97;
    if (left) {
        // While the key is held the target is renewed one direction from the current one, so the
        // boat keeps turning; after release Compass finishes at the last target. Left wins when
        // both are held.
        StartTurn(current + 15, -1);
        handled = true;
    } else if (right) {
        StartTurn(current + 1, 1);
        handled = true;
    }
    return handled;
}
