// Dialog boxes: the modal loop and its WM_ENTERIDLE, EndDialog, WM_QUIT
// inside the loop, IsDialogMessageA's keyboard handling, and templates.
#include <optional>

#include "platform/win/modules.h"
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

class DialogTest : public UserTest {
protected:
    // The three templates share size and base style. "Plain" has no controls and sends idle
    // notices, number 7 is the same with DS_NOIDLEMSG, and "Form" adds two edits that are tab
    // stops with a label between them that is not.
    void SetUp() override {
        UserTest::SetUp();
        layer::DialogTemplate plain;
        plain.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        plain.cx = 200;
        plain.cy = 100;
        layer::RegisterDialogTemplate("Plain", plain);
        layer::DialogTemplate quiet = plain;
        quiet.style |= DS_NOIDLEMSG;
        layer::RegisterDialogTemplate(MAKEINTRESOURCEA(7), quiet);
        layer::DialogTemplate form = plain;
        form.items = {
            {"Edit", "one", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 100, 20, 100},
            {"STATIC", "label", WS_CHILD | WS_VISIBLE, 0, 10, 40, 100, 20, 101},
            {"Edit", "two", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 70, 100, 20, 102},
        };
        layer::RegisterDialogTemplate("Form", form);
    }
};

// A dialog procedure that runs an idle frame at most every 50 ms when its
// owner forwards WM_ENTERIDLE, and ends after three frames.
struct Frames {
    // Dialog procedures are plain functions and cannot capture a test's locals, so test and
    // procedure share their data through a global of this type. The test fills it in anew before
    // it opens the dialog.
    HWND owner = nullptr;
    DWORD last = 0;
    std::vector<DWORD> times;
    bool ownerWasDisabled = false;
};
Frames g_frames;

LONG_PTR FrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && reinterpret_cast<HWND>(lParam) == dialog) {
        const DWORD now = host::Headless().Milliseconds();
        // The unsigned difference stays right even if the millisecond clock wraps. Since last
        // starts at kStart, frames fall at 50, 100 and 150 ms, and the third one ends the dialog.
        if (now - g_frames.last >= 50) {
            g_frames.last = now;
            g_frames.times.push_back(now);
            // This has to be read while the dialog is running, because the owner is enabled again
            // by the time DialogBoxParamA returns.
            g_frames.ownerWasDisabled = !IsWindowEnabled(g_frames.owner);
            if (g_frames.times.size() == 3) EndDialog(dialog, 42);
        }
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, TheModalLoopSendsEnterIdleToTheOwnerWheneverItsQueueRunsEmpty) {
    HWND owner = Popup(0, 0, 640, 480);
    // With its area validated the owner has no paint message pending that could keep the queue
    // from running empty.
    ValidateRect(owner, nullptr);
    g_frames = Frames{owner, kStart, {}, false};
    // The owner forwards the idle notice to the dialog, as a library window does.
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT&) {
        // The notice is posted, so it passes through the modal loop like other messages before it
        // reaches FrameProc. The last test keeps the owner from posting to itself. Returning false
        // leaves the message to its normal handling.
        if (h == owner && m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX && reinterpret_cast<HWND>(lp) != h)
            PostMessageA(reinterpret_cast<HWND>(lp), WM_ENTERIDLE, MSGF_DIALOGBOX, lp);
        return false;
    };
    // The call returns after FrameProc has called EndDialog, and its result is the 42 given there.
    const LONG_PTR result = DialogBoxParamA(nullptr, "Plain", owner, FrameProc, 0);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(g_frames.times, (std::vector<DWORD>{kStart + 50, kStart + 100, kStart + 150}));
    EXPECT_TRUE(g_frames.ownerWasDisabled);
    // One notice per millisecond of waiting (0..149 ms): the loop never spins.
    EXPECT_EQ(CountOf(owner, WM_ENTERIDLE), 150);
    EXPECT_EQ(Now(), kStart + 150);
    for (const Logged& l : Log())
        if (l.hwnd == owner && l.message == WM_ENTERIDLE) {
            EXPECT_EQ(l.wParam, MSGF_DIALOGBOX);
        }
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // The owner alone is left in the window list, so the dialog was destroyed and not just hidden.
    EXPECT_EQ(layer::WindowsBackToFront(), std::vector<HWND>{owner});
}

