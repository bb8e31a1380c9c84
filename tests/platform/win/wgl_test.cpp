// OpenGL on windows through "opengl32.dll" as the game drives it: pixel
// formats, contexts, presenting with a kept front buffer on the headless host,
// the SGIS multitexture stand-in, missing host libraries, and a context on an
// SDL window under a real (or virtual) display.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_sdl.h"
#include "platform/user_fixture.h"
#include "platform/win/wgl.h"
#include "platform/win/wgl_layer.h"
#include "support/display_child.h"

using namespace win;

namespace {

// Our declarations of the GL values the tests use.
constexpr unsigned kGlVendor = 0x1F00, kGlRenderer = 0x1F01, kGlVersion = 0x1F02, kGlExtensions = 0x1F03;
constexpr unsigned kGlColorBufferBit = 0x4000, kGlTriangles = 0x0004, kGlQuads = 0x0007;
constexpr unsigned kGlFront = 0x0404, kGlBack = 0x0405, kGlRgb = 0x1907, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401;
constexpr unsigned kGlPackAlignment = 0x0D05, kGlUnpackAlignment = 0x0CF5, kGlScissorTest = 0x0C11;
constexpr unsigned kGlTexture2d = 0x0DE1, kGlTextureMinFilter = 0x2801, kGlTextureMagFilter = 0x2800;
constexpr unsigned kGlNearest = 0x2600, kGlTextureEnv = 0x2300, kGlTextureEnvMode = 0x2200;
constexpr unsigned kGlReplace = 0x1E01, kGlModulate = 0x2100, kGlInvalidEnum = 0x0500;

// The GL calls, looked up in "opengl32.dll" by name as the game does.
struct Gl {
    const unsigned char* (*GetString)(unsigned);
    void (*Viewport)(int, int, int, int);
    void (*ClearColor)(float, float, float, float);
    void (*Clear)(unsigned);
    void (*Begin)(unsigned);
    void (*End)();
    void (*Color3f)(float, float, float);
    void (*Vertex2f)(float, float);
    void (*Finish)();
    void (*ReadBuffer)(unsigned);
    void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*);
    void (*PixelStorei)(unsigned, int);
    void (*Enable)(unsigned);
    void (*Disable)(unsigned);
    unsigned char (*IsEnabled)(unsigned);
    void (*Scissor)(int, int, int, int);
    void (*GenTextures)(int, unsigned*);
    void (*BindTexture)(unsigned, unsigned);
    void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    void (*TexParameteri)(unsigned, unsigned, int);
    void (*TexEnvi)(unsigned, unsigned, int);
    void (*DeleteTextures)(int, const unsigned*);
};

template <typename F>
void Find(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(GetProcAddress(module, name));
    EXPECT_NE(*out, nullptr) << name;
}

// An RGB pixel read back, rows bottom up as GL gives them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    std::array<int, 3> At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

constexpr std::array<int, 3> kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

class WglTest : public usertest::UserTest {
protected:
    void SetUp() override {
        usertest::UserTest::SetUp();
        layer::SetOpenGlLibraries(layer::kDefaultGlLibrary, layer::kDefaultGluLibrary);
        layer::SetSgisMultitexture(true);
        layer::RegisterOpenGlModules();  // another test may have replaced or removed them
        if (!host::Current().HasGl()) GTEST_SKIP() << "the host makes no OpenGL contexts here";
        opengl_ = LoadLibraryA("opengl32.dll");
        ASSERT_NE(opengl_, nullptr);
        LoadGl();
    }
    void TearDown() override {
        wglMakeCurrent(nullptr, nullptr);
        for (HGLRC rc : contexts_) wglDeleteContext(rc);
        if (opengl_) FreeLibrary(opengl_);
        layer::SetSgisMultitexture(true);
        layer::SetOpenGlLibraries(layer::kDefaultGlLibrary, layer::kDefaultGluLibrary);
        usertest::UserTest::TearDown();
    }

