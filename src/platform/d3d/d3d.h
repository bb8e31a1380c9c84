// Direct3D of the platform layer, the third interface generation: IDirect3D3
// (reached by QueryInterface on a DirectDraw object), its devices, viewports
// and textures (reached by QueryInterface on a texture surface), with the
// structures, capability bits, states and result codes of the era. Same names
// and values as the originals, for the subset the program calls. What the
// drivers offer comes from the layer's scenario (platform/d3d/d3d_layer.h).
//
// Rules the stand-in keeps:
// - IDirect3D3 shares the reference count of the DirectDraw object it was
//   asked of, and IDirect3DTexture2 that of its surface. Devices and
//   viewports have counts of their own; a device holds its render target
//   and the viewports added to it.
// - At an object's last Release it becomes an inert shell for the rest of
//   the process (its calls answer DDERR_INVALIDOBJECT, AddRef and Release 0),
//   so that a pointer kept by the program never names a newer object.
// - BeginScene on a lost render target answers DDERR_SURFACELOST; a second
//   BeginScene D3DERR_SCENE_IN_SCENE; EndScene and DrawPrimitive outside a
//   scene D3DERR_SCENE_NOT_IN_SCENE.
// - Structure sizes: D3DDEVICEDESC is 252 bytes, D3DPRIMCAPS 56, D3DVIEWPORT2
//   44, D3DTLVERTEX 32, as on the original 32-bit platform; none holds a
//   pointer, so the sizes are the same here.
// All calls come from the window thread.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"

