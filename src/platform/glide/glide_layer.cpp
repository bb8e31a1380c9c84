// The Glide stand-in's process-wide state, the "glide2x.dll" module and its
// export list, the scenario, injected failures, the recorder and read-back.
#include <algorithm>

#include "platform/glide/glide_internal.h"
#include "platform/win/compose.h"
#include "platform/win/modules.h"
#include "platform/win/userdirs.h"

namespace win {
namespace glide {

// The object keeps its address for the whole run: ResetState assigns over it in place, so a State&
// stays usable across a reset, while pointers into its vectors (boards, units, recorded calls) do
// not.
State& TheState() {
    static State* state = new State;  // never destroyed: the module may be called at exit
    return *state;
}

// The sign of `selected` is tested before the cast, because -1 as a size_t would be a huge index.
// The pointer goes into State::boards, so it must not be kept across ResetState, which rebuilds
// that vector.
Board* SelectedBoard() {
    State& state = TheState();
    if (!state.initialised || state.selected < 0 || static_cast<std::size_t>(state.selected) >= state.boards.size())
        return nullptr;
    return &state.boards[static_cast<std::size_t>(state.selected)];
}

// Goes through SelectedBoard, so the answer is also null while no board is selected or before
// initialisation. The bound is the board's own unit count, which can be below GLIDE_NUM_TMU.
TextureUnit* UnitOf(GrChipID_t tmu) {
    Board* board = SelectedBoard();
    if (board == nullptr || tmu < 0 || static_cast<std::size_t>(tmu) >= board->units.size()) return nullptr;
    return &board->units[static_cast<std::size_t>(tmu)];
}

// Does no range check: a code past the last format still counts as 2 bytes, so codes from a caller
// go through ValidInfo first.
FxU32 TexelBytes(GrTextureFormat_t format) { return format < GR_TEXFMT_16BIT ? 1 : 2; }

// On false, `width` and `height` are left unwritten, so the caller must test the result before
// using them. GR_LOD_256 with GR_ASPECT_8x1 gives 256 by 32, and GR_ASPECT_1x8 gives 32 by 256.
bool LevelSize(GrLOD_t lod, GrAspectRatio_t aspect, FxU32* width, FxU32* height) {
    if (lod < GR_LOD_256 || lod > GR_LOD_1 || aspect < GR_ASPECT_8x1 || aspect > GR_ASPECT_1x8) return false;
    // A LOD code is a shift count: 0 gives 256, 2 gives 64 and 8 gives 1. The range check above
    // keeps the shift within the width of the type.
    const FxU32 longer = 256u >> lod;
    // The distance of the aspect code from square, in either direction, is how often the shorter
    // side is halved. Small levels would reach zero, so it stops at 1: a longer side of 2 at 8x1
    // gives 2 >> 3 = 0, which becomes 1.
    const FxU32 shorter = std::max<FxU32>(longer >> (aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect
                                                                              : aspect - GR_ASPECT_1x1),
                                          1u);
    *width = aspect <= GR_ASPECT_1x1 ? longer : shorter;
    *height = aspect <= GR_ASPECT_1x1 ? shorter : longer;
    return true;
}

// LOD codes grow as the level shrinks, so the largest level has the lower code. Testing only the
// outer bound of each LOD is enough, since largeLod <= smallLod keeps both inside the range.
bool ValidInfo(GrLOD_t smallLod, GrLOD_t largeLod, GrAspectRatio_t aspect, GrTextureFormat_t format) {
    return largeLod >= GR_LOD_256 && smallLod <= GR_LOD_1 && largeLod <= smallLod && aspect >= GR_ASPECT_8x1 &&
           aspect <= GR_ASPECT_1x8 && format >= 0 && format <= 15;
}

namespace {

// Counts the parameters from the function's type rather than adding up their sizes, so a pointer
// counts as 4 bytes even in a 64-bit build, where it takes 8.
template <typename R, typename... Args>
constexpr int ArgumentBytes(R (*)(Args...)) {
    // Every argument of the era's entries took one 32-bit stack slot.
    return static_cast<int>(sizeof...(Args)) * 4;
}

// One entry under its two names: Resolve matches the decorated one against what the program asks
// for, and the scenario's withheld list uses the plain one.
struct ExportEntry {
    std::string plain;
    std::string decorated;
    FARPROC proc;
};

// Builds the name a 32-bit stdcall DLL exports: underscore, name, "@" and the argument bytes.
// Three arguments give "_grDrawTriangle@12", none give "_grGlideInit@0". The number follows the
// declaration, so changing an entry's parameter count also changes the name it is found under.
template <typename Fn>
ExportEntry Export(const char* name, Fn fn) {
    return ExportEntry{name, "_" + std::string(name) + "@" + std::to_string(ArgumentBytes(fn)),
                       reinterpret_cast<FARPROC>(fn)};
}

// Built once, on first use, and read by both Resolve and GlideExportNames. An entry point missing
// from this list cannot be looked up, even when it is implemented.
const std::vector<ExportEntry>& Exports() {
    static const std::vector<ExportEntry> exports = {
    Export("ConvertAndDownloadRle", &ConvertAndDownloadRle),
    Export("grAADrawLine", &grAADrawLine),
    Export("grAADrawPoint", &grAADrawPoint),
    Export("grAADrawPolygon", &grAADrawPolygon),
    Export("grAADrawPolygonVertexList", &grAADrawPolygonVertexList),
    Export("grAADrawTriangle", &grAADrawTriangle),
    Export("grAlphaBlendFunction", &grAlphaBlendFunction),
    Export("grAlphaCombine", &grAlphaCombine),
    Export("grAlphaControlsITRGBLighting", &grAlphaControlsITRGBLighting),
    Export("grAlphaTestFunction", &grAlphaTestFunction),
    Export("grAlphaTestReferenceValue", &grAlphaTestReferenceValue),
    Export("grBufferClear", &grBufferClear),
    Export("grBufferNumPending", &grBufferNumPending),
    Export("grBufferSwap", &grBufferSwap),
    Export("grCheckForRoom", &grCheckForRoom),
    Export("grChromakeyMode", &grChromakeyMode),
    Export("grChromakeyValue", &grChromakeyValue),
    Export("grClipWindow", &grClipWindow),
    Export("grColorCombine", &grColorCombine),
    Export("grColorMask", &grColorMask),
    Export("grConstantColorValue", &grConstantColorValue),
    Export("grConstantColorValue4", &grConstantColorValue4),
    Export("grCullMode", &grCullMode),
    Export("grDepthBiasLevel", &grDepthBiasLevel),
    Export("grDepthBufferFunction", &grDepthBufferFunction),
    Export("grDepthBufferMode", &grDepthBufferMode),
    Export("grDepthMask", &grDepthMask),
    Export("grDisableAllEffects", &grDisableAllEffects),
    Export("grDitherMode", &grDitherMode),
    Export("grDrawLine", &grDrawLine),
    Export("grDrawPlanarPolygon", &grDrawPlanarPolygon),
    Export("grDrawPlanarPolygonVertexList", &grDrawPlanarPolygonVertexList),
    Export("grDrawPoint", &grDrawPoint),
    Export("grDrawPolygon", &grDrawPolygon),
    Export("grDrawPolygonVertexList", &grDrawPolygonVertexList),
    Export("grDrawTriangle", &grDrawTriangle),
    Export("grErrorSetCallback", &grErrorSetCallback),
    Export("grFogColorValue", &grFogColorValue),
    Export("grFogMode", &grFogMode),
    Export("grFogTable", &grFogTable),
    Export("grGammaCorrectionValue", &grGammaCorrectionValue),
    Export("grGlideGetState", &grGlideGetState),
    Export("grGlideGetVersion", &grGlideGetVersion),
    Export("grGlideInit", &grGlideInit),
    Export("grGlideSetState", &grGlideSetState),
    Export("grGlideShamelessPlug", &grGlideShamelessPlug),
    Export("grGlideShutdown", &grGlideShutdown),
    Export("grHints", &grHints),
    Export("grLfbConstantAlpha", &grLfbConstantAlpha),
    Export("grLfbConstantDepth", &grLfbConstantDepth),
    Export("grLfbLock", &grLfbLock),
    Export("grLfbReadRegion", &grLfbReadRegion),
    Export("grLfbUnlock", &grLfbUnlock),
    Export("grLfbWriteColorFormat", &grLfbWriteColorFormat),
    Export("grLfbWriteColorSwizzle", &grLfbWriteColorSwizzle),
    Export("grLfbWriteRegion", &grLfbWriteRegion),
    Export("grRenderBuffer", &grRenderBuffer),
    Export("grResetTriStats", &grResetTriStats),
    Export("grSplash", &grSplash),
    Export("grSstControl", &grSstControl),
    Export("grSstIdle", &grSstIdle),
    Export("grSstIsBusy", &grSstIsBusy),
    Export("grSstOrigin", &grSstOrigin),
    Export("grSstPerfStats", &grSstPerfStats),
    Export("grSstQueryBoards", &grSstQueryBoards),
    Export("grSstQueryHardware", &grSstQueryHardware),
    Export("grSstResetPerfStats", &grSstResetPerfStats),
    Export("grSstScreenHeight", &grSstScreenHeight),
    Export("grSstScreenWidth", &grSstScreenWidth),
    Export("grSstSelect", &grSstSelect),
    Export("grSstStatus", &grSstStatus),
    Export("grSstVRetraceOn", &grSstVRetraceOn),
    Export("grSstVideoLine", &grSstVideoLine),
    Export("grSstWinClose", &grSstWinClose),
    Export("grSstWinOpen", &grSstWinOpen),
    Export("grTexCalcMemRequired", &grTexCalcMemRequired),
    Export("grTexClampMode", &grTexClampMode),
    Export("grTexCombine", &grTexCombine),
    Export("grTexCombineFunction", &grTexCombineFunction),
    Export("grTexDetailControl", &grTexDetailControl),
    Export("grTexDownloadMipMap", &grTexDownloadMipMap),
    Export("grTexDownloadMipMapLevel", &grTexDownloadMipMapLevel),
    Export("grTexDownloadMipMapLevelPartial", &grTexDownloadMipMapLevelPartial),
    Export("grTexDownloadTable", &grTexDownloadTable),
    Export("grTexDownloadTablePartial", &grTexDownloadTablePartial),
    Export("grTexFilterMode", &grTexFilterMode),
    Export("grTexLodBiasValue", &grTexLodBiasValue),
    Export("grTexMaxAddress", &grTexMaxAddress),
    Export("grTexMinAddress", &grTexMinAddress),
    Export("grTexMipMapMode", &grTexMipMapMode),
    Export("grTexMultibase", &grTexMultibase),
    Export("grTexMultibaseAddress", &grTexMultibaseAddress),
    Export("grTexNCCTable", &grTexNCCTable),
    Export("grTexSource", &grTexSource),
    Export("grTexTextureMemRequired", &grTexTextureMemRequired),
    Export("grTriStats", &grTriStats),
    Export("guTexAllocateMemory", &guTexAllocateMemory),
    Export("guTexChangeAttributes", &guTexChangeAttributes),
    Export("guTexCombineFunction", &guTexCombineFunction),
    Export("guTexDownloadMipMap", &guTexDownloadMipMap),
    Export("guTexDownloadMipMapLevel", &guTexDownloadMipMapLevel),
    Export("guTexGetCurrentMipMap", &guTexGetCurrentMipMap),
    Export("guTexGetMipMapInfo", &guTexGetMipMapInfo),
    Export("guTexMemQueryAvail", &guTexMemQueryAvail),
    Export("guTexMemReset", &guTexMemReset),
    Export("guTexSource", &guTexSource),
    };
    return exports;
}

// Reads the scenario in force at the time of the call. Resolve does not repeat this test.
bool Available() { return TheState().scenario.libraryPresent; }

// The match is exact and on the decorated name only, so asking for plain "grGlideInit" gives null.
FARPROC Resolve(const char* name) {
    if (name == nullptr) return nullptr;
    const State& state = TheState();
    for (const ExportEntry& entry : Exports()) {
        if (entry.decorated != name) continue;
        const std::vector<std::string>& withheld = state.scenario.withheld;
        // A withheld entry gets the same null as an unknown name, so the program sees a library
        // that lacks it. The list is searched at each lookup, so it follows the current scenario.
        if (std::find(withheld.begin(), withheld.end(), entry.plain) != withheld.end()) return nullptr;
        return entry.proc;
    }
    return nullptr;
}

constexpr const char* kModuleName = "glide2x.dll";

// Starts over from a default State: faults, records, window and render state go, recording is on
// again and the recorder limits return to their defaults. `registered` is cleared too, so callers
// read it before this call or set it after. `scenario` must not refer to the state's own copy,
// which is wiped before it is read.
void ResetState(const layer::GlideScenario& scenario) {
    State& state = TheState();
    state = State{};
    layer::SetBoardImageSource(nullptr);
    state.scenario = scenario;
    if (state.scenario.boards.size() > MAX_NUM_SST) state.scenario.boards.resize(MAX_NUM_SST);
    for (const layer::GlideBoardScenario& boardScenario : state.scenario.boards) {
        Board board;
        board.scenario = boardScenario;
        // Trims the board's own copy; the scenario kept in the state still lists every unit it was
        // given.
        if (board.scenario.units.size() > GLIDE_NUM_TMU) board.scenario.units.resize(GLIDE_NUM_TMU);
        for (layer::GlideTexelUnitScenario unitScenario : board.scenario.units) {
            // Each new unit draws a fresh identity from NextChange, so nothing remembered about a
            // unit from before the reset can match it. The move into the board keeps that number.
            TextureUnit unit;
            // Caps a unit at 16 MB, so a request for 32 MB gets 16777216 bytes. The loop variable
            // is a copy: the capped size goes into unit.scenario and sizes `memory`, while
            // board.scenario.units keeps the size asked for.
            unitScenario.memoryBytes = std::min<FxU32>(unitScenario.memoryBytes, 16u << 20);
            unit.scenario = unitScenario;
            unit.memory.assign(unitScenario.memoryBytes, 0);
            board.units.push_back(std::move(unit));
        }
        state.boards.push_back(std::move(board));
    }
}

}  // namespace
}  // namespace glide

namespace layer {

using glide::TheState;

// For 2 megabytes, memoryBytes is 2097152 and maxAddress 2097144. The test for 8 bytes keeps a
// unit of 0 megabytes from wrapping below zero. `megabytes` must stay below 4096, where the shift
// overflows 32 bits.
GlideTexelUnitScenario GlideTexelUnit(FxU32 megabytes) {
    GlideTexelUnitScenario unit;
    unit.memoryBytes = megabytes << 20;
    unit.minAddress = 0;
    unit.maxAddress = unit.memoryBytes >= 8 ? unit.memoryBytes - 8 : 0;
    return unit;
}

GlideScenario DefaultGlideScenario() {
    GlideScenario scenario;
    scenario.boards.push_back(GlideBoardScenario{});
    return scenario;
}

// A limit of 0 is raised to 1. Applying or removing a scenario restores the defaults, so set
// limits after that.
void SetGlideRecorderLimits(std::size_t calls, std::size_t draws) {
    glide::State& state = TheState();
    state.callLimit = std::max<std::size_t>(calls, 1);
    state.drawLimit = std::max<std::size_t>(draws, 1);
}

void SetGlideRecording(bool on) { TheState().recording = on; }

// `registered` is set after the reset because the reset clears it; RemoveGlide relies on it to
// know that there is a module to unregister.
void ApplyGlideScenario(const GlideScenario& scenario) {
    glide::ResetState(scenario);
    TheState().registered = true;
    RegisterModule(glide::kModuleName, {});
    RegisterModuleResolver(glide::kModuleName, ModuleResolver{&glide::Available, &glide::Resolve});
}

// The flag must be read before the reset clears it. A second call finds it false and only resets
// the state again.
void RemoveGlide() {
    if (TheState().registered) UnregisterModule(glide::kModuleName);
    glide::ResetState(GlideScenario{});
}

// Lists the full table, including entries the current scenario withholds, because it is filled
// once and does not consult the scenario.
const std::vector<std::string>& GlideExportNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const glide::ExportEntry& entry : glide::Exports()) out.push_back(entry.decorated);
        return out;
    }();
    return names;
}

