// The Direct3D texture mungers: which munger a device's formats give, colour
// and light-map texels, palette and registered tables, mip levels and pitches,
// the blend records and the munger set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gfx/direct3d/d3dmunger.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/gfxtypes.h"

namespace {

using namespace Direct3D;
using win::DDPIXELFORMAT;
using win::DWORD;

// Builds a descriptor from an all-zero struct, so masks not passed stay 0, as the palettised
// formats need. The zero start also matters for the tests that compare whole descriptors with
// memcmp: no field is left with an indeterminate value.
DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD red = 0, DWORD green = 0, DWORD blue = 0, DWORD alpha = 0) {
    DDPIXELFORMAT f{};
    f.dwSize = 32;
    f.dwFlags = flags;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = red;
    f.dwGBitMask = green;
    f.dwBBitMask = blue;
    f.dwRGBAlphaBitMask = alpha;
    return f;
}

constexpr DWORD kRGB = win::DDPF_RGB;
constexpr DWORD kRGBA = win::DDPF_RGB | win::DDPF_ALPHAPIXELS;
const DDPIXELFORMAT kPal8 = Format(win::DDPF_PALETTEINDEXED8 | kRGB, 8);
const DDPIXELFORMAT k565 = Format(kRGB, 16, 0xF800, 0x07E0, 0x001F);
const DDPIXELFORMAT k555 = Format(kRGB, 16, 0x7C00, 0x03E0, 0x001F);
// Has the colour masks of k555 and differs only in the alpha flag and alpha mask. That is why an
// opaque 555 test that ignores alpha takes both formats, while a test that looks at alpha can tell
// them apart.
const DDPIXELFORMAT k1555 = Format(kRGBA, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const DDPIXELFORMAT k4444 = Format(kRGBA, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const DDPIXELFORMAT k8888 = Format(kRGBA, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000u);
// Formats no munger takes.
const DDPIXELFORMAT kRGB888 = Format(kRGB, 24, 0xFF0000, 0x00FF00, 0x0000FF);
// Each refused format from here on breaks one condition of an accepted one. This one has the four
// masks of k4444, alpha mask included, but lacks DDPF_ALPHAPIXELS, so masks alone must not be
// enough.
const DDPIXELFORMAT k4444NoAlphaFlag = Format(kRGB, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
// Right masks, wrong texel size: the 565 test has to look at the bit count as well as the masks.
const DDPIXELFORMAT k565At32 = Format(kRGB, 32, 0xF800, 0x07E0, 0x001F);
// The palette flag without DDPF_RGB. Compare kPal8, which carries both flags and is accepted.
const DDPIXELFORMAT kPal8NoRGB = Format(win::DDPF_PALETTEINDEXED8, 8);
const DDPIXELFORMAT kPal4 = Format(win::DDPF_PALETTEINDEXED4 | kRGB, 4);

constexpr i32 kNone = -1;

// Turns a missing munger into -1, so that "no munger" can stand in the expectation tables beside
// the texel kinds and a failed choice is compared without dereferencing null.
i32 KindOf(const Munger* m) { return m == nullptr ? kNone : static_cast<i32>(m->GetTexelKind()); }

GFXPaletteEntry Entry(u8 r, u8 g, u8 b, u8 a = 0) { return GFXPaletteEntry{r, g, b, a}; }

// An 8-bit bitmap header over a vector: level 0 at `stride`, the further
// levels packed after it as GFXBitmap::SetDetailLevels expects; texel i of
// level L holds L * 64 + i (mod 256). The bitmap owns nothing.
struct TestBitmap {
    // Sizes the storage before filling it. Only level 0 pays for the stride; each further level
    // adds a quarter of the previous texel count, in whole numbers. For 8 x 4 with stride 8 and
    // four levels that is 32 + 8 + 2 + 0 = 42 bytes, so the 1 x 1 last level has no byte of its
    // own unless extraBytes supplies one.
    TestBitmap(i32 width, i32 height, i32 stride, i32 levels, i32 extraBytes = 0) {
        i64 size = static_cast<i64>(width) * height;
        i64 total = static_cast<i64>(stride) * height;
        for (i32 l = 1; l < levels; ++l) {
            size /= 4;
            total += size;
        }
        // Stride padding keeps this filler, so a conversion that walks the source by width instead
        // of stride picks up 0xEE or shifted texels and fails the comparison.
        bytes.assign(static_cast<std::size_t>(total + extraBytes), 0xEE);
        bitmap.serial = GFXBitmap::NextSerial();
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = stride;
        bitmap.depth = 8;
        bitmap.imageSize = static_cast<u32>(bytes.size());
        bitmap.pixels = bytes.data();
        bitmap.paletteIndex = -1;
        bitmap.detailLevelCount = levels;
        // Takes no arguments, so the header fields above have to be set first. The loops below
        // write through the detailLevels pointers it leaves, and the expectation makes sure the
        // level count was not changed on the way.
        bitmap.SetDetailLevels();
        EXPECT_EQ(bitmap.detailLevelCount, levels);
        for (i32 l = 0; l < levels; ++l) {
            const i32 w = std::max(width >> l, 1);
            const i32 h = std::max(height >> l, 1);
            const i32 s = l == 0 ? stride : w;
            for (i32 y = 0; y < h; ++y) {
                for (i32 x = 0; x < w; ++x) {
                    const i64 at = (bitmap.detailLevels[l] - bytes.data()) + static_cast<i64>(y) * s + x;
                    // A level can reach past the storage on purpose. For 8 x 2 with three levels
                    // there are 16 + 4 + 1 = 21 bytes; level 2 is 2 x 1 and starts at offset 20,
                    // so its second texel, at 21, is skipped instead of written out of bounds.
                    if (at < static_cast<i64>(bytes.size())) bytes[at] = static_cast<u8>(l * 64 + y * w + x);
                }
            }
        }
    }
    // Copying is barred because pixels and detailLevels point into this object's own vector; a
    // copied header would still point into the source's bytes.
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    std::vector<u8> bytes;
    GFXBitmap bitmap{};
};

// A palette whose set 0 maps index i to (i, i, i) with alpha 0xF0, except
// index 0 and 5 black; further sets map every index to the set's grey.
std::unique_ptr<GFXPalette> MakePalette(std::initializer_list<std::pair<i32, u8>> sets) {
    auto palette = std::make_unique<GFXPalette>();
    palette->setCount = 0;
    for (auto [id, grey] : sets) {
        GFXPaletteSet& set = palette->sets[palette->setCount++];
        set.id = id;
        for (i32 i = 0; i < 256; ++i) {
            // setCount has already been incremented, so 1 means the first set. The grey given for
            // that set is therefore ignored, and callers pass any value there.
            const u8 v = palette->setCount == 1 ? static_cast<u8>(i) : grey;
            set.colors[i] = Entry(v, v, v, 0xF0);
        }
        // A second black entry at a nonzero index, needed to show that a black colour does not
        // become the texel reserved for index 0.
        if (palette->setCount == 1) set.colors[5] = Entry(0, 0, 0, 0xF0);
    }
    return palette;
}

// ---- choice of mungers -----------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::vector<DDPIXELFORMAT> formats;
    // Expected texel kinds, one for each chooser call in the test below, in the same order. opaque
    // permits a palettised result and opaque16 does not; the two light-map columns are the choice
    // through colour and through alpha.
    i32 opaque, opaque16, alpha, keyed, keyedMipLinear, lightMapColor, lightMapAlpha;
};

TEST(D3DMungerChoice, FormatsGiveTheMungerOfTheirTest) {
    // The row with all formats shows the ranking: palettised before 565 before 555 for opaque,
    // 4444 before 1555 for alpha, but 1555 before 4444 for keyed. The light map through alpha
    // takes 4444 and falls back to 8888 only when 4444 is absent, as in the last row.
    const ChoiceCase cases[] = {
        {"565", {k565}, kTexelRGB565, kTexelRGB565, kNone, kNone, kTexelRGB565, kTexelRGB565, kNone},
        {"555", {k555}, kTexelRGB555, kTexelRGB555, kNone, kNone, kTexelRGB555, kTexelRGB555, kNone},
        // The opaque 555 test does not look at alpha bits; the 555 light-map test refuses them.
        {"1555", {k1555}, kTexelRGB555, kTexelRGB555, kTexelARGB1555, kTexelARGB1555, kTexelRGB555, kNone, kNone},
        {"4444", {k4444}, kNone, kNone, kTexelARGB4444, kTexelARGB4444, kNone, kTexelARGB4444, kTexelARGB4444},
        {"8888", {k8888}, kNone, kNone, kNone, kNone, kNone, kTexelARGB8888, kTexelARGB8888},
        {"palettised 8", {kPal8}, kTexelPalettized8, kNone, kNone, kNone, kTexelPalettized8, kNone, kNone},
        {"no munger takes these", {kRGB888, k4444NoAlphaFlag, k565At32, kPal8NoRGB, kPal4}, kNone, kNone, kNone,
         kNone, kNone, kNone, kNone},
        {"empty list", {}, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
        // Preference, not list order, decides between formats.
        {"everything, worst first",
         {kRGB888, k8888, k555, k1555, k565, k4444, kPal8},
         kTexelPalettized8, kTexelRGB565, kTexelARGB4444, kTexelARGB1555, kTexelPalettized8, kTexelRGB565,
         kTexelARGB4444},
        {"555 and 8888", {k555, k8888}, kTexelRGB555, kTexelRGB555, kNone, kNone, kTexelRGB555, kTexelRGB555,
         kTexelARGB8888},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DDPIXELFORMAT* f = c.formats.data();
        const i32 n = static_cast<i32>(c.formats.size());
        EXPECT_EQ(KindOf(ChooseOpaqueMunger(f, n, false, true).get()), c.opaque);
        EXPECT_EQ(KindOf(ChooseOpaqueMunger(f, n, false, false).get()), c.opaque16);
        EXPECT_EQ(KindOf(ChooseAlphaMunger(f, n, false).get()), c.alpha);
        EXPECT_EQ(KindOf(ChooseKeyedMunger(f, n, false, false).get()), c.keyed);
        // With the mip-linear switch the keyed choice gives the same kind as the opaque choice in
        // each row, down to finding nothing for 4444 alone, although the ordinary keyed choice
        // would take that format.
        EXPECT_EQ(KindOf(ChooseKeyedMunger(f, n, false, true).get()), c.keyedMipLinear);
        EXPECT_EQ(KindOf(ChooseLightMapMunger(f, n, true, false, kBlendSourceColor).get()), c.lightMapColor);
        EXPECT_EQ(KindOf(ChooseLightMapMunger(f, n, false, false, kBlendSourceColor).get()), c.lightMapAlpha);
    }
}

TEST(D3DMungerChoice, ChosenMungersCarryTheirKindFlagsAndTransparency) {
    const DDPIXELFORMAT all[] = {kPal8, k565, k555, k1555, k4444, k8888};
    struct Row {
        const char* name;
        std::unique_ptr<Munger> munger;
        u32 transparency;
        bool colorKey, lightMap, palettized;
    };
    // The third argument of ChooseOpaqueMunger asks for colour keying, the fourth permits the
    // palettised munger. Keying thus comes from how a munger is chosen, not from its format: an
    // opaque format such as 565 can be keyed as well.
    const Row rows[] = {
        {"opaque", ChooseOpaqueMunger(all, 6, false, true), kOpaque, false, false, true},
        {"keyed through mip-linear", ChooseKeyedMunger(all, 6, false, true), kColorKeyed, true, false, true},
        {"opaque 16", ChooseOpaqueMunger(all, 6, false, false), kOpaque, false, false, false},
        {"keyed 565", ChooseOpaqueMunger(all, 6, true, false), kColorKeyed, true, false, false},
        {"alpha", ChooseAlphaMunger(all, 6, false), kAlphaBlended, false, false, false},
        {"keyed", ChooseKeyedMunger(all, 6, false, false), kColorKeyed, true, false, false},
        {"light map", ChooseLightMapMunger(all, 6, false, false, 3), kLightMapped, false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.munger, nullptr);
        EXPECT_EQ(r.munger->GetTransparency(), r.transparency);
        EXPECT_EQ(r.munger->UsesColorKey(), r.colorKey);
        EXPECT_EQ(r.munger->IsLightMap(), r.lightMap);
        EXPECT_EQ(r.munger->IsPalettized(), r.palettized);
        // A munger that is not a TextureMunger gives null here and is passed over. For the others,
        // keeping the bitmap's 8-bit indices has to go together with being palettised.
        if (auto* texture = dynamic_cast<TextureMunger*>(r.munger.get())) {
            EXPECT_EQ(texture->KeepsIndices(), r.palettized);
        }
    }
}

// The accepted format is stored per class, not per object. A munger made earlier therefore reports
// the format of a later choice, so callers must read the format before another device's list is
// tested by the same class.
TEST(D3DMungerChoice, TheClassKeepsTheLastFormatItsTestAccepted) {
    // Two formats the 565 test takes, told apart by their flags and alpha mask.
    const DDPIXELFORMAT first = k565;
    // Same colour masks as k565, but with the alpha flag set and an alpha mask of 0. The 565 test
    // takes it, and the differing flags make it visible which of the two descriptors was recorded.
    DDPIXELFORMAT second = Format(kRGBA, 16, 0xF800, 0x07E0, 0x001F, 0);
    const DDPIXELFORMAT firstList[] = {kRGB888, first, second};
    auto older = ChooseOpaqueMunger(firstList, 3, false, false);
    ASSERT_NE(older, nullptr);
    DDPIXELFORMAT out{};
    older->GetPixelFormat(&out);
    EXPECT_EQ(std::memcmp(&out, &first, sizeof out), 0);

    const DDPIXELFORMAT secondList[] = {second};
    auto newer = ChooseOpaqueMunger(secondList, 1, false, false);
    ASSERT_NE(newer, nullptr);
    older->GetPixelFormat(&out);
    // The older object was never touched, yet it now answers with the second format, because
    // choosing the newer one ran the shared class test again.
    EXPECT_EQ(std::memcmp(&out, &second, sizeof out), 0);
    // A refused format is not recorded.
    EXPECT_FALSE(Munger565Normal::TestFormat(k555));
    newer->GetPixelFormat(&out);
    EXPECT_EQ(std::memcmp(&out, &second, sizeof out), 0);
    // Has no expectation: the call only has to return when given no place to write.
    newer->GetPixelFormat(nullptr);
}

// GetBlend returns a pointer to a record shared by the objects of one class, and construction
// rewrites it. The order of the constructions below is therefore part of the test: moving one
// changes what the earlier objects report.
TEST(D3DMungerChoice, BlendRecordsFollowTheClassAndTheLastConstruction) {
    const BlendRecord opaque = {kBlendOne, kBlendZero, 0, 0};
    const BlendRecord alpha = {kBlendSourceAlpha, kBlendInverseSourceAlpha, 1, 0};
    const BlendRecord inverted = {kBlendInverseSourceAlpha, kBlendSourceAlpha, 1, 0};
    auto same = [](const BlendRecord* a, const BlendRecord& b) {
        return a->source == b.source && a->destination == b.destination && a->enabled == b.enabled &&
               a->spare == b.spare;
    };
    // The temporaries live until the end of the full expression, so the returned record is read
    // while its munger still exists.
    EXPECT_TRUE(same(MungerPalettized(false).GetBlend(), opaque));
    EXPECT_TRUE(same(Munger565Normal(true).GetBlend(), opaque));
    EXPECT_TRUE(same(Munger555Normal(false).GetBlend(), opaque));

    Munger4444Alpha a4444(false, false);
    Munger1555Alpha a1555(false, false);
    EXPECT_TRUE(same(a4444.GetBlend(), alpha));
    EXPECT_TRUE(same(a1555.GetBlend(), alpha));
    {
        // An inverted object switches its whole class...
        Munger4444Alpha inverted4444(true, true);
        EXPECT_TRUE(same(a4444.GetBlend(), inverted));
        EXPECT_TRUE(same(a1555.GetBlend(), alpha));
    }
    // ...until a later construction without inversion (a new device) switches it back.
    Munger4444Alpha again(false, false);
    EXPECT_TRUE(same(a4444.GetBlend(), alpha));
    // The same switch for the other alpha class, made last so that the checks above still see
    // a1555 uninverted. It shows that 4444 and 1555 each hold a record of their own.
    Munger1555Alpha inverted1555(false, true);
    EXPECT_TRUE(same(a1555.GetBlend(), inverted));

    // Light maps: zero source, the device's destination, set per class by the last one made.
    Munger565LM lm565(false, 4);
    Munger888LM lm888(false, 9);
    EXPECT_TRUE(same(lm565.GetBlend(), BlendRecord{kBlendZero, 4, 1, 0}));
    // Another object of the 565 light-map class changes the destination that lm565 reports from 4
    // to 7, while the 888 class keeps its 9.
    Munger565LM later(true, 7);
    EXPECT_EQ(lm565.GetBlend()->destination, 7u);
    EXPECT_EQ(lm888.GetBlend()->destination, 9u);
}

// ---- colours ---------------------------------------------------------------------------

TEST(D3DMungerColor, ConvertColorForEachHighColorClass) {
    auto m565 = std::make_unique<Munger565Normal>(false);
    auto m555 = std::make_unique<Munger555Normal>(false);
    auto a4444 = std::make_unique<Munger4444Alpha>(false, false);
    // Made after a4444, and yet a4444 still converts uninverted below. Inversion of the texel's
    // alpha belongs to the object, unlike the blend record, which follows the class's last
    // construction.
    auto i4444 = std::make_unique<Munger4444Alpha>(false, true);
    auto k4444 = std::make_unique<Munger4444Alpha>(true, false);
    auto a1555 = std::make_unique<Munger1555Alpha>(false, false);
    auto i1555 = std::make_unique<Munger1555Alpha>(false, true);
    // Keyed and inverted at once. The expected texels show that keying wins: the alpha byte is
    // ignored, any colour that does not cut to black gets the alpha bit, and black gives 0.
    auto k1555 = std::make_unique<Munger1555Alpha>(true, true);
    struct Case {
        const char* name;
        const HighColorMunger* munger;
        GFXPaletteEntry entry;
        u16 texel;
    };
    // Colours are cut by shifting, not rounded. For (0x12, 0x34, 0x56) in 565, red is 2, green 13
    // and blue 10, so 0x1000 + 0x01A0 + 0x000A = 0x11AA. In 4444 the channels are 1, 3 and 5, and
    // alpha byte 0x9A leaves its low nibble A, or 5 when inverted.
    const Case cases[] = {
        {"565 white", m565.get(), Entry(255, 255, 255), 0xFFFF},
        {"565 colour", m565.get(), Entry(0x12, 0x34, 0x56), 0x11AA},
        {"565 black", m565.get(), Entry(0, 0, 0), 0},
        {"555 white", m555.get(), Entry(255, 255, 255), 0x7FFF},
        {"555 colour", m555.get(), Entry(0x12, 0x34, 0x56), 0x08CA},
        // Only the low four bits of the alpha byte survive the cut to 16 bits.
        {"4444 alpha", a4444.get(), Entry(0x12, 0x34, 0x56, 0x9A), 0xA135},
        {"4444 opaque", a4444.get(), Entry(0x12, 0x34, 0x56, 0xFF), 0xF135},
        {"4444 black, alpha 0", a4444.get(), Entry(0, 0, 0, 0), 0},
        {"4444 inverted", i4444.get(), Entry(0x12, 0x34, 0x56, 0x9A), 0x5135},
        {"4444 inverted, alpha 0", i4444.get(), Entry(0x12, 0x34, 0x56, 0), 0xF135},
        {"4444 keyed colour", k4444.get(), Entry(0x12, 0x34, 0x56, 0x00), 0xF135},
        {"4444 keyed black", k4444.get(), Entry(0, 0, 0, 0xFF), 0},
        {"4444 keyed nearly black", k4444.get(), Entry(0x0F, 0x0F, 0x0F), 0},
        // The lowest bit of the alpha byte is the alpha bit.
        {"1555 even alpha", a1555.get(), Entry(0x12, 0x34, 0x56, 0x9A), 0x08CA},
        {"1555 odd alpha", a1555.get(), Entry(0x12, 0x34, 0x56, 0x9B), 0x88CA},
        {"1555 inverted even alpha", i1555.get(), Entry(0x12, 0x34, 0x56, 0x9A), 0x88CA},
        {"1555 inverted odd alpha", i1555.get(), Entry(0x12, 0x34, 0x56, 0xFF), 0x08CA},
        {"1555 keyed colour", k1555.get(), Entry(0x12, 0x34, 0x56, 0x01), 0x88CA},
        {"1555 keyed black", k1555.get(), Entry(0, 0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.munger->ConvertColor(c.entry), c.texel);
    }
}

// ---- palette tables and conversion -----------------------------------------------------

class D3DMungerTables : public ::testing::Test {
protected:
    // Converts level 0 of a 256 x 1 bitmap holding every index and answers its texels.
    static std::vector<u16> AllIndices(HighColorMunger& munger, i32 paletteIndex, bool* ok = nullptr) {
        // A single row with x running from 0 to 255 holds each index once, so the output vector
        // can be read as the munger's table, indexed by palette index.
        TestBitmap b(256, 1, 256, 1);
        for (i32 i = 0; i < 256; ++i) b.bytes[i] = static_cast<u8>(i);
        b.bitmap.paletteIndex = paletteIndex;
        // The filler is not 0, so a texel that was never written cannot pass for a transparent
        // one.
        std::vector<u16> out(256, 0xDDDD);
        // The pitch is in bytes: 256 texels of two bytes make 512, exactly one row.
        const bool converted = munger.Convert(&b.bitmap, 0, out.data(), 512);
        if (ok != nullptr) *ok = converted;
        return out;
    }
};

// Texel 0 is what the colour key matches, so only index 0 may produce it. A colour at another
// index that cuts to 0 is stored as 1, which stays nearly black but is not keyed out.
TEST_F(D3DMungerTables, OnlyIndexZeroGivesTexelZero) {
    auto palette = MakePalette({{0, 0}});
    Munger565Normal m565(false);
    Munger555Normal m555(false);
    Munger4444Alpha k4444(true, false);
    Munger1555Alpha k1555(true, false);
    struct Case {
        const char* name;
        HighColorMunger* munger;
        u16 white;
    };
    const Case cases[] = {{"565", &m565, 0xFFFF}, {"555", &m555, 0x7FFF}, {"4444 keyed", &k4444, 0xFFFF},
                          {"1555 keyed", &k1555, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.munger->SetPalette(palette.get());
        EXPECT_EQ(c.munger->tableCount, 1);
        const std::vector<u16> t = AllIndices(*c.munger, -1);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[5], 1);   // black, stored as 1 (for 4444 keyed: alpha 0 all the same)
        EXPECT_EQ(t[1], 1);   // (1, 1, 1) converts to 0 too
        EXPECT_EQ(t[255], c.white);
        // Covers the other dark entries too. In keyed 4444 the greys 1 to 15 all lose their value
        // in the shift by four, so each of them depends on the replacement by 1.
        for (i32 i = 1; i < 256; ++i) EXPECT_NE(t[i], 0) << "index " << i;
    }
}

TEST_F(D3DMungerTables, ThePaletteIndexPicksTheTable) {
    Munger565Normal m(false);
    // A set without an id (-1) is never chosen by id: -1 means the first table.
    auto palette = MakePalette({{0, 0}, {7, 0x80}, {9, 0xFF}, {-1, 0x40}});
    // All four sets become tables, including the one with id -1, which no index can select. Asking
    // for -1 gives the first table, not grey 0x40.
    m.SetPalette(palette.get());
    ASSERT_EQ(m.tableCount, 4);
    struct Case {
        i32 paletteIndex;
        u16 texel200;  // the texel of index 200
    };
    const u16 first = Munger565Normal(false).ConvertColor(Entry(200, 200, 200));
    // Grey 0x80 in 565 is 16, 32 and 16, so 0x8000 + 0x0400 + 0x0010 = 0x8410. Id 3 belongs to no
    // set and -1000 has not been registered; both fall back to the first table instead of failing.
    const Case cases[] = {{0, first}, {7, 0x8410}, {9, 0xFFFF}, {-1, first}, {3, first}, {-1000, first}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paletteIndex);
        EXPECT_EQ(AllIndices(m, c.paletteIndex)[200], c.texel200);
    }

    // Fewer sets free the extra tables: id 9 now falls back to the first.
    auto smaller = MakePalette({{0, 0}, {7, 0x80}});
    m.SetPalette(smaller.get());
    EXPECT_EQ(m.tableCount, 2);
    EXPECT_EQ(m.tables[2], nullptr);
    EXPECT_EQ(AllIndices(m, 9)[200], first);
    EXPECT_EQ(AllIndices(m, 7)[200], 0x8410);
    // A null palette leaves the existing tables in place; it does not clear them.
    m.SetPalette(nullptr);
    EXPECT_EQ(m.tableCount, 2);
}

// An alpha munger's table takes its alpha from the fourth bytes only for a
// set with a translucency table; any other set is opaque, so that a texture
// drawn translucent through it (the lake's water) does not vanish.
TEST_F(D3DMungerTables, AlphaComesFromTheFourthByteOnlyForTranslucentSets) {
    Munger4444Alpha a4444(false, false);
    Munger1555Alpha a1555(false, false);
    struct Case {
        const char* name;
        HighColorMunger* munger;
        u32 type;
        u8 fourth;
        // Splits the texel, so that alpha is checked by itself and the colour bits are checked
        // apart from it.
        u16 alphaMask;
        u16 alpha;  // of the texel of index 200
    };
    const Case cases[] = {
        {"4444 computed set, fourth byte 0", &a4444, GFXPAL_TYPE_COMPUTED, 0, 0xF000, 0xF000},
        {"4444 shaded set, fourth byte 0x40", &a4444, GFXPAL_TYPE_SHADED, 0x40, 0xF000, 0xF000},
        {"4444 translucent set, fourth byte 0x47", &a4444, GFXPAL_TYPE_TRANSLUCENT, 0x47, 0xF000, 0x7000},
        {"4444 translucent-6 set, fourth byte 0", &a4444, GFXPAL_TYPE_TRANSLUCENT_6, 0, 0xF000, 0},
        {"1555 shaded set, fourth byte 0", &a1555, GFXPAL_TYPE_SHADED, 0, 0x8000, 0x8000},
        {"1555 translucent-8 set, fourth byte 0", &a1555, GFXPAL_TYPE_TRANSLUCENT_8, 0, 0x8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto palette = MakePalette({{0, 0}});
        palette->sets[0].type = c.type;
        // flags is the fourth byte of an entry, the one ConvertColor reads as alpha. Type and
        // bytes have to be set before SetPalette, because the table is built there. In a
        // translucent set 0x47 keeps its low nibble 7, giving 0x7000.
        for (GFXPaletteEntry& e : palette->sets[0].colors) e.flags = c.fourth;
        // The mungers are shared between cases, so each call also has to replace the table left by
        // the case before it.
        c.munger->SetPalette(palette.get());
        const std::vector<u16> t = AllIndices(*c.munger, -1);
        EXPECT_EQ(t[200] & c.alphaMask, c.alpha);
        EXPECT_EQ(t[200] & ~c.alphaMask, c.munger->ConvertColor(Entry(200, 200, 200, 0)) & ~c.alphaMask);
    }
}

// A munger without tables still writes: the 0xDDDD filler is overwritten with zeros although
// Convert reports failure. Refused arguments differ, as they leave the destination untouched.
TEST_F(D3DMungerTables, WithoutAnyTableTexelsAreZeroAndConvertFails) {
    Munger555Normal m(false);
    // Starts true so that the false below must come from Convert.
    bool ok = true;
    const std::vector<u16> t = AllIndices(m, -1, &ok);
    EXPECT_FALSE(ok);
    for (u16 texel : t) EXPECT_EQ(texel, 0);
}

TEST_F(D3DMungerTables, RegisteredPalettesOnlyForIdsMinus1000ToMinus969) {
    Munger565Normal m(false);
    auto palette = MakePalette({{0, 0}});
    m.SetPalette(palette.get());
    GFXPaletteEntry red[256];
    for (GFXPaletteEntry& e : red) e = Entry(255, 0, 0);
    red[0] = Entry(0, 0, 0);
    const u16 first = m.ConvertColor(Entry(200, 200, 200));

    // The first two ids are the ends of the accepted range, -1001 and -968 the nearest ids outside
    // it. Refused ids must leave no trace, neither a stamp nor a table.
    struct Case {
        i32 id;
        bool registers;
    };
    const Case cases[] = {{-1000, true}, {-969, true}, {-985, true},  {-1001, false}, {-968, false},
                          {-1, false},   {0, false},   {-2000, false}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The stamp is 0x101 for ids that should register and 0x100 for the rest, so a refused
        // registration that stored its stamp anyway would show up in the next check.
        EXPECT_EQ(m.RegisterPalette(c.id, red, 0x100u + static_cast<u32>(c.registers)), c.registers);
        EXPECT_EQ(m.GetStamp(c.id), c.registers ? 0x101u : 0u);
        // SetStamp answers the previous stamp, 0x101 here, and the following GetStamp sees the new
        // 55. For an id without a table both answer 0 and nothing is kept.
        EXPECT_EQ(m.SetStamp(c.id, 55), c.registers ? 0x101u : 0u);
        EXPECT_EQ(m.GetStamp(c.id), c.registers ? 55u : 0u);
        const std::vector<u16> t = AllIndices(m, c.id);
        EXPECT_EQ(t[200], c.registers ? 0xF800 : first);
        EXPECT_EQ(t[0], 0);
    }
    // An id in the range with no table of its own uses the first table.
    EXPECT_EQ(AllIndices(m, -990)[200], first);
    EXPECT_EQ(m.GetStamp(-990), 0u);
    EXPECT_EQ(m.SetStamp(-990, 3), 0u);
    // Being in the range is not enough: without colours no table is made.
    EXPECT_FALSE(m.RegisterPalette(-990, nullptr, 1));

    // Registering again rebuilds the table, black stored as 1 except at index 0.
    GFXPaletteEntry black[256] = {};
    // Replaces both the red table and the stamp of 55 that the loop left for this id.
    EXPECT_TRUE(m.RegisterPalette(-1000, black, 9));
    const std::vector<u16> t = AllIndices(m, -1000);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[200], 1);
    EXPECT_EQ(m.GetStamp(-1000), 9u);
}

// ---- geometry of texture conversion ----------------------------------------------------

struct TextureMungers {
    MungerPalettized palettized{false};
    Munger565Normal highColor{false};
    TextureMungers() {
        // The palette is destroyed when this constructor ends. What HighTexel and Convert use
        // afterwards are the tables SetPalette built in the munger.
        auto palette = MakePalette({{0, 0}});
        highColor.SetPalette(palette.get());
    }
    // The texel of index i in the destination's unit.
    u32 HighTexel(u8 index) const { return highColor.TableFor(-1)[index]; }
};

// Reads texel (x, y) of a destination written with `pitch` bytes a row.
u32 TexelAt(const std::vector<u8>& d, i32 bytes, i32 pitch, i32 x, i32 y) {
    // Cleared first because only one, two or four bytes are copied. On a little-endian machine
    // they land in the low end, so texels of each size compare as plain numbers. memcpy also
    // avoids any demand on the alignment of the row.
    u32 v = 0;
    std::memcpy(&v, d.data() + static_cast<i64>(y) * pitch + static_cast<i64>(x) * bytes, bytes);
    return v;
}

TEST(D3DMungerConvert, EveryLevelRowAndPitch) {
    TextureMungers m;
    struct Case {
        const char* name;
        i32 width, height, stride, levels, level;
        // Counted in texels, so one case serves both texel sizes; the byte pitch is worked out per
        // munger.
        i32 pitchTexels;  // 0: exactly the row
    };
    // The cases with a stride of 8 and a row of 6 guard against copying whole strides: even when
    // pitch and stride agree, the two padding texels of each destination row must stay as they
    // were.
    const Case cases[] = {
        {"contiguous", 4, 2, 4, 1, 0, 0},
        {"pitch larger than the row", 3, 2, 4, 1, 0, 5},
        {"pitch is the source stride", 6, 3, 8, 1, 0, 8},  // the stride exceeds the row
        {"pitch wider than the stride", 6, 3, 8, 1, 0, 11},
        {"mip level 1", 8, 4, 8, 4, 1, 0},
        {"mip level 2", 8, 4, 8, 4, 2, 0},
        {"mip level 3, at least 1 x 1", 8, 4, 8, 4, 3, 0},
        {"mip level 1 with a wider pitch", 8, 4, 8, 4, 1, 6},
        {"mip level 1 of a bitmap whose stride exceeds its width", 6, 4, 8, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // The extra byte gives the 1 x 1 level of the 8 x 4 bitmap a place inside the image;
        // without it that level would lie past the end and be refused.
        TestBitmap b(c.width, c.height, c.stride, c.levels, 1);
        const i32 w = std::max(c.width >> c.level, 1);
        const i32 h = std::max(c.height >> c.level, 1);
        // Only level 0 has the bitmap's stride. Further levels are packed, so level 1 of the
        // 6-wide bitmap advances by 3 bytes a row, not by 4.
        const i32 srcStride = c.level == 0 ? c.stride : w;
        const i32 pitchTexels = c.pitchTexels != 0 ? c.pitchTexels : w;
        for (i32 bytes : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (bytes == 1 ? ", palettised" : ", 565"));
            TextureMunger& munger = bytes == 1 ? static_cast<TextureMunger&>(m.palettized) : m.highColor;
            const i32 pitch = pitchTexels * bytes;
            // Eight bytes past the last row stay as a guard and are checked after the rows for
            // writes beyond the end.
            std::vector<u8> d(static_cast<std::size_t>(pitch) * h + 8, 0xDD);
            ASSERT_TRUE(munger.Convert(&b.bitmap, c.level, d.data(), pitch));
            const u8* level = b.bitmap.detailLevels[c.level];
            for (i32 y = 0; y < h; ++y) {
                for (i32 x = 0; x < pitchTexels; ++x) {
                    const u32 got = TexelAt(d, bytes, pitch, x, y);
                    if (x < w) {
                        const u8 index = level[static_cast<i64>(y) * srcStride + x];
                        // Checks the source first, so that a wrong level pointer or row step is
                        // not blamed on the munger's table.
                        EXPECT_EQ(index, static_cast<u8>(c.level * 64 + y * w + x));
                        EXPECT_EQ(got, bytes == 1 ? index : m.HighTexel(index)) << "at " << x << "," << y;
                    } else {
                        EXPECT_EQ(got, bytes == 1 ? 0xDDu : 0xDDDDu) << "padding at " << x << "," << y;
                    }
                }
            }
            for (std::size_t i = static_cast<std::size_t>(pitch) * h; i < d.size(); ++i) EXPECT_EQ(d[i], 0xDD);
        }
    }
}

TEST(D3DMungerConvert, RefusesWhatItCannotConvertAndWritesNothing) {
    TextureMungers m;
    TestBitmap good(8, 4, 8, 2);
    TestBitmap deep(8, 4, 8, 1);
    // Depth and the missing level are changed after construction, so each bitmap is otherwise
    // complete and only the one altered field can cause the refusal.
    deep.bitmap.depth = 16;
    // 8 x 2 with three levels: the third is 2 x 1 texels but only one byte lies in the image.
    TestBitmap thin(8, 2, 8, 3);
    TestBitmap missing(8, 4, 8, 2);
    missing.bitmap.detailLevels[1] = nullptr;
    // Exactly four rows of eight two-byte texels, enough for level 0 of the good bitmap with
    // either munger. It is shared by all cases and must keep its filler through every refusal.
    std::vector<u8> d(64, 0xDD);
    struct Case {
        const char* name;
        const GFXBitmap* bitmap;
        i32 level;
        void* destination;
        i32 pitchTexels;
    };
    // Each row breaks one condition and satisfies the rest. The level beyond the image gets a
    // pitch of 2, which is enough for its row, so only the bound of the image data can refuse it.
    const Case cases[] = {
        {"null bitmap", nullptr, 0, d.data(), 8},
        {"not 8 bits", &deep.bitmap, 0, d.data(), 8},
        {"negative level", &good.bitmap, -1, d.data(), 8},
        {"level past the count", &good.bitmap, 2, d.data(), 8},
        {"missing level", &missing.bitmap, 1, d.data(), 8},
        {"level beyond the image", &thin.bitmap, 2, d.data(), 2},
        {"null destination", &good.bitmap, 0, nullptr, 8},
        {"pitch below the row", &good.bitmap, 0, d.data(), 7},
    };
    for (const Case& c : cases) {
        for (i32 bytes : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (bytes == 1 ? ", palettised" : ", 565"));
            TextureMunger& munger = bytes == 1 ? static_cast<TextureMunger&>(m.palettized) : m.highColor;
            EXPECT_FALSE(munger.Convert(c.bitmap, c.level, c.destination, c.pitchTexels * bytes));
            for (u8 v : d) ASSERT_EQ(v, 0xDD);
        }
    }
}

// ---- light maps ------------------------------------------------------------------------

// A light-map record of width x height samples over u16 storage.
struct TestLightMap {
    // Three words come before the samples: width and height are the first two bytes, and samples
    // start at word 3, byte offset 6. Storage of u16 keeps the samples aligned when the words are
    // viewed as a LightMapRecord.
    TestLightMap(u8 width, u8 height, std::initializer_list<u16> samples) : words(3 + samples.size()) {
        auto* header = reinterpret_cast<u8*>(words.data());
        header[0] = width;
        header[1] = height;
        std::copy(samples.begin(), samples.end(), words.begin() + 3);
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(width) * height);
    }
    const LightMapRecord* Record() const { return reinterpret_cast<const LightMapRecord*>(words.data()); }
    std::vector<u16> words;
};

TEST(D3DMungerLightMap, TexelsOfEachClassNormalAndInverted) {
    // Samples: a=1 r=2 g=3 b=4; dark; full light; a=15 r=0 g=15 b=0. Each
    // level takes its share of the channel, rounded: 15 fills it (63 of 6
    // bits, 255 of 8), 2 of 5 bits is 4 and 3 of 6 bits 13.
    const TestLightMap lm(2, 2, {0x1234, 0x0000, 0xFFFF, 0xF0F0});
    struct Case {
        const char* name;
        std::unique_ptr<LightMapMunger> munger;
        i32 bytes;
        u32 texels[4];
    };
    // Sample 0x1234 in 565 gives 4, 13 and 8, so 0x2000 + 0x01A0 + 0x0008 = 0x21A8, and inverting
    // flips all 16 bits to 0xDE57. In 555 only the 15 colour bits flip, leaving the top bit clear.
    // 444 and 888 also carry the sample's alpha and invert it too; 888 repeats each nibble, 2
    // becoming 0x22.
    Case cases[] = {
        {"565", std::make_unique<Munger565LM>(false, 3), 2, {0x21A8, 0x0000, 0xFFFF, 0x07E0}},
        {"565 inverted", std::make_unique<Munger565LM>(true, 3), 2, {0xDE57, 0xFFFF, 0x0000, 0xF81F}},
        {"555", std::make_unique<Munger555LM>(false, 3), 2, {0x10C8, 0x0000, 0x7FFF, 0x03E0}},
        {"555 inverted", std::make_unique<Munger555LM>(true, 3), 2, {0x6F37, 0x7FFF, 0x0000, 0x7C1F}},
        {"444", std::make_unique<Munger444LM>(false, 3), 2, {0x1234, 0x0000, 0xFFFF, 0xF0F0}},
        {"444 inverted", std::make_unique<Munger444LM>(true, 3), 2, {0xEDCB, 0xFFFF, 0x0000, 0x0F0F}},
        {"888", std::make_unique<Munger888LM>(false, 3), 4, {0x11223344, 0, 0xFFFFFFFFu, 0xFF00FF00u}},
        {"888 inverted", std::make_unique<Munger888LM>(true, 3), 4, {0xEEDDCCBBu, 0xFFFFFFFFu, 0, 0x00FF00FFu}},
    };
    for (Case& c : cases) {
        // The wider pitch leaves three unused texels after each row, which have to keep their
        // filler.
        for (i32 extra : {0, 3}) {
            SCOPED_TRACE(std::string(c.name) + (extra == 0 ? ", exact pitch" : ", wider pitch"));
            const i32 pitch = (2 + extra) * c.bytes;
            std::vector<u8> d(static_cast<std::size_t>(pitch) * 2 + 4, 0xDD);
            ASSERT_TRUE(c.munger->Convert(lm.Record(), d.data(), pitch));
            for (i32 i = 0; i < 4; ++i) {
                EXPECT_EQ(TexelAt(d, c.bytes, pitch, i % 2, i / 2), c.texels[i]) << "sample " << i;
            }
            for (i32 y = 0; y < 2; ++y) {
                for (i32 x = 2 * c.bytes; x < pitch; ++x) EXPECT_EQ(d[y * pitch + x], 0xDD);
            }
            for (std::size_t i = static_cast<std::size_t>(pitch) * 2; i < d.size(); ++i) EXPECT_EQ(d[i], 0xDD);

            // A fresh buffer, since d already holds texels. The last call offers a pitch one byte
            // short of a row, the nearest value that must be refused.
            std::vector<u8> untouched(d.size(), 0xDD);
            EXPECT_FALSE(c.munger->Convert(nullptr, untouched.data(), pitch));
            EXPECT_FALSE(c.munger->Convert(lm.Record(), nullptr, pitch));
            EXPECT_FALSE(c.munger->Convert(lm.Record(), untouched.data(), 2 * c.bytes - 1));
            for (u8 v : untouched) ASSERT_EQ(v, 0xDD);
        }
    }
}

// ---- the set ---------------------------------------------------------------------------

TEST(D3DMungerSet, BuildChoosesFiveWithTheDeviceSwitches) {
    const DDPIXELFORMAT formats[] = {k555, k565, k1555, k4444, kPal8};
    MungerSet set;
    MungerSwitches sw;
    sw.alphaInverted = true;
    sw.lightMapsThroughColor = true;
    sw.lightMapBlendInverted = true;
    sw.lightMapBlend = 4;
    ASSERT_TRUE(set.Build(formats, 5, sw));
    // Compares addresses: the set keeps the caller's pointer and not a copy, so the format array
    // has to outlive any use the set makes of it.
    EXPECT_EQ(set.formats, formats);
    EXPECT_EQ(set.formatCount, 5);
    EXPECT_EQ(KindOf(set.opaque.get()), kTexelPalettized8);
    EXPECT_EQ(KindOf(set.opaque16.get()), kTexelRGB565);
    EXPECT_EQ(KindOf(set.alpha.get()), kTexelARGB4444);
    EXPECT_EQ(KindOf(set.keyed.get()), kTexelARGB1555);
    EXPECT_EQ(KindOf(set.lightMap.get()), kTexelRGB565);
    EXPECT_TRUE(set.keyed->UsesColorKey());
    EXPECT_FALSE(set.alpha->UsesColorKey());
    EXPECT_EQ(set.alpha->GetBlend()->source, kBlendInverseSourceAlpha);
    // Checks that the alpha switch reached the conversion as well as the blend record: blue 0xF0
    // gives F, and the alpha byte 0 inverts to F, hence 0xF00F.
    EXPECT_EQ(static_cast<HighColorMunger*>(set.alpha.get())->ConvertColor(Entry(0, 0, 0xF0, 0x00)), 0xF00F);
    EXPECT_EQ(set.lightMap->inverted, 1);
    EXPECT_EQ(set.lightMap->GetBlend()->destination, 4u);

    // The palette reaches the texture mungers.
    auto palette = MakePalette({{0, 0}});
    set.SetPalette(palette.get());
    // The cast to HighColorMunger holds only for this first Build, where keyed is the 1555 munger.
    // After the mip-linear Build below, keyed is palettised and has no tables to count. The opaque
    // munger is left out for the same reason.
    for (TextureMunger* m : {set.opaque16.get(), set.alpha.get(), set.keyed.get()}) {
        EXPECT_EQ(static_cast<HighColorMunger*>(m)->tableCount, 1);
    }
    set.SetPalette(nullptr);

    // With the mip-linear filter the keyed munger is the palettised one; through alpha the light map is 444.
    sw.mipLinear = true;
    sw.lightMapsThroughColor = false;
    sw.alphaInverted = false;
    // Builds over a filled set: each munger is chosen anew, and the alpha class's shared blend
    // record returns to the uninverted one.
    ASSERT_TRUE(set.Build(formats, 5, sw));
    EXPECT_EQ(KindOf(set.keyed.get()), kTexelPalettized8);
    EXPECT_TRUE(set.keyed->UsesColorKey());
    EXPECT_EQ(KindOf(set.lightMap.get()), kTexelARGB4444);
    EXPECT_EQ(set.alpha->GetBlend()->source, kBlendSourceAlpha);
}

TEST(D3DMungerSet, AnIncompleteSetFailsAndKeepsWhatItFound) {
    struct Case {
        const char* name;
        std::vector<DDPIXELFORMAT> formats;
        bool complete;
        i32 alpha;
    };
    // Build succeeds only when all five choices find a munger. The first row is complete because
    // 1555 serves both alpha and keyed while 565 covers the rest; in the third, the palettised
    // format serves opaque but nothing serves opaque16.
    const Case cases[] = {
        {"only 1555 for alpha", {k565, k1555}, true, kTexelARGB1555},
        {"no four-bit alpha and no 1555", {k565, k555, k8888}, false, kNone},
        {"no 16-bit format", {kPal8, k8888}, false, kNone},
        {"nothing", {}, false, kNone},
    };
    MungerSwitches throughColor;
    // Needed for the first row to be complete: through alpha, neither 565 nor 1555 gives a
    // light-map munger.
    throughColor.lightMapsThroughColor = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MungerSet set;
        EXPECT_EQ(set.Build(c.formats.data(), static_cast<i32>(c.formats.size()), throughColor), c.complete);
        EXPECT_EQ(KindOf(set.alpha.get()), c.alpha);
    }
    MungerSet set;
    const DDPIXELFORMAT partial[] = {k565, k555};
    // With default switches the light map goes through alpha, so 565 does not serve it. The failed
    // Build still leaves the opaque munger in place, so a caller must go by the result and not by
    // whether some members are set.
    EXPECT_FALSE(set.Build(partial, 2, MungerSwitches{}));
    EXPECT_EQ(KindOf(set.opaque.get()), kTexelRGB565);
    EXPECT_EQ(set.alpha, nullptr);
    EXPECT_EQ(set.keyed, nullptr);
    EXPECT_EQ(KindOf(set.lightMap.get()), kNone);
    set.Destroy();
    EXPECT_EQ(set.opaque, nullptr);
    // The count is 3, so it is the null list itself that has to be refused, not an empty one.
    EXPECT_FALSE(set.Build(nullptr, 3, MungerSwitches{}));
}

}  // namespace
