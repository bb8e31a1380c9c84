// Global memory blocks of the platform layer: GlobalAlloc and its family, as
// the clipboard and its callers use them. Same names, arguments and values as
// the originals; every block is a heap block of the layer.
//
// Every block's handle, fixed or moveable, comes from the layer's handle
// table: it is never the block's address, and once the block is freed it is
// never handed out again, so a stale handle stays invalid: calls with it fail
// with ERROR_INVALID_HANDLE. (The original gives a fixed block its address
// as handle; the program only ever passes handles to the Global* calls.)
// GlobalLock returns the block's address; for a moveable block it raises the
// lock count (and gives null for a block of 0 bytes, which the original
// treats as discarded); GlobalUnlock lowers the count. GlobalFree frees a
// block whether it is locked or not.
//
// Every block is zero-filled (GMEM_ZEROINIT is always granted). Blocks above
// 0x7FFFFFFF bytes cannot be had (ERROR_NOT_ENOUGH_MEMORY), as on the 32-bit
// machine the program was written for. The calls may be made from any thread.
#pragma once

#include <cstddef>

#include "platform/win/kernel.h"
#include "platform/win/types.h"

namespace win {

using HGLOBAL = HANDLE;
using SIZE_T = std::size_t;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

inline constexpr DWORD ERROR_NOT_LOCKED = 158;

// A new block of the given size; null on failure.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; null for a bad handle or a moveable block of 0 bytes.
LPVOID GlobalLock(HGLOBAL block);
// Moveable block: TRUE while it stays locked; FALSE with ERROR_SUCCESS once
// it is unlocked, FALSE with ERROR_NOT_LOCKED when it was not locked. Fixed
// block: TRUE. A bad handle: FALSE with ERROR_INVALID_HANDLE.
BOOL GlobalUnlock(HGLOBAL block);
// Null when the block was freed (or the handle was null); the handle itself
// when it is not a block's (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL block);
// The block's size in bytes; 0 for a bad handle (ERROR_INVALID_HANDLE).
SIZE_T GlobalSize(HGLOBAL block);

}  // namespace win

namespace win::layer {

// ---- tests ------------------------------------------------------------------
// The number of global blocks not yet freed.
std::size_t LiveGlobalBlocks();

}  // namespace win::layer
