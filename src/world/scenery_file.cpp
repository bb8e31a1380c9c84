// The placement file: reading cells on demand, writing the placed scenery back.
#include "world/scenery.h"

namespace world {

u32 SceneryRecordSize(u16) { return 0; }
u32 ConvertOldFlagWord(u32) { return 0; }

Object* SceneryList(i32 i) {
    Object* const lists[kSceneryListCount] = {&WetSceneryList, &DrySceneryList, &FishList, &GameObjectList};
    return i >= 0 && i < kSceneryListCount ? lists[i] : nullptr;
}

ObjectFile::ObjectFile(ObjectManager* manager) : owner(manager) {}
ObjectFile::~ObjectFile() = default;
bool ObjectFile::Open(const char*, const char*) { return false; }
void ObjectFile::Close() {}
SceneryCellEntry* ObjectFile::FindCell(u32) { return nullptr; }
u16 ObjectFile::LoadCell(u32, Object*) { return 0; }
u16 ObjectFile::UnloadCell(u32) { return 0; }
bool ObjectFile::Write(const char*, Object* const*, i32, i32) { return false; }

}  // namespace world
