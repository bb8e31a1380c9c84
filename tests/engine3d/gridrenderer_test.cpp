// The terrain grid renderer: level table, the walk over blocks and squares,
// crack-free fans, the height of the drawn surface, block loading and release,
// and the textures it registers.

#include "engine3d/gridrenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/resmanager.h"
#include "engine3d/engine_scene.h"
#include "engine3d/gridfile.h"
#include "engine3d/materiallist.h"
#include "gfx/gfxbitmap.h"
#include "gfx/rastertable.h"

namespace {

using enginetest::RasterLog;
using enginetest::Scene;

constexpr i32 kSquareShift = 3;  // squares of 8 units
constexpr i32 kBlockSize = 16;   // 5 levels
constexpr f32 kBlockUnits = kBlockSize << kSquareShift;

// What the texture entries were asked for.
struct TextureCall {
    i32 entry;  // 33 or 34
    u32 key0, key1;
    u32 size;
    i32 shift;
};
std::vector<TextureCall>* gTextureCalls = nullptr;
std::set<std::pair<u32, u32>>* gRegistered = nullptr;

GFXRasterTable MakeTable() {
    GFXRasterTable t = enginetest::MakeRecordingTable();
    t.LookUpTexture = [](GFXSurface*, u32 key0, u32 key1) {
        return gRegistered != nullptr && gRegistered->count({key0, key1}) != 0;
    };
    t.AllocLightMap = GFXAllocLightMap;
    t.SetCacheOption = [](GFXSurface*, i32) {};
    t.SetFillTextureSize = [](GFXSurface*, u32) {};
    t.ReplaceLightMap = [](GFXSurface*, LightMapRecord* lightMap) { GFXFreeLightMap(lightMap); };
    t.RegisterTexture = [](GFXSurface*, i32 width, u32 key0, u32 key1, i32, i32, i32, i32 shift,
                           LightMapRecord* lightMap, GFXBitmap*, i32) {
        if (gTextureCalls != nullptr) gTextureCalls->push_back({33, key0, key1, static_cast<u32>(width), shift});
        if (gRegistered != nullptr) gRegistered->insert({key0, key1});
        GFXFreeLightMap(lightMap);
    };
    t.RegisterLightMap = [](GFXSurface*, TerrainTileFill, u32 key0, u32 key1, u32 size, u32, u32 shift,
                            LightMapRecord* lightMap) {
        if (gTextureCalls != nullptr) gTextureCalls->push_back({34, key0, key1, size, static_cast<i32>(shift)});
        if (gRegistered != nullptr) gRegistered->insert({key0, key1});
        GFXFreeLightMap(lightMap);
    };
    return t;
}

// Terrain to camera: the camera at eye (terrain space) looking along +y,
// tilted down by `down` radians. The scene's camera sits at the world origin
// looking along +y, so this is also terrain to world.
TMat3F TerrainToCamera(const Point3F& eye, f32 down) {
    TMat3F m{};
    const f32 c = std::cos(down), s = std::sin(down);
    m.flags = TMat3F::kRotation | TMat3F::kTranslation;
    m.m[0] = 1;
    m.m[4] = c;
    m.m[5] = s;
    m.m[7] = -s;
    m.m[8] = c;
    m.p = Point3F{-eye.x, -(eye.y * c - eye.z * s), -(eye.y * s + eye.z * c)};
    return m;
}

class GridRendererTest : public testing::Test {
protected:
    void SetUp() override {
        ResetResourceManagerForTesting();
        rm = GetResourceManager();
        BlockCache::maxLoadedBlocks = -1;
        BlockCache::touchOnEveryAccess = true;
        enginetest::gLog = &log;
        gTextureCalls = &textureCalls;
        gRegistered = &registered;
        gTerrainWater = TerrainWaterState{};
    }
    void TearDown() override {
        scene.Finish();
        grid.reset();
        ResetResourceManagerForTesting();
        enginetest::gLog = nullptr;
        gTextureCalls = nullptr;
        gRegistered = nullptr;
        gTerrainWater = TerrainWaterState{};
        BlockCache::maxLoadedBlocks = -1;
    }

