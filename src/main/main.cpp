// The game executable: takes the host's options, the game directory and a
// script from the command line, starts the host, plays the script on it
// (platform/script/timeline.h), wires the game's hook tables (WireGame) and
// hands over to the library's entry point.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "applib/app.h"
#include "base/hooktable.h"
#include "main/scripted_game.h"
#include "platform/host/host_start.h"
#include "platform/script/timeline.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "wiring/wiregame.h"

namespace {

// The usage text: the script's lines (win::script::kTimelineUsage) go
// between its start and its end.
constexpr char kUsageStart[] =
    "usage: kovra3d [--headless] [--script FILE] [GAME_DIR] [game options]\n"
    "  GAME_DIR        the game directory (default: $KOVRA3D_DIR, else the executable's folder)\n"
    "  --headless      run without a window (virtual clock, pictures kept in memory)\n";
constexpr char kUsageEnd[] =
    "  KOVRA3D_DISC    a folder that is the data disc (else a mounted CD or DVD is)\n"
    "  --help          this text\n"
    "exit codes: 0 a normal end (also on SIGTERM or SIGINT), 1 the game's data is missing or\n"
    "damaged, 2 no display could be set up, 3 a fatal error, 64 a bad command line or script\n";

// The files a game directory cannot start without (the launcher, "-a", needs
// only its own). The names are matched in any letter case, as the game does.
constexpr const char* kGameFiles[] = {"Kovra3D.ini", "System.gsv", "MenuBar.gsv", "Interfaces.gsv",
                                      "Generic.gsv", "Shapes.vol", "Common.vol"};

// The names in kGameFiles that the directory does not hold.
std::vector<std::string> MissingGameFiles(const std::string& dir) {
    std::vector<std::string> present;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        present.push_back(std::move(name));
    }
    std::vector<std::string> missing;
    for (const char* name : kGameFiles) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(present.begin(), present.end(), lower) == present.end()) missing.emplace_back(name);
    }
    return missing;
}

void PrintUsage(std::FILE* to) {
    std::fputs(kUsageStart, to);
    std::fputs(win::script::kTimelineUsage, to);
    std::fputs(kUsageEnd, to);
}

// The hook tables are the wiring's alone: at the end of the run, says so if
// the run wrote an entry, or called one the wiring left out.
void ReportLateHookUse() {
    for (const std::string& entry : wiring::WrittenSinceWiring())
        std::fprintf(stderr, "kovra3d: hook table entry written after the wiring: %s\n", entry.c_str());
    for (const std::string& entry : hooktable::NeverInstalledReports())
        std::fprintf(stderr, "kovra3d: %s called but never installed\n", entry.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const win::host::HostOptions hostOptions = win::host::TakeHostOptions(&argc, argv);
    std::string gameDir, scriptPath, gameArgs;
    bool launcher = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--script") {
            if (i + 1 >= argc) {
                PrintUsage(stderr);
                return 64;
            }
            scriptPath = argv[++i];
        } else if (arg[0] != '-' && gameDir.empty()) {
            gameDir = arg;
        } else {
            gameArgs += (gameArgs.empty() ? "" : " ") + arg;  // the game's own options ("-a")
            if (arg.rfind("-a", 0) == 0) launcher = true;      // the launcher needs only its own files
        }
    }

    win::script::Timeline timeline;
    if (!scriptPath.empty()) {
        std::string error;
        if (!win::script::ReadTimeline(scriptPath, &timeline, &error)) {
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

    if (const std::vector<std::string> missing = MissingGameFiles(home); !launcher && !missing.empty()) {
        std::string list;
        for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "kovra3d: %s is not a game directory: %s missing (build one with mkdata)\n",
                     home.c_str(), list.c_str());
        return kExitDataCorrupted;
    }

    const std::string hostName = win::host::StartHost(hostOptions);
    if (hostName.empty()) {
        std::fputs("kovra3d: no display could be set up (see above); --headless runs without one\n", stderr);
        return kExitDisplayFailed;
    }
    win::layer::CatchEndSignals();
    ScriptedGame game;
    std::unique_ptr<win::host::Host::InputScript> script;
    if (timeline.events.empty() && hostName == "headless") {
        // Headless without a script nothing will ever press a key: the run
        // shows its first screens and ends, as a script that ended would.
        std::puts("kovra3d: headless without --script: nothing will press a key, so the run ends shortly");
        timeline = win::script::EndAfterGrace();
    }
    if (!timeline.events.empty()) {
        std::string error;
        script = win::script::PlayTimeline(std::move(timeline), hostName == "headless", game, &error);
        if (!script) {
            std::fprintf(stderr, "kovra3d: %s\n", error.c_str());
            win::host::StopHost();
            return 64;
        }
    }

    wiring::WireGame();
    win::AtProcessExit(ReportLateHookUse);

    const int code = WinMain(win::GetModuleHandleA(nullptr), nullptr, gameArgs.c_str(), win::SW_SHOWNORMAL);
    // The timer thread ends before the host and anything that runs at exit.
    win::layer::StopThreads();
    win::script::StopTimeline();
    win::host::StopHost();
    return code;
}
