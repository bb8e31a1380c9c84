// The clipboard file: text and registered formats in both directions, the
// "TEXT" record of the text-entry widget, chunks through the clipboard, the
// stored length cut to the data present, the file's place in the private
// temporary directory, and the failures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "applib/app.h"
#include "applib/clipboard.h"
#include "platform/host/host_headless.h"
#include "platform/win/user_clipboard.h"
#include "platform/win/global.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "support/tempdir.h"

namespace {

// The explicit count keeps NULs inside the literal and can take in its terminator: the 16
// characters of "from the machine" with a count of 17 give the text and its NUL.
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

// Gives each test its own temporary directory and an empty clipboard. The helpers reach the
// clipboard from two sides: Write and Read go through GSClipboard, Block and PutBlock straight
// through the platform calls, so a test can check one side against the other.
class ClipboardFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        // The layer's temporary directory goes below the test's own.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = old, hadRuntime = true;
        ::setenv("XDG_RUNTIME_DIR", dir.Host().c_str(), 1);
        win::layer::ResetWindowManager();
        win::layer::ResetClipboard();
        ResetAppGlobals();
        // Counted after the resets, so blocks left by an earlier test are not in the baseline that
        // TearDown compares with.
        blocksBefore = win::layer::LiveGlobalBlocks();
    }
    void TearDown() override {
        // The clipboard is emptied before the count, since a block still on it would look like a
        // lost one.
        win::layer::ResetClipboard();
        EXPECT_EQ(win::layer::LiveGlobalBlocks(), blocksBefore) << "a clipboard block was lost";
        win::layer::ResetWindowManager();
        ResetAppGlobals();
        // The environment belongs to the whole process, so later tests would see the change. A
        // variable that was unset is removed again, not set to an empty string.
        if (hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Host path of the clipboard file.
    std::string FileHostPath() const { return dir.Host("kovra3d/Gearset.cbd"); }
    bool FileExists() const { return std::filesystem::exists(FileHostPath()); }

    // Writes the bytes through the clipboard file as the format; Close's result.
    static i32 Write(const char* format, const std::string& bytes) {
        // Failures before Close get their own values, -100 for opening and -101 for a short write,
        // so they cannot be mistaken for the -1 of a failed Close.
        GSClipboard clip;
        if (!clip.Open("wb", format)) return -100;
        if (!bytes.empty() && clip.Write(bytes.data(), static_cast<u32>(bytes.size())) != bytes.size()) return -101;
        return clip.Close();
    }
    // Reads the whole clipboard file of the format; "<closed>" when it does not open.
    static std::string Read(const char* format, const char* mode = "rb") {
        // An empty file gives "", which differs from "<closed>"; the tests rely on telling the two
        // apart.
        GSClipboard clip;
        if (!clip.Open(mode, format)) return "<closed>";
        std::string out;
        char c;
        while (clip.Read(&c, 1) == 1) out += c;
        clip.Close();
        return out;
    }
    // The clipboard's block of a format, straight from the platform.
    static std::string Block(win::UINT format) {
        // The clipboard keeps ownership of the block, so it is copied while the clipboard is open,
        // then unlocked but not freed.
        if (!win::OpenClipboard(nullptr)) return "<not open>";
        win::HANDLE block = win::GetClipboardData(format);
        std::string out = "<none>";
        if (block) {
            // The full block size is used, not the string length, so padding and embedded NULs
            // show up in comparisons.
            const win::SIZE_T size = win::GlobalSize(block);
            const char* p = static_cast<const char*>(win::GlobalLock(block));
            out.assign(p, size);
            win::GlobalUnlock(block);
        }
        win::CloseClipboard();
        return out;
    }
    // Puts a block of raw bytes on the clipboard as the format.
    static void PutBlock(win::UINT format, const std::string& bytes) {
        // The ASSERT macros need a function returning void, and a failure leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(win::OpenClipboard(nullptr));
        ASSERT_TRUE(win::EmptyClipboard());
        win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes.size());
        // A block of zero bytes has nothing to copy and is never locked here.
        if (!bytes.empty()) {
            std::memcpy(win::GlobalLock(block), bytes.data(), bytes.size());
            win::GlobalUnlock(block);
        }
        // Success returns the same handle. From then on the clipboard owns the block, so there is
        // no GlobalFree.
        ASSERT_EQ(win::SetClipboardData(format, block), block);
        ASSERT_TRUE(win::CloseClipboard());
    }

    TempDir dir{true};
    // A copy, because the pointer from getenv may not outlive the setenv that follows.
    std::string savedRuntime;
    bool hadRuntime = false;
    std::size_t blocksBefore = 0;
};

