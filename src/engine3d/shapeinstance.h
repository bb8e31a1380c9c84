// One placed, animated copy of a shared shape: its tree of node instances with
// their matrices, one object instance per object of the shape, and the threads
// that play the shape's sequences; detail selection, drawing and the object queries.
#pragma once

#include <memory>
#include <vector>

#include "core/mathlib.h"
#include "core/resmanager.h"
#include "core/vector.h"
#include "engine3d/shape.h"
#include "gfx/matfill.h"
#include "platform/basetypes.h"

struct RenderContext;

namespace VX {

class ShapeInstance;

// Something the scene draws.
class RenderItem {
public:
    virtual ~RenderItem();
    virtual void Render(RenderContext* context) = 0;
};

// A query's result carried back to the caller's space (the space of the node
// matrices): fraction along the caller's segment or sweep, the contact point
// (the sweep; the segment gives start + fraction x (end - start)), the face
// normal rotated back, the material (null when the face has none or it is
// outside the instance's list), the face and the object index.
struct ObjectHit {
    f32 fraction = 1.0f;  // on entry the largest fraction accepted
    Point3F point{0, 0, 0};
    Point3F normal{0, 0, 0};
    MeshMaterial* material = nullptr;
    i32 face = -1;
    i32 object = -1;
};

// A query's input carried into an object's space by an even slot and read by
// the following odd slot. toObject and toCaller are the object's placement
// inverted and as it is.
struct ObjectQuery {
    Point3F start{0, 0, 0};  // segment or sweep start, sphere centre (object space)
    Point3F end{0, 0, 0};
    f32 radius = 0;
    Point3F normal{0, 0, 0};  // plane (object space)
    f32 offset = 0;
    f32 boxFraction = 0;  // the box test's entry fraction
    TMat3F toObject{};
    TMat3F toCaller{};
    bool ready = false;  // false: the placement was singular, nothing is hit
};

// The sixteen operations every object of a shape instance offers. Inputs are
// in the caller's space (the space of the instance's node matrices) unless
// said otherwise.
class ObjectInstance {
public:
    virtual ~ObjectInstance();
    // 0: visibility, mesh frame and material frame from the threads.
    virtual void Update(ShapeInstance* instance) = 0;
    // 1: draws the object's mesh when visible.
    virtual void Render(ShapeInstance* instance, RenderContext* context) = 0;
    // 2, 3: a segment; the box test, then the faces (nearest first, above
    // 0.9 x minFraction and at most hit->fraction on entry).
    virtual bool PrepareSegment(const Point3F& start, const Point3F& end, ObjectQuery* query) = 0;
    virtual bool SegmentHitsFaces(const ObjectQuery& query, ObjectHit* hit, f32 minFraction) = 0;
    // 4, 5: the plane dot(normal, p) = offset; the box (1 above, -1 below, 0
    // crossing), then the point deepest below it (point and unit normal
    // carried back, object index stored).
    virtual i32 PreparePlane(const Point3F& normal, f32 offset, ObjectQuery* query) = 0;
    virtual bool PlaneAgainstPoints(const ObjectQuery& query, Shape::Mesh::Contact* out) = 0;
    // 6, 7: a sphere of radius (object units) swept from start to end.
    virtual bool PrepareSweptSphere(const Point3F& start, const Point3F& end, f32 radius, ObjectQuery* query) = 0;
    virtual bool SweptSphereHitsFaces(const ObjectQuery& query, ObjectHit* hit) = 0;
    // 8, 9: a sphere; the box, then one contact per touching face appended
    // to contacts, each carried back and given the object index.
    virtual bool PrepareSphere(const Point3F& centre, f32 radius, ObjectQuery* query) = 0;
    virtual bool SphereContacts(const ObjectQuery& query, Shape::Mesh::ContactList* contacts) = 0;
    // 10: the placed box carried by transform (into this object's mesh
    // space) against the frame box.
    virtual bool PlacedBoxOverlaps(const Box3F& placed, const TMat3F& transform) = 0;
    // 11: as 10 with transform leading into the caller's space; the object's
    // inverse placement is applied after it.
    virtual bool PlacedBoxOverlapsCaller(const Box3F& placed, const TMat3F& transform) = 0;
    // 12: the frame box, through the object's placement, against the list
    // (records of slot 15 made with the node matrices' space).
    virtual bool FrameBoxAgainstList(const Vector<PlacedObject>& list, Vector<ObjectOverlap>* out) = 0;
    // 13: the frame's geometry, placed by transform when given.
    virtual void ExtractGeometry(const TMat3F* transform, Shape::Mesh::Geometry* out) = 0;
    // 14: the frame's box (mesh space); false when the frame is bad.
    virtual bool GetBox(Box3F* out) = 0;
    // 15: when visible, appends {this, m with its translation replaced by
    // the object's offset carried through m, null}.
    virtual void AppendPlaced(const TMat3F& m, Vector<PlacedObject>* list) = 0;
};

class ShapeInstance : public RenderItem {
public:
    static constexpr i32 kObjectMember = 65536;  // a sequence member above this is an object
    static constexpr i32 kNoDetailTrigger = -1000;  // lastDetail value that turns the detail trigger off

