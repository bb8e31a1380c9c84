// Private-profile INI files. Every call reads the file afresh; a write edits
// the lines it concerns and keeps all others (comments, blank lines, order),
// then replaces the file through a temporary file. Lines are written with CR LF.
#include "platform/win/profile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_layer.h"
#include "platform/win/userdirs.h"

namespace win {
namespace {

std::mutex& ProfileMutex() {
    static std::mutex mutex;
    return mutex;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// ---- the file as lines -------------------------------------------------------------

enum class LineKind { Blank, Comment, Section, Entry };

struct Line {
    std::string text;   // the line as it stands in the file (without its line end)
    LineKind kind = LineKind::Blank;
    std::string name;   // section or key name, trimmed
    bool hasValue = false;
    std::string value;  // trimmed value of an entry with '='
};

Line ParseLine(std::string text) {
    Line line;
    std::string_view body = Trim(text);
    if (body.empty()) {
        line.kind = LineKind::Blank;
    } else if (body.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (body.front() == '[' && body.find_last_of(']') != std::string_view::npos) {
        line.kind = LineKind::Section;
        line.name = std::string(Trim(body.substr(1, body.find_last_of(']') - 1)));
    } else {
        line.kind = LineKind::Entry;
        const std::size_t equals = body.find('=');
        if (equals == std::string_view::npos) {
            line.name = std::string(body);
        } else {
            line.name = std::string(Trim(body.substr(0, equals)));
            line.hasValue = true;
            line.value = std::string(Trim(body.substr(equals + 1)));
        }
    }
    line.text = std::move(text);
    return line;
}

struct Profile {
    std::vector<Line> lines;
    bool exists = false;
};

// Reads the file; a missing file is an empty profile. False when it exists
// but cannot be read.
bool LoadProfile(const std::string& path, Profile& profile) {
    profile = Profile{};
    if (path.empty()) return true;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno == ENOENT || errno == ENOTDIR;
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return false;
    }
    std::string content;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) return false;
    profile.exists = true;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string text = content.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        profile.lines.push_back(ParseLine(std::move(text)));
        start = end + 1;
    }
    return true;
}

bool SaveProfile(const std::string& path, const Profile& profile) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string content;
    for (const Line& line : profile.lines) {
        content += line.text;
        content += "\r\n";
    }
    const std::string temp = path + ".tmp~";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
    }
    return ok;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t FindSection(const Profile& profile, std::string_view name) {
    for (std::size_t i = 0; i < profile.lines.size(); ++i) {
        const Line& line = profile.lines[i];
        if (line.kind == LineKind::Section && SameName(line.name, name)) return i;
    }
    return kNone;
}

std::size_t SectionEnd(const Profile& profile, std::size_t header) {
    std::size_t i = header + 1;
    while (i < profile.lines.size() && profile.lines[i].kind != LineKind::Section) ++i;
    return i;
}

std::size_t FindEntry(const Profile& profile, std::size_t header, std::string_view key) {
    const std::size_t end = SectionEnd(profile, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Line& line = profile.lines[i];
        if (line.kind == LineKind::Entry && SameName(line.name, key)) return i;
    }
    return kNone;
}

// ---- paths -------------------------------------------------------------------------

// A bare file name lies in the Windows directory; it is matched there without
// letter case (an exact match first).
std::string ProfilePath(LPCSTR fileName) {
    const char* name = fileName ? fileName : "win.ini";
    if (!*name) return std::string();
    if (std::strpbrk(name, "\\/:") != nullptr) return layer::HostPath(name);
    const std::string dir = layer::WindowsDirectory();
    std::string found;
    if (DIR* listing = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, name) == 0) {
                found = entry->d_name;
                break;
            }
            if (found.empty() && SameName(entry->d_name, name)) found = entry->d_name;
        }
        ::closedir(listing);
    }
    return dir + "/" + (found.empty() ? std::string(name) : found);
}

// ---- copying results ---------------------------------------------------------------------

