// Force files: each kind of force read back as written, and every field out
// of its range, a wrong size, magic or version refused.
#include "platform/dinput/forcefile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "frc/frc_writer.h"

namespace {

using win::host::HapticEffect;
using Kind = HapticEffect::Kind;
using Wave = HapticEffect::Wave;

// Sets the numeric fields at or near limits the parser still accepts, so a round trip proves those
// limits are inclusive: a phase of 35999 and a period of 60000 pass here, while 36000 and 60001
// are refused in the second test. That test also spoils the sine from here, so the values must
// stay valid.
HapticEffect Wavy(Wave wave) {
    HapticEffect e;
    e.kind = Kind::Periodic;
    e.wave = wave;
    // A wave may run without end; a ramp may not, which the case "a ramp without end" checks.
    e.durationMs = win::host::kHapticInfinite;
    e.magnitude = 10000;
    e.offset = -10000;
    e.periodMs = 60000;
    e.phase = 35999;
    e.delayMs = 600000;
    e.direction = 35999;
    e.envelope = win::host::HapticEnvelope{0, 65535, 10000, 1};
    return e;
}

TEST(ForceFile, EachKindReadsBackAsWritten) {
    HapticEffect constant;
    constant.kind = Kind::Constant;
    constant.durationMs = 1;
    // A constant force may be negative, the sign turning it round; only a wave's magnitude has to
    // be zero or more, as "a negative wave" shows.
    constant.magnitude = -10000;
    HapticEffect ramp;
    ramp.kind = Kind::Ramp;
    ramp.durationMs = 600000;
    ramp.magnitude = 10000;
    ramp.endMagnitude = -10000;
    for (const HapticEffect& e : {constant, ramp, Wavy(Wave::Sine), Wavy(Wave::Square), Wavy(Wave::Triangle),
                                  Wavy(Wave::SawtoothUp), Wavy(Wave::SawtoothDown)}) {
        const std::vector<u8> bytes = frc::BuildForceFile(e);
        // The size is the same for every kind, which is why a single byte more or less can be
        // refused outright later.
        ASSERT_EQ(bytes.size(), win::kForceFileSize);
        HapticEffect read;
        ASSERT_TRUE(win::ParseForceFile(bytes.data(), bytes.size(), &read));
        EXPECT_EQ(read, e);
    }
}

// A field of the written bytes changed.
void Put32(std::vector<u8>& b, std::size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); }
// Copies in the machine's own byte order. Nothing checks the offset, so the caller must keep at +
// 2 within the vector.
void Put16(std::vector<u8>& b, std::size_t at, u16 v) { std::memcpy(b.data() + at, &v, 2); }

TEST(ForceFile, AnythingOutOfRangeIsRefused) {
    HapticEffect ramp;
    ramp.kind = Kind::Ramp;
    ramp.durationMs = 300;
    ramp.magnitude = 8000;
    struct Case {
        const char* what;
        HapticEffect base;
        std::function<void(std::vector<u8>&)> spoil;
    };
    // A second base is needed because period, phase, envelope and sign have rules for waves that a
    // ramp cannot exercise: a period of 10 is wrong on a ramp, a period of 0 on a wave.
    const HapticEffect sine = Wavy(Wave::Sine);
    const Case cases[] = {
        {"another magic", ramp, [](std::vector<u8>& b) { b[3] = 'D'; }},
        {"version 2", ramp, [](std::vector<u8>& b) { Put16(b, 4, 2); }},
        {"kind 0", ramp, [](std::vector<u8>& b) { Put16(b, 6, 0); }},
        {"kind 8", ramp, [](std::vector<u8>& b) { Put16(b, 6, 8); }},
        {"no length", ramp, [](std::vector<u8>& b) { Put32(b, 8, 0); }},
        {"too long", ramp, [](std::vector<u8>& b) { Put32(b, 8, 600001); }},
        {"a ramp without end", ramp, [](std::vector<u8>& b) { Put32(b, 8, 0xFFFFFFFFu); }},
        {"a late start", ramp, [](std::vector<u8>& b) { Put32(b, 12, 600001); }},
        {"a full turn", ramp, [](std::vector<u8>& b) { Put32(b, 16, 36000); }},
        {"a negative direction", ramp, [](std::vector<u8>& b) { Put32(b, 16, 0xFFFFFFFFu); }},
        {"a level past the most", ramp, [](std::vector<u8>& b) { Put32(b, 20, 10001); }},
        {"an end below the least", ramp, [](std::vector<u8>& b) { Put32(b, 24, static_cast<u32>(-10001)); }},
        {"a ramp with a period", ramp, [](std::vector<u8>& b) { Put32(b, 28, 10); }},
        {"a negative wave", sine, [](std::vector<u8>& b) { Put32(b, 20, static_cast<u32>(-1)); }},
        {"a wave without period", sine, [](std::vector<u8>& b) { Put32(b, 28, 0); }},
        {"a wave too slow", sine, [](std::vector<u8>& b) { Put32(b, 28, 60001); }},
        {"a phase of a full turn", sine, [](std::vector<u8>& b) { Put32(b, 32, 36000); }},
        {"an attack past the most", sine, [](std::vector<u8>& b) { Put16(b, 36, 10001); }},
        {"a fade past the most", sine, [](std::vector<u8>& b) { Put16(b, 40, 10001); }},
        {"a byte short", ramp, [](std::vector<u8>& b) { b.pop_back(); }},
        {"a byte over", ramp, [](std::vector<u8>& b) { b.push_back(0); }},
        {"nothing", ramp, [](std::vector<u8>& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bytes = frc::BuildForceFile(c.base);
        HapticEffect read;
        // Proves the base parses before it is spoilt, so the refusal below can only come from the
        // one change.
        ASSERT_TRUE(win::ParseForceFile(bytes.data(), bytes.size(), &read)) << "unspoilt";
        c.spoil(bytes);
        HapticEffect untouched;
        // A marker that differs from any base's magnitude: if the parser wrote fields before
        // finding the bad one, 77 would be gone. A refused file must leave the caller's effect
        // alone.
        untouched.magnitude = 77;
        // In the case "nothing" the vector is empty and data() may be null, so the size has to be
        // refused before a byte is read.
        EXPECT_FALSE(win::ParseForceFile(bytes.data(), bytes.size(), &untouched));
        EXPECT_EQ(untouched.magnitude, 77);
    }
}

}  // namespace
