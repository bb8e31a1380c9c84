// The OpenGL surface: a GFXSurface (kind 7) that draws through OpenGL into a
// window. It owns the rendering context, the window's pixel format, an
// optional full-screen display mode, the current polygon's vertex arrays and
// the texture state (ogltexture.h). Its raster table is kOpenGLRasterTable.
// Also the back end's window class ("OpenGL") and the renderer probe.
#pragma once

#include <memory>

#include "gfx/opengl/ogltexture.h"
#include "gfx/surface.h"
#include "platform/win/wgl.h"

namespace OpenGL {

// The OpenGL raster table (every surface of this back end points at it).
extern GFXRasterTable kOpenGLRasterTable;

class Surface : public GFXSurface {
public:
    static constexpr i32 kMaxVertices = 100;  // a longer polygon is cut at 100 vertices

    // A surface drawing into the window at the size (pixels), switching the
    // display to exactly that size when fullScreen. Null on failure (no such
    // display mode, a refused mode switch, no device context, no acceptable
    // pixel format, SetPixelFormat or wglMakeCurrent not 1, no context);
    // the window is then as it was. The caller owns the surface.
    static Surface* Create(win::HWND window, i32 width, i32 height, bool fullScreen);
    // Whether OpenGL loads (LoadOpenGL).
    static bool IsAvailable();
    // When gDisplayModeChanged is set: back to the desktop mode, flag cleared.
    static void RestoreDisplayMode();
    // The live surface (at most one), or null.
    static Surface* Current();
    // The colour depth of the last pixel format chosen (0 before any).
    static u8 LastColourBits();

    ~Surface() override;

    // GFXSurface slots.
    bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) override;
    void RefreshPalette() override;
    void Lock(u32 selector) override;
    void Unlock() override;
    void Flip() override;
    // Flips showing only the area when the library offers GL_WIN_swap_hint,
    // else the whole frame.
    void FlipWithOption(const GFXRect* area) override;
    void Update() override;
    // OpenGL cannot copy another surface's pixels: nothing.
    void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) override;
    u32 GetAccelerationLevel() override;
    // The front buffer into a 24-bit bitmap at least the surface's size
    // (rows turned upside down, red and blue exchanged); any other bitmap is
    // left alone.
    void CaptureToBitmap(GFXBitmap* bitmap) override;
    void SetTint(const GFXColorF* colour, f32 amount) override;

    // "flushCache" drops every resident texture; "bilinear" toggles the
    // bilinear flag; anything else (or no word) does nothing.
    void Command(i32 argc, const char* const* argv);

    // ---- operations of this back end only -----------------------------------
    // Draws and empties the haze queue.
    void FlushTranslucentPolys();
    // Draws the first two collected vertices as one line in the palette
    // colour, hazed in haze mode 32; empties the vertex list.
    void FlushLineBatch(u32 colour);
    // Registers a texture cut from a bitmap (coordinates clamp), with a light
    // map placed by the rectangle (x0, y0, x1, y1 in light-map texels) and the
    // orientation (0..7); a given light-map tag replaces the record's own.
    void RegisterSubTexture(u32 key0, u32 key1, u32 ignored1, LightMapRecord* lightMap, GFXBitmap* bitmap,
                            u32 ignored2, i32* lightMapTag, const GFXRect* lightMapRect, u32 orientation);
    // The same for a texture the fill routine produces (fillSize square).
    void RegisterCallbackTexture(TerrainTileFill fill, u32 key0, u32 key1, i32 fillSize, LightMapRecord* lightMap,
                                 i32* lightMapTag, const GFXRect* lightMapRect);
    // The current record takes the light map (and the tag, when given).
    void ReplaceTextureBits(LightMapRecord* lightMap, i32* lightMapTag);
    // Palettes for bitmaps whose palette index is -1000..-969 (other ids are
    // ignored; the stamp reads 0 for them).
    void RegisterPalette(i32 id, u32 type, const GFXPaletteEntry* entries, u32 stamp);
    u32 GetPaletteStamp(i32 id) const;
    u32 SetPaletteStamp(i32 id, u32 stamp);

    // Fields, in order.
    win::HWND window = nullptr;
    win::HDC deviceContext = nullptr;
    win::HGLRC renderContext = nullptr;
    bool contextCurrent = false;
    i32 savedPixelFormat = -1;
    win::PIXELFORMATDESCRIPTOR savedPixelFormatDescriptor{};
    win::RECT savedWindowRect{};
    bool fullScreen = false;  // this surface changed the window for full screen
    std::unique_ptr<char[]> vendor, renderer, version, extensions;
    void (*addSwapHintRect)(GLint x, GLint y, GLsizei width, GLsizei height) = nullptr;  // GL_WIN_swap_hint
    f32 depthScale = 0.1f;
    f32 flatScale = 10000.0f;
    GFXColorF constantColour{0, 0, 0};
    GFXColorF hazeColour{0, 0, 0};
    GFXColorF lightColour{1, 1, 1};
    f32 hazeValue = 0.0f;
    f32 constantAlpha = 1.0f;
    i32 textureMode = 0;
    i32 shadeMode = 1;
    i32 hazeMode = 8;
    i32 alphaMode = 0;
    i32 vertexCount = 0;
    f32 tint[4] = {0, 0, 0, 0};  // alpha, red, green, blue
    f32 positions[kMaxVertices][4] = {};
    f32 textureCoords[kMaxVertices][4] = {};
    f32 hazeValues[kMaxVertices] = {};
    f32 colours[kMaxVertices][4] = {};
    bool perVertexColour = false;
    bool bilinear = false;
    std::unique_ptr<GLState> glState;
    std::unique_ptr<TextureTable> textureTable;

private:
    Surface();
    bool SwitchToFullScreen(i32 width, i32 height);
    bool Open(win::HWND window, i32 width, i32 height);
};

// The renderer string of a throw-away "wglinfo" window's context, or null
// (no window, no context, no string). The text lasts until the next call.
const char* ProbeRenderer();
// A window of the "OpenGL" class (registered on first use) with a pixel format
// of the type and 16 colour bits; null when the class, the window or the
// pixel format cannot be had.
win::HWND CreateOpenGLWindow(const char* title, int x, int y, int width, int height, win::BYTE pixelType,
                             win::DWORD extraFlags);
// The window procedure of the "OpenGL" class.
win::LRESULT OpenGLWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace OpenGL
