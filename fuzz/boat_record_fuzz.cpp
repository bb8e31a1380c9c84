// Fuzz target: the boat's part of a saved game. A record that reads must
// leave a position and rotation of finite numbers; one that does not must
// leave the boat as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/boat.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    fishing::Boat boat;
    boat.position = {1, 2, 3};
    boat.rotation = {4, 5, 6};
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    const bool read = boat.Load(&stream);
    const Point3F& p = boat.position;
    const Point3F& r = boat.rotation;
    if (read) {
        for (f32 v : {p.x, p.y, p.z, r.x, r.y, r.z})
            if (!std::isfinite(v)) __builtin_trap();
    } else if (p.x != 1 || p.y != 2 || p.z != 3 || r.x != 4 || r.y != 5 || r.z != 6) {
        __builtin_trap();
    }
    return 0;
}