    // A grid of bx x by blocks of 16 squares, heights from the function of
    // the terrain position, every square word `word`.
    void BuildGrid(i32 bx, i32 by, const std::function<f32(f32, f32)>& height, u16 word = 0xFF00) {
        grid = std::make_unique<GridFile>();
        grid->SetName("Test.qtf");
        grid->SetResourceManager(rm);
        ASSERT_TRUE(grid->SetBlockMapSize(bx, by));
        grid->SetSquareShift(kSquareShift);
        for (i32 y = 0; y < by; ++y) {
            for (i32 x = 0; x < bx; ++x) {
                auto* block = new GridBlock;
                ASSERT_TRUE(block->SetSize(kBlockSize, kBlockSize));
                for (i32 j = 0; j <= kBlockSize; ++j)
                    for (i32 i = 0; i <= kBlockSize; ++i)
                        block->heights[j * (kBlockSize + 1) + i] =
                            height(static_cast<f32>(x) * kBlockUnits + static_cast<f32>(i << kSquareShift),
                                   static_cast<f32>(y) * kBlockUnits + static_cast<f32>(j << kSquareShift));
                for (i32 i = 0; i < kBlockSize * kBlockSize; ++i) block->squares[i] = word;
                block->UpdateHeightRange();
                grid->AddBlock(block);
                ASSERT_TRUE(grid->SetBlock({x, y}, block));
            }
        }
    }

    void Frame(const Point3F& eye, f32 down, f32 range = 600.0f, f32 detail = 120.0f) {
        if (!scene.context.active) scene.Start();
        VX::Camera* cam = scene.context.camera;
        const TMat3F m = TerrainToCamera(eye, down);
        cam->worldStack.Push(m);
        cam->cameraStack.Push(m);
        cam->clipStack.Push(m);
        renderer.SetVisibleRange(range);
        renderer.SetFogStart(range * 0.5f);
        renderer.SetFogEnd(range);
        renderer.SetDetailPixels(detail);
        renderer.SetSquareShift(kSquareShift);
        renderer.SetHeightRange(grid->minHeight, grid->maxHeight);
        log = RasterLog{};
        renderer.Setup(&scene.context);
        renderer.Draw(grid.get());
        cam->worldStack.Pop();
        cam->cameraStack.Pop();
        cam->clipStack.Pop();
    }

