// The SDL2 host on a real display: a window shows a picture that is read
// back from the renderer, the window follows a new picture size, and SDL's
// event queue feeds the window manager. Without a display the test runs
// itself again under a virtual X server (xvfb-run) when there is one, and is
// skipped otherwise.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/host/host_sdl.h"
#include "platform/win/compose.h"
#include "support/display_child.h"
#include "platform/user_fixture.h"

using namespace win;

namespace {

host::Frame Pattern(int width, int height, std::uint32_t salt) {
    host::Frame f;
    f.width = width;
    f.height = height;
    f.title = "Kovra 3D";
    f.cursor = 32512;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels.push_back(((static_cast<std::uint32_t>(x) * 4u) << 16 | (static_cast<std::uint32_t>(y) * 5u) << 8 |
                                ((static_cast<std::uint32_t>(x ^ y) + salt) & 0xFFu)) &
                               0x00FFFFFFu);
    return f;
}

class SdlHostOnDisplay : public usertest::UserTest {
protected:
    void TearDown() override {
        host::Install(nullptr);
        host::SetFrameSource(savedSource_);
        usertest::UserTest::TearDown();
        sdl_.reset();
    }
    std::unique_ptr<host::SdlHost> sdl_;
    host::FrameSource savedSource_ = host::CurrentFrameSource();
};

TEST_F(SdlHostOnDisplay, ShowsAPictureReadsItBackAndPumpsEvents) {
    if (!displaychild::DisplayNamed()) {
        if (displaychild::Named(displaychild::kChildMark)) GTEST_SKIP() << "still no display under xvfb-run";
        const displaychild::Run run = displaychild::RunSelf("SdlHostOnDisplay.*", {}, 60);
        if (run.skip) GTEST_SKIP() << run.why;
        ASSERT_TRUE(run.started) << run.why;
        ASSERT_FALSE(run.timedOut) << "the child did not finish within 60 s\n" << run.command << "\n" << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.command << "\n" << run.output;
        EXPECT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos) << run.output;
        return;
    }

    host::SetFrameSource(nullptr);  // only the pictures given here
    std::string why;
    sdl_ = host::SdlHost::Create(&why);
    ASSERT_NE(sdl_, nullptr) << why;
    const host::Host::DisplayMode desktop = sdl_->CurrentDisplayMode();
    EXPECT_EQ(desktop.bitsPerPixel, 16);
    const std::vector<host::Host::DisplayMode> modes = sdl_->DisplayModes();
    for (int bits : {8, 16, 32}) {
        EXPECT_NE(std::find(modes.begin(), modes.end(), host::Host::DisplayMode{320, 240, bits}), modes.end());
        EXPECT_NE(std::find(modes.begin(), modes.end(), host::Host::DisplayMode{desktop.width, desktop.height, bits}),
                  modes.end());
    }
    EXPECT_FALSE(sdl_->ChangeDisplayMode(host::Host::DisplayMode{desktop.width + 1, 100, 16}));
    EXPECT_TRUE(sdl_->ChangeDisplayMode(host::Host::DisplayMode{320, 240, 8}));
    EXPECT_EQ(sdl_->CurrentDisplayMode(), (host::Host::DisplayMode{320, 240, 8}));

    host::Frame back;
    EXPECT_FALSE(sdl_->ReadPresented(&back)) << "nothing shown yet";
    const host::Frame first = Pattern(64, 48, 0);
    sdl_->Present(first);
    ASSERT_NE(sdl_->Window(), nullptr);
    ASSERT_TRUE(sdl_->ReadPresented(&back));
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 48);
    EXPECT_EQ(back.pixels, first.pixels);

    // A picture of another size: the window follows it, and reading back
    // still gives the picture as it is.
    const host::Frame second = Pattern(80, 60, 77);
    sdl_->Present(second);
    ASSERT_TRUE(sdl_->ReadPresented(&back));
    EXPECT_EQ(back.width, 80);
    EXPECT_EQ(back.height, 60);
    EXPECT_EQ(back.pixels, second.pixels);

    // The layer's picture of a window, through the host and back, is the
    // picture the headless host would keep.
    host::Install(sdl_.get());
    HWND w = Popup(0, 0, 80, 60);
    {
        HDC dc = GetDC(w);
        const RECT band{10, 5, 70, 25};
        HBRUSH brush = CreateSolidBrush(RGB(200, 120, 40));
        FillRect(dc, &band, brush);
        DeleteObject(brush);
        ReleaseDC(w, dc);
    }
    host::Frame composed;
    ASSERT_TRUE(layer::ComposeFrame(&composed));
    ASSERT_TRUE(layer::PresentToHost());
    ASSERT_TRUE(sdl_->ReadPresented(&back));
    EXPECT_EQ(back.width, composed.width);
    EXPECT_EQ(back.pixels, composed.pixels);
    EXPECT_EQ(back.pixels[static_cast<std::size_t>(5 * 80 + 10)], 0xC87828u);

    // SDL's queue reaches the window manager: a key pushed there arrives as
    // a key message, and waiting with a far deadline returns with it.
    layer::ConnectHost();
    sdl_->PollInput();  // whatever the display had to say first
    layer::SetApplicationActive(true);
    SetActiveWindow(w);
    SetFocus(w);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_B;
    key.key.keysym.sym = SDLK_b;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_TRUE(sdl_->WaitForInput(sdl_->Milliseconds() + 60000));
    bool seen = false;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        seen = seen || (msg.message == WM_KEYDOWN && msg.wParam == 'B' && msg.hwnd == w);
    EXPECT_TRUE(seen);
}

}  // namespace
