// OpenGL on windows: pixel formats of a window's device context (GDI) and the
// wgl calls that make, bind and present OpenGL contexts. The contexts are the
// host's (platform/host/host.h GlContext): EGL on Mesa without a display, SDL2's
// in a window. The modules "opengl32.dll" (the OpenGL 1.1 functions and these
// wgl calls) and "glu32.dll" are loadable by name (LoadLibraryA).
#pragma once

#include "platform/win/gdi.h"
#include "platform/win/modules.h"
#include "platform/win/types.h"

namespace win {

struct HGLRC__;
using HGLRC = HGLRC__*;
using PROC = FARPROC;
using FLOAT = float;

// ---- pixel formats ------------------------------------------------------------
inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr DWORD PFD_STEREO = 0x00000002;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
inline constexpr DWORD PFD_NEED_PALETTE = 0x00000080;
inline constexpr DWORD PFD_GENERIC_ACCELERATED = 0x00001000;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

// 40 bytes, as on the original platform.
struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

// The texture units of the SGIS multitexture extension, which "opengl32.dll"
// offers over ARB multitexture when the driver has that: unit n is
// GL_TEXTURE0_SGIS + n for glSelectTextureSGIS and glMultiTexCoord*SGIS.
inline constexpr UINT GL_TEXTURE0_SGIS = 0x835E;

struct LAYERPLANEDESCRIPTOR;
struct GLYPHMETRICSFLOAT;

// The formats a window's device context offers are numbered from 1. 0 when
// none matches (or the device context is not a window's).
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted);
// Describes format n (bytes: the size of *out); the number of formats, 0 on
// failure.
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* out);
// The window's format, 0 while none is set.
int GetPixelFormat(HDC dc);
// Sets the window's format (once per window, as on the original: a second,
// different format fails). TRUE on success.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// Presents the back buffer of the context current on the device context's
// window.
BOOL SwapBuffers(HDC dc);

// ---- wgl ---------------------------------------------------------------------
int wglChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted);
BOOL wglCopyContext(HGLRC from, HGLRC to, UINT mask);
HGLRC wglCreateContext(HDC dc);
HGLRC wglCreateLayerContext(HDC dc, int layer);
BOOL wglDeleteContext(HGLRC context);
BOOL wglDescribeLayerPlane(HDC dc, int format, int layer, UINT bytes, LAYERPLANEDESCRIPTOR* out);
int wglDescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* out);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
PROC wglGetDefaultProcAddress(LPCSTR name);
int wglGetLayerPaletteEntries(HDC dc, int layer, int first, int count, COLORREF* entries);
int wglGetPixelFormat(HDC dc);
PROC wglGetProcAddress(LPCSTR name);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglRealizeLayerPalette(HDC dc, int layer, BOOL realize);
int wglSetLayerPaletteEntries(HDC dc, int layer, int first, int count, const COLORREF* entries);
BOOL wglSetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL wglShareLists(HGLRC first, HGLRC second);
BOOL wglSwapBuffers(HDC dc);
BOOL wglSwapLayerBuffers(HDC dc, UINT planes);
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase);
BOOL wglUseFontBitmapsW(HDC dc, DWORD first, DWORD count, DWORD listBase);
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics);
BOOL wglUseFontOutlinesW(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics);

}  // namespace win
