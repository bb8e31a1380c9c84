// Input devices: the keyboard as a stick with buttons, the mouse record, the
// joystick's axes (arithmetic shift), buttons and names, and which devices
// exist.
#include <cstring>
#include <string>

#include "applib/app_fixture.h"
#include "applib/inputdev.h"
#include "platform/mm/joystick.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/userdirs.h"
#include "support/tempdir.h"

using namespace win;
using namespace apptest;

namespace {

// Each test runs with its configuration directory inside a fresh temporary one, which keeps
// joystick registry entries out of other tests, and the headless display is reset both before and
// after the test.
class InputDeviceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A fatal failure here ends SetUp before the directory is used, and the test body is then
        // skipped.
        ASSERT_TRUE(dir_.Valid());
        layer::SetConfigDirectory(dir_.Host("config"));
        host::Headless().ResetDisplay();
    }
    void TearDown() override {
        host::Headless().ResetDisplay();
        layer::SetConfigDirectory("");
        AppTest::TearDown();
    }
    // Injected keys stay down until they are injected up, so a test pairs a call with true with a
    // later one with false.
    static void Keys(std::initializer_list<UINT> keys, bool down) {
        for (UINT k : keys) layer::InjectKey(k, down);
    }
    // Destroyed with the fixture object, so the directory still exists while TearDown runs.
    TempDir dir_;
};

TEST_F(InputDeviceTest, KeyboardRecord) {
    GSInputDevice keyboard(GSINPUT_KEYBOARD, 2);
    EXPECT_EQ(keyboard.type, GSINPUT_KEYBOARD);
    EXPECT_EQ(keyboard.buttonCount, 8);
    EXPECT_STREQ(keyboard.name, "Keyboard #2");
    EXPECT_EQ(keyboard.index, 2u);
    // Entries 0 to 3 are the directions and button i sits at 4 + i: space is button 0, shift
    // button 3. The last three entries stay zero.
    const u8 map[12] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SPACE, VK_RETURN, VK_CONTROL, VK_SHIFT, VK_MENU, 0, 0, 0};
    EXPECT_EQ(std::memcmp(keyboard.keyMap, map, sizeof map), 0);
}

TEST_F(InputDeviceTest, KeyboardStickTable) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        i16 xAxis, yAxis;
        u32 x, y;
    };
    // The wide value is the axis times 256 plus 0x8000, capped at 16 bits: -128 gives 0, while 128
    // would give 0x10000 and becomes 0xFFFF.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0x8000, 0x8000},
        {"left and right together cancel", {VK_LEFT, VK_RIGHT}, 0, 0, 0x8000, 0x8000},
        {"right", {VK_RIGHT}, 128, 0, 0xFFFF, 0x8000},
        {"left and up", {VK_LEFT, VK_UP}, -128, -128, 0, 0},
        {"down", {VK_DOWN}, 0, 128, 0x8000, 0xFFFF},
    };
    GSInputDevice keyboard(GSINPUT_KEYBOARD, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (UINT k : c.keys) layer::InjectKey(k, true);
        keyboard.Poll();
        EXPECT_EQ(keyboard.xAxis, c.xAxis);
        EXPECT_EQ(keyboard.yAxis, c.yAxis);
        EXPECT_EQ(keyboard.x, c.x);
        EXPECT_EQ(keyboard.y, c.y);
        // Without the release, the right arrow of one case would cancel the left arrow of the next
        // and turn its -128 into 0.
        for (UINT k : c.keys) layer::InjectKey(k, false);
    }
}

TEST_F(InputDeviceTest, KeyboardButtonsAndThePreviousPoll) {
    GSInputDevice keyboard(GSINPUT_KEYBOARD, 0);
    Keys({VK_SPACE, VK_SHIFT, VK_RIGHT}, true);
    keyboard.Poll();
    // The right arrow takes no button slot; it shows only in the axis values.
    const u8 expected[8] = {1, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(keyboard.buttons, expected, 8), 0);
    Keys({VK_SPACE, VK_SHIFT, VK_RIGHT}, false);
    layer::InjectKey(VK_RETURN, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.buttons[0], 0);
    EXPECT_EQ(keyboard.buttons[1], 1);
    // The second poll moves the first poll's results into the previous fields before reading the
    // keys, so 128 survives here although the right arrow is already up.
    EXPECT_EQ(std::memcmp(keyboard.previousButtons, expected, 8), 0);
    EXPECT_EQ(keyboard.previousXAxis, 128);
    EXPECT_EQ(keyboard.previousX, 0xFFFFu);
    layer::InjectKey(VK_RETURN, false);
}

TEST_F(InputDeviceTest, MouseRecordAndOtherTypes) {
    GSInputDevice mouse(GSINPUT_MOUSE, 0);
    EXPECT_EQ(mouse.buttonCount, 2);
    EXPECT_STREQ(mouse.name, "Mouse #0");
    EXPECT_EQ(mouse.keyMap[4], 0);
    EXPECT_EQ(mouse.keyMap[5], 1);
    mouse.Poll();
    EXPECT_EQ(mouse.x, 0u) << "a mouse is not polled here";

    // An unknown type is not kept: 7 reads back as 0, with no buttons and an empty name.
    GSInputDevice other(7, 3);
    EXPECT_EQ(other.type, 0);
    EXPECT_EQ(other.buttonCount, 0);
    EXPECT_STREQ(other.name, "");

    EXPECT_TRUE(InputDeviceExists(GSINPUT_KEYBOARD, 5));
    EXPECT_TRUE(InputDeviceExists(GSINPUT_MOUSE, 0));
    EXPECT_FALSE(InputDeviceExists(GSINPUT_JOYSTICK, 0)) << "nothing plugged in";
    EXPECT_FALSE(InputDeviceExists(3, 0));
}

