// The engine's stored 3D model ("VX::Shape", ".qvx" files): nodes, keyframed
// sequences, mesh placements, detail levels, names, its meshes and material
// list; the abstract mesh, the material view it draws from, the keyframe searches.
#pragma once

#include "core/mathlib.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "core/vector.h"
#include "engine3d/quatkeys.h"
#include "gfx/matfill.h"
#include "platform/basetypes.h"

struct RenderContext;
struct TaggedBlockHeader;

namespace VX {

class CelAnimMesh;
class MaterialList;
class ObjectInstance;

// One placed object of a collision list: the object instance (not owned) and
// its placement (object space to the caller's space); user is the caller's.
struct PlacedObject {
    ObjectInstance* object;
    TMat3F placement;
    void* user;
};

// An overlap found against a list of placed objects: the list's object
// instance and its record (both borrowed from the list).
struct ObjectOverlap {
    ObjectInstance* object;
    const PlacedObject* record;
};

// out = the inverse of the affine transform m (rotation, scale and
// translation); false (out untouched) when its 3x3 part is singular.
bool InvertPlacement(const TMat3F& m, TMat3F* out);

// The materials a drawing mesh picks from: element baseIndex + i of an array
// of count materials of any type derived from MeshMaterial (a material list's
// array: Of(list->materials.Data(), list->materials.Count(),
// list->baseIndex)). The array is not owned.
struct MeshMaterialView {
    void* data = nullptr;
    i32 count = 0;
    i32 baseIndex = 0;
    MeshMaterial* (*element)(void* data, i32 index) = nullptr;

    template <typename M>
    static MeshMaterialView Of(M* materials, i32 materialCount, i32 base) {
        MeshMaterialView view;
        view.data = materials;
        view.count = materials != nullptr ? materialCount : 0;
        view.baseIndex = base;
        view.element = [](void* d, i32 i) -> MeshMaterial* { return static_cast<M*>(d) + i; };
        return view;
    }
    // Material baseIndex + index, or null when that is outside the array.
    MeshMaterial* At(i32 index) const;
};

class Shape : public Persistent::VersionedBase {
public:
    static constexpr u32 kVersion = 8;
    static constexpr u32 kNameSize = 24;
    // Largest materialSlotCount a file may give: a material run's slot is the
    // low 12 bits of a keyframe's flags, so no run can reach a larger table.
    static constexpr i32 kMaxMaterialSlots = 4096;

    // Keyframe flag bits.
    enum : u16 {
        kKeyVisible = 0x8000,         // the visibility the keyframe gives
        kKeySetsVisibility = 0x4000,  // the keyframe sets visibility from kKeyVisible
        kKeySetsMaterial = 0x2000,    // sets the object's material frame to the low 12 bits
        kKeySetsFrame = 0x1000,       // sets the object's mesh frame to index
        kKeyMaterialMask = 0x0FFF,    // a material frame, or in a material run the remap slot
    };

    // Object flag bit 0: the object starts hidden.
    static constexpr u16 kObjectHidden = 1;

    // The abstract mesh an object hangs on a node. The shape owns its meshes
    // and loads each as one persistent object; a mesh of a class that does
    // not derive from this one is refused. Every slot after the persistence
    // ones is abstract: the cel-animated mesh fills them. Points and boxes are
    // in the mesh's space; a frame index outside the frames finds nothing.
    class Mesh : public Persistent::VersionedBase {
    public:
        // A triangle: per corner a vertex index (relative to the frame's
        // first vertex) and a texture-vertex index (relative to the texture
        // frame), then the material index (-1 none).
        using Face = MeshFace;

        // The result of the face queries. fraction: on entry the largest
        // fraction accepted, on exit the nearest hit's. normal: the cross
        // product of two face edges, not normalised (the segment query) or
        // unit (the sweep).
        struct Hit {
            f32 fraction;
            Point3F point;  // the sweep's contact point
            Point3F normal;
            u32 unused;
            i32 material;
            i32 face;
        };

