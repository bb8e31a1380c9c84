// The Direct3D surface: driver slots, display modes, creation and its
// unwinding, destruction, presenting, restoring, capture, clears and the
// texel-space probe.
#include "gfx/direct3d/d3dsurface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/vector.h"
#include "gfx/devicedescriptor.h"
#include "gfx/direct3d/d3dmunger.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/direct3d/d3dtexglue.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "platform/win/user.h"

namespace Direct3D {

using namespace win;

namespace {

// Holds the process-wide settings. Surface::Create reads multiTextureInhibit and texelSpace from
// here, so changing those two affects the surfaces created afterwards.
HardwareSettings gSettings;

// One shared state for all drivers. The slots and modes are indexed by the same driver number as
// the list, and SlotOf treats them as unusable until started is true.
struct Drivers {
    bool started = false;
    HWND window = nullptr;
    std::unique_ptr<D3DDriverList> list;
    // Grown in steps of five, as the enumeration's own lists are.
    Vector<DriverSlot> slots{5};
    // The descriptors that DescribeDriver fills point into these vectors, so a list must stay put
    // for as long as a descriptor is in use.
    std::vector<std::vector<GFXDisplayMode>> modes;  // DescribeDriver's lists
};
Drivers gDrivers;

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
template <typename T>
void ReleaseObject(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// A channel of a pixel through its mask, widened (or narrowed) to 8 bits.
u32 Channel(u32 pixel, u32 mask) {
    // An absent channel has no set bit for the shift loop below to find, so it has to leave here.
    if (mask == 0) return 0;
    u32 shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    u32 bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
    const u32 value = (pixel & mask) >> shift;
    // Widening shifts zeros in at the bottom: a full 5-bit value of 31 becomes 248, not 255. A
    // 10-bit 1023 is shifted right by 2 and gives 255. Widening keeps a nonzero channel nonzero,
    // which the probe relies on.
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

// Any depth other than 16 is read as four bytes, so callers check for 16 or 32 first. The memcpy
// avoids any demand on the row's alignment.
u32 ReadPixel(const u8* row, i32 x, u32 bits) {
    if (bits == 16) {
        u16 p;
        std::memcpy(&p, row + x * 2, 2);
        return p;
    }
    u32 p;
    std::memcpy(&p, row + x * 4, 4);
    return p;
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------------

HardwareSettings HardwareSettingsFrom(i32 multiPassInhibit, i32 multiTextureInhibit, i32 texelSpace,
                                      i32 texelOffsetPos) {
    HardwareSettings s;
    s.multiPassInhibit = multiPassInhibit != 0 ? 1 : 0;
    s.multiTextureInhibit = multiTextureInhibit != 0 ? 1 : 0;
    s.texelSpace = texelSpace;
    // Just the sign of the argument counts: 1 or 7 gives 0.5, while 0 and negatives give -0.5.
    s.texelOffset = texelOffsetPos > 0 ? 0.5f : -0.5f;
    return s;
}

void SetHardwareSettings(const HardwareSettings& settings) { gSettings = settings; }
const HardwareSettings& GetHardwareSettings() { return gSettings; }

// ---- drivers --------------------------------------------------------------------------------------

bool StartDrivers(HWND window) {
    // A repeated call succeeds without looking at its window; the first one stays in use until
    // StopDrivers.
    if (gDrivers.started) return true;
    gDrivers.window = window;
    auto list = std::make_unique<D3DDriverList>();
    if (!list->Init()) return false;
    // The list is kept only once Init has succeeded, so a failed start leaves started false and
    // can be tried again.
    gDrivers.list = std::move(list);
    gDrivers.slots.SetSize(0);
    for (i32 i = 0; i < gDrivers.list->DriverCount(); ++i) {
        const i32 n = gDrivers.slots.Count();
        // If a slot can't be added, the remaining drivers simply have none. SlotOf checks against
        // the slot count, so those drivers are out of reach everywhere.
        if (!gDrivers.slots.SetSize(n + 1)) break;
        gDrivers.slots[n] = DriverSlot{};
    }
    gDrivers.modes.assign(static_cast<size_t>(gDrivers.list->DriverCount()), {});
    gDrivers.started = true;
    return true;
}

// Pointers from SlotOf and the mode lists given out by DescribeDriver end here. A surface
// destroyed later finds no slot and skips clearing it.
void StopDrivers() {
    if (!gDrivers.started) return;
    gDrivers.slots.SetSize(0);
    gDrivers.modes.clear();
    gDrivers.list.reset();
    gDrivers.started = false;
}

i32 DriverCountStarted() { return gDrivers.started ? gDrivers.slots.Count() : 0; }

D3DDriverList* StartedDriverList() { return gDrivers.started ? gDrivers.list.get() : nullptr; }

// The gate for driver numbers: null before StartDrivers, for negatives and past the last slot.
// Slots are added only in StartDrivers, so the pointer holds until StopDrivers.
DriverSlot* SlotOf(i32 driver) {
    if (!gDrivers.started || driver < 0 || driver >= gDrivers.slots.Count()) return nullptr;
    return &gDrivers.slots[driver];
}

namespace {

// Goes through SlotOf for the range check, so a driver without a slot has no record either.
D3DDriverRecord* DriverRecordOf(i32 driver) {
    return SlotOf(driver) != nullptr ? gDrivers.list->Driver(driver) : nullptr;
}

}  // namespace

// Prefers a hardware device suited to the slot's current mode and falls back to the driver's
// general choice. The answer can therefore change after SetMode or ReleaseDriver.
D3DDeviceRecord* DeviceRecordOf(i32 driver) {
    D3DDriverRecord* record = DriverRecordOf(driver);
    if (record == nullptr) return nullptr;
    const DriverSlot* slot = SlotOf(driver);
    D3DDeviceRecord* device = slot->mode != nullptr ? record->ChooseDeviceForMode(IID_IDirect3DHALDevice, slot->mode)
                                                    : nullptr;
    return device != nullptr ? device : record->ChooseDevice(IID_IDirect3DHALDevice);
}

// Fills the descriptor from the driver's record. The modes it points to belong to gDrivers and are
// rebuilt by the next call for the same driver. The early failures leave the output untouched, but
// a driver with modes and none of 16 bits gets a filled descriptor with a null list, and the
// result is false.
bool DescribeDriver(i32 driver, GFXDeviceDescriptor* out) {
    D3DDriverRecord* record = DriverRecordOf(driver);
    if (record == nullptr || out == nullptr || record->modes.Count() == 0) return false;
    std::vector<GFXDisplayMode>& modes = gDrivers.modes[static_cast<size_t>(driver)];
    modes.clear();
    for (const D3DModeRecord& mode : record->modes) {
        // Other depths are dropped, so the mode list offers 16-bit modes alone.
        if (mode.BitsPerPixel() == 16) modes.push_back(GFXDisplayMode{mode.Width(), mode.Height(), 0, {0, 0, 0}});
    }
    SortDisplayModes(modes.data(), static_cast<i32>(modes.size()));
    const D3DModeRecord* desktop = nullptr;
    D3DDeviceRecord* device = nullptr;
    // Windowed use needs both record fields and a device that works with the desktop. The cheap
    // tests come first, so the desktop search is skipped when either fails.
    const bool windowed = record->one != 0 && record->canRenderWindowed != 0 &&
                          record->FindDesktopSetup(IID_IDirect3DHALDevice, &desktop, &device);
    out->flags = GFXDeviceDescriptor::kFullScreen | (windowed ? GFXDeviceDescriptor::kWindowed : 0);
    out->type = 2;
    out->driverIndex = static_cast<u32>(driver);
    out->name = record->description;
    out->description = record->description;
    out->modeCount = static_cast<i32>(modes.size());
    out->modes = modes.empty() ? nullptr : modes.data();
    out->minWidth = out->minHeight = out->maxWidth = out->maxHeight = 0;
    out->driverWord = record->textureMemory;
    return !modes.empty();
}

// Gives the display back and forgets the slot's mode. Clearing cooperative makes the next SetMode
// or Create ask for a cooperative level again. The slot's surface is not destroyed here.
void ReleaseDriver(i32 driver) {
    DriverSlot* slot = SlotOf(driver);
    D3DDriverRecord* record = DriverRecordOf(driver);
    if (slot == nullptr || record == nullptr) return;
    IDirectDraw4* dd = record->GetDirectDraw();
    if (dd != nullptr) dd->SetCooperativeLevel(gDrivers.window, DDSCL_NORMAL);
    slot->mode = nullptr;
    slot->fullScreen = 0;
    slot->cooperative = 0;
    if (dd != nullptr) dd->RestoreDisplayMode();
}

// Sets the cooperative level, then either adopts the desktop's mode or switches the display to the
// requested one. Windowed, the width, height and depth arguments are ignored.
bool SetMode(i32 driver, i32 width, i32 height, i32 depth, bool fullScreen) {
    DriverSlot* slot = SlotOf(driver);
    D3DDriverRecord* record = DriverRecordOf(driver);
    if (slot == nullptr || record == nullptr) return false;
    IDirectDraw4* dd = record->GetDirectDraw();
    if (dd == nullptr) return false;
    // A driver that can't render in a window is taken full screen whatever was asked, so callers
    // should read the slot's fullScreen for the outcome.
    if (!fullScreen && record->canRenderWindowed == 0) fullScreen = true;
    // The level is requested only while cooperative is 0. Moving between windowed and full screen
    // therefore needs ReleaseDriver first, or the old level stays.
    if (slot->cooperative == 0) {
        const DWORD level = fullScreen ? DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE : DDSCL_NORMAL;
        if (FAILED(dd->SetCooperativeLevel(gDrivers.window, level))) return false;
        slot->cooperative = 1;
    }
    if (!fullScreen) {
        DDSURFACEDESC2 current{};
        current.dwSize = kModeDescriptionSize;
        if (FAILED(dd->GetDisplayMode(&current))) return false;
        const D3DModeRecord* found =
            record->FindMode(current.dwWidth, current.dwHeight, current.ddpfPixelFormat.dwRGBBitCount);
        // The depth is compared again because the slot must describe the desktop exactly; a found
        // mode of another depth is refused.
        if (found == nullptr || found->BitsPerPixel() != current.ddpfPixelFormat.dwRGBBitCount) return false;
        slot->mode = found;
        slot->fullScreen = 0;
        return true;
    }
    const D3DModeRecord* mode =
        record->FindMode(static_cast<u32>(width), static_cast<u32>(height), static_cast<u32>(depth));
    if (mode == nullptr) {
        dd->SetCooperativeLevel(gDrivers.window, DDSCL_NORMAL);
        return false;
    }
    // Zeroed first, so a query that fails without writing reads as vendor 0 and skips the extra
    // switch below.
    DDDEVICEIDENTIFIER identifier{};
    dd->GetDeviceIdentifier(&identifier, 0);
    // This vendor's boards only take a new mode from another mode than the
    // one they are in.
    if (identifier.dwVendorId == 0x121A) {
        // Asking for 640x480x16 first goes to some other listed mode, or to 512x384x16 if there is
        // none, and then to 640x480x16. The detour's result is not checked; the switch after it
        // decides success.
        const D3DModeRecord* other =
            record->FindOtherMode(static_cast<u32>(width), static_cast<u32>(height), static_cast<u32>(depth));
        if (other != nullptr)
            dd->SetDisplayMode(other->Width(), other->Height(), other->BitsPerPixel(), 0, 0);
        else
            dd->SetDisplayMode(512, 384, 16, 0, 0);
    }
    if (FAILED(dd->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(depth),
                                  0, 0))) {
        dd->SetCooperativeLevel(gDrivers.window, DDSCL_NORMAL);
        return false;
    }
    // The slot is written only after the display has switched, so fullScreen being set implies a
    // non-null mode. CreateBuffers depends on that.
    slot->mode = mode;
    slot->fullScreen = 1;
    return true;
}

// ---- creation ----------------------------------------------------------------------------------------

Surface::Surface() {
    kind = kKindDirect3D;
    // No device exists yet, so no state value can be assumed. Create resets and reads the states
    // once there is one.
    for (u32& v : renderStates) v = kUnknownState;
    for (auto& stage : stageStates)
        for (u32& v : stage) v = kUnknownState;
}

// Makes the one surface a driver slot may hold, and returns null if the slot is taken or a step
// fails. Full screen, SetMode must have run first, since the size comes from the slot's mode. Each
// step leaves what it made in a member, so deleting the half-built surface undoes whatever was
// done.
Surface* Surface::Create(HWND target, i32 driver) {
    DriverSlot* slot = SlotOf(driver);
    D3DDriverRecord* record = DriverRecordOf(driver);
    if (slot == nullptr || record == nullptr || slot->surface != nullptr) return nullptr;
    if (slot->cooperative == 0) {
        IDirectDraw4* dd = record->GetDirectDraw();
        const DWORD level =
            slot->fullScreen ? DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE : DDSCL_NORMAL;
        const HRESULT result = dd != nullptr ? dd->SetCooperativeLevel(gDrivers.window, level) : DDERR_GENERIC;
        // An exclusive mode that is already set counts as success here; any other failure stops
        // creation.
        if (FAILED(result) && result != DDERR_EXCLUSIVEMODEALREADYSET) return nullptr;
        slot->cooperative = 1;
    }

    Surface* s = new (std::nothrow) Surface();
    if (s == nullptr) return nullptr;
    // The slot is claimed before the steps that can fail. The destructor finds it again through
    // driverIndex and frees it.
    slot->surface = s;
    s->driverIndex = driver;
    s->window = target;
    s->fullScreen = slot->fullScreen != 0;
    // This table is global and shared by the surfaces, so the entries written here, including the
    // texture mode chosen below, apply to all of them.
    s->rasterTable = &gDirect3DRasterTable;
    gDirect3DRasterTable.AddVertexTexColour = AddVertexTextured;
    gDirect3DRasterTable.EmitPolygon = EmitUntextured;
    s->driverRecord = record;
    s->deviceRecord = DeviceRecordOf(driver);
    bool ok = s->deviceRecord != nullptr;
    if (ok) {
        // Two stages need both a device that reports multiple textures and a setting that doesn't
        // inhibit them; otherwise one stage is used.
        s->stageCount = s->deviceRecord->multipleTextures != 0 && gSettings.multiTextureInhibit == 0 ? 2 : 1;
        gDirect3DRasterTable.SetTextureMode = s->stageCount == 2 ? SetTextureModeTwoStage : SetTextureModeOneStage;
        s->invertTextureAlpha = s->deviceRecord->alphaInverted != 0;

        s->directDraw = record->GetDirectDraw();
        ok = s->directDraw != nullptr;
        // The surface takes its own reference, which the destructor releases. QueryInterface below
        // already returns a counted one, so it needs no AddRef.
        if (ok) s->directDraw->AddRef();
    }
    if (ok) ok = SUCCEEDED(s->directDraw->GetDeviceIdentifier(&s->deviceIdentifier, 0));
    if (ok) {
        void* made = nullptr;
        ok = SUCCEEDED(s->directDraw->QueryInterface(IID_IDirect3D3, &made)) && made != nullptr;
        s->direct3D = static_cast<IDirect3D3*>(made);
        // The depth formats must be listed before CreateDepthBuffer searches them.
        if (ok) s->deviceRecord->EnumDepthFormats(s->direct3D);
    }
    // The order matters: the buffers set the width and height used by the depth buffer and
    // viewport, the depth buffer is attached before the device is made on the back buffer, and the
    // viewport needs the device. The first failure stops the chain.
    ok = ok && s->CreateBuffers() && s->CreateDepthBuffer() && s->CreateDevice() && s->CreateViewport() &&
         s->CreateCaches();
    if (!ok) {
        delete s;
        return nullptr;
    }
    s->created = true;

    s->ResetStageStates();
    s->ResetRenderStates();
    s->ReadRenderStates();
    GFXRasterTable& t = gDirect3DRasterTable;
    t.SetTextureMode(s, 0);
    t.SetShadeMode(s, 1);
    t.SetAlphaMode(s, 0);
    t.SetHazeMode(s, 8);
    s->ClearToColour(0);
    // The edges are inclusive, so a 640-wide surface has a right edge of 639.
    s->clipRect = GFXRect{0, 0, s->width - 1, s->height - 1};
    s->texelSpace = gSettings.texelSpace;
    // A setting of 0 asks for a measurement; any other value is taken as given. The probe draws,
    // so it has to wait until the device, viewport and modes are ready.
    if (gSettings.texelSpace == 0) s->texelSpace = s->ProbeTexelSpace();
    return s;
}

bool Surface::CreateBuffers() {
    // Windowed, the primary is the desktop and frames are copied from a separate off-screen
    // buffer. Full screen, the primary comes with one back buffer to flip to.
    if (!fullScreen) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr))) return false;
        IDirectDrawClipper* clipper = nullptr;
        if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr))) return false;
        const bool clipped = SUCCEEDED(clipper->SetHWnd(0, window)) && SUCCEEDED(primary->SetClipper(clipper));
        // SetClipper keeps its own reference, so ours is dropped whether or not the attachment
        // worked.
        clipper->Release();
        if (!clipped) return false;
        GetClientRect(window, &clientRect);
        POINT corners[2] = {{clientRect.left, clientRect.top}, {clientRect.right, clientRect.bottom}};
        ClientToScreen(window, &corners[0]);
        ClientToScreen(window, &corners[1]);
        // A client area of 800 by 600 whose corner sits at 100,50 on the screen gives
        // 100,50,900,650.
        windowRect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        width = clientRect.right - clientRect.left;
        height = clientRect.bottom - clientRect.top;
        DDSURFACEDESC2 back{};
        back.dwSize = sizeof back;
        back.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        back.dwWidth = static_cast<DWORD>(width);
        back.dwHeight = static_cast<DWORD>(height);
        back.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN;
        if (FAILED(directDraw->CreateSurface(&back, &backBuffer, nullptr))) return false;
    } else {
        const DriverSlot* slot = SlotOf(driverIndex);
        width = static_cast<i32>(slot->mode->Width());
        height = static_cast<i32>(slot->mode->Height());
        depth = static_cast<i32>(slot->mode->BitsPerPixel());
        clientRect = RECT{0, 0, width, height};
        windowRect = clientRect;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                              DDSCAPS_VIDEOMEMORY;
        if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr))) return false;
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        if (FAILED(primary->GetAttachedSurface(&caps, &backBuffer))) return false;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(backBuffer->GetSurfaceDesc(&desc))) return false;
    pitch = desc.lPitch;
    // Depth and pitch are taken from the buffer actually made, which replaces the mode's depth in
    // full screen and sets it for the first time in a window.
    depth = static_cast<i32>(desc.ddpfPixelFormat.dwRGBBitCount);
    return true;
}

