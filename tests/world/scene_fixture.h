// Test helpers of the scene objects: a fake lake as the lake view,
// small shapes registered in the resource manager, an object whose Render
// records instead of drawing, and a 3D buffer whose surface records the haze
// it is handed.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "engine3d/drawstate.h"
#include "engine3d/shape.h"
#include "gfx/fake_surface.h"
#include "gfx/rastertable.h"
#include "qvx/qvx_writer.h"
#include "support/fake_lake_view.h"
#include "world/object.h"

namespace scenetest {

// The fake lake the scene objects and passes are handed: a camera at the
// origin, water level 0, water surface 0..0, and the bottom 10 m below unless
// a test says so.
inline FakeLakeView gLake;

// Back to the values above.
inline void ResetFakeLake() {
    gLake = FakeLakeView{};
    gLake.hasCamera = true;
    gLake.lowestWater = gLake.highestWater = 0.0f;
}

// Registers (once) a shape of radius 1 and box -1..1 with the nodes "root"
// and `second`, under `name`, in the global resource manager.
inline void RegisterBoxShape(const std::string& name, const char* second) {
    ResourceManager* manager = GetResourceManager();
    if (manager->Find(name.c_str()) != nullptr) return;
    qvx::ShapeDesc d;
    d.names = {"root", second};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 0}};
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    Persistent::Base* object = Persistent::Base::Load(&s, &status);
    auto* shape = dynamic_cast<VX::Shape*>(object);
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(manager->AddObject(name.c_str(), shape, false)) << name;
}

inline const char kBoxShape[] = "scene_box.qvx";          // nodes root, DummyTip
inline const char kFlatShape[] = "scene_flat.qvx";        // nodes root, DummyFlat
inline const char kSortedShape[] = "scene_sorted@box.qvx";  // '@' in the name

inline void RegisterShapes() {
    RegisterBoxShape(kBoxShape, "DummyTip");
    RegisterBoxShape(kFlatShape, "DummyFlat");
    RegisterBoxShape(kSortedShape, "DummyTip");
}

// One Render call as the recorder saw it.
struct Drawn {
    std::string name;
    i32 maxDetail;
    std::optional<VX::PlaneF> fade;  // the current fade plane during the call
};
inline std::vector<Drawn> gDrawn;
inline std::vector<std::string> gUpdated;

// An object whose Render records (and, in probe mode, hands back its probe
// boxes instead) and whose Update records.
class Recorder : public world::Object {
public:
    explicit Recorder(std::string label, const char* shapeName = kBoxShape)
        : Object(shapeName, gLake), name(std::move(label)) {}
    void Render(GS3DBuffer*) override {
        if (VX::gShapeProbe.active) {
            for (const VX::ProbeBox& b : probeBoxes) VX::gShapeProbe.boxes.push_back(b);
            return;
        }
        std::optional<VX::PlaneF> fade;
        if (VX::gCurrentFadePlane != nullptr) fade = *VX::gCurrentFadePlane;
        gDrawn.push_back(Drawn{name, maxDetail, fade});
    }
    void Update() override {
        gUpdated.push_back(name);
        Object::Update();
    }
    std::string name;
    std::vector<VX::ProbeBox> probeBoxes;
};

// The names drawn, in order.
inline std::vector<std::string> DrawnNames() {
    std::vector<std::string> names;
    for (const Drawn& d : gDrawn) names.push_back(d.name);
    return names;
}

// What the surface's haze routines were handed.
inline std::vector<u32> gHazeModes;
inline std::vector<f32> gHazeValues;

// A 3D buffer without device or window whose surface records haze modes and values.
struct RecordingBuffer {
    RecordingBuffer() {
        table.SetHazeMode = [](GFXSurface*, u32 mode) { gHazeModes.push_back(mode); };
        table.SetHazeValue = [](GFXSurface*, f32 value) { gHazeValues.push_back(value); };
        buffer.surface = new gfxtest::FakeSurface(640, 480, GFXSurface::kKindMemory, 16, &table);
    }
    GFXRasterTable table{};
    GS3DBuffer buffer{static_cast<win::HWND>(nullptr), 16, false};
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterShapes();
        world::ResetSceneObjectsForTesting();
        ResetFakeLake();
        gDrawn.clear();
        gUpdated.clear();
        gHazeModes.clear();
        gHazeValues.clear();
    }
    void TearDown() override { world::ResetSceneObjectsForTesting(); }
};

}  // namespace scenetest
