// The sample game directory: what start-up opens is there, where start-up
// looks for it, and reads back through the program's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/screens.h"
#include "applib/anim.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/interface.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "base/gsbfile.h"
#include "base/gsfile.h"
#include "base/memory.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/restypes.h"
#include "gsv/gsv_writer.h"
#include "mkdata/mkdata.h"
#include "platform/dinput/forcefile.h"
#include "platform/mm/smf.h"
#include "platform/vfw/vfw.h"
#include "platform/win/help.h"
#include "platform/win/kernel.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "sound/wave.h"
#include "support/sample_game.h"
#include "support/tempdir.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/scenery.h"
#include "world/worldconstants.h"

namespace {

using mkdata::Items;

// The section's key names, from the block GetIniString hands out.
std::vector<std::string> KeyNames(const char* section) {
    char* block = GetIniString(section, nullptr, nullptr, nullptr);
    std::vector<std::string> names;
    for (const char* p = block; p && *p; p += std::strlen(p) + 1) names.emplace_back(p);
    if (block) MemFree(block);
    return names;
}

bool SameColours(const GSPaletteEntry* entries) {
    const auto& want = mkdata::SampleColours();
    for (int i = 0; i < 256; ++i)
        if (entries[i].red != want[i].red || entries[i].green != want[i].green || entries[i].blue != want[i].blue)
            return false;
    return true;
}

// The engine's classes and resource types register themselves from their
// own modules: naming an object of each module links it into this binary.
void LinkEngineModules() {
    EXPECT_EQ(FindResourceType(ResourceType::PackExtension(mkdata::kSampleShapeName)), &VX::resourceTypeQVX);
    EXPECT_EQ(FindResourceType(ResourceType::PackExtension(mkdata::kSampleTextureName)), &resourceTypeBMP);
    EXPECT_EQ(FindResourceType(ResourceType::PackExtension("Default.ppl")), &resourceTypePPL);
    EXPECT_EQ(VX::gCollectMeshBoxes, 0);  // the cel-animated mesh's module
}

// A game directory built by the tool and entered, with the program living
// in it as "Kovra3D.exe": every test gets a fresh copy of the sample game the
// tool built once (under ctest, the mkdata program for every test binary).
class SampleGame : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        std::string error;
        ASSERT_TRUE(testsupport::CopySampleGame(dir.Host("game"), &error)) << error;
        written = testsupport::SampleGameWritten();
        ASSERT_TRUE(win::SetCurrentDirectoryA(dir.Program("game").c_str()));
        win::layer::SetModuleFileName(dir.Host("game/Kovra3D.exe"));
        ResetIniPath();
        ResetResourceManagerForTesting();
        win::layer::UseVirtualClock(true);
    }
    void TearDown() override {
        CloseVolume(0);
        CloseVolume(1);
        ResetResourceManagerForTesting();
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
    }

    TempDir dir{true};
    std::vector<std::string> written;
};

TEST_F(SampleGame, WritesTheVolumesAndTheSettingsBesideTheProgram) {
    std::vector<std::string> expected = {"System.gsv", "MenuBar.gsv", "Interfaces.gsv", "Generic.gsv",
                                         "Shapes.vol", "Common.vol", "autorun.gsv", "Sample.gsv",
                                         "Sample.vol", "Music.gsv", "Motion.vol", "Motion.gsv", "TackleBox.gsv", "SimPanel.gsv", "LiveWell.gsv", "FishCaught.gsv",
                                         // the sample lakes' engine volumes
                                         "Pinewood.vol", "HeronReach.vol", "TwinBasin.vol", "CedarArm.vol",
                                         "MarshBay.vol", "Kovra3D.ini", "terrain/Sample.qtf", "terrain/Sample#0.qtb",
                                         "terrain/Sample#1.qtb", "terrain/Sample#2.qtb",
                                         "terrain/Sample#3.qtb", "terrain/TerrainMud.pbm",
                                         "terrain/TerrainSand.pbm", "terrain/TerrainGrass.pbm",
                                         "terrain/TerrainRock.pbm", "terrain/Terrain.qmt", "sx_1001.mid",
                                         "sx_1002.mid", "sx_1003.mid", "sx_1100.mid"};
    // The sound effects, loose beside the program, each plain and compressed.
    for (u32 id : mkdata::SoundEffectIds()) {
        expected.push_back("sx_" + std::to_string(id) + ".wav");
        expected.push_back("sx_" + std::to_string(id) + ".gsw");
    }
    // The movies' palette and the movies in their folder.
    for (const char* name : {"cinepak.pal", "Avis/GS3DIntro.avi", "Avis/OvrHand.avi", "Avis/SideArm.avi",
                             "Avis/2Hand.avi", "Avis/FlipCast.avi", "Avis/Pitch.avi", "Avis/Underhand.avi",
                             "Avis/Skip.avi"})
        expected.push_back(name);
    // The force-feedback joystick's effects.
    for (const char* name : {"Ramp.frc", "engine1.frc", "engine2.frc"}) expected.push_back(name);
    // The sample lakes, one also in the second search place, and the lake screens.
    for (const char* name : {"Extra/Pinewood.gsv", "Pinewood.gsv", "HeronReach.gsv", "TwinBasin.gsv",
                             "CedarArm.gsv", "MarshBay.gsv", "LakeSelect.gsv", "LakeConditions.gsv",
                             "LakeConditionsPopup.gsv", "GameClock.gsv", "VirtualLake.gsv"})
        expected.push_back(name);
    // The tournament and career screens' volumes follow the others; their
    // award movies come last.
    const std::vector<std::string> careerVolumes = {"LakeInvite.gsv", "TournamentRules.gsv", "LaunchWeighIn.gsv",
                                                    "CareerQualifiers.gsv", "Awards.gsv", "OpenGame.gsv",
                                                    "SavedGame.gsv", "HallOfFame.gsv"};
    expected.insert(std::find(expected.begin(), expected.end(), "TackleBox.gsv") + 1, careerVolumes.begin(),
                    careerVolumes.end());
    // The front end's volumes come before the other lakes' engine volumes.
    auto frontEnd = std::find(expected.begin(), expected.end(), "Pinewood.vol");
    for (const mkdata::VolumePlan& volume : mkdata::FrontEndVolumes())
        frontEnd = expected.insert(frontEnd, volume.name) + 1;
    // ... and after them the multiplayer screens' volumes.
    for (const mkdata::VolumePlan& volume : mkdata::NetScreenVolumes())
        frontEnd = expected.insert(frontEnd, volume.name) + 1;
    for (const char* name : {"Avis/Gold.Avi", "Avis/Silver.Avi", "Avis/Bronze.Avi", "Avis/Classic.Avi"})
        expected.push_back(name);
    // The navigation screens' volumes.
    for (const char* name : {"NavMap.gsv", "SimDepth.gsv", "TopoPhoto.gsv", "WayPoint.gsv"}) expected.push_back(name);
    // The pro-tip clips.
    for (i32 number : mkdata::ProTipClipNumbers()) expected.push_back("Avis/PT" + std::to_string(number) + ".avi");
    // The help file, then the preview tour's narrations and its two movies.
    expected.push_back("Kovra3D.hlp");
    for (int id = 4110; id <= 4123; ++id) {
        expected.push_back("sx_" + std::to_string(id) + ".wav");
        expected.push_back("sx_" + std::to_string(id) + ".gsw");
    }
    for (const char* name : {"Avis/HowTo7.AVI", "Avis/HowTo8.AVI"}) expected.push_back(name);
    // The first place the lists part (gtest cuts long lists short).
    const auto parted = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    if (parted.first != written.end() || parted.second != expected.end())
        ADD_FAILURE() << "first difference at " << (parted.first - written.begin()) << ": written "
                      << (parted.first != written.end() ? *parted.first : "(end)") << ", expected "
                      << (parted.second != expected.end() ? *parted.second : "(end)");
    EXPECT_EQ(written, expected);
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        const char* found = FindFile(name.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(win::layer::HostPath(found), dir.Host("game/" + name));
    }
    // Building again over the directory gives the same bytes.
    const std::string before = dir.Read("game/Common.vol");
    std::string error;
    ASSERT_TRUE(mkdata::BuildSampleGame(dir.Host("game"), nullptr, &error)) << error;
    EXPECT_EQ(dir.Read("game/Common.vol"), before);
    EXPECT_FALSE(mkdata::BuildSampleGame(dir.Host("game/Kovra3D.ini/sub"), nullptr, &error));
    EXPECT_FALSE(error.empty());
}

