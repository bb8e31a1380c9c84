// Fuzz target: graphics palettes ("PL98" and RIFF forms) read from memory,
// written back in both forms.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "gfx/gfxpalette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    GFXPalette* palette = GFXPalette::Load(&source, 0);
    if (palette == nullptr) return 0;
    fuzz::NullSink sink;
    palette->Write(&sink, 0);
    palette->Write(&sink, GFXPalette::kWriteRiff);
    delete palette;
    return 0;
}
