// The span buffer's scan converter: edge entry and sharing, span blocks, the
// pool limit, depth resolution, keyed and translucent polygons, and the
// equality of span drawing with immediate drawing on opaque scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "gfx/software/edgescan.h"
#include "gfx/software/span_pools.h"
#include "gfx/software/sw_fixtures.h"

using namespace swtest;

namespace {

struct ScenePolygon {
    std::vector<Vertex> vertices;
    u32 mode = 0;
    u32 colour = 1;
    u32 flags = 0;  // SpanPolygon::kKeyed, kTranslucent
    f32 layerDepth = 0.0f;
};

// Draws polygons the way the software device does in span mode: setup into a
// record, edges into the buckets, the scan, then each record's spans with its
// fill routine (opaque records first).
class SpanFrame {
public:
    explicit SpanFrame(Canvas& canvas) : canvas_(canvas) { gEdgeScan.Reset(); }

    SpanPolygon* Add(const ScenePolygon& p) {
        SetVertices(p.vertices);
        SpanPolygon& rec = records_.emplace_back();
        rec = SpanPolygon{};
        rec.flags = p.flags;
        const SetupRoutine setup = gPolygonVertices.count == 3 ? TriangleSetupFor(p.mode) : PolygonSetupFor(p.mode);
        if (setup(&rec.gradients) == 0) {
            records_.pop_back();
            return nullptr;
        }
        rec.colourMap = gSpanState.lookupTable;
        rec.texels = gSpanState.texels;
        rec.textureWidth = gSpanState.textureWidth;
        rec.textureHeight = gSpanState.textureHeight;
        rec.colourIndex = p.colour;
        rec.fill = FillInstallerFor(p.mode);
        gEdgeScan.StartSpanRange(&rec);
        AddPolygonEdges(&rec);
        return &rec;
    }

    u32 Resolve(bool flagged) { return flagged ? ScanEdgesFlagged(canvas_.height) : ScanEdges(canvas_.height); }

    void Draw() {
        canvas_.Bind();
        for (bool translucentPass : {false, true}) {
            for (SpanPolygon& rec : records_) {
                if (((rec.flags & SpanPolygon::kTranslucent) != 0) != translucentPass) continue;
                if (rec.spanFirst == rec.spanWrite) continue;
                gSpanState.gradients = rec.gradients;
                gSpanState.lookupTable = rec.colourMap;
                gSpanState.texels = rec.texels;
                gSpanState.textureWidth = rec.textureWidth;
                gSpanState.textureHeight = rec.textureHeight;
                gSpanState.colourIndex = rec.colourIndex;
                rec.fill();
                DrawSpanList(gEdgeScan.spans.data(), rec.spanFirst, rec.spanWrite);
            }
        }
    }

    // Every span of a record as (row, x0, x1).
    static std::vector<std::array<i32, 3>> Spans(const SpanPolygon* rec) {
        std::vector<std::array<i32, 3>> out;
        if (rec->spanFirst == rec->spanWrite) return out;
        u32 i = rec->spanFirst;
        for (;;) {
            const u32 w = gEdgeScan.spans[i];
            const i32 x = static_cast<i32>((w >> 11) & 0x7FF);
            out.push_back({static_cast<i32>(w >> 22), x, x + static_cast<i32>(w & 0x7FF)});
            u32 next = i + 1;
            if (next == rec->spanWrite) break;
            if (next % 16 == 15) next = gEdgeScan.spans[next];
            i = next;
        }
        return out;
    }

    std::deque<SpanPolygon> records_;

private:
    Canvas& canvas_;
};

// The columns [x0, x1) a record holds in the row, as one run (empty: {0, 0}).
std::array<i32, 2> RunInRow(const SpanPolygon* rec, i32 row) {
    std::array<i32, 2> run{0, 0};
    for (const auto& s : SpanFrame::Spans(rec)) {
        if (s[0] != row) continue;
        if (run[0] == run[1]) {
            run = {s[1], s[2]};
        } else {
            EXPECT_EQ(run[1], s[1]) << "runs of a row are not contiguous";
            run[1] = s[2];
        }
    }
    return run;
}

ScenePolygon Quad(f32 x0, f32 x1, f32 y0, f32 y1, f32 z0, f32 z1, u32 colour, u32 firstId) {
    ScenePolygon p;
    p.vertices = {{x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z0}};
    for (u32 i = 0; i < 4; ++i) p.vertices[i].id = firstId + i;
    p.colour = colour;
    return p;
}

class EdgeScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSpanState.lookupTable = nullptr;
        gSpanState.texels = nullptr;
    }
    void TearDown() override { SetUp(); }

    FreshSpanPools pools_;
};