    void LoadGl() {
        Find(opengl_, "glGetString", &gl_.GetString);
        Find(opengl_, "glViewport", &gl_.Viewport);
        Find(opengl_, "glClearColor", &gl_.ClearColor);
        Find(opengl_, "glClear", &gl_.Clear);
        Find(opengl_, "glBegin", &gl_.Begin);
        Find(opengl_, "glEnd", &gl_.End);
        Find(opengl_, "glColor3f", &gl_.Color3f);
        Find(opengl_, "glVertex2f", &gl_.Vertex2f);
        Find(opengl_, "glFinish", &gl_.Finish);
        Find(opengl_, "glReadBuffer", &gl_.ReadBuffer);
        Find(opengl_, "glReadPixels", &gl_.ReadPixels);
        Find(opengl_, "glPixelStorei", &gl_.PixelStorei);
        Find(opengl_, "glEnable", &gl_.Enable);
        Find(opengl_, "glDisable", &gl_.Disable);
        Find(opengl_, "glIsEnabled", &gl_.IsEnabled);
        Find(opengl_, "glScissor", &gl_.Scissor);
        Find(opengl_, "glGenTextures", &gl_.GenTextures);
        Find(opengl_, "glBindTexture", &gl_.BindTexture);
        Find(opengl_, "glTexImage2D", &gl_.TexImage2D);
        Find(opengl_, "glTexParameteri", &gl_.TexParameteri);
        Find(opengl_, "glTexEnvi", &gl_.TexEnvi);
        Find(opengl_, "glDeleteTextures", &gl_.DeleteTextures);
    }

    // The game's start: the format it asks for, its check of what it got,
    // the format set, a context made current. Null (with a failure) when a
    // step fails.
    HGLRC Start(HDC dc, int* chosen = nullptr) {
        PIXELFORMATDESCRIPTOR wanted{};
        wanted.nSize = sizeof wanted;
        wanted.nVersion = 1;
        wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        wanted.iPixelType = PFD_TYPE_RGBA;
        wanted.cColorBits = 24;
        wanted.cDepthBits = 16;
        const int format = ChoosePixelFormat(dc, &wanted);
        EXPECT_GT(format, 0);
        PIXELFORMATDESCRIPTOR got{};
        EXPECT_GT(DescribePixelFormat(dc, format, sizeof got, &got), 0);
        EXPECT_TRUE(GameAccepts(got));
        EXPECT_EQ(SetPixelFormat(dc, format, &got), 1);
        if (chosen) *chosen = format;
        HGLRC rc = wglCreateContext(dc);
        EXPECT_NE(rc, nullptr);
        if (!rc) return nullptr;
        contexts_.push_back(rc);
        EXPECT_EQ(wglMakeCurrent(dc, rc), 1);
        return rc;
    }
    static bool GameAccepts(const PIXELFORMATDESCRIPTOR& f) {
        return (f.dwFlags & PFD_DOUBLEBUFFER) && f.iPixelType == PFD_TYPE_RGBA && f.cColorBits >= 16 &&
               f.cDepthBits >= 16;
    }
    void Forget(HGLRC rc) { std::erase(contexts_, rc); }

    Picture Read(unsigned buffer, int width, int height) {
        Picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
        gl_.ReadBuffer(buffer);
        gl_.PixelStorei(kGlPackAlignment, 1);
        gl_.ReadPixels(0, 0, width, height, kGlRgb, kGlUnsignedByte, p.rgb.data());
        return p;
    }
    // A red triangle over the lower left half on blue.
    void DrawTriangle(int width, int height) {
        gl_.Viewport(0, 0, width, height);
        gl_.ClearColor(0, 0, 1, 1);
        gl_.Clear(kGlColorBufferBit);
        gl_.Color3f(1, 0, 0);
        gl_.Begin(kGlTriangles);
        gl_.Vertex2f(-1, -1);
        gl_.Vertex2f(1, -1);
        gl_.Vertex2f(-1, 1);
        gl_.End();
        gl_.Finish();
    }

    HMODULE opengl_ = nullptr;
    Gl gl_{};
    std::vector<HGLRC> contexts_;
};

