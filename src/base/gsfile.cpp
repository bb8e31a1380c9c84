// Library files and volumes.
#include "base/gsfile.h"

#include <cstring>
#include <string>

#include "base/damage.h"
#include "base/endian.h"
#include "base/hooktable.h"
#include "base/strings.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

// The opening entry, when set, runs before the open is tried, so it also hears of opens that then
// fail.
FileOpenHooks gFileOpenHooks;
KV_HOOK_TABLE(FileOpenHooks, gFileOpenHooks, opening);

namespace {

// ---- the process-wide volume list ------------------------------------------------

struct VolumeList {
    win::CRITICAL_SECTION lock;
    // Sorted by falling priority; lookups walk from here, so the highest priority answers first.
    // The list owns its volumes.
    GSVolume* head = nullptr;

    VolumeList() { win::InitializeCriticalSection(&lock); }
    ~VolumeList() {
        while (head) {
            GSVolume* v = head;
            head = v->next;
            delete v;
        }
        win::DeleteCriticalSection(&lock);
    }
};

VolumeList& List() {
    static VolumeList list;
    return list;
}

// The lock exists before the program's main code runs.
[[maybe_unused]] const bool listReady = (List(), true);

// Guards may nest on one thread, because a critical section can be entered again by its owner:
// LocateFile holds one while FindVolumeMember takes another.
struct ListGuard {
    ListGuard() { GSVolume::Lock(); }
    ~ListGuard() { GSVolume::Unlock(); }
    ListGuard(const ListGuard&) = delete;
    ListGuard& operator=(const ListGuard&) = delete;
};

void CallHook(const char* path, const char* mode) {
    if (gFileOpenHooks.opening) gFileOpenHooks.opening(path, mode);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolute(const char* name) {
    // A drive letter with a colon is enough, so "C:name" counts as absolute even without a
    // separator.
    if (IsSeparator(name[0])) return true;
    return name[0] != 0 && name[1] == ':';
}

// Copies text into a buffer of cap bytes; false (buffer emptied) when it does
// not fit.
bool CopyBounded(char* out, std::size_t cap, const std::string& text) {
    if (cap == 0) return false;
    // The terminating NUL needs room too: a cap of 4 takes "abc" but not "abcd".
    if (text.size() + 1 > cap) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The full path of a name, as the platform resolves it.
bool FullPath(const char* name, std::string* out) {
    if (!name || !*name) return false;
    char buffer[1024];
    const win::DWORD n = win::GetFullPathNameA(name, sizeof buffer, buffer, nullptr);
    // When the buffer is too small the call returns the size it needs, so a result of sizeof
    // buffer or more means nothing usable was stored.
    if (n == 0 || n >= sizeof buffer) return false;
    *out = buffer;
    return true;
}

std::string Join(const char* dir, const char* name) {
    std::string s = dir;
    // An empty directory adds no separator, as that would turn a relative name into one at the
    // root.
    if (!s.empty() && !IsSeparator(s.back())) s += '\\';
    return s + name;
}

enum class Kind { None, File, Directory };

Kind HostKind(const char* path) {
    // Asking is no failure of the caller's: the last error stays as it was.
    const win::DWORD lastError = win::GetLastError();
    const win::DWORD attributes = win::GetFileAttributesA(path);
    win::SetLastError(lastError);
    if (attributes == win::INVALID_FILE_ATTRIBUTES) return Kind::None;
    return (attributes & win::FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::File;
}

// Opens a program path with the C runtime. Directories are not files.
std::FILE* HostOpen(const char* path, const char* mode) {
    // Some C runtimes open a directory for reading without complaint and fail only at the first
    // read, so it is turned away here.
    if (HostKind(path) == Kind::Directory) return nullptr;
    std::string host = win::layer::HostPath(path);
    if (host.empty()) return nullptr;
    return std::fopen(host.c_str(), mode);
}

// Length of an open file; the position is left at the end.
bool FileLength(std::FILE* f, u32* length) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long n = std::ftell(f);
    if (n < 0 || static_cast<unsigned long>(n) > 0xFFFFFFFFul) return false;
    *length = static_cast<u32>(n);
    return true;
}

// The file-name part used by the member hash: after the last '\', ':' or '|'.
const char* HashNamePart(const char* name) {
    // A '/' does not split the name: "ART\SHIP.RES" gives "SHIP.RES", but "ART/SHIP.RES" stays
    // whole.
    const char* part = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == ':' || *p == '|') part = p + 1;
    }
    return part;
}

// Reads and checks the header of the member that the volume's last lookup
// found, in a handle on the pack file: its name field must hold the looked-up
// name (with its NUL) and its data must lie inside the file.
bool ReadMemberHeader(std::FILE* f, const GSVolume* v, u32* dataOffset, u32* dataSize) {
    // Uses memberOffset and lastName as FindVolumeMember left them in the volume, so the caller
    // must hold the list lock from the lookup to this call. A member is stored as its name field,
    // a u32 size and then the data.
    u32 fileLen = 0;
    if (!FileLength(f, &fileLen)) return false;
    const u32 field = v->NameFieldSize();
    // The directory named this member: a header that cannot be there, or
    // data that runs past the end, is a damaged pack (another name of the
    // same hash is not).
    auto damaged = [v](const char* what) {
        ReportDamagedData(v->path, v->lastName, what);
        return false;
    };
    // The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes with
    // a 13-byte name field, a member at 990 leaves 10 bytes where 17 are needed.
    if (v->memberOffset > fileLen || fileLen - v->memberOffset < field + 4)
        return damaged("an item's header lies past the end of the volume");
    if (std::fseek(f, static_cast<long>(v->memberOffset), SEEK_SET) != 0) return false;
    u8 header[GSV_NAME_FIELD + 4];
    if (std::fread(header, 1, field + 4, f) != field + 4) return false;
    // Without a NUL in the field the comparison below would run on into the size bytes.
    if (!std::memchr(header, 0, field)) return damaged("an item's name has no end");
    // Another name with the same hash is an ordinary miss: nothing is reported, and the callers
    // that search go on to the next volume.
    if (StrICompare(reinterpret_cast<const char*>(header), v->lastName) != 0) return false;
    const u32 start = v->memberOffset + field + 4;
    const u32 size = le::LoadU32(header + field);
    // Compared with what is left of the file, because start + size could wrap past 32 bits.
    if (size > fileLen - start) return damaged("an item's data runs past the end of the volume");
    *dataOffset = start;
    *dataSize = size;
    return true;
}

// Inserts the volume before the first entry of lower or equal priority.
void Insert(GSVolume* v) {
    // Among equal priorities the newest comes first: adding a 3 to 5, 3, 1 puts it between the 5
    // and the older 3. The pointer to the link makes the head no special case.
    GSVolume** link = &List().head;
    while (*link && (*link)->priority > v->priority) link = &(*link)->next;
    v->next = *link;
    *link = v;
}

// Only takes the volume out of the list; it stays alive, and the caller inserts it again or
// deletes it.
void Unlink(GSVolume* v) {
    for (GSVolume** link = &List().head; *link; link = &(*link)->next) {
        if (*link == v) {
            *link = v->next;
            v->next = nullptr;
            return;
        }
    }
}

GSVolume* FindRegistered(const char* fullPath) {
    for (GSVolume* v = List().head; v; v = v->next) {
        // Compares full paths without regard to case, so callers must pass a name through FullPath
        // first.
        if (StrICompare(v->path, fullPath) == 0) return v;
    }
    return nullptr;
}

// A pack file is a path whose last component has a '.' followed by at least
// one character; anything else is a plain directory.
bool NamesPackFile(const std::string& path) {
    std::size_t start = path.find_last_of("\\/");
    start = (start == std::string::npos) ? 0 : start + 1;
    std::size_t dot = path.find_last_of('.');
    // Judged by the text alone, without asking the disk: "C:\data.v1\sounds" is a directory
    // because its dot lies before the last separator, and "sounds." is one because nothing follows
    // the dot.
    return dot != std::string::npos && dot >= start && dot + 1 < path.size();
}

}  // namespace

