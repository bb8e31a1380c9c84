#include "applib/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/gsfile.h"
#include "base/memory.h"
#include "base/paths.h"
#include "base/strings.h"
#include "platform/win/kernel.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"

GSConfig gConfig;

namespace {

// ---- helpers -------------------------------------------------------------------

// The file-name part of a path: after its last backslash, or its last '/'
// (module paths of the host use those).
char* FileNamePart(char* path) {
    char* name = path;
    for (char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

// Cuts the extension off a file name (at its last '.').
void CutExtension(char* name) {
    if (char* dot = StrFindLastChar(name, '.')) *dot = '\0';
}

// Copies src into dst of size bytes; false (dst unchanged) when it does not fit.
bool CopyIfFits(char* dst, std::size_t size, const char* src) {
    const std::size_t length = StrLen(src);
    if (length >= size) return false;
    std::memcpy(dst, src ? src : "", length + 1);
    return true;
}

// Copies at most size - 1 characters and terminates.
void CopyCut(char* dst, std::size_t size, const char* src) {
    std::size_t length = StrLen(src);
    if (length >= size) length = size - 1;
    if (length) std::memcpy(dst, src, length);
    dst[length] = '\0';
}

// A list of NUL-terminated names ended by an empty name, copied from a
// buffer of size bytes into a block for the caller (the list is cut at the
// buffer's end).
char* CopyNameList(const char* list, std::size_t size) {
    std::size_t length = 0;
    while (length < size && list[length] != '\0') {
        const void* nul = std::memchr(list + length, '\0', size - length);
        length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - list) + 1 : size;
    }
    char* block = static_cast<char*>(MemAlloc(length + 1, MEM_ZERO));
    if (block && length) std::memcpy(block, list, length);
    return block;
}

// ---- the INI file ----------------------------------------------------------------

constexpr char kSentinel[] = "tirsnf";

char iniPath[INI_PATH_SIZE];
char programName[INI_PATH_SIZE];
bool iniPathReady = false;
char iniResult[SETTINGS_RESULT_SIZE];

const char* ProgramName() {
    GetIniPath();
    return programName;
}

// ---- the configuration store -------------------------------------------------

struct RootName {
    const char* name;
    u32 value;
};
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", CONFIG_ROOT_CLASSES_ROOT},   {"HKEY_CURRENT_USER", CONFIG_ROOT_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", CONFIG_ROOT_LOCAL_MACHINE}, {"HKEY_USERS", CONFIG_ROOT_USERS},
    {"HKEY_PERFORMANCE_DATA", CONFIG_ROOT_PERFORMANCE_DATA}, {"HKEY_CURRENT_CONFIG", CONFIG_ROOT_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", CONFIG_ROOT_DYN_DATA},
};
constexpr char kMakerKey[] = "Software\\Quorvel\\";

char configResult[SETTINGS_RESULT_SIZE];

win::HKEY RootKey(u32 root) { return reinterpret_cast<win::HKEY>(static_cast<std::uintptr_t>(root)); }

// Appends text to the path at *length; false (nothing appended) when it does
// not fit.
bool Append(char* path, u32* length, const char* text) {
    const u32 n = StrLen(text);
    if (*length + n >= GSConfig::PATH_SIZE) return false;
    std::memcpy(path + *length, text, n + 1);
    *length += n;
    return true;
}

// ---- the command line ----------------------------------------------------------

char** argList = nullptr;

// Splits text; with slots and out given, stores the argument pointers and
// copies the arguments to out. Returns the number of arguments.
i32 SplitArguments(const char* text, char** slots, char* out) {
    i32 count = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        if (slots) slots[count] = out;
        ++count;
        bool quoted = false;
        for (; *p != '\0' && (quoted || *p != ' '); ++p) {
            if (*p == '"') {
                quoted = !quoted;
            } else if (out) {
                *out++ = *p;
            }
        }
        if (out) *out++ = '\0';
    }
    return count;
}

}  // namespace

// ---- the INI file ----------------------------------------------------------------

