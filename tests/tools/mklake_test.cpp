// The lake writer tool: a description read back through the lake record from
// the sample game's lake volume, and descriptions it refuses.
#include <gtest/gtest.h>

#include <string>

#include "base/gsfile.h"
#include "mkdata/mkdata.h"
#include "mklake/mklake_writer.h"
#include "platform/win/kernel.h"
#include "support/sample_game.h"
#include "support/tempdir.h"

namespace {

TEST(MkLake, SampleLakeReadsFromItsVolume) {
    TempDir dir(true);
    std::string error;
    ASSERT_TRUE(testsupport::CopySampleGame(dir.Host("game"), &error)) << error;
    ASSERT_TRUE(win::SetCurrentDirectoryA(dir.Program("game").c_str()));
    ASSERT_EQ(OpenVolume("Sample.gsv", 100), 0);
    LakeData lake;
    const bool read = lake.Read(mkdata::kSampleLakeName);
    CloseVolume(100);
    ASSERT_TRUE(read);
    EXPECT_EQ(lake.version, world::kLakeVersion);
    EXPECT_STREQ(lake.displayName, "Kovra Sample Pond");
    EXPECT_STREQ(lake.volumeName, "Sample");
    EXPECT_EQ(lake.lakeId, 90001u);
    EXPECT_EQ(lake.outboardClockRate, 60.0f);
    EXPECT_EQ(lake.seasonRowsA[1][world::kRowAWater], 78);
    EXPECT_EQ(lake.seasonRowsB[3].depth, 12.2f);
    EXPECT_EQ(lake.seasonRowsB[1].clarityHigh, 4u);
    EXPECT_EQ(lake.species[2], (LakeSpeciesSlot{7, 380, 120, 50, 30}));
    EXPECT_EQ(lake.species[3], (LakeSpeciesSlot{11, 20, 8, 4, 80}));
    EXPECT_EQ(lake.species[4].species, world::kNoSpecies);
    EXPECT_EQ(lake.holeCount, 2u);
    EXPECT_EQ(lake.startCount, 9u);
    EXPECT_EQ(lake.starts[0], (LakePoint{436, 242, 180}));
    EXPECT_EQ(lake.starts[8], (LakePoint{400, 400, 0}));
    EXPECT_EQ(lake.origin[5], 92);
    for (f32 b : lake.bounds) EXPECT_EQ(b, -1.0f);
}

TEST(MkLake, RefusesBadDescriptions) {
    const std::string base = "name Lake\n";
    const char* const bad[] = {
        "display Lake\n",                               // no name
        "name Lake\nflavour sweet\n",                   // unknown setting
        "name Lake\nlevel deep\n",                      // not a number
        "name Lake\nwords 1 2\n",                       // too few values
        "name Lake\nhole 1 2 3 4\n",                    // too many values
        "name Lake\nseason 4 0 0 0 0 0 0 0 0 0 0 0 0\n",  // no fifth season
        "name Lake\nspecies 33 1 1 1 1\n",              // not a species
        "name Lake\nstart 0 0 90\n",                    // would end the list
        "name Lake\ndisplay 0123456789012345678901234567890123\n",  // longer than its field
        "name Lake\ndisplay Champlain\nbounds -1 -1 -1 -1\n",       // not the table's bounds
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        LakeData lake;
        std::string name, error;
        EXPECT_FALSE(mklake::ParseLake(text, &lake, &name, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string species;
    for (int i = 0; i < 19; ++i) species += "species " + std::to_string(i) + " 1 1 1 1\n";
    LakeData lake;
    std::string name, error;
    EXPECT_FALSE(mklake::ParseLake(base + species, &lake, &name, &error));  // a 19th slot
    EXPECT_TRUE(mklake::ParseLake(base + "display Champlain\nbounds -1 179 -1 12620\n", &lake, &name, &error))
        << error;
}

}  // namespace
