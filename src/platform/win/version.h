// The version of the system the program runs on, as the original reports it.
#pragma once

#include "platform/win/types.h"

namespace win {

// The low byte is the major version, the next byte the minor version; the top
// bit is set on the consumer line of the system. This layer reports version
// 4.0 of that line (so never Win32s, whose major version is below 4).
DWORD GetVersion();

}  // namespace win
