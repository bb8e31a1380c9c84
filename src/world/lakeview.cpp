// The lake-view hooks' one instance.
#include "world/lakeview.h"

#include "base/hooktable.h"

namespace world {

LakeViewHooks gLakeView;
KV_HOOK_TABLE(LakeViewHooks, gLakeView, WaterLevel, TerrainHeight, SetGridQuerySwitch, TerrainViewTestLimit, FogFactor,
              WaterTransparent, WaterPhase, GetCameraFrame, RainDetailOn, SetPrecipitationIntensity, VisibleDistance,
              NavigationMapUp, WaterHeightRange);
KV_HOOK_OPTIONAL(LakeViewHooks,
                 "the terrain has no view-test limit of its own: objects of 40 m and more skip the view test",
                 TerrainViewTestLimit);

}  // namespace world
