// Test helpers of the angler and its cast animation: small motion files with
// the angler's tags written into the test's game directory, pose shapes with
// chosen durations, and a fixture with a lake, the angler's hooks recorded
// and the clock moved by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "fishing/caster.h"
#include "fishing/castanim.h"
#include "fishing/fishing_fixture.h"
#include "fishing/pole.h"
#include "fishing/quiet_media.h"
#include "gsa/gsa_writer.h"
#include "support/fresh_state.h"
#include "support/sound_recorder.h"
#include "world/lake.h"

namespace castertest {

// Frames per tag in the test motion files.
inline constexpr i32 kCastFrames = 40, kReelFrames = 8, kHoldFrames = 40, kHeadFrames = 5;

// A motion file whose every frame uses one record without events, with the
// tags 1, 2, the reel poses, the casts and the fish hold, each also as the
// two reel variants. Tag ids start at `first`; frames per tag as above.
inline gsa::Anim MotionFile() {
    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    gsa::Frame frame;
    frame.width = 640;
    frame.height = 480;
    anim.frames.push_back(frame);
    auto add = [&anim](i32 id, i32 frames) {
        anim.tags.push_back({static_cast<u16>(anim.frameMap.size()), static_cast<u16>(id)});
        for (i32 f = 0; f < frames; ++f) anim.frameMap.push_back(0);
    };
    add(1, 1);
    add(2, kHeadFrames);
    for (i32 offset : {0, 1000, 2000}) {
        for (i32 r = 0; r < 15; ++r) add(offset + 100 + r, kReelFrames);
        for (i32 base : {200, 300, 400})
            for (i32 t = 0; t < 7; ++t) add(offset + base + t, kCastFrames);
        add(offset + 600, kHoldFrames);
    }
    return anim;
}

// Writes the four motion files into the directory.
inline void WriteMotionFiles(const TempDir& dir) {
    for (const char* name : {"M3Motion.gsa", "F3Motion.gsa", "M1Motion.gsa", "F1Motion.gsa"})
        ASSERT_TRUE(gsa::WriteGsa(dir.Host(name), MotionFile())) << name;
}

// A pose shape under the name: the nodes "root", "Pole Box One", "Pole Box
// Two" and "FishHead", and one looping sequence of `frames` marks (one a
// frame), registered once.
inline void RegisterPoseShape(const std::string& name, i32 frames) {
    ResourceManager* manager = GetResourceManager();
    if (manager->Find(name.c_str()) != nullptr) return;
    qvx::ShapeDesc d;
    d.boundsMin[0] = d.boundsMin[1] = -0.5f, d.boundsMin[2] = 0;
    d.boundsMax[0] = d.boundsMax[1] = 0.5f, d.boundsMax[2] = 1.5f;
    d.radius = 1.0f;
    d.names = {"root", "Pole Box One", "Pole Box Two", "FishHead"};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}};
    qvx::Sequence q;
    q.cyclic = 1;
    q.duration = static_cast<f32>(frames);
    q.markCount = frames;
    q.firstMark = 0;
    d.sequences = {q};
    for (i32 f = 0; f < frames; ++f) {
        const f32 t = static_cast<f32>(f) / static_cast<f32>(frames);
        qvx::Mark m;
        std::memcpy(&m.words[0], &t, sizeof t);
        d.marks.push_back(m);
    }
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
    ASSERT_NE(shape, nullptr) << name;
    ASSERT_TRUE(manager->AddObject(name.c_str(), shape, false)) << name;
}

// Every pose shape, the cast poses of castFrames frames, the others of 10.
inline void RegisterPoseShapes(i32 castFrames) {
    for (i32 i = 0; i < fishing::kCasterShapeCount; ++i)
        RegisterPoseShape(fishing::kCasterShapeNames[i], i < fishing::kFirstReelShape ? castFrames : 10);
}

