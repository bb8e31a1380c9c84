// The command dispatcher: menu, keyboard and joystick commands carried out.
// What it keeps between commands (reel speed, the lure camera's check mark)
// and the check marks a saved game sets are the shell's (app/commands.h).
#pragma once

#include "applib/commandids.h"
#include "game/layers.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

namespace game {

// The dispatcher over the layers' answers (the game's own unless a test
// hands in its own).
class Commands {
public:
    explicit Commands(const Layers& layers = {}) : layers_(layers) {}
    // Carries out a command. Unknown ids do nothing.
    void Execute(CommandId id) const;
    // Carries out a command message's word (wParam of WM_COMMAND): the id in
    // the low word, its origin in the high word (non-zero, 0x8000, from the
    // menu, which was drawn over what the command opens).
    void ExecuteMessage(win::WPARAM word) const;

private:
    const Layers layers_;
};

// The program's dispatcher: Commands().Execute and ExecuteMessage.
void ExecuteCommand(CommandId id);
void ExecuteCommandMessage(win::WPARAM word);

}  // namespace game
