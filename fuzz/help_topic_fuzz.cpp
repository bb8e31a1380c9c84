// Fuzz target: the help file's topics, every context looked up and each
// found topic made into its page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win/help.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > win::kMaxHelpFileSize) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::uint32_t context : {0u, 1u, 40u, 999999u}) {
        win::HelpTopic topic;
        if (win::FindHelpTopic(text, context, &topic)) {
            volatile std::size_t n = win::HelpTopicPage(topic).size();
            (void)n;
        }
    }
    return 0;
}
