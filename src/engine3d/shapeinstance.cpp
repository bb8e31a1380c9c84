// The shape instance: building the node tree and member sets, thread order,
// the tree and root updates, detail selection and drawing.
#include "engine3d/shapeinstance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine3d/camera.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/drawstate.h"
#include "engine3d/materiallist.h"
#include "engine3d/quatkeys.h"
#include "gfx/rendercontext.h"
#include "gfx/surface.h"

namespace VX {

namespace {

// Poses and draws one placed copy of a shape whose nodes, sequences and objects belong to a shared
// Shape. Initialise builds a tree of node instances over a single matrix array, and threads then
// say which sequence or transition moves which member. The expected order of calls is
// SelectDetail, UpdateRoot, UpdateTree, Render. UpdateRoot turns the motion of node 0 into the
// instance's own transform, while UpdateTree fills the node matrices below the chosen detail root
// and clears the change marks that UpdateRoot reads. Render walks the same subtree with those
// matrices pushed on the camera stacks.
const TMat3F kIdentity = IdentityMatrix();

// Passing the same key as both ends with a fraction of 0 turns a single stored key into a matrix
// by the same routine that blends two keys.
TMat3F KeyMatrix(const Shape::Transform& key) {
    TMat3F m = IdentityMatrix();
    InterpolateKeys(key, key, &m, 0.0f);
    return m;
}

// m^k by repeated squaring, so that a step that wraps very many times costs
// a few products rather than one per cycle.
TMat3F Power(TMat3F m, u32 k) {
    // With k = 5 (binary 101) the loop multiplies in m, skips m^2 and multiplies in m^4. With k =
    // 0 the identity is returned, so no cycles means no motion.
    TMat3F result = IdentityMatrix();
    while (k != 0) {
        // The output is also an input here and in the squaring below, so MultiplyMatrix has to
        // cope with aliased arguments.
        if ((k & 1u) != 0) MultiplyMatrix(&result, &m, &result);
        MultiplyMatrix(&m, &m, &m);
        k >>= 1;
    }
    return result;
}

// Keeps the set ascending and free of duplicates: a member with several runs in one sequence is
// entered once.
void InsertSorted(std::vector<i32>* set, i32 value) {
    const auto at = std::lower_bound(set->begin(), set->end(), value);
    if (at == set->end() || *at != value) set->insert(at, value);
}

// Visits the node, then its children and their siblings, parents before
// children; without recursion, as a chain of nodes may be as long as the file allows.
// The nodes waiting are kept on the stack up to kOnStack, past it on the
// heap: every shape drawn walks its tree each frame, and a frame allocates
// nothing for the trees shapes have.
template <typename Visit>
void WalkTree(ShapeInstance::NodeInstance* start, Visit visit) {
    if (start == nullptr) return;
    using Node = ShapeInstance::NodeInstance;
    constexpr std::size_t kOnStack = 64;
    Node* onStack[kOnStack];
    std::vector<Node*> beyond;  // the waiting nodes past the first kOnStack, in order
    // Counts the nodes waiting in both stores together. Entries 0 to 63 live in onStack, and entry
    // 64 is beyond[0].
    std::size_t waiting = 0;
    const auto push = [&](Node* node) {
        if (waiting < kOnStack)
            onStack[waiting] = node;
        else
            beyond.push_back(node);
        ++waiting;
    };
    const auto pop = [&] {
        --waiting;
        // After the decrement, waiting is the index of the top entry. With 65 nodes waiting it
        // becomes 64, so the node comes from beyond; the next pop gives 63 and reads onStack.
        if (waiting < kOnStack) return onStack[waiting];
        Node* node = beyond.back();
        beyond.pop_back();
        return node;
    };
    push(start);
    while (waiting > 0) {
        Node* node = pop();
        // A visitor that returns false cuts off the whole subtree below the node.
        if (!visit(node)) continue;
        // Only children are pushed, so the siblings of start are not visited. The last child
        // pushed is visited first, which reverses the sibling list.
        for (Node* child = node->firstChild; child != nullptr; child = child->nextSibling) push(child);
    }
}

}  // namespace

RenderItem::~RenderItem() = default;
ObjectInstance::~ObjectInstance() = default;

// ---- instance -------------------------------------------------------------------------

ShapeInstance::ShapeInstance(ResourceObject* shapeResource, ResourceManager* resourceManager)
    : manager(resourceManager) {
    // Set before the early return, so an instance without a usable shape still has a valid
    // placement. The other methods test shape for null.
    transform = previousTransform = IdentityMatrix();
    // The check on the resource's type is what makes the static_cast to Shape below valid. A null
    // type fails it as well.
    if (shapeResource == nullptr || shapeResource->object == nullptr ||
        dynamic_cast<ResourceTypeVXShape*>(shapeResource->type) == nullptr)
        return;
    if (manager != nullptr && shapeResource->file != nullptr) {
        // The manager locks by name only.
        std::string name = shapeResource->dir != nullptr ? std::string(shapeResource->dir) + "\\" : std::string();
        name += shapeResource->file;
        ResourceObject* locked = manager->Lock(name.c_str());
        // A lock by name may give a different resource from the one passed in. That lock is given
        // back, and the instance goes on with the shape it was handed.
        if (locked == shapeResource) {
            resource = locked;
        } else {
            manager->Unlock(locked);
        }
    }
    shape = static_cast<Shape*>(shapeResource->object);
    materialList = shape->materialList;
    if (materialList != nullptr) materialList->Load(manager);
    Initialise();
}

ShapeInstance::~ShapeInstance() {
    // Threads and nodes go before the unlock, because the node instances hold pointers into the
    // shape that the resource owns.
    threads.clear();
    nodes.clear();
    if (manager != nullptr) manager->Unlock(resource);
}

void ShapeInstance::Initialise() {
    detail = 0;
    blendActive = blendEnabled = 0;
    blendFraction = 0;
    lastDetail = -999;
    detailScale = 1.0f;
    animate = useDetailTable = 1;
    nodes.clear();
    nodeMatrices.clear();
    sequenceMembers.clear();
    remapTable.clear();
    alwaysNode = nullptr;
    transform = IdentityMatrix();
    if (shape == nullptr) return;

    const i32 nodeCount = shape->nodes.Count();
    // Sized once, before the loop below takes addresses of its elements. Resizing it later would
    // leave every matrix and parentMatrix pointer into it dangling.
    nodeMatrices.assign(static_cast<std::size_t>(nodeCount), IdentityMatrix());
    if (nodeCount > 0) {
        // The default pose of node 0 becomes the placement of the whole instance. The node's own
        // matrix stays identity unless a walk starts at node 0, so its children are posed relative
        // to transform.
        transform = KeyMatrix(shape->transforms[shape->nodes[0].defaultTransform]);
        transform.flags = TMat3F::kRotation | TMat3F::kTranslation;
    }
    previousTransform = transform;

    for (i32 i = 0; i < nodeCount; ++i) {
        auto instance = std::make_unique<NodeInstance>();
        instance->matrix = &nodeMatrices[static_cast<std::size_t>(i)];
        instance->node = &shape->nodes[i];
        instance->parentMatrix = &kIdentity;
        const i32 parent = shape->nodes[i].parent;
        // A parent is accepted only if its index is lower, so it has already been built and no
        // cycle can form. Node 3 naming parent 5, or -1, becomes a further root in the sibling
        // chain of node 0.
        if (i > 0 && parent >= 0 && parent < i) {
            NodeInstance* p = nodes[static_cast<std::size_t>(parent)].get();
            instance->parentMatrix = p->matrix;
            // Each child goes to the head of the list, so children 2, 5 and 7 are linked as 7, 5,
            // 2. WalkTree reverses this again and visits them as 2, 5, 7.
            instance->nextSibling = p->firstChild;
            p->firstChild = instance.get();
        } else if (i > 0) {
            instance->nextSibling = nodes[0]->nextSibling;
            nodes[0]->nextSibling = instance.get();
        }
        nodes.push_back(std::move(instance));
    }
    if (shape->alwaysNode >= 0 && shape->alwaysNode < nodeCount)
        alwaysNode = nodes[static_cast<std::size_t>(shape->alwaysNode)].get();

    for (const Shape::Object& object : shape->objects) {
        // An object with a node out of range gets no instance, and ObjectAt returns null for its
        // index.
        if (object.node < 0 || object.node >= nodeCount) continue;
        NodeInstance* owner = nodes[static_cast<std::size_t>(object.node)].get();
        owner->objects.push_back(std::make_unique<ShapeObjectInstance>(this, &object, owner->matrix));
    }

    const i32 sequenceCount = shape->sequences.Count();
    sequenceMembers.assign(static_cast<std::size_t>(sequenceCount), {});
    // Enters a member in the set of each sequence that one of its runs belongs to; sequence
    // numbers out of range are ignored. Nodes use their plain index and objects their index plus
    // kObjectMember, so that one set can hold both.
    auto addRuns = [&](i32 count, i32 first, i32 member) {
        for (i32 j = 0; j < count; ++j) {
            const i32 sequence = shape->subSequences[first + j].sequence;
            if (sequence >= 0 && sequence < sequenceCount)
                InsertSorted(&sequenceMembers[static_cast<std::size_t>(sequence)], member);
        }
    };
    for (i32 i = 0; i < nodeCount; ++i)
        addRuns(shape->nodes[i].subSequenceCount, shape->nodes[i].firstSubSequence, i);
    for (i32 i = 0; i < shape->objects.Count(); ++i)
        addRuns(shape->objects[i].subSequenceCount, shape->objects[i].firstSubSequence, i + kObjectMember);

    // Starts with each material slot mapped to itself, up to the fixed limit.
    const i32 slots = std::min(shape->materialSlotCount, Shape::kMaxMaterialSlots);
    for (i32 i = 0; i < slots; ++i) remapTable.push_back(i);

    // Threads outlive a second Initialise, but the member sets were just rebuilt, so anything a
    // thread worked out from the old ones must be marked stale.
    for (auto& thread : threads) thread->membersValid = 0;
    // The root comes first: UpdateTree clears the marks that UpdateRoot tests.
    UpdateRoot();
    UpdateTree();
}

// The new thread starts on sequence 0 at position 0. The instance owns it, and the returned
// pointer survives sorting, which moves the owning pointers and not the thread itself. A shape
// without sequences gives null.
ShapeInstance::Thread* ShapeInstance::CreateThread() {
    if (shape == nullptr || shape->sequences.Count() == 0) return nullptr;
    auto thread = std::make_unique<Thread>(this);
    thread->SetSequence(0, 0.0f, false);
    threads.push_back(std::move(thread));
    threadsChanged = 1;
    return threads.back().get();
}

// Clears each node's and object's reference to the thread before it is freed. A pointer that is
// not in the list changes nothing.
void ShapeInstance::DestroyThread(Thread* thread) {
    for (std::size_t i = 0; i < threads.size(); ++i) {
        if (threads[i].get() != thread) continue;
        for (auto& node : nodes)
            if (node->thread == thread) node->thread = nullptr;
        for (auto& node : nodes)
            for (auto& object : node->objects)
                if (object->thread == thread) object->thread = nullptr;
        // The last thread fills the gap, which can break the priority order. Setting
        // threadsChanged makes the next SortThreads restore it.
        threads[i] = std::move(threads.back());
        threads.pop_back();
        threadsChanged = 1;
        return;
    }
}

// Goes through the object's node, as instances are stored per node and not by object index.
ShapeInstance::ShapeObjectInstance* ShapeInstance::ObjectAt(i32 index) const {
    if (shape == nullptr || index < 0 || index >= shape->objects.Count()) return nullptr;
    const i32 node = shape->objects[index].node;
    if (node < 0 || node >= static_cast<i32>(nodes.size())) return nullptr;
    for (const auto& object : nodes[static_cast<std::size_t>(node)]->objects)
        if (object->Index() == index) return object.get();
    return nullptr;
}

void ShapeInstance::SetDetailBlend(f32 fraction) {
    blendFraction = fraction < 0.0f ? 0.0f : fraction;
    // Squaring compares the magnitude without regard to sign: blending is off below one millionth.
    blendEnabled = fraction * fraction >= 1e-12f ? 1 : 0;
}

// Pushes one entry on each of four stacks, so each call needs a matching PopTransform.
void ShapeInstance::PushTransform(RenderContext* context) {
    Camera* camera = context->camera;
    camera->worldStack.Push(transform);
    camera->cameraStack.Push(transform);
    camera->clipStack.Push(transform);
    // The eye in shape space: the origin of camera space carried back.
    TMat3F toShape;
    Point3F eye{0, 0, 0};
    // If the placement cannot be inverted, the eye stays at the shape's origin. A point is pushed
    // either way, which keeps the stacks balanced.
    if (InvertPlacement(camera->cameraStack.Top(), &toShape)) eye = toShape.p;
    camera->points.Push(eye);
}

void ShapeInstance::PopTransform(RenderContext* context) {
    Camera* camera = context->camera;
    camera->points.Pop();
    camera->worldStack.Pop();
    camera->cameraStack.Pop();
    camera->clipStack.Pop();
}

void ShapeInstance::SelectDetail(RenderContext* context, i32 minDetail, i32 maxDetail) {
    // A maxDetail of -1 means no upper limit in practice.
    if (maxDetail == -1) maxDetail = 1000;
    if (shape == nullptr || context == nullptr || context->camera == nullptr) {
        detail = -1;
        return;
    }
    // The centre is given in shape space, so the instance's transform must be on the stacks while
    // the radius is projected.
    PushTransform(context);
    const Camera* camera = context->camera;
    const f32 size = camera->ProjectRadius(shape->centre, shape->radius) * detailScale * camera->scale;
    PopTransform(context);

    i32 level = shape->SelectDetail(size);
    // A level of -1 means nothing is to be drawn, and the limits must not turn it back into a real
    // level.
    if (level != -1) {
        // Taking the smaller value keeps the lower bound from passing the upper one, which
        // std::clamp requires. With minDetail 5 and maxDetail 2, the level becomes 2.
        level = std::clamp(level, std::min(minDetail, maxDetail), maxDetail);
        // No levels at all makes this -1.
        if (level >= shape->details.Count()) level = shape->details.Count() - 1;
    }
    detail = level;
    const f32 width = context->surface != nullptr ? static_cast<f32>(context->surface->width) : 0.0f;
    // With a fraction of 0.25 and a surface 640 wide, blending starts once the size exceeds 480.
    // Without a surface the width is 0, so any positive size is enough.
    blendActive = (blendEnabled != 0 && (1.0f - blendFraction) * width < size) ? 1 : 0;
}

// May return null, for a negative level or one past the table. WalkTree accepts that and visits
// nothing.
ShapeInstance::NodeInstance* ShapeInstance::GetDetailRoot(i32 level) {
    if (shape == nullptr || level < 0) return nullptr;
    auto node = [this](i32 i) -> NodeInstance* {
        return i >= 0 && i < static_cast<i32>(nodes.size()) ? nodes[static_cast<std::size_t>(i)].get() : nullptr;
    };
    if (useDetailTable != 0) {
        // A shape with an empty table uses node 1 for every level from 0 up.
        if (shape->details.Count() == 0) return node(1);
        return level < shape->details.Count() ? node(shape->details[level].node) : nullptr;
    }
    NodeInstance* root = node(1);
    for (i32 i = 0; i < level && root != nullptr; ++i) root = root->nextSibling;
    return root;
}

// The first match wins, so the threads must already be sorted. If threads of priority 0 and 5 both
// move a node, the one with priority 0 drives it.
ShapeInstance::Thread* ShapeInstance::DrivingThread(i32 member) {
    for (auto& thread : threads)
        if (thread->HasMember(member)) return thread.get();
    return nullptr;
}

// Does nothing unless some mark is set, so a new priority takes effect only together with a mark.
// The sort is stable: threads of equal priority keep their order, and the driver of a member does
// not flip between them.
void ShapeInstance::SortThreads() {
    bool marked = threadsChanged != 0;
    for (const auto& thread : threads) marked = marked || thread->changed != 0;
    if (!marked) return;
    auto byPriority = [](const std::unique_ptr<Thread>& a, const std::unique_ptr<Thread>& b) {
        return a->priority < b->priority;
    };
    if (!std::is_sorted(threads.begin(), threads.end(), byPriority))
        std::stable_sort(threads.begin(), threads.end(), byPriority);
}

// Gives the pose as a key instead of a matrix, so that a transition can blend two of them. A node
// the sequence does not move gives its default pose.
void ShapeInstance::NodeTransform(i32 node, i32 sequence, f32 position, Shape::Transform* out) const {
    const Shape::SubSequence* sub = shape->FindNodeSubSequence(node, sequence);
    if (sub == nullptr) {
        *out = shape->transforms[shape->nodes[node].defaultTransform];
        return;
    }
    i32 k1 = 0, k2 = 0;
    f32 fraction = 0;
    shape->FindKeyframePair(*sub, position, &k1, &k2, &fraction);
    shape->InterpolateTransform(shape->keyframes[k1], shape->keyframes[k2], fraction, out);
}

void ShapeInstance::UpdateNode(NodeInstance* start, bool siblings) {
    // Relies on WalkTree visiting parents first: the parent's matrix must be final before a child
    // is multiplied by it.
    auto update = [this](NodeInstance* n) {
        // Objects are updated before the active test, so those of an inactive node are still
        // updated, while the nodes below it are skipped and keep their last matrices.
        for (auto& object : n->objects) object->Update(this);
        if (n->active == 0) return false;
        const i32 index = shape->NodeIndex(n->node);
        Thread* thread = DrivingThread(index);
        n->thread = thread;
        TMat3F local;
        if (thread == nullptr) {
            local = KeyMatrix(shape->transforms[n->node->defaultTransform]);
        } else if (thread->state != 3) {
            const Shape::SubSequence* sub = shape->FindNodeSubSequence(index, thread->SequenceIndex());
            if (sub == nullptr) {
                local = KeyMatrix(shape->transforms[n->node->defaultTransform]);
            } else {
                i32 k1 = 0, k2 = 0;
                f32 fraction = 0;
                bool visible = true;
                // Only this path writes the node's visibility. With a default pose or a
                // transition, the node keeps the value it last had.
                shape->FindKeyframePair(*sub, thread->position, &k1, &k2, &fraction, &visible);
                local = IdentityMatrix();
                shape->InterpolateMatrix(shape->keyframes[k1], shape->keyframes[k2], fraction, &local);
                local.flags &= ~TMat3F::kScale;
                n->visible = visible ? 1 : 0;
            }
        } else {
            // During a transition the node is blended between its pose where the old sequence was
            // left and its pose where the new one begins, with the thread's position as the
            // fraction.
            const Shape::Transition* t = thread->transition;
            Shape::Transform from, to;
            NodeTransform(index, t->startSequence, t->startPosition, &from);
            NodeTransform(index, t->endSequence, t->endPosition, &to);
            local = IdentityMatrix();
            InterpolateKeys(from, to, &local, thread->position);
        }
        const TMat3F* parent = n->parentMatrix;
        if (thread != nullptr && thread->state != 3 && n->groundOverride != nullptr &&
            (groundMode == 1 || (groundMode == 2 && n->groundSource != nullptr))) {
            // Only the position of the override is written; its rotation stays as it was. Mode 1
            // copies the parent's position, and mode 2 takes just the height: a source at (4, 7,
            // 2) gives (0, 0, 2).
            n->groundOverride->p =
                groundMode == 1 ? n->parentMatrix->p : Point3F{0, 0, n->groundSource->p.z};
            parent = n->groundOverride;
        }
        // The local pose is applied first and then the parent, so the result is in shape space and
        // needs no further parents when drawn.
        MultiplyMatrix(&local, parent, n->matrix);
        return true;
    };
    if (!siblings) {
        WalkTree(start, update);
        return;
    }
    // WalkTree leaves out the siblings of its start, so each one gets its own walk.
    for (NodeInstance* n = start; n != nullptr; n = n->nextSibling) WalkTree(n, update);
}

void ShapeInstance::UpdateTree() {
    SortThreads();
    bool marked = threadsChanged != 0;
    for (const auto& thread : threads) marked = marked || thread->changed != 0;
    // Only the selected subtree is kept up to date, so moving to another detail needs an update
    // even when no thread has changed. The value kNoDetailTrigger in lastDetail turns this trigger
    // off, and it is left in place below.
    const bool detailMoved = lastDetail != kNoDetailTrigger && detail != lastDetail;
    if (shape != nullptr && animate != 0 && detail != -1 && (marked || detailMoved || useDetailTable == 0)) {
        if (alwaysNode != nullptr) UpdateNode(alwaysNode, false);
        UpdateNode(GetDetailRoot(detail), false);
        if (lastDetail != kNoDetailTrigger) lastDetail = detail;
    }
    // The marks are cleared even when no node was updated. UpdateRoot therefore has to run before
    // this in each round.
    for (auto& thread : threads) thread->changed = 0;
    threadsChanged = 0;
}

TMat3F ShapeInstance::RootAt(const Sample& sample) const {
    TMat3F m = IdentityMatrix();
    if (sample.transition != nullptr) {
        const Shape::Transform still{0, 0, 0, 32767, {0, 0, 0}};
        // A transition carries its own root motion, from rest at position 0 towards its stored
        // transform.
        InterpolateKeys(still, sample.transition->transform, &m, sample.position);
        return m;
    }
    // The keyframe pair goes through the matrix blend, as the tree does.
    const Shape::SubSequence* sub = shape->FindNodeSubSequence(0, sample.sequence);
    // If the sequence does not move node 0, every position gives the same matrix, so the motion
    // between two samples comes out as none.
    if (sub == nullptr) return KeyMatrix(shape->transforms[shape->nodes[0].defaultTransform]);
    i32 k1 = 0, k2 = 0;
    f32 fraction = 0;
    shape->FindKeyframePair(*sub, sample.position, &k1, &k2, &fraction);
    shape->InterpolateMatrix(shape->keyframes[k1], shape->keyframes[k2], fraction, &m);
    return m;
}

void ShapeInstance::UpdateRoot() {
    SortThreads();
    // Saved ahead of the early returns, so an instance that does not move ends with both
    // transforms equal.
    previousTransform = transform;
    if (shape == nullptr || nodes.empty()) return;
    bool marked = threadsChanged != 0;
    for (const auto& thread : threads) marked = marked || thread->changed != 0;
    if (!marked) return;
    // Only the thread that drives node 0 moves the instance. Its samples and marks are left as
    // they are, so a second call straight after the first would add the same motion again.
    Thread* thread = DrivingThread(0);
    if (thread == nullptr) return;

    // The motion from one sample to another: the inverse of the earlier,
    // then the later.
    auto motion = [this](const Sample& from, f32 fromPosition, f32 toPosition) {
        Sample a = from, b = from;
        a.position = fromPosition;
        b.position = toPosition;
        const TMat3F ma = RootAt(a), mb = RootAt(b);
        TMat3F inverse, delta;
        // A root matrix that cannot be inverted counts as no motion.
        if (!InvertPlacement(ma, &inverse)) return IdentityMatrix();
        MultiplyMatrix(&inverse, &mb, &delta);
        return delta;
    };
    const std::vector<Sample>& samples = thread->samples;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& a = samples[i - 1];
        const Sample& b = samples[i];
        // Motion is measured only within one sequence or one transition. Root positions from two
        // different ones are unrelated, and their difference would make the instance jump.
        if ((a.transition != nullptr) != (b.transition != nullptr)) continue;
        if (a.transition != nullptr ? a.transition != b.transition : a.sequence != b.sequence) continue;
        TMat3F step;
        if (b.wraps == 0) {
            step = motion(a, a.position, b.position);
        } else {
            const bool forward = b.wraps > 0;
            const f32 end = forward ? 1.0f : 0.0f;
            const f32 begin = forward ? 0.0f : 1.0f;
            // The number of complete cycles between the two partial ones: wraps of 3 or -3 both
            // give 2. Widening to 64 bits and adding 1 before negating keeps the lowest 32-bit
            // value from overflowing.
            const u32 whole = forward ? static_cast<u32>(b.wraps) - 1u : static_cast<u32>(-(static_cast<i64>(b.wraps) + 1));
            // Going from 0.8 to 0.1 with two wraps is split into 0.8 to 1, one full cycle from 0
            // to 1, and 0 to 0.1.
            const TMat3F toEnd = motion(a, a.position, end);
            const TMat3F cycles = Power(motion(a, begin, end), whole);
            const TMat3F fromStart = motion(a, begin, b.position);
            // Later parts go on the left, matching the way step is put before transform below. The
            // order matters, because rotations and translations do not commute.
            MultiplyMatrix(&cycles, &toEnd, &step);
            MultiplyMatrix(&fromStart, &step, &step);
        }
        // The step is applied ahead of the placement, so it moves the instance along its own axes,
        // not those of the world.
        MultiplyMatrix(&step, &transform, &transform);
    }
}

