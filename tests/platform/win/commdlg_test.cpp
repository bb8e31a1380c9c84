// The colour chooser and property sheets driven by scripted mouse and
// keyboard input, with the button controls they are made of.
#include "platform/win/commdlg.h"
#include "platform/win/modules.h"
#include "platform/user_fixture.h"
#include "support/action_script.h"

using namespace win;
using namespace usertest;
using script::ActionScript;
using script::ClickItem;

namespace {

// Runs the colour chooser and property sheets modally while an ActionScript supplies the clicks
// and keys, and clicks button controls directly through injected mouse input. WithScript installs
// the script and calls the dialog, whose own message loop plays the steps; results are compared
// once it has returned. Sheet pages share PageProc, which logs into g_notes and answers from
// g_applyAnswer, so these globals are reset before each sheet test. The owner window must be the
// only one left, or be enabled again, once a dialog is gone.
class CommonDialogTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        owner_ = Popup(0, 0, 640, 480);
    }
    // Runs the script while `run` shows its modal dialog.
    template <typename Run>
    auto WithScript(ActionScript& s, Run run) {
        // The script has to be in place before the call, since `run` returns only when the dialog
        // has closed. It is taken out again afterwards because it is a local of the test and the
        // host would keep pointing at it.
        host::Headless().SetInputScript(&s);
        auto result = run();
        host::Headless().SetInputScript(nullptr);
        EXPECT_TRUE(s.Finished()) << "the dialog closed before the script ended";
        return result;
    }
    HWND owner_ = nullptr;
};

// ---- the colour chooser ----------------------------------------------------------------

