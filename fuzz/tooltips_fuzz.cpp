// Fuzz target: the tool-tip text table ("ToolTips.gst") read into the tip
// name domain, and the tip text parser on the raw input as one text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/tooltips.h"
#include "base/memory.h"
#include "base/names.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    // The whole input as one text, in a block of exactly its length.
    auto text = std::make_unique<char[]>(size + 1);
    if (size > 0) std::memcpy(text.get(), data, size);
    text[size] = 0;
    u32 id = 0;
    const char* tip = nullptr;
    if (ParseToolTipText(text.get(), &id, &tip)) {
        volatile char first = tip[0];
        (void)first;
    }

    fuzz::WriteFile("ToolTips.gst", data, size);
    if (LoadToolTipTexts("ToolTips.gst") > 0) {
        if (const char** list = NameTableList(TOOLTIP_NAME_DOMAIN)) {
            for (const char** t = list; *t != nullptr; ++t) {
                volatile std::size_t n = std::strlen(*t);
                (void)n;
            }
            MemFree(list);
        }
    }
    ResetToolTipsForTesting();
    return 0;
}
