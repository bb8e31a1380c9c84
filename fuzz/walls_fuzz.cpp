// Fuzz target: lake wall files (".wal": a "WAL:" chunk of wall records by
// version) loaded with a three-piece material list, the bytes also read as a
// bare chunk, then the lists reloaded with rebuild.
#include <cstddef>
#include <cstdint>

#include "core/resmanager.h"
#include "fuzz_util.h"
#include "qmt/qmt_writer.h"
#include "world/walls.h"

namespace {

void Prepare() {
    static bool done = [] {
        fuzz::EnterWorkDir();
        qmt::List list{4, 3, 1, {}};
        for (u32 i = 0; i < 3; ++i) {
            qmt::Record r;
            r.flags = 2;
            r.rgb = 0x203040u * (i + 1);
            r.name = "piece";
            list.records.push_back(r);
        }
        qmt::WriteFile("FzWall1.qmt", list);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    fuzz::WriteFile("Fuzz.wal", data, size);
    ResetResourceManagerForTesting();
    {
        world::WallManager manager;
        manager.Load("Fuzz.wal", "FzWall", 3);
        manager.ReadWalls(data, size, 0);
        manager.LoadMaterialLists("FzWall", true);
        i32 points = 0;
        for (const world::Wall* wall : manager.Walls()) points += wall->PointCount();
        if (points < 0) __builtin_trap();
    }
    ResetResourceManagerForTesting();
    return 0;
}
