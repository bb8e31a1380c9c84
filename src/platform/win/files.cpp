// Files, read-only file mappings, directory search and file-system changes
// with the original's semantics over POSIX. Share modes are kept within this
// process: every open handle (and every mapping or view that keeps the file
// open) is recorded by device and inode, and an open whose access or share
// mode conflicts with a recorded one fails with ERROR_SHARING_VIOLATION.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/kernel.h"
#include "platform/win/kernel_internal.h"
#include "platform/win/win_layer.h"

namespace win {

namespace {

// ---- share records -----------------------------------------------------------

struct FileKey {
    // Device and inode together identify a file whatever path or letter case it was opened by, so
    // two names for one file share their records.
    unsigned long long dev = 0;
    unsigned long long ino = 0;
    bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
    // Orders by device, then inode; the map of live mappings needs it.
    bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

FileKey KeyOf(const struct stat& st) {
    return FileKey{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// One successful open, with the access and share bits exactly as its caller gave them. The
// conflict test needs both halves.
struct ShareRecord {
    FileKey key;
    DWORD access;
    DWORD share;
};

struct Object;
struct MappingObject;

using handles::Kind;
using HandleTable = handles::HandleTable<std::shared_ptr<Object>, Kind::File, Kind::FileMapping, Kind::FileSearch>;

// What munmap needs. The base is page aligned, so it can lie below the address the program was
// given, which is the key in Tables::views.
struct View {
    void* base;
    std::size_t length;
    std::shared_ptr<MappingObject> mapping;  // keeps the file "open"
};

// The kernel's tables. They are never destroyed, so that handles closed by
// other static objects at exit still find them.
// Lock order: shareLock may be taken while handleLock is held, never the
// other way round.
struct Tables {
    // Guards the share records and the mapping counts; handleLock guards the handles and the
    // views.
    std::mutex shareLock;
    std::list<ShareRecord> shares;
    std::map<FileKey, int> mapped;  // live mapping objects per file

    std::mutex handleLock;
    HandleTable handles;
    std::map<const void*, View> views;
};

Tables& Tab() {
    static Tables* tables = new Tables;
    return *tables;
}

// An open that asks for neither reading nor writing (attributes only) is
// never checked against the others and never holds them back.
bool ShareConflictLocked(const FileKey& key, DWORD access, DWORD share) {
    // The caller holds shareLock. The test runs both ways: the new access must be allowed by each
    // recorded share mode, and each recorded access by the new share mode. With a reader recorded
    // as sharing only reading, a new open for writing conflicts even if it shares everything
    // itself.
    const bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
    if (!r && !w) return false;
    for (const auto& s : Tab().shares) {
        if (!(s.key == key) || !(s.access & (GENERIC_READ | GENERIC_WRITE))) continue;
        const bool sr = s.access & GENERIC_READ, sw = s.access & GENERIC_WRITE;
        if ((r && !(s.share & FILE_SHARE_READ)) || (w && !(s.share & FILE_SHARE_WRITE)) ||
            (sr && !(share & FILE_SHARE_READ)) || (sw && !(share & FILE_SHARE_WRITE)))
            return true;
    }
    return false;
}

// The caller holds shareLock. Uses find rather than the index operator, so that asking about a
// file adds no empty entry to the map.
bool MappedLocked(const FileKey& key) {
    auto it = Tab().mapped.find(key);
    return it != Tab().mapped.end() && it->second > 0;
}

// One recorded open; the record goes when the last holder (handle, mapping,
// view) lets go.
class ShareToken {
public:
    // Keeps a list iterator, which stays valid while other records come and go. The destructor
    // takes shareLock, which is not recursive, so the last reference must never be dropped by a
    // thread that holds that lock.
    explicit ShareToken(std::list<ShareRecord>::iterator it) : it_(it) {}
    ~ShareToken() {
        std::lock_guard<std::mutex> lock(Tab().shareLock);
        Tab().shares.erase(it_);
    }
    ShareToken(const ShareToken&) = delete;
    ShareToken& operator=(const ShareToken&) = delete;
    // Needs no lock: a record's fields do not change once it is in the list, and the token keeps
    // the record alive.
    FileKey Key() const { return it_->key; }

private:
    std::list<ShareRecord>::iterator it_;
};

// ---- handles -------------------------------------------------------------------

struct Object {
    virtual ~Object() = default;
};

// Each object type's handle kind.
struct FileObject final : Object {
    static constexpr Kind kKind = Kind::File;
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    std::shared_ptr<ShareToken> share;
    // The body runs before the members are destroyed, so the descriptor is closed before this
    // holder lets go of the share record.
    ~FileObject() override {
        if (fd >= 0) ::close(fd);
    }
};

struct MappingObject final : Object {
    static constexpr Kind kKind = Kind::FileMapping;
    int fd = -1;
    std::uint64_t size = 0;
    std::shared_ptr<ShareToken> share;
    FileKey key;
    // Takes over the descriptor and closes it on destruction. Members are initialised in the order
    // they are declared, so share must stay declared before key, which is read through it.
    MappingObject(int f, std::uint64_t s, std::shared_ptr<ShareToken> token)
        : fd(f), size(s), share(std::move(token)), key(share->Key()) {
        std::lock_guard<std::mutex> lock(Tab().shareLock);
        ++Tab().mapped[key];
    }
    ~MappingObject() override {
        ::close(fd);
        // The guard ends with the destructor's body, before the share member is destroyed. That
        // order matters: dropping the last token takes shareLock again, and would deadlock if it
        // were still held here.
        std::lock_guard<std::mutex> lock(Tab().shareLock);
        if (--Tab().mapped[key] <= 0) Tab().mapped.erase(key);
    }
};

// A snapshot of the matching entries, taken and sorted when the search starts; later changes to
// the folder do not show. next is the index of the entry to hand out next.
struct FindObject final : Object {
    static constexpr Kind kKind = Kind::FileSearch;
    std::vector<WIN32_FIND_DATAA> entries;
    std::size_t next = 0;
};


// The kind comes from the object's type, which is what lets Lookup cast back without a run-time
// check.
template <class T>
HANDLE AddHandle(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(Tab().handleLock);
    return Tab().handles.Add<T::kKind>(std::move(object)).template As<void>();
}

// Returns a shared owner, not a bare pointer: if another thread closes the handle during a read,
// the object and its descriptor live until that read is done. Null when the handle does not lead
// to an object of this kind.
template <class T>
std::shared_ptr<T> Lookup(HANDLE h) {
    std::lock_guard<std::mutex> lock(Tab().handleLock);
    std::shared_ptr<Object>* found = Tab().handles.Find(handles::Handle<T::kKind>::Of(h));
    return found ? std::static_pointer_cast<T>(*found) : nullptr;
}

// Takes a handle out of the table when it holds a T; the object dies (and
// releases its share record) outside the table lock.
template <class T>
bool RemoveHandle(HANDLE h) {
    // Declared outside the inner block so that it outlives the guard. Its destructor may close
    // descriptors and take shareLock.
    std::optional<std::shared_ptr<Object>> doomed;
    {
        std::lock_guard<std::mutex> lock(Tab().handleLock);
        doomed = Tab().handles.Remove(handles::Handle<T::kKind>::Of(h));
    }
    return doomed.has_value();
}

std::shared_ptr<FileObject> FileOrError(HANDLE h) {
    auto f = Lookup<FileObject>(h);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Returns FALSE so that a BOOL function can fail in one statement. Functions with another result
// type use the comma operator to return their own failure value.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

BOOL FailErrno(int error, const std::string& hostPath = std::string()) {
    detail::SetErrorFromErrno(error, hostPath);
    return FALSE;
}

// Folds ASCII letters only, whatever the locale; bytes outside A to Z pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches without recursion by remembering only the last star and where its match began. For
// "*.txt" and "a.b.txt" the first dot matches, "t" fails against "b", and the star then takes in
// more until ".txt" lines up with the end. An earlier star never needs another try, since the last
// one can absorb any later text.
bool MatchWild(const char* p, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '?') {
            ++p;
            ++n;
        } else if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p && Lower(*p) == Lower(*n)) {
            ++p;
            ++n;
        } else if (star) {
            // Mismatch after a star: let the star take in one more character and try the rest of
            // the pattern again from there.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    // The name is used up, so the pattern matches only if nothing but stars was left in it.
    return *p == '\0';
}

bool WildcardMatch(const std::string& pattern, const char* name) {
    if (MatchWild(pattern.c_str(), name)) return true;
    // "name.*" also matches "name" (and so "*.*" matches every name).
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return MatchWild(pattern.substr(0, pattern.size() - 2).c_str(), name);
    return false;
}

// Only the owner's write bit decides read-only, and a folder is reported as a plain directory
// whatever its bits are. DeleteFileA tests the same bit.
DWORD AttributesOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

FILETIME FileTimeOf(const struct timespec& ts) {
    // 100 ns ticks since 1601-01-01.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                                static_cast<std::uint64_t>(ts.tv_nsec) / 100u;
    // The count is split into its low and high 32 bits. The start of 1970 comes out as
    // 116444736000000000 ticks before the split.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Puts "." first and ".." second, then compares without regard to ASCII case. Names equal but for
// case fall through to strcmp, so "A" comes before "a" and the order is the same on each run.
int CompareNames(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
    auto rank = [](const char* n) { return std::strcmp(n, ".") == 0 ? 0 : std::strcmp(n, "..") == 0 ? 1 : 2; };
    const int ra = rank(a.cFileName), rb = rank(b.cFileName);
    if (ra != rb) return ra - rb;
    for (const char *p = a.cFileName, *q = b.cFileName;; ++p, ++q) {
        const int d = static_cast<unsigned char>(Lower(*p)) - static_cast<unsigned char>(Lower(*q));
        if (d != 0) return d;
        if (*p == '\0') break;
    }
    return std::strcmp(a.cFileName, b.cFileName);
}

}  // namespace

namespace detail {
// Takes shareLock itself, so the caller must not hold it. Mappings and views count too, because
// they keep the share record of the open they came from, even after its file handle is closed.
bool OpenWithoutDeleteSharing(unsigned long long device, unsigned long long inode) {
    std::lock_guard<std::mutex> lock(Tab().shareLock);
    const FileKey key{device, inode};
    for (const auto& s : Tab().shares)
        if (s.key == key && (s.access & (GENERIC_READ | GENERIC_WRITE)) && !(s.share & FILE_SHARE_DELETE))
            return true;
    return false;
}
}  // namespace detail

// ---- files -------------------------------------------------------------------------

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void*, DWORD disposition, DWORD flagsAndAttributes,
                   HANDLE) {
    // The range test relies on the disposition constants being consecutive. Truncating an existing
    // file also demands write access, checked before anything touches the disk.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string hp = layer::HostPath(name);
    // The last error stays as HostPath left it.
    if (hp.empty()) return INVALID_HANDLE_VALUE;
    const bool wantRead = access & GENERIC_READ, wantWrite = access & GENERIC_WRITE;
    const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;

    // Held from the first stat until the new record is in the list. Otherwise two threads could
    // both pass the conflict check and then both open the file in modes that exclude each other.
    std::unique_lock<std::mutex> lock(Tab().shareLock);
    struct stat st {};
    const bool exists = ::stat(hp.c_str(), &st) == 0;
    // Only a plain "not there" may go on to create the file; any other failure to look it up ends
    // the call.
    if (!exists && errno != ENOENT) {
        detail::SetErrorFromErrno(errno, hp);
        return INVALID_HANDLE_VALUE;
    }
    if (exists) {
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (ShareConflictLocked(KeyOf(st), access, share)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        // Cutting a file under a live mapping would take away pages that a view may still read. An
        // empty file has nothing to cut and passes.
        if (truncate && st.st_size > 0 && MappedLocked(KeyOf(st))) {
            SetLastError(ERROR_USER_MAPPED_FILE);
            return INVALID_HANDLE_VALUE;
        }
    } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        // ENOENT is passed on with the path so that the translation can tell a missing folder from
        // a missing file.
        detail::SetErrorFromErrno(ENOENT, hp);
        return INVALID_HANDLE_VALUE;
    }

    // POSIX has no attributes-only mode, so such an open becomes O_RDONLY; canRead stays false,
    // and ReadFile still refuses the handle.
    int flags = O_CLOEXEC | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
    // O_EXCL makes the open fail if another process has created the file since the stat, so a file
    // believed new is never somebody else's. OPEN_ALWAYS and OPEN_EXISTING on an existing file add
    // no flag and keep its contents.
    if (!exists)
        flags |= O_CREAT | O_EXCL;
    else if (truncate)
        flags |= O_TRUNC;
    // The mode matters only when the file is created, and the process's umask narrows it. A new
    // read-only file can still be written through the descriptor that created it.
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    const int fd = ::open(hp.c_str(), flags, mode);
    if (fd < 0) {
        detail::SetErrorFromErrno(errno, hp);
        return INVALID_HANDLE_VALUE;
    }
    // The record's key comes from the open descriptor rather than the earlier stat, because a new
    // file had no inode at that time.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // close may change errno, so the reason is saved first.
        const int e = errno;
        ::close(fd);
        detail::SetErrorFromErrno(e, hp);
        return INVALID_HANDLE_VALUE;
    }
    auto record = Tab().shares.insert(Tab().shares.end(), ShareRecord{KeyOf(opened), access, share});
    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    file->share = std::make_shared<ShareToken>(record);
    // AddHandle takes handleLock, and taking that while holding shareLock would break the lock
    // order.
    lock.unlock();

    HANDLE h = AddHandle(std::move(file));
    // Set on success as well: it is how the caller learns whether CREATE_ALWAYS or OPEN_ALWAYS
    // found a file there or made one.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
    return h;
}

// Synchronous only; an overlapped request is refused. It loops until the buffer is full or the
// file ends, since one system call may deliver less than asked. The end of the file is no error: a
// read there returns TRUE with a count of 0.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped) {
    if (read) *read = 0;
    auto f = FileOrError(file);
    if (!f) return FALSE;
    if (overlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (!f->canRead) return Fail(ERROR_INVALID_ACCESS);
    if (buffer == nullptr && toRead > 0) return Fail(ERROR_NOACCESS);
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0) {
            // A signal arrived before any data was moved; the same request is made again.
            if (errno == EINTR) continue;
            // Bytes read before the failure are in the buffer and the file position is past them,
            // so the count is reported even though the call fails.
            if (read) *read = done;
            return FailErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

// Mirrors ReadFile: partial writes are continued, and on failure the count still tells how much
// reached the file.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped) {
    if (written) *written = 0;
    auto f = FileOrError(file);
    if (!f) return FALSE;
    if (overlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (!f->canWrite) return Fail(ERROR_INVALID_ACCESS);
    if (buffer == nullptr && toWrite > 0) return Fail(ERROR_NOACCESS);
    DWORD done = 0;
    while (done < toWrite) {
        const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return FailErrno(errno);
        }
        // No progress and no error: reported as a full disk, because going round again might never
        // end.
        if (n == 0) {
            if (written) *written = done;
            return Fail(ERROR_DISK_FULL);
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    auto f = FileOrError(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit distance: high -1 and low -10 give
    // -10. The casts to DWORD keep the low half's sign from spreading into the high half. Without
    // a high part the 32-bit distance is signed by itself, so it reaches at most 2 GB either way.
    const std::int64_t move =
        distanceHigh ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                 static_cast<DWORD>(distance))
                     : static_cast<std::int64_t>(distance);
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        const off_t cur = ::lseek(f->fd, 0, SEEK_CUR);
        if (cur < 0) return FailErrno(errno), INVALID_SET_FILE_POINTER;
        base = cur;
    } else if (method == FILE_END) {
        struct stat st {};
        if (::fstat(f->fd, &st) != 0) return FailErrno(errno), INVALID_SET_FILE_POINTER;
        base = st.st_size;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t target = 0;
    // A caller that passes no high part could not receive a position above 0xFFFFFFFF, so such a
    // move is refused before the file position changes.
    if (__builtin_add_overflow(base, move, &target) || (!distanceHigh && target > 0xFFFFFFFFll)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return FailErrno(errno), INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
    // 0xFFFFFFFF is a valid low half as well as the failure value. Clearing the error lets the
    // caller tell the two apart through GetLastError.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    auto f = FileOrError(file);
    if (!f) return INVALID_FILE_SIZE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return FailErrno(errno), INVALID_FILE_SIZE;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // A low half equal to the failure value is a real size here, so the error is cleared to mark
    // it as such. For other sizes the last error is left alone.
    if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE file) {
    auto f = FileOrError(file);
    if (!f) return FALSE;
    if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
    // Writes go straight to the operating system; nothing is held back here.
    return TRUE;
}

// Makes the current file position the end of the file, so callers move there with SetFilePointer
// first. A position past the end makes the file longer, and the added part reads as zeros.
BOOL SetEndOfFile(HANDLE file) {
    auto f = FileOrError(file);
    if (!f) return FALSE;
    if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
    const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    struct stat st {};
    if (pos < 0 || ::fstat(f->fd, &st) != 0) return FailErrno(errno);
    // Only shortening can take pages from a mapping; growing the file needs no such check.
    if (pos < st.st_size) {
        std::lock_guard<std::mutex> lock(Tab().shareLock);
        if (MappedLocked(KeyOf(st))) return Fail(ERROR_USER_MAPPED_FILE);
    }
    if (::ftruncate(f->fd, pos) != 0) return FailErrno(errno);
    return TRUE;
}

// Tries each kind in turn, as the handle's type is not known here. A search handle is refused and
// belongs to FindClose. Closing a mapping's handle leaves its views usable, since each view owns a
// share of the mapping.
BOOL CloseHandle(HANDLE handle) {
    if (RemoveHandle<FileObject>(handle) || RemoveHandle<MappingObject>(handle)) return TRUE;
    return Fail(ERROR_INVALID_HANDLE);
}

DWORD GetFileAttributesA(LPCSTR name) {
    const std::string hp = layer::HostPath(name);
    if (hp.empty()) return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(hp.c_str(), &st) != 0) return FailErrno(errno, hp), INVALID_FILE_ATTRIBUTES;
    return AttributesOf(st);
}

BOOL CreateDirectoryA(LPCSTR name, void*) {
    const std::string hp = layer::HostPath(name);
    if (hp.empty()) return FALSE;
    if (::mkdir(hp.c_str(), 0777) != 0) {
        // These two differ from the common translation: for a folder an existing name is
        // ERROR_ALREADY_EXISTS, and ENOENT from mkdir means that a parent folder is missing.
        if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
        if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
        return FailErrno(errno, hp);
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
    const std::string hp = layer::HostPath(name);
    if (hp.empty()) return FALSE;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is reported as no directory rather than
    // removed through its target.
    if (::lstat(hp.c_str(), &st) != 0) return FailErrno(errno, hp);
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (::rmdir(hp.c_str()) != 0) {
        // POSIX lets rmdir report a folder with contents by either code; the common translation
        // would turn EEXIST into ERROR_FILE_EXISTS.
        if (errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
        return FailErrno(errno, hp);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
    const std::string hp = layer::HostPath(name);
    if (hp.empty()) return FALSE;
    struct stat st {};
    if (::lstat(hp.c_str(), &st) != 0) return FailErrno(errno, hp);
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // unlink asks about the folder's permissions, not the file's, so the read-only rule has to be
    // applied here. A link is exempt because its own mode bits say nothing useful.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    const FileKey key = KeyOf(st);
    if (detail::OpenWithoutDeleteSharing(key.dev, key.ino)) return Fail(ERROR_SHARING_VIOLATION);
    if (::unlink(hp.c_str()) != 0) return FailErrno(errno, hp);
    return TRUE;
}

// Never replaces a different existing file. Within one file system it is a rename; across two, a
// regular file is copied and its source then removed.
BOOL MoveFileA(LPCSTR from, LPCSTR to) {
    const std::string src = layer::HostPath(from);
    if (src.empty()) return FALSE;
    std::string dst = layer::HostPath(to);
    if (dst.empty()) return FALSE;
    struct stat ss {};
    if (::lstat(src.c_str(), &ss) != 0) return FailErrno(errno, src);
    struct stat ds {};
    if (::lstat(dst.c_str(), &ds) == 0) {
        // Both paths lead to one device and inode, so this is not a clash with another file.
        if (!(KeyOf(ds) == KeyOf(ss))) return Fail(ERROR_ALREADY_EXISTS);
        // The same file under another letter case: rename it to the name given.
        std::string given(to);
        // Only the last part of the name given is wanted. With dst "/g/save.dat" and
        // "dir\SAVE.DAT" given, it shrinks to "SAVE.DAT" and dst becomes "/g/SAVE.DAT".
        std::replace(given.begin(), given.end(), '\\', '/');
        while (!given.empty() && given.back() == '/') given.pop_back();
        given = given.substr(given.rfind('/') == std::string::npos ? 0 : given.rfind('/') + 1);
        // These spell no new name for the file, so there is nothing to rename it to.
        if (given.empty() || given == "." || given == "..") return Fail(ERROR_ALREADY_EXISTS);
        dst = dst.substr(0, dst.rfind('/') + 1) + given;
    }
    const FileKey key = KeyOf(ss);
    // A move takes the old name away, so like a deletion it needs each open handle with read or
    // write access to share deletion.
    if (detail::OpenWithoutDeleteSharing(key.dev, key.ino)) return Fail(ERROR_SHARING_VIOLATION);
    if (::rename(src.c_str(), dst.c_str()) == 0) return TRUE;
    // The source was found a moment ago, so ENOENT is put down to the destination; its parent is
    // then the one checked when the error is translated.
    if (errno != EXDEV) return FailErrno(errno, errno == ENOENT ? dst : src);
    if (!S_ISREG(ss.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    std::error_code ec;
    std::filesystem::copy_file(src, dst, ec);
    if (ec) {
        std::filesystem::remove(dst, ec);
        return Fail(ERROR_DISK_FULL);
    }
    // The source goes only after the whole copy has succeeded. If this fails, both files remain
    // and the call reports failure.
    if (::unlink(src.c_str()) != 0) return FailErrno(errno, src);
    return TRUE;
}

// ---- directory search ----------------------------------------------------------------

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string pat(pattern);
    std::replace(pat.begin(), pat.end(), '\\', '/');
    // Wildcards count only in the last part. "data\*.sav" splits into "data/" and "*.sav",
    // "c:*.txt" into "c:" and "*.txt", and a bare "*.txt" searches ".".
    std::string dir, namePattern;
    const auto slash = pat.rfind('/');
    if (slash != std::string::npos) {
        dir = pat.substr(0, slash + 1);
        namePattern = pat.substr(slash + 1);
    } else if (pat.size() >= 2 && pat[1] == ':') {
        dir = pat.substr(0, 2);
        namePattern = pat.substr(2);
    } else {
        dir = ".";
        namePattern = pat;
    }
    const std::string hp = layer::HostPath(dir.c_str());
    if (hp.empty()) return INVALID_HANDLE_VALUE;
    // A pattern that ends in a separator names a folder but no entry in it.
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* d = ::opendir(hp.c_str());
    if (!d) {
        const int e = errno;
        // A missing folder is a path error here; ERROR_FILE_NOT_FOUND is kept for a folder that
        // exists but holds no match.
        SetLastError(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : detail::ErrorFromErrno(e, hp));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    const std::string prefix = hp == "/" ? std::string("/") : hp + "/";
    while (dirent* e = ::readdir(d)) {
        const std::size_t len = std::strlen(e->d_name);
        // A name that would not fit the record's buffer with its terminator is left out rather
        // than cut short.
        if (len >= MAX_PATH || !WildcardMatch(namePattern, e->d_name)) continue;
        const std::string full = prefix + e->d_name;
        struct stat st {};
        // A link is described by its target. If the target is gone, lstat describes the link
        // itself; an entry that has vanished since it was read is skipped.
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
        WIN32_FIND_DATAA entry{};
        entry.dwFileAttributes = AttributesOf(st);
        entry.ftCreationTime = FileTimeOf(st.st_ctim);
        entry.ftLastAccessTime = FileTimeOf(st.st_atim);
        entry.ftLastWriteTime = FileTimeOf(st.st_mtim);
        // Folders keep the zero size that the entry was initialised with.
        if (!S_ISDIR(st.st_mode)) {
            const auto size = static_cast<std::uint64_t>(st.st_size);
            entry.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            entry.nFileSizeLow = static_cast<DWORD>(size);
        }
        std::memcpy(entry.cFileName, e->d_name, len + 1);
        find->entries.push_back(entry);
    }
    ::closedir(d);
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order, so sorting is what makes the sequence of results repeatable.
    std::sort(find->entries.begin(), find->entries.end(),
              [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return CompareNames(a, b) < 0; });
    *data = find->entries[0];
    // Entry 0 is handed out by this call, so FindNextFileA starts at 1.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::move(find));
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    auto find = Lookup<FindObject>(handle);
    if (!find) return Fail(ERROR_INVALID_HANDLE);
    if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // Lookup has already released this lock, so it can be taken again. Here it guards the
    // position, which threads using the same handle share.
    std::lock_guard<std::mutex> lock(Tab().handleLock);
    if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (RemoveHandle<FindObject>(handle)) return TRUE;
    return Fail(ERROR_INVALID_HANDLE);
}

// ---- read-only file mapping ------------------------------------------------------------

HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR) {
    auto f = FileOrError(file);
    if (!f) return nullptr;
    // Only the low byte is compared; higher bits in protect are ignored.
    if ((protect & 0xFFu) != PAGE_READONLY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!f->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return FailErrno(errno), nullptr;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    // A size of 0 asks for the whole file as it is now. If it is still 0 the file is empty, and an
    // empty file cannot be mapped.
    if (size == 0) size = fileSize;
    if (size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // A read-only mapping cannot make the file longer, so it may not reach past its end.
    if (size > fileSize) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The mapping gets a descriptor of its own and shares the file's token, so the program may
    // close the file handle first and the file still counts as open.
    const int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return FailErrno(errno), nullptr;
    return AddHandle(std::make_shared<MappingObject>(fd, size, f->share));
}

// A byte count of 0 maps from the offset to the end of the mapping. The offset need not be page
// aligned.
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
    auto m = Lookup<MappingObject>(mapping);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (access & ~(FILE_MAP_READ | 0x1u)) {  // read or copy; nothing writable
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    // The subtraction comes after the offset test and so cannot wrap, while offset plus bytes
    // could.
    if (offset >= m->size || (bytes != 0 && bytes > m->size - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(m->size - offset);
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned offset. With 4096-byte pages, an offset of 5000 maps from 4096
    // with a lead of 904; 100 bytes asked for become 1004 mapped, and the view starts 904 bytes
    // into them.
    const std::uint64_t aligned = offset - offset % page;
    const std::size_t lead = static_cast<std::size_t>(offset - aligned);
    void* base = ::mmap(nullptr, length + lead, PROT_READ, MAP_PRIVATE, m->fd, static_cast<off_t>(aligned));
    if (base == MAP_FAILED) return FailErrno(errno), nullptr;
    void* view = static_cast<char*>(base) + lead;
    std::lock_guard<std::mutex> lock(Tab().handleLock);
    // Keyed by the address returned, which is all that UnmapViewOfFile is given. The view takes a
    // share of the mapping, keeping its descriptor and share record alive.
    Tab().views[view] = View{base, length + lead, std::move(m)};
    return view;
}

// Accepts only the exact address that MapViewOfFile returned; an address inside a view is not
// found.
BOOL UnmapViewOfFile(const void* view) {
    // Outlives the guard below, so that if this was the last owner, the mapping is destroyed after
    // handleLock is released.
    std::shared_ptr<MappingObject> release;
    {
        std::lock_guard<std::mutex> lock(Tab().handleLock);
        auto it = Tab().views.find(view);
        if (it == Tab().views.end()) return Fail(ERROR_INVALID_ADDRESS);
        ::munmap(it->second.base, it->second.length);
        release = std::move(it->second.mapping);
        Tab().views.erase(it);
    }
    return TRUE;
}

// ---- replacing a file --------------------------------------------------------------

namespace layer {

namespace {

// Flushes a file's or a folder's data to the disk (errno kept on failure).
bool FlushToDisk(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // fsync gives EINVAL for a file that does not support syncing, which counts as success.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    // close may change errno, and the callers report the reason from it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

}  // namespace

// The order gives the durability: the new contents reach the disk before the rename, so after a
// crash the target does not name a half-written file. The rename swaps the files in one step and
// needs both on one file system. If either step fails, the temporary is deleted and the old target
// stays.
bool ReplaceFileDurably(const std::string& temporary, const std::string& target) {
    if (!FlushToDisk(temporary, 0) || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    const std::size_t slash = target.rfind('/');
    // The rename itself is recorded in the folder, so the folder is flushed as well: "." for a
    // bare name, "/" for a file in the root. If this step fails the result is false although the
    // target already has the new contents.
    return FlushToDisk(slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash), O_DIRECTORY);
}

}  // namespace layer

}  // namespace win
