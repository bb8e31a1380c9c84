// Scroll bars and the focus pointer: the layout from the animation, the
// target's range and value, dragging and snapping the thumb, repeats of a
// held arrow on the virtual clock (first at the end of the press animation,
// then after max(interval, 500) ms, then every interval), paging on the
// track, the bar without arrows, drawing and erasing the thumb, the record,
// the arrow keys between the arrows and the pointer following the focus.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "applib/anim.h"
#include "applib/textcontrol.h"
#include "gsa/gsa_writer.h"
#include "gsi/gsi_writer.h"
#include "applib/widget_fixture.h"

using namespace widgettest;

namespace {

// Four frames per part: arrow A 0-3 at (0,0,10,10), the track 4, arrow B 5-8,
// the thumb 9-12. Each frame fills its box (events are relative to the box)
// with its own colour: arrow A 20+i,
// the track 10, arrow B 30+i, the thumb 40+i. Tags start each part.
struct BarShape {
    GSRect track;
    GSRect thumb;
    GSRect arrowB;
};
constexpr BarShape kVertical{{0, 10, 10, 170}, {-2, 10, 14, 20}, {0, 180, 10, 10}};

gsa::Anim BarAnim(const BarShape& s) {
    gsa::Anim a;
    a.width = 200;
    a.height = 200;
    auto frame = [&](const GSRect& box, i32 colour) {
        gsa::Frame f;
        f.x = box.x;
        f.y = box.y;
        f.width = box.width;
        f.height = box.height;
        f.events = gsa::Events()
                       .Rect(0, 0, box.width, box.height, colour, gsa::Events::Filled(static_cast<u32>(colour)))
                       .words;
        a.frames.push_back(f);
    };
    for (i32 i = 0; i < 4; ++i) frame(GSRect{0, 0, 10, 10}, 20 + i);
    frame(s.track, 10);
    for (i32 i = 0; i < 4; ++i) frame(s.arrowB, 30 + i);
    for (i32 i = 0; i < 4; ++i) frame(s.thumb, 40 + i);
    a.tags = {{0, 1}, {4, 2}, {5, 3}, {9, 4}};
    return a;
}

// A plain rectangle filled with a colour: what lies beneath the bar.
class Backdrop : public GSHotspot {
public:
    void Draw() override {
        buffer->SetColor(7);
        buffer->SetFlags(GSBUF_FILLED);
        const GSRect r{x, y, width, height};
        buffer->DrawRect(&r);
    }
};

// A hotspot that logs its events.
class Spot : public GSHotspot {
public:
    u32 HandleEvent(u32 f) override {
        events.push_back(f);
        return f;
    }
    std::vector<u32> events;
};

constexpr u32 kBar = 5;
constexpr u32 kList = 2;
constexpr i32 kBarX = 100;

class ScrollBarTest : public WidgetTest {
protected:
    void UseAnim(const BarShape& shape) {
        if (iface_->anim) iface_->anim->Remove();
        ASSERT_TRUE(gsa::WriteGsa(dir_.Host("bar.gsa"), BarAnim(shape)));
        iface_->anim = LoadAnim("bar.gsa");
        ASSERT_NE(iface_->anim, nullptr);
    }
    // A list of the rows and page rows as the scroll bar's target (id 2) and
    // the bar (id 5, at x 100, without smooth dragging).
    MyScrollBar* MakeBar(i32 rows = 20, i32 page = 5, const BarShape& shape = kVertical) {
        UseAnim(shape);
        auto list = std::make_unique<MyStringListBox>(iface_.get(), GSIBTN_LISTBOX, nullptr);
        list->rowCount = rows;
        list->pageRows = page;
        list_ = Register(std::move(list), kList, 0, 200, 40, 30);
        auto bar = std::make_unique<MyScrollBar>(iface_.get(), GSIBTN_SCROLLBAR, nullptr);
        bar->targetId = kList;
        bar->barFlags = GSSB_DEFAULT4;
        MyScrollBar* b = Register(std::move(bar), kBar, kBarX, 0, 10, 190);
        SetButtonTag(kBar, 1);
        b->ReadTarget();  // as the constructor does with a target from the file
        return b;
    }
    // Holds the left button at a point from now for the time given, a frame
    // every 50 ms; the times after the press at which the list's top row
    // changed. The button is released afterwards.
    std::vector<win::DWORD> Hold(i32 x, i32 y, win::DWORD forMs) {
        Mouse(win::WM_MOUSEMOVE, x, y);
        Frame();
        const win::DWORD pressed = Now();
        Mouse(win::WM_LBUTTONDOWN, x, y);
        std::vector<win::DWORD> changes;
        i32 top = list_->topRow;
        while (Now() - pressed <= forMs) {
            const win::DWORD at = Now() - pressed;
            Frame();
            if (list_->topRow != top) changes.push_back(at);
            top = list_->topRow;
        }
        Mouse(win::WM_LBUTTONUP, x, y);
        Frame();
        Frame();
        return changes;
    }
    MyStringListBox* list_ = nullptr;
};

// ---- layout and target -----------------------------------------------------------------------

TEST_F(ScrollBarTest, TheLayoutComesFromTheAnimation) {
    struct Case {
        const char* name;
        BarShape shape;
        bool fallbackCount;  // frame count 0: parts measured up to the next tag
        bool horizontal;
        i32 start, length;
        GSRect bounds;
    };
    const Case cases[] = {
        {"vertical", kVertical, false, false, 0, 150, {-2, 0, 14, 190}},
        {"frames per part without a frame count", kVertical, true, false, 0, 150, {-2, 0, 14, 190}},
        {"the thumb starts lower", {{0, 10, 10, 170}, {0, 14, 10, 20}, {0, 180, 10, 10}}, false, false, 4, 150,
         {0, 0, 10, 190}},
        {"horizontal", {{10, 0, 170, 10}, {10, 0, 20, 10}, {180, 0, 10, 10}}, false, true, 0, 150, {0, 0, 190, 10}},
        {"a thumb as long as the track still travels 1",
         {{0, 10, 10, 20}, {0, 10, 10, 30}, {0, 30, 10, 10}}, false, false, 0, 1, {0, 0, 10, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHotspots();
        owned_.clear();
        MyScrollBar* bar = MakeBar(20, 5, c.shape);
        if (c.fallbackCount) bar->frameCount = 0;
        GSRect r{};
        ASSERT_TRUE(bar->GetFrameRect(0, &r));
        EXPECT_EQ(bar->PartsPerFrame(), 4);
        EXPECT_EQ(bar->arrowAFrame, 0);
        EXPECT_EQ(bar->trackFrame, 4);
        EXPECT_EQ(bar->arrowBFrame, 5);
        EXPECT_EQ(bar->thumbFrame, 9);
        EXPECT_EQ((bar->barFlags & GSSB_HORIZONTAL) != 0, c.horizontal);
        EXPECT_EQ(bar->trackStart, c.start);
        EXPECT_EQ(bar->trackLength, c.length);
        EXPECT_EQ(bar->barFlags & GSSB_LAID_OUT, GSSB_LAID_OUT);
        EXPECT_EQ(r.x, c.bounds.x);
        EXPECT_EQ(r.y, c.bounds.y);
        EXPECT_EQ(r.width, c.bounds.width);
        EXPECT_EQ(r.height, c.bounds.height);
    }
}

TEST_F(ScrollBarTest, TheTargetGivesRangeAndValue) {
    MyScrollBar* bar = MakeBar(20, 5);
    bar->Layout();
    ASSERT_TRUE(bar->ReadTarget());
    EXPECT_EQ(bar->range, 15);
    EXPECT_EQ(bar->page, 5);
    EXPECT_FLOAT_EQ(bar->PixelsPerUnit(), 10.0f);

    struct Case {
        const char* name;
        bool fraction;
        f32 given;
        f32 thumb;
        i32 top;
    };
    const Case cases[] = {
        {"value 6", false, 6, 60, 6},
        {"value past the range", false, 40, 150, 15},
        {"a negative value", false, -3, 0, 0},
        {"half the track", true, 0.5f, 75, 8},
        {"more than the track", true, 2.0f, 150, 15},
        {"not a number", true, std::nanf(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list_->topRow = 3;
        const i32 ok =
            c.fraction ? SetScrollBarFraction(kBar, c.given) : SetScrollBarValue(kBar, static_cast<i32>(c.given));
        EXPECT_EQ(ok, 1);
        EXPECT_FLOAT_EQ(bar->thumb, c.thumb);
        EXPECT_EQ(list_->topRow, c.top);
    }
    EXPECT_EQ(SetScrollBarValue(kList, 1), 0) << "not a scroll bar";
    EXPECT_EQ(SetScrollBarFraction(77, 0.5f), 0);

    // The bar follows a target that scrolled by other means.
    SetListTop(kList, 10);
    Frame();
    EXPECT_FLOAT_EQ(bar->thumb, 100.0f);

    // A list shorter than its page still has a range of 1, but nothing to
    // scroll: wherever its thumb is put, the first row stays on top (a list
    // that just fits its page too).
    for (const i32 count : {3, 5}) {
        list_->rowCount = count;
        ASSERT_TRUE(bar->ReadTarget());
        EXPECT_EQ(bar->range, 1);
        for (const f32 fraction : {0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << count << " rows, thumb at " << fraction);
            EXPECT_EQ(SetScrollBarFraction(kBar, fraction), 1);
            EXPECT_EQ(list_->topRow, 0);
        }
    }

    // A drawn text display as the target: its lines, page lines and first line.
    auto text = std::make_unique<MyEditButton>(iface_.get(), GSIBTN_TEXTENTRY, nullptr);
    auto* control = new GSFontTextControl(nullptr, 7);
    control->font = font_;
    text->textControl = control;
    text->style = GSEDIT_DISPLAY | GSEDIT_WRAP;
    static char lines[] = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl";
    text->text = lines;
    text->bufferSize = sizeof lines;
    MyEditButton* display = Register(std::move(text), 3, 0, 0, 40, 20);
    bar->targetId = 3;
    ASSERT_TRUE(bar->ReadTarget());
    EXPECT_EQ(bar->range, 10) << "12 lines, 2 to a page";
    EXPECT_EQ(SetScrollBarValue(kBar, 4), 1);
    EXPECT_EQ(display->textControl->firstLine, 4);
    display->text = nullptr;
}

TEST_F(ScrollBarTest, ATargetThatCannotScrollIsNotRead) {
    MyScrollBar* bar = MakeBar();
    // A text entry made without a file has no text control.
    Register(std::make_unique<MyEditButton>(iface_.get(), GSIBTN_TEXTENTRY, nullptr), 3, 0, 0, 40, 20);
    struct Case {
        const char* name;
        u32 id;
    };
    const Case cases[] = {
        {"no target", 0},
        {"no button of that id", 77},
        {"a button that does not scroll", kBar},
        {"a text entry without a text control", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->targetId = c.id;
        bar->value = 9;
        EXPECT_FALSE(bar->ReadTarget());
        EXPECT_EQ(bar->value, 9);
    }
}

// ---- the mouse -------------------------------------------------------------------------------

TEST_F(ScrollBarTest, DraggingTheThumbSnapsToSteps) {
    struct Case {
        const char* name;
        u32 flags;
        i32 toY;
        f32 thumb;
        i32 top;
        i32 frameAfter;  // released over the thumb: its hover look
    };
    const Case cases[] = {
        {"44 pixels snap to 40", GSSB_DEFAULT4, 15 + 44, 40, 4, 10},
        {"smooth: 44 stays 44", GSSB_DEFAULT4 | GSSB_SMOOTH, 15 + 44, 44, 4, 10},
        {"46 pixels snap to 50", GSSB_DEFAULT4, 15 + 46, 50, 5, 10},
        {"past the end", GSSB_DEFAULT4, 400, 150, 15, 9},
        {"before the start", GSSB_DEFAULT4, -40, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHotspots();
        owned_.clear();
        MyScrollBar* bar = MakeBar();
        bar->barFlags = c.flags;
        Mouse(win::WM_MOUSEMOVE, kBarX + 5, 15);
        Frame();
        Mouse(win::WM_LBUTTONDOWN, kBarX + 5, 15);  // 5 pixels into the thumb
        Frame();
        EXPECT_EQ(bar->pressedPart, 9);
        EXPECT_EQ(gHotspots.active, bar);
        EXPECT_EQ(bar->dragOffset, 15);
        Mouse(win::WM_MOUSEMOVE, kBarX + 5, c.toY);
        Frame();
        EXPECT_FLOAT_EQ(bar->thumb, c.thumb);
        EXPECT_EQ(list_->topRow, c.top);
        Mouse(win::WM_LBUTTONUP, kBarX + 5, c.toY);
        Frame();
        EXPECT_EQ(bar->pressedPart, -1);
        EXPECT_EQ(gHotspots.active, nullptr);
        EXPECT_EQ(bar->thumbFrame, c.frameAfter);
    }
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsOnTheVirtualClock) {
    struct Case {
        const char* name;
        i32 interval;
        std::vector<win::DWORD> steps;  // ms after the press
    };
    const Case cases[] = {
        {"interval 250: the second step after 500 ms", 250, {100, 550, 800, 1050, 1300}},
        {"interval 600: the second step after the interval", 600, {100, 650, 1250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHotspots();
        owned_.clear();
        MyScrollBar* bar = MakeBar();
        bar->repeatInterval = c.interval;
        // Arrow B at (100, 180): its hover frame, then the press animation.
        Mouse(win::WM_MOUSEMOVE, kBarX + 5, 185);
        Frame();
        EXPECT_EQ(bar->arrowBFrame, 6) << "the hover look";
        EXPECT_EQ(Hold(kBarX + 5, 185, 1300), c.steps);
        EXPECT_EQ(list_->topRow, static_cast<i32>(c.steps.size()));
        EXPECT_EQ(bar->arrowBFrame, 6) << "released over it: back to the hover look";
    }

    // Arrow A steps back; a click steps once, at the end of the press
    // animation.
    MyScrollBar* bar = dynamic_cast<MyScrollBar*>(FindButton(kBar));
    ASSERT_NE(bar, nullptr);
    SetScrollBarValue(kBar, 8);
    Mouse(win::WM_MOUSEMOVE, kBarX + 5, 5);
    Frame();
    Mouse(win::WM_LBUTTONDOWN, kBarX + 5, 5);
    Mouse(win::WM_LBUTTONUP, kBarX + 5, 5);
    std::vector<i32> tops;
    for (int i = 0; i < 6; ++i) {
        Frame();
        tops.push_back(list_->topRow);
    }
    EXPECT_EQ(tops, (std::vector<i32>{8, 8, 7, 7, 7, 7}));
    EXPECT_EQ(bar->pressedPart, -1);
    EXPECT_EQ(bar->arrowAFrame, 1);
}

TEST_F(ScrollBarTest, HoldingTheTrackPagesTowardsThePointer) {
    MyScrollBar* bar = MakeBar();
    // The thumb's trailing edge is at 30; the pointer 100 pixels below it;
    // a page is 5 rows of 10 pixels.
    std::vector<f32> thumbs;
    Mouse(win::WM_MOUSEMOVE, kBarX + 5, 130);
    Frame();
    const win::DWORD pressed = Now();
    Mouse(win::WM_LBUTTONDOWN, kBarX + 5, 130);
    std::vector<win::DWORD> when;
    f32 last = bar->thumb;
    while (Now() - pressed <= 1100) {
        const win::DWORD at = Now() - pressed;
        Frame();
        if (bar->thumb != last) {
            thumbs.push_back(bar->thumb);
            when.push_back(at);
        }
        last = bar->thumb;
    }
    EXPECT_EQ(thumbs, (std::vector<f32>{50, 100})) << "a page at a time until the trailing edge reaches it";
    EXPECT_EQ(when, (std::vector<win::DWORD>{50, 550}));
    EXPECT_EQ(list_->topRow, 10);
    Mouse(win::WM_LBUTTONUP, kBarX + 5, 130);
    Frame();

    // And back up towards a pointer above the thumb.
    Mouse(win::WM_MOUSEMOVE, kBarX + 5, 40);
    Mouse(win::WM_LBUTTONDOWN, kBarX + 5, 40);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(bar->thumb, 50.0f);
    Mouse(win::WM_LBUTTONUP, kBarX + 5, 40);
    Frame();
}

TEST_F(ScrollBarTest, WithoutArrowsTheyNeitherShowNorStep) {
    MyScrollBar* bar = MakeBar();
    bar->barFlags |= GSSB_NO_ARROWS;
    EXPECT_TRUE(Hold(kBarX + 5, 185, 700).empty());
    EXPECT_EQ(list_->topRow, 0);
    buffer_->Clear(0);
    bar->redrawCount = 1;
    DrawHotspots(kBar, 0);
    EXPECT_EQ(Pixel(kBarX + 5, 185), 0) << "no arrow B";
    EXPECT_EQ(Pixel(kBarX + 5, 5), 0) << "no arrow A";
    EXPECT_EQ(Pixel(kBarX + 5, 100), 10) << "the track";
}

// ---- drawing ---------------------------------------------------------------------------------

TEST_F(ScrollBarTest, DrawingPlacesTheThumbAndBringsBackWhatLayBeneath) {
    MyScrollBar* bar = MakeBar();
    auto backdrop = std::make_unique<Backdrop>();
    backdrop->id = 1;
    backdrop->group = kGroup;
    backdrop->x = 90;
    backdrop->y = 0;
    backdrop->width = 40;
    backdrop->height = 200;
    backdrop->buffer = buffer_.get();
    backdrop->redrawCount = 1;
    ASSERT_EQ(AddHotspot(backdrop.get()), 1);
    owned_.push_back(std::move(backdrop));
    DrawHotspots(0, 0);
    struct Probe {
        i32 x, y;
        u8 colour;
        const char* what;
    };
    const Probe before[] = {
        {kBarX + 5, 5, 20, "arrow A, first frame"}, {kBarX + 5, 185, 30, "arrow B, first frame"},
        {kBarX + 5, 100, 10, "the track"},          {kBarX - 1, 15, 40, "the thumb at 0, wider than the track"},
        {kBarX - 1, 65, 7, "the backdrop"},
    };
    for (const Probe& p : before) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;

    ASSERT_EQ(SetScrollBarValue(kBar, 5), 1);
    DrawHotspots(0, 0);
    EXPECT_FLOAT_EQ(bar->drawnThumb, 50.0f);
    const Probe after[] = {
        {kBarX - 1, 15, 7, "the old place shows the backdrop again"},
        {kBarX + 5, 15, 10, "the track over it"},
        {kBarX - 1, 65, 40, "the thumb at 50"},
    };
    for (const Probe& p : after) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;
    EXPECT_EQ(bar->currentFrame, 0u) << "the button's own frame and place come back";
    EXPECT_EQ(bar->x, kBarX);
    EXPECT_EQ(bar->y, 0);

    // The hover look of arrow A is drawn.
    Mouse(win::WM_MOUSEMOVE, kBarX + 5, 5);
    Frame();
    EXPECT_EQ(Pixel(kBarX + 5, 5), 21);
}

// ---- the record ------------------------------------------------------------------------------

TEST_F(ScrollBarTest, TheRecordRoundTripsWithoutTheLayoutBit) {
    MyScrollBar* bar = MakeBar();
    bar->barFlags = GSSB_LAID_OUT | GSSB_SMOOTH | GSSB_NO_ARROWS;
    bar->repeatInterval = 300;
    bar->step = 2;
    gsi::Interface screen;
    screen.animName = "bar.gsa";
    screen.buttons.push_back(bar);
    std::string error;
    ASSERT_TRUE(gsi::WriteGsi(dir_.Host("bar.gsi"), screen, &error)) << error;
    ResetHotspots();
    owned_.clear();

    WidgetInterface loaded;
    ASSERT_NE(loaded.Load("bar.gsi", 0), 0u);
    auto* back = dynamic_cast<MyScrollBar*>(FindButton(kBar));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->targetId, kList);
    EXPECT_EQ(back->barFlags, GSSB_SMOOTH | GSSB_NO_ARROWS);
    EXPECT_EQ(back->repeatInterval, 300);
    EXPECT_EQ(back->step, 2);
    EXPECT_EQ(back->frameCount, 4u);
    EXPECT_EQ(back->pressedPart, -1);
    EXPECT_EQ(back->laidOutFrame, -1);
    loaded.Unload();

    MyScrollBar defaults(nullptr, GSIBTN_SCROLLBAR, nullptr);
    EXPECT_EQ(defaults.barFlags, 12u);
    EXPECT_EQ(defaults.repeatInterval, 250);
    EXPECT_EQ(defaults.step, 1);
    EXPECT_EQ(defaults.trackLength, 1);
    EXPECT_EQ(defaults.range, 1);
    EXPECT_EQ(defaults.flags & GSHS_TRACK, GSHS_TRACK);
}

// ---- the focus pointer -----------------------------------------------------------------------

TEST_F(ScrollBarTest, TheArrowKeysWalkThePointerBetweenTheArrows) {
    MyScrollBar* bar = MakeBar();
    EXPECT_EQ(HandleControlArrowKey(38), 0) << "no focused scroll bar";
    gHotspots.focusId = kBar;
    struct Step {
        u32 key;
        i32 result;
        i32 pointerY;
    };
    const Step steps[] = {{38, 1, 5}, {38, -2, 5}, {40, 1, 185}, {40, 2, 185}, {38, 1, 5}, {13, 0, 5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(HandleControlArrowKey(s.key), s.result);
        EXPECT_EQ(Pointer().x, kBarX + 5);
        EXPECT_EQ(Pointer().y, s.pointerY);
    }
    // The focus arriving puts the pointer on arrow B.
    EXPECT_EQ(SendHotspotEvent(kBar, GSEV_ACTIVATE), 0u);
    EXPECT_EQ(bar->pointerPart, 0);
    EXPECT_EQ(Pointer().y, 185);
}

TEST_F(ScrollBarTest, ThePointerFollowsTheFocus) {
    auto spot = [&](u32 id, u32 group, i32 x, i32 y, u32 flags) {
        auto s = std::make_unique<Spot>();
        s->id = id;
        s->group = group;
        s->x = x;
        s->y = y;
        s->width = 20;
        s->height = 20;
        s->flags = flags | GSHS_FOCUSABLE;
        s->buffer = buffer_.get();
        EXPECT_EQ(AddHotspot(s.get()), 1);
        Spot* raw = s.get();
        owned_.push_back(std::move(s));
        return raw;
    };
    Spot* enter = spot(10, kGroup, 20, 20, GSHS_ENTER);
    Spot* cancel = spot(11, kGroup, 100, 100, GSHS_ESCAPE);
    spot(20, 200, 200, 50, GSHS_ESCAPE);

    struct Case {
        const char* name;
        u32 focus;  // before
        u32 asked;
        u32 expectFocus;
        i32 px, py;  // the pointer afterwards
    };
    const Case cases[] = {
        {"a button by id", 0, 11, 11, 110, 110},
        {"the focused group's Enter button", 11, GSHS_ENTER, 10, 30, 30},
        {"the focused group's Esc button", 10, GSHS_ESCAPE, 11, 110, 110},
        {"no focus: the first Esc button of any group", 0, GSHS_ESCAPE, 20, 210, 60},
        {"id 0 changes nothing", 10, 0, 10, 210, 60},
        {"an id no hotspot has changes nothing", 10, 99, 10, 210, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHotspots.focusId = c.focus;
        EXPECT_EQ(MoveCursorToButton(c.asked, 0), c.focus) << "the previous focus";
        EXPECT_EQ(GetFocusId(), c.expectFocus);
        EXPECT_EQ(Pointer().x, c.px);
        EXPECT_EQ(Pointer().y, c.py);
        EXPECT_EQ(gInput.mouseX, c.px) << "the latched position is refreshed";
        EXPECT_EQ(gInput.buffer, buffer_.get());
    }
    EXPECT_TRUE(enter->events.empty()) << "without activate no events";

    // With activate the active hotspot is told it loses that state and the
    // new one that it becomes active.
    gHotspots.active = enter;
    MoveCursorToButton(11, 1);
    EXPECT_EQ(enter->events, (std::vector<u32>{GSEV_DEACTIVATE}));
    EXPECT_EQ(cancel->events, (std::vector<u32>{GSEV_INSIDE | GSEV_ACTIVATE}));
    gHotspots.active = nullptr;

    // The focus engine moves the pointer the same way.
    gHotspots.focusId = 11;
    EXPECT_EQ(MoveFocus(9, GSFOCUS_MOVE_CURSOR | GSFOCUS_WRAP), 10u);
    EXPECT_EQ(Pointer().x, 30);
    EXPECT_EQ(Pointer().y, 30);
}

}  // namespace
