// Fuzz target: the lure page's catalogue read from a text table. Whatever
// the table holds, the counts stay within the page's label rows and every
// record holds as many colour names as its count.
#include <cstddef>
#include <cstdint>

#include "applib/gstext.h"
#include "fuzz_util.h"
#include "screens/lurepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("LureSelect.gst", data, size);
    GSText* table = LoadText(kLureTextBase, "LureSelect.gst", 0);
    if (table == nullptr) return 0;
    LureCatalogue c;
    ReadLureCatalogue(c, kLureTextBase);
    i32 total = 0;
    for (i32 f = 0; f < kFamilyTabCount; ++f) {
        if (c.familyCount[f] < 0 || c.familyCount[f] > kModelLabelCount) __builtin_trap();
        if (c.familyFirst[f] != total) __builtin_trap();
        total += c.familyCount[f];
    }
    for (const LureCatalogueEntry& m : c.models)
        if (m.colourCount < 0 || m.colourCount > kColourLabelCount ||
            m.colours.size() != static_cast<std::size_t>(m.colourCount))
            __builtin_trap();
    for (const LureCatalogueEntry& t : c.trailers)
        if (t.colourCount < 0 || t.colourCount > kTrailerColourLabelCount ||
            t.colours.size() != static_cast<std::size_t>(t.colourCount))
            __builtin_trap();
    // Released by its own pointer: a table without strings holds no id, and
    // UnloadText would leave it loaded for the next input.
    table->Remove();
    return 0;
}
