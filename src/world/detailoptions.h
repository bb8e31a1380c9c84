// The detail options: how much of the lake is drawn (water transparency and
// animation, rain, walls, culling, the visible distance), one record while
// rendering in software and one in hardware, kept in the settings file.
#pragma once

#include "platform/basetypes.h"

namespace world {

struct DetailOptions {
    u8 waterTrans = 1;
    u8 rain = 1;
    u8 walls = 1;
    i32 waterAnim = 2;     // 0..2
    f32 culling = 0.5f;    // 0..1
    f32 visibleDist = 1.0f;  // 0..1
};
// [0] while rendering in software, [1] in hardware.
extern DetailOptions gDetailOptions[2];
// The record for the current kind of rendering.
DetailOptions& CurrentDetailOptions();
// Both records from the settings file (or to it): record 0 under
// [HardwareOptions], record 1 under [SoftwareOptions] (the names are the
// reverse of the records' use). Booleans and WaterAnim are read clamped, the
// two fractions as "%f" text clamped to 0..1; a missing key gives the default.
void LoadDetailOptions();
void SaveDetailOptions();
// The main 3D buffer's device blends (bit 0 of its acceleration level) and
// the hardware record's WaterTrans is set.
bool IsWaterTransparencyOn();

}  // namespace world
