// The lake record writer: a small readable description of one lake turned
// into its ".LAK" record through LakeData::Write.
#pragma once

#include <string>
#include <vector>

#include "world/lakedata.h"

namespace mklake {

// One line a setting, '#' starts a comment:
//   name FILE                 the lake's file name (required)
//   display TEXT | description TEXT | volume TEXT
//   level METRES              base water level
//   words RATE HEIGHT FACTOR  outboard clock rate, reference height, travel factor
//   lakeid N | winter 0|1 | order N | origin NM NS ND WM WS WD
//   season S W0..W11          season S (0 spring .. 3 winter), first row
//   levels S DEPTH HIGH LOW PERIOD STORMS RAINS DAYS CLEAR_LOW CLEAR_HIGH
//   species INDEX RECORD MAX TYPICAL ABUNDANCE   (next slot, at most 18)
//   hole X Y HEADING | start X Y HEADING          (next entry)
//   bounds X0 Y0 X1 Y1        must be what the writer stores for the display name
// False, with a message naming the line, on anything else.
bool ParseLake(const std::string& text, LakeData* out, std::string* name, std::string* error);

// Parses and writes the record; out receives the file's bytes.
bool BuildLake(const std::string& text, std::vector<u8>* out, std::string* name, std::string* error);

}  // namespace mklake
