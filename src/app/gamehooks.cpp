// The hook tables of the subsystems above the shell. Every entry starts as a
// default that reports itself when called; the program's wiring fills them.
#include "app/gamehooks.h"

#include "base/hooktable.h"

// Defines the one global object of each hook struct, through which the shell calls upwards, as
// UpdateInterfaceFrame does for the network and the control panel. Each object is followed by a
// KV_HOOK_TABLE line that lists all entries of its struct in the order of declaration. An entry
// added to a struct in the header belongs in its list here too.
AppWorldHooks gAppWorldHooks;
KV_HOOK_TABLE(AppWorldHooks, gAppWorldHooks, Begin3DFrame, End3DFrame, ApplyPaletteToView, ApplyLakePalette,
              Setup3DView, DrawInterfaceOn3DView, SetGameCursor, LakeDataIntegrity, ClearLakeData, LakeName,
              SceneLoopCurrent);
AppFishingHooks gAppFishingHooks;
KV_HOOK_TABLE(AppFishingHooks, gAppFishingHooks, CasterActionState, CastMarkerExists, PlaceCursorOnMarker, CasterExists,
              CasterGender, GetCameraView, CreateCaster);
AppMediaHooks gAppMediaHooks;
KV_HOOK_TABLE(AppMediaHooks, gAppMediaHooks, ReloadLakeSounds);
// The two message-box entries start with an answer of 1, so before the wiring a caller sees the
// first button as chosen.
AppScreenHooks gAppScreenHooks;
KV_HOOK_TABLE(AppScreenHooks, gAppScreenHooks, SimPanelUpdate, ShowGenericMessage, ShowGenericMessageText,
              LayoutControlPanel, ControlPanelHeight, ControlPanelLoaded, ControlPanelInterface,
              BuildGenericMessageInterface, GenericPalette, ShowHelpTopic, SelectLure);
AppCareerHooks gAppCareerHooks;
KV_HOOK_TABLE(AppCareerHooks, gAppCareerHooks, ShowSaveGame, CareerEventIndex, CloseHallOfFame, PlayerGender,
              StandingsFinal, MarkGameChanged, SetCurrentScreen, ShowOpenGameForMode, ShowHallOfFame,
              OpenPlayerInfoScreen, SetPlayerSkillLevel);
AppNetHooks gAppNetHooks;
KV_HOOK_TABLE(AppNetHooks, gAppNetHooks, LeaveNetworkGame, PumpNetworkGame, UpdateMessagesWindow,
              OpenMultiPlayerScreen, ChatUpdateHover);
AppGameHooks gAppGameHooks;
KV_HOOK_TABLE(AppGameHooks, gAppGameHooks, LoadPreferences, SavePreferences);
