// The rod and reel: the process-wide settings (rod type, duty, line test,
// drag, rod id, reel speed) and the rod object, `Pole`, made when fishing
// starts.
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

class Fish;

// The settings live from program start, apart from the rod object.
struct PoleSettings {
    i32 type = 1;          // 0 spinning, 1 casting, 2 flipping
    i32 duty = 1;          // 0 light .. 3 extra heavy
    i32 lineTest = 14;     // pounds
    i32 drag = 2;          // index into the drag factor table
    i32 rodId = 20;
    f32 reelSpeed = 1.0f;  // 0.2 .. 1.8
};
inline PoleSettings gPoleSettings;

class Pole : public world::Object {
public:
    explicit Pole(const char* shapeName = nullptr) : world::Object(shapeName) {}

    Point3F rodTip{};
    f32 rodLength = 0;          // metres
    f32 lineOut = 0;            // metres, 0 .. 60.96
    u8 reelEngaged = 0;
    f32 reeledThisFrame = 0;
    f32 slack = 0;
    f32 tension = 0;
    f32 strainGauge[2] = {};    // 0..1000, both equal
    f32 lineAngle = 0;
    i32 lastControlX = 0, lastControlY = 0;
    i32 framesSinceMoved = 0;
    i32 rodHeight = 1;          // 0 low, 1 middle, 2 high
    i32 rodSweep = 2;           // 0 far left .. 4 far right
    u32 rodFlick = 0;
    i32 strainCounter = 0;      // 40 and above: the line has parted
    i32 strainSoundPlayed = 0;
    Fish* hookedFish = nullptr;
};

// The one rod (none while not fishing).
inline Pole* gPole = nullptr;

}  // namespace fishing