TEST_F(ClipboardFile, TextRecordsRoundTripThroughTheHostsText) {
    // Copy, as the text-entry widget does: the characters and a NUL.
    {
        GSClipboard clip;
        ASSERT_TRUE(clip.Open("wb", "TEXT"));
        EXPECT_TRUE(clip.writing);
        // 15 characters and the NUL make 16.
        EXPECT_EQ(clip.WriteString("Largemouth 6 lb", 0), 16u);
        EXPECT_EQ(clip.Close(), 0);
    }
    EXPECT_EQ(win::host::Headless().ClipboardText(), "Largemouth 6 lb");
    // Text has no length in front, unlike the registered formats. The 16 bytes of the file plus 4
    // zero bytes make 20; the literal's own terminator is the last of them.
    EXPECT_EQ(Block(win::CF_TEXT), Bytes("Largemouth 6 lb\0\0\0\0", 20)) << "the file's bytes in a block 4 longer";

    // Paste: the text comes back as a NUL-terminated string.
    {
        GSClipboard clip;
        ASSERT_TRUE(clip.Open("rb", "TEXT"));
        EXPECT_FALSE(clip.writing);
        char text[64];
        // The count includes the NUL, and the limit of 63 leaves the last byte of the array
        // unused.
        EXPECT_EQ(clip.ReadString(text, sizeof text - 1), 16);
        EXPECT_STREQ(text, "Largemouth 6 lb");
        // The file must end right after the NUL, without the padding of the block. Either sign of
        // the end is accepted: the flag already set, or a read that yields nothing.
        EXPECT_TRUE(clip.IsEOF() || clip.Read(text, 1) == 0);
        EXPECT_EQ(clip.Close(), 0);
    }

    // Text another program put on the machine's clipboard, in any spelling
    // of the format and with a read mode that also writes.
    win::host::Headless().SetClipboardText("from the machine");
    for (const char* format : {"Text", "text", "TEXT"})
        for (const char* mode : {"rb", "r+", "r+b"}) {
            SCOPED_TRACE(std::string(format) + " " + mode);
            EXPECT_EQ(Read(format, mode), Bytes("from the machine", 17));
        }
}

TEST_F(ClipboardFile, RegisteredFormatsCarryTheirLength) {
    // The NUL as fourth byte would cut the data short if it were handled as a string anywhere on
    // the way.
    const std::string ten = Bytes("\x01\x02\x03\0\x05 bass!", 10);
    EXPECT_EQ(Write("Lure Box", ten), 0);

    const win::UINT format = win::RegisterClipboardFormatA("lure box");
    // The length is little-endian, so 10 is stored as 0A 00 00 00 and the block is 14 bytes, with
    // no padding after the data.
    EXPECT_EQ(Block(format), Bytes("\x0A\0\0\0", 4) + ten) << "a u32 length and the data";
    EXPECT_EQ(Block(win::CF_TEXT), "<none>") << "placing a format empties the clipboard first";
    EXPECT_EQ(Read("Lure Box"), ten);
    EXPECT_EQ(Read("LURE BOX"), ten) << "registered names ignore letter case";

    // Nothing written: a block of just the length.
    EXPECT_EQ(Write("Lure Box", ""), 0);
    EXPECT_EQ(Block(format), Bytes("\0\0\0\0", 4));
    // A stored length of 0 still opens, as an empty file.
    EXPECT_EQ(Read("Lure Box"), "");
}

