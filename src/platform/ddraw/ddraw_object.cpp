// The DirectDraw object, the entry points of DDRAW.DLL and the stand-in's
// process-wide state and layer controls.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/win/userdirs.h"

namespace win {
namespace ddraw {

namespace {

// Answers DirectDraw calls by keeping one process-wide State and asking the host about its
// display. DirectDrawCreate picks a driver index and makes a DirectDrawObject, which looks its
// driver up again whenever it reports or checks something. SetCooperativeLevel has to come before
// mode changes, palettes and surfaces, which are refused while level_ is 0. Both CreateSurface
// versions turn their description into a SurfaceRequest and meet in MakeSurface, which builds the
// chain and charges video memory. When the last reference goes, Finish restores the mode and cuts
// loose what the object made.
constexpr DWORD kMaxSide = 16384;
// The side limit alone would still let one 32-bit surface reach 16384 * 4 * 16384 bytes, 1 GiB.
// This bound holds for one surface, not for a chain, and keeps its size within a DWORD.
constexpr std::uint64_t kMaxSurfaceBytes = 256ull << 20;

// FillCaps copies as many bytes as dwSize says, up to its own structure, so a size has to pass
// here before it gets there. Null fails too.
bool ValidCapsSize(const DDCAPS* caps) {
    return caps && (caps->dwSize == sizeof(DDCAPS) || caps->dwSize == 316 || caps->dwSize == 364);
}

// The index of the highest set bit: 256 and 300 both give 8. Zero gives 0, the same as 1, so the
// caller has to rule zero out.
DWORD HighBit(DWORD value) {
    DWORD bit = 0;
    while (value > 1) {
        value >>= 1;
        ++bit;
    }
    return bit;
}

// The format a surface is made in: the one asked for, else the display's.
HRESULT RequestedFormat(const SurfaceRequest& request, Format* format, bool rgb565) {
    // An explicit pixel format wins over a z-buffer depth, and either wins over the display's
    // format. On failure *format is left as it was.
    if (request.flags & DDSD_PIXELFORMAT) {
        const DDPIXELFORMAT& pf = request.pixelFormat;
        if (pf.dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPIXELFORMAT;
        if (pf.dwFlags & (DDPF_FOURCC | DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                          DDPF_PALETTEINDEXEDTO8))
            return DDERR_INVALIDPIXELFORMAT;
        Format made;
        made.pixelFormat = pf;
        // The palette flag decides the depth: whatever bit count the caller wrote is replaced by
        // 8, also in the format the surface will report.
        if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
            made.bits = 8;
            made.pixelFormat.dwRGBBitCount = 8;
        } else if (pf.dwFlags & (DDPF_RGB | DDPF_ZBUFFER | DDPF_LUMINANCE | DDPF_ALPHA)) {
            made.bits = pf.dwRGBBitCount;
        }
        // Flags that match neither branch above leave bits at 0, so they are refused here together
        // with odd depths such as 15.
        if (made.bits != 8 && made.bits != 16 && made.bits != 24 && made.bits != 32) return DDERR_INVALIDPIXELFORMAT;
        *format = made;
        return DD_OK;
    }
    // The depth comes from the older description alone. A request made from a DDSURFACEDESC2 has
    // zBufferDepth 0, so with this flag set it fails the depth check.
    if ((request.caps & DDSCAPS_ZBUFFER) && (request.flags & DDSD_ZBUFFERBITDEPTH)) {
        const DWORD depth = request.zBufferDepth;
        if (depth != 16 && depth != 24 && depth != 32) return DDERR_INVALIDPIXELFORMAT;
        Format made;
        made.bits = depth;
        made.pixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        made.pixelFormat.dwFlags = DDPF_ZBUFFER;
        made.pixelFormat.dwZBufferBitDepth = depth;
        // Depth 16 gives 0xFFFF and 24 gives 0xFFFFFF. Depth 32 is written out because shifting a
        // 32-bit value by 32 is undefined.
        made.pixelFormat.dwZBitMask = depth == 32 ? 0xFFFFFFFFu : ((1u << depth) - 1);
        *format = made;
        return DD_OK;
    }
    if (!DisplayFormat(host::Current().CurrentDisplayMode().bitsPerPixel, format, rgb565)) return DDERR_INVALIDMODE;
    return DD_OK;
}

// Copies the fields both description versions share; the CreateSurface overloads add the one that
// differs. Values are taken whether or not their DDSD flag is set, so readers of the request must
// test flags before they trust a field.
template <typename Desc>
SurfaceRequest RequestFrom(const Desc& desc) {
    SurfaceRequest request;
    request.flags = desc.dwFlags;
    request.width = desc.dwWidth;
    request.height = desc.dwHeight;
    request.backBuffers = desc.dwBackBufferCount;
    request.mipMaps = desc.dwMipMapCount;
    request.pixelFormat = desc.ddpfPixelFormat;
    request.caps = desc.ddsCaps.dwCaps;
    request.sourceKey = desc.ddckCKSrcBlt;
    request.destKey = desc.ddckCKDestBlt;
    return request;
}

// Builds a whole structure first and then copies the part the caller has room for, so a caller
// with a shorter DDCAPS keeps the memory behind it. The emulation variant differs only in
// reporting no video memory.
void FillCaps(DDCAPS* caps, const layer::DirectDrawDriver& driver, DWORD videoFree, bool emulation) {
    DDCAPS full{};
    // The copy below overwrites the caller's dwSize as well, so it has to carry the same value.
    full.dwSize = caps->dwSize;
    full.dwCaps = driver.caps;
    full.dwCaps2 = driver.caps2;
    full.dwCKeyCaps = (driver.caps & DDCAPS_COLORKEY) ? 0x200u : 0u;  // DDCKEYCAPS_SRCBLT
    full.dwPalCaps = DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE | DDPCAPS_ALLOW256;
    full.dwVidMemTotal = emulation ? 0 : driver.videoMemory;
    full.dwVidMemFree = emulation ? 0 : videoFree;
    // The same surface capabilities go into the old and the new field, since a caller with a short
    // structure may have room for the old one only.
    full.ddsOldCaps.dwCaps = driver.surfaceCaps;
    full.ddsCaps.dwCaps = driver.surfaceCaps;
    std::memcpy(caps, &full, std::min<std::size_t>(caps->dwSize, sizeof(DDCAPS)));
}

}  // namespace

// Made on first use, so calls from other static initialisers find it ready.
State& TheState() {
    static State* state = new State;  // never destroyed: objects may be released at exit
    return *state;
}

ObjectTable& Objects() { return TheState().objects; }

void KeepShell(ComBase* shell) { TheState().shells.push_back(shell); }

// The count rises before the hook runs, so a hook that asks PrimarySurfaceChanges sees the new
// number. The counter may wrap; compare it for difference, not for size.
void PrimaryChanged() {
    State& state = TheState();
    ++state.primaryChanges;
    if (state.hook) state.hook();
}

void ShowPrimary() {
    // The owner is tested for null by itself because an orphaned primary and an absent exclusive
    // owner would otherwise compare equal, null with null, and the picture would be presented.
    const State& state = TheState();
    // Only a full-screen primary is the host's picture; a windowed program's
    // picture is its window, presented by the pump.
    if (state.primary && state.primary->Owner() && state.primary->Owner() == state.exclusiveOwner)
        layer::PresentToHost();
}

// LiveObjects returns a separate list, so the walk does not depend on the object table staying
// unchanged. Orphaned surfaces are passed over: they have already given up their pixels.
void LoseVideoSurfaces() {
    for (Surface* surface : LiveObjects<Surface>())
        if (!surface->Orphaned() && surface->InVideoMemory()) surface->MakeLost();
    // Reported once after the loop, when the surfaces are already marked, so a hook that captures
    // the primary sees the final state.
    if (TheState().primary) PrimaryChanged();
}

// Shared by mode descriptions, primary surfaces and surfaces made without a format, which keeps
// their channel masks the same for one depth. The result is written only on success.
bool DisplayFormat(DWORD bitsPerPixel, Format* format, bool rgb565) {
    Format made;
    made.bits = bitsPerPixel;
    DDPIXELFORMAT& pf = made.pixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = bitsPerPixel;
    switch (bitsPerPixel) {
        case 8:
            pf.dwFlags |= DDPF_PALETTEINDEXED8;
            break;
        case 16:
            pf.dwRBitMask = rgb565 ? 0xF800 : 0x7C00;
            pf.dwGBitMask = rgb565 ? 0x07E0 : 0x03E0;
            pf.dwBBitMask = 0x001F;
            break;
        // 24 and 32 bits use the same masks; they differ in bytes per pixel, 3 against 4.
        case 24:
        case 32:
            pf.dwRBitMask = 0xFF0000;
            pf.dwGBitMask = 0x00FF00;
            pf.dwBBitMask = 0x0000FF;
            break;
        default:
            return false;
    }
    *format = made;
    return true;
}

// Rows are rounded up to 8 bytes and the padding is added after that. At 16 bits a width of 101
// needs 202 bytes, which becomes 208, and with 4 bytes of padding the pitch is 212. The product is
// made in 64 bits so that a large width cannot wrap.
LONG PitchFor(DWORD width, const Format& format) {
    const std::uint64_t row = (static_cast<std::uint64_t>(width) * format.Bytes() + 7) & ~std::uint64_t{7};
    return static_cast<LONG>(row + TheState().pitchPadding);
}

// The index is checked on each call because the driver list may have been replaced by a shorter
// one since the object was made. The fallback needs a list with at least one entry. The reference
// points into that list and ends when the list is replaced.
const layer::DirectDrawDriver& DirectDrawObject::Driver() const {
    const std::vector<layer::DirectDrawDriver>& drivers = TheState().drivers;
    return driver_ < drivers.size() ? drivers[driver_] : drivers.front();
}

// ---- IUnknown -----------------------------------------------------------------------
void* DirectDrawObject::Interface(REFIID iid) {
    // IUnknown is answered with the IDirectDraw pointer whichever interface was asked, since COM
    // clients compare IUnknown pointers to tell whether two interfaces belong to one object. The
    // casts matter: each interface base has its own address inside the object, and a plain this
    // turned into void* would lose that.
    if (iid == IID_IUnknown || iid == IID_IDirectDraw) return static_cast<IDirectDraw*>(this);
    if (iid == IID_IDirectDraw2) return static_cast<IDirectDraw2*>(this);
    if (iid == IID_IDirectDraw4) return static_cast<IDirectDraw4*>(this);
    // An unknown IID goes to the extension. The reference for its answer is added by
    // QueryInterface, not here.
    const auto extension = TheState().extension.directDrawInterface;
    return extension ? extension(static_cast<IDirectDraw4*>(this), iid) : nullptr;
}

// Release calls this when the count is already 0 and the object has left the table, so Alive() is
// false throughout. The mode is restored through RestoreMode for that reason: RestoreDisplayMode
// would refuse.
void DirectDrawObject::Finish() {
    State& state = TheState();
    RestoreMode();
    if (state.exclusiveOwner == this) state.exclusiveOwner = nullptr;
    // Everything this object made goes with it (their objects stay until
    // their own last Release, answering DDERR_INVALIDOBJECT).
    std::vector<IUnknown*> drop;
    // Orphan hands back the references a surface held instead of releasing them at once. A release
    // in the middle of this loop could finish a surface that is still waiting in the list.
    for (Surface* surface : LiveObjects<Surface>())
        if (surface->Owner() == this) surface->Orphan(drop);
    for (Palette* palette : LiveObjects<Palette>())
        if (palette->Owner() == this) palette->Orphan();
    for (Clipper* clipper : LiveObjects<Clipper>())
        if (clipper->Owner() == this) clipper->Orphan();
    // By now the surfaces, palettes and clippers of this object have no owner, so an object whose
    // last reference goes here does not reach back into this one.
    for (IUnknown* object : drop) object->Release();
}

// ---- co-operation and display modes ----------------------------------------------------
HRESULT DirectDrawObject::SetCooperativeLevel(HWND window, DWORD flags) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::SetCooperativeLevel"); hooked != DD_OK) return hooked;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Two combinations pass: exclusive together with full screen, or normal alone. Full screen
    // without exclusive fails the first test, normal with exclusive the second, and neither of
    // them the third.
    if (exclusive != fullScreen || (normal && exclusive) || (!normal && !exclusive)) return DDERR_INVALIDPARAMS;
    if (exclusive && !window) return DDERR_INVALIDPARAMS;
    State& state = TheState();
    // One object at a time may hold the exclusive level for the process; the holder itself may set
    // it again.
    if (exclusive && state.exclusiveOwner && state.exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
    // The flags that got this far contain normal or exclusive, so level_ is not 0 from here on.
    // Other methods read 0 as a level that was never set.
    level_ = flags;
    window_ = window;
    if (exclusive) {
        state.exclusiveOwner = this;
    } else if (state.exclusiveOwner == this) {
        // Going back to the normal level gives the exclusive one up, so that another object can
        // take it.
        state.exclusiveOwner = nullptr;
    }
    return DD_OK;
}

// The older interface has no refresh rate or flags. Passing on to the longer version also means
// the extension hears of the call once.
HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    return SetDisplayMode(width, height, bitsPerPixel, 0, 0);
}

HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD /*refreshRate*/,
                                         DWORD flags) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::SetDisplayMode"); hooked != DD_OK) return hooked;
    if (flags & ~DDSDM_STANDARDVGAMODE) return DDERR_INVALIDPARAMS;
    if (level_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
    State& state = TheState();
    // The exclusive level is not required: an object at the normal level may change the mode as
    // long as no other object is exclusive.
    if (state.exclusiveOwner && state.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
    host::Host& display = host::Current();
    // Checked before the casts to int, which could turn a huge DWORD into a negative number.
    if (width > kMaxSide || height > kMaxSide || bitsPerPixel > 32) return DDERR_INVALIDMODE;
    const host::Host::DisplayMode wanted{static_cast<int>(width), static_cast<int>(height),
                                         static_cast<int>(bitsPerPixel)};
    Format format;
    const std::vector<host::Host::DisplayMode> modes = display.DisplayModes();
    const std::vector<host::Host::DisplayMode>& own = Driver().modes;
    // The depth must have a pixel format and the host must offer the mode. A driver with a list of
    // its own narrows the choice further, so a mode known to only one of the two lists is refused.
    if (!DisplayFormat(bitsPerPixel, &format) || std::find(modes.begin(), modes.end(), wanted) == modes.end() ||
        (!own.empty() && std::find(own.begin(), own.end(), wanted) == own.end()))
        return DDERR_INVALIDMODE;
    const host::Host::DisplayMode current = display.CurrentDisplayMode();
    // Nothing changes on the display, so surfaces keep their contents and no mode is saved for
    // later.
    if (current == wanted) return DD_OK;
    if (!display.ChangeDisplayMode(wanted)) return DDERR_INVALIDMODE;
    // Only the first change saves the mode. Going from 1024x768 to 800x600 and then to 640x480
    // still restores 1024x768.
    if (!modeChanged_) {
        savedMode_ = current;
        modeChanged_ = true;
    }
    // Surfaces in video memory belonged to the old mode, and the program has to restore them. This
    // includes surfaces made by other DirectDraw objects.
    LoseVideoSurfaces();
    return DD_OK;
}

HRESULT DirectDrawObject::RestoreDisplayMode() {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    return RestoreMode();
}

// Does not test Alive() because Finish needs it after the last Release; RestoreDisplayMode makes
// that test for the program.
HRESULT DirectDrawObject::RestoreMode() {
    State& state = TheState();
    if (state.exclusiveOwner && state.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
    if (!modeChanged_) return DD_OK;
    // Cleared so that the next SetDisplayMode saves the mode it finds then.
    modeChanged_ = false;
    host::Host& display = host::Current();
    // The program may have set the saved mode again by itself; surfaces are not lost for a change
    // that does not happen.
    if (display.CurrentDisplayMode() == savedMode_) return DD_OK;
    display.ChangeDisplayMode(savedMode_);
    LoseVideoSurfaces();
    return DD_OK;
}

template <typename Desc>
HRESULT DirectDrawObject::DescribeDisplayMode(Desc* desc) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::GetDisplayMode"); hooked != DD_OK) return hooked;
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    // The driver's rgb565 decides which masks a 16-bit mode reports, so they agree with those of a
    // primary surface.
    if (!DescribeMode(host::Current().CurrentDisplayMode(), desc, Driver().rgb565)) return DDERR_INVALIDMODE;
    return DD_OK;
}

HRESULT DirectDrawObject::GetDisplayMode(DDSURFACEDESC* desc) { return DescribeDisplayMode(desc); }
HRESULT DirectDrawObject::GetDisplayMode(DDSURFACEDESC2* desc) { return DescribeDisplayMode(desc); }

// Unlike most methods here, this one checks the arguments before it asks the extension, so a call
// with a bad filter is not reported to it. The public overloads have tested Alive() already.
template <typename Desc, typename Callback>
HRESULT DirectDrawObject::EnumModes(DWORD flags, Desc* filter, LPVOID context, Callback callback) {
    if (!callback || (flags & ~(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES))) return DDERR_INVALIDPARAMS;
    if (filter && !SizeOk(filter)) return DDERR_INVALIDPARAMS;
    if (const HRESULT hooked = Extended("IDirectDraw::EnumDisplayModes"); hooked != DD_OK) return hooked;
    const layer::DirectDrawDriver& driver = Driver();
    const std::vector<host::Host::DisplayMode> modes =
        driver.modes.empty() ? host::Current().DisplayModes() : driver.modes;
    for (const host::Host::DisplayMode& mode : modes) {
        // Made anew for each mode: the callback gets a writable pointer, and what it writes must
        // not show in the next description.
        Desc desc{};
        desc.dwSize = sizeof(Desc);
        // A mode with an empty size or a depth without a format is left out, and the listing goes
        // on.
        if (!DescribeMode(mode, &desc, driver.rgb565)) continue;
        if (driver.surfaceCaps & DDSCAPS_WRITEONLY) {
            desc.dwFlags |= DDSD_CAPS;
            desc.ddsCaps.dwCaps |= DDSCAPS_WRITEONLY;
        }
        if (filter) {
            const DWORD wanted = filter->dwFlags;
            if ((wanted & DDSD_WIDTH) && filter->dwWidth != desc.dwWidth) continue;
            if ((wanted & DDSD_HEIGHT) && filter->dwHeight != desc.dwHeight) continue;
            // DescribeMode reports a rate of 0, so a filter asking for 60 matches nothing, while a
            // filter with 0 does not filter by rate.
            if ((wanted & DDSD_REFRESHRATE) && filter->dwRefreshRate != 0 &&
                filter->dwRefreshRate != desc.dwRefreshRate)
                continue;
            // Formats are compared by depth alone: a filter with 5-6-5 masks also matches 5-5-5
            // modes.
            if ((wanted & DDSD_PIXELFORMAT) &&
                filter->ddpfPixelFormat.dwRGBBitCount != desc.ddpfPixelFormat.dwRGBBitCount)
                continue;
        }
        // Stopping early is the callback's choice and not an error, so the call still answers
        // DD_OK.
        if (callback(&desc, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT DirectDrawObject::EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                                           LPDDENUMMODESCALLBACK callback) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    return EnumModes(flags, filter, context, callback);
}

HRESULT DirectDrawObject::EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, LPVOID context,
                                           LPDDENUMMODESCALLBACK2 callback) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    return EnumModes(flags, filter, context, callback);
}

HRESULT DirectDrawObject::FlipToGDISurface() {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    Surface* primary = TheState().primary;
    // An orphaned primary has no owner and so fails this test as well.
    if (!primary || primary->Owner() != this) return DDERR_NOTFOUND;
    return primary->FlipToGdi();
}

HRESULT DirectDrawObject::WaitForVerticalBlank(DWORD flags, HANDLE /*event*/) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    // Waiting with an event is refused. The start and the end of the blank are both answered with
    // the host's one wait.
    if (flags == DDWAITVB_BLOCKBEGINEVENT) return DDERR_UNSUPPORTED;
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) return DDERR_INVALIDPARAMS;
    host::Current().WaitForVerticalBlank();
    return DD_OK;
}

