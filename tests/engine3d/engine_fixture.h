// The test fixture of the 3D engine: the engine scene (engine_scene.h) started
// for each test, drawing through a raster table recording into the test's log.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine_scene.h"

namespace enginetest {

class SceneTest : public ::testing::Test, protected Scene {
protected:
    SceneTest() : Scene(MakeRecordingTable()) {}
    void SetUp() override {
        gLog = &log;
        Start();
    }
    void TearDown() override {
        Finish();
        gLog = nullptr;
    }

    // Adds the points to the batch; returns the index of the first.
    i32 Add(std::initializer_list<Point3F> points) {
        const std::vector<Point3F> list(points);
        const i32 first = batch->Count();
        batch->AddPoints(static_cast<i32>(list.size()), list.data());
        return first;
    }

    RasterLog log;
};

}  // namespace enginetest
