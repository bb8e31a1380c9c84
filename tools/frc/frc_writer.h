// Writer of force files (platform/dinput/forcefile.h) for the tests, the fuzz
// seeds and the sample data: one effect of the host's form, 44 bytes.
#pragma once

#include <vector>

#include "platform/basetypes.h"
#include "platform/host/host.h"

namespace frc {

// The force file of a constant, ramp or periodic effect (a spring has no
// force file: empty). The ramp's end and the wave's offset go into the
// second level.
std::vector<u8> BuildForceFile(const win::host::HapticEffect& effect);

}  // namespace frc
