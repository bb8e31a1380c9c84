// The Direct3D back end's surface: driver slots and display modes, creation
// and release of one driver's DirectDraw and Direct3D objects, presenting,
// capture, palettes, the texel-space probe, the vertex batch with its state
// cache, and the raster routine table that draws through them.
#pragma once

#include <memory>

#include "gfx/direct3d/d3ddriver.h"
#include "gfx/surface.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"

struct GFXDeviceDescriptor;
struct GFXPaletteEntry;

namespace Direct3D {

class HighColorMunger;
class TextureRecordCache;
class VideoTextureCache;
struct TextureRecord;
class Surface;

// ---- program-wide settings ---------------------------------------------------------------------
// The [Hardware] values the main window reads before any surface is made.
struct HardwareSettings {
    u8 multiPassInhibit = 0;     // light-mapped polygons get no light-map pass on one stage
    u8 multiTextureInhibit = 0;  // never use a second texture stage
    i32 texelSpace = 0;          // 0..2; 0 measures it at creation
    f32 texelOffset = -0.5f;     // added to x and y in texel-space mode 1
};
// From the raw values: texel offset +0.5 when texelOffsetPos > 0, else -0.5;
// the inhibits on when non-zero.
HardwareSettings HardwareSettingsFrom(i32 multiPassInhibit, i32 multiTextureInhibit, i32 texelSpace,
                                      i32 texelOffsetPos);
void SetHardwareSettings(const HardwareSettings& settings);
const HardwareSettings& GetHardwareSettings();

// ---- drivers ---------------------------------------------------------------------------------------
// One driver's slot: the surface open on it (not owned; null when none), the
// display mode chosen for it (points into the driver's mode list; null when
// none), whether it runs full screen and whether its cooperative level is set.
struct DriverSlot {
    Surface* surface = nullptr;
    const D3DModeRecord* mode = nullptr;
    u8 fullScreen = 0;
    u8 cooperative = 0;
};

// The driver list and the slots for the window: once it succeeded, true at
// once. False when the list cannot be made.
bool StartDrivers(win::HWND window);
// Empties the slots and releases the driver list (when started).
void StopDrivers();
i32 DriverCountStarted();
// The started list (null before StartDrivers) and a driver's slot (null out
// of range).
D3DDriverList* StartedDriverList();
DriverSlot* SlotOf(i32 driver);
// The driver's record for the device manager: type 2, the index, the name
// and description, texture memory as the driver word, flags 1 plus 2 when
// it can draw windowed on the current desktop, and its sorted 16-bit modes
// (kept until StopDrivers). False out of range or without 16-bit modes.
bool DescribeDriver(i32 driver, GFXDeviceDescriptor* record);
// Back to the normal cooperative level and the desktop mode; slot cleared.
void ReleaseDriver(i32 driver);
// Chooses and sets the display mode for the driver (a window when fullScreen
// is false and the driver can draw in one).
bool SetMode(i32 driver, i32 width, i32 height, i32 depth, bool fullScreen);
// The device record a surface of the driver uses (its slot's mode decides),
// or null.
D3DDeviceRecord* DeviceRecordOf(i32 driver);

// ---- palettes ------------------------------------------------------------------------------------
// The DirectDraw palettes of one surface: one per set of the current
// GFXPalette, and 32 registered ones for ids -1000..-969, each with a stamp.
class PaletteSet {
public:
    static constexpr i32 kMaxSets = 16;
    static constexpr i32 kRegistered = 32;
    static constexpr i32 kFirstRegisteredId = -1000;

    // Holds a reference of the DirectDraw object (not null).
    explicit PaletteSet(win::IDirectDraw4* directDraw);
    ~PaletteSet();
    PaletteSet(const PaletteSet&) = delete;
    PaletteSet& operator=(const PaletteSet&) = delete;

    // Sets or makes one DirectDraw palette per set of the palette (entries
    // first .. first + count - 1 of existing ones), releases the ones beyond
    // its set count; false on any failure.
    bool Set(GFXPalette* palette, i32 first, i32 count);
    // A registered palette for -1000..-969, else the set with the id, else
    // the first; null when none exists.
    win::IDirectDrawPalette* Lookup(i32 id) const;
    bool Register(i32 id, const GFXPaletteEntry* entries, u32 stamp);
    u32 GetStamp(i32 id) const;
    u32 SetStamp(i32 id, u32 stamp);  // the previous stamp (0 when none)