    class Thread;

    // One animation sample of an advance: a sequence position (transition
    // null) or a transition position, and the wraps of that step.
    struct Sample {
        i32 sequence;
        const Shape::Transition* transition;
        f32 position;
        i32 wraps;
    };

    class ShapeObjectInstance;

    struct NodeInstance {
        TMat3F* matrix = nullptr;              // its entry in nodeMatrices
        const TMat3F* parentMatrix = nullptr;  // the parent's entry, or the identity
        u8 visible = 1;
        u8 active = 1;
        const Shape::Node* node = nullptr;
        NodeInstance* nextSibling = nullptr;
        NodeInstance* firstChild = nullptr;
        Thread* thread = nullptr;            // drives it this frame, or null
        TMat3F* groundOverride = nullptr;    // not owned; see groundMode
        const TMat3F* groundSource = nullptr;
        std::vector<std::unique_ptr<ShapeObjectInstance>> objects;
    };

    class ShapeObjectInstance : public ObjectInstance {
    public:
        ShapeObjectInstance(ShapeInstance* owner, const Shape::Object* object, const TMat3F* nodeMatrix);

        void Update(ShapeInstance* instance) override;
        void Render(ShapeInstance* instance, RenderContext* context) override;
        bool PrepareSegment(const Point3F& start, const Point3F& end, ObjectQuery* query) override;
        bool SegmentHitsFaces(const ObjectQuery& query, ObjectHit* hit, f32 minFraction) override;
        i32 PreparePlane(const Point3F& normal, f32 offset, ObjectQuery* query) override;
        bool PlaneAgainstPoints(const ObjectQuery& query, Shape::Mesh::Contact* out) override;
        bool PrepareSweptSphere(const Point3F& start, const Point3F& end, f32 radius, ObjectQuery* query) override;
        bool SweptSphereHitsFaces(const ObjectQuery& query, ObjectHit* hit) override;
        bool PrepareSphere(const Point3F& centre, f32 radius, ObjectQuery* query) override;
        bool SphereContacts(const ObjectQuery& query, Shape::Mesh::ContactList* contacts) override;
        bool PlacedBoxOverlaps(const Box3F& placed, const TMat3F& transform) override;
        bool PlacedBoxOverlapsCaller(const Box3F& placed, const TMat3F& transform) override;
        bool FrameBoxAgainstList(const Vector<PlacedObject>& list, Vector<ObjectOverlap>* out) override;
        void ExtractGeometry(const TMat3F* transform, Shape::Mesh::Geometry* out) override;
        bool GetBox(Box3F* out) override;
        void AppendPlaced(const TMat3F& m, Vector<PlacedObject>* list) override;

        // The node matrix with the offset carried through it: object to caller space.
        TMat3F Placement() const;
        i32 Index() const { return shape->ObjectIndex(object); }

        i32 frame = 0;          // mesh frame to draw
        i32 materialFrame = 0;  // texture frame
        Thread* thread = nullptr;  // the last thread that set them
        const Shape::Object* object;
        const Shape* shape;
        u8 visible = 1;
        u8 active = 1;

    private:
        // The object's mesh, or null.
        Shape::Mesh* Mesh() const;
        // Fills the query's placements; false when the placement is singular.
        bool Place(ObjectQuery* query) const;
        MeshMaterial* MaterialOf(i32 index) const;
        ShapeInstance* owner;
        const TMat3F* nodeMatrix;
    };

    class Thread {
    public:
        explicit Thread(ShapeInstance* instance) : owner(instance) {}

        // Plays sequence `index` (in range; else nothing changes and false)
        // from time (thread time units; position = time / duration, 0 for a
        // zero duration); state 1. With rebuild the members are rebuilt now.
        bool SetSequence(i32 index, f32 time, bool rebuild);
        // Advances by (target - position) / timeScale with saving (nothing
        // for a zero time scale).
        void SetPosition(f32 target);
        // Moves by step x timeScale through states 1, 2 and 3, recording
        // samples; with save the samples start afresh.
        void Advance(f32 step, bool save);
        // Enters state 2 towards the transitions (either may be null).
        void SetTransitions(const Shape::Transition* forward, const Shape::Transition* backward);
        // Rebuilds members when they are invalid.
        void ValidateMembers();
        bool HasMember(i32 member);
        i32 SequenceIndex() const { return owner->shape->SequenceIndex(sequence); }

