// The 3D frame buffer: surfaces and devices, locking, frames, render flags,
// palettes and texture tiles.
#include "engine3d/buffer3d.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "applib/app.h"
#include "applib/blit.h"
#include "applib/palette.h"
#include "applib/winbuffer.h"
#include "base/hooktable.h"
#include "engine3d/camera.h"
#include "engine3d/vertexbatch.h"
#include "gfx/device.h"
#include "gfx/devicemanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/software/cdssurface.h"
#include "gfx/software/memsurface.h"
#include "gfx/surface.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"

namespace {

constexpr DeviceManagerSource kGraphicsManager{GFXDeviceManager::Acquire, GFXDeviceManager::Release};

// Program-wide state behind the buffers and GS3DBufferManager. table is filled by the manager and
// dropped with it. made counts attached buffers and does not go down when one is deleted, so
// deleting the primary doesn't make the next buffer primary.
struct ManagerState {
    DeviceManagerSource source = kGraphicsManager;
    GFXDeviceManager* manager = nullptr;
    GFXDeviceDescriptor* table = nullptr;
    i32 count = 0;
    i32 made = 0;
    VertexBatch* currentBatch = nullptr;
    GS3DBuffer* primary = nullptr;
};
ManagerState g;

bool gHardwareRendering = false;

}  // namespace

Buffer3DHooks gBuffer3DHooks;
KV_HOOK_TABLE(Buffer3DHooks, gBuffer3DHooks, fogFactor);

namespace {

constexpr i32 kDefaultWidth = 640;
constexpr i32 kDefaultHeight = 480;

// Driver indices are compared as the signed byte the records keep.
bool SameDriver(u32 a, u32 b) { return static_cast<i8>(a & 0xFF) == static_cast<i8>(b & 0xFF); }

// The next power of two at or above the size (1 for sizes below 1); 0 when
// it does not fit in an i32.
i32 PowerOfTwoAtLeast(i32 size) {
    // 64 bits let p step past the i32 range without overflow: 100 gives 128, while 1073741825
    // gives 2147483648, which is over INT32_MAX and returns 0.
    u64 p = 1;
    while (p < static_cast<u64>(size > 0 ? size : 1)) p <<= 1;
    return p > static_cast<u64>(INT32_MAX) ? 0 : static_cast<i32>(p);
}

void SendShade(GFXSurface* s, u32 effective) {
    const u32 mode = (effective & RenderFlag::kShadeVertex) ? 4u : (effective & RenderFlag::kShadeFlat) ? 2u : 1u;
    s->rasterTable->SetShadeMode(s, mode);
}

}  // namespace

// ---- construction ------------------------------------------------------------------------

GS3DBuffer::GS3DBuffer(i32 w, i32 h, i32 bitsPerPixel, bool createNow) : GSBuffer(w, h, bitsPerPixel, false) {
    // Init comes before Attach, because Attach may open a device for the program's first buffer
    // and store its surface in the context that Init resets.
    Init();
    GS3DBufferManager::Attach(this);
    if (createNow) CreateSurface();
}

GS3DBuffer::GS3DBuffer(win::HWND targetWindow, i32 bitsPerPixel, bool createNow) : GSBuffer(0, 0, 8, false) {
    Init();
    // Without a window the buffer is left unattached: it isn't counted, can't become primary and
    // gets no surface.
    if (targetWindow == nullptr) return;
    // A depth below 8 bits, 0 included, divides to 0 and means the screen's own depth is used.
    i32 bytes = bitsPerPixel / 8;
    if (bytes == 0) {
        win::HDC dc = win::GetDC(targetWindow);
        bytes = win::GetDeviceCaps(dc, win::BITSPIXEL) / 8;
        win::ReleaseDC(targetWindow, dc);
    }
    win::RECT client{};
    win::GetClientRect(targetWindow, &client);
    bytesPerPixel = bytes;
    width = client.right - client.left;
    height = client.bottom - client.top;
    // Rows are rounded up to a multiple of 4 bytes: 101 pixels of 2 bytes are 202, plus 3 is 205,
    // cut down to 204.
    stride = (bytesPerPixel * width + 3) & ~3;
    clipX = 0;
    clipY = 0;
    clipWidth = width;
    clipHeight = height;
    // The window is set before Attach, since a device opened there draws into it.
    SetWindow(targetWindow);
    GS3DBufferManager::Attach(this);
    if (createNow) CreateSurface();
}