// The sample data disc: its marker volume in "Files" is also the launcher's,
// found by the name the launcher opens it with.
// The game plays a movie in a buffer of its own only when the file has a
// picture and a sound stream; a movie without sound is refused before its
// first frame. Every sample movie opens with both, as the game opens them.
TEST_F(SampleGame, EveryMovieHasAPictureAndASoundStream) {
    i32 movies = 0;
    for (const std::string& name : written) {
        if (name.rfind("Avis/", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++movies;
        const std::string path = dir.Program("game/" + name);
        for (win::DWORD type : {win::streamtypeVIDEO, win::streamtypeAUDIO}) {
            win::PAVISTREAM stream = nullptr;
            ASSERT_EQ(win::AVIStreamOpenFromFileA(&stream, path.c_str(), type, 0, win::OF_READ, nullptr), 0);
            win::AVISTREAMINFOA info{};
            EXPECT_EQ(win::AVIStreamInfoA(stream, &info, sizeof info), 0);
            EXPECT_GT(info.dwLength, 0u);
            win::AVIStreamRelease(stream);
        }
    }
    // The intro, seven casts, four awards, the pro tips and two tour movies.
    EXPECT_EQ(movies, 1 + 7 + 4 + static_cast<i32>(mkdata::ProTipClipNumbers().size()) + 2);
}

TEST_F(SampleGame, DataDiscHoldsTheLauncherInItsFilesFolder) {
    std::string error;
    ASSERT_TRUE(mkdata::BuildSampleDisc(dir.Host("disc"), &error)) << error;
    ASSERT_TRUE(win::SetCurrentDirectoryA(dir.Program("disc/Files").c_str()));
    ASSERT_EQ(OpenVolume("autorun.gsv", 0), 0);
    for (const char* member : {"autorun.gsi", "autorun.gsa", "Autorun.pal"}) {
        SCOPED_TRACE(member);
        EXPECT_TRUE(FileExists(member, false));
        EXPECT_FALSE(FileExists(member, true));
    }
    EXPECT_FALSE(mkdata::BuildSampleDisc(dir.Host("game/Kovra3D.ini"), &error));
}

TEST_F(SampleGame, SettingsReadBackThroughTheSettingsStore) {
    EXPECT_EQ(win::layer::HostPath(GetIniPath()), dir.Host("game/Kovra3D.ini"));
    struct Case {
        const char* section;  // null: the program's own section
        const char* key;
        i32 expected;
    };
    const Case cases[] = {
        {nullptr, "SkipIntro", 0},          {nullptr, "MultipleCopies", 0},     {nullptr, "Hardware", 1},
        {"WinInfo", "HardwareFullScreen", 0}, {"WinInfo", "MainFullScreen", 0},   {"TournamentInfo", "Format", 0},
        {"TournamentInfo", "NumberOfDays", 1}, {"TournamentInfo", "Species", 0}, {"TournamentInfo", "HideRules", 0},
        {"TournamentInfo", "DayLength", 32},  {"Volumes", "Generic.gsv", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A default no key holds shows a missing key.
        EXPECT_EQ(GetIniInt(c.section, c.key, -777, nullptr), c.expected);
    }
    EXPECT_EQ(GetIniInt("Kovra3D", "SkipIntro", -777, nullptr), 0);
    // Start-up opens every key of [Volumes]; each names a volume that opens.
    const std::vector<std::string> volumes = KeyNames("Volumes");
    EXPECT_EQ(volumes, std::vector<std::string>{"Generic.gsv"});
    for (const std::string& v : volumes) EXPECT_EQ(OpenVolume(v.c_str(), 1), 0) << v;
}

// Each library volume opens as start-up opens it and serves the items
// start-up and the menu bar ask for, which are not loose files.
TEST_F(SampleGame, LibraryVolumesServeTheirItems) {
    struct Case {
        const char* volume;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {"System.gsv", {"Kovra3D.gst", "ToolTips.gst", "ToolTips.gsf"}},
        {"MenuBar.gsv", {"MenuBar.gsb", "MenuBar.pal", "MenuBar.gsf"}},
        {"Interfaces.gsv", {"WallPaper.gsb", "Cursors.gsb"}},
        {"Generic.gsv", {"Generic.gsb", "Generic.gsf", "Generic.pal", "Generic.gst"}},
        {"Sample.gsv", {"Sample.LAK", "Sample.ter", "Sample.shp", "Sample.wal", "Sample.rnd", "LakeDescription.gst",
                        "LakeInfoPhotos.gsa", "LakeInfoMap.gsa", "Travel.gsa", "LakePhotos.gsa", "LakePhotos.gsb",
                        "LakeNavPhoto.gsa", "LakeNavPhoto.gsb"}},
        {"HeronReach.gsv",
         {"HeronReach.LAK", "LakeDescription.gst", "LakeInfoPhotos.gsa", "LakeInfoMap.gsa", "HeronReach.ter",
          "HeronReach.shp", "Travel.gsa", "LakePhotos.gsa", "LakePhotos.gsb", "LakeNavPhoto.gsa", "LakeNavPhoto.gsb"}},
        {"Motion.gsv", {"M3Motion.gsa", "M3Motion.gsb", "F3Motion.gsa", "F3Motion.gsb", "M1Motion.gsa", "M1Motion.gsb",
                        "F1Motion.gsa", "F1Motion.gsb"}},
        {"SimPanel.gsv", {"SimPanel.gsi", "SimPanel.gsa", "SimPanel.gsb", "SimPanel.pal", "SimPanel.gst",
                          "SimPanel.gsf", "AlphaDemo.gst", "SimPanelLurePics.gsb"}},
        {"LiveWell.gsv", {"LiveWell.gsi", "LiveWell.gsa", "LiveWell.gsb", "LiveWell.pal", "LiveWell.gsf"}},
        {"FishCaught.gsv", {"FishCaught.gsi", "FishCaught.gsa", "FishCaught.gsb", "FishCaught.pal",
                            "FishCaught.gsf", "FishCaughtSpecies.gsa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        std::vector<u8> bytes;
        ASSERT_TRUE(gsv::ReadHostFile(dir.Host(std::string("game/") + c.volume), &bytes));
        gsv::Listing listing;
        std::string error;
        ASSERT_TRUE(gsv::ReadVolume(bytes, &listing, &error)) << error;
        std::vector<std::string> listed;
        for (const gsv::ListedMember& m : listing.members) listed.push_back(m.name);
        std::vector<std::string> upper;
        for (std::string name : c.members) {
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            upper.push_back(name);
        }
        EXPECT_EQ(listed, upper);

        for (const std::string& m : c.members) EXPECT_FALSE(FileExists(m.c_str(), false)) << m;
        ASSERT_EQ(OpenVolume(c.volume, 0), 0);
        for (const std::string& m : c.members) {
            GSFile file;
            EXPECT_TRUE(file.Open(m.c_str(), "rb")) << m;
            EXPECT_TRUE(file.IsMember()) << m;
            EXPECT_GT(file.GetMemberSize(), 0u) << m;
        }
        CloseVolume(0);
    }
}

TEST_F(SampleGame, EngineVolumesMountAndListTheirItems) {
    ASSERT_TRUE(MountVolume("Shapes.vol"));
    ASSERT_TRUE(MountVolume("Common.vol"));
    ResourceManager* rm = GetResourceManager();
    for (const char* name : {"Sample.qvx", "SampleSkin.bmp", "Default.ppl"}) {
        const ResourceObject* entry = rm->Find(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_TRUE(entry->flags & RES_VOLUME_ITEM) << name;
    }
}

TEST_F(SampleGame, PalettesLoadThroughTheirReaders) {
    ASSERT_EQ(OpenVolume("MenuBar.gsv", 0), 0);
    ASSERT_EQ(OpenVolume("Generic.gsv", 1), 0);
    for (const char* name : {"MenuBar.pal", "Generic.pal"}) {
        GSPalette palette;
        ASSERT_TRUE(palette.Load(name)) << name;
        EXPECT_TRUE(SameColours(palette.entries)) << name;
    }

    // The 3D palette is loaded once the engine volumes are mounted: as a
    // graphics palette with its tables, which the buffer's palette takes.
    ASSERT_TRUE(MountVolume("Common.vol"));
    LinkEngineModules();
    ResourceManager* rm = GetResourceManager();
    ResourceObject* entry = rm->Lock("Default.ppl");
    ASSERT_NE(entry, nullptr);
    const auto* graphics = static_cast<const GFXPalette*>(entry->object);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->setCount, 2u);
    EXPECT_NE(graphics->sets[0].shadeTable, nullptr);
    EXPECT_NE(graphics->sets[1].translucencyTable, nullptr);
    for (int i : {0, 10, 57, 58, 200, 245, 255}) {
        EXPECT_EQ(graphics->sets[0].colors[i].green, mkdata::SampleColours()[i].green) << i;
        EXPECT_EQ(graphics->sets[0].colors[i].blue, mkdata::SampleColours()[i].blue) << i;
    }
    rm->Unlock(entry);

    GS3DPalette buffer(nullptr, 0, 0);
    ASSERT_TRUE(buffer.Load("Default.ppl"));
    EXPECT_TRUE(SameColours(buffer.library.entries));
}

TEST_F(SampleGame, BitmapTablesLoadWithTheirCountsAndSizes) {
    ASSERT_EQ(OpenVolume("Interfaces.gsv", 0), 0);
    ASSERT_EQ(OpenVolume("MenuBar.gsv", 0), 0);
    ASSERT_EQ(OpenVolume("Generic.gsv", 1), 0);

    GSBitmapTable* wall = LoadBitmapTable("WallPaper.gsb", GSB_READ_ALL);
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->count, 1);
    const GSBitmap* picture = wall->GetBitmap(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, mkdata::kWallpaperWidth);
    EXPECT_EQ(picture->height, mkdata::kWallpaperHeight);
    EXPECT_EQ(wall->bytesPerPixel, 1);
    ASSERT_NE(wall->palette, nullptr);
    EXPECT_TRUE(SameColours(wall->palette->entries));
    // A gradient: the top row is lighter than the bottom one, and the
    // lattice makes a row hold more than one colour.
    const u8* top = picture->pixels;
    const u8* bottom = picture->pixels + static_cast<std::ptrdiff_t>(picture->height - 1) * picture->stride;
    EXPECT_GT(top[1], bottom[1]);
    EXPECT_NE(top[0], top[1]);
    wall->Remove();

    struct Case {
        const char* name;
        i32 count;
        i32 firstFrame;  // the nine pieces of a bitmap box from here on, each piece one size
        i32 frames;
    };
    const Case cases[] = {{"MenuBar.gsb", 22, 2, 2}, {"Generic.gsb", 11, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSBitmapTable* table = LoadBitmapTable(c.name, GSB_READ_ALL);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->count, c.count);
        for (i32 i = 0; i < c.count; ++i) {
            const GSBitmap* b = table->GetBitmap(i);
            ASSERT_NE(b, nullptr) << i;
            EXPECT_GT(b->width, 0);
            EXPECT_GT(b->height, 0);
        }
        for (i32 f = 0; f < c.frames; ++f) {
            const GSBitmap* corner = table->GetBitmap(c.firstFrame + 9 * f);
            for (i32 i = 1; i < 9; ++i) {
                const GSBitmap* piece = table->GetBitmap(c.firstFrame + 9 * f + i);
                EXPECT_EQ(piece->width, corner->width) << i;
                EXPECT_EQ(piece->height, corner->height) << i;
            }
        }
        table->Remove();
    }
}

// The tournament clock's gauge of the time left: its 26 pictures show a bar
// that is full in the first, shorter in each next one and gone in the last.
TEST_F(SampleGame, TheTournamentClocksGaugeEmptiesPictureByPicture) {
    ASSERT_EQ(OpenVolume("GameClock.gsv", 0), 0);
    GSBitmapTable* gauge = LoadBitmapTable("ClockGauge.gsb", GSB_READ_ALL);
    ASSERT_NE(gauge, nullptr);
    ASSERT_EQ(gauge->count, 26);
    // The bar's colour: the full picture's, just inside its left end.
    const GSBitmap* full = gauge->GetBitmap(0);
    ASSERT_NE(full, nullptr);
    const i32 middle = full->height / 2;
    const u8 bar = full->pixels[static_cast<std::ptrdiff_t>(middle) * full->stride + 4];
    i32 previous = full->width + 1;
    for (i32 i = 0; i < gauge->count; ++i) {
        const GSBitmap* b = gauge->GetBitmap(i);
        ASSERT_NE(b, nullptr) << i;
        ASSERT_EQ(b->width, full->width) << i;
        const u8* row = b->pixels + static_cast<std::ptrdiff_t>(middle) * b->stride;
        i32 length = 0;
        for (i32 x = 0; x < b->width; ++x) length += row[x] == bar;
        EXPECT_LT(length, previous) << i;
        if (i == 0) {
            EXPECT_GT(length, full->width * 9 / 10);
        }
        if (i == gauge->count - 1) {
            EXPECT_EQ(length, 0);
        }
        previous = length;
    }
    gauge->Remove();
    CloseVolume(0);
}

TEST_F(SampleGame, CursorPicturesComeFromTheInterfacesVolume) {
    ASSERT_EQ(OpenVolume("Interfaces.gsv", 0), 0);
    GSBitmapTable* cursors = LoadBitmapTable(mkdata::kCursorTableName, GSB_READ_ALL);
    ASSERT_NE(cursors, nullptr);
    ASSERT_GE(cursors->count, 5);
    EXPECT_EQ(cursors->bytesPerPixel, 1);
    ASSERT_NE(cursors->palette, nullptr);
    EXPECT_TRUE(SameColours(cursors->palette->entries));
    for (i32 i = 0; i < cursors->count; ++i) {
        SCOPED_TRACE(i);
        const GSBitmap* b = cursors->GetBitmap(i);
        ASSERT_NE(b, nullptr);
        // The view's cursor buffer is 32 x 32; colour 0 lets the view show through.
        EXPECT_LE(b->width, 32);
        EXPECT_LE(b->height, 32);
        i32 clear = 0, ink = 0;
        for (i32 y = 0; y < b->height; ++y)
            for (i32 x = 0; x < b->width; ++x) (b->pixels[y * b->stride + x] == 0 ? clear : ink) += 1;
        EXPECT_GT(clear, 0);
        EXPECT_GT(ink, 0);
    }
    cursors->Remove();
}

TEST_F(SampleGame, FontsAndTextTablesLoad) {
    ASSERT_EQ(OpenVolume("System.gsv", 0), 0);
    ASSERT_EQ(OpenVolume("MenuBar.gsv", 0), 0);
    ASSERT_EQ(OpenVolume("Generic.gsv", 1), 0);
    for (const char* name : {"MenuBar.gsf", "Generic.gsf", "ToolTips.gsf"}) {
        SCOPED_TRACE(name);
        GSFont* font = LoadFont(name);
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->GetMaxHeight(), 8);
        EXPECT_GT(font->glyphs[u8'W'].width, 0);
        EXPECT_GT(font->GetTextWidth("Weigh-In", -1, false), font->GetTextWidth("In", -1, false));
        font->Remove();
    }

    ASSERT_NE(LoadText(mkdata::kTextFirstId, mkdata::kTextTableName, 0), nullptr);
    EXPECT_STREQ(GetText(mkdata::kTextFirstId), "Kovra 3D");
    EXPECT_EQ(GetText(mkdata::kTextFirstId + 1)[0], '#');
    ASSERT_NE(LoadText(mkdata::kGenericTextFirstId, "Generic.gst", 0), nullptr);
    // The quit question and its two buttons.
    EXPECT_STREQ(GetText(2000001), "Yes");
    EXPECT_STREQ(GetText(2000002), "No");
    EXPECT_NE(std::strstr(GetText(2000006), "quit"), nullptr);
    // The released fish's message is split at its "%" (without one the live
    // well shows an error), and the empty live well has words to show.
    ASSERT_NE(GetText(2000009), nullptr);
    EXPECT_NE(std::strchr(GetText(2000009), '%'), nullptr);
    ASSERT_NE(GetText(2000010), nullptr);
    EXPECT_GT(std::strlen(GetText(2000010)), 0u);
    // Every text the game asks of the message box's table is worded (no
    // stand-in of the "Message 13." kind): up to 17, the device's texture
    // memory question.
    for (u32 id = 2000001; id <= 2000017; ++id) {
        const char* text = GetText(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_GT(std::strlen(text), 1u) << id;
        EXPECT_NE(std::strncmp(text, "Message ", 8), 0) << id << ": " << text;
    }
    // The tips: a heading, then control ids of five digits and a blank.
    ASSERT_NE(LoadText(mkdata::kToolTipFirstId, mkdata::kToolTipTableName, 0), nullptr);
    EXPECT_STREQ(GetText(mkdata::kToolTipFirstId), "Tool tips");
    const char* tip = GetText(mkdata::kToolTipFirstId + 2);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(std::strspn(tip, "0123456789"), 5u);
    EXPECT_EQ(tip[5], ' ');
    UnloadText(mkdata::kTextFirstId);
    UnloadText(mkdata::kGenericTextFirstId);
    UnloadText(mkdata::kToolTipFirstId);
}

// The sample shape as the engine's resource manager hands it out, its
// material list resolving the texture in the same volume.
TEST_F(SampleGame, SampleShapeLoadsThroughTheResourceManager) {
    LinkEngineModules();
    ASSERT_TRUE(MountVolume("Shapes.vol"));
    ResourceManager* rm = GetResourceManager();
    ResourceObject* entry = rm->Lock(mkdata::kSampleShapeName);
    ASSERT_NE(entry, nullptr);
    auto* shape = static_cast<VX::Shape*>(entry->object);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->meshes.Count(), 1);
    ASSERT_NE(shape->meshes[0], nullptr);
    ASSERT_NE(shape->materialList, nullptr);

    VX::MaterialList* list = shape->materialList;
    list->Load(rm);
    ASSERT_EQ(list->Count(), 2);
    const VX::Material& colour = list->materials[0];
    const VX::Material& skin = list->materials[1];
    EXPECT_EQ(colour.Kind(), VX::Material::kRgbColour);
    EXPECT_NE(colour.fill, nullptr);
    EXPECT_EQ(skin.Kind(), VX::Material::kTexture);
    ASSERT_NE(skin.Texture(), nullptr);
    EXPECT_EQ(skin.Texture()->width, 64);
    EXPECT_EQ(skin.Texture()->height, 64);
    EXPECT_EQ(skin.type >> VX::Material::kWidthShift, 6u);  // log2 of the width
    EXPECT_NE(skin.fill, nullptr);
    list->Unload();
    rm->Unlock(entry);
}

TEST_F(SampleGame, SkyListsLoadFromTheCommonVolumeWithTheirTextures) {
    LinkEngineModules();
    ASSERT_TRUE(MountVolume("Common.vol"));
    ResourceManager* rm = GetResourceManager();
    for (const char* season : {"S", "F", "W"}) {
        for (const char* sky : {"S", "C", "R"}) {
            const std::string name = std::string(season) + sky + "Sky.qmt";
            ResourceObject* entry = rm->Lock(name.c_str());
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_TRUE(entry->flags & RES_VOLUME_ITEM) << name;
            ASSERT_EQ(entry->type, &VX::resourceTypeQMT) << name;
            auto* list = static_cast<VX::MaterialList*>(entry->object);
            list->Load(rm);
            ASSERT_EQ(list->Count(), 8) << name;
            // The clear skies are one row short of 128, for the sky to extend.
            const i32 rows = std::strcmp(sky, "S") == 0 ? 127 : 128;
            std::set<u8> colours;
            for (i32 i = 0; i < 8; ++i) {
                const VX::Material& m = list->materials[i];
                EXPECT_EQ(m.Kind(), VX::Material::kTexture);
                const GFXBitmap* texture = m.Texture();
                ASSERT_NE(texture, nullptr) << name << " " << i;
                EXPECT_EQ(texture->width, 64);
                EXPECT_EQ(texture->height, rows);
                colours.insert(texture->pixels, texture->pixels + texture->stride * texture->height);
            }
            // A gradient with clouds, not a flat fill.
            EXPECT_GE(colours.size(), 8u) << name;
            list->Unload();
            rm->Unlock(entry);
        }
    }
}

// The shape's parts, loaded in memory from the builder's bytes.
TEST(SampleShape, HasTwoNodesTwoFramesACyclicSequenceAndTwoDetailLevels) {
    LinkEngineModules();
    const Items files = mkdata::SampleShapeFiles();
    const mkdata::Item* qvx = mkdata::FindItem(files, mkdata::kSampleShapeName);
    ASSERT_NE(qvx, nullptr);
    ASSERT_NE(mkdata::FindItem(files, mkdata::kSampleTextureName), nullptr);
    std::vector<u8> bytes = qvx->data;
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    std::unique_ptr<Persistent::Base> loaded(Persistent::Base::Load(&in, &status));
    ASSERT_EQ(status, 0);
    auto* shape = dynamic_cast<VX::Shape*>(loaded.get());
    ASSERT_NE(shape, nullptr);

    ASSERT_EQ(shape->nodes.Count(), 2);
    EXPECT_EQ(shape->nodes[0].parent, -1);
    EXPECT_EQ(shape->nodes[1].parent, 0);
    EXPECT_EQ(shape->LookupName("spin"), shape->nodes[1].name);

    ASSERT_EQ(shape->sequences.Count(), 1);
    const VX::Shape::Sequence& turn = shape->sequences[0];
    EXPECT_NE(turn.cyclic, 0u);
    const VX::Shape::SubSequence* nodeRun = shape->FindNodeSubSequence(1, 0);
    ASSERT_NE(nodeRun, nullptr);
    EXPECT_EQ(nodeRun->keyframeCount, 3);
    const VX::Shape::SubSequence* objectRun = shape->FindObjectSubSequence(0, 0);
    ASSERT_NE(objectRun, nullptr);
    EXPECT_EQ(objectRun->keyframeCount, 3);
    // Past the last key the sequence wraps back towards the first.
    i32 k1 = -1, k2 = -1;
    f32 fraction = -1;
    shape->FindKeyframePair(*nodeRun, 0.9f, &k1, &k2, &fraction);
    ASSERT_GE(k1, 0);
    ASSERT_GE(k2, 0);
    EXPECT_EQ(shape->keyframes[k1].index, 2);
    EXPECT_EQ(shape->keyframes[k2].index, 0);
    EXPECT_NEAR(fraction, (0.9f - 2.0f / 3) * 3, 1e-4f);

    ASSERT_EQ(shape->meshes.Count(), 1);
    VX::CelAnimMesh* mesh = shape->meshes[0]->AsCelAnimMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->FrameCount(), 2);
    Box3F low, tall;
    ASSERT_TRUE(mesh->GetBox(0, &low));
    ASSERT_TRUE(mesh->GetBox(1, &tall));
    EXPECT_LT(low.max.z, tall.max.z);  // the second frame stretches the apex up

    ASSERT_EQ(shape->details.Count(), 2);
    EXPECT_EQ(shape->SelectDetail(100.0f), 0);
    EXPECT_EQ(shape->SelectDetail(10.0f), 1);
    EXPECT_EQ(shape->SelectDetail(0.0f), -1);

    ASSERT_NE(shape->materialList, nullptr);
    EXPECT_STREQ(shape->materialList->materials[1].bitmapName, mkdata::kSampleTextureName);
}

}  // namespace

TEST_F(SampleGame, WaterPicturesAndPalettesLoadFromTheCommonVolume) {
    ASSERT_TRUE(MountVolume("Common.vol"));
    LinkEngineModules();
    ResourceManager* rm = GetResourceManager();
    for (const char* name : {"SWtrC.bmp", "SWtrPS.bmp", "SWtrS.bmp", "SWtrPM.bmp", "SWtrM.bmp", "CWtrC.bmp", "RWtrC.bmp",
                             "AnimRef.bmp"}) {
        ResourceObject* entry = rm->Lock(name);
        ASSERT_NE(entry, nullptr) << name;
        const auto* b = static_cast<const GFXBitmap*>(entry->object);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->width, 256) << name;
        EXPECT_EQ(b->height, 256) << name;
        EXPECT_EQ(b->depth, 8) << name;
        rm->Unlock(entry);
    }
    // Each frame set holds 000 to 007 and stops there.
    for (const char* set : {"LWnd", "MWnd", "HWnd", "Rain"}) {
        for (int i = 0; i <= 8; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%03d.bmp", set, i);
            EXPECT_EQ(rm->Find(name) != nullptr, i < 8) << name;
        }
    }
    ResourceObject* reference = rm->Lock("AnimRef.ppl");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(static_cast<const GFXPalette*>(reference->object)->sets[0].id, 13);
    rm->Unlock(reference);
    ASSERT_NE(rm->Find("WaterAnim.pal"), nullptr);

    // Below the water, murkier clarities lean further from the plain colours.
    i32 previous = -1;
    for (const char* name : {"AWater.ppl", "CWater.ppl", "PSWater.ppl", "SWater.ppl", "PMWater.ppl", "MWater.ppl"}) {
        ResourceObject* entry = rm->Lock(name);
        ASSERT_NE(entry, nullptr) << name;
        const auto* palette = static_cast<const GFXPalette*>(entry->object);
        ASSERT_NE(palette, nullptr) << name;
        EXPECT_NE(palette->sets[0].shadeTable, nullptr) << name;
        const i32 red = palette->sets[0].colors[240].red;  // a light colour of the red ramp
        i32 distance = std::abs(red - mkdata::SampleColours()[240].red);
        EXPECT_GT(distance, previous) << name;
        previous = distance;
        rm->Unlock(entry);
    }

    // Distance fades every colour into one entry: the last row of the 3D
    // palette's haze table, which stays with the 3D buffer when a lake palette's
    // colours are copied in. Above the water and below it, at every clarity,
    // that entry is a blue, never the black of entry 0.
    ResourceObject* base = rm->Lock("Default.ppl");
    ASSERT_NE(base, nullptr);
    const auto* tables = static_cast<const GFXPalette*>(base->object);
    ASSERT_NE(tables, nullptr);
    ASSERT_GE(tables->shadeLevels, 2u);
    ASSERT_NE(tables->sets[0].hazeTable, nullptr);
    const u8* faded = tables->sets[0].hazeTable + (tables->shadeLevels - 1) * 256;
    const std::set<u8> fadedInto(faded, faded + 256);
    ASSERT_EQ(fadedInto.size(), 1u);
    const u8 haze = *fadedInto.begin();
    rm->Unlock(base);
    EXPECT_NE(haze, 0);
    for (const char* name : {"AWater.ppl", "CWater.ppl", "PSWater.ppl", "SWater.ppl", "PMWater.ppl", "MWater.ppl"}) {
        ResourceObject* entry = rm->Lock(name);
        ASSERT_NE(entry, nullptr) << name;
        const GFXPaletteEntry& c = static_cast<const GFXPalette*>(entry->object)->sets[0].colors[haze];
        EXPECT_GT(c.blue, c.red + 40) << name;
        EXPECT_GE(c.red + c.green + c.blue, 250) << name;
        rm->Unlock(entry);
    }
}

