// Hotspots: list order, the mouse pass (events, consumed results, notifies,
// hotspots added or removed inside a handler, the active hotspot, cursors),
// the draw pass, group-wide setters, and the keyboard focus engine.
#include <functional>
#include <memory>

#include "applib/app_fixture.h"
#include "support/cost.h"

using namespace win;
using namespace apptest;

namespace {

struct Event {
    u32 id;
    u32 flags;
    friend bool operator==(const Event&, const Event&) = default;
};

std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
}
std::vector<u32>& Drawn() {
    static std::vector<u32> drawn;
    return drawn;
}
std::vector<Event>& Notified() {
    static std::vector<Event> notified;
    return notified;
}

// A hotspot that logs its events, draws and notifies; its reaction to an
// event can be replaced.
class Spot : public GSHotspot {
public:
    Spot(u32 id_, u32 group_, i32 x_, i32 y_, i32 w_, i32 h_, u32 flags_ = 0) {
        id = id_;
        group = group_;
        x = x_;
        y = y_;
        width = w_;
        height = h_;
        flags = flags_;
    }
    u32 HandleEvent(u32 f) override {
        Events().push_back(Event{id, f});
        return react ? react(this, f) : f;
    }
    u32 Notify(u32 f) override {
        Notified().push_back(Event{id, f});
        return f;
    }
    void Draw() override {
        Drawn().push_back(id);
        drawnOn = GSBuffer::GetCurrent();
    }
    std::function<u32(Spot*, u32)> react;
    GSBuffer* drawnOn = nullptr;
};

class HotspotTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Events().clear();
        Drawn().clear();
        Notified().clear();
        buffer_ = std::make_unique<GSBuffer>(200, 200, 16, true);
        other_ = std::make_unique<GSBuffer>(200, 200, 16, true);
    }
    void TearDown() override {
        ResetHotspots();
        spots_.clear();
        other_.reset();
        buffer_.reset();
        AppTest::TearDown();
    }
    Spot* Add(u32 id, u32 group, i32 x = 0, i32 y = 0, i32 w = 10, i32 h = 10, u32 flags = 0) {
        spots_.push_back(std::make_unique<Spot>(id, group, x, y, w, h, flags));
        Spot* s = spots_.back().get();
        s->buffer = buffer_.get();
        EXPECT_EQ(AddHotspot(s), 1);
        return s;
    }
    // The latched mouse at a point of the test buffer, with the left button word.
    void MouseAt(i32 x, i32 y, u32 left = 0, GSBuffer* buffer = nullptr) {
        gInput.buffer = buffer ? buffer : buffer_.get();
        gInput.mouseX = x;
        gInput.mouseY = y;
        gInput.left = left;
    }
    static std::vector<u32> ListIds() {
        std::vector<u32> ids;
        for (GSHotspot* h = gHotspots.head; h; h = h->next) ids.push_back(h->id);
        return ids;
    }
    // One mouse pass with the hotspots no longer new.
    static void Pass(u32 minimumGroup = 0) { ProcessHotspots(minimumGroup); }

    std::unique_ptr<GSBuffer> buffer_;
    std::unique_ptr<GSBuffer> other_;
    std::vector<std::unique_ptr<Spot>> spots_;
};

TEST_F(HotspotTest, ListOrderIdsAndDuplicates) {
    Add(5, 10);
    Add(7, 10);
    Add(3, 20);
    EXPECT_EQ(ListIds(), (std::vector<u32>{3, 7, 5}));
    Spot* fresh = Add(0, 10);
    EXPECT_EQ(fresh->id, 8u) << "id 0 takes the largest plus 1";
    EXPECT_EQ(ListIds(), (std::vector<u32>{3, 8, 7, 5}));
    EXPECT_EQ(fresh->flags & GSHS_NEW, GSHS_NEW);

    Spot dup(7, 30, 0, 0, 1, 1);
    EXPECT_EQ(AddHotspot(&dup), 0);
    EXPECT_EQ(ListIds(), (std::vector<u32>{3, 8, 7, 5}));
    EXPECT_EQ(AddHotspot(spots_[0].get()), 0) << "registered already";
    EXPECT_EQ(ListIds(), (std::vector<u32>{3, 8, 7, 5}));

    // A chain through next adds each member.
    Spot a(20, 5, 0, 0, 1, 1), b(21, 5, 0, 0, 1, 1), c(7, 5, 0, 0, 1, 1);
    a.next = &b;
    b.next = &c;
    EXPECT_EQ(AddHotspot(&a), 2) << "the member with a taken id is left out";
    EXPECT_EQ(ListIds(), (std::vector<u32>{3, 8, 7, 5, 21, 20}));
    GSBuffer* current = GSBuffer::GetCurrent();
    EXPECT_EQ(a.buffer, current) << "the current buffer when registered without one";

    // Removal by id and by group; the group comes back as a chain.
    EXPECT_EQ(RemoveHotspots(3, 0), spots_[2].get());
    GSHotspot* group10 = RemoveHotspots(0, 10);
    std::vector<u32> removed;
    for (GSHotspot* h = group10; h; h = h->next) removed.push_back(h->id);
    EXPECT_EQ(removed, (std::vector<u32>{8, 7, 5}));
    EXPECT_EQ(ListIds(), (std::vector<u32>{21, 20}));
    EXPECT_EQ(RemoveHotspots(0, 0), nullptr);
    EXPECT_EQ(RemoveHotspots(99, 0), nullptr);
    RemoveHotspots(0, 5);
    EXPECT_EQ(gHotspots.head, nullptr);
    EXPECT_EQ(gHotspots.tail, nullptr);
}

