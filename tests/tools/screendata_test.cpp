// The screen data generator: a small table's files load back through the
// library (the controls, their tags and frames, the drawn art and the
// palette), and tables that break the conventions are refused.
#include "screendata/screendata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "applib/anim.h"
#include "applib/bitmap.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/editbutton.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/packedblock.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textcontrol.h"
#include "applib/textentry.h"
#include "font/gsf_writer.h"
#include "gsb/gsb_writer.h"
#include "platform/win/gdi.h"
#include "support/tempdir.h"

namespace {

using screendata::Control;
using screendata::Look;
using screendata::Screen;

Screen SmallScreen() {
    Screen s;
    s.name = "Tiny";
    for (i32 i = 0; i < 256; ++i)
        s.palette[static_cast<std::size_t>(i)] = {static_cast<u8>(i), static_cast<u8>(255 - i), 40};
    s.colours = {200, 210, 220, 10, 60, 100, 140, 30};
    s.controls = {
        {500, GSIBTN_USER, 0, 0, 160, 120, 0, 1, 0, 0, 0, "Tiny screen", Look::kGradient},
        {501, GSIBTN_ROLLOVER, 20, 60, 60, 20, GSHS_TRACK | GSHS_ENTER, 3, 0, 0, 0, "Go", Look::kButton},
        {502, GSIBTN_TOGGLE, 90, 60, 60, 20, GSHS_ESCAPE, 2, 1, 2, 9, "Stop", Look::kLabel},
        {503, GSIBTN_USER, 0, 100, 160, 20, 0, 0, 0, 0, 0, "", Look::kNone},
    };
    s.texts = {"Tiny", "#0 Names", "First", "Second"};
    return s;
}

class ScreenData : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHotspots();
        ResetInterfaceGlobals();
    }
    void TearDown() override {
        ResetHotspots();
        ResetInterfaceGlobals();
    }
    void Write(const std::vector<screendata::File>& files) {
        for (const screendata::File& f : files) dir.MakeFile(f.name, std::string(f.data.begin(), f.data.end()));
    }
    TempDir dir{true};
};

TEST_F(ScreenData, ATablesFilesLoadBackWithTheirControlsTagsAndArt) {
    std::vector<screendata::File> files;
    std::string error;
    ASSERT_TRUE(screendata::BuildScreen(SmallScreen(), &files, &error)) << error;
    std::vector<std::string> names;
    for (const screendata::File& f : files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Tiny.gsi", "Tiny.gsa", "Tiny.gsb", "Tiny.pal", "Tiny.gst"}));
    Write(files);

    GSInterface iface;
    const u32 id = iface.Load("Tiny.gsi", 0);
    ASSERT_NE(id, 0u);
    struct Expect {
        u32 id;
        u32 type;
        u32 flags;  // of those given
        u32 tag;
        u32 first, count;
        i32 imageX, imageY;
    };
    const Expect expected[] = {
        {500, GSIBTN_USER, 0, 1, 0, 1, 0, 0},
        {501, GSIBTN_ROLLOVER, GSHS_TRACK | GSHS_ENTER, 2, 1, 3, 0, 0},
        {502, GSIBTN_TOGGLE, GSHS_ESCAPE, 9, 4, 2, 1, 2},
        {503, GSIBTN_USER, 0, 0, 0, 0, 0, 0},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        GSIButton* b = FindButton(e.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->group, id);
        EXPECT_EQ(b->type, e.type);
        EXPECT_EQ(b->flags & e.flags, e.flags);
        EXPECT_EQ(b->tag, e.tag);
        EXPECT_EQ(b->firstFrame, e.first);
        EXPECT_EQ(b->frameCount, e.count);
        EXPECT_EQ(b->imageX, e.imageX);
        EXPECT_EQ(b->imageY, e.imageY);
    }

    // The animation draws each frame; its pictures, in the bitmap table, are
    // the background's gradient from the top colour to the bottom one and
    // the button's frames, whose labels differ in colour.
    GSBuffer canvas(160, 120, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&canvas);
    ASSERT_NE(iface.anim, nullptr);
    for (i32 frame = 0; frame < 6; ++frame) EXPECT_TRUE(iface.anim->DrawFrame(frame, 0, 0, 0)) << frame;
    GSBuffer::SetCurrent(previous);
    iface.Unload();

    GSBitmapTable* table = LoadBitmapTable("Tiny.gsb", GSB_READ_ALL);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 6);  // 1 + 3 + 2
    const GSBitmap* background = table->GetBitmap(0);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->width, 160);
    EXPECT_EQ(background->pixels[0], 10);
    EXPECT_EQ(background->pixels[static_cast<std::size_t>(119 * background->stride + 159)], 60);
    auto count = [](const GSBitmap* b, u8 colour) {
        i32 n = 0;
        for (i32 y = 0; y < b->height; ++y)
            for (i32 x = 0; x < b->width; ++x) n += b->pixels[static_cast<std::size_t>(y * b->stride + x)] == colour;
        return n;
    };
    const u8 labels[3] = {200, 210, 220};
    for (i32 frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const GSBitmap* button = table->GetBitmap(1 + frame);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->width, 60);
        for (i32 other = 0; other < 3; ++other)
            if (other == frame)
                EXPECT_GT(count(button, labels[other]), 10);
            else
                EXPECT_EQ(count(button, labels[other]), 0);
    }
    // Sunk once selected: the bevel's light edge goes to the bottom.
    EXPECT_EQ(table->GetBitmap(1)->pixels[0], 140);
    EXPECT_EQ(table->GetBitmap(3)->pixels[0], 30);
    table->Remove();

    GSPalette palette;
    ASSERT_TRUE(palette.Load("Tiny.pal"));
    EXPECT_EQ(palette.entries[7].red, 7);
    EXPECT_EQ(palette.entries[7].green, 248);
    ASSERT_NE(LoadText(5000, "Tiny.gst", 0), nullptr);
    EXPECT_EQ(FindTextGroup(5000, '#', 0), 5002u);  // the group's first entry
    EXPECT_STREQ(GetText(5003), "Second");
    UnloadText(5000);
}

