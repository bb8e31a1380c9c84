// The SDL2 host's input: SDL scan codes to virtual keys, SDL events to the
// window manager's messages (key, character, mouse, double-click, focus and
// close), typed text to code page 1252, and the picture's place in the
// window. No display is needed: the events are made up.
#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_sdl_input.h"
#include "platform/win/compose.h"
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// Builds a key event with the fields a keyboard would fill. The place of the key (scancode) and
// what the layout prints on it (symbol) are given apart, so a test can make them disagree. Num
// Lock travels in mod, as KMOD_NUM.
SDL_Event KeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode symbol = SDLK_UNKNOWN, bool repeat = false,
                   Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = symbol;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event TextEvent(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array, so the copy is bounded by its size and ends in a zero
    // byte; a longer text would be cut.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

SDL_Event MotionEvent(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event ButtonEvent(bool down, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The click count stays 1 even for the second press of a double-click, so a double-click
    // message in these tests can't come from SDL's own count.
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST(SdlKeyTable, ScanCodesBecomeVirtualKeysWithUsScanCodesAndTheExtendedBit) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode symbol;
        bool numLock;
        // The expected virtual key, scan code and extended bit, in that order, or no value for a
        // key that has no translation.
        std::optional<host::KeyStroke> want;
    };
    using K = host::KeyStroke;
    // The rows pin down three rules. A letter's virtual key comes from the symbol and its scan
    // code from the place, so SDL's Q position with symbol a gives 'A' with 0x10. The extended bit
    // tells twins apart: Home and keypad 7 without Num Lock share VK_HOME and 0x47, but just the
    // first is extended. Num Lock changes a keypad key's virtual key, while its scan code stays
    // the same.
    const Case cases[] = {
        {"letter", SDL_SCANCODE_A, SDLK_a, false, K{'A', 0x1E, false}},
        {"letter follows the layout, scan code the place", SDL_SCANCODE_Q, SDLK_a, false, K{'A', 0x10, false}},
        {"letter with no letter symbol", SDL_SCANCODE_Z, SDLK_UNKNOWN, false, K{'Z', 0x2C, false}},
        {"digit 1", SDL_SCANCODE_1, SDLK_1, false, K{'1', 0x02, false}},
        {"digit 0", SDL_SCANCODE_0, SDLK_0, false, K{'0', 0x0B, false}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, false, K{VK_F1, 0x3B, false}},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, false, K{VK_F10, 0x44, false}},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, false, K{VK_F12, 0x58, false}},
        {"up", SDL_SCANCODE_UP, SDLK_UP, false, K{VK_UP, 0x48, true}},
        {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, false, K{VK_LEFT, 0x4B, true}},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, false, K{VK_RETURN, 0x1C, false}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false, K{VK_RETURN, 0x1C, true}},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, K{VK_ESCAPE, 0x01, false}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, false, K{VK_TAB, 0x0F, false}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, false, K{VK_BACK, 0x0E, false}},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, false, K{VK_SPACE, 0x39, false}},
        {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false, K{VK_LSHIFT, 0x2A, false}},
        {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false, K{VK_RSHIFT, 0x36, false}},
        {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, false, K{VK_LCONTROL, 0x1D, false}},
        {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, false, K{VK_RCONTROL, 0x1D, true}},
        {"left Alt", SDL_SCANCODE_LALT, SDLK_LALT, false, K{VK_LMENU, 0x38, false}},
        {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, false, K{VK_RMENU, 0x38, true}},
        {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, false, K{VK_INSERT, 0x52, true}},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, false, K{VK_DELETE, 0x53, true}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, false, K{VK_HOME, 0x47, true}},
        {"End", SDL_SCANCODE_END, SDLK_END, false, K{VK_END, 0x4F, true}},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, false, K{VK_PRIOR, 0x49, true}},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, false, K{VK_NEXT, 0x51, true}},
        {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, true, K{VK_NUMPAD0 + 7, 0x47, false}},
        {"keypad 7 without Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, false, K{VK_HOME, 0x47, false}},
        {"keypad 5 without Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, false, K{VK_CLEAR, 0x4C, false}},
        {"keypad 0 with Num Lock", SDL_SCANCODE_KP_0, SDLK_KP_0, true, K{VK_NUMPAD0, 0x52, false}},
        {"keypad point without Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, K{VK_DELETE, 0x53, false}},
        {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, true, K{VK_DIVIDE, 0x35, true}},
        {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, true, K{VK_ADD, 0x4E, false}},
        {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, false, K{VK_OEM_MINUS, 0x0C, false}},
        {"F13 has no key", SDL_SCANCODE_F13, SDLK_F13, false, std::nullopt},
        {"the 102nd key has none", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::KeyForScancode(c.scancode, c.symbol, c.numLock), c.want);
    }
}

TEST(SdlText, Utf8BecomesCodePage1252) {
    struct Case {
        const char* name;
        const char* utf8;
        std::string want;
    };
    // Characters of the code page become one byte each, and the rest vanish without a substitute.
    // The euro sign, three bytes in UTF-8, becomes 0x80. In the last row a lead byte without its
    // follower, a stray continuation byte and a sequence cut off by the end are skipped, while the
    // x and y between them survive. The fish literal is split in two because a hex escape would
    // otherwise take the following b as another digit.
    const Case cases[] = {
        {"ASCII", "Bass!", "Bass!"},
        {"Latin-1", "\xC3\xA9\xC3\xBF", "\xE9\xFF"},
        {"the euro and quotes of 0x80..0x9F", "\xE2\x82\xAC\xE2\x80\x9C", "\x80\x93"},
        {"outside the code page", "a\xF0\x9F\x90\x9F" "b\xD0\x96", "ab"},
        {"broken sequences", "\xC3x\x80y\xE2\x82", "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::ToCodePage1252(c.utf8), c.want);
    }
}

TEST(SdlView, ThePictureKeepsItsShapeAndWindowPointsMapOntoTheScreen) {
    struct Fit {
        int iw, ih, aw, ah;
        SDL_Rect want;
    };
    // The tighter side sets the scale and the other is centred. For 1920 x 1080 the height
    // decides: 1080 * 640 / 480 is 1440 wide, leaving (1920 - 1440) / 2 = 240 on the left. For 800
    // x 1000 the width decides, giving 600 high and 200 above. An area with no width gives an
    // empty rectangle.
    const Fit fits[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}},
        {640, 480, 800, 1000, {0, 200, 800, 600}},
        {640, 480, 0, 480, {0, 0, 0, 0}},
    };
    for (const Fit& f : fits) {
        const SDL_Rect r = host::FitRect(f.iw, f.ih, f.aw, f.ah);
        EXPECT_EQ(r.x, f.want.x);
        EXPECT_EQ(r.y, f.want.y);
        EXPECT_EQ(r.w, f.want.w);
        EXPECT_EQ(r.h, f.want.h);
    }
    // 320 x 240 shown twice as large, 240 pixels from the window's left, with
    // its top left at (100, 50) on the screen.
    host::SdlInput input;
    // The view holds the picture's size, the rectangle it fills in the window, and the screen
    // position of its top left pixel.
    input.SetView(host::View{320, 240, SDL_Rect{240, 0, 640, 480}, 100, 50});
    struct Point {
        int wx, wy;
        LONG sx, sy;
    };
    // A window point loses the rectangle's offset, is scaled down, and then gains the screen
    // origin. For x = 879: (879 - 240) / 2 is 319, plus 100 is 419. Points outside are held to the
    // picture's first or last pixel, so 2000 also gives 419.
    const Point points[] = {
        {240, 0, 100, 50},      // the picture's top left
        {241, 1, 100, 50},      // still its first pixel
        {242, 2, 101, 51},      //
        {879, 479, 419, 289},   // its bottom right
        {0, 0, 100, 50},        // left of the picture: kept at its edge
        {2000, 900, 419, 289},  // beyond it
    };
    for (const Point& p : points) {
        const host::ScreenPos s = input.ScreenPoint(p.wx, p.wy);
        EXPECT_EQ(s.x, p.sx) << p.wx << "," << p.wy;
        EXPECT_EQ(s.y, p.sy) << p.wx << "," << p.wy;
    }
}

