// The window manager's handle types, callbacks, word packing and error codes
// (platform/win/user.h).
#pragma once

#include <cstdint>

#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/types.h"

namespace win {

// ---- basic types ------------------------------------------------------------
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SHORT = std::int16_t;
using ATOM = WORD;

// The handle tags are incomplete types that exist only to be pointed at. Each kind gets its own
// tag, so the compiler rejects a menu passed as a brush.
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
struct HDWP__;
using HDWP = HDWP__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = LONG_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, ULONG_PTR, DWORD);

constexpr WORD LOWORD(ULONG_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(ULONG_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The cast to SHORT restores the sign that LOWORD drops: a low word of 0xFFF6 gives -10, not
// 65526. Coordinates left of or above the origin depend on it.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<ULONG_PTR>(lp))); }
// Each half is cut to 16 bits first, so a negative low value can't spill into the high word: (-10,
// 5) packs to 0x0005FFF6. The step through LONG sign-extends the result where LPARAM is 64 bits
// wide.
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<LONG>((static_cast<DWORD>(low) & 0xFFFFu) | ((static_cast<DWORD>(high) & 0xFFFFu) << 16)));
}
// Packs like MAKELPARAM but without the step through LONG, so the result is zero-extended and
// never negative.
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>((static_cast<DWORD>(low) & 0xFFFFu) | ((static_cast<DWORD>(high) & 0xFFFFu) << 16));
}
constexpr LRESULT MAKELRESULT(int low, int high) { return MAKELPARAM(low, high); }
// A resource or atom given by number instead of by name.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
inline LPCSTR MAKEINTATOM(WORD atom) { return MAKEINTRESOURCEA(atom); }
// A value below 0x10000 counts as a number, not an address. Null passes this test too, so callers
// for whom null has its own meaning must check it first.
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// ---- errors -----------------------------------------------------------------
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_NO_SCROLLBARS = 1447;
inline constexpr DWORD ERROR_WINDOW_NOT_DIALOG = 1420;
inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr DWORD ERROR_INVALID_MONITOR_HANDLE = 1461;
inline constexpr DWORD ERROR_NOT_FOUND = 1168;

}  // namespace win
