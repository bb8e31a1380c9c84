// Fixed-point math of the 2D library: angles are 16-bit (65536 a turn);
// sines, cosines, vector angles, integer distances and integer square roots
// come from tables built into the program, without floating point at run time.
#pragma once

#include "platform/basetypes.h"

// 1.14 fixed-point cosine (16384 = 1.0) of the low 16 bits of the angle.
i32 FixedCos(u32 angle);
// FixedCos(angle - 16384).
i32 FixedSin(u32 angle);
// Angle of the vector (x, y) from the +x axis toward +y, 65536 a turn; (0, 0)
// gives 16384. Exact for every 32-bit input.
u32 FixedAtan2(i32 x, i32 y);
// Integer length of the vector (x, y). Vectors whose squared length passes 32
// bits are measured in 64 bits (floor of the square root); a length beyond
// INT32_MAX gives INT32_MAX.
i32 IntDistance(i32 x, i32 y);
// Integer square root of an unsigned 32-bit number: exact (floor) below 256,
// close by bucket tables below 65536, by bisection above.
u32 IntSqrt(u32 v);
