// A fixture for the program-entry, window, input and hotspot tests: a fresh
// window manager, the headless host with its virtual clock, the library's
// window, input and hotspot globals back at their start, and fakes for what
// the library calls of the game (its hooks and the sound devices).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "applib/app.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/sound_stand_in.h"
#include "applib/winbuffer.h"
#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "support/headless.h"

namespace apptest {

// Records every call of the sound hooks, with the cursor shown at that moment.
class FakeSound : public SoundStandIn {
public:
    struct Call {
        std::string what;  // "stop", "pause", "play", "load"
        i32 id;
        i32 value;
        int cursorId;  // IDC_ number of the cursor in use
    };
    std::vector<Call> calls;

    void* Play(i32 id, i32, i32, i32, i32, i32) override {
        Record("play", id, 0);
        return nullptr;
    }
    void Stop(i32 id) override { Record("stop", id, 0); }
    void Load(i32 id) override { Record("load", id, 0); }
    i32 Pause(i32 id, i32 pause) override {
        Record("pause", id, pause);
        return 0;
    }

private:
    void Record(const char* what, i32 id, i32 value) {
        calls.push_back(Call{what, id, value, win::layer::SystemCursorId(win::layer::CurrentCursor())});
    }
};

// Timed actions handed to the headless host as its input script.
class Script : public win::host::HeadlessHost::InputScript {
public:
    void At(win::DWORD time, std::function<void()> action) { events_.emplace_back(time, std::move(action)); }
    std::optional<std::uint32_t> NextDue() override {
        if (next_ >= events_.size()) return std::nullopt;
        return events_[next_].first;
    }
    bool Deliver(std::uint32_t now) override {
        bool any = false;
        while (next_ < events_.size() && static_cast<std::int32_t>(events_[next_].first - now) <= 0) {
            auto action = std::move(events_[next_].second);
            ++next_;
            action();
            any = true;
        }
        return any;
    }

private:
    std::vector<std::pair<win::DWORD, std::function<void()>>> events_;
    std::size_t next_ = 0;
};

// What the game hooks saw.
struct HookLog {
    std::vector<std::string> calls;
    std::vector<win::WPARAM> commands;
};
inline HookLog& Hooks() {
    static HookLog log;
    return log;
}

class AppTest : public ::testing::Test {
protected:
    static constexpr win::DWORD kStart = 100000;

    void SetUp() override {
        ResetHeadlessHost(kStart);
        ResetAppGlobals();
        ResetInputState();
        ResetHotspots();
        Hooks() = HookLog{};
        GSGameHooks hooks;
        hooks.stopAllMovies = [] { Hooks().calls.push_back("movies"); };
        hooks.executeCommand = [](win::WPARAM w) { Hooks().commands.push_back(w); };
        SetGameHooks(hooks);
        sound_.Install();
    }
    void TearDown() override {
        win::host::Headless().SetInputScript(nullptr);
        SetGameHooks(GSGameHooks{});
        ResetHotspots();
        ResetInputState();
        win::layer::ResetWindowManager();
        ResetAppGlobals();
    }

    static win::DWORD Now() { return win::timeGetTime(); }
    static void SetNow(win::DWORD t) { win::host::Headless().SetTime(t); }

    // The main window: a plain overlapped window whose client area is w x h.
    static win::HWND MakeMain(i32 w = 320, i32 h = 240) {
        return GSWindow::CreateParent("Main", nullptr, 0, 10, 40, w, h);
    }

    // Takes and dispatches every queued message (no waiting).
    static void Drain() { PumpMessages(0, false); }

    FakeSound sound_;
};

}  // namespace apptest
