// The draw pass over one render list, the deferred far-to-near pass, the
// rocking of floating objects and the underwater fade plane.
#include <algorithm>
#include <cmath>

#include "applib/interface.h"
#include "base/random.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "gfx/surface.h"
#include "world/lakeview.h"
#include "world/object.h"
#include "world/worldconstants.h"

namespace world {

namespace {

using namespace ObjectFlag;

GFXRasterTable* Table(GS3DBuffer* buffer, GFXSurface** surface) {
    *surface = buffer != nullptr ? buffer->Surface() : nullptr;
    return *surface != nullptr ? (*surface)->rasterTable : nullptr;
}

void SetHazeMode(GS3DBuffer* buffer, u32 mode) {
    GFXSurface* s = nullptr;
    if (GFXRasterTable* t = Table(buffer, &s); t != nullptr && t->SetHazeMode != nullptr) t->SetHazeMode(s, mode);
}

void SetHazeValue(GS3DBuffer* buffer, f32 value) {
    GFXSurface* s = nullptr;
    if (GFXRasterTable* t = Table(buffer, &s); t != nullptr && t->SetHazeValue != nullptr) t->SetHazeValue(s, value);
}

f32 Distance(const Point3F& a, const Point3F& b) {
    const Point3F d{a.x - b.x, a.y - b.y, a.z - b.z};
    return static_cast<f32>(VectorLength(&d));
}

// Collects the object for the deferred pass; a failed growth empties the
// array and this object is not drawn.
void Defer(Object* o, f32 distance) {
    o->sortDistance = distance;
    const i32 n = DeferredObjects.Count();
    if (DeferredObjects.SetSize(n + 1)) DeferredObjects[n] = o;
}

// -1 wholly below the lowest water surface, 1 wholly above the highest, 0 across.
i32 WaterSide(Object* o, const LakeView& view) {
    const VX::Shape* shape = o->instance->shape;
    const Box3F world = VX::TransformBoxCorners(shape->bounds, o->transform);
    f32 lowest = 0, highest = 0;
    view.WaterHeightRange(&lowest, &highest);
    if (world.max.z < lowest) return -1;
    if (world.min.z > highest) return 1;
    return 0;
}

// Large flat pieces (docks, bridges): the distance shrinks towards r/2 as the
// camera comes close to the vertical plane along the piece's longer axis, so
// that a long dock is not culled or fogged by its far end.
f32 FlatPieceDistance(Object* o, f32 d, f32 r, const Point3F& camera) {
    const Box3F& b = o->instance->shape->bounds;
    const f32 sx = o->scaleX != 0.0f ? std::fabs(o->scaleX) : 1.0f;
    const f32 sy = o->scaleY != 0.0f ? std::fabs(o->scaleY) : 1.0f;
    const f32 ex = (b.max.x - b.min.x) * sx, ey = (b.max.y - b.min.y) * sy;
    const f32 e = std::min(ex, ey);
    // The longer axis turned by the object's rotation; the plane holds it and z.
    const f32* row = &o->transform.m[ex >= ey ? 0 : 3];
    f32 ax = row[0], ay = row[1];
    const f32 length = std::sqrt(ax * ax + ay * ay);
    if (!(length > 0.0f) || !(e > 0.0f)) return d;
    ax /= length;
    ay /= length;
    const f32 p = std::fabs((camera.x - o->position.x) * -ay + (camera.y - o->position.y) * ax);
    if (p >= e) return d;
    const f32 half = r * 0.5f;
    return half - (half - p) * (p / e);
}

// Per pass: what every object of the pass is tested against.
struct PassFacts {
    CameraFrame camera{};
    bool aboveWater = false;
    bool translucent = false;
    // What lies on the water's other side from the camera can show: from
    // above, when the water's picture lets it through; from below, whenever
    // the water is translucent.
    bool otherSideShows = false;
    bool chatOpen = false;
    f32 waterLevel = 0;
    bool fadeBuilt = false;
    VX::PlaneF fade{};
};

PassFacts BeginPass(GS3DBuffer* buffer, const LakeView& view) {
    PassFacts f;
    if (!view.GetCameraFrame(&f.camera)) f.camera = CameraFrame{};
    f.waterLevel = view.WaterLevel();
    f.aboveWater = f.camera.position.z > f.waterLevel;
    f.translucent = view.WaterTransparent();
    f.otherSideShows = f.translucent && (!f.aboveWater || view.WaterSeeThrough());
    f.chatOpen = FindButton(kChatLineControlId) != nullptr;
    SetHazeMode(buffer, kObjectHazeMode);
    return f;
}

// Probe-draws the object and measures it by its second and third node boxes;
// d unchanged unless exactly three boxes come back.
f32 ProbeDistance(Object* o, GS3DBuffer* buffer, const Point3F& camera, f32 d) {
    VX::gShapeProbe.boxes.clear();
    VX::gShapeProbe.active = true;
    o->Render(buffer);
    VX::gShapeProbe.active = false;
    if (static_cast<i32>(VX::gShapeProbe.boxes.size()) != kProbeBoxesForDistance) return d;
    f32 sum = 0;
    for (i32 i = 1; i < 3; ++i) {
        const Box3F& b = VX::gShapeProbe.boxes[static_cast<std::size_t>(i)].box;
        const Point3F c{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
        sum += Distance(camera, c);
    }
    return sum * 0.5f;
}

}  // namespace

VX::PlaneF BuildUnderwaterFadePlane(GS3DBuffer* buffer, const LakeView& lakeView) {
    CameraFrame camera{};
    if (!lakeView.GetCameraFrame(&camera)) camera = CameraFrame{};
    const f32 h = lakeView.WaterLevel() - kUnderwaterFadeDepth;
    Point3F world[3] = {{camera.position.x, camera.position.y, h},
                        {camera.position.x + kFadePlaneSpan, camera.position.y, h},
                        {camera.position.x, camera.position.y + kFadePlaneSpan, h}};
    Point3F view[3] = {world[0], world[1], world[2]};
    if (buffer != nullptr && buffer->context.camera != nullptr) {
        const TMat3F& toCamera = buffer->context.camera->worldToCamera;
        for (int i = 0; i < 3; ++i) TransformPoint(&world[i], &toCamera, &view[i]);
    }
    return VX::PlaneFromPoints(view[0], view[1], view[2]);
}

void RockObject(Object* o) {
    if ((o->objectFlags & (kGrounded | kRestOnHigher)) != 0) return;
    const f32 s = std::sin(o->lakeView.WaterPhase());
    if (-kRockMidpointBand < s && s < kRockMidpointBand)
        o->rockShare = static_cast<f32>(GetRandom() % 1000) * 0.001f;
    o->rotation.x = kRockAmplitude * s * 0.5f * o->rockShare;
    o->rotation.y = kRockAmplitude * s * 0.5f * (1.0f - o->rockShare);
}

i32 DrawObjectList(Object* head, GS3DBuffer* buffer, const LakeView& view) {
    if (head == nullptr) return 0;
    PassFacts f = BeginPass(buffer, view);
    const Point3F& camera = f.camera.position;
    const bool scenery = head == &DrySceneryList || head == &WetSceneryList;
    const f32 viewTestLimit = view.TerrainViewTestLimit();
    const f32 visible = view.VisibleDistance();
    GS3DCamera* viewCamera = buffer != nullptr ? buffer->camera : nullptr;
    i32 count = 0;
    for (Object* o = head->next; o != nullptr; o = o->next) {
        const u32 flags = o->objectFlags;
        if (f.chatOpen && o->scatterThreshold > 0.0f) continue;
        if (o->instance == nullptr || o->instance->shape == nullptr) {
            if ((flags & kNoDraw) != 0) continue;
            if (o->priority == kDeferredPriority) {
                Defer(o, Distance(camera, o->position));
            } else {
                o->Render(buffer);
            }
            continue;
        }
        if ((flags & (kNoDraw | kHidden)) != 0) continue;
        // The radius and transform follow a changed scale or placement from here on.
        o->UpdateTransform();
        if (!f.otherSideShows) {
            if ((flags & kUnderwaterOnly) != 0 && f.aboveWater) continue;
            if ((flags & kAboveWaterOnly) != 0 && !f.aboveWater) continue;
            if (!scenery) {
                const i32 side = WaterSide(o, view);
                if ((f.aboveWater && side == -1) || (!f.aboveWater && side == 1)) continue;
            }
        }
        const f32 r = o->radius;
        if (!(r >= kLargeObjectRadius || r >= viewTestLimit) && viewCamera != nullptr) {
            Point3F centre{};
            o->GetWorldCenter(&centre);
            if (!viewCamera->IsSphereVisible(centre, r)) continue;
        }
        f32 d = Distance(camera, o->position);
        if (d >= visible + r) continue;
        o->instance->detailScale = kObjectDetailBias;
        if (!f.aboveWater && (flags & kProbeDistance) != 0) {
            d = ProbeDistance(o, buffer, camera, d);
        } else if (r <= kLargeObjectRadius && r > viewTestLimit) {
            d -= r;
        } else if (r > kLargeObjectRadius) {
            d = FlatPieceDistance(o, d, r, camera);
        }
        if ((flags & kUnderwaterOnly) != 0 && f.aboveWater && d > kUnderwaterOnlyReach) continue;
        if ((flags & kFaceCamera) != 0) o->rotation.z = f.camera.heading;
        if ((o->priority == 0 && (flags & kSortedDraw) != 0) || o->priority == kDeferredPriority) {
            Defer(o, d);
            continue;
        }
        f32 fog = view.FogFactor(d);
        if (r > kLargeObjectRadius && !f.aboveWater) {
            fog = std::min(fog, kLargeObjectFogCap);
        } else if (fog == 1.0f) {
            continue;
        }
        SetHazeValue(buffer, fog);
        if ((flags & kFloatOnWater) != 0) RockObject(o);
        if (f.aboveWater && f.translucent && (flags & (kWaterLevelBase | kReachesBelowWater)) != 0) {
            if (!f.fadeBuilt) {
                f.fade = BuildUnderwaterFadePlane(buffer, view);
                f.fadeBuilt = true;
            }
            VX::gCurrentFadePlane = &f.fade;
        }
        const i32 maxDetail = o->maxDetail;
        if (f.chatOpen) o->maxDetail = 0;
        o->Render(buffer);
        o->maxDetail = maxDetail;
        VX::gCurrentFadePlane = nullptr;
        ++count;
    }
    return count;
}

i32 DrawDeferredObjects(GS3DBuffer* buffer, const LakeView& view) {
    std::sort(DeferredObjects.begin(), DeferredObjects.end(),
              [](const Object* a, const Object* b) { return a->sortDistance > b->sortDistance; });
    SetHazeMode(buffer, kObjectHazeMode);
    for (Object* o : DeferredObjects) {
        if ((o->objectFlags & kFloatOnWater) != 0) RockObject(o);
        const f32 fog = view.FogFactor(o->sortDistance);
        if (fog == 1.0f) continue;
        SetHazeValue(buffer, fog);
        o->Render(buffer);
    }
    const i32 held = DeferredObjects.Count();
    DeferredObjects.SetSize(0);
    return held;
}

}  // namespace world
