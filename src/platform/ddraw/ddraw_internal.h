// The objects behind the DirectDraw interfaces, for the stand-in's own files
// (platform/ddraw/*.cpp). Callers use ddraw.h and layer.h.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/basetypes.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_com.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host.h"

namespace win::ddraw {

class DirectDrawObject;
class Surface;
class Palette;
class Clipper;

// A pixel format with its size in bits.
struct Format {
    DWORD bits = 0;
    DDPIXELFORMAT pixelFormat{};
    bool Palettized() const { return (pixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0; }
    DWORD Bytes() const { return (bits + 7) / 8; }
};

// The format of a display mode's pixels (false for a depth without one).
bool DisplayFormat(DWORD bitsPerPixel, Format* format, bool rgb565 = false);
// The pitch of a surface row of that many pixels.
LONG PitchFor(DWORD width, const Format& format);

// Everything the stand-in keeps for the process.
struct State {
    ObjectTable objects;
    std::vector<ComBase*> shells;  // released objects, never freed
    DirectDrawObject* exclusiveOwner = nullptr;
    Surface* primary = nullptr;  // the front surface of the primary surface
    std::vector<layer::DirectDrawDriver> drivers{1};  // never empty; the primary first
    layer::DirectDrawExtension extension;
    DWORD pitchPadding = 0;
    DWORD videoUsed = 0;
    DWORD primaryChanges = 0;
    layer::PrimaryChangedHook hook = nullptr;
};
State& TheState();

// The extension's verdict on a call (DD_OK without a hook).
inline HRESULT Extended(const char* method) {
    const auto hook = TheState().extension.call;
    return hook ? hook(method) : DD_OK;
}

// Counts a change of the visible image and tells the hook.
void PrimaryChanged();
// After a flip or a palette change of the primary: while its owner holds the
// exclusive level, hands the picture to the host (layer::PresentToHost).
void ShowPrimary();
// Makes every surface in video memory lost.
void LoseVideoSurfaces();

// The live objects of one kind, in table order.
template <typename T>
std::vector<T*> LiveObjects() {
    std::vector<T*> found;
    Objects().ForEach([&found](std::uintptr_t, handles::Kind kind, ComBase* object) {
        if (kind == T::kKind) found.push_back(static_cast<T*>(object));
    });
    return found;
}

// What CreateSurface was asked for, from either surface description.
struct SurfaceRequest {
    DWORD flags = 0;
    DWORD width = 0;
    DWORD height = 0;
    DWORD backBuffers = 0;
    DWORD mipMaps = 0;
    DWORD zBufferDepth = 0;
    DDPIXELFORMAT pixelFormat{};
    DWORD caps = 0;
    DWORD caps2 = 0;
    DDCOLORKEY sourceKey{};
    DDCOLORKEY destKey{};
};

// ---- palette ----------------------------------------------------------------------
class Palette final : public ComObject<Palette, handles::Kind::DirectDrawPalette, IDirectDrawPalette> {
public:
    Palette(DirectDrawObject* owner, DWORD caps, DWORD count, const PALETTEENTRY* entries);

    HRESULT GetCaps(DWORD* caps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) override;

    DirectDrawObject* Owner() const { return owner_; }
    void Orphan() { owner_ = nullptr; }
    const std::vector<PALETTEENTRY>& Entries() const { return entries_; }

private:
    friend ComObject;
    ~Palette() = default;
    void* Interface(REFIID iid);
    void Finish();

    DirectDrawObject* owner_;
    DWORD caps_;
    std::vector<PALETTEENTRY> entries_;
};

// ---- clipper ----------------------------------------------------------------------
class Clipper final : public ComObject<Clipper, handles::Kind::DirectDrawClipper, IDirectDrawClipper> {
public:
    explicit Clipper(DirectDrawObject* owner) : owner_(owner) {}

    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HRESULT GetHWnd(HWND* window) override;

    DirectDrawObject* Owner() const { return owner_; }
    void Orphan() { owner_ = nullptr; }
    // The window SetHWnd gave (null: none); it may have been destroyed since.
    HWND Window() const { return window_; }

private:
    friend ComObject;
    ~Clipper() = default;
    void* Interface(REFIID iid);
    void Finish() { owner_ = nullptr; }

