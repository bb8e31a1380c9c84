// Fuzz target: text tables (".gst"), escaped and raw, every string fetched.
#include <cstddef>
#include <cstdint>

#include "applib/gstext.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.gst", data, size);
    for (u32 flags : {0u, TEXT_RAW}) {
        GSText* table = LoadText(5000, "in.gst", flags);
        if (table == nullptr) continue;
        const u32 count = GetTextCount(5000);
        for (u32 i = 0; i < count && i < 100000; ++i) {
            const char* text = GetText(5000 + i);
            volatile char first = text != nullptr ? text[0] : 0;
            (void)first;
        }
        // Released by its own pointer: an empty table holds no id, so
        // UnloadText(5000) would leave it loaded for the next input.
        table->Remove();
    }
    return 0;
}
