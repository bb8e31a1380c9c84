// The folder the game keeps its own files in (player files, the hall of
// fame, saved games), the mapping of player names to safe file names, and
// the replacement of a file by a finished temporary one.
#pragma once

#include <string>

#include "platform/basetypes.h"

namespace career {

// The folder, as the program names it.
inline constexpr char kSaveGamesDir[] = ".\\SaveGames";

// "<folder>\<name>".
std::string SaveGamesPath(const char* name);

// A file name made of a player's name: control characters, '/', '\' and ':'
// become '_', and so does every '.' that another '.' follows, so the result
// has no "..", names no other folder and is its own mapping. Null or empty
// gives "".
std::string SafeFileName(const char* name);

// Moves the finished temporary file over the target in one step (the target
// is replaced whole or not at all), flushed to the disk before and after
// (win::layer::ReplaceFileDurably). When that fails before the rename the
// temporary file is removed and the target left as it was. Both are program
// paths.
bool ReplaceWithTemporary(const std::string& temporary, const std::string& target);

// Removes a file (program path); false when there was none to remove.
bool RemoveProgramFile(const std::string& path);

}  // namespace career