void GS3DBuffer::Init() {
    type = k3D;
    context.Reset();
}

GS3DBuffer::~GS3DBuffer() {
    // With a device, the surface is the device's and goes with it; the delete is for a surface
    // this buffer made itself.
    if (device != nullptr) {
        device->Disable();
    } else {
        delete surface;
    }
    surface = nullptr;
    FreeTiles();
    pixels = nullptr;
    // The primary's device must be destroyed while the manager still exists, so ReleaseManager
    // comes last. It also empties the device table; a buffer attached later acquires the manager
    // again.
    if (primary != 0 && device != nullptr) {
        if (g.manager != nullptr) g.manager->DestroyDevice(device);
        device = nullptr;
        GS3DBufferManager::ReleaseManager();
    }
    if (g.primary == this) g.primary = nullptr;
    // The shared pointer is cleared before the batch is deleted, or CurrentBatch would hand out
    // freed memory.
    if (g.currentBatch == batch) g.currentBatch = nullptr;
    delete batch;
    batch = nullptr;
    context.Reset();
    // The palette is the 3D palette's library half, which the base must not delete.
    palette = nullptr;
}

// ---- surface and device ------------------------------------------------------------------------

void GS3DBuffer::EnsurePalette() {
    // palette aliases the library half of palette3d, so wherever palette3d is replaced, palette
    // must be pointed anew.
    if (palette3d) return;
    palette3d = std::make_unique<GS3DPalette>(nullptr, 0, 0);
    palette = &palette3d->library;
}

void GS3DBuffer::SendPalette() {
    if (surface != nullptr && palette3d) surface->SetPalette(&palette3d->graphics, 0, 256, true);
}

void GS3DBuffer::SetupSurface() {
    // The clip rectangle names its last pixel: 640 by 480 gives 0, 0, 639, 479.
    surface->clipRect = GFXRect{0, 0, width - 1, height - 1};
    surface->rasterTable->SetDepthTest(surface, 1);
    surface->rasterTable->FlushTextureCache(surface);
}

// Picks one of three surfaces: the device's if there is a device, a memory bitmap without a
// window, or else a window surface. The context gets the result even when it is null, so the two
// pointers agree.
void GS3DBuffer::CreateSurface() {
    if (width == 0 || height == 0 || stride == 0) return;
    // The primary draws through a device alone; without one it stays without a surface.
    if (primary != 0 && device == nullptr) return;

    win::PALETTEENTRY system[256] = {};
    win::HDC screen = win::GetDC(nullptr);
    win::GetSystemPaletteEntries(screen, 0, 256, system);
    win::ReleaseDC(nullptr, screen);
    GSPaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) entries[i] = GSPaletteEntry{system[i].peRed, system[i].peGreen, system[i].peBlue, system[i].peFlags};
    palette3d = std::make_unique<GS3DPalette>(entries, 0, 256);
    palette = &palette3d->library;
    paletteMatches = 1;

    if (device != nullptr) {
        device->Enable(&palette3d->graphics, 1);
        GFXSize size{width, height};
        device->SetResolution(&size);
        surface = device->GetSurface();
    } else if (window == nullptr) {
        GFXBitmap* bitmap = GFXBitmap::Create(width, height, 8 * bytesPerPixel);
        GFXMemSurface* made = bitmap != nullptr ? GFXMemSurface::Create(bitmap) : nullptr;
        if (made == nullptr) {
            GFXBitmap::Destroy(bitmap);
        } else {
            made->ownsBitmap = 1;
            made->SetPalette(&palette3d->graphics, 0, 256, true);
            surface = made;
        }
    } else {
        const GFXPoint origin{0, 0};
        GFXSurface* made = nullptr;
        GFXCDSSurface::Create(&made, 1, width, height, window, &origin, 8 * bytesPerPixel);
        surface = made;
    }
    if (surface != nullptr) SetupSurface();
    context.surface = surface;
}

void GS3DBuffer::SetWindow(win::HWND newWindow) {
    window = newWindow;
    host = nullptr;
    if (device != nullptr && newWindow != nullptr) {
        device->drawWindow = newWindow;
        if (GFXSurface* current = device->GetSurface()) current->AttachWindow(newWindow);
    } else if (surface != nullptr) {
        surface->AttachWindow(newWindow);
    }
}

