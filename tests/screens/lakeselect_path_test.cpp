// A scripted trip set-up on the sample game, headless: the lake-select
// screen opened as the single-player menu opens it (context 2000), a lake
// chosen from the list built from the sample directory, Fish, the lake
// conditions screen on the entered lake, a selector cycled both ways, and
// Start applying the conditions and going on to the lake map.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "base/gsfile.h"
#include "fishing/strike.h"
#include "core/resmanager.h"
#include "engine3d/gridfile.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/textentry.h"
#include "applib/scrollbar.h"
#include "gsv/gsv_writer.h"
#include "app/joystick.h"
#include "mklake/mklake_writer.h"
#include "support/buffer_hash.h"
#include "support/headless.h"
#include "support/lake_objects.h"
#include "support/session_facts.h"
#include "support/sound_recorder.h"
#include "platform/win/kernel.h"
#include "applib/anim.h"
#include "applib/ibutton.h"
#include "screens/conditionspopup_screen.h"
#include "screens/lakeconditions.h"
#include "screens/lakepopouts_screen.h"
#include "screens/lakeselect_screen.h"
#include "screens/messagebox.h"
#include "screens/photomap.h"
#include "support/sample_game.h"
#include "world/lake.h"
#include "world/laketerrain.h"

using namespace mainwintest;

namespace {

struct PathSeen {
    std::vector<i32> skillLevels;
    std::vector<std::string> skillSteps;  // the level and the nine values, in the order given
    std::vector<std::string> stopped;
};
PathSeen* gPath = nullptr;

class LakeSelectPath : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        game = new TempDir(false);
        std::string error;
        ASSERT_TRUE(testsupport::CopySampleGame(game->Host("game"), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete game;
        game = nullptr;
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        lakeselect::ResetLakeSelectForTesting();
        StartUp({{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        ASSERT_TRUE(win::SetCurrentDirectoryA(game->Program("game").c_str()));
        gPath = &seen;
        gAppCareerHooks.SetPlayerSkillLevel = [](i32 level) {
            gPath->skillLevels.push_back(level);
            gPath->skillSteps.push_back("level " + std::to_string(level));
        };
        gLakeScreenHooks.SetPlayerSkillValues = [](const i32* values) {
            gPath->skillSteps.push_back("values " + std::to_string(values[0]) + " " + std::to_string(values[8]));
        };
    }
    void TearDown() override {
        FreeLakeObjects();
        world::FreeCurrentLake();
        ResetScreensForTesting();
        ResetProgramLoops();
        lakeselect::ResetLakeSelectForTesting();
        SetCurrentLakeData(nullptr);
        CloseVolume(1);
        ResetResourceManagerForTesting();
        gAppCareerHooks = AppCareerHooks{};
        gLakeScreenHooks = LakeScreenHooks{};
        gPath = nullptr;
        gProgramMenu = nullptr;
        MainWindowTest::TearDown();
    }
    static i32 RowOf(const char* name) {
        const lakeselect::LakeList& list = lakeselect::TheLakeList();
        for (i32 i = 0; i < list.count; ++i)
            if (std::string(list.order[i]->name) == name) return i;
        return -1;
    }

    static inline TempDir* game = nullptr;
    PathSeen seen;
    FreshState<SessionFacts> freshSession{gSession};
};

}  // namespace

TEST_F(LakeSelectPath, FromLakeSelectThroughConditionsToStartTheLakeIsEntered) {
    // The sample settings' second place: its install path.
    PutIniString(nullptr, "InstallPath", game->Program("game/Extra").c_str(), nullptr);
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    ASSERT_NE(CurrentInterface, nullptr);
    ASSERT_NE(FindHotspot(lakeselect::kFishButton, 0), nullptr);

    // The sample directory's lakes, by order key; Pinewood once although the
    // settings' install path holds it too.
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    std::vector<std::string> names;
    for (i32 i = 0; i < list.count; ++i) names.push_back(list.order[i]->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Sample", "MarshBay", "Pinewood", "TwinBasin", "HeronReach",
                                               "CedarArm"}));
    EXPECT_STREQ(list.displayNames[1], "Marsh Bay");

    // The information drawer opens pass by pass, and stays open as the screen goes.
    lakeselect::LakeSelectHandler(lakeselect::kInfoButton, 0);
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.state, lakeselect::kDrawerOpen);
    EXPECT_EQ(FindHotspot(25802, 0)->width, 300);

    const i32 row = RowOf("Sample");
    ASSERT_GE(row, 0);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(row));
    EXPECT_STREQ(lakeselect::ChosenRecord().volumeName, "Sample");
    lakeselect::LakeSelectHandler(lakeselect::kSkillMedium, 0);
    // A slider moved off the preset: Fish sets the level (which resets the
    // player's values) before the sliders' own values, so those are kept.
    lakeselect::LakeSelectState().skills.values[8] = 62;
    seen.skillSteps.clear();
    // "&Save" is greyed until the conditions screen comes up.
    GSMenu menu;
    ASSERT_GE(menu.AppendMenu(50103, "&Save", win::MF_GRAYED, 0), 0);
    gProgramMenu = &menu;
    auto saveGreyed = [&] { return (menu.GetMenuState(50103, 0, 0) & win::MF_GRAYED) != 0; };
    ASSERT_TRUE(saveGreyed());
    lakeselect::LakeSelectHandler(lakeselect::kFishButton, 0);
    gProgramMenu = nullptr;
    EXPECT_FALSE(saveGreyed());

    ASSERT_NE(world::gLake, nullptr);
    EXPECT_EQ(world::gLake->name, "Sample");
    // The lake-view pop-up framed the loading.
    EXPECT_NE(FindHotspot(gameclock::kVirtualLakeId, 0), nullptr);
    EXPECT_EQ(seen.skillLevels.back(), 1);
    EXPECT_EQ(seen.skillSteps, (std::vector<std::string>{"level 1", "values 50 62"}));
    // The conditions screen is up, its selectors shown for the local player.
    ASSERT_NE(FindHotspot(lakeconditions::kStart, 0), nullptr);
    const lakeconditions::Texts& texts = lakeconditions::ScreenTexts();
    EXPECT_EQ(texts.groups[2].size(), 4u);
    EXPECT_EQ(texts.groups[9].size(), 10u);

    lakeconditions::Values& values = lakeconditions::ScreenValues();
    values.v[lakeconditions::kSeason] = 2;
    values.v[lakeconditions::kTimeOfDay] = 1;
    values.v[lakeconditions::kWaterTemp] = 4;  // "60 degrees"
    lakeconditions::LakeConditionsHandler(26205, 0);  // fall -> winter: the sample lake allows it
    EXPECT_EQ(values.v[lakeconditions::kSeason], 3);
    lakeconditions::SetCycleBackwards(true);
    lakeconditions::LakeConditionsHandler(26205, 0);
    EXPECT_EQ(values.v[lakeconditions::kSeason], 2);
    lakeconditions::LakeConditionsHandler(26205, 0);  // the right button counts for one command only
    EXPECT_EQ(values.v[lakeconditions::kSeason], 3);

    gTopo.returnTarget = kTopoReturnFishing;
    lakeconditions::LakeConditionsHandler(lakeconditions::kStart, 0);
    // The photo map comes up, leading on to the navigation screen.
    EXPECT_NE(FindHotspot(kTopoMapId, 0), nullptr);
    EXPECT_EQ(gTopo.returnTarget, 0);
    EXPECT_EQ(world::gLake->season, 3);
    EXPECT_EQ(world::gLake->weather.waterTemperature, 60);
    EXPECT_EQ(world::gLake->weather.clock.hour, 12);
    EXPECT_TRUE(world::gLake->weather.clock.running);
}

