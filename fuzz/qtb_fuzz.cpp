// Fuzz target: terrain blocks. Input starting with a byte below 6 is a block
// body of that version read directly; anything else is a ".qtb" stored object
// ("GBLK" block) loaded through the persistence registry. An accepted block
// is drawn from (light patches), relit and written back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/persist.h"
#include "engine3d/gridblock.h"
#include "engine3d/light.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    std::unique_ptr<GridBlock> block;
    if (!bytes.empty() && bytes[0] < 6) {
        block = std::make_unique<GridBlock>();
        MemRWStream s(static_cast<u32>(bytes.size() - 1), bytes.data() + 1);
        if (block->Read(&s, bytes[0], 0) != 0) return 0;
    } else {
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = 0;
        Persistent::Base* object = Persistent::Base::Load(&s, &status);
        block.reset(dynamic_cast<GridBlock*>(object));
        if (block == nullptr) {
            delete object;
            return 0;
        }
    }
    // Every square of the two finest levels, with and without patches.
    std::vector<u16> dest(((2u << 2) + 1) * ((2u << 2) + 1) + 289);
    for (i32 level = 0; level < 2 && level < block->levelCount; ++level) {
        const i32 side = block->blockSize >> level;
        for (i32 y = 0; y < side && y < 16; ++y)
            for (i32 x = 0; x < side && x < 16; ++x)
                block->GetLightPatch(dest.data(), {x, y}, level, 2, (x + y) & 7, ((x ^ y) & 1) != 0);
    }
    Light sun;
    sun.SetType(Light::kDirectional);
    sun.direction = Point3F{0.6f, 0, -0.8f};
    sun.red = sun.green = sun.blue = 1;
    LightSet set;
    set.Add(&sun);
    if (block->blockSize <= 64) block->Relight(nullptr, &set, 0, 0);
    fuzz::NullSink sink;
    block->Write(&sink, GridBlock::kVersion, 0);
    return 0;
}
