// Scripted user actions for the headless host: a list of actions, each run
// when the virtual clock reaches its time (while the program waits, say in a
// modal dialog's loop), and the mouse and keyboard moves they are made of.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace script {

class ActionScript final : public win::host::HeadlessHost::InputScript {
public:
    // Runs the action `delay` ms after the previous one (after `start` for the first).
    explicit ActionScript(std::uint32_t start) : time_(start) {}
    ActionScript& Then(std::uint32_t delay, std::function<void()> action) {
        time_ += delay;
        actions_.emplace_back(time_, std::move(action));
        return *this;
    }
    std::optional<std::uint32_t> NextDue() override {
        if (next_ >= actions_.size()) return std::nullopt;
        return actions_[next_].first;
    }
    bool Deliver(std::uint32_t now) override {
        bool any = false;
        while (next_ < actions_.size() && static_cast<std::int32_t>(now - actions_[next_].first) >= 0) {
            actions_[next_++].second();
            any = true;
        }
        return any;
    }
    bool Finished() const { return next_ >= actions_.size(); }

private:
    std::uint32_t time_;
    std::vector<std::pair<std::uint32_t, std::function<void()>>> actions_;
    std::size_t next_ = 0;
};

// The window with that control id at or below root (depth first), else null.
inline win::HWND FindItem(win::HWND root, int id) {
    for (win::HWND c = win::GetWindow(root, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
        if (win::GetDlgCtrlID(c) == id) return c;
        if (win::HWND inner = FindItem(c, id)) return inner;
    }
    return nullptr;
}

// A left click (or two, a double click) at the centre of the active window's
// item with that id; false when there is no such item.
inline bool ClickItem(int id, bool twice = false) {
    win::HWND item = FindItem(win::GetActiveWindow(), id);
    if (!item) return false;
    win::RECT r{};
    win::GetWindowRect(item, &r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        win::layer::InjectMouseButton(win::layer::MouseButton::Left, true, x, y);
        win::layer::InjectMouseButton(win::layer::MouseButton::Left, false, x, y);
    }
    return true;
}

inline void PressKey(win::UINT vk) {
    win::layer::InjectKey(vk, true);
    win::layer::InjectKey(vk, false);
}

// Rubs out the text of the window with the keyboard focus (an edit that a
// click in an earlier action focused; keys go where the focus is when they
// are injected) and types another.
inline void RetypeFocused(const char* text) {
    for (int n = win::GetWindowTextLengthA(win::GetFocus()); n > 0; --n) PressKey(win::VK_BACK);
    for (const char* p = text; *p; ++p) win::layer::InjectChar(static_cast<unsigned char>(*p));
}

}  // namespace script