// ---- capabilities -------------------------------------------------------------------------
HRESULT DirectDrawObject::AvailableVideoMemory(DWORD* total, DWORD* free) const {
    // Either pointer may be null, but not both.
    if (!total && !free) return DDERR_INVALIDPARAMS;
    const State& state = TheState();
    const DWORD all = Driver().videoMemory;
    if (total) *total = all;
    // The driver can be replaced by one with less memory while surfaces exist. With 8 MiB in total
    // and 10 MiB used this gives 0, where the plain difference would wrap to a huge number.
    if (free) *free = all > state.videoUsed ? all - state.videoUsed : 0;
    return DD_OK;
}

// The kind of surface asked about makes no difference: the figures cover video memory as a whole.
HRESULT DirectDrawObject::GetAvailableVidMem(DDSCAPS* /*caps*/, DWORD* total, DWORD* free) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::GetAvailableVidMem"); hooked != DD_OK) return hooked;
    return AvailableVideoMemory(total, free);
}

HRESULT DirectDrawObject::GetAvailableVidMem(DDSCAPS2* /*caps*/, DWORD* total, DWORD* free) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::GetAvailableVidMem"); hooked != DD_OK) return hooked;
    return AvailableVideoMemory(total, free);
}

HRESULT DirectDrawObject::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::GetCaps"); hooked != DD_OK) return hooked;
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    // Both structures are checked before either is filled, so a refused call leaves both as they
    // were.
    if ((driverCaps && !ValidCapsSize(driverCaps)) || (emulationCaps && !ValidCapsSize(emulationCaps)))
        return DDERR_INVALIDPARAMS;
    DWORD free = 0;
    AvailableVideoMemory(nullptr, &free);
    const layer::DirectDrawDriver& driver = Driver();
    if (driverCaps) FillCaps(driverCaps, driver, free, false);
    if (emulationCaps) FillCaps(emulationCaps, driver, free, true);
    return DD_OK;
}

