#include "career/careerhooks_install.h"

#include "career/circuit.h"
#include "career/savedgame.h"
#include "career/tournament.h"
#include "fishing/caster.h"

namespace career {

void InstallCareerHooks() {
    gSavedGameHooks.SaveCaster = [](StreamIO* stream) { return fishing::Caster::Save(stream); };
    gSavedGameHooks.LoadCaster = [](StreamIO* stream) { return fishing::Caster::Load(stream); };
    gSavedGameHooks.SaveTournament = [](StreamIO* stream) { return gTournament.Save(stream); };
    gSavedGameHooks.LoadTournament = [](StreamIO* stream) { return gTournament.Load(stream); };

    gCircuitHooks.ClearTournament = [] { gTournament = Tournament{}; };
    gCircuitHooks.SetupTournament = [](i32 femaleCount) { gTournament.Setup(femaleCount); };
    gCircuitHooks.StartTournamentEvent = [] { gTournament.StartNextEvent(); };
    // The event becomes the tournament's: its date and title (the lake's
    // name), format and species group, three days from the first, a full
    // field.
    gCircuitHooks.ApplyEventToTournament = [](const CircuitEvent& event) {
        for (int i = 0; i < 5; ++i) gTournament.eventDate[i] = event.date[i];
        const i32 format = static_cast<i32>(event.format);
        const i32 group = static_cast<i32>(event.speciesGroup);
        if (format != gTournamentSettings.format || group != gTournamentSettings.species)
            gTournamentSettingsChanged = true;
        gTournament.title = event.lakeName;  // the circuit's own record, which outlives the event
        gTournamentSettings.format = format;
        gTournamentSettings.species = group;
        gTournament.minimumWeight = MinimumWeightFor(group);
        gTournamentSettings.days = 3;
        gTournament.day = 1;
        gTournament.fieldCount = static_cast<i32>(kFieldSize);
    };
}

}  // namespace career
