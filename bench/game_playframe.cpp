// The game's own frame in play on each device: the built game on the sample
// data, started as the executable starts it (on the host the machine offers:
// the SDL window under a display, else the headless host), taken to the
// water by Quick Fish, then each device chosen by the program menu's command
// for its item, as a player chooses it (Glide takes the full screen, the
// others draw in the window). Each timed frame is the main loop's frame: the
// fishing update, the 3D view, the control panel and the menu bar, and the
// picture presented to the host (Glide's full-screen frame with the windows
// drawn into it).
//
// Before it times a device, and again after, the picture the host was
// handed is checked: the menu bar, the 3D view and the control panel each
// drawn (not mostly black), the view with at least kMinColours colours and
// as bright as the software device drew it within kBrightness, and the
// device handed at least kMinDraws polygon draws. Over kCountedFrames frames
// before timing Glide may convert at most kMostGlideConversions textures a
// frame (a frame converting the textures it has converts a hundred), and the
// timed frames may fault in at most kMostPageFaults pages each (a heap that
// gives its top back and takes it again every frame faults in thousands);
// the median frame of the counted and the timed ones may allocate at most
// kMostAllocations times (operator new counted on the game's thread: a
// device allocating for each draw fragments the heap, which grows all
// through play; a loaded machine may time a single frame). A device that
// fails reports an error and the program exits 1.
//
// Each benchmark's CPU time is the whole process's per frame (llvmpipe's
// threads included), beside the wall time; its counters are the checked
// picture's draws, colours and brightness against the software device's,
// the page faults and heap allocations per timed frame (and the median
// counted or timed frame's allocations) and, for Glide, the textures converted a frame, the
// frames shown straight from OpenGL and the whole frames moved between
// memory and OpenGL. Run under taskset (and xvfb-run, for the window) to
// compare with the game in play.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/programloop.h"
#include "applib/app.h"
#include "fishing/fishingloop.h"
#include "game/commands.h"
#include "game/startup.h"
#include "gfx/device.h"
#include "gfx/devicemanager.h"
#include "gfx/renderstats.h"
#include "mkdata/mkdata.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host.h"
#include "platform/host/host_start.h"
#include "platform/win/compose.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/win_layer.h"
#include "wiring/wiregame.h"

#include "checked_bench.h"
#include "support/heap_count.h"

