// Fuzz target: lake terrain files (".ter": a bitmap table of block images and
// a "TER:" chunk) loaded, every block prepared and lit, queried and released.
#include <cstddef>
#include <cstdint>

#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "fuzz_util.h"
#include "qmt/qmt_writer.h"
#include "world/laketerrain.h"

namespace {

// Null until Prepare makes it on the first input. It is not freed here, so one buffer serves the
// terrain of every later input.
GS3DBuffer* gBuffer = nullptr;

// The lake around the terrain: a fixed level and camera, the fuzz target's
// buffer, and nothing else of a lake.
struct FuzzLake final : world::TerrainLake {
    f32 WaterLevel() const override { return 10.0f; }
    f32 CameraHeight() const override { return 3.0f; }
    void SetLightSide(bool) const override {}
    void LoadSceneryCell(GridPoint) const override {}
    void UnloadSceneryCell(GridPoint) const override {}
    void LoadWallCell(const i32*) const override {}
    void ReleaseWallCell(GridPoint) const override {}
    bool HasWalls() const override { return false; }
    // Reads the pointer at each call, so gFuzzLake can be built before the buffer exists.
    GS3DBuffer* RenderBuffer() const override { return gBuffer; }
    u32 GameTime() const override { return 0; }
};
const FuzzLake gFuzzLake;

void Prepare() {
    // The initialiser of a function static runs once per process, so later inputs reuse the
    // material file and the buffer.
    static bool done = [] {
        fuzz::EnterWorkDir();
        qmt::List list{4, 1, 1, {}};
        qmt::Record r;
        r.rgb = 0x406080;
        r.name = "ground";
        list.records.push_back(r);
        qmt::WriteFile("Terrain.qmt", list);
        // Static because the buffer is given its address and outlives this lambda.
        static LightSet lights;
        lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 0.5f;
        gBuffer = new GS3DBuffer(static_cast<win::HWND>(nullptr), 16, false);
        gBuffer->SetLightSet(&lights);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    fuzz::WriteFile("Fuzz.ter", data, size);
    // Every input is loaded under the same name, so the manager is reset before each load.
    ResetResourceManagerForTesting();
    {
        // The inner scope destroys the terrain before the last reset.
        world::KovraTerrain terrain;
        terrain.lake = &gFuzzLake;
        if (terrain.Load("Fuzz.ter")) {
            const i32 most = 16;  // blocks tried per input
            i32 tried = 0;
            // Starts at -1 and runs through blocksX and blocksY, so coordinates just outside the
            // grid are tried too. A 2 by 2 grid gives 4 by 4 positions, exactly the 16 allowed.
            for (i32 y = -1; y <= terrain.blocksY && tried < most; ++y)
                for (i32 x = -1; x <= terrain.blocksX && tried < most; ++x, ++tried) terrain.PrepareBlock({x, y});
            const f32 step = static_cast<f32>(terrain.squareSize) * 3.0f;
            // Samples from one step before the terrain to less than one step past it: squareSize
            // 10 and extent 100 give -30, 0, 30, 60, 90 and 120.
            for (f32 p = -step; p < static_cast<f32>(terrain.worldExtent[0]) + step && p < 4096.0f; p += step) {
                terrain.GetTileDepthAt(p, p * 0.5f);
                terrain.GetSurfaceClassAt(p * 0.5f, p);
            }
            if (GridFile* grid = terrain.Grid()) grid->NotifyBlockReleased(0);
            for (world::BlockLightRecord& r : terrain.BlockRecords()) terrain.InstallLightMap(&r, true);
        }
    }
    ResetResourceManagerForTesting();
    return 0;
}
