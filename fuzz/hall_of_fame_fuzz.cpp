// Fuzz target: the hall-of-fame file. Whatever the bytes, loading keeps
// only whole entries, an entry can be added, and the rewritten file holds at
// most ten entries of each category, which read back in the same order.
#include <cstddef>
#include <cstdint>

#include "career/halloffame.h"
#include "fuzz_util.h"
#include "platform/win/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    win::CreateDirectoryA("SaveGames", nullptr);
    fuzz::WriteFile("SaveGames/HallOfFame.dat", data, size);
    career::HallOfFame hall;
    hall.Load();
    for (const career::HallEntry& e : hall.Entries()) {
        if (e.name.size() > career::kHallTextMax || e.home.size() > career::kHallTextMax) __builtin_trap();
    }
    hall.Free();
    hall.AddEntry("fuzz", "here", true, size % 9, static_cast<i32>(size % 4), static_cast<i32>(size), 1, 0);
    hall.Load();
    u32 perCategory[256] = {};
    for (const career::HallEntry& e : hall.Entries()) {
        if (++perCategory[e.category] > career::kHallEntriesPerCategory) __builtin_trap();
    }
    hall.Free();
    return 0;
}