// Needs a device and a live manager. Surface pointers here and in the context are cleared with the
// device, and type -1 in openDevice marks that none is open.
void GS3DBuffer::DropDevice() {
    device->Disable();
    g.manager->DestroyDevice(device);
    device = nullptr;
    // The surface was the device's.
    surface = nullptr;
    context.surface = nullptr;
    openDevice = DisplayDeviceId{-1, 0};
}

// Windowed and full-screen settings are kept apart, and full says which set this call changes. A
// typeId of -1 or a size of 0 keeps the stored value; with openNow false the choice is stored and
// nothing is opened. If enabling or sizing the device fails, the surface and size taken from it
// stay in place though the result is false.
bool GS3DBuffer::SelectDevice(bool full, i32 typeId, u32 driverIndex, i32 w, i32 h, bool openNow) {
    if (primary == 0) return false;
    DisplayDeviceId& choice = full ? fullScreenChoice : windowChoice;
    i32& choiceWidth = full ? fullScreenWidth : windowWidth;
    i32& choiceHeight = full ? fullScreenHeight : windowHeight;

    const bool inMode = (fullScreen != 0) == full || !openNow;
    if (device != nullptr && inMode && choice.type == typeId && SameDriver(choice.driver, driverIndex) &&
        choiceWidth == w && choiceHeight == h)
        return true;
    // Checked before anything is stored, so an unknown device leaves the old choice intact.
    if (typeId != -1 && GS3DBufferManager::FindDevice(typeId, driverIndex) < 0) return false;
    if (typeId != -1) choice = DisplayDeviceId{typeId, driverIndex};
    if (w != 0) choiceWidth = w;
    if (h != 0) choiceHeight = h;
    if (!openNow) return true;

    const GFXDeviceDescriptor* record = GS3DBufferManager::Record(choice.type, choice.driver);
    if (record == nullptr) return false;

    bool made = false;
    // A change of size or mode keeps the device; a change of device type or driver needs a new
    // one.
    if (device != nullptr && (openDevice.type != choice.type || !SameDriver(openDevice.driver, choice.driver))) {
        DropDevice();
    }
    if (device == nullptr) {
        device = g.manager->CreateDevice(record->type, record->driverIndex, gApp.mainWindow,
                                         window != nullptr ? window : gApp.mainWindow);
        if (device == nullptr) return false;
        openDevice = choice;
        made = true;
    }
    // A kept device changing mode is disabled first, and setting made has it enabled again after
    // SetFullScreen. A device just created was never enabled and skips this.
    if ((fullScreen != 0) != full && !made) {
        GFXSize size{fullScreenWidth, fullScreenHeight};
        device->SetResolution(&size);
        device->Disable();
        made = true;
    }
    device->SetFullScreen(full);
    bool result = true;
    if (made && !device->Enable(palette3d ? &palette3d->graphics : nullptr, 1)) result = false;
    GFXSize size{choiceWidth, choiceHeight};
    if (!device->SetResolution(&size)) result = false;

    // Flags sent earlier went to the former surface state, so they no longer count as applied.
    lastApplied = kNothingApplied;
    surface = device->GetSurface();
    context.surface = surface;
    if (surface == nullptr) return false;
    width = surface->width;
    height = surface->height;
    stride = (bytesPerPixel * width + 3) & ~3;
    clipX = 0;
    clipY = 0;
    clipWidth = width;
    clipHeight = height;
    SetupSurface();
    if (result) {
        fullScreen = full ? 1 : 0;
        FlipDevice();
    }
    return result;
}

void GS3DBuffer::FlipDevice() {
    if (device != nullptr) device->Flip(nullptr);
}

// ---- locking and presenting ------------------------------------------------------------------

i32 GS3DBuffer::Prepare(i32) {
    // Locks nest, and just the outermost call locks. The count rises even when 0 is returned, so
    // each Prepare needs its Unprepare. The device's surface is fetched again after the lock, and
    // pixels is valid until the last Unprepare.
    if (lockCount++ == 0) {
        if (device != nullptr) {
            device->Lock(0);
            surface = device->GetSurface();
            context.surface = surface;
        } else if (surface != nullptr) {
            surface->LockCounted(0);
        }
        if (surface != nullptr) {
            pixels = surface->pixels;
            if (surface->pitch > 0) stride = surface->pitch;
        }
    }
    return surface != nullptr ? 1 : 0;
}

