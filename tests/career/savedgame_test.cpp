// Saved games on a small installed lake: every owner's record round trips in
// its place for the three kinds, older versions read without the fields they
// lack, the view commands are clamped to their menus, damaged files and
// missing lakes are refused, a failed save keeps the old file, and the reel
// speed is written the same under a locale with a decimal comma.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career_fixture.h"
#include "career_lakes.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "screens/messagebox.h"
#include "world/lake.h"
#include "world/lakedata.h"

using namespace careertest;
using career::gSavedGame;

namespace {

// The other owners' records as tagged u32s, so that a record read out of its
// place fails.
struct Owners {
    u32 castType = 0, rodPage = 0, fish = 0, liveWell = 0, tournament = 0;
    i32 loads = 0;
    i32 kind = -1;
};
Owners gOwners;
// The questions put to the player, and the answer each gets.
struct PlayerQuestions {
    i32 asked = 0, answer = 0;
};
PlayerQuestions gPlayerQuestions;

template <u32 Tag, u32 Owners::*Field>
bool SaveOwner(StreamIO* s) {
    return s->WriteValue(Tag | gOwners.*Field);
}
template <u32 Tag, u32 Owners::*Field>
bool LoadOwner(StreamIO* s) {
    u32 v = 0;
    if (!s->ReadValue(&v) || (v & 0xFF000000u) != Tag) return false;
    gOwners.*Field = v & 0xFFFFFFu;
    ++gOwners.loads;
    return true;
}

// The other owners' records as tagged words: each must come back from the
// place its owner reads.
class OwnerFakes : public career::SavedGameParts {
public:
    bool SaveCastType(StreamIO* s) const override { return SaveOwner<0x02000000u, &Owners::castType>(s); }
    bool LoadCastType(StreamIO* s) const override { return LoadOwner<0x02000000u, &Owners::castType>(s); }
    bool SaveRodSelection(StreamIO* s) const override { return SaveOwner<0x03000000u, &Owners::rodPage>(s); }
    bool LoadRodSelection(StreamIO* s) const override { return LoadOwner<0x03000000u, &Owners::rodPage>(s); }
    bool SaveFishPopulation(StreamIO* s) const override { return SaveOwner<0x04000000u, &Owners::fish>(s); }
    bool LoadFishPopulation(StreamIO* s) const override { return LoadOwner<0x04000000u, &Owners::fish>(s); }
    bool SaveLiveWell(StreamIO* s) const override { return SaveOwner<0x05000000u, &Owners::liveWell>(s); }
    bool LoadLiveWell(StreamIO* s) const override { return LoadOwner<0x05000000u, &Owners::liveWell>(s); }
    bool SaveTournament(StreamIO* s) const override { return SaveOwner<0x06000000u, &Owners::tournament>(s); }
    bool LoadTournament(StreamIO* s) const override { return LoadOwner<0x06000000u, &Owners::tournament>(s); }
    void SetGameKind(i32 kind) const override { gOwners.kind = kind; }
    // No control panel here: the motor is the boat's own.
    void SelectBoatMotor(i32 motor) const override {
        if (fishing::gBoat != nullptr) fishing::gBoat->SetMotorKind(motor);
    }
    i32 Ask(i32, i32, i32) const override {
        ++gPlayerQuestions.asked;
        return gPlayerQuestions.answer;
    }
};
const OwnerFakes kOwners{};

// The boat and lure are the test's own: entering the saved lake makes no
// fishing object (the lake palette and the sky are the world's), and its
// terrain loads without a file.
const NoFileParts kNoFileParts{};
class TestObjects : public fishing::FishingObjects {
public:
    TestObjects() : FishingObjects(fishing::GameFishingMedia(), kNoFileParts) {}
    void CreateBoat() const override {}
    void PlaceBoat(f32) const override {}
    void CreateCaster(i32, i32) const override {}
    void CreatePole() const override {}
    void CreateMarker() const override {}
    void ReloadLureSettings() const override {}
    void CreateFishManager() const override {}
    void CreateFishingLine() const override {}
};
const TestObjects kTestObjects;

constexpr char kPopupKey[] = "Clock";
constexpr char kPopupValue[] = "10,20";
// Bytes of the pop-up record with that one entry: count, key, value (each
// with its NUL).
constexpr u32 kPlacementBytes = 2 + 6 + 6;
// Bytes of version 3's reel speed text ("1.400500" and its NUL) and four words.
constexpr u32 kReelTextBytes = 9;
constexpr u32 kViewBytes = 8;

// The file rebuilt as another version or with other version-3 values: the
// head up to the pop-up placements is kept, the tail (placements included)
// written anew with a matching trailer and chunk length.
std::vector<u8> Rebuild(const std::vector<u8>& v3, u32 version, const std::string& reel = "1.400500",
                        std::array<u16, 4> views = {1, 0, 1, 3}) {
    const std::size_t tail = v3.size() - 4 - kViewBytes - kReelTextBytes - kPlacementBytes;
    std::vector<u8> out(v3.begin(), v3.begin() + static_cast<long>(tail));
    out[8] = static_cast<u8>(version);
    out[9] = 0;
    if (version >= 2) {
        Put16(out, 1);
        PutText(out, kPopupKey);
        PutText(out, kPopupValue);
    }
    if (version >= 3) {
        PutText(out, reel);
        for (u16 v : views) Put16(out, v);
    }
    Put32(out, static_cast<u32>(out.size()));
    const u32 length = static_cast<u32>(out.size() - 8);
    for (u32 b = 0; b < 4; ++b) out[4 + b] = static_cast<u8>(length >> (8 * b));
    return out;
}

class SavedGameTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        SetCurrentLakeData(nullptr);
        InstallLake(dir, {"Pond", true, {{0, 120}}, 1}, 700);
        ASSERT_TRUE(world::EnterLake("Pond", true, false, kNoFileParts));
        gOwners = Owners{};
        gPlayerQuestions = PlayerQuestions{};
        fishing::gBoat = new fishing::Boat();
        fishing::gLure = new fishing::Lure();
        fishing::gCasterPrefs = fishing::CasterPrefs{};
        ResetCommandState();
        gShellSettings = ShellSettings{};
        gSavedGame = career::SavedGameState{};
        career::gCircuit = career::Circuit{};
        Populate();
    }
    void TearDown() override {
        fishing::DestroyCaster(true);
        fishing::gCasterPrefs = fishing::CasterPrefs{};
        fishing::ResetCasterStateForTesting();
        delete fishing::gBoat;
        fishing::gBoat = nullptr;
        delete fishing::gLure;
        fishing::gLure = nullptr;
        world::FreeCurrentLake();
        gAppScreenHooks = AppScreenHooks{};
        gAppFishingHooks = AppFishingHooks{};
        fishing::gLureHooks = fishing::LureHooks{};
        gSavedGame = career::SavedGameState{};
        career::gCircuit = career::Circuit{};
        fishing::gPoleSettings = fishing::PoleSettings{};
        ResetCommandState();
        gShellSettings = ShellSettings{};
        ResetResourceManagerForTesting();
        CareerTest::TearDown();
    }

    // A game in every owner's record.
    void Populate() {
        career::Player& p = career::gPlayer;
        p = career::Player{};
        std::snprintf(p.facts->name, sizeof p.facts->name, "Ann");
        std::snprintf(p.city, sizeof p.city, "Lakeside");
        std::snprintf(p.gender, sizeof p.gender, "F");
        p.named = 1;
        p.facts->skillLevel = 2;
        p.waypoints.lakeId = world::gLake->record->lakeId;  // as entering the lake leaves it
        p.waypoints.Add("dock", 10.0f, 20.0f, 0.5f);
        p.waypoints.Add("reeds", 30.0f, 40.0f, 1.0f);
        fishing::SetCastType(3);  // the angler's record
        gOwners.castType = 12;
        gOwners.rodPage = 13;
        gOwners.fish = 14;
        gOwners.liveWell = 15;
        gOwners.tournament = 16;
        const Point3F at{120.0f, 80.0f, 29.5f};
        fishing::gBoat->SetPosition(&at);
        fishing::gBoat->SetMotorKind(fishing::kOutboardMotor);
        // A dry sky: reading the game back enters the lake afresh, and should
        // its new sky differ, setting the saved one draws a new intensity,
        // which for a dry sky is none again.
        world::gLake->weather.SetType(0, false);
        world::gLake->weather.precipitation = 0.0f;
        fishing::gLure->lureId = 42;
        fishing::gLure->size = 2;
        fishing::gPoleSettings.drag = 3;
        fishing::gPoleSettings.reelSpeed = 1.4f;
        world::gLake->waterLevel = 29.25f;
        world::gLake->weather.airTemperature = 71;
        gShellSettings.gender = 1;
        gShellSettings.lureCamOff = true;
        PutIniString("PopupInfo", kPopupKey, kPopupValue, nullptr);
        gSavedGame.description = "Pond #1";
        gSavedGame.resumeScreen = 3;
        career::Circuit& c = career::gCircuit;
        c.speciesSetting = 7;
        c.formatSetting = 3;
        c.skillLevel = 2;
        c.currentEvent = 1;
        for (career::CircuitEvent& e : c.events) {
            std::snprintf(e.lakeFile, sizeof e.lakeFile, "Pond");
            std::snprintf(e.lakeName, sizeof e.lakeName, "Pond Lake");
            e.speciesGroup = 0;
        }
    }

    // Everything the file restores, changed.
    void Scramble() {
        career::gPlayer = career::Player{};
        gOwners = Owners{};
        fishing::DestroyCaster(true);
        fishing::SetCastType(fishing::kDefaultCastType);
        const Point3F at{1.0f, 2.0f, 3.0f};
        fishing::gBoat->SetPosition(&at);
        fishing::gBoat->SetMotorKind(fishing::kTrollingMotor);
        fishing::gLure->lureId = 7;
        fishing::gLure->size = 0;
        fishing::gPoleSettings = fishing::PoleSettings{};
        world::gLake->waterLevel = 1.0f;
        world::gLake->weather.airTemperature = 5;
        gShellSettings.gender = 0;
        gShellSettings.lureCamOff = false;
        PutIniString("PopupInfo", kPopupKey, nullptr, nullptr);
        career::gCircuit = career::Circuit{};
        ResetCommandState();
        const std::string path = gSavedGame.filePath;
        gSavedGame = career::SavedGameState{};
        gSavedGame.filePath = path;
    }

    std::vector<u8> Written() const { return ReadHostFile(HostOf(gSavedGame.filePath)); }
    std::string HostOf(const std::string& programPath) const {
        return dir.Host("SaveGames/" + programPath.substr(programPath.rfind('\\') + 1));
    }
    // Writes the bytes as a saved game and reads it.
    i32 ReadBytes(const std::vector<u8>& bytes) {
        PutSaveFile("Crafted.CAR", bytes);
        Scramble();
        gSavedGame.filePath = ".\\SaveGames\\Crafted.CAR";
        return career::ReadSavedGame(kOwners, kTestObjects);
    }
    static std::string PopupValue() { return GetIniString("PopupInfo", kPopupKey, "", nullptr); }
};

