// The hook tables of the subsystems above the shell. Every entry starts as a
// default that reports itself when called; the program's wiring fills them.
#include "app/gamehooks.h"

#include "base/hooktable.h"

AppWorldHooks gWorldHooks;
KV_HOOK_TABLE(AppWorldHooks, gWorldHooks, Begin3DFrame, End3DFrame, ApplyPaletteToView, ApplyLakePalette,
              Setup3DView, DrawInterfaceOn3DView, SetGameCursor, LakeDataIntegrity, ClearLakeData, LakeName,
              SceneLoopCurrent);
AppFishingHooks gFishingHooks;
KV_HOOK_TABLE(AppFishingHooks, gFishingHooks, CasterActionState, CastMarkerExists, PlaceCursorOnMarker, CasterExists,
              CasterGender, GetCameraView, CreateCaster);
AppMediaHooks gMediaHooks;
KV_HOOK_TABLE(AppMediaHooks, gMediaHooks, ReloadLakeSounds);
AppScreenHooks gScreenHooks;
KV_HOOK_TABLE(AppScreenHooks, gScreenHooks, SimPanelUpdate, ShowGenericMessage, ShowGenericMessageText,
              LayoutControlPanel, ControlPanelHeight, ControlPanelLoaded, ControlPanelInterface,
              BuildGenericMessageInterface, GenericPalette, ShowHelpTopic, SelectLure);
AppCareerHooks gCareerHooks;
KV_HOOK_TABLE(AppCareerHooks, gCareerHooks, ShowSaveGame, CareerEventIndex, CloseHallOfFame, PlayerGender,
              StandingsFinal, MarkGameChanged, SetCurrentScreen, ShowOpenGameForMode, ShowHallOfFame,
              OpenPlayerInfoScreen, SetPlayerSkillLevel);
AppNetHooks gAppNetHooks;
KV_HOOK_TABLE(AppNetHooks, gAppNetHooks, LeaveNetworkGame, PumpNetworkGame, UpdateMessagesWindow,
              OpenMultiPlayerScreen, ChatUpdateHover);
AppGameHooks gAppGameHooks;
KV_HOOK_TABLE(AppGameHooks, gAppGameHooks, LoadPreferences, SavePreferences);