HRESULT DirectDrawObject::GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD flags) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDraw::GetDeviceIdentifier"); hooked != DD_OK) return hooked;
    if (!identifier || (flags & ~DDGDI_GETHOSTIDENTIFIER)) return DDERR_INVALIDPARAMS;
    const layer::DirectDrawDriver& driver = Driver();
    *identifier = DDDEVICEIDENTIFIER{};
    // The structure was zeroed just above and the last byte is left out of the copy, so a name
    // that is too long is cut but still ends in a zero.
    std::strncpy(identifier->szDriver, driver.name.c_str(), sizeof identifier->szDriver - 1);
    std::strncpy(identifier->szDescription, driver.description.c_str(), sizeof identifier->szDescription - 1);
    identifier->dwVendorId = driver.vendorId;
    identifier->dwDeviceId = driver.deviceId;
    return DD_OK;
}

// ---- palettes and clippers -------------------------------------------------------------------
HRESULT DirectDrawObject::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                        IUnknown* outer) {
    // The result pointer is set to null before the other checks, so a program that ignores the
    // error finds null there and not an old value.
    if (!palette) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!entries) return DDERR_INVALIDPARAMS;
    if (level_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
    // Exactly one size flag must be given. DDPCAPS_8BIT gives 256 entries; together with
    // DDPCAPS_4BIT it makes sizes 2 and is refused.
    DWORD count = 0;
    int sizes = 0;
    if (flags & DDPCAPS_1BIT) count = 2, ++sizes;
    if (flags & DDPCAPS_2BIT) count = 4, ++sizes;
    if (flags & DDPCAPS_4BIT) count = 16, ++sizes;
    if (flags & DDPCAPS_8BIT) count = 256, ++sizes;
    if (sizes != 1) return DDERR_INVALIDPARAMS;
    *palette = new Palette(this, flags, count, entries);
    return DD_OK;
}