TEST_F(SavedGameTest, EveryKindRoundTripsEveryOwnersRecordInItsPlace) {
    const char* extensions[3] = {"FRE", "TOU", "CAR"};
    for (i32 kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        Populate();
        gSession.chosenMode = kind;
        gSavedGame.filePath.clear();
        ASSERT_TRUE(career::WriteSavedGame(kOwners));
        EXPECT_EQ(gSavedGame.filePath, std::string(".\\SaveGames\\Kovra3D001.") + extensions[kind]);
        const std::vector<u8> first = Written();
        ASSERT_GT(first.size(), 8u);
        EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "GAM:");

        Scramble();
        ASSERT_EQ(career::ReadSavedGame(kOwners, kTestObjects), career::kSavedGameOk);
        EXPECT_EQ(gOwners.kind, kind);
        EXPECT_STREQ(career::gPlayer.facts->name, "Ann");
        EXPECT_STREQ(career::gPlayer.city, "Lakeside");
        EXPECT_EQ(career::gPlayer.waypoints.count, 2u);
        EXPECT_EQ(gSavedGame.description, "Pond #1");
        EXPECT_EQ(gSavedGame.resumeScreen, 3);
        ASSERT_NE(fishing::gCaster, nullptr) << "reading the angler's record makes the angler";
        EXPECT_EQ(fishing::gCaster->castType, 3);
        EXPECT_EQ(gOwners.castType, 12u);
        EXPECT_EQ(gOwners.rodPage, 13u);
        EXPECT_EQ(gOwners.fish, 14u);
        EXPECT_EQ(gOwners.liveWell, 15u);
        EXPECT_EQ(gOwners.tournament, kind >= 1 ? 16u : 0u);
        EXPECT_EQ(gOwners.loads, kind >= 1 ? 5 : 4);
        EXPECT_EQ(career::gCircuit.currentEvent, kind == 2 ? 1 : -1);
        EXPECT_EQ(fishing::gBoat->position.x, 120.0f);
        EXPECT_EQ(fishing::gBoat->GetMotorKind(), fishing::kOutboardMotor);
        EXPECT_EQ(fishing::gLure->lureId, 42);
        EXPECT_EQ(fishing::gPoleSettings.drag, 3);
        EXPECT_EQ(world::gLake->waterLevel, 29.25f);
        EXPECT_EQ(world::gLake->weather.airTemperature, 71);
        EXPECT_EQ(gShellSettings.gender, 1);
        EXPECT_TRUE(gShellSettings.lureCamOff);
        EXPECT_EQ(PopupValue(), kPopupValue);
        EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), 51006u);

        // Written again from what was read: the same bytes.
        const std::string firstPath = gSavedGame.filePath;
        ASSERT_TRUE(career::WriteSavedGame(kOwners));
        const std::vector<u8> again = Written();
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(again[i], first[i]) << "at " << i << " of " << first.size();
        EXPECT_EQ(gSavedGame.filePath, firstPath);

        // Read while the angler is out: the same angler takes the saved cast.
        const fishing::Caster* angler = fishing::gCaster;
        fishing::SetCastType(0);
        ASSERT_EQ(career::ReadSavedGame(kOwners, kTestObjects), career::kSavedGameOk);
        EXPECT_EQ(fishing::gCaster, angler);
        EXPECT_EQ(fishing::gCaster->castType, 3);
    }
}

