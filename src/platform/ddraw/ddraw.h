// DirectDraw of the platform layer: the display's modes and exclusive use,
// surfaces in memory (a primary with its flip chain, off-screen surfaces,
// textures and mip-map chains, depth buffers), palettes and clippers. Same
// names, structures, flags and result codes as the originals, for the
// subset the program calls; the layer's own controls (the DDRAW.DLL module,
// lost surfaces, the visible image) are in platform/ddraw/ddraw_layer.h.
//
// The display is the host's (platform/host/host.h): its modes are those the
// host offers, and a mode switch goes to the host. Pixels live in ordinary
// memory; "video memory" is an accounting of the driver's display memory
// (layer.h) only. 16-bit modes are 5-5-5 (red 0x7C00, green 0x3E0, blue
// 0x1F), or 5-6-5 for a driver that says so (layer.h); 24- and 32-bit modes
// are red 0xFF0000, green 0xFF00, blue 0xFF; 8-bit modes are palette-indexed.
//
// Rules the stand-in keeps (as the original does):
// - Surfaces can be made only after SetCooperativeLevel
//   (DDERR_NOCOOPERATIVELEVELSET). A primary surface takes the current
//   display mode's size and format; a flipping primary needs the exclusive
//   full-screen level (DDERR_NOEXCLUSIVEMODE). There is one primary surface
//   at a time in the process (DDERR_PRIMARYSURFACEALREADYEXISTS).
// - Only one DirectDraw object holds the exclusive level at a time
//   (DDERR_EXCLUSIVEMODEALREADYSET); a display mode can be set only by that
//   object while another holds it (DDERR_NOEXCLUSIVEMODE).
// - A display mode switch makes every surface in video memory lost; so does
//   the layer's injection. A lost surface answers DDERR_SURFACELOST to Lock,
//   Blt, Flip, GetDC and IsLost until Restore. Restore of a surface made
//   implicitly (a back buffer, a mip-map level) gives DDERR_IMPLICITLYCREATED:
//   restoring the surface it was made with restores it; a primary cannot be
//   restored while the display is in another mode (DDERR_WRONGMODE).
// - A surface is locked once at a time (a second Lock, or a Flip or Blt
//   touching it, gives DDERR_SURFACEBUSY); GetDC locks it until ReleaseDC.
//   GetDC gives a GDI device context over the pixels of 8-bit (with the
//   surface's palette, else the system palette), 5-5-5 16-bit and R-G-B 24-
//   and 32-bit surfaces; others give DDERR_CANTCREATEDC. DDLOCK_WAIT,
//   DDBLT_WAIT and DDFLIP_WAIT never wait (nothing is ever busy elsewhere);
//   WaitForVerticalBlank with DDWAITVB_BLOCKBEGIN or DDWAITVB_BLOCKEND waits
//   for the host's next present tick (host::Host::WaitForVerticalBlank).
// - A Flip of the primary chain, and a palette change that shows on the
//   primary, while the exclusive level is held hand the new picture to the
//   host at once (win::layer::PresentToHost); other changes of the visible
//   image reach it with the next picture the program presents.
// - Without the exclusive level the primary is the desktop: its pixels are
//   screen coordinates, and what a Blt, or an Unlock after a Lock of a
//   rectangle (not DDLOCK_READONLY), writes to it is drawn into the windows
//   it covers as a GDI blit into their DCs would draw it (so it stays in
//   their pictures): through a clipper with a window, into that window's
//   client area only; without one, into every visible top-level window's
//   rectangle it covers. 8-bit pixels go through the primary's palette (else
//   the system palette). A whole-surface Lock, GetDC and flips show nothing.
// - Flip on the front surface of a chain rotates the memory of the chain:
//   the first back buffer's pixels become the front's, the front's go to the
//   last back buffer. With a target surface it flips until that surface's
//   pixels are in front.
// - Each object keeps one reference count for all of its interfaces.
//   Surfaces made with a chain (back buffers, mip-map levels) are held by the
//   surface before them and live as long as it does (GetAttachedSurface adds
//   a reference that the caller releases). A surface holds references on its
//   palette, its clipper and the surfaces attached to it with
//   AddAttachedSurface. When a DirectDraw object is released for the last
//   time it restores the display mode it changed, gives up the exclusive
//   level and destroys the surfaces, palettes and clippers it made: their
//   pixels go, and every call on them but AddRef, Release and QueryInterface
//   answers DDERR_INVALIDOBJECT.
// - At an object's last Release its pixels and other contents are freed at
//   once, but the object itself stays as an inert shell for the rest of the
//   process, so that its pointer never names a newer object: every call on
//   it answers DDERR_INVALIDOBJECT (AddRef and Release answer 0), and a call
//   given it as an argument (a blit source, a palette, a clipper, a flip
//   target, an attachment) answers DDERR_INVALIDOBJECT.
// - Structure sizes: dwSize must be the structure's size here (sizeof), or
//   the size it had on the original 32-bit platform (DDSURFACEDESC 108,
//   DDSURFACEDESC2 124, DDBLTFX 100; DDCAPS 380, also the older 316 and
//   364, filled that far).
// All calls come from the window thread.
#pragma once

