// Small installed lakes for the career tests: "<name>.gsv" volumes in the
// test's directory holding "<name>.LAK" records written by the lake writer,
// and lake parts whose terrain loads without a file so that the lakes can be
// entered.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gsv/gsv_writer.h"
#include "mklake/mklake_writer.h"
#include "support/tempdir.h"
#include "world/lake.h"
#include "world/laketerrain.h"

namespace careertest {

// One stocked species: species code and abundance.
struct Stock {
    i32 species;
    i32 abundance;
};

struct TestLake {
    std::string name;          // volume, record and file name
    bool winter = true;        // fished in winter
    std::vector<Stock> stock;  // at most 18
    i32 order = 0;             // list order key
};

// Writes "<name>.gsv" with the lake's record into the directory.
inline void InstallLake(const TempDir& dir, const TestLake& lake, u32 lakeId) {
    std::string text = "name " + lake.name + "\ndisplay " + lake.name + " Lake\nvolume " + lake.name +
                       "\nlevel 30\nlakeid " + std::to_string(lakeId) + "\nwinter " + (lake.winter ? "1" : "0") +
                       "\norder " + std::to_string(lake.order) + "\nstart 100 100 0\n";
    for (const Stock& s : lake.stock)
        text += "species " + std::to_string(s.species) + " 200 80 30 " + std::to_string(s.abundance) + "\n";
    gsv::Member record{lake.name + ".LAK", {}};
    std::string name, error;
    ASSERT_TRUE(mklake::BuildLake(text, &record.data, &name, &error)) << error;
    ASSERT_TRUE(gsv::WriteVolume(dir.Host(lake.name + ".gsv"), {record}, &error)) << error;
}

// A terrain that loads without its file.
class NoFileTerrain : public world::KovraTerrain {
public:
    bool Load(const char*) override { return true; }
};
// The lake's own parts on such a terrain: the lakes above enter with them.
class NoFileParts : public world::LakeParts {
public:
    world::KovraTerrain* MakeTerrain() const override { return new NoFileTerrain(); }
};

}  // namespace careertest
