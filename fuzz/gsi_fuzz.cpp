// Fuzz target: interface files (".gsi") loaded by name, moved and unloaded;
// the hotspot list is emptied after each input.
#include <cstddef>
#include <cstdint>

#include "applib/hotspot.h"
#include "applib/interface.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.gsi", data + 1, size - 1);
    GSInterface iface;
    if (iface.Load("in.gsi", data[0] & 3) != 0) iface.Unload();
    ResetHotspots();
    return 0;
}