// An interface file may register tens of thousands of buttons with automatic
// ids: each one costs a lookup, not a walk of the list, and the ids and the
// order stay what one walk would give.
TEST_F(HotspotTest, ManyAutomaticIdsCostNoWalkOfTheList) {
    // Walking the list for each id took over 10 s of CPU for this many under
    // the sanitizers; lookups take well under a second. The thread's own CPU
    // time: other work on the machine does not add to it.
    constexpr u32 kCount = 40000;
    kvtest::CostMeter cost;
    for (u32 i = 0; i < kCount; ++i) Add(0, 1 + i % 3);
    EXPECT_LT(cost.CpuSeconds(), 5.0);
    EXPECT_EQ(spots_.back()->id, kCount) << "the largest id plus 1 each time";

    u32 previousGroup = UINT32_MAX;
    u32 previousId = UINT32_MAX;
    bool ordered = true;
    for (GSHotspot* h = gHotspots.head; h; h = h->next) {
        ordered = ordered && (h->group < previousGroup || (h->group == previousGroup && h->id < previousId));
        previousGroup = h->group;
        previousId = h->id;
    }
    EXPECT_TRUE(ordered) << "groups, then ids, descending";

    // Removing the largest id makes it free again; a taken id is still refused.
    RemoveHotspots(kCount, 0);
    EXPECT_EQ(Add(0, 2)->id, kCount);
    Spot taken(5, 9, 0, 0, 1, 1);
    EXPECT_EQ(AddHotspot(&taken), 0);
    ResetHotspots();
    EXPECT_EQ(Add(0, 1)->id, 1u) << "a reset forgets every id";
}

TEST_F(HotspotTest, MousePassEventTable) {
    struct Case {
        const char* name;
        u32 flags;      // of the hotspot at (0,0)-(10,10)
        i32 mx, my;
        u32 left;
        bool other;     // the mouse over another buffer
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"a click inside", 0, 5, 5, GSBUTTON_DOWN | GSBUTTON_PRESSED, false, {{1, GSEV_INSIDE}}},
        {"a double click inside", 0, 5, 5, GSBUTTON_DOWN | GSBUTTON_DOUBLE, false, {{1, GSEV_INSIDE}}},
        {"held, not pressed this frame", 0, 5, 5, GSBUTTON_DOWN | GSBUTTON_HELD, false, {}},
        {"a click outside", 0, 10, 5, GSBUTTON_PRESSED, false, {}},
        {"hover without tracking", 0, 5, 5, 0, false, {}},
        {"tracking: every pass, inside", GSHS_TRACK, 5, 5, 0, false, {{1, GSEV_INSIDE}}},
        {"tracking: every pass, outside", GSHS_TRACK, 50, 5, 0, false, {{1, 0}}},
        {"tracking: same point on another buffer is outside", GSHS_TRACK, 5, 5, 0, true, {{1, 0}}},
        {"disabled gets nothing", GSHS_TRACK | GSHS_DISABLED, 5, 5, GSBUTTON_PRESSED, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHotspots();
        spots_.clear();
        Events().clear();
        Add(1, 10, 0, 0, 10, 10, c.flags);
        MouseAt(c.mx, c.my, c.left, c.other ? other_.get() : nullptr);
        Pass();
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(HotspotTest, AConsumedResultEndsThePassAndFlushesTheGroupsNotifies) {
    Spot* front = Add(9, 20, 0, 0, 10, 10, GSHS_TRACK);
    Spot* consumer = Add(5, 10, 0, 0, 10, 10, GSHS_TRACK);
    Spot* pending = Add(4, 10, 50, 50, 10, 10, GSHS_NOTIFY);
    Spot* later = Add(2, 10, 0, 0, 10, 10, GSHS_TRACK);
    Spot* lower = Add(1, 5, 0, 0, 10, 10, GSHS_TRACK | GSHS_NOTIFY);
    consumer->react = [](Spot*, u32 f) { return f | GSEV_CONSUMED; };
    pending->react = [](Spot* s, u32 f) {
        s->flags &= ~GSHS_NOTIFY;
        return f;
    };
    MouseAt(5, 5);
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{9, GSEV_INSIDE}, {5, GSEV_INSIDE}, {4, 0}}));
    (void)front;
    (void)later;
    (void)lower;
}

