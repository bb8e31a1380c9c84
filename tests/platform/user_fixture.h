// A fixture for window-manager tests: a fresh window manager, the headless
// host with its virtual clock at a fixed time and a 640 x 480 screen, and a
// log of the messages that logging windows receive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "support/headless.h"

namespace usertest {

struct Logged {
    win::HWND hwnd;
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
};

inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

// Optional per-test reaction, run before the default handling; returning true
// means "handled" and the result is taken from `result`.
using Reaction = std::function<bool(win::HWND, win::UINT, win::WPARAM, win::LPARAM, win::LRESULT& result)>;
inline Reaction& React() {
    static Reaction reaction;
    return reaction;
}

inline win::LRESULT LoggingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    Log().push_back(Logged{hwnd, message, wParam, lParam});
    win::LRESULT result = 0;
    if (React() && React()(hwnd, message, wParam, lParam, result)) return result;
    return win::DefWindowProcA(hwnd, message, wParam, lParam);
}

// The logged messages that are among `wanted` (all when empty), as (window, message).
inline std::vector<std::pair<win::HWND, win::UINT>> Seen(std::initializer_list<win::UINT> wanted = {}) {
    std::vector<std::pair<win::HWND, win::UINT>> out;
    for (const Logged& l : Log()) {
        bool keep = wanted.size() == 0;
        for (win::UINT w : wanted) keep = keep || w == l.message;
        if (keep) out.emplace_back(l.hwnd, l.message);
    }
    return out;
}

inline int CountOf(win::HWND hwnd, win::UINT message) {
    int n = 0;
    for (const Logged& l : Log()) n += (l.hwnd == hwnd && l.message == message) ? 1 : 0;
    return n;
}

class UserTest : public ::testing::Test {
protected:
    static constexpr win::DWORD kStart = 100000;

    void SetUp() override {
        ResetHeadlessHost(kStart);
        Log().clear();
        React() = nullptr;
        RegisterClass("Logging", win::CS_DBLCLKS);
        RegisterClass("LoggingNoDbl", 0);
    }
    void TearDown() override {
        win::host::Headless().SetInputScript(nullptr);
        win::layer::ResetWindowManager();
        React() = nullptr;
        Log().clear();
    }

    // Every message now in the queue, taken out (and translated when asked);
    // paint messages are dispatched instead.
    static std::vector<win::MSG> Drain(bool translate = false) {
        std::vector<win::MSG> out;
        win::MSG msg;
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_PAINT) {
                win::DispatchMessageA(&msg);
                continue;
            }
            out.push_back(msg);
            if (translate) win::TranslateMessage(&msg);
        }
        return out;
    }

    static void RegisterClass(const char* name, win::UINT style, win::WNDPROC proc = LoggingProc) {
        win::WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        wc.hCursor = win::LoadCursorA(nullptr, win::IDC_ARROW);
        ASSERT_NE(win::RegisterClassA(&wc), 0);
    }

    // A top-level pop-up window without a frame (client = window), at x, y.
    static win::HWND Popup(int x, int y, int w, int h, win::DWORD style = win::WS_VISIBLE, win::HWND owner = nullptr,
                           const char* cls = "Logging") {
        return win::CreateWindowExA(0, cls, "popup", win::WS_POPUP | style, x, y, w, h, owner, nullptr, nullptr,
                                    nullptr);
    }
    static win::HWND Child(win::HWND parent, int x, int y, int w, int h, int id = 0, win::DWORD style = win::WS_VISIBLE,
                           const char* cls = "Logging") {
        return win::CreateWindowExA(0, cls, "child", win::WS_CHILD | style, x, y, w, h, parent,
                                    reinterpret_cast<win::HMENU>(static_cast<win::ULONG_PTR>(id)), nullptr, nullptr);
    }

    // Takes and dispatches every message there is (no waiting).
    static int Pump() {
        win::MSG msg;
        int n = 0;
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) break;
            win::TranslateMessage(&msg);
            win::DispatchMessageA(&msg);
            ++n;
        }
        return n;
    }

    static win::DWORD Now() { return win::host::Headless().Milliseconds(); }
};

}  // namespace usertest
