/*
 * Converts with std::to_chars and std::from_chars, which ignore the locale.
 */
#include "base/numbertext.h"

#include <charconv>
#include <cmath>
#include <cstring>

std::string FormatFixed(f64 value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest f64 has 309 integer digits, leaving 89 characters for sign, point and decimals;
    // a longer result becomes "0".
    char text[400];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(text, r.ptr);
}

bool ParseFloat(const char* s, f64* out) {
    if (s == nullptr) return false;
    while (*s == ' ' || *s == '\t') ++s;
    // std::from_chars does not accept a leading '+'.
    if (*s == '+') ++s;
    f64 value = 0;
    const std::from_chars_result r = std::from_chars(s, s + std::strlen(s), value);
    if (r.ec != std::errc() || r.ptr == s) return false;
    *out = value;
    return true;
}