bool Surface::CreateDepthBuffer() {
    // Such a device needs no depth buffer. The member stays null, which the destructor and
    // RestoreSurfaces allow for.
    if (deviceRecord->ZBufferlessHsr()) return true;
    const DDPIXELFORMAT* format = deviceRecord->FindDepthFormat(16);
    if (format == nullptr) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    // The depth buffer has the back buffer's size, as attaching the two requires.
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddpfPixelFormat = *format;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    if (FAILED(directDraw->CreateSurface(&desc, &depthBuffer, nullptr))) return false;
    return SUCCEEDED(backBuffer->AddAttachedSurface(depthBuffer));
}

bool Surface::CreateDevice() {
    DDSURFACEDESC2 desktop{};
    desktop.dwSize = kModeDescriptionSize;
    if (FAILED(directDraw->GetDisplayMode(&desktop))) return false;
    // Palettised desktops of 8 bits or fewer are refused; 16 bits passes.
    if (desktop.ddpfPixelFormat.dwRGBBitCount < 9) return false;
    if (FAILED(direct3D->CreateDevice(deviceRecord->guid, backBuffer, &device, nullptr)) || device == nullptr)
        return false;
    deviceRecord->EnumTextureFormats(device);
    return true;
}

bool Surface::CreateViewport() {
    if (FAILED(direct3D->CreateViewport(&viewport, nullptr)) || viewport == nullptr) return false;
    // A viewport must belong to a device before its data can be set or it can be made current.
    if (FAILED(device->AddViewport(viewport))) return false;
    // Fields not set below stay zero, so the viewport starts at 0,0 and its depth runs from 0 to
    // 1.
    D3DVIEWPORT2 data{};
    data.dwSize = sizeof data;
    data.dwWidth = static_cast<DWORD>(width);
    data.dwHeight = static_cast<DWORD>(height);
    data.dvClipWidth = static_cast<f32>(width);
    data.dvClipHeight = static_cast<f32>(height);
    data.dvMaxZ = 1.0f;
    if (FAILED(viewport->SetViewport2(&data))) return false;
    return SUCCEEDED(device->SetCurrentViewport(viewport));
}

