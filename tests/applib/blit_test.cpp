// Blit loops against a slow per-pixel model of the drawing rule, on random
// small bitmaps and buffers, for every table and every blit index.
#include "applib/blit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- images -------------------------------------------------------------------------------

struct Image {
    i32 width = 0, height = 0, bpp = 1, stride = 0;
    std::vector<u8> bytes;

    Image(i32 w, i32 h, i32 bytesPerPixel) : width(w), height(h), bpp(bytesPerPixel) {
        stride = (bpp * w + 3) & ~3;
        bytes.assign(static_cast<std::size_t>(stride) * h, 0);
    }
    u8* At(i32 x, i32 y) { return bytes.data() + static_cast<std::ptrdiff_t>(y) * stride + x * bpp; }
    u32 Get(i32 x, i32 y) const {
        const u8* p = bytes.data() + static_cast<std::ptrdiff_t>(y) * stride + x * bpp;
        return bpp == 1 ? p[0] : static_cast<u32>(p[0] | (p[1] << 8));
    }
    void Set(i32 x, i32 y, u32 v) {
        u8* p = At(x, y);
        p[0] = static_cast<u8>(v);
        if (bpp == 2) p[1] = static_cast<u8>(v >> 8);
    }
};

// Random pixel values with plenty of zeros, so that the zero tests matter.
u32 RandomPixel(std::mt19937& rng, i32 bpp) {
    const u32 r = rng();
    if ((r & 3) == 0) return 0;
    return bpp == 1 ? (r >> 8) & 0xFF : (r >> 8) & 0xFFFF;
}

void Fill(Image& image, std::mt19937& rng) {
    for (u8& b : image.bytes) b = 0xEE;  // row padding: never read as a pixel
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x) image.Set(x, y, RandomPixel(rng, image.bpp));
}

// RemapTable is global: each test that changes it puts the identity back.
struct RemapGuard {
    RemapGuard() = default;
    RemapGuard(const RemapGuard&) = delete;
    RemapGuard& operator=(const RemapGuard&) = delete;
    ~RemapGuard() {
        for (int i = 0; i < 256; ++i) RemapTable[i] = static_cast<u8>(i);
    }
};

// ---- the model ----------------------------------------------------------------------------------

enum class Kind {
    Copy8, Scaled8, Rotated8, RotatedScaled8, Copy16, Scaled16,
    Copy8To16, Copy8To16Mirrored, Scaled8To16, Scaled8To16Mirrored, Fill8, Fill16
};

struct Family {
    const char* name;
    Kind kind;
    i32 srcBpp;  // 0 for fills
    i32 dstBpp;
};

const Family kFamilies[] = {
    {"Copy8", Kind::Copy8, 1, 1},
    {"Scaled8", Kind::Scaled8, 1, 1},
    {"Rotated8", Kind::Rotated8, 1, 1},
    {"RotatedScaled8", Kind::RotatedScaled8, 1, 1},
    {"Copy16", Kind::Copy16, 2, 2},
    {"Scaled16", Kind::Scaled16, 2, 2},
    {"Copy8To16", Kind::Copy8To16, 1, 2},
    {"Copy8To16Mirrored", Kind::Copy8To16Mirrored, 1, 2},
    {"Scaled8To16", Kind::Scaled8To16, 1, 2},
    {"Scaled8To16Mirrored", Kind::Scaled8To16Mirrored, 1, 2},
    {"Fill8", Kind::Fill8, 0, 1},
    {"Fill16", Kind::Fill16, 0, 2},
};

bool IsCopy8To16(Kind k) { return k == Kind::Copy8To16 || k == Kind::Copy8To16Mirrored; }
bool Is8To16(Kind k) {
    return IsCopy8To16(k) || k == Kind::Scaled8To16 || k == Kind::Scaled8To16Mirrored;
}
bool IsFill(Kind k) { return k == Kind::Fill8 || k == Kind::Fill16; }

// The drawing rule for one target pixel at buffer position (x, y), written
// straight from its description.
u32 ModelPixel(Kind kind, unsigned index, i32 x, i32 y, u32 target, u32 value, const u16* table) {
    const bool transparent = index & 1;
    bool remap = index & 2;
    const bool behind = index & 4;
    const bool stipple = index & 8;
    bool xorMode = index & 16;
    if (kind == Kind::Copy16 || kind == Kind::Scaled16 || kind == Kind::Fill16) remap = false;  // no 8-bit value
    if (behind) xorMode = false;  // behind wins over XOR
    if (stipple) {
        const bool odd = ((x + y) & 1) != 0;
        const bool drawn = IsCopy8To16(kind) ? !odd : odd;
        if (!drawn) return target;
    }
    if (behind && target != 0) return target;
    u32 v = value;
    if (remap) v = RemapTable[v & 0xFF];
    const bool sourceZero = v == 0;
    if (Is8To16(kind)) v = table[v];
    if (!IsFill(kind) && (transparent || behind || xorMode)) {
        const bool zero = (IsCopy8To16(kind) && index == 1) ? sourceZero : v == 0;
        if (zero) return target;
    }
    return xorMode ? (target ^ v) : v;
}

