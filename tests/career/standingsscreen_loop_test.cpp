// The standings screen as the game runs it: the sample screens in a headless
// main window, the day's weigh-in opening its standings, the main
// loop's frames drawing them while the mouse crosses the columns, and a click
// on Continue leading on. A career's first event set up from the schedule
// gives the field the computer anglers' names and towns in their own columns.
// The player's row is selected and in view in every column, the scroll bar
// moves all the columns together, each row takes its angler's colour, a
// weigh-in with dead fish shows its notice over the screen, and a click on a
// biggest-fish marker tells of that angler's fish. The marker column draws
// its picture on the holders' rows only, and sounds only over them. The
// player's name and hometown are cut to their summary controls, here and on
// the career standings, whose columns also open on the player's row and
// follow their place column. Each screen of the family installs its
// palette; the columns find rows by their texts; the biggest fish marked is
// the tournament's own at the end of a day and the rows shown's on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "applib/app.h"
#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/sound_stand_in.h"
#include "applib/textcontrol.h"
#include "career/careerscreen_flow.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "base/random.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/tournament.h"
#include "fishing/fishingloop.h"
#include "fishing/species.h"
#include "mkdata/mkdata.h"
#include "platform/host/host_headless.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "fishing/strike.h"
#include "gsv/gsv_writer.h"
#include "screens/fishcaught.h"
#include "screens/messagebox.h"
#include "support/fresh_career_screens.h"
#include "support/session_facts.h"
#include "support/sound_recorder.h"
#include "world/lakedata.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

using namespace mainwintest;
using namespace career;

namespace {

constexpr u32 kContinue = 25505;
constexpr u32 kStatusContinue = 25654;
constexpr u32 kMarkers = 25521;
constexpr u32 kColumns[] = {25506, 25507, 25508, 25509, 25510, kMarkers};

class FieldLake : public LakeData {
public:
    bool MatchesLakeFile() override { return true; }
};

struct Opened {
    std::vector<i32> topo, navMaps;
};
Opened* gOpened = nullptr;

// The lake map and the navigation screen noted; nothing else beneath the
// standings is opened.
class OpenedScreens final : public LowerScreens {
public:
    void OpenLakeView() const override {}
    void ArmLakeView() const override {}
    void CloseControlPanel() const override {}
    void RefreshControlPanel() const override {}
    void CloseWaterDialogs() const override {}
    void OpenLakeMap(i32 target) const override { gOpened->topo.push_back(target); }
    void OpenNavigation() const override { gOpened->navMaps.push_back(1); }
    void GoFishing() const override {}
    void ResumeFishing() const override {}
    bool PlayMovieAt(win::HWND, const char*, i32, i32, u32) const override { return false; }
    i32 Ask(const char*, const char*, const char*) const override { return -1; }
    void ShowStandings(bool) const override {}
};

// Reads the generic message boxes the screen shows: each box's frame is
// copied at a frame of its own loop, then the box is answered.
class BoxReader {
public:
    // The sample message tables and the box's files in the game directory,
    // the main table loaded and the box installed.
    void Ready(TempDir& dir) {
        static const mkdata::Items texts = [] {
            mkdata::Items made;
            std::string error;
            if (!mkdata::TextFiles(&made, &error) || !mkdata::GenericBoxFiles(&made, &error)) made.clear();
            return made;
        }();
        for (const char* name : {"Kovra3D.gst", "Generic.gsb", "Generic.gst"}) {
            const mkdata::Item* item = mkdata::FindItem(texts, name);
            ASSERT_NE(item, nullptr) << name;
            dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
        }
        if (GetText(kGameTextFirstId) == nullptr) {
            ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
        }
        ResetGenericMessageForTesting();
        wiring::WireAppFromScreens();
        reader = this;
        RunTestMediaLoop().onJoystickPoll = [] {
            if (reader != nullptr && GenericMessageOpen()) reader->Read();
        };
    }
    ~BoxReader() {
        reader = nullptr;
        ResetGenericMessageForTesting();
        UnloadText(kGameTextFirstId);
    }
    // The last box shown since the previous call (empty when none).
    std::vector<u8> Take() {
        shown.clear();
        return std::exchange(pixels, {});
    }
    // Every box shown since the previous call, in order.
    std::vector<std::vector<u8>> TakeAll() {
        pixels.clear();
        return std::exchange(shown, {});
    }
    // The box of a text, shown here.
    std::vector<u8> Of(const char* text) {
        pixels.clear();
        const std::size_t before = shown.size();
        ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr);
        shown.resize(before);
        return std::exchange(pixels, {});
    }

private:
    void Read() {
        const GSHotspot* frame = FindHotspot(kGenericBoxId, 0);
        if (frame == nullptr || frame->buffer == nullptr) return;
        GSBuffer* b = frame->buffer;
        b->Prepare(0);
        pixels.clear();
        for (i32 y = frame->y; y < frame->y + frame->height; ++y) {
            const u8* line = b->pixels + static_cast<std::ptrdiff_t>(y) * b->stride + frame->x;
            pixels.insert(pixels.end(), line, line + frame->width);
        }
        shown.push_back(pixels);
        CloseGenericMessage();
    }
    static inline BoxReader* reader = nullptr;
    std::vector<u8> pixels;
    std::vector<std::vector<u8>> shown;
};

// The sounds played: the library's (the hover sound) and the game's effects.
class SoundLog : public apptest::SoundStandIn {
public:
    SoundLog() { Install(); }
    void* Play(i32 id, i32, i32, i32, i32, i32) override {
        played.push_back(id);
        return nullptr;
    }
    void Clear() { played.clear(), device.played.clear(); }
    std::vector<i32> Effects() const { return device.PlayedIds(); }

    std::vector<i32> played;

private:
    SoundRecorder device;
};

