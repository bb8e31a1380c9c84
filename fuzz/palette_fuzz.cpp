// Fuzz target: library palettes (RIFF "PAL " files) loaded by name.
#include <cstddef>
#include <cstdint>

#include "applib/palette.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.pal", data, size);
    GSPalette palette;
    if (palette.Load("in.pal")) palette.BuildTable16();
    return 0;
}
