// The engine's stored 3D model ("VX::Shape", ".qvx" files): nodes, animation
// sequences sampled as keyframes, mesh placements, detail levels and names,
// with the meshes and the material list it owns; and the keyframe searches
// that the shape instances animate with.
#pragma once

#include "core/mathlib.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "core/vector.h"
#include "engine3d/quatkeys.h"
#include "platform/basetypes.h"

namespace VX {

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
    // not derive from this one is refused. The shape itself needs only the
    // destructor and the box of a frame; the drawing and query slots belong
    // to the concrete mesh.
    class Mesh : public Persistent::VersionedBase {
    public:
        ~Mesh() override;
        // The corners of the bounding box of `frame` (0-based, in range), in
        // the mesh's own space.
        virtual void GetBox(i32 frame, Box3F* out) = 0;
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
    // Owned; null when the shape has none. An object whose registered class
    // is "VX::MaterialList" (kMaterialListClass).
    Persistent::Base* materialList = nullptr;
    Vector<Detail> details{5};  // largest first
    Vector<SequenceMark> sequenceMarks{5};
    i32 materialSlotCount = 0;  // remap table size of an instance, 0..kMaxMaterialSlots
    i32 alwaysNode = -1;        // node drawn at every level, or -1

    // The registered class name the material list must have.
    static constexpr const char* kMaterialListClass = "VX::MaterialList";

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