TEST_F(SavedGameTest, EveryKindInEveryVersionReadsWhatItHolds) {
    struct Case {
        u32 version;
        bool placements;
        bool views;
    };
    for (i32 kind = 0; kind < 3; ++kind) {
        Populate();
        gSession.chosenMode = kind;
        gSavedGame.filePath.clear();
        ASSERT_TRUE(career::WriteSavedGame(kOwners));
        const std::vector<u8> v3 = Written();
        for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " version " + std::to_string(c.version));
            const std::vector<u8> file = Rebuild(v3, c.version);
            if (c.version == 3) {
                EXPECT_EQ(file, v3);
            }
            ASSERT_EQ(ReadBytes(file), career::kSavedGameOk);
            EXPECT_EQ(gOwners.kind, kind);
            EXPECT_EQ(gOwners.liveWell, 15u);
            EXPECT_EQ(gOwners.tournament, kind >= 1 ? 16u : 0u);
            EXPECT_EQ(career::gCircuit.currentEvent, kind == 2 ? 1 : -1);
            EXPECT_EQ(PopupValue(), c.placements ? kPopupValue : "");
            EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), c.views ? 51006u : 51004u);
            EXPECT_EQ(gShellSettings.gender, c.views ? 1 : 0);
            // Without view settings the lure camera is the one the player's skill level chooses.
            EXPECT_EQ(CommandNumber(gCommandState.lureCamItem), c.views ? 55079u : 55080u);
        }
    }
}