// ---- GSVolume ------------------------------------------------------------------

GSVolume::~GSVolume() {
    // A plain directory has no handle; for a pack this is the volume's own handle, not the one of
    // a file opened from it.
    if (file) std::fclose(file);
    delete[] directory;
}

void GSVolume::Lock() { win::EnterCriticalSection(&List().lock); }
void GSVolume::Unlock() { win::LeaveCriticalSection(&List().lock); }
// Takes no lock itself: hold Lock while walking the list, or another thread may delete the volume
// under the walker.
GSVolume* GSVolume::First() { return List().head; }

bool GSVolume::Add(const char* path, u32 priority) {
    if (!path || !*path) return false;
    std::string full;
    // Checked before anything is created, so the copies into v->path below always fit.
    if (!FullPath(path, &full) || full.size() + 1 > GSV_PATH_SIZE) return false;

    ListGuard guard;
    // A path already in the list is not read again; it only moves to its new priority, ahead of
    // others with the same one.
    if (GSVolume* known = FindRegistered(full.c_str())) {
        Unlink(known);
        known->priority = priority;
        Insert(known);
        return true;
    }

    // A directory is added without a look at the disk; a missing one simply yields no members
    // later.
    if (!NamesPackFile(full)) {
        GSVolume* v = new GSVolume;
        v->priority = priority;
        CopyBounded(v->path, sizeof v->path, full);
        Insert(v);
        return true;
    }

    CallHook(full.c_str(), "rb");
    std::FILE* f = HostOpen(full.c_str(), "rb");
    if (!f) return false;
    u8 head[GSV_HEADER_SIZE];
    // The magic takes 9 bytes and the version the next 2. They are checked before the rest is
    // read, so a file of another kind is turned away before a volume is made for it.
    if (std::fread(head, 1, 11, f) != 11 || std::memcmp(head, GSV_MAGIC, 9) != 0 ||
        le::LoadU16(head + 9) > GSV_VERSION) {
        std::fclose(f);
        ReportDamagedData(full.c_str(), nullptr, "not a volume, or of a later version");
        return false;
    }
    GSVolume* v = new GSVolume;
    v->file = f;
    v->priority = priority;
    v->version = le::LoadU16(head + 9);
    CopyBounded(v->path, sizeof v->path, full);
    bool ok = std::fread(head + 11, 1, GSV_HEADER_SIZE - 11, f) == GSV_HEADER_SIZE - 11;
    if (ok) {
        v->count = le::LoadU16(head + 11);
        std::memcpy(v->hashPositions, head + 13, 4);
        std::memcpy(v->hashWeights, head + 17, 24);
        for (u8 p : v->hashPositions) {
            if (p > 23) ok = false;  // positions index a 24-byte name
        }
    }
    if (ok && v->count > 0) {
        // The count is 16 bits wide, so this is at most 8 * 65535 = 524280 bytes.
        const u32 bytes = 8u * v->count;
        u8* raw = new u8[bytes];
        ok = std::fread(raw, 1, bytes, f) == bytes;
        if (ok) {
            v->directory = new GSVolumeEntry[v->count];
            for (u32 i = 0; i < v->count; ++i) {
                // Each entry is 8 bytes, the hash and then the offset: entry 3 lies at 24 and 28.
                v->directory[i].hash = le::LoadU32(raw + 8 * i);
                v->directory[i].offset = le::LoadU32(raw + 8 * i + 4);
            }
        }
        delete[] raw;
    }
    if (!ok) {
        // The volume owns the pack's handle by now, so deleting it also closes the file.
        delete v;
        ReportDamagedData(full.c_str(), nullptr, "the volume's header or directory is cut short or out of range");
        return false;
    }
    // Listed only when header and directory are complete, so lookups never meet a half-read
    // volume.
    Insert(v);
    return true;
}

