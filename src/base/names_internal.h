// Inside the name table: the add operation that reports its failure code
// instead of leaving it in the last error.
#pragma once

#include "platform/basetypes.h"

// As NameTableAdd; *error receives 0, 5 (no free domain) or 6 (id taken) and
// the last error is left alone.
u32 NameTableAddStatus(u32 domain, u32 id, const char* text, i32* error);
