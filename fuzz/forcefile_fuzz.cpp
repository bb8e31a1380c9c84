// Fuzz target: a force file's bytes, as the DirectInput stand-in reads the
// file a force-file effect names.
#include <cstddef>
#include <cstdint>

#include "platform/dinput/forcefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::host::HapticEffect effect;
    if (win::ParseForceFile(data, size, &effect)) {
        volatile int level = effect.magnitude + effect.endMagnitude + effect.offset;
        (void)level;
    }
    return 0;
}
