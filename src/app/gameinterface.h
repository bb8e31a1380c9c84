// The game's own interface button types and cursor, as start-up installs them.
#pragma once

// Installs the game cursor hook (the game's button types 65, 66 and 67 come
// with ProgInterface). Loading an interface does it too.
void SetupGameInterface();