class StandingsLoop : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        built = mkdata::PaletteFiles(&items, &buildError) && mkdata::FontFiles(&items, &buildError) &&
                mkdata::CareerScreenFiles(&items, &buildError);
    }
    static void TearDownTestSuite() { items.clear(); }
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetProgramLoops();
        ResetScreensForTesting();
        StartUp({Listed{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        ASSERT_TRUE(built) << buildError;
        for (const mkdata::Item& item : items)
            if (item.name.find('/') == std::string::npos)
                dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
        gTournament = Tournament{tournament};
        gSession.tournamentSettings = TournamentSettings{};
        gTournamentHooks = DefaultTournamentHooks();
        gCircuit = Circuit{};
        gPlayer = Player{};
        lake.lakeId = 5;
        lake.startCount = 1;
        lake.starts[0] = {1000, 2000, 90};
        lake.species[0] = {0, 100, 40, 20, 60};  // largemouth
        SetCurrentLakeData(&lake);
        InitRandom();
        SeedRandom(41);
        wiring::WireAppFromCareer();
        wiring::WireScreensFromCareer();
        freshScreens.screens.UseGameScreens(answers);
        gOpened = &opened;
    }
    void TearDown() override {
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        UnloadText(kNpcNamesFirstId);
        UnloadText(kStandingsTextFirstId);
        UnloadText(kStatusTextFirstId);
        gAppCareerHooks = AppCareerHooks{};
        gTournament = Tournament{};
        gTournamentHooks = DefaultTournamentHooks();
        gCircuit = Circuit{};
        gPlayer = Player{};
        SetCurrentLakeData(nullptr);
        ResetScreensForTesting();
        ResetProgramLoops();
        gOpened = nullptr;
        MainWindowTest::TearDown();
    }

    // A three-day tournament on its first day, its field set up with the
    // names table loaded.
    static void FirstDay() {
        LoadNpcNames();  // once, as the game does: the tear-down unloads it once
        gSession.tournamentSettings.days = 3;
        gTournament.Setup(0);
        gTournament.facts->day = 1;
    }
    static void Frames(i32 n) {
        for (i32 i = 0; i < n; ++i) {
            win::host::Headless().Advance(40);  // a frame's time on the virtual clock
            CurrentLoop->RunFrame(0);
        }
    }
    // The mouse at a point of the screen's buffer (the main window's client area).
    static win::POINT OnScreen(i32 x, i32 y) {
        win::POINT p{x, y};
        win::ClientToScreen(gMainWindow.childWindow != nullptr ? gMainWindow.childWindow : gApp.mainWindow, &p);
        return p;
    }
    static void MoveTo(i32 x, i32 y) {
        const win::POINT p = OnScreen(x, y);
        win::layer::InjectMouseMove(p.x, p.y);
        Frames(2);
    }
    static void ClickAt(i32 x, i32 y) {
        const win::POINT p = OnScreen(x, y);
        win::layer::InjectMouseMove(p.x, p.y);
        Frames(1);
        win::layer::InjectMouseButton(win::layer::MouseButton::Left, true, p.x, p.y);
        Frames(1);
        win::layer::InjectMouseButton(win::layer::MouseButton::Left, false, p.x, p.y);
        Frames(2);
    }
    static void ClickControl(u32 id) {
        const GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr) << id;
        ClickAt(h->x + h->width / 2, h->y + h->height / 2);
    }
    // Pixels of a colour inside a control's rectangle, on the screen's buffer.
    static i32 Count(const GSIButton& c, i32 colour) {
        GSBuffer* b = c.buffer;
        b->Prepare(0);
        i32 n = 0;
        for (i32 y = c.y; y < c.y + c.height; ++y)
            for (i32 x = c.x; x < c.x + c.width; ++x)
                n += b->pixels[static_cast<std::size_t>(y) * b->stride + x] == static_cast<u8>(colour);
        return n;
    }
    static MyStringListBox* Column(u32 id) { return dynamic_cast<MyStringListBox*>(FindButton(id)); }
    // Pixels of a colour inside a row of a list, on its buffer.
    static i32 CountInRow(MyStringListBox& list, i32 row, i32 colour) {
        GSRect r{};
        if (list.RowRect(row, &r) == 0) return -1;
        GSBuffer* b = list.buffer;
        b->Prepare(0);
        i32 n = 0;
        for (i32 y = r.y; y < r.y + r.height && y < list.y + list.height; ++y)
            for (i32 x = r.x; x < r.x + r.width; ++x)
                n += b->pixels[static_cast<std::size_t>(y) * b->stride + x] == static_cast<u8>(colour);
        return n;
    }
    // A field in the order of its rows (each angler heavier than the next):
    // the player at row kPlayerRow, another human angler a little below, and
    // the cut a little further down.
    static constexpr i32 kPlayerRow = 40, kOtherHumanRow = 43, kCut = 46;
    static void OrderedField() {
        FirstDay();
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Sam Shore");
        std::snprintf(gPlayer.city, sizeof gPlayer.city, "Elk Bend");
        std::snprintf(gPlayer.state, sizeof gPlayer.state, "MT");
        Competitor* field = gTournament.competitors;
        for (u32 i = 0; i < kFieldSize; ++i)
            if (field[i].IsHuman()) std::swap(field[i], field[kPlayerRow]);
        ASSERT_TRUE(field[kPlayerRow].IsHuman());
        field[kOtherHumanRow].nameId = field[kOtherHumanRow].homeId = 0;
        for (u32 i = 0; i < kFieldSize; ++i) field[i].totalWeight = 2000 - 10 * i;
        gTournament.fieldCount = kCut;
    }

    static inline mkdata::Items items;
    static inline bool built = false;
    static inline std::string buildError;
    FieldLake lake;
    Opened opened;
    FreshState<SessionFacts> freshSession{gSession};
    FreshCareerScreens freshScreens;
    OpenedScreens openedScreens;
    CareerScreenGame answers{openedScreens};
    careertest::TournamentDouble tournament;
};

