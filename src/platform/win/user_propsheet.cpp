// Property sheets: a modal dialog of the layer with a tab button per page,
// the pages as child dialogs made from their templates, and OK, Cancel and
// Apply carried to the pages as notifications.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/win/commdlg.h"
#include "platform/win/modules.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {
namespace {

// Builds a dialog template in memory from the page templates, runs it modally and keeps its state
// in a Sheet on the stack of PropertySheetA. The dialog holds a pointer to that Sheet in DWL_USER,
// and SheetProc fetches it for each command. Page windows are made when first shown, so
// notifications go only to pages the user has visited. Leaving a page and applying both ask the
// pages first, and a refusal keeps the sheet open.
constexpr int kMargin = 6;
constexpr int kTabWidth = 90;
constexpr int kTabHeight = 20;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 22;
// Margin, tab row, margin: 6 + 20 + 6 = 32.
constexpr int kPageTop = kMargin + kTabHeight + kMargin;

// pages, templates and windows share one index. pages must not grow once the dialog runs, since
// each page window is handed a pointer to its element.
struct Sheet {
    std::vector<PROPSHEETPAGEA> pages;  // copies, handed to the pages' WM_INITDIALOG
    std::vector<layer::DialogTemplate> templates;
    std::vector<HWND> windows;          // null until a page is first shown
    // A set, so a page that reports changes several times still counts once.
    std::set<HWND> changed;
    UINT startPage = 0;
    // Index of the page shown, -1 before the first.
    int current = -1;
    // Set once an Apply has gone through; Cancel then still reports a change.
    bool applied = false;
};

// Null until WM_INITDIALOG has stored the pointer, so callers check it.
Sheet* StateOf(HWND sheet) { return reinterpret_cast<Sheet*>(GetWindowLongA(sheet, DWL_USER)); }

// Sends a notification to a page; its answer (DWL_MSGRESULT).
LRESULT NotifyPage(HWND sheet, HWND page, UINT code, LPARAM value) {
    // May live on the stack, as SendMessageA returns only after the page has handled it.
    PSHNOTIFY note{{sheet, 0, code}, value};
    return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

// A page's template as a child of the sheet, at the page area.
layer::DialogTemplate PageTemplate(const layer::DialogTemplate& given) {
    layer::DialogTemplate t = given;
    // A page must not bring its own frame or centre itself away from the page area. It also starts
    // hidden, so that ShowPage can notify it before it is seen.
    t.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER | WS_VISIBLE);
    t.style |= WS_CHILD;
    t.exStyle &= ~WS_EX_DLGMODALFRAME;
    t.x = kMargin;
    t.y = kPageTop;
    return t;
}

// An index out of range or the page already shown counts as success and does nothing. False means
// the old page refused to go or the new one could not be made.
bool ShowPage(HWND sheet, Sheet* s, int index) {
    if (index < 0 || index >= static_cast<int>(s->pages.size()) || index == s->current) return true;
    if (s->current >= 0) {
        HWND old = s->windows[static_cast<std::size_t>(s->current)];
        // A nonzero answer is a veto: the old page stays visible and current.
        if (old && NotifyPage(sheet, old, PSN_KILLACTIVE, 0)) return false;
        if (old) ShowWindow(old, SW_HIDE);
    }
    const auto at = static_cast<std::size_t>(index);
    // Made on the first visit and kept, so its controls hold their contents while other tabs are
    // shown.
    if (!s->windows[at]) {
        s->windows[at] = user::CreateDialogFrom(s->templates[at], sheet, s->pages[at].pfnDlgProc,
                                                reinterpret_cast<LPARAM>(&s->pages[at]));
        if (!s->windows[at]) return false;
    }
    s->current = index;
    // Sent before the page becomes visible, so it can update its controls unseen.
    NotifyPage(sheet, s->windows[at], PSN_SETACTIVE, 0);
    ShowWindow(s->windows[at], SW_SHOW);
    return true;
}

// Apply is enabled while a page has changes; a disabled Apply hands the
// keyboard focus on to OK, so that keys keep reaching the sheet.
void UpdateApply(HWND sheet, const Sheet* s) {
    HWND apply = GetDlgItem(sheet, PSH_ID_APPLY);
    // Must come before the disabling, while Apply can still be recognised as the focus window.
    if (s->changed.empty() && GetFocus() == apply) SetFocus(GetDlgItem(sheet, IDOK));
    EnableWindow(apply, !s->changed.empty());
}

// PSN_KILLACTIVE to the page shown, then PSN_APPLY to every page made; false
// when a page refused.
bool Apply(HWND sheet, Sheet* s, bool closing) {
    if (s->current >= 0) {
        HWND shown = s->windows[static_cast<std::size_t>(s->current)];
        if (shown && NotifyPage(sheet, shown, PSN_KILLACTIVE, 0)) return false;
    }
    for (std::size_t i = 0; i < s->windows.size(); ++i) {
        // A page never visited has no window and nothing to apply.
        if (!s->windows[i]) continue;
        // The value tells the page whether the sheet is about to close (OK) or stays open (Apply).
        const LRESULT answer = NotifyPage(sheet, s->windows[i], PSN_APPLY, closing ? TRUE : FALSE);
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
            // PSNRET_INVALID brings the refusing page to the front; the other refusal leaves the
            // current page. Pages asked earlier in the loop have already applied their values.
            if (answer == PSNRET_INVALID) ShowPage(sheet, s, static_cast<int>(i));
            return false;
        }
    }
    s->applied = true;
    s->changed.clear();
    UpdateApply(sheet, s);
    return true;
}

