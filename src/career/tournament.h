// The one running tournament: its settings, the field of 100 competitors,
// the day, the hole points of the Holes format, the final day's hole moves,
// the network status and standings records and the saved-game chunk.
//
// Competitor record (56 bytes, little-endian): name text id u32 @0, home
// text id @4, fish weighed @8, biggest species @12, biggest weight @16,
// total weight @20, prize @24, points @28, order number @32, winnings @36,
// eliminated u8 @40, 3 zero bytes, name pointer slot @44 and home pointer
// slot @48 (always written as 0, ignored on load), network player id @52.
#pragma once

#include <string>

#include "applib/sessionfacts.h"
#include "platform/basetypes.h"

class StreamIO;
struct LakeSpeciesSlot;

namespace career {

class LowerScreens;
const LowerScreens& GameLowerScreens();

inline constexpr u32 kFieldSize = 100;
inline constexpr u32 kCompetitorBytes = 56;
inline constexpr u32 kHoleCount = 5;
inline constexpr u32 kTournamentChunkVersion = 2;
inline constexpr u32 kStatusWords = 16;
inline constexpr u32 kStandingsEntryWords = 8;
inline constexpr u32 kStandingsWords = kFieldSize * kStandingsEntryWords;  // 3200 bytes
// The computer anglers' names and homes.
inline constexpr u32 kNpcNamesFirstId = 225500;
inline constexpr char kNpcNamesFile[] = "NPCNames.gst";
inline constexpr char kNpcNamesVolume[] = "LakeInvite.gsv";
// Lines of "NPCNames.gst" that open a group begin with '@' (code 64); group
// 1 holds the men's name and town pairs, group 2 the women's.
inline constexpr char kNpcGroupMarker = '@';
inline constexpr i32 kNpcMaleGroup = 1, kNpcFemaleGroup = 2;
// A human angler's name and home texts keep at most this many bytes (NUL included).
inline constexpr u32 kCompetitorTextBytes = 50;
// MoveToHole targets besides a hole-point index.
inline constexpr i32 kNextHole = -2;
inline constexpr i32 kNoHole = -99;

enum TournamentFormat : i32 { kFormatStandard = 0, kFormatHoles = 1, kFormatElimination = 2 };

// Hour, minute, second and millisecond of the lake clock.
struct DayTime {
    i32 hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const DayTime&) const = default;
};

struct Competitor {
    u32 nameId = 0;  // text id in "NPCNames.gst"; 0 for a human angler
    u32 homeId = 0;
    u32 fishWeighed = 0;
    u32 biggestSpecies = 0;  // species code
    u32 biggestWeight = 0;   // tenths of a pound
    u32 totalWeight = 0;     // tenths of a pound
    u32 prize = 0;           // dollars of the last award, big-fish bonus included
    u32 points = 0;
    u32 orderNumber = 0;
    u32 winnings = 0;
    u8 eliminated = 0;
    std::string name;  // human anglers only
    std::string home;  // human anglers only: "city, state"
    u32 netId = 0;     // network player id; 0 for computer anglers and in single play

    bool IsHuman() const { return nameId == 0; }
    void Clear() { *this = Competitor{}; }
    // The 56-byte record; Load leaves name and home empty.
    void Store(u8* out) const;
    void Load(const u8* in);
};

// A received status record (sixteen u32).
struct TournamentStatus {
    u32 words[kStatusWords] = {};
};

// A human angler of the network player table.
struct NetPlayerRow {
    std::string name;
    std::string home;
    u32 netId = 0;
};

// One fish of the live well, as the weigh-in reads it.
struct WeighFish {
    u32 species = 0;     // species code
    u32 weight = 0;      // tenths of a pound
    f32 condition = 0;   // 100 or more: dead
};

// A weigh-in summary of another player's live well.
struct LiveWellSummary {
    u32 count = 0, total = 0, biggest = 0, species = 0, dead = 0;
};

// What the tournament asks of the lake clock, the boat, the angler, the live
// well and the program's commands. Each method is the game's own answer; a
// test derives its stand-in and makes a tournament with it.
class TournamentGame {
public:
    // The game's answers over the screens they open (a test's stand-in for those).
    explicit TournamentGame(const LowerScreens& below = GameLowerScreens()) : below_(&below) {}

    // The weigh-in the clock forces: the program menu's lists closed and the
    // final standings shown.
    virtual void WeighIn();
    // The lake clock now; setting it; its scale D. Without a lake: zero,
    // ignored, ignored.
    virtual DayTime ClockNow();
    virtual void SetClock(const DayTime& time);
    virtual void SetClockScale(i32 scale);
    // The fishing period's start and the weigh-in deadline: the current
    // lake's values (zero without a lake).
    virtual DayTime PeriodStart();
    virtual DayTime Deadline();
    virtual void SetPeriodStart(const DayTime& time);
    virtual void SetDeadline(const DayTime& time);
    // Makes the boat when there is none and places it (lake units, heading
    // in radians); throttle to 0.
    virtual void PlaceBoat(f32 x, f32 y, f32 heading);
    // The live well's fish (count returned, at most max written), and
    // emptying it.
    virtual u32 LiveWellFish(WeighFish* out, u32 max);
    virtual void LiveWellClear();
    // The lure back to the rod tip; the angler idled when it casts or
    // fights, lure and reel reset, the fight music stopped, dialogs closed.
    virtual void LureToRodTip();
    virtual void InterruptFishing();
    // Final Holes day: the angler idle with the normal controls; after the
    // fifth hole the control panel closes, the final standings open and the
    // main program loop becomes current.
    virtual void HoleTimeUp();
    virtual void FinishHoles();

