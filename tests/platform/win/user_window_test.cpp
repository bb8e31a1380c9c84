// Windows: frames and AdjustWindowRect, creation and destruction, the
// z-order and its walk, WM_WINDOWPOSCHANGING, subclassing, window words,
// properties and texts, point mapping, scroll bars, minimising and
// maximising, default hit testing, FindWindowA, metrics and monitors.
#include <string>
#include <tuple>
#include <utility>

#include "platform/win/modules.h"
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

class WindowTest : public UserTest {};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Goes round in a circle for each style: a client area of 300x200 is grown to a window rectangle,
// a window of that size is created, and its client area must come out as 300x200 again. An
// overlapped window's rectangle starts at (-4, -23), 4 for the frame and 19 for the caption. If
// the two calculations drift apart, programs that size their windows this way get the wrong client
// area.
TEST_F(WindowTest, AdjustWindowRectAndCreationAgreeOnTheClientSize) {
    HWND parent = Popup(0, 0, 600, 400);
    struct Case {
        const char* name;
        DWORD style;
        DWORD exStyle;
        bool child;
        int insetLeft, insetTop;  // what AdjustWindowRectEx adds on those sides
    };
    const Case cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, 0, false, 4, 4 + 19},
        {"caption and system menu", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, false, 3, 3 + 19},
        {"sizing frame", WS_POPUP | WS_THICKFRAME, 0, false, 4, 4},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, false, 3, 3},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, false, 3, 3},
        {"border", WS_POPUP | WS_BORDER, 0, false, 1, 1},
        {"bare", WS_POPUP, 0, false, 0, 0},
        {"child with caption and sizing frame", WS_CHILD | WS_CAPTION | WS_THICKFRAME, 0, true, 4, 4 + 19},
        {"child with border", WS_CHILD | WS_BORDER, 0, true, 1, 1},
        {"client edge", WS_CHILD, WS_EX_CLIENTEDGE, true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{0, 0, 300, 200};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
        // The rectangle grows outwards from (0, 0), so the left and top edges go negative by the
        // thickness of the frame.
        EXPECT_EQ(-r.left, c.insetLeft);
        EXPECT_EQ(-r.top, c.insetTop);
        HWND w = CreateWindowExA(c.exStyle, "Logging", "", c.style, 10, 10, Width(r), Height(r),
                                 c.child ? parent : nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(Width(client), 300);
        EXPECT_EQ(Height(client), 200);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        RECT outer;
        GetWindowRect(w, &outer);
        // Measured on the real window in screen coordinates, so the position and the parent cancel
        // out and the same check serves pop-ups and children.
        EXPECT_EQ(origin.x - outer.left, c.insetLeft);
        EXPECT_EQ(origin.y - outer.top, c.insetTop);
        // Scroll bars come out of the client area.
        SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_VSCROLL | WS_HSCROLL);
        // Changing the style does not lay the window out anew. SWP_FRAMECHANGED makes it recompute
        // the client area, while the other flags keep its position, size and place in the z-order.
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        GetClientRect(w, &client);
        EXPECT_EQ(Width(client), 300 - GetSystemMetrics(SM_CXVSCROLL));
        EXPECT_EQ(Height(client), 200 - GetSystemMetrics(SM_CYHSCROLL));
        DestroyWindow(w);
    }
    RECT withMenu{0, 0, 300, 200};
    AdjustWindowRect(&withMenu, WS_OVERLAPPEDWINDOW, TRUE);
    // The menu bar adds one more row of 19 above the client area: 42 in all.
    EXPECT_EQ(-withMenu.top, 4 + 19 + 19);
}

// ---- subclassing ------------------------------------------------------------

std::vector<std::string> g_calls;
// The procedure that each subclass replaced. Every layer needs a variable of its own: with a
// shared one, Sub1 would find itself as its predecessor and call itself without end.
WNDPROC g_previous1 = nullptr;
WNDPROC g_previous2 = nullptr;