void GS3DBuffer::Unprepare(i32) {
    if (lockCount <= 0) return;
    if (--lockCount != 0) return;
    if (device != nullptr) {
        device->Unlock();
    } else if (surface != nullptr) {
        surface->UnlockCounted();
    }
    pixels = nullptr;
}

// Without tiles the area is presented; with tiles it is copied into them. The rectangle is first
// clipped to the buffer: x = -10 with width 50 becomes 0 to 40, and an empty result ends the call.
void GS3DBuffer::Update(const GSRect* rect) {
    i32 left = rect != nullptr ? rect->x : 0;
    i32 top = rect != nullptr ? rect->y : 0;
    i32 right = rect != nullptr ? rect->x + rect->width : width;
    i32 bottom = rect != nullptr ? rect->y + rect->height : height;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    if (left >= right || top >= bottom) return;

    if (tiles == nullptr) {
        // In full screen the primary is shown by FlipDevice, not from here.
        if (surface == nullptr || (primary != 0 && fullScreen != 0)) return;
        if (auto* windowSurface = dynamic_cast<GFXCDSSurface*>(surface)) {
            // The two origins have opposite signs. With an originX of -20 the surface gets 20, and
            // under GSBUF_SCALE a client width of 660 then leaves a scaled width of 640.
            windowSurface->originX = -originX;
            windowSurface->originY = -originY;
            // A scaled copy fills the window from the origin on.
            windowSurface->scaledWidth = windowSurface->scaledHeight = 0;
            win::RECT client{};
            if ((drawFlags & GSBUF_SCALE) != 0 && window != nullptr && win::GetClientRect(window, &client)) {
                windowSurface->scaledWidth = client.right - client.left - windowSurface->originX;
                windowSurface->scaledHeight = client.bottom - client.top - windowSurface->originY;
            }
        }
        const GFXRect area{left, top, right, bottom};
        surface->FlipWithOption(&area);
        return;
    }

    Prepare(1);
    if (pixels != nullptr) {
        GSBuffer scratch(tileWidth, tileHeight, 8 * bytesPerPixel, false);
        const GSBitmap* whole = AsBitmap();
        scratch.ClearFlags(GSBUF_TRANSPARENT);
        // Tiles hold palette indices, so when this buffer's colours differ from the program
        // palette, the copy goes through the table that BuildPaletteRemap filled.
        if (paletteMatches == 0 && paletteTag == -1) {
            std::memcpy(RemapTable, remap, sizeof remap);
            scratch.SetFlags(GSBUF_REMAP);
        }
        // bottom and right are exclusive. With 64-pixel tiles, a bottom of 128 ends at row 127 /
        // 64 = 1; without the -1, row 2 would be read, which may not exist.
        for (i32 row = top / tileHeight; row <= (bottom - 1) / tileHeight; ++row) {
            for (i32 column = left / tileWidth; column <= (right - 1) / tileWidth; ++column) {
                const i32 index = row * tilesAcross + column;
                ++tileChanges[static_cast<size_t>(index)];
                scratch.pixels = tiles[index]->pixels;
                scratch.stride = tiles[index]->stride;
                // The whole picture is shifted so that the tile's part lands at 0, 0: for column 2
                // of 64-pixel tiles by -128. Each touched tile is redrawn in full, even for a
                // small rectangle.
                scratch.Draw(whole, -column * tileWidth, -row * tileHeight, 0);
            }
        }
        // The last tile's pixels belong to the tile, so scratch must let go of them before its
        // destructor runs.
        scratch.pixels = nullptr;
    }
    Unprepare(1);
}

void GS3DBuffer::RealizePalette(i32 mode) { SetProgramPalette(palette3d.get(), mode); }

void GS3DBuffer::SetPalette(const GSPalette* source) {
    if (source == nullptr) return;
    EnsurePalette();
    // Copying brightens near-black entries of its source; the caller's stays as it is.
    GSPalette copy(*source);
    palette3d->CopyFrom(&copy);
    SendPalette();
    BuildPaletteRemap();
}

win::HWND GS3DBuffer::GetWindow() {
    if (window != nullptr) return window;
    if (host != nullptr && host->primary != 0) return host->window;
    return nullptr;
}