namespace {

// Game time on the water after a device is chosen: the textures the view
// needs made. Then the frames over which Glide's conversions are counted.
constexpr int kSettleFrames = 20;
constexpr int kCountedFrames = 60;
// The checked view shows sky, shore and water in their shades.
constexpr std::size_t kMinColours = 32;
// The polygon draws of a frame on the water (the lake, the boat, the angler).
constexpr u32 kMinDraws = 100;
// The view's mean brightness within this share of the software device's.
constexpr double kBrightness = 0.08;
// A Glide frame converts the textures the game downloaded for it: a few,
// and every few dozen frames all of them (a score of a frame on average);
// a frame converting what it already has converts a hundred.
constexpr double kMostGlideConversions = 40;
// Frames of play touch no new memory to speak of; a heap that gives its top
// back and takes it again every frame faults in thousands of pages.
constexpr double kMostPageFaults = 100;
// A steady frame of play allocates a handful of times at most: the Win32
// layer hands out a device context for each window the frame is shown in,
// an 8-bit picture's colour table is made for its blit, the palette is
// realised again when the light changes, and Glide keeps a new image for a
// texture the game downloads to a new place of texture memory (until it
// keeps 512). A device allocating for each draw allocates thousands of times
// a frame; the engine allocating for each shape it draws, some fifty. Now
// and then a frame does much more (the light steps and the software
// device's textures are made again): the median frame is held to it.
constexpr double kMostAllocations = 16;
// The timed frames whose allocations are kept beside the counted ones'
// (their memory is taken before).
constexpr std::size_t kMostTimedFrames = 1 << 16;
// The screen's bands (rows of the game's 640 x 480 screen).
constexpr int kBarBottom = 22, kViewBottom = 400, kScreenHeight = 480, kScreenWidth = 640;

using checkedbench::Fail;

// Timed input for the start: Quick Fish from the main menu by its keys
// (Alt, G, Q), then, once the fishing view has run a while, the end of the
// main loop (the game stays on the water for the benchmarks' own frames).
class ToTheWater final : public win::host::Host::InputScript {
public:
    void StartAt(std::uint32_t now) {
        const std::uint32_t keys[] = {win::VK_MENU, 'G', 'Q'};
        for (std::size_t i = 0; i < std::size(keys); ++i)
            keys_.push_back({now + 3000 + 400 * static_cast<std::uint32_t>(i), keys[i]});
        giveUp_ = now + 120000;
    }
    std::optional<std::uint32_t> NextDue() override {
        if (next_ < keys_.size()) return keys_[next_].time;
        return std::nullopt;
    }
    bool Deliver(std::uint32_t now) override {
        bool any = false;
        for (; next_ < keys_.size() && static_cast<std::int32_t>(now - keys_[next_].time) >= 0; ++next_) {
            win::layer::InjectKey(keys_[next_].vk, true);
            win::layer::InjectKey(keys_[next_].vk, false);
            any = true;
        }
        if (CurrentLoop == &fishing::gFishingLoop && !onWater_) onWater_ = now;
        const bool settled = onWater_ && now - *onWater_ >= 2000;
        if (settled || static_cast<std::int32_t>(now - giveUp_) >= 0) gMainWindow.quit = 1;
        return any;
    }
    // No faster than the program runs: time passes only while it waits.
    double Pace() const override { return 1.0e6; }
    bool OnTheWater() const { return onWater_.has_value() && CurrentLoop == &fishing::gFishingLoop; }

private:
    struct Key {
        std::uint32_t time;
        win::UINT vk;
    };
    std::vector<Key> keys_;
    std::size_t next_ = 0;
    std::optional<std::uint32_t> onWater_;
    std::uint32_t giveUp_ = 0;
};

// The sample game, its settings made for the run: OpenGL offered, no
// question before a device takes the full screen, the intro skipped, the
// frame rate shown (as the game is measured in play).
bool MakeGame(const std::string& dir, std::string* error) {
    std::filesystem::remove_all(dir);
    if (!mkdata::BuildSampleGame(dir, nullptr, error)) return false;
    const std::string path = dir + "/Kovra3D.ini";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string ini = text.str();
    const std::string section = "[Kovra3D]\r\n";
    const auto at = ini.find(section);
    if (at == std::string::npos) {
        *error = "the sample settings have no [Kovra3D] section";
        return false;
    }
    ini.replace(at, section.size(),
                "[Hardware]\r\nOpenGL=1\r\n\r\n[Warnings]\r\nHardwareMode=0\r\nLowTextureMemory=0\r\n\r\n" + section +
                    "FPS=1\r\nSkipIntro=1\r\n");
    std::ofstream(path, std::ios::binary) << ini;
    return true;
}

// The game, started once for every benchmark and left on the water, with
// the reason when it did not get there.
struct Session {
    std::string root;
    std::string host;
    std::string error;
    ToTheWater script;
};

Session* gSession = nullptr;

Session& TheSession() {
    static Session* session = gSession = [] {
        auto* s = new Session();
        s->root = (std::filesystem::temp_directory_path() / "kovra3d_bench_playframe").string();
        const std::string game = s->root + "/game";
        if (!MakeGame(game, &s->error)) return s;
        win::layer::SetGameDirectory(game);
        win::layer::SetModuleFileName(game + "/kovra3d");
        s->host = win::host::StartHost({});
        if (s->host.empty()) {
            s->error = "no host started";
            return s;
        }
        wiring::WireGame();
        win::host::Current().SetInputScript(&s->script);
        s->script.StartAt(win::host::Current().Milliseconds());
        // As WinMain sets the program up before the game's main function.
        gApp.instance = win::GetModuleHandleA(nullptr);
        gApp.showMode = win::SW_SHOWNORMAL;
        win::SetCurrentDirectoryA(win::layer::ProgramPath(game).c_str());
        game::GameStart().Run();
        gMainWindow.quit = 0;
        if (!s->script.OnTheWater()) s->error = "the game did not reach the water";
        return s;
    }();
    return *session;
}

// One frame of the main loop, as RunMainLoop runs it.
void LoopFrame() {
    CurrentLoop->BeginFrame(MAINLOOP_RATE);
    CurrentLoop->Update();
    CurrentLoop->DrawHotspots();
    CurrentLoop->Present();
}

// Chooses the device of that type through the program menu's command for
// its item; false when the list has none.
bool Choose(u32 deviceType) {
    const auto type = static_cast<i32>(deviceType);
    const DisplayDeviceId open = gMainWindow.deviceBuffer != nullptr ? gMainWindow.deviceBuffer->openDevice
                                                                      : DisplayDeviceId{-1, 0};
    if (open.type == type) return true;
    for (i32 i = 0; i < GS3DBufferManager::DeviceCount(); ++i) {
        if (GS3DBufferManager::GetDevice(i, nullptr, nullptr, nullptr).type != type) continue;
        game::ExecuteCommand(static_cast<CommandId>(static_cast<i32>(kDeviceCommandFirst) + i));
        return gMainWindow.deviceBuffer != nullptr && gMainWindow.deviceBuffer->openDevice.type == type;
    }
    return false;
}

// The picture the host was handed last, as rows of the game's screen: in a
// window the menu bar's rows lie above it.
struct Picture {
    win::host::Frame frame;
    int top = 0;  // the screen's first row in the frame
    std::uint32_t At(int x, int y) const {
        return frame.pixels[static_cast<std::size_t>(y + top) * static_cast<std::size_t>(frame.width) +
                            static_cast<std::size_t>(x)];
    }
};

bool TakePicture(Picture* picture) {
    if (!win::layer::ComposeFrame(&picture->frame) || picture->frame.width != kScreenWidth ||
        picture->frame.height < kScreenHeight ||
        picture->frame.pixels.size() != static_cast<std::size_t>(picture->frame.width) * picture->frame.height)
        return false;
    picture->top = picture->frame.height - kScreenHeight;
    return true;
}

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// The share of nearly black pixels of rows [y0, y1) (screen rows; the bar's
// may lie above the screen).
double BlackShare(const Picture& p, int y0, int y1) {
    int black = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < kScreenWidth; ++x, ++all)
            if (std::max({Channel(p.At(x, y), 16), Channel(p.At(x, y), 8), Channel(p.At(x, y), 0)}) < 24) ++black;
    return all > 0 ? static_cast<double>(black) / all : 1.0;
}

