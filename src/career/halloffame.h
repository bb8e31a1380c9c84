// The hall of fame's data: the best results reached on this machine per
// category (species, skill level, tournament weight or career points), kept
// in ".\SaveGames\HallOfFame.dat".
//
// The file is the entries one after another to its end, each: name and home
// (NUL-terminated texts, at most 255 bytes each), score u32, second value
// u32, category u8, flag u8.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace career {

inline constexpr char kHallOfFameFile[] = "HallOfFame.dat";
// Written under this name first (".." keeps it apart from every player file).
inline constexpr char kTempHallOfFameFile[] = "HallOfFame..tmp";
inline constexpr u32 kHallTextMax = 255;          // bytes of a stored text, its NUL included
inline constexpr u32 kHallEntriesPerCategory = 10;  // kept in the file
// AddEntry reports a placing among this many of the category.
inline constexpr u32 kHallPlacingRanks = 9;
// Category byte: bits 0..3 the hall species code, bit 4 tournament weight
// (clear: career points), bits 5..6 the skill level.
inline constexpr u8 kHallTournamentBit = 0x10;
inline constexpr u32 kHallSkillShift = 5;

// The hall species code of a species group 0..6 (Black Bass, Pike, Perch,
// Catfish, Trout, Panfish, White Bass); codes run 0 Black Bass, 1 White
// Bass, 2 Catfish, 3 Pike, 4 Perch, 5 Trout, 6 Panfish. A group outside
// 0..6 gives 0.
u8 HallSpeciesCode(i32 speciesGroup);
// The category byte of a result.
u8 HallCategory(bool isTournament, i32 speciesGroup, i32 skillLevel);

struct HallEntry {
    std::string name;
    std::string home;
    i32 score = 0;         // career points, or tournament weight in tenths of a pound
    u32 secondValue = 0;   // career winnings, or the status screen's second figure
    u8 flag = 0;
    u8 category = 0;
};

class HallOfFame {
public:
    // Reads the whole file into the list in file order, once (a loaded flag
    // keeps a second call from reading again). An entry cut by the end of
    // the file is dropped. True when the list is loaded (a missing file
    // loads as empty).
    bool Load();
    // Frees the list and clears the loaded flag.
    void Free();
    // Loads, inserts the entry, rewrites the file (the best ten of each
    // category) and frees the list. True when the entry placed among the
    // first nine of its category or opened a new one. False also when the
    // file could not be rewritten (the old one is then kept).
    bool AddEntry(const char* name, const char* home, bool isTournament, i32 speciesGroup, i32 skillLevel,
                  i32 score, u32 secondValue, u8 flag);
    // The list, sorted by category ascending, then score descending (as
    // the file has it).
    const std::vector<HallEntry>& Entries() const { return entries; }
    bool IsLoaded() const { return loaded; }
    // True when the last AddEntry wrote its file.
    bool LastWriteOk() const { return lastWriteOk; }

    // The entry placed into the list: before the first of its category with a
    // score less than or equal to its own, else after the last of its
    // category, or at its category's place in order. Returns its rank in the
    // category (0 best) and whether the category was new.
    u32 Insert(const HallEntry& entry, bool* newCategory);
    // Writes the list to the file (at most ten per category, in list order)
    // through a temporary file; false when that fails.
    bool Save() const;

private:
    std::vector<HallEntry> entries;
    bool loaded = false;
    bool lastWriteOk = true;
};

extern HallOfFame gHallOfFame;

}  // namespace career