TEST_F(HotspotTest, NotifyFollowsANotifyResultThroughTheCallbackOrTheWindow) {
    // The base hotspot asks for a notify on a click and sends it to its
    // buffer's window as the hotspot message; the parent answers with lParam.
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    GSWinBuffer windowBuffer(100, 100, 16, true);
    windowBuffer.SetWindow(main);
    GSHotspot plain;
    plain.id = 40;
    plain.group = 10;
    plain.width = 10;
    plain.height = 10;
    plain.buffer = &windowBuffer;
    ASSERT_EQ(AddHotspot(&plain), 1);
    MouseAt(5, 5, GSBUTTON_PRESSED, &windowBuffer);
    EXPECT_EQ(SendHotspotEvent(40, GSEV_INSIDE), GSEV_INSIDE | GSEV_NOTIFY);
    EXPECT_EQ(SendHotspotEvent(40, 0), GSEV_NOTIFY);
    gInput.left = 0;
    EXPECT_EQ(SendHotspotEvent(40, GSEV_INSIDE), GSEV_INSIDE);

    // Callbacks replace the virtual operations.
    SetHotspotCallbacks(
        40, nullptr, [](GSHotspot*, u32 f) { return f | GSEV_NOTIFY; },
        [](u32 id, u32 f) {
            Notified().push_back(Event{id, f});
            return f | 0x1000u;
        });
    EXPECT_EQ(SendHotspotEvent(40, 1), 1u | GSEV_NOTIFY | 0x1000u);
    EXPECT_EQ(Notified(), (std::vector<Event>{{40, 1u | GSEV_NOTIFY}}));
    // No events: the flags given are the result.
    plain.flags |= GSHS_NO_EVENTS;
    EXPECT_EQ(SendHotspotEvent(40, 1), 1u);
    EXPECT_EQ(SendHotspotEvent(999, 1), 0u);
    RemoveHotspots(40, 0);
}

TEST_F(HotspotTest, AddedInsideAHandlerWaitsForTheNextPassAndStopsThisOne) {
    Spot* first = Add(9, 20, 0, 0, 10, 10, GSHS_TRACK);
    Add(2, 10, 0, 0, 10, 10, GSHS_TRACK);
    Pass();
    Events().clear();
    Spot* added = nullptr;
    first->react = [&](Spot*, u32 f) {
        if (!added) added = Add(5, 10, 0, 0, 10, 10, GSHS_TRACK);
        return f;
    };
    MouseAt(5, 5);
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{9, 1}})) << "the pass stops at the new hotspot";
    Events().clear();
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{9, 1}, {5, 1}, {2, 1}}));
}

TEST_F(HotspotTest, RemovalInsideItsOwnHandlerContinuesWithTheSuccessorWithoutItsNotify) {
    Add(9, 20, 0, 0, 10, 10, GSHS_TRACK);
    Spot* gone = Add(5, 10, 0, 0, 10, 10, GSHS_TRACK);
    Add(2, 10, 0, 0, 10, 10, GSHS_TRACK);
    gone->react = [](Spot* s, u32 f) {
        RemoveHotspots(s->id, 0);
        return f | GSEV_NOTIFY;
    };
    MouseAt(5, 5);
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{9, 1}, {5, 1}, {2, 1}}));
    EXPECT_TRUE(Notified().empty());
    EXPECT_EQ(ListIds(), (std::vector<u32>{9, 2}));
    // The head removing itself.
    Events().clear();
    GSHotspot* head = gHotspots.head;
    static_cast<Spot*>(head)->react = [](Spot* s, u32 f) {
        RemoveHotspots(s->id, 0);
        return f;
    };
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{9, 1}, {2, 1}}));
}

