// Graphics palettes: defaults and colour matching, the "PL98" and RIFF forms
// (layout, round trips, computed remap and float tables, malformed files),
// the palette-table tool and the library pairing.
#include "gfx/gfxpalette.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "gfxpal/gfxpal_writer.h"
#include "palette/pal_writer.h"

namespace {

using Bytes = std::vector<u8>;

// ---- fixtures ------------------------------------------------------------------------

// 256 distinct colours (red is the index).
std::vector<gfxpal::Colour> Ramp() {
    std::vector<gfxpal::Colour> colours;
    for (int i = 0; i < 256; ++i) {
        // Green wraps modulo 256 in the cast: entry 40 has 280 - 256 = 24. Red alone keeps the
        // entries distinct, so an exact match for a usable colour can have one answer.
        colours.push_back({static_cast<u8>(i), static_cast<u8>(i * 7), static_cast<u8>(255 - i)});
    }
    return colours;
}

// Builds n entries whose four channels follow different formulas, so swapped channels show up in a
// comparison. n may exceed 256, in which case red wraps (entry 256 has red 0 again), and 0 gives
// an empty list.
std::vector<pal::Colour> RiffRamp(int n) {
    std::vector<pal::Colour> colours;
    for (int i = 0; i < n; ++i) {
        colours.push_back({static_cast<u8>(i), static_cast<u8>(i * 3), static_cast<u8>(~i), static_cast<u8>(i * 5)});
    }
    return colours;
}

// Assembles a little-endian word whatever the host's byte order. The casts come before the shifts
// because a u8 promotes to int, where a shift by 24 could reach the sign bit. There is no bounds
// check: at + 3 must lie inside b, which is why the tests assert the size first.
u32 GetU32(const Bytes& b, std::size_t at) {
    return static_cast<u32>(b[at]) | static_cast<u32>(b[at + 1]) << 8 | static_cast<u32>(b[at + 2]) << 16 |
           static_cast<u32>(b[at + 3]) << 24;
}

// The inverse of GetU32: overwrites four existing bytes, lowest first, and does not grow the
// vector.
void PutU32(Bytes& b, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<u8>(v >> (8 * k));
}

// Takes the bytes by value, so the stream works on a writable private copy and the caller's vector
// can be reused for the next case. The stream points into that copy and must not outlive this
// call.
bool ReadFrom(GFXPalette& palette, Bytes bytes) {
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    return palette.Read(&stream);
}

// The tool's palette (set 0 shaded: 4 shade levels, 2 haze steps; set 1
// translucent), with a computed set 2, a set 3 of a type without tables and
// an extra block.
std::unique_ptr<GFXPalette> FullPalette() {
    gfxpal::TableOptions options;
    options.shadeShift = 2;
    options.hazeLevels = 2;
    options.hazeColorIndex = 200;
    options.shadedId = 7;
    options.translucentId = 9;
    auto palette = gfxpal::BuildPalette(Ramp(), options);
    if (!palette) return nullptr;
    // The tool fills sets 0 and 1; raising the count brings sets 2 and 3 into the file, so their
    // type, id and colours have to be set here.
    palette->setCount = 4;
    palette->sets[2].type = GFXPAL_TYPE_COMPUTED;
    palette->sets[2].id = 11;
    palette->sets[3].type = 5;
    palette->sets[3].id = -1;
    for (int i = 0; i < 256; ++i) {
        // Halving the index makes pairs of equal reds (entries 20 and 21 both have 10). A remap
        // built by colour matching would merge such pairs, so the identity remap expected later is
        // a real check. Flags of 3 likewise tell a constant alpha of 1 from one taken from the
        // flags.
        palette->sets[2].colors[i] = {static_cast<u8>(i / 2), 1, 2, 3};
        palette->sets[3].colors[i] = {4, static_cast<u8>(i), 5, 6};
    }
    // The palette holds this block from here on; nothing in the tests frees it.
    palette->extraBlock = static_cast<u8*>(std::malloc(1024));
    for (int i = 0; i < 1024; ++i) palette->extraBlock[i] = static_cast<u8>(i * 13);
    palette->extraWords[0] = 0xA1B2C3D4;
    palette->extraWords[1] = 42;
    // Mask word 3 covers entries 96 to 127. It changes after the tool has matched its tables, so
    // the tables still reflect the mask in force while they were built.
    palette->usableMask[3] = 0x12345678;
    return palette;
}

// Sizes of the full palette's file.
constexpr std::size_t kSets = 4;
// The header is a 4-byte tag, four words and eight mask words: 4 + 16 + 32 = 52. A set takes 1024
// bytes of colours plus an id and a type word, 1032 in all. Four sets put the tables at 52 + 4128
// = 4180.
constexpr std::size_t kTables = 52 + 1032 * kSets;
// Two haze steps of 4 shade rows give 2048 bytes, the haze table's 4 rows 1024, and one byte per
// pair of indices 65536: 68608 together.
constexpr std::size_t kShadeRun = 2 * 4 * 256 + 4 * 256 + 65536;  // set 0 shade + haze, set 1 translucency
// A set's computed part is 256 remap bytes and four tables of 256 floats: 256 + 4 * 1024 = 4352.
// Set 3 has no tables, hence a factor of 3, not 4.
constexpr std::size_t kTableBytes = kShadeRun + 3 * 4352;
// After the tables come the flag byte for the extra block, the block with its two words (1024 + 8)
// and the end word: 4180 + 81664 + 1 + 1032 + 4 = 86881.
constexpr std::size_t kFileBytes = kTables + kTableBytes + 1 + 1032 + 4;

// ---- defaults and colours --------------------------------------------------------------

TEST(GfxPalette, FreshPaletteDefaults) {
    // Read before the palette exists: the constructor takes the counter's current value as its
    // stamp and then advances the counter by one.
    const u32 counter = GFXPalette::StampCounter();
    GFXPalette p;
    EXPECT_EQ(p.changeStamp, counter);
    EXPECT_EQ(GFXPalette::StampCounter(), counter + 1);
    EXPECT_EQ(p.version, 0x300);
    EXPECT_EQ(p.entryCount, 256);
    EXPECT_EQ(p.setCount, 1u);
    EXPECT_EQ(p.sets[0].id, 0);
    EXPECT_EQ(p.sets[0].type, 0u);
    EXPECT_EQ(p.sets[0].shadeTable, nullptr);
    EXPECT_EQ(p.sets[0].remap, nullptr);
    EXPECT_EQ(p.tableBlock, nullptr);
    EXPECT_EQ(p.extraBlock, nullptr);
    // shadeLevels is 0 in a fresh palette, not 1 << shadeShift, which would give 1.
    EXPECT_EQ(p.shadeShift + p.hazeLevels + p.shadeLevels, 0u);
    ASSERT_EQ(p.usableMask.Count(), 8);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(p.IsUsable(i), i >= 10 && i <= 245) << i;
        EXPECT_EQ(p.sets[0].colors[i].red | p.sets[0].colors[i].flags, 0);
    }
    // Entry i is bit 31 - i % 32 of word i / 32.
    EXPECT_EQ(p.usableMask[0], 0x003FFFFFu);
    // Word 7 covers entries 224 to 255. Its ten low bits are the unusable entries 246 to 255, just
    // as the ten high bits cleared in word 0 are entries 0 to 9.
    EXPECT_EQ(p.usableMask[7], 0xFFFFFC00u);
}

