// OpenGL on windows: not available yet; every call fails.
#include "platform/win/wgl.h"

namespace win {

int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR*) { return 0; }
int DescribePixelFormat(HDC, int, UINT, PIXELFORMATDESCRIPTOR*) { return 0; }
int GetPixelFormat(HDC) { return 0; }
BOOL SetPixelFormat(HDC, int, const PIXELFORMATDESCRIPTOR*) { return FALSE; }
BOOL SwapBuffers(HDC) { return FALSE; }

int wglChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted) { return ChoosePixelFormat(dc, wanted); }
BOOL wglCopyContext(HGLRC, HGLRC, UINT) { return FALSE; }
HGLRC wglCreateContext(HDC) { return nullptr; }
HGLRC wglCreateLayerContext(HDC, int) { return nullptr; }
BOOL wglDeleteContext(HGLRC) { return FALSE; }
BOOL wglDescribeLayerPlane(HDC, int, int, UINT, LAYERPLANEDESCRIPTOR*) { return FALSE; }
int wglDescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* out) {
    return DescribePixelFormat(dc, format, bytes, out);
}
HGLRC wglGetCurrentContext() { return nullptr; }
HDC wglGetCurrentDC() { return nullptr; }
PROC wglGetDefaultProcAddress(LPCSTR) { return nullptr; }
int wglGetLayerPaletteEntries(HDC, int, int, int, COLORREF*) { return 0; }
int wglGetPixelFormat(HDC dc) { return GetPixelFormat(dc); }
PROC wglGetProcAddress(LPCSTR) { return nullptr; }
BOOL wglMakeCurrent(HDC, HGLRC) { return FALSE; }
BOOL wglRealizeLayerPalette(HDC, int, BOOL) { return FALSE; }
int wglSetLayerPaletteEntries(HDC, int, int, int, const COLORREF*) { return 0; }
BOOL wglSetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    return SetPixelFormat(dc, format, descriptor);
}
BOOL wglShareLists(HGLRC, HGLRC) { return FALSE; }
BOOL wglSwapBuffers(HDC dc) { return SwapBuffers(dc); }
BOOL wglSwapLayerBuffers(HDC, UINT) { return FALSE; }
BOOL wglUseFontBitmapsA(HDC, DWORD, DWORD, DWORD) { return FALSE; }
BOOL wglUseFontBitmapsW(HDC, DWORD, DWORD, DWORD) { return FALSE; }
BOOL wglUseFontOutlinesA(HDC, DWORD, DWORD, DWORD, FLOAT, FLOAT, int, GLYPHMETRICSFLOAT*) { return FALSE; }
BOOL wglUseFontOutlinesW(HDC, DWORD, DWORD, DWORD, FLOAT, FLOAT, int, GLYPHMETRICSFLOAT*) { return FALSE; }

}  // namespace win