void GS3DBuffer::Paint(win::HWND paintWindow, win::HDC dc) {
    if (dc == nullptr || paintWindow == nullptr || paintWindow != window) return;
    win::HPALETTE programPalette = ProgramGdiPalette();
    win::HPALETTE previous = programPalette != nullptr ? win::SelectPalette(dc, programPalette, 0) : nullptr;
    const GSRect all{0, 0, width, height};
    Update(&all);
    if (programPalette != nullptr) win::SelectPalette(dc, previous, 0);
}

// ---- 3D drawing -----------------------------------------------------------------------------------

void GS3DBuffer::SetCamera(GS3DCamera* newCamera) {
    camera = newCamera;
    if (newCamera == nullptr) return;
    context.camera = newCamera->Camera();
    // The batch is made with the first camera, so a buffer that never gets one has none. It
    // becomes the current batch if no other is.
    if (context.batch == nullptr) {
        batch = new VertexBatch(&context);
        context.SetBatch(batch);
        if (g.currentBatch == nullptr) g.currentBatch = batch;
    }
    newCamera->Apply();
}

void GS3DBuffer::SetLightSet(LightSet* lights) { context.lights = lights; }

GSBuffer* GS3DBuffer::MakeCurrent() {
    // batch is null until a camera has been set, and CurrentBatch then returns null.
    g.currentBatch = batch;
    return SetCurrent(this);
}

// The device lock taken here is held until EndFrame, which undoes these steps, so the two calls
// must pair up and the surface must not change between them.
void GS3DBuffer::BeginFrame() {
    if (camera != nullptr) camera->Apply();
    if (surface != nullptr) {
        if (device != nullptr) device->Lock(0);
        context.Begin(0);
        surface->in3DFrame = 1;
        surface->rasterTable->Begin3D(surface);
    }
    ClearRenderFlags(RenderFlag::kFrameMarker, false);
}

void GS3DBuffer::EndFrame() {
    if (surface != nullptr) {
        surface->in3DFrame = 0;
        surface->rasterTable->End3D(surface);
        context.End();
        if (device != nullptr) device->Unlock();
    }
    ClearRenderFlags(RenderFlag::kFrameMarker, false);
}

// Returns which of the mask's flags were already set, so a caller can restore them: in plain bits,
// flags 5 with mask 6 become 7 and return 4. A mask with a bit outside kAll changes nothing and
// returns the whole flag word.
u32 GS3DBuffer::SetRenderFlags(u32 mask, bool apply) {
    if ((mask & ~RenderFlag::kAll) != 0) return renderFlags;
    const u32 before = renderFlags & mask;
    renderFlags |= mask;
    if (apply) ApplyRenderFlags();
    return before;
}

u32 GS3DBuffer::ClearRenderFlags(u32 mask, bool apply) {
    if ((mask & ~RenderFlag::kAll) != 0) return renderFlags;
    const u32 before = renderFlags & mask;
    renderFlags &= ~mask;
    if (apply) ApplyRenderFlags();
    return before;
}

