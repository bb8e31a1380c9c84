// The fixture of the tests that run the OpenGL back end on the host's real
// OpenGL (Mesa llvmpipe when headless): the real "opengl32.dll", a visible
// pop-up window of exactly the surface's size, surfaces on it, pictures
// captured from the front buffer, and a way to draw polygons through a raster
// table that both back ends share.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "gfx/devicemanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglbackend.h"
#include "gfx/opengl/oglentry.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/parity.h"
#include "gfx/rastertable.h"
#include "gfx/software/swdevice_fixture.h"
#include "platform/host/host.h"
#include "platform/win/user.h"
#include "platform/win/wgl_layer.h"
#include "support/headless.h"

namespace glreal {

using parity::BeginFrame;
using parity::ColourOf;
using parity::Distance;
using parity::Picture;
using parity::RGB;
using parity::Through;

// The surface's front buffer as CaptureToBitmap hands it over (a 24-bit
// bitmap whose bytes run blue, green, red).
inline Picture Capture(GFXSurface* surface) {
    GFXBitmap* bitmap = GFXBitmap::Create(surface->width, surface->height, 24);
    Picture p{surface->width, surface->height, {}};
    surface->CaptureToBitmap(bitmap);
    for (i32 y = 0; y < p.height; ++y) {
        const u8* row = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride;
        for (i32 x = 0; x < p.width; ++x) p.pixels.push_back(RGB{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    }
    GFXBitmap::Destroy(bitmap);
    return p;
}

// The software fixture's start state (its shaded palette, raster table and
// texture cache), plus the real OpenGL: modules registered afresh, the entry
// table loaded again, the real back end and pixel-format calls installed.
// Skips when the host makes no OpenGL contexts.
class RealGLTest : public swdev::SoftTest {
protected:
    void SetUp() override {
        swdev::SoftTest::SetUp();
        ResetHeadlessHost(0);
        win::host::Headless().ResetDisplay();
        RestoreRealOpenGL();
        if (!win::host::Current().HasGl()) GTEST_SKIP() << "the host makes no OpenGL contexts here";
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "RealGLTest";
        win::RegisterClassA(&wc);
    }
    void TearDown() override {
        surface.reset();
        SetOpenGLOffered(0);
        while (GFXDeviceManager::ReferenceCount() > 0) GFXDeviceManager::Release();
        RestoreRealOpenGL();
        gDisplayModeChanged = 0;
        swdev::SoftTest::TearDown();
    }

    static void RestoreRealOpenGL(bool sgis = true) {
        win::layer::SetOpenGlLibraries(win::layer::kDefaultGlLibrary, win::layer::kDefaultGluLibrary);
        win::layer::SetSgisMultitexture(sgis);
        win::layer::RegisterOpenGlModules();
        OpenGL::ResetOpenGLForTesting();
        OpenGL::SetPixelFormatCalls(nullptr);
        OpenGL::SetServices(&OpenGL::RealServices());
    }

    // A visible pop-up window whose client area is w x h.
    static win::HWND Window(i32 w, i32 h) {
        return win::CreateWindowExA(0, "RealGLTest", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, w, h, nullptr,
                                    nullptr, nullptr, nullptr);
    }

    // A windowed surface of w x h on a new window, with the shared palette;
    // null (with a failure) when it cannot be made.
    OpenGL::Surface* Open(i32 w, i32 h) {
        surface.reset();
        const win::HWND window = Window(w, h);
        EXPECT_NE(window, nullptr);
        surface.reset(OpenGL::Surface::Create(window, w, h, false));
        EXPECT_NE(surface, nullptr);
        if (surface != nullptr) surface->SetPalette(palette(), 0, 256, true);
        return surface.get();
    }

    std::unique_ptr<OpenGL::Surface> surface;
};

// A flat polygon of the palette colour.
inline void Flat(GFXSurface* s, u8 colour, std::initializer_list<swdev::V> vs) {
    s->rasterTable->SetTextureMode(s, 0);
    s->rasterTable->SetColourIndex(s, colour, 0);
    swdev::Polygon(s, vs);
}

// A polygon textured with the bitmap, unlit.
inline void Textured(GFXSurface* s, GFXBitmap* texture, std::initializer_list<swdev::V> vs) {
    s->rasterTable->SetTextureMode(s, 1);
    s->rasterTable->SetTexture(s, texture);
    swdev::Polygon(s, vs, true);
}

}  // namespace glreal
