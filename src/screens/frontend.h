// The front end around the game: the publisher's splash with the intro
// movie, the title, the main menu with its idle watcher that starts the
// automatic tour, the single-player menu and its three confirmation dialogs,
// and the pause dialog.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"
#include "app/gamehooks.h"
#include "screens/movieplayer.h"

class GenericMessages;
const GenericMessages& GameGenericMessages();

// ---- control ids ---------------------------------------------------------------------------
inline constexpr u32 kSplashAnimId = 10061;
inline constexpr u32 kTitleId = 10501;
inline constexpr u32 kMainSinglePlayerId = 10001;
inline constexpr u32 kMainMultiPlayerId = 10002;
inline constexpr u32 kMainHelpId = 10003;
inline constexpr u32 kMainWebPageId = 10004;
inline constexpr u32 kMainTourId = 10005;
inline constexpr u32 kMainQuitId = 10006;
inline constexpr u32 kMainIdleId = 10007;
inline constexpr u32 kSingleCareerId = 11003;
inline constexpr u32 kSingleHallOfFameId = 11004;
inline constexpr u32 kSingleBackId = 11005;
inline constexpr u32 kSingleFishingId = 11007;
inline constexpr u32 kSingleTournamentId = 11008;
inline constexpr u32 kCareerNewId = 20001, kCareerLoadId = 20002, kCareerCancelId = 20003;
inline constexpr u32 kFishingQuickId = 17001, kFishingLakeId = 17002, kFishingLoadId = 17003,
                     kFishingCancelId = 17004;
inline constexpr u32 kTournamentNewId = 19001, kTournamentLoadId = 19002, kTournamentCancelId = 19003;
inline constexpr u32 kPauseId = 23050;
// A confirmation button ends its dialog with one of these plus its id.
inline constexpr u32 kConfirmNew = 0x01000000;
inline constexpr u32 kConfirmOther = 0x10000000;
// The main menu waits this long without the mouse moving before the tour.
inline constexpr u32 kIdleTourMs = 30000;
// The title stays this long unless the player acts.
inline constexpr u32 kTitleMs = 5000;
// The intro movie.
inline constexpr char kIntroMovie[] = "Avis\\GS3DIntro.avi";
// Help files live beside this one.
inline constexpr char kHelpFile[] = "Kovra3D.hlp";
inline constexpr char kWebPage[] = "http://www.quorvel.example/kovra3d";
// The message group shown when the web page cannot be opened.
inline constexpr i32 kWebPageFailedGroup = 35;
// The message group shown when the help viewer cannot be started.
inline constexpr i32 kHelpFailedGroup = 37;

// ---- what the front end calls of screens and layers still to come ---------------------------
// Every entry defaults to nothing (or 0); the integrator installs the real ones.
struct FrontEndHooks {
    // The career options screen.
    void (*ShowCareerOptions)() = KV_HOOK_REQUIRED(FrontEndHooks, ShowCareerOptions);
    // Clears the unsaved-waypoints flag.
    void (*ClearUnsavedWaypoints)() = KV_HOOK_REQUIRED(FrontEndHooks, ClearUnsavedWaypoints);
    // The game being played was left (the main menu opened): nothing of it
    // is offered for saving any more.
    void (*GameLeft)() = KV_HOOK_REQUIRED(FrontEndHooks, GameLeft);
    // The open-game screen for the start-screen mode (1002..1004): non-zero
    // when a game was loaded. Default: the career layer's screen, nothing loaded.
    i32 (*ShowOpenGame)(i32 mode);
};
extern FrontEndHooks gFrontEndHooks;

// ---- screens -----------------------------------------------------------------------------------
// The publisher splash, its intro movie played on the player, which the front
// end's screens then play theirs on (the tour's).
void OpenPalmekScreen();
void OpenPalmekScreen(const MoviePlayer& movies);
void OpenTitleScreen();
void OpenMainMenu();
void OpenSinglePlayer();
// The confirmation dialogs: each runs its dialog and carries the choice out;
// Escape runs nothing. The cancelled bytes are left for the caller.
void RunStartCareer();
// The quick start of a trip, as the fishing dialog runs it: the lake-view
// pop-up, then fishing on the default lake. The base class is the game's own;
// a test hands its own to RunStartFishing.
class QuickStart {
public:
    virtual ~QuickStart() = default;
    virtual void OpenVirtualLake() const;
    virtual void StartDefaultLake() const;
    // The dialog's other choice: the lake select screen in the context.
    virtual void OpenLakeSelect(i32 context) const;
};
const QuickStart& GameQuickStart();
void RunStartFishing(i32 context, const QuickStart& quickStart = GameQuickStart());
void RunStartTournament();
u8 StartCareerCancelled();
u8 StartFishingCancelled();
u8 StartTournamentCancelled();
// The modal pause dialog (the world clock stops while it is up).
void OpenGamePaused();
// The pause command: the pause dialog, outside network games only (a
// network game runs on).
void PauseGame();
// Opens the help file at the topic, its folder current meanwhile.
// A viewer that does not come up is told in a box of the messages.
void ShowHelpTopic(i32 context);
void ShowHelpTopic(i32 context, const GenericMessages& messages);
// Opens the product's web page; false (with the message group 35) when it cannot.
bool OpenWebPage(const GenericMessages& messages = GameGenericMessages());
// 0 unknown, 1 Win32s, 2 Windows 95, 3 NT, 4 Windows 98 or later of the 9x
// family, from GetVersionEx's platform and version numbers.
i32 WindowsVersionKind(u32 platform, u32 major, u32 minor);
i32 GetWindowsVersionKind();

// Sets the game type the screens choose (gSession.chosenMode: 0 none or free
// fishing, 1 tournament, 2 career) from elsewhere (a saved game read back,
// the fishing loop).
void SetFrontEndGameType(i32 type);

// The pole settings, the angler's cast type and the lure settings, reloaded
// when the main menu opens.
void ReloadTackle();
// Stops (false) or restarts (true) the current lake's world clock.
void SetWorldClockRunning(bool running);
// The front end's state and the kind of game chosen back to those at program
// start (tests; its hook table is left to the test that changed it).
void ResetFrontEndForTesting();