bool Surface::CreateCaches() {
    if (!MakeTextureCaches(this)) return false;
    colourOp = 2;
    alphaOp = 2;
    return true;
}

// Takes things down roughly in reverse, and copes with any subset of them because Create also uses
// it after a failure. Textures go before the device, and the viewport and depth buffer are
// detached before they are released.
Surface::~Surface() {
    DestroyTextureCaches(this);
    paletteSet.reset();
    if (viewport != nullptr) {
        if (device != nullptr) device->DeleteViewport(viewport);
        ReleaseObject(viewport);
    }
    ReleaseObject(device);
    if (depthBuffer != nullptr) {
        if (backBuffer != nullptr) backBuffer->DeleteAttachedSurface(0, depthBuffer);
        ReleaseObject(depthBuffer);
    }
    // Full screen the back buffer goes with the primary; the reference
    // GetAttachedSurface gave is still ours to release.
    ReleaseObject(backBuffer);
    ReleaseObject(primary);
    ReleaseObject(direct3D);
    ReleaseObject(directDraw);
    // The slot is cleared only if it still names this surface, so another surface's claim
    // survives.
    if (DriverSlot* slot = SlotOf(driverIndex); slot != nullptr && slot->surface == this) slot->surface = nullptr;
}

// ---- frames and presenting ---------------------------------------------------------------------------