// A handler that runs a modal loop walks the list again from inside the
// walk; a hotspot removed in there (the screen behind the dialog closed
// with it) is also the outer walk's place, which goes on from its
// predecessor instead of from the removed one.
TEST_F(HotspotTest, RemovalInsideANestedPassMovesTheOuterPassOn) {
    Add(9, 20, 0, 0, 10, 10, GSHS_TRACK);
    Spot* modal = Add(5, 10, 0, 0, 10, 10, GSHS_TRACK);
    Spot* closer = Add(2, 10, 0, 0, 10, 10, GSHS_TRACK);
    Pass();
    Events().clear();
    bool inside = false, closed = false;
    modal->react = [&](Spot*, u32 f) {
        if (!inside) {
            inside = true;
            Pass();  // the dialog's own loop
        }
        return f;
    };
    closer->react = [&](Spot*, u32 f) {
        if (inside && !closed) {
            closed = true;
            RemoveHotspots(5, 0);
        }
        return f;
    };
    MouseAt(5, 5);
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{9, 1}, {5, 1}, {9, 1}, {5, 1}, {2, 1}, {2, 1}}))
        << "the outer pass reaches the hotspot after the removed one";
    EXPECT_EQ(ListIds(), (std::vector<u32>{9, 2}));
}

TEST_F(HotspotTest, ActiveHotspotComesFirstAndKeepsTheMouse) {
    Spot* a = Add(9, 20, 0, 0, 10, 10, GSHS_TRACK);
    Spot* b = Add(5, 10, 100, 100, 10, 10, GSHS_TRACK);
    b->react = [](Spot* s, u32 f) {
        if (f & GSEV_ACTIVATE) gHotspots.active = s;
        if (f & GSEV_DEACTIVATE) gHotspots.active = nullptr;
        return f | ((f & GSEV_ACTIVATE) ? 0 : GSEV_CONSUMED);
    };
    Pass();
    Events().clear();
    EXPECT_TRUE(SetActiveHotspot(5, 0));
    EXPECT_EQ(gHotspots.active, b);
    EXPECT_EQ(Events(), (std::vector<Event>{{5, GSEV_ACTIVATE}}));
    Events().clear();
    MouseAt(5, 5);
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{5, 0}})) << "the active one first; consumed ends the pass";
    EXPECT_EQ(gCursor.pendingCode, GSCURSOR_ARROW) << "the active hotspot without a cursor asks for the arrow";
    EXPECT_EQ(gCursor.pendingPriority, 10u);

    // A hotspot that does not make itself active: the call says so.
    Events().clear();
    a->react = [](Spot*, u32 f) { return f; };
    EXPECT_FALSE(SetActiveHotspot(9, 0));
    EXPECT_EQ(Events(), (std::vector<Event>{{5, GSEV_DEACTIVATE}, {9, GSEV_ACTIVATE}}));
    // Removing the active hotspot clears it.
    gHotspots.active = b;
    RemoveHotspots(5, 0);
    EXPECT_EQ(gHotspots.active, nullptr);
}

