// The multiplayer set-up screens: the player-information rules (Guest, the
// gender letters), the toggles that only act when they were off, the network
// and modem lists, the modem's new-number row, and each screen drawn from the
// sample data.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "applib/gstext.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/settings.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/gsdplay.h"
#include "net/gslobnet.h"
#include "net/mpscreens.h"
#include "net/netsession.h"
#include "net/messageswindow.h"
#include "net/mpscreens_answers.h"
#include "net/netscreens_fixture.h"
#include "net/slottable.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "support/lone_fork.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace {

using namespace net;
using netscreentest::ListingComm;
using netscreentest::NetScreensTest;

// The message boxes the screens open, answered by their only button, with
// the sample text table loaded while this lives.
class RecordedBoxes {
public:
    RecordedBoxes() { EXPECT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr); }
    ~RecordedBoxes() { UnloadText(kGameTextFirstId); }
    // The box of text `entry` of group `group` with the OK text, as recorded.
    static std::string Text(u32 group, u32 entry) {
        const u32 first = FindTextGroup(kGameTextFirstId, '#', static_cast<i32>(group));
        const u32 ok = FindTextGroup(kGameTextFirstId, '#', 1);
        EXPECT_NE(first, 0u) << "group " << group;
        const char* text = GetText(first + entry);
        const char* button = GetText(ok);
        return std::string(text ? text : "?") + "|" + (button ? button : "?") + "||";
    }
    netscreentest::BoxAnswers answers;
};

TEST(MpScreenRules, GuestIsNoNameWhenOneIsRequiredAndGenderLettersResolve) {
    struct {
        const char* name;
        bool required;
        const char* opening;
        bool unnamed;
    } names[] = {{"Guest", true, "", true},          {"gUEST", true, "", true},
                 {"Guest", false, "Guest", true},    {"Guests", true, "Guests", false},
                 {"", true, "", true},               {"Ann", true, "Ann", false}};
    for (const auto& n : names) {
        EXPECT_EQ(PlayerInfoOpeningName(n.name, n.required), n.opening) << n.name << " " << n.required;
        EXPECT_EQ(PlayerInfoUnnamed(n.name), n.unnamed) << n.name;
    }
    constexpr i32 kMan = 0, kWoman = 1;
    struct {
        char typed;
        bool female;
        char letter;
        i32 gender;
    } letters[] = {{'W', false, 'F', kWoman}, {'F', false, 'F', kWoman}, {'M', true, 'M', kMan},
                   {'w', false, 'M', kMan},   {'w', true, 'F', kWoman},  {'f', false, 'M', kMan},
                   {'m', true, 'F', kWoman},  {'Q', false, 'M', kMan},   {0, true, 'F', kWoman}};
    for (const auto& l : letters) {
        const GenderChoice g = ResolveGender(l.typed, l.female);
        EXPECT_EQ(g.letter, l.letter) << "typed " << static_cast<int>(l.typed) << " female " << l.female;
        EXPECT_EQ(g.gender, l.gender) << "typed " << static_cast<int>(l.typed);
    }
}

// The modal dialog runs frames; the script acts on the frame it is given
// (a message box over the dialog is not the dialog's: its frames are not
// counted).
std::function<void(int)> gScript;
int gFrames = 0;
std::uint64_t gInfoHash = 0, gPhoneHash = 0;

void RunScripted(std::function<void(int)> script, const std::function<void()>& open) {
    gScript = std::move(script);
    gFrames = 0;
    RunTestMediaLoop().onJoystickPoll = [] {
        if (DialogDepth == 0 || GenericMessageOpen()) return;
        gScript(++gFrames);
        if (gFrames > 20) EndDialogInterface(nullptr, 0);  // a script that never ends the dialog
    };
    open();
    gTestMedia.onJoystickPoll = nullptr;
    gScript = nullptr;
}

