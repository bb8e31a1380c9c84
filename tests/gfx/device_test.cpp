/*
 * Tests how GFXDevice picks and steps through display modes, and how it resizes and restores its
 * drawing window. TestDevice plays the back end and logs each resolution request, so a refused
 * change can be told from one that was never asked for. The DeviceWindow tests plug in
 * FakePlacement, which answers from and logs into the file-wide fake; the fixture resets that
 * before each test. The last test sets no placement object and runs against the headless window
 * manager, which it resets before and after use.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "gfx/device.h"
#include "platform/host/host_headless.h"
#include "platform/win/gdi.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace {

// Makes a handle out of a number. The tests compare it for identity only, and no window is created
// for it.
win::HWND Window(std::uintptr_t id) { return reinterpret_cast<win::HWND>(id); }

// A device whose resolution changes are recorded; it takes the size when
// told to succeed.
class TestDevice : public GFXDevice {
public:
    // The two handles differ, so a test can see that window 2, the drawing window, is the one that
    // gets placed.
    TestDevice() : GFXDevice(Window(1), Window(2)) {}
    // For the test that has a real drawing window; the owner stays the made-up handle 1.
    explicit TestDevice(win::HWND drawWindow) : GFXDevice(Window(1), drawWindow) {}

    void SetModes(std::initializer_list<GFXDisplayMode> list) {
        // A false result is accepted for an empty list, where there is nothing to store.
        // ASSERT_TRUE leaves only this helper, so the calling test carries on after a failure
        // here.
        ASSERT_TRUE(modes.SetSize(static_cast<i32>(list.size())) || list.size() == 0);
        i32 i = 0;
        for (const GFXDisplayMode& m : list) modes[i++] = m;
    }

    u8 GetModeFlag() override { return 0; }
    // The request is logged before accept is looked at, so a refused change still leaves an entry.
    // Width and height change only on success.
    bool SetResolution(GFXSize* size) override {
        requests.push_back(*size);
        if (!accept) return false;
        width = size->width;
        height = size->height;
        return true;
    }
    bool Enable(GFXPalette*, u32) override { return true; }
    void Disable() override {}
    bool SetFullScreen(bool on) override {
        fullScreen = on ? 1 : 0;
        return true;
    }
    void Flip(const GFXRect*) override {}
    void Lock(u32) override {}
    void Unlock() override {}
    GFXSurface* GetSurface() override { return nullptr; }
    void Command(i32, const char* const*) override {}
    u32 GetDeviceType() override { return kTypeSoftware; }

    // One entry for each SetResolution call, accepted or refused, in call order.
    std::vector<GFXSize> requests;
    // Set to false to play a back end that refuses the new mode.
    bool accept = true;
};

// Flag 0 is the ordinary mode. An entry with flag 1 cannot be the starting point of a step, but
// FindNearestMode still returns it.
GFXDisplayMode M(u32 w, u32 h, u8 flag = 0) { return GFXDisplayMode{w, h, flag, {0, 0, 0}}; }

}  // namespace

TEST(Device, ConstructedClosedWindowedAt640x480) {
    TestDevice d;
    EXPECT_EQ(d.ownerWindow, Window(1));
    EXPECT_EQ(d.drawWindow, Window(2));
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.enabled, 0);
    EXPECT_EQ(d.fullScreen, 0);
    EXPECT_EQ(d.placementSaved, 0);
    EXPECT_EQ(d.modes.Count(), 0);
    EXPECT_EQ(d.modes.GrowStep(), 5);
}

TEST(Device, SortModesByWidthThenHeight) {
    TestDevice d;
    // Width 640 occurs three times and 800 twice, with their heights out of order, so sorting by
    // width alone would not give the expected list. 640 x 480 is there once flagged and once
    // unflagged.
    d.SetModes({M(800, 600), M(640, 480, 1), M(1024, 768), M(640, 400), M(320, 240), M(800, 480), M(640, 480)});
    d.SortModes();
    const u32 expected[][2] = {{320, 240}, {640, 400}, {640, 480}, {640, 480}, {800, 480}, {800, 600}, {1024, 768}};
    ASSERT_EQ(d.modes.Count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(d.modes[i].width, expected[i][0]) << i;
        EXPECT_EQ(d.modes[i].height, expected[i][1]) << i;
    }
    // Both 640 x 480 entries survive, whatever their order.
    EXPECT_EQ(d.modes[2].flag + d.modes[3].flag, 1);
}

// A later entry replaces the one held only if it is no farther from the request in width and in
// height. For 800 x 480, the entry 640 x 400 is 160 and 80 away and 800 x 600 is 0 and 120 away,
// so the first stays. For 700 x 500, 600 x 400 and 800 x 600 are both 100 and 100 away, and the
// later one wins. A lone 1024 x 768 is 924 and 668 away from 100 x 100, and the request comes back
// unchanged.
TEST(Device, FindNearestMode) {
    struct Case {
        const char* what;
        std::vector<GFXDisplayMode> list;
        GFXSize request;
        GFXSize expected;
    };
    const Case cases[] = {
        {"between two modes", {M(640, 480), M(800, 600)}, {700, 500}, {640, 480}},
        {"nearer in width but farther in height never replaces",
         {M(640, 400), M(800, 600)}, {800, 480}, {640, 400}},
        {"empty list answers the request", {}, {123, 45}, {123, 45}},
        {"a tie goes to the later entry", {M(600, 400), M(800, 600)}, {700, 500}, {800, 600}},
        {"no entry qualifies", {M(1024, 768)}, {100, 100}, {100, 100}},
        {"exact match", {M(512, 384), M(640, 480), M(800, 600)}, {640, 480}, {640, 480}},
        {"flags are not looked at", {M(320, 240, 1)}, {330, 250}, {320, 240}},
        {"above the largest", {M(640, 480), M(1024, 768)}, {1600, 1200}, {1024, 768}},
    };
    for (const Case& c : cases) {
        TestDevice d;
        // The list must have its size before the loop, which writes by index.
        ASSERT_TRUE(d.modes.SetSize(static_cast<i32>(c.list.size())) || c.list.empty());
        for (std::size_t i = 0; i < c.list.size(); ++i) d.modes[static_cast<i32>(i)] = c.list[i];
        const GFXSize got = d.FindNearestMode(c.request);
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
    }
}

// In a window both steps succeed without asking for anything. In full screen the current size is
// looked up among the entries with flag 0 and the neighbouring entry is requested; without a match
// or a neighbour the step returns false and requests nothing. The neighbour itself may be flagged:
// stepping down from the unflagged 640 x 480 at index 2 requests the flagged 640 x 480 at index 1.
TEST(Device, StepThroughModes) {
    struct Case {
        const char* what;
        bool fullScreen;
        GFXSize current;
        std::vector<GFXDisplayMode> list;
        bool larger;
        bool accept;
        bool result;
        // Kept apart from result because a refused change returns false and yet was requested. The
        // request field counts only when this is true.
        bool requested;
        GFXSize request;
    };
    // Smallest first, so a larger mode is the next index and a smaller one the previous index.
    const std::vector<GFXDisplayMode> three = {M(512, 384), M(640, 480), M(800, 600)};
    const Case cases[] = {
        {"window: larger changes nothing", false, {640, 480}, three, true, true, true, false, {}},
        {"window: smaller changes nothing", false, {640, 480}, three, false, true, true, false, {}},
        {"window: even off the list", false, {1, 1}, three, true, true, true, false, {}},
        {"larger from the middle", true, {640, 480}, three, true, true, true, true, {800, 600}},
        {"smaller from the middle", true, {640, 480}, three, false, true, true, true, {512, 384}},
        {"larger at the largest", true, {800, 600}, three, true, true, false, false, {}},
        {"smaller at the smallest", true, {512, 384}, three, false, true, false, false, {}},
        {"current size not listed", true, {700, 500}, three, true, true, false, false, {}},
        {"current size not listed, smaller", true, {700, 500}, three, false, true, false, false, {}},
        {"current size only flagged", true, {640, 480}, {M(512, 384), M(640, 480, 1), M(800, 600)}, true, true,
         false, false, {}},
        {"starts from the first unflagged entry", true, {640, 480},
         {M(512, 384), M(640, 480, 1), M(640, 480), M(800, 600)}, false, true, true, true, {640, 480}},
        {"a refused change is reported", true, {640, 480}, three, true, false, false, true, {800, 600}},
        {"empty list", true, {640, 480}, {}, true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        TestDevice d;
        d.fullScreen = c.fullScreen ? 1 : 0;
        // Written straight into the fields, since going through SetResolution would log a request
        // and upset the count below.
        d.width = c.current.width;
        d.height = c.current.height;
        d.accept = c.accept;
        ASSERT_TRUE(d.modes.SetSize(static_cast<i32>(c.list.size())) || c.list.empty());
        for (std::size_t i = 0; i < c.list.size(); ++i) d.modes[static_cast<i32>(i)] = c.list[i];

        const bool result = c.larger ? d.NextLargerMode() : d.NextSmallerMode();
        EXPECT_EQ(result, c.result) << c.what;
        if (c.requested) {
            // Stops here unless there was exactly one request, because the next lines index the
            // first.
            ASSERT_EQ(d.requests.size(), 1u) << c.what;
            EXPECT_EQ(d.requests[0].width, c.request.width) << c.what;
            EXPECT_EQ(d.requests[0].height, c.request.height) << c.what;
        } else {
            // Without a request the size must not have moved either, whether the step succeeded or
            // failed.
            EXPECT_TRUE(d.requests.empty()) << c.what;
            EXPECT_EQ(d.width, c.current.width) << c.what;
            EXPECT_EQ(d.height, c.current.height) << c.what;
        }
    }
}

// ---- window size -----------------------------------------------------------

namespace {

// One logged PlaceWindow call. The numbers are the position and size of the whole window including
// its frame, not its edges.
struct Placement {
    win::HWND window;
    i32 x, y, w, h;
    bool topMost;
};

// The state behind FakePlacement. Tests set the answers here and read the logs from here.
struct WindowFake {
    // Edges, not a size: a 640 x 480 window at (100, 50). Tests change it to see whether the
    // device reads the rectangle again.
    GFXRect windowRect{100, 50, 740, 530};
    int rectReads = 0;
    bool moveResult = true;
    std::vector<Placement> moves;
    std::vector<GFXRect> framed;
} fake;

// A frame of 4 pixels with a 30-pixel caption and menu bar.
class FakePlacement final : public GFXWindowPlacement {
public:
    bool GetWindowRect(win::HWND, GFXRect* out) override {
        ++fake.rectReads;
        *out = fake.windowRect;
        return true;
    }
    // Logs the client rectangle before growing it in place. (0, 0, 640, 480) becomes (-4, -30,
    // 644, 484), which is 648 wide and 514 high.
    bool FrameClientRect(win::HWND, GFXRect* r) override {
        fake.framed.push_back(*r);
        r->left -= 4;
        r->top -= 30;
        r->right += 4;
        r->bottom += 4;
        return true;
    }
    // Logs the call even when it is going to report failure. It leaves windowRect alone, so a test
    // that needs the window to have moved sets that itself.
    bool PlaceWindow(win::HWND window, i32 x, i32 y, i32 w, i32 h, bool topMost) override {
        fake.moves.push_back(Placement{window, x, y, w, h, topMost});
        return fake.moveResult;
    }
};

class DeviceWindow : public ::testing::Test {
protected:
    void SetUp() override { fake = WindowFake{}; }
    // Belongs to the fixture so that it outlives the device in the test body, which keeps a
    // pointer to it.
    FakePlacement placement;
};

}  // namespace

TEST_F(DeviceWindow, AdjustSizesTheClientAreaAndKeepsThePlacementOnce) {
    TestDevice d;
    d.windowPlacement = &placement;
    // With a null size the client area asked for is 640 x 480, the size a new device starts with.
    EXPECT_TRUE(d.AdjustWindowSize(nullptr));
    ASSERT_EQ(fake.framed.size(), 1u);
    EXPECT_EQ(fake.framed[0].left, 0);
    EXPECT_EQ(fake.framed[0].top, 0);
    EXPECT_EQ(fake.framed[0].right, 640);
    EXPECT_EQ(fake.framed[0].bottom, 480);
    ASSERT_EQ(fake.moves.size(), 1u);
    EXPECT_EQ(fake.moves[0].window, Window(2));
    // The frame's top left corner lands off the screen, so that the client area begins at (0, 0).
    EXPECT_EQ(fake.moves[0].x, -4);
    EXPECT_EQ(fake.moves[0].y, -30);
    EXPECT_EQ(fake.moves[0].w, 648);
    EXPECT_EQ(fake.moves[0].h, 514);
    EXPECT_TRUE(fake.moves[0].topMost);
    EXPECT_EQ(d.placementSaved, 1);
    EXPECT_EQ(d.savedRect.left, 100);
    EXPECT_EQ(d.savedRect.bottom, 530);

    // The window has moved; a second adjustment keeps the first placement.
    fake.windowRect = GFXRect{-4, -30, 644, 484};
    const GFXSize size{320, 200};
    fake.moveResult = false;
    EXPECT_FALSE(d.AdjustWindowSize(&size));
    // Still the one read made by the first adjustment: with placementSaved set, the rectangle is
    // not fetched again and the original placement survives.
    EXPECT_EQ(fake.rectReads, 1);
    // 320 + 4 + 4 = 328 wide, and 200 + 30 + 4 = 234 high.
    EXPECT_EQ(fake.moves[1].w, 328);
    EXPECT_EQ(fake.moves[1].h, 234);
    EXPECT_EQ(d.savedRect.left, 100);
    EXPECT_EQ(d.savedRect.top, 50);
    EXPECT_EQ(d.placementSaved, 1);  // marked even when the move fails
}

TEST_F(DeviceWindow, RestorePutsTheWindowBackAndForgetsThePlacement) {
    TestDevice d;
    d.windowPlacement = &placement;
    ASSERT_TRUE(d.AdjustWindowSize(nullptr));
    fake.moveResult = true;
    EXPECT_TRUE(d.RestoreWindowPlacement());
    ASSERT_EQ(fake.moves.size(), 2u);
    // The saved edges turned back into a position and a size: 740 - 100 = 640 and 530 - 50 = 480.
    EXPECT_EQ(fake.moves[1].x, 100);
    EXPECT_EQ(fake.moves[1].y, 50);
    EXPECT_EQ(fake.moves[1].w, 640);
    EXPECT_EQ(fake.moves[1].h, 480);
    EXPECT_FALSE(fake.moves[1].topMost);
    EXPECT_EQ(d.placementSaved, 0);

    // The next adjustment keeps the window's placement again.
    fake.windowRect = GFXRect{10, 20, 30, 40};
    ASSERT_TRUE(d.AdjustWindowSize(nullptr));
    // Restoring cleared placementSaved, so this adjustment had to read the rectangle a second
    // time.
    EXPECT_EQ(fake.rectReads, 2);
    EXPECT_EQ(d.savedRect.left, 10);
}

// Unless another is set, the window manager itself sizes the drawing window:
// a framed window gets the client area asked for and comes back to where it
// was.
TEST(DeviceWindowManager, TheWindowManagerSizesAndPlacesTheDrawingWindow) {
    win::host::Install(nullptr);
    win::host::Headless().ResetDisplay();
    win::layer::ResetWindowManager();
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "DeviceWindowTest";
    // The class has to be registered before CreateWindowExA can name it.
    win::RegisterClassA(&wc);
    win::HWND window = win::CreateWindowExA(0, "DeviceWindowTest", "", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 100,
                                            50, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    win::RECT before{};
    ASSERT_TRUE(win::GetWindowRect(window, &before));

    // windowPlacement is left as constructed, which is what sends the calls below to the window
    // manager.
    TestDevice d(window);
    const GFXSize size{320, 240};
    EXPECT_TRUE(d.AdjustWindowSize(&size));
    win::RECT client{};
    ASSERT_TRUE(win::GetClientRect(window, &client));
    // Measured on the client area, because the outer window must be larger by its frame and
    // caption.
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 240);
    // The saved rectangle is the outer one, taken before the resize.
    EXPECT_EQ(d.savedRect.left, before.left);
    EXPECT_EQ(d.savedRect.bottom, before.bottom);

    EXPECT_TRUE(d.RestoreWindowPlacement());
    win::RECT after{};
    ASSERT_TRUE(win::GetWindowRect(window, &after));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    win::DestroyWindow(window);
    win::layer::ResetWindowManager();
}