// After the weigh-in command the loop keeps drawing the field: every column
// shows its rows frame after frame while the mouse moves down and across
// them, and Continue leads to the status screen (the day is over, whatever
// screen the weigh-in was made from).
TEST_F(StandingsLoop, TheWeighInsStandingsKeepTheirRowsUnderTheMouseAndContinueToTheStatus) {
    FirstDay();
    gCareerScreens.returnMarker = kMarkLakeMap;  // weighed in from the lake map
    ShowStandings(true);  // the day's weigh-in
    ASSERT_NE(FindHotspot(kContinue, 0), nullptr);
    EXPECT_EQ(gTournament.facts->day, 2u);
    Frames(3);

    auto rowsShown = [](const char* when) {
        for (u32 id : kColumns) {
            MyStringListBox* list = Column(id);
            ASSERT_NE(list, nullptr) << id;
            EXPECT_GT(list->rowCount, 10) << id;
            // The marker column shows pictures, never its texts.
            if (id == kMarkers) {
                EXPECT_EQ(Count(*list, list->normalColour), 0) << when;
            } else {
                EXPECT_GT(Count(*list, list->normalColour), 40) << when << ": column " << id;
            }
        }
    };
    rowsShown("drawn");
    // Down the name column row by row, then across every column.
    const MyStringListBox* names = Column(25507);
    ASSERT_NE(names, nullptr);
    std::vector<i32> hovered;
    for (i32 y = names->y + 4; y < names->y + names->height; y += 9) {
        MoveTo(names->x + 20, y);
        if (hovered.empty() || hovered.back() != names->hoverRow) hovered.push_back(names->hoverRow);
    }
    EXPECT_GT(hovered.size(), 10u);  // the mouse went over the rows one after another
    rowsShown("after the name column");
    for (u32 id : kColumns) {
        const MyStringListBox* list = Column(id);
        MoveTo(list->x + list->width / 2, list->y + 30);
        MoveTo(list->x + list->width / 2, list->y + 100);
    }
    MoveTo(300, 440);  // off the columns
    rowsShown("after crossing the columns");

    ClickControl(kContinue);
    EXPECT_EQ(FindHotspot(kContinue, 0), nullptr);
    EXPECT_NE(FindHotspot(kStatusContinue, 0), nullptr);
    EXPECT_EQ(gCareerScreens.returnMarker, kMarkStatus);
    EXPECT_EQ(gTournament.facts->day, 2u);  // the day ended once
    EXPECT_TRUE(opened.topo.empty());
}

// The last weigh-in of a network tournament whose field weighed nothing:
// all tie. The host fishes the day, sorts the field and sends it on with
// new order numbers, which the standings' own sort turns the ties round
// by; a joiner has the host's field without its prizes. On both the final
// standings pay each place the prize of that place, and with no fish
// weighed nobody the biggest fish's bonus.
TEST_F(StandingsLoop, ANetworkTournamentsFinalStandingsPayEachPlaceItsPrize) {
    struct Case {
        const char* who;
        bool host;
    } const cases[] = {{"the host", true}, {"a joiner", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        gSession.network.inProgress = true;
        gSession.network.host = c.host;
        lake.species[0] = {4, 300, 150, 80, 40};  // pike only: no bass for anybody
        gSession.tournamentSettings.days = 2;
        LoadNpcNames();
        gTournament = Tournament{tournament};
        gTournament.Setup(0);
        gTournament.facts->day = 2;
        ShowStandings(true);  // the day's weigh-in
        ASSERT_TRUE(StandingsShowFinal());
        MyStringListBox* prizes = Column(25519);
        ASSERT_NE(prizes, nullptr);
        ASSERT_EQ(prizes->rowCount, static_cast<i32>(kFieldSize));
        // Standard's prizes, halved for a tournament of two days.
        const u32 top[] = {25000, 15000, 12500, 5000, 3750, 3000, 2500, 2250, 2000, 1750, 1500, 1375, 1250, 1125};
        std::vector<std::string> wrong;
        for (i32 i = 0; i < static_cast<i32>(kFieldSize); ++i) {
            const u32 due = i < 14   ? top[i]
                            : i < 20 ? 1000
                            : i < 25 ? 950
                            : i < 30 ? 900
                            : i < 35 ? 850
                            : i < 40 ? 800
                            : i < 42 ? 750
                            : i < 50 ? 700
                            : i < 55 ? 500
                                     : 0;
            const std::string shown = prizes->RowText(i);
            if (shown != "$" + std::to_string(due)) wrong.push_back(std::to_string(i + 1) + " " + shown);
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " places, the first " << wrong.front();
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        UnloadText(kNpcNamesFirstId);
    }
}

// A weigh-in leaves the fishing view before its standings open, whether it
// comes from the menu after the trip to the dock or at the day's end: the
// tackle box, the control panel and the pop-ups of the water go with it and
// Continue is the standings' own. A look at the standings on request leaves
// the fishing view as the lake map does (its fish kept for the way back):
// over the water the standings would lie unseen.
TEST_F(StandingsLoop, AWeighInLeavesTheFishingViewBeforeItsStandingsOpen) {
    static std::vector<i32>* stops = nullptr;
    std::vector<i32> log;
    stops = &log;
    // Leaving the fishing view closes its screens in the leave's mode.
    const fishing::FishingLoopHooks loopHooks = fishing::gFishingLoopHooks;
    fishing::gFishingLoopHooks.CloseFishingScreens = [](i32 mode) { stops->push_back(mode); };
    freshScreens.screens.offerTravelToWeighIn = [] { return true; };
    struct Case {
        const char* what;
        void (*open)();
        std::vector<i32> stops;
    };
    const Case cases[] = {
        {"Go To, Weigh-In", GoToWeighIn, {4}},
        {"the day's time up", [] { ShowStandings(true); }, {4}},
        {"the standings on request", [] { ShowStandings(false); }, {fishing::StopMode::kFullScreenView}},
    };
    FirstDay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gTournament.facts->day = 1;
        log.clear();
        CurrentLoop = &fishing::gFishingLoop;  // on the water
        c.open();
        EXPECT_EQ(log, c.stops);
        EXPECT_EQ(CurrentLoop, &gMainProgramLoop);
        EXPECT_NE(FindHotspot(kContinue, 0), nullptr);
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
    }
    fishing::gFishingLoopHooks = loopHooks;
    stops = nullptr;
}

// The standings' screens are packed in their family's volume, which a
// network guest has never had opened when its weigh-in comes: it went from
// the lake conditions and the launch screen to the water. The weigh-in opens
// the final standings all the same.
TEST_F(StandingsLoop, AWeighInOpensTheStandingsFromTheirVolumeWhenNoneOfTheirFamilyWasShown) {
    std::vector<gsv::Member> members;
    for (const std::string& name : mkdata::CareerScreenMembers("LakeInvite.gsv")) {
        const auto item = std::find_if(items.begin(), items.end(), [&](const mkdata::Item& i) { return i.name == name; });
        ASSERT_NE(item, items.end()) << name;
        members.push_back({name, item->data});
        std::filesystem::remove(dir.Host(name));
    }
    std::string error;
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("LakeInvite.gsv"), members, &error)) << error;
    freshScreens.screens.offerTravelToWeighIn = [] { return true; };
    gSession.tournamentSettings.days = 1;
    gTournament.Setup(0);
    gTournament.facts->day = 1;

    GoToWeighIn();
    Frames(2);
    EXPECT_NE(FindHotspot(kContinue, 0), nullptr);
    EXPECT_TRUE(StandingsShowFinal());
    const MyStringListBox* names = Column(25507);
    ASSERT_NE(names, nullptr);
    EXPECT_GT(names->rowCount, 10);
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    CloseVolume(0);
}

