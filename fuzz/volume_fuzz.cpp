// Fuzz target: engine volumes ("PVOL") opened from a file, every item read.
#include <cstddef>
#include <cstdint>

#include "core/volume.h"
#include "fuzz_util.h"

namespace {
// Reads at most this much of an item: a decoder yields zeros past its stored
// bytes, so a large decoded size costs time, not memory.
constexpr u32 kItemCap = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.vol", data, size);
    VolumeRStream volume;
    if (!volume.Open("in.vol")) return 0;
    u8 buffer[4096];
    for (i32 i = 0; i < volume.GetItemCount(); ++i) {
        const VolumeItem& item = volume.GetItem(i);
        const char* name = volume.GetItemName(i);
        StreamIO* s = name != nullptr ? volume.OpenItemStream(name, false) : volume.OpenItemStream(item.id);
        if (s == nullptr) continue;
        u32 left = std::min(volume.GetCurrentSize(), kItemCap);
        while (left > 0) {
            const u32 step = std::min<u32>(left, sizeof buffer);
            if (!s->Read(step, buffer)) break;
            left -= step;
        }
    }
    volume.CloseVolume();
    return 0;
}