void Surface::Lock(u32) {
    // The count is already raised when this runs. The outermost lock, at 1, opens the scene, and
    // nested locks draw into it.
    if (lockCount != 1 || device == nullptr) return;
    if (device->BeginScene() == DDERR_SURFACELOST) {
        // Lost surfaces are restored and the scene is tried once more; the second result is not
        // checked.
        RestoreSurfaces();
        device->BeginScene();
    }
}

void Surface::Unlock() {
    // The count is already lowered here, so the scene closes with the outermost unlock.
    if (lockCount == 0 && device != nullptr) device->EndScene();
}

// Swaps the full-screen chain. A windowed primary has no back buffer attached, so there
// FlipWithOption presents by copying. After a loss the surfaces are restored, but this frame is
// not shown again.
void Surface::Flip() {
    if (primary != nullptr && primary->Flip(nullptr, DDFLIP_WAIT) == DDERR_SURFACELOST) RestoreSurfaces();
}

// Copies the area, in client coordinates, or the whole client area when it is null. The screen
// position is worked out on each call so the copy follows a moved window, and both rectangles have
// the same size, so nothing is stretched.
void Surface::FlipWithOption(const GFXRect* area) {
    if (primary == nullptr) return;
    RECT source = clientRect;
    if (area != nullptr) source = RECT{area->left, area->top, area->right, area->bottom};
    POINT corners[2] = {{source.left, source.top}, {source.right, source.bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    windowRect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (primary->Blt(&windowRect, backBuffer, &source, DDBLT_WAIT, nullptr) == DDERR_SURFACELOST) RestoreSurfaces();
}

void Surface::DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) {}

// Restore brings back a surface's memory but not its contents, so the caller must draw again. Each
// surface is asked in turn, which skips one that came back along with the primary.
void Surface::RestoreSurfaces() {
    for (IDirectDrawSurface4* surface : {primary, backBuffer, depthBuffer}) {
        if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
    }
    FlushTextureCaches(this);
}

// The first word selects the command; further arguments and unknown words are ignored.
void Surface::Command(i32 argc, const char* const* argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    if (std::strcmp(argv[0], "flushCache") == 0) {
        FlushTextureCaches(this);
    } else if (std::strcmp(argv[0], "lightMaps") == 0) {
        // Triangles already waiting were submitted under the old setting.
        FlushTriangles();
        lightMapsOn = !lightMapsOn;
    }
}

// ---- clears and frames ------------------------------------------------------------------------------

const GFXPaletteEntry* Surface::PaletteEntry(u32 index) const {
    // Null means no colour is available, either because no palette is set or because the index is
    // above 255. Callers must handle it.
    if (palette == nullptr || index > 255) return nullptr;
    return &palette->sets[0].colors[index];
}

// Clears colour and depth together. Red 255, green 128, blue 0 packs to 0xFF8000; without a
// palette entry the colour stays black.
void Surface::ClearToColour(u32 index) {
    if (viewport == nullptr) return;
    u32 colour = 0;
    if (const GFXPaletteEntry* e = PaletteEntry(index); e != nullptr)
        colour = (u32{e->red} << 16) | (u32{e->green} << 8) | e->blue;
    D3DRECT rect{clientRect.left, clientRect.top, clientRect.right, clientRect.bottom};
    viewport->Clear2(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
}

void Surface::ClearDepth() {
    if (viewport == nullptr) return;
    D3DRECT rect{clientRect.left, clientRect.top, clientRect.right, clientRect.bottom};
    // A depth of 1.0 is the far end of the viewport's range, so whatever is drawn next can pass in
    // front. The colour is left alone.
    viewport->Clear2(1, &rect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void Surface::Begin3D() {
    gRenderStats.BeginFrame();
    AdvanceTextureFrame(this);
}

// Waiting triangles must be drawn while the scene is open, so this belongs before the outermost
// Unlock.
void Surface::End3D() { FlushTriangles(); }

// ---- pixels: the probe and capture -------------------------------------------------------------------

bool Surface::LockWaiting(IDirectDrawSurface4* target, DDSURFACEDESC2* desc) {
    if (target == nullptr) return false;
    for (;;) {
        // The description is cleared and its size set again for each try, since a failed Lock may
        // have changed it.
        std::memset(desc, 0, sizeof *desc);
        desc->dwSize = sizeof *desc;
        const HRESULT result = target->Lock(nullptr, desc, DDLOCK_WAIT, nullptr);
        if (result == DD_OK) return true;
        // A busy surface is retried without limit, while any other error, a lost surface included,
        // gives up. After true, the caller must unlock the target.
        if (result != DDERR_SURFACEBUSY) return false;
    }
}

// Finds the texel space by drawing a small quad and looking at the first two pixels of the top
// row. The first pass draws with 0 and picks a candidate; the second draws with that candidate and
// keeps it only if pixel 0 lights up. The surface's own texelSpace is put back at the end.
i32 Surface::ProbeTexelSpace() {
    const i32 saved = texelSpace;
    GFXRasterTable& t = *rasterTable;
    t.SetHazeMode(this, 8);
    t.SetShadeMode(this, 1);
    t.SetAlphaMode(this, 0);
    // Called directly, not through the table, so a two-stage device is measured in one-stage mode
    // as well.
    SetTextureModeOneStage(this, 0);
    // The left edge at 0.5 falls between the first two whole coordinates, so which column lights
    // first shows how the device places its pixels.
    static constexpr ProjectedVertex kCorners[4] = {
        {0.5f, 0.0f, 1.0f}, {7.5f, 0.0f, 1.0f}, {7.5f, 2.5f, 1.0f}, {0.5f, 2.5f, 1.0f}};
    i32 result = 0;
    for (i32 pass = 0; pass < 2; ++pass) {
        texelSpace = pass == 0 ? 0 : result;
        LockCounted(0);
        ClearToColour(0);
        for (const ProjectedVertex& corner : kCorners) t.AddVertex(this, &corner, 0);
        t.EmitPolygon(this);
        // The scene must end before the pixels are read. If this is the outermost lock, the unlock
        // does that.
        UnlockCounted();

        // The back buffer is read without flipping, so the test quad isn't presented.
        IDirectDrawSurface4* target = backBuffer != nullptr ? backBuffer : primary;
        DDSURFACEDESC2 desc{};
        if (!LockWaiting(target, &desc)) {
            result = 0;
            break;
        }
        const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
        const u32 bits = f.dwRGBBitCount;
        bool lit[2] = {false, false};
        // Any other depth leaves both pixels counted as dark, which makes the result 0.
        if ((bits == 16 || bits == 32) && desc.lpSurface != nullptr && desc.dwWidth >= 2) {
            const u8* row = static_cast<const u8*>(desc.lpSurface);
            for (i32 x = 0; x < 2; ++x) {
                const u32 p = ReadPixel(row, x, bits);
                // Any nonzero channel counts as lit, so the test depends on colour index 0 having
                // cleared to black.
                lit[x] = (Channel(p, f.dwRBitMask) | Channel(p, f.dwGBitMask) | Channel(p, f.dwBBitMask)) != 0;
            }
        }
        target->Unlock(nullptr);
        if (pass == 0) {
            // Pixel 0 lit gives 2, pixel 1 alone gives 1, and neither gives 0. With pixel 1 alone,
            // the second pass draws with 1 and must light pixel 0 for 1 to be returned.
            result = lit[0] ? 2 : lit[1] ? 1 : 0;
        } else {
            result = lit[0] ? result : 0;
        }
    }
    ClearToColour(0);
    texelSpace = saved;
    return result;
}

void Surface::CaptureToBitmap(GFXBitmap* bitmap) {
    // The bitmap must be 24-bit and exactly the surface's size; otherwise it is left untouched,
    // with no sign to the caller.
    if (bitmap == nullptr || bitmap->depth != 24 || bitmap->width != width || bitmap->height != height ||
        bitmap->pixels == nullptr)
        return;
    DDSURFACEDESC2 desc{};
    if (!LockWaiting(primary, &desc)) return;
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    const u32 bits = f.dwRGBBitCount;
    if ((bits == 16 || bits == 32) && desc.lpSurface != nullptr) {
        // The locked surface may be smaller than the bitmap, so the copy stops at the lesser of
        // the two sizes.
        const i32 rows = std::min<i32>(height, static_cast<i32>(desc.dwHeight));
        const i32 columns = std::min<i32>(width, static_cast<i32>(desc.dwWidth));
        for (i32 y = 0; y < rows; ++y) {
            // Rows are stepped by each side's own pitch, which can be more than the pixels need.
            const u8* in = static_cast<const u8*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(desc.lPitch) * y;
            u8* out = bitmap->pixels + static_cast<std::ptrdiff_t>(bitmap->stride) * y;
            for (i32 x = 0; x < columns; ++x) {
                const u32 p = ReadPixel(in, x, bits);
                // The bytes go out blue, green, red. A 5-6-5 pixel of 0xF800 is written as 0, 0,
                // 248.
                out[x * 3 + 0] = static_cast<u8>(Channel(p, f.dwBBitMask));
                out[x * 3 + 1] = static_cast<u8>(Channel(p, f.dwGBitMask));
                out[x * 3 + 2] = static_cast<u8>(Channel(p, f.dwRBitMask));
            }
        }
    }
    primary->Unlock(nullptr);
}

// Rounds up to a power of two: 200 gives 256 and 256 stays. Zero gives 0x80000000. Larger sizes
// stop at that value too, because one more shift would turn p into 0 and the loop would not end.
u32 RoundTextureSize(u32 size) {
    if (size == 0) return 0x80000000u;
    u32 p = 1;
    while (p < size && p < 0x80000000u) p <<= 1;
    return p;
}

}  // namespace Direct3D
