// The lake-view hooks' one instance.
#include "world/lakeview.h"

#include "base/hooktable.h"

namespace world {

LakeViewHooks gLakeView;
KV_HOOK_TABLE(LakeViewHooks, gLakeView, WaterLevel, TerrainHeight, SetGridQuerySwitch, TerrainViewTestLimit, FogFactor,
              WaterTransparent, WaterPhase, GetCameraFrame, RainDetailOn, SetPrecipitationIntensity, VisibleDistance,
              NavigationMapUp, RainLevel, WaterHeightRange);

}  // namespace world
