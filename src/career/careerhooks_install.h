// Wires the saved game and the career circuit to the owners that now exist:
// the angler's and the tournament's records, and the tournament's steps;
// and the tournament and career screens' way on to the lake, the movies and
// the network question.
#pragma once

namespace career {

void InstallCareerHooks();

}  // namespace career
