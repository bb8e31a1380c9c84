// The fishing line between the rod tip and the lure, drawn as 3D lines.
#pragma once

#include "app/gametime.h"
#include "core/vector.h"
#include "platform/basetypes.h"
#include "world/object.h"

class GS3DBuffer;

namespace fishing {

// One point of the line: its world position and the length of the segment
// back to the previous point (0.3048 m, 0 for the first point).
struct LinePoint {
    f32 x = 0, y = 0, z = 0;
    f32 segment = 0;
    f32 spare = 0;
};

class FishingLine : public world::Object {
public:
    static constexpr f32 kSegment = 0.3048f;       // one foot
    static constexpr f32 kLengthShare = 0.8f;      // the line drawn is 0.8 x the line out
    static constexpr f32 kSagSpeed = 2.45f;        // metres per second a slack line falls
    static constexpr i32 kReservedPoints = 200;
    static constexpr u16 kGrowStep = 5;
    static constexpr i32 kPriority = 17;
    static constexpr char kWeightShape[] = "SoloSplitShot.qvx";

    explicit FishingLine(const world::LakeView& lakeView = world::GameLakeView());
    ~FishingLine() override;

    // Rebuilds the chain from the lure and from the rod tip (see line.cpp).
    void Update() override;
    // Draws the segments and, on a rig with a leader, the split-shot weight.
    void Render(GS3DBuffer* buffer) override;

    // One frame's reshaping with the ends, the line out and the sag (metres)
    // given; Update reads them from the rod, the lure and the stopwatch.
    void Shape(const Point3F& lure, const Point3F& tip, f32 lineOut, f32 sag);

    i32 Count() const { return count; }
    const LinePoint& Point(i32 i) const { return points[i]; }

    Vector<LinePoint> points{kGrowStep};  // storage; `count` points are in use
    i32 count = 0;
    world::Object weight;                 // the split shot, drawn by the line
    Point3F lureAtStart{};
    Point3F tipAtStart{};
    i32 lengthAtStart = 0;                // trunc(line out x 0.8) when made
    f32 length = 0;                       // sum of the segments of points 1..count-1

private:
    // Appends a point; false when the storage could not grow.
    bool Append(const LinePoint& p);
};

// The one line (none while not fishing).
inline FishingLine* gFishingLine = nullptr;

// Restarted between line updates: how long the slack line has been falling.
// Started with no limit on first use.
GameTimer& LineStopwatch();

// A new line (the old one destroyed) in the view's lake.
void CreateFishingLine(const world::LakeView& lakeView = world::GameLakeView());
void DestroyFishingLine();

}  // namespace fishing
