// Fuzz target: mount tables as the data-disc mapping reads them, with their
// escaped mount points; each run starts from an empty drive table.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("mounts", data, size);
    win::layer::MapDataDiscs("mounts");
    win::GetLogicalDrives();
    for (char c = 'A'; c <= 'Z'; ++c) win::layer::MapDrive(c, "");
    return 0;
}