namespace {

// The sample music: every file reads back as a format 1 MIDI file of the
// length its piece has, with its notes all ended (none left hanging at the
// loop point) on bass, chord and melody channels.
TEST(SampleMusic, EveryFileReadsBackWholeWithEveryNoteEnded) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::MusicFiles(&items, &error)) << error;
    ASSERT_EQ(items.size(), mkdata::MusicFileNames().size());
    const std::uint64_t seconds[] = {48, 72, 48, 12};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(items[i].name, mkdata::MusicFileNames()[i]);
        win::smf::Song song;
        ASSERT_TRUE(win::smf::ReadSong(items[i].data.data(), items[i].data.size(), &song, &error)) << error;
        EXPECT_EQ(song.format, 1);
        EXPECT_GE(song.tracks, 4);
        EXPECT_EQ(song.lengthMicros, seconds[i] * 1000000);
        int sounding[16][128] = {};
        std::set<int> channels;
        for (const win::smf::Event& e : song.events) {
            if ((e.status & 0xF0) != 0x90) continue;
            const int channel = e.status & 0x0F;
            channels.insert(channel);
            sounding[channel][e.data1] += e.data2 != 0 ? 1 : -1;
            EXPECT_GE(sounding[channel][e.data1], 0);
            EXPECT_LE(e.micros, song.lengthMicros);
        }
        for (const auto& channel : sounding)
            for (int count : channel) EXPECT_EQ(count, 0);
        EXPECT_TRUE(channels.count(0) && channels.count(1) && channels.count(2));
    }
}

}  // namespace