TEST_F(LakeSelectPath, BackFromConditionsFreesTheLakeAndReopensTheDrawerThatWasOpen) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    lakeselect::LakeSelectHandler(lakeselect::kSkillButton, 0);
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    ASSERT_EQ(lakeselect::LakeSelectState().drawer.state, lakeselect::kDrawerOpen);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Sample")));
    lakeselect::LakeSelectHandler(lakeselect::kFishButton, 0);
    ASSERT_NE(world::gLake, nullptr);

    lakeconditions::LakeConditionsHandler(lakeconditions::kBack, 0);
    EXPECT_EQ(world::gLake, nullptr);
    ASSERT_NE(FindHotspot(lakeselect::kFishButton, 0), nullptr);
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.state, lakeselect::kDrawerClosed);
    SendHotspotEvent(25801, 0);  // the handle's first event
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.state, lakeselect::kDrawerOpening);
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.current, lakeselect::kPopoutSkill);
    SendHotspotEvent(25801, 0);  // once only
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.state, lakeselect::kDrawerOpen);
}

TEST_F(LakeSelectPath, EveryListedLakeIsEnteredOnItsOwnTerrain) {
    // Each lake's ".ter" from its volume, its materials from its engine
    // volume. A point in the middle of the lake's
    // first stretch of water on its map (map pixels, one to a square of 8 m,
    // the map's top row the far edge) lies under the water; the land in the
    // map's corner above it.
    struct Case {
        const char* name;
        i32 waterX, waterY;
    };
    const Case cases[] = {{"Pinewood", 96, 64},  {"HeronReach", 96, 64}, {"TwinBasin", 48, 64},
                          {"CedarArm", 44, 64}, {"MarshBay", 96, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
        const i32 row = RowOf(c.name);
        ASSERT_GE(row, 0);
        lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(row));
        lakeselect::LakeSelectHandler(lakeselect::kFishButton, 0);
        ASSERT_NE(world::gLake, nullptr);
        ASSERT_NE(world::gLake->terrain, nullptr);
        EXPECT_EQ(world::gLake->name, c.name);
        EXPECT_FLOAT_EQ(world::gLake->extentX, 1536.0f);
        EXPECT_FLOAT_EQ(world::gLake->extentY, 1024.0f);
        SurfaceInfo water, land;
        ASSERT_TRUE(world::gLake->terrain->GetSurfaceInfo(GridPointF{c.waterX * 8.0f, (128 - c.waterY) * 8.0f}, &water));
        ASSERT_TRUE(world::gLake->terrain->GetSurfaceInfo(GridPointF{16.0f, 1008.0f}, &land));
        EXPECT_NEAR(world::gLake->waterLevel, 10.0f, 1.0f);
        EXPECT_LT(water.height, world::gLake->waterLevel - 1.0f);
        EXPECT_GT(land.height, world::gLake->waterLevel + 2.0f);
        lakeconditions::LakeConditionsHandler(lakeconditions::kBack, 0);
        EXPECT_EQ(world::gLake, nullptr);
    }
}

TEST_F(LakeSelectPath, TheTournamentClockShowsItsGaugeFrameEveryFrame) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Sample")));
    lakeselect::LakeSelectHandler(lakeselect::kFishButton, 0);
    ASSERT_NE(world::gLake, nullptr);
    world::Lake& lake = *world::gLake;
    lake.fishingStart = {6, 0, 0, 0};
    lake.fishingEnd = {18, 0, 0, 0};
    lake.weather.clock.SetRunning(false, false);
    lake.weather.clock.SetTime(12, 0, 0, 0);
    PlayGameKind(1);
    gameclock::OpenGameClock();
    // The clock opens under the menu bar.
    GSInterface* clock = GetButtonInterface(gameclock::kClockId, 0);
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(clock->buffer->GetWindow(), nullptr);
    win::RECT r{};
    win::GetWindowRect(clock->buffer->GetWindow(), &r);
    win::POINT at{r.left, r.top};
    win::ScreenToClient(win::GetParent(clock->buffer->GetWindow()), &at);
    EXPECT_EQ(at.x, 420);  // the tournament clock's built-in place
    EXPECT_EQ(at.y, GetMenuBarHeight());
    GSIButton* gauge = FindButton(gameclock::kClockGauge);
    ASSERT_NE(gauge, nullptr);
    // Six hours of twelve, less a quarter hour: trunc(25 x 345 / 720).
    EXPECT_EQ(gauge->currentFrame - gauge->firstFrame, 11u);
    EXPECT_STREQ(gameclock::ClockTextShown(), "12:00 PM");
    lake.weather.clock.SetTime(17, 59, 0, 0);
    SendHotspotEvent(gameclock::kClockText, 0);  // the clock's per-frame routine
    EXPECT_EQ(gauge->currentFrame - gauge->firstFrame, 24u);
    EXPECT_STREQ(gameclock::ClockTextShown(), "5:59 PM");
    gameclock::HideGameClock();
}

