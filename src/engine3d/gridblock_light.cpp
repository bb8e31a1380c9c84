// Placeholder: light tiles, relighting and light patches.
#include "engine3d/gridblock.h"

void GridBlock::BuildLightTiles() {}
void GridBlock::RefreshLightTiles() {}
void GridBlock::Relight(GridFile*, LightSet*, f32, f32) {}
void GridBlock::GetLightPatch(u16*, GridPoint, i32, i32, i32, bool) {}
