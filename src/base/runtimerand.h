// The C runtime's small pseudo-random function: a linear congruential
// generator of one 32-bit state word giving 0..32767, seeded with 1 at start.
// A few world draws (terrain material spread, water ripple rings, the boat's
// bob rates) use it rather than the library's own generators.
#pragma once

#include "platform/basetypes.h"

// The next value, 0..32767.
i32 RuntimeRand();
// Restarts the sequence from the seed.
void RuntimeSrand(u32 seed);
