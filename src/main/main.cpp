// The game executable: takes the host's options, the game directory and the
// test timeline from the command line, then hands over to the library's entry
// point with the game's start-up installed as the program's main function.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/prefs.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/app.h"
#include "career/careerhooks_install.h"
#include "career/fishinghooks_install.h"
#include "career/tacklebox_records.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/waypointhooks_install.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/shape.h"
#include "gfx/restypes.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "media/controllerhooks_install.h"
#include "media/movie.h"
#include "media/soundhooks_install.h"
#include "net/fishinghooks_install.h"
#include "net/nethooks_install.h"
#include "screens/conditionspopup_screen.h"
#include "screens/frontend.h"
#include "screens/frontend_wiring.h"
#include "career/frontwiring_install.h"
#include "net/screenwiring_install.h"
#include "net/mpscreens_install.h"
#include "net/navboats_install.h"
#include "net/timednotice_install.h"
#include "screens/messagebox.h"
#include "screens/livewell.h"
#include "screens/simpanel_install.h"
#include "screens/fishingdialogs_install.h"
#include "career/savedgame.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_start.h"
#include "platform/win/compose.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/win_layer.h"
#include "world/kovracamera.h"
#include "world/lakedata.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "world/walls.h"

namespace {

constexpr char kUsage[] =
    "usage: kovra3d [--headless] [--script FILE] [GAME_DIR] [game options]\n"
    "  GAME_DIR        the game directory (default: $KOVRA3D_DIR, else the executable's folder)\n"
    "  --headless      run without a window (virtual clock, pictures kept in memory)\n"
    "  --script FILE   headless: timed input, one event a line: \"<ms> key <vk>\" presses and\n"
    "                  releases a key (a number, a letter A-Z, or PRINTSCREEN, ESCAPE, RETURN,\n"
    "                  ALT, DOWN), \"<ms> click X Y\" presses the left mouse button at that screen\n"
    "                  point and releases it 100 ms later (\"down X Y\" and \"up X Y\" press and\n"
    "                  release it alone, to hold it down), \"<ms> shot PATH\" writes the window as\n"
    "                  shown (menus included) to a BMP file, \"<ms> quit\" asks the game to quit;\n"
    "                  '#' starts a comment\n"
    "  KOVRA3D_DISC    a folder that is the data disc (else a mounted CD or DVD is)\n"
    "  --help          this text\n";

// Timed input for the headless host, read from a text file.
class TimelineScript final : public win::host::HeadlessHost::InputScript {
public:
    enum class Kind { Key, Quit, Shot, MouseDown, MouseUp };
    struct Event {
        std::uint32_t time;
        Kind kind;
        win::UINT vk;
        int x = 0;
        int y = 0;
        std::string path;  // Shot: the host path written
    };
    explicit TimelineScript(std::vector<Event> events) : events_(std::move(events)) {}
    std::optional<std::uint32_t> NextDue() override {
        if (next_ >= events_.size()) return std::nullopt;
        return events_[next_].time;
    }
    bool Deliver(std::uint32_t now) override {
        bool any = false;
        while (next_ < events_.size() && static_cast<std::int32_t>(now - events_[next_].time) >= 0) {
            const Event& e = events_[next_++];
            switch (e.kind) {
                case Kind::Quit: win::PostQuitMessage(0); break;
                case Kind::Shot:
                    if (!win::layer::SaveScreenshot(e.path))
                        std::fprintf(stderr, "kovra3d: cannot write %s\n", e.path.c_str());
                    break;
                case Kind::Key:
                    win::layer::InjectKey(e.vk, true);
                    win::layer::InjectKey(e.vk, false);
                    break;
                case Kind::MouseDown:
                case Kind::MouseUp:
                    win::layer::InjectMouseButton(win::layer::MouseButton::Left, e.kind == Kind::MouseDown, e.x, e.y);
                    break;
            }
            any = true;
        }
        return any;
    }

private:
    std::vector<Event> events_;
    std::size_t next_ = 0;
};

bool KeyCode(const std::string& name, win::UINT* vk) {
    struct Named {
        const char* name;
        win::UINT vk;
    };
    static constexpr Named kNames[] = {{"PRINTSCREEN", win::VK_SNAPSHOT}, {"ESCAPE", win::VK_ESCAPE},
                                       {"RETURN", win::VK_RETURN}, {"ALT", win::VK_MENU},
                                       {"DOWN", win::VK_DOWN}};
    for (const Named& n : kNames)
        if (name == n.name) return *vk = n.vk, true;
    // A letter is its own key code (a digit stays a number).
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return *vk = static_cast<win::UINT>(name[0]), true;
    char* end = nullptr;
    const unsigned long value = std::strtoul(name.c_str(), &end, 0);
    if (name.empty() || *end != '\0' || value == 0 || value > 255) return false;
    *vk = static_cast<win::UINT>(value);
    return true;
}

bool ReadTimeline(const char* path, std::vector<TimelineScript::Event>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) return *error = std::string("cannot read ") + path, false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        long long time = -1;
        std::string what, key;
        if (!(words >> time)) {
            if (words.eof() && line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return *error = std::string(path) + ":" + std::to_string(number) + ": no time", false;
        }
        words >> what;
        using Kind = TimelineScript::Kind;
        const auto at = static_cast<std::uint32_t>(time);
        TimelineScript::Event event{};
        event.time = at;
        event.kind = what == "quit" ? Kind::Quit : Kind::Key;
        bool valid = time >= 0;
        if (what == "shot") {
            event.kind = Kind::Shot;
            valid = valid && static_cast<bool>(words >> event.path);
        } else if (what == "click" || what == "down" || what == "up") {
            event.kind = what == "up" ? Kind::MouseUp : Kind::MouseDown;
            valid = valid && (words >> event.x >> event.y) && event.x >= 0 && event.y >= 0;
        } else if (what != "quit") {
            valid = valid && what == "key" && (words >> key) && KeyCode(key, &event.vk);
        }
        if (!valid) return *error = std::string(path) + ":" + std::to_string(number) + ": not an event", false;
        out->push_back(event);
        if (what == "click") {
            event.kind = Kind::MouseUp;
            event.time = at + 100;
            out->push_back(event);
        }
    }
    // A click's release may come after later lines' events.
    std::stable_sort(out->begin(), out->end(),
                     [](const TimelineScript::Event& a, const TimelineScript::Event& b) { return a.time < b.time; });
    return true;
}

