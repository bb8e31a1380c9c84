// The tournament and career screens as the program starts them, for the life
// of the guard: their state (career::gCareerScreens) and what the network
// answers them (gLakeScreenHooks.MarkPlayerReady, gSaveScreenHooks), on entry
// and on exit. Meanwhile the screens ask the guard's stand-in (`screens`), which
// opens nothing until the test says what it does.
#pragma once

#include "career/careerscreen_flow.h"
#include "career/savegamescreens.h"
#include "screens/lakeselect_screen.h"
#include "support/career_doubles.h"
#include "support/fresh_state.h"

class FreshCareerScreens {
public:
    FreshCareerScreens() {
        ClearTables();
        career::gCareerScreens.Reset(screens);
    }
    ~FreshCareerScreens() { ClearTables(); }
    FreshCareerScreens(const FreshCareerScreens&) = delete;
    FreshCareerScreens& operator=(const FreshCareerScreens&) = delete;

    // The screens as a new run of the program finds them, within a test; the
    // stand-in stays as the test set it.
    void Restart() {
        career::gCareerScreens.Reset(screens);
        ClearTables();
    }

    careertest::CareerScreensDouble screens;

private:
    static void ClearTables() {
        gLakeScreenHooks.MarkPlayerReady = LakeScreenHooks{}.MarkPlayerReady;
        career::gSaveScreenHooks = career::SaveScreenHooks{};
    }
    FreshState<career::CareerScreenState> state_{career::gCareerScreens};
};