    // Fields, in order.
    win::IDirectDraw4* directDraw = nullptr;
    GFXPalette* palette = nullptr;
    i32 setCount = 0;
    win::IDirectDrawPalette* sets[kMaxSets] = {};
    u32 stamps[kRegistered] = {};
    win::IDirectDrawPalette* registered[kRegistered] = {};
};

// ---- the surface ---------------------------------------------------------------------------------
// A screen-space vertex of the one-stage array (format 0x1C4): position in
// pixels, z = 1 - w, rhw = w, diffuse ARGB, specular ARGB whose alpha is
// the fog factor, one coordinate pair.
struct Vertex1 {
    f32 x, y, z, rhw;
    u32 diffuse, specular;
    f32 u, v;
};
// The same with the light map's pair (format 0x2C4).
struct Vertex2 {
    f32 x, y, z, rhw;
    u32 diffuse, specular;
    f32 u, v, u2, v2;
};
static_assert(sizeof(Vertex1) == 32 && sizeof(Vertex2) == 40);

// The five floats every colour routine reads: haze, red, green, blue, alpha.
inline constexpr VertexColour kDefaultColour{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

// The Direct3D raster table (every surface of this back end points at it;
// entries 16, 17 and 31 are rewritten at run time).
extern GFXRasterTable gDirect3DRasterTable;

class Surface : public GFXSurface {
public:
    static constexpr i32 kMaxVertices = 256;
    static constexpr i32 kBatchTriangles = 80;
    static constexpr i32 kRenderStates = 21;
    static constexpr i32 kStageStateTypes = 10;
    static constexpr i32 kMaxStages = 2;
    static constexpr u32 kUnknownState = 0xCDCDCDCDu;
    static constexpr u32 kFormat1 = 0x1C4;
    static constexpr u32 kFormat2 = 0x2C4;
    static constexpr u32 kDrawFlags = 0x1C;  // no clipping, no extents, no lighting
    static constexpr i32 kCacheEntries = 2048;

    // Per-vertex routines: write the diffuse RGB, the diffuse alpha, or the
    // whole specular word of the vertex from the colour record.
    using VertexRoutine = void (*)(Surface* s, u32* diffuse, u32* specular, const VertexColour* colour);
    // A polygon end and a draw routine of the batch.
    using DrawRoutine = void (*)(Surface* s, win::D3DPRIMITIVETYPE type, i32 first, i32 count);

    // A surface drawing into the window through the driver (its slot's mode
    // must be set); null on any failure, with everything made released and
    // the slot left empty. The caller owns the surface.
    static Surface* Create(win::HWND window, i32 driver);
    ~Surface() override;

    // GFXSurface slots.
    bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) override;
    void RefreshPalette() override {}
    void Lock(u32 selector) override;
    void Unlock() override;
    void Flip() override;
    void FlipWithOption(const GFXRect* area) override;  // Update (rect)
    void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) override;
    u32 GetAccelerationLevel() override { return 1; }
    // A 24-bit bitmap of exactly the surface's size gets the primary's
    // pixels (blue, green, red); any other is left alone.
    void CaptureToBitmap(GFXBitmap* bitmap) override;

    // "flushCache" empties both texture caches; "lightMaps" draws the
    // waiting triangles and toggles lightMapsOn; anything else is ignored.
    void Command(i32 argc, const char* const* argv);

    // Clears: the target and depth to the palette colour (0 without a
    // palette); the depth alone to 1.0.
    void ClearToColour(u32 index);
    void ClearDepth();
    void Begin3D();
    void End3D();
    // Restores lost surfaces and empties both texture caches.
    void RestoreSurfaces();
    // Measures how the driver places pixel centres: 0, 1 or 2.
    i32 ProbeTexelSpace();

    // ---- batch and state cache ----
    void FlushTriangles();
    void SetRenderState(win::D3DRENDERSTATETYPE state, u32 value);
    void SetStageState(i32 stage, win::D3DTEXTURESTAGESTATETYPE type, u32 value);
    void ResetRenderStates();
    void ResetStageStates();
    void ReadRenderStates();
    void SetDepthMode(u32 mode);
    void SetTransparencyMode(bool on);
    // The cached value (kUnknownState when not cached or out of range).
    u32 CachedRenderState(win::D3DRENDERSTATETYPE state) const;
    u32 CachedStageState(i32 stage, win::D3DTEXTURESTAGESTATETYPE type) const;
    // Where the state sits in the cache, or -1.
    static i32 RenderStateSlot(win::D3DRENDERSTATETYPE state);
    static i32 StageStateSlot(win::D3DTEXTURESTAGESTATETYPE type);
    // Whether the driver's textures take colour keys.
    bool ColourKeys() const;
    // Sends the driver's three filters on stage 0.
    void SendDefaultFilters();

    // Room for `count` more vertices: flushes the waiting triangles (moving
    // the open polygon to the front) when they do not fit. False when even
    // then they do not.
    bool MakeRoom(i32 count);

    // ---- palettes ----
    void RegisterPalette(HighColorMunger* munger, i32 id, const GFXPaletteEntry* entries, u32 stamp);
    u32 GetPaletteStamp(HighColorMunger* munger, i32 id) const;
    u32 SetPaletteStamp(HighColorMunger* munger, i32 id, u32 stamp);
    // The DirectDraw palette for a palette index (null when none).
    win::IDirectDrawPalette* PaletteFor(i32 id) const;