void GS3DBuffer::ApplyRenderFlags() {
    if (surface == nullptr) return;
    GFXSurface* s = surface;
    GFXRasterTable* rt = s->rasterTable;
    u32 effective = renderFlags;
    // Translucent drawing leaves out shading and wrapping. They are masked in the copy, not in
    // renderFlags, so they return once kTranslucent is cleared.
    if (effective & RenderFlag::kTranslucent)
        effective &= ~(RenderFlag::kShadeFlat | RenderFlag::kShadeVertex | RenderFlag::kTextureWrap);
    // Differences alone are sent. kResend is stripped from lastApplied at the end, so while it is
    // set in renderFlags it shows up here as changed on each later call and forces every state
    // out.
    u32 changed = effective ^ lastApplied;
    const bool forced = (changed & RenderFlag::kResend) != 0;
    if (forced) changed = ~0u;

    if (changed & RenderFlag::kTransparentTexels) rt->SetTransparency(s, (effective & RenderFlag::kTransparentTexels) ? 1 : 0);
    if (changed & RenderFlag::kTranslucent) rt->SetAlphaMode(s, (effective & RenderFlag::kTranslucent) ? 3 : 0);
    if (changed & (RenderFlag::kShadeFlat | RenderFlag::kShadeVertex)) {
        SendShade(s, effective);
        if (batch != nullptr) {
            if (effective & RenderFlag::kShadeVertex)
                batch->flags |= VertexBatch::kVertexColours;
            else
                batch->flags &= ~VertexBatch::kVertexColours;
        }
        if (forced) rt->SetLightIntensity(s, 1.0f);
    }
    if (changed & (RenderFlag::kHazeConstant | RenderFlag::kHazeVertex)) {
        const u32 mode = (effective & RenderFlag::kHazeVertex) ? 32u : (effective & RenderFlag::kHazeConstant) ? 16u : 8u;
        rt->SetHazeMode(s, mode);
    }
    if (changed & RenderFlag::kPerspective) rt->SetPerspectiveCorrection(s, (effective & RenderFlag::kPerspective) ? 1 : 0);
    if (changed & RenderFlag::kTextured) {
        const bool on = (effective & RenderFlag::kTextured) != 0;
        if (batch != nullptr) {
            if (on)
                batch->flags |= VertexBatch::kTextured;
            else
                batch->flags &= ~VertexBatch::kTextured;
        }
        rt->SetTextureMode(s, on ? 1 : 0);
    }
    if (changed & RenderFlag::kTextureWrap) rt->SetTextureRepeat(s, (effective & RenderFlag::kTextureWrap) ? 1 : 0);
    lastApplied = effective & ~RenderFlag::kResend;
}

// ---- palette ----------------------------------------------------------------------------------------

bool GS3DBuffer::LoadPalette(const char* name) {
    EnsurePalette();
    // A failed load still sends the palette and rebuilds the remap, so surface and tiles follow
    // whatever palette3d then holds.
    const bool loaded = palette3d->Load(name);
    SendPalette();
    BuildPaletteRemap();
    return loaded;
}

GFXPalette* GS3DBuffer::PaletteBank() { return palette3d ? &palette3d->graphics : nullptr; }

void GS3DBuffer::SendPaletteBank() {
    // The bank's first set is the buffer's palette: the library half takes
    // its colours, so that what the loop, the windows and the program palette
    // are given from the buffer is what the device draws with.
    if (palette3d) {
        for (i32 i = 0; i < 256; ++i) {
            const GFXPaletteEntry& c = palette3d->graphics.sets[0].colors[i];
            palette3d->library.entries[i] = GSPaletteEntry{c.red, c.green, c.blue, c.flags};
        }
        palette3d->library.BuildTable16();
    }
    SendPalette();
    BuildPaletteRemap();
}

void GS3DBuffer::SetProgramPalette(GS3DPalette* source, i32 mode) {
    if (source == nullptr) return;
    // Mode 0 stands for 7. Bit 2 is handled first in its own call with mode 1, then the primary
    // gets the colours, and the remaining bits follow: 7 without 2 is 5.
    if (mode == 0) mode = 7;
    if (mode & 2) RealizeWindowPalette(&source->library, 1);
    if (GS3DBuffer* p = g.primary) {
        if (p->palette3d.get() != source) {
            p->EnsurePalette();
            p->palette3d->CopyFrom(&source->library);
        }
        p->SendPalette();
    }
    RealizeWindowPalette(&source->library, mode & ~2);
    GSBuffer* first = GetDefault();
    GSBuffer* b = first;
    do {
        if (b->type == k3D) {
            auto* buffer3d = static_cast<GS3DBuffer*>(b);
            if (buffer3d->tiles != nullptr) buffer3d->BuildPaletteRemap();
        }
        b = b->next;
    } while (b != nullptr && b != first);
}

// ---- tiles -------------------------------------------------------------------------------------------