        // One touching face of the sphere query (also the plane query's result).
        struct Contact {
            u32 word;        // left to the caller (the plane query zeroes it)
            Point3F point;   // the contact point
            Point3F normal;  // unit
            f32 distance;    // of the centre from the face plane (plane query: the depth)
            i32 material;
            i32 face;
            u32 object;  // left for the object index
        };
        static_assert(sizeof(Contact) == 44);

        // The contacts of the sphere query, in one block that grows in whole KB.
        class ContactList {
        public:
            ContactList() = default;
            ~ContactList();
            ContactList(const ContactList&) = delete;
            ContactList& operator=(const ContactList&) = delete;
            // False when memory ran out (the list is then as it was).
            bool Append(const Contact& contact);
            i32 Count() const { return count; }
            const Contact& operator[](i32 i) const { return Data()[i]; }
            // Bytes allocated for the contacts (whole KB).
            u32 CapacityBytes() const;

        private:
            const Contact* Data() const;
            TaggedBlockHeader* block = nullptr;
            i32 count = 0;
        };

        // What ExtractGeometry appends: points, and faces whose vertex indices
        // index points and whose texture indices index the mesh's texture
        // vertices.
        struct Geometry {
            Vector<Point3F> points{64};
            Vector<Face> faces{64};
        };

        ~Mesh() override;