    RasterLog log;
    std::vector<TextureCall> textureCalls;
    std::set<std::pair<u32, u32>> registered;
    Scene scene{MakeTable()};
    ResourceManager* rm = nullptr;
    std::unique_ptr<GridFile> grid;
    GridRenderer renderer;
};

f32 Flat(f32, f32) { return 0.0f; }
f32 Hills(f32 x, f32 y) { return 12.0f * std::sin(x * 0.05f) * std::cos(y * 0.037f) + 0.02f * x; }

TEST_F(GridRendererTest, LevelTableFollowsTheDetailAndTheRange) {
    BuildGrid(2, 2, Flat);
    Frame({128, -40, 60}, 0.5f);
    for (i32 l = 1; l < GridRenderer::kLevels; ++l) {
        EXPECT_GT(renderer.levels[l].threshold, renderer.levels[l - 1].threshold) << l;
    }
    for (i32 l = 0; l < 6; ++l) {
        const GridRenderer::LevelEntry& e = renderer.levels[l];
        EXPECT_LT(e.morphStart, e.morphEnd) << l;
        EXPECT_FLOAT_EQ(e.morphScale, 1.0f / (e.morphEnd - e.morphStart)) << l;
    }
    EXPECT_GE(renderer.maxLevel, 1);
    EXPECT_LE(renderer.maxLevel, 4);  // the grid's top level caps it

    // A visible range below level 0's morph end draws at level 0 only.
    Frame({128, -40, 60}, 0.5f, renderer.levels[0].morphEnd * 0.5f);
    EXPECT_EQ(renderer.maxLevel, 0);
    for (const auto& leaf : renderer.leaves) EXPECT_EQ(leaf.levelEntry->level, 0);
}

TEST_F(GridRendererTest, LeavesTileTheGroundWithoutOverlap) {
    BuildGrid(2, 2, Hills);
    Frame({128, -40, 80}, 0.6f);
    ASSERT_GT(renderer.leaves.Count(), 10);
    std::set<i32> levelsSeen;
    std::map<std::pair<i32, i32>, i32> covered;  // level-0 square -> leaves covering it
    for (const auto& leaf : renderer.leaves) {
        const i32 l = leaf.levelEntry->level;
        levelsSeen.insert(l);
        for (i32 j = 0; j < (1 << l); ++j)
            for (i32 i = 0; i < (1 << l); ++i) ++covered[{leaf.squareX + (leaf.x << l) + i, leaf.squareY + (leaf.y << l) + j}];
    }
    for (const auto& [square, n] : covered) EXPECT_EQ(n, 1) << square.first << "," << square.second;
    EXPECT_GE(levelsSeen.size(), 2u) << "the frame should mix detail levels";
    // The ground straight ahead of the camera is drawn.
    EXPECT_TRUE(covered.count({16, 16}) != 0);
    EXPECT_GT(renderer.trianglesSent, 0);
    EXPECT_EQ(static_cast<i32>(log.polygons.size()) > 0, true);
}

// Over flat ground every vertex lies on the edges it touches, so a vertex
// strictly inside another triangle's edge is a T-junction: the fine side has
// a point that the coarse side's fan left out, and a crack opens when the
// ground is not flat.
TEST_F(GridRendererTest, FansCloseTheGapsTowardFinerNeighbours) {
    BuildGrid(2, 2, Flat);
    Frame({100, -30, 40}, 0.45f, 600.0f, 60.0f);
    ASSERT_GT(log.polygons.size(), 20u);
    std::set<i32> levelsSeen;
    for (const auto& leaf : renderer.leaves) levelsSeen.insert(leaf.levelEntry->level);
    ASSERT_GE(levelsSeen.size(), 3u);

    struct P {
        f32 x, y;
    };
    std::vector<std::pair<P, P>> edges;
    std::vector<P> points;
    for (const auto& poly : log.polygons) {
        // Clipped polygons gain points on the screen's edges; only whole
        // triangles inside the screen are compared.
        bool inside = poly.size() == 3;
        for (const auto& v : poly) inside = inside && v.x > 1 && v.x < 638 && v.y > 1 && v.y < 478;
        if (!inside) continue;
        for (std::size_t i = 0; i < 3; ++i) {
            edges.push_back({P{poly[i].x, poly[i].y}, P{poly[(i + 1) % 3].x, poly[(i + 1) % 3].y}});
            points.push_back(P{poly[i].x, poly[i].y});
        }
    }
    ASSERT_GT(edges.size(), 60u);
    i32 junctions = 0;
    for (const auto& [a, b] : edges) {
        const f32 dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        if (len2 < 4.0f) continue;
        for (const P& p : points) {
            const f32 t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
            if (t < 0.02f || t > 0.98f) continue;
            const f32 cross = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(len2);
            if (cross < 0.01f) ++junctions;
        }
    }
    EXPECT_EQ(junctions, 0);
}

// With a detail of a few pixels every square near the camera is drawn at
// level 0 without blending, so the drawn surface is the grid's own: the
// renderer's height and the grid's query (two separate formulas for the same
// two triangles) must agree.
TEST_F(GridRendererTest, HeightOfTheDrawnSurfaceMatchesTheGridNearTheCamera) {
    BuildGrid(2, 2, Hills);
    Frame({128, 40, 60}, 1.2f, 600.0f, 4.0f);

    std::mt19937 random(7);
    std::uniform_real_distribution<f32> along(0.0f, 2 * kBlockUnits);
    i32 compared = 0;
    for (i32 n = 0; n < 2000 && compared < 200; ++n) {
        const GridPointF p{along(random), along(random)};
        GridPointF origin{};
        const GridRenderer::LeafRecord* leaf = renderer.FindLeaf(p, &origin);
        if (leaf == nullptr || leaf->levelEntry->level != 0) continue;
        f32 drawn = 0, exact = 0;
        ASSERT_TRUE(renderer.GetHeight(p, &drawn));
        ASSERT_TRUE(grid->GetHeight(p, &exact, true));
        EXPECT_NEAR(drawn, exact, 1e-3f) << p.x << "," << p.y;
        ++compared;
    }
    EXPECT_GE(compared, 50);
}

TEST_F(GridRendererTest, FindLeafRoundsToCoarseSquaresAndStopsAtTheWindow) {
    BuildGrid(2, 2, Flat);
    Frame({128, 150, 60}, 0.5f);
    const GridRenderer::LeafRecord* coarse = nullptr;
    for (const auto& leaf : renderer.leaves) {
        if (leaf.levelEntry->level == 2) {
            coarse = &leaf;
            break;
        }
    }
    ASSERT_NE(coarse, nullptr);
    const f32 size = 4 << kSquareShift;
    // A point in the square's last level-0 square: its cell is rounded twice.
    const GridPointF p{coarse->blockX + static_cast<f32>(coarse->x) * size + size - 1.0f,
                       coarse->blockY + static_cast<f32>(coarse->y) * size + size - 1.0f};
    GridPointF origin{};
    EXPECT_EQ(renderer.FindLeaf(p, &origin), coarse);
    EXPECT_FLOAT_EQ(origin.x, coarse->blockX + static_cast<f32>(coarse->x) * size);
    EXPECT_FLOAT_EQ(origin.y, coarse->blockY + static_cast<f32>(coarse->y) * size);
    f32 h = -1;
    EXPECT_TRUE(renderer.GetHeight(p, &h));
    EXPECT_FLOAT_EQ(h, 0.0f);

    // Well behind the camera: outside this frame's window, though the grid has ground there.
    f32 untouched = 5.0f;
    EXPECT_EQ(renderer.FindLeaf(GridPointF{128, 10}, nullptr), nullptr);
    EXPECT_FALSE(renderer.GetHeight(GridPointF{128, 10}, &untouched));
    EXPECT_EQ(untouched, 5.0f);
    // Off the grid.
    EXPECT_EQ(renderer.FindLeaf(GridPointF{-10, 100}, nullptr), nullptr);
}

TEST_F(GridRendererTest, MissingBlocksAreAskedForAndReleasedOnesReported) {
    BuildGrid(2, 2, Flat);
    // Position (1, 1) names a block whose data is gone.
    GridBlock* gone = grid->GetBlock({1, 1});
    ASSERT_NE(gone, nullptr);
    gone->FreeData();
    std::vector<std::pair<i32, i32>> asked;
    grid->onBlockMissing = [&](GridPoint p) {
        asked.push_back({p.x, p.y});
        return false;
    };
    Frame({128, -40, 60}, 0.5f);
    EXPECT_EQ(asked, (std::vector<std::pair<i32, i32>>{{1, 1}}));
    for (const auto& leaf : renderer.leaves) EXPECT_NE(leaf.block, gone);

    // The source rebuilds it: drawn the next frame.
    grid->onBlockMissing = [&](GridPoint p) {
        EXPECT_EQ(p.x, 1);
        EXPECT_TRUE(gone->SetSize(kBlockSize, kBlockSize));
        std::fill(gone->squares, gone->squares + kBlockSize * kBlockSize, static_cast<u16>(0xFF00));
        return true;
    };
    Frame({128, -40, 60}, 0.5f);
    bool drawn = false;
    for (const auto& leaf : renderer.leaves) drawn = drawn || leaf.block == gone;
    EXPECT_TRUE(drawn);
}

TEST_F(GridRendererTest, SquaresBelowTheirLowestLevelAreNotDrawn) {
    BuildGrid(1, 1, Flat);
    GridBlock* block = grid->GetBlock({0, 0});
    // Every square: not drawn below level 1.
    for (i32 i = 0; i < kBlockSize * kBlockSize; ++i) block->squares[i] = 0xFF00 | (1 << SquareWord::kLevelShift);
    Frame({64, 20, 30}, 1.0f, 600.0f, 4.0f);
    for (const auto& leaf : renderer.leaves) EXPECT_GE(leaf.levelEntry->level, 1);
}

TEST_F(GridRendererTest, TexturesAreRegisteredOncePerSquareUnderPackedIds) {
    // A textured material: a 16 x 16 bitmap (width shift 4).
    std::unique_ptr<GFXBitmap, void (*)(GFXBitmap*)> texture(GFXBitmap::Create(16, 16, 8), GFXBitmap::Destroy);
    ASSERT_NE(texture, nullptr);
    ResourceObject textureEntry;
    textureEntry.object = texture.get();
    auto* list = new VX::MaterialList;
    ASSERT_TRUE(list->SetSize(1, 1));
    list->materials[0].type = VX::Material::kTexture | (4u << VX::Material::kWidthShift);
    list->materials[0].bitmap = &textureEntry;
    ASSERT_TRUE(rm->AddObject("Test.qmt", list, true));
    BuildGrid(2, 2, Hills, 0x0000);
    grid->SetMaterialList(rm->Find("Test.qmt"));
    ASSERT_EQ(grid->materialList, list);

    gTerrainWater.textureSet = 1;
    Frame({128, -40, 80}, 0.6f);
    ASSERT_FALSE(textureCalls.empty());
    std::set<std::pair<u32, u32>> seen;
    for (const TextureCall& call : textureCalls) {
        EXPECT_TRUE(seen.insert({call.key0, call.key1}).second) << "registered twice";
        const u32 level = (call.key1 >> 24) & 0x3F;
        EXPECT_EQ(call.key1 >> 31, 1u);  // the texture set
        EXPECT_EQ(call.entry, level == 0 ? 33 : 34);
        if (level == 0) {
            EXPECT_EQ(call.size, 16u);
        } else {
            EXPECT_GE(call.size, 4u);
        }
        EXPECT_LE(call.size, 256u);
    }
    // Each leaf's id names its square and level.
    for (const auto& leaf : renderer.leaves) {
        const u32 id = (1u << 31) | (static_cast<u32>(leaf.levelEntry->level) << 24) |
                       (static_cast<u32>(leaf.y) << 12) | static_cast<u32>(leaf.x);
        EXPECT_EQ(seen.count({GridRenderer::BlockKey(leaf.block), id}), 1u);
    }
    // The next frame finds them all cached.
    textureCalls.clear();
    Frame({128, -40, 80}, 0.6f);
    EXPECT_TRUE(textureCalls.empty());
    list->materials[0].bitmap = nullptr;
}

}  // namespace

