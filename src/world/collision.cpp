// Object collision: movers against the wet scenery, shape against shape, the
// corner path test, and an object's collision parts, node mask and water side.
#include "world/collision.h"

#include <cmath>
#include <vector>

#include "base/hooktable.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/drawstate.h"
#include "engine3d/shapeinstance.h"
#include "world/lakeview.h"

namespace world {

// Tests objects against each other triangle by triangle and stops a mover at the last position
// found free. CheckObjectCollision walks WetSceneryList, discards objects by flags, spheres and a
// swept sphere, then tries TestPathCollision on the mover's box corners and TestPartCollision on
// the shapes. Both read world-space triangles that PrepareNodes keeps in two caches, and skip
// nodes marked in an object's collisionMask. The caches, the mask save list and the boat's
// temporary place in the scenery list are shared state, so calls must run one at a time.
CollisionHooks gCollisionHooks;
// Both entries are called for a lure without a null check, so they have to be filled before the
// first lure is tested.
KV_HOOK_TABLE(CollisionHooks, gCollisionHooks, PlayerBoat, SetLureTouchedSolid);
// Two words for each object the boat's walk visits, in list order: object i uses slots 2i and 2i +
// 1, so the third object uses 4 and 5.
Vector<u32> gMaskSaveList{5};

namespace {

// Compared with squared differences, so it stands for a difference of 0.000001 on one axis.
constexpr f32 kSameSquared = 1e-12f;
constexpr f32 kTolerance = 0.01f;      // metres: a bisection stops below this span
constexpr f32 kLureTolerance = 0.005f; // the lure is small: finer steps
// Bounds the work for long moves. Ten halvings divide the span by 1024, so a 20 m move ends with a
// span of about 0.02 m, still above the tolerance.
constexpr i32 kMaxHalvings = 10;
constexpr i32 kMaskNodes = 64;         // two 32-bit mask words

Point3F Sub(const Point3F& a, const Point3F& b) { return Point3F{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Add(const Point3F& a, const Point3F& b) { return Point3F{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3F Scale(const Point3F& a, f32 k) { return Point3F{a.x * k, a.y * k, a.z * k}; }
f32 Length(const Point3F& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Compares axis by axis, not by distance. A NaN on an axis makes the points differ.
bool SamePoint(const Point3F& a, const Point3F& b) {
    const Point3F d = Sub(a, b);
    return d.x * d.x < kSameSquared && d.y * d.y < kSameSquared && d.z * d.z < kSameSquared;
}

bool SameMatrix(const TMat3F& a, const TMat3F& b) {
    for (int i = 0; i < 9; ++i) {
        const f32 d = a.m[i] - b.m[i];
        // Written as a negated less-than so that a NaN counts as a difference, which makes
        // PrepareNodes rebuild instead of reusing the cache.
        if (!(d * d < kSameSquared)) return false;
    }
    return SamePoint(a.p, b.p);
}

// Touching counts as overlap: spans 0 to 1 and 1 to 2 pass. Flat boxes, such as that of a triangle
// lying in an axis plane, depend on this.
bool BoxesOverlap(const Box3F& a, const Box3F& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// The points may come in any order; a move from x = 5 to x = 2 still gives min 2 and max 5.
Box3F BoxOf(const Point3F& a, const Point3F& b) {
    return Box3F{{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)},
                 {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}};
}

// A world-space triangle with its plane and box worked out once, when the cache is built, so the
// pair tests need not derive them again.
struct Triangle {
    Point3F corner[3];
    VX::PlaneF plane;
    Box3F box;
};

// One visible node of a shape with its objects' world box and triangles.
struct NodeEntry {
    // The index in the shape's node list, the same number IsNodeMasked takes.
    i32 node;
    // Points into the shape's name table and is not owned; null when the node's name index is out
    // of range.
    const VX::Shape::Name* part;
    Box3F box;
    std::vector<Triangle> triangles;
};

// The world-space nodes of one object (one cache for each side of a test),
// rebuilt when the object, its placement, its instance or its detail level
// changes.
struct NodeCache {
    // The fields down to world are the cache's key. The two pointers are kept for comparison and
    // own nothing.
    const VX::ShapeInstance* instance = nullptr;
    const VX::Shape* shape = nullptr;
    i32 detail = -1;
    TMat3F world{};
    std::vector<NodeEntry> nodes;
};
// Two slots let both objects of a pair stay prepared at once. Preparing another object on the same
// side overwrites the nodes that an earlier reference shows.
NodeCache gNodeCaches[2];

// Has what every collision test needs: a shape with its instance, a current
// detail level and nodes.
bool Collidable(const Object* o) {
    // The order matters: each check protects the dereference in the next one.
    return o->instance != nullptr && o->instance->shape != nullptr && o->instance->detail != -1 &&
           !o->instance->nodes.empty();
}

// Handles one node without its children. CollectTree goes on to the children even when this node
// is skipped, so a hidden parent does not hide its subtree.
void AddNode(VX::ShapeInstance* instance, VX::ShapeInstance::NodeInstance* n, const TMat3F& world,
             NodeCache* cache) {
    if (n->visible == 0 || n->objects.empty()) return;
    const VX::Shape* shape = instance->shape;
    NodeEntry entry;
    entry.node = shape->NodeIndex(n->node);
    const i32 name = n->node->name;
    entry.part = name >= 0 && name < shape->names.Count() ? &shape->names[name] : nullptr;
    // Starts inside out, with min above max, so that the first union takes on the first object's
    // box.
    entry.box = Box3F{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}};
    bool any = false;
    for (auto& object : n->objects) {
        Box3F box{};
        // Objects that are hidden or have no box add neither box nor triangles.
        if (object->visible == 0 || !object->GetBox(&box)) continue;
        const TMat3F placement = object->Placement();
        TMat3F m{};
        // Joins the object's own placement with the shape's world matrix, so the box and the
        // vertices below come out directly in world space.
        MultiplyMatrix(&placement, &world, &m);
        const Box3F placed = VX::TransformBoxCorners(box, m);
        entry.box = VX::UnionBox(entry.box, placed);
        any = true;
        VX::Shape::Mesh::Geometry geometry;
        object->ExtractGeometry(&m, &geometry);
        for (const VX::Shape::Mesh::Face& f : geometry.faces) {
            Triangle t;
            // Corners are copied by value because the extracted geometry is local to this pass of
            // the loop.
            for (int k = 0; k < 3; ++k) t.corner[k] = geometry.points[static_cast<i32>(f.corners[k].vertex)];
            t.plane = VX::PlaneFromPoints(t.corner[0], t.corner[1], t.corner[2]);
            // A degenerate face has no plane to cross.
            if (t.plane.normal.x == 0.0f && t.plane.normal.y == 0.0f && t.plane.normal.z == 0.0f) continue;
            // The third corner enters as a box of zero size, which lets the two-point helper cover
            // three points.
            t.box = VX::UnionBox(BoxOf(t.corner[0], t.corner[1]), BoxOf(t.corner[2], t.corner[2]));
            entry.triangles.push_back(t);
        }
    }
    // A node without a usable object is dropped, so the inside-out starting box never reaches an
    // overlap test.
    if (any) cache->nodes.push_back(std::move(entry));
}

// A node, then its children's subtrees in order.
void CollectTree(VX::ShapeInstance* instance, VX::ShapeInstance::NodeInstance* n, const TMat3F& world,
                 NodeCache* cache) {
    // A missing root simply adds nothing, so callers need not check for it.
    if (n == nullptr) return;
    AddNode(instance, n, world, cache);
    for (VX::ShapeInstance::NodeInstance* c = n->firstChild; c != nullptr; c = c->nextSibling)
        CollectTree(instance, c, world, cache);
}

// The node cache of side 0 (the mover, or A) or 1 (the other object, or B)
// for the object where it stands now.
const NodeCache& PrepareNodes(i32 side, Object* o) {
    // The world matrix below is built from the object's transform, which must first be brought up
    // to date with its position and rotation.
    o->UpdateTransform();
    VX::ShapeInstance* instance = o->instance.get();
    TMat3F world{};
    MultiplyMatrix(&instance->transform, &o->transform, &world);
    NodeCache& cache = gNodeCaches[side];
    // Asked on its own line and not inside the condition below, so the query is made on each call
    // whatever the other comparisons give.
    const bool moved = gCollisionCaches[side].BeginQuery(o, o->position, o->rotation);
    // A reported move forces a rebuild. Without one, the instance, shape, detail level and matrix
    // must still all match, which catches a swapped shape or a changed detail level on an object
    // standing still.
    if (!moved && cache.instance == instance && cache.shape == instance->shape && cache.detail == instance->detail &&
        SameMatrix(cache.world, world)) {
        return cache;
    }
    cache.instance = instance;
    cache.shape = instance->shape;
    cache.detail = instance->detail;
    cache.world = world;
    cache.nodes.clear();
    CollectTree(instance, instance->GetDetailRoot(instance->detail), world, &cache);
    // This node's tree is added besides the current detail level's, whichever level that is.
    if (instance->alwaysNode != nullptr) CollectTree(instance, instance->alwaysNode, world, &cache);
    return cache;
}

// Where an edge of one triangle passes through the other triangle.
bool EdgeThroughTriangle(const Point3F& p0, const Point3F& p1, const Triangle& t, Point3F* at) {
    // The plane test comes first because it produces the point that the second test checks against
    // the triangle's edges.
    return VX::IntersectSegmentPlane(p0, p1, t.plane, at, nullptr) &&
           PointInTriangle(at, &t.plane.normal, &t.corner[0], &t.corner[1], &t.corner[2]);
}

// The contact records of one list while a test gathers them: sums of the
// points and normals, made means when the test ends.
struct Gathered {
    i32 ownNode;
    i32 otherNode;
    Contact contact;
};

// Keeps one record for each pair of nodes and adds to it. Points at x = 0 and x = 2 leave a sum of
// 2 and a count of 2, which WriteContacts turns into the mean 1.
void Gather(std::vector<Gathered>* records, const NodeEntry& own, const NodeEntry& other, const Point3F& point,
            const Point3F& normal) {
    Gathered* record = nullptr;
    for (Gathered& g : *records)
        if (g.ownNode == own.node && g.otherNode == other.node) record = &g;
    if (record == nullptr) {
        records->push_back(Gathered{own.node, other.node, Contact{own.part, other.part, 0, {0, 0, 0}, {0, 0, 0}}});
        // Taken after the push, since growing the vector can move its records.
        record = &records->back();
    }
    Contact& c = record->contact;
    ++c.count;
    c.normal = Add(c.normal, normal);
    c.point = Add(c.point, point);
}

// A null list means the caller wants no contacts on that side.
void WriteContacts(std::vector<Gathered>& records, ContactList* list) {
    if (list == nullptr) return;
    for (Gathered& g : records) {
        Contact c = g.contact;
        const f32 length = Length(c.normal);
        // Opposed normals can cancel to zero length, and then the sum is left alone rather than
        // divided by zero. Otherwise (1, 0, 0) plus (0, 1, 0) becomes about (0.71, 0.71, 0).
        if (length > 0.0f) c.normal = Scale(c.normal, 1.0f / length);
        // The count is at least 1, because Gather raises it whenever it makes a record.
        c.point = Scale(c.point, 1.0f / static_cast<f32>(c.count));
        const i32 n = list->Count();
        // If the list cannot grow, the remaining records are left out.
        if (!list->SetSize(n + 1)) return;
        (*list)[n] = c;
    }
}

// Flips all 64 bits, so a second call restores the mask exactly and no copy has to be saved.
void InvertMask(Object* o) {
    o->collisionMask[0] = ~o->collisionMask[0];
    o->collisionMask[1] = ~o->collisionMask[1];
}

}  // namespace

// ---- shape against shape ---------------------------------------------------------------

bool TestPartCollision(Object* a, Object* b, ContactList* contactsA, ContactList* contactsB, bool firstHitOnly) {
    // Both lists are emptied before the early returns, so a false result never leaves contacts
    // from an earlier test.
    if (contactsA != nullptr) contactsA->SetSize(0);
    if (contactsB != nullptr) contactsB->SetSize(0);
    if (a == nullptr || b == nullptr || !Collidable(a) || !Collidable(b)) return false;
    Point3F centreA{}, centreB{};
    const f32 radiusA = a->GetWorldCenter(&centreA);
    const f32 radiusB = b->GetWorldCenter(&centreB);
    // Cheap rejection by bounding spheres before triangles are prepared. Spheres that just touch
    // go on to the full test.
    if (Length(Sub(centreA, centreB)) > radiusA + radiusB) return false;

    // The two objects use different sides, so preparing B cannot overwrite the nodes just taken
    // for A.
    const NodeCache& nodesA = PrepareNodes(0, a);
    const NodeCache& nodesB = PrepareNodes(1, b);
    // Each side gathers its own records: A's list carries the normals of A's triangles with A's
    // node first, and B's list the reverse.
    std::vector<Gathered> gatheredA, gatheredB;
    bool found = false;
    auto accept = [&](const NodeEntry& na, const NodeEntry& nb, const Triangle& ta, const Triangle& tb,
                      const Point3F& p) {
        found = true;
        Gather(&gatheredA, na, nb, p, ta.plane.normal);
        Gather(&gatheredB, nb, na, p, tb.plane.normal);
    };
    // Visits the node pairs until the search ends (the first point, with firstHitOnly).
    auto search = [&]() {
        for (const NodeEntry& na : nodesA.nodes) {
            if (a->IsNodeMasked(na.node)) continue;
            for (const NodeEntry& nb : nodesB.nodes) {
                if (b->IsNodeMasked(nb.node) || !BoxesOverlap(na.box, nb.box)) continue;
                for (const Triangle& ta : na.triangles) {
                    for (const Triangle& tb : nb.triangles) {
                        if (!BoxesOverlap(ta.box, tb.box)) continue;
                        // All six edges are tried, three of each triangle against the other,
                        // because a small triangle can pierce a large one without any edge of the
                        // large one passing through it. At k = 2 the edge runs from corner 2 back
                        // to corner 0.
                        for (int k = 0; k < 3; ++k) {
                            Point3F p{};
                            if (EdgeThroughTriangle(ta.corner[k], ta.corner[(k + 1) % 3], tb, &p)) {
                                accept(na, nb, ta, tb, p);
                                // Leaves the lambda and with it all the nested loops. The lists
                                // then hold a single contact with a count of 1.
                                if (firstHitOnly) return;
                            }
                            if (EdgeThroughTriangle(tb.corner[k], tb.corner[(k + 1) % 3], ta, &p)) {
                                accept(na, nb, ta, tb, p);
                                if (firstHitOnly) return;
                            }
                        }
                    }
                }
            }
        }
    };
    search();
    WriteContacts(gatheredA, contactsA);
    WriteContacts(gatheredB, contactsB);
    return found;
}

// Finds the first triangle met along the segment from start to end. The outputs are optional and
// are written only on a hit, so a caller's values survive a miss.
bool TestPathCollision(Object* other, const Point3F& start, const Point3F& end, f32* fraction, Point3F* normal) {
    if (other == nullptr || !Collidable(other)) return false;
    // Uses side 1, the same as the other object in TestPartCollision, so testing the same object
    // there afterwards can reuse these nodes.
    const NodeCache& nodes = PrepareNodes(1, other);
    const Box3F path = BoxOf(start, end);
    bool found = false;
    // Above any fraction on the segment, so the first crossing is accepted.
    f32 best = 2.0f;
    Point3F bestNormal{0, 0, 0};
    for (const NodeEntry& n : nodes.nodes) {
        if (other->IsNodeMasked(n.node) || !BoxesOverlap(path, n.box)) continue;
        for (const Triangle& t : n.triangles) {
            Point3F p{};
            f32 f = 0;
            if (!VX::IntersectSegmentPlane(start, end, t.plane, &p, &f)) continue;
            // A farther crossing is dropped before the triangle test is spent on it. With
            // crossings at 0.6, 0.3 and 0.8, the one at 0.3 is kept; on a tie the earlier triangle
            // stays.
            if (f >= best || !PointInTriangle(&p, &t.plane.normal, &t.corner[0], &t.corner[1], &t.corner[2]))
                continue;
            best = f;
            bestNormal = t.plane.normal;
            found = true;
        }
    }
    if (found && fraction != nullptr) *fraction = best;
    if (found && normal != nullptr) *normal = bestNormal;
    return found;
}

// ---- a mover against the wet scenery ------------------------------------------------------

Object* CheckObjectCollision(Object* mover, const Point3F& from, ContactList* contacts, Point3F* normalOut,
                             Object** hitOut) {
    using namespace ObjectFlag;
    // Cleared even for a null mover, so the caller never reads old contacts.
    if (contacts != nullptr) contacts->SetSize(0);
    if (mover == nullptr) {
        if (hitOut != nullptr) *hitOut = nullptr;
        return nullptr;
    }

    // The lure also collides with the boat's hull: the boat joins the
    // scenery for this call with its mask turned round, so that its
    // "CollisionPart" is hidden and every other node counts.
    f32 tolerance = kTolerance;
    const bool lure = mover->priority == kLurePriority;
    Object* boat = nullptr;
    Object* boatHome = nullptr;
    if (lure) {
        // Reset at the start of each lure test, so a value of 1 afterwards belongs to this call.
        gCollisionHooks.SetLureTouchedSolid(mover, 0);
        tolerance = kLureTolerance;
        boat = gCollisionHooks.PlayerBoat();
        if (boat == mover) boat = nullptr;
        if (boat != nullptr) {
            // Remembered before the insertion changes it. Null means that the boat was on no list,
            // and the end of the call then unlinks it.
            boatHome = boat->list;
            boat->InsertInList(&WetSceneryList);
            InvertMask(boat);
        }
    }

    // The boat meets every node of the scenery: the masks are saved and
    // cleared as the walk reaches each object. The room for them is taken
    // first, so that no saved mask can be lost to a failed growth; without
    // it the masks are left as they are.
    bool saveMasks = false;
    if (mover->priority == kBoatPriority) {
        // Two mask words are needed for each object, so three objects take six slots. An empty
        // list or a failed resize leaves saveMasks false.
        const i32 n = WetSceneryList.CountInList(0);
        saveMasks = n > 0 && gMaskSaveList.SetSize(2 * n);
    }
    // The walk can stop at a hit, so this count tells the restore loop how many masks were really
    // saved.
    i32 visited = 0;

    mover->UpdateTransform();
    Point3F c0{};
    const f32 r0 = mover->GetWorldCenter(&c0);
    const Point3F end = mover->position;
    const Point3F d = Sub(end, from);
    const bool isStatic = SamePoint(end, from);
    // One sphere is made to cover the whole move. With radius 1, a 4 m move ending at x = 10 gives
    // centre 8 and radius 3, which spans 5 to 11 and holds both the starting sphere around 6 and
    // the final one around 10.
    const Point3F s = isStatic ? c0 : Sub(c0, Scale(d, 0.5f));
    const f32 r = isStatic ? r0 : r0 + Length(d) * 0.5f;

    Object* hit = nullptr;
    bool bisect = false;
    bool boxHitSeen = false;
    bool haveCorners = false;
    Point3F cornerStart[8], cornerEnd[8];
    // The walk ends at the first object hit in list order, which need not be the one nearest to
    // the start.
    for (Object* o = WetSceneryList.next; o != nullptr && hit == nullptr; o = o->next) {
        // Done before any of the skips below, so that slot i stays matched to the i-th object of
        // the list, the mover and hidden objects included.
        if (saveMasks) {
            gMaskSaveList[2 * visited] = o->collisionMask[0];
            gMaskSaveList[2 * visited + 1] = o->collisionMask[1];
            o->collisionMask[0] = o->collisionMask[1] = 0;
            ++visited;
        }
        if (o == mover || o->instance == nullptr || o->instance->shape == nullptr) continue;
        if ((o->objectFlags & (kHidden | kNoDraw)) != 0) continue;
        const bool soft = (o->objectFlags & kSoftObstacle) != 0;
        // Soft obstacles take part only when the caller supplies hitOut.
        if (soft && hitOut == nullptr) continue;
        o->UpdateTransform();
        // A rough test around the object's position, with the radii doubled for slack. With r = 1
        // and an object radius of 2, objects more than 6 away are dropped; the exact centre is
        // tested further down.
        if (2.0f * (r + o->radius) < Length(Sub(s, o->position))) continue;

        if (isStatic) {
            // With no move there is no path to sweep and nothing to bisect: the mover stays where
            // it is and no contact details are gathered.
            if (TestPartCollision(mover, o, nullptr, nullptr, true)) hit = o;
            continue;
        }
        Point3F oc{};
        const f32 orad = o->GetWorldCenter(&oc);
        if (orad + r < Length(Sub(oc, s))) continue;
        TMat3F toObject{};
        // An object whose placement has no inverse cannot be tested in its own space and is passed
        // over.
        if (!VX::InvertPlacement(o->transform, &toObject)) continue;
        // The centre was measured at the end of the move, so taking the move away gives the centre
        // at the start.
        const Point3F worldStart = Sub(c0, d);
        Point3F localStart{}, localEnd{};
        TransformPoint(&worldStart, &toObject, &localStart);
        TransformPoint(&c0, &toObject, &localEnd);
        const Box3F& box = o->instance->shape->bounds;
        f32 t = 0;
        // The sweep runs in the object's own space, where its bounds are aligned with the axes. It
        // takes the plain radius r0, because the segment itself already accounts for the movement.
        if (!SweptSphereIntersectsBox(&localStart, &localEnd, r0, &box.min, &box.max, &t)) continue;

        // Set on contact with the box, before any triangle is tested, so it can be 1 even when the
        // call returns no hit.
        if (lure && !boxHitSeen && !soft) gCollisionHooks.SetLureTouchedSolid(mover, 1);
        boxHitSeen = true;
        // Box contact is enough for these: no triangles are tested and bisect stays false. A move
        // of 4 m with t = 0.25 ends 1 m from its start.
        if (hitOut != nullptr && soft && (o->objectFlags & kFloatOnWater) != 0) {
            // Floating plants stop the mover where it first touches them.
            mover->position = Add(from, Scale(d, t));
            mover->UpdateTransform();
            hit = o;
            continue;
        }
        // The corners depend on the mover alone, so they are worked out for the first object that
        // needs them and reused for later ones.
        if (!haveCorners) {
            const Box3F& own = mover->instance != nullptr && mover->instance->shape != nullptr
                                   ? mover->instance->shape->bounds
                                   : Box3F{{0, 0, 0}, {0, 0, 0}};
            // The start uses the mover's present rotation with the old position, so the corner
            // paths are straight and a turn during the move is not swept.
            TMat3F atStart = mover->transform;
            atStart.p = from;
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose max or min on x, y and z: k = 5 gives max x, min y
                // and max z.
                const Point3F corner{(k & 1) != 0 ? own.max.x : own.min.x, (k & 2) != 0 ? own.max.y : own.min.y,
                                     (k & 4) != 0 ? own.max.z : own.min.z};
                TransformPoint(&corner, &atStart, &cornerStart[k]);
                TransformPoint(&corner, &mover->transform, &cornerEnd[k]);
            }
            haveCorners = true;
        }
        bool pathHit = false;
        // The corner paths catch a thin object that lies wholly between start and end, which a
        // test at the end position alone would miss.
        for (int k = 0; k < 8 && !pathHit; ++k) pathHit = TestPathCollision(o, cornerStart[k], cornerEnd[k], nullptr, nullptr);
        // Contacts are passed as the second list, so their normals belong to the object hit, not
        // to the mover. After a path hit this test is skipped, and contacts can only come from the
        // bisection.
        if (pathHit || TestPartCollision(mover, o, nullptr, contacts, true)) {
            hit = o;
            bisect = true;
        }
    }

    if (bisect) {
        // Halve the span between the last free point and the probe until it
        // is below the tolerance; the mover ends at a free point.
        Point3F base = from;
        Point3F span = Sub(end, base);
        mover->position = Add(base, span);
        bool collided = true;
        // Each pass halves the span. A 1 m move stops after seven passes at about 0.008 m, or for
        // the lure after eight at about 0.004 m.
        for (i32 halvings = 0; Length(span) >= tolerance && halvings < kMaxHalvings; ++halvings) {
            const Point3F half = Scale(span, 0.5f);
            // A blocked probe retreats towards the same base; a free one becomes the new base and
            // the probe goes on. With a 1 m move and a surface at 0.7, the probes are 0.5 free,
            // 0.75 blocked, 0.625 free, 0.6875 free.
            if (collided) {
                mover->position = Add(base, half);
                // Read here because the test at the end of this pass empties the list. The last
                // normal seen is therefore kept even when the final probe is free.
                if (contacts != nullptr && normalOut != nullptr && contacts->Count() > 0)
                    *normalOut = (*contacts)[0].normal;
            } else {
                base = mover->position;
                mover->position = Add(mover->position, half);
            }
            mover->UpdateTransform();
            collided = TestPartCollision(mover, hit, nullptr, contacts, true);
            span = Sub(mover->position, base);
        }
        // The last probe was blocked, so the mover goes back to the last free probe, or to the
        // starting point if none was free.
        if (collided) {
            mover->position = base;
            mover->UpdateTransform();
        }
    }

    // Gives callers at least one record when the list can grow, with a zero normal at the mover's
    // position. This happens without a hit too, so the returned object and not the contact count
    // tells whether something was struck.
    if (contacts != nullptr && contacts->Count() == 0 && contacts->SetSize(1))
        (*contacts)[0] = Contact{nullptr, nullptr, 1, {0, 0, 0}, mover->position};

    // There is no return between the boat's insertion and this point. One added there would leave
    // the boat among the scenery with its mask inverted.
    if (boat != nullptr) {
        InvertMask(boat);
        if (boatHome != nullptr) {
            boat->InsertInList(boatHome);
        } else {
            boat->Unlink();
        }
    }
    if (saveMasks) {
        i32 i = 0;
        // Walks the list in the same order as the saving loop, so the list must not be reordered
        // between the two.
        for (Object* o = WetSceneryList.next; o != nullptr && i < visited; o = o->next, ++i) {
            o->collisionMask[0] = gMaskSaveList[2 * i];
            o->collisionMask[1] = gMaskSaveList[2 * i + 1];
        }
    }
    if (hitOut != nullptr) *hitOut = hit;
    return hit;
}

// ---- an object's collision parts, mask and water side ---------------------------------------

i32 Object::FindCollisionPart(const char* name) const {
    // Without a shape the answer is -1, which MarkCollisionNode ignores, so the result can be
    // passed on unchecked.
    const VX::Shape* shape = instance != nullptr ? instance->shape : nullptr;
    return shape != nullptr ? shape->LookupName(name) : -1;
}

// Masks the first node that holds an object with this name, which takes the whole node out of the
// tests here. Only the first 64 nodes are searched, and an unknown name changes nothing.
void Object::MarkCollisionNode(i32 partId) {
    if (partId < 0 || instance == nullptr || instance->shape == nullptr) return;
    const i32 count = static_cast<i32>(instance->nodes.size());
    for (i32 i = 0; i < count && i < kMaskNodes; ++i) {
        for (const auto& object : instance->nodes[static_cast<std::size_t>(i)]->objects) {
            if (object->object->name != partId) continue;
            // The node number is split into word and bit: node 37 is bit 5 of word 1.
            collisionMask[i / 32] |= 1u << (i % 32);
            return;
        }
    }
}

bool Object::IsNodeMasked(i32 node) const {
    // Nodes beyond the mask's range are reported as unmasked, so they still take part in
    // collisions.
    if (node < 0 || node >= kMaskNodes) return false;
    return (collisionMask[node / 32] & (1u << (node % 32))) != 0;
}

// Sets the material of every face of the named object's mesh to -1. The change is made in the
// shape and not in the instance, so it reaches each object whose instance uses that shape.
void Object::MarkCollisionMesh(i32 partId) {
    if (instance == nullptr || instance->shape == nullptr) return;
    VX::Shape* shape = instance->shape;
    for (const VX::Shape::Object& object : shape->objects) {
        if (object.name != partId) continue;
        // An object may have no valid mesh index. The search ends there, without trying later
        // objects of the same name.
        if (object.mesh < 0 || object.mesh >= shape->meshes.Count()) return;
        VX::CelAnimMesh* mesh = shape->meshes[object.mesh]->AsCelAnimMesh();
        if (mesh == nullptr) return;
        for (VX::Shape::Mesh::Face& f : mesh->faces) f.material = -1;
        return;
    }
}

// Returns -1 when the object is wholly below the water, 1 when wholly above and 0 when it may
// cross the surface. At height 2 with bounds from -1 to 1 and a scale of 2 it spans 0 to 4, so
// water between 0.5 and 1 gives 0, and water between 5 and 6 gives -1.
i32 Object::GetWaterSide() const {
    f32 top = position.z, bottom = position.z;
    if (instance != nullptr && instance->shape != nullptr) {
        const Box3F& b = instance->shape->bounds;
        // A zero or negative scale counts as 1, which keeps top and bottom from collapsing or
        // changing places.
        const f32 k = scaleZ > 0.0f ? scaleZ : 1.0f;
        top += b.max.z * k;
        bottom += b.min.z * k;
    }
    f32 lowest = 0, highest = 0;
    lakeView.WaterHeightRange(&lowest, &highest);
    // Tested against the lowest water when below and the highest when above, so anything within
    // the range of heights, limits included, counts as crossing.
    if (top < lowest) return -1;
    if (bottom > highest) return 1;
    return 0;
}

}  // namespace world
