/*
 * Walks NUL-terminated text byte by byte. The four comparisons share one template, Compare, which
 * picks case folding at compile time and the length bound at run time; StrAppend builds on StrLen
 * and StrCopy, so the end it returns can serve as the next destination. No routine knows the size
 * of a destination, so callers must provide the room.
 */
#include "base/strings.h"

namespace {

// Without the cast a byte such as 0xE9 would be negative where char is signed and sort before 'A'.
inline int Byte(char c) { return static_cast<unsigned char>(c); }

template <bool IgnoreCase>
i32 Compare(const char* a, const char* b, u32 n, bool bounded) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    for (u32 i = 0; !bounded || i < n; ++i) {
        int ca = Byte(a[i]);
        int cb = Byte(b[i]);
        if constexpr (IgnoreCase) {
            ca = StrLower(ca);
            cb = StrLower(cb);
        }
        if (ca != cb) return ca - cb;
        // Both strings end here together; reading on would pass their ends.
        if (ca == 0) break;
    }
    return 0;
}

}  // namespace

u32 StrLen(const char* s) {
    if (!s) return 0;
    u32 n = 0;
    while (s[n]) ++n;
    return n;
}

char* StrCopy(char* dst, const char* src) {
    if (!dst) return dst;
    if (!src) {
        *dst = 0;
        return dst;
    }
    while ((*dst = *src++) != 0) ++dst;
    return dst;
}

char* StrNCopy(char* dst, const char* src, u32 n) {
    if (!dst || !src) return dst;
    u32 i = 0;
    // n is tested before src is read, so src needs no NUL within n. With n = 3, "abc" gets no NUL
    // and "ab" gets one at dst[2].
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    if (i < n) dst[i] = 0;
    return dst + i;
}

char* StrAppend(char* dst, const char* src) {
    if (!src) return nullptr;
    if (!dst) return dst;
    return StrCopy(dst + StrLen(dst), src);
}

i32 StrCompare(const char* a, const char* b) { return Compare<false>(a, b, 0, false); }
i32 StrNCompare(const char* a, const char* b, u32 n) { return Compare<false>(a, b, n, true); }
i32 StrICompare(const char* a, const char* b) { return Compare<true>(a, b, 0, false); }
i32 StrNICompare(const char* a, const char* b, u32 n) { return Compare<true>(a, b, n, true); }

const char* StrFindChar(const char* s, int c) {
    if (!s) return nullptr;
    const char ch = static_cast<char>(c);
    if (ch == 0) return nullptr;
    for (; *s; ++s)
        if (*s == ch) return s;
    return nullptr;
}

const char* StrIFindChar(const char* s, int c) {
    if (!s) return nullptr;
    const int want = StrLower(Byte(static_cast<char>(c)));
    if (want == 0) return nullptr;
    for (; *s; ++s)
        if (StrLower(Byte(*s)) == want) return s;
    return nullptr;
}

const char* StrFindLastChar(const char* s, int c) {
    if (!s) return nullptr;
    const char ch = static_cast<char>(c);
    const char* p = s + StrLen(s);
    for (;;) {
        if (*p == ch) return p;
        // Tested before the step back, so p never goes below s, even for an empty string.
        if (p == s) return nullptr;
        --p;
    }
}

char* StrFindLastChar(char* s, int c) {
    return const_cast<char*>(StrFindLastChar(static_cast<const char*>(s), c));
}

i32 StrToInt(const char* s) {
    if (!s) return 0;
    // The terminating NUL ends the skip like any other text end.
    while (*s && static_cast<signed char>(*s) <= 32) ++s;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    // Unsigned arithmetic wraps instead of overflowing: 4294967295 comes back as -1, and
    // -2147483648 is reached exactly.
    u32 value = 0;
    while (*s >= '0' && *s <= '9') value = value * 10u + static_cast<u32>(*s++ - '0');
    if (negative) value = 0u - value;
    return static_cast<i32>(value);
}