LONG_PTR SheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* s = reinterpret_cast<Sheet*>(lParam);
            // Stored before any page is made, because a page may send PSM_CHANGED while it is
            // being set up.
            SetWindowLongA(sheet, DWL_USER, lParam);
            s->windows.assign(s->pages.size(), nullptr);
            UpdateApply(sheet, s);
            // Clamped to the last page: start 7 of 3 pages gives 2. The subtraction can't wrap, as
            // PropertySheetA rejects an empty sheet.
            ShowPage(sheet, s, static_cast<int>(std::min<std::size_t>(s->startPage, s->pages.size() - 1)));
            return TRUE;
        }
        case PSM_CHANGED:
        case PSM_UNCHANGED: {
            Sheet* s = StateOf(sheet);
            if (!s) return FALSE;
            if (message == PSM_CHANGED)
                s->changed.insert(reinterpret_cast<HWND>(wParam));
            else
                s->changed.erase(reinterpret_cast<HWND>(wParam));
            UpdateApply(sheet, s);
            return TRUE;
        }
        case WM_COMMAND: {
            Sheet* s = StateOf(sheet);
            if (!s) return FALSE;
            const int id = LOWORD(wParam);
            if (id == IDOK) {
                if (Apply(sheet, s, true)) EndDialog(sheet, 1);
                return TRUE;
            }
            if (id == IDCANCEL) {
                for (HWND page : s->windows)
                    if (page) NotifyPage(sheet, page, PSN_RESET, 0);
                // Cancel can't undo an earlier Apply, so the caller gets 1 in that case and 0
                // otherwise.
                EndDialog(sheet, s->applied ? 1 : 0);
                return TRUE;
            }
            if (id == PSH_ID_APPLY) {
                Apply(sheet, s, false);
                return TRUE;
            }
            // Tab ids run on from PSH_ID_TAB_FIRST in page order, so the difference is the page
            // index.
            if (id >= PSH_ID_TAB_FIRST && id < PSH_ID_TAB_FIRST + static_cast<int>(s->pages.size())) {
                ShowPage(sheet, s, id - PSH_ID_TAB_FIRST);
                return TRUE;
            }
            return FALSE;
        }
        default: return FALSE;
    }
}

}  // namespace

// Returns 1 when something was applied, 0 when cancelled without that, and -1 on failure. Only
// headers that pass their pages as an array are accepted.
LONG_PTR PropertySheetA(const PROPSHEETHEADERA* header) {
    if (!header || !(header->dwFlags & PSH_PROPSHEETPAGE) || header->nPages == 0 || !header->ppsp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet s;
    s.startPage = header->nStartPage;
    int pageWidth = 0;
    int pageHeight = 0;
    for (UINT i = 0; i < header->nPages; ++i) {
        const PROPSHEETPAGEA& page = header->ppsp[i];
        // All templates are looked up before anything is shown, so a missing one fails the call
        // without a window appearing.
        const layer::DialogTemplate* found = user::FindDialogTemplate(page.pszTemplate);
        if (!found) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return -1;
        }
        s.pages.push_back(page);
        s.templates.push_back(PageTemplate(*found));
        // The sheet is sized for the largest page in each direction.
        pageWidth = std::max(pageWidth, found->cx);
        pageHeight = std::max(pageHeight, found->cy);
    }

    layer::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    t.title = header->pszCaption ? header->pszCaption : "";
    const int buttonsTop = kPageTop + pageHeight + kMargin;
    // Wide enough for the page or the three buttons, whichever needs more: a 200-wide page needs
    // 212, the buttons 24 + 210 = 234, so 234 is used.
    t.cx = std::max(2 * kMargin + pageWidth, 4 * kMargin + 3 * kButtonWidth);
    t.cy = buttonsTop + kButtonHeight + kMargin;
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
        const PROPSHEETPAGEA& page = s.pages[i];
        // A title given as a resource number is not a string to read, so the template's own title
        // is used then.
        const std::string text = (page.dwFlags & PSP_USETITLE) && page.pszTitle && !IS_INTRESOURCE(page.pszTitle)
                                     ? std::string(page.pszTitle)
                                     : s.templates[i].title;
        t.items.push_back({"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                           kMargin + static_cast<int>(i) * kTabWidth, kMargin, kTabWidth, kTabHeight,
                           PSH_ID_TAB_FIRST + static_cast<int>(i)});
    }
    const int names[3] = {IDOK, IDCANCEL, PSH_ID_APPLY};
    const char* texts[3] = {"OK", "Cancel", "Apply"};
    for (int i = 0; i < 3; ++i) {
        // Counts back from the right edge: with a width of 234 the buttons start at 6, 82 and 158,
        // and the last ends one margin short of the edge.
        const int x = t.cx - (3 - i) * (kButtonWidth + kMargin);
        t.items.push_back({"Button", texts[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0),
                           0, x, buttonsTop, kButtonWidth, kButtonHeight, names[i]});
    }
    // The call is modal, so s outlives the sheet window that points to it.
    const LONG_PTR result = user::DialogBoxFrom(t, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(&s));
    return result < 0 ? -1 : result;
}

}  // namespace win
