// List boxes: selection and scrolling, clicks (edges count), multi-selection
// with Control and Shift and a row count the screens raise, the hover sound,
// the arrow keys and the pointer, partial against full drawing through the
// real DrawHotspots, the row colours, the record with its text table and
// font, and the by-id operations.
#include <memory>
#include <string>
#include <vector>

#include "applib/anim.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "applib/gstext.h"
#include "applib/textcontrol.h"
#include "gsa/gsa_writer.h"
#include "gsi/gsi_writer.h"
#include "gst/gst_writer.h"
#include "applib/widget_fixture.h"

using namespace widgettest;

namespace {

// One logged DrawRow call. In the expected logs, row -1 with state 16 is the erase of the whole
// list, and state 8 is the erase that comes before a single row is drawn again.
struct Drawn {
    i32 row;
    i32 state;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};
// Lets a failed comparison print a log as (row,state) pairs. It has to be in the same namespace as
// Drawn for the test library to find it.
std::ostream& operator<<(std::ostream& os, const Drawn& d) { return os << "(" << d.row << "," << d.state << ")"; }

// A string list that logs every row it draws.
class RecordingList : public MyStringListBox {
public:
    using MyStringListBox::MyStringListBox;
    // Logs before calling the base, so a call that ends up drawing nothing still counts, and
    // passes the base's result on so that the caller behaves as with a plain list.
    i32 DrawRow(i32 row, i32 state) override {
        log.push_back(Drawn{row, state});
        return MyStringListBox::DrawRow(row, state);
    }
    std::vector<Drawn> log;
};

// Names are made on demand and kept in a static table, because the caller gets a bare pointer.
// That pointer holds until a call for a higher row grows the table. The size is cast to signed so
// that row -1 ends the loop at once and yields nullptr; an unsigned comparison would turn -1 into
// a huge number.
const char* RowName(i32 row) {
    static std::vector<std::string> names;
    while (static_cast<i32>(names.size()) <= row) names.push_back("row " + std::to_string(names.size()));
    return row >= 0 ? names[static_cast<std::size_t>(row)].c_str() : nullptr;
}

constexpr i32 kX = 10, kY = 10, kW = 80, kH = 50;  // five rows of 10

// Fixture that owns the text control, while the list has only a raw pointer to it. A second Make
// in one test replaces the control, so the former list must be gone by then.
class ListTest : public WidgetTest {
protected:
    // A list of rows named "row n" at (10, 10, 80, 50), registered as id 1.
    RecordingList* Make(i32 rows, bool multi = false) {
        // There is no file to read a record from, so the fields a record would supply are set by
        // hand below.
        auto l = std::make_unique<RecordingList>(iface_.get(), GSIBTN_LISTBOX, nullptr);
        control_ = std::make_unique<GSFontTextControl>(nullptr, 7);
        control_->font = font_;
        l->textControl = control_.get();  // not made by the list: the test's
        l->rowTextCallback = RowName;
        l->rowCount = rows;
        l->pageRows = 5;
        l->multiSelect = multi ? 1 : 0;
        // Five different values, so that a single pixel tells which colour a row was drawn with.
        l->normalColour = 1;
        l->selectedColour = 2;
        l->hoverColour = 3;
        l->selHoverColour = 4;
        l->backColour = 5;
        return Register(std::move(l), 1, kX, kY, kW, kH);
    }
    // The row's centre in the buffer, with the top row at 0.
    static i32 RowY(i32 shownIndex) { return kY + 10 * shownIndex + 5; }
    // Presses and releases over a shown row. The press is run step by step instead of through
    // Frame, so that the modifiers can be put in after the input is latched and before the
    // hotspots are processed. The release gets a frame of its own, so the next click starts with
    // the button up.
    void ClickRow(i32 shownIndex, u32 modifiers = 0) {
        Mouse(win::WM_LBUTTONDOWN, 40, RowY(shownIndex));
        LatchInput();
        gInput.modifiers = modifiers;
        ProcessHotspots(0);
        DrawHotspots(0, 0);
        Mouse(win::WM_LBUTTONUP, 40, RowY(shownIndex));
        Frame();
    }
    // Compares with 1 because IsRowSelected answers -1 for a row outside the list, which would
    // also pass as true.
    std::vector<i32> Flagged(MyListBox* l) {
        std::vector<i32> rows;
        for (i32 r = 0; r < l->rowCount; ++r)
            if (l->IsRowSelected(r) == 1) rows.push_back(r);
        return rows;
    }
    // Counts over the whole log of sound calls, so the numbers expected in a test are running
    // totals.
    i32 Sounds(i32 id) const {
        i32 n = 0;
        for (const auto& c : sound_.calls)
            if (c.what == "play" && c.id == id) ++n;
        return n;
    }
    std::unique_ptr<GSFontTextControl> control_;
};

// ---- selection and scrolling -----------------------------------------------------------------

TEST_F(ListTest, SetSelectionScrollsTheRowIntoView) {
    // With page 3, selecting row 5 gives top 5 - 3 + 1 = 3, while top 2 already shows rows 2 to 4
    // and stays. A row outside 0 to 7 makes the result 0 and leaves the top alone, yet it is still
    // stored as the selection and still asks for a redraw.
    struct Case {
        const char* name;
        i32 page, top, row;
        i32 result, expectTop;
    };
    const Case cases[] = {
        {"below the page: the row becomes the last shown", 3, 0, 5, 1, 3},
        {"inside the page: no scrolling", 3, 2, 4, 1, 2},
        {"above the top: the row becomes the top", 3, 4, 1, 1, 1},
        {"no row: stored, nothing scrolls", 3, 2, -1, 0, 2},
        {"past the rows", 3, 2, 8, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hotspots are reset while the former list still exists; only then is it destroyed and
        // a new one registered under the same id.
        ResetHotspots();
        owned_.clear();
        RecordingList* l = Make(8);
        l->pageRows = c.page;
        l->topRow = c.top;
        // Cleared so that the check below sees only the request made by SetSelection.
        l->redrawCount = 0;
        EXPECT_EQ(l->SetSelection(c.row), c.result);
        EXPECT_EQ(l->selection, c.row);
        EXPECT_EQ(l->topRow, c.expectTop);
        EXPECT_GT(l->redrawCount, 0);
        // A stamp equal to the count marks the request as the list's own, which leaves partial
        // drawing possible. A request from elsewhere draws everything, as the drawing test below
        // shows.
        EXPECT_EQ(l->redrawStamp, static_cast<u32>(l->redrawCount)) << "a redraw of the list's own";
    }

    // -1 shows no row selected.
    RecordingList* l = owned_.empty() ? nullptr : dynamic_cast<RecordingList*>(owned_.back().get());
    ASSERT_NE(l, nullptr);
    l->topRow = 0;
    l->SetSelection(-1);
    // Forces every shown row into the log; a partial drawing could leave out the row that is
    // wrongly marked.
    l->fullRedraw = 1;
    l->log.clear();
    DrawHotspots(1, 0);
    for (const Drawn& d : l->log) EXPECT_TRUE(d.state == GSROW_NORMAL || d.state == GSROW_ERASE_ALL) << d;
    i32 second = 0;
    l->selection = 3;
    // With single selection the out parameter receives the selected row. With multi-selection it
    // receives the row count instead.
    EXPECT_EQ(l->CountSelected(&second), 1);
    EXPECT_EQ(second, 3);
    l->selection = GSLIST_NO_SELECTION;
    EXPECT_EQ(l->CountSelected(&second), 0);
    EXPECT_EQ(second, GSLIST_NO_SELECTION);
}

TEST_F(ListTest, ClicksSelectTheRowUnderTheMouseAndEdgesCount) {
    RecordingList* l = Make(8);
    DrawHotspots(0, 0);  // the rows shown are known after a drawing
    EXPECT_EQ(l->rowsShown, 5);
    ClickRow(1);
    EXPECT_EQ(l->selection, 1);
    EXPECT_EQ(l->hoverRow, 1);
    // y = 20 is the bottom edge of row 0 and the top edge of row 1: the
    // search from the top finds row 0.
    Mouse(win::WM_LBUTTONDOWN, 40, 20);
    Frame();
    EXPECT_EQ(l->selection, 0);
    Mouse(win::WM_LBUTTONUP, 40, 20);
    Frame();
    // A click on the list consumes the pass and asks for a notification.
    gInput.buffer = buffer_.get();
    gInput.mouseX = 40;
    gInput.mouseY = RowY(3);
    // The input is filled in by hand here, so HandleEvent can be called directly and its result
    // bits checked without a frame. The y of RowY(3) is 45, inside row 3.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    EXPECT_EQ(l->HandleEvent(GSEV_INSIDE), GSEV_INSIDE | GSEV_CONSUMED | GSEV_NOTIFY);
    gInput.left = 0;
    EXPECT_EQ(l->HandleEvent(GSEV_INSIDE), GSEV_INSIDE);
    // Without the inside bit the list drops its hover row but keeps the selection made by the
    // click.
    EXPECT_EQ(l->HandleEvent(0), 0u);
    EXPECT_EQ(l->hoverRow, -1) << "outside, no row is hovered";
    EXPECT_EQ(l->selection, 3);
}

TEST_F(ListTest, MultiSelectionWithControlAndShift) {
    RecordingList* l = Make(8, true);
    DrawHotspots(0, 0);
    // A plain click leaves only its own row flagged, Control flips one flag, and Shift flags a
    // range.
    ClickRow(2);
    EXPECT_EQ(Flagged(l), (std::vector<i32>{2}));
    ClickRow(4, GSMOD_CONTROL);
    EXPECT_EQ(Flagged(l), (std::vector<i32>{2, 4}));
    EXPECT_EQ(l->selection, 4);
    ClickRow(4, GSMOD_CONTROL);
    EXPECT_EQ(Flagged(l), (std::vector<i32>{2}));
    EXPECT_EQ(l->selection, GSLIST_NO_SELECTION) << "a flag turned off leaves no selection";
    ClickRow(2, GSMOD_CONTROL);
    EXPECT_TRUE(Flagged(l).empty());
    EXPECT_EQ(l->selection, GSLIST_NO_SELECTION);

    // Shift from no selection (-10): the range starts at row 0.
    ClickRow(3, GSMOD_SHIFT);
    EXPECT_EQ(Flagged(l), (std::vector<i32>{0, 1, 2, 3}));
    EXPECT_EQ(l->selection, 3);
    // The plain click reduces the flags to row 1, and Shift on row 3 then makes row 3 the
    // selection. The next Shift click, on row 0, therefore spans 0 to 3.
    ClickRow(1);
    ClickRow(3, GSMOD_SHIFT);
    EXPECT_EQ(Flagged(l), (std::vector<i32>{1, 2, 3}));
    ClickRow(0, GSMOD_SHIFT);
    EXPECT_EQ(Flagged(l), (std::vector<i32>{0, 1, 2, 3})) << "from the clicked row to the drawn selection";
    i32 count = 0;
    EXPECT_EQ(l->CountSelected(&count), 4);
    // In multi-selection the out parameter is the number of rows, 8, and the result is the number
    // of flags set.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(l->IsRowSelected(-1), -1);
    EXPECT_EQ(l->IsRowSelected(8), -1);
    EXPECT_EQ(l->IsRowSelected(5), 0);

    // The screens raise the row count directly: the flags grow with it.
    l->rowCount = 40;
    l->pageRows = 5;
    // The new top is 37 - 5 + 1 = 33. Selecting by call adds a flag and clears none, so the rows
    // clicked earlier stay flagged.
    EXPECT_EQ(l->SetSelection(37), 1);
    EXPECT_EQ(l->IsRowSelected(37), 1);
    EXPECT_EQ(l->IsRowSelected(0), 1) << "the old flags stay";
    EXPECT_EQ(l->topRow, 33);
    // Row 40 is the first one past the end, so it is refused and gets no flag.
    EXPECT_EQ(l->SetSelection(40), 0);
    EXPECT_EQ(l->IsRowSelected(40), -1);
    l->rowCount = 3;  // and lowered: nothing past it is read
    // Of the flagged rows 0, 1, 2, 3 and 37, only the first three are still within the count.
    EXPECT_EQ(l->CountSelected(&count), 3);
    EXPECT_EQ(count, 3);
}

TEST_F(ListTest, TheHoverRowPlaysTheRolloverSound) {
    Make(8);
    DrawHotspots(0, 0);
    const auto moveTo = [&](i32 y) {
        Mouse(win::WM_MOUSEMOVE, 40, y);
        Frame();
    };
    moveTo(RowY(0));
    // Two pixels lower is still row 0, so the hover row does not change and no second sound is
    // due.
    moveTo(RowY(0) + 2);
    EXPECT_EQ(Sounds(GSI_DEFAULT_ROLLOVER_SOUND), 1) << "once per row change";
    moveTo(RowY(2));
    EXPECT_EQ(Sounds(GSI_DEFAULT_ROLLOVER_SOUND), 2);
    // The list ends at y = 60, so this is well below it.
    moveTo(200);
    EXPECT_EQ(Sounds(GSI_DEFAULT_ROLLOVER_SOUND), 2) << "leaving the list is silent";
    // The id is read when the sound is played, so setting it in mid-test affects the very next row
    // change.
    RolloverSoundId = 4321;
    moveTo(RowY(1));
    EXPECT_EQ(Sounds(4321), 1) << "the game's sound id";
}

TEST_F(ListTest, ArrowKeysMoveTheHoverTheTopAndThePointer) {
    RecordingList* l = Make(8);
    // The keys move on from the hover row, which is set directly since no mouse move has chosen
    // one.
    l->hoverRow = 0;
    gInput.keyCode = 38;
    EXPECT_EQ(l->HandleArrowKey(), -1) << "Up on row 0";
    gInput.keyCode = 40;
    // Rows 1 to 4 are all on the first page, so the hover moves and the top stays at 0. The result
    // is 0 for a handled step, -1 at the first row and 1 at the last.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l->HandleArrowKey(), 0);
    EXPECT_EQ(l->hoverRow, 4);
    EXPECT_EQ(l->topRow, 0);
    EXPECT_EQ(Pointer().x, kX + kW / 2);
    EXPECT_EQ(Pointer().y, RowY(4)) << "the pointer follows the hover row";
    EXPECT_EQ(l->HandleArrowKey(), 0);
    EXPECT_EQ(l->hoverRow, 5);
    EXPECT_EQ(l->topRow, 1) << "a row below the list scrolls it by one";
    // The list scrolled instead, so the pointer stays on the last shown place, now holding row 5.
    EXPECT_EQ(Pointer().y, RowY(4));
    EXPECT_EQ(l->HandleArrowKey(), 0);
    EXPECT_EQ(l->HandleArrowKey(), 0);
    // Hover row 7 on a page of 5 gives top 7 - 5 + 1 = 3.
    EXPECT_EQ(l->topRow, 3);
    EXPECT_EQ(l->HandleArrowKey(), 1) << "Down on the last row";
    EXPECT_EQ(l->hoverRow, 7);
    gInput.keyCode = 38;
    // Five steps take the hover from 7 to 2. The first four end on row 3, which is the top row, so
    // only the fifth scrolls.
    for (int i = 0; i < 5; ++i) l->HandleArrowKey();
    EXPECT_EQ(l->hoverRow, 2);
    EXPECT_EQ(l->topRow, 2) << "a row above the list scrolls it back";
    EXPECT_EQ(Pointer().y, RowY(0));
    // Any key that is not an arrow leaves the hover alone and gives 0, the same result as a
    // handled step.
    gInput.keyCode = 13;
    EXPECT_EQ(l->HandleArrowKey(), 0);
    EXPECT_EQ(l->hoverRow, 2);
    gInput.keyCode = 0;

    // An empty list is not focusable.
    l->rowCount = 0;
    // HandleEvent brings the focusable flag up to date from the row count, so a count changed
    // directly shows in the flag only after the next call.
    l->HandleEvent(0);
    EXPECT_EQ(l->flags & GSHS_FOCUSABLE, 0u);
    l->rowCount = 2;
    l->HandleEvent(0);
    EXPECT_EQ(l->flags & GSHS_FOCUSABLE, GSHS_FOCUSABLE);
}

// ---- drawing ---------------------------------------------------------------------------------

TEST_F(ListTest, PartialAndFullDrawingThroughDrawHotspots) {
    RecordingList* l = Make(8);
    // Runs one frame with the pointer at y and returns a copy of what it drew. The release is sent
    // after the frame, so it is handled in the next step and the log holds the effect of the press
    // alone.
    const auto step = [&](i32 y, bool click = false) {
        l->log.clear();
        Mouse(win::WM_MOUSEMOVE, 40, y);
        if (click) Mouse(win::WM_LBUTTONDOWN, 40, y);
        Frame();
        if (click) Mouse(win::WM_LBUTTONUP, 40, y);
        return l->log;
    };
    using Log = std::vector<Drawn>;
    Frame();
    EXPECT_EQ(l->log, (Log{{-1, 16}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}})) << "the first drawing";
    EXPECT_EQ(step(RowY(2)), (Log{{-1, 16}, {0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}}))
        << "full: the top was not yet recorded";
    // A partial drawing erases a row and draws it again: 8, then 4 for a row both selected and
    // hovered.
    EXPECT_EQ(step(RowY(2), true), (Log{{2, 8}, {2, 4}})) << "the selection arrives on the hover row";
    // The row being left comes first and falls back to plain selected, 2; the row being entered
    // follows with hover, 1. The other three are untouched.
    EXPECT_EQ(step(RowY(3)), (Log{{2, 8}, {2, 2}, {3, 8}, {3, 1}})) << "the hover moves";
    EXPECT_EQ(step(RowY(3)), Log{}) << "nothing changed, nothing drawn";

    // Another's redraw request (a new top) is a full drawing.
    ASSERT_EQ(SetListTop(1, 1), 1);
    // With the top at 1 the list shows rows 1 to 5, and the third place is row 3. Row 2 keeps its
    // selected state because the selection is a data row, not a place on the screen.
    EXPECT_EQ(step(RowY(2)), (Log{{-1, 16}, {1, 0}, {2, 2}, {3, 1}, {4, 0}, {5, 0}}));
    EXPECT_EQ(step(RowY(3)).front(), (Drawn{-1, 16})) << "the top changed since the last recorded one";
    // Back to partial drawing, now that the recorded top matches: row 4 loses the hover and row 3
    // gains it.
    EXPECT_EQ(step(RowY(2)), (Log{{4, 8}, {4, 0}, {3, 8}, {3, 1}}));
    SetHotspotRedraw(1, 1, 0);
    // Six entries are one full drawing: the erase of the whole list and five rows.
    EXPECT_EQ(step(RowY(2)).size(), 6u) << "another's request after a partial drawing still draws everything";

    // The full-redraw flag and selected flags rule partial drawing out.
    l->fullRedraw = 1;
    EXPECT_EQ(step(RowY(1)).size(), 6u);
    l->fullRedraw = 0;
    l->multiSelect = 1;
    // The first click in multi-selection creates the flags. From then on even a plain hover
    // change, as in the step below, draws the whole list.
    step(RowY(1), true);
    EXPECT_NE(l->selectedFlags, nullptr);
    EXPECT_EQ(step(RowY(0)).size(), 6u);

    // Hidden: nothing.
    l->flags |= GSHS_HIDDEN;
    l->log.clear();
    DrawHotspots(1, 0);
    EXPECT_TRUE(l->log.empty());
}

TEST_F(ListTest, RowColoursFollowTheState) {
    RecordingList* l = Make(8);
    l->topRow = 0;
    DrawHotspots(1, 0);
    // Row r's first glyph lies at (10, 10 + 10r); the column at 15 is free.
    struct Case {
        i32 state;
        u8 glyph;
    };
    const Case cases[] = {{GSROW_NORMAL, 1}, {GSROW_HOVER, 3}, {GSROW_SELECTED, 2}, {GSROW_SELECTED_HOVER, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Erasing first removes the glyph of the previous case, so the pixel read next can come
        // only from this state's drawing.
        EXPECT_EQ(l->DrawRow(2, GSROW_ERASE), 1);
        EXPECT_EQ(Pixel(10, 30), 5) << "erased to the background";
        EXPECT_EQ(l->DrawRow(2, c.state), 1);
        EXPECT_EQ(Pixel(10, 30), c.glyph);
        EXPECT_EQ(Pixel(15, 30), 5);
    }
    // Negative colours fall back to the normal colour.
    l->hoverColour = -1;
    l->selectedColour = -1;
    l->selHoverColour = -1;
    for (i32 state : {GSROW_HOVER, GSROW_SELECTED, GSROW_SELECTED_HOVER}) {
        l->DrawRow(2, state);
        EXPECT_EQ(Pixel(10, 30), 1) << state;
    }
    EXPECT_EQ(l->DrawRow(8, GSROW_NORMAL), 0) << "no such row";
    EXPECT_EQ(l->DrawRow(-1, GSROW_ERASE), 0);

    // A row cut by the buffer's clip draws only inside it.
    buffer_->SetClipRect(0, 0, 320, 35);
    l->DrawRow(3, GSROW_SELECTED);
    EXPECT_EQ(Pixel(10, 40), 1) << "row 3 starts below the clip";
    // Row 4 starts at y = 50, wholly outside the clip. That counts as done and gives 1, whereas a
    // row that does not exist gives 0.
    EXPECT_EQ(l->DrawRow(4, GSROW_SELECTED), 1) << "nothing left of it: done";
    buffer_->SetClipRect(0, 0, 320, 240);

    // Background -1: erasing draws the button's own picture.
    gsa::Anim a;
    a.width = 100;
    a.height = 100;
    // The frame is exactly the size of the list and filled with 9, a value no list colour has, so
    // a 9 in the buffer must come from the picture.
    gsa::Frame f;
    f.width = kW;
    f.height = kH;
    f.events = gsa::Events().Rect(0, 0, kW, kH, 9, gsa::Events::Filled(9)).words;
    a.frames.push_back(f);
    a.tags = {{0, 1}};
    ASSERT_TRUE(gsa::WriteGsa(dir_.Host("list.gsa"), a));
    iface_->anim = LoadAnim("list.gsa");
    ASSERT_NE(iface_->anim, nullptr);
    l->tag = 1;
    l->backColour = -1;
    l->DrawRow(2, GSROW_ERASE);
    EXPECT_EQ(Pixel(15, 30), 9);
    // Row 2 covers y = 30 to 39, so the glyph of row 3 at y = 40 has to survive.
    EXPECT_EQ(Pixel(10, 40), 1) << "only the row's rectangle";
    l->DrawRow(-1, GSROW_ERASE_ALL);
    EXPECT_EQ(Pixel(15, 40), 9);
    EXPECT_EQ(Pixel(15, 60), 0) << "clipped to the list";
}

// ---- the record ------------------------------------------------------------------------------

TEST_F(ListTest, TheRecordLoadsTheTextTableAndMeasuresThePage) {
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir_.Host("rows.gst"), {"alpha", "beta", "gamma"}, &error)) << error;
    ASSERT_NE(LoadText(500, "rows.gst", 0), nullptr);

