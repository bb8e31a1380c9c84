// The 3D frame buffer: a 2D-library buffer whose pixels live in a drawing
// surface (a display device's, or a memory or window surface of its own),
// with its render context, render-state flags, texture tiles of its 2D
// content, and the program-wide device table its first (primary) buffer owns.
#pragma once

#include <memory>
#include <vector>

#include "applib/buffer.h"
#include "core/mathlib.h"
#include "gfx/devicedescriptor.h"
#include "gfx/rendercontext.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXDevice;
class GFXDeviceManager;
class GFXSurface;
class GS3DCamera;
class GS3DFace;
class GS3DPalette;
class LightSet;
class VertexBatch;
struct GFXBitmap;
struct GFXPalette;

// A device of the table: its type id (-1 none) and driver index.
struct DisplayDeviceId {
    i32 type;
    u32 driver;
};

// Render flags of the 3D buffer.
namespace RenderFlag {
constexpr u32 kTransparentTexels = 0x001;
constexpr u32 kTranslucent = 0x002;  // while set, 0x004, 0x008 and 0x100 count as clear
constexpr u32 kShadeFlat = 0x004;
constexpr u32 kShadeVertex = 0x008;  // wins over kShadeFlat
constexpr u32 kHazeConstant = 0x010;
constexpr u32 kHazeVertex = 0x020;  // wins over kHazeConstant
constexpr u32 kPerspective = 0x040;
constexpr u32 kTextured = 0x080;
constexpr u32 kTextureWrap = 0x100;
constexpr u32 kFrameMarker = 0x200;  // set by terrain drawing, cleared by BeginFrame and EndFrame
constexpr u32 kResend = 0x800;       // a change of this bit resends every state
constexpr u32 kAll = 0xFFF;
}  // namespace RenderFlag

class GS3DBuffer : public GSBuffer {
public:
    static constexpr u32 kNothingApplied = 0xFFFFFFFFu;

    // A buffer of the size and depth without pixels; registers with the
    // manager (the first buffer ever made becomes the primary one and opens
    // the software device); with createNow, CreateSurface.
    GS3DBuffer(i32 width, i32 height, i32 bitsPerPixel, bool createNow);
    // A buffer the size of the window's client area at the depth (0: the
    // display's). A null window leaves the buffer without size, surface or
    // registration.
    GS3DBuffer(win::HWND window, i32 bitsPerPixel, bool createNow);
    // Disables the open device (or destroys the own surface), frees the tiles
    // and the batch; the primary buffer destroys its device and releases the
    // device manager.
    ~GS3DBuffer() override;

    // ---- the 2D buffer's operations ---------------------------------------------------
    // Shows the rectangle (clipped to the buffer): without tiles through the
    // surface's FlipWithOption; with tiles it is copied into the tiles it
    // touches instead.
    void Update(const GSRect* rect) override;
    // Counted lock: the first one locks the device or the surface; the pixel
    // pointer is the surface's while locked. 1 when there is a surface, else
    // 0 (the surface itself: Surface()).
    i32 Prepare(i32 flag) override;
    void Unprepare(i32 flag) override;
    // SetProgramPalette of this buffer's palette with the mode.
    void RealizePalette(i32 mode) override;
    // Copies the palette (null: nothing), hands its 256 entries to the
    // surface and rebuilds the remap.
    void SetPalette(const GSPalette* palette) override;
    // The window; without one, the host buffer's when the host is primary.
    win::HWND GetWindow() override;
    // Both given and the window this buffer's: Update of the whole buffer
    // with the program's GDI palette selected into the DC.
    void Paint(win::HWND window, win::HDC dc) override;

