// The common colour chooser and property sheets of the platform layer. Only
// an interface editor opens them; the game never does. Neither is offered
// here: both answer at once as though the user had cancelled. Same names,
// arguments and values as the originals; the records carry the fields an
// editor fills in.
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
    COLORREF* lpCustColors;  // 16 colours
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};

// FALSE (cancelled): the record is left as it was.
BOOL ChooseColorA(CHOOSECOLORA* choice);

// ---- property sheets -------------------------------------------------------------
inline constexpr UINT WM_NOTIFY = 0x004E;

// The header of a WM_NOTIFY message (lParam).
struct NMHDR {
    HWND hwndFrom;
    ULONG_PTR idFrom;
    UINT code;
};

// Messages a page sends to its sheet, and notifications the sheet sends to
// its pages (NMHDR::code).
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr LONG_PTR PSNRET_NOERROR = 0;

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    HICON hIcon;
    LPCSTR pszTitle;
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

// 0 (cancelled, nothing saved): no page is created and no page procedure runs.
LONG_PTR PropertySheetA(const PROPSHEETHEADERA* header);

}  // namespace win
