// The "Edit" control: typing through the queue, selection and caret keys,
// the length limit, its styles, and its notifications to the parent.
#include <string>

#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// Holds one edit control and its parent. Tests drive the control through injected keys or direct
// messages, then compare its text, its selection and the notifications logged at the parent.
class EditTest : public UserTest {
protected:
    HWND parent_ = nullptr;
    HWND edit_ = nullptr;

    // Creates the parent and a focused edit with control id 55, passed through the menu argument
    // as child windows do. Focus is needed because injected keys go to the focus window. The log
    // is cleared last, so notices from creation and focusing do not count.
    void Make(DWORD style, const char* text = "") {
        parent_ = Popup(0, 0, 300, 200);
        edit_ = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 120, 30, parent_,
                                reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(55)), nullptr, nullptr);
        ASSERT_NE(edit_, nullptr);
        SetFocus(edit_);
        Log().clear();
    }
    // Turns characters into key presses: 'a' (97) becomes virtual key 65, 'A' is the same key with
    // Shift held, and digits are their own key codes. Other punctuation has no mapping here. All
    // keys are queued first and delivered by the one Pump at the end.
    void Type(const std::string& keys) {
        for (char c : keys) {
            UINT vk = static_cast<UINT>(c);
            bool shift = false;
            if (c >= 'a' && c <= 'z')
                vk = static_cast<UINT>(c - 32);
            else if (c >= 'A' && c <= 'Z')
                shift = true;
            else if (c == '\b')
                vk = VK_BACK;
            if (shift) layer::InjectKey(VK_LSHIFT, true);
            layer::InjectKey(vk, true);
            layer::InjectKey(vk, false);
            // Shift is released after each capital, so in "Ab" the second letter is typed without
            // it.
            if (shift) layer::InjectKey(VK_LSHIFT, false);
        }
        Pump();
    }
    void Key(UINT vk, bool shift = false) {
        if (shift) layer::InjectKey(VK_LSHIFT, true);
        layer::InjectKey(vk, true);
        layer::InjectKey(vk, false);
        if (shift) layer::InjectKey(VK_LSHIFT, false);
        Pump();
    }
    std::string Text() const {
        // Holds up to 63 characters and the terminator; longer text would come back cut.
        char buffer[64] = {};
        GetWindowTextA(edit_, buffer, sizeof buffer);
        return buffer;
    }
    // Collects the notification codes the parent got, in order. WM_COMMAND carries the control id
    // in the low word, the code in the high word and the control's handle in lParam, and the first
    // and last are checked on the way.
    std::vector<WORD> Notices() const {
        std::vector<WORD> out;
        for (const Logged& l : Log())
            if (l.hwnd == parent_ && l.message == WM_COMMAND) {
                EXPECT_EQ(LOWORD(l.wParam), 55);
                EXPECT_EQ(reinterpret_cast<HWND>(l.lParam), edit_);
                out.push_back(HIWORD(l.wParam));
            }
        return out;
    }
    std::pair<DWORD, DWORD> Selection() const {
        DWORD a = 0, b = 0;
        SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
};

TEST_F(EditTest, TypingEditsTheTextAndNotifiesTheParent) {
    Make(0);
    Type("Ab");
    EXPECT_EQ(Text(), "Ab");
    Type("\b");
    EXPECT_EQ(Text(), "A");
    // Three edits, 'A', 'b' and Backspace, give one pair each, with EN_UPDATE before EN_CHANGE.
    EXPECT_EQ(Notices(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    Log().clear();
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    Key(VK_TAB);
    EXPECT_EQ(Text(), "A") << "a single-line edit types no control characters";
    EXPECT_TRUE(Notices().empty());
}

TEST_F(EditTest, SelectionAndCaretKeys) {
    Make(0, "hello");
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 0}));
    // A range from 0 to -1 selects everything, reported as 0 to 5 for "hello"; the next typed
    // character replaces it all.
    SendMessageA(edit_, EM_SETSEL, 0, -1);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 5}));
    Type("x");
    EXPECT_EQ(Text(), "x");
    SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdef"));
    Key(VK_END);
    // End puts the caret at 6 and two Shift+Left steps move it to 4. The selection is still
    // reported with the lower end first.
    Key(VK_LEFT, true);
    Key(VK_LEFT, true);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{4, 6}));
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "abcd");
    // With nothing selected, Delete removes the character after the caret, here the 'a'.
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "bcd");
    Key(VK_RIGHT);
    Type("Z");
    EXPECT_EQ(Text(), "bZcd");
    // Positions 1 to 3 of "bZcd" cover "Zc", so the replacement gives "b--d".
    SendMessageA(edit_, EM_SETSEL, 1, 3);
    SendMessageA(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("--"));
    EXPECT_EQ(Text(), "b--d");
    // A start of -1 drops the selection, so both ends must meet; where they meet is not checked.
    SendMessageA(edit_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Selection().first, Selection().second);
}

TEST_F(EditTest, TheLimitCutsWhatIsTyped) {
    Make(0);
    SendMessageA(edit_, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageA(edit_, EM_GETLIMITTEXT, 0, 0), 3);
    Type("abcd");
    EXPECT_EQ(Text(), "abc");
    const std::vector<WORD> notices = Notices();
    ASSERT_FALSE(notices.empty());
    // The refused 'd' must end the list with EN_MAXTEXT, with no change notice after it.
    EXPECT_EQ(notices.back(), EN_MAXTEXT);
    // Zero does not forbid typing: it asks for the largest limit, 0x7FFFFFFE for a single-line
    // edit.
    SendMessageA(edit_, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageA(edit_, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(EditTest, StylesShapeWhatIsTyped) {
    struct Case {
        const char* name;
        DWORD style;
        std::string typed;
        std::string text;
    };
    const Case cases[] = {
        {"upper case", ES_UPPERCASE, "aB", "AB"},
        {"lower case", ES_LOWERCASE, "aB", "ab"},
        {"numbers", ES_NUMBER, "a1b2", "12"},
        {"read-only", ES_READONLY, "ab\b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style);
        Type(c.typed);
        EXPECT_EQ(Text(), c.text);
        // Destroying the parent takes the edit with it, so the next case starts with new windows.
        DestroyWindow(parent_);
    }
}

TEST_F(EditTest, FocusPaintingAndFormattingRectangle) {
    Make(0);
    HWND other = Child(parent_, 0, 100, 10, 10, 9);
    SetFocus(other);
    SetFocus(edit_);
    EXPECT_EQ(Notices(), (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
    Log().clear();
    UpdateWindow(edit_);
    EXPECT_EQ(CountOf(parent_, WM_CTLCOLOREDIT), 1);
    SendMessageA(edit_, EM_SETREADONLY, TRUE, 0);
    Log().clear();
    // UpdateWindow paints only when something is invalid, hence the explicit invalidation. A
    // read-only edit asks its parent for colours with WM_CTLCOLORSTATIC instead of
    // WM_CTLCOLOREDIT.
    InvalidateRect(edit_, nullptr, TRUE);
    UpdateWindow(edit_);
    EXPECT_EQ(CountOf(parent_, WM_CTLCOLOREDIT), 0);
    EXPECT_EQ(CountOf(parent_, WM_CTLCOLORSTATIC), 1);
    RECT r{};
    SendMessageA(edit_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.bottom - r.top, 16);
    EXPECT_EQ(r.right - r.left, 120 - 2 - 2);
    EXPECT_EQ(SendMessageA(edit_, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

}  // namespace
