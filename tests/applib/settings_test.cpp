/*
 * Checks how a program finds its INI file, reads and writes values there, keeps a configuration in
 * the registry or an INI file, and splits its command line. Each test runs on a fixture that
 * builds a scratch folder with a program file and points the Windows layer at it. The settings
 * code keeps process-wide state, namely the INI path, gConfig and the argument list, so the
 * fixture clears it after each test. Writes go through the library, and several are then read back
 * through the Windows calls or from the disk to prove where they landed. INI edits stay in memory
 * until the layer writes them, so a test flushes them before it looks at the file itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/gsfile.h"
#include "base/memory.h"
#include "base/paths.h"
#include "applib/settings.h"
#include "gsv/gsv_writer.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/userdirs.h"
#include "support/tempdir.h"

namespace {

// Makes a null pointer comparable, so that an unexpected null fails an expectation with readable
// text instead of crashing the run.
std::string Str(const char* s) { return s ? s : "(null)"; }

// The names of a list (NUL-terminated names ended by an empty one); the
// block is freed.
std::vector<std::string> TakeList(char* list) {
    // A null list comes back as the one name "(null)", so a caller can tell "no list at all" from
    // a list without names, which gives an empty vector. The walk steps over each name and its NUL
    // and stops at the empty name: "Top\0Alone\0\0" gives two names.
    std::vector<std::string> names;
    if (!list) return {"(null)"};
    for (const char* p = list; *p; p += std::strlen(p) + 1) names.emplace_back(p);
    MemFree(list);
    return names;
}

// A registry value as stored: its type and bytes; "(none)" when it cannot be
// read.
std::string RegValue(win::HKEY root, const char* key, const char* value, win::DWORD* type = nullptr) {
    win::HKEY handle = nullptr;
    if (win::RegOpenKeyExA(root, key, 0, win::KEY_READ, &handle) != win::ERROR_SUCCESS) return "(none)";
    char data[256];
    win::DWORD size = sizeof data;
    // On success size holds the stored byte count, including any NUL that was stored. "OpenGL"
    // written as text therefore comes back as 7 bytes, and callers compare against strings built
    // with an explicit length. A value above 256 bytes fails the query and reads as "(none)".
    const win::LONG status =
        win::RegQueryValueExA(handle, value, nullptr, type, reinterpret_cast<win::BYTE*>(data), &size);
    win::RegCloseKey(handle);
    return status == win::ERROR_SUCCESS ? std::string(data, size) : "(none)";
}

// A program in bin/Game.exe, the user's configuration (Windows directory,
// registry) in a folder of its own.
class Settings : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        // The folder has to exist before the layer is told to use it, since the profile and
        // registry writes of the tests go there instead of to the real user's settings.
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        SetProgram("bin/Game.exe");
    }
    void TearDown() override {
        // These are process-wide, so anything left set would carry over into the next test. The
        // scratch folder goes away with the fixture, and names pointing into it must not outlive
        // it.
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
        SplitCommandLine(nullptr);
        gConfig.root = 0;
        gConfig.path[0] = '\0';
        gConfig.end = 0;
    }

    // Creates the file as well as naming it to the layer, because the code under test may look for
    // the program on disk. The INI path depends on the program's name and folder, so it is reset
    // to be worked out afresh on the next request.
    void SetProgram(const std::string& relative) {
        dir.MakeFile(relative, "program");
        win::layer::SetModuleFileName(dir.Host(relative));
        ResetIniPath();
    }

    // The program's file name as the layer reports it.
    static std::string ModuleName() {
        char module[1024] = {};
        win::GetModuleFileNameA(nullptr, module, sizeof module);
        return module;
    }

    // The tests take Host() paths for the file system and the layer's setup, and Program() paths
    // for names handed to the code under test.
    TempDir dir{true};
};

// ---- the INI path ------------------------------------------------------------

TEST_F(Settings, IniPathTable) {
    enum Where { kBeside, kCurrent, kInstalled };
    // The flags say which candidates exist for a row, and the rows with two flags fix the
    // precedence: the current directory wins over the program's folder, and a file in the
    // program's folder wins over the install path.
    const struct {
        const char* what;
        const char* program;  // below the scratch directory
        const char* name;     // the program name
        bool beside, current, volume, publisher;
        Where expected;
    } cases[] = {
        {"nothing there: beside the program", "bin/Game.exe", "Game", false, false, false, false, kBeside},
        {"beside the program", "bin/Game.exe", "Game", true, false, false, false, kBeside},
        {"the current directory first", "bin/Game.exe", "Game", true, true, false, false, kCurrent},
        {"the publisher's install path", "bin/Game.exe", "Game", false, false, false, true, kInstalled},
        {"an existing file beats the install path", "bin/Game.exe", "Game", true, false, false, true, kBeside},
        {"a member of a volume names the current directory", "bin/Game.exe", "Game", false, false, true, false,
         kCurrent},
        {"a program without extension in a dotted folder", "bin.d/game", "game", false, false, false, false,
         kBeside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetProgram(c.program);
        const std::string ini = std::string(c.name) + ".INI";
        const std::string module = ModuleName();
        // The program's own path with ".INI" for its extension.
        const std::size_t slash = module.find_last_of("\\/");
        // The search starts at the last separator, so the dot in "bin.d/game" is not taken for an
        // extension and the expected path is "game.INI" in that folder. For "bin/Game.exe" the
        // part from the dot on is replaced, giving "Game.INI".
        const std::size_t dot = module.find('.', slash);
        const std::string beside = (dot == std::string::npos ? module : module.substr(0, dot)) + ".INI";
        const std::string programDir = std::string(c.program).substr(0, std::string(c.program).find('/'));

        if (c.beside) dir.MakeFile(programDir + "/" + ini, "[x]\r\n");
        if (c.current) dir.MakeFile(ini, "[x]\r\n");
        // The INI file exists only as a member of the volume here, not on disk. The number 5 is
        // the id by which the volume is removed at the end of the row.
        if (c.volume) {
            std::string error;
            ASSERT_TRUE(gsv::WriteVolume(dir.Host("Data.gsv"), {{ini, {'[', 'x', ']'}}}, &error)) << error;
            ASSERT_TRUE(GSVolume::Add("Data.gsv", 5));
        }
        // Worked out for every row, but the folder and the InstallPath entry are made only when
        // the row asks for them.
        const std::string install = dir.Program("inst");
        if (c.publisher) {
            dir.MakeDir("inst");
            ASSERT_TRUE(win::WritePrivateProfileStringA(c.name, "InstallPath", install.c_str(), "PALMEK.INI"));
        }

        std::string expected;
        switch (c.expected) {
            case kBeside: expected = beside; break;
            // Also the answer for the volume row, although no such file is on disk: a member found
            // by its bare name yields the full path in the current directory.
            case kCurrent: expected = Str(MakeFullPath(nullptr, ini.c_str())); break;
            case kInstalled: expected = install + "\\" + ini; break;
        }
        EXPECT_EQ(Str(GetIniPath()), expected);

        // The program's section is named after the program.
        EXPECT_TRUE(PutIniInt(nullptr, "Runs", 3, nullptr));
        // Read with the Windows call and the explicit path, so both the section name and the file
        // are checked without relying on the library's own reader.
        EXPECT_EQ(win::GetPrivateProfileIntA(c.name, "Runs", 0, expected.c_str()), 3u);

        // The settings kept are written and forgotten (the flush call a
        // program makes before it changes the files itself), then removed.
        win::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
        // Most of these files do not exist in a given row. The error code takes up that failure,
        // where the other overload would throw. A file left behind would change which candidate
        // the next row finds.
        std::error_code ec;
        std::filesystem::remove(dir.Host(programDir + "/" + ini), ec);
        std::filesystem::remove(dir.Host(ini), ec);
        std::filesystem::remove(dir.Host("inst/" + ini), ec);
        std::filesystem::remove(win::layer::WindowsDirectory() + "/PALMEK.INI", ec);
        GSVolume::RemoveById(5);
    }
}

// ---- INI values --------------------------------------------------------------

TEST_F(Settings, IniValues) {
    ASSERT_TRUE(PutIniString("Prefs", "Name", "Kovra", nullptr));
    ASSERT_TRUE(PutIniString("Prefs", "Empty", "", nullptr));
    ASSERT_TRUE(PutIniString("Prefs", "Marker", "TIRSNF", nullptr));
    ASSERT_TRUE(PutIniString("Prefs", "Number", "  -42x", nullptr));
    ASSERT_TRUE(PutIniInt("Prefs", "Count", 12, nullptr));

    // A name that is present with no text gives "", while a missing name gives the default, and a
    // null default counts as "".
    const struct {
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    } reads[] = {
        {"Prefs", "Name", "d", "Kovra"},
        {"PREFS", "name", "d", "Kovra"},  // no letter case
        {"Prefs", "Missing", "d", "d"},
        {"Prefs", "Missing", nullptr, ""},
        {"Prefs", "Empty", "d", ""},      // present but empty is not missing
        {"Prefs", "Marker", "d", "d"},    // the reader's own sentinel reads as missing
        {"Prefs", "Count", "d", "12"},
        {"Nowhere", "Name", "d", "d"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        EXPECT_EQ(Str(GetIniString(r.section, r.key, r.defaultValue, nullptr)), r.expected);
    }

    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // -42x" gives -42.
    EXPECT_EQ(GetIniInt("Prefs", "Number", 7, nullptr), -42);
    EXPECT_EQ(GetIniInt("Prefs", "Count", 7, nullptr), 12);
    EXPECT_EQ(GetIniInt("Prefs", "Missing", 7, nullptr), 7);
    EXPECT_EQ(GetIniInt("Prefs", "Missing", -3, nullptr), -3);
    // A value that is present but holds no number gives 0, not the default of 7. The default is
    // for missing values, which include the marker text tested next.
    EXPECT_EQ(GetIniInt("Prefs", "Name", 7, nullptr), 0);
    EXPECT_EQ(GetIniInt("Prefs", "Marker", 9, nullptr), 9);

    // A null key lists the section's keys in a block for the caller.
    EXPECT_EQ(TakeList(GetIniString("Prefs", nullptr, nullptr, nullptr)),
              (std::vector<std::string>{"Name", "Empty", "Marker", "Number", "Count"}));
    // An unknown section gives an empty list here, not a null pointer. The registry store answers
    // null in the same situation.
    EXPECT_EQ(TakeList(GetIniString("Nowhere", nullptr, nullptr, nullptr)), std::vector<std::string>{});

    // A null value deletes the key.
    EXPECT_TRUE(PutIniString("Prefs", "Name", nullptr, nullptr));
    EXPECT_EQ(Str(GetIniString("Prefs", "Name", "gone", nullptr)), "gone");

    // Another file.
    const std::string other = dir.Program("other.ini");
    EXPECT_TRUE(PutIniString("S", "K", "V", other.c_str()));
    EXPECT_EQ(Str(GetIniString("S", "K", "", other.c_str())), "V");
    // The same section and key in the program's own INI file stay missing, so the file argument
    // really selects the file.
    EXPECT_EQ(Str(GetIniString("S", "K", "none", nullptr)), "none");
    win::layer::WriteEditedProfiles();  // as at the next frame
    EXPECT_NE(dir.Read("other.ini").find("K=V\r\n"), std::string::npos);

    // A default longer than the result buffer is cut to fit it.
    const std::string longDefault(5000, 'x');
    // The cut leaves two characters of the buffer unused by text, one fewer than a registry value
    // may fill.
    EXPECT_EQ(std::strlen(GetIniString("Prefs", "Missing", longDefault.c_str(), nullptr)),
              SETTINGS_RESULT_SIZE - 2);
}

// ---- the configuration store -------------------------------------------------

TEST_F(Settings, ConfigInitTable) {
    // The program file on disk is "Game.exe"; it is named in another case.
    SetProgram("bin/Game.exe");
    // Changes only the reported name, not the file made just before. The null row expects "Game",
    // which shows that the spelling comes from the directory entry and not from "game.EXE".
    win::layer::SetModuleFileName(dir.Host("bin/game.EXE"));
    const std::string longKey(1500, 'k');
    // The part before the first backslash is tried as a root name first. Failing that, a dot after
    // the last backslash makes the text an INI file with root 0, and anything else goes below
    // "Software\Quorvel\". So "Data.d\Kovra" is a registry key. "HKEY_CURRENT" fits two root names
    // over its own length, and the current user's is the one taken.
    const struct {
        const char* what;
        std::string text;
        bool nullText;
        u32 root;
        std::string path;
    } cases[] = {
        {"null: the program's own key", "", true, CONFIG_ROOT_CURRENT_USER, "Software\\Quorvel\\Game"},
        {"empty text", "", false, CONFIG_ROOT_CURRENT_USER, "Software\\Quorvel\\"},
        {"a bare name", "Kovra3D", false, CONFIG_ROOT_CURRENT_USER, "Software\\Quorvel\\Kovra3D"},
        {"a key path", "Games\\Kovra", false, CONFIG_ROOT_CURRENT_USER, "Software\\Quorvel\\Games\\Kovra"},
        {"a dot before the last backslash", "Data.d\\Kovra", false, CONFIG_ROOT_CURRENT_USER,
         "Software\\Quorvel\\Data.d\\Kovra"},
        {"a root", "HKEY_LOCAL_MACHINE\\Software\\X", false, CONFIG_ROOT_LOCAL_MACHINE, "Software\\X"},
        {"a root in any case, with a dotted key", "hkey_users\\.Default\\Y", false, CONFIG_ROOT_USERS,
         ".Default\\Y"},
        {"a leading backslash after the root", "HKEY_DYN_DATA\\\\Z", false, CONFIG_ROOT_DYN_DATA, "Z"},
        {"the root alone", "HKEY_CURRENT_CONFIG\\", false, CONFIG_ROOT_CURRENT_CONFIG, ""},
        {"root names compare over the given part", "HKEY_CURRENT\\Foo", false, CONFIG_ROOT_CURRENT_USER, "Foo"},
        {"an empty part matches the first root", "\\Kovra.ini", false, CONFIG_ROOT_CLASSES_ROOT, "Kovra.ini"},
        {"an INI file", "Kovra.ini", false, 0, "Kovra.ini"},
        {"an INI file with a drive", "C:\\Games\\Kovra.ini", false, 0, "C:\\Games\\Kovra.ini"},
        {"not a root name", "HKEY_NOWHERE\\Kovra.ini", false, 0, "HKEY_NOWHERE\\Kovra.ini"},
        {"too long: cut to fit", "HKEY_CURRENT_USER\\" + longKey, false, CONFIG_ROOT_CURRENT_USER,
         longKey.substr(0, GSConfig::PATH_SIZE - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GSConfig config;
        config.Init(c.nullText ? nullptr : c.text.c_str());
        EXPECT_EQ(config.root, c.root);
        EXPECT_EQ(std::string(config.path), c.path);
        // end is the length of the stored path, the mark to which the path is cut back after each
        // use.
        EXPECT_EQ(config.end, c.path.size());
    }
    // A program whose file is not where its module name points (the game's
    // directory holds no copy of it): its name as the module gives it.
    win::layer::SetModuleFileName(dir.Host("elsewhere/kovra3d"));
    GSConfig away;
    away.Init(nullptr);
    EXPECT_EQ(away.root, CONFIG_ROOT_CURRENT_USER);
    EXPECT_EQ(std::string(away.path), "Software\\Quorvel\\kovra3d");
}

TEST_F(Settings, ConfigRegistryValues) {
    gConfig.Init(nullptr);
    ASSERT_EQ(std::string(gConfig.path), "Software\\Quorvel\\Game");
    const win::HKEY user = win::HKEY_CURRENT_USER;

    // Writing creates the section's key below the store's path if it is not there yet, and text is
    // stored with its NUL.
    EXPECT_TRUE(gConfig.PutString("Hardware", "Device", "OpenGL"));
    win::DWORD type = 0;
    EXPECT_EQ(RegValue(user, "Software\\Quorvel\\Game\\Hardware", "Device", &type), std::string("OpenGL\0", 7));
    EXPECT_EQ(type, win::REG_SZ);

    // Sub-keys before the value name, leading backslashes, null sections and keys.
    EXPECT_TRUE(gConfig.PutString("\\Hardware", "Sub\\Deep\\Mode", "640"));
    EXPECT_TRUE(gConfig.PutString("Hardware", "\\Leading", "l"));
    // Without a section the value lands in the store's own key. Without a key, as in the next
    // call, the section's name becomes the value name there.
    EXPECT_TRUE(gConfig.PutString(nullptr, "Top", "t"));
    EXPECT_TRUE(gConfig.PutString("Alone", nullptr, "a"));
    // A null value stores an empty string in the registry, a single NUL byte, and the name then
    // reads as present. In an INI file the same argument deletes the key.
    EXPECT_TRUE(gConfig.PutString("Hardware", "Cleared", nullptr));
    // With neither a section nor a key there is no value name to write, so the call is refused.
    EXPECT_FALSE(gConfig.PutString(nullptr, nullptr, "x"));
    EXPECT_EQ(RegValue(user, "Software\\Quorvel\\Game\\Hardware\\Sub\\Deep", "Mode"), std::string("640\0", 4));
    EXPECT_EQ(RegValue(user, "Software\\Quorvel\\Game\\Hardware", "Leading"), std::string("l\0", 2));
    EXPECT_EQ(RegValue(user, "Software\\Quorvel\\Game", "Top"), std::string("t\0", 2));
    EXPECT_EQ(RegValue(user, "Software\\Quorvel\\Game", "Alone"), std::string("a\0", 2));
    EXPECT_EQ(RegValue(user, "Software\\Quorvel\\Game\\Hardware", "Cleared"), std::string("\0", 1));

    // Section and key are joined into one path whose last part is the value name, so "Hardware"
    // with "Sub\Deep\Mode" and "Hardware\Sub" with "\Deep\Mode" reach the same value. A missing
    // sub-key on the way gives the default, as a missing value does.
    const struct {
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    } reads[] = {
        {"Hardware", "Device", "d", "OpenGL"},
        {"HARDWARE", "device", "d", "OpenGL"},
        {"Hardware", "Sub\\Deep\\Mode", "d", "640"},
        {"Hardware\\Sub", "\\Deep\\Mode", "d", "640"},
        {nullptr, "Top", "d", "t"},
        {nullptr, "Alone", "d", "a"},
        {"Hardware", "Cleared", "d", ""},
        {"Hardware", "Missing", "d", "d"},
        {"Hardware", "Missing", nullptr, ""},
        {"Nowhere", "Device", "d", "d"},
        {"Hardware", "Sub\\Missing\\Mode", "d", "d"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(Str(r.section) + "/" + r.key);
        EXPECT_EQ(Str(gConfig.GetString(r.section, r.key, r.defaultValue)), r.expected);
        // The lookup extends the path in place with the section and sub-keys. If it were not cut
        // back, also after a failed lookup, the next call would start from the wrong key.
        EXPECT_EQ(std::strlen(gConfig.path), gConfig.end);  // back at the end mark
    }

    // A null key lists the values (not the sub-keys) of the section's key.
    EXPECT_EQ(TakeList(gConfig.GetString("Hardware", nullptr, "d")),
              (std::vector<std::string>{"Device", "Leading", "Cleared"}));
    EXPECT_EQ(TakeList(gConfig.GetString(nullptr, nullptr, "d")), (std::vector<std::string>{"Top", "Alone"}));
    // This key exists but holds only the sub-key Deep, so the list is empty.
    EXPECT_EQ(TakeList(gConfig.GetString("Hardware\\Sub", nullptr, "d")), std::vector<std::string>{});
    // A section whose key does not exist gives null, and the default "d" is not used for a list.
    EXPECT_EQ(gConfig.GetString("Nowhere", nullptr, "d"), nullptr);

    // Another root.
    GSConfig machine;
    machine.Init("HKEY_LOCAL_MACHINE\\Software\\Kovra");
    EXPECT_TRUE(machine.PutString("Paths", "CDPath", "D:\\"));
    EXPECT_EQ(RegValue(win::HKEY_LOCAL_MACHINE, "Software\\Kovra\\Paths", "CDPath"), std::string("D:\\\0", 4));
    // The value written through the other store is not visible here, since each GSConfig has its
    // own root and path.
    EXPECT_EQ(Str(gConfig.GetString("Paths", "CDPath", "none")), "none");
}

TEST_F(Settings, ConfigValuesEndWithinTheBuffer) {
    gConfig.Init("Raw");
    // A value stored without its NUL, filling the whole buffer.
    win::HKEY handle = nullptr;
    ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, "Software\\Quorvel\\Raw\\S", 0, nullptr, 0,
                                   win::KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              win::ERROR_SUCCESS);
    // Exactly as many bytes as the result buffer holds, leaving no room for a NUL.
    const std::string full(SETTINGS_RESULT_SIZE, 'f');
    const std::string shorter = "abc";
    ASSERT_EQ(win::RegSetValueExA(handle, "Full", 0, win::REG_BINARY, reinterpret_cast<const win::BYTE*>(full.data()),
                                  static_cast<win::DWORD>(full.size())),
              win::ERROR_SUCCESS);
    ASSERT_EQ(win::RegSetValueExA(handle, "Short", 0, win::REG_BINARY,
                                  reinterpret_cast<const win::BYTE*>(shorter.data()), 3),
              win::ERROR_SUCCESS);
    win::RegCloseKey(handle);

    // The last byte gives way to the terminating NUL, so one character is lost.
    EXPECT_EQ(Str(gConfig.GetString("S", "Full", "d")), std::string(SETTINGS_RESULT_SIZE - 1, 'f'));
    // Read right after the long value, so that stale f's behind "abc" would show if the text were
    // not ended at the stored size of 3.
    EXPECT_EQ(Str(gConfig.GetString("S", "Short", "d")), "abc");
}

TEST_F(Settings, ConfigKeyPathsAreBounded) {
    // A store key that leaves little room: appending the section and key must
    // not run past the path.
    std::string stored;
    while (stored.size() < GSConfig::PATH_SIZE - 12) stored += std::string(stored.empty() ? 98 : 97, 'b') + "\\";
    // The loop overshoots, and this trims the key to leave exactly 12 characters of the path, one
    // of them for the NUL. The next check makes sure the cut did not land on a backslash, which
    // would leave an empty key name before the appended section.
    stored.resize(GSConfig::PATH_SIZE - 12);
    ASSERT_NE(stored.back(), '\\');
    const std::string base = "HKEY_CURRENT_USER\\" + stored;
    gConfig.Init(base.c_str());
    // The root's name is taken off and does not count towards the path, so the whole stored key is
    // kept.
    ASSERT_EQ(gConfig.end, GSConfig::PATH_SIZE - 12);

    EXPECT_TRUE(gConfig.PutString("S", "Key", "v"));  // "\S\Key" fits (6 more)
    EXPECT_EQ(Str(gConfig.GetString("S", "Key", "d")), "v");
    // "\Section\LongerKey" needs 18 more characters where 11 are free. "\Section" alone would fit
    // with its 8, so the write has to be refused before the section's key is created.
    EXPECT_FALSE(gConfig.PutString("Section", "LongerKey", "v"));
    EXPECT_EQ(Str(gConfig.GetString("Section", "LongerKey", "d")), "d");
    // For a list only the section is appended, and its 21 characters with the backslash are
    // already too many. The answer is null, as for an unknown section.
    EXPECT_EQ(gConfig.GetString("SectionThatIsTooLong", nullptr, "d"), nullptr);
    EXPECT_EQ(std::strlen(gConfig.path), gConfig.end);

    // Nothing of the refused write reached the registry.
    win::HKEY handle = nullptr;
    ASSERT_EQ(win::RegOpenKeyExA(win::HKEY_CURRENT_USER, stored.c_str(), 0, win::KEY_READ, &handle),
              win::ERROR_SUCCESS);
    char name[64];
    win::DWORD size = sizeof name;
    EXPECT_EQ(win::RegEnumKeyExA(handle, 0, name, &size, nullptr, nullptr, nullptr, nullptr), win::ERROR_SUCCESS);
    EXPECT_STREQ(name, "S");
    // The call before replaced size with the length of the name it found, 1 for "S", so it must be
    // set to the buffer's size again.
    size = sizeof name;
    // No second sub-key means that "Section" was not left behind by the refused write.
    EXPECT_EQ(win::RegEnumKeyExA(handle, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
              win::ERROR_NO_MORE_ITEMS);
    win::RegCloseKey(handle);
}

TEST_F(Settings, ConfigInIniMode) {
    const std::string file = dir.Program("store.ini");
    gConfig.Init(file.c_str());
    ASSERT_EQ(gConfig.root, 0u);
    EXPECT_TRUE(gConfig.PutString("Volumes", "Update1", "Update1.gsv"));
    // The marker counts in lower case too: it reads as missing below, yet the name is still listed
    // and the text still reaches the file.
    EXPECT_TRUE(gConfig.PutString("Volumes", "Marker", "tirsnf"));
    EXPECT_EQ(Str(gConfig.GetString("Volumes", "Update1", "d")), "Update1.gsv");
    EXPECT_EQ(Str(gConfig.GetString("Volumes", "Marker", "d")), "d");
    EXPECT_EQ(Str(gConfig.GetString("Volumes", "Missing", "d")), "d");
    EXPECT_EQ(TakeList(gConfig.GetString("Volumes", nullptr, nullptr)),
              (std::vector<std::string>{"Update1", "Marker"}));
    win::layer::WriteEditedProfiles();  // as at the next frame
    // The whole file is compared, which fixes the section line, the order of writing and the CR LF
    // line ends.
    EXPECT_EQ(dir.Read("store.ini"), "[Volumes]\r\nUpdate1=Update1.gsv\r\nMarker=tirsnf\r\n");

    // A null section is the program's own.
    EXPECT_TRUE(gConfig.PutString(nullptr, "RunPath", "x"));
    EXPECT_EQ(Str(GetIniString("Game", "RunPath", "d", file.c_str())), "x");
}

// ---- the command line ----------------------------------------------------------

TEST_F(Settings, CommandLineTable) {
    std::string many;
    std::vector<std::string> manyArgs;
    // Sixty one-letter arguments, running through the alphabet and starting over after 'z', with a
    // blank between them but none in front. The expected list is built alongside.
    for (int i = 0; i < 60; ++i) {
        many += (i ? " " : "") + std::string(1, static_cast<char>('a' + i % 26));
        manyArgs.emplace_back(1, static_cast<char>('a' + i % 26));
    }
    // Quotes only switch whether blanks separate and are themselves dropped, so a quoted run joins
    // the text touching it: ab"c d"ef is the one argument "abc def". An empty pair on its own
    // still makes an argument, but inside a word it adds nothing.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> args;
    } cases[] = {
        {"empty", "", {}},
        {"blanks only", "    ", {}},
        {"one switch", "-a", {"-a"}},
        {"runs of blanks", "  one   two  ", {"one", "two"}},
        {"a switch, a quoted run, a word with a quoted run",
         "-w \"C:\\Program Files\\Kovra\" ab\"c d\"ef",
         {"-w", "C:\\Program Files\\Kovra", "abc def"}},
        {"an unterminated quote runs to the end", "x \"to the end  ", {"x", "to the end  "}},
        {"only blanks separate", "a\tb,c", {"a\tb,c"}},
        {"an empty quoted run is an argument", "\"\" x", {"", "x"}},
        {"quotes inside a word", "say\"\"s it", {"says", "it"}},
        {"many short arguments", many, manyArgs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const i32 count = SplitCommandLine(c.text.c_str());
        EXPECT_EQ(count, static_cast<i32>(c.args.size()));
        char** list = GetCommandLineArgs();
        // Text without arguments gives a null list instead of an array holding only the end mark,
        // so the walk below must be skipped.
        if (c.args.empty()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        std::vector<std::string> args;
        // The array ends with a null pointer, and walking to it checks that the end mark agrees
        // with the returned count.
        for (char** p = list; *p; ++p) args.emplace_back(*p);
        EXPECT_EQ(args, c.args);
    }
    // Null text counts as no arguments and drops the sixty left from the last row, which is also
    // how the fixture clears them.
    EXPECT_EQ(SplitCommandLine(nullptr), 0);
    EXPECT_EQ(GetCommandLineArgs(), nullptr);
}

}  // namespace