TEST_F(InputDeviceTest, JoystickAxesAreAnArithmeticShiftOfTheDifference) {
    layer::PlugFakeJoystick(0, "Pad", 0x1234, 0x5678, 4);
    GSInputDevice stick(GSINPUT_JOYSTICK, 0);
    ASSERT_EQ(stick.buttonCount, 4);
    struct Case {
        UINT position;
        i16 axis;
    };
    // The axis is (position - 0x7FFF) >> 8. Position 0 gives -32767 >> 8, which rounds down to
    // -128; 0xFFFF gives 32768 >> 8, or 128, so the range needs more than eight signed bits.
    const Case cases[] = {
        {0, -128}, {0x7FFF, 0}, {0x8000, 0}, {0xFFFF, 128}, {0x7EFF, -1},
        {0x7F00, -1},  // -255 >> 8 rounds down; a division would give 0
        {0x80FF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The second axis mirrors the first, so one poll covers both signs.
        layer::MoveFakeJoystick(0, c.position, 0xFFFF - c.position, 0x7FFF, 0);
        stick.Poll();
        EXPECT_EQ(stick.x, c.position);
        EXPECT_EQ(stick.xAxis, c.axis);
        // At position 0xFFFF the unsigned difference wraps to 0xFFFF8001; the cast makes it
        // -32767, and the shift gives -128.
        EXPECT_EQ(stick.yAxis, static_cast<i16>(static_cast<i32>((0xFFFFu - c.position) - 0x7FFFu) >> 8));
    }
}

TEST_F(InputDeviceTest, JoystickButtonsNamesAndLostDevices) {
    const std::string longName(200, 'j');
    // Both the name and the 12 buttons exceed what a record holds, to reach the two limits checked
    // below.
    layer::PlugFakeJoystick(1, longName, 1, 2, 12);
    ASSERT_TRUE(InputDeviceExists(GSINPUT_JOYSTICK, 1));
    EXPECT_FALSE(InputDeviceExists(GSINPUT_JOYSTICK, 2));
    EXPECT_FALSE(InputDeviceExists(GSINPUT_JOYSTICK, 16));
    GSInputDevice stick(GSINPUT_JOYSTICK, 1);
    EXPECT_EQ(stick.buttonCount, 8) << "at most 8";
    EXPECT_EQ(std::string(stick.name), longName.substr(0, 127)) << "the registered name, cut to 127";
    ASSERT_NE(GetJoystickOemName(&stick), nullptr);

    // Buttons 1, 3 and 9 down: bits 0, 2 and 8.
    layer::MoveFakeJoystick(1, 0x7FFF, 0x7FFF, 0x7FFF, 0x105);
    stick.Poll();
    // Bit 8 is down too, but has no slot among the eight buttons.
    const u8 expected[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stick.buttons, expected, 8), 0);
    // A remapped button.
    stick.keyMap[4 + 1] = 2;
    // The stick has not moved: button 1 now reads bit 2, which is still down.
    stick.Poll();
    EXPECT_EQ(stick.buttons[1], 1);
    EXPECT_EQ(std::memcmp(stick.previousButtons, expected, 8), 0);

    // Unplugged: the poll fails and nothing changes.
    layer::MoveFakeJoystick(1, 0, 0, 0, 0);
    stick.Poll();
    ASSERT_EQ(stick.xAxis, -128);
    layer::UnplugFakeJoystick(1);
    // If the poll still read this position, the axis would become 128 instead of staying at -128.
    layer::MoveFakeJoystick(1, 0xFFFF, 0xFFFF, 0, 0);
    stick.Poll();
    EXPECT_EQ(stick.xAxis, -128);
    EXPECT_EQ(stick.x, 0u);
    EXPECT_EQ(GetJoystickOemName(&stick), nullptr);

    // Constructing a record for an absent joystick does not fail; it just stays empty.
    GSInputDevice missing(GSINPUT_JOYSTICK, 5);
    EXPECT_EQ(missing.buttonCount, 0);
    EXPECT_STREQ(missing.name, "");
}

TEST_F(InputDeviceTest, JoystickWithoutRegistryEntriesTakesTheProductName) {
    // A registry that cannot be written keeps no entries for the joystick:
    // the name comes from the capabilities (cut to 31 characters there).
    dir_.MakeFile("blocker");
    // A plain file stands where the parent directory should be, so nothing can be created below
    // it.
    layer::SetConfigDirectory(dir_.Host("blocker/config"));
    const std::string name = "A Joystick With A Rather Long Product Name";
    layer::PlugFakeJoystick(0, name, 7, 8, 2);
    GSInputDevice stick(GSINPUT_JOYSTICK, 0);
    EXPECT_EQ(GetJoystickOemName(&stick), nullptr);
    // The capabilities' name field has 32 characters including the terminator, leaving "A Joystick
    // With A Rather Long P".
    EXPECT_EQ(std::string(stick.name), name.substr(0, 31));
    EXPECT_EQ(stick.buttonCount, 2);
}

}  // namespace