TEST_F(CommonDialogTest, ChooseColorTakesTheColourOfTheEditsOnOk) {
    COLORREF custom[16] = {};
    // The other custom colours are black, so picking swatch 3 cannot be mistaken for a neighbour.
    // The array is shared by all cases and must come out unchanged.
    custom[3] = RGB(10, 20, 30);
    struct Case {
        const char* name;
        std::function<void(ActionScript&)> steps;
        BOOL result;
        COLORREF colour;
    };
    const Case cases[] = {
        {"OK keeps the start colour",
         [](ActionScript& s) { s.Then(10, [] { ClickItem(IDOK); }); }, TRUE, RGB(1, 2, 3)},
        {"a basic swatch",
         [](ActionScript& s) {
             s.Then(10, [] { ClickItem(CC_ID_BASIC_FIRST + 9); }).Then(10, [] { ClickItem(IDOK); });
         },
         TRUE, ChooserBasicColour(9)},
        {"a custom swatch",
         [](ActionScript& s) {
             s.Then(10, [] { ClickItem(CC_ID_CUSTOM_FIRST + 3); }).Then(10, [] { ClickItem(IDOK); });
         },
         TRUE, RGB(10, 20, 30)},
        {"typed parts, too large ones cut to 255",
         [](ActionScript& s) {
             // Red is not touched and stays 1, green becomes 200, and 999 in blue is cut to 255.
             // Enter then closes the dialog as OK does.
             s.Then(10, [] { ClickItem(CC_ID_GREEN); })
                 .Then(10, [] { script::RetypeFocused("200"); })
                 .Then(10, [] { ClickItem(CC_ID_BLUE); })
                 .Then(10, [] { script::RetypeFocused("999"); })
                 .Then(10, [] { script::PressKey(VK_RETURN); });
         },
         TRUE, RGB(1, 200, 255)},
        {"Cancel", [](ActionScript& s) { s.Then(10, [] { ClickItem(CC_ID_BASIC_FIRST); }).Then(10, [] {
                                                   // A swatch was picked before this, so the unchanged
                                                   // start colour shows that Cancel drops the choice.
                                                   ClickItem(IDCANCEL);
                                               }); },
         FALSE, RGB(1, 2, 3)},
        {"Esc", [](ActionScript& s) { s.Then(10, [] { script::PressKey(VK_ESCAPE); }); }, FALSE, RGB(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHOOSECOLORA choice{};
        choice.lStructSize = sizeof choice;
        choice.hwndOwner = owner_;
        choice.rgbResult = RGB(1, 2, 3);
        choice.lpCustColors = custom;
        // With this flag the chooser starts from rgbResult, which the first case relies on.
        choice.Flags = CC_RGBINIT;
        ActionScript s(Now());
        c.steps(s);
        EXPECT_EQ(WithScript(s, [&] { return ChooseColorA(&choice); }), c.result);
        EXPECT_EQ(choice.rgbResult, c.colour);
        // The owner is disabled while the dialog is modal; it must be usable and active again
        // after OK, Cancel and Esc alike.
        EXPECT_TRUE(IsWindowEnabled(owner_));
        EXPECT_EQ(GetActiveWindow(), owner_);
    }
    EXPECT_EQ(custom[3], RGB(10, 20, 30));
    // The structure is all zeros, so its size field is wrong as well and the call must fail
    // without a dialog.
    CHOOSECOLORA wrong{};
    EXPECT_FALSE(ChooseColorA(&wrong));
    EXPECT_FALSE(ChooseColorA(nullptr));
}

// ---- property sheets -------------------------------------------------------------------

// What the pages' procedure saw: (page number, notification), in order.
std::vector<std::pair<int, int>> g_notes;
std::vector<LPARAM> g_applyClosing;  // PSHNOTIFY::lParam of each PSN_APPLY
// The answer of page 2 to PSN_APPLY; page 1 always accepts. A script step may change it while the
// sheet is open.
LONG_PTR g_applyAnswer = PSNRET_NOERROR;

// Serves both pages and tells them apart by the number in PROPSHEETPAGEA::lParam. That structure
// comes only with WM_INITDIALOG, so the number is stored in DWL_USER for the later notifications.
// Being made is logged as code 0.
LONG_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            SetWindowLongA(page, DWL_USER, sheetPage->lParam);
            g_notes.emplace_back(static_cast<int>(sheetPage->lParam), 0);
            return TRUE;
        }
        // A click on the page's check box is reported to the sheet, the page's parent, as a
        // change; this is what enables Apply.
        case WM_COMMAND: SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); return TRUE;
        case WM_NOTIFY: {
            const auto* note = reinterpret_cast<const PSHNOTIFY*>(lParam);
            const int number = static_cast<int>(GetWindowLongA(page, DWL_USER));
            g_notes.emplace_back(number, static_cast<int>(note->hdr.code));
            if (note->hdr.code == PSN_APPLY) {
                g_applyClosing.push_back(note->lParam);
                // A dialog procedure's return value only says that the message was handled, so the
                // real answer has to go through DWL_MSGRESULT.
                SetWindowLongA(page, DWL_MSGRESULT, number == 2 ? g_applyAnswer : PSNRET_NOERROR);
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

class SheetTest : public CommonDialogTest {
protected:
    void SetUp() override {
        CommonDialogTest::SetUp();
        layer::DialogTemplate page;
        page.title = "First";
        page.cx = 200;
        page.cy = 120;
        // The last value, 500, is the item's id, which the scripts click; the second template
        // keeps the same item.
        page.items = {{"Button", "Tick", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 100, 20, 500}};
        layer::RegisterDialogTemplate("PageOne", page);
        page.title = "Second";
        page.cy = 150;
        layer::RegisterDialogTemplate(MAKEINTRESOURCEA(77), page);
        pages_[0] = PROPSHEETPAGEA{sizeof(PROPSHEETPAGEA), 0, nullptr, "PageOne", nullptr, nullptr, PageProc, 1};
        // PSP_USETITLE makes "Tab two" replace the template's title "Second", while the first page
        // keeps the title of its template. Its template is named by number, not by string, so both
        // ways are covered.
        pages_[1] = PROPSHEETPAGEA{sizeof(PROPSHEETPAGEA), PSP_USETITLE, nullptr, MAKEINTRESOURCEA(77), nullptr,
                                   "Tab two", PageProc, 2};
        header_ = PROPSHEETHEADERA{sizeof(PROPSHEETHEADERA), PSH_PROPSHEETPAGE, owner_, nullptr, nullptr, "Sheet", 2, 0,
                                   pages_};
        g_notes.clear();
        g_applyClosing.clear();
        g_applyAnswer = PSNRET_NOERROR;
    }
    static std::pair<int, int> Note(int page, UINT code) { return {page, static_cast<int>(code)}; }
    // Takes the active window to be the sheet, so it only makes sense inside a script step, while
    // the sheet is open.
    static bool ApplyEnabled() { return IsWindowEnabled(script::FindItem(GetActiveWindow(), PSH_ID_APPLY)); }

    PROPSHEETPAGEA pages_[2]{};
    PROPSHEETHEADERA header_{};
};

TEST_F(SheetTest, OkAppliesEveryPageMadeAndCloses) {
    bool applyBefore = true;
    bool applyAfterChange = false;
    std::string tabText;
    ActionScript s(Now());
    // The steps run inside PropertySheetA and store what they see in locals, which are compared
    // once the sheet has closed.
    s.Then(10, [&] {
         applyBefore = ApplyEnabled();
         char text[32] = {};
         GetWindowTextA(script::FindItem(GetActiveWindow(), PSH_ID_TAB_FIRST + 1), text, sizeof text);
         tabText = text;
         ClickItem(500);
     })
        .Then(10, [&] { applyAfterChange = ApplyEnabled(); })
        .Then(10, [] { ClickItem(PSH_ID_TAB_FIRST + 1); })
        .Then(10, [] { ClickItem(IDOK); });
    EXPECT_EQ(WithScript(s, [&] { return PropertySheetA(&header_); }), 1);
    EXPECT_FALSE(applyBefore);
    EXPECT_TRUE(applyAfterChange) << "PSM_CHANGED enables Apply";
    EXPECT_EQ(tabText, "Tab two");
    // Page 2 is made only when its tab is clicked, after page 1 has been asked to give way. On OK
    // the current page gets PSN_KILLACTIVE first, then both pages are applied in order.
    const std::vector<std::pair<int, int>> expected = {
        Note(1, 0),          Note(1, PSN_SETACTIVE), Note(1, PSN_KILLACTIVE), Note(2, 0),
        Note(2, PSN_SETACTIVE), Note(2, PSN_KILLACTIVE), Note(1, PSN_APPLY), Note(2, PSN_APPLY)};
    EXPECT_EQ(g_notes, expected);
    // OK closes the sheet, and each PSN_APPLY says so with TRUE in its lParam.
    EXPECT_EQ(g_applyClosing, (std::vector<LPARAM>{TRUE, TRUE}));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(layer::WindowsBackToFront(), std::vector<HWND>{owner_});
}

TEST_F(SheetTest, CancelResetsThePagesMadeAndApplyStays) {
    struct Case {
        const char* name;
        std::function<void(ActionScript&)> steps;
        LONG_PTR result;
        std::vector<std::pair<int, int>> notes;
    };
    // Page 2 is never shown, so it is never made and gets no notification. The result is 0 when
    // nothing was applied, but stays 1 after Apply even though Esc ends the sheet.
    const Case cases[] = {
        {"Cancel at once", [](ActionScript& s) { s.Then(10, [] { ClickItem(IDCANCEL); }); }, 0,
         {Note(1, 0), Note(1, PSN_SETACTIVE), Note(1, PSN_RESET)}},
        {"Apply, then Esc",
         [](ActionScript& s) {
             s.Then(10, [] { ClickItem(500); })
                 .Then(10, [] { ClickItem(PSH_ID_APPLY); })
                 .Then(10, [] {
                     EXPECT_FALSE(ApplyEnabled()) << "applied: nothing changed any more";
                     script::PressKey(VK_ESCAPE);
                 });
         },
         1,
         {Note(1, 0), Note(1, PSN_SETACTIVE), Note(1, PSN_KILLACTIVE), Note(1, PSN_APPLY), Note(1, PSN_RESET)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so the log of the case before has to be emptied
        // here.
        g_notes.clear();
        ActionScript s(Now());
        c.steps(s);
        EXPECT_EQ(WithScript(s, [&] { return PropertySheetA(&header_); }), c.result);
        EXPECT_EQ(g_notes, c.notes);
    }
}

TEST_F(SheetTest, APageThatRefusesKeepsTheSheetOpenOnIt) {
    // Start page 1 is an index and means page number 2. It is made first, then the click on the
    // first tab makes page 1, so both exist and page 2 is not the current one when OK reaches it.
    header_.nStartPage = 1;
    g_applyAnswer = PSNRET_INVALID;
    bool stillOpen = false;
    ActionScript s(Now());
    s.Then(10, [] { ClickItem(PSH_ID_TAB_FIRST); })
        .Then(10, [] { ClickItem(IDOK); })
        .Then(10, [&] {
            stillOpen = script::FindItem(GetActiveWindow(), PSH_ID_APPLY) != nullptr;
            // The answer must change before the next click, or the second OK would be refused as
            // well and the sheet would not close.
            g_applyAnswer = PSNRET_NOERROR;
            ClickItem(IDOK);
        });
    EXPECT_EQ(WithScript(s, [&] { return PropertySheetA(&header_); }), 1);
    EXPECT_TRUE(stillOpen);
    // The refusing page was shown again before the second OK.
    const std::vector<std::pair<int, int>> tail(g_notes.end() - 4, g_notes.end());
    EXPECT_EQ(tail, (std::vector<std::pair<int, int>>{Note(2, PSN_SETACTIVE), Note(2, PSN_KILLACTIVE),
                                                      Note(1, PSN_APPLY), Note(2, PSN_APPLY)}));
}

TEST_F(SheetTest, BadHeadersShowNothing) {
    // Each bad header is a copy of the good one with a single thing wrong, so each refusal has one
    // cause.
    PROPSHEETHEADERA noFlag = header_;
    noFlag.dwFlags = 0;
    PROPSHEETHEADERA noPages = header_;
    noPages.nPages = 0;
    PROPSHEETPAGEA unknown = pages_[0];
    unknown.pszTemplate = "Nowhere";
    PROPSHEETHEADERA unknownPage = header_;
    unknownPage.nPages = 1;
    unknownPage.ppsp = &unknown;
    const PROPSHEETHEADERA* bad[] = {nullptr, &noFlag, &noPages, &unknownPage};
    for (const PROPSHEETHEADERA* h : bad)
        EXPECT_EQ(PropertySheetA(h), -1);
    // An empty log shows that no page got as far as WM_INITDIALOG.
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(layer::WindowsBackToFront(), std::vector<HWND>{owner_});
}

// ---- buttons ---------------------------------------------------------------------------

TEST_F(CommonDialogTest, ButtonsCheckThemselvesAndTellTheirParent) {
    HWND parent = Popup(0, 0, 300, 200);
    auto make = [&](DWORD style, int id, int y) {
        return CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | style, 10, y, 80, 20, parent,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    };
    HWND box = make(BS_AUTOCHECKBOX, 1, 0);
    // WS_GROUP starts a group that runs up to the next button with that style, so buttons 2 and 3
    // belong together and button 4 stands alone.
    HWND r1 = make(BS_AUTORADIOBUTTON | WS_GROUP, 2, 30);
    HWND r2 = make(BS_AUTORADIOBUTTON, 3, 60);
    HWND r3 = make(BS_AUTORADIOBUTTON | WS_GROUP, 4, 90);  // a group of its own
    HWND plain = make(BS_CHECKBOX, 5, 120);
    ASSERT_TRUE(box && r1 && r2 && r3 && plain);
    // One button is checked in each group, so the click on button 3 can show that it clears 2 and
    // leaves 4 alone.
    CheckDlgButton(parent, 4, BST_CHECKED);
    CheckDlgButton(parent, 2, BST_CHECKED);
    // Presses and releases 2 pixels inside the button's corner, in screen coordinates, then pumps,
    // since injected input takes effect only when its messages are dispatched.
    auto click = [&](HWND b) {
        RECT r{};
        GetWindowRect(b, &r);
        layer::InjectMouseButton(layer::MouseButton::Left, true, r.left + 2, r.top + 2);
        layer::InjectMouseButton(layer::MouseButton::Left, false, r.left + 2, r.top + 2);
        Pump();
    };
    // Drops the messages from creating and checking the buttons, so only those caused by the
    // clicks are counted.
    Log().clear();
    click(box);
    click(r2);
    click(plain);
    // BM_CLICK counts as a real click: it toggles the box back and sends the parent a second
    // command.
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(parent, 1), BST_UNCHECKED) << "clicked twice";
    EXPECT_EQ(IsDlgButtonChecked(parent, 2), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 3), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 4), BST_CHECKED) << "another group";
    EXPECT_EQ(IsDlgButtonChecked(parent, 5), BST_UNCHECKED) << "not automatic";
    std::vector<WPARAM> commands;
    for (const Logged& l : Log())
        if (l.hwnd == parent && l.message == WM_COMMAND) commands.push_back(l.wParam);
    // One command for each click, in click order. Button 2 loses its mark without sending any, and
    // the manual check box reports its click although its state does not change.
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(1, BN_CLICKED), MAKEWPARAM(3, BN_CLICKED),
                                             MAKEWPARAM(5, BN_CLICKED), MAKEWPARAM(1, BN_CLICKED)}));
    // A press that leaves the button before it is let go is no click.
    Log().clear();
    RECT r{};
    GetWindowRect(box, &r);
    layer::InjectMouseButton(layer::MouseButton::Left, true, r.left + 2, r.top + 2);
    // The release point is still inside the 300 x 200 parent but clear of the buttons, which end
    // at x = 90.
    layer::InjectMouseButton(layer::MouseButton::Left, false, 250, 150);
    Pump();
    EXPECT_EQ(CountOf(parent, WM_COMMAND), 0);
}

}  // namespace
