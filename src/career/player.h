// The player record (the person at the keyboard: name, home, gender, skill
// and experience), the waypoint list of the current lake, and the player
// file ".\SaveGames\<name>.PLA" that keeps one waypoint list per lake.
//
// Stored layouts, little-endian, written and read field by field:
//   Waypoint (40 bytes): x f32 @0, y f32 @4, heading f32 @8, name char[24]
//     @12, a word kept unchanged @36.
//   WaypointList record (612 bytes): lake id u32 @0, 15 waypoints @4, count
//     u32 @604, changed flag u8 @608, in-file flag u8 @609, 2 zero bytes.
//   Player information block (200 bytes): name char[32] @0, city char[32]
//     @32, state char[8] @64, country char[32] @72, gender char[68] @104,
//     skill level u32 @172, experience u16[8] @176, experience u32 @192, the
//     waypoint list's lake id u32 @196.
//   "WAY:" chunk of the player file: version u16 (1), lake id u32, count u16,
//     count waypoints of 40 bytes.
#pragma once

#include <string>

#include "platform/basetypes.h"
#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "world/lake.h"

class GSBFile;
class StreamIO;

namespace career {

inline constexpr u32 kMaxWaypoints = 15;
inline constexpr u32 kWaypointNameSize = 24;
inline constexpr u32 kWaypointBytes = 40;
inline constexpr u32 kWaypointListBytes = 612;
inline constexpr u32 kPlayerInfoBytes = 200;
inline constexpr u32 kExperienceValues = 8;
// Version words of the two saved-game records and of a "WAY:" chunk.
inline constexpr u32 kPlayerRecordVersion = 1;
inline constexpr u32 kWaypointChunkVersion = 1;
inline constexpr char kWaypointChunkTag[] = "WAY:";
inline constexpr char kPlayerFileExtension[] = ".PLA";
// The player file is written under this name first. It holds "..", which
// SafeFileName never leaves in a name, so no player's file can have it.
inline constexpr char kTempPlayerFile[] = "tempPlayerFile..PLA";
// The radius of WaypointList::IsNear is the lake's map scale times this.
inline constexpr f32 kWaypointNearFactor = 0.011382114f;

struct Waypoint {
    f32 x = 0;
    f32 y = 0;
    f32 heading = 0;
    char name[kWaypointNameSize] = {};  // always terminated
    u32 extra = 0;                      // stored unchanged
};

class WaypointList {
public:
    u32 lakeId = 0;  // the lake record's identity number
    Waypoint points[kMaxWaypoints] = {};
    u32 count = 0;    // 0..kMaxWaypoints
    u8 changed = 0;   // set by Add and Remove, cleared when read or written
    u8 inFile = 1;    // 1 while the list agrees with the player file

    // Appends a waypoint (the name cut to 23 characters; null: empty); false
    // when 15 are stored. Sets the changed flag and marks the game changed.
    bool Add(const char* name, f32 x, f32 y, f32 heading);
    // Removes the waypoint at index (the later ones move down, the last
    // place is cleared); false for an index outside the list. Flags as Add.
    bool Remove(i32 index);
    // Some waypoint lies strictly within r of the point on both axes, r =
    // the current lake's map scale (its width; 16640 without a lake) times
    // kWaypointNearFactor.
    bool IsNear(f32 x, f32 y) const;
    // False for null; true when no waypoint has that name.
    bool IsNameUnique(const char* name) const;
    // Every waypoint of this list has one in other at the same x, y and
    // heading (names not compared), and this list has no more of them.
    bool Covers(const WaypointList& other) const;

    // The body of the "WAY:" chunk the file stands on (its length bounds the
    // read). A count above 15 keeps the first 15. False, with the list
    // unchanged, for another version or a body shorter than its count.
    bool Read(GSBFile& file);
    // One "WAY:" chunk, begun and ended here; false when a write fails.
    bool Write(GSBFile& file) const;
    // The current lake's chunk of a player file (a name in the save folder,
    // mapped by SafeFileName) into this list: true when the file has one.
    // Otherwise, with a current lake, the list is emptied and takes that
    // lake's id; without one nothing changes. Either way the changed flag
    // is cleared.
    bool LoadFromFile(const char* fileName);

    // The 612-byte record.
    void Store(u8* out) const;
    void Load(const u8* in);  // count clamped to 15, names terminated
};

class Player {
public:
    // A player record keeps its name and skill level itself, or where it is
    // told: the program's player keeps them in the session's record
    // (gSession.player), which every layer reads.
    Player() = default;
    explicit Player(PlayerFacts& kept) : facts(kept) {}

    // The name (always terminated) and the skill level (0 easy, 1 medium, 2 hard).
    SessionPart<PlayerFacts> facts;
    char city[32] = {};
    char state[8] = {};
    char country[32] = {};
    char gender[68] = {};  // first character 'F': female
    u16 experience[kExperienceValues] = {};
    u32 experienceTotal = 0;  // the ninth experience value
    WaypointList waypoints;
    u8 named = 0;  // a player was loaded or chosen: the player file is used

    // Level 0..2 (another becomes 0); with resetExperience every experience
    // value becomes level x 50. Sets the program menu's skill and
    // lure-camera items to match.
    void SetSkillLevel(i32 level, bool resetExperience);
    bool IsFemale() const { return gender[0] == 'F'; }
    // "city, state" as the standings show it; without one of the two, the
    // other alone (no lone comma).
    std::string Hometown() const;
    // The player file's name for this player ("" without a name).
    std::string FileName() const;

    // u32 version 1 and the 200-byte information block. Reading sets the
    // named flag, applies the skill level (experience kept), writes the
    // gender to [PlayerInfo] "Gender", and overwrites the waypoint list's
    // lake id. False for a short stream or another version (nothing changed).
    bool ReadInfo(StreamIO* stream);
    bool WriteInfo(StreamIO* stream) const;
    // u32 version 1 and the 612-byte waypoint list; both clear the changed flag.
    bool ReadWaypointList(StreamIO* stream);
    bool WriteWaypointList(StreamIO* stream);

    // Writes the list (as the current lake's) into the player file: the
    // other lakes' chunks are kept, this lake's replaced or appended. The
    // file is written under kTempPlayerFile and then moved over the old one;
    // false without a file name or when that fails (the old file is kept).
    bool SaveWaypoints(const char* fileName);
    // When named: the player file's list for the current lake; else false.
    bool LoadWaypoints();
    bool ReadWaypointsFile(const char* fileName) { return waypoints.LoadFromFile(fileName); }
    // Reloads the list from the player file and adds the waypoints that were
    // in memory back; false, with the old list kept, when together they
    // would be more than 15.
    bool MergeWaypoints();
};

// The one player record.
extern Player gPlayer;

// The player's gender chosen (0 man, 1 woman): the angler made again in its
// view, the record's letter, the shell's setting and check marks, and the
// lake's ambient sounds picked afresh for the new angler.
void ChooseGender(i32 gender);

}  // namespace career