bool GS3DBuffer::AllocateTiles(i32 requestedWidth, i32 requestedHeight) {
    if (primary != 0 || width < 1 || height < 1) return false;
    const i32 w = PowerOfTwoAtLeast(requestedWidth);
    const i32 h = PowerOfTwoAtLeast(requestedHeight);
    // Sizes are compared after rounding, so asking for 100 when the tiles are 128 keeps them and
    // their change counts.
    if (tiles != nullptr && w == tileWidth && h == tileHeight) return true;
    FreeTiles();
    if (w == 0 || h == 0) return false;
    paletteTag = -1;
    // Rounded up so that a partly used tile covers the edge: 640 pixels in 256-pixel tiles take
    // (640 + 255) / 256 = 3.
    const i32 across = (width + w - 1) / w;
    const i32 down = (height + h - 1) / h;
    const size_t count = static_cast<size_t>(across) * static_cast<size_t>(down);
    // The array starts as all nulls, so FreeTiles can walk it after a failure halfway.
    tiles = new (std::nothrow) GFXBitmap*[count]();
    if (tiles == nullptr) return false;
    // Stored before the loop, because FreeTiles takes its count from the grid size.
    tileWidth = w;
    tileHeight = h;
    tilesAcross = across;
    tilesDown = down;
    tileChanges.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        tiles[i] = GFXBitmap::Create(w, h, 8 * bytesPerPixel);
        if (tiles[i] == nullptr) {
            // A partial set would leave holes that drawing reads.
            FreeTiles();
            return false;
        }
        tiles[i]->flags |= 1;
    }
    BuildPaletteRemap();
    return tiles != nullptr;
}

void GS3DBuffer::FreeTiles() {
    if (tiles != nullptr) {
        const i32 count = tilesAcross * tilesDown;
        for (i32 i = 0; i < count; ++i) GFXBitmap::Destroy(tiles[i]);
        delete[] tiles;
    }
    tiles = nullptr;
    tileWidth = tileHeight = tilesAcross = tilesDown = 0;
    tileChanges.clear();
}

GFXBitmap* GS3DBuffer::Tile(i32 column, i32 row) const {
    if (tiles == nullptr || column < 0 || row < 0 || column >= tilesAcross || row >= tilesDown) return nullptr;
    return tiles[row * tilesAcross + column];
}

i32 GS3DBuffer::TileChanges(i32 column, i32 row) const {
    if (Tile(column, row) == nullptr) return 0;
    return tileChanges[static_cast<size_t>(row * tilesAcross + column)];
}

void GS3DBuffer::BuildPaletteRemap() {
    // Set first, so every early return means no remapping.
    paletteMatches = 1;
    if (tiles == nullptr || bytesPerPixel != 1 || !palette3d) return;
    const GSPalette& own = palette3d->library;
    const GSPalette& program = ProgramPalette();
    // Entries 0 to 9 and 246 to 255 are left out: on a palette display Windows keeps those 20 for
    // its static colours.
    for (i32 i = 10; i < 246; ++i) {
        const GSPaletteEntry& a = own.entries[i];
        const GSPaletteEntry& b = program.entries[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue) {
            paletteMatches = 0;
            break;
        }
    }
    if (paletteMatches != 0) return;
    for (i32 i = 1; i < 256; ++i) {
        const u8 rgb[3] = {own.entries[i].red, own.entries[i].green, own.entries[i].blue};
        remap[i] = static_cast<u8>(program.FindNearest(rgb, 10, 236));
    }
    // Pixels already in the tiles were mapped the old way, so the whole picture is copied again.
    const GSRect all{0, 0, width, height};
    Update(&all);
}

void GS3DBuffer::SetHardwareRendering(bool on) { gHardwareRendering = on; }
bool GS3DBuffer::HardwareRendering() { return gHardwareRendering; }

f32 FogFactor(f32 distance) { return gBuffer3DHooks.fogFactor != nullptr ? gBuffer3DHooks.fogFactor(distance) : 0.0f; }

// ---- the manager ----------------------------------------------------------------------------------------

void GS3DBufferManager::Attach(GS3DBuffer* buffer) {
    // True for the first buffer and again after ReleaseManager. gApp.mainWindow should be set by
    // then, as it is passed to the manager.
    if (g.manager == nullptr) {
        // The program's first buffer: whatever buffers are left when it ends go with it.
        static const bool cleanupRegistered = (win::AtProcessExit(CleanupAtExit), true);
        (void)cleanupRegistered;
        g.manager = g.source.acquire(gApp.mainWindow);
        g.count = 0;
        g.table = nullptr;
        if (g.manager != nullptr) g.manager->EnumerateDevices(&g.count, &g.table);
        if (g.table == nullptr) g.count = 0;
    }
    const bool first = g.made++ == 0;
    if (!first) return;
    // Must be set before SelectDevice, which refuses a buffer that isn't primary.
    buffer->primary = 1;
    g.primary = buffer;
    if (g.count <= 0) return;
    // The second record is preferred for full screen; with a single device the first is used.
    const GFXDeviceDescriptor& fullRecord = g.table[g.count > 1 ? 1 : 0];
    buffer->fullScreenChoice = DisplayDeviceId{static_cast<i32>(fullRecord.type), 0};
    buffer->fullScreenWidth = kDefaultWidth;
    buffer->fullScreenHeight = kDefaultHeight;
    buffer->windowChoice = DisplayDeviceId{static_cast<i32>(GFXDevice::kTypeSoftware), 0};
    buffer->windowWidth = kDefaultWidth;
    buffer->windowHeight = kDefaultHeight;
    buffer->SelectDevice(false, 0, 0, kDefaultWidth, kDefaultHeight, true);
}

