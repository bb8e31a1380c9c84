// The force-file reader of the DirectInput stand-in.
#include "platform/dinput/forcefile.h"

#include <cstring>

#include "platform/win/kernel.h"

namespace win {
namespace {

// Turns the 44 bytes of a force file into a host::HapticEffect and refuses fields outside their
// ranges. ReadForceFile opens the file and hands its bytes with their count to ParseForceFile,
// which decodes fixed offsets through U16, U32 and I32 and then checks the values against the
// limits below. No state is kept between calls, and the caller's effect is written only on
// success.
constexpr std::uint32_t kMaxMs = 600000;
constexpr std::uint32_t kMaxPeriodMs = 60000;
constexpr int kFullTurn = 36000;
constexpr int kMaxLevel = 10000;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would not
// fit an int.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Negative levels are stored in two's complement: bytes F0 D8 FF FF make 0xFFFFD8F0, which is
// -10000.
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

bool Level(std::int32_t value, bool signedLevel) {
    return value <= kMaxLevel && value >= (signedLevel ? -kMaxLevel : 0);
}

}  // namespace

bool ParseForceFile(const std::uint8_t* data, std::size_t size, host::HapticEffect* out) {
    // The size is settled before a field is read: the last one ends at 42 + 2 = 44, so the offsets
    // below stay in bounds.
    if (data == nullptr || size != kForceFileSize || std::memcmp(data, "FORC", 4) != 0 || U16(data + 4) != 1)
        return false;
    using Kind = host::HapticEffect::Kind;
    using Wave = host::HapticEffect::Wave;
    host::HapticEffect made;
    const std::uint16_t kind = U16(data + 6);
    if (kind < 1 || kind > 7) return false;
    made.kind = kind == 1 ? Kind::Constant : kind == 2 ? Kind::Ramp : Kind::Periodic;
    constexpr Wave kWaves[] = {Wave::Sine, Wave::Square, Wave::Triangle, Wave::SawtoothUp, Wave::SawtoothDown};
    // Kinds 3 to 7 become indexes 0 to 4, so kind 4 is the square wave; the range check above
    // keeps the index inside the table.
    if (made.kind == Kind::Periodic) made.wave = kWaves[kind - 3];

    made.durationMs = U32(data + 8);
    made.delayMs = U32(data + 12);
    made.direction = I32(data + 16);
    made.magnitude = I32(data + 20);
    const std::int32_t second = I32(data + 24);
    made.periodMs = U32(data + 28);
    made.phase = I32(data + 32);
    made.envelope = host::HapticEnvelope{U16(data + 36), U16(data + 38), U16(data + 40), U16(data + 42)};

    const bool infinite = made.durationMs == host::kHapticInfinite;
    // The infinite marker lies above kMaxMs and so skips the limit. A zero duration is refused, a
    // zero delay is not.
    if ((!infinite && (made.durationMs == 0 || made.durationMs > kMaxMs)) || made.delayMs > kMaxMs) return false;
    if (made.direction < 0 || made.direction >= kFullTurn) return false;
    if (!Level(second, true) || made.envelope.attackLevel > kMaxLevel || made.envelope.fadeLevel > kMaxLevel)
        return false;
    switch (made.kind) {
        case Kind::Constant:
            if (!Level(made.magnitude, true) || second != 0 || made.periodMs != 0 || made.phase != 0) return false;
            break;
        case Kind::Ramp:
            // A ramp runs from one level to the other over its whole length.
            if (infinite || !Level(made.magnitude, true) || made.periodMs != 0 || made.phase != 0) return false;
            made.endMagnitude = second;
            break;
        default:
            if (!Level(made.magnitude, false) || made.periodMs == 0 || made.periodMs > kMaxPeriodMs ||
                made.phase < 0 || made.phase >= kFullTurn)
                return false;
            made.offset = second;
            break;
    }
    *out = made;
    return true;
}

bool ReadForceFile(const char* name, host::HapticEffect* out, bool* missing) {
    *missing = false;
    const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *missing = true;
        return false;
    }
    // One byte more than a force file holds: a longer file is not one.
    std::uint8_t bytes[kForceFileSize + 1];
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes, sizeof bytes, &read, nullptr);
    CloseHandle(file);
    // Only a count of exactly 44 can pass: a longer file yields 45 here and a shorter one its own
    // length.
    return ok && ParseForceFile(bytes, read, out);
}

}  // namespace win
