// Private-profile INI files, the Windows directory and the user's
// configuration directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/profile.h"
#include "platform/win/userdirs.h"
#include "platform/platform_fixture.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

class ProfileTest : public ConfigDirTest {
protected:
    void SetUp() override {
        ConfigDirTest::SetUp();
        ini_ = dir_ + "/test.ini";
    }
    void TearDown() override {
        // The edits of the test reach its folder before it goes.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
        ConfigDirTest::TearDown();
    }

    // The file as another program finds it: with the edits written.
    static std::string OnDisk(const std::string& path) {
        layer::WriteEditedProfiles();
        return ReadAll(path);
    }
    // Another program replaces the file and tells this one to read it again
    // (the flush call for that file).
    static void Replace(const std::string& path, const std::string& text) {
        WriteAll(path, text);
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    }

    // GetPrivateProfileStringA into a buffer of `size` bytes followed by guard
    // bytes; the result holds the bytes the call may write.
    struct Result {
        DWORD returned;
        std::string bytes;  // exactly `size` bytes
        bool guardIntact;
    };
    Result Get(const char* section, const char* key, const char* def, DWORD size, const char* file = nullptr) {
        std::vector<char> buffer(size + 8, 'X');
        Result result;
        result.returned = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file ? file : ini_.c_str());
        result.bytes.assign(buffer.data(), size);
        result.guardIntact = std::string(buffer.data() + size, 8) == std::string(8, 'X');
        return result;
    }
    std::string GetText(const char* section, const char* key, const char* def = "<def>") {
        char buffer[256];
        const DWORD n = GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, ini_.c_str());
        EXPECT_EQ(n, std::strlen(buffer));
        return buffer;
    }

    std::string ini_;
};

const char* const kSample =
    "; leading comment\r\n"
    "[Prefs]\r\n"
    "  Name =  Bob  \r\n"
    "Quoted = \"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "; inner comment\r\n"
    "lf=yes\n"
    "Path=C:\\Games\\Lake = 1\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "key=v2\r\n"
    "[Blank]\r\n"
    "; only a comment\r\n";

TEST_F(ProfileTest, ReadsValuesByTheRules) {
    WriteAll(ini_, kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    };
    const Case cases[] = {
        {"Prefs", "Name", "d", "Bob"},
        {"PREFS", "nAmE", "d", "Bob"},           // sections and keys without case
        {"  Prefs ", " Name  ", "d", "Bob"},     // arguments trimmed
        {"Prefs", "Quoted", "d", "  spaced  "},  // quotes removed, blanks inside kept
        {"Prefs", "Single", "d", "x"},
        {"Prefs", "Half", "d", "\"open"},        // unmatched quote stays
        {"Prefs", "Empty", "d", ""},             // present but empty: not the default
        {"Prefs", "NoEquals", "d", "d"},         // a line without '=' has no value
        {"Prefs", "lf", "d", "yes"},             // LF-only line
        {"Prefs", "Path", "d", "C:\\Games\\Lake = 1"},  // split at the first '='
        {"Prefs", "Missing", "def  ", "def"},    // default loses trailing blanks
        {"Prefs", "Missing", nullptr, ""},
        {"Prefs", "", "d", "d"},
        {"Other", "KEY", "d", "v2"},             // "[ Other ]" is section "Other"
        {"Other", "Name", "d", "d"},             // keys belong to their section
        {"Nowhere", "Name", "d", "d"},
        {"Prefs", "; inner comment", "d", "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(GetText(c.section, c.key, c.def), c.expected);
    }
    // A file that does not exist gives the default.
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("Prefs", "Name", "none", buffer, sizeof buffer, (dir_ + "/no.ini").c_str()),
              4u);
    EXPECT_STREQ(buffer, "none");
}

TEST_F(ProfileTest, NullKeyAndNullSectionList) {
    WriteAll(ini_, kSample);
    const std::string keys("Name\0Quoted\0Single\0Half\0Empty\0NoEquals\0lf\0Path\0\0", 48);
    Result r = Get("prefs", nullptr, "d", 100);
    EXPECT_EQ(r.returned, 47u);
    EXPECT_EQ(r.bytes.substr(0, 48), keys);

    r = Get(nullptr, "ignored", "d", 100);
    EXPECT_EQ(r.returned, 18u);
    EXPECT_EQ(r.bytes.substr(0, 19), std::string("Prefs\0Other\0Blank\0\0", 19));

    // A section without keys (only a comment), or no section: the default.
    EXPECT_EQ(GetText("Blank", nullptr, "tirsnf"), "tirsnf");
    EXPECT_EQ(GetText("Missing", nullptr, "tirsnf"), "tirsnf");

    // No file: an empty list.
    r = Get(nullptr, nullptr, "d", 4, (dir_ + "/none.ini").c_str());
    EXPECT_EQ(r.returned, 0u);
    EXPECT_EQ(r.bytes.substr(0, 2), std::string("\0\0", 2));
}

