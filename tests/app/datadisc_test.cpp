// The data search places, the data-disc locator (its three modes, the drive
// scan, where "CDPath" is written, long paths) and its start-up installation
// with the open hook that finds media files on a disc inserted later.
#include <string>
#include <vector>

#include "app/datadisc.h"
#include "app/datasearch.h"
#include "app/disc_fixture.h"
#include "gsv/gsv_writer.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "wiring/answers.h"

using namespace disctest;

namespace {

class DataDisc : public DiscTest {
protected:
    // A CD-ROM drive on the folder "name", with "Files\AutoRun.gsv" unless
    // told otherwise.
    void Disc(char letter, const std::string& name, bool marker = true, win::UINT type = win::DRIVE_CDROM) {
        dir.MakeDir(name + "/Files");
        if (marker) dir.MakeFile(name + "/Files/AutoRun.gsv", "disc");
        win::layer::MapDrive(letter, dir.Host(name), type);
    }
    static std::string Located(i32 mode) {
        const char* root = LocateDataDisc(mode);
        return root != nullptr ? root : "(null)";
    }
    static std::string Cwd() {
        char path[1024] = {};
        win::GetCurrentDirectoryA(sizeof path, path);
        return path;
    }
};

using win::DRIVE_CDROM;
using win::DRIVE_FIXED;

}  // namespace

