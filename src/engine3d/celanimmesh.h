// The cel-animated mesh: a triangle mesh whose vertices are stored once per
// animation frame in a packed 8-bit form, with its stored form (versions 1-3),
// its drawing through the vertex batch and the material face drawers, and the
// collision and geometry queries that object instances forward to it.
#pragma once

#include "core/blockstream.h"
#include "core/mathlib.h"
#include "core/persist.h"
#include "core/vector.h"
#include "gfx/gfxtypes.h"
#include "gfx/matfill.h"

struct RenderContext;

namespace VX {

// The materials a drawing mesh picks from: element baseIndex + i of an array
// of count materials of any type derived from MeshMaterial (the material
// list's array). The array is not owned.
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

// One record of the box collection: a drawn frame's box carried to world space
// and the name index of the object being drawn.
struct MeshBoxRecord {
    Point3F min;
    Point3F max;
    i32 name;
};
static_assert(sizeof(MeshBoxRecord) == 28);

// While set (by the scene), meshes do not draw: each appends its frame's box
// to gMeshBoxRecords instead. The scene empties the list before setting it.
extern u8 gCollectMeshBoxes;
extern Vector<MeshBoxRecord> gMeshBoxRecords;
// The name index of the object being drawn, published by the object instance
// before it has its mesh draw.
extern i32 gDrawnObjectName;

// The distance between two points by the fast approximate length of a - b.
f32 PointDistance(const Point3F& a, const Point3F& b);

class CelAnimMesh : public Persistent::VersionedBase {
public:
    static constexpr u32 kVersion = 3;

    // x, y, z in 0..255 (decoded as component * scale + origin per axis) and
    // an index into the normal table.
    struct PackedVertex {
        u8 x, y, z, normal;
    };
    static_assert(sizeof(PackedVertex) == 4);

    // One cel: its first vertex in `vertices`, then the decoding of its packed
    // components. Its first two vertices are the corners (min, max) of its box.
    struct Frame {
        u32 firstVertex;
        Point3F scale;
        Point3F origin;
    };
    static_assert(sizeof(Frame) == 28);

    // A triangle: per corner a vertex index (relative to the frame's first
    // vertex) and a texture-vertex index (relative to the texture frame), then
    // the material index (-1 none).
    using Face = MeshFace;

    // The result of the face queries. fraction: on entry the largest fraction
    // accepted, on exit the nearest hit's. normal: the cross product of two
    // face edges, not normalised (the segment query) or unit (the sweep).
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
        u32 word;          // left to the caller (the plane query zeroes it)
        Point3F point;     // the contact point
        Point3F normal;    // unit
        f32 distance;      // of the centre from the face plane (plane query: the depth)
        i32 material;
        i32 face;
        u32 object;        // left for the object index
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
    // index points and whose texture indices index the mesh's texVertices.
    struct Geometry {
        Vector<Point3F> points{64};
        Vector<Face> faces{64};
    };

    // Edge flags of a face: set when an earlier face shares the corner or edge.
    enum : u8 {
        kSharedCorner0 = 0x01,
        kSharedCorner1 = 0x02,
        kSharedCorner2 = 0x04,
        kSharedEdge01 = 0x08,
        kSharedEdge12 = 0x10,
        kSharedEdge20 = 0x20,
    };

    CelAnimMesh() = default;
    ~CelAnimMesh() override = default;
    CelAnimMesh(const CelAnimMesh&) = delete;
    CelAnimMesh& operator=(const CelAnimMesh&) = delete;

    // Reads the body of version 1, 2 or 3 into the current form. 0, or 3 when
    // the body is short, the version unknown, a count larger than the data, or
    // an index outside what it indexes (the mesh is then empty).
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    // Writes the version-3 body; 0, or 4 when a write fails.
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override { return kVersion; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // Draws frame `frame` with the texture coordinates of `materialFrame`.
    // A face's material goes through remap (remapCount entries; null: none)
    // and then picks materials.At; a material index outside the remap table or
    // the materials draws nothing. options are the drawn instance's (may be null).
    // Nothing is drawn without a camera and a batch in the context.
    virtual void Render(RenderContext* context, const DrawOptions* options, const MeshMaterialView& materials,
                        i32 frame, i32 materialFrame, const i32* remap, i32 remapCount);

    // The queries. Points and boxes are in the mesh's space; a frame index
    // outside the frames finds nothing.
    // The segment against the frame's box; *t the entry fraction.
    virtual bool SegmentHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32* t) const;
    // The segment against the faces that face it, nearest first, with t above
    // 0.9 x minFraction and at most hit->fraction on entry.
    virtual bool SegmentHitsFaces(i32 frame, const Point3F& start, const Point3F& end, Hit* hit,
                                  f32 minFraction) const;
    // The frame's box against the plane dot(normal, p) = offset: 1 wholly
    // above, -1 wholly below, 0 crossing.
    virtual i32 PlaneAgainstBox(i32 frame, const Point3F& normal, f32 offset) const;
    // The point (after the box corners) deepest below the plane; false when
    // none lies below or the frame has no points.
    virtual bool PlaneAgainstPoints(i32 frame, const Point3F& normal, f32 offset, Contact* out) const;
    // The sphere swept from start to end against the frame's box.
    virtual bool SweptSphereHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                                    f32* t) const;
    // The sphere swept against the faces, their corners and edges (each shared
    // corner and edge once); the nearest contact fills hit.
    virtual bool SweptSphereHitsFaces(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                                      Hit* hit) const;
    virtual bool SphereHitsBox(i32 frame, const Point3F& centre, f32 radius) const;
    // Appends a contact for every face the sphere touches from its front;
    // true when any was appended.
    virtual bool SphereContacts(i32 frame, const Point3F& centre, f32 radius, ContactList* contacts) const;
    // The placed box (carried by transform) against the frame's box.
    virtual bool PlacedBoxOverlaps(i32 frame, const Box3F& placed, const TMat3F& transform) const;
    // The frame's decoded corners; false (out untouched) for a bad frame.
    virtual bool GetBox(i32 frame, Box3F* out) const;
    // Appends the frame's points (placed by transform when given) and every
    // face, vertex indices moved by the points already in out, texture
    // indices into texVertices for materialFrame.
    virtual void ExtractGeometry(i32 frame, i32 materialFrame, const TMat3F* transform, Geometry* out) const;
    // Appends other's frame (its scale and origin, its packed vertices) as a
    // new frame; its index, or -1 when the frame is bad, the two meshes have
    // different vertsPerFrame, or memory ran out.
    virtual i32 AppendFrame(const CelAnimMesh& other, i32 otherFrame);
    virtual CelAnimMesh* AsCelAnimMesh() { return this; }

    // Vertex index of frame `frame`, decoded (both in range).
    Point3F Decode(i32 frame, u32 index) const;
    // Recomputes edgeFlags from the faces.
    void ComputeEdgeFlags();
    i32 FrameCount() const { return frames.Count(); }
    i32 FaceCount() const { return faces.Count(); }

    // Fields, in order.
    u32 vertsPerFrame = 0;     // the two box corners included
    u32 texVertsPerFrame = 0;
    Vector<PackedVertex> vertices{16};
    Vector<TextureCoord> texVertices{16};
    Vector<Face> faces{16};
    Vector<Frame> frames{16};
    u32 word76 = 0;            // stored and written back unchanged
    Vector<u8> edgeFlags{16};  // one per face

private:
    bool ValidFrame(i32 frame) const { return frame >= 0 && frame < frames.Count(); }
    void Clear();
};

}  // namespace VX
