// Test helpers of the lure: a fake lake (water level 0, a flat bottom at a
// chosen depth), the rod, boat and marker it needs, small lure and effect
// shapes, recorded sounds, and frames stepped on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/random.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/quiet_media.h"
#include "fishing/transient.h"
#include "fishing_fixture.h"
#include "mkdata/mkdata.h"
#include "support/sound_recorder.h"
#include "world/scene_fixture.h"

namespace luretest {

// Registers (once) a shape from its bytes under the name.
inline void RegisterBytes(const std::string& name, std::vector<u8> bytes) {
    ResourceManager* manager = GetResourceManager();
    if (manager->Find(name.c_str()) != nullptr) return;
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
    ASSERT_NE(shape, nullptr) << name;
    ASSERT_TRUE(manager->AddObject(name.c_str(), shape, false)) << name;
}

// The lure's sample shapes that are not bodies (the wake among them).
inline mkdata::Items SampleWakeItems() {
    static const mkdata::Items items = [] {
        mkdata::Items out;
        for (mkdata::Item& item : mkdata::SampleLureItems())
            if (item.name.rfind("drag05", 0) == 0) out.push_back(std::move(item));
        return out;
    }();
    return items;
}

struct Sound {
    i32 id;
    i32 flags;
};
inline std::vector<Sound> gSounds;
inline std::vector<i32> gAmbient;
// The ambient cues played, recorded.
class AmbientMedia : public fishing::QuietMedia {
public:
    void PlayAmbientSound(i32 kind) const override { gAmbient.push_back(kind); }
};
inline const AmbientMedia kAmbientMedia;

// A lure body: box 0.1 x 0.1 x 0.04 around its origin, with the node
// "Trailer" and a sequence 0.
inline constexpr char kLureShape[] = "lure_body.qvx";
inline constexpr f32 kLureHalfHeight = 0.02f;

class LureTest : public fishtest::GameDirTest {
protected:
    void SetUp() override {
        GameDirTest::SetUp();
        scenetest::ResetFakeLake();
        scenetest::gLake.terrain = -10.0f;
        // The camera far off: the water is flat at the level around the lure.
        scenetest::gLake.camera.position = Point3F{5000, 5000, 0};
        fishtest::RegisterShape(kLureShape, {-0.05f, -0.05f, -kLureHalfHeight}, {0.05f, 0.05f, kLureHalfHeight}, 1.0f,
                                "Trailer");
        // The sample effects the lure makes: splash, drag ring, mud and its wake.
        for (const mkdata::Items& items : {mkdata::SampleEffectItems(), SampleWakeItems()})
            for (const mkdata::Item& item : items)
                if (item.name == "lureSplash@.qvx" || item.name == "drag01@.qvx" || item.name == "mud01.qvx" ||
                    item.name == "drag05@.qvx")
                    RegisterBytes(item.name, item.data);
        gSounds.clear();
        gAmbient.clear();
        sound.emplace();
        sound->onPlay = [](const SoundRecorder::Played& p) { gSounds.push_back({static_cast<i32>(p.id), p.flags}); };
        fishing::gPoleSettings = {};
        fishing::gLureState = {};
        pole = new fishing::Pole(nullptr, kAmbientMedia, scenetest::gLake);
        fishing::gPole = pole;
        pole->Unlink();
        pole->rodTip = Point3F{0, 0, 2.0f};
        fishing::gBoat = &boat;
        fishing::gMarker = &marker;
        fishing::gCaster = nullptr;
        lure = new fishing::Lure(kLureShape, kAmbientMedia, scenetest::gLake);
        fishing::gLure = lure;
    }
    void TearDown() override {
        delete fishing::gLure;
        fishing::gLure = nullptr;
        while (world::GameObjectList.next != nullptr) delete world::GameObjectList.next;
        delete pole;
        fishing::gPole = nullptr;
        fishing::gBoat = nullptr;
        fishing::gMarker = nullptr;
        fishing::gCaster = nullptr;
        sound.reset();
        fishing::gPoleSettings = {};
        GameDirTest::TearDown();
    }

    // One lure update after ms of game time.
    void Step(u32 ms) {
        fishtest::AdvanceClock(ms);
        fishing::gLure->Update();
    }
    // Casts at the marker placed at (x, y) on the water with the cast type.
    // The angler's reach is its cast type's unless given.
    void CastAt(f32 x, f32 y, i32 castType, f32 reach = -1.0f) {
        caster.castType = castType;
        caster.castRange = reach >= 0 ? reach : fishing::kCastRanges[castType];
        fishing::gCaster = &caster;
        marker.position = Point3F{x, y, 0};
        lure->CastToMarker();
    }
    // Sets the lure resting in the water at the point, still.
    void RestAt(const Point3F& at) {
        lure->state = fishing::kLureResting;
        lure->position = lure->previousPosition = at;
        lure->velocity = lure->previousVelocity = Point3F{0, 0, 0};
        lure->UpdateTransform();
        lure->InsertInList(&world::GameObjectList);
        lure->frameWatch.Elapsed(true);
    }
    std::vector<i32> SoundIds() const {
        std::vector<i32> ids;
        for (const Sound& s : gSounds) ids.push_back(s.id);
        return ids;
    }

    fishing::Pole* pole = nullptr;
    fishing::Boat boat{nullptr, scenetest::gLake};
    fishing::Marker marker{nullptr, kAmbientMedia, scenetest::gLake};
    fishing::Caster caster{kAmbientMedia};
    fishing::Lure* lure = nullptr;
    std::optional<SoundRecorder> sound;
};

}  // namespace luretest
