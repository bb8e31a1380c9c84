// The drawn text-entry widget: keys, the width limit and scrolling, the
// mouse (caret, drag, word selection), activation, Enter and the I-beam, the
// caret's blink on the virtual clock, cut, copy and paste through the
// clipboard's "TEXT" record, drawing in both styles, the record and the
// by-id operations.
#include <cstring>
#include <string>

#include "base/endian.h"
#include "base/gsfile.h"
#include "base/memory.h"
#include "applib/clipboard.h"
#include "applib/dirty.h"
#include "applib/textcontrol.h"
#include "platform/win/global.h"
#include "gsi/gsi_writer.h"
#include "applib/widget_fixture.h"

using namespace widgettest;

namespace {

// Most tests build one widget with Make, put it into a known state by writing its fields directly,
// and then drive it in one of two ways: by calling KeyInput or HandleEvent themselves, or by
// queuing mouse messages and running a Frame. They then check the text, the anchor and caret, the
// scroll position, the event result or single pixels. The expected positions rest on the block
// font's step of 6 pixels per glyph. The input record, the hotspot state and the clipboard are
// globals, so a step that changes them for one check has to put them back before the next. The
// last two tests go through files instead and check that a widget read from its record has the
// fields that were written.
constexpr u32 kEditing = GSEDIT_EDITING | GSEDIT_SCROLL;

// Adds the helpers for text entries to the common widget fixture. The fixture keeps the registered
// widgets, so the pointers the tests hold are borrowed and end with owned_.clear().
class TextEntryTest : public WidgetTest {
protected:
    // An editing widget with the block font, an owned buffer of the size
    // holding the text, registered as id 1.
    MyEditButton* Make(u32 style, const char* text, i32 size, i32 x = 20, i32 y = 20, i32 w = 200, i32 h = 12) {
        auto e = std::make_unique<MyEditButton>(iface_.get(), GSIBTN_TEXTENTRY, nullptr);
        auto* control = new GSFontTextControl(nullptr, 7);
        control->font = font_;  // not the widget's to release
        e->textControl = control;
        e->style = style;
        // The size counts the terminating NUL. Zeroed memory matters here, because the copy below
        // stops at size - 1 and does not write the last byte itself.
        e->text = static_cast<char*>(MemAlloc(static_cast<std::size_t>(size), MEM_ZERO));
        e->bufferSize = size;
        e->ownsText = 1;
        // With size 4 and "abc" this copies three bytes, and byte 3 stays the zero from the
        // allocation.
        std::strncpy(e->text, text, static_cast<std::size_t>(size - 1));
        return Register(std::move(e), 1, x, y, w, h);
    }
    static std::string ClipboardText() {
        GSClipboard clip;
        if (!clip.Open("rb", "TEXT")) return "<none>";
        char text[64] = {};
        // Reads at most 63 bytes into the zeroed array, so the last byte remains a terminator
        // whatever the record holds.
        clip.ReadString(text, sizeof text - 1);
        clip.Close();
        return text;
    }
    // A failed ASSERT_TRUE leaves just this helper, not the test that called it; the macro also
    // requires the function to return void.
    static void PutClipboardText(const std::string& s) {
        GSClipboard clip;
        ASSERT_TRUE(clip.Open("wb", "TEXT"));
        // The NUL goes into the record as well: "123456789" is written as 10 bytes.
        clip.Write(s.c_str(), static_cast<u32>(s.size() + 1));
        EXPECT_EQ(clip.Close(), 0);
    }
    // Hands one key straight to the widget, with no message queue or frame between. A key code of
    // 0 stands for a plain character, and a character of 0 for a key that types nothing. The
    // modifiers live in the global input record, so they are set before the call and cleared after
    // it, or the next key would still see Control or Shift.
    static void Keys(MyEditButton* e, u32 key, u32 ch, u32 mods = 0) {
        gInput.modifiers = mods;
        e->KeyInput(key, ch);
        gInput.modifiers = 0;
    }
};

// ---- keys ------------------------------------------------------------------------------------

TEST_F(TextEntryTest, KeysEditTheText) {
    // One key press per row: the state before it, the key, and the state after it. The rows are
    // filled by position, so a new field must be added in the same place in each of them.
    struct Case {
        const char* name;
        u32 style;
        const char* text;
        i32 size;
        i32 anchor, caret;
        u32 key, ch, mods;
        const char* expect;
        i32 expectAnchor, expectCaret;
    };
    const u32 ctrl = GSMOD_CONTROL, shift = GSMOD_SHIFT;
    // The key numbers are Windows virtual-key codes. Anchor and caret are positions between
    // characters, and the selection lies between them in either order: the second Delete row
    // starts with anchor 3 and caret 1 and removes "bc". A plain arrow steps from the caret and
    // not from the edge of the selection, so 1..4 with Right gives 4 + 1 = 5 for both. In the
    // full-buffer row, 4 bytes hold three characters and the NUL.
    const Case cases[] = {
        {"a character goes in at the caret", kEditing, "abc", 20, 1, 1, 0, 'x', 0, "axbc", 2, 2},
        {"a character replaces the selection", kEditing, "abcdef", 20, 1, 4, 0, 'x', 0, "axef", 2, 2},
        {"upper case", kEditing | GSEDIT_UPPER, "", 20, 0, 0, 0, 'q', 0, "Q", 1, 1},
        {"lower case", kEditing | GSEDIT_LOWER, "", 20, 0, 0, 0, 'Q', 0, "q", 1, 1},
        {"upper case wins", kEditing | GSEDIT_UPPER | GSEDIT_LOWER, "", 20, 0, 0, 0, 'q', 0, "Q", 1, 1},
        {"digits only: a letter is refused", kEditing | GSEDIT_DIGITS, "12", 20, 2, 2, 0, 'a', 0, "12", 2, 2},
        {"digits only: a digit", kEditing | GSEDIT_DIGITS, "12", 20, 2, 2, 0, '7', 0, "127", 3, 3},
        {"Tab is no character", kEditing, "ab", 20, 1, 1, 0, 9, 0, "ab", 1, 1},
        {"Esc is no character", kEditing, "ab", 20, 1, 1, 0, 27, 0, "ab", 1, 1},
        {"no character while Control is held", kEditing, "ab", 20, 1, 1, 0, 'x', ctrl, "ab", 1, 1},
        {"no character while Alt is held", kEditing, "ab", 20, 1, 1, 0, 'x', GSMOD_ALT, "ab", 1, 1},
        {"a full buffer takes nothing", kEditing, "abc", 4, 3, 3, 0, 'd', 0, "abc", 3, 3},
        {"Backspace", kEditing, "abc", 20, 2, 2, 8, 8, 0, "ac", 1, 1},
        {"Backspace deletes the selection", kEditing, "abc", 20, 0, 2, 8, 8, 0, "c", 0, 0},
        {"Backspace at 0 does nothing", kEditing, "abc", 20, 0, 0, 8, 8, 0, "abc", 0, 0},
        {"Delete", kEditing, "abc", 20, 1, 1, 46, 0, 0, "ac", 1, 1},
        {"Delete deletes the selection", kEditing, "abc", 20, 3, 1, 46, 0, 0, "a", 1, 1},
        {"Delete at the end does nothing", kEditing, "abc", 20, 3, 3, 46, 0, 0, "abc", 3, 3},
        {"Home", kEditing, "abc", 20, 2, 2, 36, 0, 0, "abc", 0, 0},
        {"End", kEditing, "abc", 20, 0, 0, 35, 0, 0, "abc", 3, 3},
        {"Left", kEditing, "abc", 20, 2, 2, 37, 0, 0, "abc", 1, 1},
        {"Left at 0 stays at 0", kEditing, "abc", 20, 0, 0, 37, 0, 0, "abc", 0, 0},
        {"Up is Left", kEditing, "abc", 20, 2, 2, 38, 0, 0, "abc", 1, 1},
        {"Right", kEditing, "abc", 20, 1, 1, 39, 0, 0, "abc", 2, 2},
        {"Right at the end stays", kEditing, "abc", 20, 3, 3, 39, 0, 0, "abc", 3, 3},
        {"Down is Right", kEditing, "abc", 20, 1, 1, 40, 0, 0, "abc", 2, 2},
        {"Ctrl+Left from inside the second word", kEditing, "ab cde", 20, 4, 4, 37, 0, ctrl, "ab cde", 3, 3},
        {"Ctrl+Left from a word start", kEditing, "ab cde", 20, 3, 3, 37, 0, ctrl, "ab cde", 0, 0},
        {"Ctrl+Right to the next word", kEditing, "ab cde", 20, 0, 0, 39, 0, ctrl, "ab cde", 3, 3},
        {"Ctrl+Right from the last word to the end", kEditing, "ab cde", 20, 4, 4, 39, 0, ctrl, "ab cde", 6, 6},
        {"Shift keeps the anchor", kEditing, "abcdef", 20, 3, 3, 37, 0, shift, "abcdef", 3, 2},
        {"a plain arrow collapses the selection", kEditing, "abcdef", 20, 1, 4, 39, 0, 0, "abcdef", 5, 5},
        {"Ctrl+Z does nothing", kEditing, "abc", 20, 1, 2, 'Z', 0x1A, ctrl, "abc", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row registers id 1 anew. The hotspot state is reset while the previous widget still
        // exists, and only then is that widget destroyed.
        ResetHotspots();
        owned_.clear();
        MyEditButton* e = Make(c.style, c.text, c.size);
        // Written directly, so that a row can start from a selection that would take several keys
        // to make.
        e->anchor = c.anchor;
        e->caret = c.caret;
        Keys(e, c.key, c.ch, c.mods);
        EXPECT_STREQ(e->text, c.expect);
        EXPECT_EQ(e->anchor, c.expectAnchor);
        EXPECT_EQ(e->caret, c.expectCaret);
    }
}

TEST_F(TextEntryTest, ShiftRightThreeTimesSelectsThreeCharacters) {
    MyEditButton* e = Make(kEditing, "abcdefgh", 20);
    e->anchor = e->caret = 2;
    // Each step moves the caret by one, 2 to 3, 4 and 5, while Shift holds the anchor at 2; the
    // selection ends up as "cde".
    for (int i = 0; i < 3; ++i) Keys(e, 39, 0, GSMOD_SHIFT);
    EXPECT_EQ(e->anchor, 2);
    EXPECT_EQ(e->caret, 5);
}

TEST_F(TextEntryTest, TheWidthLimitsTheTextUnlessTheShownPartScrolls) {
    // 40 pixels wide: six glyphs end at 6 x 6 - 1 = 35 <= 37; a seventh at 41.
    MyEditButton* fixed = Make(GSEDIT_EDITING, "", 20, 20, 20, 40, 12);
    // The cast to u8 keeps a character code from being sign-extended when it widens to u32.
    for (char c : std::string("abcdefgh")) Keys(fixed, 0, static_cast<u8>(c));
    EXPECT_STREQ(fixed->text, "abcdef") << "refused at the right edge";
    EXPECT_EQ(fixed->caret, 6);

    ResetHotspots();
    owned_.clear();
    // Same width as before, but with GSEDIT_SCROLL, so the width no longer refuses characters; the
    // start of the shown part moves instead.
    MyEditButton* scrolling = Make(kEditing, "", 20, 20, 20, 40, 12);
    std::vector<i32> starts;
    for (char c : std::string("abcdefghi")) {
        Keys(scrolling, 0, static_cast<u8>(c));
        // Recorded after each key, because the final value alone would not show a jump of several
        // characters on the way.
        starts.push_back(scrolling->scrollStart);
    }
    EXPECT_STREQ(scrolling->text, "abcdefghi");
    // Six glyphs fit, so the start stays 0 up to the sixth character and is then the caret minus
    // 6: 7 - 6 = 1, 8 - 6 = 2, 9 - 6 = 3.
    EXPECT_EQ(starts, (std::vector<i32>{0, 0, 0, 0, 0, 0, 1, 2, 3})) << "one character at a time";
    EXPECT_EQ(scrolling->VisibleEnd(), 9);
    Keys(scrolling, 36, 0);  // Home
    EXPECT_EQ(scrolling->scrollStart, 0);
    Keys(scrolling, 35, 0);  // End: from the start, then kept in view
    EXPECT_EQ(scrolling->scrollStart, 3);
    EXPECT_EQ(scrolling->caret, 9);

    ResetHotspots();
    owned_.clear();
    // At the default width of 200 pixels all twelve characters would fit, so here it is the buffer
    // that stops the typing.
    MyEditButton* small = Make(kEditing, "", 10);
    for (char c : std::string("0123456789AB")) Keys(small, 0, static_cast<u8>(c));
    EXPECT_STREQ(small->text, "012345678") << "a 10-byte buffer holds 9 characters";
}

// ---- the mouse -------------------------------------------------------------------------------

TEST_F(TextEntryTest, PressDragAndDoubleClickSelectWithTheMouse) {
    // Text starts 3 pixels into the button at 20: index i lies at 23 + 6i.
    MyEditButton* e = Make(kEditing, "hello  world", 40);
    // A move without a button comes first, to show that hovering alone does not activate the
    // widget.
    Mouse(win::WM_MOUSEMOVE, 20 + 17, 25);
    Frame();
    EXPECT_EQ(gHotspots.active, nullptr);
    // x = 37 is 14 pixels past the text's start at 23, and 14 / 6 falls on index 2.
    Mouse(win::WM_LBUTTONDOWN, 20 + 17, 25);
    Frame();
    EXPECT_EQ(gHotspots.active, e) << "a press makes the widget active";
    EXPECT_EQ(e->anchor, 2);
    EXPECT_EQ(e->caret, 2);
    // x = 53 is 30 pixels past the text's start, exactly index 5.
    Mouse(win::WM_MOUSEMOVE, 20 + 33, 25);
    Frame();
    EXPECT_EQ(e->anchor, 2) << "dragging moves only the caret";
    EXPECT_EQ(e->caret, 5);
    Mouse(win::WM_LBUTTONUP, 20 + 33, 25);
    Frame();

    // A double click on "hello" takes the word and the two blanks after it.
    Mouse(win::WM_LBUTTONDOWN, 20 + 17, 25);
    Frame();
    Mouse(win::WM_LBUTTONUP, 20 + 17, 25);
    Frame();
    Mouse(win::WM_LBUTTONDBLCLK, 20 + 17, 25);
    Frame();
    EXPECT_EQ(e->anchor, 0);
    // Five letters and two blanks put the caret at 7, the start of "world".
    EXPECT_EQ(e->caret, 7);
    // x = 80 lies well inside "world", so an ordinary drag would move the caret past 7.
    Mouse(win::WM_MOUSEMOVE, 20 + 60, 25);
    Frame();
    EXPECT_EQ(e->anchor, 0) << "holding the button after the double click keeps the word";
    EXPECT_EQ(e->caret, 7);
    Mouse(win::WM_LBUTTONUP, 20 + 60, 25);
    Frame();
    // The release clears the flag, so the word selection does not carry over into the next press.
    EXPECT_EQ(e->on & GSEDIT_WORD_SELECTED, 0u);

    // A press elsewhere ends the entry: the caret falls onto the anchor.
    Mouse(win::WM_LBUTTONDOWN, 300, 200);
    Frame();
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(e->caret, e->anchor);
}

TEST_F(TextEntryTest, ActivationEnterAndTheIBeam) {
    MyEditButton* e = Make(kEditing, "abcdef", 20, 20, 20, 40, 12);
    // HandleEvent is called without a frame here, so the test itself fills in the buffer and the
    // mouse position.
    gInput.buffer = buffer_.get();
    gInput.mouseX = 30;
    gInput.mouseY = 25;
    EXPECT_EQ(e->HandleEvent(GSEV_INSIDE), GSEV_INSIDE) << "inactive: nothing but the cursor";
    EXPECT_EQ(CursorRequests(), (std::vector<CursorRequest>{{GSEDIT_IBEAM, kGroup}}));
    e->cursor = -4;
    // Requests pile up in this list, so the earlier I-beam has to be removed before an empty list
    // can prove anything.
    CursorRequests().clear();
    e->HandleEvent(GSEV_INSIDE);
    EXPECT_TRUE(CursorRequests().empty()) << "a widget with a cursor of its own asks for no I-beam";
    e->cursor = 0;

    // The focus engine's activation selects everything shown.
    std::strcpy(e->text, "abcdefghij");
    const u32 r = e->HandleEvent(GSEV_ACTIVATE);
    EXPECT_EQ(gHotspots.active, e);
    // Masked to the two bits that matter, since the result may carry others.
    EXPECT_EQ(r & (GSEV_NOTIFY | GSEV_CONSUMED), GSEV_NOTIFY | GSEV_CONSUMED);
    EXPECT_EQ(e->anchor, 0);
    EXPECT_EQ(e->caret, 6) << "the visible end of a 40-pixel field";

    // Enter asks for a notification in the same event; with Shift it does not.
    gInput.keyCode = 13;
    EXPECT_EQ(e->HandleEvent(GSEV_INSIDE) & GSEV_NOTIFY, GSEV_NOTIFY);
    gInput.modifiers = GSMOD_SHIFT;
    EXPECT_EQ(e->HandleEvent(GSEV_INSIDE) & GSEV_NOTIFY, 0u);
    // Cleared so that the notification checked next comes from the deactivation and not from an
    // Enter still held in the input record.
    gInput.keyCode = 0;
    gInput.modifiers = 0;

    // Deactivation notifies once, hides the caret and collapses the selection.
    e->anchor = 1;
    e->caret = 4;
    EXPECT_EQ(e->HandleEvent(GSEV_DEACTIVATE) & GSEV_NOTIFY, GSEV_NOTIFY);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(e->caret, 1);
    EXPECT_EQ(e->on & GSEDIT_CARET_SHOWN, 0u);
    EXPECT_EQ(e->HandleEvent(GSEV_DEACTIVATE) & GSEV_NOTIFY, 0u) << "not active: no notification";

    // A display widget takes no events.
    e->style = GSEDIT_DISPLAY;
    EXPECT_EQ(e->HandleEvent(GSEV_ACTIVATE), 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
}

TEST_F(TextEntryTest, TheCaretBlinksOnTheVirtualClock) {
    MyEditButton* e = Make(kEditing, "abc", 20);
    gInput.buffer = buffer_.get();
    e->HandleEvent(GSEV_ACTIVATE);
    const win::DWORD start = Now();
    // Home is enough to restart the blink, although it leaves the text alone. The virtual clock
    // moves only by SetNow, so the blink time can be compared exactly.
    Keys(e, 36, 0);  // any edit resets the blink time
    EXPECT_EQ(e->blinkTime, start);
    // Runs through two full periods of 1000 ms and into a third, in steps of 100.
    for (win::DWORD t = 0; t <= 2100; t += 100) {
        SCOPED_TRACE(t);
        SetNow(start + t);
        // Zeroed at each step, so the count covers the single event below.
        e->redrawCount = 0;
        const bool before = (e->on & GSEDIT_CARET_SHOWN) != 0;
        e->HandleEvent(GSEV_INSIDE);
        const bool shown = (e->on & GSEDIT_CARET_SHOWN) != 0;
        // Shown for the first half of each second: from 0 to 400, from 1000 to 1400, and again
        // from 2000.
        EXPECT_EQ(shown, t % 1000 < 500);
        // After t = 0 the phase changes at 500, 1000, 1500 and 2000. A step such as 600 must not
        // redraw, or an idle caret would repaint the widget on each event.
        EXPECT_EQ(e->redrawCount > 0, shown != before) << "a change of phase redraws";
    }
}

// ---- the clipboard ---------------------------------------------------------------------------

TEST_F(TextEntryTest, CutCopyAndPasteThroughTheTextRecord) {
    MyEditButton* e = Make(kEditing, "abcdef", 10);
    e->anchor = 2;
    e->caret = 4;
    // Control letters arrive as the letter's key code together with its control character, 3 for
    // C, 24 for X and 22 for V.
    Keys(e, 'C', 3, GSMOD_CONTROL);
    EXPECT_EQ(ClipboardText(), "cd");
    EXPECT_STREQ(e->text, "abcdef") << "copying changes nothing";
    EXPECT_EQ(e->anchor, 2);
    EXPECT_EQ(e->caret, 4);
    std::string plain = "<none>";
    // Reads the clipboard through the Win32 calls and not through GSClipboard, so that the check
    // does not depend on the class that wrote the record.
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    if (win::HANDLE block = win::GetClipboardData(win::CF_TEXT)) {
        // The locked pointer is good only until GlobalUnlock, so the text is copied into the
        // string first.
        plain = static_cast<const char*>(win::GlobalLock(block));
        win::GlobalUnlock(block);
    }
    win::CloseClipboard();
    EXPECT_EQ(plain, "cd") << "the record is the clipboard's plain text";

    Keys(e, 'X', 24, GSMOD_CONTROL);
    EXPECT_STREQ(e->text, "abef");
    EXPECT_EQ(e->caret, 2);
    EXPECT_EQ(e->anchor, 2);
    EXPECT_EQ(ClipboardText(), "cd");

    // Pasting over a selection: only the room the buffer has left.
    std::strcpy(e->text, "abcdef");
    e->anchor = 2;
    e->caret = 4;
    // Nine digits are more than will fit. Without "cd" the text has 4 characters, and the 10-byte
    // buffer holds 9, which leaves room for 5: "12345" goes in at 2 and the caret ends at 2 + 5 =
    // 7.
    PutClipboardText("123456789");
    Keys(e, 'V', 22, GSMOD_CONTROL);
    EXPECT_STREQ(e->text, "ab12345ef") << "cut to fit; the rest stays behind it";
    EXPECT_EQ(e->caret, 7);
    EXPECT_EQ(e->anchor, 7);

    // Nothing to paste: nothing changes.
    win::layer::ResetClipboard();
    e->anchor = 0;
    e->caret = 2;
    Keys(e, 'V', 22, GSMOD_CONTROL);
    EXPECT_STREQ(e->text, "ab12345ef");
    EXPECT_EQ(e->anchor, 0);
    EXPECT_EQ(e->caret, 2);
}

// ---- drawing ---------------------------------------------------------------------------------

TEST_F(TextEntryTest, TheEditingStyleDrawsRunsSelectionAndCaret) {
    MyEditButton* e = Make(kEditing, "abcd", 20, 20, 20, 60, 10);
    // Five different colours, so that each pixel read below names the part that drew it.
    e->textColour = 1;
    e->backColour = 2;
    e->selTextColour = 3;
    e->selColour = 4;
    e->caretColour = 5;
    // The selection 1..3 covers glyphs 1 and 2, from x = 29 up to and including the free column at
    // 40.
    e->anchor = 1;
    e->caret = 3;
    // Set by hand, because no event runs here that would start the blink.
    e->on |= GSEDIT_CARET_SHOWN;
    DrawHotspots(0, 0);
    // Glyph i lies at 23 + 6i, five pixels wide; the column after it is free.
    struct Probe {
        i32 x, y;
        u8 colour;
        const char* what;
    };
    // The caret at index 3 is drawn at x = 40, one column left of glyph 3 at 41, so it covers the
    // last column of the selection fill. Glyph 3 spans 41 to 45, which makes 47 background again.
    // Row 29 is the last of the widget's ten rows.
    const Probe probes[] = {
        {21, 29, 2, "background"},       {23, 20, 1, "glyph 0: text colour"},
        {28, 20, 2, "after glyph 0"},    {29, 20, 3, "glyph 1: selected text colour"},
        {34, 20, 4, "selection fill"},   {29, 29, 4, "the fill is as high as the text"},
        {40, 20, 5, "the caret"},        {45, 20, 1, "glyph 3: text colour"},
        {47, 20, 2, "after the text"},
    };
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;

    e->on &= ~GSEDIT_CARET_SHOWN;
    DrawHotspots(1, 0);
    EXPECT_EQ(Pixel(40, 20), 4) << "without the caret the selection shows";
}

TEST_F(TextEntryTest, TheDisplayStyleWrapsAndScrollsByItsFirstLine) {
    // 30 pixels wide: "a", "bbbb", "cccc" are three lines; two fit in 25.
    MyEditButton* e = Make(GSEDIT_DISPLAY | GSEDIT_WRAP, "a bbbb cccc", 40, 20, 20, 30, 25);
    e->textColour = 7;
    e->backColour = 2;
    // The first line starts as -1, so the 0 expected below must have been written by the call.
    i32 total = 0, page = 0, first = -1;
    ASSERT_EQ(GetEditTextLines(1, &total, &page, &first), 1);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(page, 2) << "25 / the tallest glyph (10)";
    EXPECT_EQ(first, 0);
    DrawHotspots(1, 0);
    EXPECT_EQ(e->textControl->flags, GSTEXT_WRAP);
    // Here the text begins at the widget's left edge, without the 3 pixels the editing style
    // leaves. A second glyph would start at 26.
    EXPECT_EQ(Pixel(20, 20), 7);
    EXPECT_EQ(Pixel(26, 20), 2) << "the first line holds one glyph";

    // A buffer that records changes gets the button's whole rectangle, not
    // only the glyphs (no fill here).
    e->backColour = -1;
    buffer_->SetFlags(GSBUF_DIRTY);
    ASSERT_NE(buffer_->dirty, nullptr);
    // Emptied so that the area measured below belongs to the next draw alone.
    buffer_->dirty->Clear();
    DrawHotspots(1, 0);
    EXPECT_GE(buffer_->dirty->totalArea, 30 * 25) << "the glyphs alone cover far less";
    buffer_->ClearFlags(GSBUF_DIRTY);
    e->backColour = 2;

    e->redrawCount = 0;
    ASSERT_EQ(SetEditFirstLine(1, 1), 1);
    EXPECT_GT(e->redrawCount, 0);
    DrawHotspots(0, 0);
    EXPECT_EQ(Pixel(26, 20), 7) << "\"bbbb\" is now the top line";
    ASSERT_EQ(GetEditTextLines(1, &total, &page, &first), 1);
    EXPECT_EQ(total, 3) << "counted from line 0 whatever the first line";
    EXPECT_EQ(first, 1);

    // Centre-block and alignment bits.
    e->style = GSEDIT_WRAP | GSEDIT_CENTER_BLOCK | GSEDIT_RIGHT | GSEDIT_VCENTER | GSEDIT_CENTER_LINES | GSEDIT_FLAG8;
    DrawHotspots(1, 0);
    EXPECT_EQ(e->textControl->flags,
              GSTEXT_WRAP | GSTEXT_CENTER | 8 | GSTEXT_RIGHT | GSTEXT_CENTER_LINES | GSTEXT_VCENTER);

    // By id, for buttons that are not text entries.
    auto other = std::make_unique<GSIUserButton>(iface_.get(), GSIBTN_USER, nullptr);
    Register(std::move(other), 2, 0, 0, 5, 5);
    EXPECT_EQ(GetEditTextLines(2, &total, &page, &first), 0);
    EXPECT_EQ(SetEditFirstLine(2, 1), 0);
    EXPECT_EQ(GetEditBuffer(2), nullptr);
    char spare[4] = "xy";
    EXPECT_EQ(SetEditBuffer(2, spare, 4), 0);
}

TEST_F(TextEntryTest, SetEditBufferAttachesTheCallersBuffer) {
    MyEditButton* e = Make(kEditing, "abcdefgh", 20);
    e->anchor = 2;
    e->caret = 8;
    // This array is on the stack, while the widget stays with the fixture until after the test
    // body, so ownsText must be 0 or the widget would try to free it.
    char mine[8] = "xyz";
    EXPECT_EQ(SetEditBuffer(1, mine, 8), 8);
    EXPECT_EQ(GetEditBuffer(1), mine);
    EXPECT_EQ(e->ownsText, 0u) << "the old buffer was freed; this one is the caller's";
    // The new text has 3 characters: the caret comes back from 8 to 3, while the anchor at 2 still
    // fits and stays.
    EXPECT_EQ(e->caret, 3) << "positions past the new text's end come back to it";
    EXPECT_EQ(e->anchor, 2);
    // The selection is now 2..3, so the "w" replaces the "z", and it does so in the caller's own
    // array.
    Keys(e, 0, 'w');
    EXPECT_STREQ(mine, "xyw");
}

// ---- the record ------------------------------------------------------------------------------

TEST_F(TextEntryTest, TheRecordRoundTripsThroughAnInterfaceFile) {
    auto source = std::make_unique<MyEditButton>(iface_.get(), GSIBTN_TEXTENTRY, nullptr);
    source->id = 7;
    source->x = 4;
    source->y = 5;
    source->width = 90;
    source->height = 12;
    source->style = kEditing | GSEDIT_UPPER;
    source->textColour = 1;
    source->backColour = -1;
    source->selTextColour = 3;
    source->selColour = 4;
    source->caretColour = 5;
    source->CreateTextControl(GSEDIT_KIND_FONT, "block.gsf");
    ASSERT_NE(source->on & GSEDIT_OWNS_RESOURCE, 0u) << "flag bit 31 loads the font";
    char text[16] = "hello";
    // Borrowed from the stack for the time of writing. It is detached again after the save, so
    // that the widget does not keep a pointer to an array that is destroyed before it.
    source->text = text;
    source->bufferSize = 16;
    gsi::Interface screen;
    // The interface lists the widget by plain pointer; the unique_ptr above remains the owner.
    screen.buttons.push_back(source.get());
    std::string error;
    ASSERT_TRUE(gsi::WriteGsi(dir_.Host("edit.gsi"), screen, &error)) << error;
    source->text = nullptr;

    WidgetInterface loaded;
    ASSERT_NE(loaded.Load("edit.gsi", 0), 0u);
    // The cast also proves that the loader built a text entry from the record and not just some
    // button with id 7.
    auto* e = dynamic_cast<MyEditButton*>(FindButton(7));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->style, kEditing | GSEDIT_UPPER);
    EXPECT_EQ(e->textColour, 1);
    EXPECT_EQ(e->backColour, -1);
    EXPECT_EQ(e->selTextColour, 3);
    EXPECT_EQ(e->selColour, 4);
    EXPECT_EQ(e->caretColour, 5);
    EXPECT_EQ(e->bufferSize, 16);
    // Unlike the source, which pointed at a stack array, the loaded widget has allocated its
    // buffer and has to free it.
    EXPECT_EQ(e->ownsText, 1u);
    EXPECT_STREQ(e->text, "hello");
    EXPECT_EQ(e->TextControlKind(), GSEDIT_KIND_FONT);
    // Compared as a whole word, so any other state bit left on after loading would fail.
    EXPECT_EQ(e->on, GSEDIT_OWNS_RESOURCE) << "the saved word was 0; the font was loaded again";
    EXPECT_EQ(dynamic_cast<GSFontTextControl*>(e->textControl)->font, font_) << "the same registered font";
    loaded.Unload();
}

TEST_F(TextEntryTest, TheRecordsStringsStopAtTheirFieldsAndKeepTheFileAligned) {
    // The strings hold the exact bytes to put in the file, so a row can leave out the terminating
    // NUL on purpose.
    struct Case {
        const char* what;
        i32 size;          // the buffer size field
        std::string name;  // the name's bytes, NUL included when it has one
        std::string text;  // the initial text's bytes, likewise
        const char* loaded;
    };
    const std::string fullName(GSEDIT_NAME_SIZE, 'n');
    // The explicit lengths are needed because the constructor from a plain literal stops at the
    // first NUL: std::string("\0") would be empty and write no byte. A string in the record ends
    // at its NUL or at its field's size, whichever comes first. So "12345678" with size 8 is read
    // in full, all 8 bytes, but only 7 characters are kept to leave room for the NUL.
    const Case cases[] = {
        {"no buffer: the text is dropped up to its NUL", 0, std::string("\0", 1),
         std::string("an initial text without a buffer\0", 33), nullptr},
        {"a name filling its 260 bytes without a NUL", 8, fullName, std::string("1234567\0", 8), "1234567"},
        {"a text filling the buffer size without a NUL", 8, std::string("\0", 1), "12345678", "1234567"},
        {"a short text", 8, std::string("\0", 1), std::string("abc\0", 4), "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block ends the writer's life before the same file is opened for reading.
            GSFile out;
            ASSERT_TRUE(out.Open("record.bin", "wb"));
            // A text entry's record begins with the part common to all user buttons, so a plain
            // one is saved to produce it.
            GSIUserButton plain(nullptr, GSIBTN_USER, nullptr);
            ASSERT_TRUE(plain.Save(&out));
            // The fixed fields in file order: the style, five colours, the buffer size and the
            // kind of text control. The two strings follow directly.
            const u32 fields[] = {kEditing, 1, 2, 3, 4, 5, static_cast<u32>(c.size), GSEDIT_KIND_NONE};
            for (u32 f : fields) le::WriteU32(out, f);
            out.Write(c.name.data(), static_cast<u32>(c.name.size()));
            out.Write(c.text.data(), static_cast<u32>(c.text.size()));
            // A marker behind the strings. If the reader took one byte too many or too few, the
            // four bytes read back would be shifted and would not match.
            le::WriteU32(out, 0xCAFEF00Du);
        }
        GSFile in;
        ASSERT_TRUE(in.Open("record.bin", "rb"));
        // This file has no interface header to supply a version, so the global is set before the
        // constructor reads the record.
        gInterfaceVersion = GSI_VERSION_SAVED;
        MyEditButton e(nullptr, GSIBTN_TEXTENTRY, &in);
        EXPECT_EQ(e.bufferSize, c.size);
        EXPECT_EQ(e.textControl, nullptr);
        if (c.loaded) {
            ASSERT_NE(e.text, nullptr);
            EXPECT_STREQ(e.text, c.loaded) << "at most size - 1 characters";
        } else {
            EXPECT_EQ(e.text, nullptr);
            EXPECT_EQ(e.HandleEvent(GSEV_ACTIVATE), 0u) << "no text, no editing";
        }
        u32 marker = 0;
        ASSERT_TRUE(le::ReadU32(in, marker));
        EXPECT_EQ(marker, 0xCAFEF00Du) << "the next field starts right after the strings";
    }
}

}  // namespace