// Source position reached after t target pixels of an unclipped stretch from
// a source extent to a target extent (32-bit fixed-point stepping).
i32 StretchPosition(i32 t, i32 source, i32 full) {
    const u64 whole = static_cast<u32>(source) / static_cast<u32>(full);
    const u64 fraction = (static_cast<u64>(source % full) << 32) / static_cast<u64>(full);
    u64 acc = 0;
    u64 pos = 0;
    for (i32 i = 0; i < t; ++i) {
        acc += fraction;
        pos += whole + (acc >> 32);
        acc &= 0xFFFFFFFFu;
    }
    return static_cast<i32>(pos);
}

i32 Rand(std::mt19937& rng, i32 lo, i32 hi) {  // inclusive
    return lo + static_cast<i32>(rng() % static_cast<u32>(hi - lo + 1));
}

// One random call of one table entry; the model draws into `expected`, the
// loop into `actual`; the whole buffers (borders included) must agree.
struct Trial {
    std::string what;
    Image expected{1, 1, 1};
    Image actual{1, 1, 1};
};

Trial RunOne(const Family& fam, unsigned index, u32 wantParity, std::mt19937& rng, const u16* table) {
    const i32 dstBpp = fam.dstBpp;
    Image src(Rand(rng, 1, 13), Rand(rng, 1, 9), fam.srcBpp == 0 ? 1 : fam.srcBpp);
    Fill(src, rng);
    Image dst(Rand(rng, 14, 22), Rand(rng, 14, 22), dstBpp);
    Fill(dst, rng);
    Trial trial;
    trial.expected = dst;

    // The drawn rectangle's size and, per target pixel, the source pixel.
    i32 w = 0, h = 0;
    std::vector<std::array<i32, 2>> from;  // source (x, y) of target pixel (c, r), row by row
    const u8* srcPtr = nullptr;
    i32 a = 0, b = 0;  // family-specific steps
    i32 fw = 0, fh = 0, cc = 0, cr = 0;
    u32 mirror = 0;
    bool mirrorX = false;
    const u32 colour = rng();

    switch (fam.kind) {
        case Kind::Copy8:
        case Kind::Copy16:
        case Kind::Copy8To16:
        case Kind::Copy8To16Mirrored: {
            w = Rand(rng, 1, src.width);
            h = Rand(rng, 1, src.height);
            const i32 sx0 = Rand(rng, 0, src.width - w), sy0 = Rand(rng, 0, src.height - h);
            mirrorX = fam.kind == Kind::Copy8To16Mirrored ||
                      (fam.kind != Kind::Copy8To16 && (rng() & 1) != 0);
            const bool mirrorY = (rng() & 1) != 0;
            for (i32 r = 0; r < h; ++r)
                for (i32 k = 0; k < w; ++k)
                    from.push_back({sx0 + (mirrorX ? w - 1 - k : k), sy0 + (mirrorY ? h - 1 - r : r)});
            srcPtr = src.At(from[0][0], from[0][1]);
            a = (mirrorY ? -src.stride : src.stride) - (mirrorX ? -w : w) * src.bpp;  // source row step
            mirror = mirrorX ? 1u | (rng() & 6u) : (rng() & 6u);                        // only bit 0 counts
            break;
        }
        case Kind::Rotated8: {
            w = Rand(rng, 1, src.height);
            h = Rand(rng, 1, src.width);
            const i32 down = (rng() & 1) ? 1 : -1, side = (rng() & 1) ? 1 : -1;
            const i32 ay = down > 0 ? Rand(rng, 0, src.height - w) : Rand(rng, w - 1, src.height - 1);
            const i32 ax = side > 0 ? Rand(rng, 0, src.width - h) : Rand(rng, h - 1, src.width - 1);
            for (i32 r = 0; r < h; ++r)
                for (i32 k = 0; k < w; ++k) from.push_back({ax + side * r, ay + down * k});
            srcPtr = src.At(ax, ay);
            a = down * src.stride;                 // per target pixel
            b = side - w * down * src.stride;      // per target row
            break;
        }
        case Kind::Scaled8:
        case Kind::Scaled16:
        case Kind::Scaled8To16:
        case Kind::Scaled8To16Mirrored: {
            fw = Rand(rng, 1, 14);
            fh = Rand(rng, 1, 13);
            cc = Rand(rng, 0, fw - 1);
            cr = Rand(rng, 0, fh - 1);
            w = Rand(rng, 1, fw - cc);
            h = Rand(rng, 1, fh - cr);
            mirrorX = fam.kind == Kind::Scaled8To16Mirrored ||
                      (fam.kind != Kind::Scaled8To16 && (rng() & 1) != 0);
            for (i32 r = 0; r < h; ++r)
                for (i32 k = 0; k < w; ++k) {
                    const i32 step = mirrorX ? w - 1 - k : k;  // mirrored rows are written from the right
                    from.push_back({StretchPosition(cc + step, src.width, fw),
                                    StretchPosition(cr + r, src.height, fh)});
                }
            srcPtr = src.At(cc * src.width / fw, cr * src.height / fh);
            mirror = mirrorX ? 1u : 0u;
            break;
        }
        case Kind::RotatedScaled8: {
            fw = Rand(rng, 1, 14);
            fh = Rand(rng, 1, 13);
            cc = Rand(rng, 0, fw - 1);
            cr = Rand(rng, 0, fh - 1);
            w = Rand(rng, 1, fw - cc);
            h = Rand(rng, 1, fh - cr);
            const i32 down = (rng() & 1) ? 1 : -1, side = (rng() & 1) ? 1 : -1;
            const i32 ay = down > 0 ? 0 : src.height - 1, ax = side > 0 ? 0 : src.width - 1;
            for (i32 r = 0; r < h; ++r)
                for (i32 k = 0; k < w; ++k)
                    from.push_back({ax + side * StretchPosition(cr + r, src.width, fh),
                                    ay + down * StretchPosition(cc + k, src.height, fw)});
            srcPtr = src.At(ax + side * (cr * src.width / fh), ay + down * (cc * src.height / fw));
            a = down * src.stride;
            b = side;
            break;
        }
        case Kind::Fill8:
        case Kind::Fill16:
            w = Rand(rng, 1, 13);
            h = Rand(rng, 1, 9);
            break;
    }

    // Place the rectangle with the wanted stipple parity.
    i32 tx = Rand(rng, 0, dst.width - w);
    const i32 ty = Rand(rng, 0, dst.height - h);
    if (static_cast<u32>((tx + ty) & 1) != wantParity) tx += (tx + 1 + w <= dst.width) ? 1 : -1;
    const u32 parity = static_cast<u32>(tx + ty) & 1;
    const i32 skip = dst.stride - w * dstBpp;
    u8* target = dst.At(tx, ty);

    for (i32 r = 0; r < h; ++r)
        for (i32 k = 0; k < w; ++k) {
            const u32 value = IsFill(fam.kind)
                                  ? (dstBpp == 1 ? colour & 0xFF : colour & 0xFFFF)
                                  : src.Get(from[static_cast<std::size_t>(r * w + k)][0],
                                            from[static_cast<std::size_t>(r * w + k)][1]);
            const u32 old = trial.expected.Get(tx + k, ty + r);
            trial.expected.Set(tx + k, ty + r, ModelPixel(fam.kind, index, tx + k, ty + r, old, value, table));
        }

    switch (fam.kind) {
        case Kind::Copy8: BlitCopy8[index](target, srcPtr, w, h, a, skip, mirror, parity); break;
        case Kind::Copy16: BlitCopy16[index](target, srcPtr, w, h, a, skip, mirror, parity); break;
        case Kind::Copy8To16: BlitCopy8To16[index](target, srcPtr, w, h, a, skip, table, parity); break;
        case Kind::Copy8To16Mirrored:
            BlitCopy8To16Mirrored[index](target, srcPtr, w, h, a, skip, table, parity);
            break;
        case Kind::Rotated8: BlitRotated8[index](target, srcPtr, w, h, a, b, skip, parity); break;
        case Kind::Scaled8:
            BlitScaled8[index](srcPtr, src.stride, src.width, src.height, target, skip, w, h, fw, fh, cc, cr,
                               mirror, parity);
            break;
        case Kind::Scaled16:
            if (BlitScaled16[index] == nullptr) {
                trial.expected = dst;  // an empty entry draws nothing
            } else {
                BlitScaled16[index](srcPtr, src.stride, src.width, src.height, target, skip, w, h, fw, fh, cc, cr,
                                    mirror, parity);
            }
            break;
        case Kind::Scaled8To16:
            BlitScaled8To16[index](srcPtr, src.stride, src.width, src.height, target, skip, w, h, fw, fh, cc, cr,
                                   table, parity);
            break;
        case Kind::Scaled8To16Mirrored:
            BlitScaled8To16Mirrored[index](srcPtr, src.stride, src.width, src.height, target, skip, w, h, fw, fh,
                                           cc, cr, table, parity);
            break;
        case Kind::RotatedScaled8:
            BlitRotatedScaled8[index](srcPtr, a, b, src.width, src.height, target, skip, w, h, fw, fh, cc, cr,
                                      parity);
            break;
        case Kind::Fill8: BlitFill8[index](target, skip, w, h, colour, parity); break;
        case Kind::Fill16: BlitFill16[index](target, skip, w, h, colour, parity); break;
    }
    trial.actual = dst;
    trial.what = std::string(fam.name) + "[" + std::to_string(index) + "] " + std::to_string(w) + "x" +
                 std::to_string(h) + " at (" + std::to_string(tx) + "," + std::to_string(ty) + ") mirror " +
                 std::to_string(mirrorX) + " clip (" + std::to_string(cc) + "," + std::to_string(cr) + ") of " +
                 std::to_string(fw) + "x" + std::to_string(fh) + " source " + std::to_string(src.width) + "x" +
                 std::to_string(src.height);
    return trial;
}

