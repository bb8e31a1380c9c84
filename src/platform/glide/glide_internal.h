// The Glide stand-in's process-wide state, shared by the entry points, the
// layer controls and the drawer; nothing outside platform/glide includes it.
#pragma once

#include <array>
#include <cstddef>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/glide/glide.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host.h"

namespace win::glide {

struct CombineState {
    GrCombineFunction_t function = 0;
    GrCombineFactor_t factor = 0;
    GrCombineLocal_t local = 0;
    GrCombineOther_t other = 0;
    FxBool invert = FXFALSE;
    auto operator<=>(const CombineState&) const = default;
};

// What the texture entries set on one unit.
struct TextureUnitState {
    layer::GlideTextureSource source;
    GrTextureClampMode_t clampS = GR_TEXTURECLAMP_WRAP;
    GrTextureClampMode_t clampT = GR_TEXTURECLAMP_WRAP;
    GrTextureFilterMode_t minFilter = GR_TEXTUREFILTER_POINT_SAMPLED;
    GrTextureFilterMode_t magFilter = GR_TEXTUREFILTER_POINT_SAMPLED;
    GrMipMapMode_t mipmapMode = GR_MIPMAP_DISABLE;
    FxBool lodBlend = FXFALSE;
    float lodBias = 0.0f;
    int detailLodBias = 0;
    FxU8 detailScale = 0;
    float detailMax = 0.0f;
    GrCombineFunction_t rgbFunction = 0;
    GrCombineFactor_t rgbFactor = 0;
    GrCombineFunction_t alphaFunction = 0;
    GrCombineFactor_t alphaFactor = 0;
    FxBool rgbInvert = FXFALSE;
    FxBool alphaInvert = FXFALSE;
    GrTextureCombineFnc_t combineFunction = 0;
    FxBool multibase = FXFALSE;
    std::array<FxU32, 4> multibaseAddress{};
    GrNCCTable_t nccTable = GR_TEXTABLE_NCC0;
    GrMipMapId_t currentMipMap = GR_NULL_MIPMAP_HANDLE;
};

// Everything the state-setting entries keep; grGlideGetState saves a copy.
struct RenderState {
    CombineState colorCombine;
    CombineState alphaCombine;
    std::array<GrAlphaBlendFnc_t, 4> alphaBlend{GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO};
    GrCmpFnc_t alphaTestFunction = GR_CMP_ALWAYS;
    GrAlpha_t alphaTestReference = 0;
    FxBool alphaControlsItrgb = FXFALSE;
    GrChromakeyMode_t chromakeyMode = GR_CHROMAKEY_DISABLE;
    GrColor_t chromakeyValue = 0;
    std::array<FxU32, 4> clip{};  // min x, min y, max x, max y (max exclusive)
    FxBool colorMaskRgb = FXTRUE;
    FxBool colorMaskAlpha = FXFALSE;
    GrColor_t constantColor = 0xFFFFFFFFu;
    std::array<float, 4> constantColor4{};  // a, r, g, b
    GrCullMode_t cullMode = GR_CULL_DISABLE;
    FxI16 depthBias = 0;
    GrCmpFnc_t depthFunction = GR_CMP_LESS;
    GrDepthBufferMode_t depthMode = GR_DEPTHBUFFER_DISABLE;
    FxBool depthMask = FXFALSE;
    GrDitherMode_t ditherMode = GR_DITHER_4x4;
    GrColor_t fogColor = 0;
    GrFogMode_t fogMode = GR_FOG_DISABLE;
    std::array<GrFog_t, GR_FOG_TABLE_SIZE> fogTable{};
    float gamma = 1.0f;
    GrAlpha_t lfbConstantAlpha = 0xFF;
    FxU16 lfbConstantDepth = 0;
    GrColorFormat_t lfbWriteFormat = GR_COLORFORMAT_ARGB;
    FxBool lfbSwizzleBytes = FXFALSE;
    FxBool lfbSwapWords = FXFALSE;
    GrBuffer_t renderBuffer = GR_BUFFER_BACKBUFFER;
    GrOriginLocation_t origin = GR_ORIGIN_UPPER_LEFT;
    std::array<FxU32, 8> hints{};  // by hint type (types 0..7)
    std::array<TextureUnitState, GLIDE_NUM_TMU> units{};
};

// A number from one process-wide count that only goes up (never 0): the
// moments texture memory changes, and the identities of units.
std::uint64_t NextChange();

// The bytes per page of texture memory whose changes are counted apart.
inline constexpr std::size_t kTexturePageBytes = 4096;
// The palettes a unit knows again by their contents.
inline constexpr std::size_t kRecentPalettes = 16;

struct TextureUnit {
    layer::GlideTexelUnitScenario scenario;
    std::vector<FxU8> memory;
    std::array<FxU32, 256> palette{};
    std::array<GuNccTable, 2> ncc{};
    FxU32 guNext = 0;  // the next address guTexAllocateMemory hands out
    // Tells this unit from every unit made before it (copies share it).
    std::uint64_t identity = NextChange();
    // The change (NextChange) that last wrote each page; pages past the end
    // were never written.
    std::vector<std::uint64_t> pageChanges;
    std::uint64_t tableChange = 0;  // the last download of an NCC table
    std::uint64_t lastChange = 0;   // the last change of any page or table
    // The palette's contents by name: palettes seen lately (the newest last)
    // keep theirs, so that a palette that comes back is known again.
    std::uint64_t paletteName = 0;
    std::vector<std::pair<std::array<FxU32, 256>, std::uint64_t>> recentPalettes;
};

// Records that bytes [address, address + bytes) of the unit's memory changed.
void TexelsChanged(TextureUnit& unit, std::uint64_t address, std::uint64_t bytes);
// Records that the unit's palette was downloaded (its name found again when
// the contents are those of a recent one).
void PaletteChanged(TextureUnit& unit);
// Records that an NCC table of the unit changed.
void TableChanged(TextureUnit& unit);

struct Board {
    layer::GlideBoardScenario scenario;
    std::vector<TextureUnit> units;
};

// Where a colour buffer's newest pixels are: in memory only (the drawer
// takes them before it draws), in both alike, or in the drawer only (memory
// takes them before anything reads or writes it).
enum class Newest { kMemory, kBoth, kDrawer };

struct Window {
    bool open = false;
    std::uintptr_t handle = 0;
    GrScreenResolution_t resolution = 0;
    GrScreenRefresh_t refresh = 0;
    GrColorFormat_t colorFormat = GR_COLORFORMAT_ARGB;
    int colorBuffers = 0;
    int auxBuffers = 0;
    int width = 0;
    int height = 0;
    std::vector<FxU16> front;  // 565, rows top first
    std::vector<FxU16> back;
    std::vector<FxU16> depth;  // empty without an aux buffer
    // Per colour buffer (front, back): the drawer's colour buffer that holds
    // its picture (a swap exchanges them, as it exchanges the memory), and
    // where its newest pixels are.
    std::array<int, 2> drawerBuffer{0, 1};
    std::array<Newest, 2> newest{Newest::kMemory, Newest::kMemory};
    // The front picture as the display last took it from the drawer, and
    // the drawer buffer's version it was read at (0: none): the display asks
    // for the picture more often than it changes.
    std::vector<std::uint32_t> shown;
    std::uint64_t shownVersion = 0;
    // Per colour buffer (front, back): LFB locks held, and whether one of
    // them is for writing.
    std::array<int, 2> locks{};
    std::array<bool, 2> writeLocked{};
    // The display mode the window took (the board drives the monitor at its
    // resolution) and the one it gives back on closing; unset when the
    // display already had the mode or does not offer it.
    std::optional<host::Host::DisplayMode> displayTaken;
    host::Host::DisplayMode displayBefore{};
};

struct PendingFault {
    layer::GlideFault fault;
    int seen = 0;
};

struct State {
    bool registered = false;
    layer::GlideScenario scenario;
    std::vector<Board> boards;
    bool initialised = false;
    int selected = 0;
    Window window;
    RenderState render;
    int pendingSwaps = 0;
    FxU32 trianglesProcessed = 0;
    FxU32 trianglesDrawn = 0;
    FxBool shamelessPlug = FXFALSE;
    GrErrorCallbackFnc_t errorCallback = nullptr;
    std::vector<RenderState> savedStates;  // grGlideGetState; its GrState holds index + 1
    std::vector<GrMipMapInfo> mipmaps;     // guTexAllocateMemory; the id is the index
    std::vector<PendingFault> faults;
    bool recording = true;  // calls and primitives are recorded
    std::vector<std::string> calls;
    std::size_t callLimit = layer::kRecordedGlideCallLimit;
    std::size_t drawLimit = layer::kRecordedGlideDrawLimit;
    std::vector<layer::GlideDrawRecord> draws;
    layer::GlideDrawCounters counters;
};

State& TheState();
// The selected board (null before grGlideInit or without boards).
Board* SelectedBoard();
// The selected board's unit (null when it has none of that number).
TextureUnit* UnitOf(GrChipID_t tmu);

// Bytes per texel: 1 below GR_TEXFMT_16BIT, else 2.
FxU32 TexelBytes(GrTextureFormat_t format);
// The texels across and down of a level of an aspect; false for codes out of range.
bool LevelSize(GrLOD_t lod, GrAspectRatio_t aspect, FxU32* width, FxU32* height);
// Whether the info's codes are in range (large <= small).
bool ValidInfo(GrLOD_t smallLod, GrLOD_t largeLod, GrAspectRatio_t aspect, GrTextureFormat_t format);

// ---- the drawer ---------------------------------------------------------------------------------
// The one place where primitives become pixels in the open window's render
// buffer (through the shared OpenGL drawer: nothing is drawn when the host
// makes no OpenGL contexts), with the render state and texture memory as
// they are. Polygons reach it as fans of triangles. Only called while a
// window is open.
void DrawPoint(const GrVertex& p, bool antialiased, State& state);
void DrawLine(const GrVertex& a, const GrVertex& b, bool antialiased, State& state);
void DrawTriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, bool antialiased, State& state);
// A polygon as the fan of triangles (0, i - 1, i), drawn in one go.
void DrawFan(const GrVertex* vertices, std::size_t count, bool antialiased, State& state);
// Puts grBufferClear's clear of the clip window into the drawer: the colour
// (565, when `colour`) of the render buffer when the drawer holds it or the
// clear takes the whole buffer, and the 16-bit depth (0xFFFF the farthest,
// when `depth`). True when the drawer took the colour clear and holds the
// buffer's newest pixels: its memory is then left as it was (while no lock
// on it is held). The caller clears the rest of what was asked in memory.
bool ClearBuffers(bool colour, FxU16 pixel, bool depth, FxU16 depthValue, State& state);