TEST_F(NetScreensTest, PlayerInfoRequiresARealNameAndReplacesAnUnknownGenderLetter) {
    std::snprintf(career::gPlayer.facts->name, sizeof career::gPlayer.facts->name, "GUEST");
    std::snprintf(career::gPlayer.gender, sizeof career::gPlayer.gender, "M");
    const i32 shellGender = gShellSettings.gender;
    gShellSettings.gender = 1;
    RecordedBoxes boxes;
    static std::string shownName = "unset";
    static bool stayedOpen = false;
    static bool nameActive = false;
    bool ok = false;
    RunScripted(
        [](int frame) {
            PlayerInfoCopies& e = PlayerInfoEdits();
            if (frame == 1) {
                // Name has the keys from the start (its caret drawn), OK the pointer.
                nameActive = gHotspots.active != nullptr && gHotspots.active->id == kInfoNameId;
                gInfoHash = NetScreensTest::HashBuffer(kInfoOkId);
                shownName = e.name;
                PlayerInfoHandler(kInfoOkId, 0);  // no name yet: the message, and the dialog stays
                std::snprintf(e.name, sizeof e.name, "Rosa Reel");
                std::snprintf(e.city, sizeof e.city, "Perch[Bay]");
                std::snprintf(e.state, sizeof e.state, "MN");
                std::snprintf(e.gender, sizeof e.gender, "w");
            } else if (frame == 2) {
                stayedOpen = DialogResult == DIALOG_RESULT_PENDING;
                PlayerInfoHandler(kInfoOkId, 0);
            }
        },
        [&] { ok = OpenPlayerInfoScreen(true); });
    EXPECT_EQ(shownName, "");
    EXPECT_TRUE(nameActive);
    EXPECT_EQ(gInfoHash, 3209028959591007148ull);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.answers.shown, std::vector<std::string>{RecordedBoxes::Text(22, 0)});
    EXPECT_TRUE(ok);
    EXPECT_STREQ(career::gPlayer.facts->name, "Rosa Reel");
    // Lower-case "w" is no letter of its own: the angler's gender (a man) stands.
    EXPECT_EQ(career::gPlayer.gender[0], 'M');
    // The shell's gender command for a man ran.
    EXPECT_EQ(gShellSettings.gender, 0);
    gShellSettings.gender = shellGender;
    EXPECT_STREQ(PlayerInfoEdits().gender, "M");
    EXPECT_STREQ(GetIniString("PlayerInfo", "Name", "", nullptr), "Rosa Reel");
    EXPECT_STREQ(GetIniString("PlayerInfo", "Gender", "", nullptr), "M");
    EXPECT_STREQ(GetIniString("PlayerInfo", "State", "", nullptr), "MN");
    EXPECT_STREQ(GetIniString("PlayerInfo", "City", "", nullptr), "PerchBay]");
}

// The centre of a control on the screen, where a click presses it.
win::POINT ScreenCentreOf(u32 id) {
    win::POINT p{};
    GSHotspot* h = FindHotspot(id, 0);
    if (h == nullptr || h->buffer == nullptr) return p;
    p = {h->x + h->width / 2, h->y + h->height / 2};
    win::ClientToScreen(h->buffer->GetWindow(), &p);
    return p;
}

void Press(u32 id, bool down) {
    const win::POINT p = ScreenCentreOf(id);
    win::layer::InjectMouseButton(win::layer::MouseButton::Left, down, p.x, p.y);
}

TEST_F(NetScreensTest, AfterTheNoNameWarningTheNameFieldTakesTheKeysAgain) {
    career::gPlayer.facts->name[0] = 0;
    PutIniString("PlayerInfo", "Name", "", nullptr);
    // The game's own message box, with the game's texts.
    wiring::WireAppFromScreens();
    ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
    // OK clicked with no name, the warning's OK clicked, then "ro" typed and
    // OK clicked again: all through the window's own input.
    static int step = 0;
    static int frames = 0;
    static int warnings = 0;
    static int depth = 0;
    static bool nameActive = false;
    step = frames = warnings = depth = 0;
    nameActive = false;
    RunTestMediaLoop().onJoystickPoll = [] {
        if (DialogDepth == 0) return;
        if (++frames > 80) EndDialogInterface(nullptr, 0);  // a run that never ends the dialog
        if (DialogDepth == 2 && depth != 2) ++warnings;
        depth = DialogDepth;
        if (DialogDepth == 2) {
            // The warning: its one button pressed and released.
            if (step == 2 || step == 3) Press(kGenericButton1Id, step++ == 2);
            return;
        }
        // Steps 0-1 click OK, 4-5 type, 9-10 click OK again.
        switch (step) {
            case 0:
            case 1: Press(kInfoOkId, step++ == 0); break;
            case 4:
                nameActive = gHotspots.active != nullptr && gHotspots.active->id == kInfoNameId;
                win::layer::InjectKey('R', true);
                win::layer::InjectKey('R', false);
                ++step;
                break;
            case 5:
                win::layer::InjectKey('O', true);
                win::layer::InjectKey('O', false);
                ++step;
                break;
            case 6:
            case 7:
            case 8: ++step; break;
            case 9:
            case 10: Press(kInfoOkId, step++ == 9); break;
            default: break;
        }
    };
    const bool ok = OpenPlayerInfoScreen(true);
    gTestMedia.onJoystickPoll = nullptr;
    UnloadText(kGameTextFirstId);
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(nameActive) << "the field the warning was about has the keys again";
    EXPECT_TRUE(ok);
    EXPECT_STREQ(career::gPlayer.facts->name, "ro");
}

