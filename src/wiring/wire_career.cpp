// The career's tables: who answers the career screens' flow, the saved game,
// the tournament and the save screens.
#include "wiring/wiregame.h"

#include "screens/livewell.h"
#include "career/careerhooks_install.h"
#include "career/careerscreen_flow.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "net/mpscreens_install.h"
#include "net/nethooks_install.h"
#include "net/screenwiring_install.h"
#include "net/timednotice_install.h"

namespace wiring {

// Fills the hook tables through which the career code reaches the live well, tackle choices, fish
// population, network play and save screens. Each line only stores a function; the work happens
// when career code later calls the entry. The saved-game table holds matching save and load
// entries, and its answers come from several layers, so saving and loading a game passes control
// through each of them in turn. The tables must be filled before a game is saved or loaded or a
// tournament entry is called.
void WireCareer() {
    career::gSavedGameHooks.SaveLiveWell = screens::SaveLiveWell;
    career::gSavedGameHooks.LoadLiveWell = screens::LoadLiveWell;
    career::gCareerScreenHooks.MarkPlayerReady = net::career_screen_hooks::MarkPlayerReady;

    // Save and load answers are set in pairs. Replacing only one half of a pair would leave the
    // loader facing data written by code it was not paired with.
    career::gSavedGameHooks.SaveCastType = SaveCastType;
    career::gSavedGameHooks.LoadCastType = LoadCastType;
    career::gSavedGameHooks.SaveRodSelection = SaveRodSelection;
    career::gSavedGameHooks.LoadRodSelection = LoadRodSelection;
    career::gSavedGameHooks.SaveFishPopulation = career::saved_game_hooks::SaveFishPopulation;
    career::gSavedGameHooks.LoadFishPopulation = career::saved_game_hooks::LoadFishPopulation;
    career::gSavedGameHooks.SaveTournament = career::saved_game_hooks::SaveTournament;
    career::gSavedGameHooks.LoadTournament = career::saved_game_hooks::LoadTournament;
    // SetGameKind runs SetFrontEndGameType; the names differ, and this line is the link between
    // them.
    career::gSavedGameHooks.SetGameKind = SetFrontEndGameType;

    career::gTournamentHooks.ShowNotice = net::tournament_hooks::ShowNotice;
    // NetPlayers and QueryLiveWell are bound to net's own functions, the rest of this table to
    // net::tournament_hooks.
    career::gTournamentHooks.NetPlayers = net::TournamentNetPlayers;
    career::gTournamentHooks.LocalNetId = net::tournament_hooks::LocalNetId;
    career::gTournamentHooks.BroadcastStandings = net::tournament_hooks::BroadcastStandings;
    career::gTournamentHooks.SendHoleSignal = net::tournament_hooks::SendHoleSignal;
    career::gTournamentHooks.QueryLiveWell = net::RemoteLiveWell;
    career::gTournamentHooks.UploadOwnScore = net::tournament_hooks::UploadOwnScore;

    career::gSaveScreenHooks.NamePlayer = net::save_screen_hooks::NamePlayer;
}

}  // namespace wiring
