// The lure page drawn from the sample data: the page's interface loaded
// through the game's interface class into a memory picture, the page
// filled from the catalogue, and every control drawn. The labels show the
// catalogue's names, and the picture matches the one recorded.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/screens.h"
#include "mkdata/mkdata.h"
#include "support/fnv.h"
#include "tacklebox_fixture.h"

namespace {

using tackletest::TackleBoxFixture;

class LurePageGolden : public TackleBoxFixture {
protected:
    static void SetUpTestSuite() { built = mkdata::TackleBoxFiles(&items, &buildError); }
    static void TearDownTestSuite() { items.clear(); }
    static inline mkdata::Items items;
    static inline bool built = false;
    static inline std::string buildError;
};

// Ink of a colour inside a rectangle of the picture.
i32 Count(const GSBuffer& b, i32 x, i32 y, i32 w, i32 h, u8 colour) {
    i32 n = 0;
    for (i32 row = y; row < y + h; ++row)
        for (i32 col = x; col < x + w; ++col) n += b.pixels[static_cast<std::size_t>(row) * b.stride + col] == colour;
    return n;
}

TEST_F(LurePageGolden, TheLabelsShowTheCatalogueAndThePageLooksAsItDid) {
    ASSERT_TRUE(built) << buildError;
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));

    GSBuffer picture(640, 480, 8, true);
    picture.Clear(0);
    GSBuffer* previous = GSBuffer::SetCurrent(&picture);
    ProgInterface page;
    const u32 group = page.Load("LureSelect.gsi", 0);
    ASSERT_NE(group, 0u);
    InitLurePage();

    // The first model label carries the first family's first model, drawn
    // in its label colour.
    auto* first = dynamic_cast<MyEditButton*>(FindButton(kModelLabelFirst));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->text, nullptr);
    EXPECT_STREQ(first->text, "Shallow Diver");
    // In the drawing order, from the list's tail: the page's background
    // first, the labels over it.
    for (GSHotspot* h = gHotspots.tail; h != nullptr; h = h->prev)
        if (auto* b = dynamic_cast<GSIButton*>(h); b != nullptr && b->group == group) b->Draw();
    const u8 ink = static_cast<u8>(first->textColour);
    EXPECT_GT(Count(picture, first->x, first->y, first->width, first->height, ink), 20);

    std::uint64_t hash = kFnvOffset;
    for (i32 y = 0; y < picture.height; ++y)
        hash = Fnv1a(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride,
                     static_cast<std::size_t>(picture.width), hash);
    // Without the labels' texts the page is all faces and pictures.
    first->text[0] = '\0';
    first->Draw();
    EXPECT_EQ(Count(picture, first->x, first->y, first->width, first->height, ink), 0);
    page.Unload();
    GSBuffer::SetCurrent(previous);
    EXPECT_EQ(hash, 13997510778282731356ull) << hash;
}

}  // namespace