TEST_F(ClipboardFile, ChunksTravelThroughTheClipboard) {
    {
        GSClipboard clip;
        ASSERT_TRUE(clip.Open("wb", "Gearset Buttons"));
        // This chunk stays open around the next two, so INF: and BTN: are both nested in it. At
        // Close, it and BTN: are still open.
        ASSERT_TRUE(clip.BeginChunk("ITF:"));
        ASSERT_TRUE(clip.BeginChunk("INF:"));
        EXPECT_EQ(clip.Write("abc", 3), 3u);
        ASSERT_TRUE(clip.EndChunk());
        ASSERT_TRUE(clip.BeginChunk("BTN:"));
        EXPECT_EQ(clip.Write("de", 2), 2u);
        EXPECT_EQ(clip.Close(), 0) << "closing ends the open chunks first";
    }
    GSClipboard clip;
    ASSERT_TRUE(clip.Open("rb", "Gearset Buttons"));
    // The path goes down through ITF: and has to pass over INF: to reach BTN:.
    ASSERT_TRUE(clip.FindChunk("ITF:BTN:", 1));
    // The length is right although BTN: was never ended explicitly, so Close must have completed
    // it.
    EXPECT_EQ(clip.GetChunkLength(), 2u);
    char data[2];
    ASSERT_EQ(clip.Read(data, 2), 2u);
    EXPECT_EQ(std::string(data, 2), "de");
    EXPECT_EQ(clip.Close(), 0);
}

TEST_F(ClipboardFile, AStoredLengthIsCutToTheDataPresent) {
    const win::UINT format = win::RegisterClipboardFormatA("Tackle");
    // The expected file is the smaller of the stored length and the block size less 4. E8 03 00 00
    // is 1000, but a 10-byte block leaves 6 bytes. With FF FF FF FF, adding 4 in 32 bits would
    // wrap round to 3, so the limit must not be checked that way. Some literals are split because
    // a hex escape would swallow a following "a" or "b".
    const struct {
        const char* name;
        std::string block;
        std::string file;
    } cases[] = {
        {"length as present", Bytes("\x03\0\0\0xyz", 7), "xyz"},
        {"length shorter than the data", Bytes("\x02\0\0\0xyz", 7), "xy"},
        {"length beyond the block", Bytes("\xE8\x03\0\0" "abcdef", 10), "abcdef"},
        {"length of 4 GB", Bytes("\xFF\xFF\xFF\xFF" "ab", 6), "ab"},
        {"no room for the length", Bytes("\x09\0", 2), ""},
        {"an empty block", "", "<closed>"},  // it cannot be locked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed directly, since writing through GSClipboard would store a length that matches the
        // data.
        PutBlock(format, c.block);
        EXPECT_EQ(Read("Tackle"), c.file);
    }
}