// An event callback (it has no HandleEvent of its own to make itself
// active) captures the mouse on its press through SetActiveHotspot, as the
// toggles of the set-up screens do: answering the activation with
// GSEV_CONSUMED holds the mouse, so the release comes back to it through
// the mouse pass, wherever the mouse went; answering the deactivation
// without it lets go.
TEST_F(HotspotTest, CallbackThatCapturesOnItsPressGetsItsRelease) {
    static std::vector<Event> seen;
    static u32 notified = 0;
    seen.clear();
    notified = 0;
    Spot* toggle = Add(5, 10, 0, 0, 10, 10);
    Spot* under = Add(4, 10, 40, 40, 10, 10);  // where the mouse is let go in one case
    toggle->eventCallback = [](GSHotspot* h, u32 f) -> u32 {
        seen.push_back(Event{h->id, f});
        if (f & GSEV_ACTIVATE) return GSEV_CONSUMED;
        if (f & GSEV_DEACTIVATE) return 0;
        if (gHotspots.active != h)
            return (gInput.left & GSBUTTON_PRESSED) && SetActiveHotspot(h->id, 0) ? GSEV_CONSUMED : 0u;
        if (gInput.left & GSBUTTON_DOWN) return GSEV_CONSUMED;
        SetActiveHotspot(0, 0);
        return (f & GSEV_INSIDE) ? GSEV_CONSUMED | GSEV_NOTIFY : 0;
    };
    toggle->notifyCallback = [](u32, u32 f) {
        ++notified;
        return f;
    };
    struct Case {
        const char* what;
        i32 releaseX;  // where the button comes up
        int heldPasses;
        u32 notifies;
    } const cases[] = {
        {"a click within one frame", 5, 0, 1},
        {"held over several passes", 5, 3, 1},
        {"dragged off and let go elsewhere", 45, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notified = 0;
        seen.clear();
        MouseAt(5, 5, c.heldPasses ? GSBUTTON_DOWN | GSBUTTON_PRESSED : GSBUTTON_PRESSED);
        Pass();
        EXPECT_EQ(gHotspots.active, toggle) << "the press takes the mouse";
        for (int i = 0; i < c.heldPasses; ++i) {
            MouseAt(i + 1 == c.heldPasses ? c.releaseX : 5, 5, GSBUTTON_DOWN | GSBUTTON_HELD);
            Pass();
            EXPECT_EQ(gHotspots.active, toggle);
        }
        MouseAt(c.releaseX, c.releaseX, 0);
        Pass();
        EXPECT_EQ(gHotspots.active, nullptr) << "the release lets go";
        EXPECT_EQ(notified, c.notifies);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().flags & GSEV_DEACTIVATE, GSEV_DEACTIVATE);
    }
    // Another hotspot taking the mouse from it: a deactivation answered
    // without GSEV_CONSUMED lets go.
    under->react = [](Spot* s, u32 f) {
        if (f & GSEV_ACTIVATE) gHotspots.active = s;
        return f;
    };
    MouseAt(5, 5, GSBUTTON_DOWN | GSBUTTON_PRESSED);
    Pass();
    ASSERT_EQ(gHotspots.active, toggle);
    EXPECT_TRUE(SetActiveHotspot(4, 0));
    EXPECT_EQ(gHotspots.active, under);
    gHotspots.active = nullptr;
}

TEST_F(HotspotTest, CursorRequestsOfThePass) {
    Spot* high = Add(8, 20, 0, 0, 10, 10);
    high->cursor = GSCURSOR_WAIT;
    Spot* overlapHigh = Add(7, 10, 0, 0, 10, 10);
    overlapHigh->cursor = GSCURSOR_ARROW;
    Spot* overlapLow = Add(6, 10, 0, 0, 10, 10);
    overlapLow->cursor = GSCURSOR_HIDDEN;
    MouseAt(5, 5);
    Pass();
    EXPECT_EQ(gCursor.pendingCode, GSCURSOR_WAIT) << "the higher group is the higher priority";
    EXPECT_EQ(gCursor.pendingPriority, 20u);

    gCursor.pendingPriority = 0;
    high->flags |= GSHS_DISABLED;
    Pass();
    EXPECT_EQ(gCursor.pendingCode, GSCURSOR_ARROW) << "only the highest id of the group asks";
    EXPECT_EQ(gCursor.pendingPriority, 10u);

    gCursor.pendingPriority = 0;
    gCursor.pendingCode = 0;
    MouseAt(50, 50);
    Pass();
    EXPECT_EQ(gCursor.pendingCode, 0) << "not inside: no request";
}

TEST_F(HotspotTest, MinimumGroupLimitsThePass) {
    Add(9, 200, 0, 0, 10, 10, GSHS_TRACK);
    Add(5, 100, 0, 0, 10, 10, GSHS_TRACK);
    Add(2, 50, 0, 0, 10, 10, GSHS_TRACK);
    Pass(100);
    EXPECT_EQ(Events(), (std::vector<Event>{{9, 0}, {5, 0}}));
}

TEST_F(HotspotTest, DrawPass) {
    Spot* top = Add(9, 20);
    Spot* mid = Add(5, 10);
    Spot* always = Add(4, 10, 0, 0, 10, 10, GSHS_ALWAYS_DRAW);
    Spot* low = Add(2, 5);
    low->buffer = other_.get();
    top->redrawCount = 2;
    mid->redrawCount = 0;
    low->redrawCount = 1;
    GSBuffer* before = GSBuffer::GetCurrent();

    EXPECT_EQ(DrawHotspots(0, 0), 3);
    EXPECT_EQ(Drawn(), (std::vector<u32>{2, 4, 9})) << "lowest group first, so higher groups end on top";
    EXPECT_EQ(top->redrawCount, 1);
    EXPECT_EQ(low->redrawCount, 0);
    EXPECT_EQ(low->drawnOn, other_.get()) << "each on its own buffer";
    EXPECT_EQ(top->drawnOn, buffer_.get());
    EXPECT_EQ(GSBuffer::GetCurrent(), before);

    Drawn().clear();
    EXPECT_EQ(DrawHotspots(0, 0), 2);
    EXPECT_EQ(Drawn(), (std::vector<u32>{4, 9}));
    Drawn().clear();
    EXPECT_EQ(DrawHotspots(5, 0), 1);
    EXPECT_EQ(Drawn(), (std::vector<u32>{5}));
    Drawn().clear();
    EXPECT_EQ(DrawHotspots(0, 10), 2);
    EXPECT_EQ(Drawn(), (std::vector<u32>{4, 5}));

    // A hotspot removed while drawing is stepped over; the walk goes on.
    Drawn().clear();
    SetHotspotCallbacks(
        4, [](GSHotspot* h) {
            Drawn().push_back(h->id);
            RemoveHotspots(h->id, 0);
        },
        nullptr, nullptr);
    mid->redrawCount = 1;
    top->redrawCount = 1;
    EXPECT_EQ(DrawHotspots(0, 0), 3);
    EXPECT_EQ(Drawn(), (std::vector<u32>{4, 5, 9}));
    (void)always;
}