TEST(BlitLoops, EveryTableAndIndexMatchesThePixelRule) {
    RemapGuard guard;
    std::mt19937 rng(20240611);
    // A remap that moves every value, sends some to 0 and some from 0.
    for (int i = 0; i < 256; ++i) RemapTable[i] = static_cast<u8>((i * 37 + 11) % 7 == 0 ? 0 : (i * 91 + 5));
    // A 16-bit table whose entry 0 is a colour and some other entries are 0,
    // so that testing the index and testing the colour differ.
    alignas(512) u16 table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i % 9 == 4) ? 0 : (i * 0x0123 + 0x0421) & 0x7FFF);
    table[0] = 0x1234;

    for (const Family& fam : kFamilies) {
        for (unsigned index = 0; index < 32; ++index) {
            for (u32 parity = 0; parity < 2; ++parity) {
                for (int n = 0; n < 12; ++n) {
                    Trial t = RunOne(fam, index, parity, rng, table);
                    ASSERT_EQ(t.expected.bytes, t.actual.bytes) << t.what;
                }
            }
        }
    }
}

TEST(BlitLoops, OnlyTheSixteenBitStretchHasEmptyEntries) {
    for (unsigned i = 0; i < 32; ++i) {
        EXPECT_EQ(BlitScaled16[i] == nullptr, (i & 2) != 0) << i;
        EXPECT_NE(BlitCopy8[i], nullptr);
        EXPECT_NE(BlitScaled8[i], nullptr);
        EXPECT_NE(BlitRotated8[i], nullptr);
        EXPECT_NE(BlitRotatedScaled8[i], nullptr);
        EXPECT_NE(BlitCopy16[i], nullptr);
        EXPECT_NE(BlitCopy8To16[i], nullptr);
        EXPECT_NE(BlitCopy8To16Mirrored[i], nullptr);
        EXPECT_NE(BlitScaled8To16[i], nullptr);
        EXPECT_NE(BlitScaled8To16Mirrored[i], nullptr);
        EXPECT_NE(BlitFill8[i], nullptr);
        EXPECT_NE(BlitFill16[i], nullptr);
    }
}