// The standings opened on request go back, on Continue, to the screen that
// recorded itself; the status screen's own marker leads to it again.
TEST_F(StandingsLoop, TheStandingsOnRequestGoBackToTheScreenTheyWereOpenedFrom) {
    struct Case {
        i32 marker;
        std::vector<i32> topo;
        i32 navMaps;
        bool status;
    };
    const Case cases[] = {
        {kMarkStatus, {}, 0, true},
        {kMarkLakeMap, {-1}, 0, false},
        {kMarkNavMap, {}, 1, false},
    };
    FirstDay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        opened = Opened{};
        win::host::Headless().Advance(1000);  // the clicks of the cases make no double click
        gCareerScreens.returnMarker = c.marker;
        ShowStandings(false);
        ASSERT_NE(FindHotspot(kContinue, 0), nullptr);
        Frames(2);
        ClickControl(kContinue);
        EXPECT_EQ(opened.topo, c.topo);
        EXPECT_EQ(static_cast<i32>(opened.navMaps.size()), c.navMaps);
        EXPECT_EQ(FindHotspot(kStatusContinue, 0) != nullptr, c.status);
        EXPECT_EQ(gTournament.facts->day, 1u);  // a look at the field ends no day
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
    }
}

// A career's first event is set up from the schedule before any standings
// screen has loaded the names: the field still gets name and town pairs, so
// the name column shows names and the hometown column towns.
TEST_F(StandingsLoop, TheFirstCareerEventsFieldHasNamesInTheNameColumnAndTownsInTheHometowns) {
    ASSERT_EQ(GetText(kNpcNamesFirstId), nullptr);
    // The fixture's lake stays current; the event sets only the days.
    struct FixtureLake final : CircuitGame {
        bool EnterLake(const char*) override { return true; }
        void ApplyEventToTournament(const CircuitEvent&) override {
            gSession.tournamentSettings.days = 3;
            gTournament.facts->day = 1;
        }
    } fixtureLake;
    gCircuit = Circuit{fixtureLake};
    std::snprintf(gCircuit.events[0].lakeFile, sizeof gCircuit.events[0].lakeFile, "Sample");
    StartNextCareerEvent();
    ASSERT_EQ(gCircuit.currentEvent, 0);

    gCareerScreens.returnMarker = kMarkLakeMap;
    ShowStandings(true);  // the day's weigh-in
    Frames(2);
    MyStringListBox* names = Column(25507);
    MyStringListBox* towns = Column(25508);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(towns, nullptr);
    i32 computerRows = 0;
    for (i32 row = 0; row < names->rowCount; ++row) {
        const Competitor& c = gTournament.competitors[row];
        if (c.IsHuman()) continue;
        ++computerRows;
        const std::string name = names->RowText(row), town = towns->RowText(row);
        // The sample towns are "Town, ST"; the names have no comma and no group line.
        EXPECT_EQ(name.find(','), std::string::npos) << row << ": " << name;
        EXPECT_NE(name.find(' '), std::string::npos) << row << ": " << name;
        EXPECT_NE(name[0], '@') << row;
        EXPECT_NE(town.find(", "), std::string::npos) << row << ": " << town;
    }
    EXPECT_EQ(computerRows, 99);
}

// The player's row is selected in every column and scrolled into view in
// all of them alike, though it lies below the first page of the field.
TEST_F(StandingsLoop, ThePlayersRowIsSelectedAndInViewInEveryColumn) {
    OrderedField();
    ShowStandings(false);
    Frames(2);
    EXPECT_EQ(gCareerScreens.playerPlace, kPlayerRow);
    const MyStringListBox* place = Column(25506);
    ASSERT_NE(place, nullptr);
    ASSERT_LT(place->pageRows, kPlayerRow);  // the row is not on the first page
    for (u32 id : kColumns) {
        SCOPED_TRACE(id);
        const MyStringListBox* list = Column(id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->selection, kPlayerRow);
        EXPECT_EQ(list->topRow, place->topRow);
        EXPECT_LE(list->topRow, kPlayerRow);
        EXPECT_LT(kPlayerRow, list->topRow + list->rowsShown);
    }
}