// The three procedures add 10, 1 and 100 to the answer for WM_USER, so the sum tells which of them
// ran, and g_calls tells in what order.
LRESULT BaseProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) g_calls.push_back("base");
    return m == WM_USER ? 10 : DefWindowProcA(w, m, wp, lp);
}
LRESULT Sub1(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) g_calls.push_back("sub1");
    // Returns without calling the previous procedure, which ends the chain here. Sub2 still adds
    // its 100 to the -1 on the way back.
    if (m == WM_USER && wp == 99) return -1;  // swallowed here
    return CallWindowProcA(g_previous1, w, m, wp, lp) + (m == WM_USER ? 1 : 0);
}
LRESULT Sub2(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) g_calls.push_back("sub2");
    return CallWindowProcA(g_previous2, w, m, wp, lp) + (m == WM_USER ? 100 : 0);
}

TEST_F(WindowTest, SubclassingChainsThroughCallWindowProc) {
    RegisterClass("Base", 0, BaseProc);
    HWND w = CreateWindowExA(0, "Base", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // SetWindowLongA returns the procedure that was in place, which is what the new one has to
    // call on to. It is stored before any WM_USER is sent, as Sub1 adds its part to the previous
    // procedure's answer.
    g_previous1 = reinterpret_cast<WNDPROC>(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Sub1)));
    EXPECT_EQ(g_previous1, BaseProc);
    g_previous2 = reinterpret_cast<WNDPROC>(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Sub2)));
    EXPECT_EQ(g_previous2, Sub1);
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(Sub2));
    g_calls.clear();
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 111);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"sub2", "sub1", "base"}));
    g_calls.clear();
    // -1 from Sub1 plus 100 from Sub2; the base procedure is not reached.
    EXPECT_EQ(SendMessageA(w, WM_USER, 99, 0), 99);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"sub2", "sub1"}));
    // Dispatched messages take the same path.
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    // The filter admits WM_USER alone, so messages left from creating the window cannot be picked
    // up in its place.
    ASSERT_TRUE(PeekMessageA(&msg, w, WM_USER, WM_USER, PM_REMOVE));
    g_calls.clear();
    EXPECT_EQ(DispatchMessageA(&msg), 111);
    // Taking the outer one off again.
    SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous2));
    g_calls.clear();
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 11);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"sub1", "base"}));
}

TEST_F(WindowTest, WindowPosChangingCanChangeTheResult) {
    HWND w = Popup(20, 30, 100, 100, 0);
    // The WINDOWPOS is edited in place before the change is carried out, and returning false lets
    // the message continue to its default handling.
    React() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
        if (m == WM_WINDOWPOSCHANGING) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            pos->cx = 123;
            pos->x = 7;
            pos->y = 8;
            // The caller passes SWP_NOMOVE, under which x and y are ignored. The flag has to be
            // cleared for the position set here to count.
            pos->flags &= ~SWP_NOMOVE;
        }
        return false;
    };
    Log().clear();
    ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(Width(r), 123);
    // The handler did not touch the height, so the 60 of the call stands, while the width of 50
    // was replaced by 123.
    EXPECT_EQ(Height(r), 60);
    // Picks these four messages out of the log. WM_MOVE and WM_SIZE come after
    // WM_WINDOWPOSCHANGED, when the new geometry is already in force.
    const auto seen = Seen({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].second, WM_WINDOWPOSCHANGED);
    EXPECT_EQ(seen[2].second, WM_MOVE);
    EXPECT_EQ(seen[3].second, WM_SIZE);
    for (const Logged& l : Log())
        if (l.message == WM_SIZE) {
            EXPECT_EQ(l.wParam, SIZE_RESTORED);
            // WM_SIZE carries the client size. This pop-up has no frame, so it equals the window's
            // size.
            EXPECT_EQ(LOWORD(l.lParam), 123);
            EXPECT_EQ(HIWORD(l.lParam), 60);
        } else if (l.message == WM_MOVE) {
            EXPECT_EQ(GET_X_LPARAM(l.lParam), 7);
        }
    // The handler can also refuse: a size asked for is not taken.
    React() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
        if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lp)->flags |= SWP_NOSIZE | SWP_NOMOVE;
        return false;
    };
    Log().clear();
    // With both flags set by the handler nothing is left to change, so neither WM_SIZE nor WM_MOVE
    // is sent.
    MoveWindow(w, 0, 0, 10, 10, TRUE);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(Width(r), 123);
    EXPECT_EQ(CountOf(w, WM_SIZE), 0);
    EXPECT_EQ(CountOf(w, WM_MOVE), 0);
}