TEST_F(EdgeScanTest, TrianglesSharingAnEdgeShareOneEdgeRecord) {
    Canvas canvas(32, 32);
    SpanFrame frame(canvas);
    const Vertex a{0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, b{10, 0, 1, 0, 0, 0, 0, 0, 0, 2};
    const Vertex c{10, 10, 1, 0, 0, 0, 0, 0, 0, 3}, d{0, 10, 1, 0, 0, 0, 0, 0, 0, 4};
    SpanPolygon* first = frame.Add({{a, b, c}});
    SpanPolygon* second = frame.Add({{a, c, d}});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // b-c and d-a are edges of one polygon each, a-c is shared.
    EXPECT_EQ(gEdgeScan.edgesUsed, 3u);
    i32 shared = 0;
    for (SpanEdge* e = gEdgeScan.rowHeads[0]; e != nullptr; e = e->next) {
        if (e->leftSurface != nullptr && e->rightSurface != nullptr) {
            ++shared;
            EXPECT_EQ(e->leftSurface, second);  // a to c runs down in the second triangle
            EXPECT_EQ(e->rightSurface, first);  // c to a runs up in the first
            EXPECT_EQ(e->vertex, 3u);
            EXPECT_EQ(e->lastRow, 9);
        }
    }
    EXPECT_EQ(shared, 1);

    frame.Resolve(true);
    for (i32 row = 0; row < 10; ++row) {
        EXPECT_EQ(RunInRow(first, row), (std::array<i32, 2>{row, 10})) << row;
        EXPECT_EQ(RunInRow(second, row), (std::array<i32, 2>{0, row})) << row;
    }
}

TEST_F(EdgeScanTest, EmptySpansAreNotRecordedAndSpansContinueInANewBlock) {
    Canvas canvas(32, 40);
    SpanFrame frame(canvas);
    SpanPolygon* tall = frame.Add(Quad(2, 20, 0, 20, 0.5f, 0.5f, 1, 0));
    ASSERT_NE(tall, nullptr);
    const u32 firstBlock = tall->spanFirst;
    EXPECT_EQ(tall->spanWrite, firstBlock);
    EXPECT_TRUE(gEdgeScan.EmitSpan(tall, 3, 5, 5));
    EXPECT_TRUE(gEdgeScan.EmitSpan(tall, 3, 6, 5));
    EXPECT_EQ(tall->spanWrite, firstBlock);

    const u32 used = frame.Resolve(true);
    EXPECT_EQ(used, 32u);  // its own block and one more
    const auto spans = SpanFrame::Spans(tall);
    ASSERT_EQ(spans.size(), 20u);
    for (i32 row = 0; row < 20; ++row) EXPECT_EQ(spans[static_cast<std::size_t>(row)], (std::array<i32, 3>{row, 2, 20}));
    EXPECT_EQ(gEdgeScan.spans[firstBlock + 15], 16u);  // the link of the full block

    // Drawn through the span list: every row of the quad, nothing else.
    gSpanState.colourIndex = 9;
    frame.Draw();
    for (i32 y = 0; y < 40; ++y)
        for (i32 x = 0; x < 32; ++x) EXPECT_EQ(canvas.Get(x, y), (y < 20 && x >= 2 && x < 20) ? 1 : 0) << x << "," << y;
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST_F(EdgeScanTest, AFrameThatOverflowsThePoolLosesTheRowsAfterAndTheNextFrameHasMore) {
    Canvas canvas(64, 64);
    gEdgeScan.spanCapacity = 4 * EdgeScan::kBlockWords;
    for (i32 frameIndex = 0; frameIndex < 2; ++frameIndex) {
        SCOPED_TRACE(frameIndex);
        SpanFrame frame(canvas);
        SpanPolygon* left = frame.Add(Quad(0, 20, 0, 40, 0.5f, 0.5f, 1, 0));
        SpanPolygon* right = frame.Add(Quad(30, 50, 0, 40, 0.5f, 0.5f, 2, 10));
        const u32 used = frame.Resolve(true);
        if (frameIndex == 0) {
            // Two blocks each: 30 rows, then the fifth block is refused.
            EXPECT_TRUE(gEdgeScan.SpanPoolUsedUp());
            EXPECT_EQ(used, 64u);
            EXPECT_EQ(SpanFrame::Spans(left).size(), 30u);
            EXPECT_EQ(SpanFrame::Spans(right).size(), 30u);
            for (SpanPolygon* rec : {left, right})
                for (const auto& s : SpanFrame::Spans(rec)) EXPECT_LT(s[0], 30);
            for (SpanEdge* head : gEdgeScan.rowHeads) EXPECT_EQ(head, nullptr);
            gEdgeScan.GrowSpanPool();
            EXPECT_EQ(gEdgeScan.spanCapacity, 64u + EdgeScan::kSpanStep);
        } else {
            EXPECT_FALSE(gEdgeScan.SpanPoolUsedUp());
            EXPECT_EQ(SpanFrame::Spans(left).size(), 40u);
            EXPECT_EQ(SpanFrame::Spans(right).size(), 40u);
        }
    }
}

// Planes that cross inside an overlap split it at the crossing column; the two
// resolvers give each side to opposite polygons.
TEST_F(EdgeScanTest, CrossingDepthPlanesSplitTheOverlap) {
    Canvas canvas(64, 8);
    for (bool flagged : {true, false}) {
        SCOPED_TRACE(flagged);
        SpanFrame frame(canvas);
        // a: depth 0.5; b: 0.5 + 0.01 (x - 30.5), in front of a right of 30.5.
        SpanPolygon* a = frame.Add(Quad(10, 50, 0, 4, 0.5f, 0.5f, 1, 0));
        SpanPolygon* b = frame.Add(Quad(10, 50, 0, 4, 0.5f + 0.01f * (10 - 30.5f), 0.5f + 0.01f * (50 - 30.5f), 2, 10));
        frame.Resolve(flagged);
        for (i32 row = 0; row < 4; ++row) {
            EXPECT_EQ(RunInRow(flagged ? a : b, row), (std::array<i32, 2>{10, 31})) << row;
            EXPECT_EQ(RunInRow(flagged ? b : a, row), (std::array<i32, 2>{31, 50})) << row;
        }
    }
}

TEST_F(EdgeScanTest, KeyedPolygonKeepsTheOverlapItLeads) {
    Canvas canvas(64, 8);
    for (u32 flags : {0u, SpanPolygon::kKeyed}) {
        SCOPED_TRACE(flags);
        SpanFrame frame(canvas);
        ScenePolygon behind = Quad(10, 40, 0, 4, 0.2f, 0.2f, 1, 0);
        behind.flags = flags;
        SpanPolygon* a = frame.Add(behind);
        SpanPolygon* b = frame.Add(Quad(20, 50, 0, 4, 0.8f, 0.8f, 2, 10));
        frame.Resolve(true);
        for (i32 row = 0; row < 4; ++row) {
            EXPECT_EQ(RunInRow(a, row), (std::array<i32, 2>{10, flags ? 40 : 20})) << row;
            EXPECT_EQ(RunInRow(b, row), (std::array<i32, 2>{flags ? 40 : 20, 50})) << row;
        }
    }
}

TEST_F(EdgeScanTest, TranslucentPolygonsShowWhereTheyLieInFrontOfTheOpaqueOnes) {
    Canvas canvas(80, 8);
    SpanFrame frame(canvas);
    SpanPolygon* opaque = frame.Add(Quad(10, 50, 0, 4, 0.5f, 0.5f, 1, 0));
    ScenePolygon front = Quad(20, 60, 0, 4, 0.6f, 0.6f, 2, 10);
    front.flags = SpanPolygon::kTranslucent;
    ScenePolygon back = Quad(0, 30, 0, 4, 0.4f, 0.4f, 3, 20);
    back.flags = SpanPolygon::kTranslucent;
    ScenePolygon keyedBack = Quad(40, 70, 0, 4, 0.1f, 0.1f, 4, 30);
    keyedBack.flags = SpanPolygon::kTranslucent | SpanPolygon::kKeyed;
    SpanPolygon* t1 = frame.Add(front);
    SpanPolygon* t2 = frame.Add(back);
    SpanPolygon* t3 = frame.Add(keyedBack);
    frame.Resolve(true);
    for (i32 row = 0; row < 4; ++row) {
        EXPECT_EQ(RunInRow(opaque, row), (std::array<i32, 2>{10, 50}));
        EXPECT_EQ(RunInRow(t1, row), (std::array<i32, 2>{20, 60}));
        EXPECT_EQ(RunInRow(t2, row), (std::array<i32, 2>{0, 10}));
        EXPECT_EQ(RunInRow(t3, row), (std::array<i32, 2>{40, 70}));
    }
}

// Layers of grid meshes (rows 16 pixels apart, x on quarter pixels, so that
// edge positions are exact in both fixed-point forms) at separate depths: the
// span buffer gives the same pixels as drawing the layers back to front at
// once. Where layers overlap the scenes are drawn in solid colours (a span
// cut by a polygon in front starts its texture and shade stepping afresh at
// the cut, so textured pixels there may differ by a step); the textured and
// shaded scenes lay their layers side by side.
TEST_F(EdgeScanTest, SpanDrawingEqualsImmediateDrawingOnOpaqueScenes) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<i32> quarter(-12, 12);
    std::uniform_real_distribution<f32> jitter(0.0f, 0.01f), coord(0.05f, 0.95f), level(0.0f, 1.0f);
    Texture tex(64, 64);
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x) tex.At(x, y) = static_cast<u8>(1 + (x * 3 + y * 5) % 250);
    std::vector<u8> shadeTable = MakeShadeTable(16);
    SetShadeLevels(16);

    const u32 texturedModes[] = {2, 6, 1, 3, 7, 0};
    for (i32 scene = 0; scene < 8; ++scene) {
        SCOPED_TRACE(scene);
        const bool overlapping = scene % 2 == 0;
        std::vector<ScenePolygon> polygons;
        const i32 layers = 4;
        for (i32 layer = 0; layer < layers; ++layer) {
            const u32 mode = overlapping ? 0 : texturedModes[(scene + layer) % std::size(texturedModes)];
            const f32 base = 0.2f + 0.2f * static_cast<f32>(layer);
            f32 ox, oy;
            i32 cols, rows;
            if (overlapping) {
                ox = static_cast<f32>(rng() % 60);
                oy = static_cast<f32>(rng() % 40);
                cols = 5 + static_cast<i32>(rng() % 5);
                rows = 3 + static_cast<i32>(rng() % 4);
            } else {
                ox = static_cast<f32>(100 * (layer % 2));
                oy = static_cast<f32>(75 * (layer / 2));
                cols = 3 + static_cast<i32>(rng() % 3);
                rows = 2 + static_cast<i32>(rng() % 3);
            }
            std::vector<std::vector<Vertex>> grid(static_cast<std::size_t>(rows + 1));
            for (i32 j = 0; j <= rows; ++j)
                for (i32 i = 0; i <= cols; ++i) {
                    Vertex v;
                    v.x = ox + 14.0f * static_cast<f32>(i) + 0.25f * static_cast<f32>(quarter(rng)) + 4.0f;
                    v.y = oy + 16.0f * static_cast<f32>(j) + 0.5f;
                    v.z = base + jitter(rng);
                    v.u = coord(rng);
                    v.v = coord(rng);
                    v.red = v.green = v.blue = level(rng);
                    v.id = static_cast<u32>(layer * 10000 + j * 100 + i);
                    grid[static_cast<std::size_t>(j)].push_back(v);
                }
            for (i32 j = 0; j < rows; ++j)
                for (i32 i = 0; i < cols; ++i) {
                    const Vertex& a = grid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
                    const Vertex& b = grid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i + 1)];
                    const Vertex& c = grid[static_cast<std::size_t>(j + 1)][static_cast<std::size_t>(i + 1)];
                    const Vertex& d = grid[static_cast<std::size_t>(j + 1)][static_cast<std::size_t>(i)];
                    const u32 colour = 1 + static_cast<u32>(polygons.size() % 250);
                    polygons.push_back({{a, b, c}, mode, colour, 0, base});
                    polygons.push_back({{a, c, d}, mode, (colour % 250) + 1, 0, base});
                }
        }
        // Larger depths in front (ScanEdgesFlagged), smaller ones in front
        // (ScanEdges): immediate drawing goes from the back.
        for (bool flagged : {true, false}) {
            SCOPED_TRACE(flagged);
            std::vector<const ScenePolygon*> order;
            for (const ScenePolygon& p : polygons) order.push_back(&p);
            std::stable_sort(order.begin(), order.end(), [flagged](const ScenePolygon* x, const ScenePolygon* y) {
                return flagged ? x->layerDepth < y->layerDepth : x->layerDepth > y->layerDepth;
            });
            const auto bindState = [&](const ScenePolygon& p) {
                gSpanState.colourIndex = p.colour;
                gSpanState.lookupTable = shadeTable.data();
                tex.Bind();
            };

            Canvas immediate(200, 150);
            immediate.Bind();
            for (const ScenePolygon* p : order) {
                bindState(*p);
                SetVertices(p->vertices);
                ASSERT_EQ(DrawImmediate(p->mode), 1);
            }

            Canvas spans(200, 150);
            SpanFrame frame(spans);
            for (const ScenePolygon& p : polygons) {
                bindState(p);
                ASSERT_NE(frame.Add(p), nullptr);
            }
            frame.Resolve(flagged);
            EXPECT_FALSE(gEdgeScan.SpanPoolUsedUp());
            frame.Draw();

            i32 drawn = 0;
            for (i32 y = 0; y < 150; ++y)
                for (i32 x = 0; x < 200; ++x) {
                    ASSERT_EQ(spans.Get(x, y), immediate.Get(x, y)) << x << "," << y;
                    drawn += immediate.Get(x, y) != 0;
                }
            EXPECT_GT(drawn, 4000);
            EXPECT_TRUE(spans.GuardsIntact());
        }
    }
}