// A click on the scroll bar's track moves the place column and every other
// column with it; in each view every row is drawn in its angler's colour:
// the player's, another human angler's, a computer angler in or beyond the cut.
TEST_F(StandingsLoop, TheScrollBarMovesEveryColumnAndEachRowTakesItsAnglersColour) {
    OrderedField();
    ShowStandings(false);
    Frames(2);
    MyStringListBox* place = Column(25506);
    MyStringListBox* names = Column(25507);
    const GSHotspot* bar = FindHotspot(25522, 0);
    ASSERT_NE(place, nullptr);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(bar, nullptr);
    auto expected = [&](i32 row) {
        if (row == kPlayerRow) return names->selectedColour;
        if (row == kOtherHumanRow) return names->selHoverColour;
        return row < kCut ? names->normalColour : names->hoverColour;
    };
    const i32 colours[] = {names->normalColour, names->hoverColour, names->selectedColour, names->selHoverColour};
    ASSERT_EQ(std::set<i32>(std::begin(colours), std::end(colours)).size(), 4u);  // four looks told apart
    std::set<i32> seen;
    auto rowsInTheirColours = [&] {
        for (MyStringListBox* list : {place, names})
            for (i32 row = list->topRow; row < list->topRow + list->rowsShown; ++row) {
                SCOPED_TRACE(testing::Message() << "column " << list->id << " row " << row);
                for (i32 colour : colours) {
                    const i32 n = CountInRow(*list, row, colour);
                    if (colour == expected(row)) {
                        EXPECT_GT(n, 0);
                    } else {
                        EXPECT_EQ(n, 0) << colour;
                    }
                }
                seen.insert(expected(row));
            }
    };
    rowsInTheirColours();
    for (i32 click = 0; click < 4 && seen.size() < 4; ++click) {
        const i32 top = place->topRow;
        win::host::Headless().Advance(1000);  // no double click
        ClickAt(bar->x + bar->width / 2, bar->y + bar->height - 30);  // the track below the thumb
        ASSERT_GT(place->topRow, top);
        for (u32 id : kColumns) {
            const MyStringListBox* list = Column(id);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->topRow, place->topRow) << id;
        }
        rowsInTheirColours();
    }
    EXPECT_EQ(seen.size(), 4u);
}

// The weigh-in's dead-fish notice is shown over the standings in the words
// of the main table's dead-fish group: the box looks exactly as a box of
// that sentence does, and not as one with another count.
TEST_F(StandingsLoop, TheDeadFishNoticeShowsItsSentence) {
    BoxReader boxes;
    ASSERT_NO_FATAL_FAILURE(boxes.Ready(dir));
    FirstDay();
    SetWeighInNotices(0, 0, 2, 15);  // two dead fish, 1.5 lbs.
    ShowStandings(false);
    Frames(2);
    ClickAt(600, 200);  // on the screen's text area, beside the columns
    const std::vector<u8> notice = boxes.Take();
    ASSERT_FALSE(notice.empty()) << "no notice was shown";
    EXPECT_FALSE(GenericMessageOpen());
    EXPECT_EQ(notice, boxes.Of("You brought 2 dead fish to the weigh-in. The penalty: 1 pound. 8 ounces."));
    EXPECT_NE(notice, boxes.Of("You brought 3 dead fish to the weigh-in. The penalty: 1 pound. 8 ounces."));
    // Shown once: the next click brings no box.
    ClickAt(600, 200);
    EXPECT_TRUE(boxes.Take().empty());
}

// The weigh-in's own penalties reach its standings: the live well weighed
// at the day's end brings the lateness notice (single play) or the dead-fish
// notice in that fish's count and penalty. Sixteen minutes late nothing
// counts, so only the lateness is told; a few minutes late with a dead fish
// both are; on time with live fish nothing is.
TEST_F(StandingsLoop, TheWeighInsPenaltiesAreToldOverItsStandings) {
    BoxReader boxes;
    ASSERT_NO_FATAL_FAILURE(boxes.Ready(dir));
    static std::vector<WeighFish> well;
    static DayTime now;
    tournament.liveWellFish = [](WeighFish* out, u32 max) {
        const u32 n = std::min<u32>(static_cast<u32>(well.size()), max);
        std::copy_n(well.begin(), n, out);
        return n;
    };
    tournament.clockNow = [] { return now; };
    tournament.deadline = [] { return DayTime{16, 0, 0, 0}; };
    struct Case {
        const char* what;
        std::vector<WeighFish> fish;
        i32 late;
        bool lateness;
        const char* dead;  // the dead-fish sentence, or null for none
    };
    const Case cases[] = {
        {"on time, two dead", {{0, 60, 100.0f}, {0, 40, 120.0f}, {0, 30, 0}}, 0, false,
         "You brought 2 dead fish to the weigh-in. The penalty: 1 pound. "},
        {"on time, one dead", {{0, 90, 0}, {0, 40, 100.0f}}, 0, false,
         "You brought 1 dead fish to the weigh-in. The penalty: 8 ounces."},
        {"three minutes late", {{0, 90, 0}}, 3, true, nullptr},
        {"three minutes late, one dead", {{0, 90, 0}, {0, 40, 100.0f}}, 3, true,
         "You brought 1 dead fish to the weigh-in. The penalty: 8 ounces."},
        {"sixteen minutes late", {{0, 90, 0}, {0, 40, 100.0f}}, 16, true, nullptr},
        {"on time, all alive", {{0, 90, 0}}, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirstDay();
        well = c.fish;
        now = DayTime{16, c.late, 0, 0};
        ShowStandings(true);  // the day's weigh-in
        ASSERT_NE(FindHotspot(kContinue, 0), nullptr);
        // The weigh-in left for the program's main loop; the frames go on
        // over the test media, whose joystick poll reads the boxes.
        EXPECT_EQ(CurrentLoop, &gMainProgramLoop);
        RunTestMediaLoop();
        Frames(2);
        ClickAt(600, 200);  // the handler shows what is pending
        const std::vector<std::vector<u8>> shown = boxes.TakeAll();
        ASSERT_EQ(shown.size(), (c.lateness ? 1u : 0u) + (c.dead != nullptr ? 1u : 0u));
        if (c.dead != nullptr) {
            EXPECT_EQ(shown.back(), boxes.Of(c.dead));
        }
        if (c.lateness) {
            EXPECT_FALSE(shown.front().empty());
        }
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
    }
}

// A click on another angler's biggest-fish marker tells of that angler's
// fish, not of the player's row the columns opened on.
TEST_F(StandingsLoop, AClickOnAMarkerTellsOfThatAnglersFish) {
    BoxReader boxes;
    ASSERT_NO_FATAL_FAILURE(boxes.Ready(dir));
    OrderedField();
    constexpr i32 kHolder = kPlayerRow - 1;
    gTournament.competitors[kHolder].biggestWeight = 55;  // 5 lbs. 8 oz.
    gTournament.competitors[kHolder].biggestSpecies = 0;
    ShowStandings(false);
    Frames(2);
    MyStringListBox* markers = Column(25521);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->RowText(kHolder), std::string("<o<"));
    GSRect row{};
    ASSERT_NE(markers->RowRect(kHolder, &row), 0);
    ClickAt(row.x + row.width / 2, row.y + row.height / 2);
    EXPECT_EQ(markers->selection, kHolder);
    const std::vector<u8> shown = boxes.Take();
    ASSERT_FALSE(shown.empty()) << "no pop-up was shown";
    const std::string text = std::string("The Tournament's\nBiggest Fish\n5-lb 8-oz\n") + fishing::SpeciesName(0);
    EXPECT_EQ(shown, boxes.Of(text.c_str()));
}

