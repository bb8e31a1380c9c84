// The registry store: keys and values, access rights, enumeration, deletion,
// persistence in its file and recovery from a damaged file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/registry.h"
#include "platform/win/userdirs.h"
#include "platform/platform_fixture.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

// Drives the registry calls through a small fixture and checks both their status codes and the
// state they leave behind. Create and Open record the handles they obtain in open_, and TearDown
// closes them, so test bodies can drop handles freely. SetString and QueryString treat text as raw
// bytes with its NUL, which is why expected strings carry explicit lengths. The later tests go
// past the calls to the file under dir_, calling layer::ReloadRegistry to make the store read it
// again. Tests reuse key names such as Game, so they rely on starting without keys left by another
// test.
class RegistryTest : public ConfigDirTest {
protected:
    // Registry handles are closed before the base fixture tears down, while the environment it set
    // up still stands. The result of RegCloseKey is ignored here, so a handle that a test closes
    // itself should not be recorded in open_.
    void TearDown() override {
        for (HKEY key : open_) RegCloseKey(key);
        ConfigDirTest::TearDown();
    }

    // Uses EXPECT rather than ASSERT because it returns a value; on failure the path is printed,
    // nothing is recorded and the caller gets null if the call left the handle unset.
    HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                  disposition),
                  static_cast<LONG>(ERROR_SUCCESS))
            << path;
        if (key) open_.push_back(key);
        return key;
    }
    // Hands the status back unchecked, so the same helper serves expected failures; the handle is
    // recorded only on success.
    LONG Open(HKEY root, const char* path, REGSAM access, HKEY* key) {
        const LONG status = RegOpenKeyExA(root, path, 0, access, key);
        if (status == static_cast<LONG>(ERROR_SUCCESS)) open_.push_back(*key);
        return status;
    }
    static LONG SetString(HKEY key, const char* name, const std::string& text) {
        // The extra byte stores the terminating NUL as part of the data: "1" is written as 2
        // bytes.
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    // A failure comes back as the status in angle brackets, for instance "<2>" for a missing
    // value, so a mismatch shows the error code in the test output. Data longer than 256 bytes
    // would also end up on that path.
    static std::string QueryString(HKEY key, const char* name) {
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (status != static_cast<LONG>(ERROR_SUCCESS)) return "<" + std::to_string(status) + ">";
        EXPECT_EQ(type, REG_SZ);
        // Built from the reported size, not up to the first NUL, so a stored terminator stays in
        // the result and a wrong size shows up in the comparison.
        return std::string(buffer, size);
    }

    // Handles owed a close at teardown, in the order they were obtained; the same key may appear
    // several times through different handles.
    std::vector<HKEY> open_;
};

// The casts give the codes the signed type the registry calls return, so the EXPECT_EQ comparisons
// do not mix signedness.
constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);
constexpr LONG kNotFound = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
constexpr LONG kDenied = static_cast<LONG>(ERROR_ACCESS_DENIED);
constexpr LONG kMoreData = static_cast<LONG>(ERROR_MORE_DATA);
constexpr LONG kNoMore = static_cast<LONG>(ERROR_NO_MORE_ITEMS);