namespace win {

using D3DVALUE = float;
using D3DCOLOR = DWORD;  // 0xAARRGGBB

// ---- result codes -----------------------------------------------------------------------
inline constexpr HRESULT D3D_OK = DD_OK;
inline constexpr HRESULT D3DENUMRET_CANCEL = DDENUMRET_CANCEL;
inline constexpr HRESULT D3DENUMRET_OK = DDENUMRET_OK;
inline constexpr HRESULT D3DERR_INVALID_DEVICE = MAKE_DDHRESULT(705);
inline constexpr HRESULT D3DERR_INITFAILED = MAKE_DDHRESULT(706);
inline constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MAKE_DDHRESULT(725);
inline constexpr HRESULT D3DERR_SCENE_IN_SCENE = MAKE_DDHRESULT(770);
inline constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MAKE_DDHRESULT(771);
inline constexpr HRESULT D3DERR_SCENE_BEGIN_FAILED = MAKE_DDHRESULT(772);
inline constexpr HRESULT D3DERR_SCENE_END_FAILED = MAKE_DDHRESULT(773);
inline constexpr HRESULT D3DERR_VIEWPORTDATANOTSET = MAKE_DDHRESULT(783);
inline constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MAKE_DDHRESULT(784);
inline constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = MAKE_DDHRESULT(785);

// ---- interface and device identifiers ----------------------------------------------------------
inline constexpr IID IID_IDirect3D3 = {0xBB223240, 0xE72B, 0x11D0, {0xA9, 0xB4, 0x00, 0xAA, 0x00, 0xC0, 0x99, 0x3E}};
inline constexpr IID IID_IDirect3DDevice3 = {0xB0AB3B60, 0x33D7, 0x11D1,
                                             {0xA9, 0x81, 0x00, 0xC0, 0x4F, 0xD7, 0xB1, 0x74}};
inline constexpr IID IID_IDirect3DViewport3 = {0xB0AB3B61, 0x33D7, 0x11D1,
                                               {0xA9, 0x81, 0x00, 0xC0, 0x4F, 0xD7, 0xB1, 0x74}};
inline constexpr IID IID_IDirect3DTexture2 = {0x93281502, 0x8CF8, 0x11D0,
                                              {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
// Device GUIDs: the hardware device and the software RGB rasteriser.
inline constexpr IID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF,
                                               {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr IID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF,
                                               {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// ---- DirectDraw bit-depth flags (render and depth-buffer depths) ----------------------------
inline constexpr DWORD DDBD_1 = 0x4000;
inline constexpr DWORD DDBD_2 = 0x2000;
inline constexpr DWORD DDBD_4 = 0x1000;
inline constexpr DWORD DDBD_8 = 0x800;
inline constexpr DWORD DDBD_16 = 0x400;
inline constexpr DWORD DDBD_24 = 0x200;
inline constexpr DWORD DDBD_32 = 0x100;

// ---- device description ----------------------------------------------------------------------
using D3DCOLORMODEL = DWORD;
inline constexpr D3DCOLORMODEL D3DCOLOR_MONO = 1;
inline constexpr D3DCOLORMODEL D3DCOLOR_RGB = 2;

// Which fields of a D3DDEVICEDESC are valid (D3DDD_).
inline constexpr DWORD D3DDD_COLORMODEL = 0x1;
inline constexpr DWORD D3DDD_DEVCAPS = 0x2;
inline constexpr DWORD D3DDD_TRANSFORMCAPS = 0x4;
inline constexpr DWORD D3DDD_LIGHTINGCAPS = 0x8;
inline constexpr DWORD D3DDD_BCLIPPING = 0x10;
inline constexpr DWORD D3DDD_LINECAPS = 0x20;
inline constexpr DWORD D3DDD_TRICAPS = 0x40;
inline constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x80;
inline constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x100;
inline constexpr DWORD D3DDD_MAXBUFFERSIZE = 0x200;
inline constexpr DWORD D3DDD_MAXVERTEXCOUNT = 0x400;

// Device capabilities (D3DDEVCAPS_).
inline constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1;
inline constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
inline constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100;
inline constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
inline constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
inline constexpr DWORD D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800;
inline constexpr DWORD D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000;
inline constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2 = 0x2000;
inline constexpr DWORD D3DDEVCAPS_SEPARATETEXTUREMEMORIES = 0x4000;

// Raster capabilities (D3DPRASTERCAPS_).
inline constexpr DWORD D3DPRASTERCAPS_DITHER = 0x1;
inline constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x10;
inline constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x20;
inline constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x80;
inline constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x100;
inline constexpr DWORD D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;

// Comparison capabilities (D3DPCMPCAPS_).
inline constexpr DWORD D3DPCMPCAPS_NEVER = 0x1;
inline constexpr DWORD D3DPCMPCAPS_LESS = 0x2;
inline constexpr DWORD D3DPCMPCAPS_EQUAL = 0x4;
inline constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x8;
inline constexpr DWORD D3DPCMPCAPS_GREATER = 0x10;
inline constexpr DWORD D3DPCMPCAPS_NOTEQUAL = 0x20;
inline constexpr DWORD D3DPCMPCAPS_GREATEREQUAL = 0x40;
inline constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x80;

// Blend factor capabilities (D3DPBLENDCAPS_).
inline constexpr DWORD D3DPBLENDCAPS_ZERO = 0x1;
inline constexpr DWORD D3DPBLENDCAPS_ONE = 0x2;
inline constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x4;
inline constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x8;
inline constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x10;
inline constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x20;
inline constexpr DWORD D3DPBLENDCAPS_DESTALPHA = 0x40;
inline constexpr DWORD D3DPBLENDCAPS_INVDESTALPHA = 0x80;
inline constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x100;
inline constexpr DWORD D3DPBLENDCAPS_INVDESTCOLOR = 0x200;

// Shading capabilities (D3DPSHADECAPS_).
inline constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x2;
inline constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x8;
inline constexpr DWORD D3DPSHADECAPS_SPECULARGOURAUDRGB = 0x200;
inline constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x1000;
inline constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000;
inline constexpr DWORD D3DPSHADECAPS_FOGFLAT = 0x40000;
inline constexpr DWORD D3DPSHADECAPS_FOGGOURAUD = 0x80000;

// Texture capabilities (D3DPTEXTURECAPS_).
inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
inline constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x8;
inline constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;

// Texture filter capabilities (D3DPTFILTERCAPS_).
inline constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1;
inline constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x2;
inline constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x4;
inline constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x8;
inline constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10;
inline constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;
inline constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x10000;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

// Texture blend capabilities (D3DPTBLENDCAPS_).
inline constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x1;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x2;
inline constexpr DWORD D3DPTBLENDCAPS_DECALALPHA = 0x4;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x8;
inline constexpr DWORD D3DPTBLENDCAPS_COPY = 0x40;

// Texture addressing capabilities (D3DPTADDRESSCAPS_).
inline constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
inline constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x2;
inline constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;

struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};

struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};

// What a device draws for one kind of primitive (lines, triangles).
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;         // D3DPRASTERCAPS_
    DWORD dwZCmpCaps;           // D3DPCMPCAPS_
    DWORD dwSrcBlendCaps;       // D3DPBLENDCAPS_
    DWORD dwDestBlendCaps;      // D3DPBLENDCAPS_
    DWORD dwAlphaCmpCaps;       // D3DPCMPCAPS_
    DWORD dwShadeCaps;          // D3DPSHADECAPS_
    DWORD dwTextureCaps;        // D3DPTEXTURECAPS_
    DWORD dwTextureFilterCaps;  // D3DPTFILTERCAPS_
    DWORD dwTextureBlendCaps;   // D3DPTBLENDCAPS_
    DWORD dwTextureAddressCaps; // D3DPTADDRESSCAPS_
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// A device's description, as enumeration reports it for the hardware and
// for the emulation.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;  // D3DDD_: the fields that are valid
    D3DCOLORMODEL dcmColorModel;
    DWORD dwDevCaps;  // D3DDEVCAPS_
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;   // DDBD_
    DWORD dwDeviceZBufferBitDepth;  // DDBD_
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwMinStippleWidth;
    DWORD dwMaxStippleWidth;
    DWORD dwMinStippleHeight;
    DWORD dwMaxStippleHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft;
    D3DVALUE dvGuardBandTop;
    D3DVALUE dvGuardBandRight;
    D3DVALUE dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);
static_assert(sizeof(D3DDEVICEDESC) == 252);

// ---- vertices, rectangles, viewports ----------------------------------------------------------
// A transformed and lit vertex (format D3DFVF_TLVERTEX): screen position in
// pixels, depth 0..1, reciprocal of w, colours and one texture coordinate.
struct D3DTLVERTEX {
    D3DVALUE sx;
    D3DVALUE sy;
    D3DVALUE sz;
    D3DVALUE rhw;
    D3DCOLOR color;
    D3DCOLOR specular;  // its alpha is the fog factor
    D3DVALUE tu;
    D3DVALUE tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// Flexible vertex format bits (D3DFVF_).
inline constexpr DWORD D3DFVF_XYZRHW = 0x4;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x40;
inline constexpr DWORD D3DFVF_SPECULAR = 0x80;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DFVF_TEX2 = 0x200;
inline constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Pixel rectangle, x2 and y2 excluded.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvClipX;
    D3DVALUE dvClipY;
    D3DVALUE dvClipWidth;
    D3DVALUE dvClipHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};
static_assert(sizeof(D3DVIEWPORT2) == 44);

inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

// ---- primitives ---------------------------------------------------------------------------------
using D3DPRIMITIVETYPE = DWORD;
inline constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
inline constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
inline constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

// DrawPrimitive flags (D3DDP_).
inline constexpr DWORD D3DDP_WAIT = 0x1;
inline constexpr DWORD D3DDP_DONOTCLIP = 0x4;
inline constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x8;
inline constexpr DWORD D3DDP_DONOTLIGHT = 0x10;

// ---- render states and their values -------------------------------------------------------------
using D3DRENDERSTATETYPE = DWORD;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_WRAPU = 5;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_WRAPV = 6;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZENABLE = 7;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FILLMODE = 8;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SHADEMODE = 9;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZWRITEENABLE = 14;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHATESTENABLE = 15;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SRCBLEND = 19;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_DESTBLEND = 20;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_CULLMODE = 22;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZFUNC = 23;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAREF = 24;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAFUNC = 25;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_DITHERENABLE = 26;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHABLENDENABLE = 27;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGENABLE = 28;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZVISIBLE = 30;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGCOLOR = 34;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_COLORKEYENABLE = 41;
inline constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREFACTOR = 60;

inline constexpr DWORD D3DFILL_POINT = 1;
inline constexpr DWORD D3DFILL_WIREFRAME = 2;
inline constexpr DWORD D3DFILL_SOLID = 3;

inline constexpr DWORD D3DSHADE_FLAT = 1;
inline constexpr DWORD D3DSHADE_GOURAUD = 2;

inline constexpr DWORD D3DBLEND_ZERO = 1;
inline constexpr DWORD D3DBLEND_ONE = 2;
inline constexpr DWORD D3DBLEND_SRCCOLOR = 3;
inline constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
inline constexpr DWORD D3DBLEND_SRCALPHA = 5;
inline constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
inline constexpr DWORD D3DBLEND_DESTALPHA = 7;
inline constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
inline constexpr DWORD D3DBLEND_DESTCOLOR = 9;
inline constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;

inline constexpr DWORD D3DCMP_NEVER = 1;
inline constexpr DWORD D3DCMP_LESS = 2;
inline constexpr DWORD D3DCMP_EQUAL = 3;
inline constexpr DWORD D3DCMP_LESSEQUAL = 4;
inline constexpr DWORD D3DCMP_GREATER = 5;
inline constexpr DWORD D3DCMP_NOTEQUAL = 6;
inline constexpr DWORD D3DCMP_GREATEREQUAL = 7;
inline constexpr DWORD D3DCMP_ALWAYS = 8;

inline constexpr DWORD D3DCULL_NONE = 1;
inline constexpr DWORD D3DCULL_CW = 2;
inline constexpr DWORD D3DCULL_CCW = 3;

// ---- texture stage states and their values ---------------------------------------------------------
using D3DTEXTURESTAGESTATETYPE = DWORD;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG1 = 5;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG2 = 6;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXCOORDINDEX = 11;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESS = 12;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MAGFILTER = 16;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MINFILTER = 17;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MIPFILTER = 18;

// Operations (D3DTOP_).
inline constexpr DWORD D3DTOP_DISABLE = 1;
inline constexpr DWORD D3DTOP_SELECTARG1 = 2;
inline constexpr DWORD D3DTOP_SELECTARG2 = 3;
inline constexpr DWORD D3DTOP_MODULATE = 4;
inline constexpr DWORD D3DTOP_MODULATE2X = 5;
inline constexpr DWORD D3DTOP_MODULATE4X = 6;
inline constexpr DWORD D3DTOP_ADD = 7;

// Arguments (D3DTA_): a source, optionally complemented or with its alpha replicated.
inline constexpr DWORD D3DTA_DIFFUSE = 0x0;
inline constexpr DWORD D3DTA_CURRENT = 0x1;
inline constexpr DWORD D3DTA_TEXTURE = 0x2;
inline constexpr DWORD D3DTA_TFACTOR = 0x3;
inline constexpr DWORD D3DTA_SPECULAR = 0x4;
inline constexpr DWORD D3DTA_COMPLEMENT = 0x10;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

inline constexpr DWORD D3DTADDRESS_WRAP = 1;
inline constexpr DWORD D3DTADDRESS_MIRROR = 2;
inline constexpr DWORD D3DTADDRESS_CLAMP = 3;

// Filters: magnification (D3DTFG_), minification (D3DTFN_), mip (D3DTFP_).
inline constexpr DWORD D3DTFG_POINT = 1;
inline constexpr DWORD D3DTFG_LINEAR = 2;
inline constexpr DWORD D3DTFG_ANISOTROPIC = 5;
inline constexpr DWORD D3DTFN_POINT = 1;
inline constexpr DWORD D3DTFN_LINEAR = 2;
inline constexpr DWORD D3DTFN_ANISOTROPIC = 3;
inline constexpr DWORD D3DTFP_NONE = 1;
inline constexpr DWORD D3DTFP_POINT = 2;
inline constexpr DWORD D3DTFP_LINEAR = 3;

// ---- interfaces ----------------------------------------------------------------------------------------
// A texture: the texture face of a surface made with DDSCAPS_TEXTURE.
class IDirect3DTexture2 : public IUnknown {
public:
    // Copies the source texture's pixels (and its mip levels, palette and
    // colour key) into this one; both must have the same size and format.
    virtual HRESULT Load(IDirect3DTexture2* source) = 0;

protected:
    ~IDirect3DTexture2() = default;
};

class IDirect3DViewport3 : public IUnknown {
public:
    // dwSize must be sizeof(D3DVIEWPORT2) (44).
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    // Clears `count` rectangles of the device's render target (D3DCLEAR_TARGET)
    // and depth buffer (D3DCLEAR_ZBUFFER, to `z`, 0..1). Needs the viewport
    // added to a device and its data set.
    virtual HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z,
                           DWORD stencil) = 0;

protected:
    ~IDirect3DViewport3() = default;
};

using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, LPVOID context);