namespace {

// A lake volume holding nothing but its record, for a list longer than a page.
void WriteRecordOnlyLake(TempDir& dir, const std::string& folder, const std::string& name, i32 order) {
    const std::string text = "name " + name + "\ndisplay " + name + " Water\nvolume " + name + "\norder " +
                             std::to_string(order) + "\n";
    std::vector<u8> record, volume;
    std::string builtName, error;
    ASSERT_TRUE(mklake::BuildLake(text, &record, &builtName, &error)) << error;
    ASSERT_TRUE(gsv::BuildVolume({{name + ".LAK", record}}, &volume, &error)) << error;
    dir.MakeFile(folder + "/" + name + ".gsv", std::string(volume.begin(), volume.end()));
}

// A press of the left button inside a control at a point of its buffer.
void PressAt(u32 id, i32 x, i32 y, u32 extra = 0) {
    GSHotspot* h = FindHotspot(id, 0);
    ASSERT_NE(h, nullptr) << id;
    gInput.buffer = h->buffer;
    gInput.mouseX = x;
    gInput.mouseY = y;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED | extra;
    SendHotspotEvent(id, GSEV_INSIDE);
    gInput.left = 0;
}

}  // namespace

TEST_F(LakeSelectPath, TheListScrollsByItsBarAndADoubleClickedLakeIsFished) {
    // Six more lakes after the sample ones: twelve rows, ten to a page.
    const std::string extra = "game/More";
    game->MakeDir(extra);
    for (i32 i = 0; i < 6; ++i) WriteRecordOnlyLake(*game, extra, "Extra" + std::to_string(i), 1000 + i);
    PutIniString(nullptr, "InstallPath", game->Program(extra).c_str(), nullptr);
    SoundRecorder sound;

    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(lakeselect::kLakeList));
    auto* bar = dynamic_cast<MyScrollBar*>(FindButton(lakeselect::kTripScroll));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(list->rowCount, 12);
    EXPECT_EQ(list->pageRows, 10);
    EXPECT_STREQ(list->RowText(1), "Marsh Bay");
    EXPECT_STREQ(list->RowText(11), "Extra5 Water");
    EXPECT_EQ(list->RowText(12), nullptr);
    EXPECT_EQ(list->selection, 0);
    // The trip's bar is shown, the tournament's controls are not.
    EXPECT_EQ(bar->flags & GSHS_HIDDEN, 0u);
    EXPECT_NE(FindHotspot(lakeselect::kSpeciesList, 0)->flags & GSHS_HIDDEN, 0u);
    // The three pop-outs are built: the information pop-out's controls are in
    // the list under the drawer's group, the other two parked.
    sound.stopped.clear();
    ASSERT_NE(FindHotspot(25904, 0), nullptr);
    EXPECT_EQ(FindHotspot(25904, 0)->group, 45001u);
    EXPECT_EQ(FindHotspot(26011, 0), nullptr);
    EXPECT_EQ(FindHotspot(26101, 0), nullptr);
    EXPECT_TRUE(sound.played.empty());  // setting the screen up plays no drawer sound

    // The drawer slides the skill pop-out in with its sound; the information
    // pop-out is parked.
    lakeselect::LakeSelectHandler(lakeselect::kSkillButton, 0);
    EXPECT_EQ(sound.PlayedIds(), std::vector<i32>{3170});
    ASSERT_NE(FindHotspot(26101, 0), nullptr);
    EXPECT_EQ(FindHotspot(25904, 0), nullptr);
    const i32 knobStart = FindHotspot(26101, 0)->x;
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.state, lakeselect::kDrawerOpen);
    EXPECT_EQ(FindHotspot(26101, 0)->x, knobStart - 300);  // moved with the drawer
    EXPECT_EQ(sound.stopped, std::vector<i32>{3170});
    // The Hard preset of the pop-out chooses Hard on the screen.
    FindHotspot(26112, 0)->notifyCallback(26112, 0);
    EXPECT_EQ(lakeselect::LakeSelectState().skillButton, lakeselect::kSkillHard);
    EXPECT_EQ(lakeselect::LakeSelectState().skills.values[0], 100);

    // Arrow B of the bar scrolls the list one row down.
    ASSERT_TRUE(bar->Layout());
    GSRect arrow{};
    ASSERT_TRUE(bar->PartRect(bar->arrowBFrame, &arrow));
    // Pressed, held one pass 20 ms later (the arrow's press frames run), let go.
    PressAt(lakeselect::kTripScroll, arrow.x + arrow.width / 2, arrow.y + arrow.height / 2);
    for (u32 left : {GSBUTTON_DOWN | GSBUTTON_HELD, 0u}) {
        win::host::Headless().SetTime(win::timeGetTime() + 20);
        gInput.left = left;
        SendHotspotEvent(lakeselect::kTripScroll, GSEV_INSIDE);
    }
    EXPECT_EQ(list->topRow, 1);
    DrawHotspots(0, 45000);

    // The skill texts: the chosen one red, the others silver.
    const i32 red = ScreenPalette().FindNearest(std::array<u8, 3>{255, 0, 0}.data(), 0, 256);
    const i32 silver = ScreenPalette().FindNearest(std::array<u8, 3>{192, 192, 192}.data(), 0, 256);
    EXPECT_EQ(dynamic_cast<MyEditButton*>(FindButton(lakeselect::kSkillHard))->textColour, red);
    EXPECT_EQ(dynamic_cast<MyEditButton*>(FindButton(lakeselect::kSkillEasy))->textColour, silver);
    // And the texts are drawn on the screen in those colours.
    auto drawnIn = [](u32 id, i32 colour) {
        GSHotspot* h = FindHotspot(id, 0);
        GSBuffer* buffer = h->buffer;
        buffer->Prepare(0);
        i32 count = 0;
        for (i32 y = h->y; buffer->pixels != nullptr && y < h->y + h->height; ++y)
            for (i32 x = h->x; x < h->x + h->width; ++x) count += buffer->pixels[y * buffer->stride + x] == colour;
        buffer->Unprepare(0);
        return count;
    };
    EXPECT_GT(drawnIn(lakeselect::kSkillHard, red), 10);
    EXPECT_GT(drawnIn(lakeselect::kSkillEasy, silver), 10);
    EXPECT_GT(drawnIn(lakeselect::kSkillMedium, silver), 10);
    EXPECT_EQ(drawnIn(lakeselect::kSkillEasy, red), 0);

    // The screen looks as it did.
    GSBuffer* screen = list->buffer;
    const std::uint64_t hash = HashBufferPixels(screen);
    EXPECT_EQ(hash, 10963911614966475382ull) << hash;

    // A double click on the last row (Extra5 is a record only: pick the row
    // of a whole lake instead, Cedar Arm, scrolled into view).
    const i32 row = RowOf("CedarArm");
    ASSERT_GE(row, list->topRow);
    GSRect rect{};
    ASSERT_TRUE(list->RowRect(row, &rect));
    PressAt(lakeselect::kLakeList, rect.x + 4, rect.y + rect.height / 2, GSBUTTON_DOUBLE);
    ASSERT_NE(world::gLake, nullptr);
    EXPECT_EQ(world::gLake->name, "CedarArm");
    EXPECT_EQ(lakeselect::LakeSelectState().selectedLake, row);
    ASSERT_NE(FindHotspot(lakeconditions::kStart, 0), nullptr);
    // The lake-select pop-outs went with their screen.
    EXPECT_EQ(FindHotspot(25904, 0), nullptr);
    EXPECT_EQ(FindHotspot(26101, 0), nullptr);
}

