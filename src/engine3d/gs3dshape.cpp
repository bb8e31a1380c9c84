// The placed shape: reading its stored form, loading its resource, its
// transform, animation time and drawing.
#include "engine3d/gs3dshape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"

namespace {

// Keeps one shape resource placed in the world, plays one of its sequences by time and draws it.
// Read and LoadShape both arrive at AttachShape, which swaps in a new instance, selects sequence 0
// and rebuilds the transform. Position, rotation, scale, flags and time are plain fields that
// callers may change at will. UpdateTransform and Render notice such changes by comparing them
// with cached copies, so the matrix and radius can lag behind the fields until one of the two has
// run. The animation thread belongs to the instance and must be destroyed before it.
Persistent::TaggedClass<GS3DShape> gs3dShapeClass("GS3DShape", Persistent::TAG_PERS);

bool Changed(const Point3F& a, const Point3F& b) {
    return ValueChanged(a.x, b.x) || ValueChanged(a.y, b.y) || ValueChanged(a.z, b.z);
}

}  // namespace

GS3DShape::GS3DShape(const char* shapeName) {
    transform = VX::IdentityMatrix();
    if (shapeName != nullptr) LoadShape(shapeName);
}

GS3DShape::~GS3DShape() { ReleaseShape(); }

Persistent::AbstractTaggedClass* GS3DShape::GetTaggedClass() { return &gs3dShapeClass; }

// The placement is assigned only after the whole record has been read, so a short stream leaves
// the old one in place. It is assigned before the shape is loaded, because AttachShape builds the
// transform from it.
i32 GS3DShape::Read(StreamIO* s, u32, i32) {
    u32 n = 0;
    if (!s->ReadValue(&n) || n == 0 || n > kMaxNameBytes) return Persistent::PERSIST_READ_FAILED;
    std::vector<char> text(n);
    // The last byte must be zero before the buffer may be used as a C string. An earlier zero
    // simply ends the name sooner.
    if (!s->Read(n, text.data()) || text[n - 1] != 0) return Persistent::PERSIST_READ_FAILED;
    f32 values[6] = {};
    for (f32& v : values)
        if (!s->ReadValue(&v)) return Persistent::PERSIST_READ_FAILED;
    position = Point3F{values[0], values[1], values[2]};
    rotation = Point3F{values[3], values[4], values[5]};
    // A stored name leading out of the game's directories reads like a name
    // that is not found: the shape stays without an instance.
    if (IsContainedResourceName(text.data()) && LoadShape(text.data())) UpdateTransform();
    return Persistent::PERSIST_OK;
}

bool GS3DShape::LoadShape(const char* shapeName) {
    if (shapeName == nullptr) return false;
    const char* bare = ResolveResourceName(shapeName);
    ResourceManager* manager = GetResourceManager();
    if (bare == nullptr || manager == nullptr) return false;
    ResourceObject* entry = manager->Lock(bare);
    if (entry == nullptr) return false;
    const bool loaded = AttachShape(shapeName, entry);
    // The instance holds its own lock; this one only kept the entry loaded meanwhile.
    manager->Unlock(entry);
    return loaded;
}

bool GS3DShape::AttachShape(const char* shapeName, ResourceObject* entry) {
    ResourceManager* manager = GetResourceManager();
    if (entry == nullptr || manager == nullptr) return false;
    // The new instance is built and checked before the old one is released, so a failure here
    // leaves the current shape, name and animation untouched.
    auto fresh = std::make_unique<VX::ShapeInstance>(entry, manager);
    if (fresh->shape == nullptr) return false;
    // This has to come before SetName, as it clears the name, and before SetSequence, which may
    // set the duration that it zeroes.
    ReleaseShape();
    SetName(shapeName);
    instance = std::move(fresh);
    SetSequence(0);
    // Taken afresh by the next transform update.
    cachedScale = Point3F{-1, -1, -1};
    UpdateTransform();
    return true;
}

void GS3DShape::ReleaseShape() {
    // The thread is handed back while its instance still exists. Resetting the instance first
    // would leave nothing to destroy it through.
    if (instance != nullptr && thread != nullptr) instance->DestroyThread(thread);
    thread = nullptr;
    instance.reset();
    duration = 0;
    time = 0;
    SetName(nullptr);
}