TEST(GfxPalette, SettingEntriesMarksChanged) {
    GFXPalette p;
    const u32 stamp = p.changeStamp;
    const u32 counter = GFXPalette::StampCounter();
    u32 words[256];
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The top byte is 0xFF so that
    // the check for flags 4 below shows it is not copied into the flags.
    for (u32 i = 0; i < 256; ++i) words[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i ^ 0x33);
    p.SetEntriesRGB(words);
    // The new stamp comes from the shared counter, not from the palette's own value. It is exactly
    // one higher because no other palette was made or changed since p was constructed.
    EXPECT_EQ(p.changeStamp, stamp + 1);
    EXPECT_EQ(GFXPalette::StampCounter(), counter + 1);
    for (int i = 0; i < 256; ++i) {
        const GFXPaletteEntry& c = p.sets[0].colors[i];
        EXPECT_EQ(c.red, i);
        EXPECT_EQ(c.green, 255 - i);
        EXPECT_EQ(c.blue, i ^ 0x33);
        EXPECT_EQ(c.flags, 4);
    }
    GFXPaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) entries[i] = {1, 2, static_cast<u8>(i), 9};
    p.SetEntries(entries);
    EXPECT_EQ(p.changeStamp, stamp + 2);
    EXPECT_EQ(p.sets[0].colors[77].blue, 77);
    EXPECT_EQ(p.sets[0].colors[77].flags, 9);
    // Only the entry count is copied.
    p.entryCount = 16;
    for (auto& e : entries) e = {200, 200, 200, 0};
    p.SetEntries(entries);
    EXPECT_EQ(p.sets[0].colors[15].red, 200);
    // Entry 16 is the first one past the count and keeps the red of 1 from the earlier call.
    EXPECT_EQ(p.sets[0].colors[16].red, 1);
}

