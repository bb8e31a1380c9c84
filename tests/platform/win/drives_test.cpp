// The drive table: present drives and their types, roots in every accepted
// form, data discs from KOVRA3D_DISC and from a mount table, and paths on a
// mapped disc drive.
#include <stdlib.h>

#include <string>

#include "platform/platform_fixture.h"

using namespace win;

namespace {

constexpr DWORD Bit(char letter) { return 1u << (letter - 'A'); }

class Drives : public PlatformDirTest {
protected:
    void TearDown() override {
        ::unsetenv("KOVRA3D_DISC");
        PlatformDirTest::TearDown();
    }
};

}  // namespace

TEST_F(Drives, OnlyCAndMappedLettersArePresentWithTheirTypes) {
    EXPECT_EQ(GetLogicalDrives(), Bit('C'));
    MakeDir("disc");
    MakeDir("share");
    layer::MapDrive('d', At("disc"), DRIVE_CDROM);
    layer::MapDrive('Z', At("share"));
    EXPECT_EQ(GetLogicalDrives(), Bit('C') | Bit('D') | Bit('Z'));

    struct Case {
        const char* root;
        UINT type;
    };
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},       {"c:", DRIVE_FIXED},          {"D:\\", DRIVE_CDROM},
        {"d:/", DRIVE_CDROM},        {"Z:\\", DRIVE_FIXED},        {"E:\\", DRIVE_NO_ROOT_DIR},
        {"D:\\Files", DRIVE_NO_ROOT_DIR},  // not a root
        {"D", DRIVE_NO_ROOT_DIR},    {"", DRIVE_NO_ROOT_DIR},      {"1:\\", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(GetDriveTypeA(c.root), c.type);
    }

    // Mapped back to nothing the letter is gone; C: always stays.
    layer::MapDrive('D', "");
    layer::MapDrive('C', "");
    EXPECT_EQ(GetLogicalDrives(), Bit('C') | Bit('Z'));
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
}

TEST_F(Drives, NullRootIsTheCurrentDirectorysDrive) {
    EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_FIXED);
    MakeDir("disc/Files");
    layer::MapDrive('E', At("disc"), DRIVE_CDROM);
    ASSERT_TRUE(SetCurrentDirectoryA("E:\\Files"));
    EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_CDROM);
}

TEST_F(Drives, PathsOnADiscDriveResolveIntoItsFolderBothWays) {
    Put("disc/Files/AutoRun.gsv", "volume");
    layer::MapDrive('D', At("disc"), DRIVE_CDROM);
    EXPECT_EQ(layer::HostPath("d:\\files\\autorun.GSV"), At("disc/Files/AutoRun.gsv"));
    char full[MAX_PATH] = {};
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\Files"));
    ASSERT_GT(GetFullPathNameA("AutoRun.gsv", sizeof full, full, nullptr), 0u);
    EXPECT_STREQ(full, "D:\\Files\\AutoRun.gsv");
    EXPECT_NE(GetFileAttributesA("D:\\Files\\AutoRun.gsv"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Drives, DataDiscsTakeTheFirstFreeLettersFromD) {
    MakeDir("configured");
    MakeDir("media/cd one");
    MakeDir("media/dvd");
    MakeDir("taken");
    layer::MapDrive('D', At("taken"));
    ::setenv("KOVRA3D_DISC", At("configured").c_str(), 1);
    // Only optical file systems count; the mount point's blank is escaped as
    // the kernel writes it, and a medium mounted twice is mapped once.
    Put("mounts",
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sr0 " + At("media") + "/cd\\040one iso9660 ro 0 0\n"
        "/dev/sr1 " + At("media/dvd") + " udf ro 0 0\n"
        "/dev/sr1 " + At("media/dvd") + " udf ro 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "short line\n");
    EXPECT_EQ(layer::MapDataDiscs(At("mounts")), 3);
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_CDROM);
    EXPECT_EQ(layer::HostPath("E:\\"), At("configured"));
    EXPECT_EQ(layer::HostPath("F:\\"), At("media/cd one"));
    EXPECT_EQ(layer::HostPath("G:\\"), At("media/dvd"));
    EXPECT_EQ(GetLogicalDrives(), Bit('C') | Bit('D') | Bit('E') | Bit('F') | Bit('G'));
    // Asked again, nothing new: each folder already has its letter.
    EXPECT_EQ(layer::MapDataDiscs(At("mounts")), 0);
}

TEST_F(Drives, NoDataDiscWithoutAFolderOrAnOpticalMount) {
    ::setenv("KOVRA3D_DISC", At("missing").c_str(), 1);
    Put("mounts", "/dev/sda1 / ext4 rw 0 0\n");
    EXPECT_EQ(layer::MapDataDiscs(At("mounts")), 0);
    EXPECT_EQ(layer::MapDataDiscs(At("no-such-file")), 0);
    EXPECT_EQ(GetLogicalDrives(), Bit('C'));
}