TEST_F(RegistryTest, CreateSetAndQuery) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Quorvel\\Kovra3D", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same path in other letter case must find the key just made instead of creating a second
    // one.
    Create(HKEY_CURRENT_USER, "SOFTWARE\\quorvel\\kovra3d", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // Holds a zero and a 0xFF byte, so code that treats the data as text would cut or change it.
    const BYTE binary[] = {0, 1, 2, 0xFF};
    const DWORD number = 0x12345678;
    EXPECT_EQ(SetString(key, "InstallPath", "C:\\Games\\Kovra3D"), kOk);
    EXPECT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), kOk);
    EXPECT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, binary, sizeof binary), kOk);
    // A null name addresses the key's default value.
    EXPECT_EQ(SetString(key, nullptr, "default"), kOk);

    // Values by any letter case, through another handle, and through a
    // sign-extended root handle value.
    HKEY other = nullptr;
    // With 64-bit pointers the casts turn 0x80000001 into 0xFFFFFFFF80000001, which must still be
    // taken as HKEY_CURRENT_USER.
    ASSERT_EQ(Open(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(
                       static_cast<std::int32_t>(0x80000001u)))),
                   "software\\QUORVEL\\KOVRA3D", KEY_READ, &other),
              kOk);
    // 17 bytes: the 16 characters of the path and its NUL.
    EXPECT_EQ(QueryString(other, "installpath"), std::string("C:\\Games\\Kovra3D\0", 17));
    EXPECT_EQ(QueryString(other, ""), std::string("default\0", 8));

    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(other, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), kOk);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, number);
    EXPECT_EQ(size, 4u);

    // Size only, a buffer too small, no size, a missing value.
    size = 0;
    // A null buffer with a size pointer asks for the length alone; it succeeds although the size
    // passed in is 0.
    EXPECT_EQ(RegQueryValueExA(other, "Blob", nullptr, &type, nullptr, &size), kOk);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_BINARY);
    BYTE small[3] = {9, 9, 9};
    size = sizeof small;
    // The value has 4 bytes and the buffer 3, so the call reports the size needed rather than the
    // size offered; a caller can allocate that much and ask again.
    EXPECT_EQ(RegQueryValueExA(other, "Blob", nullptr, nullptr, small, &size), kMoreData);
    EXPECT_EQ(size, 4u);
    BYTE data[8] = {};
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(other, "Blob", nullptr, nullptr, data, &size), kOk);
    EXPECT_EQ(std::memcmp(data, binary, 4), 0);
    // A buffer without a size is refused, since the call could not know how much it may write.
    EXPECT_EQ(RegQueryValueExA(other, "Blob", nullptr, nullptr, data, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    // Passing neither buffer nor size is a plain existence check, so the answer here is about the
    // missing name and not about the parameters.
    EXPECT_EQ(RegQueryValueExA(other, "Nothing", nullptr, nullptr, nullptr, nullptr), kNotFound);

    // Setting again replaces the value (type too).
    EXPECT_EQ(RegSetValueExA(key, "count", 0, REG_BINARY, binary, 2), kOk);
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(other, "Count", nullptr, &type, data, &size), kOk);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 2u);
}

