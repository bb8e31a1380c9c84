// The career circuit: five tournament events, each on its own lake, date,
// species group and format, set up from the career options, started one
// after another on the tournament and kept in career saved games.
//
// Stored layouts, little-endian, written and read field by field:
//   Event (124 bytes): lake file name char[32] @0, lake name char[64] @32,
//     date u32[5] @96 (year, month, day, weekday, day of the year), format
//     u32 @116, species group u32 @120.
//   Saved-game record: species setting, format setting, skill level and
//     current event as u16 each (the current event read as i16, -1..4), then
//     the five events (620 bytes).
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

class LakeData;
class StreamIO;
struct WorldClock;

namespace career {

inline constexpr u32 kCircuitEvents = 5;
inline constexpr u32 kCircuitEventBytes = 124;
inline constexpr u32 kCircuitRecordBytes = 4 * 2 + kCircuitEvents * kCircuitEventBytes;
inline constexpr u32 kCircuitLakeFileSize = 32;
inline constexpr u32 kCircuitLakeNameSize = 64;
// The settings that draw a value per event.
inline constexpr u32 kRandomSpeciesGroup = 7;
inline constexpr u32 kRandomFormat = 3;
// The lake picker walks at most this many lakes of the shuffled list.
inline constexpr u32 kCircuitLakesLooked = 50;
// A set-up tries a season and at most this many more for each event.
inline constexpr u32 kCircuitSeasonRetries = 5;
// Events last this many days with the whole field.
inline constexpr u32 kCircuitEventDays = 3;
inline constexpr u32 kCircuitFieldCount = 100;
// Computer anglers from the second name group in the event's field.
inline constexpr i32 kCircuitFemaleAnglers = 49;

struct CircuitEvent {
    char lakeFile[kCircuitLakeFileSize] = {};  // the lake's volume and record name; "" when none suited
    char lakeName[kCircuitLakeNameSize] = {};  // shown as the tournament's title
    u32 date[5] = {};                          // year, month, day, weekday, day of the year
    u32 format = 0;                            // 0..2
    u32 speciesGroup = 0;                      // 0..6

    // The 124-byte record. Load terminates the texts and replaces a format
    // above 2 or a group above 6 by 0 (both index the tournament's tables).
    void Store(u8* out) const;
    void Load(const u8* in);
};

// One entry of the usage table that spreads a circuit over several lakes.
struct CircuitLakeUse {
    std::string lake;  // the lake's file name
    u32 times = 0;
};

// What the circuit asks of the rest of the game. Each method is the game's
// own answer; a test derives and makes its circuit with its stand-in.
class CircuitGame {
public:
    // The installed lakes' file names in the lake list's order: the ".gsv"
    // volumes of the data search path whose record reads, each lake once,
    // sorted by the record's list order key.
    virtual std::vector<std::string> BuildLakeList();
    // The tournament: the whole record cleared; a new tournament set up with
    // that many computer anglers from the second name group; the next event's
    // reset of the day's figures; and the event taken over
    // (ApplyCircuitEventToTournament).
    virtual void ClearTournament();
    virtual void SetupTournament(i32 femaleCount);
    virtual void StartTournamentEvent();
    virtual void ApplyEventToTournament(const CircuitEvent& event);
    // The program's tournament format and species group, kept in the
    // tournament settings.
    virtual void SetTournamentChoice(i32 format, i32 speciesGroup);
    // A set-up that left an event without a lake: the notice in the generic
    // message box with an "OK" button.
    virtual void ShowNotice(const char* text);
    // Enters the event's lake with its fishing objects.
    virtual bool EnterLake(const char* lakeFile);

    virtual ~CircuitGame() = default;
};
// The game's own answers.
CircuitGame& GameCircuit();

// The event becomes the tournament's: its date and title (the lake's name),
// format and species group (the settings-changed flag when format or group
// differ), the group's minimum weight, three days from the first, a full
// field.
void ApplyCircuitEventToTournament(const CircuitEvent& event);

class Circuit {
public:
    // The set-up and the events' start ask `game` all the circuit's life (the
    // program's one asks GameCircuit()); a copy asks the same.
    explicit Circuit(CircuitGame& game = GameCircuit()) : game_(&game) {}

    u32 speciesSetting = 0;  // species group 0..6, or kRandomSpeciesGroup
    u32 formatSetting = 0;   // format 0..2, or kRandomFormat
    u32 skillLevel = 0;      // 0..2, the player's when an event starts
    i32 currentEvent = -1;   // -1 before the first event, then 0..4
    CircuitEvent events[kCircuitEvents];

    // Set-up state: the usage table, whether an earlier event took a lake
    // whose group-1 stock is mostly species 5, and the shuffled lake list.
    CircuitLakeUse usage[kCircuitEvents];
    u32 usageCount = 0;
    bool mostlySpecies5Taken = false;
    std::vector<std::string> lakes;

    // Builds a new circuit from the three settings starting today (the
    // machine's local date). False, after the notice, when an event found
    // no lake that suits; the circuit then cannot be started.
    bool Setup();
    // The same from a given date; the generator is seeded with its
    // millisecond.
    bool SetupFrom(const WorldClock& today);
    // Advances to the next event and starts it on the tournament. False,
    // with nothing changed, after the fifth event or for an event without
    // a lake.
    bool StartNextEvent();
    // Fills the record with an installed lake for an event of the group
    // (only lakes fished in winter for a winter event); false when none
    // suits.
    bool PickLake(LakeData* record, i32 speciesGroup, bool winter);

    // The saved-game record; false for a stream that is not open or a failed
    // write. Load reads the whole record before taking any of it: false, and
    // nothing changed, when it is short or a setting, the skill level or the
    // current event is out of range.
    bool Save(StreamIO* stream) const;
    bool Load(StreamIO* stream);

    // Every event with a lake (the whole circuit was set up).
    bool Complete() const;

private:
    CircuitGame* game_;
};

// The one circuit.
extern Circuit gCircuit;

// The sum of the abundances of the lake's species slots of the group, and
// whether its group-1 stock is mostly species 5 (more than half of the
// group's abundance).
i32 GroupAbundance(const LakeData& lake, i32 speciesGroup);
bool MostlySpecies5(const LakeData& lake);

}  // namespace career
