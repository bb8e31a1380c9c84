// Random scatter: the categories, their object pools and the 3 x 3 window of
// scatter cells around the camera.
#include "world/scenery.h"

namespace world {

void ObjectManager::LoadScatterFile(const char*) {}
void ObjectManager::BuildScatterPools() {}
void ObjectManager::FreeScatterPools() {}
void ObjectManager::StreamScatter(const Point3F*, bool) {}
bool ObjectManager::FillScatterCell(std::vector<Object*>&, const i32*, u32) { return false; }

// placeholder
void ResetScatterStateForTesting() {}

}  // namespace world
