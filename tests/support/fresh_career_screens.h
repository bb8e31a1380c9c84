// The tournament and career screens as the program starts them, for the life
// of the guard: their state (career::gCareerScreens) and the two tables the
// tests fill with stand-ins (career::gCareerScreenHooks, gSaveScreenHooks),
// on entry and on exit.
#pragma once

#include "career/careerscreen_flow.h"
#include "career/savegamescreens.h"
#include "support/fresh_state.h"

class FreshCareerScreens {
public:
    FreshCareerScreens() { ClearTables(); }
    ~FreshCareerScreens() { ClearTables(); }
    FreshCareerScreens(const FreshCareerScreens&) = delete;
    FreshCareerScreens& operator=(const FreshCareerScreens&) = delete;

    // The screens as a new run of the program finds them, within a test.
    static void Restart() {
        career::gCareerScreens.Reset();
        ClearTables();
    }

private:
    static void ClearTables() {
        career::gCareerScreenHooks = career::CareerScreenHooks{};
        career::gSaveScreenHooks = career::SaveScreenHooks{};
    }
    FreshState<career::CareerScreenState> state_{career::gCareerScreens};
};
