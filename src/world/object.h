// The scene object every visible or simulated thing on the lake derives from,
// the six render lists, the update and draw passes over a list, the deferred
// (far-to-near) pass, the frame clock and the collision caches.
#pragma once

#include <array>
#include <vector>

#include "app/gametime.h"
#include "core/mathlib.h"
#include "core/vector.h"
#include "engine3d/drawstate.h"
#include "engine3d/gs3dshape.h"
#include "platform/basetypes.h"
#include "world/lakeview.h"

class GS3DBuffer;

namespace world {

// ---- flag word bits ----------------------------------------------------------------------
namespace ObjectFlag {
inline constexpr u32 kRestOnTerrain = 1u << 0;      // resting height = terrain + heightOffset
inline constexpr u32 kFloatOnWater = 1u << 1;       // rests at the water surface; rocks
inline constexpr u32 kRestOnHigher = 1u << 6;       // with kFloatOnWater: the higher of water and terrain
inline constexpr u32 kSoftObstacle = 1u << 7;       // plants and trees under water
inline constexpr u32 kWaterLevelBase = 1u << 8;     // water level + heightOffset stands for the terrain
inline constexpr u32 kProbeDistance = 1u << 9;      // below the water, distance measured by a probe draw
inline constexpr u32 kReachesBelowWater = 1u << 10; // gets the underwater fade plane
inline constexpr u32 kPlaced = 1u << 16;            // from the lake's placement file
inline constexpr u32 kScattered = 1u << 17;         // of a random-scatter pool
inline constexpr u32 kHidden = 1u << 18;            // neither updated nor drawn by the list passes
inline constexpr u32 kFaceCamera = 1u << 19;        // turned to the camera's heading when drawn
inline constexpr u32 kAnimate = 1u << 20;           // the default update advances the time
inline constexpr u32 kUnderwaterOnly = 1u << 21;
inline constexpr u32 kAboveWaterOnly = 1u << 22;
inline constexpr u32 kNoUpdate = 1u << 23;
inline constexpr u32 kNoDraw = 1u << 24;
inline constexpr u32 kSortedDraw = 1u << 26;        // the shape name holds '@'
inline constexpr u32 kGrounded = 1u << 27;          // set by GetRestingHeight; no rocking
}  // namespace ObjectFlag

class Object : public GS3DShape {
public:
    // Builds the shape from the name (may be null: no shape); every field
    // below starts at zero; kSortedDraw when the name holds '@', kFaceCamera
    // when the shape has a part named "DummyFlat". The object asks lakeView
    // for the water, the terrain and the camera as long as it lives.
    explicit Object(const char* shapeName = nullptr, const LakeView& lakeView = GameLakeView());
    // The same from an entry the caller resolved and locked (GS3DShape::AttachShape).
    Object(const char* shapeName, ResourceObject* entry, const LakeView& lakeView = GameLakeView());
    // Unlinks the object from its list and takes it out of DeferredObjects.
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unlinks, then links after `head` (not null): priorities below 9 go
    // directly after the head (newest first); from 9 on the list ascends by
    // priority and the object goes before the first of equal or higher
    // priority. The head becomes the object's list.
    virtual void InsertInList(Object* head);
    // With kAnimate, time += FrameDelta x animRate (wrapped by the shape).
    virtual void Update();
    // Tenths of a pound; 0 for anything but a fish.
    virtual i32 GetWeight() { return 0; }
    // Objects are not stored on their own: version 0, no class tag (null).
    u32 GetVersion() override { return 0; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override { return nullptr; }

    // Takes the object out of its list (nothing when in none); clears prev,
    // next and list.
    void Unlink();
    // On a list head: the objects of the list with any bit of mask set
    // (every object for mask 0).
    i32 CountInList(u32 mask) const;
    // The height the object rests at (metres): its z unless it rests on the
    // terrain or floats; floating objects set or clear kGrounded. precise
    // reads the grid file's exact height.
    f32 GetRestingHeight(bool precise);
    // The world position of the named node of the shape; with probe, the
    // object is first drawn in probe mode into `buffer` (may be null: no
    // draw). Without the node or its box, the object's position. Returns out.
    Point3F* GetNodePosition(Point3F* out, const char* nodeName, bool probe, GS3DBuffer* buffer);

    // Collision geometry (collision.cpp). The index of the named part among
    // the shape's named parts; -1 without a shape or a match.
    i32 FindCollisionPart(const char* name) const;
    // Sets the mask bit of the node (0..63) of the shape's first instance
    // that belongs to the part; nothing for a negative id or no shape.
    void MarkCollisionNode(i32 partId);
    bool IsNodeMasked(i32 node) const;
    // Gives every primitive of the part's mesh the material -1 (drawn by no one).
    void MarkCollisionMesh(i32 partId);
    // -1: wholly below the lowest water surface; 1: wholly above the highest;
    // 0: it crosses the surface.
    i32 GetWaterSide() const;

    // The lake around the object (fixed when it is made).
    const LakeView& lakeView;
    // Fields added to the shape, in order.
    Object* prev = nullptr;   // the previous object, or the head for the first
    Object* next = nullptr;   // null at the end
    f32 scatterThreshold = 0; // cull weight of the adaptive culling; 0 never culled
    Object* list = nullptr;   // the head of the list it is in; null when unlinked
    // ObjectFlag bits (named apart from the shape's own animation flags).
    u32 objectFlags = 0;
    f32 heightOffset = 0;     // metres above the water level or terrain
    f32 animRate = 0;         // animation speed of the default update
    i32 priority = 0;         // order in a list; kDeferredPriority: drawn far to near
    f32 rockShare = 0;        // 0..1: share of the rocking on the x axis
    f32 sortDistance = 0;     // metres to the camera, for the deferred pass
    u32 cellKey = 0;          // placement cell of a placed object
    u32 shapeWord = 0;        // handed to the shape instance by the placement
    u32 collisionMask[2] = {0, 0};

private:
    // kSortedDraw and kFaceCamera, from the name and the shape.
    void TakeShapeFlags(const char* shapeName);
};

inline constexpr i32 kDeferredPriority = 13;

// The six render-list heads (no shape; alive for the whole run).
extern Object DrySceneryList;
extern Object WetSceneryList;
extern Object GameObjectList;
extern Object DuckList;
extern Object FishList;
extern Object CaughtFishList;

// The objects collected for the distance-sorted pass (grow step 5); a
// failed growth leaves it empty and the object at hand is not drawn.
extern Vector<Object*> DeferredObjects;

// ---- the frame clock --------------------------------------------------------------------
// The fishing game timer: accumulated game milliseconds plus the run since
// its start while it runs (a gap of more than 500 ms is not game time).
struct FishingTimer {
    u32 accumulated = 0;
    GameTimer run{0, GAMETIMER_NO_LIMIT};
    bool running = false;