TEST_F(SavedGameTest, CommandsFromTheFileStayWithinTheirMenus) {
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    const std::vector<u8> v3 = Written();
    struct Case {
        const char* reel;
        std::array<u16, 4> views;  // gender, camera view, motor, lure camera
        u32 reelItem;
        i32 gender;
        u32 lureCam;
        i32 motor;
    };
    const Case cases[] = {
        {"99.0", {7, 1, 0, 9}, 51008, 1, 55082, fishing::kTrollingMotor},
        {"-4.5", {0, 5, 3, 2}, 51000, 0, 55082, fishing::kOutboardMotor},
        {"0.2005", {1, 0, 0, 0}, 51000, 1, 55080, fishing::kTrollingMotor},
        {"  1.8005", {0, 0, 1, 1}, 51008, 0, 55081, fishing::kOutboardMotor},
        {"fast", {0, 0, 1, 3}, 51004, 0, 55079, fishing::kOutboardMotor},  // no number: speed kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reel);
        ASSERT_EQ(ReadBytes(Rebuild(v3, 3, c.reel, c.views)), career::kSavedGameOk);
        EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), c.reelItem);
        EXPECT_EQ(gShellSettings.gender, c.gender);
        EXPECT_EQ(CommandNumber(gCommandState.lureCamItem), c.lureCam);
        EXPECT_EQ(fishing::gBoat->GetMotorKind(), c.motor);
    }
}

