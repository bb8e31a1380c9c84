// Placeholder until the ripple layer lands.
#include "world/waveywater.h"

namespace world {

class WaveyWater {};
WaveyWater& Ripples() {
    static WaveyWater layer;
    return layer;
}
void ConnectWaterEdgeToTerrain() {}

}  // namespace world
