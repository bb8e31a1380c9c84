// The fixture of the OpenGL back-end tests: the headless host, the recording
// proxy, a window of a test class and (on request) a surface on it with a
// small palette.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "gfx/devicemanager.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglbackend.h"
#include "gfx/opengl/oglentry.h"
#include "gfx/opengl/oglsurface.h"
#include "gl_proxy.h"
#include "support/headless.h"

namespace gltest {

class GLFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(0);
        win::host::Headless().ResetDisplay();
        InstallProxy();
        OpenGL::SetServices(&OpenGL::RealServices());
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "GLTest";
        win::RegisterClassA(&wc);
        window = win::CreateWindowExA(0, "GLTest", "", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 10, 20, 300,
                                      200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Entry 1 red, 2 green, 3 blue; entry 4 has fourth byte 128.
        palette.sets[0].colors[1] = GFXPaletteEntry{255, 0, 0, 0};
        palette.sets[0].colors[2] = GFXPaletteEntry{0, 255, 0, 0};
        palette.sets[0].colors[3] = GFXPaletteEntry{0, 0, 255, 0};
        palette.sets[0].colors[4] = GFXPaletteEntry{40, 80, 120, 128};
    }
    void TearDown() override {
        surface.reset();
        RemoveProxy();
        win::host::Headless().ResetDisplay();
        gDisplayModeChanged = 0;
    }

    // A windowed surface of 64 x 32 with the palette; the calls so far are
    // cleared.
    OpenGL::Surface* Make(i32 w = 64, i32 h = 32) {
        surface.reset(OpenGL::Surface::Create(window, w, h, false));
        if (surface != nullptr) surface->SetPalette(&palette, 0, 256, true);
        ClearCalls();
        return surface.get();
    }
    GFXRasterTable& T() { return *surface->rasterTable; }

    win::HWND window = nullptr;
    GFXPalette palette;
    std::unique_ptr<OpenGL::Surface> surface;
};

}  // namespace gltest
