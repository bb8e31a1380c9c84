// The shell's program starter: ShellExecuteA with the "open" verb, carried out
// by starting the named program as a process of its own.
#pragma once

#include <string>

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
// other documents are not opened; a web address ("http://", "https://",
// "ftp://", "mailto:") is handed to the desktop's opener (layer::OpenWithDesktop,
// below; SE_ERR_NOASSOC when that fails). The owner and the show mode are not used. Returns
// a value above 32 when the process was started (it is not waited for), else
// one of the SE_ERR_* codes above.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);

namespace layer {
// The process id of the last program ShellExecuteA started; 0 before any
// (tests wait for it).
int LastSpawnedProcess();

// Hands a web address or a file (a host path) to the desktop's opener
// ("xdg-open", looked up on PATH) as its one argument, with no shell between.
// Without a display (the headless host) nothing is started: the line
// "kovra3d: would open TARGET" goes to stderr and the target counts as
// opened. False when the opener cannot be started or ends with a failure
// within its first two seconds (one still running then counts as opened).
bool OpenWithDesktop(const std::string& target);
// The target last handed over (also when only logged); empty before any.
std::string LastOpenedTarget();
// For tests: the opener program (a path, or a name looked up on PATH; empty:
// "xdg-open") and whether it is started even without a display.
void SetDesktopOpener(const std::string& program, bool withoutDisplay);
}  // namespace layer

}  // namespace win
