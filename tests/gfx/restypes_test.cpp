// The graphics resource types: one loader per extension, each extension
// registered once, every bitmap extension read by the same reader (".png"
// included, which holds "PBMP" or BMP data), palettes, bitmap arrays and
// fonts through the resource manager, and the purge delay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gfx/bitmap_fixtures.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"
#include "gfx/restypes.h"
#include "gfxfont/gfxfont_writer.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

namespace {

using gfxfont::VectorStream;
using gfxtest::Bytes;

// Bitmaps are given back through GFXBitmap::Destroy here, so a unique_ptr that holds one needs
// this in place of the default delete.
struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};

// Whether locking the name gives an object (a failed load leaves the entry
// without one).
bool Loads(ResourceManager* rm, const char* name) {
    ResourceObject* e = rm->Lock(name);
    const bool loaded = e != nullptr && e->object != nullptr;
    // The answer is taken before the unlock, because the object is only looked at while the entry
    // is locked. Unlock gets whatever Lock returned, a null entry or one without an object
    // included, so a failed load holds no lock either.
    rm->Unlock(e);
    return loaded;
}

// Every test runs with a fresh manager in a fresh current directory (which
// the manager scans when it is made) on the virtual clock.
class GFXResourceTypeTest : public testing::Test {
protected:
    // The directory and clock are saved before anything changes. The manager is dropped here and
    // made again by the first GetResourceManager() of a test, so a test must Put its files before
    // that call for the scan to find them.
    void SetUp() override {
        char buffer[4096];
        const win::DWORD n = win::GetCurrentDirectoryA(sizeof buffer, buffer);
        // On success the call returns the length without the terminator, which is the count that
        // assign needs.
        savedDirectory.assign(buffer, n);
        savedClock = win::layer::VirtualClockInUse();
        ResetResourceManagerForTesting();
        ASSERT_TRUE(win::SetCurrentDirectoryA(dir.Path().c_str()));
        win::layer::UseVirtualClock(true);
        win::layer::SetVirtualTime(1000);
    }
    void TearDown() override {
        // The manager goes first, while its directory is still the current one. The member dir
        // lives past TearDown, so the process has already left the directory when dir is
        // destroyed.
        ResetResourceManagerForTesting();
        win::SetCurrentDirectoryA(savedDirectory.c_str());
        win::layer::UseVirtualClock(savedClock);
    }

    void Put(const std::string& name, const Bytes& bytes) { gfxtest::WriteHostFile(dir.File(name), bytes); }

    static Bytes BitmapBytes(i32 w, i32 h, i32 depth, bool palette, u32 options) {
        std::unique_ptr<GFXBitmap, BitmapDeleter> b(gfxtest::PatternBitmap(w, h, depth));
        if (palette) {
            b->palette = new GFXPalette();
            b->palette->sets[0].colors[9] = GFXPaletteEntry{90, 91, 92, 0};
        }
        return gfxtest::WrittenBytes(b.get(), options);
    }

    static Bytes PaletteBytes(u8 red9, u32 flags) {
        GFXPalette p;
        p.sets[0].colors[9] = GFXPaletteEntry{red9, 1, 2, 0};
        VectorStream out;
        // EXPECT and not ASSERT: the fatal macros return without a value, which does not compile
        // in a function that returns bytes.
        EXPECT_TRUE(p.Write(&out, flags));
        return out.bytes;
    }

    gfxtest::TempDir dir;
    std::string savedDirectory;
    bool savedClock = true;
};

