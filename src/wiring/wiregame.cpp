// The program's wiring: the order in which the layers' answers go into the
// hook tables, and the driver modules and resources the program registers.
#include "wiring/wiregame.h"

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/menuhooks_install.h"
#include "app/prefs.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/app.h"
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
#include "screens/frontend_wiring.h"
#include "screens/livewell.h"
#include "screens/messagebox.h"
#include "screens/simpanel_install.h"
#include "world/kovracamera.h"
#include "world/lakedata.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "world/walls.h"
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
void StopMoviesFromLibrary() { gMediaHooks.StopMovies(); }

bool gWired = false;

}  // namespace

// The order is the program's start-up order. An install may replace entries
// an earlier one filled; where it does, its comment says so.
bool WireGame() {
    if (gWired) return false;
    gWired = true;
    LinkEngineModules();
    // The engine answers the graphics layer's scene, lighting and mesh calls
    // (before any device is chosen).
    InstallEngineHooks(VX::kNormalTable);
    // The lake world answers the shell's calls into the 3D view and the lake record.
    InstallLakeDataHooks();
    // Old lake records take their species weights from the species table.
    fishing::InstallLakeSpeciesLookup();
    // The rod answers the shell's reel-speed and line-test commands.
    fishing::InstallPoleHooks();
    // The angler answers the shell's view, gender and cast-type calls and the camera's angler queries.
    fishing::InstallCasterHooks();
    // The hooked fish answers the rod's fight questions.
    fishing::InstallFightHooks();
    // The boat is made and placed with the lake, and the camera and collision ask about it.
    fishing::InstallBoatHooks();
    // The lure catalogue's commands build the lure; collision and the camera read it.
    fishing::InstallLureHooks();
    // The lake's scenery: the manager made and freed with the lake, its cells
    // following the terrain's blocks and its update in every scene frame.
    world::InstallSceneryHooks();
    // The lake's walls: made, loaded, settled and drawn through the lake's hooks.
    world::InstallWallHooks();
    world::InstallView3DHooks();
    world::InstallCameraHooks();
    // The current lake's answers: the view, the terrain and the scene frame ask
    // the lake while one is loaded and get their defaults otherwise.
    world::InstallLakeAnswers();
    // The fish population is made with the lake and forgets cover the scenery frees.
    fishing::InstallFishManagerHooks();
    // The fishing loop answers the shell's start and stop of fishing and the view's loop query.
    fishing::InstallFishingLoopHooks();
    // The library's sound calls and the shell's media hooks reach the sound devices.
    InstallSoundHooks();
    // The player record answers the commands' skill and gender calls and
    // loads its waypoints when a lake is entered.
    career::InstallPlayerHooks();
    // The saved game and the circuit reach the angler's and the tournament's records.
    career::InstallCareerHooks();
    career::InstallFishingCareerHooks();
    // The tackle box follows the lure, rod and cast chosen elsewhere and keeps its pages' records.
    career::InstallTackleBoxHooks();
    // The tournament and career screens answer the shell's screen calls.
    career::InstallCareerScreenHooks();
    // The waypoint dialogs reach the player's waypoint list and file.
    career::InstallWaypointHooks();
    // The navigation screen and the lake photo map reach the shell, the
    // fishing loop, the waypoint list and the weigh-in.
    career::InstallNavigationHooks();
    // The menu pop-ups' hooks, made afresh: before the controller adds its
    // cursor step to them.
    InstallMenuGameHooks();
    // The joystick controller and force feedback answer the shell's controller hooks.
    InstallControllerHooks();
    InstallMovieHooks();
    // Questions and notices go through the generic message box.
    InstallGenericMessageHooks();
    // The clock and conditions pop-ups, the lake view and the weigh-in offer.
    InstallLakeScreenHooks();
    // The control panel, live well, fish-caught rules and pro tips answer the
    // fishing layer; the live well's record goes into saved games.
    screens::InstallSimPanelHooks();
    career::gSavedGameHooks.SaveLiveWell = screens::SaveLiveWell;
    career::gSavedGameHooks.LoadLiveWell = screens::LoadLiveWell;
    screens::InstallFishingLoopAnswers();
    // The network session: the lake list, the lake screens, the tournament.
    net::InstallNetHooks();
    net::InstallFishingNetHooks();
    // The machine's DirectDraw driver, through which the 2D screens and the
    // software device present (OpenGL registers itself).
    win::layer::RegisterDirectDrawModule();
    // The Direct3D and Glide stand-ins stand for a 3D card of the machine.
    win::layer::ApplyPresentCards();
    // The sound card, which the sound devices load as "DSOUND.DLL".
    win::layer::RegisterDirectSoundModule();
    RegisterProgramResources();
    // The shell asks whether a screen's controls are up (the menu's lake
    // items, the boat's bounds) of the registered controls.
    InstallControlLookup();
    GSGameHooks hooks;
    hooks.gameMain = GameMain;
    hooks.shutdownGame = ShutdownGame;
    hooks.fatalErrorBox = FatalErrorBox;
    hooks.executeCommand = ExecuteFromLibrary;
    hooks.stopAllMovies = StopMoviesFromLibrary;
    SetGameHooks(hooks);
    // The front end: splash, intro, title, main menu, tour, credits and the other front-end screens.
    InstallFrontEndHooks();
    // The front end, lake screens, lake map and navigation screen reach each
    // other. After the navigation hooks: its way back to fishing and to the
    // photo map replaces theirs.
    InstallFrontEndWiring();
    // ... and the career screens, the player record and the tournament.
    career::InstallFrontWiring();
    // ... and the network game. After the career screens and the network
    // session: its game mode and its lake-screen broadcasts replace theirs.
    net::InstallScreenWiring();
    net::InstallMultiplayerScreens();
    // The game's timed text lines go to the "Messages" window.
    net::InstallTimedNotices();
    // The navigation screen and lake photo map open for real, over the stand-ins.
    career::InstallNavigationScreens();
    net::InstallNavigationBoats();
    return true;
}

}  // namespace wiring