const char* GetIniPath() {
    if (iniPathReady) return iniPath;
    iniPathReady = true;
    iniPath[0] = '\0';
    programName[0] = '\0';

    // The program's own path with ".INI" for its extension.
    char module[INI_PATH_SIZE] = {};
    const win::DWORD length = win::GetModuleFileNameA(nullptr, module, sizeof module);
    if (length == 0) return iniPath;
    CutExtension(FileNamePart(module));
    if (std::snprintf(iniPath, sizeof iniPath, "%s.INI", module) >= static_cast<int>(sizeof iniPath)) {
        iniPath[0] = '\0';
        return iniPath;
    }

    // A file of that name in the current directory or a mounted volume.
    CopyCut(programName, sizeof programName, FileNamePart(iniPath));
    if (FileExists(programName, false)) {
        if (const char* full = MakeFullPath(nullptr, programName)) CopyIfFits(iniPath, sizeof iniPath, full);
    }
    CutExtension(programName);
    if (FileExists(iniPath, true)) return iniPath;

    // Where the publisher's INI file says the game is installed.
    char windows[INI_PATH_SIZE];
    const win::UINT windowsLength = win::GetWindowsDirectoryA(windows, sizeof windows);
    if (windowsLength == 0 || windowsLength >= sizeof windows) return iniPath;
    char publisher[INI_PATH_SIZE + 16];
    std::snprintf(publisher, sizeof publisher, "%s\\PALMEK.INI", windows);
    char install[INI_PATH_SIZE] = {};
    win::GetPrivateProfileStringA(programName, "InstallPath", "", install, sizeof install, publisher);
    if (install[0] != '\0') {
        char installed[INI_PATH_SIZE];
        if (std::snprintf(installed, sizeof installed, "%s\\%s.INI", install, programName) <
            static_cast<int>(sizeof installed))
            std::memcpy(iniPath, installed, sizeof iniPath);
    }
    return iniPath;
}

void ResetIniPath() {
    iniPathReady = false;
    iniPath[0] = '\0';
    programName[0] = '\0';
}

char* GetIniString(const char* section, const char* key, const char* defaultValue, const char* file) {
    if (!section) section = ProgramName();
    if (!file) file = GetIniPath();
    // A key list is found by its empty last name: start from a clean buffer.
    if (!key) std::memset(iniResult, 0, sizeof iniResult);
    win::GetPrivateProfileStringA(section, key, kSentinel, iniResult, sizeof iniResult, file);
    if (StrICompare(iniResult, kSentinel) == 0) {
        // Room is left for the NUL that ends a key list.
        CopyCut(iniResult, sizeof iniResult - 1, defaultValue);
        iniResult[StrLen(iniResult) + 1] = '\0';
    }
    if (key) return iniResult;
    return CopyNameList(iniResult, sizeof iniResult);
}

i32 GetIniInt(const char* section, const char* key, i32 defaultValue, const char* file) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", defaultValue);
    char* result = GetIniString(section, key, text, file);
    const i32 value = StrToInt(result);
    if (!key) MemFree(result);
    return value;
}

bool PutIniString(const char* section, const char* key, const char* value, const char* file) {
    if (!section) section = ProgramName();
    if (!file) file = GetIniPath();
    return win::WritePrivateProfileStringA(section, key, value, file) != 0;
}

bool PutIniInt(const char* section, const char* key, i32 value, const char* file) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PutIniString(section, key, text, file);
}

// ---- the configuration store -------------------------------------------------

void GSConfig::Init(const char* text) {
    root = 0;
    path[0] = '\0';
    end = 0;

    const char* rest = text;
    if (const char* backslash = StrFindChar(text, '\\')) {
        const u32 n = static_cast<u32>(backslash - text);
        for (const RootName& candidate : kRoots) {
            if (StrNICompare(text, candidate.name, n) == 0) {
                root = candidate.value;
                rest = backslash + 1;
                break;
            }
        }
    }

    u32 length = 0;
    if (root == 0) {
        const char* dot = StrFindLastChar(text, '.');
        const char* backslash = StrFindLastChar(text, '\\');
        const bool hasExtension = dot && (!backslash || dot > backslash);
        if (!hasExtension) {
            root = CONFIG_ROOT_CURRENT_USER;
            Append(path, &length, kMakerKey);
        }
    }

    if (!text) {
        char module[win::MAX_PATH + 1] = {};
        win::WIN32_FIND_DATAA found{};
        if (win::GetModuleFileNameA(nullptr, module, win::MAX_PATH) != 0) {
            const win::HANDLE find = win::FindFirstFileA(module, &found);
            if (find != win::INVALID_HANDLE_VALUE) {
                win::FindClose(find);
                found.cFileName[sizeof found.cFileName - 1] = '\0';
            } else {
                // The program's file need not lie where its module name
                // points (the game directory holds no copy of it): the name
                // as the module gives it.
                CopyCut(found.cFileName, sizeof found.cFileName, FileNamePart(module));
            }
            CutExtension(found.cFileName);
            Append(path, &length, found.cFileName);
        }
    } else {
        if (root != 0 && *rest == '\\') ++rest;
        CopyCut(path + length, PATH_SIZE - length, rest);
        length = StrLen(path);
    }
    end = length;
}