TEST(SdlView, WholeFactorsWhenTheyFitElseTheLargestFraction) {
    struct Fit {
        const char* name;
        int iw, ih, aw, ah;
        SDL_Rect want;
    };
    // The factor is the smaller of the two whole quotients. For 400 x 300 in 1280 x 700 these are
    // 3 and 2, so the picture is 800 x 600 with borders of 240 and 50. When a quotient is 0 the
    // picture must shrink by a fraction instead: 1280 x 1024 in 1024 x 768 becomes 960 x 768. One
    // missing pixel of width is enough, and 319 * 240 / 320 is then rounded down to 239.
    const Fit fits[] = {
        {"one to one", 640, 480, 640, 480, {0, 0, 640, 480}},
        {"three times, centred", 320, 240, 1024, 768, {32, 24, 960, 720}},
        {"once, centred with borders", 640, 480, 1024, 768, {192, 144, 640, 480}},
        {"twice on a wide screen, not 2.25 times", 640, 480, 1920, 1080, {320, 60, 1280, 960}},
        {"the narrower side decides", 400, 300, 1280, 700, {240, 50, 800, 600}},
        {"too large: the largest fraction", 1280, 1024, 1024, 768, {32, 0, 960, 768}},
        {"one pixel too wide", 320, 240, 319, 240, {0, 0, 319, 239}},
        {"no picture", 0, 240, 1024, 768, {0, 0, 0, 0}},
        {"no area", 320, 240, 1024, 0, {0, 0, 0, 0}},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.name);
        const SDL_Rect r = host::ShownRect(f.iw, f.ih, f.aw, f.ah);
        EXPECT_EQ(r.x, f.want.x);
        EXPECT_EQ(r.y, f.want.y);
        EXPECT_EQ(r.w, f.want.w);
        EXPECT_EQ(r.h, f.want.h);
    }
    // 320 x 240 three times as large on a 1024 x 768 screen: every window
    // point of a 3 x 3 block lands on that block's picture pixel, the
    // borders on the nearest edge pixel.
    host::SdlInput input;
    const SDL_Rect shown = host::ShownRect(320, 240, 1024, 768);
    // With the screen origin at (0, 0) a screen position equals the picture's pixel, so the loops
    // can compare against plain arithmetic.
    input.SetView(host::View{320, 240, shown, 0, 0});
    for (int wx = 0; wx < 1024; ++wx) {
        const host::ScreenPos s = input.ScreenPoint(wx, 400);
        // The picture covers window columns 32 to 991. Column 991 gives 959 / 3 = 319, the last
        // pixel; column 992 would give 320, so the expected value is capped. The assertion is
        // fatal, so a wrong mapping reports one column instead of hundreds.
        ASSERT_EQ(s.x, wx < 32 ? 0 : std::min((wx - 32) / 3, 319)) << wx;
        ASSERT_EQ(s.y, (400 - 24) / 3) << wx;
    }
    for (int wy = 0; wy < 768; ++wy)
        ASSERT_EQ(input.ScreenPoint(500, wy).y, wy < 24 ? 0 : std::min((wy - 24) / 3, 239)) << wy;
}

