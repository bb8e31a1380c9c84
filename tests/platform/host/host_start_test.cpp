// Choosing the host at start (registered factories; command line,
// environment, display), and the picture the hosts are given: the main
// window's client area, or the visible DirectDraw surface full screen, kept
// by the headless host and written to BMP on request.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_start.h"
#include "platform/win/compose.h"
#include "platform/win/gdi_layer.h"
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// Sets environment variables for a test and puts the old values back.
class EnvironmentGuard {
public:
    // Unset and empty are kept apart: a missing variable is saved as nullopt and later unset
    // again, not set to an empty string.
    EnvironmentGuard() {
        // The values are copied into strings, since the pointer from getenv may not survive the
        // changes a test makes.
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // saved_ was filled in the order of kNames, so the same index pairs a name with its old value.
    ~EnvironmentGuard() {
        for (std::size_t i = 0; i < kNames.size(); ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // A null value unsets the variable, which lets the case tables below write nullptr for "not
    // set".
    static void Set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    // These are the variables that steer the choice of a host in these tests. One that a test
    // changes but that is missing here would leak into later tests.
    static constexpr std::array<const char*, 4> kNames = {"DISPLAY", "WAYLAND_DISPLAY", "KOVRA3D_HEADLESS",
                                                           "KOVRA3D_HOST"};
    std::vector<std::optional<std::string>> saved_;
};

// The option is found wherever it stands, each occurrence is removed, and the other arguments
// close up in their old order.
TEST(HostChoice, TheCommandLineOptionIsTakenOutOfTheArguments) {
    std::string a0 = "kovra3d", a1 = "-a", a2 = "--headless", a3 = "x", a4 = "--headless";
    // The array ends in a null pointer as main's does. The strings are writable locals because
    // argv is an array of char*, not const char*.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    int argc = 5;
    EXPECT_TRUE(host::TakeHostOptions(&argc, argv).headless);
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[0], "kovra3d");
    EXPECT_STREQ(argv[1], "-a");
    EXPECT_STREQ(argv[2], "x");
    // Five arguments less two options leave three, and the terminating null must move down to
    // argv[3] with them.
    EXPECT_EQ(argv[3], nullptr);

    char* plain[] = {a0.data(), a1.data(), nullptr};
    argc = 2;
    EXPECT_FALSE(host::TakeHostOptions(&argc, plain).headless);
    EXPECT_EQ(argc, 2);
}

// Made-up factories: "screen" needs a display and is preferred, "file" does
// not; both start only when the test lets them.
std::vector<host::HostFactory> MadeUpHosts() {
    // The values are the name, the preference, whether a display is needed, and the start
    // function. The start functions are null because picking candidates only yields names and
    // starts nothing.
    return {host::HostFactory{"file", 10, false, nullptr}, host::HostFactory{"headless", -1000, false, nullptr},
            host::HostFactory{"screen", 100, true, nullptr}};
}

// The order of precedence runs from a demand for headless, through the option's name and
// KOVRA3D_HOST, to preference among the hosts that suit the display.
TEST(HostChoice, CandidatesFollowTheOptionTheEnvironmentAndTheDisplay) {
    EnvironmentGuard guard;
    using Names = std::vector<std::string>;
    // A nullptr in the variable columns means unset, which the table tells apart from an empty
    // string.
    struct Case {
        const char* name;
        bool option;
        const char* asked;  // HostOptions::name
        const char* hostVariable;
        const char* headlessVariable;
        const char* display;
        const char* wayland;
        Names want;
    };
    // With no display, "screen" drops out and the rest sort by preference, 10 before -1000. With a
    // display, "screen" at 100 comes before "file" at 10 and "headless" is left out. A name skips
    // both the filter and the check that it is registered, so "nothing" is still returned.
    const Case cases[] = {
        {"no display: hosts without one", false, "", nullptr, nullptr, nullptr, nullptr, {"file", "headless"}},
        {"an empty DISPLAY is none", false, "", nullptr, nullptr, "", nullptr, {"file", "headless"}},
        // A named display is meant to be shown on: never silently headless.
        {"X display: by preference", false, "", nullptr, nullptr, ":0", nullptr, {"screen", "file"}},
        {"Wayland display", false, "", nullptr, nullptr, nullptr, "wayland-0", {"screen", "file"}},
        {"--headless", true, "", "screen", nullptr, ":0", nullptr, {"headless"}},
        {"KOVRA3D_HEADLESS=1", false, "screen", nullptr, "1", ":0", "wayland-0", {"headless"}},
        {"KOVRA3D_HEADLESS=yes", false, "", nullptr, "yes", ":0", nullptr, {"headless"}},
        {"KOVRA3D_HEADLESS=0", false, "", nullptr, "0", ":0", nullptr, {"screen", "file"}},
        {"KOVRA3D_HEADLESS empty", false, "", nullptr, "", ":0", nullptr, {"screen", "file"}},
        // A host asked for by name is the only one tried.
        {"KOVRA3D_HOST names one", false, "", "screen", nullptr, nullptr, nullptr, {"screen"}},
        {"KOVRA3D_HOST=headless", false, "", "headless", nullptr, ":0", nullptr, {"headless"}},
        {"an unknown name is tried alone", false, "", "nothing", nullptr, nullptr, nullptr, {"nothing"}},
        {"the option's name before the variable", false, "file", "screen", nullptr, ":0", nullptr, {"file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four variables are set or unset for every case, so neither the machine's environment
        // nor the case before can affect the result.
        EnvironmentGuard::Set("KOVRA3D_HOST", c.hostVariable);
        EnvironmentGuard::Set("KOVRA3D_HEADLESS", c.headlessVariable);
        EnvironmentGuard::Set("DISPLAY", c.display);
        EnvironmentGuard::Set("WAYLAND_DISPLAY", c.wayland);
        host::HostOptions options;
        options.headless = c.option;
        options.name = c.asked;
        EXPECT_EQ(host::HostCandidates(options, MadeUpHosts()), c.want);
    }
}

// A host that counts the hosts alive, registered under a name of the test's.
struct CountedHost final : host::Host {
    // Counts constructions less destructions, which shows whether starting and stopping really
    // release the host.
    static inline int alive = 0;
    CountedHost() { ++alive; }
    ~CountedHost() override { --alive; }
    // A fixed value, by which the test can tell that this host is the one behind host::Current().
    std::uint32_t Milliseconds() override { return 7; }
    void Wait(std::uint32_t) override {}
    bool HasDisplay() const override { return false; }
};

// Follows one process through several starts: by preference, by name, by option, after a stop, and
// when nothing starts. The steps build on each other, as the running host and the registered
// factories carry over.
TEST(HostChoice, StartingTriesTheCandidatesInOrderAndInstallsTheFirstThatStarts) {
    EnvironmentGuard guard;
    // With no display named and no host asked for, choice falls to preference among the hosts that
    // need no display.
    EnvironmentGuard::Set("DISPLAY", nullptr);
    EnvironmentGuard::Set("WAYLAND_DISPLAY", nullptr);
    EnvironmentGuard::Set("KOVRA3D_HEADLESS", nullptr);
    EnvironmentGuard::Set("KOVRA3D_HOST", nullptr);
    int asked = 0;
    // Preference -1 puts this one ahead of "test-counted" at -2. The function holds a reference to
    // the local asked, so it must be unregistered before the test returns.
    host::RegisterHost(host::HostFactory{"test-refuses", -1, false, [&](std::string* why) {
                                             ++asked;
                                             *why = "made to refuse";
                                             // A null pointer is how a factory refuses. StartHost
                                             // then goes on to the next candidate.
                                             return std::shared_ptr<host::Host>();
                                         }});
    host::RegisterHost(host::HostFactory{"test-counted", -2, false, [](std::string*) {
                                             return std::shared_ptr<host::Host>(new CountedHost);
                                         }});

    // StartHost returns the name of the host that started, or an empty string when none did.
    EXPECT_EQ(host::StartHost(host::HostOptions{}), "test-counted");
    EXPECT_EQ(asked, 1) << "the preferred one was tried first";
    // The factory's own pointer is gone by now, so a count of one means the host is being held for
    // as long as it runs.
    EXPECT_EQ(CountedHost::alive, 1);
    EXPECT_EQ(host::Current().Milliseconds(), 7u);
    EXPECT_EQ(host::RunningHostName(), "test-counted");

    // Asked for by name: the headless host, which is shared, not made.
    EXPECT_EQ(host::StartHost(host::HostOptions{false, "headless"}), "headless");
    EXPECT_EQ(CountedHost::alive, 0) << "starting again stopped the running host";
    // Compared by address, since it must be the one shared headless host and not another of its
    // kind.
    EXPECT_EQ(&host::Current(), &host::Headless());

    // From here the variable names a host, so the starts below differ only in their options.
    EnvironmentGuard::Set("KOVRA3D_HOST", "test-counted");
    EXPECT_EQ(host::StartHost(host::HostOptions{true, ""}), "headless") << "--headless wins over the variable";
    EXPECT_EQ(host::StartHost(host::HostOptions{}), "test-counted");
    host::StopHost();
    EXPECT_EQ(CountedHost::alive, 0);
    // After a stop Current() is still usable: it falls back to the headless host, and
    // RunningHostName agrees.
    EXPECT_EQ(&host::Current(), &host::Headless());
    EXPECT_EQ(host::RunningHostName(), "headless");

    // Nothing that was asked for starts: no host, and no silent headless run.
    EnvironmentGuard::Set("KOVRA3D_HOST", "no-such-host");
    EXPECT_EQ(host::StartHost(host::HostOptions{}), "") << "an unknown name starts nothing";
    EnvironmentGuard::Set("KOVRA3D_HOST", "test-refuses");
    // "test-counted" is still registered and would start, so an empty result shows that a name
    // allows no fallback.
    EXPECT_EQ(host::StartHost(host::HostOptions{}), "") << "a named host that refuses is not replaced";
    EnvironmentGuard::Set("KOVRA3D_HOST", nullptr);
    // Naming a display takes the headless host out of the candidates. StartHost can then fail even
    // with no host asked for by name.
    EnvironmentGuard::Set("DISPLAY", ":99");
    // The working factory is taken out before one of the same name goes in. The new one needs a
    // display and refuses to start.
    host::UnregisterHost("test-counted");
    host::RegisterHost(host::HostFactory{"test-counted", -2, true, [](std::string*) {
                                             return std::shared_ptr<host::Host>();
                                         }});
    EXPECT_EQ(host::StartHost(host::HostOptions{}), "") << "a named display that no host reaches";
    // A failed start is reported by the empty name alone. Current() must still give a host.
    EXPECT_EQ(&host::Current(), &host::Headless()) << "the headless host stays installed for what runs after";
    host::StopHost();

    // Left registered, they would be tried by later starts in this process.
    host::UnregisterHost("test-refuses");
    host::UnregisterHost("test-counted");
}

// Registration happens before main in static objects, so it depends on what is linked in. Only
// presence is checked, not order or number.
TEST(HostChoice, TheBuiltInHostsAreRegistered) {
    std::vector<std::string> names;
    for (const host::HostFactory& h : host::RegisteredHosts()) names.push_back(h.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "headless"), names.end());
    // This binary links the SDL2 host (platform_sdl): its static registration ran.
    EXPECT_NE(std::find(names.begin(), names.end(), "sdl"), names.end());
}

// Adds to the window fixture a forgotten picture at both ends and a directory for BMP files. The
// headless host is shared by the whole process, so a picture left there would show up in the next
// test.
class PresentTest : public UserTest {
protected:
    // The base fixture is set up first and taken down last, so the windows' state is there for
    // everything in between.
    void SetUp() override {
        UserTest::SetUp();
        host::Headless().ForgetPresented();
        // The process id keeps test processes running side by side out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("kv_present_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        host::Headless().ForgetPresented();
        std::filesystem::remove_all(dir_);
        UserTest::TearDown();
    }
    // Returns void because ASSERT_NE leaves the function with a plain return. A failure here ends
    // Fill but not the test that called it.
    static void Fill(HWND window, RECT r, COLORREF colour) {
        HDC dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        // The brush was passed to FillRect and never selected into the device context, so it can
        // be deleted before the context is released.
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
    // The main window: a caption and a frame around a 200 x 150 client area.
    static HWND MainWindow() {
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
        RECT outer{0, 0, 200, 150};
        // Grows the rectangle outward from the wanted client area, so left and top become
        // negative. The window's size is therefore taken from the differences, not from right and
        // bottom.
        AdjustWindowRect(&outer, style, FALSE);
        return CreateWindowExA(0, "Logging", "Bass Lake", style, 40, 30, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    }
    std::filesystem::path dir_;
};

TEST_F(PresentTest, ThePumpRegistersTheWindowManagerAsTheHostsSinkAndFrameSource) {
    // Both are cleared first, so whatever is found after the PeekMessageA call was put there by
    // it.
    host::SetInputSink(nullptr);
    host::SetFrameSource(nullptr);
    MSG msg;
    // The queue need not hold a message. The call itself does the registering.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    host::InputSink* sink = host::CurrentInputSink();
    ASSERT_NE(sink, nullptr);
    ASSERT_NE(host::CurrentFrameSource(), nullptr);

    // The messages from creating the window are drained before any input goes in, which leaves the
    // queue to what the sink posts.
    HWND main = MainWindow();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    host::Frame frame;
    ASSERT_TRUE(host::CurrentFrameSource()(&frame));
    EXPECT_EQ(frame.width, 200);
    // Input from the host takes the same road as a real key: the sink queues it and the pump hands
    // it out as WM_KEYDOWN.
    sink->Key(VK_ESCAPE, true, 0x01, false);
    // The same message as lower and upper limit lets this one through and leaves any others in the
    // queue.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
    // Closing the host window is the main window's close box.
    sink->Close();
    // Closing arrives as a system command that the window may still handle or refuse. The sink
    // does not destroy the window itself.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, main);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_CLOSE));
}

// Three things decide: the window is visible, has no owner, and is the highest of those that
// remain. The steps change one of them at a time.
TEST_F(PresentTest, TheHostWindowIsTheTopMostVisibleUnownedWindow) {
    EXPECT_EQ(layer::HostWindow(), nullptr);
    // Made without WS_VISIBLE, so it exists but does not count until it is shown further down.
    HWND hidden = Popup(0, 0, 50, 50, 0);
    EXPECT_EQ(layer::HostWindow(), nullptr);
    HWND main = MainWindow();
    EXPECT_EQ(layer::HostWindow(), main);
    HWND dialog = Popup(60, 60, 40, 40, WS_VISIBLE, main);  // owned, on top
    // Makes sure the dialog really is on top. Otherwise the next check would pass without testing
    // that owned windows are passed over.
    EXPECT_EQ(GetTopWindow(nullptr), dialog);
    EXPECT_EQ(layer::HostWindow(), main);
    ShowWindow(hidden, SW_SHOW);
    EXPECT_EQ(layer::HostWindow(), hidden) << "now the top-most";
    // The choice follows the stacking order as it changes and is not fixed by the first window
    // found.
    BringWindowToTop(main);
    EXPECT_EQ(layer::HostWindow(), main);
}

// Goes from no picture, through composing and saving one, to saving it again after its window has
// gone.
TEST_F(PresentTest, TheHeadlessHostKeepsTheClientAreaAndWritesItAsBmp) {
    host::Frame frame;
    EXPECT_FALSE(layer::PresentToHost()) << "no window";
    EXPECT_FALSE(host::Headless().ReadPresented(&frame));
    // With no window to compose and no picture kept from before, there is nothing to write and the
    // call reports false.
    EXPECT_FALSE(layer::SaveScreenshot((dir_ / "none.bmp").string()));

    HWND main = MainWindow();
    RECT client;
    ASSERT_TRUE(GetClientRect(main, &client));
    Fill(main, client, RGB(0, 0, 255));
    // Right and bottom are exclusive, so red covers x 10 to 29 and y 20 to 24. That is why (29,
    // 24) is checked as red and (30, 24) as blue.
    Fill(main, RECT{10, 20, 30, 25}, RGB(255, 0, 0));
    HWND child = Child(main, 100, 100, 20, 10);
    Fill(child, RECT{0, 0, 20, 10}, RGB(0, 255, 0));
    // Set before composing because the frame carries the cursor too. IDC_WAIT is resource number
    // 32514, which is checked below.
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));

    ASSERT_TRUE(layer::PresentToHost());
    ASSERT_TRUE(host::Headless().ReadPresented(&frame));
    ASSERT_EQ(client.right, 200);
    ASSERT_EQ(client.bottom, 150);
    ASSERT_EQ(frame.width, 200);
    ASSERT_EQ(frame.height, 150);
    // One value a pixel with no padding between rows, which the index y * width + x relies on.
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(frame.width * frame.height));
    auto at = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y * frame.width + x)]; };
    // Frame pixels are 0xRRGGBB, while a COLORREF holds red in its low byte. RGB(0, 0, 255) is
    // 0xFF0000 as a COLORREF and 0x0000FF here.
    EXPECT_EQ(at(0, 0), 0x0000FFu);
    EXPECT_EQ(at(10, 20), 0xFF0000u);
    EXPECT_EQ(at(29, 24), 0xFF0000u);
    EXPECT_EQ(at(30, 24), 0x0000FFu);
    EXPECT_EQ(at(100, 100), 0x00FF00u) << "children are composed in";
    EXPECT_EQ(at(frame.width - 1, frame.height - 1), 0x0000FFu);

    // What goes with the picture: where the client area lies on the screen,
    // the window's text and the cursor.
    host::Frame full;
    ASSERT_TRUE(layer::ComposeFrame(&full));
    // The client's top left corner in screen coordinates. It lies inside the window's position of
    // (40, 30) by the frame and caption.
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    EXPECT_EQ(full.originX, origin.x);
    EXPECT_EQ(full.originY, origin.y);
    EXPECT_EQ(full.title, "Bass Lake");
    EXPECT_EQ(full.cursor, 32514);
    // ShowCursor keeps a count, so this one step hides the cursor and the frame reports 0. The
    // matching call below restores the count for later tests.
    ShowCursor(FALSE);
    ASSERT_TRUE(layer::ComposeFrame(&full));
    EXPECT_EQ(full.cursor, 0);
    ShowCursor(TRUE);

    // The screenshot is the picture, bottom-up 24-bit BMP.
    const std::string path = (dir_ / "shot.bmp").string();
    ASSERT_TRUE(layer::SaveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 54 bytes are the 14-byte file header and the 40-byte info header. The check comes first
    // because bytes[28] is read next.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    // The bit count stands 14 bytes into the info header, so at 14 + 14 = 28 in the file.
    EXPECT_EQ(bytes[28], 24) << "bits a pixel";
    layer::ComposedImage decoded;
    ASSERT_TRUE(layer::DecodeBmp(bytes, &decoded));
    EXPECT_EQ(decoded.width, frame.width);
    EXPECT_EQ(decoded.height, frame.height);
    // Decoding must undo both the bottom-up rows and the byte order of the colours, so equal
    // pixels cover the whole round trip.
    EXPECT_EQ(decoded.pixels, frame.pixels);

    // Once the window is gone the last picture is still there to write.
    DestroyWindow(main);
    // Presenting fails without a window but must not throw away the kept picture, which the next
    // call writes.
    EXPECT_FALSE(layer::PresentToHost());
    ASSERT_TRUE(layer::SaveScreenshot(path));
}