TEST_F(HotspotTest, GroupWideSettersRegroupAndQueries) {
    Add(9, 20);
    Add(5, 10);
    Add(4, 10);
    Add(2, 5);
    EXPECT_EQ(SetHotspotFlags(GSHS_DISABLED | GSHS_NEW, 0, 10), GSHS_NEW);
    EXPECT_EQ(FindHotspot(5, 0)->flags, GSHS_NEW | GSHS_DISABLED);
    EXPECT_EQ(FindHotspot(4, 0)->flags & GSHS_DISABLED, GSHS_DISABLED);
    EXPECT_EQ(FindHotspot(2, 0)->flags & GSHS_DISABLED, 0u) << "only the group's run";
    Pass();
    EXPECT_EQ(ClearHotspotFlags(GSHS_DISABLED | GSHS_NEW, 4, 0), GSHS_DISABLED);
    EXPECT_EQ(FindHotspot(5, 0)->flags, GSHS_DISABLED);
    EXPECT_EQ(SetHotspotRedraw(3, 0, 10), 0);
    EXPECT_EQ(FindHotspot(4, 0)->redrawCount, 3);
    EXPECT_EQ(SetHotspotFlags(1, 77, 0), 0u);

    EXPECT_EQ(FindHotspot(0, 10)->id, 5u) << "the first of the group";
    EXPECT_EQ(GetHotspotBuffer(0, 5), buffer_.get());
    RetargetHotspots(buffer_.get(), other_.get());
    EXPECT_EQ(GetHotspotBuffer(9, 0), other_.get());

    EXPECT_EQ(RegroupHotspots(0, 0, 30), 0);
    EXPECT_EQ(RegroupHotspots(0, 10, 0), 0);
    EXPECT_EQ(RegroupHotspots(0, 77, 30), 0);
    EXPECT_EQ(RegroupHotspots(0, 10, 30), 1);
    EXPECT_EQ(ListIds(), (std::vector<u32>{5, 4, 9, 2}));
    EXPECT_EQ(FindHotspot(5, 0)->flags & GSHS_NEW, GSHS_NEW) << "new again until the next pass";

    FindHotspot(4, 0)->flags |= GSHS_FOCUSABLE;
    GSHotspot* chain = CollectHotspots(nullptr, 30, 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->id, 5u);
    EXPECT_EQ(chain->chain->id, 4u);
    EXPECT_EQ(chain->chain->chain, nullptr);
    chain = CollectHotspots(nullptr, 0, GSHS_FOCUSABLE);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->id, 4u);
    EXPECT_EQ(chain->chain, nullptr);

    MouseAt(5, 5, 0, other_.get());
    EXPECT_EQ(FindHotspotUnderMouse(nullptr)->id, 5u);
    EXPECT_EQ(FindHotspotUnderMouse(FindHotspot(5, 0)->next)->id, 4u);
    MouseAt(10, 5, 0, other_.get());
    EXPECT_EQ(FindHotspotUnderMouse(nullptr), nullptr) << "the right edge is outside";
}

// ---- keyboard focus ----------------------------------------------------------------------

class FocusTest : public HotspotTest {
protected:
    // A 3 x 2 grid of focusable buttons in group 10 (ids 1..6, row by row;
    // tab words 0), one in another group and buffer, the Enter and Esc buttons.
    void SetUp() override {
        HotspotTest::SetUp();
        for (u32 i = 0; i < 6; ++i) Add(i + 1, 10, 20 + 40 * static_cast<i32>(i % 3), 20 + 40 * static_cast<i32>(i / 3), 20, 20, GSHS_FOCUSABLE);
        Add(20, 10, 0, 150, 20, 20, GSHS_ENTER | GSHS_FOCUSABLE);
        Add(21, 10, 40, 150, 20, 20, GSHS_ESCAPE);
        Spot* elsewhere = Add(30, 5, 20, 20, 20, 20, GSHS_FOCUSABLE);
        elsewhere->buffer = other_.get();
        MouseAt(190, 190);  // over nothing
    }
};

