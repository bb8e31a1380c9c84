// The shared screen helpers on plain hotspots and buttons of a memory
// buffer: which hotspots repaint under a control and with what clip, tab rows,
// and the tabs' rollover event with its frames, results and sounds.
#include "screens/screenhelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/gamehooks.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "fishing/caster.h"
#include "support/sound_recorder.h"
#include "support/shell_media.h"

namespace {

struct Drawn {
    u32 id;
    GSRect clip;
    GSBuffer* current;
};
std::vector<Drawn>* gDrawn = nullptr;

void Record(GSHotspot* h) {
    GSRect clip{};
    h->buffer->GetClipRect(&clip);
    gDrawn->push_back({h->id, clip, GSBuffer::GetCurrent()});
}

class ScreenHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHotspots();
        ResetInterfaceGlobals();
        ResetScreenHelpersForTesting();
        gInput = InputState{};
        gDrawn = &drawn;
        recorder.onPlay = [](const SoundRecorder::Played& p) { gSounds->push_back(static_cast<i32>(p.id)); };
        gSounds = &sounds;
    }
    void TearDown() override {
        ResetHotspots();
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        gAppFishingHooks = AppFishingHooks{};
        gInput = InputState{};
        gDrawn = nullptr;
        gSounds = nullptr;
    }

    GSHotspot* Add(u32 id, u32 group, GSRect r, GSBuffer* on) {
        auto h = std::make_unique<GSHotspot>();
        h->id = id;
        h->group = group;
        h->x = r.x;
        h->y = r.y;
        h->width = r.width;
        h->height = r.height;
        h->buffer = on;
        h->drawCallback = Record;
        EXPECT_EQ(AddHotspot(h.get()), 1);
        owned.push_back(std::move(h));
        return owned.back().get();
    }
    // A tab: a toggle button of three frames (rest, hovered, pressed) from `first`.
    GSIButton* AddTab(u32 id, u32 first = 0) {
        auto b = std::make_unique<GSIToggleButton>(nullptr, GSIBTN_TOGGLE, nullptr);
        b->id = id;
        b->group = 40000;
        b->flags = GSHS_BUTTON;
        b->firstFrame = first;
        b->currentFrame = first;
        b->frameCount = 3;
        b->buffer = &buffer;
        EXPECT_EQ(AddHotspot(b.get()), 1);
        GSIButton* raw = b.get();
        tabs.push_back(std::move(b));
        return raw;
    }

    static inline std::vector<i32>* gSounds = nullptr;
    GSBuffer buffer{100, 80, 8, true};
    GSBuffer other{100, 80, 8, true};
    std::vector<Drawn> drawn;
    std::vector<i32> sounds;
    SoundRecorder recorder;
    std::vector<std::unique_ptr<GSHotspot>> owned;
    std::vector<std::unique_ptr<GSIButton>> tabs;
};

TEST_F(ScreenHelpers, RepaintsWhatLiesBehindAControlInItsOwnAndTheOtherGroup) {
    // The list runs by group, then id, highest first; the draw order is from
    // its tail, so only hotspots after the control lie behind it.
    GSHotspot* control = Add(50, 10, {10, 10, 20, 20}, &buffer);
    Add(60, 10, {0, 0, 100, 80}, &buffer);    // in front of it: not repainted
    Add(40, 10, {15, 15, 5, 5}, &buffer);     // behind, inside
    Add(30, 10, {40, 10, 5, 5}, &buffer);     // behind, beside it
    Add(20, 10, {0, 0, 10, 10}, &buffer);     // touching its top-left corner: counts as overlapping
    Add(45, 10, {15, 15, 5, 5}, &other);      // another buffer
    Add(7, 5, {0, 0, 100, 80}, &buffer);      // the other group, behind
    Add(6, 4, {0, 0, 100, 80}, &buffer);      // a third group
    ASSERT_EQ(control->prev->id, 60u);
    buffer.SetClipRect(0, 0, 100, 80);
    GSBuffer* before = GSBuffer::SetCurrent(&other);

    RepaintControlBackground(50, 5);
    ASSERT_EQ(drawn.size(), 3u);
    const u32 order[] = {7, 20, 40};  // back to front
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].id, order[i]);
        EXPECT_EQ(drawn[i].current, &buffer);
        EXPECT_EQ(drawn[i].clip.x, 10);
        EXPECT_EQ(drawn[i].clip.y, 10);
        EXPECT_EQ(drawn[i].clip.width, 20);
        EXPECT_EQ(drawn[i].clip.height, 20);
    }
    GSRect clip{};
    buffer.GetClipRect(&clip);
    EXPECT_EQ(clip.width, 100);
    EXPECT_EQ(clip.height, 80);
    EXPECT_EQ(GSBuffer::GetCurrent(), &other);
    GSBuffer::SetCurrent(before);
}