// The engine's classes and resource types register themselves from their
// own modules: naming an object of each module links it in.
void LinkEngineModules() {
    static const void* volatile kModules[] = {&VX::resourceTypeQVX, &resourceTypeBMP, &resourceTypePPL,
                                              &VX::gCollectMeshBoxes};
    (void)kModules;
}

void ExecuteFromLibrary(win::WPARAM wParam) { ExecuteCommand(static_cast<u32>(wParam)); }
void StopMoviesFromLibrary() { gMediaHooks.StopMovies(); }

}  // namespace

int main(int argc, char** argv) {
    const win::host::HostOptions hostOptions = win::host::TakeHostOptions(&argc, argv);
    std::string gameDir, scriptPath, gameArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--script") {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                return 64;
            }
            scriptPath = argv[++i];
        } else if (arg[0] != '-' && gameDir.empty()) {
            gameDir = arg;
        } else {
            gameArgs += (gameArgs.empty() ? "" : " ") + arg;  // the game's own options ("-a")
        }
    }

    std::vector<TimelineScript::Event> timeline;
    if (!scriptPath.empty()) {
        std::string error;
        if (!ReadTimeline(scriptPath.c_str(), &timeline, &error)) {
            std::fprintf(stderr, "kovra3d: %s\n", error.c_str());
            return 64;
        }
    }

    // The program lives in the game directory: its settings and data are
    // found beside "itself" there.
    if (!gameDir.empty()) win::layer::SetGameDirectory(gameDir);
    const std::string& home = win::layer::GameDirectory();
    std::string self = argv[0];
    if (const auto slash = self.rfind('/'); slash != std::string::npos) self.erase(0, slash + 1);
    win::layer::SetModuleFileName(home + "/" + self);
    // The data disc: the folder KOVRA3D_DISC names, or a mounted medium.
    win::layer::MapDataDiscs();

    const std::string hostName = win::host::StartHost(hostOptions);
    std::unique_ptr<TimelineScript> script;
    if (!timeline.empty()) {
        if (hostName == "headless") {
            script = std::make_unique<TimelineScript>(std::move(timeline));
            win::host::Headless().SetInputScript(script.get());
        } else {
            std::fputs("kovra3d: --script is for the headless host; ignored\n", stderr);
        }
    }

    LinkEngineModules();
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
    // The front end, lake screens, lake map and navigation screen reach each other.
    InstallFrontEndWiring();
    // ... and the career screens, the player record and the tournament.
    career::InstallFrontWiring();
    // ... and the network game.
    net::InstallScreenWiring();
    net::InstallMultiplayerScreens();
    // The game's timed text lines go to the "Messages" window.
    net::InstallTimedNotices();
    // The navigation screen and lake photo map open for real, over the stand-ins.
    career::InstallNavigationScreens();
    net::InstallNavigationBoats();

    const int code = WinMain(win::GetModuleHandleA(nullptr), nullptr, gameArgs.c_str(), win::SW_SHOWNORMAL);
    win::host::Headless().SetInputScript(nullptr);
    win::host::StopHost();
    return code;
}
