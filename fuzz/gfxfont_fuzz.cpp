// Fuzz target: graphics fonts (".pft", a "PFON" block with glyph sheets) read
// from memory, measured and written back.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "gfx/gfxfont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    GFXFont* font = LoadFont(&source);
    if (font == nullptr) return 0;
    static const char kText[] = "Ag0 ~\x7f\x80\xff\0";  // ends in a wide 0 too
    font->GetStringWidth(kText);
    font->GetStringHeight(kText);
    for (u32 c : {0u, 'A' + 0u, 255u}) {
        GFXBitmap* sheet = nullptr;
        GFXRect rect{};
        const GFXGlyph* record = nullptr;
        font->GetGlyph(c, &sheet, &rect, &record);
    }
    fuzz::NullSink sink;
    font->Write(&sink, 0, 0);
    delete font;
    return 0;
}
