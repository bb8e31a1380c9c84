// Display settings over the headless host: enumeration, switching, checking
// only, refusals, and the way back to the desktop mode.
#include <gtest/gtest.h>

#include "platform/host/host_headless.h"
#include "platform/win/user.h"

namespace {

using win::DEVMODEA;
using Mode = win::host::Host::DisplayMode;
using win::DWORD;
using win::LONG;

// Each test starts with 640x480x16 as the desktop mode and the same three offered modes, and the
// expectations below lean on both. The headless host is one shared object, so the mode is put back
// before and after each test.
class DisplaySettings : public ::testing::Test {
protected:
    void SetUp() override {
        // A null mode means "go back to the desktop", so a switch left by an earlier test is
        // undone before the host is reset under it.
        win::ChangeDisplaySettingsA(nullptr, 0);
        win::host::Headless().ResetDisplay();
        // Positions count here: index 1 has to be 800x600x16, and index 3 has to be the first one
        // past the end. The refusal tests also need 640x480 to be offered at 16 bits only.
        win::host::Headless().SetDisplayModes({{640, 480, 16}, {800, 600, 16}, {1024, 768, 32}});
    }
    void TearDown() override {
        win::ChangeDisplaySettingsA(nullptr, 0);
        win::host::Headless().ResetDisplay();
    }
    // Builds a request that names size and depth in dmFields; fields not named there are not part
    // of the request. dmSize has to hold the structure's real size, or the call answers
    // DISP_CHANGE_BADPARAM.
    static DEVMODEA Want(DWORD width, DWORD height, DWORD bits) {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_BITSPERPEL;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        mode.dmBitsPerPel = bits;
        return mode;
    }
};

TEST_F(DisplaySettings, EnumeratesTheHostsModesThenStops) {
    DEVMODEA mode{};
    ASSERT_TRUE(win::EnumDisplaySettingsA(nullptr, 1, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 800u);
    EXPECT_EQ(mode.dmPelsHeight, 600u);
    EXPECT_EQ(mode.dmBitsPerPel, 16u);
    EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA));
    // Three modes give the valid indexes 0 to 2, so index 3 is where a caller's enumeration loop
    // ends.
    EXPECT_FALSE(win::EnumDisplaySettingsA(nullptr, 3, &mode));
    // Index 0 exists, so the failure comes from the device name alone.
    EXPECT_FALSE(win::EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &mode));
    EXPECT_FALSE(win::EnumDisplaySettingsA(nullptr, 0, nullptr));
    ASSERT_TRUE(win::EnumDisplaySettingsA(nullptr, win::ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 640u);
}

TEST_F(DisplaySettings, SwitchesAndGoesBackToTheDesktop) {
    DEVMODEA wanted = Want(1024, 768, 32);
    EXPECT_EQ(win::ChangeDisplaySettingsA(&wanted, win::CDS_TEST), win::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(win::host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16})) << "a test changes nothing";
    EXPECT_EQ(win::ChangeDisplaySettingsA(&wanted, win::CDS_FULLSCREEN), win::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(win::host::Headless().CurrentDisplayMode(), (Mode{1024, 768, 32}));
    // A second change keeps the first desktop mode as the one to go back to.
    DEVMODEA second = Want(800, 600, 16);
    EXPECT_EQ(win::ChangeDisplaySettingsA(&second, win::CDS_FULLSCREEN), win::DISP_CHANGE_SUCCESSFUL);
    // The registry settings stand for the desktop mode, so after switching to 1024x768 and then
    // 800x600 they still report a width of 640.
    DEVMODEA desktop{};
    ASSERT_TRUE(win::EnumDisplaySettingsA(nullptr, win::ENUM_REGISTRY_SETTINGS, &desktop));
    EXPECT_EQ(desktop.dmPelsWidth, 640u);
    EXPECT_EQ(win::ChangeDisplaySettingsA(nullptr, 0), win::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(win::host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
}

TEST_F(DisplaySettings, RefusesWhatItCannotDo) {
    struct Case {
        DEVMODEA mode;
        DWORD flags;
        LONG result;
    };
    DEVMODEA badSize = Want(800, 600, 16);
    badSize.dmSize = 12;
    const Case cases[] = {
        {Want(800, 600, 8), 0, win::DISP_CHANGE_BADMODE},
        {Want(333, 222, 16), 0, win::DISP_CHANGE_BADMODE},
        {badSize, 0, win::DISP_CHANGE_BADPARAM},
        {Want(800, 600, 16), 0x100, win::DISP_CHANGE_BADFLAGS},
    };
    for (const Case& c : cases) {
        // The call takes a pointer to a mode that is not const, so the const table entry is copied
        // first.
        DEVMODEA mode = c.mode;
        EXPECT_EQ(win::ChangeDisplaySettingsA(&mode, c.flags), c.result) << mode.dmPelsWidth << " " << c.flags;
        EXPECT_EQ(win::host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
    }
    // Only the named fields change: bits alone keep the current size.
    DEVMODEA bitsOnly{};
    // Width and height stay zero but are not named in dmFields, so the current 640x480 fills them
    // in and the request becomes 640x480x32.
    bitsOnly.dmSize = sizeof bitsOnly;
    bitsOnly.dmFields = win::DM_BITSPERPEL;
    bitsOnly.dmBitsPerPel = 32;
    EXPECT_EQ(win::ChangeDisplaySettingsA(&bitsOnly, 0), win::DISP_CHANGE_BADMODE) << "640x480x32 is not offered";
}

}  // namespace
