// The pause and detail-level dialogs run headless from the sample data: the
// pause dialog swallows input for its first frames and stops the lake clock
// while it is up; the detail dialog shows the current record and writes what
// the player changes back into it.
#include <gtest/gtest.h>

#include <vector>

#include "applib/input.h"
#include "screens/detaillevels.h"
#include "screens/frontend_fixture.h"
#include "world/detailoptions.h"
#include "world/weather.h"
#include "support/shell_media.h"

using namespace frontendtest;

namespace {

i32 gDialogFrames = 0;

TEST_F(FrontEndTest, PauseIgnoresInputForItsFirstFramesAndStopsTheClockMeanwhile) {
    // A lake's weather whose clock runs until the dialog opens.
    Weather weather;
    ASSERT_TRUE(weather.clock.running);
    gWeather = &weather;
    gDialogFrames = 0;
    // A key on every frame of the dialog: the first ones must not end it.
    RunTestMediaLoop().onJoystickPoll = [] {
        if (DialogDepth == 0) return;
        if (++gDialogFrames > 40) EndDialogInterface(nullptr, 0);  // fails, not hangs
        EXPECT_FALSE(gWeather->clock.running);
        QueueKeyEvent(KEYQUEUE_PRESS | 32);
    };
    OpenGamePaused();
    EXPECT_EQ(DialogDepth, 0);
    EXPECT_GT(gDialogFrames, 4);
    EXPECT_LT(gDialogFrames, 40);
    EXPECT_TRUE(weather.clock.running);
    gTestMedia.onJoystickPoll = nullptr;
    gWeather = nullptr;
}

TEST_F(FrontEndTest, DetailLevelsShowTheRecordAndWriteChangesBack) {
    world::DetailOptions& record = world::CurrentDetailOptions();
    const world::DetailOptions saved = record;
    record.rain = 0;
    record.walls = 1;
    record.culling = 0.0f;
    static world::DetailOptions* seenRecord = nullptr;
    static bool shownRain = true, shownWalls = false;
    seenRecord = &record;
    gDialogFrames = 0;
    RunTestMediaLoop().onJoystickPoll = [] {
        if (DialogDepth == 0) return;
        ++gDialogFrames;
        auto* rain = dynamic_cast<GSIButton*>(FindHotspot(kDetailRainId, 0));
        auto* walls = dynamic_cast<GSIButton*>(FindHotspot(kDetailWallsId, 0));
        auto* culling = dynamic_cast<GSIButton*>(FindHotspot(kDetailCullingId, 0));
        if (gDialogFrames == 1 && rain != nullptr && walls != nullptr && culling != nullptr) {
            shownRain = rain->on != 0;
            shownWalls = walls->on != 0;
            // The player turns rain on and puts the culling knob half way.
            rain->on = 1;
            rain->notifyCallback(kDetailRainId, 0);
            culling->imageX = DetailKnobForValue(0.5f);
            culling->notifyCallback(kDetailCullingId, 0);
        }
        if (gDialogFrames >= 2) EndDialogInterface(nullptr, 0);
    };
    OpenDetailLevels();
    EXPECT_EQ(DialogDepth, 0);
    ASSERT_GE(gDialogFrames, 2);
    EXPECT_FALSE(shownRain);
    EXPECT_TRUE(shownWalls);
    EXPECT_EQ(seenRecord->rain, 1);
    EXPECT_EQ(seenRecord->walls, 1);
    EXPECT_FLOAT_EQ(seenRecord->culling, 0.5f);
    record = saved;
    gTestMedia.onJoystickPoll = nullptr;
}

// The detail dialog's OK (its Enter button) and Cancel (its Escape button)
// end it as Esc does: their notice in the dialog's first frame ends it there.
TEST_F(FrontEndTest, DetailLevelsEndByTheirEnterAndEscapeButtons) {
    static u32 pressed = 0;
    for (const u32 id : {kDetailEnterId, kDetailEscapeId}) {
        SCOPED_TRACE(id);
        pressed = id;
        gDialogFrames = 0;
        RunTestMediaLoop().onJoystickPoll = [] {
            if (DialogDepth == 0) return;
            if (++gDialogFrames > 40) EndDialogInterface(nullptr, 0);  // fails, not hangs
            GSHotspot* button = FindHotspot(pressed, 0);
            if (gDialogFrames == 1 && button != nullptr && button->notifyCallback != nullptr)
                button->notifyCallback(pressed, 0);
        };
        OpenDetailLevels();
        EXPECT_EQ(DialogDepth, 0);
        EXPECT_LE(gDialogFrames, 2);
        EXPECT_EQ(DialogResult, static_cast<i32>(id));
    }
    gTestMedia.onJoystickPoll = nullptr;
}

}  // namespace
