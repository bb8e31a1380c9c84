// The Direct3D driver list: driver and device enumeration through DDRAW.DLL,
// the mode and device records with their queries, and the switches derived
// from a device's capabilities.
#include "gfx/direct3d/d3ddriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win/modules.h"

namespace Direct3D {

using namespace win;

namespace {

using CreateProc = HRESULT (*)(GUID*, IDirectDraw**, IUnknown*);
using EnumerateProc = HRESULT (*)(LPDDENUMCALLBACKA, LPVOID);
using EnumerateExProc = HRESULT (*)(LPDDENUMCALLBACKEXA, LPVOID, DWORD);

// Kept process-wide so that a driver record can make its DirectDraw object
// long after enumeration.
CreateProc gDirectDrawCreate = nullptr;

// Pixel format kinds our DirectDraw declarations do not carry.
constexpr DWORD kPixelFormatYuv = 0x200;
constexpr DWORD kPixelFormatBumpDuDv = 0x80000;
// Paletted formats are compared by index size alone, as they have no colour masks.
constexpr DWORD kPixelFormatPalettes = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                                       DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8;

// The published null device: it draws nothing, so it is never offered.
constexpr GUID kNullDeviceGuid = {0x8767DF22, 0xBACC, 0x11D1, {0x89, 0x69, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};

constexpr char kUnknown[] = "UNKNOWN";

// Writes prefix + text into the buffer of `size` bytes (at least 1), cut to
// size - 1 characters.
void Compose(char* into, std::size_t size, const char* prefix, const char* text) {
    std::size_t used = 0;
    for (const char* part : {prefix, text}) {
        // The room left cannot go below zero, because used stops at size - 1. With size 8 the
        // prefix "Direct3D-" is cut to 7 characters, and the text then adds none.
        const std::size_t length = std::min(std::strlen(part), size - 1 - used);
        std::memcpy(into + used, part, length);
        used += length;
    }
    into[used] = '\0';
}

void CopyText(char* into, std::size_t size, const char* from) {
    Compose(into, size, "", from != nullptr ? from : kUnknown);
}

// Appends to a list, emptying it when memory runs out.
template <typename T>
bool Append(Vector<T>& list, const T& item) {
    const i32 count = list.Count();
    if (!list.SetSize(count + 1)) return false;
    list[count] = item;
    return true;
}

// The same for a list of owned records: on failure the records already in it
// (and the new one) are destroyed, not lost.
template <typename T>
bool AppendOwned(Vector<T*>& list, T* item) {
    // Takes ownership of item whatever the outcome: after false it has been deleted, and the
    // caller must not touch it.
    const i32 count = list.Count();
    if (count < list.Capacity()) return Append(list, item);
    // The larger list is built separately, so the old pointers are still at hand to be deleted if
    // memory runs out.
    Vector<T*> grown(list.GrowStep());
    if (!grown.SetSize(count + 1)) {
        for (T* old : list) delete old;
        delete item;
        list.SetSize(0);
        return false;
    }
    // Only the pointers are copied; the records stay where they are, so pointers to them held
    // elsewhere remain valid.
    if (count > 0) std::memcpy(static_cast<void*>(grown.Data()), list.Data(), sizeof(T*) * count);
    grown[count] = item;
    list = std::move(grown);
    return true;
}

template <typename T>
void DestroyOwned(Vector<T*>& list) {
    for (T* item : list) delete item;
    list.SetSize(0);
}

// A null GUID asks for the primary display driver. The caller owns the reference returned.
IDirectDraw4* MakeDirectDraw4(GUID* guid) {
    if (gDirectDrawCreate == nullptr) return nullptr;
    IDirectDraw* first = nullptr;
    if (FAILED(gDirectDrawCreate(guid, &first, nullptr)) || first == nullptr) return nullptr;
    void* fourth = nullptr;
    const HRESULT asked = first->QueryInterface(IID_IDirectDraw4, &fourth);
    // Released whether or not the query worked, since the queried interface holds a reference of
    // its own.
    first->Release();
    return SUCCEEDED(asked) ? static_cast<IDirectDraw4*>(fourth) : nullptr;
}

// True when at least one of the bits is set, not all of them: word 4 with bits 6 passes. Several
// capability tests below rely on this to accept alternatives.
bool Has(DWORD word, DWORD bits) { return (word & bits) != 0; }

// ---- device enumeration ----

HRESULT OnDevice(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                 LPVOID context) {
    // Cancelling ends the enumeration for this driver, while the skips below go on to the next
    // device.
    if (guid == nullptr || hardware == nullptr || emulation == nullptr) return D3DENUMRET_CANCEL;
    if (*guid == kNullDeviceGuid) return D3DENUMRET_OK;
    // Empty hardware flags mark a device that exists in software only.
    if (hardware->dwFlags == 0 || !MeetsMinimumCapabilities(*hardware)) return D3DENUMRET_OK;
    auto* driver = static_cast<D3DDriverRecord*>(context);
    auto* device = new (std::nothrow) D3DDeviceRecord();
    if (device == nullptr) return D3DENUMRET_OK;
    // The callback receives the description before the name; Fill takes them the other way round.
    device->Fill(*guid, name, description, *hardware);
    // Ownership passes here. If the list cannot grow the device is deleted, so it is not used
    // afterwards.
    driver->AddDevice(device);
    return D3DENUMRET_OK;
}

// ---- driver enumeration ----

HRESULT OnMode(DDSURFACEDESC2* mode, LPVOID context) {
    D3DModeRecord probe{};
    probe.Set(*mode);
    // Leaves out 8-bit modes. A mode without a usable pixel format reports 0 bits and is kept.
    if (probe.BitsPerPixel() != 8) static_cast<D3DDriverRecord*>(context)->AddMode(*mode);
    return DDENUMRET_OK;
}

void ListModes(D3DDriverRecord* driver, IDirectDraw4* directDraw) {
    DDSURFACEDESC2 templ{};
    templ.dwSize = sizeof templ;
    // Asks only for modes that can carry a flipping 3D surface with one back buffer. With no flags
    // passed to the enumeration, refresh rates are not listed as separate modes.
    templ.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    templ.dwBackBufferCount = 1;
    templ.ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_3DDEVICE;
    directDraw->EnumDisplayModes(0, &templ, driver, OnMode);
}

// The three interfaces serve the queries here only and are released on each way out; the record
// makes its own DirectDraw object later in GetDirectDraw.
void AddDriver(D3DDriverList* list, GUID* guid, const char* description) {
    IDirectDraw* first = nullptr;
    if (FAILED(gDirectDrawCreate(guid, &first, nullptr)) || first == nullptr) return;
    void* asked = nullptr;
    if (FAILED(first->QueryInterface(IID_IDirectDraw4, &asked)) || asked == nullptr) {
        first->Release();
        return;
    }
    auto* directDraw = static_cast<IDirectDraw4*>(asked);
    // Cleared so that the null test after the next query cannot be satisfied by the previous
    // pointer.
    asked = nullptr;
    if (FAILED(first->QueryInterface(IID_IDirect3D3, &asked)) || asked == nullptr) {
        directDraw->Release();
        first->Release();
        return;
    }
    auto* direct3D = static_cast<IDirect3D3*>(asked);
    const auto release = [&] {
        direct3D->Release();
        directDraw->Release();
        first->Release();
    };

    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    if (FAILED(directDraw->GetCaps(&caps, nullptr)) || !Has(caps.dwCaps, DDCAPS_3D)) {
        release();
        return;
    }
    auto* driver = new (std::nothrow) D3DDriverRecord();
    // A failed append has already deleted the driver and emptied the list, so only the interfaces
    // remain to be released.
    if (driver == nullptr || !AppendOwned(list->drivers, driver)) {
        release();
        return;
    }
    // The record is already in the list while it is being filled; it stays reachable because the
    // list holds pointers.
    driver->Fill(guid, description, caps);
    ListModes(driver, directDraw);
    direct3D->EnumDevices(OnDevice, driver);
    DDSCAPS2 memoryCaps{};
    memoryCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    DWORD total = 0;
    // If the query fails, the record keeps its initial textureMemory and the driver stays in the
    // list.
    if (SUCCEEDED(directDraw->GetAvailableVidMem(&memoryCaps, &total, nullptr))) driver->textureMemory = total;
    release();
}

BOOL OnDriver(GUID* guid, LPSTR description, LPSTR /*name*/, LPVOID context) {
    AddDriver(static_cast<D3DDriverList*>(context), guid, description);
    // Continues with the next driver even when this one was rejected.
    return TRUE;
}

BOOL OnDriverEx(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR /*monitor*/) {
    return OnDriver(guid, description, name, context);
}

}  // namespace

// ---- pixel formats and depth flags ----

DWORD DepthFlagOfBits(u32 bits) {
    switch (bits) {
        case 1: return DDBD_1;
        case 2: return DDBD_2;
        case 4: return DDBD_4;
        case 8: return DDBD_8;
        case 16: return DDBD_16;
        case 24: return DDBD_24;
        case 32: return DDBD_32;
        default: return 0;
    }
}

// One-sided: t is the template and only what its flags name is compared with c. A 16-bit RGB
// template without alpha pixels also accepts a candidate that has them, if bit count and masks
// agree.
bool PixelFormatMatches(const DDPIXELFORMAT& t, const DDPIXELFORMAT& c) {
    // A template whose size word is not set matches nothing.
    if (t.dwSize != sizeof(DDPIXELFORMAT)) return false;
    const DWORD alphaPixels = t.dwFlags & DDPF_ALPHAPIXELS;
    if (Has(t.dwFlags, DDPF_FOURCC) && (!Has(c.dwFlags, DDPF_FOURCC) || c.dwFourCC != t.dwFourCC)) return false;
    // Alpha-only and bump-map formats keep their bit count in the first word.
    if (const DWORD kind = t.dwFlags & (DDPF_ALPHA | kPixelFormatBumpDuDv); kind != 0) {
        // The candidate must carry all the bits of kind here, not just one of them.
        if ((c.dwFlags & kind) != kind || c.dwAlphaBitDepth != t.dwAlphaBitDepth) return false;
    }
    if (const DWORD kind = t.dwFlags & kPixelFormatPalettes; kind != 0) {
        if ((c.dwFlags & kind) != kind || c.dwRGBBitCount != t.dwRGBBitCount) return false;
    }
    // RGB, YUV and luminance formats share the layout of their bit count and
    // masks; the alpha mask counts only when the template has alpha pixels.
    for (const DWORD kind : {DWORD{DDPF_RGB}, kPixelFormatYuv, DWORD{DDPF_LUMINANCE}}) {
        if (!Has(t.dwFlags, kind)) continue;
        if (!Has(c.dwFlags, kind) || c.dwRGBBitCount != t.dwRGBBitCount || c.dwRBitMask != t.dwRBitMask) return false;
        // Luminance has a single mask, which was compared with the red one above; the green and
        // blue words say nothing for it.
        if (kind != DDPF_LUMINANCE && (c.dwGBitMask != t.dwGBitMask || c.dwBBitMask != t.dwBBitMask)) return false;
        if (alphaPixels != 0 && (!Has(c.dwFlags, DDPF_ALPHAPIXELS) || c.dwRGBAlphaBitMask != t.dwRGBAlphaBitMask))
            return false;
    }
    if (Has(t.dwFlags, DDPF_ZBUFFER) &&
        (!Has(c.dwFlags, DDPF_ZBUFFER) || c.dwZBufferBitDepth != t.dwZBufferBitDepth || c.dwZBitMask != t.dwZBitMask))
        return false;
    if (Has(t.dwFlags, DDPF_STENCILBUFFER) &&
        (!Has(c.dwFlags, DDPF_STENCILBUFFER) || c.dwStencilBitDepth != t.dwStencilBitDepth ||
         c.dwStencilBitMask != t.dwStencilBitMask))
        return false;
    return true;
}

// ---- mode records ----

void D3DModeRecord::Set(const DDSURFACEDESC2& mode) {
    // Copied before the text is written, because Width, Height and BitsPerPixel read from desc.
    desc = mode;
    desc.dwSize = kModeDescriptionSize;
    // Gives for example "640 x 480 x 16"; a part the description does not state appears as 0.
    std::snprintf(text, sizeof text, "%d x %d x %d", static_cast<int>(Width()), static_cast<int>(Height()),
                  static_cast<int>(BitsPerPixel()));
}

// A field counts only when its flag is set; otherwise its content has no meaning and 0 is
// returned.
u32 D3DModeRecord::Width() const { return Has(desc.dwFlags, DDSD_WIDTH) ? desc.dwWidth : 0; }

u32 D3DModeRecord::Height() const { return Has(desc.dwFlags, DDSD_HEIGHT) ? desc.dwHeight : 0; }

u32 D3DModeRecord::BitsPerPixel() const {
    // The size word is checked as well, so a pixel format that was not filled in gives 0.
    if (!Has(desc.dwFlags, DDSD_PIXELFORMAT) || desc.ddpfPixelFormat.dwSize != sizeof(DDPIXELFORMAT)) return 0;
    return desc.ddpfPixelFormat.dwRGBBitCount;
}

bool D3DModeRecord::Equals(const D3DModeRecord& other) const {
    return Width() == other.Width() && Height() == other.Height() && BitsPerPixel() == other.BitsPerPixel();
}

// Compares only what the template's flags name: a template that states just a width of 640 accepts
// each mode 640 wide, whatever its height or depth. A template without flags accepts any mode.
bool D3DModeRecord::Matches(const DDSURFACEDESC2& t) const {
    const DWORD f = t.dwFlags;
    const auto same = [f](DWORD flag, DWORD a, DWORD b) { return !Has(f, flag) || a == b; };
    const auto sameKey = [f](DWORD flag, const DDCOLORKEY& a, const DDCOLORKEY& b) {
        return !Has(f, flag) ||
               (a.dwColorSpaceLowValue == b.dwColorSpaceLowValue && a.dwColorSpaceHighValue == b.dwColorSpaceHighValue);
    };
    if (!same(DDSD_HEIGHT, t.dwHeight, desc.dwHeight) || !same(DDSD_WIDTH, t.dwWidth, desc.dwWidth) ||
        !same(DDSD_PITCH, static_cast<DWORD>(t.lPitch), static_cast<DWORD>(desc.lPitch)) ||
        !same(DDSD_BACKBUFFERCOUNT, t.dwBackBufferCount, desc.dwBackBufferCount) ||
        !same(DDSD_MIPMAPCOUNT, t.dwMipMapCount, desc.dwMipMapCount) ||
        !same(DDSD_ALPHABITDEPTH, t.dwAlphaBitDepth, desc.dwAlphaBitDepth))
        return false;
    // The refresh rate shares its word with the older description's depth,
    // and either flag names it.
    if ((f & (DDSD_REFRESHRATE | DDSD_ZBUFFERBITDEPTH)) != 0 && t.dwRefreshRate != desc.dwRefreshRate) return false;
    if (!sameKey(DDSD_CKDESTOVERLAY, t.ddckCKDestOverlay, desc.ddckCKDestOverlay) ||
        !sameKey(DDSD_CKDESTBLT, t.ddckCKDestBlt, desc.ddckCKDestBlt) ||
        !sameKey(DDSD_CKSRCOVERLAY, t.ddckCKSrcOverlay, desc.ddckCKSrcOverlay) ||
        !sameKey(DDSD_CKSRCBLT, t.ddckCKSrcBlt, desc.ddckCKSrcBlt))
        return false;
    if (Has(f, DDSD_PIXELFORMAT) && !PixelFormatMatches(t.ddpfPixelFormat, desc.ddpfPixelFormat)) return false;
    // The mode may have more capabilities than asked for, but must have each bit the template sets
    // in the four words.
    if (Has(f, DDSD_CAPS)) {
        const DDSCAPS2& want = t.ddsCaps;
        const DDSCAPS2& have = desc.ddsCaps;
        if ((have.dwCaps & want.dwCaps) != want.dwCaps || (have.dwCaps2 & want.dwCaps2) != want.dwCaps2 ||
            (have.dwCaps3 & want.dwCaps3) != want.dwCaps3 || (have.dwCaps4 & want.dwCaps4) != want.dwCaps4)
            return false;
    }
    return true;
}

bool D3DModeRecord::SupportedBy(const D3DDeviceRecord* device) const {
    // The device lists its render depths as a set of flags, so the bit count is first turned into
    // one.
    return device != nullptr && Has(device->RenderBitDepths(), DepthFlagOfBits(BitsPerPixel()));
}

// ---- device records ----

bool MeetsMinimumCapabilities(const D3DDEVICEDESC& hw) {
    const D3DPRIMCAPS& tri = hw.dpcTriCaps;
    // Either direction of alpha blending will do; Fill records in alphaInverted when only the
    // reversed one is there.
    const bool alphaBlend = (Has(tri.dwSrcBlendCaps, D3DPBLENDCAPS_SRCALPHA) &&
                             Has(tri.dwDestBlendCaps, D3DPBLENDCAPS_INVSRCALPHA)) ||
                            (Has(tri.dwSrcBlendCaps, D3DPBLENDCAPS_INVSRCALPHA) &&
                             Has(tri.dwDestBlendCaps, D3DPBLENDCAPS_SRCALPHA));
    // One of these four destination factors is enough, as Fill picks whichever of them the device
    // offers.
    const DWORD lightMapBlends =
        D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA;
    // These are all required, so a device that lacks one of them gets no record at all.
    return hw.dwFlags != 0 && Has(hw.dcmColorModel, D3DCOLOR_RGB) && hw.dwDeviceZBufferBitDepth != 0 &&
           Has(tri.dwZCmpCaps, D3DPCMPCAPS_LESSEQUAL) && Has(tri.dwRasterCaps, D3DPRASTERCAPS_FOGVERTEX) &&
           Has(tri.dwShadeCaps, D3DPSHADECAPS_FOGGOURAUD) && Has(tri.dwShadeCaps, D3DPSHADECAPS_COLORGOURAUDRGB) &&
           alphaBlend && Has(tri.dwTextureCaps, D3DPTEXTURECAPS_PERSPECTIVE) &&
           Has(tri.dwTextureCaps, D3DPTEXTURECAPS_ALPHA) && Has(tri.dwTextureBlendCaps, D3DPTBLENDCAPS_MODULATE) &&
           Has(tri.dwTextureFilterCaps, D3DPTFILTERCAPS_LINEAR) && Has(tri.dwDestBlendCaps, lightMapBlends);
}

D3DDeviceRecord::D3DDeviceRecord() = default;

void D3DDeviceRecord::Fill(const GUID& deviceGuid, const char* deviceName, const char* deviceDescription,
                           const D3DDEVICEDESC& hardwareDesc) {
    guid = deviceGuid;
    CopyText(name, sizeof name, deviceName);
    // Spaces become hyphens, so "RGB Emulation" is kept as "RGB-Emulation". SameDevice compares
    // GUIDs and is not affected.
    for (char* c = name; *c != '\0'; ++c) {
        if (*c == ' ') *c = '-';
    }
    CopyText(description, sizeof description, deviceDescription);
    hardware = hardwareDesc;

    const D3DPRIMCAPS& tri = hardware.dpcTriCaps;
    const DWORD filters = tri.dwTextureFilterCaps;
    // Each filter takes the best kind the device reports, tried from best to plainest.
    mipFilter = Has(filters, D3DPTFILTERCAPS_MIPFLINEAR) ? D3DTFP_LINEAR
                : Has(filters, D3DPTFILTERCAPS_MIPFPOINT) ? D3DTFP_POINT
                                                          : D3DTFP_NONE;
    mipFilteringAvailable = Has(filters, D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MIPFPOINT) ? 1 : 0;
    minFilter = Has(filters, D3DPTFILTERCAPS_MINFANISOTROPIC) ? D3DTFN_ANISOTROPIC
                : Has(filters, D3DPTFILTERCAPS_MINFLINEAR)    ? D3DTFN_LINEAR
                                                              : D3DTFN_POINT;
    magFilter = Has(filters, D3DPTFILTERCAPS_MAGFANISOTROPIC) ? D3DTFG_ANISOTROPIC
                : Has(filters, D3DPTFILTERCAPS_MAGFLINEAR)    ? D3DTFG_LINEAR
                                                              : D3DTFG_POINT;
    filteringAvailable = Has(filters, D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MAGFLINEAR |
                                          D3DPTFILTERCAPS_MAGFPOINT)
                             ? 1
                             : 0;
    // Linear mip filtering on top of linear or anisotropic filtering is
    // stepped down to point mip filtering.
    if (mipFilter == D3DTFP_LINEAR &&
        ((magFilter == D3DTFG_LINEAR && minFilter == D3DTFN_LINEAR) ||
         (magFilter == D3DTFG_ANISOTROPIC && minFilter == D3DTFN_ANISOTROPIC)))
        mipFilter = D3DTFP_POINT;

    multipleTextures = hardware.wMaxSimultaneousTextures >= 2 ? 1 : 0;
    separateTextureMemories = Has(hardware.dwDevCaps, D3DDEVCAPS_SEPARATETEXTUREMEMORIES) ? 1 : 0;
    nonLocalVideoMemory = Has(hardware.dwDevCaps, D3DDEVCAPS_TEXTURENONLOCALVIDMEM) ? 1 : 0;
    mipLinearAvailable = Has(filters, D3DPTFILTERCAPS_MIPLINEAR) ? 1 : 0;

    const bool srcThenInv =
        Has(tri.dwSrcBlendCaps, D3DPBLENDCAPS_SRCALPHA) && Has(tri.dwDestBlendCaps, D3DPBLENDCAPS_INVSRCALPHA);
    const bool invThenSrc =
        Has(tri.dwSrcBlendCaps, D3DPBLENDCAPS_INVSRCALPHA) && Has(tri.dwDestBlendCaps, D3DPBLENDCAPS_SRCALPHA);
    // Set only when the normal order is missing; a device that offers both orders uses the normal
    // one.
    alphaInverted = !srcThenInv && invThenSrc ? 1 : 0;
    // The comparison has to follow the direction of alpha: less-or-equal for normal alpha,
    // greater-or-equal for inverted.
    alphaTestAvailable =
        Has(tri.dwAlphaCmpCaps, alphaInverted ? D3DPCMPCAPS_GREATEREQUAL : D3DPCMPCAPS_LESSEQUAL) ? 1 : 0;

    // Cleared first, because a device without nearest filtering or a fitting blend factor reaches
    // none of the assignments below.
    lightMapsAvailable = 0;
    lightMapsThroughColor = 0;
    lightMapBlendInverted = 0;
    lightMapDestBlend = 0;
    if (Has(filters, D3DPTFILTERCAPS_NEAREST)) {
        const DWORD dest = tri.dwDestBlendCaps;
        // Colour factors are preferred to alpha factors, and within each pair the plain one to the
        // inverted one. With only the inverse source colour on offer, that factor is stored and
        // lightMapBlendInverted becomes 1.
        if (Has(dest, D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR)) {
            lightMapsAvailable = 1;
            lightMapsThroughColor = 1;
            const bool plain = Has(dest, D3DPBLENDCAPS_SRCCOLOR);
            lightMapDestBlend = plain ? D3DBLEND_SRCCOLOR : D3DBLEND_INVSRCCOLOR;
            lightMapBlendInverted = plain ? 0 : 1;
        } else if (Has(dest, D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA)) {
            lightMapsAvailable = 1;
            const bool plain = Has(dest, D3DPBLENDCAPS_SRCALPHA);
            lightMapDestBlend = plain ? D3DBLEND_SRCALPHA : D3DBLEND_INVSRCALPHA;
            lightMapBlendInverted = plain ? 0 : 1;
        }
    }
    // Set last; until then SameDevice answers false whatever the GUID.
    valid = 1;
}

void D3DDeviceRecord::EnumTextureFormats(IDirect3DDevice3* device) {
    // The formats are enumerated once and then reused. An empty list, also one emptied for lack of
    // memory, is enumerated again on the next call.
    if (!textureFormats.Empty() || device == nullptr) return;
    device->EnumTextureFormats(
        [](DDPIXELFORMAT* format, LPVOID context) -> HRESULT {
            Append(*static_cast<Vector<DDPIXELFORMAT>*>(context), *format);
            return D3DENUMRET_OK;
        },
        &textureFormats);
}

void D3DDeviceRecord::EnumDepthFormats(IDirect3D3* direct3D) {
    // Fill must have run before, since the enumeration goes by this record's guid.
    if (!depthFormats.Empty() || direct3D == nullptr) return;
    direct3D->EnumZBufferFormats(
        guid,
        [](DDPIXELFORMAT* format, LPVOID context) -> HRESULT {
            Append(*static_cast<Vector<DDPIXELFORMAT>*>(context), *format);
            return D3DENUMRET_OK;
        },
        &depthFormats);
}

// Returns the first format of that depth in the driver's order. The pointer leads into the list
// and holds only while the list is unchanged.
const DDPIXELFORMAT* D3DDeviceRecord::FindDepthFormat(u32 bits) const {
    for (const DDPIXELFORMAT& format : depthFormats) {
        if (format.dwZBufferBitDepth == bits) return &format;
    }
    return nullptr;
}

bool D3DDeviceRecord::SameDevice(const GUID& other) const { return valid != 0 && guid == other; }

// ---- driver records ----

D3DDriverRecord::D3DDriverRecord() = default;

D3DDriverRecord::~D3DDriverRecord() {
    // Must happen while DDRAW.DLL is still loaded; the driver list therefore destroys its records
    // before freeing the library.
    ReleaseDirectDraw();
    DestroyOwned(devices);
}

void D3DDriverRecord::Fill(const GUID* driverGuid, const char* driverDescription, const DDCAPS& driverCaps) {
    // A null GUID denotes the primary driver. Its guid stays zero and is not used: GetDirectDraw
    // goes by primary and passes null again.
    primary = driverGuid == nullptr ? 1 : 0;
    guid = driverGuid != nullptr ? *driverGuid : GUID{};
    CopyText(description, sizeof description, driverDescription);
    // Built from the stored description, so a null description gives "Direct3D-UNKNOWN".
    Compose(name, sizeof name, "Direct3D-", description);
    caps = driverCaps;
    canRenderWindowed = Has(caps.dwCaps2, DDCAPS2_CANRENDERWINDOWED) ? 1 : 0;
    valid = 1;
}

// Created on first use and kept. A failure leaves null, so the next call tries again. The record
// keeps the reference; callers borrow the pointer until ReleaseDirectDraw.
IDirectDraw4* D3DDriverRecord::GetDirectDraw() {
    if (directDraw == nullptr) directDraw = MakeDirectDraw4(primary ? nullptr : &guid);
    return directDraw;
}

void D3DDriverRecord::ReleaseDirectDraw() {
    if (directDraw != nullptr) directDraw->Release();
    directDraw = nullptr;
}

const D3DModeRecord* D3DDriverRecord::FindMode(u32 width, u32 height, u32 bits) const {
    for (const D3DModeRecord& mode : modes) {
        if (mode.Width() == width && mode.Height() == height && mode.BitsPerPixel() == bits) return &mode;
    }
    return nullptr;
}

// Finds the first mode that differs in at least one value: for 640 x 480 x 16, a mode of 640 x 480
// x 32 qualifies.
const D3DModeRecord* D3DDriverRecord::FindOtherMode(u32 width, u32 height, u32 bits) const {
    for (const D3DModeRecord& mode : modes) {
        if (mode.Width() != width || mode.Height() != height || mode.BitsPerPixel() != bits) return &mode;
    }
    return nullptr;
}

const D3DModeRecord* D3DDriverRecord::FindMatchingMode(const DDSURFACEDESC2& templ) const {
    for (const D3DModeRecord& mode : modes) {
        if (mode.Matches(templ)) return &mode;
    }
    return nullptr;
}

// Falls back in three steps: the wanted device, then the first with a colour model, then the first
// in the list. Null means the driver has no devices.
D3DDeviceRecord* D3DDriverRecord::ChooseDevice(const GUID& wanted) const {
    for (D3DDeviceRecord* device : devices) {
        if (device->SameDevice(wanted)) return device;
    }
    for (D3DDeviceRecord* device : devices) {
        if (device->HasColorModel()) return device;
    }
    return devices.Empty() ? nullptr : devices[0];
}

// Has no last resort like ChooseDevice: a device that cannot render at the mode's depth is of no
// use, so null is returned instead.
D3DDeviceRecord* D3DDriverRecord::ChooseDeviceForMode(const GUID& wanted, const D3DModeRecord* mode) const {
    if (mode == nullptr) return nullptr;
    for (D3DDeviceRecord* device : devices) {
        if (device->SameDevice(wanted) && mode->SupportedBy(device)) return device;
    }
    for (D3DDeviceRecord* device : devices) {
        if (device->HasColorModel() && mode->SupportedBy(device)) return device;
    }
    return nullptr;
}

bool D3DDriverRecord::FindDesktopSetup(const GUID& wanted, const D3DModeRecord** mode,
                                       D3DDeviceRecord** device) const {
    *mode = nullptr;
    *device = nullptr;
    IDirectDraw* display = nullptr;
    // The null GUID reads the mode of the primary display, whichever driver this record describes.
    if (gDirectDrawCreate == nullptr || FAILED(gDirectDrawCreate(nullptr, &display, nullptr)) || display == nullptr)
        return false;
    DDSURFACEDESC current{};
    current.dwSize = sizeof current;
    const HRESULT read = display->GetDisplayMode(&current);
    display->Release();
    if (FAILED(read)) return false;
    // An 8-bit desktop is not found here, since OnMode keeps such modes out of the list.
    const D3DModeRecord* found = FindMode(current.dwWidth, current.dwHeight, current.ddpfPixelFormat.dwRGBBitCount);
    D3DDeviceRecord* chosen = ChooseDeviceForMode(wanted, found);
    // Both results are handed out together or both stay null, so a caller does not see a mode
    // without its device.
    if (found == nullptr || chosen == nullptr) return false;
    *mode = found;
    *device = chosen;
    return true;
}

bool D3DDriverRecord::AddMode(const DDSURFACEDESC2& mode) {
    D3DModeRecord record{};
    record.Set(mode);
    return Append(modes, record);
}

bool D3DDriverRecord::AddDevice(D3DDeviceRecord* device) { return AppendOwned(devices, device); }

// ---- the list ----

bool D3DDriverList::Init() {
    if (initialised) return true;
    module = LoadLibraryA("DDRAW.DLL");
    if (module == nullptr) return false;
    // Must be stored before the enumeration starts, because AddDriver calls through it from inside
    // the callback.
    gDirectDrawCreate = reinterpret_cast<CreateProc>(GetProcAddress(module, "DirectDrawCreate"));
    const auto enumerate = reinterpret_cast<EnumerateProc>(GetProcAddress(module, "DirectDrawEnumerateA"));
    const auto enumerateEx = reinterpret_cast<EnumerateExProc>(GetProcAddress(module, "DirectDrawEnumerateExA"));
    // Starts as a failure, so a library that lacks the needed functions takes the same way out as
    // a failed enumeration.
    HRESULT listed = DDERR_GENERIC;
    if (gDirectDrawCreate != nullptr) {
        // The extended function is preferred, as it also reports drivers of secondary monitors and
        // of devices without a display; the older one is used only when it is missing.
        if (enumerateEx != nullptr) {
            listed = enumerateEx(OnDriverEx, this,
                                 DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                     DDENUM_NONDISPLAYDEVICES);
        } else if (enumerate != nullptr) {
            listed = enumerate(OnDriver, this);
        }
    }
    if (FAILED(listed)) {
        // Destroys the drivers gathered before the failure and unloads the library, so Init can be
        // called again from a clean start.
        Release();
        return false;
    }
    initialised = 1;
    return true;
}

void D3DDriverList::Release() {
    // Comes before the library is freed, since destroying a record can release a DirectDraw object
    // whose code lives there.
    DestroyOwned(drivers);
    if (module != nullptr) {
        FreeLibrary(module);
        // The pointer leads into the unloaded library; cleared, it makes MakeDirectDraw4 and
        // FindDesktopSetup fail quietly.
        gDirectDrawCreate = nullptr;
    }
    module = nullptr;
    initialised = 0;
}

// The list keeps ownership, and the pointer is good until Release. An index outside the list gives
// null.
D3DDriverRecord* D3DDriverList::Driver(i32 index) const {
    return index >= 0 && index < drivers.Count() ? drivers[index] : nullptr;
}

}  // namespace Direct3D
