// Joysticks of the multimedia library: slots, capabilities and readings from
// the headless host's fake joysticks, unplugged and invalid devices, the
// registry entries that name a joystick, and joysticks of another host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/host/host_headless.h"
#include "platform/mm/joystick.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/registry.h"
#include "platform/win/userdirs.h"

namespace {

using namespace win;

// Each test gets a registry of its own under a temporary directory, and a headless host without
// joysticks or leftovers from the test before.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and holds the
        // real path afterwards.
        char pattern[] = "/tmp/kv-joystick-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The registry entries written by joyGetDevCaps go under this directory and not into the
        // user's own settings.
        layer::SetConfigDirectory(dir_ + "/config");
        host::Headless().ResetDisplay();
    }
    void TearDown() override {
        host::Headless().ResetDisplay();
        // Tests install hosts that live on their own stack, so the pointer must not stay installed
        // for the next test.
        host::Install(nullptr);
        layer::SetConfigDirectory("");
        std::filesystem::remove_all(dir_);
    }

    // A text value of HKEY_LOCAL_MACHINE, "" when missing.
    static std::string MachineText(const std::string& path, const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
        char text[300] = {};
        // One byte less than the zeroed buffer, so the text ends in a null even if the stored
        // value has none.
        DWORD size = sizeof text - 1;
        DWORD type = 0;
        const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        // A missing value and one that is not plain text both read as an empty string.
        return result == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
    }

    std::string dir_;
};