class EscapeScript final : public host::HeadlessHost::InputScript {
public:
    explicit EscapeScript(DWORD at) : at_(at) {}
    // Tells the headless host when the next input is due, so it knows how far to wait; after the
    // key has been delivered there is nothing more to wait for.
    std::optional<std::uint32_t> NextDue() override { return done_ ? std::nullopt : std::optional<std::uint32_t>(at_); }
    bool Deliver(std::uint32_t now) override {
        // Casting the difference to a signed value makes the comparison hold across a wrap of the
        // clock: one millisecond too early gives -1, and the key waits.
        if (done_ || static_cast<std::int32_t>(now - at_) < 0) return false;
        done_ = true;
        layer::InjectKey(VK_ESCAPE, true);
        layer::InjectKey(VK_ESCAPE, false);
        return true;
    }

private:
    DWORD at_;
    bool done_ = false;
};

// Holds -1 while no cancel has been seen, 0 when the dialog itself had the focus, and otherwise
// the number of the focused control.
int g_focusAtCancel = -1;
LONG_PTR CancelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        g_focusAtCancel = GetFocus() == dialog ? 0 : GetDlgCtrlID(GetFocus());
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, EscEndsTheDialogThroughIsDialogMessageAndIdleNoticesFollowTheStyle) {
    struct Case {
        const char* name;
        LPCSTR templateName;
        bool idles;
        int focusId;
    };
    // "Form" starts with the focus on its first tab stop, control 100. Template 7 has no controls,
    // so the dialog keeps the focus itself and the expected value is 0.
    const Case cases[] = {{"form", "Form", true, 100}, {"DS_NOIDLEMSG", MAKEINTRESOURCEA(7), false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        HWND owner = Popup(0, 0, 640, 480);
        ValidateRect(owner, nullptr);
        EscapeScript script(Now() + 20);
        host::Headless().SetInputScript(&script);
        const DWORD start = Now();
        g_focusAtCancel = -1;
        // The call blocks until the script injects Esc 20 ms later. The loop turns that key into a
        // WM_COMMAND with IDCANCEL, and CancelProc ends the dialog with it.
        EXPECT_EQ(DialogBoxParamA(nullptr, c.templateName, owner, CancelProc, 0), IDCANCEL);
        // The host was given the address of a local script, so it is taken away before this round
        // of the loop ends.
        host::Headless().SetInputScript(nullptr);
        EXPECT_EQ(Now(), start + 20);  // blocked until the key came, without spinning
        EXPECT_EQ(CountOf(owner, WM_ENTERIDLE) > 0, c.idles);
        EXPECT_EQ(g_focusAtCancel, c.focusId) << "the first tab stop, else the dialog, had the focus";
        DestroyWindow(owner);
    }
}

LONG_PTR QuitProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        // The quit message is posted while the dialog is still being set up, so the modal loop
        // meets it without EndDialog having been called.
        PostQuitMessage(5);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, QuitEndsTheModalLoopAndStaysForTheOuterLoop) {
    HWND owner = Popup(0, 0, 640, 480);
    // The result is 0 because no EndDialog supplied one. A dialog that could not be made gives -1
    // instead, as the missing template does below.
    EXPECT_EQ(DialogBoxParamA(nullptr, "Plain", owner, QuitProc, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG msg;
    // The modal loop stops on WM_QUIT but does not swallow it: the message can still be fetched
    // with its exit code 5, so the program's main loop ends as well.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(DialogBoxParamA(nullptr, "Missing", owner, QuitProc, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // A dialog that fails to open must not leave its owner disabled.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(EndDialog(owner, 1));
    EXPECT_EQ(GetLastError(), ERROR_WINDOW_NOT_DIALOG);
}

// Collects IDOK and IDCANCEL from FormProc, and 1000 as the mark WantsAllKeys leaves when the
// control itself receives Enter.
std::vector<WPARAM> g_commands;
LONG_PTR FormProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    // IDOK is 1 and IDCANCEL is 2, so this limit keeps out the notifications of the edits, whose
    // numbers start at 100.
    if (message == WM_COMMAND && LOWORD(wParam) <= IDCANCEL) {
        g_commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Replaces an edit's window procedure and passes on what it does not answer to the old one, kept
// in the window property "Old". The property must be in place before such a message arrives.
LRESULT WantsAllKeys(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (m == WM_KEYDOWN && wp == VK_RETURN) g_commands.push_back(1000);
    return CallWindowProcA(reinterpret_cast<WNDPROC>(GetPropA(w, "Old")), w, m, wp, lp);
}

TEST_F(DialogTest, IsDialogMessageMovesTheFocusAndTurnsEnterAndEscIntoCommands) {
    HWND owner = Popup(0, 0, 640, 480);
    // This dialog is modeless and has no loop of its own, so the press helper below has to play
    // that part.
    HWND dialog = CreateDialogParamA(nullptr, "Form", owner, FormProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND one = GetDlgItem(dialog, 100);
    HWND two = GetDlgItem(dialog, 102);
    ASSERT_EQ(GetActiveWindow(), dialog);
    ASSERT_EQ(GetFocus(), one);
    EXPECT_EQ(GetDlgCtrlID(two), 102);
    // The tab order skips the label, which is no tab stop, and wraps from the last edit to the
    // first.
    EXPECT_EQ(GetNextDlgTabItem(dialog, one, FALSE), two);
    EXPECT_EQ(GetNextDlgTabItem(dialog, two, FALSE), one);
    auto press = [&](UINT vk, bool shift = false) {
        if (shift) layer::InjectKey(VK_LSHIFT, true);
        layer::InjectKey(vk, true);
        layer::InjectKey(vk, false);
        if (shift) layer::InjectKey(VK_LSHIFT, false);
        MSG msg;
        // IsDialogMessageA sees each message first, and one it handles must not be translated or
        // dispatched again. Otherwise Enter or Esc would also reach the edit as typing.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    };
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), two);
    // Both values start at 9 so that an unanswered message would show. The text "two" has three
    // characters, so a full selection runs from 0 to 3.
    DWORD from = 9, to = 9;
    SendMessageA(two, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 3u) << "tabbing into an edit selects its text";
    press(VK_TAB, true);
    EXPECT_EQ(GetFocus(), one);
    g_commands.clear();
    press(VK_RETURN);
    press(VK_ESCAPE);
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{IDOK, IDCANCEL}));
    char text[8] = {};
    GetWindowTextA(one, text, sizeof text);
    EXPECT_STREQ(text, "one") << "Enter and Esc typed nothing";
    // A control that wants every key gets Enter itself.
    SetPropA(one, "Old",
             reinterpret_cast<HANDLE>(SetWindowLongA(one, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(WantsAllKeys))));
    g_commands.clear();
    // The control answers WM_GETDLGCODE with DLGC_WANTALLKEYS, so Enter goes to it and leaves 1000
    // in the list, and no IDOK is sent.
    press(VK_RETURN);
    EXPECT_EQ(g_commands, std::vector<WPARAM>{1000});
    // A message for another window is not the dialog's.
    MSG foreign{owner, WM_USER, 0, 0, 0, {}};
    EXPECT_FALSE(IsDialogMessageA(dialog, &foreign));
    DestroyWindow(dialog);
}

TEST_F(DialogTest, TemplatesPlaceTheClientAreaRelativeToTheOwner) {
    HWND owner = CreateWindowExA(0, "Logging", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    // The style lacks WS_VISIBLE, so the dialog stays hidden after it is created. It is registered
    // as "placed" and opened as "PLACED", which shows that letter case does not count for template
    // names.
    layer::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.x = 10;
    t.y = 20;
    t.cx = 120;
    t.cy = 80;
    t.title = "Placed";
    layer::RegisterDialogTemplate("placed", t);
    HWND dialog = CreateDialogParamA(nullptr, "PLACED", owner, FormProc, 0);
    ASSERT_NE(dialog, nullptr);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    // The template's position counts from the owner's client area and places the dialog's client
    // area, not its frame. Across that is 100 for the owner, 4 for its border and 10 from the
    // template, so 114; down, the 19 of the caption joins in, giving 93.
    EXPECT_EQ(origin.x, 100 + 4 + 10);
    EXPECT_EQ(origin.y, 50 + 4 + 19 + 20);
    RECT c;
    GetClientRect(dialog, &c);
    // The template's size is the client size in pixels, 120 by 80, with the caption and border
    // added outside it.
    EXPECT_EQ(c.right, 120);
    EXPECT_EQ(c.bottom, 80);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
}

}  // namespace
