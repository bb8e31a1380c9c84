// The hall of fame screen and the row texts it shows.
#pragma once

#include <string>
#include <vector>

#include "career/halloffame.h"
#include "platform/basetypes.h"

class ProgInterface;

namespace career {

// The category shown: species group, skill level, tournament or career list.
struct HallOfFameView {
    i32 speciesGroup = 0;
    i32 skill = 0;
    bool tournament = true;
    bool listDropped = false;  // the species list is open below its button
};

// The species list's name of a group, in capitals ("BLACK BASS").
std::string HallSpeciesTitle(i32 group);
// The rows of a category: "rank\tname\thome\tscore", the name cut to 22
// characters, at most ten.
std::vector<std::string> HallRows(const std::vector<HallEntry>& entries, u8 category);

void ShowHallOfFame();
void CloseHallOfFame();
void InitHallOfFame(ProgInterface* iface, const char* name);
u32 HallOfFameHandler(u32 id, u32 arg);

}  // namespace career
