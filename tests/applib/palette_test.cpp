// Library palettes: the RGB555 table and its placement, nearest-colour search,
// RIFF palette files (accepted and refused), system colours.
#include "applib/palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/gsfile.h"
#include "base/lasterror.h"
#include "applib/failreport.h"
#include "gsv/gsv_writer.h"
#include "palette/pal_writer.h"
#include "applib/report_log.h"
#include "support/tempdir.h"

namespace {

// ---- fixtures ------------------------------------------------------------------------

using kvtest::ReportLog;

// Makes n colours that can be told apart by index. The casts keep the low eight bits: entry 15 is
// red 15, green 240, blue 105, flags 5, while at entry 40 blue is 280 - 256 = 24. From entry 256
// on red starts again at 0, so a ramp of 300 repeats its first red values.
std::vector<pal::Colour> Ramp(int n) {
    std::vector<pal::Colour> colours;
    for (int i = 0; i < n; ++i)
        colours.push_back({static_cast<u8>(i), static_cast<u8>(255 - i), static_cast<u8>(i * 7), static_cast<u8>(i & 5)});
    return colours;
}

// The table has to start on a multiple of 512 and its 512 bytes have to lie wholly inside this
// object's tableReserve. The last comparison checks the end as well as the start, so an aligned
// table that runs out of the reserve fails too.
bool IsPlaced(const GSPalette& p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p.Table16());
    const auto begin = reinterpret_cast<std::uintptr_t>(p.tableReserve);
    return at % 512 == 0 && at >= begin && at + 512 <= begin + sizeof p.tableReserve;
}

// ---- the RGB555 table ------------------------------------------------------------------

TEST(Palette, Rgb555Values) {
    // Each channel keeps its top five bits, with red in bits 10 to 14, green in 5 to 9 and blue in
    // 0 to 4. So 8 becomes 1 in each field, 0x0400 + 0x0020 + 0x0001 = 0x0421, and 7 is lost
    // altogether.
    EXPECT_EQ(ToRGB555(255, 255, 255), 0x7FFF);
    EXPECT_EQ(ToRGB555(8, 8, 8), 0x0421);
    EXPECT_EQ(ToRGB555(7, 7, 7), 0x0000);
    EXPECT_EQ(ToRGB555(0xF8, 0, 0), 0x7C00);
    EXPECT_EQ(ToRGB555(0, 0xF8, 0), 0x03E0);
    EXPECT_EQ(ToRGB555(0, 0, 0xF8), 0x001F);
}

TEST(Palette, TableIsPlacedOnA512ByteBoundaryInEveryObject) {
    GSPaletteEntry colours[3] = {{255, 255, 255, 0}, {8, 8, 8, 0}, {1, 2, 3, 4}};
    // Objects at many addresses: the table always lands inside its own object.
    std::vector<std::unique_ptr<GSPalette>> palettes;
    // The vector keeps the earlier palettes alive, so each new one gets another address. The start
    // index moves along with i: for i = 4 the three colours go to entries 4, 5 and 6, and the
    // table must show white at 4.
    for (int i = 0; i < 16; ++i) {
        palettes.push_back(std::make_unique<GSPalette>(colours, i, 3));
        ASSERT_TRUE(IsPlaced(*palettes.back()));
        EXPECT_EQ(palettes.back()->Table16()[i], 0x7FFF);
        EXPECT_EQ(palettes.back()->Table16()[i + 1], 0x0421);
        EXPECT_EQ(palettes.back()->entries[i + 2].flags, 4);
    }
    GSPalette onStack;
    EXPECT_TRUE(IsPlaced(onStack));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(onStack.Table16()[i], 0);  // no file: all zero
    EXPECT_TRUE(IsPlaced(ProgramPalette()));
    // Each call has to return the same object, not a fresh palette.
    EXPECT_EQ(&ProgramPalette(), &ProgramPalette());
}