// Joins the translator to the real window manager, so the tests check what a program would read
// from its queue. Each test gets a new fixture and with it a fresh input_, so a view or held key
// does not carry over from another test.
class SdlInputTest : public UserTest {
protected:
    void SetUp() override {
        // The base fixture is set up before the host is connected to the window manager it
        // prepares.
        UserTest::SetUp();
        layer::ConnectHost();  // the window manager is the hosts' sink
    }
    // Every message now in the queue, taken out and translated.
    static std::vector<MSG> Drain() { return UserTest::Drain(true); }
    host::SdlInput input_;
};

TEST_F(SdlInputTest, KeyEventsArriveWithTheirVirtualKeysAndLParamBits) {
    HWND w = Popup(0, 0, 100, 100);
    struct Step {
        const char* name;
        SDL_Event event;
        UINT message;
        WPARAM wParam;
        DWORD lParam;
    };
    // The steps share one keyboard state, so their order matters. In lParam the low word is the
    // repeat count, bits 16 to 23 the scan code, bit 24 the extended bit, bit 29 Alt held, bit 30
    // key already down and bit 31 release. F1 released under Alt thus gives 0xE03B0001, while
    // Alt's own release lacks bit 29. Page Down is never released, so keypad 3, also VK_NEXT,
    // arrives with bit 30 set though SDL reports no repeat; with Num Lock it is another virtual
    // key and bit 30 is clear.
    const Step steps[] = {
        {"A down", KeyEvent(true, SDL_SCANCODE_A, SDLK_a), WM_KEYDOWN, 'A', 0x001E0001},
        {"A repeats", KeyEvent(true, SDL_SCANCODE_A, SDLK_a, true), WM_KEYDOWN, 'A', 0x401E0001},
        {"A up", KeyEvent(false, SDL_SCANCODE_A, SDLK_a), WM_KEYUP, 'A', 0xC01E0001},
        {"right Ctrl down", KeyEvent(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL), WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {"right Ctrl up", KeyEvent(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL), WM_KEYUP, VK_CONTROL, 0xC11D0001},
        {"keypad Enter", KeyEvent(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), WM_KEYDOWN, VK_RETURN, 0x011C0001},
        {"keypad Enter up", KeyEvent(false, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), WM_KEYUP, VK_RETURN, 0xC11C0001},
        {"right Shift", KeyEvent(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), WM_KEYDOWN, VK_SHIFT, 0x00360001},
        {"right Shift up", KeyEvent(false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), WM_KEYUP, VK_SHIFT, 0xC0360001},
        {"left Alt", KeyEvent(true, SDL_SCANCODE_LALT, SDLK_LALT), WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {"Alt+F1", KeyEvent(true, SDL_SCANCODE_F1, SDLK_F1), WM_SYSKEYDOWN, VK_F1, 0x203B0001},
        {"F1 up under Alt", KeyEvent(false, SDL_SCANCODE_F1, SDLK_F1), WM_SYSKEYUP, VK_F1, 0xE03B0001},
        {"left Alt up", KeyEvent(false, SDL_SCANCODE_LALT, SDLK_LALT), WM_SYSKEYUP, VK_MENU, 0xC0380001},
        {"Page Down", KeyEvent(true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), WM_KEYDOWN, VK_NEXT, 0x01510001},
        {"keypad 3 without Num Lock", KeyEvent(true, SDL_SCANCODE_KP_3, SDLK_KP_3), WM_KEYDOWN, VK_NEXT,
         0x40510001},
        {"keypad 3 with Num Lock", KeyEvent(true, SDL_SCANCODE_KP_3, SDLK_KP_3, false, KMOD_NUM), WM_KEYDOWN,
         VK_NUMPAD0 + 3, 0x00510001},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(input_.Translate(s.event));
        MSG msg;
        // The filter passes over messages that aren't from the keyboard. Nothing calls
        // TranslateMessage in this loop, so no character message gets between the steps.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, w);
        EXPECT_EQ(msg.message, s.message);
        EXPECT_EQ(msg.wParam, s.wParam);
        EXPECT_EQ(static_cast<DWORD>(msg.lParam), s.lParam);
    }
    // A key without a virtual key reports false and must leave the queue untouched.
    EXPECT_FALSE(input_.Translate(KeyEvent(true, SDL_SCANCODE_F13, SDLK_F13)));
    EXPECT_TRUE(Drain().empty());
}

TEST_F(SdlInputTest, TypedTextBecomesCharactersOnceEach) {
    HWND w = Popup(0, 0, 100, 100);
    // A key that makes its character through TranslateMessage: SDL's text
    // for it is not passed on. Text with no such key (composed, from an input
    // method) comes as characters of its own.
    input_.Translate(KeyEvent(true, SDL_SCANCODE_A, SDLK_a));
    // The key press before it is still in the queue, and its character appears when Drain
    // translates it. Passing SDL's text on as well would type the letter twice.
    EXPECT_FALSE(input_.Translate(TextEvent("a")));
    input_.Translate(KeyEvent(false, SDL_SCANCODE_A, SDLK_a));
    // One text event can hold several characters; this one posts two, 0xE9 and 0x80.
    EXPECT_TRUE(input_.Translate(TextEvent("\xC3\xA9\xE2\x82\xAC")));  // é€
    // A key without a character of its own leaves the next text alone.
    input_.Translate(KeyEvent(true, SDL_SCANCODE_RALT, SDLK_RALT));
    // The character is expected as WM_CHAR, not WM_SYSCHAR, even though an Alt key is down at this
    // moment.
    EXPECT_TRUE(input_.Translate(TextEvent("@")));
    input_.Translate(KeyEvent(false, SDL_SCANCODE_RALT, SDLK_RALT));
    EXPECT_FALSE(input_.Translate(TextEvent("\xF0\x9F\x90\x9F")));  // nothing in the code page
    std::vector<std::pair<UINT, WPARAM>> chars;  // with those TranslateMessage makes meanwhile
    for (const MSG& m : Drain())
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            EXPECT_EQ(m.hwnd, w);
            chars.emplace_back(m.message, m.wParam);
        }
    // The typed a is made while draining, after the other characters were posted, so arrival order
    // isn't typing order. Sorting leaves the check to which characters came and how often.
    std::sort(chars.begin(), chars.end());
    const std::vector<std::pair<UINT, WPARAM>> want = {
        {WM_CHAR, '@'}, {WM_CHAR, 'a'}, {WM_CHAR, 0x80}, {WM_CHAR, 0xE9}};
    EXPECT_EQ(chars, want);
}

TEST_F(SdlInputTest, MouseEventsLandOnThePicturesWindowInClientCoordinates) {
    // The window's corner matches the view's screen origin, so client coordinates are the
    // picture's own pixels. The point (200, 100) halves to (100, 50), becomes (200, 100) on the
    // screen, and is (100, 50) again inside the window.
    HWND w = Popup(100, 50, 320, 240);
    // The picture (the window's client area) shown twice as large.
    input_.SetView(host::View{320, 240, SDL_Rect{0, 0, 640, 480}, 100, 50});
    struct Step {
        const char* name;
        SDL_Event event;
        UINT message;
        int x, y;
    };
    // The double-click row depends on the left press before it: (201, 101) halves to the same
    // pixel as (200, 100), and the second press follows at once. Each press is released before the
    // next button, so no held button affects a later step.
    const Step steps[] = {
        {"move", MotionEvent(200, 100), WM_MOUSEMOVE, 100, 50},
        {"left down", ButtonEvent(true, SDL_BUTTON_LEFT, 200, 100), WM_LBUTTONDOWN, 100, 50},
        {"left up", ButtonEvent(false, SDL_BUTTON_LEFT, 200, 100), WM_LBUTTONUP, 100, 50},
        {"left again: a double-click", ButtonEvent(true, SDL_BUTTON_LEFT, 201, 101), WM_LBUTTONDBLCLK, 100, 50},
        {"left up", ButtonEvent(false, SDL_BUTTON_LEFT, 201, 101), WM_LBUTTONUP, 100, 50},
        {"right down", ButtonEvent(true, SDL_BUTTON_RIGHT, 20, 30), WM_RBUTTONDOWN, 10, 15},
        {"right up", ButtonEvent(false, SDL_BUTTON_RIGHT, 20, 30), WM_RBUTTONUP, 10, 15},
        {"middle down", ButtonEvent(true, SDL_BUTTON_MIDDLE, 639, 479), WM_MBUTTONDOWN, 319, 239},
        {"middle up", ButtonEvent(false, SDL_BUTTON_MIDDLE, 639, 479), WM_MBUTTONUP, 319, 239},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(input_.Translate(s.event));
        std::vector<MSG> got;
        // A button event may bring other mouse messages ahead of its own, such as a move to the
        // new position, so just the last one is compared.
        for (const MSG& m : Drain())
            if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) got.push_back(m);
        ASSERT_FALSE(got.empty());
        const MSG& last = got.back();
        EXPECT_EQ(last.hwnd, w);
        EXPECT_EQ(last.message, s.message);
        EXPECT_EQ(GET_X_LPARAM(last.lParam), s.x);
        EXPECT_EQ(GET_Y_LPARAM(last.lParam), s.y);
    }
    // The fourth button and the wheel have no messages.
    EXPECT_FALSE(input_.Translate(ButtonEvent(true, SDL_BUTTON_X1, 10, 10)));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    EXPECT_FALSE(input_.Translate(wheel));
}

