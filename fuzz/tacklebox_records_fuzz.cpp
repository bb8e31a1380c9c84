// Fuzz target: the rod page's and the cast page's records in a saved game.
// Whatever the bytes, a record the readers accept leaves the page on a rod,
// line and cast that exist, and writing them back succeeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fuzz_util.h"
#include "screens/castpage.h"
#include "screens/rodpage.h"
#include "screens/tacklebox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    gTackleBox.Reset();
    if (LoadRodSelection(&stream)) {
        if (!RodSelectionValid(CurrentRodSelection()) || SelectionToRodId(CurrentRodSelection()) < 0) __builtin_trap();
    }
    if (LoadCastType(&stream)) {
        if (CastButton() < kCastButtonFirst || CastButton() >= kCastButtonFirst + kCastButtonCount) __builtin_trap();
    }
    fuzz::NullSink sink;
    if (!SaveRodSelection(&sink) || !SaveCastType(&sink)) __builtin_trap();
    return 0;
}
