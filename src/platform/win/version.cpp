/*
 * Answers the version query with a constant: major 4, minor 0.
 */
#include "platform/win/version.h"

namespace win {

DWORD GetVersion() { return 0xC0000004u; }

}  // namespace win
