// The program's wiring: after WireGame every entry of every hook table holds
// an answer the program installed, but for the entries listed below, each with
// the reason it stays at the value it starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/hooktable.h"
#include "wiring/wiregame.h"

namespace {

// The entries the game leaves at their start-up values, as "Type.entry", each
// group with the reason.
struct LeftAtStart {
    const char* reason;
    std::vector<const char*> entries;
};
const LeftAtStart kLeftAtStart[] = {
    // The table's definition gives the game's answer: the window layer's own
    // calls; the flag's source is left open (true: the camera follows the lure).
    {"starts as the game's own answer: the window manager's placement calls",
     {"GFXWindowHooks.getWindowRect", "GFXWindowHooks.frameClientRect", "GFXWindowHooks.placeWindow"}},
    {"no producer: the camera's follow-the-lure flag has no source of its own; true follows the lure",
     {"CasterHooks.FollowLure"}},
    {"starts as the game's own answer: deleting the duck through its own destructor",
     {"FishManagerHooks.DeleteDuck"}},
    {"starts as the game's own answer: the interface's hotspot event", {"MarkerHooks.SendPanelEvent"}},
    // The table's definition (its constructor or its initialiser) already
    // gives the game's answer, reaching the layers below directly.
    {"starts as the game's own answer",
     {"BoatHooks.ControlExists", "BoatHooks.MarkGameChanged", "BoatHooks.NetworkGame",
      "BoatHooks.NavigationMapCurrent", "BoatHooks.BoatDrift", "BoatHooks.DepthAt",
      "CameraHooks.ControlPanelHasInterface", "CameraHooks.NavigationMapOpen", "CameraHooks.WaterTransparent",
      "CameraHooks.DepthAt", "CameraHooks.WaterHeightAt", "CameraHooks.WaterHeightRange",
      "CircuitHooks.BuildLakeList", "CircuitHooks.SetTournamentChoice", "CircuitHooks.ShowNotice",
      "CircuitHooks.EnterLake", "FishHooks.AnglerPosition", "FishHooks.LureInWater", "FishHooks.DepthAt",
      "FishHooks.WaterHeightAt", "FishHooks.WaterHeightRange", "FishMotionHooks.DepthAt", "FishMotionHooks.WaterLevel",
      "FishMotionHooks.WaterHeightRange", "FishMotionHooks.WaterTransparent", "FishingObjectHooks.CreateBoat",
      "FishingObjectHooks.PlaceBoat", "FishingObjectHooks.ApplyLakePalette", "FishingObjectHooks.CasterExists",
      "FishingObjectHooks.CreateCaster", "FishingObjectHooks.PoleExists", "FishingObjectHooks.CreatePole",
      "FishingObjectHooks.MarkerExists", "FishingObjectHooks.CreateMarker", "FishingObjectHooks.LureExists",
      "FishingObjectHooks.CreateFishManager", "FishingObjectHooks.CreateFishingLine", "FishingObjectHooks.CreateSky",
      "FishingObjectHooks.CreateWater", "FishingObjectHooks.RefreshCasterAndCamera",
      "FishingObjectHooks.ResetLureToRodTip", "FishingObjectHooks.DestroyCaster",
      "FishingObjectHooks.UnlinkFishManager", "FishingObjectHooks.DestroyFishManager",
      "FishingObjectHooks.DestroyPole", "FishingObjectHooks.DestroyMarker", "FishingObjectHooks.DestroyFishingLine",
      "FishingObjectHooks.EnterLake", "FrontEndHooks.PlayMovie", "FrontEndHooks.OpenPlayerInfo",
      "JoystickGameHooks.ExecuteCommand", "LureWorldHooks.DepthAt", "LureWorldHooks.WaterLevel",
      "MarkerHooks.ViewBuffer", "MarkerHooks.ViewCamera", "MarkerHooks.DepthAt", "MarkerHooks.ViewToScreen",
      "MovieHooks.JoystickButtons", "RodHooks.StepFish", "RodHooks.Random",
      "ThrottleHooks.Speed", "ThrottleHooks.Heading", "ThrottleHooks.SetHeading", "ThrottleHooks.MotorKind",
      "ThrottleHooks.SetThrottle", "ThrottleHooks.SetFullRudder", "ThrottleHooks.CentreRudder",
      "TourHooks.PlayNarration", "TourHooks.SoundPlaying", "TourHooks.StopSound", "TourHooks.SoundOptions",
      "TourHooks.SetSoundOptions", "TournamentHooks.Command", "TournamentHooks.PeriodStart",
      "TournamentHooks.Deadline", "TournamentHooks.SetPeriodStart", "TournamentHooks.SetDeadline",
      "TravelHooks.NetworkMode", "TravelHooks.BoatSpot", "TravelHooks.BoatFits", "TravelHooks.PlaceBoat"}},
    {"starts as the game's own answer: the main 3D buffer, hardware one while hardware rendering is on",
     {"LakeTerrainHooks.RenderBuffer"}},
    {"starts as the game's own answer: the frame's game milliseconds", {"LakeTerrainHooks.GameTime"}},
    {"null stands for the game's own answer, which the caller makes itself; only tests put another here",
     {"FishManagerHooks.DepthAt", "ViewHostHooks.Milliseconds",
      "ViewHostHooks.SetSystemCursor"}},
    {"the movie's report hook shows nothing", {"MovieHooks.Report"}},
    {"the terrain has no view-test limit of its own: objects of 40 m and more skip the view test",
     {"LakeViewHooks.TerrainViewTestLimit"}},
    {"the network room has no winter setting: only the lake record forbids winter",
     {"LakeHooks.RoomForbidsWinter"}},
    {"nothing reads the fishing session's flag it clears", {"LakeScreenHooks.ClearSessionFlag"}},
    {"no reader of the skill pop-out's follow-the-preset flag exists: its presets apply when chosen",
     {"AppScreenHooks.SetSkillFollowPreset"}},
};

// The list by entry; an entry named twice fails.
std::map<std::string, std::string> LeftByEntry() {
    std::map<std::string, std::string> left;
    for (const LeftAtStart& group : kLeftAtStart)
        for (const char* entry : group.entries)
            EXPECT_TRUE(left.emplace(entry, group.reason).second) << entry << " is listed twice";
    return left;
}

std::string Key(const hooktable::Table& table, const hooktable::Entry& entry) {
    return std::string(table.type) + "." + std::string(entry.name);
}

// The hook tables the tree defines: every struct named ...Hooks or ...Env.
std::set<std::string> DefinedTables() {
    std::set<std::string> found;
    const std::regex definition(R"(^\s*struct (\w+(Hooks|Env))\s*\{)");
    for (const auto& file : std::filesystem::recursive_directory_iterator(KV_SOURCE_DIR)) {
        const std::string ext = file.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(file.path());
        std::string line;
        while (std::getline(in, line))
            if (std::smatch m; std::regex_search(line, m, definition)) found.insert(m[1]);
    }
    return found;
}

class WireGameTest : public testing::Test {
protected:
    // The wiring runs once in this process, as in the game (a repeated
    // suite sees the answer of that one first call).
    static void SetUpTestSuite() {
        static const bool first = wiring::WireGame();
        firstCall = first;
    }
    static bool firstCall;
};
bool WireGameTest::firstCall = false;

TEST_F(WireGameTest, RunsOnceOnly) {
    EXPECT_TRUE(firstCall);
    EXPECT_FALSE(wiring::WireGame()) << "a second call must be refused";
}

TEST_F(WireGameTest, EveryEntryIsInstalledOrListedWithItsReason) {
    const std::map<std::string, std::string> left = LeftByEntry();
    std::set<std::string> seen;
    std::size_t entries = 0, installed = 0;
    for (const hooktable::Table& table : hooktable::Tables()) {
        for (const hooktable::Entry& entry : table.entries) {
            const std::string key = Key(table, entry);
            seen.insert(key);
            ++entries;
            const bool listed = left.count(key) != 0;
            if (table.AtStart(entry)) {
                EXPECT_TRUE(listed) << key << " is never installed: install it in WireGame, or list it here with "
                                       "the reason it stays as it starts";
            } else {
                ++installed;
                EXPECT_FALSE(listed) << key << " is installed: take it off the list";
            }
        }
    }
    for (const auto& [key, reason] : left) {
        EXPECT_TRUE(seen.count(key)) << key << " is listed but is no entry of a registered table";
        EXPECT_FALSE(reason.empty()) << key << " is listed without a reason";
    }
    std::printf("%zu tables, %zu entries, %zu installed, %zu left as they start\n", hooktable::Tables().size(),
                entries, installed, entries - installed);
}

TEST_F(WireGameTest, EveryTableOfTheTreeIsRegisteredOnce) {
    std::map<std::string, int> registered;
    for (const hooktable::Table& table : hooktable::Tables()) {
        ++registered[std::string(table.type)];
        // Each entry names its own member: no two at one place, none past the end.
        std::set<std::size_t> offsets;
        for (const hooktable::Entry& entry : table.entries) {
            EXPECT_TRUE(offsets.insert(entry.offset).second) << table.type << "." << entry.name << " repeats a member";
            EXPECT_LE(entry.offset + entry.size, table.size) << table.type << "." << entry.name;
        }
    }
    const std::set<std::string> defined = DefinedTables();
    EXPECT_GE(defined.size(), 50u) << "the scan of " << KV_SOURCE_DIR << " found too few tables";
    for (const std::string& type : defined)
        EXPECT_EQ(registered[type], 1) << type << " is defined under src/ but registered " << registered[type]
                                       << " times: add KV_HOOK_TABLE after its global (once)";
}

}  // namespace
