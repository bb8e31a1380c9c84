// The screens' answers to the fishing loop's hooks: the game mode of the
// quick start, and the dialogs closed when fishing stops (a message box on
// the water; a front-end question keeps its answer).
#include "screens/fishingdialogs_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/interface.h"
#include "applib/sessionfacts.h"
#include "fishing/fishingloop.h"
#include "fishing/pole.h"
#include "mkdata/mkdata.h"
#include "screens/frontend.h"
#include "screens/messagebox.h"
#include "screens/messagebox_fixture.h"
#include "wiring/answers.h"
#include "screens/screen_doubles.h"

using namespace mainwintest;

namespace screens {
namespace {

TEST(FishingDialogHooks, TheQuickStartsGameModeIsTheGameTypeTheScreensKeep) {
    const fishing::FishingLoopHooks saved = fishing::gFishingLoopHooks;
    wiring::WireFishingFromScreens();
    testdoubles::CloseWaterScreensOnly();
    for (i32 mode : {2, 1, 0}) {
        fishing::gFishingLoopHooks.SetGameMode(mode);
        EXPECT_EQ(gSession.chosenMode, mode);
    }
    fishing::gFishingLoopHooks = saved;
    ResetFrontEndForTesting();
}

// A generic message box on the headless main window, with the screens'
// answers to the fishing loop's hooks installed.
class FishingDialogsClose : public messageboxtest::GenericBox {
protected:
    void SetUp() override {
        savedLoop = fishing::gFishingLoopHooks;
        savedMedia = gAppMediaHooks;
        GenericBox::SetUp();
        wiring::WireFishingFromScreens();
        testdoubles::CloseWaterScreensOnly();
        frames.runawayAfter = 8;  // the box left open ends soon
        WriteGenericFiles();
    }
    void TearDown() override {
        fishing::gPole = nullptr;
        GenericBox::TearDown();
        fishing::gFishingLoopHooks = savedLoop;
        gAppMediaHooks = savedMedia;
    }

private:
    fishing::FishingLoopHooks savedLoop;
    AppMediaHooks savedMedia;
};

// The rod's message for a line that parted comes from the generic text
// table, with the fish's weight where the "%" stands.
TEST_F(FishingDialogsClose, APartedLinesMessageIsTheGenericTablesText) {
    const char* text = fishing::gRodHooks.GenericText(8);
    ASSERT_NE(text, nullptr);
    char message[128];
    fishing::FormatLostFishMessage(message, sizeof message, text, 34);
    EXPECT_STREQ(message, "The line broke! Your 3 lb fish got away.");
}

TEST_F(FishingDialogsClose, AMessageBoxClosesOnTheWaterOnly) {
    frames.onFrame = [](i32 frame) {
        if (frame == 2) CloseFishingDialogs();
    };
    // Not fishing (the main menu opening under a front-end question): the
    // question stays until it is answered.
    EXPECT_EQ(ShowGenericMessageText("Quit?", "Yes", "No", nullptr, nullptr), messageboxtest::kRunaway);

    // On the water the box is dismissed as from outside: its second button.
    fishing::Pole pole(nullptr);
    fishing::gPole = &pole;
    frames.count = 0;
    EXPECT_EQ(ShowGenericMessageText("Quit?", "Yes", "No", nullptr, nullptr), 0);
    EXPECT_FALSE(GenericMessageOpen());
}

}  // namespace
}  // namespace screens