TEST_F(RegistryTest, OpenFailures) {
    // Starts as a non-null value so that the null check after the failed open proves the call
    // cleared the output.
    HKEY key = reinterpret_cast<HKEY>(std::uintptr_t{1});
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &key), kNotFound);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(std::uintptr_t{0x1234}), "x", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(std::uintptr_t{0x1234})), static_cast<LONG>(ERROR_INVALID_HANDLE));
    // Closing a predefined root succeeds, unlike closing a made-up handle value.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), kOk);

    // An empty sub-key opens the key itself; a closed handle no longer works.
    Create(HKEY_CURRENT_USER, "A\\B");
    HKEY a = nullptr;
    // Opened without the Open helper because the test closes this handle itself; recording it
    // would make TearDown close it a second time.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &a), kOk);
    HKEY same = nullptr;
    EXPECT_EQ(Open(a, "", KEY_READ, &same), kOk);
    HKEY b = nullptr;
    // Finding B relative to this handle proves that it really refers to A.
    EXPECT_EQ(Open(same, "b", KEY_READ, &b), kOk);
    EXPECT_EQ(RegCloseKey(a), kOk);
    EXPECT_EQ(RegOpenKeyExA(a, "B", 0, KEY_READ, &b), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, AccessRightsOfTheHandle) {
    Create(HKEY_CURRENT_USER, "Game\\Sub");
    // This handle has full access and stays open, so it can prepare the key and later inspect what
    // the restricted handles did.
    HKEY setup = Create(HKEY_CURRENT_USER, "Game");
    ASSERT_EQ(SetString(setup, "v", "1"), kOk);

    struct Case {
        const char* name;
        REGSAM access;
        LONG expected;
        // A plain function pointer is enough because none of the lambdas captures anything; each
        // gets the restricted handle as its argument.
        LONG (*op)(HKEY);
    };
    const Case cases[] = {
        {"set through read", KEY_READ, kDenied, [](HKEY k) { return SetString(k, "v", "2"); }},
        {"delete value through read", KEY_READ, kDenied, [](HKEY k) { return RegDeleteValueA(k, "v"); }},
        {"create new key through read", KEY_READ, kDenied,
         [](HKEY k) {
             HKEY out = nullptr;
             return RegCreateKeyExA(k, "New", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr);
         }},
        {"delete key through read", KEY_READ, kDenied, [](HKEY k) { return RegDeleteKeyA(k, "Sub"); }},
        {"query through read", KEY_READ, kOk,
         [](HKEY k) { return RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, nullptr); }},
        {"open existing key through read", KEY_READ, kOk,
         [](HKEY k) {
             HKEY out = nullptr;
             // The create call only needs the right to create when the key is absent; Sub exists,
             // so a read handle is enough to open it this way.
             const LONG status = RegCreateKeyExA(k, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr);
             // The lambda bypasses the fixture's bookkeeping and so closes its own handle.
             RegCloseKey(out);
             return status;
         }},
        {"query through write", KEY_WRITE, kDenied,
         [](HKEY k) { return RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, nullptr); }},
        {"enumerate keys through query-value only", KEY_QUERY_VALUE, kDenied,
         [](HKEY k) {
             // KEY_QUERY_VALUE covers reading values but not listing sub-keys; KEY_READ would
             // include both rights.
             char name[32];
             DWORD size = sizeof name;
             return RegEnumKeyExA(k, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"set through write", KEY_WRITE, kOk, [](HKEY k) { return SetString(k, "w", "3"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key = nullptr;
        // Every case gets a fresh handle with just its own rights, opened on the same key.
        ASSERT_EQ(Open(HKEY_CURRENT_USER, "Game", c.access, &key), kOk);
        EXPECT_EQ(c.op(key), c.expected);
    }
    // Nothing the refused calls tried has happened.
    EXPECT_EQ(QueryString(setup, "v"), std::string("1\0", 2));
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExA(setup, "New", 0, KEY_READ, &probe), kNotFound);
    EXPECT_EQ(Open(setup, "Sub", KEY_READ, &probe), kOk);
}

TEST_F(RegistryTest, Enumeration) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Enum");
    // Created out of order on purpose: the expected list below is sorted by name, so creation
    // order would fail.
    for (const char* name : {"gamma", "Alpha", "beta"}) Create(key, name);
    std::vector<std::string> keys;
    for (DWORD i = 0;; ++i) {
        char name[32];
        // Reset on every pass, because the call overwrites the capacity with the length of the
        // name it returned.
        DWORD size = sizeof name;
        FILETIME time{1, 1};
        const LONG status = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, &time);
        if (status == kNoMore) break;
        // Any other status ends the test here; otherwise the loop, which stops only at kNoMore,
        // might never finish.
        ASSERT_EQ(status, kOk);
        // The returned length leaves out the NUL, although the capacity passed in has to include
        // room for it.
        EXPECT_EQ(size, std::strlen(name));
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    char name[5];
    DWORD nameSize = 5;  // "Alpha" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), kMoreData);

    // Values come in the order they were made.
    const DWORD one = 1;
    ASSERT_EQ(SetString(key, "Zeta", "last letter"), kOk);
    ASSERT_EQ(RegSetValueExA(key, "alpha", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), kOk);
    ASSERT_EQ(SetString(key, "Mid", ""), kOk);
    struct Expected {
        const char* name;
        DWORD type;
        DWORD size;
    };
    // Sizes are those of the stored data: "last letter" has 11 characters and a NUL, giving 12.
    // The order also shows that values, unlike sub-keys, are not sorted by name.
    const Expected expected[] = {{"Zeta", REG_SZ, 12}, {"alpha", REG_DWORD, 4}, {"Mid", REG_SZ, 1}};
    DWORD i = 0;
    for (const Expected& e : expected) {
        char valueName[32];
        DWORD valueNameSize = sizeof valueName;
        DWORD type = 0;
        BYTE data[32];
        DWORD dataSize = sizeof data;
        ASSERT_EQ(RegEnumValueA(key, i++, valueName, &valueNameSize, nullptr, &type, data, &dataSize), kOk);
        EXPECT_STREQ(valueName, e.name);
        EXPECT_EQ(valueNameSize, std::strlen(e.name));
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(dataSize, e.size);
    }
    char valueName[32];
    DWORD valueNameSize = sizeof valueName;
    // Three values occupy indexes 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(RegEnumValueA(key, 3, valueName, &valueNameSize, nullptr, nullptr, nullptr, nullptr), kNoMore);
    BYTE data[4];
    DWORD dataSize = sizeof data;
    // The name fits but the 12 bytes of data do not fit in 4; the needed data size is still
    // reported.
    EXPECT_EQ(RegEnumValueA(key, 0, valueName, &valueNameSize, nullptr, nullptr, data, &dataSize), kMoreData);
    EXPECT_EQ(dataSize, 12u);
    valueNameSize = 4;  // "Zeta" needs 5
    EXPECT_EQ(RegEnumValueA(key, 0, valueName, &valueNameSize, nullptr, nullptr, nullptr, nullptr), kMoreData);
}

TEST_F(RegistryTest, Deletion) {
    HKEY game = Create(HKEY_CURRENT_USER, "Game");
    // Creates Outer and Leaf in one call, giving Outer the child that blocks its deletion below.
    HKEY leaf = Create(game, "Outer\\Leaf");
    ASSERT_EQ(SetString(leaf, "v", "x"), kOk);

    EXPECT_EQ(RegDeleteKeyA(game, "Outer"), kDenied);  // still has a sub-key
    EXPECT_EQ(RegDeleteKeyA(game, "Missing"), kNotFound);
    EXPECT_EQ(RegDeleteKeyA(game, "outer\\LEAF"), kOk);
    // A handle to a deleted key reports it.
    EXPECT_EQ(RegQueryValueExA(leaf, "v", nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_KEY_DELETED));
    HKEY probe = nullptr;
    // Looked up by path, the deleted key is simply absent; only a handle that was open at the time
    // gets ERROR_KEY_DELETED.
    EXPECT_EQ(RegOpenKeyExA(game, "Outer\\Leaf", 0, KEY_READ, &probe), kNotFound);
    // The same call was refused while Leaf existed, so deletion has to go from the leaves upwards.
    EXPECT_EQ(RegDeleteKeyA(game, "Outer"), kOk);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), kDenied);  // a root stays

    ASSERT_EQ(SetString(game, "a", "1"), kOk);
    EXPECT_EQ(RegDeleteValueA(game, "A"), kOk);
    // The first delete matched "A" to "a", so nothing is left for the second one to remove.
    EXPECT_EQ(RegDeleteValueA(game, "a"), kNotFound);
    EXPECT_EQ(RegQueryValueExA(game, "a", nullptr, nullptr, nullptr, nullptr), kNotFound);
}