// What the angler told the panels, the shell and the media layer.
struct Seen {
    std::vector<i32> ambient;         // picked ambient kinds
    std::vector<std::string> texts;   // timed texts
    std::vector<i32> textPlaces;      // x, y, ms of each timed text
    std::vector<i32> tackleTypes;     // cast types shown by the tackle box
    i32 swaps = 0;                    // sim panel swaps
    bool catchPanel = false;
};
inline Seen gSeen;

// The angler's remark picks, recorded.
class SeenMedia : public fishing::QuietMedia {
public:
    void PickAmbientSound(i32 kind) const override { gSeen.ambient.push_back(kind); }
};
inline const SeenMedia kSeenMedia;

inline void InstallFakeHooks() {
    using fishing::gCasterHooks;
    gSeen = Seen{};
    gCasterHooks = fishing::CasterHooks{};
    gCasterHooks.ControlPanelExists = [] { return true; };
    gCasterHooks.ShowTimedText = [](const char* text, i32 x, i32 y, u32 ms) {
        gSeen.texts.push_back(text);
        gSeen.textPlaces.insert(gSeen.textPlaces.end(), {x, y, static_cast<i32>(ms)});
    };
    gCasterHooks.SelectCastType = [](i32 type) { gSeen.tackleTypes.push_back(type); };
    gCasterHooks.UpdateSimPanelControls = [] { ++gSeen.swaps; };
    gCasterHooks.CatchPanelOpen = [] { return gSeen.catchPanel; };
}

// A game directory with the motion files, every pose shape (cast poses of
// 60 frames: 2000 ms), a lake, fake hooks, a sound recorder, and no angler
// yet.
class CasterTest : public fishtest::GameDirTest {
public:
    static constexpr i32 kCastPoseFrames = 60;

protected:
    void SetUp() override {
        GameDirTest::SetUp();
        WriteMotionFiles(dir);
        RegisterPoseShapes(kCastPoseFrames);
        InstallFakeHooks();
        sound.emplace();
        fishing::gCasterPrefs = fishing::CasterPrefs{};
        fishing::gGesture = fishing::GestureState{};
        fishing::gPoleSettings = fishing::PoleSettings{};
        ResetInputState();
        lake = new world::Lake();
        world::gLake = lake;
        win::host::Headless().SetTime(now);
    }
    void TearDown() override {
        fishing::DestroyCaster(true);
        fishing::FreeCasterShapesForTesting();
        world::gLake = nullptr;
        delete lake;
        fishing::gCasterHooks = fishing::CasterHooks{};
        sound.reset();
        fishing::gCasterPrefs = fishing::CasterPrefs{};
        fishing::gPoleSettings = fishing::PoleSettings{};
        ResetInputState();
        GameDirTest::TearDown();
    }

    // Makes the angler (man, third person) with its remark picks recorded,
    // and reads its clocks once.
    fishing::Caster* MakeCaster(i32 gender = 0, i32 view = 0) {
        EXPECT_TRUE(fishing::CreateCaster(gender, view, kSeenMedia));
        EXPECT_NE(fishing::gCaster, nullptr);
        if (fishing::gCaster != nullptr) fishing::gCaster->Update();
        return fishing::gCaster;
    }
    // Moves the clock on by ms in frames of at most step ms, updating the
    // angler after each (the game timer drops gaps over 500 ms).
    void Run(u32 ms, u32 step = 50) {
        while (ms > 0) {
            const u32 d = std::min(ms, step);
            now += d;
            ms -= d;
            win::host::Headless().SetTime(now);
            if (fishing::gCaster != nullptr) fishing::gCaster->Update();
        }
    }
    static void Click(u32* button) { *button = GSBUTTON_PRESSED; }

    u32 now = 100000;
    world::Lake* lake = nullptr;
    std::optional<SoundRecorder> sound;
    FreshState<SessionFacts> freshSession{gSession};
};

}  // namespace castertest