// The colour buffer's memory as the drawer last left it: the drawer's newer
// pixels are read back first. Called before anything reads or writes the
// memory of a colour buffer (GR_BUFFER_FRONTBUFFER or GR_BUFFER_BACKBUFFER;
// others are ignored).
void BringToMemory(GrBuffer_t buffer, State& state);
// The program wrote the colour buffer's memory: the drawer takes it again
// before its next draw into it.
void MemoryWritten(GrBuffer_t buffer, State& state);
// The front and back buffers' memory has been exchanged: so are the
// drawer's buffers that hold them, and nothing moves.
void BuffersSwapped(State& state);
// The front buffer's picture as the display shows it (0x00RRGGBB, rows top
// first, each channel widened from 5-6-5): read straight from the drawer's
// buffer when that holds pixels newer than memory, else from memory.
void FrontPicture(std::vector<std::uint32_t>* pixels, State& state);

// ---- recording (glide.cpp) ----------------------------------------------------------------------
// Every entry point records its call with its arguments as text, while the
// recorder is on; its arguments are written out only then.
struct Arg {
    enum class Kind { kNumber, kHex, kFloat, kPointer, kInfo };
    Kind kind = Kind::kNumber;
    long long number = 0;
    float real = 0;
    const void* pointer = nullptr;
    std::string Text() const;
};
Arg D(long long value);
Arg H(FxU32 value);
Arg F(float value);
Arg P(const void* pointer);
Arg Info(const GrTexInfo* info);

