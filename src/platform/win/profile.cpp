// Private-profile INI files. Each file is parsed once and kept: a read looks
// the kept lines up, a write edits the lines it concerns and keeps all others
// (comments, blank lines, order). A kept file is parsed again when the file
// on disk has changed under it (another program wrote it); edits not yet
// written are then made again on the new lines.
//
// Edited files reach the disk whole, through a temporary file flushed and
// renamed over the old one (lines ending CR LF): after the frame or before
// the wait for input in which they were made, before another program is
// started, at the flush call (section and key null, which also forgets the
// kept file) and at the process's exit, orderly or by SIGTERM or SIGINT; so a
// burst of writes costs one rewrite, and a process ended at any moment, or a
// power cut, leaves the last whole file. A file that cannot be kept (a
// directory, one that cannot be read or written) is named once on stderr.
#include "platform/win/profile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "platform/win/userdirs.h"

namespace win {
namespace {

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

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = Lower(c);
    return folded;
}

// ---- the file as sections of lines -------------------------------------------------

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

// A section: its header line and the lines up to the next header. The lines
// before the first header form a section without a header.
struct Section {
    std::optional<Line> header;
    std::vector<Line> lines;
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The parsed file, with the first section of each name found through an
// index (sections and keys compare without letter case).
class Profile {
public:
    void Parse(const std::string& content) {
        sections.assign(1, Section{});
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos) end = content.size();
            std::string text = content.substr(start, end - start);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            Line line = ParseLine(std::move(text));
            if (line.kind == LineKind::Section) {
                sections.push_back(Section{std::move(line), {}});
            } else {
                sections.back().lines.push_back(std::move(line));
            }
            start = end + 1;
        }
        Reindex();
    }

    void Clear() {
        sections.clear();
        index.clear();
    }

    std::string Text() const {
        std::string content;
        for (const Section& section : sections) {
            if (section.header) content.append(section.header->text).append("\r\n");
            for (const Line& line : section.lines) content.append(line.text).append("\r\n");
        }
        return content;
    }

    Section* Find(std::string_view name) {
        const auto it = index.find(Folded(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }

    std::vector<std::string_view> SectionNames() const {
        std::vector<std::string_view> names;
        for (const Section& section : sections)
            if (section.header) names.push_back(section.header->name);
        return names;
    }

    static std::size_t FindEntry(const Section& section, std::string_view key) {
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            const Line& line = section.lines[i];
            if (line.kind == LineKind::Entry && SameName(line.name, key)) return i;
        }
        return kNone;
    }

    // Whether Apply would change the lines: deleting what is not there, or
    // writing a line as it stands, does not.
    bool Changes(std::string_view sectionName, const std::optional<std::string>& key,
                 const std::optional<std::string>& value) {
        Section* section = Find(sectionName);
        if (section == nullptr) return key && value;
        if (!key) return true;
        const std::size_t entry = FindEntry(*section, *key);
        if (entry == kNone) return value.has_value();
        return !value || section->lines[entry].text != section->lines[entry].name + "=" + *value;
    }

    // The edits of WritePrivateProfileStringA (key null: the section goes;
    // value null: the key goes); false when nothing changed.
    bool Apply(std::string_view sectionName, const std::optional<std::string>& key,
               const std::optional<std::string>& value) {
        Section* section = Find(sectionName);
        if (!key) {
            if (section == nullptr) return false;
            sections.erase(sections.begin() + (section - sections.data()));
            Reindex();
            return true;
        }
        const std::size_t entry = section == nullptr ? kNone : FindEntry(*section, *key);
        if (!value) {
            if (entry == kNone) return false;
            section->lines.erase(section->lines.begin() + static_cast<std::ptrdiff_t>(entry));
            return true;
        }
        if (entry != kNone) {
            const std::string name = section->lines[entry].name;
            section->lines[entry] = ParseLine(name + "=" + *value);
        } else if (section != nullptr) {
            // After the section's last line that is not blank.
            std::size_t at = section->lines.size();
            while (at > 0 && section->lines[at - 1].kind == LineKind::Blank) --at;
            section->lines.insert(section->lines.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(*key + "=" + *value));
        } else {
            if (sections.empty()) sections.emplace_back();
            sections.push_back(Section{ParseLine("[" + std::string(sectionName) + "]"), {ParseLine(*key + "=" + *value)}});
            index.emplace(Folded(sectionName), sections.size() - 1);
        }
        return true;
    }

private:
    void Reindex() {
        index.clear();
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i].header) index.emplace(Folded(sections[i].header->name), i);  // the first one stays
    }

    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> index;
};

