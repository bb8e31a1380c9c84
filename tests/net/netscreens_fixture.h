// Fixture of the multiplayer screens: the headless main window with the
// sample data's multiplayer screens, texts, fonts and palettes loose in the
// game directory, a comm object that lists the sessions the test gives and
// records what the screens ask of it, and hashes of a control's buffer.
#pragma once

#include <utility>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/interface.h"
#include "mkdata/mkdata.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/masterlistscreen.h"
#include "net/messageswindow.h"
#include "net/mpscreens.h"
#include "net/netscreens.h"
#include "net/netsession.h"
#include "platform/host/host_headless.h"
#include "screens/messagebox.h"
#include "wiring/answers.h"
#include "scriptedgame.h"
#include "support/buffer_hash.h"
#include "support/fresh_state.h"

namespace netscreentest {

using namespace mainwintest;

// A comm object whose session list the test sets.
class ListingComm : public net::GSComm {
public:
    ListingComm() : GSComm(net::kProviderModem) {}
    std::vector<std::string> sessions;  // listed by Connect and EnumSessions
    std::vector<std::string> calls;
    i32 Connect(u32* ids, i32 size) override {
        calls.push_back("connect");
        return List(ids, size);
    }
    i32 EnumSessions(u32* ids, i32 size) override {
        calls.push_back("enum");
        return List(ids, size);
    }
    i32 SetDialString(const char* text) override {
        calls.push_back(std::string("dial ") + text);
        return 0;
    }
    i32 OpenSession(const char*, const char*, const char*, u32) override {
        calls.push_back("open");
        return -1;  // no game: the session goes no further
    }
    i32 JoinSession(u32 index) override {
        calls.push_back("join " + std::to_string(index));
        return -1;
    }
    i32 Close() override { return 0; }

private:
    i32 List(u32* ids, i32 size) {
        FreeSessionList();
        for (const std::string& name : sessions) {
            auto* s = new net::GSCMSession;
            s->name = name;
            AddSession(s);
        }
        i32 n = 0;
        for (net::GSCMSession* s = sessions_.First(); s && n < size; s = net::GSCMList<net::GSCMSession>::Next(s))
            ids[n++] = s->number;
        return 0;
    }
};

// Answers the generic message boxes opened while it lives, at the first
// input poll of each box: records the box's texts as "message|button 1|
// button 2|button 3" (a missing one empty) and presses the button the next
// answer names (1 to 3), or closes the box from outside for 0 and once the
// answers run out. The box is installed as the program installs it.
class BoxAnswers final : public win::host::HeadlessHost::InputScript {
public:
    explicit BoxAnswers(std::vector<int> answers = {}) : answers_(std::move(answers)) {
        wiring::WireAppFromScreens();
        win::host::Headless().SetInputScript(this);
    }
    ~BoxAnswers() override { win::host::Headless().SetInputScript(nullptr); }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    std::optional<std::uint32_t> NextDue() override { return std::nullopt; }
    bool Deliver(std::uint32_t) override {
        // A box already answered stays open until its loop sees the result.
        if (!GenericMessageOpen() || DialogResult != DIALOG_RESULT_PENDING) return false;
        std::string line = GenericMessageText(0);
        for (int i = 1; i <= 3; ++i) line += std::string("|") + (GenericMessageText(i) ? GenericMessageText(i) : "");
        shown.push_back(line);
        const int answer = next_ < answers_.size() ? answers_[next_++] : 0;
        GSHotspot* button = answer > 0 ? FindHotspot(kGenericButton1Id + static_cast<u32>(answer) - 1, 0) : nullptr;
        if (button != nullptr) {
            button->notifyCallback(button->id, 0);
        } else {
            CloseGenericMessage();
        }
        return true;
    }

    std::vector<std::string> shown;

private:
    std::vector<int> answers_;
    std::size_t next_ = 0;
};

class NetScreensTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        ResetGenericMessageForTesting();
        StartUp({Listed{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        WriteSampleFiles();
    }
    void TearDown() override {
        CloseChat();
        net::CloseMasterList();
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        ShutdownChat();
        // The next test is a game of its own: nothing typed in its chat yet.
        Chat().line[0] = 0;
        ClearMessagesWindow();
        // The opponents' boats the player table made go with the session.
        if (net::gNet.players)
            for (net::NetPlayerEntry& e : *net::gNet.players)
                if (e.boat) net::gNet.game.DestroyOpponentBoat(std::exchange(e.boat, nullptr));
        delete net::gNet.comm;  // the session owns it
        net::test::Renew(net::gNet);
        ResetGenericMessageForTesting();
        ResetScreensForTesting();
        ResetProgramLoops();
        MainWindowTest::TearDown();
    }

    void WriteSampleFiles() {
        static mkdata::Items items;
        if (items.empty()) {
            std::string error;
            ASSERT_TRUE(mkdata::NetScreenFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::TextFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::FontFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::MenuBarFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::GenericBoxFiles(&items, &error)) << error;
        }
        for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    }

    // The pixels of the buffer the control lives on.
public:
    static std::uint64_t HashBuffer(u32 id) {
        GSHotspot* h = FindHotspot(id, 0);
        if (h == nullptr || h->buffer == nullptr) return 0;
        DrawHotspots(0, h->group);
        return HashBufferPixels(h->buffer);
    }

protected:
    static bool Shown(u32 id) { return FindHotspot(id, 0) != nullptr; }

    // A comm object the session owns (it deletes it when a game is left for good).
    ListingComm* Connected(std::vector<std::string> sessions) {
        auto* c = new ListingComm;
        c->sessions = std::move(sessions);
        net::gNet.comm = c;
        return c;
    }

    // The screens' choices, lists and keyboard hooks, the master list and the
    // notice queue as the program starts them.
    FreshState<net::NetScreenState> freshScreens{net::gNetScreens};
    FreshState<net::MasterListState> freshMasterList{net::gMasterList};
    FreshState<MessagesWindowState> freshNotices{gMessagesWindow};
};

}  // namespace netscreentest
