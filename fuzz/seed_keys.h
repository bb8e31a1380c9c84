// Values the fuzz targets and the seed generator agree on.
#pragma once

#include "platform/basetypes.h"

namespace fuzz {
inline constexpr u32 kCipherKey = 0x5EED1234u;  // the enciphered files' key
}  // namespace fuzz
