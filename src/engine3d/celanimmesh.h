// The cel-animated mesh: a triangle mesh whose vertices are stored once per
// animation frame in a packed 8-bit form, with its stored form (versions 1-3),
// its drawing through the vertex batch and the material face drawers, and the
// collision and geometry queries that object instances forward to it.
#pragma once

#include "core/mathlib.h"
#include "core/persist.h"
#include "core/vector.h"
#include "engine3d/shape.h"
#include "gfx/gfxtypes.h"
#include "gfx/matfill.h"

namespace VX {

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

class CelAnimMesh : public Shape::Mesh {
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

    // The slots of Shape::Mesh (their contracts are there).
    void Render(RenderContext* context, const DrawOptions* options, const MeshMaterialView& materials, i32 frame,
                i32 materialFrame, const i32* remap, i32 remapCount) override;
    bool SegmentHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32* t) const override;
    bool SegmentHitsFaces(i32 frame, const Point3F& start, const Point3F& end, Hit* hit,
                          f32 minFraction) const override;
    i32 PlaneAgainstBox(i32 frame, const Point3F& normal, f32 offset) const override;
    bool PlaneAgainstPoints(i32 frame, const Point3F& normal, f32 offset, Contact* out) const override;
    bool SweptSphereHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32 radius, f32* t) const override;
    bool SweptSphereHitsFaces(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                              Hit* hit) const override;
    bool SphereHitsBox(i32 frame, const Point3F& centre, f32 radius) const override;
    bool SphereContacts(i32 frame, const Point3F& centre, f32 radius, ContactList* contacts) const override;
    bool FrameBoxAgainstList(i32 frame, const TMat3F& placement, const Vector<PlacedObject>& list,
                             Vector<ObjectOverlap>* out) const override;
    bool PlacedBoxOverlaps(i32 frame, const Box3F& placed, const TMat3F& transform) const override;
    bool GetBox(i32 frame, Box3F* out) const override;
    void ExtractGeometry(i32 frame, i32 materialFrame, const TMat3F* transform, Geometry* out) const override;
    i32 AppendFrame(const CelAnimMesh& other, i32 otherFrame) override;
    CelAnimMesh* AsCelAnimMesh() override { return this; }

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
