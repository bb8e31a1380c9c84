/*
 * Resolves names to full paths through Windows, then cuts, joins and compares them as text.
 * Composed paths are returned in static buffers, one per function, which the next successful call
 * of that function overwrites; the file name and extension parts point into the caller's own
 * string. Directory scans collect entries in a name table domain and return an array of pointers
 * to those texts, so a listing lasts until the next scan or FreeDirectoryScan.
 */
#include "base/paths.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/names.h"
#include "base/strings.h"
#include "platform/win/kernel.h"

// Program paths separate their components with '\' (full paths come back from
// the platform layer as "C:\dir\name"); '/' is taken as a separator too.

namespace {

constexpr u32 kFullPathSize = 256;
constexpr u32 kPartBuffer = win::MAX_PATH;
constexpr u32 kRelativeSize = 1024;

char fullPath[kFullPathSize];
char directoryPart[kPartBuffer];
char relativePath[kRelativeSize];
const char** currentListing = nullptr;

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

const char* LastSeparator(const char* path) {
    const char* found = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p)) found = p;
    return found;
}

// The operating system's full path of a name; false when it cannot be made.
bool OsFullPath(const char* name, std::string& out) {
    char buffer[1024];
    const win::DWORD n = win::GetFullPathNameA(name, sizeof buffer, buffer, nullptr);
    // Windows returns 0 on failure and the needed size when the buffer is too small, so both cases
    // are refused rather than using a partial path.
    if (n == 0 || n >= sizeof buffer) return false;
    out.assign(buffer, n);
    return true;
}