void GS3DShape::UpdateTransform() {
    const Point3F scale{scaleX, scaleY, scaleZ};
    // Matrix and radius are rebuilt together or not at all. A change of shape alone would go
    // unseen here, which is why AttachShape spoils cachedScale.
    if (!Changed(position, cachedPosition) && !Changed(rotation, cachedRotation) && !Changed(scale, cachedScale))
        return;
    SetMatrixFromEuler(&rotation, &transform);
    transform.p = position;
    transform.flags |= TMat3F::kTranslation;
    transform.flags &= ~TMat3F::kScale;
    // One zero scale is enough to leave the matrix unscaled, so the default of three zeros means
    // natural size rather than a shape collapsed to a point.
    if (scaleX != 0.0f && scaleY != 0.0f && scaleZ != 0.0f) {
        for (int k = 0; k < 3; ++k) {
            // Points are multiplied as row vectors, so row k of the matrix is the image of the
            // shape's own axis k. Scaling rows therefore stretches the shape along its own axes,
            // before the rotation.
            transform.m[k] *= scaleX;
            transform.m[3 + k] *= scaleY;
            transform.m[6 + k] *= scaleZ;
        }
        transform.flags |= TMat3F::kScale;
    }
    if (const VX::Shape* shape = Shape()) {
        // The squares are compared with 1e-12, so a scale counts as zero below about 1e-6 in size.
        const bool unscaled = scaleX * scaleX < 1e-12f && scaleY * scaleY < 1e-12f && scaleZ * scaleZ < 1e-12f;
        if (unscaled) {
            radius = shape->radius;
        } else {
            const Box3F& b = shape->bounds;
            const Point3F size{(b.max.x - b.min.x) * scaleX, (b.max.y - b.min.y) * scaleY,
                               (b.max.z - b.min.z) * scaleZ};
            // The radius of a scaled shape is the whole diagonal of its scaled box. A box of 2 by
            // 3 by 6 at scale 2 measures 4 by 6 by 12 and gives 14.
            radius = std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
        }
    }
    cachedPosition = position;
    cachedRotation = rotation;
    cachedScale = scale;
}

// Only the scale fields change here; matrix and radius follow at the next UpdateTransform. With
// extents 2, 5 and 4, a size of 10 gives a scale of 2 on each axis. The negated comparisons also
// turn away NaN.
void GS3DShape::ScaleToSize(f32 size) {
    const VX::Shape* shape = Shape();
    if (!(size > 0.0f) || shape == nullptr || !(shape->radius > 0.0f)) return;
    const Box3F& b = shape->bounds;
    const f32 extent = std::fmax(b.max.x - b.min.x, std::fmax(b.max.y - b.min.y, b.max.z - b.min.z));
    if (!(extent > 0.0f)) return;
    scaleX = scaleY = scaleZ = size / extent;
}

f32 GS3DShape::GetWorldCenter(Point3F* out) {
    UpdateTransform();
    // Without a shape the centre stays at the local origin, so the result is the shape's position.
    Point3F centre{0, 0, 0};
    if (const VX::Shape* shape = Shape()) {
        const Box3F& b = shape->bounds;
        centre = Point3F{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
    }
    if (out != nullptr) TransformPoint(&centre, &transform, out);
    return radius;
}

void GS3DShape::Move(const Point3F& delta, bool unscaled) {
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f) return;
    UpdateTransform();
    Point3F d = delta;
    if (!unscaled) {
        if (scaleX != 0.0f && scaleX != 1.0f) d.x /= scaleX;
        if (scaleY != 0.0f && scaleY != 1.0f) d.y /= scaleY;
        if (scaleZ != 0.0f && scaleZ != 1.0f) d.z /= scaleZ;
    }
    // The matrix already carries the position as its translation, so transforming the offset gives
    // old position plus turned offset. That is why UpdateTransform must run first: a stale matrix
    // would move the shape from an old place. At scale 2 a world move of 6 is divided to 3 and
    // doubled again by the matrix.
    TransformPoint(&d, &transform, &position);
}

// Works on pure rotation matrices, without scale or translation, and turns the product back into
// Euler angles. Only the rotation field is written, so the angles may come back as a different but
// equivalent triple.
void GS3DShape::Rotate(const Point3F& angles) {
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) return;
    TMat3F turn = VX::IdentityMatrix(), current = VX::IdentityMatrix(), result = VX::IdentityMatrix();
    SetMatrixFromEuler(&angles, &turn);
    SetMatrixFromEuler(&rotation, &current);
    MultiplyRotation(&turn, &current, &result);
    GetEulerFromMatrix(&result, &rotation);
}

i32 GS3DShape::GetSequenceCount() const {
    const VX::Shape* shape = Shape();
    return shape != nullptr ? shape->sequences.Count() : 0;
}

f32 GS3DShape::MarkTime(i32 mark) const {
    const VX::Shape* shape = Shape();
    if (shape == nullptr || mark < 0 || mark >= shape->sequenceMarks.Count()) return 0.0f;
    return std::bit_cast<f32>(shape->sequenceMarks[mark].words[0]);
}

// The duration is recomputed only while the sequence loops; otherwise the earlier value stays,
// which is 0 after a fresh load. Five marks whose second has time 0 give a duration of 4.
f32 GS3DShape::SetSequence(i32 index) {
    if (index < 0 || index >= GetSequenceCount()) return 0.0f;
    sequence = index;
    if (Loops()) {
        const VX::Shape::Sequence& q = Shape()->sequences[index];
        const i32 count = q.markCount > 0 ? q.markCount : 0;
        duration = static_cast<f32>(count);
        if (count > 1 && MarkTime(q.firstMark + 1) == 0.0f) duration -= 1.0f;
    }
    SetAnimTime(time);
    return duration;
}