// The lake's chart, photo and small map are drawn from the terrain: deep
// water in the middle of the basin, land at the corners; the weigh-in
// button frames are opaque only on their plate. The navigation screens'
// volumes hold their interfaces, and the message groups they read are in
// their places.
TEST_F(SampleGame, NavigationPicturesVolumesAndMessages) {
    ASSERT_EQ(OpenVolume("Sample.gsv", 0), 0);
    const auto blue = [](u8 c) { return c >= mkdata::kBlueRamp.first && c < mkdata::kBlueRamp.first + mkdata::kBlueRamp.count; };
    struct Case {
        const char* table;
        i32 count;
        i32 width, height;
    };
    for (const Case& c : {Case{"LakePhotos.gsb", 5, 615, 407}, Case{"LakeNavPhoto.gsb", 4, 150, 100}}) {
        SCOPED_TRACE(c.table);
        GSBitmapTable* table = LoadBitmapTable(c.table, GSB_READ_ALL);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->count, c.count);
        const i32 pictures = c.count == 5 ? 2 : 1;
        for (i32 i = 0; i < c.count; ++i) {
            const GSBitmap* b = table->GetBitmap(i);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->width, c.width);
            ASSERT_EQ(b->height, c.height);
            const u8* centre = b->pixels + static_cast<std::ptrdiff_t>(b->height / 2) * b->stride + b->width / 2 - 20;
            const u8* corner = b->pixels;
            if (i < pictures) {
                EXPECT_TRUE(blue(*centre)) << i << " " << +*centre;
                EXPECT_FALSE(blue(*corner)) << i << " " << +*corner;
            } else {
                // A button frame: transparent but for its plate in the lower
                // right, which carries its label: white inside the plate's
                // white border (the plate's pixels are its face but for both).
                EXPECT_EQ(*centre, 0) << i;
                EXPECT_EQ(*corner, 0) << i;
                const u8* plate = b->pixels + static_cast<std::ptrdiff_t>(b->height - 12) * b->stride + b->width - 12;
                EXPECT_NE(*plate, 0) << i;
                const u8 white = mkdata::Shade(mkdata::kGreyRamp, 255);
                i32 opaque = 0, whites = 0, left = b->width, right = -1;
                for (i32 y = 0; y < b->height; ++y)
                    for (i32 x = 0; x < b->width; ++x)
                        if (const u8 p = b->pixels[static_cast<std::ptrdiff_t>(y) * b->stride + x]; p != 0) {
                            ++opaque;
                            whites += p == white;
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                const i32 side = right - left + 1, border = 4 * (side - 1);
                EXPECT_EQ(opaque, side * side) << i;
                EXPECT_GT(whites - border, side * side / 20) << i << ": the label's ink";
            }
        }
        if (pictures == 2) {
            // The chart and the photo are two different pictures of one lake.
            const GSBitmap* chart = table->GetBitmap(0);
            const GSBitmap* photo = table->GetBitmap(1);
            EXPECT_NE(std::memcmp(chart->pixels, photo->pixels, static_cast<std::size_t>(chart->stride) * 100), 0);
        }
        table->Remove();
    }
    CloseVolume(0);

    struct Screens {
        const char* volume;
        std::vector<const char*> members;
    };
    for (const Screens& v : {Screens{"NavMap.gsv", {"NavMapDS.gsi", "NavMapDS.gsf", "NavMapControl.gsi", "NavMap.gsi", "NavMap.pal"}},
                             Screens{"SimDepth.gsv", {"SimDepth.gsi", "SimDepth.gsa", "NavMapDS.gsf"}},
                             Screens{"TopoPhoto.gsv", {"TopoPhoto.gsi", "TopoPhotoWayPoint.gsf"}},
                             Screens{"WayPoint.gsv", {"GotoWayPoint.gsi", "SaveWayPoint.gsi"}}}) {
        SCOPED_TRACE(v.volume);
        ASSERT_EQ(OpenVolume(v.volume, 0), 0);
        for (const char* m : v.members) {
            GSFile file;
            EXPECT_TRUE(file.Open(m, "rb")) << m;
        }
        CloseVolume(0);
    }

    ASSERT_EQ(OpenVolume("System.gsv", 0), 0);
    ASSERT_NE(LoadText(mkdata::kTextFirstId, mkdata::kTextTableName, 0), nullptr);
    struct Entry {
        i32 group, entry;
        const char* text;
    };
    for (const Entry& e : {Entry{6, 0, "Yes"}, Entry{7, 0, "No"}, Entry{8, 0, "Cancel"},
                           Entry{12, 0, "Do you want to save this %?"}, Entry{13, 0, "Fishing Trip"},
                           Entry{14, 0, "Tournament"}, Entry{15, 0, "Career"},
                           Entry{9, 0, "Travel to this spot?"}, Entry{10, 3, "It will take you"},
                           Entry{14, 7, "Please enter your name so that your waypoints can be saved."},
                           Entry{15, 4, "That spot lies outside the fishing area."}}) {
        const u32 first = FindTextGroup(mkdata::kTextFirstId, '#', e.group);
        ASSERT_NE(first, 0u) << e.group;
        EXPECT_STREQ(GetText(first + static_cast<u32>(e.entry)), e.text) << e.group << " " << e.entry;
    }
    UnloadText(mkdata::kTextFirstId);
    CloseVolume(0);
}