    virtual ~TournamentGame() = default;

private:
    const LowerScreens* below_;
};
// The game's own answers.
TournamentGame& GameTournament();

// What the tournament needs of the layers above it: the timed notice and the
// network. Every entry reports when called before the program installs it.
struct TournamentHooks {
    // A timed notice of the text (ms).
    void (*ShowNotice)(const char* text, u32 ms);
    // Network: the filled rows of the player table (at most max), the local
    // player's id, broadcasting the standings record, a hole signal to a
    // remote player, asking a remote live well (false: no answer), and the
    // upload of the local score.
    u32 (*NetPlayers)(NetPlayerRow* out, u32 max);
    u32 (*LocalNetId)();
    void (*BroadcastStandings)(const u32* words, u32 bytes);
    void (*SendHoleSignal)(u32 netId, i32 hole);
    bool (*QueryLiveWell)(u32 netId, LiveWellSummary* out);
    void (*UploadOwnScore)();
};
TournamentHooks DefaultTournamentHooks();
extern TournamentHooks gTournamentHooks;

class Tournament {
public:
    // The record asks `game` all its life (the program's one asks
    // GameTournament()); a copy asks the same. Its running facts are its
    // own, or kept where it is told: the program's record keeps them in the
    // session's record (gSession.tournament), which every layer reads.
    explicit Tournament(TournamentGame& game = GameTournament()) : game_(&game) {}
    Tournament(TournamentGame& game, TournamentFacts& kept) : facts(kept), game_(&game) {}
    TournamentGame& Game() const { return *game_; }

    // The day (0: none running; else 1..days), the day's hole moves and the
    // minimum weight (tenths of a pound).
    SessionPart<TournamentFacts> facts;
    const char* title = nullptr;  // not owned
    u32 eventDate[5] = {};        // year, month, day, weekday, day of year
    u32 bigFishMark = 0;
    u32 networkFlag = 0;
    u32 networkWord2 = 0;
    Competitor competitors[kFieldSize];
    i32 fieldCount = static_cast<i32>(kFieldSize);
    u8 atHole = 0;
    u32 currentHole = 0;
    u32 holes[kHoleCount] = {};

    bool Running() const { return facts->day != 0; }

    // femaleCount: computer anglers from the female group (single play
    // replaces it by the player's gender: 100 or 0).
    void Setup(i32 femaleCount);
    void StartNextEvent();
    // Final Holes day: deadline := period start + one hole's time; returns
    // the day otherwise (0 when it set the deadline).
    u32 SetHoleDeadline();
    // Ends the day just fished; returns the field count. A network game's
    // prizes are left to its standings screen, which pays them by the
    // places it shows (the players' copies sort the field alike).
    i32 EndOfDay();
    // Whether the day being ended (day, not yet moved on) pays prizes: the
    // last day, every Elimination day, the day before a Holes final.
    bool PrizesDue() const;
    void CheckEndOfDay();
    // hole: a hole-point index, kNextHole or kNoHole.
    void MoveToHole(i32 hole);

    TournamentStatus GetStatus() const;
    // Refuses (false, nothing changed) a record with species, days, format
    // or day out of range; the day length is clamped to 1..96.
    bool SetStatus(const TournamentStatus& status);
    // Fills words (kStandingsWords) and renumbers the order numbers 0..99.
    void BuildStandings(u32* words);
    // False (nothing changed) when an order number is above 99. A later
    // record's entry carries on the competitor that had its order number,
    // wherever the standings' sort has moved it since.
    bool SetStandings(const u32* words);

    // The saved-game chunk; false when the stream is not open, short, of
    // another version or holding values out of range (then nothing changes).
    bool Save(StreamIO* stream) const;
    bool Load(StreamIO* stream);

    // Scoring (weighin.cpp).
    void WeighIn(Competitor& competitor);
    void FishDay(Competitor& competitor, i32 place);
    void SortDay();
    void SortOverall();
    void AwardPrizes();

    // One hole's time in game minutes: 90 alone; 480 div ((480 div D) div 5)
    // in a network game.
    static i32 HoleMinutes();
    // The slot index of the local human angler (0 in single play); -1 when none.
    i32 LocalSlot() const;

private:
    TournamentGame* game_;
};

extern Tournament gTournament;
// The last weigh-in's penalty (tenths of a pound) and its parts for the
// standings screen's text.
struct WeighInPenalty {
    u32 total = 0;
    i32 lateMinutes = 0;
    u32 latePounds = 0;
    u32 deadCount = 0;
    u32 deadPenalty = 0;
};
extern WeighInPenalty gWeighInPenalty;
extern u32 gStandingsReceived;
extern bool gTournamentSettingsChanged;
extern DayTime gSavedDeadline;

// Minimum weight by species group (0..6; others 0).
u32 MinimumWeightFor(i32 group);
}  // namespace career