// ---- the kept files ----------------------------------------------------------------

// What the file on disk was when it was last read or written: a change to any
// of these is another program's write.
struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// One edit, kept until it is written, so that it can be made again on the
// file another program wrote in the meantime.
struct Edit {
    std::string section;
    std::optional<std::string> key, value;
};

struct KeptFile {
    bool loaded = false;
    bool readable = true;  // false: a directory, or a file that cannot be read
    Stamp stamp;
    Profile profile;
    std::vector<Edit> edits;  // not yet written
    bool saidUnkept = false;  // the file was named on stderr
};

struct Files {
    std::mutex mutex;
    std::map<std::string, KeptFile> kept;  // by host path
    std::atomic<bool> anyEdited{false};
    bool flushAtExit = false;
};

Files& TheFiles() {
    static Files* files = new Files;  // never destroyed: written at exit
    return *files;
}

Stamp StampOf(const std::string& path, bool* directory) {
    Stamp stamp;
    struct stat info {};
    *directory = false;
    if (::stat(path.c_str(), &info) != 0) return stamp;
    *directory = S_ISDIR(info.st_mode);
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return stamp;
}

void SayUnkept(KeptFile& file, const std::string& path, const char* why) {
    if (file.saidUnkept) return;
    file.saidUnkept = true;
    std::fprintf(stderr, "kovra3d: the settings in %s cannot be kept: %s\n", path.c_str(), why);
}

// Reads the file into the kept lines; a missing file is an empty profile.
void Load(KeptFile& file, const std::string& path, const Stamp& stamp, bool directory) {
    file.loaded = true;
    file.stamp = stamp;
    file.profile.Clear();
    file.readable = true;
    file.profile.Parse(std::string());
    if (!stamp.exists) return;
    std::FILE* in = directory ? nullptr : std::fopen(path.c_str(), "rb");
    std::string content;
    bool ok = in != nullptr;
    if (in != nullptr) {
        char chunk[65536];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, got);
        ok = !std::ferror(in);
        std::fclose(in);
    }
    if (!ok) {
        file.readable = false;
        SayUnkept(file, path, directory ? "it is a directory" : std::strerror(errno));
        return;
    }
    file.profile.Parse(content);
}

// The kept file of a path, read again when the file on disk changed (the
// edits not yet written are made again on what was read).
KeptFile& Fresh(const std::string& path) {
    KeptFile& file = TheFiles().kept[path];
    bool directory = false;
    const Stamp stamp = StampOf(path, &directory);
    if (file.loaded && stamp == file.stamp && !directory) return file;
    Load(file, path, stamp, directory);
    for (const Edit& edit : file.edits) file.profile.Apply(edit.section, edit.key, edit.value);
    return file;
}

// Writes the kept lines when they hold edits; false when they could not be
// written (said on stderr; the edits stay for the next try).
bool Save(KeptFile& file, const std::string& path) {
    if (file.edits.empty()) return true;
    Fresh(path);  // another program's write is kept under ours
    const std::string content = file.profile.Text();
    const std::string temp = path + ".tmp~";
    std::FILE* out = file.readable ? std::fopen(temp.c_str(), "wb") : nullptr;
    bool ok = out != nullptr;
    if (out != nullptr) {
        ok = std::fwrite(content.data(), 1, content.size(), out) == content.size();
        ok = (std::fflush(out) == 0) && ok;
        ok = (std::fclose(out) == 0) && ok;
        if (ok) ok = layer::ReplaceFileDurably(temp, path);
        else std::remove(temp.c_str());
    }
    if (!ok) {
        SayUnkept(file, path, file.readable ? std::strerror(errno) : "it cannot be read");
        return false;
    }
    bool directory = false;
    file.stamp = StampOf(path, &directory);
    file.edits.clear();
    return true;
}

// Writes every kept file with edits; false when one could not be written.
bool SaveAllLocked() {
    Files& files = TheFiles();
    bool ok = true;
    for (auto& [path, file] : files.kept) ok = Save(file, path) && ok;
    bool left = false;
    for (const auto& entry : files.kept) left = left || !entry.second.edits.empty();
    files.anyEdited.store(left);
    return ok;
}

