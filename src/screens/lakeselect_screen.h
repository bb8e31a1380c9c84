// The lake-select screen and the lake conditions screen as interfaces: the
// screens' handlers and initialisers over the models of lakeselect.h,
// lakepopouts.h and lakeconditions.h, and what they call of the screens,
// careers and network code built on them.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"
#include "screens/lakepopouts.h"
#include "screens/lakeselect.h"
#include "world/lakedata.h"

class GenericMessages;
const GenericMessages& GameGenericMessages();

// What the two screens call of other screens and of higher layers, filled by
// the program's wiring; an entry called before that reports itself by name.
struct LakeScreenHooks {
    // The tournament options screen (context 3000 or 4000).
    void (*OpenTournamentOptions)(i32 context) = KV_HOOK_REQUIRED(LakeScreenHooks, OpenTournamentOptions);
    // Marks the local player ready for the network game.
    void (*MarkPlayerReady)() = KV_HOOK_REQUIRED(LakeScreenHooks, MarkPlayerReady);
    // The player's nine skill values (0..100 each).
    void (*SetPlayerSkillValues)(const i32* values) = KV_HOOK_REQUIRED(LakeScreenHooks, SetPlayerSkillValues);
    // The tournament set-up from a conditions record, and the rules screen.
    void (*SetupTournament)(i32 value, const LakeConditions& record) = KV_HOOK_REQUIRED(LakeScreenHooks,
                                                                                        SetupTournament);
    void (*ShowTournamentRules)() = KV_HOOK_REQUIRED(LakeScreenHooks, ShowTournamentRules);
    // Sets the game's tournament species index (0..6; every layer reads it
    // in gSession.tournamentSettings).
    void (*SetTournamentSpecies)(i32 group) = KV_HOOK_REQUIRED(LakeScreenHooks, SetTournamentSpecies);
    // Sends the conditions to every player of a network game (message 1014).
    void (*BroadcastLakeConditions)(const LakeConditions& record) = KV_HOOK_REQUIRED(LakeScreenHooks,
                                                                                     BroadcastLakeConditions);
    // The weigh-in time of a Holes tournament's final day (its deadline);
    // false when the tournament has none.
    bool (*FinalDayWeighIn)(i32* hour, i32* minute) = KV_HOOK_REQUIRED(LakeScreenHooks, FinalDayWeighIn);
};
extern LakeScreenHooks gLakeScreenHooks;

namespace lakeselect {

inline constexpr u32 kLakeList = 25823, kSecondList = 25816, kSpeciesList = 25817;

// Opens the lake-select screen for a context (2000 trip, 3000 network game,
// 4000 tournament or career; others decide only the Back button); its
// questions, and the conditions screen's after it, are asked in a box of the messages.
void OpenLakeSelect(i32 context);
void OpenLakeSelect(i32 context, const GenericMessages& messages);
// The screen's commands (control id, argument: the list row for a list).
u32 LakeSelectHandler(u32 id, u32 arg);

// The screen's state, for the pop-outs and tests.
struct ScreenState {
    i32 context = 0;
    i32 selectedLake = 0;
    u32 skillButton = kSkillEasy;
    Drawer drawer;
    SkillSettings skills;
    i32 speciesGroup = 0;  // the chosen tournament group
    bool setUp = false;
    const GenericMessages* messages = &GameGenericMessages();
};
ScreenState& LakeSelectState();
// The program menu's skill level reaching the screen: the skill radio's
// choice (levels 0..2; others change nothing) and the sliders' preset (the
// knobs re-placed and redrawn while the screen is up).
void SelectSkillButton(i32 level);
void ApplySkillPreset(i32 level);
// Back to the state at program start (tests).
void ResetLakeSelectForTesting();

}  // namespace lakeselect

namespace lakeconditions {

inline constexpr u32 kBack = 26202, kStart = 26220, kSummary = 26221;
inline constexpr u32 kTextBase = 25200;

void OpenLakeConditions(i32 context);
void OpenLakeConditions(i32 context, const GenericMessages& messages);
// The screen opened again as it was last opened (its context and messages):
// the way back to it from a screen opened over it.
void ReopenLakeConditions();
u32 LakeConditionsHandler(u32 id, u32 arg);
// The screen's texts as loaded at kTextBase (empty groups when not loaded).
struct Texts;
const Texts& ScreenTexts();
// The selector values of the open screen.
struct Values;
Values& ScreenValues();
// Marks the next selector command as made with the right button.
void SetCycleBackwards(bool backwards);

}  // namespace lakeconditions