    struct Case {
        const char* name;
        i32 height;
        const char* font;
        i32 pageRows;
    };
    // The block font gives rows of 10 pixels. A height of 45 leaves 5 over, which is not more than
    // half a row, so 4 rows count; 46 leaves 6, so 5 do. Without a font there is no row height to
    // divide by, and the default page is used.
    const Case cases[] = {
        {"45 pixels: 4 rows, the rest under half a row", 45, "block.gsf", 4},
        {"46 pixels: the rest over half a row counts", 46, "block.gsf", 5},
        {"a font that is not there: rows of no height", 46, "missing.gsf", GSLIST_DEFAULT_PAGE_ROWS},
    };
    u32 id = 10;
    std::vector<std::unique_ptr<MyStringListBox>> sources;
    gsi::Interface screen;
    for (const Case& c : cases) {
        auto s = std::make_unique<MyStringListBox>(iface_.get(), GSIBTN_LISTBOX, nullptr);
        s->id = id++;
        s->width = 80;
        s->height = c.height;
        s->normalColour = 1;
        s->selectedColour = -1;
        s->hoverColour = 3;
        s->selHoverColour = 4;
        s->backColour = -1;
        s->firstStringId = 500;
        s->CreateTextControl(1, c.font);
        // The screen keeps a bare pointer, so the sources must live until the file is written.
        // Moving the unique_ptr afterwards does not move the list itself.
        screen.buttons.push_back(s.get());
        sources.push_back(std::move(s));
    }
    ASSERT_TRUE(gsi::WriteGsi(dir_.Host("list.gsi"), screen, &error)) << error;
    sources.clear();
    // With the table gone from memory, the lists have to load it through their own records, which
    // the loaded-text bit confirms below.
    UnloadText(500);

