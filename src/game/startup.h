// The game's start-up: its main function and the program menu's update
// callback, above every layer they drive.
#pragma once

#include "game/layers.h"

namespace game {

// Start-up over the layers' answers (the game's own unless a test hands in
// its own).
class GameStart {
public:
    explicit GameStart(const Layers& layers = {}) : layers_(layers) {}
    // The start-up sequence, then the main loop until the quit flag is set;
    // returns then, or at once when another copy of the game runs.
    void Run() const;
    // Reads [TournamentInfo] (clamped), hands the values to the tournament
    // code and sets the menu's check marks (no program menu: the marks are
    // skipped).
    void SetTournamentDefaults() const;
    // Greys or enables the program menu's items from the game state.
    // Nothing without a program menu.
    void UpdateProgramMenu() const;

private:
    const Layers layers_;
};

// The program's: GameStart().Run(), and the program menu's update callback,
// GameStart().UpdateProgramMenu().
void GameMain();
void ProgramMenuCallback();

}  // namespace game
