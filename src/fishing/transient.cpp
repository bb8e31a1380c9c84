// One-shot effects and their registry.
#include "fishing/transient.h"

#include <cstdlib>

#include "base/strings.h"
#include "engine3d/shape.h"

namespace fishing {

TransientRegistry gTransientRegistry;

const char* GetClaritySuffix(i32 clarity) {
    switch (clarity) {
    case 1:
    case 2: return "g";
    case 3:
    case 4: return "b";
    default: return "";
    }
}

// ---- the registry -----------------------------------------------------------------------

TransientRegistry::~TransientRegistry() {
    // Frees the array of pointers, not the effects listed in it. The flag is set by the first
    // successful growth, so a registry that never grew frees nothing.
    if ((flags & kOwnsStorage) != 0) std::free(static_cast<void*>(data));
}

// Starting from no storage, the first entry grows it to 5 places and the sixth to 10.
bool TransientRegistry::Add(TransientObject* effect) {
    if (count == capacity) {
        // The sum is made in 64 bits so that it can't overflow before the next line limits the
        // block to INT32_MAX bytes.
        const i64 grown = static_cast<i64>(capacity) + growStep;
        if (grown > INT32_MAX / static_cast<i64>(sizeof(TransientObject*))) return false;
        const std::size_t bytes = static_cast<std::size_t>(grown) * sizeof(TransientObject*);
        // A failed growth leaves the old block as it was: the live effects
        // stay listed, only this one goes unregistered.
        void* block = grow != nullptr ? grow(static_cast<void*>(data), bytes)
                                      : std::realloc(static_cast<void*>(data), bytes);
        if (block == nullptr) return false;
        data = static_cast<TransientObject**>(block);
        capacity = static_cast<i32>(grown);
        flags |= kOwnsStorage;
    }
    data[count++] = effect;
    return true;
}

void TransientRegistry::Remove(const TransientObject* effect) {
    for (i32 i = 0; i < count; ++i) {
        if (data[i] != effect) continue;
        // Shifting keeps creation order, which FindNewest relies on when it searches from the end.
        for (i32 j = i + 1; j < count; ++j) data[j - 1] = data[j];
        --count;
        return;
    }
}

TransientObject* TransientRegistry::FindNewest(const char* shapeName) const {
    if (shapeName == nullptr) return nullptr;
    for (i32 i = count - 1; i >= 0; --i)
        if (data[i]->name != nullptr && StrICompare(data[i]->name, shapeName) == 0) return data[i];
    return nullptr;
}

// ---- the effect -------------------------------------------------------------------------

TransientObject::TransientObject(const char* shapeName) : world::Object(shapeName) {
    watch.Start(GAMETIMER_NO_LIMIT);
    if (instance == nullptr || instance->shape == nullptr) return;
    SetSequence(0);
    const VX::Shape* shape = instance->shape;
    duration = shape->sequences.Count() > 0 ? shape->sequences[0].duration : 0.0f;
    InsertInList(&world::GameObjectList);
    // Restarts the watch so that time spent loading the shape doesn't count toward the first
    // update.
    watch.Elapsed(true);
    // If registering fails the effect still plays and deletes itself; it just can't be found by
    // FindNewest.
    gTransientRegistry.Add(this);
}

TransientObject::~TransientObject() { gTransientRegistry.Remove(this); }

void TransientObject::Update() {
    // Milliseconds become seconds on top of the time already reached: 0.5 s plus 40 ms gives 0.54.
    // A time equal to the duration is still shown. After this call the caller must not touch the
    // object, as it may be gone.
    const f32 t = static_cast<f32>(watch.Elapsed(true)) * 0.001f + time;
    if (t <= duration) {
        SetAnimTime(t);
        return;
    }
    // The destructor takes it out of its list; UpdateObjectList has already
    // read the next object.
    delete this;
}

}  // namespace fishing
