// The screens' answers to the fishing loop's hooks.
#include "screens/fishingdialogs_install.h"

#include <gtest/gtest.h>

#include "fishing/fishingloop.h"
#include "screens/frontend.h"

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

}  // namespace
}  // namespace screens