    // The current palette's entry of the first set (null without a palette
    // or out of range).
    const GFXPaletteEntry* PaletteEntry(u32 index) const;

    // Fields, in order.
    i32 driverIndex = -1;
    bool created = false;
    D3DDriverRecord* driverRecord = nullptr;  // the enumeration's, not owned
    D3DDeviceRecord* deviceRecord = nullptr;  // not owned
    win::DDDEVICEIDENTIFIER deviceIdentifier{};
    win::IDirectDraw4* directDraw = nullptr;
    win::IDirect3D3* direct3D = nullptr;
    win::IDirectDrawSurface4* primary = nullptr;
    win::IDirectDrawSurface4* backBuffer = nullptr;
    win::IDirectDrawSurface4* depthBuffer = nullptr;
    win::IDirect3DDevice3* device = nullptr;
    win::IDirect3DViewport3* viewport = nullptr;
    win::HWND window = nullptr;
    win::RECT windowRect{};
    win::RECT clientRect{};
    bool fullScreen = false;
    f32 depthScale = 0.0f;
    f32 flatScale = 0.0f;
    std::unique_ptr<PaletteSet> paletteSet;
    i32 vertexCount = 0;
    Vertex1 vertices[kMaxVertices] = {};
    Vertex2 vertices2[kMaxVertices] = {};
    TextureCoord lightMapCoords[kMaxVertices] = {};
    i32 batchTriangles = 0;
    i32 batchEnd = 0;
    bool polygonOverflow = false;  // the open polygon lost vertices: it is dropped at its end
    bool inDraw = false;           // a draw routine runs: its state changes do not flush
    u32 renderStates[kRenderStates];
    u32 stageStates[kMaxStages][kStageStateTypes];
    bool invertTextureAlpha = false;
    bool transparency = false;
    bool filtersDefault = false;
    u8 constantAlpha = 255;
    u8 hazeValue = 255;
    u32 constantColour = 0xFFFFFFFFu;
    GFXColorF constantColourF{1.0f, 1.0f, 1.0f};
    u32 lightColour = 0xFFFFFFFFu;
    GFXColorF lightColourF{1.0f, 1.0f, 1.0f};
    u32 litColour = 0xFFFFFFFFu;
    u32 hazeColour = 0xFFFFFFFFu;
    u32 colourOp = 0;
    u32 alphaOp = 0;
    bool lightingInColour = false;
    VertexRoutine shadeRoutine = nullptr;
    VertexRoutine alphaRoutine = nullptr;
    VertexRoutine hazeRoutine = nullptr;
    i32 shadeMode = -1;
    i32 alphaMode = -1;
    i32 hazeMode = -1;
    i32 textureMode = -1;
    i32 depthMode = 0;
    i32 stageCount = 1;
    std::unique_ptr<VideoTextureCache> textureCache;
    std::unique_ptr<TextureRecordCache> textureRegistry;
    i32 texelSpace = 0;
    // Off: light-mapped polygons draw textured only (no light-map pass on
    // one stage, stage 1 disabled on two).
    bool lightMapsOn = true;

private:
    Surface();
    bool CreateBuffers();
    bool CreateDepthBuffer();
    bool CreateDevice();
    bool CreateViewport();
    bool CreateCaches();
    // Locks the back buffer (the primary when none) waiting while busy;
    // false on another failure.
    bool LockWaiting(win::IDirectDrawSurface4* target, win::DDSURFACEDESC2* desc);
};

// The polygon ends, draw routines and per-variant routines the raster table
// switches between (d3dbatch.cpp, d3draster.cpp).
void EmitUntextured(GFXSurface* s);
void EmitTextured(GFXSurface* s);
void EmitLightMappedTwoPass(GFXSurface* s);
void EmitLightMappedTwoStage(GFXSurface* s);
void AddVertexTextured(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex, const VertexColour* colour,
                       u32 extra);
void AddVertexLightMapOneStage(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex,
                               const VertexColour* colour, u32 extra);
void AddVertexLightMapTwoStage(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex,
                               const VertexColour* colour, u32 extra);
void SetTextureModeOneStage(GFXSurface* s, u32 mode);
void SetTextureModeTwoStage(GFXSurface* s, u32 mode);
// Draws the surface's vertices first .. first + count - 1 as a fan with the
// bitmap's texture, point filtered and clamped.
void DrawBitmapQuad(Surface* s, GFXBitmap* bitmap, i32 first, i32 count);
// Draws the first two collected vertices as one untextured line list and
// drops them.
void FlushLineBatch(Surface* s);

// A width or height rounded up to a power of two (a power of two stays; 0
// gives 0x80000000).
u32 RoundTextureSize(u32 size);

}  // namespace Direct3D
