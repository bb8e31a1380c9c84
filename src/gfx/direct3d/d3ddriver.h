// The Direct3D drivers and devices of the machine: every DirectDraw driver that
// can do 3D, with its full-screen display modes and the hardware Direct3D
// devices that meet the program's minimum capabilities, and the switches each
// device's capabilities imply.
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/types.h"

namespace Direct3D {

// Bytes of the name and description texts of driver and device records,
// terminator included; longer texts are cut.
inline constexpr u32 kRecordNameBytes = 64;
inline constexpr u32 kRecordDescriptionBytes = 256;
// The size the surface description of a mode record declares: that of the
// description on the original 32-bit platform.
inline constexpr win::DWORD kModeDescriptionSize = 124;

// The DirectDraw bit-depth flag (DDBD_) of a number of bits per pixel: 1, 2,
// 4, 8, 16, 24 and 32 have one; any other gives 0.
win::DWORD DepthFlagOfBits(u32 bits);

// Whether the candidate pixel format has every kind the template names (FourCC,
// bump-map or alpha-only, palette, RGB, YUV, luminance, depth, stencil) with
// the same bit counts, masks and FourCC those kinds bring in. False when the
// template's size field is not 32.
bool PixelFormatMatches(const win::DDPIXELFORMAT& templ, const win::DDPIXELFORMAT& candidate);

struct D3DDeviceRecord;

// One full-screen display mode of a driver.
struct D3DModeRecord {
    win::DDSURFACEDESC2 desc;  // as the driver reported it, dwSize forced to 124
    char text[32];             // "<width> x <height> x <bits>"

    // From a reported mode: copies it, forces the size and writes the text.
    void Set(const win::DDSURFACEDESC2& mode);

    // 0 unless the description marks the field valid; bits also need a
    // 32-byte pixel format.
    u32 Width() const;
    u32 Height() const;
    u32 BitsPerPixel() const;

    // Same width, height and bits per pixel.
    bool Equals(const D3DModeRecord& other) const;
    // Every field the template's flags name is equal (colour keys low and
    // high, the pixel format by PixelFormatMatches, and with DDSD_CAPS every
    // capability bit the template sets is set here).
    bool Matches(const win::DDSURFACEDESC2& templ) const;
    // The device's render bit depths hold the depth flag of this mode's bits.
    // Null device: false.
    bool SupportedBy(const D3DDeviceRecord* device) const;
};

// One hardware Direct3D device of a driver.
struct D3DDeviceRecord {
    D3DDeviceRecord();
    D3DDeviceRecord(const D3DDeviceRecord&) = delete;
    D3DDeviceRecord& operator=(const D3DDeviceRecord&) = delete;

    // Fills the record and derives its switches from the hardware
    // description. Null texts give "UNKNOWN"; the name has every space
    // turned into '-'.
    void Fill(const win::GUID& deviceGuid, const char* deviceName, const char* deviceDescription,
              const win::D3DDEVICEDESC& hardwareDesc);

    // When the texture format list is empty, asks the device (not null) for
    // its formats and appends each.
    void EnumTextureFormats(win::IDirect3DDevice3* device);
    // When the depth format list is empty, asks Direct3D (not null) for the
    // depth-buffer formats of this device's GUID and appends each.
    void EnumDepthFormats(win::IDirect3D3* direct3D);
    // The first depth format of that many bits, or null. Points into the list.
    const win::DDPIXELFORMAT* FindDepthFormat(u32 bits) const;
    // Valid and of that GUID.
    bool SameDevice(const win::GUID& other) const;

    win::DWORD RenderBitDepths() const { return hardware.dwDeviceRenderBitDepth; }  // DDBD_ flags
    bool HasColorModel() const { return hardware.dcmColorModel != 0; }          // a hardware device
    // Hidden surfaces removed without a depth buffer.
    bool ZBufferlessHsr() const {
        return (hardware.dpcTriCaps.dwRasterCaps & win::D3DPRASTERCAPS_ZBUFFERLESSHSR) != 0;
    }