// The view's mean channel and its colours.
double Brightness(const Picture& p, std::size_t* colours) {
    double total = 0;
    int count = 0;
    std::set<std::uint32_t> seen;
    for (int y = kBarBottom; y < kViewBottom; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint32_t c = p.At(x, y) & 0xFFFFFFu;
            seen.insert(c);
            total += Channel(c, 16) + Channel(c, 8) + Channel(c, 0);
            ++count;
        }
    *colours = seen.size();
    return total / (3.0 * count);
}

// The software device's view brightness, taken once on the water.
std::optional<double> gSoftwareBrightness;

// Whether the frame last handed to the host shows the bar, the view and the
// panel, drawn by the device; reports what it found as counters.
bool CheckPicture(benchmark::State& state, const char* when) {
    const std::string what = std::string(when) + ": ";
    Picture picture;
    if (!TakePicture(&picture)) {
        Fail(state, what + "no 640 x 480 picture was presented");
        return false;
    }
    const std::pair<const char*, std::pair<int, int>> bands[] = {{"menu bar", {-picture.top, kBarBottom}},
                                                                 {"3D view", {kBarBottom, kViewBottom}},
                                                                 {"control panel", {kViewBottom, kScreenHeight}}};
    for (const auto& [band, rows] : bands) {
        // In a window the bar lies above the screen; full screen it covers the screen's top rows.
        const int y0 = picture.top > 0 && rows.first < 0 ? rows.first : std::max(rows.first, 0);
        const double black = BlackShare(picture, y0, std::max(rows.second, y0 + 1));
        if (black >= 0.5) {
            Fail(state, what + "the " + band + " is not drawn (" + std::to_string(black) + " of it black)");
            return false;
        }
    }
    std::size_t colours = 0;
    const double brightness = Brightness(picture, &colours);
    state.counters["colours"] = static_cast<double>(colours);
    if (colours < kMinColours) {
        Fail(state, what + "the view has " + std::to_string(colours) + " colours");
        return false;
    }
    if (!gSoftwareBrightness) gSoftwareBrightness = brightness;
    const double ratio = brightness / *gSoftwareBrightness;
    state.counters["brightness"] = ratio;
    if (std::abs(ratio - 1.0) > kBrightness) {
        Fail(state, what + "the view is " + std::to_string(ratio) + " times as bright as on the software device");
        return false;
    }
    const u32 draws = gRenderStats.primitiveDraws;
    state.counters["draws"] = draws;
    if (draws < kMinDraws) {
        Fail(state, what + "the device was handed " + std::to_string(draws) + " polygon draws");
        return false;
    }
    return true;
}

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Takes the session to the device, settles and checks it, then times frames
// and checks the last one.
void PlayFrames(benchmark::State& state, u32 deviceType) {
    const auto type = static_cast<i32>(deviceType);
    Session& session = TheSession();
    if (!session.error.empty()) {
        Fail(state, session.error);
        return;
    }
    state.SetLabel(session.host);
    // The software device's picture is the one the others are held to.
    if (!gSoftwareBrightness && deviceType != GFXDevice::kTypeSoftware) {
        if (!Choose(GFXDevice::kTypeSoftware)) {
            Fail(state, "the software device cannot be chosen");
            return;
        }
        for (int i = 0; i < kSettleFrames; ++i) LoopFrame();
        if (!CheckPicture(state, "the software device")) return;
    }
    if (!Choose(type)) {
        Fail(state, "the device cannot be chosen here (no OpenGL on this host?)");
        return;
    }
    for (int i = 0; i < kSettleFrames; ++i) LoopFrame();
    // Glide's conversions over frames of play: the textures the game
    // downloads, and every few dozen frames all of them again (the light
    // level steps with the time of day and texture memory starts anew).
    // Each frame's allocations, of these frames and the timed ones, into
    // memory taken before.
    std::vector<std::uint64_t> allocations;
    allocations.reserve(kCountedFrames + kMostTimedFrames);
    const auto countedFrame = [&allocations] {
        const std::uint64_t before = heapcount::Allocations();
        LoopFrame();
        if (allocations.size() < allocations.capacity()) allocations.push_back(heapcount::Allocations() - before);
    };
    const int convertedBefore = win::layer::GlideDrawCountsNow().textureUploads;
    for (int i = 0; i < kCountedFrames; ++i) countedFrame();
    if (CurrentLoop != &fishing::gFishingLoop) {
        Fail(state, "the game left the water");
        return;
    }
    if (!CheckPicture(state, "before timing")) return;

    if (deviceType == GFXDevice::kTypeGlide) {
        const double conversions =
            static_cast<double>(win::layer::GlideDrawCountsNow().textureUploads - convertedBefore) / kCountedFrames;
        state.counters["textures_converted"] = conversions;
        if (conversions > kMostGlideConversions) {
            Fail(state, "Glide converted " + std::to_string(conversions) + " textures a frame");
            return;
        }
    }

    const win::layer::GlideDrawCounters glideBefore = win::layer::GlideDrawCountsNow();
    const long faultsBefore = PageFaults();
    int frames = 0;
    for (auto _ : state) {
        countedFrame();
        ++frames;
    }
    const long faults = PageFaults() - faultsBefore;
    const win::layer::GlideDrawCounters glide = win::layer::GlideDrawCountsNow();
    if (frames == 0) return;
    const double pageFaults = static_cast<double>(faults) / frames;
    state.counters["page_faults"] = pageFaults;
    std::uint64_t allocated = 0;
    for (std::size_t i = kCountedFrames; i < allocations.size(); ++i) allocated += allocations[i];
    state.counters["allocations"] = static_cast<double>(allocated) / frames;
    std::nth_element(allocations.begin(), allocations.begin() + allocations.size() / 2, allocations.end());
    const auto steadyAllocations = static_cast<double>(allocations[allocations.size() / 2]);
    state.counters["allocations_median"] = steadyAllocations;
    if (deviceType == GFXDevice::kTypeGlide) {
        state.counters["shown_from_gl"] =
            static_cast<double>(glide.framesShownFromDrawer - glideBefore.framesShownFromDrawer) / frames;
        state.counters["frame_moves"] =
            static_cast<double>(glide.frameUploads - glideBefore.frameUploads + glide.frameReadBacks -
                                glideBefore.frameReadBacks) /
            frames;
    }
    if (pageFaults > kMostPageFaults) {
        Fail(state, std::to_string(pageFaults) + " page faults a frame: the heap is given back and taken again");
        return;
    }
    if (steadyAllocations > kMostAllocations) {
        Fail(state, std::to_string(steadyAllocations) + " heap allocations in the median frame");
        return;
    }
    CheckPicture(state, "after timing");
}

void Software(benchmark::State& state) { PlayFrames(state, GFXDevice::kTypeSoftware); }
void OpenGL(benchmark::State& state) { PlayFrames(state, GFXDevice::kTypeOpenGL); }
void Direct3D(benchmark::State& state) { PlayFrames(state, GFXDevice::kTypeDirect3D); }
void Glide(benchmark::State& state) { PlayFrames(state, GFXDevice::kTypeGlide); }

BENCHMARK(Software)->Name("PlayFrame/Software")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(OpenGL)->Name("PlayFrame/OpenGL")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Direct3D)->Name("PlayFrame/Direct3D")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Glide)->Name("PlayFrame/Glide")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

// The benchmarks' own main: a device whose frame fails its check makes the
// run fail. The game is left as it is at the end (its windows and devices
// go with the process).
int main(int argc, char** argv) {
    const int code = checkedbench::Run(argc, argv);
    std::fflush(nullptr);
    if (gSession != nullptr) std::filesystem::remove_all(gSession->root);
    std::_Exit(code);
}