void SaveAllAtExit() {
    std::lock_guard<std::mutex> lock(TheFiles().mutex);
    SaveAllLocked();
}

// Whether a write to the path can be kept at all: its folder exists and
// takes new files (the file is replaced through one), and the file, when
// there is one, is a file this process may write.
bool Writable(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0 ||
        (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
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
// or has no '='. Called with the files' lock held.
std::optional<std::string> LookUp(LPCSTR section, LPCSTR key, LPCSTR fileName) {
    const std::string path = ProfilePath(fileName);
    if (path.empty()) return std::nullopt;
    Section* found = Fresh(path).profile.Find(Trim(section));
    if (found == nullptr) return std::nullopt;
    const std::size_t entry = Profile::FindEntry(*found, Trim(key));
    if (entry == kNone || !found->lines[entry].hasValue) return std::nullopt;
    return std::string(StripQuotes(found->lines[entry].value));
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
    std::lock_guard<std::mutex> lock(TheFiles().mutex);

    std::string fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();

    const std::string path = ProfilePath(fileName);
    Profile empty;
    Profile& profile = path.empty() ? empty : Fresh(path).profile;

    if (!section) return CopyList(profile.SectionNames(), buffer, size);

    const Section* found = profile.Find(Trim(section));
    if (!key) {
        std::vector<std::string_view> names;
        if (found != nullptr) {
            for (const Line& line : found->lines)
                if (line.kind == LineKind::Entry && !line.name.empty()) names.push_back(line.name);
        }
        if (names.empty()) return CopyString(fallback, buffer, size);
        return CopyList(names, buffer, size);
    }

    const std::string_view keyName = Trim(key);
    if (found != nullptr && !keyName.empty()) {
        const std::size_t entry = Profile::FindEntry(*found, keyName);
        if (entry != kNone && found->lines[entry].hasValue) {
            return CopyString(StripQuotes(found->lines[entry].value), buffer, size);
        }
    }
    return CopyString(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    std::optional<std::string> value;
    {
        std::lock_guard<std::mutex> lock(TheFiles().mutex);
        value = LookUp(section, key, fileName);
    }
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(*value);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    Files& files = TheFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    if (!section) {
        if (key || value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The flush call: the edits reach the disk and the kept lines are
        // forgotten, so that the next read takes the file as it is.
        if (!fileName) {
            const bool ok = SaveAllLocked();
            for (auto it = files.kept.begin(); it != files.kept.end();)
                it = it->second.edits.empty() ? files.kept.erase(it) : std::next(it);
            return ok ? TRUE : FALSE;
        }
        const std::string path = ProfilePath(fileName);
        const auto it = files.kept.find(path);
        if (it == files.kept.end()) return TRUE;
        const bool ok = Save(it->second, path);
        if (ok) files.kept.erase(it);
        SaveAllLocked();  // recounts what is left to write
        return ok ? TRUE : FALSE;
    }

    const std::string path = ProfilePath(fileName);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    KeptFile& file = Fresh(path);
    if (!file.readable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Edit edit{std::string(Trim(section)), std::nullopt, std::nullopt};
    if (key) edit.key = std::string(Trim(key));
    if (key && value) edit.value = std::string(value);
    if (!file.profile.Changes(edit.section, edit.key, edit.value)) return TRUE;
    if (!Writable(path)) {
        SayUnkept(file, path, GetLastError() == ERROR_PATH_NOT_FOUND ? "its folder does not exist"
                                                                     : "it cannot be written");
        return FALSE;
    }
    file.profile.Apply(edit.section, edit.key, edit.value);
    file.edits.push_back(std::move(edit));
    files.anyEdited.store(true);
    // The process's exit functions write them too (ExitProcess ends the
    // process without the C library's); this one is the C library's, so that
    // the order in which those run stays as it was.
    if (!files.flushAtExit) {
        files.flushAtExit = true;
        std::atexit(SaveAllAtExit);
    }
    return TRUE;
}

namespace layer {

void WriteEditedProfiles() {
    Files& files = TheFiles();
    if (!files.anyEdited.load()) return;
    std::lock_guard<std::mutex> lock(files.mutex);
    SaveAllLocked();
}

}  // namespace layer

}  // namespace win
