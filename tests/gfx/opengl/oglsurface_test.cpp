// The OpenGL surface over the recording proxy: creation in order and each
// way it fails (leaving the window as it was), full screen, the tint at flip,
// capture, commands and the registered palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "gfx/gfxbitmap.h"
#include "gfx/opengl/ogldevice.h"
#include "gl_fixture.h"
#include "platform/host/host_headless.h"

namespace gltest {
namespace {

using SurfaceTest = GLFixture;
using OpenGL::Surface;

// Follows a surface from creation to destruction. The recorded calls fix the order: a pixel format
// has to be set before the context is made, and the context has to be current before OpenGL can be
// asked anything.
TEST_F(SurfaceTest, CreateSetsUpFormatContextAndStartState) {
    // A format other than the one that will be chosen, so that its return when the surface is
    // destroyed can be told apart.
    gProxy.currentFormat = 3;  // the window had a format before
    ClearCalls();
    surface.reset(Surface::Create(window, 64, 32, false));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(InOrder({"GetPixelFormat", Call("DescribePixelFormat", 3, 40),
                         Call("ChoosePixelFormat", 0x25, win::PFD_TYPE_RGBA, 24, 16), Call("DescribePixelFormat", 1, 40),
                         Call("SetPixelFormat", 1), "wglCreateContext", "wglMakeCurrent",
                         Call("glGetString", GL_VENDOR), Call("glGetString", GL_RENDERER),
                         Call("glGetString", GL_VERSION), Call("glGetString", GL_EXTENSIONS),
                         Call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1), Call("glClearColor", 0, 0, 0, 0),
                         Call("glClear", GL_COLOR_BUFFER_BIT)}));
    // 24 pool textures, 8 to 256 texels square.
    EXPECT_EQ(CountPrefix("glGenTextures"), 24);
    // The pool has six square sizes, 8, 16, 32, 64, 128 and 256, with four textures of each, which
    // makes the 24 names counted above.
    EXPECT_EQ(Count(Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGB5_A1, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE)), 4);
    EXPECT_EQ(surface->kind, GFXSurface::kKindOpenGL);
    EXPECT_EQ(Surface::Current(), surface.get());
    EXPECT_STREQ(surface->renderer.get(), "Proxy Renderer");
    EXPECT_EQ(surface->GetAccelerationLevel(), 1u);
    EXPECT_EQ(surface->width, 64);
    EXPECT_TRUE(surface->glState->edgeClamp);
    EXPECT_FALSE(surface->glState->packedPixels);

    ClearCalls();
    surface.reset();
    // The context is released before it is deleted, and only then does the window get its former
    // format 3 back.
    EXPECT_TRUE(InOrder({"wglMakeCurrent none", "wglDeleteContext", Call("SetPixelFormat", 3)}));
    EXPECT_EQ(Surface::Current(), nullptr);
}

