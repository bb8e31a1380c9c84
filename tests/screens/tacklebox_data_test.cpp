// The tackle box's sample files: the lure table the page reads agrees with
// the fishing library's catalogue (names, colours, options and the picture
// numbering the lure ids use), the rod table names every rod and line, and
// every member of the volume is built.
#include <set>

#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"
#include "tacklebox_fixture.h"

namespace {

using tackletest::TackleBoxFixture;
using fishing::LureCatalog;

// The table tests turn the strings mkdata supplies into a table file in the fixture's temporary
// directory, load it as the pages' text, and compare what is read back with the fishing library's
// own arrays and functions. The fixture's TearDown unloads both text bases, so each test starts
// without the other's table.
class TackleBoxDataTest : public TackleBoxFixture {
protected:
    // A failed ASSERT here returns from this helper only; the calling test runs on, so the callers
    // assert sizes and ids before they index or read.
    void Load(const char* name, u32 base, const std::vector<std::string>& texts) {
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(gst::BuildTable(texts, &bytes, &error)) << error;
        const std::string path = dir.MakeFile(name, bytes);
        ASSERT_NE(LoadText(base, path.c_str(), 0), nullptr);
    }
};

TEST_F(TackleBoxDataTest, TheLureTableAgreesWithTheCatalogue) {
    Load("LureSelect.gst", kLureTextBase, mkdata::LureSelectTexts());
    LureCatalogue c;
    ReadLureCatalogue(c, kLureTextBase);
    ASSERT_EQ(c.models.size(), static_cast<std::size_t>(fishing::kLureModelCount));
    for (i32 m = 0; m < fishing::kLureModelCount; ++m) {
        SCOPED_TRACE(m);
        const LureCatalogueEntry& e = c.models[static_cast<std::size_t>(m)];
        // No model may come before the first one recorded for its family. With the later check
        // that familyFirst[f] itself belongs to family f, this pins families 1 to 5 to their
        // lowest model.
        EXPECT_EQ(c.familyFirst[fishing::GetLureFamily(m)] <= m, true);
        EXPECT_EQ(e.name, LureCatalog::kModelLabels[m]);
        ASSERT_EQ(e.colourCount, LureCatalog::kColourCounts[m]);
        for (i32 k = 0; k < e.colourCount; ++k) EXPECT_EQ(e.colours[k], LureCatalog::kColourNames[m][k]);
        EXPECT_EQ(e.firstPicture, LureCatalog::kLureIdBases[m]);
        EXPECT_EQ((e.flags & kModelRattle) != 0, fishing::LureModelInList(LureCatalog::kRattleModels, m));
        EXPECT_EQ((e.flags & kModelSize) != 0, fishing::LureModelInList(LureCatalog::kSizeModels, m));
        EXPECT_EQ((e.flags & kModelTrailer) != 0, fishing::LureModelInList(LureCatalog::kTrailerModels, m));
        // Rigs count from 1 but their flag bits from 0: rig 1 is bit kModelRigShift, rig 6 is
        // kModelRigShift + 5.
        for (i32 rig = 1; rig <= 6; ++rig)
            EXPECT_EQ((e.flags & (1 << (kModelRigShift + rig - 1))) != 0, fishing::LureRigAllowed(m, rig)) << rig;
    }
    for (i32 f = 1; f < 6; ++f) EXPECT_EQ(fishing::GetLureFamily(c.familyFirst[f]), f);
    for (i32 r = 0; r < 6; ++r) EXPECT_EQ(c.rigNames[r], LureCatalog::kRigLabels[r]);
    ASSERT_EQ(c.trailers.size(), 10u);
    // Entry 0 has no counterpart in the library's trailer arrays, so library trailer t is entry t
    // + 1. The trailers' colour counts follow the models' in the same array.
    for (i32 t = 0; t < fishing::kTrailerCount; ++t) {
        const LureCatalogueEntry& e = c.trailers[static_cast<std::size_t>(t + 1)];
        EXPECT_EQ(e.name, LureCatalog::kTrailerLabels[t]);
        EXPECT_EQ(e.firstPicture, LureCatalog::kTrailerIdBases[t]);
        EXPECT_EQ(e.colourCount, LureCatalog::kColourCounts[fishing::kLureModelCount + t]);
    }
}

TEST_F(TackleBoxDataTest, TheRodTableNamesEveryRodAndLine) {
    Load("RodSelect.gst", kRodTextBase, mkdata::RodSelectTexts());
    for (i32 type = 0; type < 3; ++type) {
        const u32 names = FindTextGroup(kRodTextBase, '#', type + 1);
        ASSERT_NE(names, 0u);
        EXPECT_EQ(static_cast<i32>(GetTextGroupSize(names)), RodCountOfType(type)) << type;
        for (i32 slot = 0; slot < 4; ++slot) {
            // Line groups are numbered from 1, four to a type: type 1, slot 2 is group 7, and type
            // 2, slot 3 is group 12.
            const u32 lines = FindTextGroup(kRodTextBase, '!', type * 4 + slot + 1);
            ASSERT_NE(lines, 0u);
            // A slot past the type's last rod gets -1, which stops the count below before
            // RodLineIndex is called. Its group must still exist, but with no lines.
            const i32 rod = slot < RodCountOfType(type) ? FirstRodOfType(type) + slot : -1;
            i32 expected = 0;
            for (i32 b = 0; b < 5 && rod >= 0; ++b) expected += RodLineIndex(rod, b) >= 0 ? 1 : 0;
            EXPECT_EQ(static_cast<i32>(GetTextGroupSize(lines)), expected) << type << " " << slot;
            if (expected > 0) {
                EXPECT_EQ(std::string(GetText(lines)),
                          std::to_string(RodLineWeight(RodLineIndex(rod, 0))) + " lb. Test");
            }
        }
    }
}

TEST_F(TackleBoxDataTest, EveryMemberOfTheVolumeIsBuilt) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::TackleBoxFiles(&items, &error)) << error;
    // The set keeps each name once, so the count below is 1 for a built member and 0 for one left
    // out.
    std::set<std::string> built;
    for (const mkdata::Item& item : items) built.insert(item.name);
    for (const std::string& name : mkdata::TackleBoxMembers()) EXPECT_EQ(built.count(name), 1u) << name;
}

}  // namespace