#include <cstdint>

#include "platform/win/com.h"
#include "platform/win/gdi.h"
#include "platform/win/types.h"

namespace win {

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

// ---- result codes ------------------------------------------------------------------
constexpr HRESULT MAKE_DDHRESULT(DWORD code) { return MakeErrorResult(0x876, code); }

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDENUMRET_CANCEL = 0;
inline constexpr HRESULT DDENUMRET_OK = 1;

inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MAKE_DDHRESULT(10);
inline constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MAKE_DDHRESULT(20);
inline constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
inline constexpr HRESULT DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
inline constexpr HRESULT DDERR_NOTFOUND = MAKE_DDHRESULT(255);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MAKE_DDHRESULT(410);
inline constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
inline constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
inline constexpr HRESULT DDERR_SURFACENOTATTACHED = MAKE_DDHRESULT(460);
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MAKE_DDHRESULT(561);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MAKE_DDHRESULT(572);
inline constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
inline constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
inline constexpr HRESULT DDERR_CANTCREATEDC = MAKE_DDHRESULT(585);
inline constexpr HRESULT DDERR_NODC = MAKE_DDHRESULT(586);
inline constexpr HRESULT DDERR_WRONGMODE = MAKE_DDHRESULT(587);
inline constexpr HRESULT DDERR_IMPLICITLYCREATED = MAKE_DDHRESULT(588);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MAKE_DDHRESULT(589);

// ---- interface identifiers ------------------------------------------------------------
inline constexpr IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr IID IID_IDirectDraw4 = {0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
inline constexpr IID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE,
                                               {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawSurface4 = {0x0B2B8630, 0xAD35, 0x11D0,
                                                {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirectDrawPalette = {0x6C14DB84, 0xA733, 0x11CE,
                                               {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawClipper = {0x6C14DB85, 0xA733, 0x11CE,
                                               {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// ---- cooperative levels ---------------------------------------------------------------
inline constexpr DWORD DDSCL_FULLSCREEN = 0x1;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x2;
inline constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x4;
inline constexpr DWORD DDSCL_NORMAL = 0x8;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
inline constexpr DWORD DDSCL_ALLOWMODEX = 0x40;

// ---- surface description flags (DDSD_) --------------------------------------------------
inline constexpr DWORD DDSD_CAPS = 0x1;
inline constexpr DWORD DDSD_HEIGHT = 0x2;
inline constexpr DWORD DDSD_WIDTH = 0x4;
inline constexpr DWORD DDSD_PITCH = 0x8;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
inline constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x40;
inline constexpr DWORD DDSD_ALPHABITDEPTH = 0x80;
inline constexpr DWORD DDSD_LPSURFACE = 0x800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
inline constexpr DWORD DDSD_CKDESTOVERLAY = 0x2000;
inline constexpr DWORD DDSD_CKDESTBLT = 0x4000;
inline constexpr DWORD DDSD_CKSRCOVERLAY = 0x8000;
inline constexpr DWORD DDSD_CKSRCBLT = 0x10000;
inline constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x40000;
inline constexpr DWORD DDSD_LINEARSIZE = 0x80000;
inline constexpr DWORD DDSD_TEXTURESTAGE = 0x100000;

// ---- surface capabilities (DDSCAPS_) ----------------------------------------------------
inline constexpr DWORD DDSCAPS_ALPHA = 0x2;
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x8;
inline constexpr DWORD DDSCAPS_FLIP = 0x10;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr DWORD DDSCAPS_OVERLAY = 0x80;
inline constexpr DWORD DDSCAPS_PALETTE = 0x100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr DWORD DDSCAPS_VISIBLE = 0x8000;
inline constexpr DWORD DDSCAPS_WRITEONLY = 0x10000;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
inline constexpr DWORD DDSCAPS_OWNDC = 0x40000;
inline constexpr DWORD DDSCAPS_MODEX = 0x200000;
inline constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
inline constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x4000000;
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
inline constexpr DWORD DDSCAPS_STANDARDVGAMODE = 0x40000000;

// ---- pixel format flags (DDPF_) ----------------------------------------------------------
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
inline constexpr DWORD DDPF_ALPHA = 0x2;
inline constexpr DWORD DDPF_FOURCC = 0x4;
inline constexpr DWORD DDPF_PALETTEINDEXED4 = 0x8;
inline constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x10;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr DWORD DDPF_RGB = 0x40;
inline constexpr DWORD DDPF_ZBUFFER = 0x400;
inline constexpr DWORD DDPF_PALETTEINDEXED1 = 0x800;
inline constexpr DWORD DDPF_PALETTEINDEXED2 = 0x1000;
inline constexpr DWORD DDPF_STENCILBUFFER = 0x4000;
inline constexpr DWORD DDPF_LUMINANCE = 0x20000;

// ---- driver capabilities (DDCAPS_, DDCAPS2_) ----------------------------------------------
inline constexpr DWORD DDCAPS_3D = 0x1;
inline constexpr DWORD DDCAPS_BLT = 0x40;
inline constexpr DWORD DDCAPS_BLTSTRETCH = 0x200;
inline constexpr DWORD DDCAPS_PALETTE = 0x8000;
inline constexpr DWORD DDCAPS_COLORKEY = 0x400000;
inline constexpr DWORD DDCAPS_BLTCOLORFILL = 0x4000000;
inline constexpr DWORD DDCAPS2_CANRENDERWINDOWED = 0x80000;

// ---- palettes (DDPCAPS_) --------------------------------------------------------------------
inline constexpr DWORD DDPCAPS_4BIT = 0x1;
inline constexpr DWORD DDPCAPS_8BITENTRIES = 0x2;
inline constexpr DWORD DDPCAPS_8BIT = 0x4;
inline constexpr DWORD DDPCAPS_INITIALIZE = 0x8;
inline constexpr DWORD DDPCAPS_PRIMARYSURFACE = 0x10;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x40;
inline constexpr DWORD DDPCAPS_VSYNC = 0x80;
inline constexpr DWORD DDPCAPS_1BIT = 0x100;
inline constexpr DWORD DDPCAPS_2BIT = 0x200;
inline constexpr DWORD DDPCAPS_ALPHA = 0x400;

// ---- locks, flips, blits, colour keys, waits, enumeration -------------------------------------
inline constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x0;
inline constexpr DWORD DDLOCK_WAIT = 0x1;
inline constexpr DWORD DDLOCK_EVENT = 0x2;
inline constexpr DWORD DDLOCK_READONLY = 0x10;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x20;
inline constexpr DWORD DDLOCK_NOSYSLOCK = 0x800;

inline constexpr DWORD DDFLIP_WAIT = 0x1;
inline constexpr DWORD DDFLIP_EVEN = 0x2;
inline constexpr DWORD DDFLIP_ODD = 0x4;
inline constexpr DWORD DDFLIP_NOVSYNC = 0x8;

inline constexpr DWORD DDBLT_COLORFILL = 0x400;
inline constexpr DWORD DDBLT_KEYSRC = 0x8000;
inline constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x10000;
inline constexpr DWORD DDBLT_WAIT = 0x1000000;
inline constexpr DWORD DDBLT_DONOTWAIT = 0x8000000;

inline constexpr DWORD DDCKEY_COLORSPACE = 0x1;
inline constexpr DWORD DDCKEY_DESTBLT = 0x2;
inline constexpr DWORD DDCKEY_DESTOVERLAY = 0x4;
inline constexpr DWORD DDCKEY_SRCBLT = 0x8;
inline constexpr DWORD DDCKEY_SRCOVERLAY = 0x10;

inline constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x1;
inline constexpr DWORD DDWAITVB_BLOCKBEGINEVENT = 0x2;
inline constexpr DWORD DDWAITVB_BLOCKEND = 0x4;

inline constexpr DWORD DDEDM_REFRESHRATES = 0x1;
inline constexpr DWORD DDEDM_STANDARDVGAMODES = 0x2;
inline constexpr DWORD DDSDM_STANDARDVGAMODE = 0x1;

inline constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
inline constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
inline constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x4;

inline constexpr DWORD DDGDI_GETHOSTIDENTIFIER = 0x1;

// ---- structures ------------------------------------------------------------------------------
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// 32 bytes.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
        DWORD dwLuminanceBitCount;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwLuminanceBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
        DWORD dwZBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
        DWORD dwStencilBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
        DWORD dwLuminanceAlphaBitMask;
        DWORD dwRGBZBitMask;
    };
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    DWORD dwBackBufferCount;
    union {
        DWORD dwMipMapCount;
        DWORD dwZBufferBitDepth;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    union {
        DWORD dwBackBufferCount;
        DWORD dwDepth;
    };
    union {
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    union {
        DDCOLORKEY ddckCKDestOverlay;
        DWORD dwEmptyFaceColor;
    };
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    union {
        DDPIXELFORMAT ddpfPixelFormat;
        DWORD dwFVF;
    };
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// The driver's capabilities: 380 bytes, as the original lays them out.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    DWORD dwRops[8];
    DDSCAPS ddsOldCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwSVBCaps;
    DWORD dwSVBCKeyCaps;
    DWORD dwSVBFXCaps;
    DWORD dwSVBRops[8];
    DWORD dwVSBCaps;
    DWORD dwVSBCKeyCaps;
    DWORD dwVSBFXCaps;
    DWORD dwVSBRops[8];
    DWORD dwSSBCaps;
    DWORD dwSSBCKeyCaps;
    DWORD dwSSBFXCaps;
    DWORD dwSSBRops[8];
    DWORD dwMaxVideoPorts;
    DWORD dwCurrVideoPorts;
    DWORD dwSVBCaps2;
    DWORD dwNLVBCaps;
    DWORD dwNLVBCaps2;
    DWORD dwNLVBCKeyCaps;
    DWORD dwNLVBFXCaps;
    DWORD dwNLVBRops[8];
    DDSCAPS2 ddsCaps;
};
static_assert(sizeof(DDCAPS) == 380);
static_assert(sizeof(DDPIXELFORMAT) == 32);

class IDirectDrawSurface;
class IDirectDrawSurface4;

// Blit effects; of these the stand-in uses dwSize, dwFillColor
// (DDBLT_COLORFILL) and ddckSrcColorkey (DDBLT_KEYSRCOVERRIDE).
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    union {
        DWORD dwZDestConst;
        IDirectDrawSurface* lpDDSZBufferDest;
    };
    DWORD dwZSrcConstBitDepth;
    union {
        DWORD dwZSrcConst;
        IDirectDrawSurface* lpDDSZBufferSrc;
    };
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    union {
        DWORD dwAlphaDestConst;
        IDirectDrawSurface* lpDDSAlphaDest;
    };
    DWORD dwAlphaSrcConstBitDepth;
    union {
        DWORD dwAlphaSrcConst;
        IDirectDrawSurface* lpDDSAlphaSrc;
    };
    union {
        DWORD dwFillColor;
        DWORD dwFillDepth;
        DWORD dwFillPixel;
        IDirectDrawSurface* lpDDSPattern;
    };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

struct DDDEVICEIDENTIFIER {
    char szDriver[512];
    char szDescription[512];
    std::int64_t liDriverVersion;
    DWORD dwVendorId;
    DWORD dwDeviceId;
    DWORD dwSubSysId;
    DWORD dwRevision;
    GUID guidDeviceIdentifier;
};

// ---- interfaces ----------------------------------------------------------------------------
class IDirectDrawPalette : public IUnknown {
public:
    // DDPCAPS_ flags the palette was made with.
    virtual HRESULT GetCaps(DWORD* caps) = 0;
    // Entries base .. base + count - 1 (flags must be 0).
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) = 0;

protected:
    ~IDirectDrawPalette() = default;
};

// A clipper keeps the window whose client area bounds blits onto the surface
// it is attached to; blits through a clipper are clipped to the surface, and
// on a primary without the exclusive level they show in that window's client
// area only.
class IDirectDrawClipper : public IUnknown {
public:
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
    virtual HRESULT GetHWnd(HWND* window) = 0;

protected:
    ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface* surface) = 0;
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface* surface) = 0;
    virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) = 0;
    virtual HRESULT GetCaps(DDSCAPS* caps) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    // The pointer Lock handed out, or null.
    virtual HRESULT Unlock(LPVOID pixels) = 0;

protected:
    ~IDirectDrawSurface() = default;
};

class IDirectDrawSurface4 : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) = 0;
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) = 0;
    virtual HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** surface) = 0;
    virtual HRESULT GetCaps(DDSCAPS2* caps) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    // The rectangle given to Lock, or null.
    virtual HRESULT Unlock(RECT* rect) = 0;

protected:
    ~IDirectDrawSurface4() = default;
};

using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* mode, LPVOID context);
using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* mode, LPVOID context);

class IDirectDraw : public IUnknown {
public:
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    ~IDirectDraw() = default;
};

class IDirectDraw2 : public IUnknown {
public:
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // The refresh rate (0 for the default) and flags (DDSDM_STANDARDVGAMODE) play no part.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    ~IDirectDraw2() = default;
};

class IDirectDraw4 : public IUnknown {
public:
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD flags) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    ~IDirectDraw4() = default;
};

using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAW2 = IDirectDraw2*;
using LPDIRECTDRAW4 = IDirectDraw4*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWSURFACE4 = IDirectDrawSurface4*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;
using LPDDSURFACEDESC = DDSURFACEDESC*;
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;

// ---- entry points (the procedures of the module DDRAW.DLL) ----------------------------------------
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context,
                                     HMONITOR monitor);

// A null GUID names the primary display driver, any other the driver of the
// layer's list (layer.h) with that GUID (none: DDERR_INVALIDDIRECTDRAWGUID).
// No aggregation (CLASS_E_NOAGGREGATION).
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer);
// Reports each driver of the layer's list until the callback answers FALSE:
// the primary first with a null GUID (by default the only one, "Primary
// Display Driver", name "display"), a null monitor.
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);

}  // namespace win