TEST_F(SavedGameTest, DamagedFilesAreRefused) {
    gSession.chosenMode = 1;
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    const std::vector<u8> good = Written();
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        i32 result;
    };
    std::vector<Case> cases;
    auto with = [&](std::size_t at, u8 value) {
        std::vector<u8> b = good;
        b[at] = value;
        return b;
    };
    cases.push_back({"version 4", with(8, 4), career::kSavedGameFileError});
    cases.push_back({"version 0", with(8, 0), career::kSavedGameFileError});
    cases.push_back({"kind 3", with(10, 3), career::kSavedGameFileError});
    cases.push_back({"trailer off by one", with(good.size() - 4, static_cast<u8>(good[good.size() - 4] + 1)),
                     career::kSavedGameFileError});
    std::vector<u8> cut(good.begin(), good.end() - 6);
    cases.push_back({"cut short", cut, career::kSavedGameFileError});
    std::vector<u8> longLength = good;
    longLength[7] = 0x40;  // a chunk length far beyond the file
    cases.push_back({"chunk longer than the file", longLength, career::kSavedGameFileError});
    cases.push_back({"no chunk", std::vector<u8>{'N', 'O', 'P', 'E', 0, 0, 0, 0}, career::kSavedGameFileError});
    // A tournament record out of its place: the owner refuses it.
    std::vector<u8> shifted = good;
    const std::size_t tournament = good.size() - 4 - kViewBytes - kReelTextBytes - kPlacementBytes - 4;
    shifted[tournament + 3] = 0x05;
    cases.push_back({"tournament record damaged", shifted, career::kSavedGameFileError});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadBytes(c.bytes), c.result);
    }
    gSavedGame.filePath = ".\\SaveGames\\Absent.TOU";
    EXPECT_EQ(career::ReadSavedGame(kOwners, kTestObjects), career::kSavedGameFileError);
}

// Opening a saved game enters its lake afresh and makes the fishing objects
// there before any owner's record is read into them; the saved water level
// and fishing day then replace the ones entering drew.
TEST_F(SavedGameTest, TheLakeAndItsObjectsComeBeforeTheRecords) {
    class Objects : public TestObjects {
    public:
        void CreateBoat() const override {
            made = true;
            recordsReadBefore = gOwners.loads;
            lakeLoaded = world::gLake != nullptr && world::gLake->terrain != nullptr;
        }
        mutable bool made = false, lakeLoaded = false;
        mutable i32 recordsReadBefore = -1;
    };
    world::gLake->waterLevel = 4.5f;
    world::gLake->fishingEnd = {15, 10, 0, 0};
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    Scramble();
    world::gLake->fishingEnd = {};
    const Objects objects;
    ASSERT_EQ(career::ReadSavedGame(kOwners, objects), career::kSavedGameOk);
    EXPECT_TRUE(objects.made);
    EXPECT_TRUE(objects.lakeLoaded);
    EXPECT_EQ(objects.recordsReadBefore, 0);
    EXPECT_GT(gOwners.loads, 0);
    EXPECT_EQ(world::gLake->waterLevel, 4.5f);
    EXPECT_EQ(world::gLake->fishingEnd, (world::ClockTriple{15, 10, 0, 0}));
}

TEST_F(SavedGameTest, AMissingEventLakeGivesTheLakesName) {
    gSession.chosenMode = 2;
    career::CircuitEvent& last = career::gCircuit.events[4];
    std::snprintf(last.lakeFile, sizeof last.lakeFile, "Gone");
    std::snprintf(last.lakeName, sizeof last.lakeName, "Gone Reservoir");
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    Scramble();
    EXPECT_EQ(career::ReadSavedGame(kOwners, kTestObjects), career::kSavedGameLakeMissing);
    EXPECT_EQ(gSavedGame.description, "Gone Reservoir");

    // A missing lake before the current event does not matter.
    Populate();
    std::snprintf(career::gCircuit.events[0].lakeFile, sizeof last.lakeFile, "Gone");
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    Scramble();
    EXPECT_EQ(career::ReadSavedGame(kOwners, kTestObjects), career::kSavedGameOk);
}

TEST_F(SavedGameTest, AMissingLakeOfTheGameGivesTwoAndItsName) {
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    const std::vector<u8> bytes = Written();
    std::remove(dir.Host("Pond.gsv").c_str());
    EXPECT_EQ(ReadBytes(bytes), career::kSavedGameLakeMissing);
    // The open screen's message names the lake, not the description.
    EXPECT_EQ(gSavedGame.description, "Pond");
}