        // Draws frame `frame` with the texture coordinates of `materialFrame`.
        // A face's material goes through remap (remapCount entries; null:
        // none) and then picks materials.At; a material index outside the
        // remap table or the materials, or a material without a face drawer,
        // draws nothing. options are the drawn instance's (may be null).
        // Nothing is drawn without a camera and a batch in the context.
        virtual void Render(RenderContext* context, const DrawOptions* options, const MeshMaterialView& materials,
                            i32 frame, i32 materialFrame, const i32* remap, i32 remapCount) = 0;
        // The segment against the frame's box; *t the entry fraction.
        virtual bool SegmentHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32* t) const = 0;
        // The segment against the faces that face it, nearest first, with t
        // above 0.9 x minFraction and at most hit->fraction on entry.
        virtual bool SegmentHitsFaces(i32 frame, const Point3F& start, const Point3F& end, Hit* hit,
                                      f32 minFraction) const = 0;
        // The frame's box against the plane dot(normal, p) = offset: 1 wholly
        // above, -1 wholly below, 0 crossing.
        virtual i32 PlaneAgainstBox(i32 frame, const Point3F& normal, f32 offset) const = 0;
        // The point (after the box corners) deepest below the plane; false
        // when none lies below or the frame has no points.
        virtual bool PlaneAgainstPoints(i32 frame, const Point3F& normal, f32 offset, Contact* out) const = 0;
        // The sphere swept from start to end against the frame's box.
        virtual bool SweptSphereHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                                        f32* t) const = 0;
        // The sphere swept against the faces, their corners and edges (each
        // shared corner and edge once); the nearest contact fills hit.
        virtual bool SweptSphereHitsFaces(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                                          Hit* hit) const = 0;
        virtual bool SphereHitsBox(i32 frame, const Point3F& centre, f32 radius) const = 0;
        // Appends a contact for every face the sphere touches from its front;
        // true when any was appended.
        virtual bool SphereContacts(i32 frame, const Point3F& centre, f32 radius, ContactList* contacts) const = 0;
        // This frame's box, placed by `placement` (mesh space to the list's
        // space), against each listed object's frame box (through that
        // object's placed-box test); every overlap appends a record to out.
        // True when any overlapped; a record without an object or with a
        // singular placement is skipped.
        virtual bool FrameBoxAgainstList(i32 frame, const TMat3F& placement, const Vector<PlacedObject>& list,
                                         Vector<ObjectOverlap>* out) const = 0;
        // The placed box (carried by transform) against the frame's box.
        virtual bool PlacedBoxOverlaps(i32 frame, const Box3F& placed, const TMat3F& transform) const = 0;
        // The corners (min, max) of the bounding box of `frame`; false (out
        // untouched) for a frame outside the frames.
        virtual bool GetBox(i32 frame, Box3F* out) const = 0;
        // Appends the frame's points (placed by transform when given) and
        // every face, vertex indices moved by the points already in out,
        // texture indices into the texture vertices for materialFrame.
        virtual void ExtractGeometry(i32 frame, i32 materialFrame, const TMat3F* transform,
                                     Geometry* out) const = 0;
        // Appends other's frame (its scale and origin, its packed vertices)
        // as a new frame; its index, or -1 when the frame is bad, the two
        // meshes have different vertsPerFrame, or memory ran out.
        virtual i32 AppendFrame(const CelAnimMesh& other, i32 otherFrame) = 0;
        // This mesh as a cel-animated mesh, or null.
        virtual CelAnimMesh* AsCelAnimMesh() = 0;
    };

    // Records: the in-memory layout is the version-8 file layout.
    struct Node {
        i16 name;              // index into names
        i16 parent;            // an earlier node, or -1 for none
        i16 subSequenceCount;  // run in subSequences, sorted by sequence
        i16 firstSubSequence;
        i16 defaultTransform;  // index into transforms
    };

    struct Sequence {
        i32 name;      // stored and written back as it is
        u32 cyclic;    // nonzero: positions wrap
        f32 duration;  // thread time of one pass; positions run 0..1
        i32 priority;  // copied into every thread that plays the sequence
        i32 markCount;  // run in sequenceMarks, not interpreted
        i32 firstMark;
        i32 materialSubSequenceCount;  // run in subSequences driving the material remap table
        i32 firstMaterialSubSequence;

        // Brings *position into 0..1. Cyclic: a position outside 0..1 loses
        // its whole part, which goes to *wraps (2.25 -> 0.25, wraps 2; -0.25
        // -> 0.75, wraps -1); non-cyclic: it is clamped, wraps 0. A position
        // within [0, 1] (1.0 included) stays, wraps 0. A NaN or infinite
        // position becomes 0 (wraps 0); wraps saturates at the i32 range.
        void WrapPosition(f32* position, i32* wraps) const;
    };

    struct SubSequence {
        i16 sequence;       // index into sequences
        i16 keyframeCount;  // at least 1
        i16 firstKeyframe;
    };

    struct Keyframe {
        f32 position;  // 0..1 within the sequence, ascending within a run
        u16 index;     // node run: transform index; object run: mesh frame
        u16 flags;     // kKey* bits
    };

    // Rotation x, y, z, w as i16 (value / 32767), then the translation.
    using Transform = QuatKey;

    struct Name {
        char text[kNameSize];  // NUL-terminated, NUL-padded
    };

    struct Object {
        i16 name;  // stored and written back as it is
        u16 flags;  // kObjectHidden
        i32 mesh;   // index into meshes
        i16 node;   // index into nodes
        i16 padding;
        Point3F offset;  // from the node
        i16 subSequenceCount;  // run in subSequences, sorted by sequence
        i16 firstSubSequence;
    };

    struct Detail {
        i32 node;  // root of the nodes drawn at this level
        f32 size;  // projected size from which the level applies
    };

    struct Transition {
        i32 startSequence;  // index into sequences
        i32 endSequence;    // index into sequences
        f32 startPosition;
        f32 endPosition;
        f32 duration;
        Transform transform;
    };

    struct SequenceMark {
        u32 words[2];  // stored and written back unchanged
    };

    Shape() = default;
    ~Shape() override;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // Reads a body of versions 1 to 8 into this empty shape, converting it to
    // the version-8 model. 0 ok; 3 when the body is short, a count exceeds
    // what the stream holds, an index is outside the table it names, a name
    // lacks its terminator or a loaded object is of the wrong class; or the
    // nonzero status of the first mesh (or else the material list) that
    // failed to load. A failed read leaves the shape to be deleted.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    // Writes the version-8 body, every mesh and the material list as
    // persistent objects. 0 ok, 4 when a write or a store fails.
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override { return kVersion; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // The index of the first name equal to `name` without regard to case; -1
    // when absent, when the table is empty or for a null name.
    i32 LookupName(const char* name) const;

    // The detail level for a projected size: 0 with fewer than two levels;
    // else the first level, in stored order, with |size| strictly greater
    // than its size; -1 when there is none (nothing is drawn).
    i32 SelectDetail(f32 size) const;

    // The subsequence of a node or object (an index in range) for a sequence
    // index, or null when it has none.
    const SubSequence* FindNodeSubSequence(i32 node, i32 sequence) const;
    const SubSequence* FindObjectSubSequence(i32 object, i32 sequence) const;

    // The keyframe (an index into keyframes) in effect at position p of a
    // subsequence of this shape: the last one of the run whose position is not
    // greater than p; when there is none, the last of the run for a cyclic
    // sequence, else the first.
    i32 FindKeyframe(const SubSequence& sub, f32 p) const;

    // The keyframes k1 and k2 (indices into keyframes) around position p of a
    // subsequence of this shape and the fraction of the way from k1 to k2; a
    // cyclic run wraps from its last keyframe to its first. *visible (may be
    // null) receives bit 15 of k1's flags.
    void FindKeyframePair(const SubSequence& sub, f32 p, i32* k1, i32* k2, f32* fraction,
                          bool* visible = nullptr) const;

    // The blend at `fraction` of the transforms that two keyframes of node runs
    // name: rotations by spherical interpolation, packed again toward zero;
    // translations linearly. The Matrix form writes a matrix (rotation and
    // translation flags set by the interpolation).
    void InterpolateTransform(const Keyframe& k1, const Keyframe& k2, f32 fraction, Transform* out) const;
    void InterpolateMatrix(const Keyframe& k1, const Keyframe& k2, f32 fraction, TMat3F* out) const;

    // value * 32767 converted toward zero and narrowed to 16 bits (a product
    // outside the i32 range, or NaN, gives 0): how a rotation component is packed.
    static i16 PackTowardZero(f32 value);

    // The index of a record of this shape from a pointer to it.
    i32 NodeIndex(const Node* node) const { return static_cast<i32>(node - nodes.Data()); }
    i32 SequenceIndex(const Sequence* sequence) const { return static_cast<i32>(sequence - sequences.Data()); }
    i32 ObjectIndex(const Object* object) const { return static_cast<i32>(object - objects.Data()); }

    f32 radius = 0;           // of the bounding sphere
    Point3F centre{};         // of the bounding sphere
    Box3F bounds{};           // axis-aligned, min and max
    Vector<Node> nodes{5};    // parents before children
    Vector<Sequence> sequences{5};
    Vector<Transition> transitions{5};
    Vector<SubSequence> subSequences{5};
    Vector<Keyframe> keyframes{5};
    Vector<Transform> transforms{5};
    Vector<Name> names{5};
    Vector<Object> objects{5};
    Vector<Mesh*> meshes{5};  // owned; never null after a successful read
    MaterialList* materialList = nullptr;  // owned; null when the shape has none
    Vector<Detail> details{5};  // largest first
    Vector<SequenceMark> sequenceMarks{5};
    i32 materialSlotCount = 0;  // remap table size of an instance, 0..kMaxMaterialSlots
    i32 alwaysNode = -1;        // node drawn at every level, or -1

private:
    const SubSequence* FindSubSequence(i32 count, i32 first, i32 sequence) const;
    void Clear();
};

// ".qvx": one persistent object, which must be a VX::Shape; the standard
// purge delay.
class ResourceTypeVXShape : public ResourceType {
public:
    using ResourceType::ResourceType;
    // The shape loaded from the stream, or null when it is not one.
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

// The registration made before the program's main function; a program that
// loads shapes names it so that its module is linked.
extern ResourceTypeVXShape resourceTypeQVX;

}  // namespace VX
