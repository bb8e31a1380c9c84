// Fuzz target: scatter files (".rnd": a "RND:" chunk of category records and
// a "TAG:" chunk of shape names) read into a scenery manager, their pools
// built and freed.
#include <cstddef>
#include <cstdint>

#include "core/resmanager.h"
#include "fuzz_util.h"
#include "world/scenery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("Fuzz.rnd", data, size);
    {
        world::ObjectManager manager(nullptr);
        manager.LoadScatterFile("Fuzz.rnd");
        manager.BuildScatterPools();
        manager.FreeScatterPools();
    }
    ResetResourceManagerForTesting();
    return 0;
}
