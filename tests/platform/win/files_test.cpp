/*
 * Runs the Win32 file calls of namespace win against real files on the host and checks return
 * value, last error and resulting file state together. Put, Get and At reach the same files from
 * the host side, so a result is confirmed without relying on the handle under test. Most tests
 * loop over a table of cases, setting the last error to a known value before the call. Some tables
 * use a fresh file per row, while others carry a file pointer or a directory tree from one row to
 * the next, so their order matters.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/kernel_internal.h"
#include "platform/platform_fixture.h"

using namespace win;

namespace {

// Failure comes back as INVALID_HANDLE_VALUE with the last error left for the caller to check. A
// handle that opens belongs to the caller, who must close it, since one left open also takes part
// in later share checks.
HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gives just the low 32 bits of the size, which is enough for the few bytes these tests write.
DWORD SizeOf(HANDLE h) { return GetFileSize(h, nullptr); }

// Rewinds first, so the result does not depend on earlier reads or seeks, and leaves the file
// pointer after the last byte read. The handle needs read access. Trimming to the count read makes
// a short read show up as a shorter string instead of trailing zero bytes.
std::string ReadAll(HANDLE h) {
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    std::string out(SizeOf(h), '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr));
    out.resize(got);
    return out;
}

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

// On an existing file, CREATE_ALWAYS and OPEN_ALWAYS succeed and still report
// ERROR_ALREADY_EXISTS, so the error alone does not mean failure. The handle decides that, which
// is why each row states both.
TEST_F(PlatformDirTest, DispositionsCreateOpenAndTruncate) {
    struct Case {
        DWORD disposition;
        DWORD access;
        bool existsBefore;
        bool opens;
        DWORD error;          // last error after the call
        // An empty string means the file exists with no bytes, which is different from nullptr.
        const char* content;  // file content after the call (nullptr: no file)
    } cases[] = {
        {CREATE_NEW, RW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, RW, true, false, ERROR_FILE_EXISTS, "hello"},
        {CREATE_ALWAYS, W, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, W, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, R, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, R, true, true, ERROR_SUCCESS, "hello"},
        {OPEN_ALWAYS, RW, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, RW, true, true, ERROR_ALREADY_EXISTS, "hello"},
        {TRUNCATE_EXISTING, W, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, W, true, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, R, true, false, ERROR_INVALID_PARAMETER, "hello"},  // needs write access
        {0, RW, true, false, ERROR_INVALID_PARAMETER, "hello"},
        {6, RW, false, false, ERROR_INVALID_PARAMETER, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row gets its own file, File0.dat, File1.dat and so on, so nothing created or
        // truncated by one row can affect the next.
        const std::string name = "File" + std::to_string(n++) + ".dat";
        SCOPED_TRACE(name);
        if (c.existsBefore) Put(name, "hello");
        // A value that no row expects: rows with ERROR_SUCCESS pass only if a successful open
        // resets the last error, not if it leaves the old one alone.
        SetLastError(12345);
        HANDLE h = Open(name, c.access, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // Checked for refused opens too: a rejected CREATE_NEW or an invalid disposition must
        // neither create a file nor touch the old content.
        EXPECT_EQ(std::filesystem::exists(At(name)), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(Get(name), c.content);
        }
    }
}

// A missing last component gives ERROR_FILE_NOT_FOUND, while a missing parent, or a file used as a
// parent, gives ERROR_PATH_NOT_FOUND. Opening a directory is denied, except that CREATE_NEW
// reports the name as taken. The folder is created as Dir and opened as dir, so the rows also
// depend on lookup ignoring case.
TEST_F(PlatformDirTest, OpenFailuresGiveTheirErrorCodes) {
    Put("Dir/file.txt", "x");
    struct Case {
        const char* name;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {"dir\\missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nodir\\file.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"nodir\\file.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"dir\\file.txt\\below", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"dir", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"dir", CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"dir", CREATE_NEW, ERROR_FILE_EXISTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(Open(c.name, RW, 0, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Two opens fit together only if each one's access is allowed by the other's share mode, so the
// check runs in both directions. For W/SR then R/SR, the first allows the second's reading, but
// the second does not allow the first's writing, so it is refused. With R/SRW as the second open,
// both directions pass.
TEST_F(PlatformDirTest, ShareModesAreEnforcedWithinTheProcess) {
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second;
    } cases[] = {
        {R, SR, R, SR, true},       // the volume case: readers sharing reads
        {R, SR, W, SRW, false},     // the first holder refuses writers
        {R, SR, R, 0, false},       // the second refuses the reading first holder
        {W, SR, R, SR, false},      // the second does not share writing with the writer
        {W, SR, R, SRW, true},
        {RW, SRW, RW, SRW, true},
        {RW, 0, R, SRW, false},     // exclusive (the assertion log)
        {RW, 0, 0, 0, true},        // an open without access is never checked...
        {0, 0, RW, 0, true},        // ...and never holds others back
        {R, SRW, W, SW, false},     // writer must share reading with the reader
    };
    Put("shared.dat", "abc");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                        << c.share2);
        // Must succeed in every row, which holds only because the previous row closed all its
        // handles.
        HANDLE first = Open("shared.dat", c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        SetLastError(0);
        // Another spelling of the same file meets the same record.
        HANDLE second = Open("SHARED.DAT", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second);
        if (second != INVALID_HANDLE_VALUE) {
            CloseHandle(second);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
        CloseHandle(first);
        // Closing frees the file again.
        HANDLE again = Open("shared.dat", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_NE(again, INVALID_HANDLE_VALUE);
        CloseHandle(again);
    }
}

// Sharing follows the file itself and not the name it was opened by: a.dat and b.dat are hard
// links to one file, so a reader on one name holds back a writer on the other.
TEST_F(PlatformDirTest, ShareModesCoverHardLinksTruncationDeleteAndMove) {
    Put("a.dat", "abc");
    ASSERT_EQ(::link(At("a.dat").c_str(), At("b.dat").c_str()), 0);
    HANDLE reader = Open("a.dat", R, SR, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("b.dat", RW, SRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // CREATE_ALWAYS would empty the file, so the share check has to come before any truncation.
    // The content check below catches the wrong order.
    EXPECT_EQ(Open("a.dat", W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Get("a.dat"), "abc");

    // The reader shares reading only. Deleting and moving both need FILE_SHARE_DELETE from every
    // open holder, so both are refused until it is closed.
    EXPECT_FALSE(DeleteFileA("a.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileA("a.dat", "c.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(reader);

    // With FILE_SHARE_DELETE granted, the file can be renamed and then deleted under its new name
    // while the handle stays open.
    HANDLE deletable = Open("a.dat", R, SR | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(deletable, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(MoveFileA("a.dat", "c.dat"));
    EXPECT_TRUE(DeleteFileA("c.dat"));
    EXPECT_EQ(ReadAll(deletable), "abc");  // still readable through the open handle
    CloseHandle(deletable);
}

// One handle and one ten-byte file serve the whole test, so each step starts from the size and
// file pointer the previous one left.
TEST_F(PlatformDirTest, ReadWriteSeekAndSize) {
    HANDLE h = Open("data.bin", RW, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(SizeOf(h), 10u);

    // Rows run in order and build on each other: 3 from the start, plus 4 is 7, minus 1 is 6. From
    // the end, 10 minus 4 is 6 again. The three failing rows must leave the pointer at 6, so
    // adding or moving a row changes the expected values after it.
    struct Seek {
        LONG distance;
        DWORD method;
        DWORD result;
        DWORD error;
        DWORD positionAfter;
    } seeks[] = {
        {3, FILE_BEGIN, 3, ERROR_SUCCESS, 3},
        {4, FILE_CURRENT, 7, ERROR_SUCCESS, 7},
        {-1, FILE_CURRENT, 6, ERROR_SUCCESS, 6},
        {0, FILE_END, 10, ERROR_SUCCESS, 10},
        {-4, FILE_END, 6, ERROR_SUCCESS, 6},
        {-20, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 6},
        {-7, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 6},
        {5, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, 6},
        {5, FILE_END, 15, ERROR_SUCCESS, 15},  // past the end is allowed
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.distance << " from " << s.method);
        SetLastError(12345);
        EXPECT_EQ(SetFilePointer(h, s.distance, nullptr, s.method), s.result);
        EXPECT_EQ(GetLastError(), s.error);
        // Moving by 0 from FILE_CURRENT reads the position without changing it.
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), s.positionAfter);
    }
    EXPECT_EQ(SizeOf(h), 10u);  // seeking alone does not grow the file

    // Reading at or past the end succeeds with nothing read.
    char buf[16] = {};
    // The pointer still stands at 15 from the last seek row, past the end at 10. The read also
    // resets the count to 0.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // Sixteen bytes are asked for from position 8, but only two remain, and a short read still
    // counts as success.
    SetFilePointer(h, 8, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(buf, 2), "89");

    // A 64-bit position through the high part.
    LONG high = 1;
    // The high part counts units of 4 GB, so 1 and 16 together mean 4294967296 + 16. The return
    // value carries the low half and high receives the upper half.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Cleared so that the 1 expected below can only have been written by the call.
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 16u);
    EXPECT_EQ(high, 1);
    // Without a high part the position must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // SetEndOfFile cuts or extends at the file pointer.
    SetFilePointer(h, 4, nullptr, FILE_BEGIN);
    // Cuts the file from ten bytes to "0123".
    EXPECT_TRUE(SetEndOfFile(h));
    // Starts at a value other than 0 to show that the call really writes the high half.
    DWORD sizeHigh = 99;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 4u);
    EXPECT_EQ(sizeHigh, 0u);
    SetFilePointer(h, 12, nullptr, FILE_BEGIN);
    // Grows the file from 4 to 12 bytes; the eight new bytes read back as zeros.
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(SizeOf(h), 12u);
    EXPECT_EQ(ReadAll(h), std::string("0123") + std::string(8, '\0'));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
}

// A handle opened without the needed right fails differently by call: ReadFile and WriteFile give
// ERROR_INVALID_ACCESS, SetEndOfFile gives ERROR_ACCESS_DENIED.
TEST_F(PlatformDirTest, AccessRightsAndInvalidHandles) {
    Put("f.txt", "content");
    HANDLE reader = Open("f.txt", R, SRW, OPEN_EXISTING);
    HANDLE writer = Open("f.txt", W, SRW, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buf[8];
    // Preset so the check for 0 shows that a failed write also resets the count.
    DWORD n = 77;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ACCESS);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(ReadFile(writer, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ACCESS);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get("f.txt"), "content");
    // The loop below uses this handle as its closed one. Open nothing in between, or the same
    // value might be issued again and become valid.
    CloseHandle(reader);
    CloseHandle(writer);

    // A closed, never-issued or invalid handle.
    for (HANDLE bad : {reader, INVALID_HANDLE_VALUE, HANDLE(nullptr), HANDLE(std::uintptr_t(0x7777770))}) {
        SCOPED_TRACE(bad);
        SetLastError(0);
        EXPECT_FALSE(ReadFile(bad, buf, 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(WriteFile(bad, buf, 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST_F(PlatformDirTest, DiskFullAndTooManyOpenFiles) {
    // Linux's /dev/full can be opened for writing but fails each write with ENOSPC, which gives a
    // full disk without filling one. Where it is not available, this part is skipped.
    if (::access("/dev/full", W_OK) == 0) {
        HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, SRW, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(full, INVALID_HANDLE_VALUE);
        DWORD n = 77;
        EXPECT_FALSE(WriteFile(full, "abc", 3, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_EQ(n, 0u);
        CloseHandle(full);
    }

    Put("many.txt", "x");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<HANDLE> open;
    rlimit low = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it back
    // afterwards without extra rights.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    DWORD error = 0;
    // A hundred attempts are more than the 64 descriptors allowed, so an open has to fail before
    // the loop ends. The error is saved at once, before the CloseHandle calls can change it.
    for (int i = 0; i < 100; ++i) {
        HANDLE h = Open("many.txt", R, SRW, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            break;
        }
        open.push_back(h);
    }
    // Handles are closed and the limit restored before the result is checked, so later tests have
    // their descriptors back even if this one fails.
    for (HANDLE h : open) CloseHandle(h);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(error, ERROR_TOO_MANY_OPEN_FILES);
}

TEST_F(PlatformDirTest, AttributesDirectoriesDeleteAndMove) {
    Put("Dir/file.txt", "abc");
    Put("ro.txt", "r");
    ::chmod(At("ro.txt").c_str(), 0444);

    struct Attr {
        const char* name;
        DWORD attributes;
        DWORD error;
    } attrs[] = {
        {"DIR", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"dir\\FILE.TXT", FILE_ATTRIBUTE_NORMAL, 0},
        {"ro.txt", FILE_ATTRIBUTE_READONLY, 0},
        {"dir\\none", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"none\\none", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& a : attrs) {
        SCOPED_TRACE(a.name);
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(a.name), a.attributes);
        EXPECT_EQ(GetLastError(), a.error);
    }

    // The rows are one story told in order. "rmdir full" fails while dir still holds file.txt;
    // "move file" then empties it, so that after "move dir" the final "rmdir empty" can succeed.
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Op {
        const char* what;
        BOOL (*call)();
        bool ok;
        DWORD error;
    } ops[] = {
        {"mkdir new", [] { return CreateDirectoryA("New", nullptr); }, true, 0},
        {"mkdir again", [] { return CreateDirectoryA("new", nullptr); }, false, ERROR_ALREADY_EXISTS},
        {"mkdir no parent", [] { return CreateDirectoryA("none\\new", nullptr); }, false, ERROR_PATH_NOT_FOUND},
        {"rmdir full", [] { return RemoveDirectoryA("dir"); }, false, ERROR_DIR_NOT_EMPTY},
        {"rmdir file", [] { return RemoveDirectoryA("dir\\file.txt"); }, false, ERROR_DIRECTORY},
        {"rmdir missing", [] { return RemoveDirectoryA("gone"); }, false, ERROR_FILE_NOT_FOUND},
        {"rmdir new", [] { return RemoveDirectoryA("NEW"); }, true, 0},
        {"delete dir", [] { return DeleteFileA("dir"); }, false, ERROR_ACCESS_DENIED},
        {"delete read-only", [] { return DeleteFileA("ro.txt"); }, false, ERROR_ACCESS_DENIED},
        {"delete missing", [] { return DeleteFileA("dir\\none"); }, false, ERROR_FILE_NOT_FOUND},
        {"delete no parent", [] { return DeleteFileA("none\\none"); }, false, ERROR_PATH_NOT_FOUND},
        {"move onto existing", [] { return MoveFileA("ro.txt", "DIR\\file.txt"); }, false, ERROR_ALREADY_EXISTS},
        {"move missing", [] { return MoveFileA("none.txt", "x.txt"); }, false, ERROR_FILE_NOT_FOUND},
        {"move into missing dir", [] { return MoveFileA("ro.txt", "none\\x.txt"); }, false, ERROR_PATH_NOT_FOUND},
        {"move file", [] { return MoveFileA("dir\\file.txt", "moved.txt"); }, true, 0},
        {"move dir", [] { return MoveFileA("dir", "Dir2"); }, true, 0},
        {"case change", [] { return MoveFileA("moved.txt", "MOVED.TXT"); }, true, 0},
        {"delete file", [] { return DeleteFileA("moved.txt"); }, true, 0},
        {"rmdir empty", [] { return RemoveDirectoryA("dir2"); }, true, 0},
    };
    // Deleting ro.txt must be refused although POSIX decides removal by the directory's
    // permissions, not the file's, so the host call alone would not produce this error.
    for (const auto& op : ops) {
        SCOPED_TRACE(op.what);
        SetLastError(0);
        EXPECT_EQ(op.call() != FALSE, op.ok);
        EXPECT_EQ(GetLastError(), op.error);
        // Source and target match the same file when case is ignored, yet this must not count as
        // moving onto an existing file. The exact host spelling is checked here because the next
        // row deletes the file.
        if (std::string(op.what) == "case change") {
            EXPECT_TRUE(std::filesystem::exists(At("MOVED.TXT")));
            EXPECT_FALSE(std::filesystem::exists(At("moved.txt")));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(At("Dir")));
    EXPECT_FALSE(std::filesystem::exists(At("MOVED.TXT")));
}

// The other thread sets and reads its own value, and join makes seen ready to read here. This
// thread's earlier code must survive that.
TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seen = 0;
    std::thread other([&] {
        SetLastError(ERROR_DISK_FULL);
        seen = GetLastError();
    });
    other.join();
    EXPECT_EQ(seen, ERROR_DISK_FULL);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// ENOENT does not tell which part of a path is missing, so the path settles it: dir exists, so
// dir/x is a missing file, while none/x is a missing path. EEXIST maps to ERROR_FILE_EXISTS here,
// although creating a directory or moving onto a taken name must report ERROR_ALREADY_EXISTS, so
// this mapping alone does not settle those calls.
TEST_F(PlatformDirTest, ErrnoValuesBecomeWin32Codes) {
    MakeDir("dir");
    struct Case {
        int error;
        const char* path;  // decides between "file" and "path" not found
        DWORD code;
    } cases[] = {
        {ENOENT, "dir/x", ERROR_FILE_NOT_FOUND},  {ENOENT, "none/x", ERROR_PATH_NOT_FOUND},
        {ENOTDIR, "", ERROR_PATH_NOT_FOUND},      {EMFILE, "", ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, "", ERROR_TOO_MANY_OPEN_FILES},  {EACCES, "", ERROR_ACCESS_DENIED},
        {EPERM, "", ERROR_ACCESS_DENIED},         {EROFS, "", ERROR_ACCESS_DENIED},
        {EBADF, "", ERROR_INVALID_HANDLE},        {ENOSPC, "", ERROR_DISK_FULL},
        {EDQUOT, "", ERROR_HANDLE_DISK_FULL},     {EFBIG, "", ERROR_HANDLE_DISK_FULL},
        {EEXIST, "", ERROR_FILE_EXISTS},          {ENOTEMPTY, "", ERROR_DIR_NOT_EMPTY},
        {ENOMEM, "", ERROR_NOT_ENOUGH_MEMORY},    {EIO, "", ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Rows without a path pass an empty string, as their code depends on the errno value
        // alone.
        EXPECT_EQ(detail::ErrorFromErrno(c.error, *c.path ? At(c.path) : std::string()), c.code);
    }
}
