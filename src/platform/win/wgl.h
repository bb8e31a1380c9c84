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

inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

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

// The formats a window's device context (GetDC, GetWindowDC) offers are
// numbered from 1; there are none when the host cannot make OpenGL contexts.
// They are: 1 double-buffered 32-bit RGBA (8 bits a channel) with 24 depth and
// 8 stencil bits, 2 double-buffered 16-bit RGB (5-6-5) with 16 depth bits,
// 3 and 4 the same single-buffered; all draw to a window with OpenGL, none to
// a bitmap or with GDI. (Whatever the format says, the host keeps 8 bits a
// channel.)
//
// ChoosePixelFormat: RGBA only, and every one of PFD_DRAW_TO_WINDOW,
// PFD_DRAW_TO_BITMAP, PFD_SUPPORT_GDI and PFD_SUPPORT_OPENGL asked must be
// there, else 0. Among those it prefers the asked buffering (PFD_DOUBLEBUFFER
// or not), then colour bits at least as many and nearest those asked, then
// depth bits the same way; so a request no format meets gives the nearest,
// which the caller's own check may refuse. 0 also for a null request or a DC
// that is no window's (ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE).
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted);
// The number of formats; with `out`, format `format` described into it
// (the first `bytes` bytes of it). 0 for an unknown format or DC.
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* out);
// The window's format, 0 while none is set.
int GetPixelFormat(HDC dc);
// Sets the window's format. A window takes one format for its life, as on the
// original: the same format again succeeds, another fails with
// ERROR_INVALID_PIXEL_FORMAT. Format 0 (what GetPixelFormat reports before
// any is set, which a caller saves and hands back when it is done) succeeds
// and changes nothing. TRUE on success.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// Presents the back buffer of the context current on this thread, when it is
// the device context's window's: FALSE otherwise. The back buffer is first
// copied to a front buffer the layer keeps, which glReadBuffer(GL_FRONT)
// through "opengl32.dll" reads (a window's real front buffer reads black
// where it is covered or not yet shown). Then, with a display, the host
// swaps (SDL_GL_SwapWindow); without one the picture goes into the window's
// client area and, for a visible window, to the host
// (win::layer::PresentToHost).
BOOL SwapBuffers(HDC dc);

// ---- wgl ---------------------------------------------------------------------
// A context (wglCreateContext) draws into a surface of the window's client
// size at creation, made by the host (platform/host/host.h): without a
// display an off-screen one, on SDL a window of its own (hidden while the
// window is). The window's pixel format must be set first. wglMakeCurrent
// takes a device context of that same window (a null context releases the
// current one; on failure, as on the original, none is current after); a
// context current on another thread cannot be made current or deleted
// (ERROR_BUSY). wglGetProcAddress answers only with a context
// current: the driver's functions, and glSelectTextureSGIS,
// glMultiTexCoord2fvSGIS and glMultiTexCoord4fvSGIS while the SGIS stand-in
// is on (platform/win/wgl_layer.h). wglShareLists, wglCopyContext, layer
// planes and fonts are not supported: they fail (ERROR_NOT_SUPPORTED), and
// wglSwapLayerBuffers swaps the main plane only.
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