namespace {

// A coarse square's texture is composed from the materials of the level-0
// squares under it, the last square row at the top as the texture points of
// coarse leaves have it (v = 0 at the square's far edge).
TEST_F(GridRendererTest, TheTextureCallbackComposesTheSquaresUnderACoarseSquare) {
    using Bitmap = std::unique_ptr<GFXBitmap, void (*)(GFXBitmap*)>;
    std::vector<Bitmap> textures;
    std::vector<ResourceObject> entries(4);
    auto* list = new VX::MaterialList;
    ASSERT_TRUE(list->SetSize(4, 1));
    for (i32 m = 0; m < 4; ++m) {
        textures.emplace_back(GFXBitmap::Create(4, 4, 8), GFXBitmap::Destroy);
        ASSERT_NE(textures.back(), nullptr);
        for (i32 y = 0; y < 4; ++y) std::memset(textures.back()->pixels + y * textures.back()->stride, 10 + m, 4);
        entries[m].object = textures.back().get();
        list->materials[m].type = VX::Material::kTexture | (2u << VX::Material::kWidthShift);
        list->materials[m].bitmap = &entries[m];
    }
    ASSERT_TRUE(rm->AddObject("Test.qmt", list, true));
    BuildGrid(1, 1, Flat);
    grid->SetMaterialList(rm->Find("Test.qmt"));
    GridBlock* block = grid->GetBlock({0, 0});
    // Material of square (x, y): x mod 2 + 2 (y mod 2).
    for (i32 y = 0; y < kBlockSize; ++y)
        for (i32 x = 0; x < kBlockSize; ++x) block->squares[y * kBlockSize + x] = static_cast<u16>(((x & 1) + 2 * (y & 1)) << 8);
    Frame({64, -40, 60}, 0.5f);  // the callback reads the grid drawn last

    // Level 1, square (3, 5): level-0 squares (6..7, 10..11), 4 texels each in an 8 x 8 texture.
    Bitmap target(GFXBitmap::Create(8, 8, 8), GFXBitmap::Destroy);
    GridRenderer::TextureCallback(target.get(), GridRenderer::BlockKey(block), (1u << 24) | (5u << 12) | 3u);
    const auto texel = [&](i32 x, i32 y) { return target->pixels[y * target->stride + x]; };
    EXPECT_EQ(texel(1, 1), 10 + 0 + 2);  // top left: square (6, 11)
    EXPECT_EQ(texel(6, 1), 10 + 1 + 2);  // top right: square (7, 11)
    EXPECT_EQ(texel(1, 6), 10 + 0);      // bottom left: square (6, 10)
    EXPECT_EQ(texel(6, 6), 10 + 1);      // bottom right: square (7, 10)
    for (auto& m : list->materials) m.bitmap = nullptr;
}

}  // namespace
