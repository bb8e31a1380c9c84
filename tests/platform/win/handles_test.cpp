// The handle table: packing, kinds and generations of the table itself, and
// for every kind of handle the layer hands out, a freed object's handle is
// refused (with the return value and error code of the original) once another
// object of the same kind has been made.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/platform_fixture.h"
#include "platform/user_fixture.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global.h"
#include "platform/win/handle_table.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/registry.h"
#include "platform/win/user.h"
#include "platform/win/user_menu.h"
#include "platform/win/userdirs.h"

namespace {

using namespace win;
using handles::Handle;
using handles::Kind;

// ---- the table ---------------------------------------------------------------------

using TwoKinds = handles::HandleTable<int, Kind::Font, Kind::Bitmap>;

// The payload is a plain int, so what is tested is the table alone: Find answers with a pointer to
// the stored value or null, and Remove with whether it took an entry out. The ASSERT lines guard
// the dereference that follows them, since a null result there would crash the run instead of
// failing the test.
TEST(HandleTable, RefusesNullStaleAndForeignKindHandles) {
    TwoKinds table;
    const Handle<Kind::Font> font = table.Add<Kind::Font>(7);
    ASSERT_TRUE(font);
    ASSERT_NE(table.Find(font), nullptr);
    EXPECT_EQ(*table.Find(font), 7);

    // The same value read as another kind of the same table, or as a kind the
    // table does not hold, names nothing.
    EXPECT_EQ(table.Find(Handle<Kind::Bitmap>(font.Value())), nullptr);
    // A refused Remove must also leave the entry in place. The font is removed with its own handle
    // further down, and that call has to succeed.
    EXPECT_FALSE(table.Remove(Handle<Kind::Bitmap>(font.Value())));
    handles::HandleTable<int, Kind::Menu> menus;
    const Handle<Kind::Menu> menu = menus.Add<Kind::Menu>(1);
    // FindAny takes the raw number with no kind in its static type, so the refusal has to come
    // from what the value itself carries.
    EXPECT_EQ(table.FindAny(menu.Value()), nullptr) << "a menu handle given to the GDI table";
    EXPECT_EQ(table.Find(Handle<Kind::Font>()), nullptr);
    EXPECT_EQ(table.FindAny(0), nullptr);
    EXPECT_EQ(table.FindAny(~std::uintptr_t{0}), nullptr);
    EXPECT_EQ(table.FindAny(font.Value() + 1), nullptr) << "low bits set";

    // Freed, then the slot made again: the old value is stale.
    ASSERT_TRUE(table.Remove(font));
    EXPECT_EQ(table.Find(font), nullptr);
    const Handle<Kind::Font> again = table.Add<Kind::Font>(8);
    EXPECT_NE(again, font);
    EXPECT_EQ(table.Find(font), nullptr);
    // Removing through the stale value must not free the entry that came after it. The next two
    // lines prove it: the new handle still finds 8, and the table still holds one entry.
    EXPECT_FALSE(table.Remove(font));
    EXPECT_EQ(*table.Find(again), 8);
    EXPECT_EQ(table.Size(), 1u);
}

// At most two entries are live at any moment, yet the 5000 rounds must yield 10,000 different
// values. A table that built a value from the slot alone would repeat itself as soon as a slot was
// used again, and insert would then report false.
TEST(HandleTable, ValuesAreNeverHandedOutTwice) {
    TwoKinds table;
    std::set<std::uintptr_t> seen;
    for (int i = 0; i < 5000; ++i) {
        const auto font = table.Add<Kind::Font>(i);
        const auto bitmap = table.Add<Kind::Bitmap>(i);
        EXPECT_TRUE(seen.insert(font.Value()).second) << i;
        EXPECT_TRUE(seen.insert(bitmap.Value()).second) << i;
        // Every value stays clear of null, small numbers and 32-bit values.
        EXPECT_GT(font.Value(), std::uintptr_t{0xFFFFFFFFu});
        table.Remove(font);
        table.Remove(bitmap);
    }
    EXPECT_EQ(table.Size(), 0u);
}

TEST(HandleTable, PackingRoundTripsAndRejectsForeignValues) {
    // The largest index and the last generation are packed together, so a field that is too narrow
    // or runs into its neighbour comes back changed.
    const handles::Parts parts{Kind::DirectDrawClipper, handles::kMaxIndex, handles::kLastGeneration};
    handles::Parts back;
    ASSERT_TRUE(handles::Unpack(handles::Pack(parts), &back));
    EXPECT_EQ(back.kind, parts.kind);
    EXPECT_EQ(back.index, parts.index);
    EXPECT_EQ(back.generation, parts.generation);
    EXPECT_FALSE(handles::Unpack(0, &back));
    EXPECT_FALSE(handles::Unpack(0x80000001u, &back)) << "a predefined registry key";
    EXPECT_FALSE(handles::Unpack(~std::uintptr_t{0}, &back)) << "INVALID_HANDLE_VALUE";
}

// ---- every kind the layer hands out ---------------------------------------------------

// The temporary directory of the running test.
std::string& Root() {
    // The make functions in KindCases are free of captures and cannot reach the fixture's root_,
    // so SetUp copies the path here. The reference lets it assign a new directory for each test.
    static std::string root;
    return root;
}

// Windows, files and the registry store need a window manager, a game
// directory and a configuration directory of their own.
class StaleHandleTest : public usertest::UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // mkdtemp replaces the six X characters inside this buffer, so the string must be
        // writable, and it holds the real directory name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "kv_handles_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Root() = root_;
        layer::SetGameDirectory(root_);
        layer::SetConfigDirectory(root_ + "/config");
        // The stream is a temporary, so the ten bytes are written and the file closed by the end
        // of this statement, before a test opens it. The file must not be empty, because a mapping
        // of its whole length is made from it.
        std::ofstream(root_ + "/data.bin") << "0123456789";
    }
    // Undoes SetUp in reverse: the layer is pointed away from the directory before the tree is
    // deleted, and the base fixture goes last.
    void TearDown() override {
        layer::SetConfigDirectory("");
        layer::SetGameDirectory("");
        std::filesystem::remove_all(root_);
        UserTest::TearDown();
    }

    std::string root_;
};

