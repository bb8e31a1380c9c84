// The fishing line: a chain of one-foot segments from the lure to the rod
// tip, pulled into shape from both ends every frame like a rope, grown up to
// 0.8 x the line out and sagging toward the water while slack.
#include "fishing/line.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "applib/buffer.h"
#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "gfx/surface.h"
#include "world/lakeview.h"

namespace fishing {

namespace {

// Two points count as one when each coordinate's squared difference is below 1e-12.
bool SamePoint(const Point3F& a, const Point3F& b) {
    const auto near = [](f32 u, f32 v) { return (u - v) * (u - v) < 1e-12f; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

Point3F At(const LinePoint& p) { return {p.x, p.y, p.z}; }
void Put(LinePoint* p, const Point3F& at) { p->x = at.x, p->y = at.y, p->z = at.z; }

f32 Distance(const Point3F& a, const Point3F& b) {
    const Point3F d{a.x - b.x, a.y - b.y, a.z - b.z};
    return static_cast<f32>(VectorLength(&d));
}

// `from` moved `step` toward `to`, which lies `distance` (> 0) away.
Point3F Toward(const Point3F& from, const Point3F& to, f32 step, f32 distance) {
    const f32 k = step / distance;
    return {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, from.z + (to.z - from.z) * k};
}

void SetHazeValue(GS3DBuffer* buffer, f32 value) {
    GFXSurface* s = buffer->Surface();
    GFXRasterTable* t = s != nullptr ? s->rasterTable : nullptr;
    if (t != nullptr && t->SetHazeValue != nullptr) t->SetHazeValue(s, value);
}

}  // namespace

GameTimer& LineStopwatch() {
    static GameTimer watch{0, GAMETIMER_NO_LIMIT};
    return watch;
}

FishingLine::FishingLine(const world::LakeView& lakeView) : world::Object(nullptr, lakeView), weight(kWeightShape) {
    if (gLure != nullptr) lureAtStart = gLure->position;
    if (gPole != nullptr) {
        tipAtStart = gPole->rodTip;
        lengthAtStart = static_cast<i32>(gPole->lineOut * kLengthShare);
    }
    // Room for every point the longest line needs, so that no cast regrows it.
    if (points.SetSize(kReservedPoints)) count = 0;
    priority = kPriority;
    InsertInList(&world::GameObjectList);
}

FishingLine::~FishingLine() = default;

bool FishingLine::Append(const LinePoint& p) {
    if (count >= points.Capacity()) {
        const i32 used = count;
        if (!points.SetSize(count + 1)) {
            count = 0;
            return false;
        }
        count = used;
    }
    points[count++] = p;
    return true;
}

void FishingLine::Update() {
    GameTimer& watch = LineStopwatch();
    if (gPole == nullptr || gPole->lineOut == 0.0f) {
        count = 0;
        watch.Elapsed(true);
        return;
    }
    f32 sag = static_cast<f32>(watch.Elapsed(true)) * 0.001f * kSagSpeed;
    if (gPole->tension > 0.0f) sag = 0.0f;
    const Point3F lure = gLure != nullptr ? gLure->position : gPole->rodTip;
    Shape(lure, gPole->rodTip, gPole->lineOut, sag);
}

void FishingLine::Shape(const Point3F& lure, const Point3F& tip, f32 lineOut, f32 sag) {
    const f32 most = kLengthShare * lineOut;
    if (count == 0) {
        if (!Append(LinePoint{})) return;
        points[0].segment = 0;
        length = 0;
    }

    // From the lure: each point one segment on from the previous one, toward
    // where the next point was; new points are added at the tip while the
    // line is short of its length.
    Point3F p = lure;
    for (i32 k = 0;; ++k) {
        if (SamePoint(p, tip)) break;
        Put(&points[k], p);
        if (k + 1 >= count) {
            if (length > most) break;
            LinePoint added{tip.x, tip.y, tip.z, kSegment, 0};
            if (!Append(added)) return;
            length += kSegment;
            sag *= 0.5f;
        }
        const Point3F q = At(points[k + 1]);
        const f32 d = Distance(q, p);
        const f32 segment = points[k + 1].segment;
        if (d < segment) break;
        p = Toward(p, q, segment, d);
    }

    // Reeling in takes segments off the rod end.
    while (length > most && count >= 2) {
        length -= points[count - 1].segment;
        --count;
    }

    // From the tip: the same toward the lure, letting each point sag toward
    // the water on the way; the lure's point stays where the lure is.
    const f32 water = lakeView.WaterLevel();
    p = tip;
    for (i32 k = count - 1; k >= 1; --k) {
        if (SamePoint(p, lure)) break;
        Put(&points[k], p);
        if (k - 1 < 1) break;
        LinePoint& before = points[k - 1];
        if (before.z > water) before.z = std::max(before.z - sag, water);
        const Point3F b = At(before);
        const f32 d = Distance(b, p);
        const f32 segment = points[k].segment;
        if (d < segment) {
            if (sag == 0.0f || before.z < water) break;
            p = b;
        } else {
            p = Toward(p, b, segment, d);
        }
    }
}

void FishingLine::Render(GS3DBuffer* buffer) {
    if (buffer == nullptr || gPole == nullptr) return;
    if (kLengthShare * gPole->lineOut == 0.0f || count <= 1) return;
    const f32 water = lakeView.WaterLevel();
    const bool cameraAbove = buffer->camera == nullptr || buffer->camera->position.z > water;
    const u8 white[3] = {255, 255, 255}, grey[3] = {192, 192, 192};
    const u8* rgb = cameraAbove ? white : grey;
    u32 colour = 0;
    if (buffer->palette != nullptr) {
        colour = static_cast<u32>(buffer->palette->FindNearest(rgb, 0, 256));
    } else {
        colour = GSCOLOR_RGB | (static_cast<u32>(rgb[0] >> 3) << 10) | (static_cast<u32>(rgb[1] >> 3) << 5) |
                 static_cast<u32>(rgb[2] >> 3);
    }
    for (i32 i = 0; i + 1 < count; ++i) buffer->DrawLine3D(At(points[i]), At(points[i + 1]), colour, true);

    const f32 leader = gLure != nullptr ? gLure->GetLeaderLength() : 0.0f;
    if (weight.instance == nullptr || !(leader > 0.005f)) return;
    const Point3F first = At(points[0]), second = At(points[1]);
    const f32 d = Distance(first, second);
    weight.position = d > 0.005f ? Toward(first, second, leader, d) : first;
    weight.UpdateTransform();
    if (buffer->camera != nullptr)
        SetHazeValue(buffer, lakeView.FogFactor(Distance(weight.position, buffer->camera->position)));
    weight.Render(buffer);
}

void CreateFishingLine(const world::LakeView& lakeView) {
    DestroyFishingLine();
    gFishingLine = new (std::nothrow) FishingLine(lakeView);
}

void DestroyFishingLine() {
    delete gFishingLine;
    gFishingLine = nullptr;
}

}  // namespace fishing