TEST_F(ScreenData, TablesThatBreakTheConventionsAreRefused) {
    struct Case {
        const char* name;
        void (*change)(Screen&);
        const char* message;  // part of it
    };
    const Case cases[] = {
        {"no name", [](Screen& s) { s.name.clear(); }, "name"},
        {"a name too long for a volume", [](Screen& s) { s.name = "TwentyCharacterName!"; }, "23 characters"},
        {"no controls", [](Screen& s) { s.controls.clear(); }, "no controls"},
        {"background not lowest", [](Screen& s) { s.controls[1].id = 400; }, "lowest id"},
        {"an id twice", [](Screen& s) { s.controls[2].id = 501; }, "twice"},
        {"id 0", [](Screen& s) { s.controls[0].id = 0; }, "1 to 65535"},
        {"a type nobody registers", [](Screen& s) { s.controls[1].type = GSIBTN_TEXTENTRY + 1; }, "type"},
        {"a list box with button pictures", [](Screen& s) { s.controls[1].type = GSIBTN_LISTBOX; }, "type"},
        {"a text entry with button pictures", [](Screen& s) { s.controls[1].type = GSIBTN_TEXTENTRY; }, "type"},
        {"a scroll bar without a target", [](Screen& s) { s.controls[1].type = GSIBTN_SCROLLBAR; }, "target"},
        {"a scroll bar without pictures",
         [](Screen& s) {
             s.controls[3].type = GSIBTN_SCROLLBAR;
             s.controls[3].target = 500;
         },
         "pictures"},
        {"no size", [](Screen& s) { s.controls[1].width = 0; }, "size"},
        {"pictures without frames", [](Screen& s) { s.controls[1].frames = 0; }, "frames"},
        {"frames without pictures", [](Screen& s) { s.controls[3].frames = 1; }, "frames"},
        {"a picture table without frames", [](Screen& s) { s.controls[3].pictureTable = "Shared.gsb"; },
         "picture table"},
        {"the screen's own table as a picture table", [](Screen& s) { s.controls[2].pictureTable = "Tiny.gsb"; },
         "picture table"},
        {"a switch of three frames", [](Screen& s) { s.controls[1].look = Look::kSwitch; }, "switch"},
        {"a slider no wider than its knob",
         [](Screen& s) {
             s.controls[1].look = Look::kSlider;
             s.controls[1].width = 20;
         },
         "slider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s = SmallScreen();
        c.change(s);
        std::vector<screendata::File> files;
        std::string error;
        EXPECT_FALSE(screendata::BuildScreen(s, &files, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(files.empty());
    }
    // Nineteen characters and ".gsi" just fit.
    Screen fits = SmallScreen();
    fits.name = "NineteenCharacters1";
    std::string error;
    EXPECT_TRUE(screendata::CheckScreen(fits, &error)) << error;
}

// A switch shows its state: off raised with a dark lamp and the label at
// rest, on sunk with the lamp lit and the label in the selected colour. A
// slider's pictures are strips twice its track less 10 pixels wide, the
// groove along them under a knob 20 wide at the track's width less 10: lit
// under the mouse, sunk while held.
TEST_F(ScreenData, SwitchesShowTheirStateAndSlidersTheirKnobOnTheGroove) {
    Screen s = SmallScreen();
    s.controls = {s.controls[0],
                  {501, GSIBTN_TOGGLE, 10, 10, 80, 24, GSHS_TRACK, 2, 0, 0, 0, "Rain", Look::kSwitch},
                  {502, GSIBTN_USER, 10, 50, 100, 20, GSHS_TRACK, 3, -90, 0, 0, "", Look::kSlider}};
    std::vector<screendata::File> files;
    std::string error;
    ASSERT_TRUE(screendata::BuildScreen(s, &files, &error)) << error;
    Write(files);
    GSBitmapTable* table = LoadBitmapTable("Tiny.gsb", GSB_READ_ALL);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 6);  // the background, two switch frames, three slider frames
    auto at = [](const GSBitmap* b, i32 x, i32 y) { return b->pixels[static_cast<std::size_t>(y * b->stride + x)]; };
    auto count = [](const GSBitmap* b, u8 colour) {
        i32 n = 0;
        for (i32 y = 0; y < b->height; ++y)
            for (i32 x = 0; x < b->width; ++x) n += b->pixels[static_cast<std::size_t>(y * b->stride + x)] == colour;
        return n;
    };
    const GSBitmap* off = table->GetBitmap(1);
    const GSBitmap* on = table->GetBitmap(2);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(at(off, 0, 0), 140);  // the light edge on top: raised
    EXPECT_EQ(at(on, 0, 0), 30);    // the shadow on top: sunk
    EXPECT_EQ(at(off, 12, 12), 30);   // the lamp dark
    EXPECT_EQ(at(on, 12, 12), 220);   // and lit
    EXPECT_GT(count(off, 200), 10);   // the label at rest
    EXPECT_GT(count(on, 220), count(off, 220) + 10);  // in the selected colour
    for (i32 frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const GSBitmap* strip = table->GetBitmap(3 + frame);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->width, 190);
        EXPECT_EQ(strip->height, 20);
        EXPECT_EQ(at(strip, 5, 10), 30);     // the groove, left of the knob
        EXPECT_EQ(at(strip, 185, 10), 30);   // and right of it
        EXPECT_EQ(at(strip, 100, 10), frame == 1 ? 140 : 100);  // the knob's face over it
        EXPECT_EQ(at(strip, 90, 0), frame == 2 ? 30 : 140);     // its top edge
    }
    table->Remove();
}

// Controls whose frames come from a table made elsewhere: the animation
// names it in a slot of its own (shared by both controls), the screen's own
// table keeps only the drawn pictures, and a table the loader holds is the
// one the screen uses.
TEST_F(ScreenData, FramesFromASharedTableShowItsBitmaps) {
    Screen s = SmallScreen();
    s.controls[2].pictureTable = "Shared.gsb";  // 502: two frames
    s.controls.push_back({504, GSIBTN_USER, 100, 0, 60, 20, 0, 1, 0, 0, 0, "", Look::kLabel});
    s.controls.back().pictureTable = "Shared.gsb";
    std::vector<screendata::File> files;
    std::string error;
    ASSERT_TRUE(screendata::BuildScreen(s, &files, &error)) << error;
    Write(files);
    gsb::RawGsb shared;
    const u8 solid[2] = {33, 44};
    for (u8 colour : solid)
        shared.bitmaps.push_back({60, 20, gsb::PackBlock(std::vector<u8>(static_cast<std::size_t>(60 * 20), colour), PACK_LZ)});
    const std::vector<u8> sharedBytes = gsb::BuildGsb(shared);
    dir.MakeFile("Shared.gsb", std::string(sharedBytes.begin(), sharedBytes.end()));

    GSBitmapTable* held = LoadBitmapTable("Shared.gsb", 0x101);
    ASSERT_NE(held, nullptr);
    GSInterface iface;
    ASSERT_NE(iface.Load("Tiny.gsi", 0), 0u);
    ASSERT_NE(iface.anim, nullptr);
    ASSERT_GE(iface.anim->slotCount, 3);
    EXPECT_EQ(iface.anim->tables[2], held);
    GSIButton* twoFrames = FindButton(502);
    GSIButton* oneFrame = FindButton(504);
    ASSERT_NE(twoFrames, nullptr);
    ASSERT_NE(oneFrame, nullptr);
    EXPECT_EQ(twoFrames->frameCount, 2u);
    GSBuffer canvas(160, 120, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&canvas);
    const struct {
        u32 frame;
        u8 colour;
    } shown[] = {{twoFrames->firstFrame, 33}, {twoFrames->firstFrame + 1, 44}, {oneFrame->firstFrame, 33}};
    for (const auto& f : shown) {
        SCOPED_TRACE(f.frame);
        canvas.Clear(0);
        EXPECT_TRUE(iface.anim->DrawFrame(static_cast<i32>(f.frame), 0, 0, 0));
        EXPECT_EQ(canvas.pixels[static_cast<std::size_t>(10 * canvas.stride + 30)], f.colour);
    }
    GSBuffer::SetCurrent(previous);
    iface.Unload();
    held->Remove();

    GSBitmapTable* own = LoadBitmapTable("Tiny.gsb", GSB_READ_ALL);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->count, 4);  // the background and 501's three frames
    own->Remove();
}