    // Starts the run (nothing while running).
    void Start();
    // Adds the run to the accumulated time and stops (nothing when stopped).
    void Stop();
    // Stopped at 0.
    void Reset();
    // Game milliseconds: accumulated, plus the run while running.
    u32 Now();
};
extern FishingTimer gFishingTimer;
// The fishing timer at 0, started now and running (the game's start-up).
void StartFrameClock();

extern u32 FrameTime;   // game milliseconds at this frame
extern f32 FrameDelta;  // seconds since the last frame (no cap)

// FrameTime from the fishing timer; FrameDelta the change x 0.001.
void UpdateFrameClock();

// ---- the passes -------------------------------------------------------------------------
// Updates every object of the list without kNoUpdate or kHidden, reading
// each successor first (an object may delete itself); returns the count.
i32 UpdateObjectList(Object* head);
// Draws the list into the buffer (may be null: objects are still visited)
// as seen in the view's lake; the deferred ones are collected. Returns the
// number drawn.
i32 DrawObjectList(Object* head, GS3DBuffer* buffer, const LakeView& view = GameLakeView());
// Draws DeferredObjects far to near, then empties it; returns how many it held.
i32 DrawDeferredObjects(GS3DBuffer* buffer, const LakeView& view = GameLakeView());
// Floating objects' rocking with the water of their lake (not grounded, not
// kRestOnHigher).
void RockObject(Object* object);
// The plane (camera space) kUnderwaterFadeDepth below the water under the
// view's camera.
VX::PlaneF BuildUnderwaterFadePlane(GS3DBuffer* buffer, const LakeView& lakeView);

// ---- the collision caches ----------------------------------------------------------------
// A growable array whose records stay allocated when it is emptied, so that
// a refilled array reuses them (grow step 5).
template <typename T>
struct CacheArray {
    std::vector<T> records;
    u32 count = 0;

    // Record `count` (reused, or appended), counted.
    T* AppendOrReuse() {
        if (count == records.size()) {
            if (records.size() == records.capacity()) records.reserve(records.size() + kCacheGrowStep);
            records.emplace_back();
        }
        return &records[count++];
    }
    static constexpr std::size_t kCacheGrowStep = 5;
};

// The query a cache holds: the object and the two points it was asked with.
struct CollisionCacheHeader {
    const Object* object = nullptr;
    Point3F first{0, 0, 0};
    Point3F second{0, 0, 0};
    u32 serial = 0;  // counts the queries taken in
};

// One record of a collision cache: keyed by an object, with the cache's
// counters when it was made and where the query that made it lives, and the
// two last words (the query's object and its serial) copied from the cache.
struct CollisionRecord {
    const Object* object = nullptr;
    u32 counters[6] = {0, 0, 0, 0, 0, 0};
    const CollisionCacheHeader* header = nullptr;  // the cache's, not owned
    const Object* queryObject = nullptr;
    u32 querySerial = 0;
};

struct CollisionCache {
    CollisionCacheHeader header;
    std::array<CacheArray<CollisionRecord>, 6> arrays;

    // In array 0, the record of the object, or a new one with the six
    // counters as they are now and a pointer to the header.
    CollisionRecord* FindOrAppend(const Object* object);
    // A record of array k (1..5) appended or reused, its two last words the
    // header's object and serial; null for k outside 1..5.
    CollisionRecord* AppendOrReuse(u32 k);
    // False when the header already holds this object and both points (each
    // component within a squared difference below 1e-12); else stores them,
    // empties the six arrays and returns true.
    bool BeginQuery(const Object* object, const Point3F& first, const Point3F& second);
};
extern CollisionCache gCollisionCaches[2];

// A contact array of the collision code resized to n (n < 0: emptied);
// false when memory ran out (it is then empty).
template <typename T>
bool ResizeContacts(Vector<T>* contacts, i32 n) {
    return contacts->SetSize(n < 0 ? 0 : n);
}
// m = identity: unit diagonal, zero translation, flags kRotation,
// kTranslation and kScale cleared (other bits kept).
void SetIdentity(TMat3F* m);

// Back to the start of the run: empty lists, no deferred objects, timer and
// clock at 0, empty caches (tests).
void ResetSceneObjectsForTesting();

}  // namespace world