TEST_F(SavedGameTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    const std::vector<u8> old = Written();
    world::FreeCurrentLake();  // no lake: the lake record cannot be written
    EXPECT_FALSE(career::WriteSavedGame(kOwners));
    EXPECT_EQ(Written(), old);
    EXPECT_FALSE(dir.Exists(std::string("SaveGames/") + career::kTempSavedGameFile));
    // A kind outside 0..2 has no file at all.
    gSession.chosenMode = 5;
    EXPECT_FALSE(career::WriteSavedGame(kOwners));
}

// An owner that cannot write its record (the fish population without its
// manager, say) fails the save by its name, not by the folder's.
class RefusingOwner : public OwnerFakes {
public:
    explicit RefusingOwner(const char* record) : record_(record) {}
    bool SaveCastType(StreamIO* s) const override { return Takes("cast") && OwnerFakes::SaveCastType(s); }
    bool SaveFishPopulation(StreamIO* s) const override {
        return Takes("fish population") && OwnerFakes::SaveFishPopulation(s);
    }
    bool SaveLiveWell(StreamIO* s) const override { return Takes("live well") && OwnerFakes::SaveLiveWell(s); }
    bool SaveTournament(StreamIO* s) const override { return Takes("tournament") && OwnerFakes::SaveTournament(s); }

private:
    bool Takes(const std::string& record) const { return record != record_; }
    const char* record_;
};

