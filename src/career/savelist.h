// The listing of saved games (".\SaveGames\*.FRE", "*.TOU", "*.CAR"), grouped
// by player under heading rows, and the naming of a new save: its file name
// and the description the save screen proposes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace career {

inline constexpr char kSavedGamePrefix[] = "Kovra3D";  // the seven letters before a save's number
inline constexpr char kSavedGameChunkTag[] = "GAM:";
inline constexpr u32 kSaveRowNameSize = 33;
inline constexpr u32 kSaveRowDescriptionSize = 43;
inline constexpr u32 kSaveRowPathSize = 44;

enum SaveRowType : u32 { kSaveRowEmpty = 0, kSaveRowHeading = 1, kSaveRowGame = 2 };

// One row of the listing (128 bytes); texts always terminated.
struct SaveListRow {
    char playerName[kSaveRowNameSize] = {};
    char description[kSaveRowDescriptionSize] = {};
    char filePath[kSaveRowPathSize] = {};  // ".\SaveGames\<file>"
    u32 type = kSaveRowEmpty;
};

// "FRE", "TOU", "CAR" for the game kinds 0, 1, 2; null for another kind.
const char* SavedGameExtension(i32 kind);

// Lists the saved games of a kind into rows: every file of the kind's
// extension that opens with a "GAM:" chunk gives a game row with the player
// name and description its chunk holds, also when the rest is cut short or
// damaged (files whose path does not fit a row are left out), with a heading
// row for each player. Rows come sorted (SortSaveRows); the number of rows.
i32 ListSavedGames(i32 kind, std::vector<SaveListRow>* rows);
// Sorts by player name, then description (heading before game rows of one
// player), turns a heading equal to the one before it into an empty row,
// sorts again and drops the empty rows.
void SortSaveRows(std::vector<SaveListRow>* rows);
// The game rows of one player (the save screen's own list).
std::vector<SaveListRow> PlayerSaveRows(const std::vector<SaveListRow>& rows, const char* playerName);

// The file of a new save of the kind: ".\SaveGames\Kovra3D<nnn>.<ext>",
// the number one more than the largest that follows the seven-letter prefix
// in the names of all the kind's files, and past any name already taken.
// Empty for a kind outside 0..2.
std::string NewSavedGamePath(i32 kind);

// The description proposed for a new save on the lake: "<name> #<n>", the
// name cut at spaces (a trailing comma dropped) until "       <name> #99"
// fits (fits null: always), n one more than the largest number after
// "<name> #" in the player's game rows.
std::string ProposeSaveDescription(const char* lakeName, const std::vector<SaveListRow>& playerRows,
                                   const std::function<bool(const char*)>& fits);

}  // namespace career
