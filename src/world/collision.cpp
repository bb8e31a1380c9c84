// Object collision: movers against the wet scenery, shape against shape.
#include "world/object.h"

namespace world {

i32 Object::FindCollisionPart(const char*) const { return -1; }
void Object::MarkCollisionNode(i32) {}
bool Object::IsNodeMasked(i32) const { return false; }
void Object::MarkCollisionMesh(i32) {}
i32 Object::GetWaterSide() const { return 0; }

}  // namespace world