TEST(GfxPalette, NearestColourUsesTheMaskAndPrefersUsableEntries) {
    GFXPalette p;
    // Entries 1 to 9 get this grey as well but are masked off, so a search for (200, 200, 200) has
    // to answer 10, the first usable entry holding it.
    for (auto& c : p.sets[0].colors) c = {200, 200, 200, 0};
    p.sets[0].colors[0] = {0, 0, 0, 0};
    p.sets[0].colors[5] = {10, 10, 10, 0};     // unusable
    p.sets[0].colors[20] = {12, 12, 12, 0};
    p.sets[0].colors[30] = {12, 12, 12, 0};    // same as 20: the lower index wins
    p.sets[0].colors[100] = {250, 10, 10, 0};
    p.sets[0].colors[250] = {255, 0, 0, 0};    // unusable
    struct Case {
        i32 r, g, b;
        i32 want;
    };
    // Entry 0 is unusable by the mask yet still competes, and wins only when strictly closer. (6,
    // 6, 6) is 6 away per channel from both black and entry 20's 12, so 20 stays; (5, 5, 5) is 5
    // from black and 7 from entry 20, so 0 wins.
    const Case cases[] = {
        {10, 10, 10, 20},   // the exact but unusable entry 5 is passed over
        {255, 0, 0, 100},   // so is 250
        {0, 0, 0, 0},       // entry 0 strictly closer than every usable entry
        {6, 6, 6, 20},      // entry 0 as close as 20: not strictly closer
        {5, 5, 5, 0},       // entry 0 closer
        {200, 200, 200, 10},
        {12, 12, 12, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(p.GetNearestColor(c.r, c.g, c.b), c.want) << c.r << "," << c.g;
    // A sweep over mixed colours: an answer may be 0 or lie in 10 to 245, but no other masked
    // entry may come out.
    for (int i = 0; i < 256; ++i) {
        const i32 got = p.GetNearestColor(i, 255 - i, i / 2);
        EXPECT_FALSE((got >= 1 && got <= 9) || got >= 246) << i;
    }
    // Nothing usable: every colour is nearer to entry 0 than the start distance.
    for (int w = 0; w < 8; ++w) p.usableMask[w] = 0;
    EXPECT_EQ(p.GetNearestColor(200, 200, 200), 0);
}

// ---- RIFF ------------------------------------------------------------------------------

TEST(GfxPalette, RiffWritesExactly1048Bytes) {
    GFXPalette p;
    GFXPaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) entries[i] = {static_cast<u8>(i), static_cast<u8>(i + 1), 3, static_cast<u8>(i * 2)};
    p.SetEntries(entries);
    const Bytes b = gfxpal::PaletteBytes(p, GFXPalette::kWriteRiff);
    ASSERT_EQ(b.size(), 1048u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 1048 - 8.
    EXPECT_EQ(GetU32(b, 4), 1040u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "PAL data");
    // The data chunk counts the version and entry count (4 bytes) plus 256 entries of 4 bytes. The
    // colours therefore start at 24, after the 20 bytes of headers and those 4.
    EXPECT_EQ(GetU32(b, 16), 1028u);
    EXPECT_EQ(GetU32(b, 20), 0x01000300u);  // version 0x300, 256 entries
    EXPECT_EQ(std::memcmp(b.data() + 24, p.sets[0].colors, 1024), 0);
    // WriteRiff is the same form.
    Bytes direct(1048);
    MemRWStream s(1048, direct.data());
    ASSERT_TRUE(p.WriteRiff(&s));
    EXPECT_EQ(direct, b);
    // A palette of fewer entries still fills the 1028 bytes the header announces.
    p.entryCount = 16;
    const Bytes few = gfxpal::PaletteBytes(p, GFXPalette::kWriteRiff);
    ASSERT_EQ(few.size(), 1048u);
    // The count field follows entryCount, 16 or 0x10 in the upper half, although the chunk size
    // and the data still cover 256 entries.
    EXPECT_EQ(GetU32(few, 20), 0x00100300u);
    EXPECT_EQ(std::memcmp(few.data() + 24, p.sets[0].colors, 1024), 0);
    // A stream too small reports failure.
    Bytes small(100);
    MemRWStream tooSmall(100, small.data());
    EXPECT_FALSE(p.Write(&tooSmall, GFXPalette::kWriteRiff));
}

TEST(GfxPalette, RiffRoundTripAndComputedTables) {
    GFXPalette source;
    u32 words[256];
    // The mask keeps red within its byte: for i = 100 the product 300 becomes 44, where the
    // unmasked value would spill into bit 24.
    for (u32 i = 0; i < 256; ++i) words[i] = (i * 3 & 255) << 16 | (255 - i) << 8 | i;
    source.SetEntriesRGB(words);
    // SetEntriesRGB gave the entries flags of 4. One entry with 255 makes the alpha check below
    // cover a second value, which must come out as exactly 1.
    source.sets[0].colors[9].flags = 255;

    GFXPalette p;
    const u32 stamp = p.changeStamp;
    ASSERT_TRUE(ReadFrom(p, gfxpal::PaletteBytes(source, GFXPalette::kWriteRiff)));
    EXPECT_EQ(p.changeStamp, stamp + 1);
    EXPECT_EQ(std::memcmp(p.sets[0].colors, source.sets[0].colors, 1024), 0);
    EXPECT_EQ(p.setCount, 1u);
    // A fresh palette has id 0. The RIFF form has no id field, and reading it sets -1.
    EXPECT_EQ(p.sets[0].id, -1);
    EXPECT_EQ(p.sets[0].type, 0u);
    EXPECT_EQ(p.sets[0].shadeTable, nullptr);
    EXPECT_EQ(p.sets[0].hazeTable, nullptr);
    EXPECT_EQ(p.sets[0].translucencyTable, nullptr);
    EXPECT_EQ(p.shadeShift + p.hazeLevels + p.shadeLevels, 0u);
    ASSERT_NE(p.sets[0].remap, nullptr);
    // With no shade, haze or translucency table in front of it, the remap is the first thing at
    // the table base.
    EXPECT_EQ(p.sets[0].remap, p.tableBase);
    // The tables start 256 bytes into the block with bit 8 of the address clear.
    const auto block = reinterpret_cast<std::uintptr_t>(p.tableBlock);
    const auto base = reinterpret_cast<std::uintptr_t>(p.tableBase);
    // Adding 256 to an address with bit 8 set clears that bit by carry: a block at 0x1110 gives a
    // base of 0x1210. A block whose bit 8 is already clear can serve as it is, so the base is one
    // of two places.
    EXPECT_EQ(base & 0x100, 0u);
    EXPECT_TRUE(base == block || base == block + 256);
    for (int i = 0; i < 256; ++i) {
        const GFXPaletteEntry& c = p.sets[0].colors[i];
        EXPECT_EQ(p.sets[0].remap[i], i);
        EXPECT_FLOAT_EQ(p.sets[0].red[i], c.red / 255.0f);
        EXPECT_FLOAT_EQ(p.sets[0].green[i], c.green / 255.0f);
        EXPECT_FLOAT_EQ(p.sets[0].blue[i], c.blue / 255.0f);
        // Alpha comes from the flags byte for a palette read from RIFF, whereas a computed set
        // read from a PL98 file gets 1 whatever its flags.
        EXPECT_FLOAT_EQ(p.sets[0].alpha[i], c.flags / 255.0f);  // flags 4, entry 9 255
    }
    EXPECT_FLOAT_EQ(p.sets[0].alpha[9], 1.0f);
    // Set 0 has no shade table: the full-brightness colour is the index itself.
    EXPECT_EQ(p.FullBrightIndex(p.sets[0], 123), 123);

    // The library's own reader takes the file too.
    const Bytes riff = gfxpal::PaletteBytes(p, GFXPalette::kWriteRiff);
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::string path = (std::filesystem::temp_directory_path() / ("kv_gfxpal_" + std::to_string(::getpid()))).string();
    ASSERT_TRUE(gfxpal::WritePaletteFile(path, p, GFXPalette::kWriteRiff));
    GSPalette library;
    EXPECT_TRUE(library.Load(path.c_str()));
    // The file can go before the comparison, since the loaded entries are held in the library
    // palette.
    std::filesystem::remove(path);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(library.entries[i].red, p.sets[0].colors[i].red);
        EXPECT_EQ(library.entries[i].blue, p.sets[0].colors[i].blue);
    }
}

TEST(GfxPalette, RiffEntryCountsAndEntryPoints) {
    struct Case {
        const char* what;
        int colours;       // entries in the file
        int kept;          // entries that take the file's colours
        bool afterHeader;  // ReadRiff entered after "RIFF" and its size
    };
    const Case cases[] = {
        {"whole palette", 256, 256, false},
        {"sixteen entries", 16, 16, false},
        {"no entries", 0, 0, false},
        {"entered after the RIFF header", 256, 256, true},
        // More than 256 entries: the first 256 are kept and the rest skipped,
        // so the data after the chunk is where it should be.
        {"266 entries", 266, 256, false},
        {"266 entries after the RIFF header", 266, 256, true},
    };
    for (const Case& c : cases) {
        const std::vector<pal::Colour> colours = RiffRamp(c.colours);
        Bytes b = pal::BuildPalette(colours);
        // Read as a little-endian word these bytes give 0xDEADBEEF. Finding that value next shows
        // that the reader stopped exactly at the end of the palette, neither short of it nor
        // beyond.
        b.insert(b.end(), {0xEF, 0xBE, 0xAD, 0xDE});  // what follows the palette
        GFXPalette p;
        // A filler that shows which entries the file did not touch: with 16 colours, entries 16 to
        // 255 must still have red 7.
        for (auto& e : p.sets[0].colors) e = {7, 7, 7, 7};
        MemRWStream s(static_cast<u32>(b.size()), b.data());
        if (c.afterHeader) {
            // Consumes the tag and the RIFF size, so that ReadRiff starts at the form type "PAL ".
            u32 skip[2];
            ASSERT_TRUE(s.Read(8, skip));
            ASSERT_TRUE(p.ReadRiff(&s)) << c.what;
        } else {
            ASSERT_TRUE(p.Read(&s)) << c.what;
        }
        u32 next = 0;
        EXPECT_TRUE(s.ReadValue(&next)) << c.what;
        EXPECT_EQ(next, 0xDEADBEEFu) << c.what;
        for (int i = 0; i < 256; ++i) {
            const GFXPaletteEntry& e = p.sets[0].colors[i];
            if (i < c.kept) {
                ASSERT_EQ(e.red, colours[static_cast<std::size_t>(i)].red) << c.what << " " << i;
                ASSERT_EQ(e.flags, colours[static_cast<std::size_t>(i)].flags) << c.what << " " << i;
            } else {
                ASSERT_EQ(e.red, 7) << c.what << " " << i;
            }
        }
        // The entry count stays at 256 even when the file announces 16, 0 or 266.
        EXPECT_EQ(p.entryCount, 256) << c.what;
    }
}

// ---- PL98 ------------------------------------------------------------------------------

TEST(GfxPalette, Pl98LayoutOfEveryRun) {
    auto p = FullPalette();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->TableBytes(), kTableBytes);
    const Bytes b = gfxpal::PaletteBytes(*p);
    ASSERT_EQ(b.size(), kFileBytes);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "PL98");
    EXPECT_EQ(GetU32(b, 4), 4u);
    EXPECT_EQ(GetU32(b, 8), 2u);
    EXPECT_EQ(GetU32(b, 12), 2u);
    EXPECT_EQ(GetU32(b, 16), 200u);
    EXPECT_EQ(GetU32(b, 20), 0x003FFFFFu);
    // Word 3 of the mask, at 20 + 3 * 4.
    EXPECT_EQ(GetU32(b, 32), 0x12345678u);
    for (std::size_t s = 0; s < kSets; ++s) {
        const std::size_t at = 52 + 1032 * s;
        EXPECT_EQ(std::memcmp(b.data() + at, p->sets[s].colors, 1024), 0) << s;
        // The cast back to signed matters for set 3, whose id of -1 is stored as 0xFFFFFFFF.
        EXPECT_EQ(static_cast<i32>(GetU32(b, at + 1024)), p->sets[s].id) << s;
        EXPECT_EQ(GetU32(b, at + 1028), p->sets[s].type) << s;
    }
    // Run 1: set 0's shade and haze tables, set 1's translucency table.
    const u8* t = b.data() + kTables;
    // The tables of a run follow each other without gaps: shade at 0, haze at 2048, translucency
    // at 2048 + 1024 = 3072.
    EXPECT_EQ(std::memcmp(t, p->sets[0].shadeTable, 2048), 0);
    EXPECT_EQ(std::memcmp(t + 2048, p->sets[0].hazeTable, 1024), 0);
    EXPECT_EQ(std::memcmp(t + 3072, p->sets[1].translucencyTable, 65536), 0);
    // Run 2: remap and floats of sets 0 and 1; run 3: those of set 2.
    for (int k = 0; k < 3; ++k) {
        // Sets 0, 1 and 2 each take 4352 bytes in set order, so one stride serves both runs.
        // Inside a part the remap comes first, then red, green, blue and alpha at 1024 bytes each,
        // which puts alpha at 256 + 3072.
        const u8* tail = t + kShadeRun + 4352 * static_cast<std::size_t>(k);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(tail[i], i) << k;
        f32 red[256];
        f32 alpha[256];
        // Copied out rather than read through a float pointer, because a position in a byte vector
        // need not be aligned for floats.
        std::memcpy(red, tail + 256, sizeof red);
        std::memcpy(alpha, tail + 256 + 3072, sizeof alpha);
        const GFXPaletteSet& set = p->sets[k];
        EXPECT_FLOAT_EQ(red[201], set.colors[201].red / 255.0f) << k;
        EXPECT_FLOAT_EQ(alpha[201], 1.0f) << k;
    }
    // The extra block and words, then the end word.
    const std::size_t extra = kTables + kTableBytes;
    // A flag of 1 says that the block and its two words follow. The block starts one byte later,
    // the words are at 1 + 1024 = 1025 and 1029, and the end word is at 1033.
    EXPECT_EQ(b[extra], 1);
    EXPECT_EQ(std::memcmp(b.data() + extra + 1, p->extraBlock, 1024), 0);
    EXPECT_EQ(GetU32(b, extra + 1025), 0xA1B2C3D4u);
    EXPECT_EQ(GetU32(b, extra + 1029), 42u);
    EXPECT_EQ(GetU32(b, extra + 1033), 0u);
}