TEST_F(ProfileTest, TruncatesToTheBufferSize) {
    WriteAll(ini_, "[S]\r\nv=abcdef\r\nq=\"abcdef\"\r\n[AA]\r\n[BBB]\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        DWORD returned;
        std::string bytes;
    };
    const Case cases[] = {
        {"S", "v", "", 7, 6, std::string("abcdef\0", 7)},
        {"S", "v", "", 6, 5, std::string("abcde\0", 6)},
        {"S", "v", "", 2, 1, std::string("a\0", 2)},
        {"S", "v", "", 1, 0, std::string("\0", 1)},
        {"S", "q", "", 4, 3, std::string("abc\0", 4)},
        {"S", "none", "hello", 3, 2, std::string("he\0", 3)},
        // Lists: "S\0AA\0BBB\0\0" needs 10 bytes.
        {nullptr, nullptr, "", 10, 9, std::string("S\0AA\0BBB\0\0", 10)},
        {nullptr, nullptr, "", 9, 7, std::string("S\0AA\0BB\0\0", 9)},
        {nullptr, nullptr, "", 4, 2, std::string("S\0\0\0", 4)},
        {nullptr, nullptr, "", 3, 1, std::string("S\0\0", 3)},
        {nullptr, nullptr, "", 2, 0, std::string("\0\0", 2)},
        {"S", nullptr, "", 4, 2, std::string("v\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.key ? c.key : "(list)"));
        const Result r = Get(c.section, c.key, c.def, c.size);
        EXPECT_EQ(r.returned, c.returned);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_TRUE(r.guardIntact);
    }
    EXPECT_EQ(GetPrivateProfileStringA("S", "v", "", nullptr, 10, ini_.c_str()), 0u);
    EXPECT_TRUE(Get("S", "v", "", 0).guardIntact);
}

TEST_F(ProfileTest, ParsesIntegers) {
    WriteAll(ini_,
             "[N]\r\na=42\r\nb=  -7\r\nc=0x1F\r\nd=0X10\r\ne=12abc\r\nf=abc\r\ng=\r\nh=+5\r\ni=\"9\"\r\n"
             "j=4294967295\r\nk=0x\r\nl=007\r\n");
    struct Case {
        const char* key;
        UINT expected;
    };
    const Case cases[] = {
        {"a", 42},   {"b", static_cast<UINT>(-7)}, {"c", 31}, {"d", 16}, {"e", 12}, {"f", 0},
        {"g", 555},  // empty value: the default
        {"h", 5},    {"i", 9}, {"j", 0xFFFFFFFFu}, {"k", 0}, {"l", 7},
        {"missing", 555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 555, ini_.c_str()), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileIntA("None", "a", -3, ini_.c_str()), static_cast<UINT>(-3));
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
    const std::string original =
        "; top comment\r\n"
        "[A]\r\n"
        "x = 1\r\n"
        "; about y\r\n"
        "y=2\r\n"
        "\r\n"
        "[B]\r\n"
        "z=3\r\n";
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    const Case cases[] = {
        {"replace keeps the stored key name", "a", "X", "10",
         "; top comment\r\n[A]\r\nx=10\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"},
        {"new key after the section's last line", "A", "new", "n",
         "; top comment\r\n[A]\r\nx = 1\r\n; about y\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n"},
        {"new key in the last section", "B", "w", "4",
         "; top comment\r\n[A]\r\nx = 1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\nw=4\r\n"},
        {"new section at the end", "C", "k", "v",
         "; top comment\r\n[A]\r\nx = 1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n[C]\r\nk=v\r\n"},
        {"null value deletes the key", "b", "Z", nullptr,
         "; top comment\r\n[A]\r\nx = 1\r\n; about y\r\ny=2\r\n\r\n[B]\r\n"},
        {"null key deletes the section", "a", nullptr, nullptr, "; top comment\r\n[B]\r\nz=3\r\n"},
        {"empty value is kept", "A", "y", "", "; top comment\r\n[A]\r\nx = 1\r\n; about y\r\ny=\r\n\r\n[B]\r\nz=3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replace(ini_, original);
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, ini_.c_str()), TRUE);
        EXPECT_EQ(OnDisk(ini_), c.expected);
    }

    // LF-only lines come back with CR LF; the value reads back.
    Replace(ini_, "[S]\nk=1\n; note");
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "2", ini_.c_str()), TRUE);
    EXPECT_EQ(OnDisk(ini_), "[S]\r\nk=2\r\n; note\r\n");
    EXPECT_EQ(GetText("s", "K"), "2");
}