TEST_F(WglTest, GameSequencePresentsAndKeepsTheLastFrameInFront) {
    constexpr int kW = 64, kH = 48;
    HWND window = Popup(0, 0, kW, kH);
    HDC dc = GetDC(window);
    const int saved = GetPixelFormat(dc);
    EXPECT_EQ(saved, 0);
    int format = 0;
    HGLRC rc = Start(dc, &format);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), rc);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    for (unsigned name : {kGlVendor, kGlRenderer, kGlVersion, kGlExtensions}) {
        const unsigned char* text = gl_.GetString(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_GT(std::strlen(reinterpret_cast<const char*>(text)), 0u) << name;
    }

    DrawTriangle(kW, kH);
    EXPECT_EQ(SwapBuffers(dc), 1);
    Picture front = Read(kGlFront, kW, kH);
    EXPECT_EQ(front.At(2, 2), kRed);
    EXPECT_EQ(front.At(kW - 3, kH - 3), kBlue);
    // The host shows the same picture (rows top down there).
    host::Frame shown;
    ASSERT_TRUE(host::Current().ReadPresented(&shown));
    ASSERT_EQ(shown.width, kW);
    ASSERT_EQ(shown.height, kH);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(kH - 3) * kW + 2], 0xFF0000u);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(2) * kW + kW - 3], 0x0000FFu);

    // Drawn but not swapped: the front still holds the presented frame, the
    // back the new one.
    gl_.ClearColor(0, 1, 0, 1);
    gl_.Clear(kGlColorBufferBit);
    gl_.Finish();
    front = Read(kGlFront, kW, kH);
    EXPECT_EQ(front.At(2, 2), kRed);
    EXPECT_EQ(front.At(kW - 3, kH - 3), kBlue);
    EXPECT_EQ(Read(kGlBack, kW, kH).At(2, 2), kGreen);
    ASSERT_TRUE(host::Current().ReadPresented(&shown));
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(kH - 3) * kW + 2], 0xFF0000u);

    // A swap with a scissor box left on presents the whole back buffer and
    // leaves the scissor test as the program set it.
    gl_.Enable(kGlScissorTest);
    gl_.Scissor(0, 0, 4, 4);
    EXPECT_EQ(SwapBuffers(dc), 1);
    EXPECT_NE(gl_.IsEnabled(kGlScissorTest), 0);
    gl_.Disable(kGlScissorTest);
    front = Read(kGlFront, kW, kH);
    EXPECT_EQ(front.At(2, 2), kGreen);
    EXPECT_EQ(front.At(kW - 3, kH - 3), kGreen);
    ASSERT_TRUE(host::Current().ReadPresented(&shown));
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(2) * kW + kW - 3], 0x00FF00u);

    // The game's end: released, deleted, the saved format handed back.
    EXPECT_EQ(wglMakeCurrent(dc, nullptr), 1);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_EQ(SwapBuffers(dc), 0) << "no context current";
    EXPECT_EQ(wglDeleteContext(rc), 1);
    Forget(rc);
    EXPECT_EQ(wglDeleteContext(rc), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(wglMakeCurrent(dc, rc), 0);
    EXPECT_EQ(SetPixelFormat(dc, saved, nullptr), 1);
    EXPECT_EQ(GetPixelFormat(dc), format) << "a window keeps its format";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
}

// A child window drawn by OpenGL without WS_CLIPSIBLINGS (the game's
// full-screen OpenGL view) is not clipped by its siblings: the presented
// picture shows the frame over a sibling that does not paint itself (the
// menu bar, whose picture is part of the frame), not the sibling's own
// black. With WS_CLIPSIBLINGS the sibling keeps its pixels.
TEST_F(WglTest, AnUnclippedViewCoversItsSiblingsAndAClippedOneDoesNot) {
    constexpr int kW = 64, kH = 48;
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "WS_CLIPSIBLINGS" : "no WS_CLIPSIBLINGS");
        HWND parent = Popup(0, 0, kW, kH);
        HWND view = Child(parent, 0, 0, kW, kH, 1, WS_VISIBLE | (clipped ? WS_CLIPSIBLINGS : 0));
        HWND sibling = Child(parent, 8, 8, 16, 16, 2);
        BringWindowToTop(sibling);
        HDC siblingDc = GetDC(sibling);
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        const RECT all{0, 0, 16, 16};
        FillRect(siblingDc, &all, green);
        DeleteObject(green);
        ReleaseDC(sibling, siblingDc);

        HDC dc = GetDC(view);
        HGLRC rc = Start(dc);
        ASSERT_NE(rc, nullptr);
        DrawTriangle(kW, kH);  // red below the diagonal from the top left, blue above it
        EXPECT_EQ(SwapBuffers(dc), 1);
        host::Frame shown;
        ASSERT_TRUE(host::Current().ReadPresented(&shown));
        ASSERT_EQ(shown.width, kW);
        const auto at = [&shown](int x, int y) { return shown.pixels[static_cast<std::size_t>(y) * shown.width + x]; };
        EXPECT_EQ(at(10, 20), clipped ? 0x00FF00u : 0xFF0000u) << "on the sibling, below the diagonal";
        EXPECT_EQ(at(20, 10), clipped ? 0x00FF00u : 0x0000FFu) << "on the sibling, above the diagonal";
        EXPECT_EQ(at(4, 40), 0xFF0000u) << "beside the sibling";
        EXPECT_EQ(at(60, 4), 0x0000FFu) << "beside the sibling";

        EXPECT_EQ(wglMakeCurrent(nullptr, nullptr), 1);
        EXPECT_EQ(wglDeleteContext(rc), 1);
        Forget(rc);
        ReleaseDC(view, dc);
        DestroyWindow(parent);
    }
}

