// The SDL2 host on a real display: a window shows a picture that is read
// back from the renderer, the window follows a new picture size and the
// display mode, full-screen modes scale the picture by whole factors, and
// SDL's event queue feeds the window manager. Without a display the tests
// run themselves again under a virtual X server (xvfb-run) when there is
// one, and are skipped otherwise.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/host/host_sdl.h"
#include "platform/win/compose.h"
#include "support/display_child.h"
#include "support/waits.h"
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

// Sets an environment variable for a scope (null: removes it), then puts
// back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Where the X server has the window now: x, y on the screen, width,
// height. SDL's own answers give what it asked for, which a bare X server
// with no window manager to grant full screen never carries out.
std::array<int, 4> XPlace(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::array<int, 4> out{-1, -1, 0, 0};
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return out;
    Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return out;
    Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &out[0], &out[1], &child);
    out[2] = attributes.width;
    out[3] = attributes.height;
    return out;
}

// What the window holds now, read from its renderer: width x height pixels.
std::vector<std::uint32_t> WindowPixels(SDL_Window* window, int* width, int* height) {
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    std::vector<std::uint32_t> pixels;
    if (!renderer || SDL_GetRendererOutputSize(renderer, width, height) != 0) return pixels;
    pixels.resize(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), *width * 4) != 0)
        pixels.clear();
    for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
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