// A call being made: recorded when it starts; `injected` when a failure
// covers it (the entry then does nothing and answers `result`).
struct Call {
    std::size_t index = 0;
    bool recorded = false;
    bool injected = false;
    FxU32 result = 0;

    // Appends the answer to the recorded line and hands it back.
    template <typename T>
    T Answer(T value) const {
        State& state = TheState();
        if (recorded && index < state.calls.size())
            state.calls[index] += " -> " + D(static_cast<long long>(value)).Text();
        return value;
    }
};

Call Begin(const char* name, std::initializer_list<Arg> args);

template <typename T>
T Injected(const Call& call) {
    return static_cast<T>(call.result);
}

// Gives back the display mode the window took, when the display still has
// it (grSstWinClose, grGlideShutdown).
void GiveDisplayBack(Window& window);

// The memory of a colour buffer of the open window (null for others).
std::vector<FxU16>* BufferOf(GrBuffer_t buffer);

}  // namespace win::glide

// The entry points' files name the shared records and helpers unqualified.
namespace win {
using glide::State;
using glide::TextureUnit;
using glide::TheState;
using glide::Begin;
using glide::BufferOf;
using glide::Call;
using glide::D;
using glide::F;
using glide::H;
using glide::Info;
using glide::Injected;
using glide::P;
}  // namespace win