namespace {

// The pixels of a control's rectangle on its buffer.
std::uint64_t HashControl(u32 id) {
    GSHotspot* h = FindHotspot(id, 0);
    if (h == nullptr || h->buffer == nullptr) return 0;
    GSBuffer* buffer = h->buffer;
    std::uint64_t hash = kFnvOffset;
    buffer->Prepare(0);
    for (i32 y = h->y; buffer->pixels != nullptr && y < h->y + h->height && y < buffer->height; ++y)
        hash = Fnv1a(buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->stride + h->x * buffer->bytesPerPixel,
                     static_cast<std::size_t>(h->width * buffer->bytesPerPixel), hash);
    buffer->Unprepare(0);
    return hash;
}

// A press and release of the right button inside a control.
void RightClick(u32 id) {
    GSHotspot* h = FindHotspot(id, 0);
    ASSERT_NE(h, nullptr) << id;
    gInput.buffer = h->buffer;
    gInput.mouseX = h->x + 4;
    gInput.mouseY = h->y + 4;
    gInput.right = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    SendHotspotEvent(id, GSEV_INSIDE);
    gInput.right = 0;
    SendHotspotEvent(id, GSEV_INSIDE);
}

}  // namespace

TEST_F(LakeSelectPath, TheConditionsScreenDrawsTheNamesOfTheChosenValues) {
    // As the sample game builds it: each selector shows the name of its
    // value, not the label the interface file gave it, for the local player;
    // a network guest reads the summary instead.
    struct Case {
        bool networked, host;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.networked ? "guest" : "single player");
        PlayGameKind(0, c.networked);
        gSession.network.host = !c.networked;
        lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
        lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Sample")));
        lakeselect::LakeSelectHandler(lakeselect::kFishButton, 0);
        ASSERT_NE(FindHotspot(lakeconditions::kStart, 0), nullptr);
        const lakeconditions::Texts& texts = lakeconditions::ScreenTexts();
        lakeconditions::Values& values = lakeconditions::ScreenValues();
        const char* summary = GetEditBuffer(lakeconditions::kSummary);
        ASSERT_NE(summary, nullptr);
        const bool summaryHidden = (FindHotspot(lakeconditions::kSummary, 0)->flags & GSHS_HIDDEN) != 0;
        if (!c.networked) {
            EXPECT_TRUE(summaryHidden);
            for (i32 s = 0; s < 8; ++s) {
                const char* shown = GetEditBuffer(lakeconditions::kSelectorIds[s]);
                ASSERT_NE(shown, nullptr) << "selector " << s;
                EXPECT_FALSE(texts.Name(s + 1, values.v[s]).empty()) << "selector " << s;
                EXPECT_EQ(std::string(shown), texts.Name(s + 1, values.v[s])) << "selector " << s;
            }
            // A right click steps the wind direction back one point; its
            // name is drawn anew.
            DrawHotspots(0, 0);
            const u32 direction = lakeconditions::kSelectorIds[lakeconditions::kWindDirection];
            const std::uint64_t before = HashControl(direction);
            const i32 was = values.v[lakeconditions::kWindDirection];
            RightClick(direction);
            EXPECT_EQ(values.v[lakeconditions::kWindDirection], (was + 7) % 8);
            EXPECT_EQ(std::string(GetEditBuffer(direction)), texts.Name(5, (was + 7) % 8));
            DrawHotspots(0, 0);
            EXPECT_NE(HashControl(direction), before);
        } else {
            EXPECT_FALSE(summaryHidden);
            EXPECT_EQ(std::string(summary), lakeconditions::SummaryText(texts, values));
            EXPECT_NE(std::string(summary).find(texts.Name(2, values.v[lakeconditions::kSeason])), std::string::npos);
            for (u32 id : lakeconditions::kSelectorIds) EXPECT_NE(FindHotspot(id, 0)->flags & GSHS_HIDDEN, 0u) << id;
        }
        world::FreeCurrentLake();
    }
    gSession.network = NetworkFacts{};
}

