// The saved game: one file in ".\SaveGames" that freezes a fishing trip, a
// tournament or a career. Its one "GAM:" chunk holds, in order (little-
// endian; "text" is NUL-terminated):
//   version u16 (1..3), game kind u16 (0..2), player name text, description
//   text, resume screen u32 (1..5), then the records of their owners: lake
//   state, weather, player information, angler, cast type, boat, rod and
//   reel, rod page choice, lure, fish population, live well, waypoint list,
//   tournament (kinds 1 and 2), circuit (kind 2), pop-up placements (version
//   2 on); version 3 adds the reel speed as "%f" text, the angler's gender
//   u16, the camera view u16 (1 angler), the motor kind u16 (0 trolling
//   motor) and the lure camera u16 (3 off, else 0 near, 1 medium, 2 far);
//   last a u32 trailer holding its own file position.
// The file is positional: every owner's reader must take exactly what its
// writer wrote, and the version grows whenever an owner changes its record.
#pragma once

#include <string>

#include "applib/commandids.h"
#include "base/hooktable.h"
#include "fishing/fishingloop.h"
#include "platform/basetypes.h"

class StreamIO;

namespace career {

inline constexpr u32 kSavedGameVersion = 3;
// The file is written under this name first ('.tmp' is no kind's extension,
// so the listing never shows it) and then moved over the target.
inline constexpr char kTempSavedGameFile[] = "tempSavedGame.tmp";
// Bounds of the texts read back: the player name (as the listing reads it)
// and the description, NUL included; the reel speed text.
inline constexpr u32 kSavedNameBytes = 33;
inline constexpr u32 kSavedDescriptionBytes = 255;
inline constexpr u32 kSavedReelSpeedBytes = 64;
// Boat record when there is no boat: version and six zero floats.
inline constexpr u32 kSavedBoatBytes = 28;

// ReadSavedGame's results.
enum SavedGameResult : i32 {
    kSavedGameOk = 0,
    kSavedGameFileError = 1,    // not opened, not a saved game, damaged
    kSavedGameLakeMissing = 2,  // a lake volume the game needs is missing
};

// The program-wide values a saved game carries.
struct SavedGameState {
    i32 kind = 0;              // 0 fishing trip, 1 tournament, 2 career
    std::string description;   // the save screen's text; after a missing lake, that lake's name
    i32 resumeScreen = 4;      // 1 lake conditions, 2 photo map, 3 navigation, 4 fishing view, 5 standings
    // The file to write or read: the listed game chosen on the save or open
    // screen (a program path); empty for a new save, which then names it.
    std::string filePath;
};
extern SavedGameState gSavedGame;

// The records whose owners the saved game reaches through the wiring (the
// screens' cast and rod pages and live well, the fish population, the
// tournament), and what reading asks of the screens; the program's wiring
// fills every entry (src/wiring/wire_career.cpp). Each Save/Load pair must
// agree on the bytes. Until filled, an entry reports its first call in the
// assertion log; a record pair then writes and reads nothing (answering
// true).
struct SavedGameHooks {
    // The cast page's choice (SaveCastType / LoadCastType).
    bool (*SaveCastType)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, SaveCastType,
                                                              [](StreamIO*) { return true; });
    bool (*LoadCastType)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, LoadCastType,
                                                              [](StreamIO*) { return true; });
    // The rod page's choice (SaveRodSelection / LoadRodSelection).
    bool (*SaveRodSelection)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, SaveRodSelection,
                                                                  [](StreamIO*) { return true; });
    bool (*LoadRodSelection)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, LoadRodSelection,
                                                                  [](StreamIO*) { return true; });
    // The fish population (FishManager::Save / FishManager::Load).
    bool (*SaveFishPopulation)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, SaveFishPopulation,
                                                                    [](StreamIO*) { return true; });
    bool (*LoadFishPopulation)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, LoadFishPopulation,
                                                                    [](StreamIO*) { return true; });
    // The live well (SaveLiveWell / LoadLiveWell).
    bool (*SaveLiveWell)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, SaveLiveWell,
                                                              [](StreamIO*) { return true; });
    bool (*LoadLiveWell)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, LoadLiveWell,
                                                              [](StreamIO*) { return true; });
    // The tournament (Tournament::Save / Tournament::Load), kinds 1 and 2.
    bool (*SaveTournament)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, SaveTournament,
                                                                [](StreamIO*) { return true; });
    bool (*LoadTournament)(StreamIO* stream) = KV_HOOK_REQUIRED(SavedGameHooks, LoadTournament,
                                                                [](StreamIO*) { return true; });
    // A read game's kind becomes the program's game type.
    void (*SetGameKind)(i32 kind) = KV_HOOK_REQUIRED(SavedGameHooks, SetGameKind);
};
extern SavedGameHooks gSavedGameHooks;

// Writes the game of the current kind (the shell's game mode) to
// gSavedGame.filePath, or to a new file of the kind whose name is then kept
// there. The player file gets the current waypoints when it has none for
// the lake. False, with an existing file left as it was, when the file
// cannot be created, any write fails (no lake entered, for one) or it cannot
// be moved into place.
bool WriteSavedGame();

// Reads gSavedGame.filePath into the game: a SavedGameResult. The saved
// lake is entered afresh with the fishing objects given, before the records
// of the objects are read. Records read before a failure stay applied. A
// file whose version is not 1..3, whose kind is not 0..2, whose records do
// not read or whose trailer does not match its position gives
// kSavedGameFileError. A missing lake volume gives kSavedGameLakeMissing
// with the lake's name in gSavedGame.description.
i32 ReadSavedGame(const fishing::FishingObjects& objects = fishing::GameFishingObjects());

// The chunk's body as ReadSavedGame reads it: the bytes after the chunk's
// header, which starts at chunkOffset of the file (for the trailer check).
i32 ReadSavedGameBody(StreamIO* body, u32 bodyBytes, u32 chunkOffset,
                      const fishing::FishingObjects& objects = fishing::GameFishingObjects());

// The reel speed as the file writes it: "%f" of speed + 0.0005, always with
// a '.', whatever the locale; and the reel-speed command (kFirstReelSpeed ..
// kLastReelSpeed) of a written text, CommandId{} when it holds no number.
std::string FormatReelSpeed(f32 speed);
CommandId ReelSpeedCommand(const char* text);

}  // namespace career