TEST(GfxPalette, Pl98RoundTripKeepsEveryTable) {
    auto source = FullPalette();
    ASSERT_TRUE(source);
    const Bytes b = gfxpal::PaletteBytes(*source);
    // The stream needs a writable buffer, while b stays untouched as the reference for the final
    // comparison.
    Bytes copy = b;
    MemRWStream s(static_cast<u32>(copy.size()), copy.data());
    // The caller owns what Load returns, so it goes straight into a unique_ptr.
    std::unique_ptr<GFXPalette> p(GFXPalette::Load(&s));
    ASSERT_TRUE(p);
    // The reader consumes the whole file, including the end word after the extra words.
    EXPECT_EQ(s.GetPosition(), b.size());
    EXPECT_EQ(p->setCount, 4u);
    EXPECT_EQ(p->shadeShift, 2u);
    EXPECT_EQ(p->shadeLevels, 4u);
    EXPECT_EQ(p->hazeLevels, 2u);
    EXPECT_EQ(p->hazeColorIndex, 200u);
    for (int w = 0; w < 8; ++w) EXPECT_EQ(p->usableMask[w], source->usableMask[w]) << w;
    for (std::size_t k = 0; k < kSets; ++k) {
        EXPECT_EQ(std::memcmp(p->sets[k].colors, source->sets[k].colors, 1024), 0) << k;
        EXPECT_EQ(p->sets[k].id, source->sets[k].id) << k;
        EXPECT_EQ(p->sets[k].type, source->sets[k].type) << k;
    }
    const GFXPaletteSet& shaded = p->sets[0];
    ASSERT_NE(shaded.shadeTable, nullptr);
    EXPECT_EQ(shaded.shadeTable, p->tableBase);
    // The shade table is aligned to the size of one haze step, here 4 rows of 256 = 1024 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shaded.shadeTable) % (4 * 256), 0u);
    EXPECT_EQ(std::memcmp(shaded.shadeTable, source->sets[0].shadeTable, 2048), 0);
    EXPECT_EQ(std::memcmp(shaded.hazeTable, source->sets[0].hazeTable, 1024), 0);
    EXPECT_EQ(shaded.translucencyTable, nullptr);
    EXPECT_EQ(std::memcmp(p->sets[1].translucencyTable, source->sets[1].translucencyTable, 65536), 0);
    EXPECT_EQ(p->sets[1].shadeTable, nullptr);
    // The computed set: identity remap, colours over 255, alpha 1.
    const GFXPaletteSet& computed = p->sets[2];
    ASSERT_NE(computed.remap, nullptr);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(computed.remap[i], i);
        // The inner division is in integers, matching how the colour was made: entry 5 has red 2
        // and so 2 / 255.
        EXPECT_FLOAT_EQ(computed.red[i], (i / 2) / 255.0f);
        EXPECT_FLOAT_EQ(computed.green[i], 1 / 255.0f);
        EXPECT_FLOAT_EQ(computed.alpha[i], 1.0f);
    }
    // A set of another type has no tables at all.
    EXPECT_EQ(p->sets[3].remap, nullptr);
    EXPECT_EQ(p->sets[3].red, nullptr);
    EXPECT_EQ(p->sets[3].shadeTable, nullptr);
    ASSERT_NE(p->extraBlock, nullptr);
    EXPECT_EQ(std::memcmp(p->extraBlock, source->extraBlock, 1024), 0);
    EXPECT_EQ(p->extraWords[0], 0xA1B2C3D4u);
    EXPECT_EQ(p->extraWords[1], 42u);
    // Written again: the same bytes.
    EXPECT_EQ(gfxpal::PaletteBytes(*p), b);
}