    DirectDrawObject* owner_;
    HWND window_ = nullptr;
};

// Something that may hold a surface's newest pixels outside its memory (a
// Direct3D device that drew into it on OpenGL): they stay there until a
// lock, a DC, a blit or a flip needs them in memory.
class PixelKeeper {
public:
    // Puts the surface's newest pixels into its memory.
    virtual void FetchPixels(Surface* surface) = 0;
    // Writes the area (surface coordinates, inside the surface) of the
    // surface's newest pixels as 0x00RRGGBB, rows one after another, each
    // channel widened from the surface's 16-bit format as memory would hold
    // it, and goes on keeping them; false when it cannot (FetchPixels then).
    virtual bool ReadRgb(Surface* /*surface*/, const RECT& /*area*/, std::uint32_t* /*out*/) { return false; }

protected:
    ~PixelKeeper() = default;
};

// ---- surface -------------------------------------------------------------------------
class Surface final
    : public ComObject<Surface, handles::Kind::DirectDrawSurface, IDirectDrawSurface, IDirectDrawSurface4> {
public:
    Surface(DirectDrawObject* owner, DWORD width, DWORD height, const Format& format, DWORD caps, DWORD caps2);

    static Surface* From(IDirectDrawSurface* surface) { return static_cast<Surface*>(surface); }
    static Surface* From(IDirectDrawSurface4* surface) { return static_cast<Surface*>(surface); }
    IDirectDrawSurface* V1() { return this; }
    IDirectDrawSurface4* V4() { return this; }

    HRESULT AddAttachedSurface(IDirectDrawSurface* surface) override;
    HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) override;
    HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface* surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** surface) override;
    HRESULT GetCaps(DDSCAPS* caps) override;
    HRESULT GetCaps(DDSCAPS2* caps) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT Unlock(LPVOID pixels) override;
    HRESULT Unlock(RECT* rect) override;

    // ---- for the stand-in's own use ----
    DirectDrawObject* Owner() const { return owner_; }
    bool Orphaned() const { return owner_ == nullptr; }
    bool Lost() const { return lost_; }
    DWORD Width() const { return width_; }
    DWORD Height() const { return height_; }
    LONG Pitch() const { return pitch_; }
    const Format& PixelFormat() const { return format_; }
    // The pixels in memory: the newest only after FetchPixels().
    const u8* Pixels() const { return memory_.data(); }
    // The pixels for the stand-in's own writes; Changed() after them.
    u8* MutablePixels() { return memory_.data(); }
    // The newest pixels are held by `keeper` until fetched (null: memory
    // holds them). Lock, GetDC, blits to and from the surface, flips and the
    // capture of the primary fetch them first.
    void KeepPixelsIn(PixelKeeper* keeper) { keeper_ = keeper; }
    PixelKeeper* Keeper() const { return keeper_; }
    void FetchPixels();
    void Changed() { NotifyIfVisible(); }
    // Grows whenever the pixels may have changed (Unlock, ReleaseDC, Blt,
    // flips, Changed), so that copies kept elsewhere know to refresh.
    DWORD Changes() const { return changes_; }
    Palette* AttachedPalette() const { return palette_; }
    // The source colour key (DDCKEY_SRCBLT), if one is set.
    const std::optional<DDCOLORKEY>& SourceKey() const { return sourceKey_; }
    // The surface that made this one with its chain (itself for a first surface).
    Surface* Head() { return head_ ? head_ : this; }

    // Chain building by CreateSurface.
    void AddToChain(Surface* member, Surface* previous);
    void SetBackBufferCount(DWORD count) { backBufferCount_ = count; }
    void SetMipMapCount(DWORD count) { mipMapCount_ = count; }
    void SetVideoBytes(DWORD bytes) { videoBytes_ = bytes; }
    void SetKeys(const SurfaceRequest& request);
    void SetCreationMode(const host::Host::DisplayMode& mode) { creationMode_ = mode; }
    void MarkGdiBuffer() { gdiBuffer_ = memory_.data(); }
    bool InVideoMemory() const { return (caps_ & DDSCAPS_VIDEOMEMORY) != 0; }

    void MakeLost();  // the whole chain
    // Frees what the surface holds (pixels, attachments, palette, clipper)
    // and cuts it from its DirectDraw object; the references it held are
    // handed to `drop`, to be released afterwards.
    void Orphan(std::vector<IUnknown*>& drop);
    // Flips the chain so that the first front memory is shown again.
    HRESULT FlipToGdi();

private:
    friend ComObject;
    ~Surface() = default;
    void* Interface(REFIID iid);
    void Finish();

    struct Attachment {
        Surface* surface;
        bool held;  // attached with AddAttachedSurface (a reference is held)
    };