// The window has a sizing frame, so a new size is checked against the limits that WM_GETMINMAXINFO
// reports. The hook lowers the upper limit to 150x90 and leaves the lower one at the system's
// value, which is why 400x400 and 5x5 end at different bounds.
TEST_F(WindowTest, TheDefaultProcedureKeepsSizingWindowsWithinTheirTrackingSize) {
    HWND w = Popup(0, 0, 100, 100, WS_THICKFRAME);
    React() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
        if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMaxTrackSize = POINT{150, 90};
        return false;
    };
    SetWindowPos(w, nullptr, 0, 0, 400, 400, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(Width(r), 150);
    EXPECT_EQ(Height(r), 90);
    SetWindowPos(w, nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(w, &r);
    EXPECT_EQ(Width(r), GetSystemMetrics(SM_CXMINTRACK));
}

TEST_F(WindowTest, ZOrderWalk) {
    HWND parent = Popup(0, 0, 300, 300);
    HWND c1 = Child(parent, 0, 0, 10, 10, 1);
    HWND c2 = Child(parent, 0, 0, 10, 10, 2);
    HWND c3 = Child(parent, 0, 0, 10, 10, 3);
    // Walks the children from the top of the z-order to the bottom.
    auto order = [&] {
        std::vector<HWND> out;
        for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
        return out;
    };
    // New children go to the bottom: creation order is z-order.
    EXPECT_EQ(order(), (std::vector<HWND>{c1, c2, c3}));
    EXPECT_EQ(GetTopWindow(parent), c1);
    EXPECT_EQ(GetWindow(c2, GW_HWNDFIRST), c1);
    EXPECT_EQ(GetWindow(c2, GW_HWNDLAST), c3);
    EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDPREV), nullptr);
    BringWindowToTop(c3);
    EXPECT_EQ(order(), (std::vector<HWND>{c3, c1, c2}));
    // The second argument names the window to be placed behind: c3 goes directly below c2, which
    // turns c3, c1, c2 into c1, c2, c3.
    SetWindowPos(c3, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{c1, c2, c3}));
    SetWindowPos(c1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{c2, c3, c1}));
    EXPECT_EQ(GetParent(c1), parent);
    EXPECT_EQ(GetAncestor(c1, GA_ROOT), parent);
    EXPECT_TRUE(IsChild(parent, c1));

    // Owned pop-ups stay above their owner.
    HWND other = Popup(0, 0, 50, 50);
    HWND owned = Popup(0, 0, 50, 50, WS_VISIBLE, parent);
    BringWindowToTop(other);
    EXPECT_EQ(GetTopWindow(nullptr), other);
    // Raising the owner takes its owned pop-up along, and the pop-up ends above it. From the top
    // the order is now owned, parent, other.
    BringWindowToTop(parent);
    EXPECT_EQ(GetTopWindow(nullptr), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), parent);
    EXPECT_EQ(GetWindow(parent, GW_HWNDNEXT), other);
    // Sending the owned window to the bottom cannot put it below its owner, so it stays directly
    // above it.
    SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), parent);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
    EXPECT_EQ(GetParent(owned), parent);  // a pop-up's parent is its owner
    EXPECT_EQ(GetParent(parent), nullptr);
    const std::vector<HWND> painted = layer::WindowsBackToFront();
    // Painting order is the reverse of the walk, with children right after their parent. The
    // children stand c2, c3, c1 from the top, so they come as c1, c3, c2, and the owned pop-up
    // comes last because it lies over everything.
    const std::vector<HWND> want = {other, parent, c1, c3, c2, owned};
    EXPECT_EQ(painted, want);
}