// Every lake's photo map, depth chart and small map are drawn from that
// lake's own terrain: read back through the bitmap-table reader, a place the
// terrain's heights put under water is blue on all three and a place they
// put on land is not; the boat's start and the tournament holes lie in the
// water; and no two lakes share a picture.
TEST_F(SampleGame, EveryLakeMapIsDrawnFromItsOwnTerrain) {
    const auto blue = [](u8 c) { return c >= mkdata::kBlueRamp.first && c < mkdata::kBlueRamp.first + mkdata::kBlueRamp.count; };
    std::vector<std::string> lakes = {mkdata::kSampleLakeName};
    for (const std::string& name : mkdata::SampleLakeNames()) lakes.push_back(name);
    const u8 contour = mkdata::Shade(mkdata::kGreyRamp, 30);
    std::set<std::vector<u8>> photos;
    for (const std::string& lake : lakes) {
        SCOPED_TRACE(lake);
        ASSERT_EQ(OpenVolume((lake + ".gsv").c_str(), 0), 0);
        // The terrain's "TER:" chunk: version, blocks across and up, square
        // shift, block size, height step, extent in metres.
        struct {
            u32 width = 0, height = 0, shift = 0, blockSize = 0;
            f32 scale = 0;
        } ter;
        {
            GSBFile f((lake + ".ter").c_str(), "rb");
            ASSERT_TRUE(f.IsOpen());
            ASSERT_TRUE(f.FindChunk("TER:", 1));
            u8 chunk[22];
            ASSERT_EQ(f.Read(chunk, sizeof chunk), sizeof chunk);
            std::memcpy(&ter.width, chunk + 2, 4);
            std::memcpy(&ter.height, chunk + 6, 4);
            std::memcpy(&ter.shift, chunk + 10, 4);
            std::memcpy(&ter.blockSize, chunk + 14, 4);
            std::memcpy(&ter.scale, chunk + 18, 4);
        }
        GSBitmapTable* blocks = LoadBitmapTable((lake + ".ter").c_str(), GSB_READ_ALL);
        ASSERT_NE(blocks, nullptr);
        ASSERT_EQ(blocks->count, static_cast<i32>(ter.width * ter.height * 3));
        const i32 n = static_cast<i32>(ter.blockSize);
        const f64 extentX = static_cast<f64>((ter.width * ter.blockSize) << ter.shift);
        const f64 extentY = static_cast<f64>((ter.height * ter.blockSize) << ter.shift);
        // The height of vertex (sx, sy): the block's height image holds its
        // rows from the far edge down, blocks from the top row of the grid.
        const auto vertex = [&](i32 sx, i32 sy) {
            const i32 bx = std::min(sx / n, static_cast<i32>(ter.width) - 1);
            const i32 by = std::min(sy / n, static_cast<i32>(ter.height) - 1);
            const i32 image = ((static_cast<i32>(ter.height) - 1 - by) * static_cast<i32>(ter.width) + bx) * 3;
            const GSBitmap* b = blocks->GetBitmap(image);
            const i32 row = n - (sy - by * n), col = sx - bx * n;
            return b->pixels[static_cast<std::ptrdiff_t>(row) * b->stride + col] * ter.scale;
        };
        const auto heightAt = [&](f64 x, f64 y) {
            const f64 fx = x / (1 << ter.shift), fy = y / (1 << ter.shift);
            const i32 sx = static_cast<i32>(fx), sy = static_cast<i32>(fy);
            const f64 u = fx - sx, v = fy - sy;
            return (vertex(sx, sy) * (1 - u) + vertex(sx + 1, sy) * u) * (1 - v) +
                   (vertex(sx, sy + 1) * (1 - u) + vertex(sx + 1, sy + 1) * u) * v;
        };
        LakeData record;
        ASSERT_TRUE(record.Read((lake + ".LAK").c_str()));
        const f64 level = record.baseWaterLevel;
        ASSERT_GT(record.startCount, 0u);
        EXPECT_LT(heightAt(record.starts[0].x, record.starts[0].y), level - 1) << "the boat's start";
        // A tournament's holes are places on the water, where "Next Hole" takes the boat.
        ASSERT_GT(record.holeCount, 0u);
        for (u32 i = 0; i < record.holeCount; ++i) {
            const LakePoint& hole = record.holes[i];
            ASSERT_TRUE(hole.x >= 0 && hole.y >= 0 && hole.x < extentX && hole.y < extentY) << "hole " << i;
            EXPECT_LT(heightAt(hole.x, hole.y), level - 1) << "hole " << i;
        }

        struct Picture {
            const char* table;
            i32 index;
            bool chart;
        };
        for (const Picture& p : {Picture{"LakePhotos.gsb", 0, true}, Picture{"LakePhotos.gsb", 1, false},
                                 Picture{"LakeNavPhoto.gsb", 0, false}}) {
            SCOPED_TRACE(std::string(p.table) + " " + std::to_string(p.index));
            GSBitmapTable* table = LoadBitmapTable(p.table, GSB_READ_ALL);
            ASSERT_NE(table, nullptr);
            const GSBitmap* b = table->GetBitmap(p.index);
            ASSERT_NE(b, nullptr);
            i32 wet = 0, dry = 0, wrong = 0;
            for (i32 py = 0; py < b->height; py += 3) {
                for (i32 px = 0; px < b->width; px += 3) {
                    const f64 h = heightAt((px + 0.5) * extentX / b->width, (b->height - py - 0.5) * extentY / b->height);
                    // The chart's contour lines lie on the water too.
                    const u8 c = b->pixels[static_cast<std::ptrdiff_t>(py) * b->stride + px];
                    const bool shownWet = blue(c) || (p.chart && c == contour);
                    if (h < level - 0.75) ++wet, wrong += shownWet ? 0 : 1;
                    if (h > level + 0.75) ++dry, wrong += shownWet ? 1 : 0;
                }
            }
            EXPECT_GT(wet, 100);
            EXPECT_GT(dry, 100);
            EXPECT_EQ(wrong, 0);
            if (p.index == 1)
                photos.insert(std::vector<u8>(b->pixels, b->pixels + static_cast<std::ptrdiff_t>(b->height) * b->stride));
            table->Remove();
        }
        blocks->Remove();
        CloseVolume(0);
    }
    EXPECT_EQ(photos.size(), lakes.size());
}