TEST_F(ScreenHelpers, TheRepaintIsClippedToTheBuffersClipAndSkippedOutsideIt) {
    struct Case {
        const char* name;
        GSRect control;
        GSRect clip;
        bool drawn;
        GSRect expected;
    };
    const Case cases[] = {
        {"left and top before the clip", {5, 5, 20, 20}, {10, 12, 50, 50}, true, {10, 12, 15, 13}},
        {"right and bottom beyond it", {50, 40, 30, 30}, {0, 0, 60, 50}, true, {50, 40, 10, 10}},
        {"wholly left of it", {0, 0, 10, 10}, {10, 0, 50, 50}, false, {}},
        {"wholly below it", {0, 60, 10, 10}, {0, 0, 50, 50}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHotspots();
        owned.clear();
        drawn.clear();
        Add(50, 10, c.control, &buffer);
        Add(1, 10, {0, 0, 100, 80}, &buffer);
        buffer.SetClipRect(c.clip.x, c.clip.y, c.clip.width, c.clip.height);
        RepaintControlBackground(50, 0);
        ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(drawn[0].clip.x, c.expected.x);
            EXPECT_EQ(drawn[0].clip.y, c.expected.y);
            EXPECT_EQ(drawn[0].clip.width, c.expected.width);
            EXPECT_EQ(drawn[0].clip.height, c.expected.height);
        }
        GSRect after{};
        buffer.GetClipRect(&after);
        EXPECT_EQ(after.x, c.clip.x);
        EXPECT_EQ(after.width, c.clip.width);
    }
    // A missing control, or one without a buffer: nothing.
    drawn.clear();
    RepaintControlBackground(999, 0);
    Add(70, 10, {0, 0, 10, 10}, nullptr)->buffer = nullptr;
    RepaintControlBackground(70, 0);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(ScreenHelpers, TabRowsSelectOneAndCallbacksGoOnlyToExistingButtons) {
    GSIButton* rod = AddTab(26503);
    GSIButton* lure = AddTab(26504);
    GSIButton* cast = AddTab(26505);
    const u32 ids[] = {26503, 26504, 26505, 26599};  // the last does not exist
    SetTabButtons(ids, 4, 26504);
    EXPECT_EQ(rod->on, 0u);
    EXPECT_EQ(lure->on, 1u);
    EXPECT_EQ(lure->currentFrame, 2u);
    SetTabButtons(ids, 3, 26505);
    EXPECT_EQ(lure->on, 0u);
    EXPECT_EQ(lure->currentFrame, 0u);
    EXPECT_EQ(cast->on, 1u);

    SetRolloverCallbacks(ids, 2);
    EXPECT_EQ(rod->eventCallback, RolloverTabEvent);
    EXPECT_EQ(lure->eventCallback, RolloverTabEvent);
    EXPECT_EQ(cast->eventCallback, nullptr);  // beyond the count
    SetRolloverCallbacks(ids, 4);             // the missing one is skipped
    EXPECT_EQ(cast->eventCallback, RolloverTabEvent);
}

TEST_F(ScreenHelpers, HoveringAcrossTabsPlaysTheRolloverOncePerTabEntered) {
    GSIButton* a = AddTab(26503, 6);
    GSIButton* b = AddTab(26504, 9);
    struct Step {
        GSIButton* tab;
        u32 flags;
        u32 frame;       // the tab's frame after the event
        i32 newSounds;   // rollover sounds added
    };
    const Step steps[] = {
        {a, GSEV_INSIDE, 7, 1}, {a, GSEV_INSIDE, 7, 0}, {a, GSEV_INSIDE, 7, 0},  // once, not per frame
        {a, 0, 6, 0},           {b, GSEV_INSIDE, 10, 1}, {b, GSEV_INSIDE, 10, 0},
        {b, 0, 9, 0},           {a, GSEV_INSIDE, 7, 1},                           // entered again
    };
    i32 expected = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        EXPECT_EQ(RolloverTabEvent(s.tab, s.flags), 0u);
        EXPECT_EQ(s.tab->currentFrame, s.frame);
        expected += s.newSounds;
        EXPECT_EQ(static_cast<i32>(sounds.size()), expected);
    }
    for (i32 id : sounds) EXPECT_EQ(id, 3006);
    gTabRolloverSound = 3010;  // a screen's own rollover sound
    RolloverTabEvent(b, GSEV_INSIDE);
    EXPECT_EQ(sounds.back(), 3010);
}

TEST_F(ScreenHelpers, APressOnATabTakesTheMouseAndAsksForTheClickOnce) {
    GSIButton* tab = AddTab(26504);
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    EXPECT_EQ(RolloverTabEvent(tab, GSEV_INSIDE), GSEV_CONSUMED | GSEV_NOTIFY);
    EXPECT_EQ(gHotspots.active, tab);
    EXPECT_EQ(tab->on, 1u);
    EXPECT_EQ(tab->currentFrame, 2u);
    EXPECT_EQ(sounds, std::vector<i32>{kTabPressSound});
    // Pressed again while already on: it holds the mouse but asks nothing.
    EXPECT_EQ(RolloverTabEvent(tab, GSEV_INSIDE), GSEV_CONSUMED);
    // Held outside it: still the active hotspot.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    EXPECT_EQ(RolloverTabEvent(tab, 0), GSEV_CONSUMED);
    // Released: the mouse goes back to the pass.
    gInput.left = 0;
    EXPECT_EQ(RolloverTabEvent(tab, 0), GSEV_CONSUMED);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(RolloverTabEvent(tab, 0), 0u);
    EXPECT_EQ(tab->currentFrame, 2u);  // a pressed tab stays pressed
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(ScreenHelpers, ABusyAnglerMakesTheTabsIgnoreTheMouse) {
    GSIButton* tab = AddTab(26503);
    fishing::Caster angler;
    angler.action = 3;
    fishing::gCaster = &angler;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    EXPECT_EQ(RolloverTabEvent(tab, GSEV_INSIDE), 0u);
    EXPECT_EQ(tab->on, 0u);
    EXPECT_EQ(tab->currentFrame, 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_TRUE(sounds.empty());
    // Idle again (action 0): the press counts.
    angler.action = 0;
    EXPECT_EQ(RolloverTabEvent(tab, GSEV_INSIDE), GSEV_CONSUMED | GSEV_NOTIFY);
    fishing::gCaster = nullptr;
}

}  // namespace