TEST_F(FocusTest, TabOrderAndTabKey) {
    FindHotspot(6, 0)->tabWord = 1;  // after the others of its group
    std::vector<u32> order;
    for (GSHotspot* h = GetTabOrder(10); h; h = h->chain) order.push_back(h->id);
    EXPECT_EQ(order, (std::vector<u32>{1, 2, 3, 4, 5, 20, 6})) << "group, tab word, id; flags of 0x80 and up";

    struct Case {
        const char* name;
        u32 focus;
        u32 flags;
        u32 expected;
    };
    const Case cases[] = {
        {"forward", 1, 0, 2},
        {"backward", 2, GSFOCUS_BACKWARDS, 1},
        {"past the end without wrap", 6, 0, 0},
        {"past the end with wrap", 6, GSFOCUS_WRAP, 1},
        {"before the start with wrap", 1, GSFOCUS_WRAP | GSFOCUS_BACKWARDS, 6},
        {"the same tab word only", 5, GSFOCUS_SAME_TABWORD, 20},
        {"no focus, no wrap", 0, 0, 0},
        {"no focus, wrap: the first", 0, GSFOCUS_WRAP, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHotspots.focusId = c.focus;
        EXPECT_EQ(MoveFocus(VK_TAB, c.flags), c.expected);
        if (c.expected) {
            EXPECT_EQ(gHotspots.focusId, c.expected);
        }
    }
    // Disabled members are skipped.
    FindHotspot(2, 0)->flags |= GSHS_DISABLED;
    gHotspots.focusId = 1;
    EXPECT_EQ(MoveFocus(VK_TAB, 0), 3u);
}

TEST_F(FocusTest, ArrowsFindTheNearestInTheirDirection) {
    struct Case {
        const char* name;
        u32 focus;
        UINT key;
        u32 flags;
        u32 expected;
    };
    const Case cases[] = {
        {"right", 1, VK_RIGHT, 0, 2},
        {"down", 2, VK_DOWN, 0, 5},
        {"left from the row's middle", 5, VK_LEFT, 0, 4},
        {"up", 4, VK_UP, 0, 1},
        {"nothing to the right", 6, VK_RIGHT, 0, 0},
        {"nothing above", 1, VK_UP, 0, 0},
        {"straight below counts for right, with its offset squared", 3, VK_RIGHT, 0, 6},
        {"down from the bottom row goes to the Enter button below", 4, VK_DOWN, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHotspots.focusId = c.focus;
        EXPECT_EQ(MoveFocus(c.key, c.flags), c.expected);
    }
    // A candidate off the line pays its offset squared: 3 moved down a little
    // still wins, moved far down it loses; equal scores go to list order.
    gHotspots.focusId = 2;
    FindHotspot(3, 0)->y = 45;
    EXPECT_EQ(MoveFocus(VK_RIGHT, 0), 3u);
    FindHotspot(3, 0)->y = 90;
    gHotspots.focusId = 2;
    EXPECT_EQ(MoveFocus(VK_RIGHT, 0), 6u) << "5 and 6 score the same; 6 comes first in the list";
    // Hidden and disabled hotspots are not candidates.
    FindHotspot(6, 0)->flags |= GSHS_HIDDEN;
    FindHotspot(5, 0)->flags |= GSHS_HIDDEN;
    FindHotspot(3, 0)->flags |= GSHS_DISABLED;
    gHotspots.focusId = 2;
    EXPECT_EQ(MoveFocus(VK_RIGHT, 0), 0u);
}

TEST_F(FocusTest, EnterEscAndTheMouse) {
    gHotspots.focusId = 3;
    EXPECT_EQ(MoveFocus(VK_RETURN, 0), 20u) << "the group's Enter button";
    gHotspots.focusId = 3;
    EXPECT_EQ(MoveFocus(VK_ESCAPE, 0), 21u);
    EXPECT_EQ(MoveFocus(1, 0), 21u) << "key 1: the current focus";
    EXPECT_EQ(MoveFocus('A', 0), 0u);
    EXPECT_EQ(gHotspots.focusId, 21u);

    // Enter over a focusable hotspot takes that one.
    MouseAt(65, 25);
    gHotspots.focusId = 1;
    EXPECT_EQ(MoveFocus(VK_RETURN, 0), 2u);
    // Focus follows the mouse, then Tab goes on from there.
    gHotspots.focusId = 1;
    MouseAt(105, 65);
    EXPECT_EQ(MoveFocus(VK_TAB, GSFOCUS_FOLLOW_MOUSE), 20u) << "from 6, the next in the tab order";
    // The focus follows the mouse onto another group's buffer.
    MouseAt(25, 25, 0, other_.get());
    EXPECT_EQ(MoveFocus(1, GSFOCUS_FOLLOW_MOUSE), 30u);
}

TEST_F(HotspotTest, TheSearchUnderTheMouseEndsAtTheTailOfTheList) {
    // The tail is under the mouse and takes no focus: the search must not
    // start over from the head.
    Add(7, 10, 0, 0, 50, 50, GSHS_FOCUSABLE);
    Add(3, 10, 0, 0, 50, 50);
    MouseAt(5, 5);
    gHotspots.focusId = 0;
    EXPECT_EQ(MoveFocus(1, GSFOCUS_FOLLOW_MOUSE), 7u);
    FindHotspot(7, 0)->flags &= ~GSHS_FOCUSABLE;
    gHotspots.focusId = 0;
    EXPECT_EQ(MoveFocus(1, GSFOCUS_FOLLOW_MOUSE), 0u);
    EXPECT_EQ(gHotspots.focusId, 0u);
}

TEST_F(FocusTest, FollowingTheActiveHotspotAndSimulatingAClick) {
    gHotspots.active = FindHotspot(4, 0);
    gHotspots.focusId = 1;
    EXPECT_EQ(MoveFocus(VK_RIGHT, GSFOCUS_FOLLOW_ACTIVE), 5u);
    gHotspots.active = nullptr;

    MouseAt(30, 30);
    gInput.mouseTime = 1234;
    gInput.buttonEvent = 0;
    gHotspots.focusId = 1;
    EXPECT_EQ(MoveFocus(1, GSFOCUS_DOUBLE_CLICK), 1u);
    EXPECT_EQ(gInput.left, GSBUTTON_PRESSED | GSBUTTON_DOUBLE);
    EXPECT_EQ(gInput.buttonEvent, 1u);
    EXPECT_EQ(gLiveInput.click.buffer, buffer_.get());
    EXPECT_EQ(gLiveInput.click.x, 30);
    EXPECT_EQ(gLiveInput.click.time, 1234u);
    // The simulated click reaches the hotspot in the next pass.
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{1, GSEV_INSIDE}}));
}

