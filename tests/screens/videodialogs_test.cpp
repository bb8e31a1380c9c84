// The video dialogs from the sample data: the clip plays once inside the
// frame, the dialog ends with the play result, and a pro tip can play its
// sound alone without a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shellsettings.h"
#include "screens/frontend_fixture.h"
#include "screens/simpanel_answers.h"
#include "screens/videodialogs.h"
#include "support/shell_media.h"

using namespace frontendtest;

namespace {

struct Played {
    std::string file;
    i32 x, y;
    u32 flags;
    bool window;
};
std::vector<Played>* gPlayed = nullptr;
bool gPlayResult = true;

struct RecordingPlayer final : MoviePlayer {
    bool Play(win::HWND window, const char* file, i32 x, i32 y, i32, i32, u32 flags) const override {
        gPlayed->push_back({file, x, y, flags, window != nullptr});
        return gPlayResult;
    }
};
const RecordingPlayer gPlayer;

class VideoDialogs : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        gPlayed = &played;
        RunTestMediaLoop().onJoystickPoll = [] {
            static i32 frames = 0;
            // A dialog that does not end by itself fails instead of hanging.
            if (DialogDepth > 0 && ++frames % 50 == 0) EndDialogInterface(nullptr, -7);
        };
    }
    void TearDown() override {
        gPlayed = nullptr;
        gPlayResult = true;
        FrontEndTest::TearDown();
    }
    std::vector<Played> played;
};

TEST_F(VideoDialogs, TheClipPlaysOnceInTheFrameAndTheDialogEndsWithItsResult) {
    struct Case {
        const char* name;
        bool (*play)(const char*);
        bool result;
    };
    const Case cases[] = {
        {"pro tip", [](const char* f) { return PlayProTipVideo(f, false, gPlayer); }, true},
        {"pro tip that cannot play", [](const char* f) { return PlayProTipVideo(f, false, gPlayer); }, false},
        {"lesson", [](const char* f) { return PlayLessonMovie(f, gPlayer); }, true},
        {"lesson that cannot play", [](const char* f) { return PlayLessonMovie(f, gPlayer); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        gPlayResult = c.result;
        EXPECT_EQ(c.play("Avis\\PT3.avi"), c.result);
        EXPECT_NE(DialogResult, -7);  // ended by the clip, not by the guard
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].file, "Avis\\PT3.avi");
        // The frame control of the sample dialogs stands at 0, 0.
        EXPECT_EQ(played[0].x, kVideoInsetX);
        EXPECT_EQ(played[0].y, kVideoInsetY);
        EXPECT_EQ(played[0].flags, 0u);
        EXPECT_TRUE(played[0].window);
        EXPECT_FALSE(Shown(kVideoFrameId));
    }
}

TEST_F(VideoDialogs, AProTipAsSoundAlonePlaysWithoutADialog) {
    gPlayResult = false;
    EXPECT_FALSE(PlayProTipVideo("Avis\\PT1.avi", true, gPlayer));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_FALSE(played[0].window);
    EXPECT_EQ(played[0].flags, 0x20u);
    EXPECT_EQ(played[0].x, 0);
}

// The pro tips' player honours "ProTipAudioOnly": the sound alone without a
// window, else the clip in the dialog's frame.
TEST_F(VideoDialogs, AProTipFollowsTheAudioOnlyPreference) {
    const ShellSettings settings = gShellSettings;
    for (bool audioOnly : {true, false}) {
        SCOPED_TRACE(audioOnly);
        played.clear();
        gShellSettings.proTipAudioOnly = audioOnly;
        EXPECT_TRUE(screens::PlayProTipClip("Avis\\PT3480.avi", gPlayer));
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].file, "Avis\\PT3480.avi");
        EXPECT_EQ(played[0].window, !audioOnly);
        EXPECT_EQ(played[0].flags, audioOnly ? 0x20u : 0u);
    }
    gShellSettings = settings;
}

}  // namespace