// No lake shows its mud above the water on any day: a square of the
// terrain takes the material of one of its corners, so wherever a corner of
// a square is mud, the whole square lies below the lowest level the lake's
// seasons bring (their level rows swing the water between the record's level
// plus the row's low and minus its high). Mud still covers the deeper bed.
TEST_F(SampleGame, NoLakeShowsMudAboveItsLowestWater) {
    std::vector<std::string> lakes = {mkdata::kSampleLakeName};
    for (const std::string& name : mkdata::SampleLakeNames()) lakes.push_back(name);
    for (const std::string& lake : lakes) {
        SCOPED_TRACE(lake);
        ASSERT_EQ(OpenVolume((lake + ".gsv").c_str(), 0), 0);
        LakeData record;
        ASSERT_TRUE(record.Read((lake + ".LAK").c_str()));
        f64 lowest = record.baseWaterLevel;
        for (const LakeSeasonRowB& row : record.seasonRowsB)
            lowest = std::min({lowest, record.baseWaterLevel + static_cast<f64>(row.levelLow),
                               record.baseWaterLevel - static_cast<f64>(row.levelHigh)});
        f32 scale = 0;
        u32 blockSize = 0;
        {
            GSBFile f((lake + ".ter").c_str(), "rb");
            ASSERT_TRUE(f.IsOpen());
            ASSERT_TRUE(f.FindChunk("TER:", 1));
            u8 chunk[22];
            ASSERT_EQ(f.Read(chunk, sizeof chunk), sizeof chunk);
            std::memcpy(&blockSize, chunk + 14, 4);
            std::memcpy(&scale, chunk + 18, 4);
        }
        GSBitmapTable* blocks = LoadBitmapTable((lake + ".ter").c_str(), GSB_READ_ALL);
        ASSERT_NE(blocks, nullptr);
        const i32 n = static_cast<i32>(blockSize);
        i32 mud = 0, risen = 0;
        for (i32 b = 0; b + 1 < blocks->count; b += 3) {
            const GSBitmap* heights = blocks->GetBitmap(b);
            const GSBitmap* materials = blocks->GetBitmap(b + 1);
            ASSERT_TRUE(heights != nullptr && materials != nullptr);
            ASSERT_TRUE(heights->width > n && heights->height > n && materials->width > n && materials->height > n);
            const auto at = [](const GSBitmap* image, i32 row, i32 column) {
                return image->pixels[static_cast<std::ptrdiff_t>(row) * image->stride + column];
            };
            for (i32 r = 0; r < n; ++r) {
                for (i32 c = 0; c < n; ++c) {
                    bool muddy = false;
                    f64 top = 0;
                    for (const auto& [dr, dc] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
                        muddy = muddy || at(materials, r + dr, c + dc) < 5;  // mud and its variants 0..4
                        top = std::max(top, at(heights, r + dr, c + dc) * static_cast<f64>(scale));
                    }
                    if (!muddy) continue;
                    ++mud;
                    if (top >= lowest) ++risen;
                }
            }
        }
        EXPECT_EQ(risen, 0) << "of " << mud << " squares with mud, below " << lowest << " m";
        EXPECT_GT(mud, 100);
        blocks->Remove();
        CloseVolume(0);
    }
}

