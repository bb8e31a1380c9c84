/*
 * Keeps one integer that each set overwrites and a read leaves in place.
 */
#include "base/lasterror.h"

namespace {
i32 lastError = 0;
}

void SetLastErr(i32 code) { lastError = code; }

i32 GetLastErr() { return lastError; }