// Works before SetCooperativeLevel, unlike palettes and surfaces.
HRESULT DirectDrawObject::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) {
    if (!clipper) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    *clipper = new Clipper(this);
    return DD_OK;
}

// ---- surfaces -----------------------------------------------------------------------------------
HRESULT DirectDrawObject::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    SurfaceRequest request = RequestFrom(*desc);
    // This field exists in the older description only, so the shared copy cannot take it.
    request.zBufferDepth = desc->dwZBufferBitDepth;
    Surface* made = nullptr;
    const HRESULT result = MakeSurface(request, &made);
    // V1 picks the interface the program asked for, which has another address than V4 of the same
    // surface. After a failure made is still null and so is the program's pointer.
    if (made) *surface = made->V1();
    return result;
}

HRESULT DirectDrawObject::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface, IUnknown* outer) {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    SurfaceRequest request = RequestFrom(*desc);
    // The newer description alone has a second word of capabilities.
    request.caps2 = desc->ddsCaps.dwCaps2;
    Surface* made = nullptr;
    const HRESULT result = MakeSurface(request, &made);
    if (made) *surface = made->V4();
    return result;
}

// Settles capabilities, size, format, chain length and memory in that order before it makes
// anything, so once building starts the failure handled is an allocation. *made is written on
// success only.
HRESULT DirectDrawObject::MakeSurface(const SurfaceRequest& request, Surface** made) {
    if (const HRESULT hooked = Extended("IDirectDraw::CreateSurface"); hooked != DD_OK) return hooked;
    if (level_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
    State& state = TheState();
    // A request without the caps flag is for a plain off-screen surface, whatever its caps field
    // holds.
    const DWORD caps = (request.flags & DDSD_CAPS) ? request.caps : DDSCAPS_OFFSCREENPLAIN;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    const bool flip = (caps & DDSCAPS_FLIP) != 0;
    const bool mipMap = (caps & DDSCAPS_MIPMAP) != 0;
    const bool complex = (caps & DDSCAPS_COMPLEX) != 0;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
    if (flip && mipMap) return DDERR_INVALIDCAPS;

    DWORD width = request.width;
    DWORD height = request.height;
    Format format;
    host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    if (primary) {
        // A primary takes its size and format from the display mode, so a request that names them
        // is refused even if they agree.
        if (request.flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
        if (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_MIPMAP | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER)) return DDERR_INVALIDCAPS;
        // One primary for the process, not one per DirectDraw object.
        if (state.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (mode.width <= 0 || mode.height <= 0 || !DisplayFormat(mode.bitsPerPixel, &format, Driver().rgb565))
            return DDERR_INVALIDMODE;
        width = mode.width;
        height = mode.height;
    } else {
        if (!(request.flags & DDSD_WIDTH) || !(request.flags & DDSD_HEIGHT) || width == 0 || height == 0)
            return DDERR_INVALIDPARAMS;
        if (width > kMaxSide || height > kMaxSide) return DDERR_INVALIDPARAMS;
        const HRESULT formatResult = RequestedFormat(request, &format, Driver().rgb565);
        if (formatResult != DD_OK) return formatResult;
    }

    // The surfaces of the chain: the first, then back buffers or mip-map levels.
    DWORD count = 1;
    if (flip) {
        // A flip chain needs the complex flag and at least one back buffer.
        if (!complex || !(request.flags & DDSD_BACKBUFFERCOUNT) || request.backBuffers == 0) return DDERR_INVALIDCAPS;
        // Flipping the primary takes the exclusive level; a primary without back buffers does not.
        if (primary && state.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
        count = 1 + request.backBuffers;
    } else if (request.flags & DDSD_BACKBUFFERCOUNT) {
        return DDERR_INVALIDCAPS;
    }
    if (mipMap && complex) {
        // The longest side decides the full length of a mip-map chain: 256x64 gives 8 + 1 = 9
        // levels, down to 1x1. Mip-map caps without the complex flag make a single surface.
        const DWORD most = HighBit(std::max(width, height)) + 1;
        count = (request.flags & DDSD_MIPMAPCOUNT) ? request.mipMaps : most;
        if (count == 0 || count > most) return DDERR_INVALIDPARAMS;
    } else if (complex && !flip) {
        return DDERR_INVALIDCAPS;
    }
    if (count > 16 && flip) return DDERR_INVALIDPARAMS;

    std::vector<DWORD> widths;
    std::vector<DWORD> heights;
    std::uint64_t bytes = 0;
    // The sizes are worked out before any surface exists, so a request that is too large leaves
    // nothing to undo. The shorter side stops at 1: level 7 of 256x64 is 2x1, not 2x0.
    for (DWORD i = 0; i < count; ++i) {
        const DWORD w = mipMap ? std::max<DWORD>(1, width >> i) : width;
        const DWORD h = mipMap ? std::max<DWORD>(1, height >> i) : height;
        widths.push_back(w);
        heights.push_back(h);
        const std::uint64_t size = static_cast<std::uint64_t>(PitchFor(w, format)) * h;
        if (size > kMaxSurfaceBytes) return DDERR_OUTOFMEMORY;
        bytes += size;
    }

    // Where the pixels go.
    DWORD place = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    DWORD free = 0;
    AvailableVideoMemory(nullptr, &free);
    if (caps & DDSCAPS_SYSTEMMEMORY) {
        place = DDSCAPS_SYSTEMMEMORY;
    } else if (bytes > free) {
        if ((caps & DDSCAPS_VIDEOMEMORY) || primary || flip) return DDERR_OUTOFVIDEOMEMORY;
        place = DDSCAPS_SYSTEMMEMORY;
    }
    // The bits that are decided here are stripped from the request first, so that a surface
    // reports where it really is and not what the caller wrote. Front, back and visible are set
    // again below for the surfaces they fit.
    const DWORD common = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM |
                                   DDSCAPS_NONLOCALVIDMEM | DDSCAPS_FRONTBUFFER | DDSCAPS_BACKBUFFER |
                                   DDSCAPS_VISIBLE)) |
                         place;

    Surface* head = nullptr;
    Surface* previous = nullptr;
    try {
        for (DWORD i = 0; i < count; ++i) {
            DWORD surfaceCaps = common;
            DWORD surfaceCaps2 = request.caps2;
            if (i == 0) {
                if (flip) surfaceCaps |= DDSCAPS_FRONTBUFFER;
                if (primary) surfaceCaps |= DDSCAPS_VISIBLE;
            } else {
                // Only the first surface is the primary, and of the others only the one right
                // behind it is called the back buffer.
                surfaceCaps &= ~DDSCAPS_PRIMARYSURFACE;
                if (flip && i == 1) surfaceCaps |= DDSCAPS_BACKBUFFER;
                if (mipMap) surfaceCaps2 |= 0x10000;  // DDSCAPS2_MIPMAPSUBLEVEL
            }
            auto* surface = new Surface(this, widths[i], heights[i], format, surfaceCaps, surfaceCaps2);
            if (place & DDSCAPS_VIDEOMEMORY) {
                // The surface and the process total are charged the same number and must stay in
                // step, or the free memory reported later would drift.
                const DWORD size = static_cast<DWORD>(static_cast<std::uint64_t>(surface->Pitch()) * heights[i]);
                surface->SetVideoBytes(size);
                state.videoUsed += size;
            }
            // Levels counted from this one down: with 9 levels the first surface reports 9 and the
            // last 1.
            if (mipMap) surface->SetMipMapCount(count - i);
            if (i == 0) {
                head = surface;
                // Colour keys from the request go to the first surface alone.
                head->SetKeys(request);
                if (flip) head->SetBackBufferCount(count - 1);
            } else {
                // The first surface owns the rest through its chain, which is why releasing it
                // alone is enough after a failure.
                head->AddToChain(surface, previous);
            }
            previous = surface;
        }
    } catch (const std::bad_alloc&) {
        if (head) head->Release();  // with the chain made so far
        return DDERR_OUTOFMEMORY;
    }
    if (primary) {
        // The primary is registered once its chain is complete, so a failed creation leaves none
        // behind, and the hook called by PrimaryChanged finds it ready for capture.
        head->SetCreationMode(mode);
        head->MarkGdiBuffer();
        state.primary = head;
        PrimaryChanged();
    }
    *made = head;
    return DD_OK;
}

}  // namespace ddraw

