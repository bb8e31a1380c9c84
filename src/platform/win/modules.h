// Modules of the platform layer: the program's own module with its string
// table, and named modules that other parts of the layer register (an OpenGL
// loader, say) in place of DLLs. Same names, arguments and values as the
// originals.
#pragma once

#include <cstdint>

#include "platform/win/kernel.h"
#include "platform/win/types.h"

namespace win {

inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// A procedure of a module, cast to its real type by the caller. It is
// void (*)() so that casting to and from any function type is warning-free.
using FARPROC = void (*)();

// Loads a registered module by name (directories are ignored, letter case does
// not matter, a name without extension gets ".dll"); the program's own file
// name gives the program's module. Unknown names fail with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// A null name gives the program's own module; otherwise a module that is loaded.
HMODULE GetModuleHandleA(LPCSTR name);

// Copies string `id` of the module's string table (a null module is the
// program's own) into the buffer, cut to size - 1 characters; returns the
// number of characters copied, 0 when there is no such string.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);

}  // namespace win
