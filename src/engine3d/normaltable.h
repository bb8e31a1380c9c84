// The engine's fixed table of 256 unit normals, through which stored meshes
// and packed points keep a vertex normal as one byte.
#pragma once

#include "core/mathlib.h"

namespace VX {

inline constexpr int kNormalCount = 256;

// Entry n is the normal that byte n stands for; every entry has unit length
// within 1e-6. Six pairs of entries are equal: 17 and 111, 22 and 97, 36 and
// 142, 51 and 219, 64 and 205, 132 and 153.
extern const Point3F kNormalTable[kNormalCount];

// The byte of the table entry closest in direction to v (the largest dot
// product; of equal entries the lower index). v need not be unit length; a
// zero or NaN vector gives 0. Every table entry maps back to its own index,
// or to the lower index of its pair.
u8 NearestNormalIndex(const Point3F& v);

}  // namespace VX