TEST(BlitLoops, RemapTableStartsAsTheIdentity) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(RemapTable[i], i);
}

// Columns (and rows) that a stretch reads: a one-row bitmap whose pixels are
// their column + 1 is stretched into one target row and read back.
std::vector<int> ColumnsRead(i32 srcWidth, i32 full, i32 clipped, i32 drawn, bool mirrored = false) {
    Image src2(srcWidth + 4, 1, 1);  // the same row with a guard column past its end
    for (i32 x = 0; x < srcWidth + 4; ++x) src2.Set(x, 0, x < srcWidth ? static_cast<u32>(x + 1) : 0xAA);
    Image dst(drawn, 1, 1);
    BlitScaled8[0](src2.At(clipped * srcWidth / full, 0), src2.stride, srcWidth, 1, dst.At(0, 0),
                   dst.stride - drawn, drawn, 1, full, 1, clipped, 0, mirrored ? 1u : 0u, 0);
    std::vector<int> cols;
    for (i32 x = 0; x < drawn; ++x) cols.push_back(static_cast<int>(dst.Get(x, 0)) - 1);
    return cols;
}

std::vector<int> RowsRead(i32 srcHeight, i32 full, i32 clipped, i32 drawn) {
    Image src(1, srcHeight + 2, 1);
    for (i32 y = 0; y < srcHeight + 2; ++y) src.Set(0, y, y < srcHeight ? static_cast<u32>(y + 1) : 0xAA);
    Image dst(1, drawn, 1);
    BlitScaled8[0](src.At(0, clipped * srcHeight / full), src.stride, 1, srcHeight, dst.At(0, 0), dst.stride - 1,
                   1, drawn, 1, full, 0, clipped, 0, 0);
    std::vector<int> rows;
    for (i32 y = 0; y < drawn; ++y) rows.push_back(static_cast<int>(dst.Get(0, y)) - 1);
    return rows;
}