TEST_F(LakeSelectPath, TheInformationPopoutReadsTheChosenLakesDescriptionPhotosAndMap) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Pinewood")));
    const lakeselect::InfoPopoutState& info = lakeselect::InfoPopout();
    const std::string pinewood = "   A round glacial lake ringed by pines.\n"
                                 "   Largemouth and spotted bass hold on the rocky points;\n"
                                 "   bluegill and crappie school over the weed flats.\n";
    EXPECT_EQ(info.description, pinewood);
    // The information pop-out is the current one: its text shows it.
    ASSERT_NE(GetEditBuffer(lakeselect::kInfoText), nullptr);
    EXPECT_EQ(std::string(GetEditBuffer(lakeselect::kInfoText)), pinewood);
    ASSERT_NE(info.photos, nullptr);
    ASSERT_NE(info.map, nullptr);
    EXPECT_EQ(info.photos->GetTagFrameCount(-1), 3);  // Pinewood has three photos

    lakeselect::LakeSelectHandler(lakeselect::kInfoButton, 0);
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    auto hidden = [](u32 id) { return (FindHotspot(id, 0)->flags & GSHS_HIDDEN) != 0; };
    EXPECT_FALSE(hidden(lakeselect::kInfoText));
    EXPECT_TRUE(hidden(lakeselect::kInfoPicture));

    // Photos twice: the second photo; next and previous wrap at both ends.
    auto press = [](u32 id) { FindHotspot(id, 0)->notifyCallback(id, 0); };
    press(lakeselect::kInfoPhotos);
    EXPECT_EQ(info.mode, lakeselect::kInfoModePhotos);
    EXPECT_EQ(info.photoIndex, 0);
    EXPECT_TRUE(hidden(lakeselect::kInfoText));
    EXPECT_FALSE(hidden(lakeselect::kInfoPicture));
    EXPECT_FALSE(hidden(lakeselect::kInfoNext));
    DrawHotspots(0, 0);
    const std::uint64_t first = HashControl(lakeselect::kInfoPicture);
    press(lakeselect::kInfoPhotos);
    EXPECT_EQ(info.photoIndex, 1);
    DrawHotspots(0, 0);
    EXPECT_NE(HashControl(lakeselect::kInfoPicture), first);  // another photo is drawn
    press(lakeselect::kInfoNext);
    press(lakeselect::kInfoNext);
    EXPECT_EQ(info.photoIndex, 0);
    press(lakeselect::kInfoPrevious);
    EXPECT_EQ(info.photoIndex, 2);
    press(lakeselect::kInfoMap);
    EXPECT_EQ(info.mode, lakeselect::kInfoModeMap);
    EXPECT_TRUE(hidden(lakeselect::kInfoNext));
    EXPECT_FALSE(hidden(lakeselect::kInfoPicture));
    press(lakeselect::kInfoAbout);
    EXPECT_FALSE(hidden(lakeselect::kInfoText));

    // Another lake: its own description, the default lake too; a lake
    // with none shows none (not the last one's).
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("HeronReach")));
    EXPECT_NE(info.description, pinewood);
    EXPECT_FALSE(info.description.empty());
    EXPECT_EQ(std::string(GetEditBuffer(lakeselect::kInfoText)), info.description);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Sample")));
    EXPECT_EQ(info.description.rfind("   A small round reservoir", 0), 0u) << info.description;
    EXPECT_EQ(std::string(GetEditBuffer(lakeselect::kInfoText)), info.description);
    const std::string place = GetIniString(nullptr, "InstallPath", nullptr, nullptr);
    game->MakeDir("game/Bare");
    WriteRecordOnlyLake(*game, "game/Bare", "Bare", 2000);
    PutIniString(nullptr, "InstallPath", game->Program("game/Bare").c_str(), nullptr);
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    const i32 bare = RowOf("Bare");
    if (bare >= 0) lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(bare));
    PutIniString(nullptr, "InstallPath", place.empty() ? nullptr : place.c_str(), nullptr);
    ASSERT_GE(bare, 0);
    EXPECT_EQ(info.description, "");
    EXPECT_EQ(std::string(GetEditBuffer(lakeselect::kInfoText)), "");
}

TEST_F(LakeSelectPath, TheSpeciesPopoutListsTheLakesSpeciesOrItsTournamentGroups) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Pinewood")));
    // The species pop-out comes in through the information pop-out's link.
    FindHotspot(lakeselect::kInfoToSpecies, 0)->notifyCallback(lakeselect::kInfoToSpecies, 0);
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    ASSERT_EQ(lakeselect::LakeSelectState().drawer.current, lakeselect::kPopoutSpecies);
    auto* rows = dynamic_cast<MyStringListBox*>(FindButton(lakeselect::kSpeciesRows));
    ASSERT_NE(rows, nullptr);
    std::vector<std::string> listed;
    for (i32 r = 0; r < rows->rowCount; ++r) listed.push_back(rows->RowText(r));
    EXPECT_EQ(listed, (std::vector<std::string>{"Largemouth Bass", "Spotted Bass", "Bluegill", "Black Crappie"}));
    EXPECT_EQ(std::string(GetEditBuffer(lakeselect::kSpeciesText)), "The Largemouth Bass of our sample lakes.");
    DrawHotspots(0, 0);
    const std::uint64_t bass = HashControl(lakeselect::kSpeciesPhoto);
    rows->selection = 2;
    FindHotspot(lakeselect::kSpeciesRows, 0)->notifyCallback(lakeselect::kSpeciesRows, GSEV_NOTIFY);
    EXPECT_EQ(lakeselect::SpeciesPopout().shownSpecies, 11);
    EXPECT_EQ(std::string(GetEditBuffer(lakeselect::kSpeciesText)), "The Bluegill of our sample lakes.");
    DrawHotspots(0, 0);
    EXPECT_NE(HashControl(lakeselect::kSpeciesPhoto), bass);
    // The species pop-out's link back opens the information pop-out on its map.
    FindHotspot(26010, 0)->notifyCallback(26010, 0);
    for (i32 pass = 0; pass < 80; ++pass) SendHotspotEvent(25802, 0);
    EXPECT_EQ(lakeselect::LakeSelectState().drawer.current, lakeselect::kPopoutInfo);
    EXPECT_EQ(lakeselect::InfoPopout().mode, lakeselect::kInfoModeMap);
    lakeselect::ResetLakeSelectForTesting();

    // A tournament: the groups whose abundance reaches 100, the chosen one shown.
    PlayGameKind(1);
    gSession.tournamentSettings.species = 5;
    lakeselect::OpenLakeSelect(lakeselect::kContextTournament);
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Pinewood")));
    const lakeselect::SpeciesPopoutState& species = lakeselect::SpeciesPopout();
    std::vector<std::string> groups;
    for (const lakeselect::SpeciesEntry& e : species.list) groups.push_back(e.name);
    EXPECT_EQ(groups, (std::vector<std::string>{"Black Bass", "Panfish"}));
    EXPECT_EQ(species.heading, "The subtypes of Panfish are:");
    EXPECT_EQ(species.description, "The fish of the Panfish group.");
    EXPECT_EQ(species.shownSpecies, 11);  // the group's photo: Bluegill
    lakeselect::LakeSelectHandler(lakeselect::kSpeciesList, 0);  // the screen's group list, first row
    EXPECT_EQ(species.heading, "The subtypes of Black Bass are:");
    EXPECT_EQ(species.members, "Largemouth Bass, Smallmouth Bass, Spotted Bass.");
}

