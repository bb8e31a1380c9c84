// The hook tables of the subsystems above the shell. Every entry starts as a
// default that reports itself when called; the program's wiring fills them.
#include "app/gamehooks.h"

#include "base/hooktable.h"

AppWorldHooks gWorldHooks;
KV_HOOK_TABLE(AppWorldHooks, gWorldHooks, Begin3DFrame, End3DFrame, ApplyPaletteToView, ApplyLakePalette, Setup3DView,
              DrawInterfaceOn3DView, SetGameCursor, LakeDataIntegrity, ClearLakeData, LakeName, SceneLoopCurrent,
              StartFrameClock, LoadDetailOptions, SaveDetailOptions, GameCameraExists);
AppFishingHooks gFishingHooks;
KV_HOOK_TABLE(AppFishingHooks, gFishingHooks, CasterActionState, CastMarkerExists, PlaceCursorOnMarker, CasterExists,
              CasterGender, CasterCastType, GetCameraView, CreateCaster, SetCastType, SelectReelSpeed,
              OnLineTestCommand, StartFishing, StartFishingDefaultLake, StopFishing);
AppMediaHooks gMediaHooks;
KV_HOOK_TABLE(AppMediaHooks, gMediaHooks, StopMovies, ReloadLakeSounds);
AppScreenHooks gScreenHooks;
KV_HOOK_TABLE(AppScreenHooks, gScreenHooks, SimPanelUpdate, ShowGenericMessage, ShowGenericMessageText,
              LayoutControlPanel, ControlPanelHeight, LoadGenericResources, OpenPalmekScreen, OpenMainMenu,
              ControlExists, ControlPanelLoaded, ControlPanelInterface, BuildGenericMessageInterface, GenericPalette,
              ShowHelpTopic, SimPanelShowMode, SimPanelSetShowMode, ToggleControlPanel, OpenCredits, OpenNavScreen,
              CloseNavMap, FreeTopoPicture, OpenTopoPhoto, PauseGame, OpenVirtualLake, OpenDetailLevels,
              OpenPreview, PlayProTip, PlayLessonMovie, SelectBoatMotor, SelectLure, SelectSkillLevel,
              ApplySkillPreset, ToggleGameClock, ToggleLakeConditionsPopup, ToggleLiveWell, ToggleSimDepthSounder,
              ToggleTackleBox);
AppCareerHooks gCareerHooks;
KV_HOOK_TABLE(AppCareerHooks, gCareerHooks, ShowSaveGame, StoreTournamentDefaults, TournamentSettings, GameMode,
              TournamentDay, TournamentHole, CareerEventIndex, PlayerSkillLevel, CloseHallOfFame, PlayerGender,
              StandingsFinal, TournamentActive, MarkGameChanged, SetCurrentScreen, ShowOpenGameForMode,
              ShowOpenGame, ShowStandings, ShowCareerStandings, ShowHallOfFame, OpenPlayerInfoScreen,
              GoToWeighIn, ChooseTournamentOption, SetPlayerSkillLevel, ChooseGender, TournamentExists, ClearTournamentActive,
              MoveToHole);
AppNetHooks gAppNetHooks;
KV_HOOK_TABLE(AppNetHooks, gAppNetHooks, NetworkGameInProgress, NetworkGameStarted, IsGameHost, LeaveNetworkGame,
              PumpNetworkGame, UpdateMessagesWindow, NetworkScreenApplyChoice, OpenMultiPlayerScreen, OpenChat,
              SendPlayerProfile, ChatUpdateHover);
