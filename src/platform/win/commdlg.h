// The common colour chooser and property sheets of the platform layer, as an
// interface editor opens them: modal dialogs of the layer's window manager,
// driven by mouse and keyboard like any other (the controls draw nothing).
// Same names, arguments and values as the originals; the records carry the
// fields an editor fills in.
#pragma once

#include "platform/win/gdi.h"
#include "platform/win/types.h"
#include "platform/win/user.h"

namespace win {

// ---- the colour chooser --------------------------------------------------------
inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;  // 16 colours, or null
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};

// Control ids of the chooser: three edits for red, green and blue (0..255,
// digits only), 16 swatches of basic colours and 16 of the custom colours
// (buttons: a click puts the swatch's colour into the edits), OK and Cancel.
inline constexpr int CC_ID_RED = 706;
inline constexpr int CC_ID_GREEN = 707;
inline constexpr int CC_ID_BLUE = 708;
inline constexpr int CC_ID_BASIC_FIRST = 720;
inline constexpr int CC_ID_CUSTOM_FIRST = 736;
inline constexpr int CC_COLOURS = 16;
// The basic swatches' colours, in id order.
COLORREF ChooserBasicColour(int index);

// Shows the chooser, modal, owned by hwndOwner, on rgbResult with CC_RGBINIT
// (else on black) and with the custom colours lpCustColors (left as they
// are). OK: rgbResult becomes the colour of the edits (each taken as a
// decimal number, 255 at most) and TRUE is returned. Cancel (or Esc, or
// closing it): FALSE and the record is left as it was; FALSE too for a null
// record or a wrong lStructSize.
BOOL ChooseColorA(CHOOSECOLORA* choice);

// ---- property sheets -------------------------------------------------------------
inline constexpr UINT WM_NOTIFY = 0x004E;

// The header of a WM_NOTIFY message (lParam).
struct NMHDR {
    HWND hwndFrom;
    ULONG_PTR idFrom;
    UINT code;
};
// What a sheet sends its pages: the header and, for PSN_APPLY, TRUE when
// the sheet closes (OK) and FALSE for the Apply button.
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

// Messages a page sends to its sheet (its parent): the page changed (the
// Apply button is enabled), or no longer (it is disabled when no page is).
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
// Notifications the sheet sends to its pages (NMHDR::code). A page answers
// through DWL_MSGRESULT: PSN_KILLACTIVE non-zero keeps the page and stops an
// apply; PSN_APPLY PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE stops the
// apply and keeps the sheet open (the first shows that page).
inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr LONG_PTR PSNRET_NOERROR = 0;
inline constexpr LONG_PTR PSNRET_INVALID = 1;
inline constexpr LONG_PTR PSNRET_INVALID_NOCHANGEPAGE = 2;

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;

// Control ids of the sheet's own buttons: OK (IDOK), Cancel (IDCANCEL),
// Apply, and one tab button per page from PSH_ID_TAB_FIRST on.
inline constexpr int PSH_ID_APPLY = 0x3021;
inline constexpr int PSH_ID_TAB_FIRST = 0x3100;

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;  // a dialog template registered with the layer
    HICON hIcon;
    LPCSTR pszTitle;     // the tab's text with PSP_USETITLE, else the template's title
    DLGPROC pfnDlgProc;
    LPARAM lParam;
};

struct PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    const PROPSHEETPAGEA* ppsp;
};

// Shows a modal sheet owned by hwndParent with the pages of ppsp (which
// needs PSH_PROPSHEETPAGE), nStartPage first. A page is a child dialog made
// from its template (its caption and frame taken off) when first shown; its
// procedure gets WM_INITDIALOG with a PROPSHEETPAGEA copy as lParam. OK
// applies (PSN_KILLACTIVE to the page shown, then PSN_APPLY to every page
// made, in order) and closes; Apply applies and stays; Cancel sends PSN_RESET
// to every page made and closes. Returns 1 when anything was applied, 0 when
// nothing was, -1 for a bad header or a page template that is not registered
// (nothing shown then).
LONG_PTR PropertySheetA(const PROPSHEETHEADERA* header);

}  // namespace win
