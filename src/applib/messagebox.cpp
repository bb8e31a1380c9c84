// The library's formatted message box.
#include "applib/messagebox.h"

#include <cstdarg>
#include <cstdio>

#include "applib/app.h"
#include "platform/win/user.h"

using namespace win;

int MessageBoxF(UINT style, const char* caption, const char* format, ...) {
    // Bounded: a long text is cut to the buffer.
    static char text[GSMESSAGEBOX_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    if (format != nullptr)
        std::vsnprintf(text, sizeof text, format, args);
    else
        text[0] = '\0';
    va_end(args);
    return MessageBoxA(gApp.mainWindow, text, caption, style);
}