// The game's interface class: its own types besides the library's.
class GameTypes : public GSInterface {
public:
    GSIButton* CreateButton(u32 type, GSFile* file) override {
        switch (type) {
            case GSIBTN_LISTBOX: return new MyStringListBox(this, type, file);
            case GSIBTN_SCROLLBAR: return new MyScrollBar(this, type, file);
            case GSIBTN_TEXTENTRY: return new MyEditButton(this, type, file);
            default: return GSInterface::CreateButton(type, file);
        }
    }
};

// A screen with each text control: an edit control, a list box with its
// rows from the screen's table and its scroll bar, and a text entry.
Screen TextScreen() {
    Screen s = SmallScreen();
    s.controls.pop_back();
    Control edit{510, GSIBTN_EDIT, 10, 10, 60, 16, 0, 0, 0, 0, 0, "", Look::kNone};
    edit.style = 0x80;
    edit.fill = 77;
    Control list{511, GSIBTN_LISTBOX, 10, 30, 100, 40, 0, 0, 0, 0, 0, "", Look::kNone};
    list.fill = 90;
    list.table = "Tiny.gst";
    list.firstString = 7000;
    Control bar{512, GSIBTN_SCROLLBAR, 112, 30, 12, 40, 0, 2, 0, 0, 0, "", Look::kButton};
    bar.target = 511;
    Control entry{513, GSIBTN_TEXTENTRY, 0, 90, 160, 24, 0, 0, 0, 0, 0, "Caught three", Look::kNone};
    entry.style = GSEDIT_DISPLAY | GSEDIT_VCENTER;
    entry.fill = 5;
    entry.bufferSize = 40;
    s.controls.insert(s.controls.end(), {edit, list, bar, entry});
    return s;
}