bool GSConfig::FormKeyPath(const char* section, const char* key, const char** valueName) {
    path[end] = '\0';
    u32 length = end;
    if (section) {
        if (section[0] != '\\' && !Append(path, &length, "\\")) return false;
        if (!Append(path, &length, section)) return false;
    }
    if (key) {
        if (key[0] == '\\') ++key;
        if (!Append(path, &length, "\\") || !Append(path, &length, key)) return false;
        char* split = StrFindLastChar(path, '\\');
        *split = '\0';
        *valueName = split + 1;
    }
    return true;
}

char* GSConfig::GetString(const char* section, const char* key, const char* defaultValue) {
    if (root == 0) return GetIniString(section, key, defaultValue, path);

    const char* valueName = nullptr;
    win::HKEY handle = nullptr;
    const bool opened = FormKeyPath(section, key, &valueName) &&
                        win::RegOpenKeyExA(RootKey(root), path, 0, win::KEY_READ, &handle) == win::ERROR_SUCCESS;

    if (!key) {
        path[end] = '\0';
        if (!opened) return nullptr;
        char list[SETTINGS_RESULT_SIZE];
        u32 length = 0;
        for (win::DWORD i = 0; length < sizeof list - 1; ++i) {
            win::DWORD size = static_cast<win::DWORD>(sizeof list - 1 - length);
            if (win::RegEnumValueA(handle, i, list + length, &size, nullptr, nullptr, nullptr, nullptr) !=
                win::ERROR_SUCCESS)
                break;
            length += size + 1;
        }
        list[length] = '\0';
        win::RegCloseKey(handle);
        return CopyNameList(list, length + 1);
    }

    bool read = false;
    if (opened) {
        win::DWORD size = sizeof configResult;
        read = win::RegQueryValueExA(handle, valueName, nullptr, nullptr, reinterpret_cast<win::BYTE*>(configResult),
                                     &size) == win::ERROR_SUCCESS;
        win::RegCloseKey(handle);
        // A value stored without its NUL still ends within the buffer.
        if (read) configResult[size < sizeof configResult ? size : sizeof configResult - 1] = '\0';
    }
    path[end] = '\0';
    if (!read) CopyCut(configResult, sizeof configResult, defaultValue);
    return configResult;
}

bool GSConfig::PutString(const char* section, const char* key, const char* value) {
    if (root == 0) return PutIniString(section, key, value, path);
    if (!key) {
        if (!section) return false;
        key = section;
        section = nullptr;
    }
    const char* valueName = nullptr;
    bool written = false;
    if (FormKeyPath(section, key, &valueName)) {
        win::HKEY handle = nullptr;
        win::DWORD disposition = 0;
        if (win::RegCreateKeyExA(RootKey(root), path, 0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                 nullptr, &handle, &disposition) == win::ERROR_SUCCESS) {
            const char* text = value ? value : "";
            written = win::RegSetValueExA(handle, valueName, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text),
                                          StrLen(text) + 1) == win::ERROR_SUCCESS;
            win::RegCloseKey(handle);
        }
    }
    path[end] = '\0';
    return written;
}

// ---- the command line ----------------------------------------------------------

i32 SplitCommandLine(const char* text) {
    MemFree(argList);
    argList = nullptr;
    if (!text) return 0;
    const i32 count = SplitArguments(text, nullptr, nullptr);
    if (count == 0) return 0;
    // The pointers, a null pointer, then the arguments (never longer than the
    // text: each but the last gave up at least one blank for its NUL).
    const std::size_t slots = (static_cast<std::size_t>(count) + 1) * sizeof(char*);
    void* block = MemAlloc(slots + StrLen(text) + 1, MEM_ZERO);
    if (!block) return 0;
    argList = static_cast<char**>(block);
    SplitArguments(text, argList, static_cast<char*>(block) + slots);
    return count;
}

char** GetCommandLineArgs() { return argList; }
