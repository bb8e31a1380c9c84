// Print Screen: numbered 24-bit BMP files in the current directory, the
// search going on past files already there and never starting again.
#include <gtest/gtest.h>

#include "app/mainwin_fixture.h"
#include "app/mainwindow.h"
#include "platform/win/user_layer.h"

using namespace mainwintest;

namespace {

TEST_F(MainWindowTest, PrintScreenWritesTheNextFreeNumberedShot) {
    StartUp({{0, 0, kWin, 0}});
    win::HWND parent = gMainWindow.parentWindow;
    auto press = [&] { win::SendMessageA(parent, win::WM_KEYUP, win::VK_SNAPSHOT, 0); };

    press();  // "ScreenShots" is 0 by default: nothing
    EXPECT_FALSE(dir.Exists("sshot0000.bmp"));

    PutIniInt(nullptr, "ScreenShots", 1, nullptr);
    dir.MakeFile("sshot0000.bmp");
    dir.MakeFile("sshot0001.bmp");
    dir.MakeFile("sshot0003.bmp");
    press();
    ASSERT_TRUE(dir.Exists("sshot0002.bmp"));
    const std::string bmp = dir.Read("sshot0002.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<u8>(bmp[28]), 24);  // bits per pixel
    EXPECT_EQ(static_cast<u8>(bmp[18]) | static_cast<u8>(bmp[19]) << 8, gMainWindow.mainBuffer->Surface()->width);

    // The next search starts after the number just used and skips 0003.
    press();
    EXPECT_TRUE(dir.Exists("sshot0004.bmp"));
    EXPECT_EQ(gMainGlobals.screenshotCounter, 5);
}

}  // namespace
