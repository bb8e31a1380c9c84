// The program's wiring: the order in which the layers' answers go into the
// hook tables, and the driver modules and resources the program registers.
#include "wiring/wiregame.h"

#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/menuhooks_install.h"
#include "app/prefs.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/app.h"
#include "base/hooktable.h"
#include "career/careerhooks_install.h"
#include "career/careerscreens.h"
#include "career/fishinghooks_install.h"
#include "career/frontwiring_install.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/tacklebox_records.h"
#include "career/waypointhooks_install.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/enginehooks.h"
#include "engine3d/normaltable.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "gfx/restypes.h"
#include "media/controllerhooks_install.h"
#include "media/movie.h"
#include "media/soundhooks_install.h"
#include "net/fishinghooks_install.h"
#include "net/mpscreens_install.h"
#include "net/navboats_install.h"
#include "net/nethooks_install.h"
#include "net/screenwiring_install.h"
#include "net/timednotice_install.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "screens/conditionspopup_screen.h"
#include "screens/fishingdialogs_install.h"
#include "screens/frontend.h"
#include "screens/frontend_install.h"
#include "screens/messagebox.h"
#include "screens/simpanel_install.h"
#include "world/kovracamera.h"
#include "world/lakedata.h"
#include "world/view3d.h"
#include "world/worldhooks_install.h"

