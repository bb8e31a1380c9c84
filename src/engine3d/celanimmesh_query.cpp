// The cel-animated mesh's collision and geometry queries: box tests of a
// frame, segment, swept-sphere, sphere and plane tests of its faces and
// points, geometry extraction and frame appending.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine3d/celanimmesh.h"
#include "engine3d/normaltable.h"
#include "engine3d/shapeinstance.h"

namespace VX {

namespace {

Point3F Sub(const Point3F& a, const Point3F& b) { return Point3F{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Add(const Point3F& a, const Point3F& b) { return Point3F{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3F Scale(const Point3F& a, f32 k) { return Point3F{a.x * k, a.y * k, a.z * k}; }
f32 Dot(const Point3F& a, const Point3F& b) { return Dot3D(&a, &b); }
Point3F Cross(const Point3F& a, const Point3F& b) {
    Point3F out;
    Cross3D(&a, &b, &out);
    return out;
}

// The face normal, the same for every query: (p0 - p1) x (p2 - p1). It points
// at a viewer that sees the corners with a non-negative screen winding.
Point3F FaceNormal(const Point3F p[3]) { return Cross(Sub(p[0], p[1]), Sub(p[2], p[1])); }

// r x sqrt(x) for x in 0..1, by the quadratic the sweep's edge test uses.
f32 ApproxRootTimes(f32 x, f32 r) { return (x - 2.2772102f) * (x + 0.07978539f) * r * -0.699f; }

// The point of segment a-b nearest to q, clamped to the segment.
Point3F NearestOnSegment(const Point3F& a, const Point3F& b, const Point3F& q) {
    const Point3F u = Sub(b, a);
    const f32 len2 = Dot(u, u);
    if (len2 <= 0.0f) return a;
    f32 t = Dot(Sub(q, a), u) / len2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Add(a, Scale(u, t));
}

// A sweep contact found so far.
struct Sweep {
    f32 fraction;
    Point3F point;
    bool found = false;
};

// The sphere centre s + t d first at distance r from the point p, for t in
// [entry, best]; a sphere that already touches p at entry touches it there.
// False when it never comes that near.
bool SweepCorner(const Point3F& s, const Point3F& d, f32 r, const Point3F& p, f32 entry, f32 best, f32* t) {
    const Point3F m = Sub(s, p);
    const f32 a = Dot(d, d);
    const f32 b = Dot(m, d);
    const f32 c = Dot(m, m) - r * r;
    if (a <= 0.0f || b >= 0.0f) return false;  // not moving towards it
    const f32 disc = b * b - a * c;
    if (disc < 0.0f) return false;
    f32 hit = c <= 0.0f ? 0.0f : (-b - std::sqrt(disc)) / a;
    if (hit < entry) {
        const Point3F at = Add(m, Scale(d, entry));
        if (Dot(at, at) > r * r) return false;
        hit = entry;
    }
    if (hit > best) return false;
    *t = hit;
    return true;
}

// The sphere swept against the edge a-b of a face, whose plane the centre's
// start and end lie startDist and endDist in front of. Only the part of the
// sweep in front of the plane counts. On a hit, *t and the touched point of
// the edge.
bool SweepEdge(const Point3F& s, const Point3F& d, f32 r, const Point3F& a, const Point3F& b, f32 startDist,
               f32 endDist, f32 best, f32* t, Point3F* point) {
    if (startDist < 0.0f && endDist < 0.0f) return false;
    const f32 entry = startDist < 0.0f ? -startDist / (endDist - startDist) : 0.0f;
    const Point3F u = Sub(b, a);
    const f32 len2 = Dot(u, u);
    // A zero-length edge is one corner, which the corner sweep covers.
    if (len2 == 0.0f) return false;
    // The start offset and the motion across the edge's line.
    const Point3F m = Sub(s, a);
    const Point3F mp = Sub(m, Scale(u, Dot(m, u) / len2));
    const Point3F dp = Sub(d, Scale(u, Dot(d, u) / len2));
    const f32 qa = Dot(dp, dp);
    const f32 qb = Dot(mp, dp);
    if (qa <= 0.0f || qb >= 0.0f) return false;  // not closing on the line
    const f32 r2 = r * r;
    f32 hit = 0.0f;
    if (Dot(mp, mp) > r2) {
        // Closest approach at tc, distance^2 dist2; the sphere touches the
        // line r sqrt(1 - dist2 / r^2) before it, over the speed across.
        const f32 tc = -qb / qa;
        const Point3F closest = Add(mp, Scale(dp, tc));
        const f32 dist2 = Dot(closest, closest);
        if (r2 <= dist2) return false;
        hit = tc - ApproxRootTimes(1.0f - dist2 / r2, r) / std::sqrt(qa);
        if (hit < 0.0f) hit = 0.0f;
    }
    if (hit < entry) {
        const Point3F at = Add(mp, Scale(dp, entry));
        if (Dot(at, at) > r2) return false;
        hit = entry;
    }
    if (hit > best) return false;
    const Point3F centre = Add(s, Scale(d, hit));
    const f32 k = Dot(Sub(centre, a), u) / len2;
    if (k < 0.0f || k > 1.0f) return false;
    *t = hit;
    *point = Add(a, Scale(u, k));
    return true;
}

}  // namespace

bool CelAnimMesh::SegmentHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32* t) const {
    Box3F box;
    if (!GetBox(frame, &box)) return false;
    f32 unused = 0.0f;
    return SegmentIntersectsBox(&start, &end, &box.min, &box.max, t != nullptr ? t : &unused);
}

bool CelAnimMesh::SegmentHitsFaces(i32 frame, const Point3F& start, const Point3F& end, Hit* hit,
                                   f32 minFraction) const {
    if (!ValidFrame(frame) || hit == nullptr) return false;
    const Point3F d = Sub(end, start);
    f32 best = hit->fraction;
    i32 bestFace = -1;
    Point3F bestNormal{0, 0, 0};
    for (i32 i = 0; i < faces.Count(); ++i) {
        Point3F p[3];
        for (int k = 0; k < 3; ++k) p[k] = Decode(frame, faces[i].corners[k].vertex);
        Point3F n = FaceNormal(p);
        const f32 nd = Dot(n, d);
        if (!(nd < 0.0f)) continue;
        const f32 t = (Dot(n, p[0]) - Dot(n, start)) / nd;
        if (!(0.9f * minFraction < t && t <= best)) continue;
        const Point3F at = Add(start, Scale(d, t));
        if (!PointInTriangle(&at, &n, &p[0], &p[1], &p[2])) continue;
        best = t;
        bestFace = i;
        bestNormal = n;
    }
    if (bestFace < 0) return false;
    hit->fraction = best;
    hit->normal = bestNormal;
    hit->material = faces[bestFace].material;
    hit->face = bestFace;
    return true;
}

i32 CelAnimMesh::PlaneAgainstBox(i32 frame, const Point3F& normal, f32 offset) const {
    Box3F box;
    if (!GetBox(frame, &box)) return 0;
    const Point3F centre = Scale(Add(box.min, box.max), 0.5f);
    const Point3F half = Scale(Sub(box.max, box.min), 0.5f);
    const f32 dist = Dot(normal, centre) - offset;
    const f32 reach = std::fabs(normal.x * half.x) + std::fabs(normal.y * half.y) + std::fabs(normal.z * half.z);
    if (dist > reach) return 1;
    if (dist < -reach) return -1;
    return 0;
}

bool CelAnimMesh::PlaneAgainstPoints(i32 frame, const Point3F& normal, f32 offset, Contact* out) const {
    if (!ValidFrame(frame) || vertsPerFrame < 3) return false;
    f32 deepest = 0.0f;
    u32 found = 0;
    for (u32 i = 2; i < vertsPerFrame; ++i) {
        const f32 d = Dot(normal, Decode(frame, i)) - offset;
        if (d < deepest) {
            deepest = d;
            found = i;
        }
    }
    if (found == 0) return false;
    if (out != nullptr) {
        out->point = Decode(frame, found);
        out->normal = kNormalTable[vertices[static_cast<i32>(frames[frame].firstVertex + found)].normal];
        out->distance = -deepest;
        out->word = 0;
    }
    return true;
}

bool CelAnimMesh::SweptSphereHitsBox(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                                     f32* t) const {
    Box3F box;
    if (!GetBox(frame, &box)) return false;
    f32 unused = 0.0f;
    return SweptSphereIntersectsBox(&start, &end, radius, &box.min, &box.max, t != nullptr ? t : &unused);
}

bool CelAnimMesh::SweptSphereHitsFaces(i32 frame, const Point3F& start, const Point3F& end, f32 radius,
                                       Hit* hit) const {
    if (!ValidFrame(frame) || hit == nullptr) return false;
    // The frame's points are decoded once for all faces.
    static Vector<Point3F> scratch{16};
    if (!scratch.SetSize(static_cast<i32>(vertsPerFrame))) return false;
    for (u32 i = 0; i < vertsPerFrame; ++i) scratch[static_cast<i32>(i)] = Decode(frame, i);

    const Point3F d = Sub(end, start);
    Sweep best{hit->fraction, Point3F{0, 0, 0}};
    i32 bestFace = -1;
    Point3F bestNormal{0, 0, 0};
    static constexpr int kEdgeEnds[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (i32 i = 0; i < faces.Count(); ++i) {
        Point3F p[3];
        for (int k = 0; k < 3; ++k) p[k] = scratch[static_cast<i32>(faces[i].corners[k].vertex)];
        Point3F n = FaceNormal(p);
        const f32 len = std::sqrt(Dot(n, n));
        if (!(len > 0.0f)) continue;
        n = Scale(n, 1.0f / len);
        const f32 startDist = Dot(n, start) - Dot(n, p[0]);
        const f32 endDist = Dot(n, end) - Dot(n, p[0]);
        // Only the part of the sweep in front of the face counts.
        if (startDist < 0.0f && endDist < 0.0f) continue;
        const f32 entry = startDist < 0.0f ? -startDist / (endDist - startDist) : 0.0f;

        bool improved = false;
        // The face itself: the sphere, moving towards the plane from its
        // front, touches it inside the triangle.
        if (startDist >= 0.0f && endDist < startDist) {
            const bool touching = startDist <= radius;
            const f32 tPlane = touching ? 0.0f : (startDist - radius) / (startDist - endDist);
            const Point3F touch = Sub(Add(start, Scale(d, tPlane)), Scale(n, touching ? startDist : radius));
            if (tPlane <= best.fraction && PointInTriangle(&touch, &n, &p[0], &p[1], &p[2])) {
                best = Sweep{tPlane, touch, true};
                improved = true;
            }
        }
        const u8 flags = edgeFlags[i];
        for (int k = 0; k < 3; ++k) {
            if ((flags & (kSharedCorner0 << k)) != 0) continue;
            f32 t = 0.0f;
            if (SweepCorner(start, d, radius, p[k], entry, best.fraction, &t) && (!improved || t < best.fraction)) {
                best = Sweep{t, p[k], true};
                improved = true;
            }
        }
        for (int k = 0; k < 3; ++k) {
            if ((flags & (kSharedEdge01 << k)) != 0) continue;
            f32 t = 0.0f;
            Point3F touch;
            if (SweepEdge(start, d, radius, p[kEdgeEnds[k][0]], p[kEdgeEnds[k][1]], startDist, endDist,
                          best.fraction, &t, &touch) &&
                (!improved || t < best.fraction)) {
                best = Sweep{t, touch, true};
                improved = true;
            }
        }
        if (improved) {
            bestFace = i;
            bestNormal = n;
        }
    }
    if (bestFace < 0) return false;
    hit->fraction = best.fraction;
    hit->point = best.point;
    hit->normal = bestNormal;
    hit->material = faces[bestFace].material;
    hit->face = bestFace;
    return true;
}

bool CelAnimMesh::SphereHitsBox(i32 frame, const Point3F& centre, f32 radius) const {
    Box3F box;
    if (!GetBox(frame, &box)) return false;
    f32 distance2 = 0.0f;
    return SphereIntersectsBox(&centre, &box.min, radius * radius, &box.max, &distance2);
}

bool CelAnimMesh::SphereContacts(i32 frame, const Point3F& centre, f32 radius, ContactList* contacts) const {
    if (!ValidFrame(frame) || contacts == nullptr) return false;
    bool any = false;
    for (i32 i = 0; i < faces.Count(); ++i) {
        Point3F p[3];
        for (int k = 0; k < 3; ++k) p[k] = Decode(frame, faces[i].corners[k].vertex);
        Point3F n = FaceNormal(p);
        const f32 len = std::sqrt(Dot(n, n));
        if (!(len > 0.0f)) continue;
        n = Scale(n, 1.0f / len);
        const f32 d = Dot(n, centre) - Dot(n, p[0]);
        if (d < 0.0f || d >= radius) continue;
        const Point3F q = Sub(centre, Scale(n, d));
        Point3F point = q;
        bool touching = PointInTriangle(&q, &n, &p[0], &p[1], &p[2]);
        const f32 reach2 = radius * radius - d * d;
        for (int k = 0; k < 3 && !touching; ++k) {
            const Point3F onEdge = NearestOnSegment(p[k], p[(k + 1) % 3], q);
            const Point3F gap = Sub(onEdge, q);
            if (Dot(gap, gap) < reach2) {
                point = onEdge;
                touching = true;
            }
        }
        if (!touching) continue;
        Contact contact{};
        contact.point = point;
        contact.normal = n;
        contact.distance = d;
        contact.material = faces[i].material;
        contact.face = i;
        if (contacts->Append(contact)) any = true;
    }
    return any;
}

bool CelAnimMesh::FrameBoxAgainstList(i32 frame, const TMat3F& placement, const Vector<PlacedObject>& list,
                                      Vector<ObjectOverlap>* out) const {
    Box3F box;
    if (!GetBox(frame, &box)) return false;
    bool any = false;
    for (const PlacedObject& record : list) {
        if (record.object == nullptr) continue;
        // This box goes into the listed object's space: out of this mesh's
        // placement, then back through the inverse of the record's.
        TMat3F toOther;
        if (!InvertPlacement(record.placement, &toOther)) continue;
        TMat3F transform;
        MultiplyMatrix(&placement, &toOther, &transform);
        if (!record.object->PlacedBoxOverlaps(box, transform)) continue;
        any = true;
        if (out == nullptr) continue;
        const i32 n = out->Count();
        if (out->SetSize(n + 1)) (*out)[n] = ObjectOverlap{record.object, &record};
    }
    return any;
}

bool CelAnimMesh::PlacedBoxOverlaps(i32 frame, const Box3F& placed, const TMat3F& transform) const {
    Box3F box;
    if (!GetBox(frame, &box)) return false;
    const Point3F centre = Scale(Add(box.min, box.max), 0.5f);
    const Point3F half = Scale(Sub(box.max, box.min), 0.5f);
    return BoxOverlapsTransformedBox(&centre, &half, &transform, &placed);
}

void CelAnimMesh::ExtractGeometry(i32 frame, i32 materialFrame, const TMat3F* transform, Geometry* out) const {
    if (!ValidFrame(frame) || out == nullptr) return;
    const i32 base = out->points.Count();
    if (!out->points.SetSize(base + static_cast<i32>(vertsPerFrame))) return;
    for (u32 i = 0; i < vertsPerFrame; ++i) {
        Point3F p = Decode(frame, i);
        if (transform != nullptr) TransformPoint(&p, transform, &p);
        out->points[base + static_cast<i32>(i)] = p;
    }
    const u32 texFirst = materialFrame > 0 ? static_cast<u32>(materialFrame) * texVertsPerFrame : 0u;
    const i32 faceBase = out->faces.Count();
    if (!out->faces.SetSize(faceBase + faces.Count())) return;
    for (i32 i = 0; i < faces.Count(); ++i) {
        Face f = faces[i];
        for (MeshCorner& c : f.corners) {
            c.vertex += static_cast<u32>(base);
            c.texture += texFirst;
        }
        out->faces[faceBase + i] = f;
    }
}

i32 CelAnimMesh::AppendFrame(const CelAnimMesh& other, i32 otherFrame) {
    if (!other.ValidFrame(otherFrame) || &other == this) return -1;
    // The faces index every frame with this mesh's vertsPerFrame.
    if ((frames.Count() > 0 || faces.Count() > 0) && other.vertsPerFrame != vertsPerFrame) return -1;
    const Frame& source = other.frames[otherFrame];
    const i32 first = vertices.Count();
    const i32 n = static_cast<i32>(other.vertsPerFrame);
    if (static_cast<i64>(first) + n > INT32_MAX || !vertices.SetSize(first + n)) return -1;
    std::memcpy(static_cast<void*>(&vertices[first]), &other.vertices[static_cast<i32>(source.firstVertex)],
                static_cast<std::size_t>(n) * sizeof(PackedVertex));
    const i32 index = frames.Count();
    if (!frames.SetSize(index + 1)) return -1;
    frames[index] = Frame{static_cast<u32>(first), source.scale, source.origin};
    vertsPerFrame = other.vertsPerFrame;
    return index;
}

}  // namespace VX
