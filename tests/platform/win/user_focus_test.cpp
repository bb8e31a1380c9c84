// Activation of top-level windows, the application's activation and the
// keyboard focus: which messages come, in which order, with which arguments.
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// These tests compare whole message sequences across windows, then look up single messages for
// their arguments.
class FocusTest : public UserTest {
protected:
    // Keeps just the messages that belong to activation, focus and showing, in order of arrival.
    // Other traffic can change without breaking the exact comparisons.
    static std::vector<std::pair<HWND, UINT>> ActivationMessages() {
        return Seen({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
                     WM_KILLFOCUS, WM_SETFOCUS, WM_SHOWWINDOW, WM_NCPAINT, WM_ERASEBKGND});
    }
    // Returns the first logged match, or null when there is none. The pointer leads into the log,
    // so it must not be used after the log is cleared.
    static const Logged* Find(HWND h, UINT m) {
        for (const Logged& l : Log())
            if (l.hwnd == h && l.message == m) return &l;
        return nullptr;
    }
};

TEST_F(FocusTest, ShowingTheFirstWindowActivatesTheApplicationThenTheWindow) {
    // Never shown, yet it is in the expected list: WM_ACTIVATEAPP goes to top-level windows
    // whether or not they are visible.
    HWND hidden = Popup(0, 0, 10, 10, 0);
    HWND w = Popup(0, 0, 100, 100, 0);
    Log().clear();
    ShowWindow(w, SW_SHOW);
    // Activation happens inside the show: the application's message comes before the window's own,
    // focus follows WM_ACTIVATE, and WM_WINDOWPOSCHANGED closes the sequence after the frame and
    // background are drawn.
    const std::vector<std::pair<HWND, UINT>> want = {
        {w, WM_SHOWWINDOW}, {w, WM_WINDOWPOSCHANGING}, {w, WM_ACTIVATEAPP}, {hidden, WM_ACTIVATEAPP},
        {w, WM_NCACTIVATE}, {w, WM_ACTIVATE},          {w, WM_SETFOCUS},    {w, WM_NCPAINT},
        {w, WM_ERASEBKGND}, {w, WM_WINDOWPOSCHANGED},
    };
    EXPECT_EQ(ActivationMessages(), want);
    EXPECT_EQ(Find(w, WM_ACTIVATEAPP)->wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(LOWORD(Find(w, WM_ACTIVATE)->wParam), WA_ACTIVE);
    // lParam names the other window in the exchange; nothing was active before, so it is zero.
    EXPECT_EQ(Find(w, WM_ACTIVATE)->lParam, 0);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(GetFocus(), w);
}

TEST_F(FocusTest, ActivatingAnotherWindowDeactivatesTheFirstThenFocusFollows) {
    HWND a = Popup(0, 0, 100, 100);
    HWND b = Popup(200, 0, 100, 100, 0);
    // SW_SHOWNA shows the window without activating it, which leaves a active for the switch under
    // test.
    ShowWindow(b, SW_SHOWNA);
    ASSERT_EQ(GetActiveWindow(), a);
    Log().clear();
    EXPECT_EQ(SetActiveWindow(b), a);
    // b is moved forward first, then a is told it is inactive, then b that it is active. The focus
    // moves only when both have heard. No WM_ACTIVATEAPP appears, because the application stays
    // active throughout.
    const std::vector<std::pair<HWND, UINT>> want = {
        {b, WM_WINDOWPOSCHANGING}, {b, WM_WINDOWPOSCHANGED}, {a, WM_NCACTIVATE}, {a, WM_ACTIVATE},
        {b, WM_NCACTIVATE},        {b, WM_ACTIVATE},         {a, WM_KILLFOCUS},  {b, WM_SETFOCUS},
    };
    EXPECT_EQ(ActivationMessages(), want);
    EXPECT_EQ(Find(a, WM_NCACTIVATE)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(LOWORD(Find(a, WM_ACTIVATE)->wParam), WA_INACTIVE);
    // Each side is told about the other: a learns who takes over, b who had the activation and the
    // focus.
    EXPECT_EQ(reinterpret_cast<HWND>(Find(a, WM_ACTIVATE)->lParam), b);
    EXPECT_EQ(reinterpret_cast<HWND>(Find(b, WM_ACTIVATE)->lParam), a);
    EXPECT_EQ(reinterpret_cast<HWND>(Find(a, WM_KILLFOCUS)->wParam), b);
    EXPECT_EQ(reinterpret_cast<HWND>(Find(b, WM_SETFOCUS)->wParam), a);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    // Already active: nothing more.
    Log().clear();
    SetActiveWindow(b);
    EXPECT_EQ(CountOf(b, WM_ACTIVATE), 0);
}

TEST_F(FocusTest, TheApplicationLosesAndRegainsActivation) {
    HWND a = Popup(0, 0, 100, 100);
    HWND b = Popup(200, 0, 100, 100, 0);
    Log().clear();
    layer::SetApplicationActive(false);
    // On losing the application's activation the window goes inactive first, then the top-level
    // windows are told, b included although it is not shown, and the focus leaves last.
    const std::vector<std::pair<HWND, UINT>> lost = {
        {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_ACTIVATEAPP}, {a, WM_ACTIVATEAPP}, {a, WM_KILLFOCUS},
    };
    EXPECT_EQ(ActivationMessages(), lost);
    EXPECT_EQ(Find(a, WM_ACTIVATEAPP)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(layer::ApplicationActive());
    // Nothing is activated while the application is not.
    Log().clear();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(CountOf(a, WM_ACTIVATE), 0);
    // Coming back restores the window that was active before, with its focus, without the test
    // naming it.
    layer::SetApplicationActive(true);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(Find(a, WM_ACTIVATEAPP)->wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(FocusTest, WhenTheActiveWindowGoesAnotherIsActivated) {
    HWND main = Popup(0, 0, 300, 300);
    HWND other = Popup(400, 0, 50, 50, 0);
    // Shown without activation, so main stays active until its own pop-up takes over.
    ShowWindow(other, SW_SHOWNA);
    HWND popup = Popup(10, 10, 50, 50, WS_VISIBLE, main);
    ASSERT_EQ(GetActiveWindow(), popup);
    EXPECT_EQ(GetLastActivePopup(main), popup);
    // A pop-up gives the activation back to its owner.
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetLastActivePopup(main), main);
    // Hiding the active window activates the top-most window that can be.
    BringWindowToTop(other);
    // main has to be the active window again when it is hidden; otherwise the hiding would not
    // pass the activation on.
    SetActiveWindow(main);
    ShowWindow(main, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), other);
    // main is already hidden, so no visible window is left to take over and both active window and
    // focus become null.
    ShowWindow(other, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(FocusTest, FocusRules) {
    HWND a = Popup(0, 0, 100, 100);
    HWND b = Popup(200, 0, 100, 100, 0);
    ShowWindow(b, SW_SHOWNA);
    HWND child = Child(b, 0, 0, 10, 10, 1);
    ASSERT_EQ(GetFocus(), a);
    // Focusing a window of another top-level window activates that one first.
    Log().clear();
    EXPECT_EQ(SetFocus(child), a);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), child);
    // Only the last message is pinned: whatever focus changes the activation of b brings, the
    // child's WM_SETFOCUS must end the sequence.
    const auto order = Seen({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), (std::pair<HWND, UINT>{child, WM_SETFOCUS}));
    // Disabling the focus window takes the focus away; a disabled window cannot take it.
    EnableWindow(child, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // EnableWindow returns whether the window was disabled before the call, so TRUE is expected
    // here.
    EXPECT_EQ(EnableWindow(child, TRUE), TRUE);
    // A procedure that takes the focus away while being activated keeps it away.
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (h == a && m == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) {
            SetFocus(nullptr);
            return true;
        }
        return false;
    };
    SetActiveWindow(a);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(FocusTest, SetForegroundWindowBringsForwardLikeAnotherInstanceWould) {
    HWND main = Popup(0, 0, 300, 300);
    HWND popup = Popup(10, 10, 50, 50, WS_VISIBLE, main);
    HWND other = Popup(400, 0, 50, 50);
    ASSERT_EQ(GetActiveWindow(), other);
    // All three windows have this class and no title is asked for, so the top-most one is found.
    HWND found = FindWindowA("Logging", nullptr);
    EXPECT_EQ(found, other);
    HWND last = GetLastActivePopup(main);
    EXPECT_EQ(last, popup);
    // A pop-up stays above its owner, so raising main does not cover popup, which must be on top
    // at the end.
    BringWindowToTop(main);
    EXPECT_TRUE(SetForegroundWindow(last));
    EXPECT_EQ(GetForegroundWindow(), popup);
    EXPECT_EQ(GetTopWindow(nullptr), popup);
}

}  // namespace