void InjectGlideFault(const GlideFault& fault) { TheState().faults.push_back(glide::PendingFault{fault, 0}); }

void ClearGlideFaults() { TheState().faults.clear(); }

std::vector<std::string> RecordedGlideCalls() { return TheState().calls; }

// Leaves the draw counters and pending faults alone. A call still in progress may then hold an
// index past the end, which Call::Answer checks before it appends.
void ClearRecordedGlideCalls() {
    TheState().calls.clear();
    TheState().draws.clear();
}

std::vector<GlideDrawRecord> RecordedGlideDraws() { return TheState().draws; }

// A copy, so later downloads do not show in it. It is empty when no board is selected or the board
// has no such unit.
std::vector<FxU8> GlideTextureMemory(GrChipID_t tmu) {
    const glide::TextureUnit* unit = glide::UnitOf(tmu);
    return unit ? unit->memory : std::vector<FxU8>{};
}

std::array<FxU32, 256> GlideTexturePalette(GrChipID_t tmu) {
    const glide::TextureUnit* unit = glide::UnitOf(tmu);
    return unit ? unit->palette : std::array<FxU32, 256>{};
}

// Reads the render state rather than a board's unit, so it answers without a selected board and is
// bounded by GLIDE_NUM_TMU instead of the board's unit count.
GlideTextureSource GlideTextureSourceOf(GrChipID_t tmu) {
    if (tmu < 0 || tmu >= GLIDE_NUM_TMU) return GlideTextureSource{};
    return TheState().render.units[static_cast<std::size_t>(tmu)].source;
}

int GlidePendingSwaps() { return TheState().pendingSwaps; }

// Retires one pending swap per call and stops at zero: with 2 pending, a third call changes
// nothing.
void GlideVerticalBlank() {
    if (TheState().pendingSwaps > 0) --TheState().pendingSwaps;
}

// The drawer may hold newer pixels than memory, so they are read back before the copy; without
// that step the result could be an older picture.
std::vector<FxU16> GlideFrontBuffer() {
    glide::BringToMemory(GR_BUFFER_FRONTBUFFER, TheState());
    return TheState().window.front;
}

std::vector<FxU16> GlideBackBuffer() {
    glide::BringToMemory(GR_BUFFER_BACKBUFFER, TheState());
    return TheState().window.back;
}

// There is no read-back here, as BringToMemory handles colour buffers only: this is the depth
// memory as it stands.
std::vector<FxU16> GlideDepthBuffer() { return TheState().window.depth; }

GlideDrawCounters GlideDrawCountsNow() { return TheState().counters; }

}  // namespace layer
}  // namespace win