TEST_F(DataDisc, SearchPlacesComeFromTheSettingsThePublisherFileAndTheStoreInOrder) {
    PutIniString(nullptr, "InstallPath", "C:\\Games\\Kovra", nullptr);
    PutIniString(nullptr, "CDPath", "D:\\Files", nullptr);
    PutIniString(nullptr, "InstallPath", "C:\\Palmek\\Kovra", kPublisherIni);
    PutIniString(nullptr, "CDPath", "E:\\Files", kPublisherIni);
    auto places = [] {
        std::vector<std::string> out;
        for (i32 i = 1; i <= 7; ++i) out.push_back(GetDataSearchPath(i));
        return out;
    };
    // The store is the program's registry key, which holds nothing yet.
    EXPECT_EQ(places(), (std::vector<std::string>{".", "C:\\Games\\Kovra", "D:\\Files", "C:\\Palmek\\Kovra",
                                                  "E:\\Files", "", ""}));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, "Software\\Quorvel\\Kovra3D", 0, nullptr,
                                   win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    const char stored[] = "C:\\Registry\\Kovra";
    ASSERT_EQ(win::RegSetValueExA(key, "InstallPath", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(stored),
                                  sizeof stored),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    EXPECT_EQ(GetDataSearchPath(6), std::string(stored));
    EXPECT_EQ(GetDataSearchPath(7), std::string());  // missing: empty
    for (const i32 i : {0, 8, -1}) EXPECT_EQ(GetDataSearchPath(i), nullptr) << i;
}

TEST_F(DataDisc, APlaceTooLongForAPathIsEmptyNotCut) {
    const std::string fits(win::MAX_PATH - 1, 'f');
    const std::string tooLong(win::MAX_PATH, 'x');
    PutIniString(nullptr, "InstallPath", fits.c_str(), nullptr);
    PutIniString(nullptr, "CDPath", tooLong.c_str(), nullptr);
    PutIniString(nullptr, "CDPath", (tooLong + tooLong).c_str(), kPublisherIni);
    EXPECT_EQ(GetDataSearchPath(2), fits);
    EXPECT_EQ(GetDataSearchPath(3), std::string());
    EXPECT_EQ(GetDataSearchPath(5), std::string());
}

TEST_F(DataDisc, ModesSearchTheCurrentDirectoryTheDrivesOrBoth) {
    struct Case {
        const char* what;
        i32 mode;
        bool markerHere;                 // "AutoRun.gsv" in the current directory (on C:)
        std::vector<char> discs;         // CD-ROM drives holding the disc
        const char* expected;
    };
    const Case cases[] = {
        {"mode 0 finds the marker here", 0, true, {'E'}, "C:\\"},
        {"mode 0 never scans", 0, false, {'E'}, "(null)"},
        {"mode 1 answers from here without scanning", 1, true, {'E'}, "C:\\"},
        {"mode 1 scans when nothing is here", 1, false, {'G', 'E'}, "E:\\"},
        {"mode 2 scans only", 2, true, {'F'}, "F:\\"},
        {"mode 3 scans only", 3, true, {'Y'}, "Y:\\"},
        {"no disc anywhere", 2, false, {}, "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.markerHere) dir.MakeFile("AutoRun.gsv", "marker");
        for (const char letter : c.discs) Disc(letter, std::string("disc") + letter);
        const std::string before = Cwd();
        EXPECT_EQ(Located(c.mode), c.expected);
        EXPECT_EQ(Cwd(), before);
        for (char letter = 'A'; letter <= 'Z'; ++letter) win::layer::MapDrive(letter, "");
        std::remove(dir.Host("AutoRun.gsv").c_str());
    }
}

TEST_F(DataDisc, ScanTakesOnlyCdRomDrivesWhoseFilesFolderHoldsTheMarker) {
    Disc('D', "fixed", true, DRIVE_FIXED);  // a hard disk with a copy of the disc
    Disc('F', "empty", false);              // a CD-ROM drive with another disc
    dir.MakeDir("folder/Files/AutoRun.gsv");  // a folder of that name is no marker
    win::layer::MapDrive('G', dir.Host("folder"), DRIVE_CDROM);
    // A volume member of that name is not the disc either.
    std::vector<u8> pack;
    std::string error;
    ASSERT_TRUE(gsv::BuildVolume({{"AutoRun.gsv", {1, 2, 3}}}, &pack, &error)) << error;
    dir.MakeFile("pack/Other.gsv", pack);
    ASSERT_EQ(OpenVolume(dir.Program("pack/Other.gsv").c_str(), 0), 0);
    EXPECT_EQ(Located(2), "(null)");
    Disc('K', "disc");
    EXPECT_EQ(Located(2), "K:\\");
}

TEST_F(DataDisc, CdPathIsReplacedOnlyWhereANonEmptyOneStands) {
    Disc('E', "disc");
    // Each store in turn absent, empty and set; a fresh registry key each time.
    enum State { kAbsent, kEmpty, kSet };
    const State rotations[][3] = {{kAbsent, kEmpty, kSet}, {kEmpty, kSet, kAbsent}, {kSet, kAbsent, kEmpty}};
    auto value = [](State s) -> const char* { return s == kAbsent ? nullptr : s == kSet ? "Q:\\Old" : ""; };
    int round = 0;
    for (const auto& states : rotations) {
        SCOPED_TRACE(round);
        PutIniString(nullptr, "CDPath", value(states[0]), nullptr);
        PutIniString(nullptr, "CDPath", value(states[1]), kPublisherIni);
        gConfig.Init(("HKEY_LOCAL_MACHINE\\Software\\KovraTest" + std::to_string(round++)).c_str());
        if (states[2] != kAbsent) {
            ASSERT_TRUE(gConfig.PutString(nullptr, "CDPath", value(states[2])));
        }

        ASSERT_EQ(Located(1), "E:\\");
        const char* expected[] = {"(none)", "", "E:\\Files"};
        EXPECT_EQ(Setting("CDPath"), expected[states[0]]);
        EXPECT_EQ(Setting("CDPath", kPublisherIni), expected[states[1]]);
        EXPECT_EQ(std::string(gConfig.GetString(nullptr, "CDPath", "(none)")), expected[states[2]]);
    }
}

TEST_F(DataDisc, AMarkerDeepInALongPathStillGivesItsDrive) {
    // The marker's full path is longer than a Windows path (260) and still
    // short enough for the file search (300).
    win::layer::MapDrive('M', dir.Host(), DRIVE_FIXED);
    std::string deep = "d";
    while (dir.Program(deep).size() < 200) deep += "/" + std::string(40, 'n');
    deep += "/" + std::string(270 - dir.Program(deep).size() - 1, 'p');
    dir.MakeFile(deep + "/AutoRun.gsv", "marker");
    ASSERT_TRUE(win::SetCurrentDirectoryA(dir.Program(deep).c_str()));
    const char* found = FindFile("AutoRun.gsv");
    ASSERT_NE(found, nullptr);
    EXPECT_GT(std::string(found).size(), static_cast<std::size_t>(win::MAX_PATH));
    EXPECT_EQ(Located(0), "M:\\");
}

TEST_F(DataDisc, InstallingOpensEverySearchPlaceAndFindsTheDisc) {
    dir.MakeFile("stale/old.txt", "old");
    ASSERT_EQ(OpenVolume(dir.Program("stale").c_str(), kDataVolumeId), 0);
    ASSERT_NE(FindFile("old.txt"), nullptr);
    dir.MakeFile("install/lake.txt", "lake");
    PutIniString(nullptr, "InstallPath", dir.Program("install").c_str(), nullptr);
    PutIniString(nullptr, "CDPath", "Q:\\Old", nullptr);
    Disc('E', "disc");
    dir.MakeFile("disc/Files/deep.txt", "deep");

    InstallDataDiscHandler();
    EXPECT_EQ(FindFile("old.txt"), nullptr);  // the old places are gone
    EXPECT_EQ(Setting("CDPath"), "E:\\Files");
    const char* lake = FindFile("lake.txt");
    ASSERT_NE(lake, nullptr);
    EXPECT_EQ(win::layer::HostPath(lake), dir.Host("install/lake.txt"));
    const char* deep = FindFile("deep.txt");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(std::string(deep), "E:\\Files\\deep.txt");
}

TEST_F(DataDisc, AMissingMediaFileBringsInADiscInsertedLater) {
    wiring::WireBaseFromApp();
    InstallDataDiscHandler();
    GetResourceManager();  // the hook's (null, null) call
    Disc('F', "disc");
    dir.MakeFile("disc/Files/intro.avi", "movie");
    dir.MakeFile("disc/Files/notes.txt", "text");
    GSFile other;
    EXPECT_FALSE(other.Open("notes.txt", "rb"));  // not a media file: no scan
    GSFile movie;
    EXPECT_TRUE(movie.Open("INTRO.AVI", "rb"));
    EXPECT_NE(FindFile("notes.txt"), nullptr);  // the disc's folder is a place now
    ResetResourceManagerForTesting();
}