// How to make, free and use one kind of handle. `use` gives ERROR_SUCCESS
// when the handle is taken, else the error the call reports (its last-error
// code, or its result for the registry calls that return one).
struct KindCase {
    const char* name;
    std::function<void*()> make;
    std::function<void(void*)> free;
    std::function<DWORD(void*)> use;
    // What `use` must return for a freed handle. It differs by kind: windows and menus have codes
    // of their own, the others share ERROR_INVALID_HANDLE.
    DWORD refused;
};

// The argument is evaluated first, so the call under test has already run when GetLastError is
// read. After a success the last error is ignored, whatever it holds.
DWORD LastErrorIf(bool failed) { return failed ? GetLastError() : ERROR_SUCCESS; }

// FILE_SHARE_READ matters because the test keeps several handles to this one file open at the same
// time. OPEN_EXISTING relies on SetUp having written the file.
HANDLE OpenData() {
    const std::string name = OnDriveC(Root() + "/data.bin");
    return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

void NoProc() {}

// A memory DC kept for the whole run, for the calls that need one.
HDC MemoryDc() {
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// The stale handle test calls `make` four times per case and holds three results at once, so each
// `make` must bear repetition. `use` must leave a live handle in a state where `free` can still be
// called on it.
std::vector<KindCase> KindCases() {
    return {
        {"window",
         [] {
             return static_cast<void*>(
                 CreateWindowExA(0, "Logging", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr));
         },
         [](void* h) { DestroyWindow(static_cast<HWND>(h)); },
         [](void* h) { return LastErrorIf(!SetWindowTextA(static_cast<HWND>(h), "x")); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"file", [] { return OpenData(); }, [](void* h) { CloseHandle(h); },
         [](void* h) { return LastErrorIf(GetFileSize(h, nullptr) == INVALID_FILE_SIZE); }, ERROR_INVALID_HANDLE},
        {"file mapping",
         [] {
             HANDLE file = OpenData();
             HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
             // The mapping stays usable after its file handle is closed, so the case is left with
             // a single handle to free.
             CloseHandle(file);
             return mapping;
         },
         [](void* h) { CloseHandle(h); },
         [](void* h) {
             const void* view = MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0);
             // The view is released at once so that it does not keep the mapping alive past
             // `free`. When mapping failed, nothing is called in between, and the error code
             // survives for LastErrorIf.
             if (view) UnmapViewOfFile(view);
             return LastErrorIf(!view);
         },
         ERROR_INVALID_HANDLE},
        {"file search",
         [] {
             WIN32_FIND_DATAA found;
             return FindFirstFileA(OnDriveC(Root() + "/*").c_str(), &found);
         },
         [](void* h) { FindClose(h); },
         [](void* h) {
             WIN32_FIND_DATAA found;
             const BOOL more = FindNextFileA(h, &found);
             // Running out of entries still means the handle was accepted. If FindNextFileA
             // returns FALSE with ERROR_NO_MORE_FILES the result is ERROR_SUCCESS; with
             // ERROR_INVALID_HANDLE that code is passed on.
             return more || GetLastError() == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : GetLastError();
         },
         ERROR_INVALID_HANDLE},
        {"registry key",
         [] {
             // Starts as null so that a failed create, whose result is not looked at, reaches the
             // test as a null handle and is caught there.
             HKEY key = nullptr;
             RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Handles", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr);
             return static_cast<void*>(key);
         },
         [](void* h) { RegCloseKey(static_cast<HKEY>(h)); },
         [](void* h) {
             const DWORD value = 1;
             // Registry calls return their error directly, so the last error is not consulted
             // here.
             return static_cast<DWORD>(RegSetValueExA(static_cast<HKEY>(h), "v", 0, REG_DWORD,
                                                      reinterpret_cast<const BYTE*>(&value), sizeof value));
         },
         ERROR_INVALID_HANDLE},
        {"module",
         [] {
             // Registered before every load because `free` unregisters the name again. The test
             // loads three times without a free between, so registering a name that is already
             // present has to work. The lower-case name in the load also relies on a lookup that
             // ignores case.
             layer::RegisterModule("HANDLES.DLL", {{"NoProc", reinterpret_cast<FARPROC>(&NoProc)}});
             return static_cast<void*>(LoadLibraryA("handles.dll"));
         },
         [](void* h) {
             FreeLibrary(static_cast<HMODULE>(h));
             layer::UnregisterModule("HANDLES.DLL");
         },
         [](void* h) { return LastErrorIf(!GetProcAddress(static_cast<HMODULE>(h), "NoProc")); },
         ERROR_INVALID_HANDLE},
        {"font",
         [] {
             LOGFONTA font{};
             font.lfHeight = 12;
             return static_cast<void*>(CreateFontIndirectA(&font));
         },
         [](void* h) { DeleteObject(h); },
         [](void* h) {
             LOGFONTA font;
             return LastErrorIf(GetObjectA(h, sizeof font, &font) == 0);
         },
         ERROR_INVALID_HANDLE},
        {"bitmap", [] { return static_cast<void*>(gdi::CreateBitmapObject(4, 4, 32, false)); },
         [](void* h) { DeleteObject(h); },
         [](void* h) {
             // SelectObject returns the object it displaced, or null when it refuses. The old
             // bitmap is put back straight away, because a bitmap still selected into a device
             // context cannot be deleted properly by `free`.
             HGDIOBJ previous = SelectObject(MemoryDc(), h);
             if (previous) SelectObject(MemoryDc(), previous);
             return LastErrorIf(!previous);
         },
         ERROR_INVALID_HANDLE},
        {"palette",
         [] {
             LOGPALETTE log{};
             log.palVersion = 0x300;
             // One entry is what LOGPALETTE has room for inline, and `use` reads back exactly that
             // one.
             log.palNumEntries = 1;
             return static_cast<void*>(CreatePalette(&log));
         },
         [](void* h) { DeleteObject(h); },
         [](void* h) {
             PALETTEENTRY entry;
             return LastErrorIf(GetPaletteEntries(static_cast<HPALETTE>(h), 0, 1, &entry) == 0);
         },
         ERROR_INVALID_HANDLE},
        {"brush", [] { return static_cast<void*>(CreateSolidBrush(RGB(1, 2, 3))); },
         [](void* h) { DeleteObject(h); },
         [](void* h) {
             RECT r{0, 0, 1, 1};
             return LastErrorIf(!FillRect(MemoryDc(), &r, static_cast<HBRUSH>(h)));
         },
         ERROR_INVALID_HANDLE},
        {"region",
         [] {
             const POINT points[3] = {{0, 0}, {4, 0}, {0, 4}};
             return static_cast<void*>(CreatePolygonRgn(points, 3, ALTERNATE));
         },
         [](void* h) { DeleteObject(h); },
         [](void* h) {
             static HWND window = nullptr;
             // The window is kept between calls but checked each time: it does not exist on the
             // first call, and it may have gone with an earlier test's window manager.
             if (!IsWindow(window))
                 window = CreateWindowExA(0, "Logging", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
             // SetWindowRgn takes a live region over and deletes it; freeing it afterwards does nothing.
             return LastErrorIf(!SetWindowRgn(window, static_cast<HRGN>(h), FALSE));
         },
         ERROR_INVALID_HANDLE},
        {"device context", [] { return static_cast<void*>(CreateCompatibleDC(nullptr)); },
         [](void* h) { DeleteDC(static_cast<HDC>(h)); },
         [](void* h) {
             // The refusal code is supplied here from the CLR_INVALID result, so this case checks
             // the return value and not the last error.
             const COLORREF previous = SetTextColor(static_cast<HDC>(h), RGB(1, 2, 3));
             return previous == CLR_INVALID ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
         },
         ERROR_INVALID_HANDLE},
        {"menu", [] { return static_cast<void*>(CreateMenu()); },
         [](void* h) { DestroyMenu(static_cast<HMENU>(h)); },
         [](void* h) { return LastErrorIf(GetMenuItemCount(static_cast<HMENU>(h)) < 0); },
         ERROR_INVALID_MENU_HANDLE},
        {"fixed memory", [] { return GlobalAlloc(GMEM_FIXED, 8); }, [](void* h) { GlobalFree(h); },
         [](void* h) { return LastErrorIf(GlobalSize(h) == 0); }, ERROR_INVALID_HANDLE},
        {"moveable memory", [] { return GlobalAlloc(GMEM_MOVEABLE, 8); }, [](void* h) { GlobalFree(h); },
         [](void* h) { return LastErrorIf(GlobalSize(h) == 0); }, ERROR_INVALID_HANDLE},
    };
}

// Runs each kind through the same life: make one and use it, free it, make three more, then check
// that the old handle is refused while a new one works. A failed EXPECT lets the remaining kinds
// run; a failed ASSERT ends the whole test.
TEST_F(StaleHandleTest, AFreedObjectsHandleIsRefusedAndNamesNoNewerObject) {
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.name);
        void* stale = c.make();
        ASSERT_NE(stale, nullptr);
        // Both values count as failure, since the file and search calls report it with
        // INVALID_HANDLE_VALUE and the others with null.
        ASSERT_NE(stale, INVALID_HANDLE_VALUE);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.use(stale), ERROR_SUCCESS) << "a live handle is taken";
        c.free(stale);

        // The newer objects take the freed slot (and, before the table, often
        // the freed address).
        void* newer[3] = {};
        for (void*& h : newer) {
            h = c.make();
            ASSERT_NE(h, nullptr);
            EXPECT_NE(h, stale);
        }
        // Cleared before each use so that the code seen afterwards was set by that call and is not
        // left over from an earlier one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.use(stale), c.refused);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.use(newer[0]), ERROR_SUCCESS);
        for (void* h : newer) c.free(h);
        SetLastError(ERROR_SUCCESS);
        // The last object is checked because no `use` has touched it yet. For regions, newer[0]
        // was handed to a window by `use`, whereas newer[2] was deleted by `free` itself.
        EXPECT_EQ(c.use(newer[2]), c.refused);
    }
}