        i32 priority = 0;
        i32 state = 1;  // 1 playing, 2 towards a transition, 3 in a transition
        i32 savedState = 1;
        f32 savedPosition = 0;
        const Shape::Sequence* savedSequence = nullptr;
        f32 timeScale = 1.0f;
        f32 position = 0;  // 0..1 in the sequence, or in the transition (state 3)
        const Shape::Sequence* sequence = nullptr;
        const Shape::Transition* transition = nullptr;  // state 3
        const Shape::Transition* forwardTransition = nullptr;  // state 2
        const Shape::Transition* backwardTransition = nullptr;
        std::vector<i32> members;  // sorted
        u8 membersValid = 0;
        u8 changed = 0;
        std::vector<Sample> samples;
        ShapeInstance* owner;

    private:
        void RecordSample(i32 sequenceIndex, const Shape::Transition* t, f32 p, i32 wraps);
        void ApplyMaterialRuns();
        // Converts a rest of thread time from one duration to another; 0 when
        // either duration or the time scale is 0.
        static f32 Convert(f32 rest, f32 from, f32 to, f32 scale);
    };

    // Locks the shape resource once more (through its manager; not owned),
    // resolves the shape's material list with manager and initialises. A
    // resource without a loaded shape gives an instance with no shape.
    ShapeInstance(ResourceObject* resource, ResourceManager* manager);
    ~ShapeInstance() override;
    ShapeInstance(const ShapeInstance&) = delete;
    ShapeInstance& operator=(const ShapeInstance&) = delete;

    // Rebuilds the tree, members and remap table for the shape; also run by
    // the constructor. Threads are kept.
    void Initialise();

    // A new thread on sequence 0 at 0 (owned by the instance), or null when
    // the shape has no sequence.
    Thread* CreateThread();
    // Removes and frees a thread of this instance (the last takes its place).
    void DestroyThread(Thread* thread);

    // blendFraction = fraction (0 when negative); blending on when fraction^2 >= 1e-12.
    void SetDetailBlend(f32 fraction);
    // Chooses detail from the projected size of the bounding sphere on a
    // 640-pixel screen; -1 for either bound means -1 and 1000. No camera: -1.
    void SelectDetail(RenderContext* context, i32 minDetail, i32 maxDetail);
    // The root node instance of a level, or null (-1, a level or node outside the tables).
    NodeInstance* GetDetailRoot(i32 level);
    // Sorts the threads when needed and replays node 0's motion into transform.
    void UpdateRoot();
    // Updates the always-drawn tree and the detail's tree when needed.
    void UpdateTree();
    // Draws the selected detail and the always-drawn tree; nothing for -1.
    void Render(RenderContext* context) override;

    // The thread that drives a member (node, or object + kObjectMember), or null.
    Thread* DrivingThread(i32 member);
    i32 ThreadCount() const { return static_cast<i32>(threads.size()); }
    Thread* ThreadAt(i32 i) const { return threads[static_cast<std::size_t>(i)].get(); }
    const std::vector<i32>& SequenceMembers(i32 sequence) const { return sequenceMembers[static_cast<std::size_t>(sequence)]; }
    // The object instance of an object index, or null.
    ShapeObjectInstance* ObjectAt(i32 index) const;

    std::vector<TMat3F> nodeMatrices;
    std::vector<std::unique_ptr<Thread>> threads;  // ascending priority after an update
    u8 threadsChanged = 0;
    std::vector<std::unique_ptr<NodeInstance>> nodes;
    std::vector<std::vector<i32>> sequenceMembers;
    i32 detail = 0;       // -1 for none
    i32 lastDetail = -999;
    Shape* shape = nullptr;
    MaterialList* materialList = nullptr;  // the shape's, not owned
    ResourceObject* resource = nullptr;    // the locked shape resource
    std::vector<i32> remapTable;           // materialSlotCount entries
    NodeInstance* alwaysNode = nullptr;
    u8 blendActive = 0;
    u8 blendEnabled = 0;
    f32 blendFraction = 0;
    f32 detailScale = 1.0f;
    u8 animate = 1;
    u8 useDetailTable = 1;
    u8 groundMode = 0;  // 1, 2: a node with groundOverride composes with it
    TMat3F transform{};
    TMat3F previousTransform{};
    DrawOptions drawOptions;  // handed to the meshes

private:
    void SortThreads();
    void UpdateNode(NodeInstance* node, bool siblings);
    void RenderNode(RenderContext* context, NodeInstance* node);
    // Probe mode: appends the world box (node matrices' space carried by
    // toWorld) of each visible node with a visible object, with its node index.
    void ProbeNodes(const TMat3F& toWorld, NodeInstance* start);
    TMat3F RootAt(const Sample& sample) const;
    // Node n's local matrix in a sequence at a position (its default
    // transform when it has no run there).
    void NodeTransform(i32 node, i32 sequence, f32 position, Shape::Transform* out) const;
    void PushTransform(RenderContext* context);
    void PopTransform(RenderContext* context);
    ResourceManager* manager = nullptr;
};

}  // namespace VX
