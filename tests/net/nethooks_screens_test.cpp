// The session's calls that reach the shell's screens, the game's own, in
// the headless main window: the lost connection's command reaches
// the command handler, a new host finds the open conditions or status
// screen by its controls, a day starts on the rules or the summary screen,
// a question is answered by the message box's first button, and the control
// panel's line bar keeps the chat window's hover while it holds the mouse.
#include <cstdio>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/tournament.h"
#include "fakecomm.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "net/mpscreens_answers.h"
#include "net/shell_answers.h"
#include "netscreens_fixture.h"
#include "scriptedgame.h"
#include "screens/lakeselect_screen.h"
#include "screens/simpanel.h"
#include "screens/simpanel_answers.h"
#include "screens/frontend.h"
#include "screens/simpanel_screen.h"
#include "support/career_doubles.h"
#include "support/fresh_state.h"
#include "session_hooks.h"
#include "wiring/answers.h"
#include "screens/screen_doubles.h"

namespace netscreentest {
namespace {

using net::test::session;

using net::test::FakeComm;

constexpr u32 kHost = 1, kMe = 2;

class ScreenHooksTest : public NetScreensTest {
public:
    static ScreenHooksTest* self;
    std::vector<u32> commands;
    std::vector<std::string> masterLists;
    int nextDays = 0, readies = 0, hovers = 0;

protected:
    void SetUp() override {
        NetScreensTest::SetUp();
        self = this;
        savedApp_ = ::gAppNetHooks;
        savedLake_ = gLakeScreenHooks;
        career::gCareerScreens.Reset(screens_);
        savedTournament_ = career::gTournament.facts->day;
        savedDays_ = gSession.tournamentSettings.days;
        net::FillTestSessionNetHooks();
        net::test::UseScriptedGame(false);
        net::test::Game().answers.NowMs = [] { return 100000u; };
        net::test::Game().answers.CreateOpponentBoat = [](u32) -> void* { return nullptr; };  // no lake here
        screens_.nextTournamentDay = [] { ++self->nextDays; };
        gLakeScreenHooks.MarkPlayerReady = [] { ++self->readies; };
        net::test::Game().answers.OpenMasterList = [](const char* name, u32 id) {
            self->masterLists.push_back(std::string(name) + " " + std::to_string(id));
        };
    }
    void TearDown() override {
        RemoveControls();
        ::gAppNetHooks = savedApp_;
        gLakeScreenHooks = savedLake_;
        career::gCareerScreens.Reset();
        career::gTournament.facts->day = savedTournament_;
        gSession.tournamentSettings.days = savedDays_;
        UnloadText(kGameTextFirstId);
        NetScreensTest::TearDown();
    }

    void RemoveControls() {
        for (GSHotspot* h : added_) {
            RemoveHotspots(h->id, 0);
            delete h;
        }
        added_.clear();
    }
    // The controls added and the game joined are gone again.
    void LeaveGame() {
        RemoveControls();
        delete session.comm;
        net::test::Renew(session);
    }
    // A control of a screen the session looks for.
    GSHotspot* AddControl(u32 id) {
        auto* h = new GSHotspot;
        h->id = id;
        h->width = h->height = 10;
        EXPECT_EQ(AddHotspot(h), 1);
        added_.push_back(h);
        return h;
    }
    // This machine is a guest of kHost; with newHost it has just been named host.
    FakeComm* JoinedGame(bool tournament) {
        auto* c = new FakeComm;
        c->Player(kHost, "Host");
        c->Player(kMe, "Me");
        session.comm = c;
        session.players = std::make_unique<std::array<net::NetPlayerEntry, net::kMaxNetPlayers>>();
        session.facts.inProgress = true;
        session.localId = kMe;
        session.hostId = kHost;
        session.facts.tournament = tournament ? 1 : 0;
        net::RefreshNetPlayerTable(session);
        return c;
    }
    static i32 NameMeHost() {
        const u8 id[4] = {kMe, 0, 0, 0};
        return net::HandleNetMessage(session, net::NetHostId, kHost, id, sizeof id);
    }

