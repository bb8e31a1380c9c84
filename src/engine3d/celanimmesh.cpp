// The cel-animated mesh's stored form, its edge flags and its drawing; the
// queries are in celanimmesh_query.cpp.
#include "engine3d/celanimmesh.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/readgrow.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/rendercontext.h"

namespace VX {

// Loads, stores and draws a mesh whose animation frames are blocks of byte-packed vertices, each
// frame with its own scale and origin. Read brings the older layouts into the current one, checks
// the indexes and derives the edge flags, and the drawing relies on those checks. Render culls a
// frame by its box, projects its block into the shared vertex batch, then sorts out each face by
// clip codes and winding before passing it to its material's fill function. While
// gCollectMeshBoxes is set, Render records world-space box corners instead of drawing.
u8 gCollectMeshBoxes = 0;
Vector<MeshBoxRecord> gMeshBoxRecords{16};
i32 gDrawnObjectName = 0;

namespace {

Persistent::TaggedClass<CelAnimMesh> meshClass("VX::CelAnimMesh", Persistent::TAG_PERS);

constexpr i32 kReadFailed = Persistent::PERSIST_READ_FAILED;
constexpr i32 kWriteFailed = Persistent::PERSIST_WRITE_FAILED;

// Reads count records of `size` bytes into v. The bytes arrive before the
// array is sized, so a count the stream cannot back allocates nothing large.
template <typename T>
bool ReadRecords(StreamIO* s, u32 count, Vector<T>* v) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The product is formed in 64 bits so that a large count cannot wrap: 0x20000001 records of 8
    // bytes would come out as 8 in 32 bits. The limit also keeps count within the i32 that SetSize
    // takes.
    const u64 bytes = static_cast<u64>(count) * sizeof(T);
    if (bytes > INT32_MAX) return false;
    std::vector<u8> raw;
    if (!ReadGrowing(s, static_cast<u32>(bytes), &raw)) return false;
    if (!v->SetSize(static_cast<i32>(count))) return false;
    if (count > 0) std::memcpy(static_cast<void*>(v->Data()), raw.data(), raw.size());
    return true;
}

template <typename T>
bool WriteRecords(StreamIO* s, const Vector<T>& v) {
    const u64 bytes = static_cast<u64>(v.Count()) * sizeof(T);
    return bytes == 0 || s->Write(static_cast<u32>(bytes), v.Data());
}

bool ReadPoint(StreamIO* s, Point3F* p) { return s->ReadValue(&p->x) && s->ReadValue(&p->y) && s->ReadValue(&p->z); }

u64 PairKey(u32 a, u32 b) {
    const u32 lo = a < b ? a : b;
    const u32 hi = a < b ? b : a;
    return (static_cast<u64>(hi) << 32) | lo;
}

Point3F Mid(const Box3F& box) {
    return Point3F{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
}

// Screen winding of the three projected corners; negative is a back face.
f32 Winding(const BatchVertex& c0, const BatchVertex& c1, const BatchVertex& c2) {
    // The cross product of the edges from c1 to c2 and from c1 to c0. With screen y running down,
    // the clockwise corners (0, 0), (10, 0), (0, 10) give -10 x 0 - 10 x -10 = 100, a front face.
    // A face without area gives 0 and is not taken for a back face.
    const f32 ax = c2.screen.x - c1.screen.x, ay = c2.screen.y - c1.screen.y;
    const f32 bx = c0.screen.x - c1.screen.x, by = c0.screen.y - c1.screen.y;
    return ax * by - ay * bx;
}

}  // namespace

f32 PointDistance(const Point3F& a, const Point3F& b) {
    const Point3F d{a.x - b.x, a.y - b.y, a.z - b.z};
    return VectorLengthFast(&d);
}

Persistent::AbstractTaggedClass* CelAnimMesh::GetTaggedClass() { return &meshClass; }

void CelAnimMesh::Clear() {
    vertsPerFrame = 0;
    texVertsPerFrame = 0;
    vertices.SetSize(0);
    texVertices.SetSize(0);
    faces.SetSize(0);
    frames.SetSize(0);
    edgeFlags.SetSize(0);
    word76 = 0;
}

i32 CelAnimMesh::Read(StreamIO* s, u32 version, i32) {
    Clear();
    // A failed read leaves an empty mesh, which Render skips, and not a half-filled one.
    auto fail = [this]() {
        Clear();
        return kReadFailed;
    };
    if (version < 1 || version > kVersion) return fail();

    u32 vertexCount = 0, texVertexCount = 0, faceCount = 0, frameCount = 0;
    if (!s->ReadValue(&vertexCount) || !s->ReadValue(&vertsPerFrame) || !s->ReadValue(&texVertexCount) ||
        !s->ReadValue(&faceCount) || !s->ReadValue(&frameCount)) {
        return fail();
    }
    // Version 1 keeps all texture vertices in one texture frame.
    if (version >= 2) {
        if (!s->ReadValue(&texVertsPerFrame)) return fail();
    } else {
        texVertsPerFrame = texVertexCount;
    }
    Point3F sharedScale{1, 1, 1}, sharedOrigin{0, 0, 0};
    if (version < 3 && (!ReadPoint(s, &sharedScale) || !ReadPoint(s, &sharedOrigin))) return fail();
    if (!s->ReadValue(&word76)) return fail();

    if (!ReadRecords(s, vertexCount, &vertices) || !ReadRecords(s, texVertexCount, &texVertices) ||
        !ReadRecords(s, faceCount, &faces)) {
        return fail();
    }
    if (version >= 3) {
        if (!ReadRecords(s, frameCount, &frames)) return fail();
    } else {
        // Before version 3 a frame is stored as a bare vertex offset, and all frames share one
        // scale and origin, which are copied into each. A count of 0 still yields one frame,
        // starting at vertex 0.
        Vector<u32> offsets{16};
        if (!ReadRecords(s, frameCount, &offsets)) return fail();
        const i32 n = frameCount > 0 ? static_cast<i32>(frameCount) : 1;
        if (!frames.SetSize(n)) return fail();
        for (i32 i = 0; i < n; ++i) {
            frames[i] = Frame{frameCount > 0 ? offsets[i] : 0u, sharedScale, sharedOrigin};
        }
    }

    // Every index the drawing and the queries follow stays inside what it indexes.
    if (frames.Count() > 0 && vertsPerFrame < 2) return fail();
    for (const Frame& f : frames) {
        // Summed in 64 bits, since an offset of 0xFFFFFFFF plus 2 would wrap to 1 and pass.
        if (static_cast<u64>(f.firstVertex) + vertsPerFrame > static_cast<u64>(vertices.Count())) return fail();
    }
    for (const Face& face : faces) {
        for (const MeshCorner& c : face.corners) {
            if (c.vertex >= vertsPerFrame) return fail();
            // Without texture frames no face is given texture coordinates.
            if (texVertsPerFrame > 0 && c.texture >= texVertsPerFrame) return fail();
        }
    }
    ComputeEdgeFlags();
    // ComputeEdgeFlags returns nothing when it cannot size its array, so a differing count is how
    // that failure shows.
    if (edgeFlags.Count() != faces.Count()) return fail();
    return Persistent::PERSIST_OK;
}

i32 CelAnimMesh::Write(StreamIO* s, u32, i32) {
    // The order must match what Read expects from version 3 on, with texVertsPerFrame after the
    // frame count. Edge flags are not stored, as Read computes them anew.
    const u32 counts[7] = {static_cast<u32>(vertices.Count()), vertsPerFrame,
                           static_cast<u32>(texVertices.Count()), static_cast<u32>(faces.Count()),
                           static_cast<u32>(frames.Count()), texVertsPerFrame, word76};
    for (u32 c : counts) {
        if (!s->WriteValue(c)) return kWriteFailed;
    }
    if (!WriteRecords(s, vertices) || !WriteRecords(s, texVertices) || !WriteRecords(s, faces) ||
        !WriteRecords(s, frames)) {
        return kWriteFailed;
    }
    return Persistent::PERSIST_OK;
}

// Marks the corners and edges of a face that an earlier face already has, whichever way round the
// edge runs. For the faces (0, 1, 2) and (2, 1, 3) the first gets no flags; the second gets those
// of corners 0 and 1 and of the edge between them.
void CelAnimMesh::ComputeEdgeFlags() {
    if (!edgeFlags.SetSize(faces.Count())) return;
    // The vertices and vertex pairs of the faces before the current one.
    std::unordered_set<u32> seenVertices;
    std::unordered_set<u64> seenPairs;
    static constexpr int kEdgeEnds[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (i32 i = 0; i < faces.Count(); ++i) {
        const MeshCorner* c = faces[i].corners;
        u8 flags = 0;
        for (int k = 0; k < 3; ++k) {
            if (seenVertices.count(c[k].vertex) != 0) flags |= static_cast<u8>(kSharedCorner0 << k);
        }
        for (int k = 0; k < 3; ++k) {
            const u32 a = c[kEdgeEnds[k][0]].vertex, b = c[kEdgeEnds[k][1]].vertex;
            // A degenerate edge is in an earlier face whenever its one vertex is.
            const bool shared = a == b ? seenVertices.count(a) != 0 : seenPairs.count(PairKey(a, b)) != 0;
            if (shared) flags |= static_cast<u8>(kSharedEdge01 << k);
        }
        edgeFlags[i] = flags;
        // Recorded only after the tests above, or every face would find its own corners and edges
        // shared.
        for (int k = 0; k < 3; ++k) {
            seenVertices.insert(c[k].vertex);
            seenPairs.insert(PairKey(c[kEdgeEnds[k][0]].vertex, c[kEdgeEnds[k][1]].vertex));
        }
    }
}

Point3F CelAnimMesh::Decode(i32 frame, u32 index) const {
    const Frame& f = frames[frame];
    // The index counts from the start of the frame's block and is not checked here. A stored 100
    // with scale 0.5 and origin -10 decodes to 40.
    const PackedVertex& v = vertices[static_cast<i32>(f.firstVertex + index)];
    return Point3F{v.x * f.scale.x + f.origin.x, v.y * f.scale.y + f.origin.y, v.z * f.scale.z + f.origin.z};
}

bool CelAnimMesh::GetBox(i32 frame, Box3F* out) const {
    if (!ValidFrame(frame)) return false;
    out->min = Decode(frame, 0);
    out->max = Decode(frame, 1);
    return true;
}

void CelAnimMesh::Render(RenderContext* context, const DrawOptions* options, const MeshMaterialView& materials,
                         i32 frame, i32 materialFrame, const i32* remap, i32 remapCount) {
    if (faces.Count() == 0 || !ValidFrame(frame) || context == nullptr || context->camera == nullptr ||
        context->batch == nullptr) {
        return;
    }
    Camera* camera = context->camera;
    VertexBatch* batch = context->batch;
    Box3F box;
    GetBox(frame, &box);

    if (gCollectMeshBoxes != 0) {
        MeshBoxRecord record{};
        const TMat3F& toWorld = camera->worldStack.Top();
        TransformPoint(&box.min, &toWorld, &record.min);
        TransformPoint(&box.max, &toWorld, &record.max);
        record.name = gDrawnObjectName;
        const i32 n = gMeshBoxRecords.Count();
        if (gMeshBoxRecords.SetSize(n + 1)) gMeshBoxRecords[n] = record;
        return;
    }

    const u32 mask = camera->TestBox(box, -1.0f);
    // Pushed even when the box is outside; the pop at the end stands after the branch, so the
    // stack stays balanced either way.
    camera->PushPlaneMask(mask);
    if (mask != ClipCode::kWhollyOutside) {
        batch->NewFrame();
        if (context->lights != nullptr) {
            context->lights->PrepareLights(Mid(box), PointDistance(box.min, box.max) * 0.5f,
                                           camera->worldStack.Top());
        }
        const Frame& f = frames[frame];
        const u8* packed = reinterpret_cast<const u8*>(&vertices[static_cast<i32>(f.firstVertex)]);
        // Starts as wholly outside, so the faces are drawn only if AddPackedPoints reports
        // otherwise. The count test below makes sure the whole block went in, since the corners
        // index it from first.
        u32 codes = ClipCode::kWhollyOutside;
        const i32 first = batch->AddPackedPoints(static_cast<i32>(vertsPerFrame), packed, f.scale, f.origin, &codes);
        if (codes != ClipCode::kWhollyOutside && batch->Count() >= first + static_cast<i32>(vertsPerFrame)) {
            // A material frame whose block lies outside texVertices gives no coordinates.
            const u64 texFirst = static_cast<u64>(materialFrame) * texVertsPerFrame;
            const bool texValid = materialFrame >= 0 && texVertsPerFrame > 0 &&
                                  texFirst + texVertsPerFrame <= static_cast<u64>(texVertices.Count());
            batch->texCoords = texValid ? &texVertices[static_cast<i32>(texFirst)] : nullptr;
            const f32 scale[3] = {f.scale.x, f.scale.y, f.scale.z};
            const f32 origin[3] = {f.origin.x, f.origin.y, f.origin.z};
            SetMeshDrawContext(packed, static_cast<u32>(first), scale, origin, context->surface, batch, options);

            for (const Face& face : faces) {
                const BatchVertex* c[3];
                // any gathers the planes that some corner lies beyond, all those that every corner
                // does. Three corners beyond the left plane drop the face; one beyond the left and
                // one beyond the top keep it, with both bits in code. Only a face with no such
                // corner gets the winding test.
                u32 any = 0, all = ClipCode::kPlanes;
                for (int k = 0; k < 3; ++k) {
                    c[k] = &batch->Vertex(first + static_cast<i32>(face.corners[k].vertex));
                    any |= c[k]->code & ClipCode::kPlanes;
                    all &= c[k]->code & ClipCode::kPlanes;
                }
                u32 code;
                if (any == 0) {
                    code = Winding(*c[0], *c[1], *c[2]) < 0.0f ? ClipCode::kWhollyOutside : 0u;
                } else {
                    code = all != 0 ? ClipCode::kWhollyOutside : any;
                }
                if (code == ClipCode::kWhollyOutside || face.material == -1) continue;
                i32 index = face.material;
                if (remap != nullptr) {
                    if (index < 0 || index >= remapCount) continue;
                    index = remap[index];
                }
                MeshMaterial* material = materials.At(index);
                if (material == nullptr || material->fill == nullptr) continue;
                batch->clipMask = code;
                material->fill(material, &face);
            }
            // The batch outlives this call and is shared, so neither the last face's planes nor a
            // pointer into this mesh's texVertices may stay in it.
            batch->clipMask = 0;
            batch->texCoords = nullptr;
        }
    }
    camera->PopPlaneMask();
}

}  // namespace VX