// ---- drawing --------------------------------------------------------------------------

void ShapeInstance::RenderNode(RenderContext* context, NodeInstance* start) {
    Camera* camera = context->camera;
    // While the probe is active, boxes are recorded instead of drawing. The world stack already
    // holds the instance's transform, pushed by Render.
    if (gShapeProbe.active) {
        ProbeNodes(camera->worldStack.Top(), start);
        return;
    }
    WalkTree(start, [this, context, camera](NodeInstance* n) {
        if (n->visible != 0 && !n->objects.empty()) {
            // Node matrices already include their parents, so each is pushed and popped on its own
            // and never nested along the tree.
            camera->worldStack.Push(*n->matrix);
            camera->cameraStack.Push(*n->matrix);
            camera->clipStack.Push(*n->matrix);
            for (auto& object : n->objects) object->Render(this, context);
            camera->worldStack.Pop();
            camera->cameraStack.Pop();
            camera->clipStack.Pop();
        }
        // A hidden node hides only its own objects; the walk still goes on to its children.
        return true;
    });
}

void ShapeInstance::ProbeNodes(const TMat3F& toWorld, NodeInstance* start) {
    WalkTree(start, [this, &toWorld](NodeInstance* n) {
        if (n->visible == 0 || n->objects.empty()) return true;
        // Starts inside out, so that the first union yields just the first box. The flag any keeps
        // this starting value from being recorded when no object contributes.
        Box3F world{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}};
        bool any = false;
        for (auto& object : n->objects) {
            Box3F box{};
            if (object->visible == 0 || !object->GetBox(&box)) continue;
            const TMat3F placement = object->Placement();
            TMat3F m{};
            MultiplyMatrix(&placement, &toWorld, &m);
            const Box3F placed = TransformBoxCorners(box, m);
            world = UnionBox(world, placed);
            any = true;
        }
        // The node's index is recovered from its offset in the shape's array.
        if (any) gShapeProbe.boxes.push_back(ProbeBox{world, static_cast<i32>(n->node - shape->nodes.Data())});
        return true;
    });
}

// Uses the detail from SelectDetail and the matrices from the last UpdateTree. A detail of -1 also
// suppresses the always node, which is otherwise drawn after the detail subtree.
void ShapeInstance::Render(RenderContext* context) {
    if (shape == nullptr || detail == -1 || context == nullptr || context->camera == nullptr) return;
    PushTransform(context);
    RenderNode(context, GetDetailRoot(detail));
    if (alwaysNode != nullptr) RenderNode(context, alwaysNode);
    PopTransform(context);
}

}  // namespace VX
