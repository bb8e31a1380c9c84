// The throttle and steering panel of the navigation screen
// ("NavMapControl.gsi", controls 16000-16004): a lever of nine positions
// (four forward, neutral, four reverse) and a compass dial of sixteen
// directions that turns the boat to a chosen heading; the arrow keys, "S" and
// the joystick work the same controls.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"

class GSAnim;

inline constexpr u32 kThrottleReturnId = 16001;
inline constexpr u32 kThrottleDialId = 16002;
inline constexpr u32 kThrottleDialZoneId = 16003;
inline constexpr u32 kThrottleLeverId = 16004;

inline constexpr i32 kLeverArrowHeight = 17;
inline constexpr i32 kKeyRepeatMs = 250;
inline constexpr i32 kLeverFirstRepeatMs = 200;
inline constexpr i32 kLeverRepeatMs = 100;
// A turn ends within this many radians of the target heading.
inline constexpr f32 kCompassTolerance = 0.07f;

// The lever's notch boundaries (relative to the control's top) and its
// horizontal extent, from the rectangles of its frames.
struct LeverNotches {
    i32 bound[10] = {};
    i32 left = 0, right = 0;
};
// frames: the first nine lever frames (step 4 first) and, when count is 10,
// a tenth for the extent; controlY: the control's top.
LeverNotches BuildLeverNotches(const GSRect* frames, i32 count, i32 controlY);
// The step (4..-4) of the notch at y; kNoNotch above the first or below the
// last boundary.
inline constexpr i32 kNoNotch = 99;
i32 LeverNotchAt(const LeverNotches& notches, i32 y);
// The same from the lever animation's frames from firstFrame on (the tenth
// only when the animation has it); empty notches without nine frames.
LeverNotches LeverNotchesFromAnim(const GSAnim* anim, i32 firstFrame, i32 controlY);

// Input of one key step.
struct ThrottleKeyInput {
    u32 key = 0;  // the latched key code (0 none)
    bool upHeld = false, downHeld = false, leftHeld = false, rightHeld = false;
    i32 joystickX = 0;           // offset from centre
    bool editHasCapture = false;  // an edit field holds the mouse: only the joystick steers
};

// Left-button states of a lever event.
inline constexpr u32 kLeverPressed = 2;
inline constexpr u32 kLeverHeld = 8;

class ThrottlePanel {
public:
    // Step 0, compass and lever state cleared.
    void Reset();

    // One lever event: the mouse (x, y) relative to the control of height h,
    // the button states, game ms now. 256 while the control keeps the mouse.
    u32 LeverEvent(i32 x, i32 y, i32 h, u32 buttons, u32 nowMs);
    // A press on the dial at direction (0..15).
    void DialPress(i32 direction);
    // The keys; true when handled.
    bool Keys(const ThrottleKeyInput& in, u32 nowMs);
    // The per-frame compass step (heading from the boat).
    void Compass(bool leftOrRightHeld, i32 joystickX);

    // The direction under the dial's mouse offset, or -1 outside the ring.
    static i32 DialDirection(i32 dx, i32 dy);
    // The direction (0..15) shown for a heading (any value, radians).
    static i32 DirectionOfHeading(f32 heading);

    i32 step = 0;  // -4..4
    LeverNotches notches;
    bool notchesBuilt = false;
    bool repeating = false;
    bool dragging = false;
    u32 repeatMs = 0;  // the next lever repeat, or the last key step
    bool leverRepeatStarted = false;
    i32 current = 0;  // the dial's direction
    i32 target = 0;
    i32 sign = 1;
    bool turning = false;
    bool motorStartedByTurn = false;
    bool leverReset = false;

private:
    void SetStep(i32 value);
    void StartTurn(i32 newTarget, i32 newSign);
    void EndTurn(i32 motorKind);
};
extern ThrottlePanel gThrottle;
