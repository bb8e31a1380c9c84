// Test helpers of the rod and the effects: small shapes registered by name in
// the resource manager, the INI file in a temporary game directory, and the
// game clock moved by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/gametime.h"
#include "applib/settings.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fishing/fishingloop.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "qvx/qvx_writer.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "world/object.h"

namespace fishtest {

// A shape with the box min..max, the nodes "root" and `second`, and a
// sequence 0 of the duration (none when negative), registered once under the name.
inline void RegisterShape(const std::string& name, Point3F min, Point3F max, f32 duration,
                          const char* second = "DummyTip") {
    ResourceManager* manager = GetResourceManager();
    if (manager->Find(name.c_str()) != nullptr) return;
    qvx::ShapeDesc d;
    d.boundsMin[0] = min.x, d.boundsMin[1] = min.y, d.boundsMin[2] = min.z;
    d.boundsMax[0] = max.x, d.boundsMax[1] = max.y, d.boundsMax[2] = max.z;
    d.radius = 1.0f;
    d.names = {"root", second};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 0}};
    if (duration >= 0) d.sequences = {qvx::Sequence{0, 0, duration, 0, 0, 0, 0, 0}};
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    Persistent::Base* object = Persistent::Base::Load(&s, &status);
    auto* shape = dynamic_cast<VX::Shape*>(object);
    ASSERT_NE(shape, nullptr) << name;
    ASSERT_TRUE(manager->AddObject(name.c_str(), shape, false)) << name;
}

// Moves the virtual clock on by ms (a step above 500 ms is not game time).
inline void AdvanceClock(u32 ms) { win::host::Headless().SetTime(win::timeGetTime() + ms); }

// A game directory holding the program "Game.exe", so that the INI file is
// "Game.INI" there; the headless clock at 100000 and game time from scratch.
class GameDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        ResetGameTime();
        ASSERT_TRUE(dir.Valid());
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        world::ResetSceneObjectsForTesting();
        fishing::ResetFishingStateForTesting();
    }
    void TearDown() override {
        world::ResetSceneObjectsForTesting();
        ResetIniPath();
        win::layer::SetModuleFileName("");
        // Every test's game directory joins the resource search path, whose
        // room is limited: a test leaves the resources as it found them.
        ResetResourceManagerForTesting();
    }
    TempDir dir{true};
};

}  // namespace fishtest