TEST(BlitLoops, StretchStepping) {
    using V = std::vector<int>;
    struct Case {
        i32 source, full, clipped, drawn;
        V expected;
    };
    const Case cases[] = {
        {3, 7, 0, 7, V{0, 0, 0, 1, 1, 2, 2}},  // quotient 0, fraction 3/7
        {7, 3, 0, 3, V{0, 2, 4}},              // quotient 2, fraction 1/3
        {3, 7, 2, 5, V{0, 1, 1, 2, 2}},        // clipped start keeps the phase
        {3, 7, 3, 3, V{1, 1, 2}},
        {5, 5, 1, 4, V{1, 2, 3, 4}},
        // 1/3 falls short in 32 bits: the unclipped draw reads 0,0,0,0,1,1,1,2,2;
        // a draw clipped by 3 (source start 3 * 3 / 9 = 1) reads the same
        // tail instead of running one column past the bitmap.
        {3, 9, 0, 9, V{0, 0, 0, 0, 1, 1, 1, 2, 2}},
        {3, 9, 3, 6, V{0, 1, 1, 1, 2, 2}},
        {3, 9, 6, 3, V{1, 2, 2}},
        {12, 9, 3, 6, V{3, 5, 6, 7, 9, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColumnsRead(c.source, c.full, c.clipped, c.drawn), c.expected)
            << c.source << " -> " << c.full << " clipped " << c.clipped;
        EXPECT_EQ(RowsRead(c.source, c.full, c.clipped, c.drawn), c.expected)
            << c.source << " -> " << c.full << " rows clipped " << c.clipped;
    }
    // Mirrored: the same reads, written from the right end.
    EXPECT_EQ(ColumnsRead(3, 7, 0, 7, true), (V{2, 2, 1, 1, 0, 0, 0}));
}

// Plain stretches big enough for the row-at-a-time loops (columns worked
// out once, repeated source rows copied, exact doubling stored in pairs)
// read what the stepping rule says: doubled from the first pixel or from a
// clipped odd one, other ratios up and down, mirrored, 8 and 16-bit targets.
TEST(BlitLoops, LargePlainStretchesFollowTheStepping) {
    struct Case {
        i32 srcW, srcH, fullW, fullH, clipCols, clipRows, width, height;
        bool mirrored;
    };
    const Case cases[] = {
        {80, 60, 160, 120, 0, 0, 160, 120, false},  // exactly twice
        {80, 60, 160, 120, 0, 0, 160, 120, true},
        {80, 60, 160, 120, 3, 5, 151, 113, false},  // twice, from an odd column and row
        {80, 60, 160, 120, 2, 0, 157, 120, false},  // twice, ending on half a pair
        {90, 70, 250, 130, 7, 1, 200, 100, false},  // up by other ratios
        {250, 130, 90, 70, 4, 9, 80, 60, true},     // down
    };
    std::mt19937 rng(5);
    alignas(512) u16 table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i * 0x0131 + 7) & 0x7FFF);
    for (const Case& c : cases) {
        ASSERT_GE(c.width * c.height, 4096);
        Image src(c.srcW, c.srcH, 1);
        Fill(src, rng);
        const u8* first = src.At(c.clipCols * c.srcW / c.fullW, c.clipRows * c.srcH / c.fullH);
        for (const i32 bpp : {1, 2}) {
            Image dst(c.width + 3, c.height, bpp);
            Fill(dst, rng);
            Image expected = dst;
            for (i32 r = 0; r < c.height; ++r)
                for (i32 k = 0; k < c.width; ++k) {
                    const i32 x = c.mirrored ? c.width - 1 - k : k;
                    const u32 v = src.Get(StretchPosition(c.clipCols + k, c.srcW, c.fullW),
                                          StretchPosition(c.clipRows + r, c.srcH, c.fullH));
                    expected.Set(1 + x, r, bpp == 1 ? v : table[v]);
                }
            const i32 skip = dst.stride - c.width * bpp;
            if (bpp == 1) {
                BlitScaled8[0](first, src.stride, c.srcW, c.srcH, dst.At(1, 0), skip, c.width, c.height, c.fullW,
                               c.fullH, c.clipCols, c.clipRows, c.mirrored ? 1u : 0u, 0);
            } else {
                const auto& loops = c.mirrored ? BlitScaled8To16Mirrored : BlitScaled8To16;
                loops[0](first, src.stride, c.srcW, c.srcH, dst.At(1, 0), skip, c.width, c.height, c.fullW,
                         c.fullH, c.clipCols, c.clipRows, table, 0);
            }
            EXPECT_EQ(dst.bytes, expected.bytes) << c.srcW << "x" << c.srcH << " -> " << c.fullW << "x" << c.fullH
                                                 << " clipped " << c.clipCols << "," << c.clipRows << " bpp " << bpp
                                                 << (c.mirrored ? " mirrored" : "");
        }
    }
}