TEST(GfxPalette, Pl98OfOneComputedSet) {
    // A fresh palette has no table block; its file still carries the 4352
    // bytes of its set, which the reader computes.
    GFXPalette fresh;
    GFXPaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) entries[i] = {static_cast<u8>(i), 0, 255, 17};
    fresh.SetEntries(entries);
    // The size counts what the set needs in a file, even though no tables have been allocated yet.
    EXPECT_EQ(fresh.TableBytes(), 4352u);
    Bytes b = gfxpal::PaletteBytes(fresh);
    ASSERT_EQ(b.size(), 52u + 1032 + 4352 + 1 + 4);
    EXPECT_EQ(b[52 + 1032 + 4352], 0);  // no extra block
    // Whatever the file holds for a computed set is replaced.
    for (std::size_t i = 52 + 1032; i < 52 + 1032 + 4352; ++i) b[i] = 0xCC;
    GFXPalette p;
    ASSERT_TRUE(ReadFrom(p, b));
    EXPECT_EQ(p.sets[0].id, 0);
    EXPECT_EQ(p.extraBlock, nullptr);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(p.sets[0].remap[i], i);
        EXPECT_FLOAT_EQ(p.sets[0].red[i], i / 255.0f);
        EXPECT_FLOAT_EQ(p.sets[0].blue[i], 1.0f);
        EXPECT_FLOAT_EQ(p.sets[0].alpha[i], 1.0f);  // not the flags
    }
    // The tag is not checked.
    b[0] = 'X';
    GFXPalette q;
    EXPECT_TRUE(ReadFrom(q, b));
}

TEST(GfxPalette, WriteRefusesWhatCannotBeRead) {
    struct Case {
        const char* what;
        std::function<void(GFXPalette&)> change;
    };
    const Case cases[] = {
        {"no sets", [](GFXPalette& p) { p.setCount = 0; }},
        {"17 sets", [](GFXPalette& p) { p.setCount = 17; }},
        {"shade shift 9", [](GFXPalette& p) { p.shadeShift = 9; }},
    };
    for (const Case& c : cases) {
        GFXPalette p;
        c.change(p);
        // Large enough for the biggest case: 17 computed sets would need 52 + 17 * (1032 + 4352) +
        // 5 = 91585 bytes. A failure must therefore come from the check of the fields and not from
        // lack of room.
        Bytes b(100000);
        MemRWStream s(static_cast<u32>(b.size()), b.data());
        EXPECT_FALSE(p.Write(&s)) << c.what;
        // The fields are checked before the first byte goes out, so a refused write leaves the
        // stream where it was.
        EXPECT_EQ(s.GetPosition(), 0u) << c.what;
    }
    // A stream that fills up fails the write.
    auto full = FullPalette();
    ASSERT_TRUE(full);
    // 2000 bytes end inside the colours of set 1, which run from 52 + 1032 = 1084 to 2108.
    Bytes small(2000);
    MemRWStream s(static_cast<u32>(small.size()), small.data());
    EXPECT_FALSE(full->Write(&s));
}

