// The generic message box's answer to the shell's screen hooks: a box of
// the text given, with no check box.
#pragma once

#include "platform/basetypes.h"

namespace app_screen_hooks {
i32 ShowGenericMessageText(const char* message, const char* b1, const char* b2, const char* b3);
}  // namespace app_screen_hooks
