// One-shot effects: splashes, drag rings, mud puffs and the strike mark,
// each an animated shape that plays its sequence 0 once in game time and
// then deletes itself; and the registry of the live ones, searched by shape.
#pragma once

#include <cstddef>

#include "app/gametime.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

// The suffix of an effect shape's name for the water clarity (0..4): "g"
// for 1 and 2, "b" for 3 and 4, empty for 0 and any other value.
const char* GetClaritySuffix(i32 clarity);

class TransientObject : public world::Object {
public:
    // Loads the shape and starts the stopwatch. With the shape: the duration
    // is the shape's stored duration of sequence 0, that sequence is
    // selected, the object goes into GameObjectList and the registry. Without
    // it the object is in neither and its creator deletes it (Live() false).
    explicit TransientObject(const char* shapeName);
    // Leaves the registry (the first entry naming it) and its list.
    ~TransientObject() override;

    // Advances the animation by the game time since the last update; past
    // the duration the object deletes itself.
    void Update() override;

    // Whether the shape was found (the object is linked and registered).
    bool Live() const { return instance != nullptr; }

    GameTimer watch{};  // no limit; restarted by every update
};

// The live effects in creation order: a count, a capacity grown in steps of
// kGrowStep, the owns-storage flag and the entries. Set up empty before main
// and released at exit.
class TransientRegistry {
public:
    static constexpr u16 kGrowStep = 5;
    static constexpr u16 kOwnsStorage = 1;
    // Grows (or frees, for 0 bytes) the storage; realloc's contract.
    using GrowFunction = void* (*)(void* old, std::size_t bytes);

    TransientRegistry() = default;
    ~TransientRegistry();
    TransientRegistry(const TransientRegistry&) = delete;
    TransientRegistry& operator=(const TransientRegistry&) = delete;

    // Appends an entry; false when the storage cannot grow, in which case the
    // registry keeps its entries and storage as they were.
    bool Add(TransientObject* effect);
    // Takes out the first entry naming the effect; later entries move down
    // one place. Nothing when it is not listed.
    void Remove(const TransientObject* effect);
    // The newest live effect on the shape (name compared without regard to
    // letter case), or null.
    TransientObject* FindNewest(const char* shapeName) const;

    i32 Count() const { return count; }
    i32 Capacity() const { return capacity; }
    TransientObject* operator[](i32 i) const { return data[i]; }

    // The storage's grower (tests put in one that fails); null: realloc.
    GrowFunction grow = nullptr;

private:
    i32 count = 0;
    i32 capacity = 0;
    u16 growStep = kGrowStep;
    u16 flags = 0;
    TransientObject** data = nullptr;
};

extern TransientRegistry gTransientRegistry;

}  // namespace fishing
