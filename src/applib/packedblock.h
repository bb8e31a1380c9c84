// Packed blocks: the unit in which bitmap tables store pixel data, raw or
// compressed with the library's LZ coder.
//
// Layout (little-endian):
//   u8  method: low 7 bits 0 stored, 3 LZ-compressed; bit 7 set in the
//       blocks of files after version 1000;
//   with bit 7:    u32 stored length + 4, u32 unpacked length, stored bytes;
//   without bit 7: u32 stored length, stored bytes (the unpacked length is
//                  the size the reader expects).
// An empty block is the method byte, u32 4 and u32 0.
#pragma once

#include "platform/basetypes.h"

class GSFile;

inline constexpr u8 PACK_STORED = 0;
inline constexpr u8 PACK_LZ = 3;
inline constexpr u8 PACK_NEW_FORMAT = 0x80;

// Reads one packed block at the file's position.
//
// The output length is the capacity when a capacity is given (non-zero) and
// either *buffer is null or the capacity is below the unpacked length;
// otherwise the unpacked length. With *buffer null a block of the output
// length is allocated (MemAlloc) and handed back in *buffer; otherwise the
// output goes into *buffer, which holds the capacity and is never written
// past it.
//
// Returns the output length; bytes the stored data does not fill are 0.
// Returns 0 with nothing allocated when a length is 0, when the method byte
// names no method (4 and above: the file is moved back onto that byte), and
// (last error 2) when the block is damaged: a stored length field below 4, a
// stored length beyond the end of the file, an unpacked length the stored
// bytes cannot make, too few stored bytes, LZ data that is cut short or
// reaches back before its output, or (a block with bit 7 read to its
// unpacked length) stored bytes that do not make exactly that length: LZ
// data with tokens or bytes left over or too few, stored data of another
// length.
u32 ReadPackedBlock(GSFile& file, void** buffer, u32 capacity);
// The most bytes a packed block starting at the file's position can unpack
// to, from the bytes left in the file (an LZ token of 2 bytes and a flag bit
// makes at most 66 bytes); saturates at 0xFFFFFFFF.
u32 PackedBlockMostBytes(GSFile& file);

// Writes size bytes as one block (method 3: LZ-compressed; anything else:
// stored), in the format with bit 7. Size 0 writes the empty block.
// *stored (when not null) receives the stored length. False when the file is
// not open or a write came up short.
bool WritePackedBlock(GSFile& file, const void* data, u32 size, u32 method, u32* stored);