TEST_F(JoystickTest, NoJoystickByDefault) {
    // This is the number of slots, not of joysticks: it is 16 with nothing plugged in.
    EXPECT_EQ(joyGetNumDevs(), 16u);
    JOYCAPS caps{};
    JOYINFO info{};
    for (UINT id : {JOYSTICKID1, JOYSTICKID2, 15u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(joyGetPos(id, &info), JOYERR_UNPLUGGED);
        EXPECT_EQ(joyGetDevCaps(id, &caps, sizeof caps), JOYERR_UNPLUGGED);
    }
    // Beyond the last slot, no record, a short record.
    layer::PlugFakeJoystick(0, "Stick", 1, 2, 4);
    // An id past the last slot is a bad parameter, while an empty slot within range is only
    // unplugged. Slot 0 is filled first so that the record checks below fail for the record alone.
    EXPECT_EQ(joyGetPos(16, &info), JOYERR_PARMS);
    EXPECT_EQ(joyGetDevCaps(16, &caps, sizeof caps), JOYERR_PARMS);
    EXPECT_EQ(joyGetPos(0, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetDevCaps(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
    // One byte short of JOYCAPS is refused, so the record is never filled in part.
    EXPECT_EQ(joyGetDevCaps(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
    // Unplugged again.
    EXPECT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
    layer::UnplugFakeJoystick(0);
    EXPECT_EQ(joyGetPos(0, &info), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCaps(0, &caps, sizeof caps), JOYERR_UNPLUGGED);
}

// Identity and counts come from the plugged joystick, while the ranges and the limit of 32 buttons
// are the library's own.
TEST_F(JoystickTest, CapabilitiesOfTheFake) {
    layer::PlugFakeJoystick(1, "Twelve Button Pro Flight Stick Deluxe", 0x045E, 0x0007, 12, 3);
    JOYCAPS caps{};
    ASSERT_EQ(joyGetDevCaps(1, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wMid, 0x045E);
    EXPECT_EQ(caps.wPid, 0x0007);
    // szPname has room for 32 characters with the ending null. The cut falls just after the space
    // before "Deluxe", hence the trailing blank.
    EXPECT_STREQ(caps.szPname, "Twelve Button Pro Flight Stick ");  // cut to 31 characters
    EXPECT_EQ(caps.wNumButtons, 12u);
    EXPECT_EQ(caps.wMaxButtons, 32u);
    EXPECT_EQ(caps.wNumAxes, 3u);
    // The flag for a z axis follows from the axis count: it is set for three axes here and clear
    // for the two-axis pad below.
    EXPECT_EQ(caps.wCaps, JOYCAPS_HASZ);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(caps.wYmax, 65535u);
    EXPECT_EQ(caps.wZmax, 65535u);
    EXPECT_STREQ(caps.szRegKey, "DINPUT.DLL");
    EXPECT_STREQ(caps.szOEMVxD, "");
    EXPECT_EQ(joyGetDevCaps(0, &caps, sizeof caps), JOYERR_UNPLUGGED);  // the other slot is empty

    layer::PlugFakeJoystick(0, "Pad", 1, 2, 2);
    ASSERT_EQ(joyGetDevCaps(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumAxes, 2u);
    EXPECT_EQ(caps.wCaps, 0u);
}

TEST_F(JoystickTest, PositionsAndButtonsFromTheFake) {
    layer::PlugFakeJoystick(0, "Stick", 1, 2, 8);
    JOYINFO info{};
    ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);  // centred, nothing pressed
    // The fake rests at 0x7FFF, half of 65535 rounded down.
    EXPECT_EQ(info.wXpos, 0x7FFFu);
    EXPECT_EQ(info.wYpos, 0x7FFFu);
    EXPECT_EQ(info.wButtons, 0u);

    struct Case {
        UINT x, y, z, buttons;
        UINT wantX, wantY, wantZ;
    };
    // The last case tells clamping from wrapping: 70000 is held to 65535, whereas keeping its low
    // 16 bits would give 4464.
    const Case cases[] = {
        {0, 65535, 100, JOY_BUTTON1, 0, 65535, 100},
        {40000, 1, 0, JOY_BUTTON2 | JOY_BUTTON4, 40000, 1, 0},
        {0x7FFF, 0x7FFF, 0x7FFF, 0x80 | 0x10, 0x7FFF, 0x7FFF, 0x7FFF},  // buttons 5 and 8 too
        {70000, 0, 0, 0, 65535, 0, 0},                                  // held to the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The move replaces position and buttons together, so no case inherits a pressed button
        // from the one before.
        layer::MoveFakeJoystick(0, c.x, c.y, c.z, c.buttons);
        ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
        EXPECT_EQ(info.wXpos, c.wantX);
        EXPECT_EQ(info.wYpos, c.wantY);
        EXPECT_EQ(info.wZpos, c.wantZ);
        EXPECT_EQ(info.wButtons, c.buttons);
    }
    // Moving an empty slot does nothing.
    layer::MoveFakeJoystick(3, 1, 1, 1, 1);
    EXPECT_EQ(joyGetPos(3, &info), JOYERR_UNPLUGGED);
}

// Two steps lead to a joystick's full name: the slot's entry gives a VID and PID key, and that key
// holds the OEMName.
TEST_F(JoystickTest, RegistryNamesTheJoystick) {
    // The value names count joysticks from one, so slot 2 is found under Joystick3OEMName.
    const std::string settings =
        "System\\CurrentControlSet\\Control\\MediaResources\\Joystick\\DINPUT.DLL\\CurrentJoystickSettings";
    const std::string oem = "System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM\\";
    layer::PlugFakeJoystick(2, "Twelve Button Pro Flight Stick Deluxe", 0x045E, 0x00AB, 12);
    EXPECT_EQ(MachineText(settings, "Joystick3OEMName"), "");  // written when the caps are asked for
    JOYCAPS caps{};
    // Besides filling caps, this call writes the registry entries. The lookup below has to come
    // after it.
    ASSERT_EQ(joyGetDevCaps(2, &caps, sizeof caps), JOYERR_NOERROR);
    // The lookup of the joystick's product name, as the library does it.
    const std::string key = MachineText(std::string(settings.substr(0, settings.find("DINPUT.DLL"))) +
                                            caps.szRegKey + "\\CurrentJoystickSettings",
                                        "Joystick3OEMName");
    // Both ids are written as four capital hex digits with leading zeros, so 0x00AB becomes 00AB.
    EXPECT_EQ(key, "VID_045E&PID_00AB");
    EXPECT_EQ(MachineText(oem + key, "OEMName"), "Twelve Button Pro Flight Stick Deluxe");  // not cut
    // Another joystick in the slot renames it.
    layer::PlugFakeJoystick(2, "Gamepad", 0x1234, 0x5678, 4);
    ASSERT_EQ(joyGetDevCaps(2, &caps, sizeof caps), JOYERR_NOERROR);
    // The slot's entry is rewritten with the next joyGetDevCaps call, so that call is needed after
    // a change of joystick.
    EXPECT_EQ(MachineText(settings, "Joystick3OEMName"), "VID_1234&PID_5678");
    EXPECT_EQ(MachineText(oem + "VID_1234&PID_5678", "OEMName"), "Gamepad");
    // Slot 0 was never plugged in or asked about, so no entry was made for it.
    EXPECT_EQ(MachineText(settings, "Joystick1OEMName"), "");
}

// A host with joysticks of its own, and one without.
class ClockOnlyHost : public host::Host {
public:
    // Only the clock, the wait and the display are overridden. The joystick calls keep the base
    // class's behaviour, which the last test relies on.
    std::uint32_t Milliseconds() override { return 0; }
    void Wait(std::uint32_t) override {}
    bool HasDisplay() const override { return true; }
};

// Overriding the joystick calls makes this host's answers final, including its false for slots
// other than 0.
class OneStickHost : public ClockOnlyHost {
public:
    bool Joystick(std::uint32_t slot, host::JoystickInfo* info) override {
        if (slot != 0) return false;
        // Only the name and the button count are given. The other fields keep the defaults of
        // JoystickInfo.
        info->name = "Real Stick";
        info->buttons = 6;
        return true;
    }
    bool ReadJoystick(std::uint32_t slot, host::JoystickReading* reading) override {
        if (slot != 0) return false;
        *reading = host::JoystickReading{1, 2, 3, 0x20};
        return true;
    }
};

// The same fake stays plugged into slot 5 throughout, so only the installed host decides whether
// it is seen.
TEST_F(JoystickTest, JoysticksComeFromTheHostInUse) {
    layer::PlugFakeJoystick(5, "Fake", 1, 1, 2);
    ClockOnlyHost plain;
    host::Install(&plain);  // no joysticks of its own: the headless host's fakes
    JOYINFO info{};
    EXPECT_EQ(joyGetPos(5, &info), JOYERR_NOERROR);
    OneStickHost stick;
    host::Install(&stick);
    // A host with joysticks of its own hides the fakes, even in a slot that it leaves empty.
    EXPECT_EQ(joyGetPos(5, &info), JOYERR_UNPLUGGED);
    ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.wXpos, 1u);
    EXPECT_EQ(info.wZpos, 3u);
    EXPECT_EQ(info.wButtons, 0x20u);
    JOYCAPS caps{};
    ASSERT_EQ(joyGetDevCaps(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Real Stick");
    EXPECT_EQ(caps.wNumButtons, 6u);
}

}  // namespace