// ---- entry points ------------------------------------------------------------------------------
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer) {
    // Comes before the argument checks, so a call that fails registers the image source as well;
    // repeating it sets the same function.
    layer::SetPrimaryImageSource(&layer::CapturePrimarySurface);
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (const HRESULT hooked = ddraw::Extended("DirectDrawCreate"); hooked != DD_OK) return hooked;
    // DDCREATE_HARDWAREONLY (1) and DDCREATE_EMULATIONONLY (2) name the primary driver too.
    const auto special = reinterpret_cast<std::uintptr_t>(guid);
    std::size_t driver = 0;
    // The two special values are numbers in pointer form and must not be dereferenced, so they are
    // sorted out before the GUIDs are compared.
    if (guid && special != 1 && special != 2) {
        const std::vector<layer::DirectDrawDriver>& drivers = ddraw::TheState().drivers;
        // The search leaves out the primary driver, which is asked for with null or a special
        // value. If two drivers share a GUID the first one is taken.
        driver = 1;
        while (driver < drivers.size() && !(drivers[driver].guid == *guid)) ++driver;
        if (driver == drivers.size()) return DDERR_INVALIDDIRECTDRAWGUID;
    }
    *directDraw = (new ddraw::DirectDrawObject(driver))->V1();
    return DD_OK;
}

