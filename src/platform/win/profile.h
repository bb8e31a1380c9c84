// Private-profile INI files and the Windows directory of the platform layer.
// Same names, arguments, values and semantics as the originals: sections and
// keys without letter case, a null key lists a section's keys, a null section
// lists the sections, a null value deletes a key and a null key a section.
#pragma once

#include "platform/win/kernel.h"
#include "platform/win/types.h"

namespace win {

// Reads a value; without it (or when the file does not exist) the default
// (null = "", trailing blanks dropped). Values lose surrounding blanks and one
// pair of matching surrounding quotes. The result is cut to size - 1
// characters and that count is returned. A null key gives the section's key
// names, a null section the section names: each NUL-terminated, the list ended
// by one more NUL, cut to fit with two NULs and size - 2 returned. A file name
// without a path lies in the Windows directory.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// The leading decimal (or "0x" hexadecimal) number of the value, with an
// optional sign; the default when the key is missing or its value is empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);

// Writes "key=value" into the section (made at the end of the file when
// missing), keeping the rest of the file; lines end with CR LF. A null value
// deletes the key, a null key the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The Windows directory (a folder of the user's configuration directory,
// created on demand) as a program path ("C:\...", see layer::ProgramPath),
// without a trailing backslash. Returns the length without the NUL, or the size needed
// with the NUL when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

}  // namespace win