    HRESULT Usable() const;
    HRESULT Busy() const;
    HRESULT LockPixels(RECT* rect, u8** pixels);
    template <typename Desc>
    void Describe(Desc* desc) const;
    HRESULT DoBlt(RECT* destRect, Surface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx);
    HRESULT DoFlip(Surface* target);
    HRESULT DoAttach(Surface* surface);
    HRESULT DoDetach(Surface* surface);
    Surface* FindAttached(DWORD caps, DWORD caps2) const;
    void RotateChain(std::size_t steps);
    void NotifyIfVisible();
    // Whether writes to the surface show in windows: it is the primary and
    // its owner does not hold the exclusive level.
    bool ShownInWindows() const;
    // After a write of `area` (surface coordinates, within the surface) to
    // the primary without the exclusive level: draws it into the windows it
    // covers, from `rgb` (the area's pixels as 0x00RRGGBB, rows one after
    // another) when given, else from memory. Nothing for any other surface.
    void ShowInWindows(const RECT& area, const std::uint32_t* rgb = nullptr);

    DirectDrawObject* owner_;
    DWORD width_;
    DWORD height_;
    Format format_;
    LONG pitch_;
    DWORD caps_;
    DWORD caps2_;
    std::vector<u8> memory_;
    DWORD videoBytes_ = 0;
    bool lost_ = false;
    bool locked_ = false;  // by Lock or GetDC
    HDC dc_ = nullptr;
    u8* lockPixels_ = nullptr;
    RECT lockRect_{};
    bool lockWhole_ = true;
    bool lockReadOnly_ = false;  // DDLOCK_READONLY
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    std::optional<DDCOLORKEY> sourceKey_;
    std::optional<DDCOLORKEY> destKey_;
    std::vector<Attachment> attached_;
    Surface* head_ = nullptr;
    std::vector<Surface*> chain_;  // held: one reference each
    DWORD backBufferCount_ = 0;
    DWORD mipMapCount_ = 0;
    host::Host::DisplayMode creationMode_{};
    const u8* gdiBuffer_ = nullptr;
    DWORD changes_ = 0;
    PixelKeeper* keeper_ = nullptr;
};

// ---- DirectDraw object ---------------------------------------------------------------
class DirectDrawObject final
    : public ComObject<DirectDrawObject, handles::Kind::DirectDraw, IDirectDraw, IDirectDraw2, IDirectDraw4> {
public:
    explicit DirectDrawObject(std::size_t driver = 0) : driver_(driver) {}

    IDirectDraw* V1() { return this; }
    // The driver this object answers for.
    const layer::DirectDrawDriver& Driver() const;
    // Its index in the driver list.
    std::size_t DriverIndex() const { return driver_; }

    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          IUnknown* outer) override;
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                             LPDDENUMMODESCALLBACK callback) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, LPVOID context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT FlipToGDISurface() override;
    HRESULT GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free) override;
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override;
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD flags) override;
    HRESULT GetDisplayMode(DDSURFACEDESC* desc) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;

private:
    friend ComObject;
    ~DirectDrawObject() = default;
    void* Interface(REFIID iid);
    void Finish();
    HRESULT RestoreMode();

    HRESULT MakeSurface(const SurfaceRequest& request, Surface** made);
    HRESULT AvailableVideoMemory(DWORD* total, DWORD* free) const;
    template <typename Desc, typename Callback>
    HRESULT EnumModes(DWORD flags, Desc* filter, LPVOID context, Callback callback);
    template <typename Desc>
    HRESULT DescribeDisplayMode(Desc* desc);

    std::size_t driver_;
    DWORD level_ = 0;
    HWND window_ = nullptr;
    bool modeChanged_ = false;
    host::Host::DisplayMode savedMode_{};
};

// Structure sizes accepted in dwSize.
inline bool SizeOk(const DDSURFACEDESC* desc) {
    return desc && (desc->dwSize == sizeof(DDSURFACEDESC) || desc->dwSize == 108);
}
inline bool SizeOk(const DDSURFACEDESC2* desc) {
    return desc && (desc->dwSize == sizeof(DDSURFACEDESC2) || desc->dwSize == 124);
}

// A display mode's description, as GetDisplayMode and EnumDisplayModes give it.
template <typename Desc>
bool DescribeMode(const host::Host::DisplayMode& mode, Desc* desc, bool rgb565) {
    Format format;
    if (mode.width <= 0 || mode.height <= 0 || !DisplayFormat(mode.bitsPerPixel, &format, rgb565)) return false;
    const DWORD size = desc->dwSize;
    *desc = Desc{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc->dwWidth = mode.width;
    desc->dwHeight = mode.height;
    desc->lPitch = static_cast<LONG>(mode.width * format.Bytes());
    desc->dwRefreshRate = 0;
    desc->ddpfPixelFormat = format.pixelFormat;
    return true;
}

}  // namespace win::ddraw
