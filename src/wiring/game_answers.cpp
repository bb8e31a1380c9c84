// The game's top answers the library's calls of the game's main and its
// commands, and the shell's questions about the preferences.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "applib/app.h"
#include "game/commands.h"
#include "game/prefs.h"
#include "game/startup.h"

namespace wiring {

void WireApplibFromGame() {
    GSGameHooks hooks = GameHooks();
    hooks.gameMain = game::GameMain;
    hooks.executeCommand = game::ExecuteCommandMessage;
    SetGameHooks(hooks);
}

void WireAppFromGame() {
    gAppGameHooks.LoadPreferences = game::LoadPreferences;
    gAppGameHooks.SavePreferences = game::SavePreferences;
}

}  // namespace wiring
