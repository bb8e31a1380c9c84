// Force files: the effect a force-file effect of the DirectInput stand-in
// plays, as the file it names describes it (the device driver's part of the
// original). One effect a file, 44 bytes, little-endian:
//    0  "FORC"
//    4  u16 version, 1
//    6  u16 kind: 1 constant, 2 ramp, 3 sine, 4 square, 5 triangle,
//       6 sawtooth up, 7 sawtooth down
//    8  u32 duration, ms: 1..600000; 0xFFFFFFFF until stopped (not a ramp)
//   12  u32 start delay, ms: 0..600000
//   16  i32 direction the force comes from, hundredths of a degree
//       clockwise from straight ahead: 0..35999
//   20  i32 level: the constant's magnitude or the ramp's start,
//       -10000..10000; a wave's magnitude, 0..10000
//   24  i32 second level: the ramp's end or a wave's offset, -10000..10000;
//       0 for a constant
//   28  u32 a wave's period, ms: 1..60000; else 0
//   32  u32 a wave's phase, hundredths of a degree: 0..35999; else 0
//   36  u16 attack level (0..10000), u16 attack time, ms
//   40  u16 fade level (0..10000), u16 fade time, ms
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/host.h"

namespace win {

inline constexpr std::size_t kForceFileSize = 44;

// The effect of a force file's bytes; false (out untouched) for anything
// but exactly one well-formed record, every field within its range.
bool ParseForceFile(const std::uint8_t* data, std::size_t size, host::HapticEffect* out);

// Reads the force file of that program path (resolved as the program's
// file names are). False when it cannot be read (*missing set) or is not a
// force file (*missing clear).
bool ReadForceFile(const char* name, host::HapticEffect* out, bool* missing);

}  // namespace win