TEST(BlitLoops, StippleOfEightToSixteenCopiesIsTheOtherPhase) {
    Image src(4, 4, 1);
    for (u8& b : src.bytes) b = 1;
    alignas(512) u16 table[256] = {};
    table[1] = 0x7FFF;
    Image dst8(6, 4, 1), dst16(6, 4, 2);
    BlitCopy8[8](dst8.At(1, 0), src.At(0, 0), 4, 4, src.stride - 4, dst8.stride - 4, 0, 1);
    BlitCopy8To16[8](dst16.At(1, 0), src.At(0, 0), 4, 4, src.stride - 4, dst16.stride - 8, table, 1);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 1; x < 5; ++x) {
            const bool odd = ((x + y) & 1) != 0;
            EXPECT_EQ(dst8.Get(x, y), odd ? 1u : 0u) << x << "," << y;
            EXPECT_EQ(dst16.Get(x, y), odd ? 0u : 0x7FFFu) << x << "," << y;
        }
}

// Rows that follow each other in the source and in the target (a frame
// copied into a buffer of its width) are one block: copied whole, the block
// holds the source's bytes in order, and nothing past it changes; mirrored,
// each row still runs backwards from where the last one ended (the block is
// the source reversed); an empty rectangle writes nothing.
TEST(BlitLoops, PlainCopyOfFollowingRowsIsTheWholeBlock) {
    const struct {
        i32 width, height;
        bool mirrored;
    } cases[] = {{640, 48, false}, {1, 9, false}, {63, 5, false}, {640, 3, true}, {7, 4, true},
                 {0, 6, false}, {12, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.mirrored ? " mirrored" : ""));
        const std::size_t size = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
        std::vector<u8> src(size + 1), dst(size + 64, 0xA5);
        for (std::size_t k = 0; k < src.size(); ++k) src[k] = static_cast<u8>(k * 131 + 7);
        const u8* first = c.mirrored ? src.data() + size - 1 : src.data();
        BlitCopy8[0](dst.data(), first, c.width, c.height, 0, 0, c.mirrored ? 1 : 0, 0);
        for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(dst[k], c.mirrored ? src[size - 1 - k] : src[k]) << k;
        for (std::size_t k = size; k < dst.size(); ++k) ASSERT_EQ(dst[k], 0xA5) << k;
    }
}

TEST(BlitLoops, SpanFills) {
    GSSpan spans[5] = {};
    spans[0] = {0, 1, 2, &spans[1]};                                   // row 2: x 1..3
    spans[1] = {GSSpan::kNewRow, 0, 0, &spans[2]};                     // row 3: x 0
    spans[2] = {GSSpan::kNewRow | GSSpan::kEmpty, 4, 3, &spans[3]};    // row 4: nothing
    spans[3] = {GSSpan::kNewRow | GSSpan::kTrimmedLeft, 2, 4, &spans[4]};  // row 5: x 2..6
    spans[4] = {GSSpan::kTrimmedRight, 7, 0, nullptr};                // row 5: x 7
    for (i32 bpp : {1, 2}) {
        Image img(9, 7, bpp);
        const u32 colour = bpp == 1 ? 0x1AB : 0x12345;
        if (bpp == 1) {
            SpanFill8(img.bytes.data(), img.stride, spans, 2, colour);
        } else {
            SpanFill16(img.bytes.data(), img.stride, spans, 2, colour);
        }
        const u32 v = bpp == 1 ? 0xAB : 0x2345;
        for (i32 y = 0; y < 7; ++y)
            for (i32 x = 0; x < 9; ++x) {
                const bool on = (y == 2 && x >= 1 && x <= 3) || (y == 3 && x == 0) || (y == 5 && x >= 2 && x <= 7);
                EXPECT_EQ(img.Get(x, y), on ? v : 0u) << bpp << ": " << x << "," << y;
            }
    }
}

