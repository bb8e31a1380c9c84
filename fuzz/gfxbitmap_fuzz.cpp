// Fuzz target: graphics bitmaps ("PBMP" forms and BMP files) read from
// memory with and without their palette, and written back in both forms.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "gfx/gfxbitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> bytes = fuzz::Copy(data + 1, size - 1);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    const u32 options = (data[0] & 1) ? GFXBitmap::kWithPalette : 0;
    GFXBitmap* bitmap = GFXBitmap::Load(&source, options);
    if (bitmap == nullptr) return 0;
    fuzz::NullSink sink;
    bitmap->Write(&sink, options);
    bitmap->Write(&sink, GFXBitmap::kWriteBMP);
    GFXBitmap::Destroy(bitmap);
    return 0;
}