TEST_F(LakeSelectPath, ADraggedKnobSetsItsValueAndTheRadioFollowsTheSum) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    lakeselect::LakeSelectHandler(lakeselect::kSkillHard, 0);
    lakeselect::LakeSelectHandler(lakeselect::kSkillButton, 0);
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
    lakeselect::SkillSettings& skills = lakeselect::LakeSelectState().skills;
    ASSERT_EQ(skills.Sum(), 900);
    // Drags a slider's knob to a mouse x (the radio follows the sum while the
    // knob is held) and lets go there.
    auto drag = [](u32 id, i32 toX, u32 radio) {
        GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr);
        const i32 slider = static_cast<i32>(id - lakeselect::kFirstSlider);
        const i32 knob = lakeselect::KnobLeft(h, lakeselect::LakeSelectState().skills.knobs[slider]);
        PressAt(id, knob + 10, h->y + 4);
        EXPECT_EQ(gHotspots.active, h);
        gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
        gInput.mouseX = toX;
        SendHotspotEvent(id, 0);
        EXPECT_EQ(lakeselect::LakeSelectState().skillButton, radio) << "while held";
        gInput.left = 0;
        SendHotspotEvent(id, 0);
        EXPECT_EQ(gHotspots.active, nullptr);
    };
    const GSHotspot* first = FindHotspot(lakeselect::kFirstSlider, 0);
    ASSERT_NE(first, nullptr);
    struct Case {
        u32 slider;
        i32 toX;  // from the slider's left edge
        i32 value;
        u32 radio;
    };
    const Case cases[] = {
        {26101, -400, 0, lakeselect::kSkillHard},    // beyond the track: 0; sum 800
        {26102, 10, 0, lakeselect::kSkillHard},      // sum 700: average 77
        {26103, 60, 37, lakeselect::kSkillMedium},   // sum 637: average 70
        {26103, 900, 100, lakeselect::kSkillHard},   // beyond the other end: 100
    };
    for (const Case& c : cases) {
        drag(c.slider, first->x + c.toX, c.radio);
        EXPECT_EQ(skills.values[c.slider - lakeselect::kFirstSlider], c.value) << c.slider << " " << c.toX;
        EXPECT_EQ(lakeselect::LakeSelectState().skillButton, c.radio) << c.slider << " " << c.toX;
    }
    // A press beside the knob does not take the slider.
    GSHotspot* second = FindHotspot(26102, 0);
    PressAt(26102, lakeselect::KnobLeft(second, skills.knobs[1]) + 60, second->y + 4);
    EXPECT_EQ(gHotspots.active, nullptr);
    // Keys move the knob five pixels.
    EXPECT_TRUE(lakeselect::NudgeSlider(26102, lakeselect::SliderKeyStep('=')));
    EXPECT_EQ(skills.knobs[1], lakeselect::kKnobMin + 5);
    EXPECT_EQ(skills.values[1], 4);
    EXPECT_TRUE(lakeselect::NudgeSlider(26102, lakeselect::SliderKeyStep('_') * 3));
    EXPECT_EQ(skills.values[1], 0);
    EXPECT_FALSE(lakeselect::NudgeSlider(26110, 5));

    // A click on a skill text reaches the screen's handler: its preset.
    GSHotspot* medium = FindHotspot(lakeselect::kSkillMedium, 0);
    ASSERT_NE(medium, nullptr);
    PressAt(lakeselect::kSkillMedium, medium->x + 4, medium->y + 4);
    EXPECT_EQ(lakeselect::LakeSelectState().skillButton, lakeselect::kSkillMedium);
    EXPECT_EQ(skills.values[1], 50);
    SendHotspotEvent(lakeselect::kSkillMedium, GSEV_INSIDE);  // let go
}