// The tournament's and career's dialog (no name required) opens on the
// default name, selected. A click into the field before typing leaves the
// default selected, so that the name typed replaces it ("Guest" is not kept
// in front of it); a name of the player's own is edited where clicked.
TEST_F(NetScreensTest, AClickIntoTheDefaultNameKeepsItSelectedForTheNameTyped) {
    struct Case {
        const char* stored;
        const char* name;
    };
    for (const Case c : {Case{"", "dan"}, Case{"Bo", "Bodan"}}) {
        SCOPED_TRACE(c.stored);
        career::gPlayer.facts->name[0] = 0;
        PutIniString("PlayerInfo", "Name", c.stored, nullptr);
        static int step = 0;
        step = 0;
        RunTestMediaLoop().onJoystickPoll = [] {
            if (DialogDepth == 0) return;
            if (step > 60) EndDialogInterface(nullptr, 0);  // a run that never ends the dialog
            const win::POINT p = ScreenCentreOf(kInfoNameId);
            // Steps 0-1 click the field's right half, 4, 7 and 10 type a
            // letter each, 14-15 click OK.
            const int now = step++;
            if (now == 0 || now == 1)
                win::layer::InjectMouseButton(win::layer::MouseButton::Left, now == 0, p.x + 40, p.y);
            if (now == 4 || now == 7 || now == 10) {
                const auto key = static_cast<win::UINT>("DAN"[(now - 4) / 3]);
                win::layer::InjectKey(key, true);
                win::layer::InjectKey(key, false);
            }
            if (now == 14 || now == 15) Press(kInfoOkId, now == 14);
        };
        const bool ok = OpenPlayerInfoScreen(false);
        gTestMedia.onJoystickPoll = nullptr;
        EXPECT_TRUE(ok);
        EXPECT_STREQ(career::gPlayer.facts->name, c.name);
    }
}