TEST(GfxPalette, MalformedFilesAreRefusedAndLeaveThePaletteAsItWas) {
    auto full = FullPalette();
    ASSERT_TRUE(full);
    const Bytes good = gfxpal::PaletteBytes(*full);
    ASSERT_EQ(good.size(), kFileBytes);
    const std::size_t extraAt = kTables + kTableBytes;
    // Both helpers return a closure that captures its arguments by value, because it runs later in
    // the loop, after the helper has returned.
    auto cut = [](std::size_t n) { return [n](Bytes& b) { b.resize(n); }; };
    auto word = [](std::size_t at, u32 v) { return [at, v](Bytes& b) { PutU32(b, at, v); }; };
    const Bytes riff = pal::BuildPalette(RiffRamp(256));
    struct Case {
        const char* what;
        const Bytes* base;
        std::function<void(Bytes&)> change;
    };
    // Some values are picked for 32-bit arithmetic: 0x80000000 sets times 1032 wraps to 0, as do
    // 0x10000000 haze levels times 4 rows of 256, so a size computed in 32 bits would look small.
    // Type 2 at offset 3144 gives set 2 a 65536-byte table that the file lacks. The cut at 70000
    // falls past the first run of 68608, inside the second. A data size of 3 cannot hold the
    // version and count.
    const Case cases[] = {
        {"no sets", &good, word(4, 0)},
        {"17 sets", &good, word(4, 17)},
        {"huge set count", &good, word(4, 0x80000000u)},
        {"shade shift 9", &good, word(8, 9)},
        {"shade shift 32", &good, word(8, 32)},
        {"haze levels beyond the data", &good, word(12, 0x10000000u)},
        {"a set type with tables beyond the data", &good, word(52 + 1032 * 2 + 1028, 2)},
        {"empty", &good, cut(0)},
        {"cut in the header", &good, cut(10)},
        {"cut in the mask", &good, cut(40)},
        {"cut in a set", &good, cut(52 + 1032 + 600)},
        {"cut in a set's type", &good, cut(52 + 1032 * 2 - 2)},
        {"cut in the tables", &good, cut(kTables + 70000)},
        {"cut before the extra flag", &good, cut(extraAt)},
        {"cut in the extra block", &good, cut(extraAt + 500)},
        {"cut in the extra words", &good, cut(extraAt + 1030)},
        {"cut in the end word", &good, cut(kFileBytes - 2)},
        {"RIFF form not PAL", &riff, [](Bytes& b) { std::memcpy(b.data() + 8, "WAVE", 4); }},
        {"RIFF data chunk below its header", &riff, word(16, 3)},
        {"RIFF cut in the entries", &riff, cut(24 + 4 * 100 + 2)},
        {"RIFF cut in the chunk header", &riff, cut(18)},
        {"RIFF excess beyond the data", &riff, word(16, 1028 + 400)},
    };
    for (const Case& c : cases) {
        // Each case damages a copy; the base files are shared by the whole table.
        Bytes b = *c.base;
        c.change(b);
        // Load gives nothing.
        {
            MemRWStream s(static_cast<u32>(b.size()), b.data());
            EXPECT_EQ(GFXPalette::Load(&s), nullptr) << c.what;
        }
        // Read leaves a palette as it was.
        GFXPalette p;
        // The palette is filled from a good file first, so a failed read has tables, ids and an
        // extra block that it could lose.
        ASSERT_TRUE(ReadFrom(p, gfxpal::PaletteBytes(*full)));
        const u32 stamp = p.changeStamp;
        // Comparing the address as well as the contents shows that a failed read neither frees nor
        // replaces the block. New tables have to be put together elsewhere and taken over only
        // after the whole file has been accepted.
        u8* const block = p.tableBlock;
        EXPECT_FALSE(ReadFrom(p, b)) << c.what;
        EXPECT_EQ(p.changeStamp, stamp) << c.what;
        EXPECT_EQ(p.tableBlock, block) << c.what;
        EXPECT_EQ(p.setCount, 4u) << c.what;
        EXPECT_EQ(p.shadeShift, 2u) << c.what;
        EXPECT_EQ(p.sets[0].id, 7) << c.what;
        EXPECT_EQ(p.sets[0].colors[33].blue, 255 - 33) << c.what;
        EXPECT_EQ(gfxpal::PaletteBytes(p), good) << c.what;
    }
}

TEST(GfxPalette, MovingHandsTheTablesOver) {
    auto full = FullPalette();
    ASSERT_TRUE(full);
    const Bytes b = gfxpal::PaletteBytes(*full);
    // The move empties the object that full points to, but the unique_ptr still owns it, so its
    // fields may be inspected afterwards.
    GFXPalette moved(std::move(*full));
    // The source must let go of both blocks, otherwise two palettes would own the same memory. Its
    // sets' table pointers go too, since they point into the table block.
    EXPECT_EQ(full->tableBlock, nullptr);
    EXPECT_EQ(full->extraBlock, nullptr);
    EXPECT_EQ(full->sets[0].shadeTable, nullptr);
    EXPECT_EQ(gfxpal::PaletteBytes(moved), b);
    GFXPalette other;
    // Move assignment has to take over the blocks just as the constructor does, here into a
    // palette that already exists.
    other = std::move(moved);
    EXPECT_EQ(moved.tableBlock, nullptr);
    EXPECT_EQ(gfxpal::PaletteBytes(other), b);
}

