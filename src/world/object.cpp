// The scene object: construction, the render lists, the update pass, the frame
// clock, resting height, node positions and the collision caches.
#include "world/object.h"

#include <cmath>
#include <cstring>

#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "world/lakeview.h"
#include "world/worldconstants.h"

namespace world {

// Defined before the heads so that it outlives them: an object's destructor reads it.
Vector<Object*> DeferredObjects{kDeferredGrowStep};

// Each list head is a whole Object used only as an anchor: the members hang off its next pointer,
// and walks start at head->next, so the head itself is neither updated nor counted.
Object DrySceneryList;
Object WetSceneryList;
Object GameObjectList;
Object DuckList;
Object FishList;
Object CaughtFishList;

FishingTimer gFishingTimer;
u32 FrameTime = 0;
f32 FrameDelta = 0;
CollisionCache gCollisionCaches[2];

// ---- the object and its list ----------------------------------------------------------------

Object::Object(const char* shapeName, const LakeView& lakeView) : GS3DShape(shapeName), lakeView(lakeView) {
    TakeShapeFlags(shapeName);
}

// The shape is attached before its flags are taken, because TakeShapeFlags looks into
// instance->shape, which the default-built base does not set from the name.
Object::Object(const char* shapeName, ResourceObject* entry, const LakeView& lakeView) : lakeView(lakeView) {
    AttachShape(shapeName, entry);
    TakeShapeFlags(shapeName);
}

// Two traits come from the model: an '@' anywhere in the name requests sorted drawing, and an
// entry "DummyFlat" in the shape's name table makes the object face the camera. Bits are only
// added here, and a missing name or shape adds none.
void Object::TakeShapeFlags(const char* shapeName) {
    if (shapeName != nullptr && std::strchr(shapeName, '@') != nullptr) objectFlags |= ObjectFlag::kSortedDraw;
    if (instance != nullptr && instance->shape != nullptr && instance->shape->LookupName("DummyFlat") >= 0)
        objectFlags |= ObjectFlag::kFaceCamera;
}

Object::~Object() {
    Unlink();
    // An object destroyed between a draw pass and the deferred pass must not
    // be drawn through its stale pointer.
    i32 kept = 0;
    for (i32 i = 0; i < DeferredObjects.Count(); ++i)
        if (DeferredObjects[i] != this) DeferredObjects[kept++] = DeferredObjects[i];
    if (kept != DeferredObjects.Count()) DeferredObjects.SetSize(kept);
}

// Joins the two neighbours and clears all three links, so calling it on an object that is in no
// list does nothing.
void Object::Unlink() {
    if (prev != nullptr) prev->next = next;
    if (next != nullptr) next->prev = prev;
    prev = next = list = nullptr;
}

// Moves the object out of its old list first; a null head therefore just removes it. Below
// kSortedFromPriority it goes directly behind the head. From there up, the walk passes every lower
// priority and stops at the first equal or higher one: with sorted members 5, 7, 9, a new 7 lands
// between 5 and the old 7.
void Object::InsertInList(Object* head) {
    Unlink();
    if (head == nullptr) return;
    Object* at = head;
    if (priority >= kSortedFromPriority) {
        for (Object* o = head->next; o != nullptr && o->priority < priority; o = o->next) at = o;
    }
    next = at->next;
    prev = at;
    if (next != nullptr) next->prev = this;
    at->next = this;
    list = head;
}

void Object::Update() {
    // FrameDelta is in seconds, so a 0.02 s frame at animRate 2 advances the animation time by
    // 0.04.
    if ((objectFlags & ObjectFlag::kAnimate) != 0) SetAnimTime(FrameDelta * animRate + time);
}

i32 Object::CountInList(u32 mask) const {
    i32 n = 0;
    // Counting starts behind this object, so call it on the head for the whole list. Mask 0 counts
    // every member; otherwise one shared bit is enough.
    for (const Object* o = next; o != nullptr; o = o->next)
        if (mask == 0 || (o->objectFlags & mask) != 0) ++n;
    return n;
}

f32 Object::GetRestingHeight(bool precise) {
    using namespace ObjectFlag;
    if ((objectFlags & (kRestOnTerrain | kFloatOnWater)) == 0) return position.z;
    // The switch is held off for the exact query and given back as it was.
    struct HeldOff {
        // view must stay declared before old, whose initialiser uses it. The destructor restores
        // the switch on each of the return paths below.
        const LakeView& view;
        bool old = view.SetGridQuerySwitch(false);
        ~HeldOff() { view.SetGridQuerySwitch(old); }
    } held{lakeView};
    const f32 h = (objectFlags & kWaterLevelBase) != 0 ? lakeView.WaterLevel() + heightOffset
                                                       : lakeView.TerrainHeight(position.x, position.y, precise);
    if ((objectFlags & kRestOnTerrain) != 0) return h + heightOffset;
    const f32 w = lakeView.WaterLevel() + heightOffset;
    // This branch leaves kGrounded as it was; only the plain floating case below updates it.
    if ((objectFlags & kRestOnHigher) != 0) return w > h ? w : h;
    // With water level 0 and offset -0.3, ground at -5 gives -0.3 and clears kGrounded, while
    // ground at 0.1 gives 0.1 and sets it. Equal heights count as grounded.
    if (h < w) {
        objectFlags &= ~kGrounded;
        return w;
    }
    objectFlags |= kGrounded;
    return h;
}

// Answers with the centre of the node's probe box, or the object's position when shape, name or
// box is missing. Probing renders the object once to collect the boxes; later calls without probe
// reuse them. Boxes are matched by node index alone, so the last probe must have been of this same
// object.
Point3F* Object::GetNodePosition(Point3F* out, const char* nodeName, bool probe, GS3DBuffer* buffer) {
    if (probe) {
        // Cleared even when no camera is found, so boxes from an earlier probe cannot answer for
        // this one.
        VX::gShapeProbe.boxes.clear();
        VX::Camera* camera = buffer != nullptr ? buffer->context.camera : nullptr;
        if (camera != nullptr) {
            VX::gShapeProbe.active = true;
            camera->BeginScene();
            Render(buffer);
            camera->EndScene();
            VX::gShapeProbe.active = false;
        }
    }
    *out = position;
    const VX::Shape* shape = instance != nullptr ? instance->shape : nullptr;
    if (shape == nullptr) return out;
    const i32 name = shape->LookupName(nodeName);
    if (name < 0) return out;
    i32 node = -1;
    for (i32 i = 0; i < shape->nodes.Count() && node < 0; ++i)
        if (shape->nodes[i].name == name) node = i;
    for (const VX::ProbeBox& b : VX::gShapeProbe.boxes) {
        if (b.node != node) continue;
        *out = Point3F{(b.box.min.x + b.box.max.x) * 0.5f, (b.box.min.y + b.box.max.y) * 0.5f,
                       (b.box.min.z + b.box.max.z) * 0.5f};
        break;
    }
    return out;
}

// Returns how many objects were updated, leaving out hidden and no-update ones. An update may
// delete its own object but not the following one, whose pointer is already held.
i32 UpdateObjectList(Object* head) {
    if (head == nullptr) return 0;
    i32 count = 0;
    for (Object* o = head->next; o != nullptr;) {
        // Read first: the update may delete the object (one-shot effects do).
        Object* following = o->next;
        if ((o->objectFlags & (ObjectFlag::kNoUpdate | ObjectFlag::kHidden)) == 0) {
            o->Update();
            ++count;
        }
        o = following;
    }
    return count;
}

// ---- the frame clock ------------------------------------------------------------------------

void FishingTimer::Start() {
    // A second Start must not replace the current run, or its time so far would be lost.
    if (running) return;
    // A fresh timer starts at its first read: the run starts now, not at the
    // last read of some other timer.
    run = GameTimer{0, GAMETIMER_NO_LIMIT};
    run.Elapsed(false);
    running = true;
}

void FishingTimer::Stop() {
    if (!running) return;
    // Banks the finished run: 500 ms accumulated plus a 200 ms run leaves 700, and a later Start
    // continues from there.
    accumulated += run.Elapsed(false);
    running = false;
}

void FishingTimer::Reset() {
    accumulated = 0;
    running = false;
    run = GameTimer{0, GAMETIMER_NO_LIMIT};
}

u32 FishingTimer::Now() { return running ? accumulated + run.Elapsed(false) : accumulated; }

void StartFrameClock() {
    // Reset has to come first, since Start ignores a timer that is already running.
    gFishingTimer.Reset();
    gFishingTimer.Start();
}

void UpdateFrameClock() {
    const u32 now = gFishingTimer.Now();
    // A timer reset for a new session runs the clock back: that frame has no
    // time step rather than one of the u32's whole range.
    const i64 step = static_cast<i64>(now) - static_cast<i64>(FrameTime);
    // Milliseconds become seconds: from 1000 to 1016 gives 0.016, while from 90000 back to 5 gives
    // 0.
    FrameDelta = step > 0 ? static_cast<f32>(step) * 0.001f : 0.0f;
    FrameTime = now;
}

// ---- the collision caches -------------------------------------------------------------------

CollisionRecord* CollisionCache::FindOrAppend(const Object* object) {
    CacheArray<CollisionRecord>& keyed = arrays[0];
    for (u32 i = 0; i < keyed.count; ++i)
        if (keyed.records[i].object == object) return &keyed.records[i];
    u32 counters[6];
    // The counts are taken before the append changes the first one, so the new record keeps how
    // full each array was when its object was first met. The buffer has six slots, so arrays may
    // not grow beyond six.
    for (std::size_t k = 0; k < arrays.size(); ++k) counters[k] = arrays[k].count;
    CollisionRecord* r = keyed.AppendOrReuse();
    *r = CollisionRecord{};
    r->object = object;
    std::memcpy(r->counters, counters, sizeof counters);
    r->header = &header;
    return r;
}

CollisionRecord* CollisionCache::AppendOrReuse(u32 k) {
    // Array 0 is keyed by object and filled through FindOrAppend, so it is refused here like an
    // index past the end; callers must expect null.
    if (k < 1 || k >= arrays.size()) return nullptr;
    CollisionRecord* r = arrays[k].AppendOrReuse();
    *r = CollisionRecord{};
    // The stamp ties the record to the query opened by the last BeginQuery.
    r->queryObject = header.object;
    r->querySerial = header.serial;
    return r;
}

bool CollisionCache::BeginQuery(const Object* object, const Point3F& first, const Point3F& second) {
    auto same = [](const Point3F& a, const Point3F& b) {
        const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        // Squares are compared, so each axis may differ by just under 0.000001 and still count as
        // the same point.
        return dx * dx < 1e-12f && dy * dy < 1e-12f && dz * dz < 1e-12f;
    };
    // False means the same object and points as last time, and the records gathered then are kept.
    // True means a new serial and empty arrays to be filled again.
    if (header.object == object && same(header.first, first) && same(header.second, second)) return false;
    header.object = object;
    header.first = first;
    header.second = second;
    ++header.serial;
    for (auto& a : arrays) a.count = 0;
    return true;
}

void SetIdentity(TMat3F* m) {
    // Indices 0, 4 and 8 are the diagonal of the 3x3 part.
    for (int i = 0; i < 9; ++i) m->m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    m->p = Point3F{0, 0, 0};
    m->flags &= ~(TMat3F::kRotation | TMat3F::kTranslation | TMat3F::kScale);
}

void ResetSceneObjectsForTesting() {
    for (Object* head : {&DrySceneryList, &WetSceneryList, &GameObjectList, &DuckList, &FishList, &CaughtFishList}) {
        while (head->next != nullptr) head->next->Unlink();
    }
    DeferredObjects.SetSize(0);
    gFishingTimer.Reset();
    FrameTime = 0;
    FrameDelta = 0;
    for (CollisionCache& c : gCollisionCaches) c = CollisionCache{};
    VX::gShapeProbe = VX::ShapeProbe{};
    VX::gCurrentFadePlane = nullptr;
}

}  // namespace world