TEST_F(WindowTest, CreationAndDestructionMessagesComeInOrder) {
    int param = 5;
    // Checks the creation data while WM_CREATE is being handled, since the structure is passed by
    // address for the time of the message. The hook is removed further down, because the windows
    // created later have other titles and sizes.
    React() = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
        if (m == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            EXPECT_EQ(cs->lpCreateParams, &param);
            EXPECT_EQ(cs->cx, 300);
            EXPECT_STREQ(cs->lpszName, "Title");
        }
        return false;
    };
    HWND top = CreateWindowExA(0, "Logging", "Title", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr, nullptr,
                               &param);
    ASSERT_NE(top, nullptr);
    // A captioned window with a sizing frame is asked for its size limits even before WM_NCCREATE.
    // The child created below has no such frame and starts with WM_NCCREATE.
    EXPECT_EQ(Seen(),
              (std::vector<std::pair<HWND, UINT>>{
                  {top, WM_GETMINMAXINFO}, {top, WM_NCCREATE}, {top, WM_CREATE}, {top, WM_SIZE}, {top, WM_MOVE}}));
    char title[16];
    EXPECT_EQ(GetWindowTextA(top, title, sizeof title), 5);
    EXPECT_STREQ(title, "Title");
    React() = nullptr;
    Log().clear();
    HWND child = Child(top, 0, 0, 20, 20, 44, 0);
    EXPECT_EQ(
        Seen(),
        (std::vector<std::pair<HWND, UINT>>{
            {child, WM_NCCREATE}, {child, WM_CREATE}, {child, WM_SIZE}, {child, WM_MOVE}, {top, WM_PARENTNOTIFY}}));
    // WM_PARENTNOTIFY packs the event into the low word and the child's id into the high word.
    EXPECT_EQ(Log().back().wParam, MAKEWPARAM(WM_CREATE, 44));
    HWND owned = Popup(0, 0, 10, 10, 0, top);
    HWND grandchild = Child(child, 0, 0, 5, 5, 45, 0);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    // Owned windows go first and completely. Then WM_DESTROY runs from the parent down and
    // WM_NCDESTROY from the innermost child up, so a window's children still exist while it
    // handles WM_DESTROY, and are gone by its WM_NCDESTROY.
    EXPECT_EQ(Seen({WM_DESTROY, WM_NCDESTROY}), (std::vector<std::pair<HWND, UINT>>{
                                                    {owned, WM_DESTROY},
                                                    {owned, WM_NCDESTROY},
                                                    {top, WM_DESTROY},
                                                    {child, WM_DESTROY},
                                                    {grandchild, WM_DESTROY},
                                                    {grandchild, WM_NCDESTROY},
                                                    {child, WM_NCDESTROY},
                                                    {top, WM_NCDESTROY},
                                                }));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A window procedure can stop a creation at two points, and the clean-up depends on which.
// Refusing WM_NCCREATE with FALSE brings just WM_NCDESTROY; refusing WM_CREATE with -1 brings
// WM_DESTROY as well. In both cases the caller gets null and no window remains.
TEST_F(WindowTest, ACreationThatIsRefusedLeavesNoWindow) {
    struct Case {
        UINT refuse;
        LRESULT answer;
        std::vector<UINT> afterwards;
    };
    const Case cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        Log().clear();
        React() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != c.refuse) return false;
            r = c.answer;
            return true;
        };
        EXPECT_EQ(Popup(0, 0, 10, 10, 0), nullptr);
        std::vector<UINT> seen;
        bool after = false;
        for (const Logged& l : Log()) {
            // The flag is tested before it is updated, so the refused message itself is left out
            // and only what follows it is collected.
            if (after) seen.push_back(l.message);
            after = after || l.message == c.refuse;
        }
        EXPECT_EQ(seen, c.afterwards);
        EXPECT_EQ(layer::WindowsBackToFront().size(), 0u);
    }
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A child style without a parent is refused with an error of its own, even though the class
    // exists.
    EXPECT_EQ(CreateWindowExA(0, "Logging", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowTest, ClassesAreRegisteredOnceAndKeptWhileTheyHaveWindows) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "LOGGING";  // letter case does not matter
    // The fixture has already registered "Logging", and names are compared without letter case, so
    // this counts as the same class.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND w = Popup(0, 0, 10, 10, 0);
    // A class cannot be removed while a window of it exists; after DestroyWindow the same call
    // succeeds.
    EXPECT_FALSE(UnregisterClassA("Logging", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("Logging", nullptr));
    WNDCLASSA info{};
    EXPECT_FALSE(GetClassInfoA(nullptr, "Logging", &info));
    // "Edit" is there without having been registered by the test, and it brings the I-beam cursor.
    ASSERT_TRUE(GetClassInfoA(nullptr, "Edit", &info));
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_IBEAM));
}

