// The scenery manager: loading and saving the lake's scenery, the scenery
// lists, and the cull controller.
#include "world/scenery.h"

namespace world {

ObjectManager* gObjectManager = nullptr;
SceneryHooks gSceneryHooks;

ObjectManager::ObjectManager(KovraTerrain* t) : file(this), terrain(t) {}
ObjectManager::~ObjectManager() = default;
void ObjectManager::Load(const char*) {}
bool ObjectManager::Save(const char*) { return false; }
void ObjectManager::UnloadObjects(Object*, u32) {}
u16 ObjectManager::LoadCell(const u32*, Object*) { return 0; }
u16 ObjectManager::UnloadCell(const u32*) { return 0; }
void ObjectManager::Clear() {}
void ObjectManager::Update(const Point3F*) {}
Object* ObjectManager::ChooseList(const Object* object) const {
    const u32 wet = ObjectFlag::kFloatOnWater | ObjectFlag::kWaterLevelBase | ObjectFlag::kReachesBelowWater;
    if ((object->objectFlags & wet) != 0 || object->position.z < waterLevel) return &WetSceneryList;
    return &DrySceneryList;
}
void ObjectManager::MarkWaterSide(Object*) const {}
i32 ObjectManager::ApplyCullFraction(f32, const Point3F*) { return 0; }

void ResetSceneryStateForTesting() {}

}  // namespace world