    // Fields, in order.
    win::GUID guid{};
    char name[kRecordNameBytes] = {};
    char description[kRecordDescriptionBytes] = {};
    u8 valid = 0;  // 1 once filled
    win::D3DDEVICEDESC hardware{};
    Vector<win::DDPIXELFORMAT> textureFormats{5};
    Vector<win::DDPIXELFORMAT> depthFormats{5};
    u8 filteringAvailable = 0;
    u8 mipFilteringAvailable = 0;
    u8 mipLinearAvailable = 0;
    u8 lightMapsAvailable = 0;
    u8 multipleTextures = 0;       // two or more textures at once
    u8 nonLocalVideoMemory = 0;    // textures in non-local video memory
    u8 separateTextureMemories = 0;
    u8 lightMapsThroughColor = 0;  // light maps blend with a colour factor, not alpha
    u8 lightMapBlendInverted = 0;
    u8 alphaInverted = 0;          // transparency blends inverse-source-alpha with source-alpha
    u8 alphaTestAvailable = 0;
    u32 magFilter = 0;             // D3DTFG_
    u32 minFilter = 0;             // D3DTFN_
    u32 mipFilter = 0;             // D3DTFP_
    u32 lightMapDestBlend = 0;     // D3DBLEND_
};

// Whether a hardware description meets the program's minimum capabilities
// (flags, the RGB colour model, depth buffers, less-or-equal depth test,
// vertex and Gouraud fog, Gouraud colour, alpha blending either way round,
// perspective-correct alpha textures, modulation, linear filtering, and a
// destination blend usable for light maps).
bool MeetsMinimumCapabilities(const win::D3DDEVICEDESC& hardware);

// One DirectDraw driver that can do 3D.
struct D3DDriverRecord {
    D3DDriverRecord();
    // Releases the DirectDraw interface and destroys the device records.
    ~D3DDriverRecord();
    D3DDriverRecord(const D3DDriverRecord&) = delete;
    D3DDriverRecord& operator=(const D3DDriverRecord&) = delete;

    // Fills the identity: a null GUID makes the primary driver. Null
    // description gives "UNKNOWN"; the name is "Direct3D-" + description, cut.
    void Fill(const win::GUID* driverGuid, const char* driverDescription, const win::DDCAPS& driverCaps);

    // The driver's fourth DirectDraw interface, made on first use and held by
    // the record; null when it cannot be made (or no driver list is
    // initialised).
    win::IDirectDraw4* GetDirectDraw();
    void ReleaseDirectDraw();

    // Modes and devices point into the record's lists; null when none.
    const D3DModeRecord* FindMode(u32 width, u32 height, u32 bits) const;
    // The first mode that is not exactly width x height x bits.
    const D3DModeRecord* FindOtherMode(u32 width, u32 height, u32 bits) const;
    const D3DModeRecord* FindMatchingMode(const win::DDSURFACEDESC2& templ) const;
    // The valid device of that GUID; else the first hardware device; else the
    // first device; null without devices.
    D3DDeviceRecord* ChooseDevice(const win::GUID& wanted) const;
    // The valid device of that GUID supporting the mode's depth; else the
    // first hardware device supporting it; null when none (or no mode).
    D3DDeviceRecord* ChooseDeviceForMode(const win::GUID& wanted, const D3DModeRecord* mode) const;
    // The primary display's current mode in this driver's list and a device
    // for it; true (both out parameters set) when both exist, else false with
    // both null. Out parameters may not be null.
    bool FindDesktopSetup(const win::GUID& wanted, const D3DModeRecord** mode, D3DDeviceRecord** device) const;

    // Appends a mode or an owned device; false (and the list emptied) when
    // memory runs out. The device is destroyed then.
    bool AddMode(const win::DDSURFACEDESC2& mode);
    bool AddDevice(D3DDeviceRecord* device);

    // Fields, in order.
    u8 valid = 0;
    u8 primary = 0;         // the primary display driver (its GUID all zero)
    u8 one = 1;             // always 1
    u8 canRenderWindowed = 0;
    win::GUID guid{};
    char name[kRecordNameBytes] = {};
    char description[kRecordDescriptionBytes] = {};
    win::IDirectDraw4* directDraw = nullptr;  // owned, made on demand
    win::DDCAPS caps{};
    u32 textureMemory = 0;  // bytes for textures and 3D-device surfaces
    Vector<D3DModeRecord> modes{5};
    Vector<D3DDeviceRecord*> devices{5};  // owned
};

// The driver list: DDRAW.DLL, and the records of the drivers that can do 3D.
class D3DDriverList {
public:
    D3DDriverList() = default;
    ~D3DDriverList() { Release(); }
    D3DDriverList(const D3DDriverList&) = delete;
    D3DDriverList& operator=(const D3DDriverList&) = delete;

    // Loads DDRAW.DLL and lists the drivers (already initialised: true at
    // once). False, with everything released, when the library, its
    // "DirectDrawCreate" or the enumeration fails. Only one list at a time
    // may be initialised: the DirectDraw entry point is process-wide.
    bool Init();
    // Destroys the records, frees the library and forgets the entry point.
    void Release();

    bool Initialised() const { return initialised != 0; }
    i32 DriverCount() const { return drivers.Count(); }
    // Null outside 0 .. DriverCount() - 1.
    D3DDriverRecord* Driver(i32 index) const;

    // Fields, in order.
    u8 initialised = 0;
    win::HMODULE module = nullptr;
    Vector<D3DDriverRecord*> drivers{5};  // owned
};

}  // namespace Direct3D
