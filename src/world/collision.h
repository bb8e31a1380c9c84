// Collision of moving scene objects with the wet scenery (and, for the lure,
// with the player's boat): the swept test with bisection back to the last free
// point, the triangle test of two placed shapes, the corner path test, and the
// hooks into the fishing objects that this library does not own.
#pragma once

#include "base/hooktable.h"
#include "core/mathlib.h"
#include "core/vector.h"
#include "engine3d/shape.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace world {

// One record per pair of touching nodes: the names of the two nodes' parts
// (the list owner's first; null for none), how many contact points were
// gathered, their mean point and the unit mean normal of the owner's
// triangles at those points (pointing out of the owner's surface).
struct Contact {
    const VX::Shape::Name* part;
    const VX::Shape::Name* otherPart;
    u32 count;
    Point3F normal;
    Point3F point;
};

// Callers make their lists with kContactGrowStep; the list frees what it owns.
using ContactList = Vector<Contact>;
inline constexpr u16 kContactGrowStep = 5;

// What collision needs of the fishing objects, which live above this library.
// The fishing code installs its answers; tests install fakes.
struct CollisionHooks {
    // The player's boat, or null when there is none.
    Object* (*PlayerBoat)() = KV_HOOK_REQUIRED(CollisionHooks, PlayerBoat,
                                               [] { return static_cast<Object*>(nullptr); });
    // Sets (1) or clears (0) the touched-solid flag of a lure object.
    void (*SetLureTouchedSolid)(Object* lure, i32 value) = KV_HOOK_REQUIRED(CollisionHooks, SetLureTouchedSolid);
};
extern CollisionHooks gCollisionHooks;

// Movers of these priorities get special handling: the boat clears every
// scenery mask for its test, the lure collides with the boat's hull.
inline constexpr i32 kBoatPriority = 10;
inline constexpr i32 kLurePriority = 16;

// Tests the move of `mover` from `from` to its current position against the
// WetSceneryList. A mover that has not moved gets a static test and is left
// where it is; a moving one that hits is put back at the last free point of
// its path. contacts (may be null) is emptied, gets the last triangle test's
// contacts on the hit object's side, or one default contact (no parts, count
// 1, zero normal, at the mover's final position). normalOut (may be null,
// needs contacts) gets the first contact's normal of a colliding bisection
// step. hitOut (may be null) receives the result; passing it also makes the
// soft obstacles (kSoftObstacle) count. Returns the object hit, or null.
Object* CheckObjectCollision(Object* mover, const Point3F& from, ContactList* contacts, Point3F* normalOut,
                             Object** hitOut);

// Triangle test of two placed shapes at their current placement, over the
// visible nodes of each one's current detail level that its collision mask
// does not hide. Each contact list (may be null) is emptied and gets one
// record per pair of touching nodes. firstHitOnly stops at the first contact
// point. True when any point was found.
bool TestPartCollision(Object* a, Object* b, ContactList* contactsA, ContactList* contactsB, bool firstHitOnly);

// The segment start..end (world) against the triangles of `other`'s visible,
// unmasked nodes: true with the nearest crossing's fraction and the unit
// normal of its triangle (either out pointer may be null).
bool TestPathCollision(Object* other, const Point3F& start, const Point3F& end, f32* fraction, Point3F* normal);

// The two mask words of each scenery object, saved in list order while the
// boat is the mover (grow step 5).
extern Vector<u32> gMaskSaveList;

}  // namespace world
