#include "career/shell_answers.h"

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
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"

namespace career {

namespace lake_screen_hooks {

// A single tournament is set up when its first day's conditions are
// started (a running one only renews its big-fish mark). The field takes
// its computer anglers' name and town pairs from the names table, which
// no screen has loaded yet on a tournament's first day.
void SetupTournament(i32 femaleCount, const LakeConditions&) {
    LoadNpcNames();
    gTournament.Setup(femaleCount);
}

}  // namespace lake_screen_hooks

namespace fishing_loop_hooks {

// The fishing loop's end-of-day check of the tournament under way.
void CheckEndOfDay() { gTournament.CheckEndOfDay(); }

}  // namespace fishing_loop_hooks

namespace lake_screen_hooks {

// The unsaved-changes flag for the shell and the live well, the final
// Holes day's weigh-in and the player's skill as the screens and the menu set it.
// On the final day of a Holes tournament the weigh-in the clock and the
// conditions show is the one saved before the hole moves began.
bool FinalDayWeighIn(i32* hour, i32* minute) {
    if (!gTournament.Running() || gSession.tournamentSettings.format != kFormatHoles ||
        gTournament.facts->day != static_cast<u32>(gSession.tournamentSettings.days))
        return false;
    *hour = gSavedDeadline.hour;
    *minute = gSavedDeadline.minute;
    return true;
}

// The sliders' nine values: eight experience values and the ninth.
void SetPlayerSkillValues(const i32* values) {
    for (u32 i = 0; i < kExperienceValues; ++i) gPlayer.experience[i] = static_cast<u16>(values[i]);
    gPlayer.experienceTotal = static_cast<u32>(values[kExperienceValues]);
}

}  // namespace lake_screen_hooks

}  // namespace career
