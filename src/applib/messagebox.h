// The library's formatted message box, shown over the main window.
#pragma once

#include "platform/win/types.h"

// The longest text MessageBoxF shows, NUL included; a longer one is cut.
inline constexpr unsigned GSMESSAGEBOX_TEXT_SIZE = 1024;

// Formats the text (printf rules; a null format shows an empty text, cut to
// GSMESSAGEBOX_TEXT_SIZE - 1 characters) and shows it in a message box over
// the main window (none without one) with that caption (MessageBoxA's rules)
// and MB_* style; returns the button pressed (ID*).
int MessageBoxF(win::UINT style, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));
