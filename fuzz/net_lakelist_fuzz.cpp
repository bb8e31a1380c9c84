// The decoder of one game message's payload, on a copy of exactly the
// received bytes (so that any read past them is caught).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/netmessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) return 0;
    const std::vector<u8> bytes(data, data + size);
    const u8* p = bytes.empty() ? nullptr : bytes.data();
    const u32 n = static_cast<u32>(bytes.size());
    std::vector<u32> ids; net::DecodeLakeList(p, n, &ids);
    return 0;
}
