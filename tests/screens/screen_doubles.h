// Test doubles for the tests of the screens and the layers above them that
// run the screens without the network game.
#pragma once

#include "fishing/fishingloop.h"
#include "screens/fishingdialogs_answers.h"

namespace testdoubles {

// The fishing loop's "close the fishing screens" as the screens alone answer
// it: the program's answer (the network game's) also closes the hall of fame
// and sends the chat line.
inline void CloseWaterScreensOnly() { fishing::gFishingLoopHooks.CloseFishingScreens = screens::CloseWaterScreens; }

}  // namespace testdoubles
