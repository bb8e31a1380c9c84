/*
 * Steps one word modulo 2^32 and returns bits 16 to 30; seed 1 first gives 41.
 */
#include "base/runtimerand.h"

namespace {
u32 gState = 1;
}  // namespace

i32 RuntimeRand() {
    gState = gState * 214013u + 2531011u;
    return static_cast<i32>((gState >> 16) & 0x7FFFu);
}

void RuntimeSrand(u32 seed) { gState = seed; }