TEST_F(WindowTest, WindowWordsPropertiesAndTexts) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = "WithExtra";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, "WithExtra", "abc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    int object = 0;
    EXPECT_EQ(SetWindowLongA(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&object));
    // The class reserves 16 extra bytes and a value takes 8, so offset 8 is the last that fits: it
    // ends at byte 16, while offset 9 would end at 17 and is refused. Each write returns the value
    // it replaced, here the initial 0.
    EXPECT_EQ(SetWindowLongA(w, 8, 77), 0);
    EXPECT_EQ(GetWindowLongA(w, 8), 77);
    EXPECT_EQ(GetWindowLongA(w, 9), 0);
    // 0 is also a valid content of a window word, so the failure can be recognised only by the
    // last error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    Log().clear();
    const LONG_PTR old = SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_BORDER);
    EXPECT_EQ(old & static_cast<LONG_PTR>(WS_BORDER), 0);
    // The hook points around a style change are sent even though nothing is redrawn or resized
    // here: one before the new style is stored, one after.
    EXPECT_EQ(Seen(), (std::vector<std::pair<HWND, UINT>>{{w, WM_STYLECHANGING}, {w, WM_STYLECHANGED}}));
    EXPECT_NE(GetWindowLongA(w, GWL_STYLE) & static_cast<LONG_PTR>(WS_BORDER), 0);

    int a = 0, b = 0;
    EXPECT_TRUE(SetPropA(w, "GearsetDefaultDialogProc", &a));
    EXPECT_EQ(GetPropA(w, "gearsetdefaultdialogproc"), &a);
    // Setting a property by name also enters the name as a global atom, so the property can be
    // found by string or by atom. The next property goes the other way: set by atom, read by
    // string. Letter case does not matter in either.
    const ATOM atom = GlobalFindAtomA("GEARSETDEFAULTDIALOGPROC");
    ASSERT_NE(atom, 0);
    EXPECT_EQ(GetPropA(w, MAKEINTATOM(atom)), &a);
    EXPECT_TRUE(SetPropA(w, MAKEINTATOM(GlobalAddAtomA("WinControlClass")), &b));
    EXPECT_EQ(GetPropA(w, "WinControlClass"), &b);
    EXPECT_EQ(RemovePropA(w, "GearsetDefaultDialogProc"), &a);
    EXPECT_EQ(GetPropA(w, "GearsetDefaultDialogProc"), nullptr);
    EXPECT_EQ(GetPropA(w, "NeverSet"), nullptr);

    char text[4];
    EXPECT_EQ(GetWindowTextLengthA(w), 3);
    EXPECT_TRUE(SetWindowTextA(w, "Kovra 3D"));
    // Four bytes hold three characters and the terminator. The stored text is not shortened, as
    // its length of 8 shows.
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 3);
    EXPECT_STREQ(text, "Kov");
    EXPECT_EQ(GetWindowTextLengthA(w), 8);
}

TEST_F(WindowTest, PointsMapBetweenNestedClientAreas) {
    HWND top =
        CreateWindowExA(0, "Logging", "", WS_OVERLAPPEDWINDOW, 100, 50, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND child = Child(top, 10, 20, 100, 100, 1, WS_VISIBLE | WS_BORDER);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // The window's position, its sizing frame of 4, the child's offset of 10 and the child's
    // border of 1 make 115. Vertically the caption's 19 is added, which makes 94.
    EXPECT_EQ(p.x, 100 + 4 + 10 + 1);
    EXPECT_EQ(p.y, 50 + 4 + 19 + 20 + 1);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    POINT pts[2] = {{0, 0}, {5, 5}};
    // The return value packs the shift that was applied, x in the low word and y in the high word.
    // The point (5, 5) becomes (16, 26) by the shift of 11 and 21.
    const int offset = MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ(pts[1].x, 16);
    EXPECT_EQ(LOWORD(static_cast<ULONG_PTR>(offset)), 11);
    EXPECT_EQ(HIWORD(static_cast<ULONG_PTR>(offset)), 21);
    POINT q{0, 0};
    // A null window stands for the screen, so this gives the same x as ClientToScreen above.
    MapWindowPoints(child, nullptr, &q, 1);
    EXPECT_EQ(q.x, 115);
    // The child covers x from 10 to 110, so 15 hits it. 300 misses it but still lies in the client
    // area, which gives the parent itself, and -1 lies outside, which gives null.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_SKIPINVISIBLE), child);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{300, 25}, CWP_SKIPINVISIBLE), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{-1, 25}, CWP_ALL), nullptr);
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_SKIPINVISIBLE), top);
    // The plain variant also counts hidden children, unlike the call with CWP_SKIPINVISIBLE just
    // before.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
    RECT desk;
    GetClientRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(desk.right, 640);
}