TEST_F(StaleHandleTest, AHandleOfOneKindIsRefusedWhereAnotherIsWanted) {
    HFONT font = CreateFontIndirectA([] {
        // Static, so the pointer returned from the lambda is still valid when CreateFontIndirectA
        // reads it.
        static LOGFONTA f{};
        f.lfHeight = 12;
        return &f;
    }());
    HMENU menu = CreateMenu();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(menu, nullptr);

    SetLastError(ERROR_SUCCESS);
    // The result must be -1, as 0 would be the answer for a valid menu with no items.
    EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(font)), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalSize(menu), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    // Both this call and CloseHandle must refuse without freeing the block, which is released with
    // GlobalFree at the end.
    EXPECT_FALSE(DeleteObject(block));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(block));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(menu)));
    // Shows that the font itself can be selected, so the refusal below is due to the device
    // context argument.
    EXPECT_NE(SelectObject(MemoryDc(), font), nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(font), font), nullptr) << "a font given as a DC";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The memory DC outlives this test, so the font is swapped for a stock one before it is
    // deleted; otherwise the DC would be left with a deleted font selected.
    SelectObject(MemoryDc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DestroyMenu(menu);
    GlobalFree(block);
}

TEST_F(StaleHandleTest, WindowHandlesStayUniqueAcrossWindowManagerResets) {
    // Kept across all three rounds, so a desktop or window value repeated after a reset makes
    // insert report false. Six different values are expected in the end.
    std::set<HWND> seen;
    for (int round = 0; round < 3; ++round) {
        const HWND desktop = GetDesktopWindow();
        const HWND window = Popup(0, 0, 4, 4);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(seen.insert(desktop).second) << round;
        EXPECT_TRUE(seen.insert(window).second) << round;
        layer::ResetWindowManager();
        // Registers the class again after the reset, before the next round makes its window.
        RegisterClass("Logging", CS_DBLCLKS);
        EXPECT_FALSE(IsWindow(window)) << "a window of the manager before the reset";
    }
}

}  // namespace
