// COM initialisation counts and the help viewer's one command.
#include <gtest/gtest.h>

#include "platform/win/com.h"
#include "platform/win/user.h"

namespace {

TEST(Com, InitialisationIsCountedAndTheExtraUninitialiseDoesNothing) {
    ASSERT_EQ(win::layer::ComInitCount(), 0);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_FALSE);
    EXPECT_EQ(win::layer::ComInitCount(), 2);
    win::CoUninitialize();
    win::CoUninitialize();
    win::CoUninitialize();
    EXPECT_EQ(win::layer::ComInitCount(), 0);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK) << "a fresh start after the count reached 0";
    win::CoUninitialize();
}

TEST(WinHelp, OnlyQuittingSucceedsWithoutAViewer) {
    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_QUIT, 0), win::TRUE);
    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_CONTEXT, 12), win::FALSE);
    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_CONTENTS, 0), win::FALSE);
}

}  // namespace