// Two anglers share the biggest fish and a third, beyond the cut, caught as
// big a one; a fourth's is an ounce lighter: the marker column draws its picture on the two holders' rows
// and leaves every other row empty. Moving onto a holder's row plays the
// hover sound once; a click on it plays the click and selects it. Other
// rows neither sound nor take the selection.
TEST_F(StandingsLoop, TheMarkerColumnDrawsAndAnswersOnTheHoldersRowsOnly) {
    OrderedField();
    // The cut just above the player, so that the rows around it are in view.
    constexpr i32 kNearCut = kPlayerRow - 2;
    gTournament.fieldCount = kNearCut;
    constexpr i32 kHolders[] = {kNearCut - 5, kNearCut - 2};
    constexpr i32 kBeyondCut = kNearCut + 1, kPlain = kNearCut - 3;
    for (i32 row : {kHolders[0], kHolders[1], kBeyondCut}) gTournament.competitors[row].biggestWeight = 55;
    gTournament.competitors[kPlain].biggestWeight = 54;
    // The view before showed the field still in: the rows this one marks.
    ShowStandings(false);
    ShowStandings(false);
    Frames(2);
    MyStringListBox* markers = Column(kMarkers);
    ASSERT_NE(markers, nullptr);
    ASSERT_LE(markers->topRow, kHolders[0]);
    ASSERT_GT(markers->topRow + markers->rowsShown, kBeyondCut);
    auto holds = [&](i32 row) { return row == kHolders[0] || row == kHolders[1]; };
    auto drawn = [&](i32 row) { return CountInRow(*markers, row, markers->backColour); };
    GSRect rect{};
    ASSERT_NE(markers->RowRect(kHolders[0], &rect), 0);
    const i32 rowPixels = rect.width * rect.height;
    for (i32 row = markers->topRow; row < markers->topRow + markers->rowsShown; ++row) {
        if (markers->RowRect(row, &rect) == 0 || rect.y + rect.height > markers->y + markers->height) break;
        SCOPED_TRACE(row);
        EXPECT_EQ(markers->RowText(row)[0] == '<', holds(row));
        // A holder's row is partly covered by the picture; the others stay bare.
        if (holds(row)) {
            EXPECT_LT(drawn(row), rowPixels - 100);
        } else {
            EXPECT_EQ(drawn(row), rowPixels);
        }
    }

    SoundLog sounds;
    auto moveOnto = [&](i32 row) {
        GSRect r{};
        ASSERT_NE(markers->RowRect(row, &r), 0);
        MoveTo(r.x + r.width / 2, r.y + r.height / 2);
    };
    auto clickOn = [&](i32 row) {
        GSRect r{};
        ASSERT_NE(markers->RowRect(row, &r), 0);
        win::host::Headless().Advance(1000);  // no double click
        ClickAt(r.x + r.width / 2, r.y + r.height / 2);
    };
    const std::vector<i32> hover{RolloverSoundId};
    struct Step {
        const char* what;
        i32 row;
        bool click;
        std::vector<i32> played, effects;
        i32 selection;
    };
    const Step steps[] = {
        {"onto a plain row", kPlain, false, {}, {}, kPlayerRow},
        {"onto a holder's row", kHolders[1], false, hover, {}, kPlayerRow},
        {"still on it", kHolders[1], false, {}, {}, kPlayerRow},
        {"onto the row beyond the cut", kBeyondCut, false, {}, {}, kPlayerRow},
        {"a click on a plain row", kPlain, true, {}, {}, kPlayerRow},
        {"a click on a holder's row", kHolders[1], true, hover, {kClickSound}, kHolders[1]},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sounds.Clear();
        if (step.click) {
            clickOn(step.row);
        } else {
            moveOnto(step.row);
        }
        EXPECT_EQ(sounds.played, step.played);
        EXPECT_EQ(sounds.Effects(), step.effects);
        EXPECT_EQ(markers->selection, step.selection);
    }
}

// The player's row, last in view and cut by the column's foot, holds the
// biggest fish: the picture stays inside the column, so what lies below it
// is the same as before anyone had weighed a fish, when no row is marked.
TEST_F(StandingsLoop, AMarkerOnTheLastRowStaysInsideTheColumn) {
    OrderedField();
    auto below = [] {
        ShowStandings(false);
        MyStringListBox* markers = Column(kMarkers);
        std::vector<u8> strip;
        if (markers == nullptr) return strip;
        // The sample columns hold whole rows: half a row less cuts the last;
        // the text area under the columns and the column are drawn again.
        markers->height -= 8;
        markers->drawnTop = -1;
        if (GSHotspot* area = FindHotspot(25501, 0)) AskRedraw(area);
        AskRedraw(markers);
        Frames(2);
        const i32 last = markers->topRow + markers->rowsShown - 1;
        EXPECT_EQ(last, kPlayerRow);
        GSRect rect{};
        EXPECT_NE(markers->RowRect(last, &rect), 0);
        EXPECT_GT(rect.y + rect.height, markers->y + markers->height);  // the row is cut
        GSBuffer* b = markers->buffer;
        b->Prepare(0);
        for (i32 y = markers->y + markers->height; y < rect.y + rect.height; ++y)
            for (i32 x = markers->x; x < markers->x + markers->width; ++x)
                strip.push_back(b->pixels[static_cast<std::size_t>(y) * b->stride + x]);
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        return strip;
    };
    const std::vector<u8> bare = below();
    ASSERT_FALSE(bare.empty());
    gTournament.competitors[kPlayerRow].biggestWeight = 55;
    const std::vector<u8> marked = below();
    EXPECT_EQ(marked, bare);
}