class IDirect3DDevice3 : public IUnknown {
public:
    // Reports each texture format of the device until the callback answers D3DENUMRET_CANCEL.
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT DeleteViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    // Stages 0..7; null takes the stage's texture away.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    // `count` vertices of the format (D3DFVF_TLVERTEX, or the same with
    // D3DFVF_TEX2 for two coordinate pairs) at `vertices`.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD count,
                                  DWORD flags) = 0;

protected:
    ~IDirect3DDevice3() = default;
};

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                             D3DDEVICEDESC* emulation, LPVOID context);

class IDirect3D3 : public IUnknown {
public:
    // Reports each device of the driver until the callback answers D3DENUMRET_CANCEL.
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport3** viewport, IUnknown* outer) = 0;
    // The depth-buffer formats of the device with that GUID.
    virtual HRESULT EnumZBufferFormats(REFIID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    // A device of that GUID drawing into the render target, a surface of this
    // driver made with DDSCAPS_3DDEVICE.
    virtual HRESULT CreateDevice(REFIID device, IDirectDrawSurface4* target, IDirect3DDevice3** made,
                                 IUnknown* outer) = 0;

protected:
    ~IDirect3D3() = default;
};

using LPDIRECT3D3 = IDirect3D3*;
using LPDIRECT3DDEVICE3 = IDirect3DDevice3*;
using LPDIRECT3DVIEWPORT3 = IDirect3DViewport3*;
using LPDIRECT3DTEXTURE2 = IDirect3DTexture2*;

}  // namespace win
