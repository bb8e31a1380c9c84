// The lake view's answers that are not the lake's or the camera's.
#include "world/lakeview.h"

#include "engine3d/gridfile.h"
#include "world/view3d.h"

namespace world {

namespace {
constinit const LakeView kGameLakeView;
}  // namespace

const LakeView& GameLakeView() { return kGameLakeView; }

// Resting-height queries hold the switch off.
bool LakeView::SetGridQuerySwitch(bool on) const {
    const bool old = BlockCache::touchOnEveryAccess;
    BlockCache::touchOnEveryAccess = on;
    return old;
}

f32 LakeView::TerrainViewTestLimit() const { return 1.0e6f; }

bool LakeView::NavigationMapUp() const { return gViewHostHooks.NavigationLoopCurrent(); }

}  // namespace world
