// The shape instance's animation threads (sequences, transitions, samples,
// material runs) and its object instances: their update from the threads,
// their drawing and the queries forwarded to their meshes.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine3d/camera.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/materiallist.h"
#include "engine3d/shapeinstance.h"
#include "gfx/rendercontext.h"
#include "gfx/surface.h"

namespace VX {

namespace {

// Points are row vectors (out = p M + translation), so a chain of matrices applies from left to
// right. The queries below rely on this order.
Point3F Carry(const Point3F& p, const TMat3F& m) {
    Point3F out;
    TransformPoint(&p, &m, &out);
    return out;
}

// A normal carried by the transform whose inverse is `inverse`: the inverse
// transposed, so that it stays square to the surface under scale.
Point3F CarryNormal(const Point3F& n, const TMat3F& inverse, bool unit) {
    // Each component is the dot product of one row of the inverse with n, which multiplies by the
    // transpose without building it. With x scaled by 2 the inverse has 0.5 in m[0], so (1, 1, 0)
    // becomes (0.5, 1, 0), still square to the surface direction (1, -1, 0), which the scale
    // carries to (2, -1, 0).
    const f32* m = inverse.m;
    Point3F out{m[0] * n.x + m[1] * n.y + m[2] * n.z, m[3] * n.x + m[4] * n.y + m[5] * n.z,
                m[6] * n.x + m[7] * n.y + m[8] * n.z};
    if (unit) {
        const f32 length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        // A zero normal stays zero, as dividing by its length would give values that are not
        // numbers.
        if (length > 0.0f) out = Point3F{out.x / length, out.y / length, out.z / length};
    }
    return out;
}

}  // namespace

// ---- threads --------------------------------------------------------------------------

f32 ShapeInstance::Thread::Convert(f32 rest, f32 from, f32 to, f32 scale) {
    // A zero duration has no rest to carry into the other timeline.
    if (from == 0.0f || to == 0.0f || scale == 0.0f) return 0.0f;
    // rest x from is a stretch of time and dividing by to makes it a fraction of the new timeline.
    // The scale is divided out because the nested Advance multiplies by it again. A rest of 0.25
    // from duration 2 to duration 1 at scale 2 gives 0.25, which Advance turns into a move of 0.5.
    const f32 converted = rest * from / to / scale;
    return std::isfinite(converted) ? converted : 0.0f;
}

// Advance also calls this when a transition ends. It passes time 0 and no rebuild, then overwrites
// the position with the one the transition names.
bool ShapeInstance::Thread::SetSequence(i32 index, f32 time, bool rebuild) {
    const Shape* shape = owner->shape;
    if (shape == nullptr || index < 0 || index >= shape->sequences.Count()) return false;
    sequence = &shape->sequences[index];
    position = sequence->duration != 0.0f ? time / sequence->duration : 0.0f;
    if (!std::isfinite(position)) position = 0.0f;
    priority = sequence->priority;
    state = 1;
    transition = forwardTransition = backwardTransition = nullptr;
    // The old member list belongs to the previous sequence. Without a rebuild here it stays marked
    // stale until ValidateMembers runs, at the latest from HasMember.
    membersValid = 0;
    changed = 1;
    if (rebuild) ValidateMembers();
    return true;
}

// The sequence and position stay as they are. Advance picks the transition by the sign of the move
// and enters it only once the move reaches its position in the sequence.
void ShapeInstance::Thread::SetTransitions(const Shape::Transition* forward, const Shape::Transition* backward) {
    if (sequence == nullptr) return;
    forwardTransition = forward;
    backwardTransition = backward;
    state = 2;
}

void ShapeInstance::Thread::SetPosition(f32 target) {
    if (timeScale == 0.0f) return;
    // Advance multiplies by timeScale, so the division cancels it: from 0.2 to 0.7 at scale 2 the
    // step is 0.25 and the move 0.5. Going through Advance means the jump records samples and can
    // enter or leave a transition like an ordinary step.
    Advance((target - position) / timeScale, true);
}

void ShapeInstance::Thread::ValidateMembers() {
    if (membersValid != 0) return;
    members.clear();
    const auto& sets = owner->sequenceMembers;
    // Merges one sequence's member set into members. set_union needs both inputs sorted and keeps
    // the result sorted without repeats, which the binary search in HasMember depends on: {1, 4}
    // with {4, 65539} gives {1, 4, 65539}.
    auto add = [&](i32 s) {
        if (s < 0 || s >= static_cast<i32>(sets.size())) return;
        const std::vector<i32>& set = sets[static_cast<std::size_t>(s)];
        std::vector<i32> merged;
        std::set_union(members.begin(), members.end(), set.begin(), set.end(), std::back_inserter(merged));
        members.swap(merged);
    };
    // In a transition the thread drives what either end drives, so the members of both sequences
    // count. Entering or leaving state 3 must therefore clear membersValid.
    if (state == 3 && transition != nullptr) {
        add(transition->startSequence);
        add(transition->endSequence);
    } else if (sequence != nullptr) {
        add(SequenceIndex());
    }
    membersValid = 1;
}

bool ShapeInstance::Thread::HasMember(i32 member) {
    ValidateMembers();
    return std::binary_search(members.begin(), members.end(), member);
}

void ShapeInstance::Thread::RecordSample(i32 sequenceIndex, const Shape::Transition* t, f32 p, i32 wraps) {
    samples.push_back(Sample{sequenceIndex, t, p, wraps});
}

void ShapeInstance::Thread::ApplyMaterialRuns() {
    std::vector<i32>& table = owner->remapTable;
    if (table.empty() || sequence == nullptr) return;
    const Shape* shape = owner->shape;
    for (i32 j = 0; j < sequence->materialSubSequenceCount; ++j) {
        const i32 at = sequence->firstMaterialSubSequence + j;
        // The runs are consecutive entries, so once one lies past the end of the table the rest do
        // too and the loop can stop.
        if (at < 0 || at >= shape->subSequences.Count()) break;
        const Shape::Keyframe& key = shape->keyframes[shape->FindKeyframe(shape->subSequences[at], position)];
        // The slot comes from the file: one past the table is ignored.
        const u32 slot = key.flags & Shape::kKeyMaterialMask;
        // The entry is overwritten in place and stays until another key writes the same slot.
        // Render hands this table to the mesh.
        if (slot < table.size()) table[slot] = key.index;
    }
}

// One step may cross from a sequence into a transition and on into another sequence. Each crossing
// uses up part of the move, switches state and calls Advance again with the converted rest. Those
// inner calls pass save as false, so the samples of the whole step pile up in order and the saved
// fields keep the state from before it.
void ShapeInstance::Thread::Advance(f32 step, bool save) {
    if (save) {
        samples.clear();
        savedState = state;
        savedPosition = position;
        savedSequence = sequence;
    }
    if (sequence == nullptr) return;
    // The move is a fraction of the current timeline, not a time, which is why a rest must be
    // converted when the timeline changes.
    const f32 move = step * timeScale;
    const i32 index = SequenceIndex();

    // Plays within the current sequence and records the position before and after. The wraps go
    // with the second sample, so a reader can tell a full turn from standing still.
    auto play = [&](f32 distance) {
        RecordSample(index, nullptr, position, 0);
        const f32 old = position;
        position += distance;
        i32 wraps = 0;
        sequence->WrapPosition(&position, &wraps);
        RecordSample(index, nullptr, position, wraps);
        // A move of a whole turn can wrap back to the very same position, so an unchanged position
        // counts as no change only when the distance is at most 0.99.
        if (!(position == old && std::fabs(distance) <= 0.99f)) changed = 1;
    };

    if (state == 3 && transition != nullptr) {
        const Shape::Transition* t = transition;
        const Shape* shape = owner->shape;
        // The sequence index 0 is only a filler here; a sample with a transition set is a position
        // in that transition.
        RecordSample(0, t, position, 0);
        position += move;
        if (move != 0.0f) changed = 1;
        if (position >= 0.0f && position <= 1.0f) {
            RecordSample(0, t, position, 0);
        } else if (position > 1.0f) {
            RecordSample(0, t, 1.0f, 0);
            // The rest is taken before SetSequence, which overwrites position and clears
            // transition; t keeps the transition reachable. With transition duration 2, position
            // 0.9 and move 0.3 the rest is 0.2. For an end sequence of duration 4 at scale 1 that
            // becomes 0.1, played on from endPosition.
            const f32 rest = position - 1.0f;
            SetSequence(t->endSequence, 0.0f, false);
            position = t->endPosition;
            Advance(Convert(rest, t->duration, shape->sequences[t->endSequence].duration, timeScale), false);
        } else {
            // Below 0, or not a number.
            RecordSample(0, t, 0.0f, 0);
            // The rest is negative here, so the start sequence is played backwards from
            // startPosition. A position that is not finite leaves no rest.
            const f32 rest = std::isfinite(position) ? position : 0.0f;
            SetSequence(t->startSequence, 0.0f, false);
            position = t->startPosition;
            Advance(Convert(rest, t->duration, shape->sequences[t->startSequence].duration, timeScale), false);
        }
    } else if (state == 2 && move > 0.0f && forwardTransition != nullptr) {
        const Shape::Transition* t = forwardTransition;
        // Distance still to go forwards to the point where the transition starts. In a cyclic
        // sequence a point already passed is met again next lap: from 0.8 to 0.3 gives -0.5 + 1 =
        // 0.5. In one that is not cyclic a negative distance means it is not met and the move just
        // plays.
        f32 d = t->startPosition - position;
        if (d < 0.0f && sequence->cyclic != 0) d += 1.0f;
        if (d >= 0.0f && move >= d) {
            // Plays up to the transition's start while position still refers to the sequence. Only
            // then may the state change and position restart at 0 in the transition's own
            // timeline.
            play(d);
            changed = 1;
            state = 3;
            transition = t;
            position = 0.0f;
            membersValid = 0;
            Advance(Convert(move - d, sequence->duration, t->duration, timeScale), false);
        } else {
            play(move);
        }
    } else if (state == 2 && move < 0.0f && backwardTransition != nullptr) {
        const Shape::Transition* t = backwardTransition;
        // The mirror of the forward case: a backward move meets the transition at its end, enters
        // at position 1 and runs down. From 0.2 to an end position of 0.9 in a cyclic sequence the
        // distance is 0.7 - 1 = -0.3, so a move of -0.5 leaves -0.2 to convert.
        f32 d = t->endPosition - position;
        if (d > 0.0f && sequence->cyclic != 0) d -= 1.0f;
        if (d <= 0.0f && move <= d) {
            play(d);
            changed = 1;
            state = 3;
            transition = t;
            position = 1.0f;
            membersValid = 0;
            Advance(Convert(move - d, sequence->duration, t->duration, timeScale), false);
        } else {
            play(move);
        }
    } else {
        // Also reached in state 2 when the move is zero or there is no transition in its
        // direction; the thread then plays on and stays in state 2.
        play(move);
    }

    // Inner calls leave the rebuild to the outermost one, when the final state of the step is
    // known.
    if (save) ValidateMembers();
    // After a crossing this runs once per nested call, but with the same final sequence and
    // position, so the repeats write the same entries.
    ApplyMaterialRuns();
}

// ---- object instances -----------------------------------------------------------------

ShapeInstance::ShapeObjectInstance::ShapeObjectInstance(ShapeInstance* instance, const Shape::Object* shapeObject,
                                                        const TMat3F* matrix)
    : object(shapeObject), shape(instance->shape), owner(instance), nodeMatrix(matrix) {
    visible = (object->flags & Shape::kObjectHidden) == 0 ? 1 : 0;
}

void ShapeInstance::ShapeObjectInstance::Update(ShapeInstance* instance) {
    // An inactive object keeps the frame, material frame and visibility it last had.
    if (active == 0) return;
    // Starting from the defaults lets an object that no thread drives any longer fall back to
    // them.
    frame = 0;
    materialFrame = 0;
    visible = (object->flags & Shape::kObjectHidden) == 0 ? 1 : 0;
    const i32 index = Index();
    // The first thread in priority order has the last word.
    for (i32 i = instance->ThreadCount() - 1; i >= 0; --i) {
        Thread* t = instance->ThreadAt(i);
        if (!t->HasMember(index + kObjectMember)) continue;
        i32 sequence = t->SequenceIndex();
        f32 position = t->position;
        if (t->state == 3 && t->transition != nullptr) {
            // Object keys are discrete and cannot be blended, so a transition shows the start
            // sequence's key below 0.5 and the end sequence's key from 0.5 on.
            const bool early = t->position < 0.5f;
            sequence = early ? t->transition->startSequence : t->transition->endSequence;
            position = early ? t->transition->startPosition : t->transition->endPosition;
        }
        const Shape::SubSequence* sub = shape->FindObjectSubSequence(index, sequence);
        // Being a member is not enough in a transition: the object may have a run in only one of
        // the two sequences, and then the other half leaves it alone.
        if (sub == nullptr) continue;
        const Shape::Keyframe& key = shape->keyframes[shape->FindKeyframe(*sub, position)];
        // A key overwrites only what its flags name. If a thread visited earlier set the frame and
        // this key sets just the visibility, both results stand.
        if ((key.flags & Shape::kKeySetsFrame) != 0) frame = key.index;
        if ((key.flags & Shape::kKeySetsVisibility) != 0) visible = (key.flags & Shape::kKeyVisible) != 0 ? 1 : 0;
        if ((key.flags & Shape::kKeySetsMaterial) != 0) materialFrame = key.flags & Shape::kKeyMaterialMask;
        thread = t;
    }
}

void ShapeInstance::ShapeObjectInstance::Render(ShapeInstance* instance, RenderContext* context) {
    Shape::Mesh* mesh = Mesh();
    // All reasons not to draw are settled before the pushes; a return between the pushes and the
    // pops below would leave the camera stacks out of step for later drawing.
    if (visible == 0 || mesh == nullptr || context == nullptr || context->camera == nullptr) return;
    Camera* camera = context->camera;
    TMat3F offset = IdentityMatrix();
    offset.p = object->offset;
    offset.flags = TMat3F::kTranslation;
    camera->worldStack.Push(offset);
    camera->cameraStack.Push(offset);
    camera->clipStack.Push(offset);
    MaterialList* list = instance->materialList;
    MeshMaterialView view;
    if (list != nullptr) {
        // The list is fitted to the surface's palette before the mesh gets its view of the
        // materials.
        if (context->surface != nullptr) list->Remap(context->surface->palette);
        view = MeshMaterialView::Of(list->materials.Data(), list->materials.Count(), list->baseIndex);
    }
    gDrawnObjectName = object->name;
    const std::vector<i32>& remap = instance->remapTable;
    mesh->Render(context, &instance->drawOptions, view, frame, materialFrame, remap.empty() ? nullptr : remap.data(),
                 static_cast<i32>(remap.size()));
    camera->worldStack.Pop();
    camera->cameraStack.Pop();
    camera->clipStack.Pop();
}

Shape::Mesh* ShapeInstance::ShapeObjectInstance::Mesh() const {
    return object->mesh >= 0 && object->mesh < shape->meshes.Count() ? shape->meshes[object->mesh] : nullptr;
}

TMat3F ShapeInstance::ShapeObjectInstance::Placement() const {
    TMat3F m;
    PreTranslateMatrix(&object->offset, nodeMatrix, &m);
    // The offset alone can give a translation, so the flag is set even when the node matrix does
    // not carry it.
    m.flags |= TMat3F::kTranslation;
    return m;
}

// The placement is computed afresh from the current node matrix and then frozen in the query. The
// following odd slot uses this stored copy but reads the object's frame again, so the tree and the
// threads should not be updated between the two calls.
bool ShapeInstance::ShapeObjectInstance::Place(ObjectQuery* query) const {
    query->toCaller = Placement();
    query->ready = InvertPlacement(query->toCaller, &query->toObject);
    // ready speaks only of the matrix and can be true without a mesh, so the odd slots test for
    // the mesh themselves.
    return query->ready && Mesh() != nullptr;
}

MeshMaterial* ShapeInstance::ShapeObjectInstance::MaterialOf(i32 index) const {
    MaterialList* list = owner->materialList;
    if (list == nullptr || index == -1) return nullptr;
    return list->At(index);
}

bool ShapeInstance::ShapeObjectInstance::PrepareSegment(const Point3F& start, const Point3F& end, ObjectQuery* query) {
    if (query == nullptr || !Place(query)) return false;
    query->start = Carry(start, query->toObject);
    query->end = Carry(end, query->toObject);
    // The fraction along a segment is the same in both spaces, as the transform is affine, so
    // neither boxFraction nor the hit's fraction needs converting.
    return Mesh()->SegmentHitsBox(frame, query->start, query->end, &query->boxFraction);
}

bool ShapeInstance::ShapeObjectInstance::SegmentHitsFaces(const ObjectQuery& query, ObjectHit* hit, f32 minFraction) {
    if (!query.ready || hit == nullptr || Mesh() == nullptr) return false;
    Shape::Mesh::Hit h{};
    // The caller's fraction is the upper limit, and hit is written only on success. Passing the
    // same hit from object to object therefore narrows it to the nearest face.
    h.fraction = hit->fraction;
    if (!Mesh()->SegmentHitsFaces(frame, query.start, query.end, &h, minFraction)) return false;
    const Point3F at{query.start.x + (query.end.x - query.start.x) * h.fraction,
                     query.start.y + (query.end.y - query.start.y) * h.fraction,
                     query.start.z + (query.end.z - query.start.z) * h.fraction};
    hit->fraction = h.fraction;
    hit->point = Carry(at, query.toCaller);
    // This normal is not made unit again: under a uniform scale of 2 a unit normal comes back with
    // length 0.5. The swept sphere and the contacts do ask for unit length.
    hit->normal = CarryNormal(h.normal, query.toObject, false);
    hit->material = MaterialOf(h.material);
    hit->face = h.face;
    hit->object = Index();
    return true;
}

i32 ShapeInstance::ShapeObjectInstance::PreparePlane(const Point3F& normal, f32 offset, ObjectQuery* query) {
    // 0 here reads the same as a crossing plane, so the caller goes on to PlaneAgainstPoints,
    // which then returns false.
    if (query == nullptr || !Place(query)) return 0;
    // dot(n, x) = d with x = l M + p becomes dot(M n, l) = d - dot(n, p).
    const f32* m = query->toCaller.m;
    // With scale 2, translation (0, 0, 5), normal (0, 0, 1) and offset 9 this gives normal (0, 0,
    // 2) and offset 4. Both describe z = 2 in the object, which is 2 x 2 + 5 = 9 for the caller.
    // The normal is not unit under scale.
    query->normal = Point3F{m[0] * normal.x + m[1] * normal.y + m[2] * normal.z,
                            m[3] * normal.x + m[4] * normal.y + m[5] * normal.z,
                            m[6] * normal.x + m[7] * normal.y + m[8] * normal.z};
    const Point3F& p = query->toCaller.p;
    query->offset = offset - (normal.x * p.x + normal.y * p.y + normal.z * p.z);
    return Mesh()->PlaneAgainstBox(frame, query->normal, query->offset);
}

bool ShapeInstance::ShapeObjectInstance::PlaneAgainstPoints(const ObjectQuery& query, Shape::Mesh::Contact* out) {
    if (!query.ready || Mesh() == nullptr) return false;
    Shape::Mesh::Contact c{};
    if (!Mesh()->PlaneAgainstPoints(frame, query.normal, query.offset, &c)) return false;
    c.point = Carry(c.point, query.toCaller);
    c.normal = CarryNormal(c.normal, query.toObject, true);
    c.object = static_cast<u32>(Index());
    // out may be null when only the answer is wanted.
    if (out != nullptr) *out = c;
    return true;
}

bool ShapeInstance::ShapeObjectInstance::PrepareSweptSphere(const Point3F& start, const Point3F& end, f32 radius,
                                                            ObjectQuery* query) {
    if (query == nullptr || !Place(query)) return false;
    query->start = Carry(start, query->toObject);
    query->end = Carry(end, query->toObject);
    // Only the end points are carried; the radius is used as given. Under a uniform scale of 2 a
    // caller length of 1 is 0.5 in object units.
    query->radius = radius;
    return Mesh()->SweptSphereHitsBox(frame, query->start, query->end, radius, &query->boxFraction);
}

bool ShapeInstance::ShapeObjectInstance::SweptSphereHitsFaces(const ObjectQuery& query, ObjectHit* hit) {
    if (!query.ready || hit == nullptr || Mesh() == nullptr) return false;
    Shape::Mesh::Hit h{};
    h.fraction = hit->fraction;
    if (!Mesh()->SweptSphereHitsFaces(frame, query.start, query.end, query.radius, &h)) return false;
    hit->fraction = h.fraction;
    // The mesh supplies the contact point, since the point at this fraction of the path is the
    // sphere's centre and not where it touches.
    hit->point = Carry(h.point, query.toCaller);
    hit->normal = CarryNormal(h.normal, query.toObject, true);
    hit->material = MaterialOf(h.material);
    hit->face = h.face;
    hit->object = Index();
    return true;
}

bool ShapeInstance::ShapeObjectInstance::PrepareSphere(const Point3F& centre, f32 radius, ObjectQuery* query) {
    if (query == nullptr || !Place(query)) return false;
    query->start = query->end = Carry(centre, query->toObject);
    query->radius = radius;
    return Mesh()->SphereHitsBox(frame, query->start, radius);
}

bool ShapeInstance::ShapeObjectInstance::SphereContacts(const ObjectQuery& query,
                                                        Shape::Mesh::ContactList* contacts) {
    if (!query.ready || contacts == nullptr || Mesh() == nullptr) return false;
    // The mesh's contacts are in its own space; each is carried back on its
    // way to the caller's list.
    Shape::Mesh::ContactList local;
    if (!Mesh()->SphereContacts(frame, query.start, query.radius, &local)) return false;
    bool any = false;
    for (i32 i = 0; i < local.Count(); ++i) {
        Shape::Mesh::Contact c = local[i];
        c.point = Carry(c.point, query.toCaller);
        c.normal = CarryNormal(c.normal, query.toObject, true);
        c.object = static_cast<u32>(Index());
        // Only contacts that the list took count, so the result is false when faces were touched
        // but nothing could be appended.
        if (contacts->Append(c)) any = true;
    }
    return any;
}

bool ShapeInstance::ShapeObjectInstance::PlacedBoxOverlaps(const Box3F& placed, const TMat3F& transform) {
    return Mesh() != nullptr && Mesh()->PlacedBoxOverlaps(frame, placed, transform);
}

bool ShapeInstance::ShapeObjectInstance::PlacedBoxOverlapsCaller(const Box3F& placed, const TMat3F& transform) {
    TMat3F inverse, composed;
    if (Mesh() == nullptr || !InvertPlacement(Placement(), &inverse)) return false;
    // The box goes first into the caller's space and then into the object's; swapping the factors
    // would apply the inverse placement too early.
    MultiplyMatrix(&transform, &inverse, &composed);
    return Mesh()->PlacedBoxOverlaps(frame, placed, composed);
}

bool ShapeInstance::ShapeObjectInstance::FrameBoxAgainstList(const Vector<PlacedObject>& list,
                                                             Vector<ObjectOverlap>* out) {
    return Mesh() != nullptr && Mesh()->FrameBoxAgainstList(frame, Placement(), list, out);
}

void ShapeInstance::ShapeObjectInstance::ExtractGeometry(const TMat3F* transform, Shape::Mesh::Geometry* out) {
    if (Mesh() != nullptr) Mesh()->ExtractGeometry(frame, materialFrame, transform, out);
}

bool ShapeInstance::ShapeObjectInstance::GetBox(Box3F* out) {
    return Mesh() != nullptr && out != nullptr && Mesh()->GetBox(frame, out);
}

void ShapeInstance::ShapeObjectInstance::AppendPlaced(const TMat3F& m, Vector<PlacedObject>* list) {
    if (visible == 0 || list == nullptr) return;
    PlacedObject record{this, m, nullptr};
    // Rotation and scale come from m as copied above; only the translation differs. The record
    // holds a plain pointer to this object, so the list must not be used after the instance frees
    // it.
    PreTranslateMatrix(&object->offset, &m, &record.placement);
    const i32 n = list->Count();
    // The new record goes at the old count, and only if the list could grow.
    if (list->SetSize(n + 1)) (*list)[n] = record;
}

}  // namespace VX
