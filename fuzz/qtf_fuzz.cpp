// Fuzz target: terrain grid files (".qtf", a "GFIL" block) loaded from
// memory, their blocks fetched through a manager that holds block 0, height
// and surface queries over the map, and the grid written back.
#include <cstddef>
#include <cstdint>

#include "core/persist.h"
#include "core/resmanager.h"
#include "engine3d/gridblock.h"
#include "engine3d/gridfile.h"
#include "fuzz_util.h"

namespace {

// The manager, once per process, in a private directory, holding a 4 x 4
// block under the name a grid without a name gives block 0 ("#0.qtb").
ResourceManager* Manager() {
    static ResourceManager* manager = [] {
        fuzz::EnterWorkDir();
        ResourceManager* rm = GetResourceManager();
        auto* block = new GridBlock;
        if (rm != nullptr && block->SetSize(4, 4)) {
            for (i32 i = 0; i < 25; ++i) block->heights[i] = static_cast<f32>(i % 7);
            block->squares[5] = static_cast<u16>(2u << SquareWord::kLevelShift);
            rm->AddObject("#0.qtb", block, true);
        } else {
            delete block;
        }
        return rm;
    }();
    return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResourceManager* rm = Manager();
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(&source, &status);
    auto* grid = dynamic_cast<GridFile*>(object);
    if (grid == nullptr) {
        delete object;
        return 0;
    }
    grid->SetResourceManager(rm);
    for (i32 y = -1; y <= grid->blocksY && y < 8; ++y)
        for (i32 x = -1; x <= grid->blocksX && x < 8; ++x) grid->GetBlock(GridPoint{x, y});
    const GridPointF points[] = {{-0.5f, 0.5f}, {1.0f, 1.0f}, {3.5f, 2.25f}, {7.0f, 9.0f}, {100.0f, 3.0f}};
    for (GridPointF p : points) {
        f32 height = 0;
        grid->GetHeight(p, &height, false);
        grid->GetHeight(p, &height, true);
        SurfaceInfo info;
        grid->GetSurfaceInfo(p, &info);
    }
    grid->NotifyBlockReleased(37);
    fuzz::NullSink sink;
    grid->Write(&sink, GridFile::kVersion, 0);
    delete grid;
    return 0;
}