namespace {
// Reports each driver until the callback answers FALSE; the callback may
// change the driver list, so each is copied first.
template <typename Report>
void ReportDrivers(Report report) {
    // The size is read again on each pass because the callback may have made the list longer or
    // shorter.
    for (std::size_t i = 0; i < ddraw::TheState().drivers.size(); ++i) {
        layer::DirectDrawDriver driver = ddraw::TheState().drivers[i];
        // The callback gets writable pointers into the local copy: what it writes does not reach
        // the driver list, and the pointers end with this pass, so it has to copy what it wants to
        // keep.
        if (!report(i == 0 ? nullptr : &driver.guid, driver.description.data(), driver.name.data())) break;
    }
}
}  // namespace

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // A callback that answers FALSE ends the listing, and the call still succeeds.
    ReportDrivers([&](GUID* guid, char* description, char* name) {
        return callback(guid, description, name, context) != FALSE;
    });
    return DD_OK;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // The flags are checked but do not choose among the drivers: the whole list is reported
    // whichever are set.
    if (flags & ~(DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES))
        return DDERR_INVALIDPARAMS;
    ReportDrivers([&](GUID* guid, char* description, char* name) {
        // The last argument, the monitor, is null for each driver.
        return callback(guid, description, name, context, nullptr) != FALSE;
    });
    return DD_OK;
}

