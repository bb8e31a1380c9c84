/*
 * Flattens one haptic effect into the fixed 44-byte little-endian record of a force file, folding
 * effect kind and wave shape into a single number from 1 to 7.
 */
#include "frc/frc_writer.h"

#include "common/bytes.h"

namespace frc {

std::vector<u8> BuildForceFile(const win::host::HapticEffect& effect) {
    using Kind = win::host::HapticEffect::Kind;
    using Wave = win::host::HapticEffect::Wave;
    u32 kind = 0;
    // Stays 0 for a constant effect, which has no second level.
    i32 second = 0;
    switch (effect.kind) {
        // Callers must expect an empty result here and not write it out as a file.
        case Kind::Spring: return {};
        case Kind::Constant: kind = 1; break;
        case Kind::Ramp:
            kind = 2;
            second = effect.endMagnitude;
            break;
        case Kind::Periodic:
            switch (effect.wave) {
                case Wave::Sine: kind = 3; break;
                case Wave::Square: kind = 4; break;
                case Wave::Triangle: kind = 5; break;
                case Wave::SawtoothUp: kind = 6; break;
                case Wave::SawtoothDown: kind = 7; break;
            }
            second = effect.offset;
            break;
    }
    std::vector<u8> out;
    le::PutTag(out, "FORC");
    le::PutU16(out, 1);
    le::PutU16(out, kind);
    le::PutU32(out, effect.durationMs);
    le::PutU32(out, effect.delayMs);
    // Signed values keep their bits: -1 goes out as four bytes of 0xFF.
    le::PutU32(out, static_cast<u32>(effect.direction));
    le::PutU32(out, static_cast<u32>(effect.magnitude));
    le::PutU32(out, static_cast<u32>(second));
    le::PutU32(out, effect.periodMs);
    le::PutU32(out, static_cast<u32>(effect.phase));
    // The envelope's levels and times have 16-bit fields, half the width of magnitude and
    // duration.
    le::PutU16(out, static_cast<u32>(effect.envelope.attackLevel));
    le::PutU16(out, effect.envelope.attackMs);
    le::PutU16(out, static_cast<u32>(effect.envelope.fadeLevel));
    le::PutU16(out, effect.envelope.fadeMs);
    return out;
}

}  // namespace frc