TEST_F(NetScreensTest, PlayerInfoCancelKeepsTheRecordAndANamelessOpenReadsTheSettings) {
    career::gPlayer.facts->name[0] = 0;
    PutIniString("PlayerInfo", "Name", "Otto Oar", nullptr);
    PutIniString("PlayerInfo", "City", "Troutdale", nullptr);
    static std::string shown;
    bool ok = true;
    RunScripted(
        [](int frame) {
            if (frame != 1) return;
            shown = std::string(PlayerInfoEdits().name) + "/" + PlayerInfoEdits().city;
            std::snprintf(PlayerInfoEdits().name, sizeof PlayerInfoEdits().name, "Changed");
            PlayerInfoHandler(kInfoCancelId, 0);
        },
        [&] { ok = OpenPlayerInfoScreen(false); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown, "Otto Oar/Troutdale");
    EXPECT_STREQ(career::gPlayer.facts->name, "Otto Oar");
    EXPECT_STREQ(PlayerInfoEdits().name, "Otto Oar");
}

TEST_F(NetScreensTest, TheSaveScreenTakesThePlayerTheSettingsKeepAndAsksOnlyWithoutOne) {
    const AppCareerHooks shellCareer = ::gAppCareerHooks;
    const AppNetHooks shellNet = ::gAppNetHooks;
    const AppScreenHooks shellScreens = ::gAppScreenHooks;
    const career::SaveScreenHooks saveHooks = career::gSaveScreenHooks;
    wiring::WireCareerFromNet();
    wiring::WireAppFromNet();
    // A new run's record is empty. A player named in an earlier run is
    // taken from the settings without the dialog; with none kept (or the
    // default "Guest") the information screen asks, and its Cancel refuses
    // the save.
    struct Case {
        const char* stored;
        u32 button;  // what the dialog is answered with, when it opens
        bool asked, named;
        const char* name, *city;
    };
    const Case cases[] = {
        {"Otto Oar", 0, false, true, "Otto Oar", "Troutdale"},
        {"guest", kInfoCancelId, true, false, "", "Troutdale"},
        {"", kInfoCancelId, true, false, "", "Troutdale"},
        {"Guest", kInfoOkId, true, true, "Rosa Reel", "Troutdale"},
    };
    static u32 button = 0;
    static bool asked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        career::gPlayer.facts->name[0] = 0;
        career::gPlayer.city[0] = 0;
        PutIniString("PlayerInfo", "Name", c.stored, nullptr);
        PutIniString("PlayerInfo", "City", "Troutdale", nullptr);
        button = c.button;
        asked = false;
        bool named = !c.named;
        RunScripted(
            [](int frame) {
                if (frame != 1) return;
                asked = true;
                if (button == kInfoOkId)
                    std::snprintf(PlayerInfoEdits().name, sizeof PlayerInfoEdits().name, "Rosa Reel");
                PlayerInfoHandler(button, 0);
            },
            [&] { named = career::gSaveScreenHooks.NamePlayer(); });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(named, c.named);
        EXPECT_STREQ(career::gPlayer.facts->name, c.name);
        EXPECT_STREQ(career::gPlayer.city, c.city);
    }
    ::gAppCareerHooks = shellCareer;
    ::gAppNetHooks = shellNet;
    ::gAppScreenHooks = shellScreens;
    career::gSaveScreenHooks = saveHooks;
}

// The ids the toggles' clicks reached their screen's handler with.
std::vector<u32>& ReportedToggles() {
    static std::vector<u32> reported;
    return reported;
}
u32 RecordToggle(u32 id, u32 arg) {
    ReportedToggles().push_back(id);
    return arg;
}

// The left button pressed over the toggle, held for a pass and released
// (inside or, dragged off, outside it), each step a mouse pass over the
// screen's hotspots as the program loop runs them. The toggle's click, which
// goes to its screen's handler, goes to a recorder in its place.
void ClickThroughPasses(GSHotspot* toggle, bool releaseInside, u32 button = kNetHostId) {
    const GSHotspot* other = FindHotspot(button, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(toggle->notifyCallback != nullptr && toggle->notifyCallback == other->notifyCallback)
        << "a click goes to the screen's handler, as button " << button << "'s does";
    const GSHotspotNotify screen = std::exchange(toggle->notifyCallback, RecordToggle);
    gInput.buffer = toggle->buffer;
    gInput.mouseX = toggle->x + toggle->width / 2;
    gInput.mouseY = toggle->y + toggle->height / 2;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    ProcessHotspots(0);
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    if (!releaseInside) gInput.mouseY = -100;
    ProcessHotspots(0);
    gInput.left = 0;
    ProcessHotspots(0);
    toggle->notifyCallback = screen;
}

TEST_F(NetScreensTest, NetworkTogglesOnlyActWhenTheyWereOffAndTheListShowsTheGames) {
    ListingComm* c = Connected({"Kovra with Ann", "Kovra with Bo"});
    SetMultiplayerGameType(1);
    OpenNetworkScreen();
    ASSERT_TRUE(Shown(kNetWindowId));
    EXPECT_EQ(MpListRows(), (std::vector<std::string>{"Kovra with Ann", "Kovra with Bo"}));
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kNetGameListId));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount, 2);
    EXPECT_STREQ(list->RowText(1), "Kovra with Bo");
    auto* tournament = dynamic_cast<GSIButton*>(FindButton(kNetTournamentId));
    auto* trip = dynamic_cast<GSIButton*>(FindButton(kNetTripId));
    ASSERT_NE(tournament, nullptr);
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(tournament->on, 1u);
    EXPECT_EQ(trip->on, 0u);

    struct {
        GSIButton* toggle;
        bool inside;
        bool reported;
        u32 onAfter;
    } presses[] = {{tournament, true, false, 1},  // already on: nothing
                   {trip, false, false, 0},       // released outside: nothing
                   {trip, true, true, 1}};
    for (const auto& p : presses) {
        ReportedToggles().clear();
        ClickThroughPasses(p.toggle, p.inside);
        EXPECT_EQ(ReportedToggles(), p.reported ? std::vector<u32>{p.toggle->id} : std::vector<u32>{})
            << p.toggle->id;
        EXPECT_EQ(p.toggle->on, p.onAfter) << p.toggle->id;
        EXPECT_EQ(gHotspots.active, nullptr) << "the toggle lets the mouse go";
    }
    // The handler's answer to the toggle already on: no reconnection.
    const size_t calls = c->calls.size();
    NetworkScreenHandler(kNetTournamentId, 0);
    EXPECT_EQ(c->calls.size(), calls);
    EXPECT_EQ(MultiplayerGameType(), 1);

    // No games: the list hides.
    c->sessions.clear();
    NetworkScreenHandler(kNetRefreshId, 0);
    EXPECT_TRUE(MpListRows().empty());
    EXPECT_NE(FindHotspot(kNetGameListId, 0)->flags & GSHS_HIDDEN, 0u);
}