u32 GSVolume::RemoveById(u32 priority) {
    // Removes every volume of that priority, and pointers to them die with it. Files already
    // opened from them go on working, since OpenFromVolume gives each its own handle.
    ListGuard guard;
    u32 removed = 0;
    GSVolume** link = &List().head;
    while (*link) {
        GSVolume* v = *link;
        if (v->priority == priority) {
            *link = v->next;
            delete v;
            ++removed;
        } else {
            link = &v->next;
        }
    }
    return removed;
}

// Besides returning the hash, it leaves the upper-cased name in the volume's lastName, which
// ReadMemberHeader compares with the pack; callers therefore need the list lock.
u32 GSVolume::HashName(GSVolume* volume, const char* name) {
    if (!volume) return 0;
    const char* part = HashNamePart(name ? name : "");
    u8 buffer[24] = {};
    // At most 23 characters count, so the zeroed buffer always ends in a NUL and longer names are
    // cut.
    for (u32 i = 0; i < 23 && part[i]; ++i) {
        u8 c = static_cast<u8>(part[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 'a' + 'A');
        buffer[i] = c;
    }
    std::memcpy(volume->lastName, buffer, sizeof buffer);
    if (!*part) return 0;
    u32 sum = 0;
    u32 x = 0;
    for (u32 i = 0; i < 24; ++i) {
        sum += static_cast<u32>(volume->hashWeights[i]) * buffer[i];
        x ^= buffer[i];
    }
    u32 key = 0;
    for (u32 k = 0; k < 4; ++k) {
        const u8 p = volume->hashPositions[k];
        // Four chosen characters make the key, the first one highest: positions 0, 1, 2, 3 of
        // "ABCD" give 0x41424344.
        key = key * 256 + (p < 24 ? buffer[p] : 0);
    }
    const i16 mixed = static_cast<i16>(static_cast<u16>((x * sum) & 0xFFFFu));
    // The low 16 bits of the product are added with their sign, so 0xFFFF takes 1 off the key
    // instead of adding 65535.
    return key + static_cast<u32>(static_cast<i32>(mixed));
}

// ---- volume functions ---------------------------------------------------------------

i32 OpenVolume(const char* name, u32 priority) {
    const char* path = FindFile(name);
    if (!path) return 1;
    std::string copy = path;  // FindFile's buffer is shared
    // Returns 0 for success and 1 for failure, the reverse of Add's bool.
    return GSVolume::Add(copy.c_str(), priority) ? 0 : 1;
}

void CloseVolume(u32 priority) { GSVolume::RemoveById(priority); }

GSVolume* FindVolumeMember(const char* name, GSVolume* from, bool after) {
    if (!name) return nullptr;
    ListGuard guard;
    // A null from starts at the head. With after set the search resumes behind a volume already
    // tried, which is how callers go on after a candidate fails.
    GSVolume* v = from ? (after ? from->next : from) : List().head;
    for (; v; v = v->next) {
        if (v->IsPack()) {
            const u32 hash = GSVolume::HashName(v, name);
            for (u32 i = 0; i < v->count; ++i) {
                // Only the hash is compared, so a pack returned here is a candidate;
                // ReadMemberHeader settles whether the name matches.
                if (v->directory[i].hash == hash) {
                    v->memberOffset = v->directory[i].offset;
                    v->memberHash = hash;
                    return v;
                }
            }
        } else {
            const char* p = GetVolumeMemberPath(v, name);
            if (p && HostKind(p) == Kind::File) return v;
        }
    }
    return nullptr;
}

const char* GetVolumeMemberPath(GSVolume* volume, const char* name) {
    // Overwritten by the next call for a directory volume, so callers copy the path before they
    // use it further. For a pack the result is the pack's own path, whatever the name.
    static char buffer[2 * GSV_PATH_SIZE];
    if (!volume) return nullptr;
    if (volume->IsPack()) return volume->path;
    // The member is looked up and opened by the same relative name.
    if (!CopyBounded(buffer, sizeof buffer, Join(volume->path, name ? name : ""))) return nullptr;
    return buffer;
}

bool LocateFile(const char* name, char* pathOut, u32* offsetOut, u32* sizeOut) {
    if (!name || !*name) return false;
    // A file on disk hides members of the same name: if it exists but cannot be opened, the
    // volumes are not searched.
    if (HostKind(name) == Kind::File) {
        std::FILE* f = HostOpen(name, "rb");
        u32 len = 0;
        bool ok = f && FileLength(f, &len);
        if (f) std::fclose(f);
        if (!ok) return false;
        if (pathOut) CopyBounded(pathOut, GSV_PATH_SIZE, name);
        if (offsetOut) *offsetOut = 0;
        if (sizeOut) *sizeOut = len;
        return true;
    }
    ListGuard guard;
    for (GSVolume* v = FindVolumeMember(name, nullptr, false); v; v = FindVolumeMember(name, v, true)) {
        if (v->IsPack()) {
            u32 offset = 0, size = 0;
            // Reads through the volume's shared handle and moves its position, which the lock held
            // here makes possible.
            if (!ReadMemberHeader(v->file, v, &offset, &size)) continue;
            if (pathOut) CopyBounded(pathOut, GSV_PATH_SIZE, v->path);
            if (offsetOut) *offsetOut = offset;
            if (sizeOut) *sizeOut = size;
            return true;
        }
        const char* p = GetVolumeMemberPath(v, name);
        if (!p) continue;
        std::string path = p;
        std::FILE* f = HostOpen(path.c_str(), "rb");
        u32 len = 0;
        bool ok = f && FileLength(f, &len);
        if (f) std::fclose(f);
        if (!ok) continue;
        if (pathOut && !CopyBounded(pathOut, GSV_PATH_SIZE, path)) continue;
        if (offsetOut) *offsetOut = 0;
        if (sizeOut) *sizeOut = len;
        return true;
    }
    return false;
}

bool FileExists(const char* name, bool diskOnly) {
    if (!name || !*name) return false;
    // A directory counts as existing here, unlike in LocateFile, which takes files only.
    if (HostKind(name) != Kind::None) return true;
    if (diskOnly) return false;
    ListGuard guard;
    for (GSVolume* v = FindVolumeMember(name, nullptr, false); v; v = FindVolumeMember(name, v, true)) {
        if (!v->IsPack()) return true;
        u32 offset = 0, size = 0;
        // For a pack the hash alone is no proof, so the stored name is read before the answer is
        // yes.
        if (ReadMemberHeader(v->file, v, &offset, &size)) return true;
    }
    return false;
}

const char* FindFile(const char* name) {
    static char result[GSV_PATH_SIZE];
    if (!name || !*name) return nullptr;
    auto tryPath = [](const std::string& candidate) -> bool {
        std::string full;
        if (!FullPath(candidate.c_str(), &full)) return false;
        // A directory passes too, which lets OpenVolume find a plain directory and add it as a
        // volume.
        if (HostKind(full.c_str()) == Kind::None) return false;
        return CopyBounded(result, sizeof result, full);
    };
    // An absolute name is tried only as it stands. Others are looked for in the current directory,
    // then in the directory volumes by priority, then beside the program; packs are skipped
    // because their members have no path of their own.
    if (IsAbsolute(name)) return tryPath(name) ? result : nullptr;
    if (tryPath(Join(".", name))) return result;
    {
        ListGuard guard;
        for (GSVolume* v = List().head; v; v = v->next) {
            if (!v->IsPack() && tryPath(Join(v->path, name))) return result;
        }
    }
    char module[1024];
    win::DWORD n = win::GetModuleFileNameA(nullptr, module, sizeof module);
    // A result that fills the buffer was cut short and would name the wrong directory.
    if (n > 0 && n < sizeof module) {
        std::string dir = module;
        std::size_t cut = dir.find_last_of("\\/");
        if (cut != std::string::npos) {
            dir.resize(cut);
            if (tryPath(Join(dir.c_str(), name))) return result;
        }
    }
    return nullptr;
}

// ---- GSFile ---------------------------------------------------------------------

GSFile::GSFile() = default;

GSFile::GSFile(const char* name, const char* mode) { Open(name, mode); }

// In a base destructor EndChunk is the one of this class, so a derived class must end its chunks
// in its own destructor.
GSFile::~GSFile() { Close(); }

bool GSFile::FindChunk(const char*, i32) { return false; }
bool GSFile::BeginChunk(const char*) { return false; }
// The plain file has no chunks; false is also what ends the loop in Close.
bool GSFile::EndChunk() { return false; }

bool GSFile::Open(const char* name, const char* mode) {
    // An open file is refused rather than replaced, so Close has to come first.
    if (handle || !name || !*name || !mode) return false;
    if (StrFindChar(name, '|')) return OpenMember(name, mode);

    CallHook(name, mode);
    handle = HostOpen(name, mode);
    if (handle) {
        // A plain file leaves its position to the C runtime; base, size and pos have meaning only
        // while member is set.
        base = size = pos = 0;
        member = false;
        diskPath = name;
        return true;
    }
    // Creating and appending are for files on disk only; opened with "w", a pack would be emptied.
    if (StrFindChar(mode, 'w') || StrFindChar(mode, 'a')) return false;

    ListGuard guard;
    for (GSVolume* v = FindVolumeMember(name, nullptr, false); v; v = FindVolumeMember(name, v, true)) {
        if (OpenFromVolume(v, name, mode)) return true;
    }
    return false;
}

bool GSFile::OpenFromVolume(GSVolume* volume, const char* name, const char* mode) {
    const char* p = GetVolumeMemberPath(volume, name);
    if (!p) return false;
    // Copied because the path may sit in the shared buffer of GetVolumeMemberPath.
    std::string path = p;
    CallHook(path.c_str(), mode);
    std::FILE* f = HostOpen(path.c_str(), mode);
    if (!f) return false;
    if (!volume->IsPack()) {
        handle = f;
        base = size = pos = 0;
        member = false;
        diskPath = path;
        return true;
    }
    u32 start = 0, length = 0;
    // Relies on the lookup that has just found this volume, whose offset and name are still stored
    // in it.
    if (!ReadMemberHeader(f, volume, &start, &length) || std::fseek(f, static_cast<long>(start), SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    // The fields are set only after the last check, so a failed attempt leaves the object closed
    // and Open can try the next volume.
    handle = f;
    base = start;
    size = length;
    pos = 0;
    member = true;
    diskPath = path;
    memberName = HashNamePart(name);
    return true;
}

bool GSFile::OpenMember(const char* name, const char* mode) {
    if (StrFindChar(mode, 'w') || StrFindChar(mode, 'a')) return false;
    const char* bar = StrFindChar(name, '|');
    const char* itemName = bar + 1;
    // Both sides of the bar must hold something: "DATA.VOL|SHIP.RES" is split into the pack and
    // its item.
    if (bar == name || !*itemName) return false;
    std::string volumePart(name, static_cast<std::size_t>(bar - name));
    std::string full;
    if (!FullPath(volumePart.c_str(), &full) || full.size() + 1 > GSV_PATH_SIZE) return false;

    ListGuard guard;
    GSVolume* v = FindRegistered(full.c_str());
    bool temporary = false;
    if (!v) {
        // A pack that is not listed is added just for this open. The lock is held until it is
        // taken out again, so no other thread searches it.
        if (!GSVolume::Add(full.c_str(), 0xFFFFFFFFu)) return false;
        v = FindRegistered(full.c_str());
        if (!v) return false;
        temporary = true;
    }
    // The lookup starts at this volume but may run on into later ones, and a hit there does not
    // count.
    const bool ok = FindVolumeMember(itemName, v, false) == v && OpenFromVolume(v, itemName, mode);
    if (temporary) {
        Unlink(v);
        // Closes the volume's handle only; the file just opened reads through its own.
        delete v;
    }
    return ok;
}

i32 GSFile::Close() {
    // Patching a chunk's length needs the open handle, so the chunks are ended before fclose.
    while (EndChunk()) {
    }
    if (!handle) return -1;
    const i32 result = std::fclose(handle);
    handle = nullptr;
    base = size = pos = 0;
    member = false;
    lastIo = IO_NONE;
    diskPath.clear();
    memberName.clear();
    return result;
}

void GSFile::ReportDamage(const char* what) const {
    // Uses the names kept at open, which Close clears, so a reader must report before it closes.
    // An empty member name blames the file as a whole.
    ReportDamagedData(diskPath.c_str(), memberName.c_str(), what);
}

u32 GSFile::Read(void* buffer, u32 n) {
    if (!handle || !buffer || n == 0) return 0;
    if (member) {
        if (pos >= size) return 0;
        // Keeps a read inside the member, since the pack goes on behind it: at 90 of 100, a
        // request for 20 gives 10. The test above keeps the subtraction from wrapping.
        if (n > size - pos) n = size - pos;
    }
    SwitchTo(IO_READ);
    const u32 got = static_cast<u32>(std::fread(buffer, 1, n, handle));
    if (member) pos += got;
    return got;
}

u32 GSFile::Write(const void* data, u32 n) {
    if (!handle || !data || n == 0) return 0;
    if (member) {
        if (pos >= size) return 0;
        // A member cannot grow, as its neighbour's bytes may follow; what does not fit is dropped
        // and shows in the count returned.
        if (n > size - pos) n = size - pos;
    }
    SwitchTo(IO_WRITE);
    const u32 put = static_cast<u32>(std::fwrite(data, 1, n, handle));
    if (member) pos += put;
    return put;
}

// The C runtime wants a positioning call between reading and writing the
// same stream.
void GSFile::SwitchTo(u8 io) {
    // A move by 0 is enough to meet that rule. Seek sets lastIo back to none, because it has just
    // positioned the stream itself.
    if (lastIo != IO_NONE && lastIo != io) std::fseek(handle, 0, SEEK_CUR);
    lastIo = io;
}

i32 GSFile::Tell() {
    if (!handle) return -1;
    // Counted from the start of the member, not of the pack, so chunk offsets are the same for a
    // loose file and a packed one.
    if (member) return static_cast<i32>(pos);
    return static_cast<i32>(std::ftell(handle));
}

i32 GSFile::Seek(i32 offset, i32 origin) {
    if (!handle) return -1;
    if (member) {
        i64 target;
        switch (origin) {
            case 0: target = offset; break;
            case 1: target = static_cast<i64>(pos) + offset; break;
            case 2: target = static_cast<i64>(size) + offset; break;
            default: return -1;
        }
        // Targets outside the member are moved to its nearest end: with size 100, -10 from the end
        // gives 90 and 500 from the start gives 100. Callers that need the exact place must
        // compare the result, as FindChunk does.
        if (target < 0) target = 0;
        if (target > size) target = size;
        lastIo = IO_NONE;
        if (std::fseek(handle, static_cast<long>(base + static_cast<u32>(target)), SEEK_SET) != 0) return -1;
        pos = static_cast<u32>(target);
        return static_cast<i32>(pos);
    }
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    lastIo = IO_NONE;
    if (std::fseek(handle, offset, whence) != 0) return -1;
    return static_cast<i32>(std::ftell(handle));
}

bool GSFile::IsEOF() {
    if (!handle) return true;
    // True as soon as the last byte has been read, while a plain file turns true only after a read
    // has run into its end.
    if (member) return pos >= size;
    return std::feof(handle) != 0;
}

i32 GSFile::ReadString(char* buffer, i32 max) {
    if (!buffer || max < 0) return 0;
    i32 count = 0;
    char c;
    // A max of 0 sets no limit. Going through Read byte by byte lets a derived class decipher the
    // text on the way.
    while ((max == 0 || count < max) && Read(&c, 1) == 1) {
        buffer[count++] = c;
        if (c == 0) return count;
    }
    // Reached without a NUL, at max or at the end of the data. The buffer needs max + 1 bytes:
    // with max 8, the NUL may go into the ninth.
    buffer[count] = 0;
    return count;
}

u32 GSFile::WriteString(const char* text, u32 max) {
    const char* t = text ? text : "";
    u32 n = StrLen(t) + 1;
    // The count includes the NUL, so a cut text is stored without one: "HELLO" with max 3 writes
    // "HEL", which ReadString with the same max reads back and terminates.
    if (max != 0 && n > max) n = max;
    return Write(t, n);
}
