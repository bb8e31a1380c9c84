// Fuzz target: stored terrain objects ("GS3DTerrain" in a "PERS" block)
// loaded from memory in a directory holding a small grid ("Fz.qtf" of 2 x 2
// blocks and its material list), then queried, converted, written back and
// unloaded.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/persist.h"
#include "core/resmanager.h"
#include "engine3d/gridfile.h"
#include "engine3d/gs3dterrain.h"
#include "fuzz_util.h"
#include "platform/win/win_layer.h"
#include "qmt/qmt_writer.h"
#include "terrain/terrain_writer.h"

namespace {

void Put(const std::string& name, const terrain::Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Once per process: the grid's files in the private directory. Stored names
// are resolved, and resolving adds the name's directory to the search path
// and scans it: every drive is mapped to the private directory, so that no
// input has the whole file system scanned.
void Prepare() {
    static bool done = [] {
        fuzz::EnterWorkDir();
        const std::string here = std::filesystem::current_path().string();
        for (char c = 'A'; c <= 'Z'; ++c) win::layer::MapDrive(c, here);
        terrain::Grid grid;
        grid.materialListName = "Fz.qmt";
        grid.blockCount = 4;
        grid.levelCount = 3;
        grid.squareShift = 2;
        grid.blocksX = grid.blocksY = 2;
        grid.minHeight = 0;
        grid.maxHeight = 6;
        for (u32 id = 0; id < 4; ++id) {
            grid.blockMap.push_back(id);
            grid.entries.push_back({id, "B"});
            terrain::Block b;
            b.levelCount = 3;
            b.blockSize = b.blockSizeY = 4;
            for (int i = 0; i < 25; ++i) b.heights.push_back(static_cast<f32>((i * 7 + id) % 6));
            b.minHeight = 0;
            b.maxHeight = 5;
            b.squares.assign(16, 0);
            Put("Fz#" + std::to_string(id) + ".qtb", terrain::BuildBlock(b));
        }
        Put("Fz.qtf", terrain::BuildGrid(grid));
        qmt::List list{4, 1, 1, {}};
        qmt::Record r;
        r.name = "ground";
        list.records.push_back(r);
        Put("Fz.qmt", qmt::Build(list));
        (void)GetResourceManager();
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(&source, &status);
    if (auto* terrain = dynamic_cast<GS3DTerrain*>(object); terrain != nullptr) {
        SurfaceInfo info;
        (void)terrain->GetSurfaceInfo(GridPointF{terrain->position.x, terrain->position.y}, &info);
        (void)terrain->GetSurfaceInfo(GridPointF{5, 5}, &info);
        // Stored floats as integers to convert (any value the record holds).
        const i32 in[2] = {std::bit_cast<i32>(terrain->visibleDistance[0]), std::bit_cast<i32>(terrain->detail[0])};
        for (i32 mode = 0; mode < 7; ++mode) {
            i32 out[2];
            terrain->ConvertCoords(out, in, mode);
        }
        fuzz::NullSink sink;
        (void)terrain->Write(&sink, GS3DTerrain::kVersion, 0);
        terrain->Unload();
    }
    delete object;
    return 0;
}
