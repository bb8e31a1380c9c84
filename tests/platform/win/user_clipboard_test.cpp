// Global memory blocks and the clipboard (text through the host, other formats
// in the process).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_headless.h"
#include "platform/win/user_clipboard.h"
#include "platform/win/global.h"
#include "platform/user_fixture.h"

namespace {

using namespace win;

// A block holding the bytes (moveable, as the clipboard's callers make them).
HGLOBAL BlockOf(const std::string& bytes, UINT flags = GMEM_MOVEABLE | GMEM_DDESHARE) {
    // The block is exactly as long as the bytes, with no NUL added, so a caller who wants
    // terminated text must include the NUL. The caller owns the result until the clipboard takes
    // it.
    HGLOBAL block = GlobalAlloc(flags, bytes.size());
    if (!block) return nullptr;
    // An empty moveable block cannot be locked, so copying into it would mean writing through a
    // null pointer.
    if (!bytes.empty()) {
        void* p = GlobalLock(block);
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// The whole contents of a block.
std::string BytesOf(HGLOBAL block) {
    // A size of 0 stands for an empty block as well as for a bad handle, and neither can be
    // locked, so both give an empty string. NULs inside the block are kept because the string is
    // built from the size.
    const SIZE_T size = GlobalSize(block);
    if (size == 0) return std::string();
    const auto* p = static_cast<const char*>(GlobalLock(block));
    std::string out(p, size);
    GlobalUnlock(block);
    return out;
}

// GlobalSize returns 0 for a live empty block and for a freed one alike, so the last error has to
// tell them apart. It is reset first, since an old ERROR_INVALID_HANDLE would make a live block
// look freed.
bool IsLive(HGLOBAL block) {
    SetLastError(ERROR_SUCCESS);
    GlobalSize(block);
    return GetLastError() != ERROR_INVALID_HANDLE;
}

// ---- global memory blocks ---------------------------------------------------------

TEST(GlobalMemory, BlocksOfEveryKindHoldTheirBytesUntilFreed) {
    struct Case {
        const char* name;
        UINT flags;
        bool moveable;
    };
    const Case cases[] = {
        {"fixed", GMEM_FIXED, false},
        {"GPTR", GPTR, false},
        {"moveable", GMEM_MOVEABLE, true},
        {"GHND", GHND, true},
        {"shared moveable", GMEM_MOVEABLE | GMEM_DDESHARE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is compared with its value at the start of each case, because other code in
        // the process may hold blocks of its own.
        const std::size_t before = layer::LiveGlobalBlocks();
        HGLOBAL block = GlobalAlloc(c.flags, 10);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(layer::LiveGlobalBlocks(), before + 1);
        EXPECT_EQ(GlobalSize(block), 10u);
        auto* p = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(p, nullptr);
        EXPECT_NE(static_cast<void*>(p), block) << "no block's handle is its address";
        // The bytes start as zero for every kind, even for the flags that do not ask for it with
        // GMEM_ZEROINIT.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0) << i;
        std::memcpy(p, "0123456789", 10);
        // For a moveable block FALSE means that the last lock is gone, which is the normal end and
        // no failure. A fixed block has no lock count and returns TRUE.
        EXPECT_EQ(GlobalUnlock(block), c.moveable ? FALSE : TRUE);
        EXPECT_EQ(BytesOf(block), "0123456789");
        EXPECT_EQ(GlobalFree(block), nullptr);
        EXPECT_EQ(layer::LiveGlobalBlocks(), before);

        // The freed handle is no block any more.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GlobalSize(block), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalLock(block), nullptr);
        // GlobalFree reports success with null and failure by giving the handle back, the reverse
        // of what most handle calls do.
        EXPECT_EQ(GlobalFree(block), block);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(GlobalMemory, MoveableBlocksCountTheirLocks) {
    HGLOBAL block = GlobalAlloc(GHND, 4);
    ASSERT_NE(block, nullptr);
    // Two locks give the same address and raise the count to 2. The first unlock leaves 1 and
    // returns TRUE, the second leaves 0 and returns FALSE, and the third finds nothing to undo.
    void* first = GlobalLock(block);
    EXPECT_EQ(GlobalLock(block), first);
    EXPECT_EQ(GlobalUnlock(block), TRUE);  // still locked once
    // FALSE alone is ambiguous: it covers both "now unlocked" and "was not locked". The error is
    // set to something wrong beforehand, so reading ERROR_SUCCESS afterwards proves that
    // GlobalUnlock itself wrote it.
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    // A locked block is freed all the same.
    ASSERT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_FALSE(IsLive(block));
}

TEST(GlobalMemory, EmptyOversizedAndStaleBlocks) {
    // A moveable block of 0 bytes exists but cannot be locked.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(IsLive(empty));
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);

    SetLastError(ERROR_SUCCESS);
    // A request of 2 GiB is refused with an error and a null handle.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T{0x80000000u}), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

    // A freed moveable handle is never handed out again.
    HGLOBAL stale = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalFree(stale);
    std::vector<HGLOBAL> fresh;
    // The new blocks have the size of the freed one and stay allocated until the loop is over,
    // which gives a reused handle 64 chances to show up.
    for (int i = 0; i < 64; ++i) {
        fresh.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
        EXPECT_NE(fresh.back(), stale);
    }
    for (HGLOBAL b : fresh) GlobalFree(b);
    EXPECT_FALSE(IsLive(stale));
    // Freeing null counts as success, as null is also the success result.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// ---- the clipboard -----------------------------------------------------------------

class ClipboardTest : public usertest::UserTest {
protected:
    // The clipboard is reset before the count is taken, so blocks left on it by earlier work are
    // not part of the baseline that TearDown compares with.
    void SetUp() override {
        UserTest::SetUp();
        layer::ResetClipboard();
        blocksBefore_ = layer::LiveGlobalBlocks();
    }
    // The reset must come before the comparison, because blocks still on the clipboard belong to
    // it and would count as left behind. A test that makes a block must therefore either hand it
    // over or free it. Installing null brings back the headless host.
    void TearDown() override {
        layer::ResetClipboard();
        host::Install(nullptr);
        EXPECT_EQ(layer::LiveGlobalBlocks(), blocksBefore_) << "a block was lost or left behind";
        UserTest::TearDown();
    }
    // Puts bytes on the clipboard as the format (open, empty, set, close).
    static void Put(UINT format, const std::string& bytes) {
        // The block is not freed here: once SetClipboardData returns its handle, the clipboard
        // owns it. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        HGLOBAL block = BlockOf(bytes);
        ASSERT_EQ(SetClipboardData(format, block), block);
        ASSERT_TRUE(CloseClipboard());
    }
    // The clipboard's bytes of the format; "<none>" when it has none.
    static std::string Take(UINT format) {
        if (!OpenClipboard(nullptr)) return "<not open>";
        HANDLE block = GetClipboardData(format);
        std::string out = block ? BytesOf(block) : "<none>";
        CloseClipboard();
        return out;
    }

    std::size_t blocksBefore_ = 0;
};

TEST_F(ClipboardTest, OneWindowAtATimeHoldsItOpen) {
    HWND a = Popup(0, 0, 50, 50);
    HWND b = Popup(60, 0, 50, 50);
    ASSERT_TRUE(a && b);

    // Opening does not nest: after two successful opens by the same window a single close is
    // enough, and the second close below fails with ERROR_CLIPBOARD_NOT_OPEN.
    EXPECT_TRUE(OpenClipboard(a));
    EXPECT_TRUE(OpenClipboard(a)) << "the holder may open it again";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A null owner is a caller of its own and gets no special right while a window holds the
    // clipboard.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());

    // The clipboard is closed at this point, so the refusal comes from the dead window handle and
    // not from another holder.
    DestroyWindow(b);
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ClipboardTest, DataCallsNeedTheClipboardOpen) {
    HGLOBAL block = BlockOf("x");
    SetLastError(ERROR_SUCCESS);
    // Ownership passes on success only. After this refusal the block is still the caller's, and
    // without the GlobalFree at the end TearDown would count it as lost.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_TRUE(IsLive(block)) << "the caller keeps a block that was not taken";
    GlobalFree(block);
}

TEST_F(ClipboardTest, TextGoesThroughTheHostInWindows1252) {
    struct Case {
        const char* name;
        std::string program;  // the program's bytes (Windows-1252)
        std::string host;     // the host's text (UTF-8)
    };
    const Case cases[] = {
        {"plain", "Bass 12 lb", "Bass 12 lb"},
        {"Latin-1 letters", "caf\xE9 na\xEFve", "caf\xC3\xA9 na\xC3\xAFve"},
        {"the 0x80 block", "\x80 \x93quoted\x94 \x9F", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\xB8"},
        {"undefined bytes", "\x81\x8D", "\xC2\x81\xC2\x8D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The NUL is added for the program's side alone: the host's text is compared without it,
        // and Take must return it. The byte E9 becomes C3 A9 for the host, 80 becomes E2 82 AC,
        // and the undefined byte 81 passes as U+0081, which is C2 81.
        Put(CF_TEXT, c.program + '\0');
        EXPECT_EQ(host::Headless().ClipboardText(), c.host);
        // From the host back to the program.
        host::Headless().SetClipboardText(c.host);
        EXPECT_EQ(Take(CF_TEXT), c.program + '\0');
    }
}

TEST_F(ClipboardTest, HostTextWithoutAWindows1252FormBecomesQuestionMarks) {
    const struct {
        const char* host;
        const char* program;
    } cases[] = {
        {"snow\xE2\x98\x83man", "snow?man"},           // U+2603
        {"fish \xF0\x9F\x90\x9F!", "fish ?!"},          // a four-byte sequence
        {"bad \xC3 lead", "bad ? lead"},               // a lead byte without its follower
        {"stray \x9F byte", "stray ? byte"},            // a follower without a lead
        {"over \xC0\xAF long", "over ?? long"},         // an over-long form is refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        host::Headless().SetClipboardText(c.host);
        EXPECT_EQ(Take(CF_TEXT), std::string(c.program) + '\0');
    }
}

TEST_F(ClipboardTest, TextBlocksAlwaysComeBackTerminated) {
    // A text block without its NUL: the text is what the block holds.
    Put(CF_TEXT, "abc");
    EXPECT_EQ(host::Headless().ClipboardText(), "abc");
    // The length 4 takes in the literal's own NUL. Three bytes went in and four come back, so a
    // reader can rely on the terminator even when the writer left it out.
    EXPECT_EQ(Take(CF_TEXT), std::string("abc", 4));

    // Text after a NUL inside the block does not count.
    Put(CF_TEXT, std::string("ab\0cd\0", 6));
    // The block is 'a', 'b', NUL, 'c', 'd', NUL, and the text ends at the first NUL.
    EXPECT_EQ(host::Headless().ClipboardText(), "ab");

    // The block handed over comes back while the host still holds its text;
    // once the host's text changes, a new block holds the new text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL given = BlockOf(std::string("same\0", 5));
    ASSERT_EQ(SetClipboardData(CF_TEXT, given), given);
    // The host's text still matches what this block gave it, so the same handle comes back instead
    // of a fresh copy.
    EXPECT_EQ(GetClipboardData(CF_TEXT), given);
    host::Headless().SetClipboardText("other");
    // This call notices that the host's text has changed, frees the old block and makes a new one.
    // A text handle can thus die at the next GetClipboardData even while the clipboard stays open,
    // so callers must not keep it across calls.
    HANDLE made = GetClipboardData(CF_TEXT);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(BytesOf(made), std::string("other\0", 6));
    EXPECT_FALSE(IsLive(given)) << "the replaced text block is freed";
    host::Headless().SetClipboardText("");
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "empty host text is no text";
    EXPECT_FALSE(IsLive(made));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, TheClipboardOwnsTheBlocksItIsGiven) {
    // A registered format is used next to CF_TEXT because text also goes through the host while
    // other data stays in the process. The ownership rules checked below hold for both.
    const UINT format = RegisterClipboardFormatA("Kovra Test Format");
    ASSERT_NE(format, 0u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // None of these three blocks is freed by the test. Each passes to the clipboard, and
    // TearDown's count confirms that all of them are released.
    HGLOBAL first = BlockOf("first");
    HGLOBAL second = BlockOf("second");
    HGLOBAL text = BlockOf(std::string("words\0", 6));
    ASSERT_EQ(SetClipboardData(format, first), first);
    ASSERT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_EQ(GetClipboardData(format), first) << "the very block, owned by the clipboard";
    // Setting a format again without emptying first replaces that format alone; the text block set
    // before stays alive, as the later read shows.
    ASSERT_EQ(SetClipboardData(format, second), second);
    EXPECT_FALSE(IsLive(first)) << "a replaced block is freed";
    EXPECT_EQ(GetClipboardData(format), second);
    EXPECT_TRUE(CloseClipboard());

    // Closing keeps the data; another window sees it.
    HWND reader = Popup(0, 0, 10, 10);
    ASSERT_TRUE(OpenClipboard(reader));
    EXPECT_EQ(GetClipboardData(format), second);
    EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), std::string("words\0", 6));

    // Emptying frees every block and clears the host's text.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsLive(second));
    EXPECT_FALSE(IsLive(text));
    EXPECT_EQ(host::Headless().ClipboardText(), "");
    EXPECT_EQ(GetClipboardData(format), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, SetClipboardDataRefusesWhatIsNoBlock) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    SetLastError(ERROR_SUCCESS);
    // In Win32 a null handle offers the data for later rendering. This layer refuses it, so data
    // must be supplied at once.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HGLOBAL freed = BlockOf("gone");
    GlobalFree(freed);
    // The format number was not registered, yet the error concerns the block, and the same number
    // is accepted below with a valid one. The refused call leaves no entry behind.
    EXPECT_EQ(SetClipboardData(0xC123, freed), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetClipboardData(0xC123), nullptr);

    // An empty block is a block.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    // Validity must not be judged by size: this block reports 0 bytes and still comes back as the
    // very handle that was set.
    EXPECT_EQ(SetClipboardData(0xC123, empty), empty);
    EXPECT_EQ(GetClipboardData(0xC123), empty);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, RegisteredFormatsAreNumberedFrom0xC000) {
    // The exact numbers depend on each test starting with a fresh numbering, as another test in
    // this fixture registers a name too.
    EXPECT_EQ(RegisterClipboardFormatA("Gearset Record"), 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("Other"), 0xC001u);
    // Finding a known name uses up no number, so the next new name gets 0xC002.
    EXPECT_EQ(RegisterClipboardFormatA("GEARSET record"), 0xC000u) << "letter case does not count";
    // A name of 255 characters is the longest that is accepted; 256 characters are refused below.
    EXPECT_EQ(RegisterClipboardFormatA(std::string(255, 'n').c_str()), 0xC002u);
    for (const char* bad : {static_cast<const char*>(nullptr), ""}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(RegisterClipboardFormatA(bad), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'n').c_str()), 0u);

    // Registered formats keep their data apart.
    Put(0xC000, "one");
    // Put would empty the clipboard first and wipe out "one", so the second format is added by
    // hand without EmptyClipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL two = BlockOf("two");
    ASSERT_EQ(SetClipboardData(0xC001, two), two);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(Take(0xC000), "one");
    EXPECT_EQ(Take(0xC001), "two");
    EXPECT_EQ(Take(CF_TEXT), "<none>");
}

// A host with a clipboard of its own, as the SDL host has.
class RecordingHost : public host::Host {
public:
    std::uint32_t Milliseconds() override { return 0; }
    void Wait(std::uint32_t) override {}
    bool HasDisplay() const override { return true; }
    std::string ClipboardText() override { return text; }
    // The current text alone could not show a clear followed by a set, so each write is also kept
    // in order. Assigning text directly, as the test does to play another program, leaves no entry
    // in that list.
    void SetClipboardText(const std::string& t) override {
        text = t;
        sets.push_back(t);
    }
    std::string text;
    std::vector<std::string> sets;
};

TEST_F(ClipboardTest, TextUsesTheInstalledHostsClipboard) {
    // The host is a local object installed by address, so it has to be uninstalled before it goes
    // out of scope.
    RecordingHost machine;
    machine.text = "from elsewhere \xC3\xA9";
    host::Install(&machine);
    EXPECT_EQ(Take(CF_TEXT), "from elsewhere \xE9" + std::string(1, '\0'));
    Put(CF_TEXT, std::string("mine\0", 5));
    host::Install(nullptr);
    // The empty string comes from EmptyClipboard inside Put and "mine" from SetClipboardData.
    // Reading through Take adds no entry, so fetching text does not write to the host.
    EXPECT_EQ(machine.sets, (std::vector<std::string>{"", "mine"})) << "emptied, then set";
    EXPECT_EQ(host::Headless().ClipboardText(), "") << "the headless host's text is untouched";
}

}  // namespace
