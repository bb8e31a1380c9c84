// A lake view whose answers are plain values a test sets, and which records
// what it is asked and handed. Its start values are those of a world without
// a lake and without a camera. Hand it to the objects, passes, weather and
// precipitation a test makes or runs.
#pragma once

#include <optional>
#include <vector>

#include "world/lakeview.h"

class FakeLakeView : public world::LakeView {
public:
    f32 water = 0.0f;
    f32 terrain = -10.0f;
    // Unset: both the water level.
    std::optional<f32> lowestWater, highestWater;
    bool translucent = false;
    bool seeThrough = true;  // with translucent: what lies below the water shows
    f32 fog = 0.0f;
    bool fogByDistance = false;  // fog = distance / 1000
    f32 phase = 0.0f;
    f32 visible = 250.0f;
    f32 viewTestLimit = 1.0e6f;
    bool hasCamera = false;
    world::CameraFrame camera{};
    bool rain = true;
    bool navigationMap = false;

    mutable bool gridSwitch = true;
    mutable std::vector<bool> switchAtTerrainQuery;  // the grid switch when the terrain was asked
    mutable std::vector<bool> preciseAsked;
    mutable std::vector<f32> intensities;  // handed to the precipitation

    f32 WaterLevel() const override { return water; }
    f32 TerrainHeight(f32, f32, bool precise) const override {
        switchAtTerrainQuery.push_back(gridSwitch);
        preciseAsked.push_back(precise);
        return terrain;
    }
    // The water level above the flat bottom.
    f32 DepthAt(f32, f32) const override { return water - terrain; }
    bool SetGridQuerySwitch(bool on) const override {
        const bool old = gridSwitch;
        gridSwitch = on;
        return old;
    }
    f32 TerrainViewTestLimit() const override { return viewTestLimit; }
    f32 FogFactor(f32 distance) const override { return fogByDistance ? distance / 1000.0f : fog; }
    bool WaterTransparent() const override { return translucent; }
    bool WaterSeeThrough() const override { return translucent && seeThrough; }
    f32 WaterPhase() const override { return phase; }
    bool GetCameraFrame(world::CameraFrame* out) const override {
        if (hasCamera) *out = camera;
        return hasCamera;
    }
    bool RainDetailOn() const override { return rain; }
    void SetPrecipitationIntensity(f32 intensity, bool) const override { intensities.push_back(intensity); }
    f32 VisibleDistance() const override { return visible; }
    bool NavigationMapUp() const override { return navigationMap; }
    void WaterHeightRange(f32* lowest, f32* highest) const override {
        *lowest = lowestWater.value_or(WaterLevel());
        *highest = highestWater.value_or(WaterLevel());
    }
};