TEST_F(LakeSelectPath, ALakeThatIsNotAvailableIsListedInGreyAndCannotBeFished) {
    struct Messages final : GenericMessages {
        i32 ShowText(const char* text, const char*, const char*, const char*) const override {
            shown.push_back(text != nullptr ? text : "");
            return 1;
        }
        mutable std::vector<std::string> shown;
    } messages;
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip, messages);
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(lakeselect::kLakeList));
    ASSERT_NE(list, nullptr);
    const i32 row = RowOf("MarshBay");
    ASSERT_GE(row, 0);
    lakeselect::TheLakeList().order[row]->available = 0;
    // The palette entries a row's pixels use.
    auto coloursOf = [&](i32 r) {
        GSRect rect{};
        std::vector<bool> used(256, false);
        if (!list->RowRect(r, &rect)) return used;
        GSBuffer* buffer = list->buffer;
        buffer->Prepare(0);
        for (i32 y = rect.y; buffer->pixels != nullptr && y < rect.y + rect.height; ++y)
            for (i32 x = rect.x; x < rect.x + rect.width; ++x) used[buffer->pixels[y * buffer->stride + x]] = true;
        buffer->Unprepare(0);
        return used;
    };
    auto entry = [](u8 r, u8 g, u8 b) {
        const u8 rgb[3] = {r, g, b};
        return ScreenPalette().FindNearest(rgb, 0, 256);
    };
    const i32 navy = entry(0, 0, 128), grey = entry(128, 128, 128), darkGrey = entry(64, 64, 64);
    ASSERT_NE(navy, grey);
    const i32 other = row == 0 ? 1 : 0;
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(other));
    list->selection = other;
    AskRedraw(list);
    DrawHotspots(0, 0);
    EXPECT_TRUE(coloursOf(row)[grey]);
    EXPECT_FALSE(coloursOf(row)[navy]);
    const i32 third = row == 2 ? 3 : 2;
    EXPECT_TRUE(coloursOf(third)[navy]);
    EXPECT_FALSE(coloursOf(third)[grey]);

    // Chosen, it keeps its own dark grey; Fish shows the message and stays.
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(row));
    list->selection = row;
    AskRedraw(list);
    DrawHotspots(0, 0);
    EXPECT_TRUE(coloursOf(row)[darkGrey]);
    // The message comes from the game's text table.
    OpenVolume("System.gsv", 0);
    ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
    const u32 group = FindTextGroup(kGameTextFirstId, '#', 17);
    ASSERT_NE(group, 0u);
    ASSERT_NE(GetText(group + 10), nullptr);
    lakeselect::LakeSelectHandler(lakeselect::kFishButton, 0);
    EXPECT_EQ(messages.shown, std::vector<std::string>{GetText(group + 10)});
    EXPECT_EQ(world::gLake, nullptr);
    EXPECT_NE(FindHotspot(lakeselect::kFishButton, 0), nullptr);
    UnloadText(kGameTextFirstId);
    CloseVolume(0);
}

namespace {

// One frame of the focus step with a key (0: none), the mouse over nothing;
// the focus after it.
u32 KeyFrame(u32 focus, u32 key) {
    gHotspots.focusId = focus;
    gInput.keyCode = key;
    gInput.character = 0;
    gInput.modifiers = 0;
    gInput.buffer = nullptr;
    gInput.left = 0;
    UpdateInterfaceFrame();
    gInput.keyCode = 0;
    return GetFocusId();
}

// The drawer opened on a pop-out and left standing open.
void OpenDrawerOn(u32 button) {
    lakeselect::LakeSelectHandler(button, 0);
    for (i32 pass = 0; pass < 40; ++pass) SendHotspotEvent(25802, 0);
}

}  // namespace

TEST_F(LakeSelectPath, AHeldStickMovesTheFocusedKnobAndThePointerHoldsTheKnobByItsMiddle) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    lakeselect::LakeSelectHandler(lakeselect::kSkillMedium, 0);
    OpenDrawerOn(lakeselect::kSkillButton);
    lakeselect::SkillSettings& skills = lakeselect::LakeSelectState().skills;
    GSHotspot* slider = FindHotspot(26102, 0);
    ASSERT_NE(slider, nullptr);
    const i32 start = skills.knobs[1];
    ASSERT_EQ(skills.values[1], 50);

    // Each frame the stick is held beyond its dead zone moves the knob as a
    // key does; the arrow key the stick makes leaves the focus where it is.
    JoystickController& stick = TheJoystick();
    struct Case {
        u8 enabled;
        i16 x;
        u32 key;  // the arrow the stick makes that frame
        i32 moved;
    };
    const Case cases[] = {
        {1, 120, win::VK_RIGHT, 5}, {1, 97, 0, 5},    {1, -128, win::VK_LEFT, -5}, {1, -97, 0, -5},
        {1, 96, 0, 0},              {1, -96, 0, 0},   {0, 120, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " enabled " << int{c.enabled});
        stick.enabled = c.enabled;
        stick.xAxis = c.x;
        skills.SetKnob(1, start);
        EXPECT_EQ(KeyFrame(26102, c.key), 26102u);
        EXPECT_EQ(skills.knobs[1], start + c.moved);
        EXPECT_EQ(KeyFrame(26102, 0), 26102u);  // still held: once more
        EXPECT_EQ(skills.knobs[1], start + 2 * c.moved);
    }
    // Held right long enough the knob stops at the track's end, value 100.
    stick.enabled = 1;
    stick.xAxis = 128;
    for (i32 frame = 0; frame < 40; ++frame) KeyFrame(26102, 0);
    EXPECT_EQ(skills.knobs[1], lakeselect::kKnobMax);
    EXPECT_EQ(skills.values[1], 100);
    stick.enabled = 0;
    stick.xAxis = 0;
    // The pointer followed the knob onto its middle.
    const i32 knobMiddle = lakeselect::KnobLeft(slider, skills.knobs[1]) + lakeselect::kKnobWidth / 2;
    EXPECT_EQ(gLiveInput.buffer, slider->buffer);
    EXPECT_EQ(gLiveInput.mouseX, knobMiddle);
    EXPECT_EQ(gLiveInput.mouseY, slider->y + slider->height / 2);

    // A press near the knob's left edge puts the pointer on its middle, so
    // that holding it without moving leaves the knob where it stood.
    skills.SetKnob(1, start);
    const i32 left = lakeselect::KnobLeft(slider, start);
    PressAt(26102, left + 2, slider->y + 3);
    ASSERT_EQ(gHotspots.active, slider);
    EXPECT_EQ(gLiveInput.mouseX, left + lakeselect::kKnobWidth / 2);
    EXPECT_EQ(gLiveInput.mouseY, slider->y + slider->height / 2);
    EXPECT_EQ(gInput.mouseX, left + lakeselect::kKnobWidth / 2);
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    SendHotspotEvent(26102, GSEV_INSIDE);
    EXPECT_EQ(skills.knobs[1], start);
    gInput.left = 0;
    SendHotspotEvent(26102, GSEV_INSIDE);
    EXPECT_EQ(gHotspots.active, nullptr);
}