bool IsDirectory(const char* path) {
    const win::DWORD attributes = win::GetFileAttributesA(path);
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

// The path's last component (after its last separator) contains a '.'.
bool LastComponentHasDot(const char* path) {
    const char* sep = LastSeparator(path);
    return StrFindChar(sep ? sep + 1 : path, '.') != nullptr;
}

// A full path's last component names a file when it holds a '.' and is not an
// existing directory ("Kovra.3D" may well be a folder).
bool NamesFile(const std::string& path) {
    // A path that does not exist is judged by its dot alone: a missing "C:\a\new.txt" counts as a
    // file, a missing "C:\a\new" as a directory.
    return LastComponentHasDot(path.c_str()) && !IsDirectory(path.c_str());
}

// Cuts a path after its last separator (keeping the separator).
void CutToDirectory(std::string& path) {
    const char* sep = LastSeparator(path.c_str());
    // Without a separator the path becomes empty, which callers must handle before looking at its
    // last character.
    path.resize(sep ? static_cast<std::size_t>(sep - path.c_str()) + 1 : 0);
}

// Accepts "\", "C:" and "C:\", but not "C:\dir". Null is no root, so a scan of the current
// directory still offers "<..>".
bool IsDriveRoot(const char* dir) {
    if (!dir) return false;
    if (IsSeparator(dir[0]) && dir[1] == 0) return true;
    const bool letter = (dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z');
    return letter && dir[1] == ':' && (dir[2] == 0 || (IsSeparator(dir[2]) && dir[3] == 0));
}

}  // namespace

// ---- current directory, drives, files ------------------------------------------

bool SetCurrentDir(const char* path) {
    if (!path) return false;
    if (win::SetCurrentDirectoryA(path)) return true;
    // The path may name a file, so a dot in its last component earns a second try with its parent:
    // "C:\a\b.txt\.." resolves to "C:\a". A dot further up, as in "C:\a.b\c", does not count.
    const char* dot = StrFindLastChar(path, '.');
    const char* sep = LastSeparator(path);
    if (!dot || (sep && dot < sep)) return false;
    const std::string parent = std::string(path) + "\\..";
    return win::SetCurrentDirectoryA(parent.c_str()) != 0;
}

// Drive 0 asks for the current directory itself. The caller's buffer must hold win::MAX_PATH
// bytes, and it is written only on success.
bool GetDriveDir(char drive, char* out) {
    if (!out) return false;
    std::string current;
    {
        char buffer[1024];
        const win::DWORD n = win::GetCurrentDirectoryA(sizeof buffer, buffer);
        if (n == 0 || n >= sizeof buffer) return false;
        current.assign(buffer, n);
    }
    std::string result = current;
    if (drive != 0) {
        const int lower = StrLower(static_cast<unsigned char>(drive));
        if (lower < 'a' || lower > 'z') return false;
        const char letter = static_cast<char>(lower - 'a' + 'A');
        // A drive has one directory of its own here: its root ("Q:\", with its
        // backslash: a bare "Q:" would name the current directory of Q), unless
        // the current directory lies on it. The full path of the root is the
        // layer's name for the place the drive leads to, which may be another
        // letter's when both lead to one folder.
        const char root[4] = {letter, ':', '\\', 0};
        std::string rootPath;
        if (!OsFullPath(root, rootPath) || rootPath.empty()) return false;
        if (!IsSeparator(rootPath.back())) rootPath += '\\';
        // Both sides end in a separator before the comparison, so that a root of "D:\data\" does
        // not match a current directory of "D:\data2".
        const std::string withSep = IsSeparator(current.back()) ? current : current + '\\';
        result = root;
        if (withSep.size() >= rootPath.size() &&
            StrNICompare(withSep.c_str(), rootPath.c_str(), static_cast<u32>(rootPath.size())) == 0)
            result += current.substr(std::min(rootPath.size(), current.size()));
    }
    if (result.size() >= win::MAX_PATH) return false;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

// Drops the shared start, then adds one "..\" per base directory left over. From "C:\a\b" to
// "C:\a\c\d.txt" the shared part is "C:\a\", "b\" remains, and the result is "..\c\d.txt". A base
// that names a file stands for its directory.
const char* MakeRelativePath(const char* base, const char* path) {
    std::string fullBase, fullTarget;
    if (!OsFullPath(base && *base ? base : ".", fullBase)) return nullptr;
    if (!OsFullPath(path ? path : "", fullTarget)) return nullptr;
    if (NamesFile(fullBase)) CutToDirectory(fullBase);
    // The closing separator makes the last base directory count as a step up too.
    if (fullBase.empty() || !IsSeparator(fullBase.back())) fullBase += '\\';

    // Common prefix without case, backed up to its last separator or ':'.
    std::size_t common = 0;
    // Characters alone can match into the middle of a name: "C:\abc\" and "C:\abd" agree for 5
    // characters, and backing up to 3 keeps the differing components whole.
    while (common < fullBase.size() && common < fullTarget.size()) {
        const char a = fullBase[common], b = fullTarget[common];
        const bool same = (IsSeparator(a) && IsSeparator(b)) ||
                          StrLower(static_cast<unsigned char>(a)) == StrLower(static_cast<unsigned char>(b));
        if (!same) break;
        ++common;
    }
    while (common > 0 && !IsSeparator(fullBase[common - 1]) && fullBase[common - 1] != ':') --common;

    std::string result;
    // Paths on different drives share nothing, so the full target is returned, since no relative
    // path can reach it.
    if (common == 0) {
        result = fullTarget;
    } else {
        for (std::size_t i = common; i < fullBase.size(); ++i)
            if (IsSeparator(fullBase[i])) result += "..\\";
        for (std::size_t i = common; i < fullTarget.size(); ++i)
            result += fullTarget[i] == '/' ? '\\' : fullTarget[i];
    }
    if (result.size() >= kRelativeSize) return nullptr;
    std::memcpy(relativePath, result.c_str(), result.size() + 1);
    return relativePath;
}

bool RenameFile(const char* from, const char* to) {
    if (!from || !to) return false;
    // MoveFileA fails when the target already exists, so an existing file is not replaced.
    return win::MoveFileA(from, to) != 0;
}

bool RemoveFile(const char* name) {
    if (!name) return false;
    return win::DeleteFileA(name) != 0;
}

// Swaps rows from the outside in until the two indexes meet; with 5 rows, 0 and 4 then 1 and 3
// change places and row 2 stays. Rows move in 4-byte words, so rowBytes must be a multiple of 4
// for whole rows to move.
void FlipImageRows(void* pixels, u32 rowBytes, u32 rows, i32 stride) {
    if (!pixels || rowBytes < 4 || rows < 2) return;
    const u32 words = rowBytes / 4;
    auto* base = static_cast<u8*>(pixels);
    for (u32 top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        // The row index is made signed before multiplying, so a negative stride works when pixels
        // points at row 0 of an image stored bottom up.
        u8* a = base + static_cast<std::ptrdiff_t>(top) * stride;
        u8* b = base + static_cast<std::ptrdiff_t>(bottom) * stride;
        for (u32 w = 0; w < words; ++w) {
            u32 wa, wb;
            // Copying through memcpy lets the rows start at addresses that are not 4-byte aligned.
            std::memcpy(&wa, a + w * 4, 4);
            std::memcpy(&wb, b + w * 4, 4);
            std::memcpy(a + w * 4, &wb, 4);
            std::memcpy(b + w * 4, &wa, 4);
        }
    }
}

// ---- full paths and their parts ---------------------------------------------------

const char* MakeFullPath(const char* dir, const char* name) {
    std::string base;
    if (!OsFullPath(dir && *dir ? dir : ".", base)) return nullptr;
    if (NamesFile(base)) CutToDirectory(base);
    if (!name) name = "";

    std::string combined;
    // A name that starts with a separator or a drive ignores dir, and Windows completes whatever
    // it lacks.
    if (IsSeparator(name[0]) || (name[0] && name[1] == ':')) {
        combined = name;
    } else {
        combined = base;
        if (combined.empty() || !IsSeparator(combined.back())) combined += '\\';
        combined += name;
    }
    std::string full;
    if (!OsFullPath(combined.c_str(), full) || full.size() >= kFullPathSize) return nullptr;
    std::memcpy(fullPath, full.c_str(), full.size() + 1);
    return fullPath;
}

// Only a last component with a dot counts as a file name. "C:\dir\a.txt" gives "a.txt", while
// "C:\dir\readme" gives the empty end of the string, so GetDirectoryPart then keeps the whole
// path.
const char* GetFileNamePart(const char* path) {
    if (!path) return nullptr;
    const char* part = LastSeparator(path);
    // Covers drive-relative names such as "C:a.txt", which have no separator.
    if (!part) part = StrFindLastChar(path, ':');
    part = part ? part + 1 : path;
    if (StrFindChar(part, '.')) return part;
    return path + StrLen(path);
}

// The result includes the dot, and is the empty end of the string when there is none, so
// CompareListing can compare it without a null check.
const char* GetExtensionPart(const char* path) {
    if (!path) return nullptr;
    const char* dot = StrFindLastChar(path, '.');
    return dot ? dot : path + StrLen(path);
}

char* GetExtensionPart(char* path) {
    return const_cast<char*>(GetExtensionPart(static_cast<const char*>(path)));
}

const char* GetDirectoryPart(const char* path) {
    if (!path) return nullptr;
    // The file name part points into path, so the difference is the directory's length, trailing
    // separator included: "C:\dir\a.txt" gives 7 and "C:\dir\".
    const u32 length = static_cast<u32>(GetFileNamePart(path) - path);
    if (length >= kPartBuffer) return nullptr;
    std::memcpy(directoryPart, path, length);
    directoryPart[length] = 0;
    return directoryPart;
}

// ---- directory listing -------------------------------------------------------------

namespace {

template <typename Visit>
void ForEachEntry(const std::string& pattern, Visit visit) {
    win::WIN32_FIND_DATAA data;
    win::HANDLE find = win::FindFirstFileA(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return;
    // FindFirstFileA has already delivered the first entry, so it is visited before asking for the
    // next.
    do {
        visit(data);
    } while (win::FindNextFileA(find, &data));
    win::FindClose(find);
}

int ListingRank(const char* s) { return s[0] == '[' ? 0 : s[0] == '<' ? 1 : 2; }

// Rank is compared before anything else, which keeps the bracketed entries above the files even
// when sorting by extension. Equal extensions are settled by the full text.
i32 CompareListing(const char* a, const char* b, u8 flags) {
    const int ra = ListingRank(a), rb = ListingRank(b);
    if (ra != rb) return ra - rb;
    if (flags & SCAN_SORT_EXT) {
        const i32 c = StrICompare(GetExtensionPart(a), GetExtensionPart(b));
        if (c != 0) return c;
    }
    return StrICompare(a, b);
}

}  // namespace

// Gathers directories and then files in the name table, and turns that domain into the returned
// array. The result is null, not an empty array, when nothing was found.
const char** ScanDirectory(const char* dir, const char* pattern, u8 flags) {
    // The texts of the previous listing are released here, so its pointers must not be used once a
    // new scan begins. The empty domain also makes ids restart at 1, which keeps an unsorted
    // listing in the order the entries were found.
    NameTableClear(NAME_DOMAIN_LISTING);
    std::string prefix = dir ? dir : "";
    // A trailing ':' is left alone, because "C:*.*" searches the current directory of C while
    // "C:\*.*" would search its root.
    if (!prefix.empty() && !IsSeparator(prefix.back()) && prefix.back() != ':') prefix += '\\';

    if (flags & SCAN_DIRS) {
        if (!IsDriveRoot(dir)) NameTableAdd(NAME_DOMAIN_LISTING, 0, "<..>");
        ForEachEntry(prefix + "*.*", [](const win::WIN32_FIND_DATAA& data) {
            // Leaves out "." and "..", and with them other directories whose names start with a
            // dot.
            if (!(data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) || data.cFileName[0] == '.') return;
            // Windows file names cannot contain '<' or '>', so a directory entry cannot collide
            // with a file of the same name.
            const std::string entry = std::string("<") + data.cFileName + ">";
            NameTableAdd(NAME_DOMAIN_LISTING, 0, entry.c_str());
        });
    }
    // The caller's pattern filters files only; the directories above are found with "*.*", so
    // "*.txt" still lists them.
    ForEachEntry(prefix + (pattern && *pattern ? pattern : "*.*"), [](const win::WIN32_FIND_DATAA& data) {
        if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) return;
        NameTableAdd(NAME_DOMAIN_LISTING, 0, data.cFileName);
    });

    // Frees the old array alone, as its texts belonged to the name table.
    MemFree(currentListing);
    currentListing = NameTableList(NAME_DOMAIN_LISTING);
    if (currentListing && (flags & (SCAN_SORT | SCAN_SORT_EXT))) {
        // Sorts by exchanging pointers in place; the closing null ends both loops, and the ids in
        // the name table keep their order.
        for (const char** i = currentListing; *i; ++i)
            for (const char** j = i + 1; *j; ++j)
                if (CompareListing(*j, *i, flags) < 0) {
                    const char* t = *i;
                    *i = *j;
                    *j = t;
                }
    }
    return currentListing;
}

void FreeDirectoryScan() {
    NameTableClear(NAME_DOMAIN_LISTING);
    MemFree(currentListing);
    // The reset keeps a second call, or the next scan, from freeing the same array again.
    currentListing = nullptr;
}