    std::vector<GSHotspot*> added_;
    AppNetHooks savedApp_{};
    LakeScreenHooks savedLake_{};
    careertest::CareerScreensDouble screens_;
    u32 savedTournament_ = 0;
    i32 savedDays_ = 1;
};
ScreenHooksTest* ScreenHooksTest::self = nullptr;

// A lost connection posts the main-menu command to the main window, where
// the command handler receives it; an unmade connection opens the main menu.
TEST_F(ScreenHooksTest, LostConnectionCommandReachesTheCommandHandler) {
    GSGameHooks hooks = GameHooks();
    hooks.executeCommand = [](win::WPARAM w) { self->commands.push_back(static_cast<u32>(w)); };
    const GSGameHooks previous = SetGameHooks(hooks);
    FakeComm* c = JoinedGame(false);
    c->status = -1;
    net::PumpNetworkGame(session);
    PumpMessages(0, false);
    SetGameHooks(previous);
    EXPECT_EQ(commands, std::vector<u32>{CommandNumber(net::kLostConnectionCommand)});

    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::FrontEndScreenFiles(&items, &error)) << error;
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    const FrontEndHooks savedFrontEnd = gFrontEndHooks;
    const fishing::FishingLoopHooks savedLoop = fishing::gFishingLoopHooks;
    gFrontEndHooks.ClearUnsavedWaypoints = [] {};
    fishing::gFishingLoopHooks.CloseFishingScreens = [](i32) {};
    ASSERT_FALSE(Shown(kMainIdleId));
    net::TheNetGame()->OpenMainMenu();
    EXPECT_TRUE(Shown(kMainIdleId));
    gFrontEndHooks = savedFrontEnd;
    fishing::gFishingLoopHooks = savedLoop;
}

// Named host while the conditions screen is open, the new host disables its
// Back button, opens the master list and counts itself ready; with the
// screen closed none of that happens.
TEST_F(ScreenHooksTest, NewHostTakesOverTheOpenConditionsScreen) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        masterLists.clear();
        JoinedGame(false);
        session.gameRunning = true;
        GSHotspot* back = AddControl(26202);
        if (open) AddControl(26200);
        EXPECT_EQ(NameMeHost(), 0);
        EXPECT_EQ((back->flags & 12u) == 12u, open);
        EXPECT_EQ(masterLists, open ? std::vector<std::string>{"Me 2"} : std::vector<std::string>{});
        EXPECT_EQ(net::FindNetPlayer(session, kMe)->readyCount, open ? 1u : 0u);
        LeaveGame();
    }
}

// Named host of a tournament between days, the new host presses the status
// screen's Continue when it is open: the next day is set up and the host
// marks itself ready.
TEST_F(ScreenHooksTest, NewHostPressesTheStatusScreensContinue) {
    career::gTournament.facts->day = 1;
    gSession.tournamentSettings.days = 2;
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        nextDays = readies = 0;
        JoinedGame(true);
        if (open) AddControl(25654);
        EXPECT_EQ(NameMeHost(), 0);
        EXPECT_EQ(nextDays, open ? 1 : 0);
        EXPECT_EQ(readies, open ? 1 : 0);
        LeaveGame();
    }
}

// The host's start of a tournament day opens the rules on the first day and
// the day's summary afterwards. The first day's standings exchange has put
// the joiner at start state 1; a later day finds it where the last day's
// end left it, at 0, and the host's one word from its ready list starts it.
TEST_F(ScreenHooksTest, TournamentDayStartsOnTheRulesOrTheSummary) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::CareerScreenFiles(&items, &error)) << error;
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    const FreshState<career::CareerScreenState> fresh(career::gCareerScreens);  // the rules are not hidden
    struct Case {
        u32 day;
        i32 startState;
        u32 shown, notShown;
    } const cases[] = {{1, 1, 25303, 25607}, {2, 0, 25607, 25303}, {3, 0, 25607, 25303}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.day);
        career::gTournament.facts->day = k.day;
        JoinedGame(true);
        session.startState = k.startState;
        EXPECT_EQ(net::HandleNetMessage(session, net::NetAllReady, kHost, nullptr, 0), 0);
        EXPECT_EQ(session.startState, 2);
        EXPECT_TRUE(Shown(k.shown));
        EXPECT_FALSE(Shown(k.notShown));
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        delete session.comm;
        net::test::Renew(session);
    }
}

