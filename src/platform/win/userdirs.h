// Controls of the platform layer for the per-user state it keeps in place of
// the machine's own: the user's configuration directory (home of the Windows
// directory and of the registry store) and the registry of loadable modules.
// The program's own code never needs these; start-up code and tests do.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win/modules.h"
#include "platform/win/types.h"

namespace win::layer {

// ---- the user's configuration directory ----------------------------------------
// By default $XDG_CONFIG_HOME/kovra3d, or ~/.config/kovra3d without it; the
// environment variable KOVRA3D_CONFIG overrides that, and a call here (a host
// directory; an empty string returns to the default) overrides both. Changing
// it makes the registry store load again from the new place on its next use.
void SetConfigDirectory(const std::string& hostDir);
std::string ConfigDirectory();

// The host folder standing in for the Windows directory: "windows" under the
// configuration directory, created on demand.
std::string WindowsDirectory();

// ---- the registry store --------------------------------------------------------
// The file that holds the registry (in the configuration directory). A store
// file that cannot be read back is moved aside to RegistryFile() + ".bad" and
// the registry starts empty.
std::string RegistryFile();

// Forgets the registry held in memory; the next registry call loads it again
// from RegistryFile(). Open key handles stay valid (they name key paths).
void ReloadRegistry();

// ---- modules -------------------------------------------------------------------
// Makes a module of that name loadable by LoadLibraryA, with its procedures for
// GetProcAddress. The name is matched like LoadLibraryA's argument (file part
// only, any letter case, ".dll" when it has no extension). Registering a name
// again replaces its procedures and keeps its handle and load count.
using ModuleProcs = std::vector<std::pair<std::string, FARPROC>>;
void RegisterModule(const std::string& name, const ModuleProcs& procs);

// A module whose procedures are also found on demand, as a loader of a host
// library needs: `available` says whether the module can be loaded now
// (false: LoadLibraryA fails with ERROR_MOD_NOT_FOUND, as for a DLL whose file
// is missing; null: always), and `resolve` gives a procedure by name that the
// registered list lacks (null, or null answers: ERROR_PROC_NOT_FOUND). Both
// are called without the module lock held. RegisterModule of the name again
// drops them.
struct ModuleResolver {
    bool (*available)() = nullptr;
    FARPROC (*resolve)(const char* name) = nullptr;
};
// Sets the resolver of a module, registering it (with no procedures) when it
// is not registered yet.
void RegisterModuleResolver(const std::string& name, const ModuleResolver& resolver);

// Forgets a registered module; handles to it stop working. False when unknown.
bool UnregisterModule(const std::string& name);

// The program's own module handle (what GetModuleHandleA(nullptr) returns, and
// the instance handle the entry point hands on).
HMODULE ProgramModule();

}  // namespace win::layer
