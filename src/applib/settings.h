// The settings store and the command line. Settings live in a private-profile
// INI file named after the program (beside it, or where the publisher's INI
// file in the Windows directory says the game is installed); the
// configuration store maps a section and key either to an INI file or to a
// registry key. The command line is split into arguments once at start.
#pragma once

#include "platform/basetypes.h"

// ---- the program's INI file ------------------------------------------------------

inline constexpr u32 INI_PATH_SIZE = 300;      // the INI path, with its NUL
inline constexpr u32 SETTINGS_RESULT_SIZE = 4096;  // result buffers of the readers

// The program's INI file, computed on the first call: the program's own path
// with ".INI" for its extension; a file of that name in the current
// directory or a mounted library volume takes its place; when the file does
// not exist, the "InstallPath" of the program's section in the publisher's
// "PALMEK.INI" (Windows directory) gives "<install path>\<program>.INI".
const char* GetIniPath();
// Forgets the computed path, so that the next call computes it again
// (start-up code and tests).
void ResetIniPath();

// A string of the INI file (null file: the program's INI file; null section:
// the program's name). Missing keys give the default (null: empty). The
// result is a static buffer valid until the next call. With a null key the
// section's key names are returned instead (each ended by a NUL, the list by
// an empty name) in a block from MemAlloc that the caller frees with MemFree.
char* GetIniString(const char* section, const char* key, const char* defaultValue, const char* file);
// The integer value of a key; the default when it is missing.
i32 GetIniInt(const char* section, const char* key, i32 defaultValue, const char* file);
// Writes a key (a null value deletes it, a null key the section); true on
// success.
bool PutIniString(const char* section, const char* key, const char* value, const char* file);
bool PutIniInt(const char* section, const char* key, i32 value, const char* file);

// ---- the configuration store --------------------------------------------------

// Registry roots by the value of their handles.
inline constexpr u32 CONFIG_ROOT_CLASSES_ROOT = 0x80000000u;
inline constexpr u32 CONFIG_ROOT_CURRENT_USER = 0x80000001u;
inline constexpr u32 CONFIG_ROOT_LOCAL_MACHINE = 0x80000002u;
inline constexpr u32 CONFIG_ROOT_USERS = 0x80000003u;
inline constexpr u32 CONFIG_ROOT_PERFORMANCE_DATA = 0x80000004u;
inline constexpr u32 CONFIG_ROOT_CURRENT_CONFIG = 0x80000005u;
inline constexpr u32 CONFIG_ROOT_DYN_DATA = 0x80000006u;

class GSConfig {
public:
    static constexpr u32 PATH_SIZE = 1000;  // the path, with its NUL

    // Chooses the store. A text starting with a root name ("HKEY_LOCAL_MACHINE"
    // and so on, any letter case) and a backslash selects that root and the
    // key path after it; a text whose file name has an extension selects that
    // INI file; any other text is a key below HKEY_CURRENT_USER and
    // "Software\Quorvel\". A null text is the program's own key there (its
    // file name without extension; WinMain chooses it so at program start). A
    // text too long for the path is cut to fit.
    void Init(const char* text);

    // The value of a key of a section (the section is a sub-key of the store's
    // key; a key may carry sub-keys before its value name). The default
    // (null: empty) when it cannot be read. The result is a static buffer valid
    // until the next call. With a null key the section's value names are
    // listed (each ended by a NUL, the list by an empty name) in a block from
    // MemAlloc for the caller to free; null when the section cannot be opened.
    char* GetString(const char* section, const char* key, const char* defaultValue);

    // Writes a value (as a string; null writes an empty one). With a null key
    // the section is the key (both null: false). True on success.
    bool PutString(const char* section, const char* key, const char* value);

    u32 root = 0;               // 0: the path is an INI file; else a registry root
    char path[PATH_SIZE] = {};  // registry key path or INI file path
    u32 end = 0;                // where the store's own key ends in path

private:
    // Cuts the path back to the end mark and appends the section and the key;
    // with a key, splits the whole at its last backslash and points
    // *valueName at the part after it. False when it does not fit.
    bool FormKeyPath(const char* section, const char* key, const char** valueName);
};

// The program's configuration store, chosen at program start.
extern GSConfig gConfig;

// ---- the command line -------------------------------------------------------------

// Splits the text into arguments and keeps them; returns their number. Runs
// of blanks separate arguments; a double quote starts a quoted run (ended by
// the next double quote or the end of the text) whose blanks stay in the
// argument; the quotes are dropped. Any previous list is freed first; a null
// text only frees it.
i32 SplitCommandLine(const char* text);

// The arguments of the last split, ended by a null pointer; null when there
// are none.
char** GetCommandLineArgs();