// Each row spoils one answer of the proxy and leaves the rest good. The two rows with result 2
// show that only exactly 1 counts as success, not just any value other than zero.
TEST_F(SurfaceTest, EachRefusalFailsCreateAndLeavesNoSurface) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas capture nothing and change only
        // the global proxy.
        void (*arrange)();
    };
    const Case cases[] = {
        {"no format", [] { gProxy.chooseResult = 0; }},
        {"single-buffered", [] { gProxy.described.dwFlags &= ~win::PFD_DOUBLEBUFFER; }},
        {"colour index", [] { gProxy.described.iPixelType = win::PFD_TYPE_COLORINDEX; }},
        {"8 colour bits", [] { gProxy.described.cColorBits = 8; }},
        {"8 depth bits", [] { gProxy.described.cDepthBits = 8; }},
        {"SetPixelFormat 0", [] { gProxy.setResult = 0; }},
        {"SetPixelFormat 2", [] { gProxy.setResult = 2; }},
        {"no context", [] { gProxy.contextResult = false; }},
        {"wglMakeCurrent 2", [] { gProxy.makeCurrentResult = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its answer spoiled, so all of them are put right before the next
        // is arranged. Otherwise a later row could fail for an earlier row's reason.
        gProxy.chooseResult = 1;
        gProxy.described = GoodFormat();
        gProxy.setResult = 1;
        gProxy.contextResult = true;
        gProxy.makeCurrentResult = 1;
        c.arrange();
        ClearCalls();
        EXPECT_EQ(Surface::Create(window, 64, 32, false), nullptr);
        EXPECT_EQ(Surface::Current(), nullptr);
        // Creation must give up before it generates the texture pool.
        EXPECT_EQ(CountPrefix("glGenTextures"), 0);
    }
}

// Adds a list of display modes and a snapshot of the window, taken before a full-screen surface
// touches it. ExpectWindowAsItWas compares against the snapshot after a surface has gone or was
// refused.
class FullScreenTest : public GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        win::host::Headless().SetDisplayModes({{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}});
        // A full-screen surface asks for the colour bits of the last surface
        // made, whichever test made it: first a windowed one of the proxy's
        // 16 bits, which the modes offer.
        ASSERT_NE(Make(), nullptr);
        surface.reset();
        ASSERT_EQ(Surface::LastColourBits(), 16);
        ClearCalls();
        // Taken after the windowed surface is destroyed, so that the snapshot shows the window as
        // the full-screen attempt finds it.
        win::GetWindowRect(window, &rect);
        style = win::GetWindowLongA(window, win::GWL_STYLE);
    }
    void ExpectWindowAsItWas() {
        win::RECT now{};
        win::GetWindowRect(window, &now);
        EXPECT_EQ(now.left, rect.left);
        EXPECT_EQ(now.top, rect.top);
        EXPECT_EQ(now.right, rect.right);
        EXPECT_EQ(now.bottom, rect.bottom);
        EXPECT_EQ(win::GetWindowLongA(window, win::GWL_STYLE), style);
        EXPECT_EQ(win::GetWindowLongA(window, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
        // 640 is the width before any switch. Together with the zero flag below it shows that the
        // display mode itself was put back, not just the window.
        EXPECT_EQ(win::host::Headless().CurrentDisplayMode().width, 640);
        EXPECT_EQ(gDisplayModeChanged, 0);
    }
    win::RECT rect{};
    win::LONG_PTR style = 0;
};

// While the surface lives the window has no caption, is topmost and the display is 800 wide.
// Destroying the surface alone has to undo all three.
TEST_F(FullScreenTest, SwitchesToTheExactModeAndPutsEverythingBack) {
    surface.reset(Surface::Create(window, 800, 600, true));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(win::host::Headless().CurrentDisplayMode().width, 800);
    EXPECT_EQ(gDisplayModeChanged, 1);
    EXPECT_EQ(win::GetWindowLongA(window, win::GWL_STYLE) & win::WS_CAPTION, 0);
    EXPECT_NE(win::GetWindowLongA(window, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
    // The mode was picked by the remembered 16 bits, and the new surface must leave that number at
    // 16.
    EXPECT_EQ(Surface::LastColourBits(), 16);
    surface.reset();
    ExpectWindowAsItWas();
}

// A child window taking the screen stays below its siblings that were over
// it (the game's menu bar and pop-ups), on the way in and on the way out.
TEST_F(FullScreenTest, AChildWindowKeepsItsPlaceAmongItsSiblings) {
    using namespace win;
    HWND view = CreateWindowExA(0, "GLTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, window, nullptr, nullptr,
                                nullptr);
    HWND bar = CreateWindowExA(0, "GLTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 20, window, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(bar, nullptr);
    // GW_CHILD gives the topmost child, so the bar must be on top before the surface takes over
    // the view below it. The assertion that follows makes sure the test starts from that order.
    BringWindowToTop(bar);
    ASSERT_EQ(GetWindow(window, GW_CHILD), bar);
    surface.reset(Surface::Create(view, 800, 600, true));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(GetWindow(window, GW_CHILD), bar) << "taking the screen";
    EXPECT_EQ(GetWindow(bar, GW_HWNDNEXT), view);
    // Restoring the view moves and restyles it a second time, which could lift it over the bar
    // just as taking the screen could.
    surface.reset();
    EXPECT_EQ(GetWindow(window, GW_CHILD), bar) << "giving it back";
    // The children go only after the surface that was using the view has been destroyed.
    DestroyWindow(bar);
    DestroyWindow(view);
}

TEST_F(FullScreenTest, NoExactModeLeavesTheWindowUntouched) {
    // 601 lines are one more than the 800 x 600 mode has. A near match must not be taken, and the
    // refusal has to come before any pixel format is chosen.
    EXPECT_EQ(Surface::Create(window, 800, 601, true), nullptr);
    ExpectWindowAsItWas();
    EXPECT_EQ(CountPrefix("ChoosePixelFormat"), 0);
}

TEST_F(FullScreenTest, RefusedModeSwitchFailsAndRestoresTheWindow) {
    // A windowed surface remembers 24 colour bits, which no mode offers.
    gProxy.described.cColorBits = 24;
    ASSERT_NE(Make(), nullptr);
    surface.reset();
    EXPECT_EQ(Surface::LastColourBits(), 24);
    // 800 x 600 is in the list, but only with 16 bits. The size alone therefore does not help, and
    // creation fails because of the remembered 24.
    EXPECT_EQ(Surface::Create(window, 800, 600, true), nullptr);
    ExpectWindowAsItWas();
}

// A tint is used up by the flip that draws it: of the three flips only the second draws a quad,
// though each one swaps.
TEST_F(SurfaceTest, TintIsDrawnAtOneFlipOnly) {
    Make();
    const GFXColorF red{1.0f, 0.0f, 0.0f};
    surface->SetTint(&red, 0.0f);
    surface->Flip();
    EXPECT_EQ(CountPrefix("glBegin"), 0) << "alpha 0 draws nothing";
    surface->SetTint(&red, 0.25f);
    surface->Flip();
    surface->Flip();
    EXPECT_EQ(Count(Call("glColor4f", 1, 0, 0, 0.25)), 1);
    EXPECT_EQ(Count(Call("glBegin", GL_TRIANGLE_FAN)), 1);
    // The quad covers the whole 64 x 32 surface and has to be drawn before glFinish and the swap
    // to be part of the frame shown.
    EXPECT_TRUE(InOrder({Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), Call("glVertex2f", 0, 0),
                         Call("glVertex2f", 64, 0), Call("glVertex2f", 64, 32), Call("glVertex2f", 0, 32), "glEnd",
                         "glFinish", "SwapBuffers"}));
    EXPECT_EQ(gProxy.swaps, 3);
}

// OpenGL returns rows from the bottom up with red first, while the bitmap is stored from the top
// with blue first. For y 0 and x 1 the source is row 2, so the first byte must be 2 x 16 + 3 + 2 =
// 37.
TEST_F(SurfaceTest, CaptureCopiesWholeRowsUpsideDownWithRedAndBlueExchanged) {
    Make(5, 3);
    // Rows of 15 bytes padded to 16; byte = row * 16 + offset.
    gProxy.frontBuffer.resize(16 * 3);
    for (size_t i = 0; i < gProxy.frontBuffer.size(); ++i) gProxy.frontBuffer[i] = static_cast<u8>(i);
    // One column wider than the surface, so that a copy running past the fifth pixel would show.
    GFXBitmap* bitmap = GFXBitmap::Create(6, 3, 24);
    ASSERT_NE(bitmap, nullptr);
    // The proxy's bytes go only up to 47, so a 0xEE found later can only be one that was never
    // written.
    std::memset(bitmap->pixels, 0xEE, static_cast<size_t>(bitmap->stride) * 3);
    surface->CaptureToBitmap(bitmap);
    EXPECT_TRUE(InOrder({Call("glReadBuffer", GL_FRONT), Call("glReadPixels", 0, 0, 5, 3, GL_RGB, GL_UNSIGNED_BYTE)}));
    for (int y = 0; y < 3; ++y) {
        const u8* row = bitmap->pixels + y * bitmap->stride;
        const int glRow = 2 - y;
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(row[x * 3], glRow * 16 + x * 3 + 2) << x << "," << y;
            EXPECT_EQ(row[x * 3 + 1], glRow * 16 + x * 3 + 1);
            EXPECT_EQ(row[x * 3 + 2], glRow * 16 + x * 3);
        }
        EXPECT_EQ(row[15], 0xEE) << "the bitmap's sixth column is not the surface's";
    }
    GFXBitmap::Destroy(bitmap);

    // A bitmap of another depth or smaller than the surface is left alone.
    for (auto [w, h, depth] : {std::tuple{5, 3, 8}, std::tuple{4, 3, 24}, std::tuple{5, 2, 24}}) {
        GFXBitmap* other = GFXBitmap::Create(w, h, depth);
        // The whole image is marked, and the missing glReadPixels shows that the refusal comes
        // before anything is read.
        std::memset(other->pixels, 0xEE, other->imageSize);
        ClearCalls();
        surface->CaptureToBitmap(other);
        EXPECT_EQ(CountPrefix("glReadPixels"), 0);
        EXPECT_EQ(other->pixels[0], 0xEE);
        GFXBitmap::Destroy(other);
    }
}

TEST_F(SurfaceTest, CommandsFlushTheCacheAndToggleBilinearOnly) {
    Make();
    // Puts a record with keys 1 and 2 in the table. Whether it can still be found tells if the
    // cache was flushed.
    T().RegisterLightMap(surface.get(), nullptr, 1, 2, 8, 0, 0, nullptr);
    ASSERT_TRUE(T().LookUpTexture(surface.get(), 1, 2));

    // Command names must match exactly, including case: FlushCache is not flushCache, and
    // bilinear2 is not bilinear. With a count of 0 the list is not acted on at all.
    const char* none[] = {"FlushCache", "bilinear2", ""};
    OpenGL::SurfaceCommand(surface.get(), 3, none);
    OpenGL::SurfaceCommand(surface.get(), 0, none);
    EXPECT_TRUE(T().LookUpTexture(surface.get(), 1, 2));
    EXPECT_FALSE(surface->bilinear);

    const char* bilinear[] = {"bilinear"};
    OpenGL::SurfaceCommand(surface.get(), 1, bilinear);
    EXPECT_TRUE(surface->bilinear);
    // The member function reaches the same command, so this second call turns the filter off again
    // rather than leaving it on.
    surface->Command(1, bilinear);
    EXPECT_FALSE(surface->bilinear);

    const char* flush[] = {"flushCache"};
    OpenGL::SurfaceCommand(surface.get(), 1, flush);
    EXPECT_FALSE(T().LookUpTexture(surface.get(), 1, 2));
}

// Valid ids run from -1000 to -969. The loops take the last valid id at each end and its neighbour
// just outside, plus -1 and 0.
TEST_F(SurfaceTest, PaletteIdsOutsideTheRegisteredRangeAreIgnored) {
    Make();
    GFXPaletteEntry entries[256] = {};
    for (i32 id : {-1001, -968, -1, 0}) {
        surface->RegisterPalette(id, 0, entries, 7);
        EXPECT_EQ(surface->GetPaletteStamp(id), 0u) << id;
        // Setting a stamp on an id outside the range must report 0 and store nothing, which the
        // second reading confirms.
        EXPECT_EQ(surface->SetPaletteStamp(id, 9), 0u) << id;
        EXPECT_EQ(surface->GetPaletteStamp(id), 0u) << id;
    }
    EXPECT_EQ(surface->GetPaletteStamp(-1000), 0u) << "not registered yet";
    for (i32 id : {-1000, -969}) {
        surface->RegisterPalette(id, 0, entries, 7);
        EXPECT_EQ(surface->GetPaletteStamp(id), 7u);
        // SetPaletteStamp returns the stamp it replaces, so the registered 7 comes back here and
        // the new 9 only at the next reading.
        EXPECT_EQ(surface->SetPaletteStamp(id, 9), 7u);
        EXPECT_EQ(surface->GetPaletteStamp(id), 9u);
    }
}

// Takes the path a program would: start up, fill the device record, create the device, set its
// resolution, enable it. Enable is what opens the surface, so the size has to be set before it.
TEST_F(SurfaceTest, DeviceOpensTheRealSurfaceAndHandsItThePalette) {
    OGLDeviceStartup();
    GFXDeviceDescriptor record{};
    ASSERT_TRUE(FillOGLRecord(&record));
    std::unique_ptr<OGLDevice> device(CreateOGLDevice(window, window));
    GFXSize size{64, 32};
    device->SetResolution(&size);
    ASSERT_TRUE(device->Enable(&palette, 0));
    ASSERT_NE(device->GetSurface(), nullptr);
    EXPECT_EQ(device->GetSurface()->kind, GFXSurface::kKindOpenGL);
    // Compares addresses: the surface refers to the caller's palette, not to a copy, so the
    // palette has to outlive it.
    EXPECT_EQ(device->GetSurface()->palette, &palette);
    EXPECT_EQ(Surface::Current(), device->GetSurface());
    // Destroying the device also ends its surface, and that has to happen before the shutdown
    // below.
    device.reset();
    EXPECT_EQ(Surface::Current(), nullptr);
    OGLDeviceShutdown();
}

}  // namespace
}  // namespace gltest