TEST_F(WindowTest, ShowingAScrollBarTakesItsRoomFromTheClientArea) {
    HWND w = Popup(0, 0, 200, 100, 0);
    Log().clear();
    // A range that is not empty shows the bar. It takes 16 pixels from the client width of 200,
    // and the window hears of it through one WM_SIZE with 184.
    ASSERT_TRUE(SetScrollRange(w, SB_VERT, 0, 50, TRUE));
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(Width(c), 200 - 16);
    ASSERT_EQ(CountOf(w, WM_SIZE), 1);
    EXPECT_EQ(LOWORD(Log().back().lParam), 184);
    int lo = -1, hi = -1;
    GetScrollRange(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 50);
    // The return value is the previous position, 0. The requested 80 is cut to the end of the
    // range, 50.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 80, TRUE), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 50);
    Log().clear();
    // An empty range hides the bar, gives the client area its width back with a second WM_SIZE,
    // and pulls the position back to 0.
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    GetClientRect(w, &c);
    EXPECT_EQ(Width(c), 200);
    EXPECT_EQ(CountOf(w, WM_SIZE), 1);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
    Log().clear();
    SetScrollRange(w, SB_HORZ, 0, 0, TRUE);  // already hidden: nothing happens
    EXPECT_EQ(CountOf(w, WM_SIZE), 0);
    // SB_CTL means a scroll bar control and not one of the window's own bars, so it is refused.
    EXPECT_FALSE(SetScrollRange(w, SB_CTL, 0, 1, TRUE));
}

// Runs five scroll bar calls against three kinds of bad arguments. A wrong bar and a dead window
// have to be told apart by the error code, because the return values are the same.
TEST_F(WindowTest, ScrollBarCallsRefuseOtherBarsAndDeadWindows) {
    HWND w = Popup(0, 0, 200, 100, 0);
    HWND gone = Popup(0, 0, 10, 10, 0);
    DestroyWindow(gone);
    struct Case {
        const char* name;
        HWND window;
        int bar;
        DWORD error;
    };
    const Case cases[] = {
        {"a control's bar", w, SB_CTL, ERROR_NO_SCROLLBARS},
        {"no bar at all", w, 7, ERROR_NO_SCROLLBARS},
        {"a destroyed window", gone, SB_VERT, ERROR_INVALID_WINDOW_HANDLE},
    };
    // Each call, true when it refused.
    using Call = bool (*)(HWND window, int bar);
    const std::pair<const char*, Call> calls[] = {
        {"SetScrollRange", [](HWND h, int bar) { return !SetScrollRange(h, bar, 0, 10, TRUE); }},
        {"GetScrollRange",
         [](HWND h, int bar) {
             int lo = 0, hi = 0;
             return !GetScrollRange(h, bar, &lo, &hi);
         }},
        {"SetScrollPos", [](HWND h, int bar) { return SetScrollPos(h, bar, 5, TRUE) == 0; }},
        {"GetScrollPos", [](HWND h, int bar) { return GetScrollPos(h, bar) == 0; }},
        {"ShowScrollBar", [](HWND h, int bar) { return !ShowScrollBar(h, bar, TRUE); }},
    };
    for (const Case& c : cases) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            // Cleared for every pair, so that an error left by the previous call cannot pass for
            // this one's.
            SetLastError(0);
            EXPECT_TRUE(call(c.window, c.bar));
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // SB_BOTH names both bars for showing only.
    EXPECT_TRUE(ShowScrollBar(w, SB_BOTH, TRUE));
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL));
}