TEST_F(ScreenData, TextControlsAndScrollBarsLoadBackAndTheTextIsDrawn) {
    std::vector<screendata::File> files;
    std::string error;
    const Screen screen = TextScreen();
    ASSERT_TRUE(screendata::BuildScreen(screen, &files, &error)) << error;
    ASSERT_EQ(files.back().name, "Tiny.gsf");
    Write(files);

    GSBuffer canvas(160, 120, 8, true);
    canvas.Clear(0);
    GSBuffer* previous = GSBuffer::SetCurrent(&canvas);
    GameTypes iface;
    ASSERT_NE(iface.Load("Tiny.gsi", 0), 0u);

    auto* edit = dynamic_cast<GSIEditButton*>(FindButton(510));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->style, 0x80u);
    EXPECT_EQ(edit->textColour, 200u);
    EXPECT_EQ(edit->backColour, 77u);

    auto* list = dynamic_cast<MyStringListBox*>(FindButton(511));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount, 4);  // the table's lines but its group marker
    EXPECT_STREQ(list->RowText(3), "Second");
    EXPECT_EQ(list->normalColour, 200);
    EXPECT_EQ(list->hoverColour, 210);
    EXPECT_EQ(list->selectedColour, 220);
    EXPECT_EQ(list->backColour, 90);
    ASSERT_NE(ControlResource(list->textControl), nullptr);  // the screen's font

    auto* bar = dynamic_cast<MyScrollBar*>(FindButton(512));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->targetId, 511u);
    ASSERT_TRUE(bar->Layout());
    // Arrow A under the bar's tag (2 frames), then the track, arrow B and the thumb.
    EXPECT_EQ(bar->trackFrame, bar->arrowAFrame + 2);
    EXPECT_EQ(bar->arrowBFrame, bar->arrowAFrame + 3);
    EXPECT_EQ(bar->thumbFrame, bar->arrowAFrame + 5);
    EXPECT_EQ(bar->barFlags & GSSB_HORIZONTAL, 0u);
    EXPECT_EQ(bar->trackStart, 0);        // the thumb starts at the track's top
    EXPECT_EQ(bar->trackLength, 16 - 12);  // 40 less two arrows, less the thumb

    auto* entry = dynamic_cast<MyEditButton*>(FindButton(513));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->text, nullptr);
    EXPECT_STREQ(entry->text, "Caught three");
    EXPECT_EQ(entry->bufferSize, 40);
    EXPECT_EQ(entry->style, GSEDIT_DISPLAY | GSEDIT_VCENTER);
    EXPECT_EQ(entry->textColour, 200);
    EXPECT_EQ(entry->backColour, 5);
    ASSERT_NE(ControlResource(entry->textControl), nullptr);

    // The entry draws its fill and its text in the label colour.
    entry->Draw();
    i32 ink = 0, fill = 0;
    for (i32 y = 90; y < 114; ++y)
        for (i32 x = 0; x < 160; ++x) {
            const u8 p = canvas.pixels[static_cast<std::size_t>(y) * canvas.stride + x];
            ink += p == 200;
            fill += p == 5;
        }
    EXPECT_GT(ink, 30);
    EXPECT_GT(fill, 160 * 24 / 2);
    // Without a text there is nothing in the label colour.
    entry->text[0] = '\0';
    entry->Draw();
    ink = 0;
    for (i32 y = 90; y < 114; ++y)
        for (i32 x = 0; x < 160; ++x) ink += canvas.pixels[static_cast<std::size_t>(y) * canvas.stride + x] == 200;
    EXPECT_EQ(ink, 0);
    iface.Unload();
    GSBuffer::SetCurrent(previous);

    // A screen without list boxes or text entries has no font file.
    Screen plain = screen;
    plain.controls.resize(3);
    std::vector<screendata::File> plainFiles;
    ASSERT_TRUE(screendata::BuildScreen(plain, &plainFiles, &error)) << error;
    EXPECT_EQ(plainFiles.back().name, "Tiny.gst");
}

