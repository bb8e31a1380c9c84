// Fuzz target: the live well's part of a saved game. Whatever the bytes, an
// accepted record leaves at most five fish in the well, heaviest first, and
// writes back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/fish.h"
#include "fuzz_util.h"
#include "screens/livewell.h"
#include "world/object.h"

namespace {

// Kept fish are made without a lake; the texts and boxes show nothing.
class FuzzParts : public screens::LiveWellParts {
public:
    const char* GenericText(i32) const override { return "% released"; }
    void ShowMessage(const char*) const override {}
    fishing::Fish* SpawnKeptFish(i32 species, i32) const override {
        fishing::Fish* fish = new fishing::Fish();
        fish->species = species;
        fish->initialStamina = 100;
        return fish;
    }
    bool OpenPanel() const override { return false; }
    void ShowEmptyNotice(const char*) const override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    static const FuzzParts parts;
    if (screens::LoadLiveWell(&stream, parts)) {
        const i32 count = screens::LiveWellCount();
        if (count > screens::kLiveWellCapacity) __builtin_trap();
        for (i32 i = 1; i < count; ++i)
            if (screens::LiveWellFish(i)->weight > screens::LiveWellFish(i - 1)->weight) __builtin_trap();
        fuzz::NullSink sink;
        if (!screens::SaveLiveWell(&sink)) __builtin_trap();
    }
    screens::LiveWellClear();
    // Fish the full well sent back to the lake go with the run.
    while (world::FishList.next != nullptr) {
        world::Object* fish = world::FishList.next;
        fish->Unlink();
        delete static_cast<fishing::Fish*>(fish);
    }
    return 0;
}
