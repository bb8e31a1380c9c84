// The library's LZ coder, used for the pixel data of bitmap tables.
//
// Compressed data is a token count, a block of flag bits and the tokens:
//   - the count T: one byte n = (T >= 256) + (T >= 65536), then, when n is 2,
//     T >> 24 and (T >> 16) & 0xFF, when n >= 1 (T >> 8) & 0xFF, then T & 0xFF;
//   - ceil(T / 8) flag bytes, one bit per token, most significant bit first;
//   - the tokens: a clear bit is one literal byte; a set bit is two bytes v
//     (high byte first) that copy (v & 63) + 3 bytes from (v >> 6) + 1 bytes
//     back in the output, byte by byte (the copy may overlap what it makes).
// Matches are 3..66 bytes long and reach 1..1024 bytes back.
#pragma once

#include "platform/basetypes.h"

inline constexpr u32 LZ_MIN_MATCH = 3;
inline constexpr u32 LZ_MAX_MATCH = 66;
inline constexpr u32 LZ_WINDOW = 1024;

// Size of the work buffer the compressor is given for size input bytes:
// max(2 x size, 1024); it always holds the result.
u32 LZWorkSize(u32 size);

// Compresses size bytes into out (capacity bytes). Returns the compressed
// length, or 0 when it does not fit (or size is 0).
//
// Every earlier position within the window that starts with the same byte is
// a candidate; the longest match wins (the earliest among equally long ones),
// capped at 66 bytes and at the bytes left, and a match shorter than 3 bytes
// is sent as a literal.
u32 LZCompress(const u8* source, u32 size, u8* out, u32 capacity);

// Decodes size bytes of compressed data into out, stopping once outSize
// bytes are made; *made (when not null) receives the number of bytes made.
// False when the data is damaged: it ends inside the count, the flags or a
// token that is still needed, or a match reaches back before the start of
// the output. *usedUp (when not null) tells whether the decoding took every
// token the count names and every byte of the data, the last token ending
// at the last byte made: data decoded to its full length that is not used
// up so has gone astray (damaged tokens still decode to something).
bool LZDecode(const u8* data, u32 size, u8* out, u32 outSize, u32* made, bool* usedUp = nullptr);