TEST_F(RegistryTest, SurvivesAReloadFromItsFile) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Quorvel\\Kovra 3D");
    // A key with no values must be written too, or it would vanish on reload.
    Create(HKEY_LOCAL_MACHINE, "Empty\\Key");
    // Packs a blank, percent sign, quote, backslash, newline, control byte and non-ASCII byte into
    // one name: characters that would break a line-based file with quoted names and percent
    // escapes if written as they are. The length 12 counts every byte.
    const std::string oddName = std::string("sp ace%\"\\\n\x01\xE9", 12);
    // The middle bytes are a percent sign, a quote and a newline, with zeros at both ends to catch
    // any handling as text.
    const BYTE binary[] = {0, 0x25, 0x22, 0x0A, 0xFF, 0};
    ASSERT_EQ(SetString(key, "InstallPath", "C:\\Games"), kOk);
    ASSERT_EQ(SetString(key, nullptr, "default"), kOk);
    ASSERT_EQ(RegSetValueExA(key, oddName.c_str(), 0, REG_BINARY, binary, sizeof binary), kOk);
    // Zero-length data with a null pointer is a valid value and must stay distinct from a missing
    // one.
    ASSERT_EQ(RegSetValueExA(key, "Nothing", 0, REG_NONE, nullptr, 0), kOk);

    const std::string file = layer::RegistryFile();
    EXPECT_EQ(file, dir_ + "/config/registry.dat");
    // No explicit save came before this, so the file must have been written by the calls that
    // changed the registry.
    EXPECT_TRUE(fs::exists(file));
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    layer::ReloadRegistry();
    // The open handle names the same key after the reload.
    EXPECT_EQ(QueryString(key, "installpath"), std::string("C:\\Games\0", 9));
    HKEY again = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "software\\quorvel\\KOVRA 3D", KEY_READ, &again), kOk);
    EXPECT_EQ(QueryString(again, nullptr), std::string("default\0", 8));
    BYTE data[16];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(again, oddName.c_str(), nullptr, &type, data, &size), kOk);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, sizeof binary);
    EXPECT_EQ(std::memcmp(data, binary, size), 0);
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(again, "Nothing", nullptr, &type, data, &size), kOk);
    EXPECT_EQ(type, REG_NONE);
    EXPECT_EQ(size, 0u);
    HKEY empty = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "EMPTY\\key", KEY_READ, &empty), kOk);

    // The saved store reads back to the same text.
    const std::string saved = ReadAll(file);
    layer::ReloadRegistry();
    // Writes the value it already has, so the contents do not change and the file must match the
    // earlier text byte for byte; a changed order or escaping after loading would show here.
    ASSERT_EQ(SetString(key, "InstallPath", "C:\\Games"), kOk);
    EXPECT_EQ(ReadAll(file), saved);
}