TEST_F(SavedGameTest, AFailedSaveNamesTheRecordThatCouldNotBeWritten) {
    struct Case {
        const char* refused;  // the record its owner refuses
        i32 mode;             // the game kind
        const char* told;
    };
    const Case cases[] = {
        {"cast", 0, "The game could not be saved.\nIts cast could not be written."},
        {"fish population", 0, "The game could not be saved.\nIts fish population could not be written."},
        {"live well", 2, "The game could not be saved.\nIts live well could not be written."},
        {"tournament", 1, "The game could not be saved.\nIts tournament could not be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        gSession.chosenMode = c.mode;
        gSavedGame.filePath.clear();
        const career::SaveResult saved = career::WriteSavedGame(RefusingOwner(c.refused));
        EXPECT_FALSE(saved);
        ASSERT_NE(saved.unwrittenRecord, nullptr);
        EXPECT_STREQ(saved.unwrittenRecord, c.refused);
        EXPECT_EQ(career::SaveFailureText(saved), c.told);
        EXPECT_FALSE(dir.Exists(std::string("SaveGames/") + career::kTempSavedGameFile));
    }
    // A record a fishing trip does not carry is not asked for.
    gSession.chosenMode = 0;
    EXPECT_TRUE(career::WriteSavedGame(RefusingOwner("tournament")));

    // No lake entered: the lake's record is the one missing.
    world::FreeCurrentLake();
    const career::SaveResult noLake = career::WriteSavedGame(kOwners);
    EXPECT_FALSE(noLake);
    EXPECT_STREQ(noLake.unwrittenRecord, "lake");

    // The folder's failure is the folder's: no record is blamed.
    std::filesystem::create_directory(dir.Host(std::string("SaveGames/") + career::kTempSavedGameFile));
    const career::SaveResult noFile = career::WriteSavedGame(kOwners);
    EXPECT_FALSE(noFile);
    EXPECT_EQ(noFile.unwrittenRecord, nullptr);
    EXPECT_EQ(career::SaveFailureText(noFile), career::kSaveFailedText);
}

TEST_F(SavedGameTest, SaveThatCannotWriteTellsThePlayerAndKeepsTheDialogAndTheSaves) {
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    const std::string oldPath = gSavedGame.filePath;
    const std::vector<u8> old = Written();
    // A folder that cannot be written to (root writes through read-only
    // permissions, so the temporary file's name is taken by a folder).
    std::filesystem::create_directory(dir.Host(std::string("SaveGames/") + career::kTempSavedGameFile));
    static std::vector<std::string> shown;
    shown.clear();
    struct Told final : GenericMessages {
        i32 ShowText(const char* text, const char*, const char*, const char*) const override {
            shown.emplace_back(text);
            return 1;
        }
    };
    static const Told told;
    career::PrepareSaveScreen(0, told);
    career::SaveGameHandler(career::kSaveButton, 0);
    ASSERT_EQ(shown.size(), 1u) << "the player is told";
    EXPECT_EQ(shown[0], career::kSaveFailedText);
    EXPECT_EQ(ReadHostFile(HostOf(oldPath)), old) << "the earlier save is untouched";
}

TEST_F(SavedGameTest, ThePlayerFileLearnsTheWaypointsAndADifferentFileAsksThePlayer) {
    ASSERT_TRUE(career::WriteSavedGame(kOwners));
    ASSERT_TRUE(dir.Exists("SaveGames/Ann.PLA"));
    const std::vector<u8> bytes = Written();

    // The file now holds a waypoint the game does not: the player is asked.
    career::Player other;
    std::snprintf(other.facts->name, sizeof other.facts->name, "Ann");
    other.waypoints.Add("island", 500.0f, 600.0f, 0.0f);
    ASSERT_TRUE(other.SaveWaypoints("Ann.PLA"));
    for (i32 a : {0, 1}) {
        SCOPED_TRACE(a);
        gPlayerQuestions = PlayerQuestions{0, a};
        ASSERT_EQ(ReadBytes(bytes), career::kSavedGameOk);
        EXPECT_EQ(gPlayerQuestions.asked, 1);
        const career::WaypointList& list = career::gPlayer.waypoints;
        if (a == 1) {
            EXPECT_EQ(list.count, 1u);
            EXPECT_STREQ(list.points[0].name, "island");
            EXPECT_EQ(list.inFile, 1);
        } else {
            EXPECT_EQ(list.count, 2u);
            EXPECT_STREQ(list.points[0].name, "dock");
            EXPECT_EQ(list.inFile, 0);
        }
    }
}

TEST(SavedGameReelSpeed, TextAndCommand) {
    struct Case {
        f32 speed;
        const char* text;
        u32 command;
    };
    const Case cases[] = {{0.2f, "0.200500", 51000}, {1.0f, "1.000500", 51004}, {1.4f, "1.400500", 51006},
                          {1.8f, "1.800500", 51008}};
    for (const Case& c : cases) {
        EXPECT_EQ(career::FormatReelSpeed(c.speed), c.text);
        EXPECT_EQ(CommandNumber(career::ReelSpeedCommand(c.text)), c.command);
    }
    EXPECT_EQ(CommandNumber(career::ReelSpeedCommand("")), 0u);
    EXPECT_EQ(CommandNumber(career::ReelSpeedCommand("nan")), 0u);
    EXPECT_EQ(CommandNumber(career::ReelSpeedCommand("1e300")), 51008u);
}

// A locale whose decimal point is a comma, made in the test's directory.
TEST_F(SavedGameTest, ADecimalCommaLocaleDoesNotChangeTheReelSpeedWritten) {
    dir.MakeFile("comma.src",
                 "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                 "grouping 3;3\nEND LC_NUMERIC\n");
    const std::string command = "localedef -c -i '" + dir.Host("comma.src") + "' -f ANSI_X3.4-1968 '" +
                                dir.Host("xx_COMMA") + "' >/dev/null 2>&1";
    const int built = std::system(command.c_str());
    const char* oldLocPath = std::getenv("LOCPATH");
    const std::string keep = oldLocPath != nullptr ? oldLocPath : "";
    setenv("LOCPATH", dir.Host().c_str(), 1);
    // localedef answers 1 for the categories the source leaves out; the
    // locale is there all the same.
    const bool comma = std::setlocale(LC_NUMERIC, "xx_COMMA") != nullptr;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (!comma || std::string(probe) != "1,5") {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma could be made (" << built << ", " << probe << ", " << command << ")";
    }
    const bool written = static_cast<bool>(career::WriteSavedGame(kOwners));
    const std::vector<u8> bytes = Written();
    const i32 read = written ? ReadBytes(bytes) : -1;
    std::setlocale(LC_NUMERIC, "C");
    if (oldLocPath != nullptr) setenv("LOCPATH", keep.c_str(), 1); else unsetenv("LOCPATH");

    ASSERT_TRUE(written);
    const std::string text = "1.400500";
    const std::size_t at = bytes.size() - 4 - kViewBytes - kReelTextBytes;
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + text.size())),
              text);
    EXPECT_EQ(read, career::kSavedGameOk);
    EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), 51006u);
}

}  // namespace