namespace {

// A motion animation that keeps the bitmaps its frames draw, as the angler's
// own animation turns each into a quad.
class RecordingAnim : public GSAnim {
public:
    struct Drawn {
        const GSBitmap* bitmap;
        i32 x, y;
        i32 Right() const { return x + bitmap->width; }
        i32 Bottom() const { return y + bitmap->height; }
    };
    void DrawBitmap(const GSBitmap* bitmap, i32 x, i32 y, u32) override { drawn.push_back({bitmap, x, y}); }
    std::vector<Drawn> drawn;
};

i32 CountColour(const GSBitmap* b, u8 colour) {
    i32 n = 0;
    for (i32 y = 0; y < b->height; ++y)
        for (i32 x = 0; x < b->width; ++x) n += b->pixels[static_cast<std::ptrdiff_t>(y) * b->stride + x] == colour;
    return n;
}

}  // namespace

// The angler's motion frames lay a body, a head and two arms with hands
// over one another as the angler draws them: the base layer is the body
// standing on the frame's bottom, the head turns above its neck, the reel
// pose adds the arms, a cast frame carries the whole figure with the arms
// moving through the cast, the reel variants put a reel in the hand; in
// first person only the forearms rise from the bottom of the frame.
TEST_F(SampleGame, AnglerFramesLayABodyArmsAndAHeadOverOneAnother) {
    ASSERT_EQ(OpenVolume("Motion.gsv", 0), 0);
    GSBuffer buffer{64, 48, 8, true};
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    const u8 skin = mkdata::Shade(mkdata::kTanRamp, 210);
    for (const char* name : {"M3Motion.gsa", "F3Motion.gsa", "M1Motion.gsa", "F1Motion.gsa"}) {
        SCOPED_TRACE(name);
        const bool firstPerson = name[1] == '1';
        auto* anim = new RecordingAnim;
        ASSERT_EQ(LoadAnim(name, anim), anim);
        const auto draw = [anim](i32 tag, i32 offset) {
            anim->drawn.clear();
            EXPECT_GE(anim->GetTagFirstFrame(tag), 0) << tag;
            EXPECT_TRUE(anim->DrawFrame(anim->GetTagFirstFrame(tag) + offset, 0, 0, 0)) << tag;
            return anim->drawn;
        };

        const auto base = draw(1, 0);
        ASSERT_EQ(base.size(), 1u);
        const RecordingAnim::Drawn body = base[0];
        EXPECT_GT(body.bitmap->height, 2 * body.bitmap->width);
        EXPECT_GE(body.Bottom(), 470);
        EXPECT_LT(body.x, 320);
        EXPECT_GT(body.Right(), 320);

        const i32 heads = anim->GetTagFrameCount(2);
        ASSERT_GE(heads, 2);
        const auto left = draw(2, 0), right = draw(2, heads - 1);
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(right.size(), 1u);
        for (const auto& head : {left[0], right[0]}) {
            EXPECT_LT((head.y + head.Bottom()) / 2, body.y) << "above the neck";
            EXPECT_GT(CountColour(head.bitmap, skin), 0);
        }
        EXPECT_NE(left[0].bitmap, right[0].bitmap);

        const auto idle = draw(107, 0);
        ASSERT_EQ(idle.size(), 1u);
        const RecordingAnim::Drawn arms = idle[0];
        EXPECT_GT(CountColour(arms.bitmap, skin), 0) << "hands";
        if (firstPerson) {
            EXPECT_GE(arms.Bottom(), 479);
        } else {
            EXPECT_LT(arms.x, body.Right());
            EXPECT_GT(arms.Right(), body.x);
            EXPECT_LT(arms.y, body.y + 60);  // from the shoulders
        }

        const i32 castFrames = anim->GetTagFrameCount(205);
        ASSERT_GE(castFrames, 2);
        const auto start = draw(205, 0), end = draw(205, castFrames - 1);
        ASSERT_EQ(start.size(), firstPerson ? 1u : 3u);
        ASSERT_EQ(end.size(), start.size());
        const std::size_t armsAt = firstPerson ? 0 : 1;
        EXPECT_NE(start[armsAt].bitmap, end[armsAt].bitmap) << "the arms move through the cast";
        if (!firstPerson) {
            EXPECT_EQ(start[0].bitmap, body.bitmap);
        }
        EXPECT_EQ(draw(600, 0).size(), 3u) << "the fish is held up by the whole figure";

        for (i32 variant : {1107, 2107}) {
            const auto reel = draw(variant, 0);
            ASSERT_EQ(reel.size(), 1u) << variant;
            EXPECT_LT(reel[0].bitmap->width * reel[0].bitmap->height, arms.bitmap->width * arms.bitmap->height);
            const RecordingAnim::Drawn& r = reel[0];
            EXPECT_TRUE(r.x < arms.Right() && r.Right() > arms.x && r.y < arms.Bottom() && r.Bottom() > arms.y)
                << "at the hand";
        }
        anim->Remove();
    }
    GSBuffer::SetCurrent(previous);
    CloseVolume(0);
}

// ---- every item through its reader ---------------------------------------------------------

namespace {

// The item names of an engine volume: its "vols" block, a run of
// NUL-terminated names, found through the directory offset at byte 4.
std::vector<std::string> EngineVolumeNames(const std::vector<u8>& bytes) {
    const auto u32At = [&bytes](std::size_t at) {
        return static_cast<u32>(bytes[at]) | (static_cast<u32>(bytes[at + 1]) << 8) |
               (static_cast<u32>(bytes[at + 2]) << 16) | (static_cast<u32>(bytes[at + 3]) << 24);
    };
    std::vector<std::string> names;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "PVOL", 4) != 0) return names;
    const std::size_t at = u32At(4);
    if (at + 8 > bytes.size() || std::memcmp(bytes.data() + at, "vols", 4) != 0) return names;
    const std::size_t size = u32At(at + 4) & 0x7FFFFFFFu;
    if (at + 8 + size > bytes.size()) return names;
    for (std::size_t p = at + 8, end = at + 8 + size; p < end;) {
        const std::size_t n = strnlen(reinterpret_cast<const char*>(bytes.data() + p), end - p);
        if (n > 0) names.emplace_back(reinterpret_cast<const char*>(bytes.data() + p), n);
        p += n + 1;
    }
    return names;
}

