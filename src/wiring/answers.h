// The wiring in pieces, one for each layer whose answers go into the tables of
// another: Wire<Table layer>From<Answering layer>() puts every answer of the
// answering layer into that table layer's hook tables, one line per entry.
// The pieces of one answering layer live in src/wiring/<layer>_answers.cpp,
// a library of their own (wiring_<layer>) that stands on that layer only, so
// that the layer's test binary can link it: a test takes the program's
// answers from here and then puts in its own stand-ins. Wire<Layer>() in
// wiregame.h runs every piece of a table layer.
#pragma once

namespace wiring {

// The 3D engine: the render context's and the mesh face drawers' questions.
void WireGfxFromEngine3d();

// The shell: the data disc's answer to the files opened, its menu pop-ups'
// questions and its controls' cursor.
void WireBaseFromApp();
void WireApplibFromApp();

// The lake world.
void WireAppFromWorld();
void WireEngine3dFromWorld();

// Fishing: the shell's fishing and ambient-sound calls, the lake world's
// camera, collision, scenery and species questions.
void WireAppFromFishing();
void WireWorldFromFishing();

// Sound and controllers.
void WireApplibFromMedia();
void WireAppFromMedia();

// The screens (and the lower layers' answers in the screens' own tables).
void WireAppFromScreens();
void WireWorldFromScreens();
void WireFishingFromScreens();

// The careers and tournaments.
void WireAppFromCareer();
void WireWorldFromCareer();
void WireFishingFromCareer();
void WireScreensFromCareer();

// The network game.
void WireAppFromNet();
void WireFishingFromNet();
void WireScreensFromNet();
void WireCareerFromNet();

// The game's top: its main and its commands, its preferences.
void WireApplibFromGame();
void WireAppFromGame();

}  // namespace wiring