// A read-out's unit character is drawn as its text: the font file's glyph
// of ':' lays the same pixels and moves the pen as far as " ft" does, and '/'
// as the degree sign and "F"; the other glyphs stay as they were. A glyph
// that cannot be drawn (an empty text) fails the screen.
TEST_F(ScreenData, UnitCharactersAreDrawnAsTheirTexts) {
    Screen screen = TextScreen();
    screen.fontHeight = -11;
    screen.glyphTexts = {{':', " ft"}, {'/', "\xB0" "F"}};
    std::vector<screendata::File> files;
    std::string error;
    ASSERT_TRUE(screendata::BuildScreen(screen, &files, &error)) << error;
    ASSERT_EQ(files.back().name, "Tiny.gsf");
    Write(files);
    GSFont* font = LoadFont("Tiny.gsf");
    ASSERT_NE(font, nullptr);
    const auto pixels = [&](const char* text) {
        GSBuffer canvas(80, 20, 8, true);
        canvas.Clear(0);
        canvas.SetColor(9);
        font->Draw(&canvas, text, 2, 2, -1);
        std::vector<u8> out;
        for (i32 y = 0; y < canvas.height; ++y)
            out.insert(out.end(), canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride,
                       canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride + canvas.width);
        return out;
    };
    struct Case {
        const char* shown;
        const char* drawn;
    };
    for (const Case& c : {Case{"14:", "14 ft"}, Case{"9.9:", "9.9 ft"}, Case{"78.5/", "78.5\xB0" "F"}}) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(font->GetTextWidth(c.shown, -1, false), font->GetTextWidth(c.drawn, -1, false));
        const std::vector<u8> shown = pixels(c.shown);
        EXPECT_EQ(shown, pixels(c.drawn));
        EXPECT_GT(std::count(shown.begin(), shown.end(), 9), 20);
    }
    // The digits are the outline font's own: the plain font draws "14" alike.
    GSFont* plain = gsf::BuildFromOutline(screen.face.c_str(), screen.fontHeight, win::FW_NORMAL, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetTextWidth("14", -1, false), font->GetTextWidth("14", -1, false));
    EXPECT_NE(plain->GetTextWidth(":", -1, false), font->GetTextWidth(":", -1, false));
    plain->Remove();
    font->Remove();

    screen.glyphTexts = {{':', ""}};
    files.clear();
    EXPECT_FALSE(screendata::BuildScreen(screen, &files, &error));
}

}  // namespace