std::string Extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// One library-volume member (or loose file) read by the reader of its kind;
// an error text, empty when it loaded.
std::string LoadLibraryItem(const std::string& name) {
    const std::string ext = Extension(name);
    const char* n = name.c_str();
    if (ext == "gsb") {
        GSBitmapTable* table = LoadBitmapTable(n, GSB_READ_ALL);
        if (table == nullptr || table->count <= 0) return "bitmap table";
        table->Remove();
    } else if (ext == "gsf") {
        GSFont* font = LoadFont(n);
        if (font == nullptr) return "font";
        font->Remove();
    } else if (ext == "pal") {
        GSPalette palette;
        if (!palette.Load(n)) return "palette";
    } else if (ext == "gst") {
        constexpr u32 kScratchTextId = 3900000000u;
        if (LoadText(kScratchTextId, n, 0) == nullptr || GetText(kScratchTextId) == nullptr) return "text table";
        UnloadText(kScratchTextId);
    } else if (ext == "gsa") {
        GSAnim* anim = LoadAnim(n);
        if (anim == nullptr) return "animation";
        anim->Remove();
    } else if (ext == "gsi") {
        ProgInterface* iface = LoadInterface(n, 0, nullptr);
        if (iface == nullptr) return "interface";
        delete iface;
    } else if (ext == "shp") {
        // Every placed object of every cell, its shape from the mounted
        // engine volumes.
        world::ObjectFile placements(nullptr);
        if (!placements.Open(n, "rb")) return "placement file";
        world::Object scratch;
        for (const world::SceneryCellEntry& cell : std::vector<world::SceneryCellEntry>(placements.cells)) {
            const u16 made = placements.LoadCell(cell.key, &scratch);
            while (scratch.next != nullptr) delete scratch.next;
            if (made != cell.count) return "placement cell " + std::to_string(cell.key);
        }
        if (!placements.unloadable.empty()) return "a placed shape: " + placements.unloadable[0].name;
    } else if (ext == "ter" || ext == "wal" || ext == "rnd" || ext == "txt") {
        // Read whole only: their readers need a live lake.
        GSFile file;
        if (!file.Open(n, "rb") || file.GetMemberSize() == 0) return "cannot open";
    } else if (ext == "lak") {
        LakeData lake;
        if (!lake.Read(n) || lake.lakeId == world::kLakeCorruptedId) return "lake record";
    } else if (ext == "wav" || ext == "gsw") {
        u8* image = GSWave::ReadWave(n, false);
        if (image == nullptr) return "wave";
        const bool compressed = std::memcmp(image, "GSW1", 4) == 0;
        u32 dataSize = 0;
        u16 bits = 0;
        std::memcpy(&dataSize, image + 40, 4);
        std::memcpy(&bits, image + 34, 2);
        MemFree(image);
        // A compressed sound holds its whole code bytes and no more: an odd
        // last sample's code is not written.
        GSFile file;
        if (compressed && file.Open(n, "rb")) {
            const u32 size = file.GetMemberSize() > 0 ? file.GetMemberSize() : static_cast<u32>(file.Seek(0, 2));
            if (size != kWaveHeaderSize + AdpcmCodeBytes(dataSize, bits))
                return "compressed sound of " + std::to_string(size) + " bytes for " + std::to_string(dataSize);
        }
    } else if (ext == "mid") {
        GSFile file;
        if (!file.Open(n, "rb")) return "cannot open";
        std::vector<u8> bytes(file.GetMemberSize() > 0 ? file.GetMemberSize() : static_cast<u32>(file.Seek(0, 2)));
        file.Seek(0, 0);
        win::smf::Song song;
        std::string error;
        if (file.Read(bytes.data(), static_cast<u32>(bytes.size())) != bytes.size() ||
            !win::smf::ReadSong(bytes.data(), bytes.size(), &song, &error))
            return "song: " + error;
    } else {
        return "no reader for ." + ext;
    }
    return "";
}

}  // namespace

TEST_F(SampleGame, EveryItemOfEveryVolumeLoadsThroughItsReader) {
    LinkEngineModules();
    ResourceManager* rm = GetResourceManager();
    std::vector<std::string> engine, library, loose;
    for (const auto& e : std::filesystem::directory_iterator(dir.Host("game"))) {
        const std::string file = e.path().filename().string();
        const std::string ext = Extension(file);
        if (ext == "vol") engine.push_back(file);
        else if (ext == "gsv") library.push_back(file);
        else if (ext == "wav" || ext == "gsw" || ext == "mid") loose.push_back(file);
    }
    ASSERT_FALSE(engine.empty());
    ASSERT_FALSE(library.empty());

    // Engine volumes: every named item through the resource manager by its
    // type; material lists, and the shapes' own, with every material.
    for (const std::string& volume : engine) {
        std::vector<u8> bytes;
        ASSERT_TRUE(gsv::ReadHostFile(dir.Host("game/" + volume), &bytes));
        const std::vector<std::string> names = EngineVolumeNames(bytes);
        EXPECT_FALSE(names.empty()) << volume;
        ASSERT_TRUE(MountVolume(volume.c_str())) << volume;
        for (const std::string& name : names) {
            SCOPED_TRACE(volume + ": " + name);
            ResourceObject* entry = rm->Lock(name.c_str());
            if (entry == nullptr || entry->object == nullptr) {
                ADD_FAILURE() << "does not load";
                continue;
            }
            VX::MaterialList* list = nullptr;
            if (entry->type == &VX::resourceTypeQMT) list = static_cast<VX::MaterialList*>(entry->object);
            if (entry->type == &VX::resourceTypeQVX) list = static_cast<VX::Shape*>(entry->object)->materialList;
            if (list != nullptr) {
                list->Load(rm);
                for (i32 i = 0; i < list->Count(); ++i) {
                    const VX::Material& m = list->materials[i];
                    if (m.Kind() != VX::Material::kTexture) continue;
                    EXPECT_NE(m.Texture(), nullptr) << "material " << i;
                    // A keyed material's texture is flagged transparent: the
                    // OpenGL device keys only a flagged bitmap, and drew the
                    // colour 0 of the reeds' blades black on the far water.
                    if ((m.type & VX::Material::kKeyed) != 0 && m.Texture() != nullptr)
                        EXPECT_NE(m.Texture()->flags & GFXBitmap::kTransparent, 0u) << "keyed material " << i;
                }
                list->Unload();
            }
            rm->Unlock(entry);
        }
    }

    // Library volumes, each opened alone, and the loose sound files.
    for (const std::string& volume : library) {
        std::vector<u8> bytes;
        ASSERT_TRUE(gsv::ReadHostFile(dir.Host("game/" + volume), &bytes));
        gsv::Listing listing;
        std::string error;
        ASSERT_TRUE(gsv::ReadVolume(bytes, &listing, &error)) << volume << ": " << error;
        ASSERT_EQ(OpenVolume(volume.c_str(), 0), 0) << volume;
        for (const gsv::ListedMember& m : listing.members)
            EXPECT_EQ(LoadLibraryItem(m.name), "") << volume << ": " << m.name;
        CloseVolume(0);
    }
    for (const std::string& file : loose) EXPECT_EQ(LoadLibraryItem(file), "") << file;
}

// The sample help file holds a topic for every context number the game asks
// the viewer for: the menu's commands (1, 29, 40) and each screen's F1 topic.
TEST(SampleHelpFile, HasATopicForEveryContextTheGameAsksFor) {
    const std::string text = mkdata::HelpFileText();
    for (std::uint32_t context : {1u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 16u, 20u, 23u, 25u, 29u, 33u, 34u,
                                  35u, 40u}) {
        win::HelpTopic topic;
        ASSERT_TRUE(win::FindHelpTopic(text, context, &topic)) << context;
        EXPECT_FALSE(topic.title.empty()) << context;
        EXPECT_FALSE(topic.paragraphs.empty()) << context;
    }
}

// The force-feedback effects are force files the stand-in device reads: the
// kick as described, the engines' hums until stopped.
TEST(SampleForceFiles, AreForceFilesOfTheKickAndTheHums) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::ForceFiles(&items, &error)) << error;
    ASSERT_EQ(items.size(), 3u);
    for (const mkdata::Item& item : items) {
        SCOPED_TRACE(item.name);
        win::host::HapticEffect read;
        ASSERT_TRUE(win::ParseForceFile(item.data.data(), item.data.size(), &read));
        if (item.name == "Ramp.frc") {
            EXPECT_EQ(read, mkdata::RampForce());
        } else {
            EXPECT_EQ(read.kind, win::host::HapticEffect::Kind::Periodic);
            EXPECT_EQ(read.durationMs, win::host::kHapticInfinite);
        }
    }
}