TEST_F(GFXResourceTypeTest, EachExtensionHasOneLoader) {
    const struct {
        const char* extension;
        ResourceType* type;
    } expected[] = {
        {".dib", &resourceTypeDIB}, {".bmp", &resourceTypeBMP}, {".png", &resourceTypePNG},
        {".pbm", &resourceTypePBM}, {".pal", &resourceTypePAL}, {".ppl", &resourceTypePPL},
        {".dpl", &resourceTypeDPL}, {".pba", &resourceTypePBA}, {".pft", &resourceTypePFT},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.extension);
        const u32 packed = ResourceType::PackExtension(e.extension);
        ResourceType* found = FindResourceType(packed);
        // Fatal on a mismatch, since found is dereferenced next; equality with the address of a
        // real type also shows that it is not null.
        ASSERT_EQ(found, e.type);
        EXPECT_EQ(found->purgeDelay, ResourceType::DEFAULT_PURGE_DELAY);
        // The types are chained through next. Walking on from the match shows that no later type
        // claims the same packed extension, which a lookup stopping at the first match would hide.
        for (ResourceType* t = found->next; t != nullptr; t = t->next) EXPECT_NE(t->extension, packed);
    }
}

TEST_F(GFXResourceTypeTest, EveryBitmapExtensionUsesTheSameReader) {
    Put("a.bmp", BitmapBytes(5, 3, 8, true, GFXBitmap::kWriteBMP));
    Put("a.dib", BitmapBytes(5, 3, 24, false, GFXBitmap::kWriteBMP));
    Put("a.png", BitmapBytes(5, 3, 8, true, GFXBitmap::kWithPalette));
    // BMP data under ".png". No palette was set on this bitmap, yet the table below expects one:
    // an 8-bit BMP comes back with a palette, whereas "a.pbm", written with no options, comes back
    // without.
    Put("b.png", BitmapBytes(5, 3, 8, false, GFXBitmap::kWriteBMP));
    Put("a.pbm", BitmapBytes(5, 3, 8, false, 0));
    // Starts the way a real PNG file does, so the extension is right but the content is neither of
    // the two formats the reader takes.
    Put("c.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    ResourceManager* rm = GetResourceManager();
    ASSERT_NE(rm, nullptr);

    struct Case {
        const char* name;
        i32 depth;
        bool palette;
    };
    const Case cases[] = {{"a.bmp", 8, true}, {"a.dib", 24, false}, {"a.png", 8, true}, {"b.png", 8, true},
                          {"a.pbm", 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceObject* e = rm->Lock(c.name);
        ASSERT_NE(e, nullptr);
        auto* b = static_cast<GFXBitmap*>(e->object);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, 5);
        EXPECT_EQ(b->height, 3);
        EXPECT_EQ(b->depth, c.depth);
        // The pixel at (1, 1): one stride down, then one pixel of depth / 8 bytes to the right, so
        // 1 byte on at depth 8 and 3 at depth 24. Using the stride keeps the check right when rows
        // are padded.
        EXPECT_EQ(b->pixels[b->stride + c.depth / 8], gfxtest::PatternByte(1, 1, 0));
        EXPECT_EQ(b->palette != nullptr, c.palette);  // loaded with its palette
        rm->Unlock(e);
    }
    EXPECT_FALSE(Loads(rm, "c.png"));  // no PNG codec
}

// Three of the files share the stem "x" and differ in the red of entry 9, so a lookup that ignored
// the extension would return the wrong red.
TEST_F(GFXResourceTypeTest, PalettesLoadSeparatelyUnderEachExtension) {
    Put("x.pal", PaletteBytes(11, GFXPalette::kWriteRiff));
    Put("x.ppl", PaletteBytes(22, 0));
    Put("x.dpl", PaletteBytes(33, GFXPalette::kWriteRiff));
    Put("y.ppl", PaletteBytes(44, GFXPalette::kWriteRiff));  // RIFF under ".ppl" loads too
    ResourceManager* rm = GetResourceManager();
    const struct {
        const char* name;
        u8 red;
    } cases[] = {{"x.pal", 11}, {"x.ppl", 22}, {"x.dpl", 33}, {"y.ppl", 44}};
    void* seen[4] = {};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceObject* e = rm->Lock(c.name);
        ASSERT_NE(e, nullptr);
        auto* p = static_cast<GFXPalette*>(e->object);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->sets[0].colors[9].red, c.red);
        // Four names must give four separate objects. The entries are still locked while their
        // pointers are compared with the earlier ones.
        for (int j = 0; j < i; ++j) EXPECT_NE(seen[j], p);
        seen[i++] = p;
    }
}

