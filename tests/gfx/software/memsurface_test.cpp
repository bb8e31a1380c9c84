#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/sw2d.h"
#include "gfx/software/sw2d_fixture.h"

using sw2dtest::BitmapPtr;
using sw2dtest::Canvas;
using sw2dtest::MakeBitmap;
using Picture = std::vector<std::string>;

namespace {

int g_paletteChanges = 0;
void CountPaletteChange() { ++g_paletteChanges; }

}  // namespace

TEST(MemSurface, CreateOverABitmap) {
    GFXRasterTable table{};
    g_softwareSurfaceTable = &table;
    BitmapPtr bitmap = MakeBitmap({{1, 2, 3}, {4, 5, 6}});
    GFXMemSurface* s = GFXMemSurface::Create(bitmap.get());
    g_softwareSurfaceTable = nullptr;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, GFXSurface::kKindMemory);
    EXPECT_EQ(s->rasterTable, &table);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(s->depth, 8);
    EXPECT_EQ(s->clipRect.left, 0);
    EXPECT_EQ(s->clipRect.top, 0);
    EXPECT_EQ(s->clipRect.right, 2);
    EXPECT_EQ(s->clipRect.bottom, 1);
    EXPECT_EQ(s->ownsBitmap, 0);
    EXPECT_EQ(s->GetBitmap(), bitmap.get());
    EXPECT_EQ(s->pixels, nullptr);

    // Locked, the pixels are the bitmap's first row and the pitch its stride.
    s->LockCounted(0);
    EXPECT_EQ(s->pixels, bitmap->pixels);
    EXPECT_EQ(s->pitch, bitmap->stride);
    s->UnlockCounted();
    EXPECT_EQ(s->pixels, nullptr);
    EXPECT_EQ(s->pitch, 0);

    // The surface does not own the bitmap: it outlives the surface (a double
    // free would show under the address sanitiser).
    delete s;
    EXPECT_EQ(bitmap->pixels[bitmap->stride + 1], 5);
    EXPECT_EQ(GFXMemSurface::Create(nullptr), nullptr);
}

TEST(MemSurface, CreateSizedOwnsItsBitmap) {
    GFXMemSurface* s = GFXMemSurface::CreateSized(10, 7, 8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ownsBitmap, 1);
    ASSERT_NE(s->GetBitmap(), nullptr);
    EXPECT_EQ(s->GetBitmap()->width, 10);
    EXPECT_EQ(s->GetBitmap()->height, 7);
    EXPECT_EQ(s->GetBitmap()->stride, 12);
    EXPECT_EQ(s->clipRect.right, 9);
    EXPECT_EQ(s->clipRect.bottom, 6);
    // Its palette goes with it (a leak would show under the sanitiser).
    s->GetBitmap()->palette = new GFXPalette();
    delete s;

    EXPECT_EQ(GFXMemSurface::CreateSized(-1, 4, 8), nullptr);
    EXPECT_EQ(GFXMemSurface::CreateSized(0x7FFFFFFF, 0x7FFFFFFF, 8), nullptr);
}

TEST(MemSurface, SetPaletteKeepsThePointerAndTellsTheRasteriser) {
    GFXMemSurface* s = GFXMemSurface::CreateSized(2, 2, 8);
    GFXPalette palette;
    g_paletteChanges = 0;
    EXPECT_TRUE(s->SetPalette(&palette, 10, 5, true));  // no hook installed: nothing to tell
    EXPECT_EQ(s->palette, &palette);
    g_softwarePaletteChanged = CountPaletteChange;
    EXPECT_TRUE(s->SetPalette(nullptr, 0, 256, false));
    EXPECT_TRUE(s->SetPalette(&palette, 0, 256, false));
    g_softwarePaletteChanged = nullptr;
    EXPECT_EQ(g_paletteChanges, 2);
    EXPECT_EQ(s->palette, &palette);
    delete s;
}

// One surface drawn onto another: the source is locked through its count for
// the copy, the target's flag bit value 2 is back as it was afterwards, and the copy clips like a bitmap draw.
TEST(MemSurface, DrawSurfaceCopiesARectangleOfAnotherSurface) {
    BitmapPtr pattern = MakeBitmap({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}});
    GFXMemSurface* source = GFXMemSurface::Create(pattern.get());
    Canvas target(6, 4);
    target.s()->flags = GFXSurface::kFlagClip | GFXSurface::kFlagDrawnOnto;
    target.s()->clipRect = GFXRect{0, 0, 3, 3};

    const GFXRect rect{1, 0, 3, 2};
    const GFXPoint at{2, 1};
    target.s()->DrawSurface(source, &rect, &at);
    EXPECT_EQ(target.Picture(), (Picture{"......", "..23..", "..67..", "..12.."}));
    EXPECT_EQ(source->lockCount, 0u);
    EXPECT_EQ(source->pixels, nullptr);
    EXPECT_EQ(target.s()->flags, GFXSurface::kFlagClip | GFXSurface::kFlagDrawnOnto);
    EXPECT_TRUE(target.GuardsIntact());

    // A source already locked stays locked, with its count as it was.
    source->LockCounted(0);
    const GFXPoint origin{0, 0};
    target.s()->DrawSurface(source, &rect, &origin);
    EXPECT_EQ(source->lockCount, 1u);
    EXPECT_EQ(source->pixels, pattern->pixels);
    EXPECT_EQ(target.At(0, 0), 2);
    source->UnlockCounted();
    delete source;
}
