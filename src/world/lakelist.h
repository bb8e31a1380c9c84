// The lakes installed on the data search places, as the lake lists show
// them, and the lake a quick start enters.
#pragma once

#include <string>
#include <vector>

namespace world {

// Every ".gsv" of the data search places whose lake record reads and names
// its volume, each volume once (letter case ignored), at most 100, sorted by
// the records' list order key with the lake-select screen's selection sort
// (among equal keys the last in the current order moves up first).
std::vector<std::string> InstalledLakes();

// The lake to enter for a wanted one: the wanted lake when its volume is
// found, else the first installed lake, else the wanted name (which then
// enters as an empty lake).
std::string LakeToEnter(const char* wanted);

}  // namespace world