TEST_F(GFXResourceTypeTest, ArraysAndFonts) {
    GFXBitmapArray array;
    array.count = 2;
    array.bitmaps = static_cast<GFXBitmap**>(std::calloc(2, sizeof(GFXBitmap*)));
    array.bitmaps[0] = gfxtest::PatternBitmap(4, 4, 8);
    // The two bitmaps differ in size, so the width of 3 read back below shows that the second one
    // kept its place in the array.
    array.bitmaps[1] = gfxtest::PatternBitmap(3, 2, 8);
    VectorStream arrayOut;
    ASSERT_TRUE(array.Write(&arrayOut, 0));
    Put("sheets.pba", arrayOut.bytes);

    gfxfont::FontDesc desc;
    desc.baseline = 4;
    gfxfont::Glyph g;
    g.code = 'A';
    // The glyph is three columns wide, which is where the string width of 3 for "A" comes from.
    g.rows = {"#.#", ".#."};
    desc.glyphs = {g};
    std::unique_ptr<GFXFont> font = gfxfont::BuildFont(desc);
    ASSERT_NE(font, nullptr);
    Put("small.pft", gfxfont::FontBytes(*font));
    PersistSet set;
    VectorStream setOut;
    // A well-formed stored object, but a PersistSet: the font loader has to look at the class and
    // not merely at whether the stream can be read.
    ASSERT_EQ(Persistent::Base::Store(&set, &setOut), 0);
    Put("set.pft", setOut.bytes);
    Put("junk.pba", Bytes{'X', 'X', 'X', 'X', 0, 0, 0, 0});

    ResourceManager* rm = GetResourceManager();
    ResourceObject* a = rm->Lock("sheets.pba");
    ASSERT_NE(a, nullptr);
    auto* loaded = static_cast<GFXBitmapArray*>(a->object);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->count, 2);
    EXPECT_EQ(loaded->bitmaps[1]->width, 3);

    ResourceObject* f = rm->Lock("small.pft");
    ASSERT_NE(f, nullptr);
    auto* loadedFont = static_cast<GFXFont*>(f->object);
    ASSERT_NE(loadedFont, nullptr);
    EXPECT_EQ(loadedFont->GetStringWidth("A"), 3);

    EXPECT_FALSE(Loads(rm, "set.pft"));  // another class is no font
    EXPECT_FALSE(Loads(rm, "junk.pba"));
}

TEST_F(GFXResourceTypeTest, ReleasedBitmapIsFreedAfterThePurgeDelay) {
    Put("t.bmp", BitmapBytes(2, 2, 8, false, GFXBitmap::kWriteBMP));
    ResourceManager* rm = GetResourceManager();
    ResourceObject* e = rm->Lock("t.bmp");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->object, nullptr);
    rm->Unlock(e);
    // The clock starts at 1000 and the entry was unlocked then, so this purge runs at 301000,
    // exactly 300000 later. That is not yet enough: the object goes only once more than the delay
    // has passed.
    win::layer::AdvanceVirtualTime(300000);
    rm->Purge(false);
    EXPECT_NE(e->object, nullptr);

    // Locked again before the delay ran out: the same bitmap.
    void* before = e->object;
    ASSERT_EQ(rm->Lock("t.bmp"), e);
    EXPECT_EQ(e->object, before);
    rm->Unlock(e);
    // The second unlock came at 301000 and this purge runs at 601000. The object survives although
    // 600000 have passed since the first unlock, so the delay counts anew from the later use. One
    // tick more, at 601001, frees it.
    win::layer::AdvanceVirtualTime(300000);
    rm->Purge(false);
    EXPECT_NE(e->object, nullptr);
    win::layer::AdvanceVirtualTime(1);
    rm->Purge(false);
    // The purge clears the object but leaves the entry itself in place, which is why e can still
    // be read here.
    EXPECT_EQ(e->object, nullptr);
}

}  // namespace
