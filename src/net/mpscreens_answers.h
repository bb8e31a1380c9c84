// The network layer's answers to the shell's, the career screens' and the
// save screen's hooks: the chat window, the "Messages" window and the
// multiplayer set-up screens.
#pragma once

#include "app/gamehooks.h"
#include "career/savegamescreens.h"

namespace net {

namespace app_net_hooks {
void ChatUpdateHover();
void UpdateMessagesWindow();
}  // namespace app_net_hooks
namespace app_career_hooks {
void OpenPlayerInfoScreen(i32 flag);
}  // namespace app_career_hooks
namespace save_screen_hooks {
bool NamePlayer();
}  // namespace save_screen_hooks

}  // namespace net
