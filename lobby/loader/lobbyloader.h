// Makes the online-service client library loadable by name through the
// platform layer (LoadLibraryA("palmekNW.dll")): the module is backed by the
// shared library file given here, opened with dlopen on first load.
#pragma once

#include <string>

namespace lobby {

inline constexpr const char* kClientLibraryName = "palmekNW.dll";

// Registers `path` as the file behind kClientLibraryName (replacing an earlier
// one). An empty path, or a file that cannot be opened, makes the load fail.
void RegisterClientLibrary(const std::string& path);

}  // namespace lobby

#include "platform/win/modules.h"

namespace lobby {

// The client library loaded by name with its 29 entry points (null where
// missing), in the order of kEntryPoints. `loaded` is false, and the module
// already freed, when the library is missing or lacks a required entry point
// (all but GetGameOption, CheckPlayersJoiningStatus and WasGameRunning).
struct ClientLibrary {
    win::HMODULE module = nullptr;
    win::FARPROC procs[29] = {};
    bool loaded = false;
};
ClientLibrary LoadClientLibrary();

}  // namespace lobby
