// Controls of the platform layer itself: things the original platform did not
// have because it was the real machine. The program's own code never needs
// these; start-up code and tests do.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win::layer {

// ---- paths -----------------------------------------------------------------
// The game directory: where the program "lives" (its INI file and data). It
// defaults to the executable's folder; the environment variable KOVRA3D_DIR or
// a call here overrides it.
void SetGameDirectory(const std::string& hostDir);
const std::string& GameDirectory();

// Maps a drive letter ('A'..'Z', either case) to a host directory. Every
// letter starts out mapped to "/", so "C:\Data" names "/Data" (resolved
// case-insensitively like any path); an empty directory restores "/".
// A letter mapped to a folder is a present drive (GetLogicalDrives) of type
// DRIVE_FIXED; mapped back to "" it is absent again (C: stays, as a fixed disk).
void MapDrive(char letter, const std::string& hostDir);
// The same with the type GetDriveTypeA reports (DRIVE_CDROM for a data disc).
void MapDrive(char letter, const std::string& hostDir, UINT driveType);
// The data discs of this machine as CD-ROM drives on the first absent letters
// from D: on: the folder named by the environment variable KOVRA3D_DISC (when
// it is a directory), then each file system of type iso9660 or udf mounted
// according to mountsFile (lines "device mount-point type ...", octal escapes
// such as \040 in the mount point, as /proc/self/mounts has them). A folder
// already mapped to a letter is not mapped again. The number of drives mapped.
int MapDataDiscs(const std::string& mountsFile = "/proc/self/mounts");

// Turns a program path (backslashes, drive letters, any letter case, ".."
// components) into a host path: '\' becomes '/', a drive letter goes through
// the drive table, a relative path starts at the current directory, ".." is
// taken lexically, and each existing component is matched case-insensitively
// (an exact match first). Components that do not exist yet are kept as given,
// so the result can name a file to be created. A symbolic link inside the game
// directory that leads out of it is not followed: the result is then empty and
// the last error is ERROR_PATH_NOT_FOUND.
std::string HostPath(const char* programPath);

// Turns a host path into the form every path the layer hands back to the
// program takes: a drive letter, a colon and backslashes ("/home/u/game" ->
// "C:\home\u\game"; a drive's root is "C:\", with its backslash). The drive is
// the one whose mapped directory is the longest leading run of whole
// components of the path; among equally long ones the earliest letter from C:
// to Z: wins, then A:, then B:, so with every letter on "/" it is C: (and C:
// too when no drive leads there, which only a table without "/" allows). A
// relative host path starts at the current directory; "." and ".." are taken
// lexically, repeated and trailing '/' vanish; an empty path stays empty.
// For every absolute, normalised host path p that names existing entries (or
// missing ones with no other-case twin), HostPath(ProgramPath(p)) == p.
std::string ProgramPath(const std::string& hostPath);

// The executable's host path, which GetModuleFileNameA reports as a program
// path (ProgramPath). It is read from /proc/self/exe; tests may set another
// one (empty goes back to the real one).
void SetModuleFileName(const std::string& hostPath);

// ---- replacing a file ------------------------------------------------------------
// Puts a finished file in the place of another so that a power cut leaves
// one of the two whole: the new file (host path `temporary`, written and
// closed) is flushed to the disk, renamed over `target` (host path; a
// reader sees the old file or the new one), and the folder holding the target
// is flushed so that the rename lasts. False when a step fails (errno says
// why): before the rename the temporary file is removed and the target left
// as it was; after it the new file is in place but may not have reached the
// disk. A file system that cannot flush a file or a folder (EINVAL) counts
// as flushed.
bool ReplaceFileDurably(const std::string& temporary, const std::string& target);

// ---- clock -----------------------------------------------------------------
// With the virtual clock on, timeGetTime/GetTickCount return a counter that
// moves only when set, advanced, or waited on (Sleep advances it at once).
// It is the headless host's clock (platform/host/host.h) and is on from the
// start (the counter starts at 0); off, the headless host reads the machine's
// monotonic clock and Sleep really waits.
void UseVirtualClock(bool on);
bool VirtualClockInUse();
void SetVirtualTime(DWORD ms);
void AdvanceVirtualTime(DWORD ms);

// ---- message boxes -----------------------------------------------------------
// Without a display a message box logs its caption and text and answers with
// its default button. A hook, when set, answers instead (tests choose buttons).
using MessageBoxHook = int (*)(HWND owner, const char* text, const char* caption, UINT type);
void SetMessageBoxHook(MessageBoxHook hook);
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type;
    int answer;
};
const std::vector<MessageBoxRecord>& MessageBoxLog();
void ClearMessageBoxLog();

// ---- ending the process in order ---------------------------------------------
// A request from outside the game (SIGTERM or SIGINT, the headless script's
// "quit" or its end) that the game's loop carries out as an orderly exit,
// without its quit question. Safe to call from a signal handler.
void RequestEnd();
bool EndRequested();
// SIGTERM and SIGINT call RequestEnd (a second one while the first is
// pending ends the process at once, with the signal's usual code).
void CatchEndSignals();
// Registers a function that stops one of the layer's own threads that run the
// game's code (the timer thread): ExitProcess and the return from main call
// StopThreads before anything else runs at the end. A stopper may run more
// than once.
void StopAtProcessEnd(void (*stop)());
void StopThreads();

// ---- settings files ------------------------------------------------------------
// Writes the private-profile files that hold edits not yet written. The
// message calls run it before the program waits for input, the pump after
// each frame (PresentToHost) and ShellExecuteA before it starts a program;
// the flush call and the process's exit write them too.
void WriteEditedProfiles();

// ---- the running instance ----------------------------------------------------
// One process at a time holds the instance lock of a name on a game
// directory: a file "<name>.<device>-<inode>.lock" in the temporary
// directory (GetTempPathA; '/' and '\' in the name become '_'; device and
// inode those of the game directory), locked while it is held and holding
// the holder's process id. Copies on other game directories do not see it.
// Names are not null.
// Takes the lock for this process: true when this process holds it now (it
// may have held it before), false when another holder has it. Where the lock
// file cannot be made, true: the program then starts as if it ran alone.
bool AcquireInstanceLock(const char* name);
// Lets go of a lock this process holds (the file stays); false when it holds
// none of that name.
bool ReleaseInstanceLock(const char* name);
// The host path of the lock file of that name; empty when it has none.
std::string InstanceLockPath(const char* name);
// The process id the lock file of that name holds (its last holder), 0 when
// it holds none.
long InstanceLockHolder(const char* name);

}  // namespace win::layer