// Whether a palette bank shades as the palette read from a file does: the
// same palette read again does, also with colours of its own and sets
// beyond the file's; a bank without the tables (made from the 2D palette),
// with one table byte changed, other levels or fewer sets does not.
TEST(GfxPalette, ShadesAsComparesTheTablesOfTheOthersSets) {
    auto file = FullPalette();
    ASSERT_TRUE(file);
    const Bytes bytes = gfxpal::PaletteBytes(*file);
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*change)(GFXPalette& bank);
        bool shades;
    };
    // The changed bytes sit in different places: shade byte 700 is row 2, column 188, and
    // translucency byte 65535 is the very last one, which a comparison stopping short would miss.
    const Case cases[] = {
        {"the same file", [](GFXPalette&) {}, true},
        {"other colours, a set of its own past the file's",
         [](GFXPalette& bank) {
             bank.sets[0].colors[5] = {1, 2, 3, 4};
             bank.sets[4] = GFXPaletteSet{};
             bank.sets[4].type = 7;
             bank.setCount = 5;
         },
         true},
        {"no tables", [](GFXPalette& bank) { bank = GFXPalette(); }, false},
        {"one shade byte", [](GFXPalette& bank) { ++bank.sets[0].shadeTable[700]; }, false},
        {"one haze byte", [](GFXPalette& bank) { ++bank.sets[0].hazeTable[3]; }, false},
        {"one translucency byte", [](GFXPalette& bank) { ++bank.sets[1].translucencyTable[65535]; }, false},
        {"fewer sets", [](GFXPalette& bank) { bank.setCount = 3; }, false},
        {"another set type", [](GFXPalette& bank) { bank.sets[2].type = 5; }, false},
        {"other haze levels", [](GFXPalette& bank) { bank.hazeLevels = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GFXPalette bank;
        ASSERT_TRUE(ReadFrom(bank, bytes));
        c.change(bank);
        // The direction matters: the sets of the argument decide what is compared, so the bank may
        // have more sets than the file but not fewer.
        EXPECT_EQ(bank.ShadesAs(*file), c.shades);
    }
}

// ---- the table tool ----------------------------------------------------------------------

TEST(GfxPaletteTool, ShadeHazeAndTranslucencyTables) {
    gfxpal::TableOptions options;
    options.shadeShift = 3;
    options.hazeLevels = 3;
    options.hazeColorIndex = 128;
    auto p = gfxpal::BuildPalette(Ramp(), options);
    ASSERT_TRUE(p);
    const u32 levels = 8;
    const GFXPaletteSet& shaded = p->sets[0];
    const GFXPaletteEntry haze = shaded.colors[128];
    // The ramp has no true black, since entry 0 is (0, 0, 255). The expected index therefore comes
    // from the palette's own matcher, which applies the same mask as the tables.
    const i32 black = p->GetNearestColor(0, 0, 0);
    const i32 hazeIndex = p->GetNearestColor(haze.red, haze.green, haze.blue);
    EXPECT_EQ(hazeIndex, 128);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shaded.shadeTable) % (levels * 256), 0u);
    for (int c = 0; c < 256; ++c) {
        // Entries outside this range cannot map to themselves in general, because the matcher
        // passes over masked entries other than 0. The identity checks are limited to usable ones.
        const bool usable = c >= 10 && c <= 245;
        // No haze: row 0 is black, the last row the colour itself.
        EXPECT_EQ(shaded.shadeTable[c], black) << c;
        if (usable) {
            EXPECT_EQ(shaded.shadeTable[(levels - 1) * 256 + c], c) << c;
        }
        // Full haze: every shade is the haze colour.
        for (u32 r = 0; r < levels; ++r) EXPECT_EQ(shaded.shadeTable[(2 * levels + r) * 256 + c], hazeIndex);
        // Half haze at full brightness: the colour halfway to the haze colour.
        const GFXPaletteEntry& e = shaded.colors[c];
        // Dividing by 2.0f keeps the half and adding 0.5 before truncating rounds it up: 7 and 10
        // give 8.5 and then 9.
        const auto mid = [](u8 a, u8 b) { return static_cast<i32>((a + b) / 2.0f + 0.5f); };
        // Step 1, shade row 7: row 15 of the table.
        EXPECT_EQ(shaded.shadeTable[(levels + levels - 1) * 256 + c],
                  p->GetNearestColor(mid(e.red, haze.red), mid(e.green, haze.green), mid(e.blue, haze.blue)))
            << c;
        // Haze table: row 0 the colour, the last row the haze colour.
        if (usable) {
            EXPECT_EQ(shaded.hazeTable[c], c) << c;
        }
        // The haze table has one row for each shade level, 8 here, and no separate haze steps.
        EXPECT_EQ(shaded.hazeTable[(levels - 1) * 256 + c], hazeIndex) << c;
        // The full-brightness colour of a shaded set comes from its table.
        EXPECT_EQ(p->FullBrightIndex(shaded, static_cast<u8>(c)), shaded.shadeTable[(levels - 1) * 256 + c]);
    }
    // Half brightness, one colour worked out: entry 200 is (200, 1400 mod 256 = 120, 55).
    EXPECT_EQ(shaded.colors[200].green, 120);
    // Row r scales a colour by r / 7, so that row 7 is the colour itself; row 4 is the nearest to
    // half. That makes the target (114, 69, 31), from 114.3, 68.6 and 31.4 after rounding.
    EXPECT_EQ(shaded.shadeTable[(levels / 2) * 256 + 200],
              p->GetNearestColor(static_cast<i32>(200 * 4 / 7.0f + 0.5f), static_cast<i32>(120 * 4 / 7.0f + 0.5f),
                                 static_cast<i32>(55 * 4 / 7.0f + 0.5f)));

    const GFXPaletteSet& blend = p->sets[1];
    EXPECT_EQ(p->setCount, 2u);
    EXPECT_EQ(blend.type, 2u);
    EXPECT_EQ(blend.id, 1);
    EXPECT_EQ(blend.shadeTable, nullptr);
    // A set without a shade table: the full-brightness colour is the index.
    EXPECT_EQ(p->FullBrightIndex(blend, 77), 77);
    for (int s = 0; s < 256; ++s) {
        if (s >= 10 && s <= 245) {
            // The source index is the high byte and the destination the low one. A colour blended
            // with itself averages to exactly itself, so a usable entry must come back unchanged.
            EXPECT_EQ(blend.translucencyTable[s << 8 | s], s) << s;
        }
        // Steps of 17 keep the pairs down to 256 * 16 while still reaching both ends, since 15 *
        // 17 = 255.
        for (int d = 0; d < 256; d += 17) {
            const GFXPaletteEntry& a = blend.colors[s];
            const GFXPaletteEntry& b = blend.colors[d];
            ASSERT_EQ(blend.translucencyTable[s << 8 | d],
                      p->GetNearestColor((a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2))
                << s << " over " << d;
        }
    }
}

