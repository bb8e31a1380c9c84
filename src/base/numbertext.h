// Numbers as text in the settings and saved files: always with a '.',
// whatever the C locale says.
#pragma once

#include <string>

#include "platform/basetypes.h"

// A number with `decimals` digits after the '.', as "%.*f" prints it in the
// "C" locale ("nan", "inf" and "-inf" for those values).
std::string FormatFixed(f64 value, int decimals);
// Reads a number written with a '.', after leading blanks and an optional
// '+', as far as it goes ("1.5x" gives 1.5); false, leaving *out alone, when
// no number starts there, it is out of range, or for null.
bool ParseFloat(const char* s, f64* out);
