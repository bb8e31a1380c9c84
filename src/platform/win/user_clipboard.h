// The clipboard of the platform layer. Same names, arguments and values as
// the originals. Data are global memory blocks (platform/win/global.h).
//
// Text (CF_TEXT) lives on the host's clipboard (Host::ClipboardText,
// platform/host/host.h), so that it is shared with the machine's other
// programs where the host has a real clipboard; the headless host keeps it in
// the process. The program's text is Windows-1252 and goes to the host as
// UTF-8; host text comes back the other way, a character without a
// Windows-1252 form as '?'. Host text ends at its first NUL; empty text is no
// text. Every other format (registered ones included) is kept in the process.
//
// Ownership. The clipboard is open for one window at a time (or for the
// program, with a null window): OpenClipboard fails with ERROR_ACCESS_DENIED
// while another window holds it open, and succeeds again for the holder.
// EmptyClipboard frees every block the clipboard holds and clears the host's
// text. SetClipboardData takes over the block it is
// given (the caller must not free it) and frees the block it replaces; it
// fails for a null block (there is no delayed rendering here) or a handle that
// is not a global block (ERROR_INVALID_HANDLE), and the caller keeps the block
// then. GetClipboardData returns a block that stays the clipboard's: valid
// until the clipboard is emptied or that format is replaced; a CF_TEXT block
// always holds its terminating NUL. SetClipboardData, GetClipboardData and
// EmptyClipboard need the clipboard open (else ERROR_CLIPBOARD_NOT_OPEN).
//
// Everything here runs on the program's one window thread.
#pragma once

#include "platform/win/global.h"
#include "platform/win/types.h"

namespace win {

inline constexpr UINT CF_TEXT = 1;
// Registered formats take the numbers from this one up, in the order of
// their first registration.
inline constexpr UINT CF_REGISTERED_FIRST = 0xC000;

inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
// The format of a name (compared without regard to letter case; at most 255
// characters): the same number for the same name. 0 for a null, empty or
// over-long name (ERROR_INVALID_PARAMETER).
UINT RegisterClipboardFormatA(LPCSTR name);

}  // namespace win

namespace win::layer {

// ---- tests ------------------------------------------------------------------
// Closes the clipboard, frees every block it holds, clears the headless
// host's text and forgets the registered formats.
void ResetClipboard();

}  // namespace win::layer