TEST_F(FocusTest, MovingTheCursorOntoTheResult) {
    HWND main = MakeMain(320, 240);
    ASSERT_NE(main, nullptr);
    gLiveInput.mouseX = 77;
    gLiveInput.buffer = nullptr;
    gHotspots.focusId = 1;
    EXPECT_EQ(MoveFocus(VK_RIGHT, GSFOCUS_MOVE_CURSOR), 2u);
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(main, &p);
    EXPECT_EQ(p.x, 70) << "the centre of hotspot 2, through the main window";
    EXPECT_EQ(p.y, 30);
    EXPECT_EQ(gInput.mouseX, gLiveInput.mouseX) << "the latched mouse is refreshed from the live record";
    EXPECT_EQ(gInput.buffer, gLiveInput.buffer);
    EXPECT_NE(gInput.mouseX, 190);
}

TEST_F(FocusTest, FocusFollowsTheActiveWindow) {
    HWND main = MakeMain(320, 240);
    ASSERT_NE(main, nullptr);
    HWND child = GSWindow::CreateChild("c", nullptr, WS_VISIBLE, 10, 10, 100, 100);
    GSWinBuffer childBuffer(100, 100, 16, true);
    childBuffer.SetWindow(child);
    Spot* onChild = Add(40, 30, 10, 10, 10, 10, GSHS_FOCUSABLE);
    onChild->buffer = &childBuffer;
    Spot* enterOnChild = Add(41, 30, 30, 10, 10, 10, GSHS_ENTER);
    enterOnChild->buffer = &childBuffer;
    SetActiveWindow(main);
    gHotspots.focusId = 1;
    EXPECT_EQ(MoveFocus(1, GSFOCUS_FOLLOW_WINDOW), 41u) << "the main window stands for its first child";
    EXPECT_EQ(MoveFocus(VK_RETURN, GSFOCUS_FOLLOW_WINDOW), 40u) << "Enter takes the focusable hotspot found there";
    ResetHotspots();
}

}  // namespace
