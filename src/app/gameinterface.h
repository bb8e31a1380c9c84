// The game's own interface button types and cursor, as start-up installs them.
#pragma once

// Registers the game's button types 65, 66 and 67 with the interface loader
// and installs the game cursor hook.
void SetupGameInterface();