// GL_WIN_swap_hint: the library names it, and a swap after glAddSwapHintRectWIN
// shows only the hinted rectangle (GL's coordinates, from the bottom left); the
// rest of the window keeps what was drawn there (a strip of its own below a
// view drawn in the window). The hints last one swap.
TEST_F(WglTest, ASwapHintShowsOnlyItsRectangleForOneSwap) {
    constexpr int kW = 64, kH = 48;
    HWND parent = Popup(0, 0, kW, kH);
    HWND view = Child(parent, 0, 0, kW, kH, 1, WS_VISIBLE | WS_CLIPSIBLINGS);
    HDC dc = GetDC(view);
    HGLRC rc = Start(dc);
    ASSERT_NE(rc, nullptr);
    const std::string extensions = reinterpret_cast<const char*>(gl_.GetString(kGlExtensions));
    EXPECT_NE((" " + extensions + " ").find(" GL_WIN_swap_hint "), std::string::npos);
    using Hint = void (*)(int, int, int, int);
    const auto hint = reinterpret_cast<Hint>(wglGetProcAddress("glAddSwapHintRectWIN"));
    ASSERT_NE(hint, nullptr);
    const auto paintStrip = [&] {
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        const RECT strip{0, 32, kW, kH};
        FillRect(dc, &strip, green);
        DeleteObject(green);
    };
    const auto shownAt = [](int x, int y) {
        host::Frame shown;
        EXPECT_TRUE(host::Current().ReadPresented(&shown));
        return shown.pixels.empty() ? 0u : shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
    };
    gl_.Viewport(0, 0, kW, kH);
    gl_.ClearColor(0, 0, 1, 1);
    gl_.Clear(kGlColorBufferBit);
    paintStrip();
    hint(0, kH - 32, kW, 32);  // the top 32 rows
    EXPECT_EQ(SwapBuffers(dc), 1);
    EXPECT_EQ(shownAt(30, 10), 0x0000FFu) << "in the hinted rows";
    EXPECT_EQ(shownAt(30, 40), 0x00FF00u) << "below them the strip stays";
    paintStrip();
    EXPECT_EQ(SwapBuffers(dc), 1);
    EXPECT_EQ(shownAt(30, 40), 0x0000FFu) << "without a hint the whole picture";
    EXPECT_EQ(wglMakeCurrent(nullptr, nullptr), 1);
    ReleaseDC(view, dc);
    DestroyWindow(parent);
}

