// Fuzz target: bitmap arrays ("PBMA", the ".pba" loader) read from memory and
// written back.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "gfx/gfxbitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    GFXBitmapArray* array = LoadBitmapArray(&source);
    if (array == nullptr) return 0;
    fuzz::NullSink sink;
    array->Write(&sink, 0);
    delete array;
    return 0;
}
