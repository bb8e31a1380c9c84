// Controls of the Glide stand-in (platform/glide/glide.h) that the original did
// not have: the scenario (the library, its boards and its exports), injected
// failures, the recorder of calls and primitives, and read-back of the
// boards' memory, for tests and headless runs. The program never calls these.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/glide/glide.h"

namespace win::layer {

// One texture unit: its revision, its memory in bytes (a multiple of 1 MB,
// at most 16 MB) and what grTexMinAddress / grTexMaxAddress answer for it
// (byte addresses within the memory; they need not be multiples of 8).
struct GlideTexelUnitScenario {
    int revision = 1;
    FxU32 memoryBytes = 2u << 20;
    FxU32 minAddress = 0;
    FxU32 maxAddress = (2u << 20) - 8;
};
// A unit of that many megabytes: addresses 0 .. memory - 8.
GlideTexelUnitScenario GlideTexelUnit(FxU32 megabytes);

struct GlideBoardScenario {
    GrSstType type = GR_SSTTYPE_VOODOO;
    int frameBufferMegabytes = 4;  // limits the windows grSstWinOpen accepts
    int fbiRevision = 2;
    bool sli = false;
    std::vector<GlideTexelUnitScenario> units{GlideTexelUnit(2)};  // 1..3
};

struct GlideScenario {
    // False: "glide2x.dll" fails to load (ERROR_MOD_NOT_FOUND).
    bool libraryPresent = true;
    std::vector<GlideBoardScenario> boards;  // at most 4
    // What grGlideGetVersion copies (cut to 79 characters).
    std::string version = "2.43";
    // Entry points the library does not export, by plain name
    // ("grTexSource"): GetProcAddress of their decorated names fails.
    std::vector<std::string> withheld;
};

// One 4 MB board with one texture unit of 2 MB, version "2.43", every
// entry exported.
GlideScenario DefaultGlideScenario();

// Makes "glide2x.dll" loadable with the scenario's boards and exports (the
// module exports each entry under its decorated name, "_grDrawTriangle@12").
// Starts the library afresh: not initialised, no window, texture memory of
// every unit zeroed, recorder, draws and injected failures cleared. Until the
// first call the module does not exist.
void ApplyGlideScenario(const GlideScenario& scenario);
// Forgets the module and all state (LoadLibraryA of it fails again).
void RemoveGlide();

// The decorated names of the 106 entries, in export-list order.
const std::vector<std::string>& GlideExportNames();

// ---- injected failures ------------------------------------------------------------------------
// Calls `call` .. `call` + `times` - 1 of the entry named (plain name),
// counted from the injection (1: the next call), do nothing and answer
// `result` (a void entry just does nothing). The first pending failure that
// covers a call decides.
struct GlideFault {
    std::string function;
    int call = 1;
    int times = 1;
    FxU32 result = 0;
};
void InjectGlideFault(const GlideFault& fault);
void ClearGlideFaults();

// ---- the recorder ------------------------------------------------------------------------------
// Every call of an entry point, in order, as text: "grTexSource(0, 4096, 3,
// {0, 0, 3, 5})" with a GrTexInfo as {small, large, aspect, format}, other
// pointers as "ptr" or "null", numbers in decimal, colours in hex (0xFF0000),
// and " -> " with the result of an entry that answers one
// ("grSstWinOpen(0, 7, 0, 0, 0, 2, 1) -> 1"). An injected failure is shown
// as " -> injected". The recorder keeps at most a limit of calls and of
// primitives (by default kRecordedGlideCallLimit and kRecordedGlideDrawLimit;
// applying a scenario puts them back): when full it starts again empty, so
// that a long run does not grow.
inline constexpr std::size_t kRecordedGlideCallLimit = 1u << 16;
inline constexpr std::size_t kRecordedGlideDrawLimit = 1u << 14;
void SetGlideRecorderLimits(std::size_t calls, std::size_t draws);  // each at least 1
// Whether calls and primitives are recorded: on once a scenario is applied;
// the program's own machine (ApplyPresentCards) records nothing.
void SetGlideRecording(bool on);
std::vector<std::string> RecordedGlideCalls();
// Also clears the recorded primitives.
void ClearRecordedGlideCalls();

// Primitives drawn while a window was open, with the vertices as given (a
// polygon's through its index list).
enum class GlidePrimitive { kPoint, kLine, kTriangle, kPolygon, kPlanarPolygon };
struct GlideDrawRecord {
    GlidePrimitive kind = GlidePrimitive::kTriangle;
    bool antialiased = false;
    std::vector<GrVertex> vertices;
};
std::vector<GlideDrawRecord> RecordedGlideDraws();

// ---- read-back ---------------------------------------------------------------------------------
// The selected board's texture unit memory (empty for a unit it lacks).
std::vector<FxU8> GlideTextureMemory(GrChipID_t tmu);
// The palette last downloaded to the unit (zeros before one).
std::array<FxU32, 256> GlideTexturePalette(GrChipID_t tmu);
// What grTexSource last set on the unit (address ~0 before one).
struct GlideTextureSource {
    FxU32 address = ~0u;
    FxU32 evenOdd = 0;
    GrTexInfo info{};  // data null
};
GlideTextureSource GlideTextureSourceOf(GrChipID_t tmu);
// Swaps still pending (grBufferNumPending without draining it).
int GlidePendingSwaps();
// One vertical blank: a pending swap, when there is one, completes.
void GlideVerticalBlank();
// The open window's colour buffers (565 pixels, rows top first, width
// apart) and depth buffer; empty without a window.
std::vector<FxU16> GlideFrontBuffer();
std::vector<FxU16> GlideBackBuffer();
std::vector<FxU16> GlideDepthBuffer();

// What the drawer has moved between the window's memory and OpenGL since the
// scenario was applied: whole colour buffers uploaded and read back, front
// buffers shown straight from OpenGL, and texture images converted and
// uploaded.
struct GlideDrawCounters {
    int frameUploads = 0;
    int frameReadBacks = 0;
    int framesShownFromDrawer = 0;
    int textureUploads = 0;
};
GlideDrawCounters GlideDrawCountsNow();

}  // namespace win::layer