// A question shows the network text with the consent and refusal texts and
// counts as consent only when the first button ended it.
TEST_F(ScreenHooksTest, QuestionIsConsentOnlyOnTheFirstButton) {
    ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
    const char* consent = GetText(FindTextGroup(kGameTextFirstId, '#', 6));
    const char* refusal = GetText(FindTextGroup(kGameTextFirstId, '#', 7));
    const char* leave = GetText(FindTextGroup(kGameTextFirstId, '#', 17) + 2);
    ASSERT_TRUE(consent && refusal && leave);
    struct Case {
        int answer;  // the button pressed, 0 for the box closed from outside
        bool consented;
    } const cases[] = {{1, true}, {2, false}, {0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        BoxAnswers boxes({k.answer});
        EXPECT_EQ(net::TheNetGame()->AskNetText(2), k.consented);
        EXPECT_EQ(boxes.shown, std::vector<std::string>{std::string(leave) + "|" + consent + "|" + refusal + "|"});
    }
}

// While the line is out the control panel's line bar holds the mouse and
// keeps the chat window's hover up to date; idle, or with the mouse on a
// drag button, it does not.
TEST_F(ScreenHooksTest, LineBarHoldingTheMouseUpdatesTheChatHover) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::SimPanelScreenFiles(&items, &error)) << error;
    for (const std::string& name : mkdata::SimPanelVolumeMembers()) {
        const mkdata::Item* item = mkdata::FindItem(items, name);
        ASSERT_NE(item, nullptr) << name;
        dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
    }
    wiring::WireFishingFromScreens();
    wiring::WireAppFromScreens();
    testdoubles::CloseWaterScreensOnly();
    ::gAppNetHooks.ChatUpdateHover = [] { ++self->hovers; };
    fishing::Boat boat;
    fishing::gBoat = &boat;
    fishing::Caster angler;
    angler.Unlink();
    fishing::gCaster = &angler;
    screens::gSimPanel = screens::SimPanelState{};
    ASSERT_TRUE(screens::SimPanel::Open(screens::GameSimPanel()));
    GSHotspot* bar = FindHotspot(screens::kPanelLineBarId, 0);
    GSHotspot* up = FindHotspot(screens::kPanelDragUpId, 0);
    ASSERT_TRUE(bar && up);
    struct Case {
        i32 action;
        GSHotspot* mouseOn;
        int hovers;
    } const cases[] = {{8, bar, 1}, {7, bar, 1}, {0, bar, 0}, {3, bar, 0}, {8, up, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.action << " " << k.mouseOn->id);
        hovers = 0;
        angler.action = k.action;
        gInput.buffer = k.mouseOn->buffer;
        gInput.mouseX = k.mouseOn->x + 1;
        gInput.mouseY = k.mouseOn->y + 1;
        SendHotspotEvent(screens::kPanelLineBarId, GSEV_INSIDE);
        EXPECT_EQ(hovers, k.hovers);
        gHotspots.active = nullptr;
    }
    screens::SimPanel::Close();
    fishing::gBoat = nullptr;
    fishing::gCaster = nullptr;
}

// The tournament's human anglers take their home towns from the players'
// information texts ("city, state", the online service's without either):
// a missing city or state leaves no ',' behind.
TEST_F(ScreenHooksTest, HumanAnglersHomeTownsLeaveNoLoneComma) {
    JoinedGame(true);
    const struct {
        const char* info;
        const char* home;
    } cases[] = {{"Kiel, DE", "Kiel, DE"}, {", ", ""}, {"", ""}, {"Kiel, ", "Kiel"}, {", DE", "DE"},
                 {"Online, ", "Online"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.info);
        std::snprintf((*session.players)[0].info, sizeof (*session.players)[0].info, "%s", k.info);
        std::vector<career::NetPlayerRow> rows(4);
        ASSERT_EQ(career::gTournamentHooks.NetPlayers(rows.data(), 4), 2u);
        EXPECT_EQ(rows[0].name, "Host");
        EXPECT_EQ(rows[0].home, k.home);
    }
    LeaveGame();
}

}  // namespace
}  // namespace netscreentest
