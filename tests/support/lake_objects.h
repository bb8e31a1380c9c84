// Frees the fishing objects that entering a lake makes (the angler and its
// pose shapes, rod, marker, line, fish manager, lure and boat) and puts the
// fishing's state back as a fresh process has it, for a test that entered a
// lake through the game's own path: the next test starts without them, and
// nothing of them outlives the shapes the test's resources held.
#pragma once

#include "fishing/boat.h"
#include "fishing/castanim.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/line.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"

inline void FreeLakeObjects() {
    fishing::DestroyCaster(true);
    fishing::FreeCasterShapesForTesting();
    fishing::DestroyPole();
    fishing::DestroyMarker();
    fishing::DestroyFishingLine();
    fishing::DestroyFishManager();
    delete fishing::gLure;
    fishing::gLure = nullptr;
    fishing::DestroyBoatForTesting();
    fishing::ResetFishingStateForTesting();
}
