// The screens' answers to the fishing loop's hooks: the game mode of the
// quick start, and the dialogs closed when fishing stops (a message box on
// the water; a front-end question keeps its answer).
#include "screens/fishingdialogs_install.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/interface.h"
#include "fishing/fishingloop.h"
#include "fishing/pole.h"
#include "mkdata/mkdata.h"
#include "screens/frontend.h"
#include "screens/messagebox.h"

using namespace mainwintest;

namespace screens {
namespace {

TEST(FishingDialogHooks, TheQuickStartsGameModeIsTheGameTypeTheScreensKeep) {
    const fishing::FishingLoopHooks saved = fishing::gFishingLoopHooks;
    InstallFishingDialogHooks();
    for (i32 mode : {2, 1, 0}) {
        fishing::gFishingLoopHooks.SetGameMode(mode);
        EXPECT_EQ(FrontEndGameType(), mode);
    }
    fishing::gFishingLoopHooks = saved;
    ResetFrontEndForTesting();
}

constexpr i32 kStillOpen = -777;
i32 gFrame = 0;
std::function<void(i32)> gOnFrame;

// A generic message box on the headless main window from the sample data's
// Generic files; each frame's start runs gOnFrame.
class FishingDialogsClose : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        ResetGenericMessageForTesting();
        StartUp({Listed{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        InstallGenericMessageHooks();
        savedLoop = fishing::gFishingLoopHooks;
        savedMedia = gMediaHooks;
        InstallFishingDialogHooks();
        gFrame = 0;
        gMediaHooks.JoystickPoll = [] {
            ++gFrame;
            // The box no one closed ends here.
            if (gFrame > 8) EndDialogInterface(nullptr, kStillOpen);
            if (gOnFrame) gOnFrame(gFrame);
        };
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::TextFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::FontFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::GenericBoxFiles(&items, &error)) << error;
        for (const char* name : {"Generic.gsb", "Generic.gsf", "Generic.pal", "Generic.gst"}) {
            const mkdata::Item* item = mkdata::FindItem(items, name);
            ASSERT_NE(item, nullptr) << name;
            dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
        }
    }
    void TearDown() override {
        gOnFrame = nullptr;
        fishing::gPole = nullptr;
        fishing::gFishingLoopHooks = savedLoop;
        gMediaHooks = savedMedia;
        ResetGenericMessageForTesting();
        ResetScreensForTesting();
        ResetProgramLoops();
        MainWindowTest::TearDown();
    }

private:
    fishing::FishingLoopHooks savedLoop;
    AppMediaHooks savedMedia;
};

TEST_F(FishingDialogsClose, AMessageBoxClosesOnTheWaterOnly) {
    gOnFrame = [](i32 frame) {
        if (frame == 2) fishing::gFishingLoopHooks.CloseFishingDialogs();
    };
    // Not fishing (the main menu opening under a front-end question): the
    // question stays until it is answered.
    EXPECT_EQ(ShowGenericMessageText("Quit?", "Yes", "No", nullptr, nullptr), kStillOpen);

    // On the water the box is dismissed as from outside: its second button.
    fishing::Pole pole(nullptr);
    fishing::gPole = &pole;
    gFrame = 0;
    EXPECT_EQ(ShowGenericMessageText("Quit?", "Yes", "No", nullptr, nullptr), 0);
    EXPECT_FALSE(GenericMessageOpen());
}

}  // namespace
}  // namespace screens
