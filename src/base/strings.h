// The library's string routines. Every one of them accepts null strings: a
// null string that is read counts as empty, and a null destination is left
// alone.
#pragma once

#include "platform/basetypes.h"

// Length; 0 for null.
u32 StrLen(const char* s);

// Copies src (an empty string for null src) to dst and returns the position
// of dst's terminating NUL; a null dst is left alone and returned.
char* StrCopy(char* dst, const char* src);

// Copies at most n characters and writes a NUL only when the source ends
// before n characters. Returns the position after the last character copied
// (dst itself when nothing was copied, or when dst or src is null).
char* StrNCopy(char* dst, const char* src, u32 n);

// Appends src to dst and returns the end as StrCopy does; null src gives null.
char* StrAppend(char* dst, const char* src);

// Comparisons: 0 when equal, else the difference of the first differing
// characters (unsigned bytes; lowered in the I forms). Two nulls are equal and
// a null string sorts before any string (also before an empty one). n = 0
// compares nothing.
i32 StrCompare(const char* a, const char* b);
i32 StrNCompare(const char* a, const char* b, u32 n);
i32 StrICompare(const char* a, const char* b);
i32 StrNICompare(const char* a, const char* b, u32 n);

// First occurrence of c; null when absent, when s is null or when c is NUL.
const char* StrFindChar(const char* s, int c);
// First occurrence of c ignoring case; null as StrFindChar.
const char* StrIFindChar(const char* s, int c);
// Last occurrence of c, searching back from the terminating NUL (so NUL
// finds the terminator); null when absent or when s is null.
const char* StrFindLastChar(const char* s, int c);
char* StrFindLastChar(char* s, int c);

// Skips leading bytes whose signed value is at most 32 (blanks, controls and
// bytes 128-255), takes an optional '-' and then decimal digits; 0 when no
// digit follows or for null.
i32 StrToInt(const char* s);

// Lower-cases an ASCII letter the way the comparisons above do.
inline int StrLower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