// The picture is the part of the client area that lies on the display, at the top left of which
// originX and originY point.
TEST_F(PresentTest, APartOfTheWindowOffTheDisplayIsNoPartOfThePicture) {
    // A window as large as the display and 18 rows more, as a maximised
    // window with the menu lies: the picture is the display's rows alone.
    const host::Host::DisplayMode display = host::Headless().CurrentDisplayMode();
    const DWORD style = WS_POPUP | WS_VISIBLE;
    HWND main = CreateWindowExA(0, "Logging", "Bass Lake", style, 0, 0, display.width, display.height + 18, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(main, &client));
    Fill(main, client, RGB(0, 0, 255));
    // Only the 18 rows past the bottom edge are red. If they were not cut off, the last pixel of
    // the frame would be red instead of blue.
    Fill(main, RECT{0, display.height, display.width, display.height + 18}, RGB(255, 0, 0));
    host::Frame frame;
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    EXPECT_EQ(frame.width, display.width);
    EXPECT_EQ(frame.height, display.height);
    EXPECT_EQ(frame.pixels.back(), 0x0000FFu) << "the rows below the display are cut off";
    // Moved right by 10, the window loses its last columns to the display's
    // edge as well.
    SetWindowPos(main, nullptr, 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    // The window now covers columns 10 to width + 9 and the display ends at width - 1, which
    // leaves width - 10 columns.
    EXPECT_EQ(frame.width, display.width - 10);
    EXPECT_EQ(frame.height, display.height);
    EXPECT_EQ(frame.originX, 10);
    EXPECT_EQ(frame.originY, 0);
}

// In exclusive full screen mode the primary surface replaces the window as the picture, until the
// cooperative level is set back to normal.
TEST_F(PresentTest, FullScreenTheVisibleDirectDrawSurfaceIsThePicture) {
    HWND main = MainWindow();
    // Blue in the window and other colours in the surface make it plain which of the two was
    // taken.
    Fill(main, RECT{0, 0, 200, 150}, RGB(0, 0, 255));
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    // Exclusive full screen comes before the mode change and the primary surface, which belong to
    // that mode.
    ASSERT_EQ(dd->SetCooperativeLevel(main, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 16), DD_OK);
    DDSURFACEDESC desc{};
    // DirectDraw checks dwSize to tell which structure it was given, so it is filled in before
    // each description is passed.
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    ASSERT_EQ(primary->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    auto* row = static_cast<std::uint16_t*>(locked.lpSurface);
    // Five bits a colour: 0x7C00 is bits 10 to 14, red at its full 31, and must widen to 0xFF
    // rather than 0xF8. 0x001F is full blue in the same way.
    row[0] = 0x7C00;  // 5-5-5 red
    // The last pixel of the first row. Staying within row 0 means the surface's pitch need not be
    // known.
    row[319] = 0x001F;
    ASSERT_EQ(primary->Unlock(locked.lpSurface), DD_OK);

    host::Frame frame;
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    EXPECT_EQ(frame.originX, 0);
    EXPECT_EQ(frame.originY, 0);
    layer::PrimaryImage visible;
    ASSERT_TRUE(layer::CapturePrimarySurface(&visible));
    // ComposeFrame and the direct capture must give the same pixels, so the conversion from 16
    // bits agrees between them.
    EXPECT_EQ(frame.pixels, visible.pixels);
    EXPECT_EQ(frame.pixels[0], 0xFF0000u);
    EXPECT_EQ(frame.pixels[319], 0x0000FFu);

    // Back in a window, the window is the picture again.
    primary->Release();
    ASSERT_EQ(dd->SetCooperativeLevel(main, DDSCL_NORMAL), DD_OK);
    // Zero means this was the last reference, so the surface released above no longer holds on to
    // the DirectDraw object.
    EXPECT_EQ(dd->Release(), 0u);
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    EXPECT_EQ(frame.width, 200);
    EXPECT_EQ(frame.height, 150);
    // The headless host outlives the test, so its 320 x 240 mode is undone for the tests that
    // follow.
    host::Headless().ResetDisplay();
}

}  // namespace