TEST(Palette, CopiesHaveTheirOwnValidTable) {
    GSPaletteEntry colours[256];
    // Green wraps at 256, so entry 200 is red 200, green 600 - 512 = 88 and blue 55.
    for (int i = 0; i < 256; ++i) colours[i] = {static_cast<u8>(i), static_cast<u8>(i * 3), static_cast<u8>(255 - i), 9};
    GSPalette original(colours, 0, 256);
    auto copy = std::make_unique<GSPalette>(original);
    EXPECT_TRUE(IsPlaced(*copy));
    // The table's place depends on the object's own address, so a copy has to find its place anew.
    // Taking over the original's pointer would leave the copy reading a table that belongs to
    // another object.
    EXPECT_NE(copy->Table16(), original.Table16());
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(copy->Table16()[i], ToRGB555(colours[i].red, colours[i].green, colours[i].blue));
        ASSERT_EQ(copy->entries[i].flags, 9);
    }
    GSPalette other;
    // Copy fills a palette that already exists, unlike the copy constructor above, and has to
    // bring the 16-bit table along with the entries. Entry 200 is 25, 11 and 6 in five-bit steps,
    // which makes 0x6566.
    other.Copy(original);
    EXPECT_EQ(other.Table16()[200], original.Table16()[200]);
    EXPECT_TRUE(other.Equals(original));
}

TEST(Palette, EntriesConstructorRange) {
    GSPaletteEntry colours[4] = {{10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}, {40, 0, 0, 0}};
    // The second argument is the first entry to write and the third the number of colours: 100 and
    // 2 write entries 100 and 101, and the neighbours 99 and 102 stay zero.
    GSPalette some(colours, 100, 2);
    EXPECT_EQ(some.entries[99].red, 0);
    EXPECT_EQ(some.entries[100].red, 10);
    EXPECT_EQ(some.entries[101].red, 20);
    EXPECT_EQ(some.entries[102].red, 0);
    GSPalette none(colours, 0, 0);
    EXPECT_EQ(none.entries[0].red, 0);
    // 254 + 4 would reach entry 257. Only the colours 10 and 20 find a place; 30 and 40 are
    // dropped instead of being written behind the array.
    GSPalette tail(colours, 254, 4);  // only the entries that exist are written
    EXPECT_EQ(tail.entries[254].red, 10);
    EXPECT_EQ(tail.entries[255].red, 20);
}

// ---- nearest colour ---------------------------------------------------------------------

TEST(Palette, FindNearestWeightingAndTies) {
    // A white background keeps the entries a case does not name far from its dark colour, so that
    // only the named ones can win.
    GSPalette p;
    for (auto& e : p.entries) e = {255, 255, 255, 0};
    struct Case {
        const char* what;
        std::vector<std::pair<int, GSPaletteEntry>> set;
        u8 colour[3];
        // The search covers count entries from first on: 10 and 236 mean entries 10 to 245, which
        // leaves out the exact match at 5. A count of zero or less gives index 0, not first, and
        // 250 with 100 stops at entry 255.
        i32 first, count;
        i32 expected;
    };
    const Case cases[] = {
        // 5 x 1.18 truncates to 5, 5 x 0.75 to 3: 25 + 9 + 9 = 43 against
        // both entries: the lower index wins.
        {"weighted tie", {{3, {0, 0, 0, 0}}, {7, {10, 0, 0, 0}}}, {5, 5, 5}, 0, 256, 3},
        {"weighted tie, other order", {{3, {10, 0, 0, 0}}, {7, {0, 0, 0, 0}}}, {5, 5, 5}, 0, 256, 3},
        {"same colour twice", {{40, {9, 9, 9, 1}}, {41, {9, 9, 9, 2}}}, {9, 9, 9}, 0, 256, 40},
        // Red weighs more: 20 of red (23^2 = 529) is farther than 22 of green
        // (16^2 = 256), though 400 < 484 unweighted.
        {"red weighs more", {{5, {20, 0, 0, 0}}, {6, {0, 22, 0, 0}}}, {0, 0, 0}, 0, 256, 6},
        // Negative differences truncate toward zero: -1 x 1.18 gives -1 (not
        // -2), so entry 5 ties with entry 6 (2 x 0.75 gives 1) and wins.
        {"truncation toward zero", {{5, {3, 2, 2, 0}}, {6, {2, 0, 2, 0}}}, {2, 2, 2}, 0, 256, 5},
        {"range excludes the best", {{5, {0, 0, 0, 0}}, {20, {4, 4, 4, 0}}}, {0, 0, 0}, 10, 236, 20},
        {"count 0", {{5, {0, 0, 0, 0}}}, {0, 0, 0}, 5, 0, 0},
        {"negative count", {{5, {0, 0, 0, 0}}}, {0, 0, 0}, 5, -3, 0},
        {"range past the end", {{255, {0, 0, 0, 0}}}, {0, 0, 0}, 250, 100, 255},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so entries set by an earlier case cannot win here.
        // The colours are written straight into entries, so the search has to work from those.
        GSPalette q(p);
        for (const auto& [index, entry] : c.set) q.entries[index] = entry;
        EXPECT_EQ(q.FindNearest(c.colour, c.first, c.count), c.expected) << c.what;
    }
}