TEST_F(EdgeScanTest, RowsFromTheRowCountOnGetNoSpans) {
    Canvas canvas(32, 32);
    SpanFrame frame(canvas);
    SpanPolygon* p = frame.Add(Quad(2, 20, 4, 30, 0.5f, 0.5f, 1, 0));
    ScanEdgesFlagged(10);
    const auto spans = SpanFrame::Spans(p);
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans.front()[0], 4);
    EXPECT_EQ(spans.back()[0], 9);
}

// The drawing order of translucent records: their depth is the mean of their
// vertices' (a slanted quad counts at its middle); far to near by the
// resolver's sense of near; equal depths keep their order; a NaN depth, which
// compares with nothing, goes first instead of upsetting the sort.
TEST_F(EdgeScanTest, TranslucentRecordsAreOrderedFarToNearByTheirMeanDepth) {
    Canvas canvas(32, 32);
    SpanFrame frame(canvas);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct {
        f32 z0, z1;
    } depths[] = {{0.25f, 0.75f}, {1.0f, 1.0f}, {0.125f, 0.125f}, {nan, 0.5f}, {0.5f, 0.5f}, {0.75f, 1.25f}};
    std::vector<SpanPolygon*> records;
    for (u32 i = 0; i < std::size(depths); ++i) {
        ScenePolygon quad = Quad(2, 20, 4, 30, depths[i].z0, depths[i].z1, 1, 4 * i);
        quad.flags = SpanPolygon::kTranslucent;
        records.push_back(frame.Add(quad));
        ASSERT_NE(records.back(), nullptr) << i;
    }
    EXPECT_EQ(records[0]->depth, 0.5f);
    EXPECT_EQ(records[5]->depth, 1.0f);

    const auto orderOf = [&](bool largerIsNearer) {
        std::vector<SpanPolygon*> order = records;
        OrderFarToNear(order, largerIsNearer);
        std::vector<size_t> indices;
        for (SpanPolygon* p : order)
            indices.push_back(static_cast<size_t>(std::find(records.begin(), records.end(), p) - records.begin()));
        return indices;
    };
    EXPECT_EQ(orderOf(true), (std::vector<size_t>{3, 2, 0, 4, 1, 5}));
    EXPECT_EQ(orderOf(false), (std::vector<size_t>{3, 1, 5, 0, 4, 2}));
}

}  // namespace
