// The library's additive random generator: 56 words of state, each draw adds
// one word to another and returns the low 16 bits of the sum.
#pragma once

#include "platform/basetypes.h"

// Restarts the generator from its seed table.
void InitRandom();
// The next value, 0..65535 (the generator starts itself on first use).
i32 GetRandom();
// Advances the generator by (seed mod 10000) draws.
void SeedRandom(u32 seed);