TEST(Palette, EqualsIgnoresFlags) {
    GSPalette a, b;
    a.entries[17] = {1, 2, 3, 0};
    b.entries[17] = {1, 2, 3, 4};
    EXPECT_TRUE(a.Equals(b));
    // A difference of one in a single channel is enough, and the last entry shows that the
    // comparison runs to the end of the palette.
    b.entries[255].blue = 1;
    EXPECT_FALSE(a.Equals(b));
}

// ---- RIFF files -----------------------------------------------------------------------------

TEST(Palette, RiffFilesAcceptedAndRefused) {
    TempDir dir;
    struct Case {
        const char* what;
        pal::Faults faults;
        int colours;
        bool accepted;
        // Kept apart from accepted because a refused file can still have changed the palette.
        // Cutting the file at 24 + 4 * 2 + 1 = 33 bytes leaves the header, two whole entries and
        // one byte of a third, which must not be stored, so the value is 2.
        int entriesRead;  // entries that hold the file's colours afterwards
    };
    // Starts from faultless defaults and lets the caller change one field, so each refused file
    // has a single reason to be refused.
    auto faults = [](auto set) {
        pal::Faults f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"good", {}, 3, true, 3},
        {"whole palette", {}, 256, true, 256},
        {"more than 256 entries", {}, 300, true, 256},
        {"no entries", {}, 0, true, 0},
        {"not RIFF", faults([](pal::Faults& f) { f.riff = "RIFX"; }), 3, false, 0},
        {"RIFF size 0", faults([](pal::Faults& f) { f.zeroRiffSize = true; }), 3, false, 0},
        {"not PAL", faults([](pal::Faults& f) { f.form = "WAVE"; }), 3, false, 0},
        {"not data", faults([](pal::Faults& f) { f.chunk = "plth"; }), 3, false, 0},
        {"chunk size 0", faults([](pal::Faults& f) { f.zeroChunkSize = true; }), 3, false, 0},
        {"version 0x301", faults([](pal::Faults& f) { f.version = 0x301; }), 3, false, 0},
        {"version 0x200", faults([](pal::Faults& f) { f.version = 0x200; }), 3, false, 0},
        {"short header", faults([](pal::Faults& f) { f.truncate = 21; }), 3, false, 0},
        // The count promises more than the file holds: what was read stays,
        // and the load fails.
        {"entries cut short", faults([](pal::Faults& f) { f.truncate = 24 + 4 * 2 + 1; }), 5, false, 2},
        {"count above the entries", faults([](pal::Faults& f) { f.count = 6; }), 4, false, 4},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Host("test.pal");
        const std::vector<pal::Colour> colours = Ramp(c.colours);
        ASSERT_TRUE(pal::WritePalette(path, colours, c.faults)) << c.what;
        // The log is made anew for each case, as the checks below expect either no text or exactly
        // one.
        ReportLog reports;
        // Without this reset the 2 left by one refused file would hide a later refusal that fails
        // to set the error itself.
        SetLastErr(0);
        GSPalette p;
        // The marker value shows which entries the load wrote: those from entriesRead on must
        // still hold 1 in all four fields, even after an accepted file.
        for (auto& e : p.entries) e = {1, 1, 1, 1};
        EXPECT_EQ(p.Load(path.c_str()), c.accepted) << c.what;
        for (int i = 0; i < 256; ++i) {
            const GSPaletteEntry want = i < c.entriesRead
                                            ? GSPaletteEntry{colours[i].red, colours[i].green, colours[i].blue, colours[i].flags}
                                            : GSPaletteEntry{1, 1, 1, 1};
            ASSERT_EQ(p.entries[i].red, want.red) << c.what << " entry " << i;
            ASSERT_EQ(p.entries[i].green, want.green) << c.what << " entry " << i;
            ASSERT_EQ(p.entries[i].blue, want.blue) << c.what << " entry " << i;
            ASSERT_EQ(p.entries[i].flags, want.flags) << c.what << " entry " << i;
        }
        if (c.accepted) {
            EXPECT_EQ(GetLastErr(), 0) << c.what;
            EXPECT_TRUE(ReportLog::Texts().empty()) << c.what;
            // The load has to rebuild the table as well as the entries. Entry 0 of the ramp is red
            // 0, green 255, blue 0, so the table must show 0x03E0.
            EXPECT_EQ(p.Table16()[0], c.entriesRead > 0 ? ToRGB555(colours[0].red, colours[0].green, colours[0].blue)
                                                        : ToRGB555(1, 1, 1))
                << c.what;
        } else {
            EXPECT_EQ(GetLastErr(), 2) << c.what;
            ASSERT_EQ(ReportLog::Texts().size(), 1u) << c.what;
            EXPECT_EQ(ReportLog::Texts()[0], "\"" + path + "\" is not a Microsoft palette file") << c.what;
        }
    }
}