TEST(GfxPaletteTool, RefusesOptionsThatCannotBeStored) {
    gfxpal::TableOptions options;
    options.shadeShift = 9;
    EXPECT_EQ(gfxpal::BuildPalette(Ramp(), options), nullptr);
    // Resetting to the defaults leaves a single bad option in each attempt, so one refusal cannot
    // hide another.
    options = gfxpal::TableOptions();
    options.hazeColorIndex = 256;
    EXPECT_EQ(gfxpal::BuildPalette(Ramp(), options), nullptr);
    options = gfxpal::TableOptions();
    options.translucentType = 3;
    EXPECT_EQ(gfxpal::BuildPalette(Ramp(), options), nullptr);
    // The type that was just refused is still set. With translucency off it no longer matters, and
    // the result has the shaded set alone.
    options.translucent = false;
    auto p = gfxpal::BuildPalette(Ramp(), options);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->setCount, 1u);
}

// ---- the library pairing ------------------------------------------------------------------

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv_gfxpal_XXXXXX").string();
        // mkdtemp replaces the trailing X characters in the string's own buffer, so pattern holds
        // the real directory name afterwards. On failure root_ stays empty and the destructor has
        // nothing to remove.
        if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    }
    ~Scratch() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    // A copy would remove the same directory a second time, possibly while the other object is
    // still using it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string Path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

// Checks that both halves hold the same 256 colours and that the library's 16-bit table matches
// them. A failed ASSERT leaves this helper but not the calling test, so the test carries on.
void ExpectHalvesEqual(const GS3DPalette& p, const char* what) {
    for (int i = 0; i < 256; ++i) {
        const GSPaletteEntry& a = p.library.entries[i];
        const GFXPaletteEntry& b = p.graphics.sets[0].colors[i];
        ASSERT_EQ(a.red, b.red) << what << " " << i;
        ASSERT_EQ(a.green, b.green) << what << " " << i;
        ASSERT_EQ(a.blue, b.blue) << what << " " << i;
        ASSERT_EQ(a.flags, b.flags) << what << " " << i;
        ASSERT_EQ(p.library.Table16()[i], ToRGB555(a.red, a.green, a.blue)) << what << " " << i;
    }
}

TEST(GS3DPalette, ConstructAndCopyKeepBothHalvesEqual) {
    const GSPaletteEntry three[3] = {{1, 2, 3, 0}, {40, 50, 60, 0}, {70, 80, 90, 4}};
    // The second argument is the first index to fill and the third the number of entries: the
    // three colours land in 10 to 12, and the others stay 0.
    GS3DPalette p(three, 10, 3);
    EXPECT_EQ(p.graphics.sets[0].colors[11].green, 50);
    EXPECT_EQ(p.graphics.sets[0].colors[9].green, 0);
    ExpectHalvesEqual(p, "constructed");

    GSPalette other;
    // A 5-5-5 colour keeps the top five bits of a channel, so values below 8 become 0. Greys 1 to
    // 7 thus turn black, while grey 8 becomes 1 in each channel and is left alone.
    for (int i = 0; i < 256; ++i) other.entries[i] = {static_cast<u8>(i), static_cast<u8>(i), static_cast<u8>(i), 0};
    other.entries[200] = {7, 7, 7, 0};
    other.entries[201] = {0, 3, 8, 0};
    const u32 stamp = p.graphics.changeStamp;
    // The argument is passed by pointer and modified: the correction for black entries is written
    // back into other as well as into p.
    p.CopyFrom(&other);
    // Entry 0 stays black; other entries black in 5-5-5 get red 8, in the
    // other palette too.
    EXPECT_EQ(other.entries[0].red, 0);
    EXPECT_EQ(other.entries[1].red, 8);
    EXPECT_EQ(other.entries[7].red, 8);
    EXPECT_EQ(other.entries[8].red, 8);
    EXPECT_EQ(other.entries[200].red, 8);
    EXPECT_EQ(other.entries[201].red, 0);  // blue is 8: not black
    EXPECT_EQ(p.graphics.sets[0].colors[1].red, 8);
    // The correction touches red alone; green keeps its original 1.
    EXPECT_EQ(p.graphics.sets[0].colors[1].green, 1);
    EXPECT_GT(p.graphics.changeStamp, stamp);
    ExpectHalvesEqual(p, "copied");
    // A null source is accepted. Only the agreement of the two halves is checked here, not which
    // colours they hold.
    p.CopyFrom(nullptr);
    ExpectHalvesEqual(p, "copied from null");
}

TEST(GS3DPalette, LoadsEitherFormIntoBothHalves) {
    Scratch dir;
    auto full = FullPalette();
    ASSERT_TRUE(full);
    ASSERT_TRUE(gfxpal::WritePaletteFile(dir.Path("shaded.ppl"), *full));
    ASSERT_TRUE(pal::WritePalette(dir.Path("plain.pal"), RiffRamp(256)));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is loaded. Its 20 bytes are shorter than the fixed part of either form.
    std::ofstream(dir.Path("junk.pal"), std::ios::binary) << "not a palette at all";
    struct Case {
        const char* file;
        bool loads;
        u8 red33;
    };
    // Both colour ramps use the index as red, so entry 33 has red 33 whichever form was loaded; a
    // failed load leaves it at 0.
    const Case cases[] = {
        {"shaded.ppl", true, 33},
        {"plain.pal", true, 33},
        {"junk.pal", false, 0},
        {"absent.pal", false, 0},
    };
    for (const Case& c : cases) {
        // A null pointer with a count of 0 gives a palette without initial colours.
        GS3DPalette p(nullptr, 0, 0);
        EXPECT_EQ(p.Load(dir.Path(c.file).c_str()), c.loads) << c.file;
        EXPECT_EQ(p.library.entries[33].red, c.red33) << c.file;
        // Runs after failed loads too: the halves have to agree even when nothing was loaded.
        ExpectHalvesEqual(p, c.file);
    }
}

}  // namespace
