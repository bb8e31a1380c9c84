// The force-feedback joystick's force files.
#include "frc/frc_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

// The kick fades from 8000 to 0 over 300 ms, so it ends by itself, unlike the engine hums below,
// whose duration is infinite.
win::host::HapticEffect RampForce() {
    win::host::HapticEffect kick;
    kick.kind = win::host::HapticEffect::Kind::Ramp;
    kick.durationMs = 300;
    kick.magnitude = 8000;
    kick.endMagnitude = 0;
    return kick;
}

bool ForceFiles(Items* out, std::string*) {
    using Effect = win::host::HapticEffect;
    // Builds a steady hum; the period sets its pitch, so 50 ms gives 20 cycles a second and 25 ms
    // gives 40.
    const auto engine = [](Effect::Wave wave, int magnitude, std::uint32_t periodMs) {
        Effect hum;
        hum.kind = Effect::Kind::Periodic;
        hum.wave = wave;
        hum.durationMs = win::host::kHapticInfinite;
        hum.magnitude = magnitude;
        hum.periodMs = periodMs;
        // Starting from level 0 keeps the hum from setting in at full magnitude.
        hum.envelope.attackLevel = 0;
        hum.envelope.attackMs = 400;  // the motor winds up
        return hum;
    };
    out->push_back({"Ramp.frc", frc::BuildForceFile(RampForce())});
    out->push_back({"engine1.frc", frc::BuildForceFile(engine(Effect::Wave::Sine, 1200, 50))});
    out->push_back({"engine2.frc", frc::BuildForceFile(engine(Effect::Wave::Square, 2500, 25))});
    return true;
}

}  // namespace mkdata
