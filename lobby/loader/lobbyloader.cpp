// The platform module "palmekNW.dll" over a real shared library.
#include "loader/lobbyloader.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "client/lobbyclient.h"

#include "platform/win/userdirs.h"

namespace lobby {

namespace {

// Backs one module name of the platform layer with a file opened by dlopen. RegisterClientLibrary
// sets the path and installs the two callbacks, which open the file on demand through Handle;
// LoadClientLibrary then looks up each entry point by name. gLock guards the path and the handle.
std::mutex gLock;
std::string gPath;
void* gHandle = nullptr;

void* Handle() {
    std::lock_guard<std::mutex> g(gLock);
    // A failed dlopen leaves gHandle null, so the next call tries again.
    if (!gHandle && !gPath.empty()) gHandle = dlopen(gPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    return gHandle;
}

bool Available() { return Handle() != nullptr; }

win::FARPROC Resolve(const char* name) {
    void* h = Handle();
    return h ? reinterpret_cast<win::FARPROC>(dlsym(h, name)) : nullptr;
}

}  // namespace

void RegisterClientLibrary(const std::string& path) {
    {
        std::lock_guard<std::mutex> g(gLock);
        gPath = path;
        // The old file stays mapped: procedures looked up from it may still be held.
        gHandle = nullptr;
    }
    // Runs after gLock is released: both callbacks take that lock, and it is not recursive.
    win::layer::RegisterModuleResolver(kClientLibraryName, {&Available, &Resolve});
}

}  // namespace lobby

namespace lobby {

ClientLibrary LoadClientLibrary() {
    ClientLibrary lib;
    lib.module = win::LoadLibraryA(kClientLibraryName);
    if (!lib.module) return lib;
    bool complete = true;
    for (size_t i = 0; i < 29; ++i) {
        lib.procs[i] = win::GetProcAddress(lib.module, kEntryPoints[i]);
        bool optional = false;
        for (const char* o : kOptionalEntryPoints) optional = optional || std::strcmp(o, kEntryPoints[i]) == 0;
        if (!lib.procs[i] && !optional) complete = false;
    }
    if (!complete) {
        win::FreeLibrary(lib.module);
        // Clears the procedure pointers too, as they belong to the module just freed.
        lib = ClientLibrary{};
        return lib;
    }
    lib.loaded = true;
    return lib;
}

}  // namespace lobby
