#include "career/careerhooks_install.h"

#include "app/gamehooks.h"
#include "app/startup.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"

namespace career {

namespace {

void InstallFlowHooks() {
    // A single tournament is set up when its first day's conditions are
    // started (a running one only renews its big-fish mark). The field takes
    // its computer anglers' name and town pairs from the names table, which
    // no screen has loaded yet on a tournament's first day.
    gLakeScreenHooks.SetupTournament = [](i32 femaleCount, const LakeConditions&) {
        LoadNpcNames();
        gTournament.Setup(femaleCount);
    };
    // A saved game read back is of its own kind from then on.
}

// What the fishing loop and the shell ask about the tournament under way.
void InstallTournamentHooks() {
    // The fishing loop's questions about the tournament under way.
    fishing::FishingLoopHooks& loop = fishing::gFishingLoopHooks;
    loop.TournamentFormat = [] { return gTournamentSettings.format; };
    loop.TournamentDays = [] { return gTournamentSettings.days; };
    loop.DayLengthDivisor = [] { return gTournamentSettings.dayLength; };
    loop.CheckEndOfDay = [] { gTournament.CheckEndOfDay(); };
    // The shell's: the final day's hole counter, whether a tournament runs,
    // ending it (the main menu), and the menu's next hole.
    gCareerHooks.TournamentHole = [] { return static_cast<i32>(gTournament.holeMoves); };
    gCareerHooks.TournamentActive = [] { return gTournament.Running(); };
    gCareerHooks.TournamentExists = [] { return gTournament.Running(); };
    gCareerHooks.ClearTournamentActive = [] { gTournament.day = 0; };
    gCareerHooks.MoveToHole = [](i32 hole) { gTournament.MoveToHole(hole == -1 ? kNextHole : hole); };
}

// The unsaved-changes flag for the shell and the live well, the final
// Holes day's weigh-in and the player's skill as the screens and the menu set it.
void InstallGameStateHooks() {
    gCareerHooks.MarkGameChanged = MarkGameChanged;
    gCareerHooks.SetCurrentScreen = SetCurrentScreen;
    screens::gLiveWellEnv.MarkGameChanged = MarkGameChanged;
    // On the final day of a Holes tournament the weigh-in the clock and the
    // conditions show is the one saved before the hole moves began.
    gLakeScreenHooks.FinalDayWeighIn = [](i32* hour, i32* minute) {
        if (!gTournament.Running() || gTournamentSettings.format != kFormatHoles ||
            gTournament.day != static_cast<u32>(gTournamentSettings.days))
            return false;
        *hour = gSavedDeadline.hour;
        *minute = gSavedDeadline.minute;
        return true;
    };
    // The sliders' nine values: eight experience values and the ninth.
    gLakeScreenHooks.SetPlayerSkillValues = [](const i32* values) {
        for (u32 i = 0; i < kExperienceValues; ++i) gPlayer.experience[i] = static_cast<u16>(values[i]);
        gPlayer.experienceTotal = static_cast<u32>(values[kExperienceValues]);
    };
    gScreenHooks.SelectSkillLevel = lakeselect::SelectSkillButton;
    gScreenHooks.ApplySkillPreset = lakeselect::ApplySkillPreset;
}

}  // namespace

void InstallCareerHooks() {
    InstallFlowHooks();
    InstallTournamentHooks();
    InstallGameStateHooks();
}

}  // namespace career
