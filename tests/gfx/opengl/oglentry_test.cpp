// The OpenGL entry table over the recording proxy: what a missing library or
// entry does to the loader and to the device's record, loading once, and the
// "wglinfo" renderer probe that names the device.
#include <gtest/gtest.h>

#include <string>

#include "gfx/devicedescriptor.h"
#include "gfx/opengl/ogldevice.h"
#include "gl_fixture.h"
#include "platform/win/userdirs.h"

namespace gltest {
namespace {

using EntryTest = GLFixture;

TEST_F(EntryTest, AnyMissingLibraryOrUsedEntryRefusesTheDevice) {
    struct Case {
        const char* leaveOut;
        bool withGlu;
    };
    const Case cases[] = {
        {"glAlphaFunc", true},  // the first slot
        {"glTexSubImage2D", true},
        {"glViewport", true},      // the last OpenGL 1.1 slot
        {"wglMakeCurrent", true},  // the last wgl slot
        {nullptr, false},          // no glu32.dll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaveOut != nullptr ? c.leaveOut : "no glu32");
        RemoveProxy();
        InstallProxy(c.leaveOut, c.withGlu);
        EXPECT_FALSE(OpenGL::LoadOpenGL());
        OGLDeviceStartup();
        GFXDeviceDescriptor record{};
        EXPECT_FALSE(FillOGLRecord(&record));
        EXPECT_EQ(OpenGL::Surface::Create(window, 64, 32, false), nullptr);
        OGLDeviceShutdown();
    }
    RemoveProxy();
    win::layer::RegisterModule("glu32.dll", {});
    EXPECT_FALSE(OpenGL::LoadOpenGL()) << "no opengl32.dll";
}

TEST_F(EntryTest, LoadsOnceAndKeepsTheFirstAnswer) {
    ASSERT_TRUE(OpenGL::LoadOpenGL());
    EXPECT_NE(OpenGL::Entry(OpenGL::kWglMakeCurrent), nullptr);
    // Both libraries gone: a second call does not look again.
    win::layer::UnregisterModule("opengl32.dll");
    win::layer::UnregisterModule("glu32.dll");
    EXPECT_TRUE(OpenGL::LoadOpenGL());

    // A first answer of false is kept just the same.
    OpenGL::ResetOpenGLForTesting();
    EXPECT_FALSE(OpenGL::LoadOpenGL());
    InstallProxy();
    OpenGL::ResetOpenGLForTesting();
    EXPECT_TRUE(OpenGL::LoadOpenGL());
}

TEST_F(EntryTest, ProbeNamesTheDeviceFromAThrowAwayWindowsContext) {
    OGLDeviceStartup();
    GFXDeviceDescriptor record{};
    ASSERT_TRUE(FillOGLRecord(&record));
    EXPECT_STREQ(record.name, "OpenGL-Proxy Renderer @16 Bits");
    EXPECT_TRUE(InOrder({Call("ChoosePixelFormat", win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL, 0, 16, 0),
                         Call("SetPixelFormat", 1), "wglCreateContext", "wglMakeCurrent",
                         Call("glGetString", GL_RENDERER), "wglMakeCurrent none", "wglDeleteContext"}));
    EXPECT_EQ(win::FindWindowA("OpenGL", "wglinfo"), nullptr) << "the probe window is destroyed";
    OGLDeviceShutdown();

    // A refused pixel format: no context is made and the generic name stands.
    OpenGL::SetServices(&OpenGL::RealServices());
    gProxy.chooseResult = 0;
    ClearCalls();
    OGLDeviceStartup();
    ASSERT_TRUE(FillOGLRecord(&record));
    EXPECT_STREQ(record.name, "OpenGL-Generic @16 Bits");
    EXPECT_EQ(Count("wglCreateContext"), 0);
    OGLDeviceShutdown();
}

TEST_F(EntryTest, OpenGLWindowProcedureQuitsOnCloseAndEscapeOnly) {
    struct Case {
        win::UINT message;
        win::WPARAM wParam;
        bool quits;
    };
    const Case cases[] = {{win::WM_CHAR, 'a', false}, {win::WM_CHAR, win::VK_ESCAPE, true},
                          {win::WM_CLOSE, 0, true}, {win::WM_SIZE, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam);
        ResetHeadlessHost(0);  // a fresh queue for each message
        const win::HWND w = OpenGL::CreateOpenGLWindow("t", 0, 0, 50, 50, win::PFD_TYPE_RGBA, 0);
        ASSERT_NE(w, nullptr);
        win::MSG msg{};
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            ASSERT_NE(msg.message, win::WM_QUIT);
        }
        EXPECT_EQ(OpenGL::OpenGLWindowProc(w, c.message, c.wParam, 0), 0);
        const bool any = win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE) != 0;
        EXPECT_EQ(any && msg.message == win::WM_QUIT, c.quits);
        if (c.message == win::WM_SIZE) {
            EXPECT_TRUE(any && msg.message == win::WM_PAINT);
        }
        EXPECT_TRUE(win::IsWindow(w)) << "a close message does not destroy the window";
        win::DestroyWindow(w);
    }
}

}  // namespace
}  // namespace gltest
