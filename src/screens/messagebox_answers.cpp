/*
 * Passes the shell's texts to the global function of the same name with a null check-box label.
 */
#include "screens/messagebox_answers.h"

#include "screens/messagebox.h"

namespace app_screen_hooks {

i32 ShowGenericMessageText(const char* message, const char* b1, const char* b2, const char* b3) {
    return ::ShowGenericMessageText(message, b1, b2, b3, nullptr);
}

}  // namespace app_screen_hooks