    WidgetInterface loaded;
    ASSERT_NE(loaded.Load("list.gsi", 0), 0u);
    id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* l = dynamic_cast<MyStringListBox*>(FindButton(id++));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->pageRows, c.pageRows);
        EXPECT_EQ(l->rowCount, 3);
        EXPECT_EQ(l->normalColour, 1);
        EXPECT_EQ(l->selectedColour, -1);
        EXPECT_EQ(l->hoverColour, 3);
        EXPECT_EQ(l->selHoverColour, 4);
        EXPECT_EQ(l->backColour, -1);
        // Both bits are expected even for the missing font: the control is made although its font
        // could not be loaded.
        EXPECT_EQ(l->on & (GSLIST_LOADED_TEXT | GSLIST_MADE_CONTROL), GSLIST_LOADED_TEXT | GSLIST_MADE_CONTROL);
        EXPECT_STREQ(l->RowText(2), "gamma");
        EXPECT_EQ(l->FindRow("beta"), 1);
        EXPECT_EQ(l->FindRow("Beta"), -1) << "case counts";
        EXPECT_EQ(l->FindRow(nullptr), -1);
    }
    loaded.Unload();
    EXPECT_EQ(FindTextTable(500), nullptr) << "the lists gave their table back";
}

TEST_F(ListTest, TheRecordsNamesStopAtTheirFieldsAndKeepTheFileAligned) {
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir_.Host("rows.gst"), {"alpha", "beta", "gamma"}, &error)) << error;
    const std::string full(GSLIST_NAME_SIZE, 'x');  // no NUL within the field
    // The length is given so that the closing NUL becomes part of the string; building from the
    // literal alone would stop before it.
    const std::string rows("rows.gst\0", 9);
    const std::string block("block.gsf\0", 10);
    struct Case {
        const char* what;
        std::string table;
        u32 kind;
        std::string resource;
        i32 rowCount;
        bool fontLoaded;
    };
    // A name that fills its field matches no file. As a table name it leaves the list with 0 rows
    // while the font still loads; as a resource name it leaves the 3 rows intact.
    const Case cases[] = {
        {"short names", rows, 1, block, 3, true},
        {"a table name filling its field", full, 1, block, 0, true},
        {"a resource name filling its field", rows, 2, full, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block closes the file through the destructor before it is opened again for
            // reading.
            GSFile out;
            ASSERT_TRUE(out.Open("record.bin", "wb"));
            GSIUserButton plain(nullptr, GSIBTN_USER, nullptr);
            plain.flags = 0xC0000000u;  // load the text table and the resource
            ASSERT_TRUE(plain.Save(&out));
            // The list's own part follows the plain button's: five colours, the first string id,
            // the table name, the kind of control and the resource name.
            for (u32 colour : {1u, 2u, 3u, 4u, 5u}) le::WriteU32(out, colour);
            le::WriteU32(out, 500);  // first string id
            // Only the bytes of the name are written, without padding. The reader must therefore
            // stop at the NUL or at the end of the field, whichever comes first.
            out.Write(c.table.data(), static_cast<u32>(c.table.size()));
            le::WriteU32(out, c.kind);
            out.Write(c.resource.data(), static_cast<u32>(c.resource.size()));
            le::WriteU32(out, 0xCAFEF00Du);
        }
        GSFile in;
        ASSERT_TRUE(in.Open("record.bin", "rb"));
        // The record stands alone with no screen file around it, so the version is set by hand
        // before the constructor reads.
        gInterfaceVersion = GSI_VERSION_SAVED;
        {
            // The constructor reads the whole record from the file. The list ends with this block,
            // so its text table is released before the next case begins.
            MyStringListBox l(iface_.get(), GSIBTN_LISTBOX, &in);
            EXPECT_EQ(l.rowCount, c.rowCount);
            if (c.kind == 1) {
                auto* control = dynamic_cast<GSFontTextControl*>(l.textControl);
                ASSERT_NE(control, nullptr);
                EXPECT_EQ(control->font != nullptr, c.fontLoaded);
            } else {
                EXPECT_NE(dynamic_cast<GSBitmapTextControl*>(l.textControl), nullptr);
            }
        }
        u32 marker = 0;
        ASSERT_TRUE(le::ReadU32(in, marker));
        EXPECT_EQ(marker, 0xCAFEF00Du) << "the next field starts right after the names";
    }
}

