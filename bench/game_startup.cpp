// Start-up of the game on the sample data, headless: from the game's main
// function to the first presented frame of the first screen, and the peak
// resident memory of the process afterwards.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "core/resmanager.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/shape.h"
#include "game/startup.h"
#include "gfx/restypes.h"
#include "mkdata/mkdata.h"
#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/user_layer.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"

namespace {

// The game's own screens but for the splash screen, whose place the wallpaper
// takes.
class WallpaperFirst final : public game::ScreensLayer {
public:
    void OpenPalmekScreen() const override { ShowWallpaperScreen(); }
};

void StartUpToFirstFrame(benchmark::State& state) {
    static const void* volatile kModules[] = {&VX::resourceTypeQVX, &resourceTypeBMP, &resourceTypePPL,
                                              &VX::gCollectMeshBoxes};
    (void)kModules;
    const std::string root = (std::filesystem::temp_directory_path() / "kovra3d_bench_startup").string();
    std::filesystem::remove_all(root);
    std::string error;
    if (!mkdata::BuildSampleGame(root + "/game", nullptr, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::filesystem::create_directories(root + "/config");
    win::layer::SetConfigDirectory(root + "/config");
    win::layer::SetModuleFileName(root + "/game/kovra3d");
    win::SetCurrentDirectoryA(win::layer::ProgramPath(root + "/game").c_str());
    // The program's menu and accelerator resources, as the executable has them.
    RegisterProgramResources();
    const WallpaperFirst screens;
    const game::Layers layers{.screens = screens};
    // The first frame presented ends the run.
    gAppWorldHooks.End3DFrame = [] { gMainWindow.quit = 1; };

    for (auto _ : state) {
        win::host::Install(nullptr);
        win::layer::ResetWindowManager();
        ResetAppGlobals();
        ResetIniPath();
        ResetProgramLoops();
        ResetMainWindowForTesting();
        ResetResourceManagerForTesting();
        gApp.instance = win::GetModuleHandleA(nullptr);
        const auto start = std::chrono::steady_clock::now();
        game::GameStart(layers).Run();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The run ends at the first presented frame; a start-up that ended
        // before it timed nothing of what it should.
        if (gMainWindow.quit == 0) state.SkipWithError("the game ended before its first frame");
        ReleaseDisplay();
        delete gProgramMenu;
        gProgramMenu = nullptr;
        CloseVolume(0);
        CloseVolume(1);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::filesystem::remove_all(root);
}
BENCHMARK(StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