TEST_F(LakeSelectPath, TheDescriptionsScrollBarScrollsWithTheArrowsAndHandsTheFocusOnAtItsEnds) {
    struct Case {
        i32 gameType;
        i32 context;
        u32 pastBottom;
        bool speciesLinkShown;
    };
    for (const Case c : {Case{0, lakeselect::kContextTrip, lakeselect::kInfoToSpecies, true},
                         Case{1, lakeselect::kContextTournament, lakeselect::kInfoMap, false}}) {
        SCOPED_TRACE(c.gameType);
        PlayGameKind(c.gameType);
        lakeselect::OpenLakeSelect(c.context);
        OpenDrawerOn(lakeselect::kInfoButton);
        ASSERT_EQ(lakeselect::LakeSelectState().drawer.current, lakeselect::kPopoutInfo);
        EXPECT_EQ((FindHotspot(lakeselect::kInfoToSpecies, 0)->flags & GSHS_HIDDEN) == 0, c.speciesLinkShown);
        // A description longer than the text's page.
        std::string text;
        for (i32 line = 0; line < 60; ++line) text += "   Line " + std::to_string(line) + "\n";
        lakeselect::InfoPopout().description = text;
        lakeselect::RefreshInfoPopout();
        i32 total = 0, page = 0, first = 0;
        ASSERT_EQ(GetEditTextLines(lakeselect::kInfoText, &total, &page, &first), 1);
        ASSERT_GT(total, page + 2);

        // Down scrolls a line and keeps the focus; Up back; Up at the top goes to About.
        EXPECT_EQ(KeyFrame(lakeselect::kInfoScroll, 40), lakeselect::kInfoScroll);
        GetEditTextLines(lakeselect::kInfoText, &total, &page, &first);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(KeyFrame(lakeselect::kInfoScroll, 38), lakeselect::kInfoScroll);
        GetEditTextLines(lakeselect::kInfoText, &total, &page, &first);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(KeyFrame(lakeselect::kInfoScroll, 38), lakeselect::kInfoAbout);

        // Down to the last page, then past it: the species link, or Map in a tournament.
        i32 frames = 0;
        u32 focus = lakeselect::kInfoScroll;
        while (focus == lakeselect::kInfoScroll && frames++ < 200) focus = KeyFrame(focus, 40);
        GetEditTextLines(lakeselect::kInfoText, &total, &page, &first);
        EXPECT_EQ(first, total - page);
        EXPECT_EQ(frames, total - page + 1);
        EXPECT_EQ(focus, c.pastBottom);
        if (c.gameType != 0) {
            EXPECT_EQ(KeyFrame(lakeselect::kInfoMap, 38), lakeselect::kInfoScroll);
        }
        lakeselect::ResetLakeSelectForTesting();
    }
}

TEST_F(LakeSelectPath, TheMenusSpeciesCheckMarkFollowsTheTournamentGroupChosen) {
    GSMenu menu;
    for (u32 id = 51200; id <= 51206; ++id) ASSERT_GE(menu.AppendMenu(id, "Group", 0, 0), 0);
    menu.CheckMenuItem(51203, win::MF_CHECKED, 0);  // left over from before
    gProgramMenu = &menu;
    auto checked = [&] {
        std::vector<u32> ids;
        for (u32 id = 51200; id <= 51206; ++id)
            if ((menu.GetMenuState(id, 0, 0) & win::MF_CHECKED) != 0) ids.push_back(id);
        return ids;
    };
    i32& species = gSession.tournamentSettings.species;
    species = 5;
    PlayGameKind(1);
    gLakeScreenHooks.SetTournamentSpecies = [](i32 group) { gSession.tournamentSettings.species = group; };

    lakeselect::OpenLakeSelect(lakeselect::kContextTournament);
    EXPECT_EQ(checked(), std::vector<u32>{51205});
    lakeselect::LakeSelectHandler(lakeselect::kLakeList, static_cast<u32>(RowOf("Pinewood")));
    // Pinewood's groups: Black Bass and Panfish; the first row chosen.
    lakeselect::LakeSelectHandler(lakeselect::kSpeciesList, 0);
    EXPECT_EQ(species, 0);
    EXPECT_EQ(checked(), std::vector<u32>{51200});
    lakeselect::LakeSelectHandler(lakeselect::kSpeciesList, 1);
    EXPECT_EQ(species, 5);
    EXPECT_EQ(checked(), std::vector<u32>{51205});
    lakeselect::LakeSelectHandler(lakeselect::kSpeciesList, 7);  // no such row: nothing moves
    EXPECT_EQ(checked(), std::vector<u32>{51205});
}

// The drawer moves in the frames' own mouse pass, wherever the mouse is: the
// pop-out buttons slide their pop-outs out, and the handle pulls out the
// pop-out shown last (the lake information at first).
TEST_F(LakeSelectPath, TheDrawerMovesInTheMousePassAndTheHandlePullsItOut) {
    lakeselect::OpenLakeSelect(lakeselect::kContextTrip);
    auto pass = [] {
        gInput.buffer = nullptr;
        gInput.left = 0;
        for (i32 n = 0; n < 40; ++n) {
            ProcessHotspots(0);
            FlushHotspotNotifies(0, 0, 0);
        }
    };
    const lakeselect::Drawer& drawer = lakeselect::LakeSelectState().drawer;
    lakeselect::LakeSelectHandler(lakeselect::kSkillButton, 0);
    pass();
    EXPECT_EQ(drawer.state, lakeselect::kDrawerOpen);
    EXPECT_EQ(drawer.current, lakeselect::kPopoutSkill);
    EXPECT_EQ(FindHotspot(25802, 0)->width, 300);
    lakeselect::LakeSelectHandler(lakeselect::kSkillButton, 0);
    pass();
    ASSERT_EQ(drawer.state, lakeselect::kDrawerClosed);
    // The handle: its click still reaches the screen's handler.
    const GSHotspot* handle = FindHotspot(25801, 0);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->notifyCallback, nullptr);
    handle->notifyCallback(25801, 0);
    EXPECT_EQ(drawer.state, lakeselect::kDrawerOpening);
    EXPECT_EQ(drawer.current, lakeselect::kPopoutSkill);
    pass();
    EXPECT_EQ(drawer.state, lakeselect::kDrawerOpen);
}