TEST_F(ClipboardFile, TheFileLivesInThePrivateTemporaryDirectory) {
    // The 16 spare bytes hold the 11 characters of the file name and its NUL. GetTempPathA ends
    // the path with a backslash, so the name can be appended as it is.
    char expected[win::MAX_PATH + 16];
    const win::DWORD n = win::GetTempPathA(win::MAX_PATH, expected);
    ASSERT_GT(n, 0u);
    std::strcat(expected, "Gearset.cbd");
    char path[CLIPBOARD_FILE_PATH_SIZE];
    ASSERT_TRUE(GSClipboard::GetFilePath(path));
    EXPECT_STREQ(path, expected);
    EXPECT_EQ(win::layer::HostPath(path), FileHostPath());
    // The mask leaves only the nine permission bits, which must be 0700: full access for the
    // owner, none for others.
    EXPECT_EQ(std::filesystem::status(dir.Host("kovra3d")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // Writing: the file is there while open and gone after closing.
    {
        GSClipboard clip;
        ASSERT_TRUE(clip.Open("wb", "TEXT"));
        clip.WriteString("where", 0);
        EXPECT_TRUE(FileExists());
        EXPECT_FALSE(std::filesystem::exists(dir.Host("Gearset.cbd"))) << "not in the current directory";
        EXPECT_EQ(clip.Close(), 0);
        EXPECT_FALSE(FileExists());
    }
    // Reading: the same.
    {
        GSClipboard clip;
        // This reads back the "where" placed by the block above, so the clipboard must still hold
        // text here.
        ASSERT_TRUE(clip.Open("rb", "TEXT"));
        EXPECT_TRUE(FileExists());
        EXPECT_EQ(clip.Close(), 0);
        EXPECT_FALSE(FileExists());
    }
}

TEST_F(ClipboardFile, FailuresLeaveTheClipboardClosedAndAsItWas) {
    // This text is the marker: whatever fails below, it has to be still there afterwards.
    win::host::Headless().SetClipboardText("kept");
    GSClipboard clip;
    EXPECT_FALSE(clip.Open(nullptr, "TEXT"));
    EXPECT_FALSE(clip.Open("rb", "No Such Format")) << "no data of that format";
    EXPECT_FALSE(FileExists());
    ASSERT_TRUE(win::OpenClipboard(nullptr)) << "the clipboard was closed again";
    ASSERT_TRUE(win::CloseClipboard());

    // The main window is the one that opens the clipboard: while another
    // window holds it, nothing can be read or placed.
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "ClipboardTestWindow";
    ASSERT_NE(win::RegisterClassA(&wc), 0);
    gApp.mainWindow = win::CreateWindowExA(0, "ClipboardTestWindow", "main", win::WS_POPUP, 0, 0, 10, 10, nullptr,
                                           nullptr, nullptr, nullptr);
    win::HWND other = win::CreateWindowExA(0, "ClipboardTestWindow", "other", win::WS_POPUP, 0, 0, 10, 10, nullptr,
                                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(gApp.mainWindow && other);
    ASSERT_TRUE(win::OpenClipboard(other));
    // Reading needs the clipboard at Open, to fill the file. Writing needs it only at Close, so
    // the next Open succeeds and the failure shows up as -1 from Close.
    EXPECT_FALSE(clip.Open("rb", "TEXT"));
    ASSERT_TRUE(clip.Open("wb", "TEXT"));
    clip.WriteString("lost", 0);
    EXPECT_EQ(clip.Close(), -1);
    EXPECT_FALSE(FileExists()) << "deleted all the same";
    ASSERT_TRUE(win::CloseClipboard());
    EXPECT_EQ(win::host::Headless().ClipboardText(), "kept");
    EXPECT_EQ(Read("TEXT"), Bytes("kept", 5)) << "the main window opens it once it is free";

    // The file gone before closing: nothing is placed.
    ASSERT_TRUE(clip.Open("wb", "TEXT"));
    clip.WriteString("vanished", 0);
    // On a POSIX host an open file can be removed: the stream stays usable, but the path no longer
    // leads to it when Close runs.
    std::filesystem::remove(FileHostPath());
    EXPECT_EQ(clip.Close(), -1);
    EXPECT_EQ(win::host::Headless().ClipboardText(), "kept");
}

TEST_F(ClipboardFile, FormatNamesAreCutTo79Characters) {
    const std::string longName(100, 'f');
    // Writing and reading both get the full 100 characters, so they meet only if both cut the name
    // the same way.
    EXPECT_EQ(Write(longName.c_str(), "abc"), 0);
    GSClipboard clip;
    ASSERT_TRUE(clip.Open("rb", longName.c_str()));
    EXPECT_EQ(std::string(clip.format), longName.substr(0, 79));
    clip.Close();
    // The block is found under the 79-character name, which shows that the cut happens before the
    // format is registered.
    EXPECT_EQ(Block(win::RegisterClipboardFormatA(longName.substr(0, 79).c_str())), Bytes("\x03\0\0\0abc", 7));
}

TEST_F(ClipboardFile, ATextSideFileAddsItsTextToTheClipboard) {
    char path[CLIPBOARD_FILE_PATH_SIZE];
    ASSERT_TRUE(GSClipboard::GetFilePath(path));
    std::string side = win::layer::HostPath(path);
    // Swaps the last four characters, ".cbd", for ".cbt", which puts the side file next to the
    // clipboard file.
    side.replace(side.size() - 4, 4, ".cbt");

    GSClipboard clip;
    ASSERT_TRUE(clip.Open("wb", "Waypoints"));
    EXPECT_EQ(clip.textSideFile, nullptr) << "cleared at open";
    clip.Write("\x01\x02", 2);
    // The test opens the stream but hands it over: Close finishes with it and sets the member to
    // null, so there is no fclose here.
    clip.textSideFile = std::fopen(side.c_str(), "wb");
    ASSERT_NE(clip.textSideFile, nullptr);
    std::fputs("3 waypoints", clip.textSideFile);
    EXPECT_EQ(clip.Close(), 0);
    EXPECT_EQ(clip.textSideFile, nullptr);

    EXPECT_EQ(Block(win::RegisterClipboardFormatA("Waypoints")), Bytes("\x02\0\0\0\x01\x02", 6));
    // One Close has placed two formats, so adding the text must not empty the clipboard of the
    // block checked above.
    EXPECT_EQ(win::host::Headless().ClipboardText(), "3 waypoints");
    // Removing a file that is already gone is no error, so this works whether or not Close left it
    // behind.
    std::filesystem::remove(side);
}

}  // namespace
