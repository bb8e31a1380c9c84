#include "career/fishinghooks_install.h"

#include "career/player.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/strike.h"

namespace career {

namespace {

// Where each of the fish's experience readings lies among the player's
// eight values (the lake-select sliders' order): the splash scare the first,
// the hook set the third, the strike rolls the fourth, the fight the eighth.
i32 ExperienceFor(fishing::FishExperience which) {
    u32 index = 0;
    switch (which) {
        case fishing::FishExperience::kSplash: index = 0; break;
        case fishing::FishExperience::kHookSet: index = 2; break;
        case fishing::FishExperience::kStrike: index = 3; break;
        case fishing::FishExperience::kFight: index = 7; break;
    }
    // The record keeps them as 16-bit words that the fish read signed.
    return static_cast<i16>(gPlayer.experience[index]);
}

const char* PlayerName() { return gPlayer.name; }

}  // namespace

void InstallFishingCareerHooks() {
    // The boat keeps to 91.44 m of the current hole (Holes) or the start
    // point while its tournament's boat stands at a hole. Outside a
    // tournament there is no record whose flag could hold it, whatever a
    // finished one left behind.
    fishing::BoatHooks& boat = fishing::gBoatHooks;
    boat.TournamentGame = [] { return gTournament.Running(); };
    boat.TournamentBoundary = [] { return gTournament.Running() && gTournament.atHole != 0; };
    boat.HolesFormat = [] { return gTournamentSettings.format == kFormatHoles; };
    boat.CurrentHole = [] { return static_cast<i32>(gTournament.currentHole); };

    fishing::FightHooks& fight = fishing::gFightHooks;
    fight.TournamentSpecies = [] { return gTournamentSettings.species; };
    fight.TournamentMinWeight = [] { return static_cast<i32>(gTournament.minimumWeight); };
    fight.PlayerName = PlayerName;

    fishing::FishHooks& fish = fishing::gFishHooks;
    fish.Experience = ExperienceFor;
    fish.PlayerName = PlayerName;
}

}  // namespace career