// Each pass deletes one 3D buffer, and the loop ends on a pass that finds none.
void GS3DBufferManager::CleanupAtExit() {
    // Deleting a buffer changes the ring: start over after each one.
    for (;;) {
        GSBuffer* first = GSBuffer::GetDefault();
        GSBuffer* b = first;
        GSBuffer* found = nullptr;
        do {
            if (b->type == GSBuffer::k3D) found = b;
            b = b->next;
        } while (found == nullptr && b != nullptr && b != first);
        if (found == nullptr) return;
        delete found;
    }
}

void GS3DBufferManager::ReleaseManager() {
    if (g.manager != nullptr) g.source.release();
    g.manager = nullptr;
    g.table = nullptr;
    g.count = 0;
}

// Points into the manager's table, so the result must not be kept past ReleaseManager.
const GFXDeviceDescriptor* GS3DBufferManager::Record(i32 typeId, u32 driverIndex) {
    const i32 index = FindDevice(typeId, driverIndex);
    return index >= 0 ? &g.table[index] : nullptr;
}

DisplayDeviceId GS3DBufferManager::GetDevice(i32 index, const char** name, GFXDisplayMode** modes, i32* modeCount) {
    if (index < 0 || index >= g.count || g.table == nullptr) return DisplayDeviceId{-1, 0};
    const GFXDeviceDescriptor& r = g.table[index];
    if (name != nullptr) *name = r.name;
    if (modes != nullptr) *modes = r.modes;
    if (modeCount != nullptr) *modeCount = r.modeCount;
    return DisplayDeviceId{static_cast<i32>(r.type), r.driverIndex};
}

i32 GS3DBufferManager::FindDevice(i32 typeId, u32 driverIndex, const char** name, GFXDisplayMode** modes,
                                  i32* modeCount) {
    for (i32 i = 0; i < g.count && g.table != nullptr; ++i) {
        const GFXDeviceDescriptor& r = g.table[i];
        if (static_cast<i32>(r.type) == typeId && SameDriver(r.driverIndex, driverIndex)) {
            GetDevice(i, name, modes, modeCount);
            return i;
        }
    }
    return -1;
}

u32 GS3DBufferManager::GetDeviceTextureMemory(i32 typeId, u32 driverIndex) {
    const GFXDeviceDescriptor* r = Record(typeId, driverIndex);
    return r != nullptr ? r->driverWord : 0;
}

bool GS3DBufferManager::CanDeviceRunInWindow(i32 typeId, u32 driverIndex) {
    const GFXDeviceDescriptor* r = Record(typeId, driverIndex);
    return r != nullptr && (r->flags & GFXDeviceDescriptor::kWindowed) != 0;
}

GFXDeviceManager* GS3DBufferManager::Manager() { return g.manager; }
i32 GS3DBufferManager::DeviceCount() { return g.count; }
i32 GS3DBufferManager::BuffersMade() { return g.made; }
VertexBatch* GS3DBufferManager::CurrentBatch() { return g.currentBatch; }

// The source is copied. It must be changed while no manager is held, because ReleaseManager calls
// whichever source is set at that time.
void GS3DBufferManager::SetManagerSource(const DeviceManagerSource* source) {
    g.source = source != nullptr ? *source : kGraphicsManager;
}

void GS3DBufferManager::ResetForTesting() {
    // The source survives the reset, so a test can install its own first. Nothing is released
    // here; the pointers are just forgotten.
    const DeviceManagerSource source = g.source;
    g = ManagerState{};
    g.source = source;
}