TEST_F(ProfileTest, WriteEdgeCases) {
    const std::string fresh = dir_ + "/fresh.ini";
    // Deleting from a missing file succeeds and creates nothing.
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", nullptr, fresh.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("S", nullptr, nullptr, fresh.c_str()), TRUE);
    EXPECT_FALSE(fs::exists(fresh));
    // Writing creates it.
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", fresh.c_str()), TRUE);
    EXPECT_EQ(OnDisk(fresh), "[S]\r\nk=v\r\n");
    // Without a section nothing is written.
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, "k", "v", fresh.c_str()), FALSE);
    // A directory that does not exist.
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", (dir_ + "/no/such/dir/x.ini").c_str()), FALSE);
    EXPECT_FALSE(fs::exists(dir_ + "/no"));
    // A quoted value is stored as given and read without its quotes.
    EXPECT_EQ(WritePrivateProfileStringA("S", "q", "\" a \"", fresh.c_str()), TRUE);
    EXPECT_EQ(OnDisk(fresh), "[S]\r\nk=v\r\nq=\" a \"\r\n");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("S", "q", "", buffer, sizeof buffer, fresh.c_str()), 3u);
    EXPECT_STREQ(buffer, " a ");
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The file is read once and kept: writes are seen by the next read at once
// and reach the disk together; a change another program makes is read again,
// with the edits not yet written made again on it.
TEST_F(ProfileTest, KeptLinesAndEditsWrittenTogether) {
    const std::string original = "[A]\r\nx=1\r\n";
    WriteAll(ini_, original);
    EXPECT_EQ(GetText("A", "x"), "1");
    EXPECT_EQ(WritePrivateProfileStringA("A", "x", "2", ini_.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("A", "y", "3", ini_.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("B", "z", "4", ini_.c_str()), TRUE);
    EXPECT_EQ(GetText("a", "X"), "2");
    EXPECT_EQ(GetPrivateProfileIntA("B", "z", 0, ini_.c_str()), 4u);
    EXPECT_EQ(ReadAll(ini_), original) << "the burst is written once, not at each call";
    EXPECT_EQ(OnDisk(ini_), "[A]\r\nx=2\r\ny=3\r\n[B]\r\nz=4\r\n");

    // Another program's write (a file of another size in its place) is read.
    WriteAll(ini_ + ".new", "[A]\r\nx=9\r\nw=5\r\n");
    fs::rename(ini_ + ".new", ini_);
    EXPECT_EQ(GetText("A", "w"), "5");
    EXPECT_EQ(GetText("A", "y"), "<def>");

    // An edit not yet written survives another program's write under it.
    EXPECT_EQ(WritePrivateProfileStringA("A", "y", "7", ini_.c_str()), TRUE);
    WriteAll(ini_, "[A]\r\nx=8\r\n[C]\r\nq=1\r\n");
    EXPECT_EQ(GetText("C", "q"), "1");
    EXPECT_EQ(GetText("A", "y"), "7");
    EXPECT_EQ(OnDisk(ini_), "[A]\r\nx=8\r\ny=7\r\n[C]\r\nq=1\r\n");

    // Writing what stands, or deleting what is not there, writes nothing.
    const fs::file_time_type before = fs::last_write_time(ini_);
    fs::last_write_time(ini_, before - std::chrono::hours(1));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
    EXPECT_EQ(WritePrivateProfileStringA("A", "x", "8", ini_.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("A", "gone", nullptr, ini_.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("None", nullptr, nullptr, ini_.c_str()), TRUE);
    layer::WriteEditedProfiles();
    EXPECT_EQ(fs::last_write_time(ini_), before - std::chrono::hours(1));
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The edits reach the disk when the process ends, with no flush call.
TEST_F(ProfileTest, EditsWrittenAtExit) {
    WriteAll(ini_, "[A]\r\nx=1\r\n");
    EXPECT_EXIT(
        {
            WritePrivateProfileStringA("A", "x", "2", ini_.c_str());
            WritePrivateProfileStringA("B", "k", "v", ini_.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadAll(ini_), "[A]\r\nx=2\r\n[B]\r\nk=v\r\n");
}

// Settings that cannot be kept are said on stderr, naming the file, once.
TEST_F(ProfileTest, SettingsThatCannotBeKeptAreSaid) {
    // A directory in place of the file: the defaults, and writes refused.
    fs::create_directory(ini_);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetText("A", "x", "d"), "d");
    EXPECT_EQ(WritePrivateProfileStringA("A", "x", "2", ini_.c_str()), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("A", "y", "3", ini_.c_str()), FALSE);
    std::string said = ::testing::internal::GetCapturedStderr();
    const std::string directory = "the settings in " + ini_ + " cannot be kept: it is a directory\n";
    EXPECT_NE(said.find(directory), std::string::npos) << said;
    EXPECT_EQ(said.find(directory), said.rfind(directory)) << "said once: " << said;
    EXPECT_TRUE(fs::is_directory(ini_));

    // A folder that goes before the edits are written: the flush call fails
    // and says so; what was written stays readable.
    const std::string folder = dir_ + "/gone";
    const std::string file = folder + "/k.ini";
    fs::create_directory(folder);
    EXPECT_EQ(WritePrivateProfileStringA("A", "x", "2", file.c_str()), TRUE);
    fs::remove_all(folder);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()), FALSE);
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the settings in " + file + " cannot be kept"), std::string::npos) << said;
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "", buffer, sizeof buffer, file.c_str()), 1u);
    EXPECT_STREQ(buffer, "2");
    // Made again, the folder takes them.
    fs::create_directory(folder);
    EXPECT_EQ(OnDisk(file), "[A]\r\nx=2\r\n");
}

TEST_F(ProfileTest, ProgramPathsAndBareNames) {
    // A program path (drive letter, backslashes, other letter case) finds the file.
    WriteAll(ini_, "[S]\r\nk=found\r\n");
    std::string programPath = "C:" + dir_ + "\\TEST.INI";
    for (char& c : programPath) {
        if (c == '/') c = '\\';
    }
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, sizeof buffer, programPath.c_str()), 5u);
    EXPECT_STREQ(buffer, "found");

    // A bare file name lives in the Windows directory, matched without case.
    const std::string windows = dir_ + "/config/windows";
    EXPECT_EQ(WritePrivateProfileStringA("Kovra3D", "InstallPath", "C:\\Games", "Palmek.ini"), TRUE);
    EXPECT_EQ(OnDisk(windows + "/Palmek.ini"), "[Kovra3D]\r\nInstallPath=C:\\Games\r\n");
    EXPECT_EQ(GetPrivateProfileStringA("kovra3d", "installpath", "", buffer, sizeof buffer, "PALMEK.INI"), 8u);
    EXPECT_STREQ(buffer, "C:\\Games");

    // The Windows directory is what GetWindowsDirectoryA reports (as a
    // program path, without a trailing backslash), and the publisher's file
    // is reached by appending "\PALMEK.INI" to it.
    std::string programWindows = "C:" + windows;
    for (char& c : programWindows) {
        if (c == '/') c = '\\';
    }
    char dirName[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(dirName, sizeof dirName);
    EXPECT_EQ(std::string(dirName, length), programWindows);
    EXPECT_EQ(std::strlen(dirName), length);
    const std::string publisher = std::string(dirName) + "\\PALMEK.INI";
    EXPECT_EQ(GetPrivateProfileStringA("Kovra3D", "InstallPath", "", buffer, sizeof buffer, publisher.c_str()), 8u);
    EXPECT_EQ(GetWindowsDirectoryA(dirName, length), length + 1);  // too small: the size needed
}

TEST_F(ProfileTest, WindowsDirectoryIsCreatedOnDemand) {
    const std::string windows = dir_ + "/config/windows";
    EXPECT_FALSE(fs::exists(windows));
    char dirName[MAX_PATH];
    EXPECT_GT(GetWindowsDirectoryA(dirName, sizeof dirName), 0u);
    EXPECT_TRUE(fs::is_directory(windows));
}

// The configuration directory: a layer call, else KOVRA3D_CONFIG, else
// $XDG_CONFIG_HOME/kovra3d, else ~/.config/kovra3d.
TEST(UserDirsTest, ConfigDirectoryChoice) {
    struct SavedEnv {
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<SavedEnv> saved;
    for (const char* name : {"KOVRA3D_CONFIG", "XDG_CONFIG_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value != nullptr, value ? value : ""});
    }
    layer::SetConfigDirectory("");

    ::setenv("HOME", "/home/angler", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("KOVRA3D_CONFIG");
    EXPECT_EQ(layer::ConfigDirectory(), "/home/angler/.config/kovra3d");
    ::setenv("XDG_CONFIG_HOME", "/xdg/", 1);
    EXPECT_EQ(layer::ConfigDirectory(), "/xdg/kovra3d");
    ::setenv("KOVRA3D_CONFIG", "/env/cfg", 1);
    EXPECT_EQ(layer::ConfigDirectory(), "/env/cfg");
    layer::SetConfigDirectory("/by/call/");
    EXPECT_EQ(layer::ConfigDirectory(), "/by/call");
    EXPECT_EQ(layer::RegistryFile(), "/by/call/registry.dat");
    layer::SetConfigDirectory("");
    EXPECT_EQ(layer::ConfigDirectory(), "/env/cfg");

    for (const SavedEnv& env : saved) {
        if (env.had) {
            ::setenv(env.name, env.value.c_str(), 1);
        } else {
            ::unsetenv(env.name);
        }
    }
}

}  // namespace
