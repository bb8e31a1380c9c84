// Keyboard accelerators: loading registered tables and turning key and
// character messages into commands, modifiers included.
#include "platform/win/modules.h"
#include "platform/win/userdirs.h"
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// Each entry is flags, key and command. The two 'S' entries differ in Shift alone, so Ctrl+Shift+S
// can give 102 and not 101 only when a modifier missing from an entry counts against it. SetUp
// registers this table before each test.
const std::vector<ACCEL> kTable = {
    {FVIRTKEY, VK_F5, 100},
    {FVIRTKEY | FCONTROL, 'S', 101},
    {FVIRTKEY | FSHIFT | FCONTROL, 'S', 102},
    {FVIRTKEY | FALT, VK_RETURN, 103},
    {0, 'p', 104},  // a character
    {FALT, 'x', 105},
};

class AccelTest : public UserTest {
protected:
    // The base set-up comes first because the window made here relies on the fixture. The table
    // goes in under the name "Keys", and both tests load it by that name in one letter case or
    // another.
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(layer::RegisterAcceleratorResource(nullptr, "Keys", kTable));
        window_ = Popup(0, 0, 200, 100);
        SetFocus(window_);
    }
    // Holds (or lets go) modifier keys as the program sees them.
    void Hold(std::initializer_list<UINT> keys, bool down) {
        // Injecting a key queues input, and Pump then works it off, so the modifier state is
        // settled before a caller goes on. The messages this causes land in the log, which is why
        // the caller clears the log after holding keys.
        for (UINT vk : keys) layer::InjectKey(vk, down);
        Pump();
    }
    // The commands the window got (low word of wParam), checking the high word is 1.
    std::vector<int> Commands() {
        std::vector<int> out;
        for (const Logged& l : Log())
            if (l.hwnd == window_ && l.message == WM_COMMAND) {
                // In Win32 a high word of 1 marks a WM_COMMAND that came from an accelerator (a
                // menu gives 0), and lParam is 0 because no control sent it.
                EXPECT_EQ(HIWORD(l.wParam), 1);
                EXPECT_EQ(l.lParam, 0);
                out.push_back(LOWORD(l.wParam));
            }
        return out;
    }
    HWND window_ = nullptr;
};

TEST_F(AccelTest, KeysAndCharactersBecomeCommandsWhenTheirModifiersMatchExactly) {
    struct Case {
        const char* name;
        std::initializer_list<UINT> held;
        UINT message;
        WPARAM key;
        int command;  // 0: no match
    };
    const Case cases[] = {
        {"plain key", {}, WM_KEYDOWN, VK_F5, 100},
        {"plain key with Shift held", {VK_SHIFT}, WM_KEYDOWN, VK_F5, 0},
        {"Ctrl+S", {VK_CONTROL}, WM_KEYDOWN, 'S', 101},
        {"Ctrl+Shift+S", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'S', 102},
        {"S alone", {}, WM_KEYDOWN, 'S', 0},
        {"Alt+Enter (system key)", {VK_MENU}, WM_SYSKEYDOWN, VK_RETURN, 103},
        {"Enter without Alt", {}, WM_KEYDOWN, VK_RETURN, 0},
        {"character", {}, WM_CHAR, 'p', 104},
        {"character, Shift and Ctrl play no part", {VK_SHIFT, VK_CONTROL}, WM_CHAR, 'p', 104},
        {"character is not a virtual key", {}, WM_KEYDOWN, 'P', 0},
        {"other case", {}, WM_CHAR, 'P', 0},
        {"Alt character", {VK_MENU}, WM_SYSCHAR, 'x', 105},
        {"Alt character without Alt", {}, WM_CHAR, 'x', 0},
        {"key up", {}, WM_KEYUP, VK_F5, 0},
    };
    // The table was registered as "Keys", so loading "keys" here and "KEYS" below shows that
    // letter case does not count. A null module and the program's own module find the same table.
    const HACCEL table = LoadAcceleratorsA(nullptr, "keys");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAcceleratorsA(layer::ProgramModule(), "KEYS"), table) << "one handle per table";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: hold the modifiers, clear the log of their messages, translate, read
        // the commands, let go. With Ctrl held and 'S' as the key, the call returns 1 and the log
        // holds just 101; with 'S' alone it returns 0 and the log stays empty.
        Hold(c.held, true);
        Log().clear();
        MSG msg{window_, c.message, c.key, 0, 0, {}};
        EXPECT_EQ(TranslateAcceleratorA(window_, table, &msg), c.command ? 1 : 0);
        EXPECT_EQ(Commands(), c.command ? std::vector<int>{c.command} : std::vector<int>{});
        // A modifier left down would spoil the next row: Shift kept from the second case would
        // turn Ctrl+S into command 102.
        Hold(c.held, false);
    }
}

TEST_F(AccelTest, UnknownTablesAndHandlesAreRefused) {
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(7)), nullptr);
    EXPECT_FALSE(layer::RegisterAcceleratorResource(nullptr, "Empty", {}));

    MSG msg{window_, WM_KEYDOWN, VK_F5, 0, 0, {}};
    // F5 without modifiers is in the table, so the 0 comes from the handle and not from a key that
    // fails to match. The next call turns this round, with a good table and a bad window.
    EXPECT_EQ(TranslateAcceleratorA(window_, reinterpret_cast<HACCEL>(0x12345), &msg), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ACCEL_HANDLE);
    EXPECT_EQ(TranslateAcceleratorA(reinterpret_cast<HWND>(0x999), LoadAcceleratorsA(nullptr, "Keys"), &msg), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // Registering again replaces the entries behind the same handle.
    const HACCEL table = LoadAcceleratorsA(nullptr, "Keys");
    ASSERT_TRUE(layer::RegisterAcceleratorResource(nullptr, "Keys", {{FVIRTKEY, VK_F5, 200}}));
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "Keys"), table);
    Log().clear();
    // The message is the one used above, but F5 now gives 200 instead of 100, through a handle
    // loaded before the entries were replaced.
    EXPECT_EQ(TranslateAcceleratorA(window_, table, &msg), 1);
    EXPECT_EQ(Commands(), std::vector<int>{200});
    ASSERT_TRUE(layer::RegisterAcceleratorResource(nullptr, "Keys", kTable));
}

}  // namespace