namespace wiring {

namespace {

// The engine's classes and resource types register themselves from their
// own modules: naming an object of each module links it in.
void LinkEngineModules() {
    static const void* volatile kModules[] = {&VX::resourceTypeQVX, &resourceTypeBMP, &resourceTypePPL,
                                              &VX::gCollectMeshBoxes};
    (void)kModules;
}

void ExecuteFromLibrary(win::WPARAM wParam) { ExecuteCommand(static_cast<u32>(wParam)); }
void StopMoviesFromLibrary() { GSAvi::StopAll(); }

// The library's calls into the game: its main, shutdown, fatal error box,
// commands and movies.
void InstallLibraryGameHooks() {
    GSGameHooks hooks;
    hooks.gameMain = GameMain;
    hooks.shutdownGame = ShutdownGame;
    hooks.fatalErrorBox = FatalErrorBox;
    hooks.executeCommand = ExecuteFromLibrary;
    hooks.stopAllMovies = StopMoviesFromLibrary;
    SetGameHooks(hooks);
}

bool gWired = false;

std::vector<WiringStep>& Steps() {
    static std::vector<WiringStep> steps;
    return steps;
}

// Runs one step of the wiring and records the entries it wrote.
template <class F>
void Step(const char* name, F&& install) {
    const std::vector<std::vector<unsigned char>> before = hooktable::Snapshot();
    install();
    Steps().push_back({name, hooktable::ChangedSince(before)});
}

#define KV_WIRE_STEP(...) Step(#__VA_ARGS__, [] { __VA_ARGS__; })

}  // namespace

const std::vector<WiringStep>& WiringSteps() { return Steps(); }

namespace {

// The tables as the wiring left them.
std::vector<std::vector<unsigned char>>& Wired() {
    static std::vector<std::vector<unsigned char>> wired;
    return wired;
}

}  // namespace

std::vector<std::string> WrittenSinceWiring() {
    if (!gWired) return {};
    return hooktable::ChangedSince(Wired());
}

// The order is the program's start-up order. Each step is recorded with the
// entries it wrote: every entry is written by one step only, and nothing
// writes a table once the wiring is done (the wiring tests check both).
bool WireGame() {
    if (gWired) return false;
    gWired = true;
    KV_WIRE_STEP(LinkEngineModules());
    // The engine answers the graphics layer's scene, lighting and mesh calls
    // (before any device is chosen).
    KV_WIRE_STEP(InstallEngineHooks(VX::kNormalTable));
    // The lake world answers the shell's calls into the 3D view and the lake record.
    KV_WIRE_STEP(InstallLakeDataHooks());
    // Old lake records take their species weights from the species table.
    KV_WIRE_STEP(fishing::InstallLakeSpeciesLookup());
    // The rod answers the shell's reel-speed and line-test commands.
    KV_WIRE_STEP(fishing::InstallPoleHooks());
    // The angler answers the shell's view, gender and cast-type calls and the camera's angler queries.
    KV_WIRE_STEP(fishing::InstallCasterHooks());
    // The boat is made and placed with the lake, and the camera and collision ask about it.
    KV_WIRE_STEP(fishing::InstallBoatHooks());
    // The lure catalogue's commands build the lure; collision and the camera read it.
    KV_WIRE_STEP(fishing::InstallLureHooks());
    KV_WIRE_STEP(world::InstallView3DHooks());
    KV_WIRE_STEP(world::InstallCameraHooks());
    // The view is seen through the game camera.
    KV_WIRE_STEP(world::SetViewCameraMaker(world::GameCameraMaker()));
    // The current lake's answers: the view and the shell ask the lake while
    // one is loaded and get their defaults otherwise.
    KV_WIRE_STEP(world::InstallLakeAnswers());
    // The fish population is made with the lake and forgets cover the scenery frees.
    KV_WIRE_STEP(fishing::InstallFishManagerHooks());
    // The fishing loop answers the shell's start and stop of fishing and the view's loop query.
    KV_WIRE_STEP(fishing::InstallFishingLoopHooks());
    // The library's sound calls and the shell's media hooks reach the sound devices.
    KV_WIRE_STEP(InstallSoundHooks());
    // The player record answers the commands' skill and gender calls and
    // loads its waypoints when a lake is entered.
    KV_WIRE_STEP(career::InstallPlayerHooks());
    // The saved game and the circuit reach the angler's and the tournament's records.
    KV_WIRE_STEP(career::InstallCareerHooks());
    KV_WIRE_STEP(career::InstallFishingCareerHooks());
    // The tackle box follows the lure, rod and cast chosen elsewhere and keeps its pages' records.
    KV_WIRE_STEP(career::InstallTackleBoxHooks());
    // The tournament and career screens answer the shell's screen calls.
    KV_WIRE_STEP(career::InstallCareerScreenHooks());
    // The waypoint dialogs reach the player's waypoint list and file.
    KV_WIRE_STEP(career::InstallWaypointHooks());
    // The lake photo map reaches the waypoint list and the weigh-in.
    KV_WIRE_STEP(career::InstallNavigationHooks());
    // The menu pop-ups' hooks, made afresh: before the controller adds its
    // cursor step to them.
    KV_WIRE_STEP(InstallMenuGameHooks());
    // The joystick controller and force feedback answer the shell's controller hooks.
    KV_WIRE_STEP(InstallControllerHooks());
    KV_WIRE_STEP(InstallMovieHooks());
    // Questions and notices go through the generic message box.
    KV_WIRE_STEP(InstallGenericMessageHooks());
    // The clock and conditions pop-ups, the lake view and the weigh-in offer.
    KV_WIRE_STEP(InstallLakeScreenHooks());
    // The control panel, live well, fish-caught rules and pro tips answer the
    // fishing layer.
    KV_WIRE_STEP(screens::InstallSimPanelHooks());
    KV_WIRE_STEP(screens::InstallFishingLoopAnswers());
    // The network session: the lake list, the lake screens, the tournament.
    KV_WIRE_STEP(net::InstallNetHooks());
    KV_WIRE_STEP(net::InstallFishingNetHooks());
    // The machine's DirectDraw driver, through which the 2D screens and the
    // software device present (OpenGL registers itself).
    KV_WIRE_STEP(win::layer::RegisterDirectDrawModule());
    // The Direct3D and Glide stand-ins stand for a 3D card of the machine.
    KV_WIRE_STEP(win::layer::ApplyPresentCards());
    // The sound card, which the sound devices load as "DSOUND.DLL".
    KV_WIRE_STEP(win::layer::RegisterDirectSoundModule());
    KV_WIRE_STEP(RegisterProgramResources());
    // The shell asks whether a screen's controls are up (the menu's lake
    // items, the boat's bounds) of the registered controls.
    KV_WIRE_STEP(InstallControlLookup());
    KV_WIRE_STEP(InstallLibraryGameHooks());
    // The front end: splash, intro, title, main menu, tour, credits and the other front-end screens.
    KV_WIRE_STEP(InstallFrontEndHooks());
    // The front end and the lake screens reach each other.
    KV_WIRE_STEP(InstallFrontEndWiring());
    // ... and the career screens, the player record and the tournament.
    KV_WIRE_STEP(career::InstallFrontWiring());
    // ... and the network game. After the career screens and the network
    // session: its game mode and its lake-screen broadcasts replace theirs.
    KV_WIRE_STEP(net::InstallScreenWiring());
    KV_WIRE_STEP(net::InstallMultiplayerScreens());
    // The game's timed text lines go to the "Messages" window.
    KV_WIRE_STEP(net::InstallTimedNotices());
    // The navigation screen and lake photo map: opened from the shell, back
    // to fishing (the boat's motor restored) and to each other.
    KV_WIRE_STEP(career::InstallNavigationScreens());
    KV_WIRE_STEP(net::InstallNavigationBoats());
    Wired() = hooktable::Snapshot();
    return true;
}

}  // namespace wiring
