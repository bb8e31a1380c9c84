// The SDL2 host's force-feedback effects: each of the host's effects as SDL
// plays it on a device with all of SDL's effects, and the equivalents a
// device without that kind gets.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/host/host_sdl.h"

using namespace win;

namespace {

using host::HapticEffect;
using Kind = HapticEffect::Kind;
using Wave = HapticEffect::Wave;

// A mask of SDL's feature bits, passed where a real device's answer would go, so the conversion
// runs with no hardware. Cases for a poorer device pass fewer bits or mask one out.
constexpr unsigned kAll = SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_LEFTRIGHT | SDL_HAPTIC_TRIANGLE |
                          SDL_HAPTIC_SAWTOOTHUP | SDL_HAPTIC_SAWTOOTHDOWN | SDL_HAPTIC_RAMP | SDL_HAPTIC_SPRING;

// The force runs from 8000 through zero to -2000, so its middle and its peak differ: (8000 - 2000)
// / 2 is 3000, while the largest absolute value is 8000. The fallback cases expect one or the
// other, so changing either end changes them too.
HapticEffect Ramp() {
    HapticEffect e;
    e.kind = Kind::Ramp;
    e.durationMs = 300;
    e.magnitude = 8000;
    e.endMagnitude = -2000;
    e.direction = 9000;
    e.delayMs = 70000;  // past SDL's 16 bits: its longest
    e.envelope = host::HapticEnvelope{0, 100, 10000, 50};
    return e;
}

// An endless wave that swings 2500 about -500. Its furthest reach from zero is 500 + 2500 = 3000,
// the strength expected when it becomes a rumble.
HapticEffect Hum(Wave wave) {
    HapticEffect e;
    e.kind = Kind::Periodic;
    e.wave = wave;
    e.durationMs = host::kHapticInfinite;
    e.magnitude = 2500;
    e.offset = -500;
    e.periodMs = 25;
    e.phase = 9000;
    return e;
}

TEST(SdlHaptic, EachEffectIsSdlsOwnKindWhereTheDeviceHasIt) {
    const SDL_HapticEffect ramp = host::SdlHapticEffect(Ramp(), kAll);
    // SDL_HapticEffect is a union, so the type is asserted before the ramp member is read; a
    // mismatch ends the test there.
    ASSERT_EQ(ramp.type, SDL_HAPTIC_RAMP);
    EXPECT_EQ(ramp.ramp.length, 300u);
    // Forces scale from 10000 to 32767 in integer arithmetic that drops the fraction: 8000 gives
    // 26213 and -2000 gives -6553.
    EXPECT_EQ(ramp.ramp.start, 8000 * 32767 / 10000);
    EXPECT_EQ(ramp.ramp.end, -2000 * 32767 / 10000);
    EXPECT_EQ(ramp.ramp.direction.type, SDL_HAPTIC_POLAR);
    EXPECT_EQ(ramp.ramp.direction.dir[0], 9000);
    // 70000 must stop at 65535; cut to 16 bits it would wrap to 4464, a much shorter delay.
    EXPECT_EQ(ramp.ramp.delay, 0xFFFF);
    EXPECT_EQ(ramp.ramp.attack_level, 0);
    EXPECT_EQ(ramp.ramp.attack_length, 100);
    // Envelope levels use the full unsigned range, unlike the signed forces, so 10000 becomes
    // 65535.
    EXPECT_EQ(ramp.ramp.fade_level, 0xFFFF);
    EXPECT_EQ(ramp.ramp.fade_length, 50);

    const struct {
        Wave wave;
        Uint16 type;
    } waves[] = {{Wave::Sine, SDL_HAPTIC_SINE},
                 {Wave::Triangle, SDL_HAPTIC_TRIANGLE},
                 {Wave::SawtoothUp, SDL_HAPTIC_SAWTOOTHUP},
                 {Wave::SawtoothDown, SDL_HAPTIC_SAWTOOTHDOWN},
                 {Wave::Square, SDL_HAPTIC_SINE}};  // SDL has no square wave
    for (const auto& w : waves) {
        SCOPED_TRACE(static_cast<int>(w.wave));
        const SDL_HapticEffect hum = host::SdlHapticEffect(Hum(w.wave), kAll);
        ASSERT_EQ(hum.type, w.type);
        EXPECT_EQ(hum.periodic.length, SDL_HAPTIC_INFINITY);
        EXPECT_EQ(hum.periodic.period, 25);
        EXPECT_EQ(hum.periodic.magnitude, 2500 * 32767 / 10000);
        EXPECT_EQ(hum.periodic.offset, -500 * 32767 / 10000);
        EXPECT_EQ(hum.periodic.phase, 9000);
    }
}

TEST(SdlHaptic, ADeviceWithoutTheKindGetsAnEquivalentOrNothing) {
    struct Case {
        const char* what;
        HapticEffect effect;
        unsigned features;
        // Zero means that no effect could be made for the device.
        Uint16 type;
        int level;  // constant: its level; rumble: its large magnitude
    };
    HapticEffect constant;
    constant.kind = Kind::Constant;
    constant.durationMs = 200;
    constant.magnitude = -6000;
    // Where two features are offered, the expected type shows the preference: a constant force
    // before a rumble for a ramp, a sine before a triangle for a sawtooth.
    const Case cases[] = {
        {"a ramp as a constant force at its middle", Ramp(), SDL_HAPTIC_CONSTANT | SDL_HAPTIC_LEFTRIGHT,
         SDL_HAPTIC_CONSTANT, 3000 * 32767 / 10000},
        {"a ramp as a rumble of its strongest", Ramp(), SDL_HAPTIC_LEFTRIGHT, SDL_HAPTIC_LEFTRIGHT,
         8000 * 65535 / 10000},
        {"a sawtooth as a sine", Hum(Wave::SawtoothUp), SDL_HAPTIC_SINE | SDL_HAPTIC_TRIANGLE, SDL_HAPTIC_SINE, 0},
        {"a sine as a triangle", Hum(Wave::Sine), SDL_HAPTIC_TRIANGLE, SDL_HAPTIC_TRIANGLE, 0},
        {"a wave as a rumble", Hum(Wave::Sine), SDL_HAPTIC_LEFTRIGHT, SDL_HAPTIC_LEFTRIGHT, 3000 * 65535 / 10000},
        {"a constant force as a rumble", constant, SDL_HAPTIC_LEFTRIGHT, SDL_HAPTIC_LEFTRIGHT, 6000 * 65535 / 10000},
        {"a spring on a device without", HapticEffect{}, kAll & ~SDL_HAPTIC_SPRING, 0, 0},
        {"a wave on a device of springs", Hum(Wave::Sine), SDL_HAPTIC_SPRING, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SDL_HapticEffect made = host::SdlHapticEffect(c.effect, c.features);
        ASSERT_EQ(made.type, c.type);
        // The level is compared just for constant forces and rumbles, so the 0 in the wave cases
        // is a filler.
        if (made.type == SDL_HAPTIC_CONSTANT) EXPECT_EQ(made.constant.level, c.level);
        if (made.type == SDL_HAPTIC_LEFTRIGHT) {
            EXPECT_EQ(made.leftright.large_magnitude, c.level);
            // The infinite duration has to become SDL's own constant, while finite ones such as
            // 300 pass through in milliseconds.
            EXPECT_EQ(made.leftright.length, c.effect.durationMs == host::kHapticInfinite
                                                 ? SDL_HAPTIC_INFINITY
                                                 : c.effect.durationMs);
        }
        if (made.type != 0) EXPECT_NE(made.type & c.features, 0u) << "only what the device has";
    }
}

}  // namespace