TEST_F(SdlInputTest, FocusIsTheApplicationsActivationAndClosingAsksTheWindowToClose) {
    HWND w = Popup(0, 0, 100, 100, WS_VISIBLE | WS_SYSMENU);
    // Creating the window causes messages of its own. Emptying both the queue and the log here
    // lets the count of WM_ACTIVATEAPP below start from zero.
    Drain();
    Log().clear();
    EXPECT_TRUE(input_.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_FALSE(layer::ApplicationActive());
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(CountOf(w, WM_ACTIVATEAPP), 1);
    // Translate returns true just when the event changed something, so a repeated loss of focus
    // reports false.
    EXPECT_FALSE(input_.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST))) << "already inactive";
    EXPECT_TRUE(input_.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
    EXPECT_TRUE(layer::ApplicationActive());
    // Regaining focus must bring back the window that was active before, not merely mark the
    // application active.
    EXPECT_EQ(GetActiveWindow(), w);

    // Closing posts a request and destroys nothing yet; the window goes when the message is
    // dispatched, which gives the program its chance to handle SC_CLOSE itself.
    EXPECT_TRUE(input_.Translate(WindowEvent(SDL_WINDOWEVENT_CLOSE)));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SYSCOMMAND);
    EXPECT_EQ(msg.wParam, SC_CLOSE);
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(w)) << "the default handling closes the window";

    // Without the window the program is asked to quit.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(input_.Translate(quit));
    // PeekMessageA returns true for WM_QUIT, unlike GetMessage, which returns zero for it, so the
    // assertion holds for this message too.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

}  // namespace