// The fast plain and transparent (colour-keyed) copies, at every vector level the processor
// has, against a plain per-pixel loop: every width from 1 to 300 (several
// vector groups and a partial one), at odd and even target columns
// (unaligned stores), clipped out of the top-left and the bottom-right
// corner of an unpadded source (mirrored reads that end at the block's first
// byte, plain reads at its last: an overread leaves the block), with the rows
// read downwards and upwards. Every case draws at least 256 pixels, so below
// level 3 the plain and transparent 8-to-16 copies run once with their pair
// table built (a large blit with the table comes first) and once with a
// table that has drawn too little to get one.
TEST(BlitLoops, FastCopiesMatchAPlainLoop) {
    constexpr i32 kSrcW = 300, kSrcH = 260, kMaxWidth = 300, kDstMargin = 40;
    enum class Loop { Copy8, Transparent8, Copy8To16, Transparent8To16 };
    struct Variant {
        const char* name;
        Loop loop;
        bool mirrored;
    };
    const Variant variants[] = {
        {"Copy8", Loop::Copy8, false},
        {"Copy8 mirrored", Loop::Copy8, true},
        {"Transparent8", Loop::Transparent8, false},
        {"Transparent8 mirrored", Loop::Transparent8, true},
        {"Copy8To16", Loop::Copy8To16, false},
        {"Copy8To16 mirrored", Loop::Copy8To16, true},
        {"Transparent8To16", Loop::Transparent8To16, false},
        {"Transparent8To16 mirrored", Loop::Transparent8To16, true},
    };

    std::mt19937 rng(99);
    std::vector<u8> src(static_cast<std::size_t>(kSrcW) * kSrcH);  // no padding: an overread leaves the block
    for (u8& b : src) b = static_cast<u8>(RandomPixel(rng, 1));
    alignas(512) u16 table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i % 9 == 4) ? 0 : (i * 0x0123 + 0x0421) & 0x7FFF);
    table[0] = 0x1234;  // the transparent loop tests the index, not this colour
    u16 fresh = 0;      // varies table[255] to make a table that has drawn nothing yet

    // Draws one case and compares it with the model; returns false after a mismatch.
    const auto check = [&](const Variant& v, i32 width, bool atEnd, bool flipY, i32 dstX, const char* phase,
                           i32 level) {
        const i32 height = (256 + width - 1) / width + width % 3;
        const i32 srcX = atEnd ? kSrcW - width : 0;
        const i32 srcY = atEnd ? kSrcH - height : 0;
        const bool eight = v.loop == Loop::Copy8 || v.loop == Loop::Transparent8;
        const i32 bpp = eight ? 1 : 2;
        Image dst(width + kDstMargin, height, bpp);
        Fill(dst, rng);
        Image expected = dst;
        for (i32 j = 0; j < height; ++j)
            for (i32 i = 0; i < width; ++i) {
                const i32 x = srcX + (v.mirrored ? width - 1 - i : i);
                const i32 y = srcY + (flipY ? height - 1 - j : j);
                const u8 index = src[static_cast<std::size_t>(y * kSrcW + x)];
                if (v.loop == Loop::Copy8 || (v.loop == Loop::Transparent8 && index != 0)) {
                    expected.Set(dstX + i, j, index);
                } else if (eight) {
                    continue;
                } else if (v.loop == Loop::Copy8To16 || index != 0) {
                    expected.Set(dstX + i, j, table[index]);
                }
            }
        const u8* first = &src[static_cast<std::size_t>((srcY + (flipY ? height - 1 : 0)) * kSrcW + srcX +
                                                        (v.mirrored ? width - 1 : 0))];
        const i32 srcStep = (flipY ? -kSrcW : kSrcW) - (v.mirrored ? -width : width);
        const i32 dstSkip = dst.stride - width * bpp;
        u8* target = dst.At(dstX, 0);
        if (eight) {
            BlitCopy8[v.loop == Loop::Copy8 ? 0 : 1](target, first, width, height, srcStep, dstSkip,
                                                     v.mirrored ? 1 : 0, 0);
        } else {
            const auto& loops = v.mirrored ? BlitCopy8To16Mirrored : BlitCopy8To16;
            loops[v.loop == Loop::Copy8To16 ? 0 : 1](target, first, width, height, srcStep, dstSkip, table, 0);
        }
        EXPECT_EQ(dst.bytes, expected.bytes)
            << v.name << " at level " << level << phase << ": " << width << "x" << height << " from (" << srcX << ","
            << srcY << ") to x " << dstX << (flipY ? " upwards" : "");
        return dst.bytes == expected.bytes;
    };

    i32 levelsRun = 0;
    for (i32 level = 0; level <= 3; ++level) {
        if (BlitVectorLevel(level) != level) continue;  // the processor lacks it
        ++levelsRun;
        for (const Variant& v : variants) {
            const bool pairs = (v.loop == Loop::Copy8To16 || v.loop == Loop::Transparent8To16) && level < 3;
            for (const bool built : pairs ? std::vector<bool>{false, true} : std::vector<bool>{true}) {
                if (pairs && built) {  // a 256 x 256 blit builds the pair table of this table
                    std::vector<u8> big(256 * 256 * 2);
                    BlitCopy8To16[0](big.data(), src.data(), 256, 256, kSrcW - 256, 0, table, 0);
                    for (i32 y = 0; y < 256; ++y)
                        for (i32 x = 0; x < 256; ++x) {
                            const std::size_t at = static_cast<std::size_t>(y * 256 + x) * 2;
                            ASSERT_EQ(big[at] | big[at + 1] << 8, table[src[static_cast<std::size_t>(y * kSrcW + x)]])
                                << x << "," << y;
                        }
                }
                const char* phase = !pairs ? "" : built ? " (pair table)" : " (no pair table)";
                for (i32 width = 1; width <= kMaxWidth; ++width) {
                    if (pairs && !built) table[255] = ++fresh;
                    const bool ok = check(v, width, false, width % 2 == 0, width % 32, phase, level) &&
                                    check(v, width, true, width % 2 != 0, (width * 7 + 1) % 32, phase, level);
                    if (!ok) break;  // one report per variant and level
                }
            }
        }
    }
    EXPECT_GE(levelsRun, 1);
    BlitUseVectorUnits(true);
}