TEST_F(NetScreensTest, ModemRowZeroAsksForANumberAndDialsIt) {
    ListingComm* c = Connected({"Dial New Number", "555-0101"});
    OpenModemScreen();
    ASSERT_TRUE(Shown(kModemWindowId));
    EXPECT_EQ(MultiplayerGameType(), 1);
    // Its Fishing Trip toggle reports its click as the network screen's does.
    GSIButton* trip = FindButton(kModemTripId);
    ASSERT_NE(trip, nullptr);
    ReportedToggles().clear();
    ClickThroughPasses(trip, true, kModemDialId);
    EXPECT_EQ(ReportedToggles(), std::vector<u32>{kModemTripId});
    EXPECT_EQ(MpListRows(), (std::vector<std::string>{"Dial New Number", "555-0101"}));
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kModemListId));
    ASSERT_NE(list, nullptr);
    list->SetSelection(0);
    // The phone-number dialog asks; the number typed is dialled.
    static bool asked = false;
    asked = false;
    RunScripted(
        [](int frame) {
            if (frame != 1) return;
            asked = FindHotspot(kPhoneEditId, 0) != nullptr;
            SetActiveHotspot(0, 0);
            for (char ch : std::string("555-0199")) {
                gInput.character = static_cast<u8>(ch);
                SendHotspotEvent(kPhoneKeyHookId, 0);
                SetActiveHotspot(0, 0);
            }
            gInput.character = 0;
            PhoneNumberHandler(kPhoneOkId, 0);
        },
        [] { ModemScreenHandler(kModemDialId, 0); });
    EXPECT_TRUE(asked);
    ASSERT_FALSE(c->calls.empty());
    EXPECT_EQ(c->calls.back(), "dial 555-0199");
    // The dial controls go; the list now waits for the other side.
    EXPECT_NE(FindHotspot(kModemDialId, 0)->flags & GSHS_HIDDEN, 0u);
    EXPECT_TRUE(MpListRows().empty());

    // A cancelled number dials nothing.
    asked = false;
    const size_t calls = c->calls.size();
    RunScripted(
        [](int frame) {
            if (frame != 1) return;
            asked = FindHotspot(kPhoneEditId, 0) != nullptr;
            PhoneNumberHandler(kPhoneCancelId, 0);
        },
        [] { ModemScreenHandler(kModemDialId, 0); });
    EXPECT_TRUE(asked);
    EXPECT_EQ(c->calls.size(), calls);
}