// ---- layer controls ------------------------------------------------------------------------------
namespace layer {

// The addresses are stored as plain FARPROC, so a caller has to cast each back to its real
// signature before calling it.
void RegisterDirectDrawModule() {
    RegisterModule("DDRAW.DLL", {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)},
                                 {"DirectDrawEnumerateA", reinterpret_cast<FARPROC>(&DirectDrawEnumerateA)},
                                 {"DirectDrawEnumerateExA", reinterpret_cast<FARPROC>(&DirectDrawEnumerateExA)}});
}

void SetDirectDrawDriver(const DirectDrawDriver& driver) { ddraw::TheState().drivers = {driver}; }
// Gives a copy; a change to it takes effect when it is handed back to SetDirectDrawDriver.
DirectDrawDriver GetDirectDrawDriver() { return ddraw::TheState().drivers.front(); }

void SetDirectDrawDrivers(const std::vector<DirectDrawDriver>& drivers) {
    // Refusing an empty list is what lets Driver() and GetDirectDrawDriver take the first entry
    // without a test.
    if (!drivers.empty()) ddraw::TheState().drivers = drivers;
}
std::vector<DirectDrawDriver> GetDirectDrawDrivers() { return ddraw::TheState().drivers; }

void SetDirectDrawExtension(const DirectDrawExtension& extension) { ddraw::TheState().extension = extension; }