TEST_F(RegistryTest, DamagedFileStartsEmptyAndKeepsABackup) {
    const std::string header = "KOVRA3D REGISTRY 1\n";
    // A small sample of the format: a K line names a key, and the V lines after it give a quoted
    // name, a decimal type and hex data after the equals sign. Here type 1 is REG_SZ and 4100 is
    // "A" with its NUL.
    const std::string good = header + "K HKEY_CURRENT_USER\\Game\nV \"v\" 1 =4100\n";
    const std::string damaged[] = {
        std::string(),
        "garbage\n",
        std::string("\0\xFF\x01\x02", 4),
        "KOVRA3D REGISTRY 2\nK HKEY_CURRENT_USER\\Game\n",
        header + "V \"v\" 1 =41\n",                            // value before any key
        header + "K HKEY_NOWHERE\\Game\n",                     // unknown root
        header + "K HKEY_CURRENT_USER\\Ga%4\n",                // cut escape
        header + "K HKEY_CURRENT_USER\\\\Game\n",              // empty component
        header + "K HKEY_CURRENT_USER\\Game\nV \"v\" 1 =4\n",   // odd hex
        header + "K HKEY_CURRENT_USER\\Game\nV \"v\" 1 =4G\n",  // bad hex digit
        header + "K HKEY_CURRENT_USER\\Game\nV \"v\" x =41\n",  // bad type
        header + "K HKEY_CURRENT_USER\\Game\nV \"v\" 99999999999 =41\n",
        header + "K HKEY_CURRENT_USER\\Game\nV v 1 =41\n",      // unquoted name
        header + "K HKEY_CURRENT_USER\\Game\nV \"v\" 1\n",      // missing data
        header + "K HKEY_CURRENT_USER\\Game\nX\n",
    };
    const std::string file = dir_ + "/config/registry.dat";
    // This test writes the file before making any registry call, so it has to provide the
    // directory itself.
    fs::create_directories(dir_ + "/config");
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        // Loading a good file first puts Game in memory, so its absence after the damaged load
        // proves the old contents were dropped. It also shows that the previous round's damage
        // does not linger.
        WriteAll(file, good);
        layer::ReloadRegistry();
        HKEY key = nullptr;
        ASSERT_EQ(Open(HKEY_CURRENT_USER, "Game", KEY_READ, &key), kOk);  // the good file loads

        WriteAll(file, text);
        layer::ReloadRegistry();
        // Several samples hold a correct Game line before the broken one, so this also checks that
        // a file is rejected as a whole and not kept up to the error.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Game", 0, KEY_READ, &key), kNotFound);
        // The backup must hold the damaged bytes unchanged, and each round must replace the one
        // from the round before.
        EXPECT_EQ(ReadAll(file + ".bad"), text);
        // The registry works on and writes a sound file again.
        HKEY created = Create(HKEY_CURRENT_USER, "Fresh");
        ASSERT_EQ(SetString(created, "v", "1"), kOk);
        // Reading the new file back proves it is well formed; the value is then fetched through
        // the handle opened before the reload.
        layer::ReloadRegistry();
        EXPECT_EQ(QueryString(created, "v"), std::string("1\0", 2));
    }
}

TEST_F(RegistryTest, AChangeThatCannotBeSavedIsUndone) {
    HKEY key = Create(HKEY_CURRENT_USER, "Game");
    ASSERT_EQ(SetString(key, "v", "old"), kOk);
    // The configuration directory becomes a plain file: nothing can be saved.
    WriteAll(dir_ + "/blocker", "x");
    // The parent of this path is a plain file, so the directory cannot be created and every save
    // fails.
    layer::SetConfigDirectory(dir_ + "/blocker/config");
    HKEY fresh = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &fresh, nullptr),
              static_cast<LONG>(ERROR_CANTWRITE));
    EXPECT_EQ(fresh, nullptr);
    // The failed creation must not survive in memory either, or the store would differ from what
    // is on disk.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Other", 0, KEY_READ, &fresh), kNotFound);

    // Back at the original directory, the value saved before the failure must still be readable
    // through the old handle.
    layer::SetConfigDirectory(dir_ + "/config");
    EXPECT_EQ(QueryString(key, "v"), std::string("old\0", 4));
}

}  // namespace
