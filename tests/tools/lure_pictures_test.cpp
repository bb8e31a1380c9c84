// The lure pictures: a body is drawn in its materials' colours over the
// background, filling the picture; the sample tables hold one picture per
// lure and trailer colour of the catalogue, each showing its lure's colours,
// and two pictures are alike only where the lures' shapes are.
#include "mkdata/lure_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "applib/bitmap.h"
#include "applib/bitmaptable.h"
#include "mkdata/mkdata.h"
#include "support/tempdir.h"

namespace {

using mkdata::Bytes;
using mkdata::LureFigure;

constexpr i32 kWidth = 100, kHeight = 60;  // the pages' picture controls
constexpr f64 kSlack = 40.0;

// Pixels of a drawn picture (stride BitmapStride(1, width)).
struct Picture {
    i32 width, height;
    const u8* pixels;
    i32 stride;
    u8 At(i32 x, i32 y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)]; }
};

Picture Of(const Bytes& rows, i32 width, i32 height) { return {width, height, rows.data(), BitmapStride(1, width)}; }

struct Rgb3 {
    f64 r, g, b;
};

Rgb3 Sample(u8 index) {
    const mkdata::Rgb& c = mkdata::SampleColours()[index];
    return {static_cast<f64>(c.red), static_cast<f64>(c.green), static_cast<f64>(c.blue)};
}

Rgb3 FromBgr(u32 bgr) {
    return {static_cast<f64>(bgr & 0xFF), static_cast<f64>(bgr >> 8 & 0xFF), static_cast<f64>(bgr >> 16 & 0xFF)};
}

// Whether a drawn sample colour shows a colour: it lies about as near some
// shade of it (0.4 .. 1 of it, lit from one side) as the nearest sample
// colour does, give or take kSlack.
bool ShowsShade(Rgb3 drawn, Rgb3 colour) {
    for (f64 s = 0.4; s <= 1.001; s += 0.05) {
        const Rgb3 shade{colour.r * s, colour.g * s, colour.b * s};
        const auto distance = [&](Rgb3 c) {
            const f64 dr = c.r - shade.r, dg = c.g - shade.g, db = c.b - shade.b;
            return std::sqrt(dr * dr + dg * dg + db * db);
        };
        f64 nearest = 1e9;
        for (i32 i = 10; i < 256; ++i) nearest = std::min(nearest, distance(Sample(static_cast<u8>(i))));
        if (distance(drawn) <= nearest + kSlack) return true;
    }
    return false;
}

// Shows for a drawn palette index and a colour 0xBBGGRR, remembered.
bool Shows(u8 drawn, u32 bgr) {
    static std::map<std::pair<u8, u32>, bool> known;
    const auto [at, fresh] = known.emplace(std::pair{drawn, bgr}, false);
    if (fresh) at->second = ShowsShade(Sample(drawn), FromBgr(bgr));
    return at->second;
}

// A box body along y from `from` to `to`, in the material.
mkdata::ShapePart Box(const char* name, f32 from, f32 to, i32 material) {
    mkdata::SolidBuilder b;
    b.Box({-0.01f, from, -0.01f}, {0.01f, to, 0.01f}, material);
    return {name, b.Desc()};
}

TEST(LurePictures, ABodyIsDrawnInItsMaterialsColoursOverTheBackground) {
    const u8 background = mkdata::LurePictureBackground();
    const mkdata::Rgb& b = mkdata::SampleColours()[background];
    const u32 backgroundBgr = static_cast<u32>(b.red) | static_cast<u32>(b.green) << 8 | static_cast<u32>(b.blue) << 16;
    struct Case {
        const char* what;
        u32 main, second;    // 0xBBGGRR
        Rgb3 left, right;    // the colours expected at the body's tail and nose thirds
    };
    const Case cases[] = {
        {"red", 0x0000FF, 0x0000FF, {255, 0, 0}, {255, 0, 0}},
        {"green", 0x00FF00, 0x00FF00, {0, 255, 0}, {0, 255, 0}},
        {"red tail, blue nose", 0x0000FF, 0xFF0000, {255, 0, 0}, {0, 0, 255}},
        // The background's own colour: the body still shows against it.
        {"the background's colour", backgroundBgr, backgroundBgr, Sample(background), Sample(background)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LureFigure figure{{Box("Tail", -0.05f, 0.0f, 0), Box("Nose", 0.0f, 0.05f, 1)}, c.main, c.second};
        const Bytes rows = mkdata::DrawLureFigure(figure, kWidth, kHeight, background);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(BitmapStride(1, kWidth) * kHeight));
        const Picture p = Of(rows, kWidth, kHeight);
        for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
            EXPECT_EQ(p.At(x, y), background) << x << "," << y;
        // The body fills the picture's width less the margin, and its
        // thirds carry their materials' colours.
        i32 body = 0, leftmost = kWidth, rightmost = -1;
        for (i32 y = 0; y < kHeight; ++y)
            for (i32 x = 0; x < kWidth; ++x) {
                if (p.At(x, y) == background) continue;
                ++body;
                leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
                const f64 t = static_cast<f64>(x) / kWidth;
                if (t < 0.3) {
                    EXPECT_TRUE(ShowsShade(Sample(p.At(x, y)), c.left)) << x << "," << y;
                }
                if (t > 0.7) {
                    EXPECT_TRUE(ShowsShade(Sample(p.At(x, y)), c.right)) << x << "," << y;
                }
            }
        EXPECT_GT(body, kWidth * kHeight / 10);
        EXPECT_LE(leftmost, 6);
        EXPECT_GE(rightmost, kWidth - 7);
    }
    // No parts, or no room: the background alone.
    const Bytes empty = mkdata::DrawLureFigure(LureFigure{}, 8, 4, background);
    EXPECT_EQ(empty, Bytes(static_cast<std::size_t>(BitmapStride(1, 8) * 4), background));
    EXPECT_TRUE(mkdata::DrawLureFigure(LureFigure{{Box("Tail", -0.05f, 0.0f, 0)}, 0xFF, 0xFF}, 0, 0, background).empty());
}

class SampleLurePictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        mkdata::Items items;
        built = mkdata::TackleBoxFiles(&items, &error);
        buildError = error;
        dir = new TempDir(true);
        for (const mkdata::Item& item : items) dir->MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static inline bool built = false;
    static inline std::string buildError;
    static inline TempDir* dir = nullptr;
};

// Two figures with the same body points and colours.
bool SameLure(const LureFigure& a, const LureFigure& b) {
    if (a.main != b.main || a.second != b.second || a.parts.size() != b.parts.size()) return false;
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
        const auto& pa = a.parts[i].mesh.cels, &pb = b.parts[i].mesh.cels;
        if (pa.size() != pb.size()) return false;
        for (std::size_t c = 0; c < pa.size(); ++c) {
            if (pa[c].points.size() != pb[c].points.size()) return false;
            for (std::size_t k = 0; k < pa[c].points.size(); ++k)
                if (pa[c].points[k].x != pb[c].points[k].x || pa[c].points[k].y != pb[c].points[k].y ||
                    pa[c].points[k].z != pb[c].points[k].z)
                    return false;
        }
    }
    return true;
}

TEST_F(SampleLurePictures, EveryLureHasItsOwnPictureInItsColours) {
    ASSERT_TRUE(built) << buildError;
    const u8 background = mkdata::LurePictureBackground();
    struct Case {
        const char* table;
        std::vector<LureFigure> figures;
        i32 count;  // the catalogue's colours (and the empty trailer picture)
    };
    const Case cases[] = {{"LureSelectPics.gsb", mkdata::LureFigures(), 318},
                          {"TrailerSelectPics.gsb", mkdata::TrailerFigures(), 76}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        GSBitmapTable* table = LoadBitmapTable(c.table, GSB_READ_ALL);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->count, c.count);
        ASSERT_EQ(static_cast<i32>(c.figures.size()), c.count);
        std::map<std::string, i32> seen;  // picture -> first index showing it
        for (i32 i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const GSBitmap* b = table->GetBitmap(i);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->width, kWidth);
            ASSERT_EQ(b->height, kHeight);
            const Picture p{b->width, b->height, b->pixels, b->stride};
            std::string key;
            const LureFigure& figure = c.figures[static_cast<std::size_t>(i)];
            i32 body = 0, nearMain = 0, nearSecond = 0, nearEither = 0;
            for (i32 y = 0; y < kHeight; ++y)
                for (i32 x = 0; x < kWidth; ++x) {
                    const u8 v = p.At(x, y);
                    key.push_back(static_cast<char>(v));
                    if (v == background) continue;
                    ++body;
                    const bool main = Shows(v, figure.main);
                    const bool second = Shows(v, figure.second);
                    nearMain += main;
                    nearSecond += second;
                    nearEither += main || second;
                }
            EXPECT_EQ(p.At(0, 0), background);
            EXPECT_EQ(p.At(kWidth - 1, kHeight - 1), background);
            if (figure.parts.empty()) {
                EXPECT_EQ(body, 0);
            } else {
                // The body shows both its colours, and little else.
                EXPECT_GT(body, 300);
                EXPECT_GT(nearMain, 0) << std::hex << figure.main;
                EXPECT_GT(nearSecond, 0) << std::hex << figure.second;
                EXPECT_GE(nearEither * 10, body * 9) << std::hex << figure.main << " " << figure.second;
            }
            const auto [at, fresh] = seen.emplace(key, i);
            if (!fresh) {
                EXPECT_TRUE(SameLure(c.figures[static_cast<std::size_t>(at->second)],
                                     c.figures[static_cast<std::size_t>(i)]))
                    << "the same picture as " << at->second;
            }
        }
        table->Remove();
    }
}

}  // namespace
