// Test helpers of the rod's frame, the line and the marker: a flat lake at a
// chosen water level (waves out of reach), a sound recorder (every sound
// counts as playing), recording media hooks, and fakes of the fish-fight and
// angler hooks.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "base/random.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishing_fixture.h"
#include "fishing/line.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/quiet_media.h"
#include "fishing/strike.h"
#include "support/fake_lake_view.h"
#include "support/fresh_state.h"
#include "support/sound_recorder.h"

namespace reeltest {

struct Sound {
    i32 id;
    i32 priority;
    i32 flags;
};

// What the fakes saw.
struct Record {
    std::vector<Sound> played;
    std::vector<i32> stopped;
    std::vector<i32> feedback;  // engine-effect levels
    i32 ramps = 0;
    std::vector<std::string> texts;
    std::vector<i32> textPlaces;  // x, y, ms of each timed text
    std::vector<i32> casterActions;
    f32 depth = 5;               // water depth everywhere (negative: dry ground above the water)
    const char* genericText = "The line broke! Your % fish got away.";
};
inline Record gRecord;
// The rod's force feedback, recorded.
class RecordedMedia : public fishing::QuietMedia {
public:
    void FFStartRampEffect() const override { ++gRecord.ramps; }
    void FFUpdateEngineEffect(i32 level, i32, i32) const override { gRecord.feedback.push_back(level); }
};
inline const RecordedMedia kRecordedMedia;

// Puts the game's generator right before a draw whose low byte is 100, or
// one whose low byte is not.
inline void NextDrawLowByte100(bool hundred) {
    InitRandom();
    u32 draws = 0;
    while (((GetRandom() & 0xFF) == 100) != hundred) ++draws;
    InitRandom();
    SeedRandom(draws);
}

inline bool Played(i32 id) {
    for (const Sound& s : gRecord.played)
        if (s.id == id) return true;
    return false;
}

class ReelTest : public fishtest::GameDirTest {
protected:
    void SetUp() override {
        fishtest::GameDirTest::SetUp();
        gRecord = Record{};
        // The camera far away: the water has no waves near the tests' points.
        lakeView.hasCamera = true;
        lakeView.camera.position = {1.0e5f, 1.0e5f, 0};
        sound.emplace();
        sound->onPlay = [](const SoundRecorder::Played& p) {
            gRecord.played.push_back({static_cast<i32>(p.id), static_cast<i32>(p.priority), p.flags});
        };
        sound->onStop = [](i32 id) { gRecord.stopped.push_back(id); };
        sound->playing = [](u32) { return true; };
        fishing::gRodHooks = {};
        fishing::gCasterHooks = {};
        // A fish on the line has the hook set in it.
        fishing::gFight = fishing::FightValues{};
        fishing::gFight.hooked = true;
        fishing::gCasterHooks.ShowTimedText = [](const char* text, i32 x, i32 y, u32 ms) {
            gRecord.texts.emplace_back(text);
            gRecord.textPlaces.insert(gRecord.textPlaces.end(), {x, y, static_cast<i32>(ms)});
        };
        fishing::gRodHooks.GenericText = [](i32 n) -> const char* { return n == 8 ? gRecord.genericText : nullptr; };
        gAppCareerHooks = {};
        gInput = InputState{};
        fishing::gPoleSettings = fishing::PoleSettings{};
    }
    void TearDown() override {
        fishing::DestroyFishingLine();
        fishing::DestroyMarker();
        fishing::DestroyPole();
        fishing::gLure = nullptr;
        fishing::gCaster = nullptr;
        fishing::gFishHooks = fishing::FishHooks{};
        fishing::gRodHooks = {};
        fishing::gCasterHooks = {};
        fishing::gFight = fishing::FightValues{};
        sound.reset();
        gAppCareerHooks = {};
        gInput = InputState{};
        // The tests set the rod's line test, drag and reel speed: a later
        // test starts from the new player's rod.
        fishing::gPoleSettings = fishing::PoleSettings{};
        fishtest::GameDirTest::TearDown();
    }

    std::optional<SoundRecorder> sound;
    // What the test's rod, fish, lure and marker play through.
    const fishing::FishingMedia& media = kRecordedMedia;
    // The lake the test's rod, line, lure and marker are made in.
    FakeLakeView lakeView;
    FreshState<SessionFacts> freshSession{gSession};
};

}  // namespace reeltest