// The player's summary on both standings screens: a name and a hometown
// too long for their controls are cut from the end until they fit; short
// ones stay whole.
TEST_F(StandingsLoop, ThePlayersSummaryIsCutToItsControls) {
    struct Case {
        const char* screen;
        bool career;
        const char *name, *city;
    };
    const Case cases[] = {
        {"standings", false, "Sam Shore", "Elk Bend"},
        {"standings", false, "Maximilian Bartholomew Featherstonehaugh", "Llanfairpwllgwyngyll Upper"},
        {"career standings", true, "Sam Shore", "Elk Bend"},
        {"career standings", true, "Maximilian Bartholomew Featherstonehaugh", "Llanfairpwllgwyngyll Upper"},
    };
    OrderedField();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << ": " << c.name);
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "%s", c.name);
        std::snprintf(gPlayer.city, sizeof gPlayer.city, "%s", c.city);
        if (c.career) {
            ShowCareerStandings(false);
        } else {
            ShowStandings(false);
        }
        Frames(1);
        const u32 nameId = c.career ? 25565 : 25513, homeId = c.career ? 25566 : 25514;
        const std::pair<u32, std::string> fields[] = {{nameId, c.name}, {homeId, std::string(c.city) + ", MT"}};
        for (const auto& [id, full] : fields) {
            auto* control = dynamic_cast<MyEditButton*>(FindButton(id));
            ASSERT_NE(control, nullptr) << id;
            ASSERT_NE(control->textControl, nullptr) << id;
            auto width = [&](const std::string& t) {
                return control->textControl->GetTextWidth(t.c_str(), static_cast<i32>(t.size()));
            };
            const std::string shown = ControlText(id);
            EXPECT_FALSE(shown.empty()) << id;
            EXPECT_EQ(full.compare(0, shown.size(), shown), 0) << id << ": " << shown;
            EXPECT_LE(width(shown), control->width) << id;
            if (width(full) <= control->width) {
                EXPECT_EQ(shown, full) << id;
            } else {
                // Cut no further than needed: one more letter would not fit.
                EXPECT_GT(width(full.substr(0, shown.size() + 1)), control->width) << id;
            }
        }
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
    }
}

// The career standings open with the player's row selected in every column,
// and a click in the place column brings the other columns to its top row.
TEST_F(StandingsLoop, TheCareerStandingsColumnsOpenOnThePlayerAndFollowThePlaceColumn) {
    constexpr u32 kCareerColumns[] = {25559, 25560, 25561, 25562, 25563};
    OrderedField();
    for (u32 i = 0; i < kFieldSize; ++i) gTournament.competitors[i].points = 1000 - i;  // the order kept
    ShowCareerStandings(false);
    Frames(2);
    ASSERT_EQ(gCareerScreens.playerPlace, kPlayerRow);
    MyStringListBox* place = Column(kCareerColumns[0]);
    ASSERT_NE(place, nullptr);
    for (u32 id : kCareerColumns) {
        SCOPED_TRACE(id);
        const MyStringListBox* list = Column(id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->selection, kPlayerRow);
        EXPECT_EQ(list->topRow, place->topRow);
        EXPECT_GT(list->topRow, 0);  // scrolled down to the player
    }
    SetListTop(kCareerColumns[0], 0);
    Frames(1);
    ClickAt(place->x + place->width / 2, place->y + 4);
    for (u32 id : kCareerColumns) EXPECT_EQ(Column(id)->topRow, 0) << id;
}

// The standings grey the program menu's clock item, whichever way they open.
TEST_F(StandingsLoop, TheStandingsGreyTheClockItem) {
    FirstDay();
    GSMenu menu;
    ASSERT_GE(menu.AppendMenu(50704, "Cloc&k", win::MF_ENABLED, 0), 0);
    GSMenu* const previous = std::exchange(gProgramMenu, &menu);
    auto greyed = [&] { return (menu.GetMenuState(50704, 0, 0) & win::MF_GRAYED) != 0; };
    ASSERT_FALSE(greyed());
    ShowStandings(false);
    EXPECT_TRUE(greyed());
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    menu.EnableMenuItem(50704, win::MF_ENABLED, 0);
    gCareerScreens.returnMarker = kMarkLakeMap;
    ShowStandings(true);  // the day's weigh-in
    EXPECT_TRUE(greyed());
    gProgramMenu = previous;
}

// Each screen of the family installs its palette over its interface's own:
// the day's screens and the standings the one, the set-up and career
// screens the other.
TEST_F(StandingsLoop, EachScreenInstallsItsFamilysPalette) {
    FirstDay();
    const GSPalette invite(kLakeInvitePalette, true), common(kLakeInviteCommonPalette, true),
        own("Standings.pal", true);
    ASSERT_FALSE(invite.Equals(common));
    ASSERT_FALSE(invite.Equals(own));
    ASSERT_FALSE(common.Equals(own));
    struct Case {
        const char* screen;
        void (*open)();
        const GSPalette* palette;
    };
    const Case cases[] = {
        {"standings", [] { ShowStandings(false); }, &invite},
        {"tournament rules", ShowTournamentRules, &invite},
        {"tournament status", ShowTournamentStatus, &invite},
        {"tournament options", [] { ShowTournamentOptions(kSinglePlayerContext); }, &common},
        {"tournament schedule", ShowTournamentSchedule, &common},
        {"career options", ShowCareerOptions, &common},
        {"career standings", [] { ShowCareerStandings(false); }, &common},
        {"qualifiers", ShowCareerQualifiers, &common},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        c.open();
        ASSERT_NE(CurrentInterface, nullptr);
        EXPECT_TRUE(ScreenPalette().Equals(*c.palette));
    }
}

