// Fuzz target: the lake's route network read from a route animation (a
// ".gsa" file whose "ANM:" chunk comes first, or the chunk's bytes alone).
// Whatever the bytes, the table stays within its 899 segments, ends with an
// all-zero entry, and a route search over it finishes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_util.h"
#include "screens/travel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t skip = 0;
    if (size >= 8 && std::memcmp(data, "ANM:", 4) == 0) skip = 8;
    auto net = std::make_unique<RouteNetwork>();
    if (!ParseRouteAnimation(data + skip, size - skip, net.get())) {
        if (net->count != 0) __builtin_trap();
        return 0;
    }
    if (net->count < 0 || net->count > kRouteMaxSegments) __builtin_trap();
    const RouteSegment& end = net->segments[net->count];
    if (end.x0 != 0 || end.y0 != 0 || end.x1 != 0 || end.y1 != 0) __builtin_trap();
    RouteLengthOnNetwork(net.get(), 13, 12, 628, 419);
    return 0;
}
