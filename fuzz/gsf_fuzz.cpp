// Fuzz target: library fonts (".gsf"): loaded by name, measured, checked and
// drawn into a memory buffer.
#include <cstddef>
#include <cstdint>

#include "applib/buffer.h"
#include "applib/font.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.gsf", data, size);
    GSFont* font = LoadFont("in.gsf");
    if (font == nullptr) return 0;
    static const char kText[] = "Ag0 ~\x7f\x80\xff\0";  // ends in a wide 0 too
    font->GetTextWidth(kText, -1, true);
    font->GetTextHeight(kText, -1);
    font->GetMaxHeight();
    GSBuffer buffer{40, 20, 8, true};
    font->Draw(&buffer, kText, -2, 3, -1);
    font->Remove();
    return 0;
}