// PitchFor reads this for the size check too, so the padding also counts against video memory.
void SetDirectDrawPitchPadding(DWORD bytes) { ddraw::TheState().pitchPadding = bytes; }

namespace {
// A surface whose DirectDraw object is gone stays in the table until its own last Release, so
// being live is not enough: the owner is tested as well.
ddraw::Surface* AliveSurface(ddraw::Surface* surface) {
    ddraw::Surface* live = ddraw::Surface::Live(surface);
    return live && !live->Orphaned() ? live : nullptr;
}
}  // namespace

bool LoseDirectDrawSurface(IDirectDrawSurface* surface) {
    ddraw::Surface* alive = AliveSurface(surface ? ddraw::Surface::From(surface) : nullptr);
    if (!alive) return false;
    alive->MakeLost();
    // Compared by the first surface of the chain, so losing a back buffer of the primary counts as
    // a change too. It is reported after the loss, when a capture already sees it.
    if (alive->Head() == ddraw::TheState().primary) ddraw::PrimaryChanged();
    return true;
}

bool LoseDirectDrawSurface(IDirectDrawSurface4* surface) {
    return surface && LoseDirectDrawSurface(ddraw::Surface::From(surface)->V1());
}

void LoseAllDirectDrawSurfaces() { ddraw::LoseVideoSurfaces(); }

DWORD PrimarySurfaceChanges() { return ddraw::TheState().primaryChanges; }
// There is one hook; a new one replaces the one before.
void SetPrimaryChangedHook(PrimaryChangedHook hook) { ddraw::TheState().hook = hook; }

DirectDrawObjectCounts LiveDirectDrawObjects() {
    const ddraw::ObjectTable& objects = ddraw::Objects();
    DirectDrawObjectCounts counts;
    // The numbers come from the object table, where each surface of a chain has its own entry: a
    // primary with two back buffers adds 3 to the surfaces.
    counts.directDraws = static_cast<int>(objects.Count(handles::Kind::DirectDraw));
    counts.surfaces = static_cast<int>(objects.Count(handles::Kind::DirectDrawSurface));
    counts.palettes = static_cast<int>(objects.Count(handles::Kind::DirectDrawPalette));
    counts.clippers = static_cast<int>(objects.Count(handles::Kind::DirectDrawClipper));
    return counts;
}

}  // namespace layer
}  // namespace win
