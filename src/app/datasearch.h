// The places where the game's data volumes may lie: the current directory,
// the install path and the data disc's folder as the settings record them.
#pragma once

#include "platform/basetypes.h"

// The i-th place, i from 1 to 7: "." (the current directory); "InstallPath"
// and "CDPath" of the program's own settings section; the same two of the
// publisher's "Palmek.ini"; the same two of the configuration store. Null for
// any other i. A missing key, and a value of MAX_PATH characters or more,
// give an empty string. The result is one static buffer that the next call
// overwrites.
const char* GetDataSearchPath(i32 i);

// A string of the configuration store (gConfig) from its top key. The result
// is a static buffer; "" when missing.
const char* GetConfigStoreString(const char* key);
// Writes one there; true on success.
bool PutConfigStoreString(const char* key, const char* value);
