/*
 * Keeps two indices 31 places apart on a ring of 56 words; GetRandom stores each sum back at k, so
 * every draw shapes later ones.
 */
#include "base/random.h"

#include <cstring>

namespace {

const u32 kSeedTable[56] = {
    56611, 38195, 62413, 19394, 63458, 41695, 43632, 24746, 5195,  35144, 6442,  27405, 40459, 64497,
    34311, 18013, 60148, 27133, 27716, 6951,  56177, 58255, 43956, 56391, 4062,  19854, 64637, 36152,
    22856, 58223, 43554, 12070, 17402, 46501, 8427,  60805, 62915, 33183, 11676, 45677, 59691, 38869,
    15777, 35309, 58356, 29877, 44,    54111, 15112, 3573,  62078, 49776, 9609,  11915, 25426, 55853,
};

u32 state[56];
i32 j = -1;
i32 k = -1;

}  // namespace

void InitRandom() {
    std::memcpy(state, kSeedTable, sizeof state);
    j = 24;
    k = 55;
}

i32 GetRandom() {
    if (j < 0 || k < 0) InitRandom();
    // First draw after a restart: 55853 + 4062 = 59915.
    state[k] += state[j];
    const u32 value = state[k];
    if (++k == 56) k = 0;
    if (++j == 56) j = 0;
    return static_cast<i32>(value & 0xFFFFu);
}

// Draws on from the present state, so a seed repeats its sequence only from the same starting
// state.
void SeedRandom(u32 seed) {
    for (u32 n = seed % 10000; n > 0; --n) GetRandom();
}