// Plain stretches to exactly twice the size, whose rows are doubled a
// vector at a time: every drawn width below, at and past one vector group
// (odd widths end on a lone pixel), starting on either half of a pair
// (clipped columns even or odd), from clipped rows, into a target at an odd
// address; 8-bit and 16-bit targets.
TEST(BlitLoops, DoubledStretchesMatchTheStepping) {
    std::mt19937 rng(17);
    alignas(512) u16 table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i * 0x0243 + 5) & 0x7FFF);
    for (const i32 width : {2, 3, 5, 15, 16, 17, 31, 32, 33, 34, 63, 64, 65, 100, 301}) {
        for (const i32 clipCols : {0, 1, 4, 7}) {
            const i32 height = (4096 + width - 1) / width;  // enough pixels for the row loops
            const i32 clipRows = clipCols * 3;
            const i32 srcW = (clipCols + width + 1) / 2 + 1, srcH = (clipRows + height + 1) / 2 + 1;
            const i32 fullW = 2 * srcW, fullH = 2 * srcH;
            Image src(srcW, srcH, 1);
            Fill(src, rng);
            const u8* first = src.At(clipCols * srcW / fullW, clipRows * srcH / fullH);
            for (const i32 bpp : {1, 2}) {
                Image dst(width + 3, height, bpp);
                Fill(dst, rng);
                Image expected = dst;
                for (i32 r = 0; r < height; ++r)
                    for (i32 k = 0; k < width; ++k) {
                        const u32 v = src.Get(StretchPosition(clipCols + k, srcW, fullW),
                                              StretchPosition(clipRows + r, srcH, fullH));
                        expected.Set(1 + k, r, bpp == 1 ? v : table[v]);
                    }
                const i32 skip = dst.stride - width * bpp;
                if (bpp == 1) {
                    BlitScaled8[0](first, src.stride, srcW, srcH, dst.At(1, 0), skip, width, height, fullW, fullH,
                                   clipCols, clipRows, 0, 0);
                } else {
                    BlitScaled8To16[0](first, src.stride, srcW, srcH, dst.At(1, 0), skip, width, height, fullW,
                                       fullH, clipCols, clipRows, table, 0);
                }
                ASSERT_EQ(dst.bytes, expected.bytes)
                    << width << "x" << height << " clipped " << clipCols << "," << clipRows << " bpp " << bpp;
            }
        }
    }
}

// Below level 3 a large plain 8-to-16 copy builds a pair table for its 16-bit
// table. Copies with another table (strips drawn with two tables in turn,
// as a palette fade does) must draw that table's colours, small and large,
// and a return to the first table its own again, also once the second has
// got its pair table.
TEST(BlitLoops, PlainEightToSixteenCopiesFollowTheTableInUse) {
    constexpr i32 kSide = 256;
    std::vector<u8> src(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<u8>(i * 7 + i / kSide);
    u16 first[256], second[256];
    for (int i = 0; i < 256; ++i) {
        first[i] = static_cast<u16>((i * 0x0123 + 1) & 0x7FFF);
        second[i] = first[i];
    }
    second[7] ^= 0x0400;  // differs in one entry, as the bench's strips do
    second[255] ^= 0x0001;
    struct Step {
        const u16* table;
        i32 width, height;  // odd widths leave partial vector groups
    };
    const Step steps[] = {
        {first, 256, 256},  // builds the first table's pairs
        {second, 61, 9},    // another table, too small to get pairs
        {first, 99, 5},
        {second, 256, 256},  // builds the second table's pairs
        {first, 113, 7},
        {second, 160, 3},
    };
    i32 levelsRun = 0;
    for (i32 level = 0; level <= 2; ++level) {
        if (BlitVectorLevel(level) != level) continue;
        ++levelsRun;
        for (const bool mirrored : {false, true}) {
            for (const Step& step : steps) {
                std::vector<u8> dst(static_cast<std::size_t>(step.width) * step.height * 2);
                const u8* start = src.data() + (mirrored ? step.width - 1 : 0);
                const i32 srcStep = kSide - (mirrored ? -step.width : step.width);
                (mirrored ? BlitCopy8To16Mirrored : BlitCopy8To16)[0](dst.data(), start, step.width, step.height,
                                                                     srcStep, 0, step.table, 0);
                i32 wrong = 0;
                for (i32 y = 0; y < step.height; ++y)
                    for (i32 x = 0; x < step.width; ++x) {
                        const i32 sx = mirrored ? step.width - 1 - x : x;
                        const u16 want = step.table[src[static_cast<std::size_t>(y * kSide + sx)]];
                        const std::size_t at = static_cast<std::size_t>(y * step.width + x) * 2;
                        if ((dst[at] | dst[at + 1] << 8) != want) ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << "level " << level << (mirrored ? " mirrored" : "") << ", "
                                    << (step.table == first ? "first" : "second") << " table, " << step.width
                                    << "x" << step.height;
            }
        }
    }
    EXPECT_GE(levelsRun, 1);
    BlitUseVectorUnits(true);
}

}  // namespace
