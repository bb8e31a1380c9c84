// The strike, the fight and the landing of the fish on the rod: the fight
// values all fish share (only one fish is ever on the rod), what the catch
// asks of the live well, the chat and the tournament, and the installer of
// the rod's fight hooks.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"

namespace fishing {

class Fish;

// The fight values of the fish on the rod.
struct FightValues {
    bool hooked = false;       // the hook is set
    i32 handOver = 0;          // 2 at the strike, 1 the next frame, 0 once the lure rides in the mouth
    i32 jumpPhase = 0;         // 0 none, 1 rising, 2 half out, 3 fully out
    bool running = false;      // on a run toward the boat side
    bool lineShort = false;    // latched once the line out passed 10 m
    f32 fightHeading = 0, fightPitch = 0;  // radians: the course the fish pulls on
    f32 turnHeading = 0, alternateHeading = 0;
    f32 swing = 0;             // radians of body swing after a turn
    f32 jumpPitchRate = 0, jumpRollRate = 0, jumpYawRate = 0;  // radians per second
    f32 jumpClimb = 0;         // radians
    f32 swimSpeed = 0;
    i32 runStart = 0, lastTurn = 0, periodStart = 0;  // ms of the fish clock
    i32 period = 10000;        // ms of one swim-speed wave
    f32 waveMax = 1.25f, waveMin = 0.35f;
};
extern FightValues gFight;

// The fight's constants.
inline constexpr f32 kFightSpeedFactor = 14.0f;
inline constexpr f32 kStaminaDrain = 20.0f;        // per second of fight
inline constexpr f32 kRunLine = 12.192f;           // a run needs more line out than 40 ft
inline constexpr f32 kJumpLine = 6.096f;           // runs and jumps need 20 ft of line out
inline constexpr f32 kShortLine = 10.0f;
inline constexpr i32 kMissedHookMs = 5000;
inline constexpr i32 kSlackHookMs = 10000;
inline constexpr f32 kCatchSpeed = 2.03125f;

// What the catch asks of the tournament, the live well and the dialogs,
// filled by the program's wiring; an entry called before that reports itself
// by name and gives the neutral answer below. The player's name and the chat
// line of a catch are the fish's (gFishHooks).
struct FightHooks {
    // Puts the fish straight into the live well.
    void (*LiveWellAddFish)(Fish* fish) = KV_HOOK_REQUIRED(FightHooks, LiveWellAddFish);
    // The fish-caught dialog for the fish (keep or release).
    void (*OpenFishCaught)(Fish* fish) = KV_HOOK_REQUIRED(FightHooks, OpenFishCaught);
    // The live well's pending message, off the network.
    void (*ShowPendingLiveWellMessage)() = KV_HOOK_REQUIRED(FightHooks, ShowPendingLiveWellMessage);
};
extern FightHooks gFightHooks;

// The catch message: "%s caught a %d pound fish!" with the weight in whole
// pounds (tenths / 10, at least 1), truncated to the buffer.
void FormatCatchMessage(char* out, u32 size, const char* player, i32 weightTenths);

// The tension the rod must reach to set the hook: min(whole pounds, 5) x
// the hook-set experience.
f32 HookSetThreshold(i32 weightTenths, i32 hookSetExperience);

// The line-stiffness factor f x 0.0031055901 x 3.28 / step^2 of a fish of
// the weight and type at the fight experience (0..100); 0 for a step of 0.
f32 FightPullFactor(i32 weightTenths, i32 fishType, i32 fightExperience, f32 frameStep);

}  // namespace fishing