TEST_F(WglTest, PixelFormatsChosenDescribedAndSetOncePerWindow) {
    HWND window = Popup(0, 0, 32, 32);
    HDC dc = GetDC(window);
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    ASSERT_EQ(count, 4);

    struct Case {
        DWORD flags;
        BYTE type;
        BYTE colour;
        BYTE depth;
        int format;  // expected; 0: none
        bool gameAccepts;
    };
    constexpr DWORD kWindowGl = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    const Case cases[] = {
        {kWindowGl | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 24, 16, 1, true},  // the game's request
        {kWindowGl | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 16, 16, 2, true},
        {kWindowGl | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 32, 32, 1, true},  // more depth than any: the nearest
        {kWindowGl, PFD_TYPE_RGBA, 24, 16, 3, false},                    // single-buffered
        {kWindowGl, PFD_TYPE_RGBA, 16, 16, 4, false},
        {kWindowGl | PFD_DOUBLEBUFFER, PFD_TYPE_COLORINDEX, 8, 16, 0, false},
        {PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL, PFD_TYPE_RGBA, 24, 16, 0, false},
        {kWindowGl | PFD_SUPPORT_GDI | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 24, 16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " type " << int{c.type} << " colour "
                                        << int{c.colour} << " depth " << int{c.depth});
        PIXELFORMATDESCRIPTOR wanted{};
        wanted.nSize = sizeof wanted;
        wanted.nVersion = 1;
        wanted.dwFlags = c.flags;
        wanted.iPixelType = c.type;
        wanted.cColorBits = c.colour;
        wanted.cDepthBits = c.depth;
        const int format = ChoosePixelFormat(dc, &wanted);
        EXPECT_EQ(format, c.format);
        if (format == 0) continue;
        PIXELFORMATDESCRIPTOR got{};
        ASSERT_EQ(DescribePixelFormat(dc, format, sizeof got, &got), count);
        EXPECT_EQ(GameAccepts(got), c.gameAccepts);
        EXPECT_EQ(got.nSize, sizeof got);
        EXPECT_EQ(got.dwFlags & c.flags, c.flags);
    }

    // Describing: unknown formats fail, a short buffer gets only its bytes.
    PIXELFORMATDESCRIPTOR out{};
    EXPECT_EQ(DescribePixelFormat(dc, 0, sizeof out, &out), 0);
    EXPECT_EQ(DescribePixelFormat(dc, count + 1, sizeof out, &out), 0);
    std::memset(&out, 0xAB, sizeof out);
    EXPECT_EQ(DescribePixelFormat(dc, 2, 8, &out), count);
    EXPECT_EQ(out.nSize, sizeof out);
    EXPECT_EQ(out.dwFlags & PFD_DOUBLEBUFFER, PFD_DOUBLEBUFFER);
    EXPECT_EQ(out.iPixelType, 0xAB) << "past the 8 bytes asked for";

    // Once per window: the same format again and "none" succeed, another fails.
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_EQ(SetPixelFormat(dc, count + 1, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_EQ(SetPixelFormat(dc, 2, nullptr), 1);
    EXPECT_EQ(SetPixelFormat(dc, 1, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_EQ(SetPixelFormat(dc, 2, nullptr), 1);
    EXPECT_EQ(SetPixelFormat(dc, 0, nullptr), 1);
    HDC second = GetDC(window);
    EXPECT_EQ(GetPixelFormat(second), 2) << "the format is the window's, not the DC's";
    ReleaseDC(window, second);
    HWND other = Popup(40, 0, 32, 32);
    HDC otherDc = GetDC(other);
    EXPECT_EQ(GetPixelFormat(otherDc), 0);
    EXPECT_EQ(SetPixelFormat(otherDc, 1, nullptr), 1);
    EXPECT_EQ(GetPixelFormat(dc), 2);

    // DCs that are no window's have no formats.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    for (HDC notWindow : {screen, memory, static_cast<HDC>(nullptr)}) {
        PIXELFORMATDESCRIPTOR wanted{};
        wanted.dwFlags = kWindowGl | PFD_DOUBLEBUFFER;
        EXPECT_EQ(ChoosePixelFormat(notWindow, &wanted), 0);
        EXPECT_EQ(DescribePixelFormat(notWindow, 1, 0, nullptr), 0);
        EXPECT_EQ(SetPixelFormat(notWindow, 1, nullptr), 0);
        EXPECT_EQ(wglCreateContext(notWindow), nullptr);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // The window of a DC that went away keeps nothing.
    ASSERT_TRUE(DestroyWindow(other));
    EXPECT_EQ(GetPixelFormat(otherDc), 0);
    EXPECT_EQ(SetPixelFormat(otherDc, 1, nullptr), 0);
    ReleaseDC(other, otherDc);
    ReleaseDC(window, dc);
}

TEST_F(WglTest, ContextsNeedAFormatAndTheirOwnWindow) {
    // The device family's probe: a hidden window with a context, for the
    // renderer's name.
    HWND probe = CreateWindowExA(0, "Logging", "wglinfo", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    HDC probeDc = GetDC(probe);
    EXPECT_EQ(wglCreateContext(probeDc), nullptr) << "no format set yet";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr) << "no context current";
    HGLRC probeRc = Start(probeDc);
    ASSERT_NE(probeRc, nullptr);
    const unsigned char* renderer = gl_.GetString(kGlRenderer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_GT(std::strlen(reinterpret_cast<const char*>(renderer)), 0u);
    EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
    // A name no driver knows has no function (Mesa's dispatch would hand a
    // stub for it), asked once or again.
    EXPECT_EQ(wglGetProcAddress("glNoSuchFunctionKVX"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glNoSuchFunctionKVX"), nullptr);
    host::Frame before;
    const bool hadPicture = host::Current().ReadPresented(&before);
    gl_.ClearColor(1, 1, 0, 1);
    gl_.Clear(kGlColorBufferBit);
    EXPECT_EQ(SwapBuffers(probeDc), 1);
    host::Frame after;
    EXPECT_EQ(host::Current().ReadPresented(&after), hadPicture) << "a hidden window is not presented";
    if (hadPicture) {
        EXPECT_EQ(after.pixels, before.pixels);
    }

    // A context goes with its window only; the other window's swap fails.
    HWND other = Popup(0, 0, 16, 16);
    HDC otherDc = GetDC(other);
    ASSERT_EQ(SetPixelFormat(otherDc, 1, nullptr), 1);
    EXPECT_EQ(wglMakeCurrent(otherDc, probeRc), 0);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "a failed switch leaves none current";
    EXPECT_EQ(SwapBuffers(probeDc), 0);
    EXPECT_EQ(wglMakeCurrent(probeDc, probeRc), 1);
    EXPECT_EQ(SwapBuffers(otherDc), 0) << "the current context is another window's";
    HGLRC otherRc = wglCreateContext(otherDc);
    ASSERT_NE(otherRc, nullptr);
    contexts_.push_back(otherRc);
    EXPECT_EQ(wglMakeCurrent(otherDc, otherRc), 1);
    EXPECT_EQ(wglGetCurrentContext(), otherRc);
    EXPECT_EQ(wglGetCurrentDC(), otherDc);
    EXPECT_EQ(SwapBuffers(probeDc), 0) << "the probe's context is no longer current";
    // Deleting the current context releases it.
    EXPECT_EQ(wglDeleteContext(otherRc), 1);
    Forget(otherRc);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    // What is not supported fails cleanly.
    EXPECT_EQ(wglShareLists(probeRc, probeRc), 0);
    EXPECT_EQ(wglCopyContext(probeRc, probeRc, 0), 0);
    EXPECT_EQ(wglCreateLayerContext(probeDc, 1), nullptr);
    EXPECT_EQ(wglUseFontBitmapsA(probeDc, 0, 256, 1000), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    ReleaseDC(other, otherDc);
    ReleaseDC(probe, probeDc);
}

// Both light-map paths: with the stand-in the extension is named and a quad
// drawn with two units through its calls shows both textures modulated;
// without it neither the name nor the calls are there.
TEST_F(WglTest, SgisMultitextureStandInOnAndOff) {
    constexpr int kW = 16, kH = 16;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "stand-in on" : "stand-in off");
        layer::SetSgisMultitexture(on);
        HWND window = Popup(0, 0, kW, kH);
        HDC dc = GetDC(window);
        HGLRC rc = Start(dc);
        ASSERT_NE(rc, nullptr);
        const std::string extensions = reinterpret_cast<const char*>(gl_.GetString(kGlExtensions));
        ASSERT_NE((" " + extensions + " ").find(" GL_ARB_multitexture "), std::string::npos);
        EXPECT_EQ((" " + extensions + " ").find(" GL_SGIS_multitexture ") != std::string::npos, on);
        auto select = reinterpret_cast<void (*)(unsigned)>(wglGetProcAddress("glSelectTextureSGIS"));
        auto coord2 = reinterpret_cast<void (*)(unsigned, const float*)>(wglGetProcAddress("glMultiTexCoord2fvSGIS"));
        auto coord4 = reinterpret_cast<void (*)(unsigned, const float*)>(wglGetProcAddress("glMultiTexCoord4fvSGIS"));
        EXPECT_EQ(select != nullptr, on);
        EXPECT_EQ(coord2 != nullptr, on);
        EXPECT_EQ(coord4 != nullptr, on);
        if (on && select && coord2 && coord4) {
            // Unit 0 replaces with one colour, unit 1 modulates by another.
            const unsigned char base[4] = {200, 100, 50, 255};
            const unsigned char light[4] = {128, 255, 255, 255};
            unsigned textures[2] = {};
            gl_.GenTextures(2, textures);
            gl_.PixelStorei(kGlUnpackAlignment, 1);
            for (unsigned unit : {0u, 1u}) {
                select(GL_TEXTURE0_SGIS + unit);
                gl_.Enable(kGlTexture2d);
                gl_.BindTexture(kGlTexture2d, textures[unit]);
                gl_.TexImage2D(kGlTexture2d, 0, static_cast<int>(kGlRgba), 1, 1, 0, kGlRgba, kGlUnsignedByte,
                               unit == 0 ? base : light);
                gl_.TexParameteri(kGlTexture2d, kGlTextureMinFilter, static_cast<int>(kGlNearest));
                gl_.TexParameteri(kGlTexture2d, kGlTextureMagFilter, static_cast<int>(kGlNearest));
                gl_.TexEnvi(kGlTextureEnv, kGlTextureEnvMode, static_cast<int>(unit == 0 ? kGlReplace : kGlModulate));
            }
            gl_.Viewport(0, 0, kW, kH);
            gl_.ClearColor(0, 0, 0, 1);
            gl_.Clear(kGlColorBufferBit);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            gl_.Begin(kGlQuads);
            for (const auto& corner : corners) {
                const float st[2] = {0.5f, 0.5f};
                const float strq[4] = {0.5f, 0.5f, 0, 1};
                coord2(GL_TEXTURE0_SGIS, st);
                coord4(GL_TEXTURE0_SGIS + 1, strq);
                gl_.Vertex2f(corner[0], corner[1]);
            }
            gl_.End();
            EXPECT_EQ(SwapBuffers(dc), 1);
            const std::array<int, 3> got = Read(kGlFront, kW, kH).At(kW / 2, kH / 2);
            const std::array<int, 3> want{200 * 128 / 255, 100, 50};
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2) << "channel " << i;
            select(GL_TEXTURE0_SGIS);
            gl_.DeleteTextures(2, textures);
        }
        EXPECT_EQ(wglMakeCurrent(nullptr, nullptr), 1);
        EXPECT_EQ(wglDeleteContext(rc), 1);
        Forget(rc);
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
}

TEST_F(WglTest, ModulesFollowTheirHostLibraries) {
    // Present: the wgl calls are the layer's, GL names come from the driver,
    // GLU's from its library.
    EXPECT_EQ(GetProcAddress(opengl_, "wglCreateContext"), reinterpret_cast<FARPROC>(&wglCreateContext));
    EXPECT_EQ(GetProcAddress(opengl_, "wglSwapBuffers"), reinterpret_cast<FARPROC>(&wglSwapBuffers));
    for (const char* name : {"glCullFace", "glFogfv", "glTexSubImage2D", "glVertex4fv", "glClearDepth"})
        EXPECT_NE(GetProcAddress(opengl_, name), nullptr) << name;
    for (const char* name : {"gluErrorString", "wglNoSuchCall", "glXGetProcAddress", "DirectDrawCreate"}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(opengl_, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
    }
    HMODULE glu = LoadLibraryA("GLU32.DLL");
    ASSERT_NE(glu, nullptr);
    auto errorString = reinterpret_cast<const unsigned char* (*)(unsigned)>(GetProcAddress(glu, "gluErrorString"));
    ASSERT_NE(errorString, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(errorString(kGlInvalidEnum)), "invalid enumerant");
    EXPECT_NE(GetProcAddress(glu, "gluBuild2DMipmaps"), nullptr);
    EXPECT_EQ(GetProcAddress(glu, "glClear"), nullptr);
    EXPECT_EQ(FreeLibrary(glu), 1);

    // Missing: each module fails to load without its library (the game then
    // withdraws its OpenGL device).
    struct Case {
        const char* gl;
        const char* glu;
        bool openglLoads;
        bool gluLoads;
    };
    const Case cases[] = {
        {"", "", false, false},
        {"libkovra-no-such-gl.so.1", "libkovra-no-such-glu.so.1", false, false},
        {"libkovra-no-such-gl.so.1", layer::kDefaultGluLibrary, false, true},
        {layer::kDefaultGlLibrary, "", true, false},
        {layer::kDefaultGlLibrary, layer::kDefaultGluLibrary, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gl) + " / " + c.glu);
        layer::SetOpenGlLibraries(c.gl, c.glu);
        const std::pair<const char*, bool> modules[] = {{"opengl32.dll", c.openglLoads}, {"glu32.dll", c.gluLoads}};
        for (const auto& [name, loads] : modules) {
            SetLastError(0);
            HMODULE module = LoadLibraryA(name);
            EXPECT_EQ(module != nullptr, loads) << name;
            if (module) {
                EXPECT_EQ(FreeLibrary(module), 1);
            } else {
                EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
            }
        }
    }
}

// A context on an SDL window: cleared, swapped, read back, and shown in the
// host's window.
class WglOnDisplay : public WglTest {
protected:
    void SetUp() override { usertest::UserTest::SetUp(); }
    void TearDown() override {
        WglTest::TearDown();
        host::Install(nullptr);
        host::SetFrameSource(savedSource_);
        sdl_.reset();
    }
    std::unique_ptr<host::SdlHost> sdl_;
    host::FrameSource savedSource_ = host::CurrentFrameSource();
};

TEST_F(WglOnDisplay, ContextOnAnSdlWindowClearsSwapsAndReadsBack) {
    KV_NEEDS_DISPLAY("WglOnDisplay.ContextOnAnSdlWindowClearsSwapsAndReadsBack");
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's driver under GLX keeps a few blocks from the first draw and is
    // unloaded with the display, so the leak checker cannot even name it.
    // The layer's own GL code is leak-checked by the headless tests above.
    __lsan::ScopedDisabler driverBlocks;
#endif
    std::string why;
    sdl_ = host::SdlHost::Create(&why);
    ASSERT_NE(sdl_, nullptr) << why;
    host::Install(sdl_.get());
    if (!sdl_->HasGl()) GTEST_SKIP() << "SDL loads no OpenGL here";
    layer::RegisterOpenGlModules();
    opengl_ = LoadLibraryA("opengl32.dll");
    ASSERT_NE(opengl_, nullptr);
    LoadGl();

    constexpr int kW = 64, kH = 48;
    HWND window = Popup(0, 0, kW, kH);
    HDC dc = GetDC(window);
    HGLRC rc = Start(dc);
    ASSERT_NE(rc, nullptr);
    DrawTriangle(kW, kH);
    Picture back = Read(kGlBack, kW, kH);
    EXPECT_EQ(back.At(2, 2), kRed);
    EXPECT_EQ(back.At(kW - 3, kH - 3), kBlue);
    EXPECT_EQ(SwapBuffers(dc), 1);
    Picture front = Read(kGlFront, kW, kH);
    EXPECT_EQ(front.At(2, 2), kRed);
    EXPECT_EQ(front.At(kW - 3, kH - 3), kBlue);
    // The swapped frame is in the one window the host shows, not in a
    // window of the context's own (rows top down there).
    host::Frame shown;
    ASSERT_TRUE(sdl_->ReadPresented(&shown));
    ASSERT_EQ(shown.width, kW);
    ASSERT_EQ(shown.height, kH);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(kH - 3) * kW + 2], 0xFF0000u);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(2) * kW + kW - 3], 0x0000FFu);
    EXPECT_EQ(wglMakeCurrent(dc, nullptr), 1);
    EXPECT_EQ(wglDeleteContext(rc), 1);
    Forget(rc);
    ReleaseDC(window, dc);
}

}  // namespace
