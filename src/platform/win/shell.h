// The shell's program starter: ShellExecuteA with the "open" verb, carried out
// by starting the named program as a process of its own.
#pragma once

#include "platform/win/types.h"

namespace win {

// Results of ShellExecuteA at or below 32 are failures.
inline constexpr int SE_ERR_FNF = 2;            // the file does not exist
inline constexpr int SE_ERR_PNF = 3;            // the working directory does not exist
inline constexpr int SE_ERR_ACCESSDENIED = 5;   // the file is not an executable program
inline constexpr int SE_ERR_BADFORMAT = 11;     // the system could not start it
inline constexpr int SE_ERR_NOASSOC = 31;       // a verb other than "open"

// Starts the program `file` (a program path, relative to the current
// directory) with the blank-separated parameters (double quotes group blanks
// into one; null: none) in the working directory `directory` (null or empty:
// the current one). Programs on this system carry no extension: a missing
// "name.exe" is looked for as "name". Only the verb "open" (or null) is known;
// documents are not opened. The owner and the show mode are not used. Returns
// a value above 32 when the process was started (it is not waited for), else
// one of the SE_ERR_* codes above.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);

namespace layer {
// The process id of the last program ShellExecuteA started; 0 before any
// (tests wait for it).
int LastSpawnedProcess();
}  // namespace layer

}  // namespace win
