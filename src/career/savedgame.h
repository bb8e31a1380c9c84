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

// The screens a saved game resumes at.
inline constexpr i32 kResumeLakeConditions = 1, kResumeLakeMap = 2, kResumeNavMap = 3, kResumeFishing = 4,
                     kResumeStandings = 5;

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

// The records of other owners that a saved game carries, and the game kind
// a read file sets. The class answers as the game does; a test hands in a
// stand-in. Each Save/Load pair must agree on the bytes.
class SavedGameParts {
public:
    virtual ~SavedGameParts() = default;
    // The cast page's choice and the rod page's choice.
    virtual bool SaveCastType(StreamIO* stream) const;
    virtual bool LoadCastType(StreamIO* stream) const;
    virtual bool SaveRodSelection(StreamIO* stream) const;
    virtual bool LoadRodSelection(StreamIO* stream) const;
    // The fish population's state, with or without a fish manager.
    virtual bool SaveFishPopulation(StreamIO* stream) const;
    virtual bool LoadFishPopulation(StreamIO* stream) const;
    virtual bool SaveLiveWell(StreamIO* stream) const;
    virtual bool LoadLiveWell(StreamIO* stream) const;
    // The tournament, kinds 1 and 2.
    virtual bool SaveTournament(StreamIO* stream) const;
    virtual bool LoadTournament(StreamIO* stream) const;
    // A read game's kind becomes the program's game type.
    virtual void SetGameKind(i32 kind) const;
    // The saved motor (0 trolling motor) chosen on the control panel.
    virtual void SelectBoatMotor(i32 motor) const;
    // The player's answer to a question of two buttons (text ids) in the
    // message box: 1 for the first.
    virtual i32 Ask(i32 question, i32 button1, i32 button2) const;
};

// What a save did: written, or why not.
struct SaveResult {
    // The record whose owner could not write it ("lake" with no lake
    // entered, "fish population", ...; "game kind" for a kind outside 0..2),
    // or null when the file itself failed: not created, a write cut short or
    // the file not moved into place.
    const char* unwrittenRecord = nullptr;
    bool written = false;
    explicit operator bool() const { return written; }
};

// Writes the game of the current kind (the shell's game mode) to
// gSavedGame.filePath, or to a new file of the kind whose name is then kept
// there. The player file gets the current waypoints when it has none for
// the lake. Not written, with an existing file left as it was, when the
// file cannot be created, any write fails or it cannot be moved into place.
SaveResult WriteSavedGame(const SavedGameParts& parts = SavedGameParts());

// Reads gSavedGame.filePath into the game: a SavedGameResult. The saved
// lake is entered afresh with the fishing objects given, before the records
// of the objects are read. Records read before a failure stay applied. A
// file whose version is not 1..3, whose kind is not 0..2, whose records do
// not read or whose trailer does not match its position gives
// kSavedGameFileError. A missing lake volume gives kSavedGameLakeMissing
// with the lake's name in gSavedGame.description.
// The game reads with its own parts and objects; a test hands in stand-ins.
i32 ReadSavedGame(const SavedGameParts& parts = SavedGameParts(),
                  const fishing::FishingObjects& objects = fishing::GameFishingObjects());

// The reel speed as the file writes it: "%f" of speed + 0.0005, always with
// a '.', whatever the locale; and the reel-speed command (kFirstReelSpeed ..
// kLastReelSpeed) of a written text, CommandId{} when it holds no number.
std::string FormatReelSpeed(f32 speed);
CommandId ReelSpeedCommand(const char* text);

}  // namespace career