// The columns find a row by its text, counting from 1: place and fish read
// the number in the text, name and hometown compare with the anglers' own
// texts, the other columns search their rows; a text no row has gives the
// row count. The career standings' columns search alike.
TEST_F(StandingsLoop, TheColumnsFindARowByItsText) {
    OrderedField();
    Competitor* field = gTournament.competitors;
    for (u32 i = 0; i < kFieldSize; ++i) {
        field[i].prize = 100 + i;
        field[i].points = 1000 - i;
        field[i].winnings = 500 + 3 * i;
    }
    field[20].fishWeighed = 3;
    field[12].biggestWeight = 99;  // the only holder of the biggest fish
    // Over: the final layout with its prizes.
    gTournament.facts->day = static_cast<u32>(gSession.tournamentSettings.days) + 1;
    ShowStandings(false);
    Frames(1);
    ASSERT_TRUE(StandingsShowFinal());
    const std::string computerName = GetText(field[7].nameId), computerHome = GetText(field[7].homeId);
    i32 homeRow = 1;  // towns repeat: the first row with row 8's
    while (field[homeRow - 1].IsHuman() || computerHome != GetText(field[homeRow - 1].homeId)) ++homeRow;
    struct Case {
        u32 column;
        const char* text;
        i32 row;
    };
    const Case standings[] = {
        {25506, "8", 8},
        {25509, "3", 3},  // the number, not the row that shows it
        {25507, computerName.c_str(), 8},
        {25507, "Sam Shore", kPlayerRow + 1},
        {25508, computerHome.c_str(), homeRow},
        {25508, "Elk Bend, MT", kPlayerRow + 1},
        {25510, "193-0", 8},
        {25519, "$107", 8},
        {25521, "<o<", 13},
        {25507, "Nobody", 100},
        {25510, "0-0", 100},
        {25521, nullptr, 100},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(testing::Message() << c.column << " \"" << (c.text != nullptr ? c.text : "(null)") << '"');
        MyStringListBox* list = Column(c.column);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->FindRow(c.text), c.row);
    };
    for (const Case& c : standings) check(c);

    ShowCareerStandings(false);
    Frames(1);
    const Case career[] = {
        {25559, "5", 5},
        {25560, computerName.c_str(), 8},
        {25560, "Sam Shore", kPlayerRow + 1},
        {25561, "Elk Bend, MT", kPlayerRow + 1},
        {25562, "991", 10},
        {25563, "$527", 10},
        {25562, "5000", 100},
        {25563, "$1", 100},
    };
    for (const Case& c : career) check(c);
}

// The tournament's biggest fish is the one the weigh-ins keep: at the end of
// an Elimination day the angler who caught it on an earlier day is out of
// the field and out of view, and no row of those shown holds it. A view on
// request takes it afresh from the rows it shows.
TEST_F(StandingsLoop, TheBiggestFishIsTheTournamentsOwnAtTheEndOfADayAndTheRowsShownsOnRequest) {
    gSession.tournamentSettings.format = kFormatElimination;
    FirstDay();
    ShowStandings(true);  // day 1 over: the field is cut
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    const i32 firstCut = gTournament.fieldCount;
    ASSERT_LT(firstCut, 60);
    Competitor* field = gTournament.competitors;
    i32 holder = 60;
    while (field[holder].IsHuman()) ++holder;
    const u32 holderName = field[holder].nameId;
    field[holder].biggestWeight = 5000;  // weighed on the first day
    gTournament.bigFishMark = 5000;

    ShowStandings(true);  // day 2 over
    Frames(1);
    EXPECT_EQ(gTournament.bigFishMark, 5000u);
    MyStringListBox* markers = Column(kMarkers);
    ASSERT_NE(markers, nullptr);
    for (i32 row = 0; row < static_cast<i32>(kFieldSize); ++row) {
        SCOPED_TRACE(row);
        if (row < firstCut) {
            ASSERT_NE(field[row].nameId, holderName);  // the holder is not among the rows shown
        }
        EXPECT_STREQ(markers->RowText(row), "><");
    }
    ShowInterface(nullptr, nullptr, nullptr, nullptr);

    ShowStandings(false);
    Frames(1);
    u32 biggest = 0;
    for (i32 row = 0; row < gTournament.fieldCount; ++row) biggest = std::max(biggest, field[row].biggestWeight);
    ASSERT_GT(biggest, 0u);
    EXPECT_EQ(gTournament.bigFishMark, biggest);
    markers = Column(kMarkers);
    ASSERT_NE(markers, nullptr);
    for (i32 row = 0; row < static_cast<i32>(kFieldSize); ++row) {
        SCOPED_TRACE(row);
        const bool holds = row < gTournament.fieldCount && field[row].biggestWeight == biggest;
        EXPECT_STREQ(markers->RowText(row), holds ? "<o<" : "><");
    }
}

// A player knocked out of an Elimination field at a weigh-in is offered only
// Release for a fish that would count; before the cut the same fish is kept.
TEST_F(StandingsLoop, APlayerCutFromAnEliminationFieldMayOnlyReleaseFish) {
    const screens::FishCaughtEnv caught = screens::gFishCaughtEnv;
    PlayGameKind(1);
    const fishing::FightHooks fight = fishing::gFightHooks;
    gSession.tournamentSettings.species = 0;  // black bass, over 0.9 lb
    gSession.tournamentSettings.format = kFormatElimination;
    FirstDay();
    const screens::FishCaughtOffer before = screens::MakeFishCaughtOffer(0, 40);  // a largemouth of 4 lb
    EXPECT_TRUE(before.keep && !before.release);

    ShowStandings(true);  // day 1 over: the field is cut, the empty-handed player out of it
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    i32 player = 0;
    while (player < static_cast<i32>(kFieldSize) && !gTournament.competitors[player].IsHuman()) ++player;
    ASSERT_GE(player, gTournament.fieldCount) << "the player is still in the field";
    EXPECT_TRUE(screens::gFishCaughtEnv.PlayerEliminated());
    const screens::FishCaughtOffer after = screens::MakeFishCaughtOffer(0, 40);
    EXPECT_TRUE(!after.keep && after.release);
    screens::gFishCaughtEnv = caught;
    fishing::gFightHooks = fight;
}

}  // namespace
