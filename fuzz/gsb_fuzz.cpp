// Fuzz target: bitmap tables: ".gsb" files and BMP files (the first input
// byte picks the name), every bitmap loaded and drawn into a memory buffer.
#include <cstddef>
#include <cstdint>

#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::EnterWorkDir();
    const bool bmp = (data[0] & 1) != 0;
    const u32 flags = data[0] >> 1;
    const char* name = bmp ? "in.bmp" : "in.gsb";
    fuzz::WriteFile(name, data + 1, size - 1);
    GSBitmapTable* table = LoadBitmapTable(name, flags & 3);
    if (table == nullptr) return 0;
    table->GetBitmap(GSB_ALL);
    GSBuffer buffer{32, 24, 8, true};
    for (i32 i = 0; i < table->count && i < 64; ++i) {
        GSBitmap* b = table->GetBitmap(i);
        if (b != nullptr) buffer.Draw(b, -3, 2, 0);
    }
    table->FreeBitmap(GSB_ALL);
    table->Remove();
    return 0;
}
