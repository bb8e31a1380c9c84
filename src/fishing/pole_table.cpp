// The rod id table: nine rod models, each with its line tests, numbered in
// one run of rod ids 0..42.
#include "fishing/pole.h"

namespace fishing {

namespace {

constexpr RodModel kModels[kRodModelCount] = {
    {0, "5.5 ft. &Light", 5.5f, 0, 0, 4, {4, 6, 8, 10, 0}},
    {0, "6.0 ft. &Medium", 6.0f, 1, 4, 5, {8, 10, 12, 14, 17}},
    {0, "7.0 ft. &Heavy", 7.0f, 2, 9, 5, {12, 14, 17, 20, 25}},
    {1, "6.0 ft. &Light", 6.0f, 0, 14, 4, {8, 10, 12, 14, 0}},
    {1, "6.5 ft. &Medium", 6.5f, 1, 18, 5, {10, 12, 14, 17, 20}},
    {1, "7.0 ft. &Heavy", 7.0f, 2, 23, 5, {14, 17, 20, 25, 30}},
    {1, "7.0 ft. E&xtra Heavy", 7.0f, 3, 28, 5, {17, 20, 25, 30, 40}},
    {2, "6.5 ft. &Medium", 6.5f, 1, 33, 5, {10, 12, 17, 20, 25}},
    {2, "7.0 ft. &Heavy", 7.0f, 2, 38, 5, {12, 17, 20, 25, 30}},
};

}  // namespace

const RodModel* RodModels() { return kModels; }

bool LookupRod(i32 rodId, RodChoice* out) {
    for (const RodModel& m : kModels) {
        if (rodId >= m.firstId && rodId < m.firstId + m.lineTestCount) {
            *out = RodChoice{&m, m.lineTests[rodId - m.firstId]};
            return true;
        }
    }
    return false;
}

}  // namespace fishing