    // ---- surface and device -------------------------------------------------------------
    // Makes the surface: the open device's, else a memory surface (no
    // window) or a window surface. Nothing for an empty buffer or a primary
    // buffer without a device.
    void CreateSurface();
    // Keeps the window and attaches it to the device's surface or the own one.
    void SetWindow(win::HWND window);
    // Chooses (and with openNow opens) the device of the mode (full screen or
    // window): type id (-1: the stored choice), driver index, width and
    // height (0: keep). Only the primary buffer; false when no record
    // matches, the device cannot be made or has no surface, or it refused
    // the palette or the resolution.
    bool SelectDevice(bool fullScreen, i32 typeId, u32 driverIndex, i32 width, i32 height, bool openNow);
    void FlipDevice();

    // ---- 3D drawing -----------------------------------------------------------------------
    // Attaches the camera (not owned; null detaches it); the first camera
    // makes the buffer's vertex batch.
    void SetCamera(GS3DCamera* camera);
    // The light set of the render context (not owned; null: none).
    void SetLightSet(LightSet* lights);
    // The buffer's batch becomes the current batch and the buffer the
    // current 2D buffer; the previous current buffer.
    GSBuffer* MakeCurrent();
    void BeginFrame();
    void EndFrame();
    // OR / clear the mask (bits within RenderFlag::kAll); the bits of the
    // mask that were set before; with apply, ApplyRenderFlags. A mask with a
    // higher bit changes nothing and returns all the flags.
    u32 SetRenderFlags(u32 mask, bool apply);
    u32 ClearRenderFlags(u32 mask, bool apply);
    // Sends the surface what changed since the last application.
    void ApplyRenderFlags();
    // Draws one face (null: nothing).
    void DrawFace(GS3DFace* face);
    // Draws the layer's tiles into this buffer at scale (x, y, depth); null
    // is ignored.
    void Draw2DBuffer(GS3DBuffer* layer, const Point3F& scale);
    // The layer's tiles into the host buffer (see Draw2DBuffer).
    void DrawTiles(const Point3F& scale);
    // One 3D line segment (world points) in the palette colour through the
    // batch, fogged by distance when fog is set.
    void DrawLine3D(const Point3F& p0, const Point3F& p1, u32 colour, bool fog);

    // ---- palette ------------------------------------------------------------------------
    // Loads the palette resource into the buffer's palette; false when
    // neither form reads.
    bool LoadPalette(const char* name);
    // The palette bank: the graphics half of the buffer's palette, 16 sets
    // each with its type and 256 colours (null before the buffer has a
    // palette). After changing it, SendPaletteBank hands it to the surface
    // and makes its first set's colours the buffer's palette.
    GFXPalette* PaletteBank();
    void SendPaletteBank();
    // Mode 0 means 7. Bit 2 makes the palette the program's GDI palette;
    // the primary buffer takes it; the other bits realise it on the windows;
    // every buffer with tiles rebuilds its remap. Null does nothing.
    static void SetProgramPalette(GS3DPalette* palette, i32 mode);

    // ---- tiles --------------------------------------------------------------------------
    // Cuts the buffer into tiles of at least the size (raised to powers of
    // two). Not for the primary buffer or an empty one; false then, or when
    // memory runs out (no tiles are kept).
    bool AllocateTiles(i32 tileWidth, i32 tileHeight);
    void FreeTiles();
    void BuildPaletteRemap();
    // Tile (column, row); null outside.
    GFXBitmap* Tile(i32 column, i32 row) const;
    // How often the tile's pixels were replaced by Update; 1 after the tile
    // was last handed to a surface as a texture.
    i32 TileChanges(i32 column, i32 row) const;

    // ---- hardware rendering ----------------------------------------------------------------
    // Whether the main window renders through a hardware device; the program
    // tells the buffers whenever it changes (false at start).
    static void SetHardwareRendering(bool on);
    static bool HardwareRendering();

    GFXSurface* Surface() const { return surface; }
    GS3DPalette* Palette() const { return palette3d.get(); }

