// Fuzz target: the rod settings' part of a saved game. Whatever the bytes,
// a chunk that loads leaves every setting within its range, so that the drag
// factor and rod tables are indexed safely.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/pole.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    fishing::gPoleSettings = fishing::PoleSettings{};
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    if (!fishing::Pole::Load(&stream)) return 0;
    const fishing::PoleSettings& s = fishing::gPoleSettings;
    if (s.type < 0 || s.type > fishing::kRodTypeMax || s.duty < 0 || s.duty > fishing::kRodDutyMax ||
        s.lineTest < fishing::kLineTestMin || s.lineTest > fishing::kLineTestMax || s.drag < 0 ||
        s.drag > fishing::kDragMax || s.rodId < 0 || s.rodId > fishing::kRodIdMax)
        __builtin_trap();
    fishing::RodChoice rod{};
    if (!fishing::LookupRod(s.rodId, &rod) || !std::isfinite(fishing::GetLineStrength())) __builtin_trap();
    return 0;
}