TEST_F(WindowTest, MaximiseMinimiseAndRestore) {
    // A second visible window, so that activation has somewhere to go when the first one is
    // minimised.
    HWND other = Popup(500, 0, 50, 50);
    HWND w = CreateWindowExA(0, "Logging", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_EQ(GetActiveWindow(), w);
    Log().clear();
    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    RECT r, c;
    GetWindowRect(w, &r);
    // A maximised window pushes its frame of 4 off every edge of the screen: 640 + 2 * 4 = 648.
    // The client area is then the full 640 wide, and 480 less the caption's 19 high.
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(Width(r), 648);
    GetClientRect(w, &c);
    EXPECT_EQ(Width(c), 640);
    EXPECT_EQ(Height(c), 480 - 19);
    for (const Logged& l : Log()) {
        if (l.message == WM_SIZE) {
            EXPECT_EQ(l.wParam, SIZE_MAXIMIZED);
        }
    }
    EXPECT_EQ(CountOf(w, WM_SIZE), 1);
    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // The normal position survives maximising, which is what a later restore goes back to.
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    Log().clear();
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_EQ(GetActiveWindow(), other);
    GetClientRect(w, &c);
    EXPECT_EQ(Width(c), 0);
    for (const Logged& l : Log()) {
        if (l.message == WM_SIZE) {
            EXPECT_EQ(l.wParam, SIZE_MINIMIZED);
        }
    }
    // A minimised window that was maximised comes back maximised.
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(w));
    // The first restore went back to the maximised state; it takes a second one to reach the
    // normal rectangle.
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(Width(r), 300);
    wp.showCmd = SW_SHOWNORMAL;
    // The rectangle holds edges and not a size: the height is 170 - 20 = 150.
    wp.rcNormalPosition = RECT{10, 20, 210, 170};
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(Height(r), 150);
}

