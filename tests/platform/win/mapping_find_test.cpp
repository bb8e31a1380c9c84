/*
 * Writes small files into the fixture's directory, then reads them through file mappings and
 * wildcard searches, checking error codes as well as results. OpenRead and Pattern supply the
 * mapping tests, whose outcome depends on the order in which handles and views are let go: those
 * still open decide what later calls may do to the file. The search tests compare the names found
 * together with their order and spelling.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_fixture.h"

using namespace win;

namespace {

// Shares reading only, so while the open lasts another open for writing is refused; the first test
// relies on that.
HANDLE OpenRead(const std::string& name) {
    return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Letters advance by 7 modulo 26 and shift by one more after each 251 bytes, so a view at a wrong
// offset shows. Byte 4096 gives (28672 + 16) % 26 = 10, 'k'; byte 5003 gives (35021 + 19) % 26 =
// 18, 's'.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
}

}  // namespace

TEST_F(PlatformDirTest, MappedViewsShowTheFileAndOutliveTheirHandles) {
    const std::string content = Pattern(20000);
    Put("vol.dat", content);
    HANDLE file = OpenRead("VOL.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const char* whole = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(whole, nullptr);
    // 5003 is no multiple of 4096, so a view rounded down to 4096 would begin with 'k' instead of
    // 's'.
    const char* part = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 5003, 100));
    ASSERT_NE(part, nullptr);
    // Both handles go before the bytes are compared, so from here only the views keep the content
    // reachable.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(std::memcmp(whole, content.data(), content.size()), 0);
    EXPECT_EQ(std::memcmp(part, content.data() + 5003, 100), 0);

    // The views keep the file open with its share mode, as the original does.
    HANDLE writer = CreateFileA("vol.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(UnmapViewOfFile(part));
    EXPECT_FALSE(UnmapViewOfFile(part));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    // Share mode 0 tolerates no other open of the file, so success shows that unmapping the last
    // view gave up its hold.
    writer = CreateFileA("vol.dat", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST_F(PlatformDirTest, MappingRefusals) {
    Put("empty.dat", "");
    Put("small.dat", "0123456789");
    HANDLE empty = OpenRead("empty.dat");
    SetLastError(0);
    // Size 0 asks for the whole file, and an empty file leaves nothing to map.
    EXPECT_EQ(CreateFileMappingA(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    CloseHandle(empty);

    // Stays open to the end of the test, because the truncation checks below need it. It shares
    // reading and writing so that the next handle can be opened beside it.
    HANDLE writeOnly = CreateFileA("small.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(CreateFileMappingA(writeOnly, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    HANDLE file = CreateFileA("small.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, 0x04 /* read-write */, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 11, nullptr), nullptr);  // beyond the file
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 8, nullptr);
    ASSERT_NE(mapping, nullptr);
    // 4 + 5 = 9 is one byte too many. In the next call offset 8 is already the end, so length 0,
    // meaning the rest, would be an empty view.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4, 5), nullptr);  // past the mapping's 8 bytes
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 8, 0), nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, 0x02 /* write */, 0, 0, 0), nullptr);
    EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file is not a mapping
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A mapped file cannot be cut short under its views.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 4, 0);
    ASSERT_NE(view, nullptr);
    // Length 0 runs to the end of the mapping, not of the file: 8 - 4 = 4 bytes, without the "89"
    // that follows.
    EXPECT_EQ(std::string(static_cast<const char*>(view), 4), "4567");
    // The pointer stays at 2 through the refused cut, so the later SetEndOfFile cuts there without
    // another seek.
    SetFilePointer(writeOnly, 2, nullptr, FILE_BEGIN);
    EXPECT_FALSE(SetEndOfFile(writeOnly));
    EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
    // CREATE_ALWAYS would empty the existing file, which the view forbids just as it forbids
    // SetEndOfFile.
    EXPECT_EQ(CreateFileA("small.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    // With view and mapping gone the same call succeeds, though the reading handle is still open:
    // a plain open does not block the cut.
    EXPECT_TRUE(SetEndOfFile(writeOnly));
    EXPECT_EQ(GetFileSize(file, nullptr), 2u);
    CloseHandle(writeOnly);
    CloseHandle(file);
}

TEST_F(PlatformDirTest, FindFilesWithWildcards) {
    Put("Dir/a.txt", "1");
    Put("Dir/B.TXT", "22");
    Put("Dir/c.dat", "333");
    Put("Dir/noext", "4444");
    Put("Dir/two.dots.txt", "5");
    MakeDir("Dir/Sub");
    MakeDir("Empty");

    // FindFirstFileA already delivers the first match, hence the do loop. A failed search gives an
    // empty list, and the error check after the loop tells a proper end from a failure midway.
    auto list = [](const char* pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(pattern, &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(data.cFileName);
        while (FindNextFileA(h, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    using V = std::vector<std::string>;
    // The order is part of the check: the dot entries lead, then names sort without regard to
    // case. Plain byte order would put "B.TXT" before "a.txt".
    const V all = {".", "..", "a.txt", "B.TXT", "c.dat", "noext", "Sub", "two.dots.txt"};
    struct Case {
        const char* pattern;
        V names;
    } cases[] = {
        {"dir\\*", all},
        {"DIR\\*.*", all},  // also names without a dot
        {"dir\\*.TXT", {"a.txt", "B.TXT", "two.dots.txt"}},
        {"dir\\?.*", {".", "..", "a.txt", "B.TXT", "c.dat"}},
        {"dir\\?.???", {"a.txt", "B.TXT", "c.dat"}},
        {"dir\\*t", {"a.txt", "B.TXT", "c.dat", "noext", "two.dots.txt"}},
        {"dir\\NOEXT", {"noext"}},
        {"dir\\noext.*", {"noext"}},
        {"dir\\*o*.*", {"noext", "two.dots.txt"}},
        {"G:\\dir\\sub\\..\\b*", {"B.TXT"}},
        {"empty\\*", {".", ".."}},
    };
    layer::MapDrive('G', root_.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(list(c.pattern), c.names);
    }

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("dir\\c.dat", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);
    h = FindFirstFileA("dir\\SUB", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Sub");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // The error depends on which part fails: a last part that matches nothing in an existing
    // directory is a missing file, while a directory that is absent, or is really a file, is a
    // missing path.
    struct Failure {
        const char* pattern;
        DWORD error;
    } failures[] = {
        {"dir\\x*", ERROR_FILE_NOT_FOUND},
        {"empty\\*.txt", ERROR_FILE_NOT_FOUND},
        {"dir\\", ERROR_FILE_NOT_FOUND},
        {"missing\\*", ERROR_PATH_NOT_FOUND},
        {"dir\\a.txt\\*", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.pattern);
        SetLastError(0);
        EXPECT_EQ(FindFirstFileA(f.pattern, &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), f.error);
    }
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(PlatformDirTest, FindSearchesTheCurrentDirectoryWithoutAPath) {
    Put("Prog.exe", "x");
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("PROG.EXE", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Prog.exe");  // the name as found on disk
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
}
