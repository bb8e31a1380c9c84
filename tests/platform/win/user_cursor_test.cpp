// Cursors of the program's own: registering them, loading them by name or
// number, and what the hosts' frames carry for them.
#include "platform/win/compose.h"
#include "platform/win/user_layer.h"
#include "platform/win/modules.h"
#include "platform/win/userdirs.h"
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// Builds a picture of one colour without checking anything, so the tests can also use it for sizes
// and hot spots that registration must refuse. A width of 0 gives an empty pixel list.
layer::CursorImage Image(int w, int h, int hotX, int hotY, std::uint32_t colour) {
    layer::CursorImage image;
    image.width = w;
    image.height = h;
    image.hotX = hotX;
    image.hotY = hotY;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
    return image;
}

class CursorTest : public UserTest {};

TEST_F(CursorTest, RegisteredCursorsLoadByNameOrNumberAndGoToTheHost) {
    // At registration a null module stands for the program, as loading through ProgramModule finds
    // this cursor. In LoadCursorA null means the system's cursors instead, so the two calls read
    // null differently.
    ASSERT_TRUE(layer::RegisterCursorResource(nullptr, "Rod", Image(32, 32, 3, 4, 0xFF00FF00u)));
    ASSERT_TRUE(layer::RegisterCursorResource(layer::ProgramModule(), MAKEINTRESOURCEA(201), Image(16, 8, 0, 0, 0)));

    const HCURSOR rod = LoadCursorA(layer::ProgramModule(), "ROD");
    ASSERT_NE(rod, nullptr);
    EXPECT_EQ(LoadCursorA(layer::ProgramModule(), "rod"), rod) << "one handle per cursor";
    const HCURSOR numbered = LoadCursorA(layer::ProgramModule(), MAKEINTRESOURCEA(201));
    ASSERT_NE(numbered, nullptr);
    EXPECT_NE(numbered, rod);
    // The two number lookups exclude each other: a program cursor has system number 0, and the
    // arrow has program number 0 below. A caller can use 0 to tell which kind a handle is.
    EXPECT_EQ(layer::SystemCursorId(rod), 0);

    const int id = layer::ProgramCursorId(rod);
    EXPECT_GE(id, layer::kProgramCursorFirst);
    EXPECT_NE(layer::ProgramCursorId(numbered), id);
    EXPECT_EQ(layer::ProgramCursorId(LoadCursorA(nullptr, IDC_ARROW)), 0);
    layer::CursorImage back;
    ASSERT_TRUE(layer::ProgramCursorImage(id, &back));
    EXPECT_EQ(back.width, 32);
    EXPECT_EQ(back.hotX, 3);
    EXPECT_EQ(back.hotY, 4);
    EXPECT_EQ(back.pixels[0], 0xFF00FF00u);
    // 32512 is the number of the system arrow, which has no picture registered here.
    EXPECT_FALSE(layer::ProgramCursorImage(32512, &back));

    // The frame of a window under that cursor carries its number and picture.
    HWND main = Popup(0, 0, 64, 48);
    SetCursor(rod);
    host::Frame frame;
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    EXPECT_EQ(frame.cursor, id);
    ASSERT_NE(frame.cursorPicture, nullptr);
    EXPECT_EQ(frame.cursorPicture->width, 32);
    EXPECT_EQ(frame.cursorPicture->hotX, 3);
    EXPECT_EQ(frame.cursorPicture->hotY, 4);
    EXPECT_EQ(frame.cursorPicture->pixels.size(), 32u * 32u);
    EXPECT_EQ(frame.cursorPicture->pixels[0], 0xFF00FF00u);
    // The same frame object is filled again, so composing must clear the picture left by the
    // previous cursor. A system cursor travels as its number alone, here 32514 for IDC_WAIT.
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    EXPECT_EQ(frame.cursor, 32514);
    EXPECT_EQ(frame.cursorPicture, nullptr);
    DestroyWindow(main);

    // Registering again changes the picture, not the handle.
    ASSERT_TRUE(layer::RegisterCursorResource(nullptr, "Rod", Image(8, 8, 7, 7, 0xFFFF0000u)));
    EXPECT_EQ(LoadCursorA(layer::ProgramModule(), "Rod"), rod);
    // The number was fetched before the second registration and now leads to the new 8 by 8
    // picture, so a number held from earlier stays valid while its contents can change.
    ASSERT_TRUE(layer::ProgramCursorImage(id, &back));
    EXPECT_EQ(back.width, 8);
}

TEST_F(CursorTest, BadCursorsAreRefused) {
    struct Case {
        const char* name;
        layer::CursorImage image;
    };
    // An 8 by 8 image needs 64 pixels, and removing one leaves 63.
    layer::CursorImage shortPixels = Image(8, 8, 0, 0, 0);
    shortPixels.pixels.pop_back();
    // The hot spot must lie inside the picture, from 0 to the size less one: 8 is outside a width
    // of 8, while the other test registers an 8 by 8 cursor with its hot spot at 7, 7. A side of
    // 257 is over the limit.
    const Case cases[] = {
        {"empty", Image(0, 8, 0, 0, 0)},
        {"too large", Image(257, 1, 0, 0, 0)},
        {"pixels missing", shortPixels},
        {"hot spot outside", Image(8, 8, 8, 0, 0)},
        {"hot spot negative", Image(8, 8, 0, -1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(layer::RegisterCursorResource(nullptr, "Bad", c.image));
    }
    // A refused registration leaves nothing under its name.
    EXPECT_EQ(LoadCursorA(layer::ProgramModule(), "Bad"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadCursorA(layer::ProgramModule(), MAKEINTRESOURCEA(32512)), nullptr)
        << "system cursors come without a module";
}

}  // namespace