// The first window covers (100,100) to (400,300). Its frame is 4 thick and the caption's 19 rows
// follow, up to y 122, which is tested as the last caption row. Points are in screen coordinates,
// and the message is sent directly, so nothing depends on which window lies under the mouse.
TEST_F(WindowTest, DefaultHitTestFollowsTheFrameAndCaptionLayout) {
    HWND w = CreateWindowExA(0, "Logging", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    // This window has a caption but no system menu and hence no buttons. The point tested lies 10
    // pixels from its right edge, just where the first window has its close box, and must count as
    // caption.
    HWND bare = CreateWindowExA(0, "Logging", "", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 0, 400, 300, 60,
                                nullptr, nullptr, nullptr, nullptr);
    // A thin border cannot be dragged, so it reports HTBORDER and not one of the sizing codes.
    HWND bordered = Popup(450, 0, 100, 100, WS_VISIBLE | WS_BORDER);
    struct Case {
        HWND w;
        int x, y;
        LRESULT ht;
    };
    const Case cases[] = {
        {w, 250, 200, HTCLIENT},     {w, 250, 110, HTCAPTION},      {w, 105, 110, HTSYSMENU}, {w, 390, 110, HTCLOSE},
        {w, 370, 110, HTMAXBUTTON},  {w, 350, 110, HTMINBUTTON},    {w, 250, 122, HTCAPTION}, {w, 101, 200, HTLEFT},
        {w, 101, 101, HTTOPLEFT},    {w, 398, 299, HTBOTTOMRIGHT},  {w, 250, 298, HTBOTTOM},  {w, 50, 50, HTNOWHERE},
        {bare, 290, 410, HTCAPTION}, {bordered, 450, 50, HTBORDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(SendMessageA(c.w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.ht);
    }
}

TEST_F(WindowTest, TheDefaultProcedureClosesAndRunsSystemCommands) {
    HWND w = CreateWindowExA(0, "Logging", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(w));
    // The low four bits have to be masked off before the command is compared: 0xF125 becomes
    // 0xF120, which is SC_RESTORE.
    SendMessageA(w, WM_SYSCOMMAND, 0xF125, 0);  // the low bits are the system's: a restore
    EXPECT_FALSE(IsZoomed(w));
    // A press on the close box closes the window.
    layer::InjectMouseButton(layer::MouseButton::Left, true, 390, 110);
    Pump();
    EXPECT_FALSE(IsWindow(w));
    HWND v = Popup(0, 0, 10, 10);
    SendMessageA(v, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(v));
}

TEST_F(WindowTest, FindWindowMetricsAndMonitors) {
    RegisterClass("Kovra 3D", 0);
    HWND hidden =
        CreateWindowExA(0, "Kovra 3D", "Kovra 3D Wait", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND shown = Popup(0, 0, 10, 10, WS_VISIBLE);
    SetWindowTextA(shown, "Kovra 3D");
    // Hidden windows are found too. Here the name is matched against the class, in the next line
    // against the title; the second window was given the first one's class name as its title to
    // keep the two searches apart.
    EXPECT_EQ(FindWindowA("kovra 3d", nullptr), hidden);
    EXPECT_EQ(FindWindowA(nullptr, "KOVRA 3D"), shown);
    // When both are given, both must match the same window. Here each of them belongs to a
    // different one.
    EXPECT_EQ(FindWindowA("Logging", "Kovra 3D Wait"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Kovra 3D Wait"), hidden);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 19);
    host::Headless().SetDisplayMode(host::Host::DisplayMode{1024, 768, 32});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // The height of the screen plus the frame of 4 that a maximised window hides above and below:
    // 768 + 8.
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 776);
    Log().clear();
    layer::NotifyDisplayChange();
    ASSERT_EQ(CountOf(shown, WM_DISPLAYCHANGE), 1);
    // The wParam of WM_DISPLAYCHANGE is the colour depth of the new mode.
    EXPECT_EQ(Log().back().wParam, 32u);

    // A smaller screen: a shown window past its edges is pushed back onto
    // it (moved before it hears of the change); one that fits stays.
    HWND far = Popup(900, 700, 100, 50, WS_VISIBLE);
    HWND wide = Popup(300, 10, 700, 20, WS_VISIBLE);
    host::Headless().SetDisplayMode(host::Host::DisplayMode{640, 480, 32});
    Log().clear();
    layer::NotifyDisplayChange();
    // On the screen of 640x480 the first window, 100x50, moves to 640 - 100 = 540 and 480 - 50 =
    // 430. The second is 700 wide and cannot fit, so its left edge goes to 0 and not to -60, and
    // its top stays at 10. The third fits and does not even get a WM_WINDOWPOSCHANGING.
    for (const auto& [window, left, top] : {std::tuple{far, 540, 430}, {wide, 0, 10}, {shown, 0, 0}}) {
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
    }
    EXPECT_EQ(CountOf(far, WM_WINDOWPOSCHANGING), 1);
    EXPECT_EQ(CountOf(shown, WM_WINDOWPOSCHANGING), 0);
    // The monitor query below expects the larger mode again.
    host::Headless().SetDisplayMode(host::Host::DisplayMode{1024, 768, 32});

    // The library is found without its extension and in capitals.
    HMODULE user32 = LoadLibraryA("USER32");
    ASSERT_NE(user32, nullptr);
    // GetProcAddress returns an untyped function pointer, so the cast must spell out the
    // function's exact signature; the compiler cannot check it.
    auto monitorFromWindow = reinterpret_cast<HMONITOR (*)(HWND, DWORD)>(GetProcAddress(user32, "MonitorFromWindow"));
    auto getMonitorInfo = reinterpret_cast<BOOL (*)(HMONITOR, MONITORINFO*)>(GetProcAddress(user32, "GetMonitorInfoA"));
    ASSERT_NE(monitorFromWindow, nullptr);
    ASSERT_NE(getMonitorInfo, nullptr);
    MONITORINFO mi{};
    // The caller has to fill in cbSize beforehand, since it tells the call which form of the
    // structure it was given.
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(getMonitorInfo(monitorFromWindow(shown, MONITOR_DEFAULTTONEAREST), &mi));
    EXPECT_EQ(mi.rcMonitor.right, 1024);
    EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
    FreeLibrary(user32);
}

}  // namespace