DWORD CopyString(std::string_view text, LPSTR buffer, DWORD size) {
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

// Names each ended by a NUL, then one more NUL. When they do not fit, the list
// is cut to size - 2 bytes and ended by two NULs.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR buffer, DWORD size) {
    std::string all;
    for (std::string_view name : names) {
        all.append(name);
        all.push_back('\0');
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty() && size >= 2) buffer[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The value of section/key, quotes stripped; nothing when the key is missing
// or has no '='.
std::optional<std::string> LookUp(LPCSTR section, LPCSTR key, LPCSTR fileName) {
    Profile profile;
    if (!LoadProfile(ProfilePath(fileName), profile)) return std::nullopt;
    const std::size_t header = FindSection(profile, Trim(section));
    if (header == kNone) return std::nullopt;
    const std::size_t entry = FindEntry(profile, header, Trim(key));
    if (entry == kNone || !profile.lines[entry].hasValue) return std::nullopt;
    return std::string(StripQuotes(profile.lines[entry].value));
}

UINT ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    UINT result = 0;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (i += 2; i < text.size(); ++i) {
            const char c = Lower(text[i]);
            UINT digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<UINT>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<UINT>(c - 'a' + 10);
            } else {
                break;
            }
            result = result * 16u + digit;
        }
    } else {
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            result = result * 10u + static_cast<UINT>(text[i] - '0');
        }
    }
    return negative ? 0u - result : result;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    std::lock_guard<std::mutex> lock(ProfileMutex());

    std::string fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();

    Profile profile;
    LoadProfile(ProfilePath(fileName), profile);

    if (!section) {
        std::vector<std::string_view> names;
        for (const Line& line : profile.lines) {
            if (line.kind == LineKind::Section) names.push_back(line.name);
        }
        return CopyList(names, buffer, size);
    }

    const std::size_t header = FindSection(profile, Trim(section));
    if (!key) {
        std::vector<std::string_view> names;
        if (header != kNone) {
            const std::size_t end = SectionEnd(profile, header);
            for (std::size_t i = header + 1; i < end; ++i) {
                const Line& line = profile.lines[i];
                if (line.kind == LineKind::Entry && !line.name.empty()) names.push_back(line.name);
            }
        }
        if (names.empty()) return CopyString(fallback, buffer, size);
        return CopyList(names, buffer, size);
    }

    const std::string_view keyName = Trim(key);
    if (header != kNone && !keyName.empty()) {
        const std::size_t entry = FindEntry(profile, header, keyName);
        if (entry != kNone && profile.lines[entry].hasValue) {
            return CopyString(StripQuotes(profile.lines[entry].value), buffer, size);
        }
    }
    return CopyString(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    std::optional<std::string> value;
    {
        std::lock_guard<std::mutex> lock(ProfileMutex());
        value = LookUp(section, key, fileName);
    }
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(*value);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section) {
        // Nothing is cached, so the "flush" call (all null) has nothing to do.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(ProfileMutex());
    const std::string path = ProfilePath(fileName);
    Profile profile;
    if (!LoadProfile(path, profile)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string_view sectionName = Trim(section);
    const std::size_t header = FindSection(profile, sectionName);

    if (!key) {
        if (header == kNone) return TRUE;
        profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(header),
                            profile.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(profile, header)));
        return SaveProfile(path, profile) ? TRUE : FALSE;
    }

    const std::string_view keyName = Trim(key);
    const std::size_t entry = header == kNone ? kNone : FindEntry(profile, header, keyName);
    if (!value) {
        if (entry == kNone) return TRUE;
        profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(entry));
        return SaveProfile(path, profile) ? TRUE : FALSE;
    }

    if (entry != kNone) {
        const std::string name = profile.lines[entry].name;
        profile.lines[entry] = ParseLine(name + "=" + value);
    } else if (header != kNone) {
        std::size_t last = header;
        const std::size_t end = SectionEnd(profile, header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (profile.lines[i].kind != LineKind::Blank) last = i;
        }
        profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(last + 1),
                             ParseLine(std::string(keyName) + "=" + value));
    } else {
        profile.lines.push_back(ParseLine("[" + std::string(sectionName) + "]"));
        profile.lines.push_back(ParseLine(std::string(keyName) + "=" + value));
    }
    return SaveProfile(path, profile) ? TRUE : FALSE;
}

}  // namespace win