TEST_F(NetScreensTest, PhoneNumberDialogTakesDigitsTypedOutsideTheEditor) {
    static std::string result = "unset";
    static bool editorActive = false;
    RunScripted(
        [](int frame) {
            if (frame == 1) {
                // The editor has the keys from the start (its caret drawn), OK the pointer.
                editorActive = gHotspots.active != nullptr && gHotspots.active->id == kPhoneEditId;
                gPhoneHash = NetScreensTest::HashBuffer(kPhoneOkId);
                SetActiveHotspot(0, 0);
                for (char ch : std::string("55x5-1")) {
                    gInput.character = static_cast<u8>(ch);
                    SendHotspotEvent(kPhoneKeyHookId, 0);
                    SetActiveHotspot(0, 0);
                }
                gInput.character = 0;
                PhoneNumberHandler(kPhoneOkId, 0);
            }
        },
        [] { result = OpenPhoneNumberScreen(); });
    EXPECT_EQ(result, "555-1");
    EXPECT_TRUE(editorActive);
    EXPECT_EQ(gPhoneHash, 17785414432235899100ull);
    EXPECT_FALSE(Shown(kPhoneKeyHookId));
    RunScripted([](int frame) { if (frame == 1) PhoneNumberHandler(kPhoneCancelId, 0); },
                [] { result = OpenPhoneNumberScreen(); });
    EXPECT_EQ(result, "");
}

TEST_F(NetScreensTest, MasterListCutsNamesAndClosesWithItsTable) {
    OpenMasterList("Host Person", 7);
    ASSERT_TRUE(MasterListOpen());
    MasterListAdd("A Name Much Longer Than Twenty-Four", 9);
    MasterListAdd("Third", 11);
    const SlotTable* t = MasterListTable();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Text(1), "A Name Much Longer Than ");
    EXPECT_EQ(t->Value(1), 9);
    MasterListRemove(9);
    EXPECT_STREQ(t->Text(1), "Third");
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kMasterListId));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount, 2);
    CloseMasterList();
    EXPECT_FALSE(MasterListOpen());
    EXPECT_EQ(MasterListTable(), nullptr);
    CloseMasterList();  // nothing open: nothing to do
    EXPECT_EQ(MasterListTable(), nullptr);
}

TEST_F(NetScreensTest, TheScreensDrawFromTheSampleData) {
    Connected({"Kovra with Ann"});
    struct {
        const char* name;
        std::function<void()> open;
        u32 id;
        std::uint64_t hash;
    } screens[] = {
        {"hub", [] { OpenMultiPlayerScreen(); }, kHubScreenId, 9554492994866215664ull},
        {"network", [] { OpenNetworkScreen(); }, kNetWindowId, 2026326551077558716ull},
        {"modem", [] { OpenModemScreen(); }, kModemWindowId, 6205057153589919747ull},
        {"master list",
         [] {
             OpenMasterList("Host Person", 7);
             MasterListAdd("Guest Two", 8);
         },
         kMasterListId, 7083654076044110825ull},
    };
    for (auto& s : screens) {
        s.open();
        ASSERT_TRUE(Shown(s.id)) << s.name;
        EXPECT_EQ(HashBuffer(s.id), s.hash) << s.name;
    }
}

}  // namespace

namespace {

// "Online Lobby" without a lobby to go to tells the player how to start one
// and connects nothing; the client library built beside the program is
// found when none is registered.
TEST_F(NetScreensTest, OnlineLobbyWithoutALobbySaysHowToStartOne) {
    const char* saved = std::getenv("KV_LOBBY_START");
    const std::string keep = saved != nullptr ? saved : "";
    unsetenv("KV_LOBBY_START");
    gNetIniFile.clear();
    RecordedBoxes boxes;
    EXPECT_EQ(LobbyStartText(), "");
    MultiPlayerHandler(kHubConnectKind3Id, 0);
    EXPECT_EQ(boxes.answers.shown, std::vector<std::string>{RecordedBoxes::Text(kLobbyMessageGroup, 0)});
    EXPECT_EQ(gNet.comm, nullptr);
    setenv("KV_LOBBY_START", "127.0.0.1:1;room=1;user=Ann", 1);
    EXPECT_EQ(LobbyStartText(), "127.0.0.1:1;room=1;user=Ann");
    if (saved != nullptr)
        setenv("KV_LOBBY_START", keep.c_str(), 1);
    else
        unsetenv("KV_LOBBY_START");
    // The tests run from the folder the client library is built into; the
    // registration is the process's, so it is made in a child of its own.
    const pid_t child = testsupport::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(FindLobbyClientLibrary() ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