TEST_F(ListTest, ListInfoAndTopById) {
    RecordingList* l = Make(8);
    // The top starts at -1 so that the expected 0 proves it was written.
    i32 count = 0, page = 0, top = -1;
    ASSERT_EQ(GetListInfo(1, &count, &page, &top), 1);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(page, 5);
    EXPECT_EQ(top, 0);
    struct Case {
        i32 asked, top;
    };
    // The top is held between 0 and the last row: with 8 rows, 99 becomes 7, not the 3 that would
    // fill the page. A corrected value still gives 1 and asks for a redraw.
    for (const Case& c : {Case{3, 3}, Case{-4, 0}, Case{99, 7}}) {
        l->redrawCount = 0;
        EXPECT_EQ(SetListTop(1, c.asked), 1);
        EXPECT_EQ(l->topRow, c.top) << c.asked;
        EXPECT_GT(l->redrawCount, 0);
    }
    // A registered button that is not a list is answered with 0, just like the unknown id 77.
    Register(std::make_unique<GSIUserButton>(iface_.get(), GSIBTN_USER, nullptr), 2, 0, 0, 5, 5);
    EXPECT_EQ(GetListInfo(2, &count, &page, &top), 0);
    EXPECT_EQ(SetListTop(2, 1), 0);
    EXPECT_EQ(GetListInfo(77, &count, &page, &top), 0);
}

}  // namespace