    // Fields, in order.
    RenderContext context;
    i32 lockCount = 0;
    GFXDevice* device = nullptr;     // only the primary buffer has one; made by the manager
    GFXSurface* surface = nullptr;   // the device's, or owned without a device
    u32 primary = 0;
    u32 fullScreen = 0;              // the mode the open device is in
    DisplayDeviceId windowChoice{-1, 0};
    DisplayDeviceId fullScreenChoice{-1, 0};
    DisplayDeviceId openDevice{-1, 0};
    i32 windowWidth = 0, windowHeight = 0;
    i32 fullScreenWidth = 0, fullScreenHeight = 0;
    VertexBatch* batch = nullptr;    // owned
    win::HWND window = nullptr;
    GS3DBuffer* host = nullptr;      // set while drawn into another buffer as a 2D layer
    GS3DCamera* camera = nullptr;    // not owned
    u32 renderFlags = RenderFlag::kShadeFlat;
    GFXBitmap** tiles = nullptr;     // tilesDown rows of tilesAcross, owned
    i32 tileWidth = 0, tileHeight = 0;
    i32 tilesAcross = 0, tilesDown = 0;
    i32 paletteTag = 0;              // -1 after tiles are made; given to each tile as its palette index
    u8 remap[256] = {};              // buffer palette entry to program palette entry
    u32 paletteMatches = 0;
    u32 lastApplied = kNothingApplied;

private:
    void Init();
    void EnsurePalette();
    void SendPalette();
    void SetupSurface();
    void DropDevice();

    std::unique_ptr<GS3DPalette> palette3d;
    std::vector<i32> tileChanges;
};

// Where the buffers get the device manager: the graphics layer's by default;
// tests install a fake one.
struct DeviceManagerSource {
    GFXDeviceManager* (*acquire)(win::HWND window);
    void (*release)();
};

// What the 3D lines ask of the scene they are drawn in: the fog amount
// (0..1) at a distance from the camera (world units). The lake world
// answers; without an answer the lines are drawn without fog.
struct Buffer3DHooks {
    f32 (*fogFactor)(f32 distance) = nullptr;
};
extern Buffer3DHooks gBuffer3DHooks;
// The table's fog at the distance; 0 without an entry.
f32 FogFactor(f32 distance);

// The program-wide state of the 3D buffers: the device manager, the device
// table, the number of buffers made and the current vertex batch.
class GS3DBufferManager {
public:
    // Registers the buffer: the first call acquires the device manager and
    // fills the device table; the first buffer is primary and gets the
    // default choices (see the constructor).
    static void Attach(GS3DBuffer* buffer);
    // Deletes every 3D buffer still in the ring of buffers.
    static void CleanupAtExit();

    // The record's device; type -1 (nothing filled) at or beyond the count.
    // Every output may be null.
    static DisplayDeviceId GetDevice(i32 index, const char** name, GFXDisplayMode** modes, i32* modeCount);
    // The first record of the type and driver (compared as signed bytes);
    // -1 when none.
    static i32 FindDevice(i32 typeId, u32 driverIndex, const char** name = nullptr, GFXDisplayMode** modes = nullptr,
                          i32* modeCount = nullptr);
    static u32 GetDeviceTextureMemory(i32 typeId, u32 driverIndex);  // bytes; 0 when no record
    static bool CanDeviceRunInWindow(i32 typeId, u32 driverIndex);

    static GFXDeviceManager* Manager();
    static i32 DeviceCount();
    static i32 BuffersMade();
    static VertexBatch* CurrentBatch();

    // Installs the source (null: the graphics layer's manager).
    static void SetManagerSource(const DeviceManagerSource* source);
    // Back to the start of the program: no manager, no table, no buffers
    // counted, no current batch (tests; live buffers are not touched).
    static void ResetForTesting();

private:
    friend class GS3DBuffer;
    static void ReleaseManager();
    static const GFXDeviceDescriptor* Record(i32 typeId, u32 driverIndex);
};