TEST(Palette, MissingFileFailsSilently) {
    TempDir dir;
    ReportLog reports;
    // 77 is a value the load itself has no reason to set. A missing file must leave it alone and
    // report nothing, whereas a file with wrong contents sets 2 and reports once.
    SetLastErr(77);
    GSPalette p;
    EXPECT_FALSE(p.Load(dir.Host("absent.pal").c_str()));
    EXPECT_EQ(GetLastErr(), 77);
    EXPECT_TRUE(ReportLog::Texts().empty());
    GSPalette q(dir.Host("absent.pal").c_str());  // construction cannot fail
    EXPECT_TRUE(IsPlaced(q));
}

TEST(Palette, LoadsThroughTheLibraryFilesFromAVolumeMember) {
    TempDir dir;
    std::vector<pal::Colour> colours = Ramp(16);
    std::vector<gsv::Member> members = {{"SCREEN.PAL", pal::BuildPalette(colours)}};
    std::string error;
    const std::string volume = dir.Host("screens.gsv");
    ASSERT_TRUE(gsv::WriteVolume(volume, members, &error)) << error;
    // The bar separates the volume's path from the member's name. The member was stored as
    // SCREEN.PAL, so the name has to be found whatever its case.
    GSPalette p((volume + "|Screen.pal").c_str());
    EXPECT_EQ(p.entries[15].red, 15);
    EXPECT_EQ(p.entries[15].green, 240);
    EXPECT_EQ(p.Table16()[15], ToRGB555(15, 240, 105));
    // The member holds 16 colours, 0 to 15; the entries behind them keep the zero of a new
    // palette.
    EXPECT_EQ(p.entries[16].red, 0);
}

// ---- system colours ------------------------------------------------------------------------

TEST(Palette, SystemColoursFillTheStaticEntries) {
    GSPalette p;
    // The 7 in each field marks what SetSystemColors leaves alone, and shows that it clears the
    // flags of the entries it does write.
    for (auto& e : p.entries) e = {7, 7, 7, 7};
    p.SetSystemColors();
    struct Want {
        int index;
        u8 red, green, blue;
    };
    // The twenty static colours of the system palette; entries 8, 9 and 246
    // take shadow, light and highlight.
    const Want wants[] = {
        {0, 0, 0, 0},        {1, 128, 0, 0},      {7, 192, 192, 192},  {8, 128, 128, 128},
        {9, 192, 192, 192},  {246, 255, 255, 255}, {247, 160, 160, 164}, {248, 128, 128, 128},
        {249, 255, 0, 0},    {254, 0, 255, 255},  {255, 255, 255, 255},
    };
    for (const Want& w : wants) {
        EXPECT_EQ(p.entries[w.index].red, w.red) << w.index;
        EXPECT_EQ(p.entries[w.index].green, w.green) << w.index;
        EXPECT_EQ(p.entries[w.index].blue, w.blue) << w.index;
        EXPECT_EQ(p.entries[w.index].flags, 0) << w.index;
    }
    for (int i = 10; i < 246; ++i) ASSERT_EQ(p.entries[i].red, 7) << i;  // the rest stays
    // With no file name there is nothing to load, so only the system colours are set. Entry 10 is
    // then 0, where p still has its marker 7.
    GSPalette withFlag(nullptr, true);  // the constructor's flag does the same on a zero palette
    for (int i : {0, 1, 8, 9, 246, 247, 255}) {
        EXPECT_EQ(withFlag.entries[i].red, p.entries[i].red) << i;
        EXPECT_EQ(withFlag.entries[i].green, p.entries[i].green) << i;
        EXPECT_EQ(withFlag.entries[i].blue, p.entries[i].blue) << i;
    }
    EXPECT_EQ(withFlag.entries[10].red, 0);
}

}  // namespace
