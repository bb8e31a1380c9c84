// The program's wiring: the order in which the layers' answers go into the
// hook tables, and the driver modules and resources the program registers.
#include "wiring/wiregame.h"

#include <vector>

#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "base/hooktable.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/shape.h"
#include "gfx/restypes.h"
#include "media/movie.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/dsound/dsound_layer.h"
#include "wiring/answers.h"

namespace wiring {

namespace {

// The engine's classes and resource types register themselves from their
// own modules: naming an object of each module links it in.
void LinkEngineModules() {
    static const void* volatile kModules[] = {&VX::resourceTypeQVX, &resourceTypeBMP, &resourceTypePPL,
                                              &VX::gCollectMeshBoxes};
    (void)kModules;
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

// Each table layer's pieces (src/wiring/answers.h), from the lowest answering
// layer up.
void WireBase() { WireBaseFromApp(); }

void WireApplib() {
    // The library's calls into the program: its shutdown, fatal error box and
    // movies (the game's main and commands are the game's own).
    GSGameHooks hooks = GameHooks();
    hooks.shutdownGame = ShutdownGame;
    hooks.fatalErrorBox = FatalErrorBox;
    hooks.stopAllMovies = GSAvi::StopAll;
    SetGameHooks(hooks);
    WireApplibFromApp();
    WireApplibFromMedia();
    WireApplibFromGame();
}

void WireGfx() { WireGfxFromEngine3d(); }

void WireEngine3d() { WireEngine3dFromWorld(); }

void WireApp() {
    WireAppFromWorld();
    WireAppFromFishing();
    WireAppFromMedia();
    WireAppFromScreens();
    WireAppFromCareer();
    WireAppFromNet();
    WireAppFromGame();
}

void WireWorld() {
    WireWorldFromFishing();
    WireWorldFromScreens();
    WireWorldFromCareer();
}

void WireFishing() {
    WireFishingFromScreens();
    WireFishingFromCareer();
    WireFishingFromNet();
}

void WireScreens() {
    WireScreensFromCareer();
    WireScreensFromNet();
}

void WireCareer() { WireCareerFromNet(); }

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
    // Each layer's tables, filled with the answers of the layers above it.
    KV_WIRE_STEP(WireBase());
    KV_WIRE_STEP(WireApplib());
    KV_WIRE_STEP(WireGfx());
    KV_WIRE_STEP(WireEngine3d());
    KV_WIRE_STEP(WireApp());
    KV_WIRE_STEP(WireWorld());
    KV_WIRE_STEP(WireFishing());
    KV_WIRE_STEP(WireScreens());
    KV_WIRE_STEP(WireCareer());
    // The machine's DirectDraw driver, through which the 2D screens and the
    // software device present (OpenGL registers itself).
    KV_WIRE_STEP(win::layer::RegisterDirectDrawModule());
    // The Direct3D and Glide stand-ins stand for a 3D card of the machine.
    KV_WIRE_STEP(win::layer::ApplyPresentCards());
    // The sound card, which the sound devices load as "DSOUND.DLL".
    KV_WIRE_STEP(win::layer::RegisterDirectSoundModule());
    KV_WIRE_STEP(RegisterProgramResources());
    Wired() = hooktable::Snapshot();
    return true;
}

}  // namespace wiring