// Only the band of rows between the first and the last changed one goes to
// the window again; none when the pictures are alike.
TEST(SdlHostPictures, ChangedRowsBoundTheRowsThatDiffer) {
    const host::Frame base = Pattern(5, 6, 3);
    struct Case {
        std::vector<int> changed;  // pixel indices given another value
        bool differs;
        int first, end;
    };
    const Case cases[] = {
        {{}, false, 0, 0},       {{0}, true, 0, 1},          {{29}, true, 5, 6},
        {{7, 8}, true, 1, 2},    {{6, 23}, true, 1, 5},      {{0, 29}, true, 0, 6},
    };
    for (const Case& c : cases) {
        host::Frame after = base;
        for (int i : c.changed) after.pixels[static_cast<std::size_t>(i)] ^= 0x010101u;
        int first = -1, end = -1;
        EXPECT_EQ(host::ChangedRows(base.pixels, after.pixels, 5, &first, &end), c.differs);
        if (!c.differs) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(SdlHostOnDisplay, ShowsAPictureReadsItBackAndPumpsEvents) {
    KV_NEEDS_DISPLAY("SdlHostOnDisplay.ShowsAPictureReadsItBackAndPumpsEvents");

    host::SetFrameSource(nullptr);  // only the pictures given here
    const ScopedEnv windowed("KOVRA3D_FULLSCREEN", "0");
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

    // A picture that differs in a few rows, and the same picture again: the
    // window shows each as it is.
    host::Frame third = second;
    for (int x = 0; x < 80; ++x) third.pixels[static_cast<std::size_t>(30 * 80 + x)] = 0x123456u;
    third.pixels[static_cast<std::size_t>(41 * 80 + 79)] = 0xABCDEFu;
    for (int again = 0; again < 2; ++again) {
        sdl_->Present(third);
        ASSERT_TRUE(sdl_->ReadPresented(&back));
        EXPECT_EQ(back.pixels, third.pixels) << again;
    }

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

// A script that plays as it would headless: the program's time starts at 0,
// passes only in its waits (to the time waited for, or the script's next
// event, whichever comes first), and the machine's own keys and pointer are
// not taken while it plays. A script that keeps the real clock gets the
// real clock.
TEST_F(SdlHostOnDisplay, AScriptPlaysOnTheProgramsOwnTime) {
    KV_NEEDS_DISPLAY("SdlHostOnDisplay.AScriptPlaysOnTheProgramsOwnTime");

    struct Script : host::Host::InputScript {
        std::vector<std::uint32_t> due;  // event times, earliest first
        std::vector<std::uint32_t> delivered;
        bool real = false;
        std::optional<std::uint32_t> NextDue() override {
            if (due.empty()) return std::nullopt;
            return due.front();
        }
        bool Deliver(std::uint32_t now) override {
            bool any = false;
            while (!due.empty() && static_cast<std::int32_t>(now - due.front()) >= 0) {
                delivered.push_back(now);
                due.erase(due.begin());
                any = true;
            }
            return any;
        }
        bool RealClock() const override { return real; }
        double Pace() const override { return 50.0; }  // the test need not wait in real time
    };
    struct Sink : host::InputSink {
        int events = 0;
        void Key(std::uint32_t, bool, std::uint32_t, bool) override { ++events; }
        void Character(unsigned char) override { ++events; }
        void MouseMove(int, int) override { ++events; }
        void MouseButton(Button, bool, int, int) override { ++events; }
        bool Activate(bool active) override { return events += active ? 0 : 100, false; }
        void Close() override {}
    };

    host::SetFrameSource(nullptr);
    const ScopedEnv windowed("KOVRA3D_FULLSCREEN", "0");
    std::string why;
    sdl_ = host::SdlHost::Create(&why);
    ASSERT_NE(sdl_, nullptr) << why;
    sdl_->Present(Pattern(64, 48, 0));
    Sink sink;
    host::InputSink* const savedSink = host::CurrentInputSink();
    host::SetInputSink(&sink);

    Script script;
    script.due = {100, 300};
    sdl_->SetInputScript(&script);
    EXPECT_EQ(sdl_->Milliseconds(), 0u);
    sdl_->Wait(40);
    EXPECT_EQ(sdl_->Milliseconds(), 40u);
    // Work between two waits takes none of the program's time.
    for (volatile int spin = 0; spin < 2000000; spin = spin + 1) {
    }
    EXPECT_EQ(sdl_->Milliseconds(), 40u);
    // The script's event comes before the deadline: the wait ends there and
    // hands it over.
    EXPECT_TRUE(sdl_->WaitForInput(500u));
    EXPECT_EQ(sdl_->Milliseconds(), 100u);
    EXPECT_EQ(script.delivered, (std::vector<std::uint32_t>{100}));
    // A deadline before the next event: the wait ends at the deadline.
    EXPECT_TRUE(sdl_->WaitForInput(150u));
    EXPECT_EQ(sdl_->Milliseconds(), 150u);
    EXPECT_EQ(script.delivered.size(), 1u);
    // The machine's key, pointer and a lost focus are not taken meanwhile.
    SDL_Event events[3]{};
    events[0].type = SDL_KEYDOWN;
    events[0].key.state = SDL_PRESSED;
    events[0].key.keysym.scancode = SDL_SCANCODE_B;
    events[0].key.keysym.sym = SDLK_b;
    events[1].type = SDL_MOUSEMOTION;
    events[1].motion.x = 10;
    events[1].motion.y = 10;
    events[2].type = SDL_WINDOWEVENT;
    events[2].window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    events[2].window.windowID = SDL_GetWindowID(sdl_->Window());
    for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(sdl_->WaitForInput(400u));
    EXPECT_EQ(sdl_->Milliseconds(), 300u);
    EXPECT_EQ(script.delivered, (std::vector<std::uint32_t>{100, 300}));
    sdl_->PollInput();
    EXPECT_EQ(sink.events, 0);

    // Keeping the real clock: the time is the machine's again.
    Script real;
    real.real = true;
    sdl_->SetInputScript(&real);
    const std::uint32_t before = host::RealMilliseconds();
    const std::uint32_t now = sdl_->Milliseconds();
    EXPECT_LE(static_cast<std::int32_t>(before - now), 0);
    sdl_->SetInputScript(nullptr);
    host::SetInputSink(savedSink);
}

TEST_F(SdlHostOnDisplay, ModesSizeTheWindowOrGoFullScreenWithWholeFactors) {
    KV_NEEDS_DISPLAY("SdlHostOnDisplay.ModesSizeTheWindowOrGoFullScreenWithWholeFactors");
    host::SetFrameSource(nullptr);
    std::string why;
    const host::Host::DisplayMode small{320, 240, 8};
    const host::Frame picture = Pattern(320, 240, 5);
    {
        // Asked to stay in a window, a mode is the window's size, and the
        // picture fills it one to one.
        const ScopedEnv windowed("KOVRA3D_FULLSCREEN", "0");
        sdl_ = host::SdlHost::Create(&why);
        ASSERT_NE(sdl_, nullptr) << why;
        sdl_->Present(Pattern(64, 48, 0));
        ASSERT_TRUE(sdl_->ChangeDisplayMode(small));
        EXPECT_FALSE(sdl_->IsFullScreen());
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl_->Window(), &w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        sdl_->Present(picture);
        host::Frame back;
        ASSERT_TRUE(sdl_->ReadPresented(&back));
        EXPECT_EQ(back.pixels, picture.pixels);
        sdl_.reset();
    }

    // By default (nothing in the environment) a mode is the screen's.
    const ScopedEnv fullScreen("KOVRA3D_FULLSCREEN", nullptr);
    sdl_ = host::SdlHost::Create(&why);
    ASSERT_NE(sdl_, nullptr) << why;
    const host::Host::DisplayMode desktop = sdl_->CurrentDisplayMode();
    sdl_->Present(Pattern(64, 48, 0));
    EXPECT_FALSE(sdl_->IsFullScreen()) << "the desktop mode stays in a window";
    SDL_SetWindowPosition(sdl_->Window(), 40, 30);
    const std::array<int, 4> windowed = XPlace(sdl_->Window());
    ASSERT_EQ(windowed[2], 64);
    ASSERT_TRUE(sdl_->ChangeDisplayMode(small));
    EXPECT_TRUE(sdl_->IsFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(sdl_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The window takes the screen once the display has done so.
    int outW = 0, outH = 0;
    // (A guard on a hang only, well inside the child run's minute.)
    kvtest::PollUntil([&] { return outW == desktop.width && outH == desktop.height; }, [&] {
        sdl_->PollInput();
        SDL_GetRendererOutputSize(SDL_GetRenderer(sdl_->Window()), &outW, &outH);
        if (outW != desktop.width || outH != desktop.height) SDL_Delay(10);
    }, std::chrono::seconds(20));
    ASSERT_EQ(outW, desktop.width);
    ASSERT_EQ(outH, desktop.height);
    // The X server shows the window over the whole screen, as SDL draws it,
    // with a window manager to grant full screen or without one.
    EXPECT_EQ(XPlace(sdl_->Window()), (std::array<int, 4>{0, 0, desktop.width, desktop.height}));
    sdl_->Present(picture);

    const SDL_Rect shown = host::ShownRect(320, 240, outW, outH);
    const int factor = shown.w / 320;
    ASSERT_GE(factor, 1);
    EXPECT_EQ(shown.w, 320 * factor) << "a whole factor";
    int w = 0, h = 0;
    const std::vector<std::uint32_t> screen = WindowPixels(sdl_->Window(), &w, &h);
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h;
            const std::uint32_t want =
                inside ? picture.pixels[static_cast<std::size_t>((y - shown.y) / factor) * 320 +
                                        static_cast<std::size_t>((x - shown.x) / factor)]
                       : 0u;
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            ASSERT_EQ(screen[at], want) << x << "," << y;
        }
    // Read back, the picture is itself; the mouse maps onto its pixels.
    host::Frame back;
    ASSERT_TRUE(sdl_->ReadPresented(&back));
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.pixels, picture.pixels);
    const host::View view = sdl_->Input().GetView();
    EXPECT_EQ(view.shown.x, shown.x);
    EXPECT_EQ(view.shown.w, shown.w);
    const host::ScreenPos at = sdl_->Input().ScreenPoint(shown.x + 10 * factor + factor - 1, shown.y + 7 * factor);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 7);

    // The desktop mode leaves full screen: the next picture's window stands
    // where the window stood before.
    ASSERT_TRUE(sdl_->ChangeDisplayMode(desktop));
    EXPECT_FALSE(sdl_->IsFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(sdl_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    sdl_->Present(Pattern(64, 48, 1));
    EXPECT_EQ(XPlace(sdl_->Window()), windowed);
    // A picture as large as the screen (the game maximised on it) moves the
    // window back onto the screen from where it stood, its last rows seen.
    sdl_->Present(Pattern(desktop.width, desktop.height, 2));
    EXPECT_EQ(XPlace(sdl_->Window()), (std::array<int, 4>{0, 0, desktop.width, desktop.height}));
    // A full-screen mode taken before the window opens applies when it does.
    sdl_.reset();
    sdl_ = host::SdlHost::Create(&why);
    ASSERT_NE(sdl_, nullptr) << why;
    ASSERT_TRUE(sdl_->ChangeDisplayMode(small));
    EXPECT_FALSE(sdl_->IsFullScreen()) << "no window yet";
    sdl_->Present(picture);
    EXPECT_TRUE(sdl_->IsFullScreen());
    EXPECT_EQ(XPlace(sdl_->Window()), (std::array<int, 4>{0, 0, desktop.width, desktop.height}));
}

}  // namespace
