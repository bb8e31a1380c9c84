// Light-map patches of a terrain block.
#include "engine3d/patchstore.h"

PatchStore::PatchStore() = default;
PatchStore::~PatchStore() { Clear(); }

void PatchStore::SetDepth(i32 d) {
    depth = d < 0 ? 0 : d;
    side = 1 << depth;
}

void PatchStore::Clear() {
    records.SetSize(0);
    nodes.SetSize(0);
    pool.SetSize(0);
    indexBytes.SetSize(0);
    found.SetSize(0);
}