f32 GS3DShape::SetAnimTime(f32 t) {
    time = t;
    if (duration != 0.0f && (t != duration || Loops())) {
        // Removes whole durations, truncating towards zero, then lifts a negative rest. With
        // duration 4, a time of 7.5 becomes 3.5 and -1 becomes 3. A sequence that does not loop
        // may rest exactly on its end, since that value skips this step.
        time = t - std::trunc(t / duration) * duration;
        if (time < 0.0f) time += duration;
        if (!std::isfinite(time)) time = 0.0f;
    }
    return time;
}

f32 GS3DShape::GetAnimPhase() {
    const VX::Shape* shape = Shape();
    if (Loops() && shape != nullptr && duration > 0.0f && sequence >= 0 && sequence < shape->sequences.Count()) {
        const VX::Shape::Sequence& q = shape->sequences[sequence];
        i32 k = q.firstMark;
        // The same test as in SetSequence, so the extra first mark left out of the duration is
        // skipped here too. With first mark 10, five marks and a zero time at mark 11, k is 11 and
        // a time of 2.7 picks mark 13.
        if (duration > 1.0f && MarkTime(k + 1) == 0.0f) ++k;
        // The key stays within the sequence's own run of marks.
        const f64 at = std::trunc(static_cast<f64>(k) + time);
        const i64 last = static_cast<i64>(q.firstMark) + q.markCount - 1;
        if (q.markCount > 0 && std::isfinite(at))
            return MarkTime(static_cast<i32>(std::clamp(static_cast<i64>(at), static_cast<i64>(q.firstMark), last)));
    }
    if (duration == 0.0f) return 0.0f;
    return time / duration;
}

void GS3DShape::Render(GS3DBuffer* buffer) {
    if (instance == nullptr || buffer == nullptr || buffer->context.camera == nullptr) return;
    RenderContext* context = &buffer->context;
    VX::Camera* camera = context->camera;
    UpdateTransform();
    buffer->ClearRenderFlags(RenderFlag::kResend, false);
    buffer->ApplyRenderFlags();
    camera->worldStack.Push(transform);
    camera->cameraStack.Push(transform);
    camera->clipStack.Push(transform);
    // The eye in the shape's own space.
    TMat3F top = camera->cameraStack.Top();
    // The rows are brought to unit length so that the inverse holds rotation and translation only.
    // The eye then lies along the shape's axes in lengths free of the shape's scale. Rows shorter
    // than 1e-6 are left alone to avoid dividing by almost nothing.
    if ((top.flags & TMat3F::kScale) != 0) {
        for (int r = 0; r < 3; ++r) {
            f32* row = &top.m[3 * r];
            const f32 length2 = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
            if (length2 >= 1e-12f) {
                const f32 k = 1.0f / std::sqrt(length2);
                row[0] *= k;
                row[1] *= k;
                row[2] *= k;
            }
        }
    }
    TMat3F inverse;
    Point3F eye{0, 0, 0};
    if (VX::InvertPlacement(top, &inverse)) eye = inverse.p;
    // Pushed even when the inversion fails, with the origin as the eye, because the pop at the end
    // is unconditional.
    camera->points.Push(eye);

    // The flags are a public field, so a change of looping is noticed only here. SetSequence then
    // works out the duration anew, and the cached time of -1, which no wrapped time can equal,
    // forces UpdateRoot below.
    if (flags != cachedFlags) {
        cachedTime = -1.0f;
        SetSequence(sequence);
    }
    if (duration != 0.0f && thread == nullptr) {
        thread = instance->CreateThread();
        cachedTime = -1.0f;
    }
    if (thread != nullptr && duration > 0.0f) {
        // The cached sequence starts at -1, so the first animated draw selects even sequence 0.
        // The selection comes before the position, which is a phase within that sequence.
        if (sequence != cachedSequence) thread->SetSequence(sequence, 0.0f, true);
        thread->SetPosition(GetAnimPhase());
    }
    instance->SelectDetail(context, minDetail, maxDetail);
    if (time != cachedTime || sequence != cachedSequence || duration != cachedDuration) instance->UpdateRoot();
    // Run every draw: a newly selected level needs its tree placed even when nothing moves.
    instance->UpdateTree();
    // Cached only now, because the comparisons above need the values of the previous draw.
    cachedSequence = sequence;
    cachedTime = time;
    cachedDuration = duration;
    cachedFlags = flags;
    instance->Render(context);

    camera->points.Pop();
    camera->worldStack.Pop();
    camera->cameraStack.Pop();
    camera->clipStack.Pop();
    buffer->SetRenderFlags(RenderFlag::kResend, false);
}
