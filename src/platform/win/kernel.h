// Kernel services of the platform layer: files, file mapping, paths and the
// current directory, the module file name, the millisecond clock, critical
// sections, process exit and the message box. Same names, arguments and
// values as the originals, over POSIX.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace win {

// ---- last error ------------------------------------------------------------
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_ACCESS = 12;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_NOACCESS = 998;
inline constexpr DWORD ERROR_FILE_INVALID = 1006;
inline constexpr DWORD ERROR_USER_MAPPED_FILE = 1224;

DWORD GetLastError();
void SetLastError(DWORD code);

// ---- files -----------------------------------------------------------------
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD FILE_SHARE_DELETE = 4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Names go through win::layer::HostPath. Share modes hold between the handles
// of this process (by device and inode; mappings and views keep the file open
// like the original): a conflicting open fails with ERROR_SHARING_VIOLATION.
// An open asking for neither reading nor writing is never checked. Reading a
// handle opened without GENERIC_READ (or writing one without GENERIC_WRITE)
// fails with ERROR_INVALID_ACCESS. A mapped file cannot be truncated
// (ERROR_USER_MAPPED_FILE). Writes reach the operating system at once, so
// FlushFileBuffers has nothing left to do.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE handle);
DWORD GetFileAttributesA(LPCSTR name);
BOOL CreateDirectoryA(LPCSTR name, void* security);
BOOL RemoveDirectoryA(LPCSTR name);
BOOL DeleteFileA(LPCSTR name);
// Moves or renames a file or directory; fails with ERROR_ALREADY_EXISTS when the
// destination exists.
BOOL MoveFileA(LPCSTR from, LPCSTR to);

// ---- directory search --------------------------------------------------------
// Windows wildcards: '*' any run of characters, '?' one character, letter case
// ignored; "*.*" also matches names without a dot, "name.*" also matches "name".
// A directory lists "." and ".." like the original. Entries come sorted by name.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// ---- read-only file mapping ------------------------------------------------
// A view may start at any offset (the original wants multiples of 64 KB).
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD FILE_MAP_READ = 0x04;

HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name);
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes);
BOOL UnmapViewOfFile(const void* view);

// ---- drives --------------------------------------------------------------------
// The drive table of the layer (win::layer::MapDrive): C: is always present as
// a fixed disk; another letter is present once mapped to a folder.
inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;  // no such drive
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;
// Bit n set for each present drive, A: being bit 0.
DWORD GetLogicalDrives();
// The type of the drive of a root ("D:\", "D:" or "D:/", either case); null
// takes the current directory's drive. A text of any other form, or a letter
// not present: DRIVE_NO_ROOT_DIR.
UINT GetDriveTypeA(LPCSTR root);

// ---- directories, paths, module ----------------------------------------------
// Every path handed back here is a program path (win::layer::ProgramPath):
// "C:\home\u\game", a drive's root as "C:\".
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The full program path of a name, resolved like win::layer::HostPath; a name
// ending in a separator keeps a trailing '\' and gives no file part, else the
// file part points after the last '\'.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
// The user's private temporary directory (created with mode 0700), with a
// trailing '\': $XDG_RUNTIME_DIR/kovra3d when that variable names a directory,
// else kovra3d-<uid> under $TMPDIR (when it names a directory) or /tmp.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// "<full program path of path>\<first three characters of prefix><hex
// number>.TMP" into a buffer of MAX_PATH characters. With unique 0 a free
// number is chosen and the file is created empty; otherwise nothing is
// created. Returns the number used.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// ---- time --------------------------------------------------------------------
// A calendar date and time of day (the machine's local time zone).
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;         // 1..12
    WORD wDayOfWeek;     // 0..6, 0 = Sunday
    WORD wDay;           // 1..31
    WORD wHour;          // 0..23
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
// The machine's wall-clock date and time in the local time zone (the real
// clock, also under the headless host's virtual clock). Null: nothing.
void GetLocalTime(SYSTEMTIME* time);
DWORD timeGetTime();
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// ---- synchronisation -----------------------------------------------------------
// A recursive lock. The storage is the layer's own; only the calls below touch it.
struct CRITICAL_SECTION {
    alignas(std::max_align_t) unsigned char storage[64];
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// ---- process -----------------------------------------------------------------
// Ends the process: the layer's threads that run the game's code stop
// (layer::StopThreads), then the functions registered with AtProcessExit run
// and the settings files are written; no static object is destroyed.
[[noreturn]] void ExitProcess(UINT exitCode);
// Registers a function to run once when the process ends, by ExitProcess or
// by the return from main (after the layer's threads stopped); the last
// registered runs first.
void AtProcessExit(void (*function)());
void DebugBreak();

// ---- message box -----------------------------------------------------------------
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // namespace win
