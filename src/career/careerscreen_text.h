// The texts and small decisions of the tournament and career screens: the
// escape expansion of the rules, status and qualifier texts, ordinals,
// weights, clock times, the option steps with their forced combinations, the
// standings' row texts and notices, the award decision and the awards
// screen's letter timing. Kept apart from the screens so they can be tested
// without an interface.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/basetypes.h"

class LakeData;

namespace career {

inline constexpr i32 kSpeciesGroupCount = 7;
// The main string table's group of the ordinal suffixes (st, nd, rd, th).
inline constexpr i32 kOrdinalSuffixGroup = 20;

// The names of the settings' values ("Black Bass".., "Standard"..).
const char* SpeciesGroupName(i32 group);  // "" outside 0..6
const char* FormatName(i32 format);       // "" outside 0..2
const char* TimeLimitName(i32 index);     // "5 Minutes".."20 Minutes"; "" outside 0..3
const char* SkillName(i32 level);         // "Easy", "Medium", "Hard"; "" outside

// Whole pounds and ounces of a weight in tenths of a pound.
struct PoundsOunces {
    i32 pounds = 0;
    i32 ounces = 0;
};
PoundsOunces SplitWeight(u32 tenths);

// "<n><suffix>" for a 1-based place: 1st, 2nd, 3rd, 4th..20th, then by the
// last digit. The suffixes are the four texts of the main string table's
// group 20 (null: read from there). A place below 1, or a suffix the table
// does not have, gives the number alone.
std::string OrdinalText(i32 place, const char* const* suffixes = nullptr, i32 suffixCount = 4);

// What the rules text's escapes read.
struct RulesContext {
    bool network = false;
    i32 days = 1;
    i32 format = 0;
    i32 speciesGroup = 0;
    // The species names of the group in species-table order; null: the
    // species table's.
    std::function<std::vector<std::string>(i32 group)> speciesNames;
};
// One string of "TournamentRules.gst" with its escapes expanded (a '%' at
// the very end is copied as it stands).
std::string ExpandRulesString(const char* text, const RulesContext& ctx);

// What the status and qualifier texts' escapes read.
struct CareerTextContext {
    u32 totalWeight = 0;  // the player's, tenths of a pound
    i32 day = 0;
    i32 place = 0;  // 0-based
    i32 points = 0;
    i32 speciesGroup = 0;
    std::string nextEventName;
    u32 nextEventDate[3] = {};  // year, month, day
    // The name in row n for "%Q<n>" (the player's already cut to width).
    std::function<std::string(i32 row)> rowName;
    // The ordinal suffixes (st, nd, rd, th); null: the main string table's.
    const char* const* ordinalSuffixes = nullptr;
};
// "%C %D %L %R %T %W" of "TournamentStatus.gst".
std::string ExpandStatusString(const char* text, const CareerTextContext& ctx);
// "%E %L %P %Q<n> %W" of "CareerQualifiers.gst".
std::string ExpandQualifierString(const char* text, const CareerTextContext& ctx);

// The network options' time-limit index of a day length: 24 -> 3, 25..32 ->
// 2, 33..64 -> 1, 65 and more -> 0.
i32 TimeLimitIndex(i32 dayLength);
// The day length in game minutes shown on the launch screen.
i32 DayLengthMinutes(i32 dayLength);

// The options screen's working copy.
struct TournamentOptionsState {
    bool network = false;
    i32 species = 0;
    i32 days = 1;
    i32 format = 0;
    i32 teamMode = 0;
    i32 teamSize = 2;
    i32 timeLimit = 1;
    u8 available[kSpeciesGroupCount] = {};  // 2: available
    bool changed = false;
    bool backwards = false;  // one-shot: the value control was right-clicked
};
// The species availability of a lake: a group is available (2) when one of
// its species has abundance 71 or more or two of its species live there.
void ComputeSpeciesAvailability(const LakeData& lake, u8 available[kSpeciesGroupCount]);
// Steps the species group (backwards with the flag) to the next available
// one; after seven steps without one the group is left where it was.
void StepSpecies(TournamentOptionsState& s);
void StepDays(TournamentOptionsState& s);
void StepFormat(TournamentOptionsState& s);
void StepTimeLimit(TournamentOptionsState& s);
// What follows every handler call but closing: the changed flag, Holes in a
// network game raised to "15 Minutes", a one-day Holes or Elimination moved
// to 2 days (4 backwards), and the step-backwards flag cleared.
void ApplyOptionRules(TournamentOptionsState& s, bool closing);

// The launch screen's "%d:%0.2d AM"/"PM" of an hour and minute.
std::string LaunchTimeText(i32 hour, i32 minute);

// The standings' row texts: "%d-%d" (pounds-ounces) and the marker of a
// competitor ("<o<" when its biggest fish is at least the biggest, "><";
// "><" for everyone while the biggest is 0).
std::string StandingsWeightText(u32 tenths);
const char* MarkerText(u32 biggest, u32 tournamentBiggest);
// The final view's hometown: cut at its comma when that lies more than 10
// characters in.
std::string FinalHometown(const std::string& home);

// The weigh-in notices of the standings screen. lateTexts: the text of group
// 3 (up to 15 minutes) or 4 (later); deadTexts: group 21's four texts.
std::string LatenessNotice(const char* text, i32 minutes, u32 penalty);
// The elimination notice: the text around its first two escapes with the
// prize, then "$" and the prize.
std::string EliminationNotice(const char* text, u32 prize);
std::string DeadFishNotice(const char* const deadTexts[4], u32 count, u32 penaltyTenths);

// Whether the standings initialiser's pass shows the final layout first:
// true (and the request set) when the final view is due and not requested
// yet; a pass that finds the request set clears it and goes on.
bool StandingsNeedsFinalLayout(bool finalFlag, bool endOfDay, bool pastLastDay, bool* requested);

// The career's next step.
enum class CareerStep { kStandings, kAward };
struct CareerDecision {
    CareerStep step = CareerStep::kStandings;
    i32 awardKind = -1;  // 0 gold, 1 silver, 2 bronze, 3 the leader after the fourth event
};
struct CareerAwardFlags {
    bool awardShown = false;
    bool finalAwardShown = false;
};
// eventIndex: the circuit's current event; placeBefore: the player's 0-based
// place as last kept (it decides the final awards), placeAfter: the place in
// the overall order (it decides the leader's award); flow: the career-flow
// flag; day: the tournament's current day (0 clears both flags).
CareerDecision DecideCareerStep(i32 eventIndex, i32 placeBefore, i32 placeAfter, bool flow, i32 day,
                                CareerAwardFlags* flags);

// The awards screen's spelling: a letter every 250 ms (blanks shown with the
// next letter), then a click 10000 ms after the name is complete.
class AwardSpeller {
public:
    void Start(const std::string& name, u32 nowMs);
    // Advances by the clock; true once when a letter was added (the caller
    // plays sound 3099), and sets *click when the wait after the name ran out.
    bool Tick(u32 nowMs, bool* click);
    const std::string& Shown() const { return shown; }
    bool Complete() const { return shown.size() >= name.size(); }

private:
    std::string name;
    std::string shown;
    u32 mark = 0;
};

// Shortens a text from the end until fits() says it fits (or it is empty).
std::string FitText(std::string text, const std::function<bool(const std::string&)>& fits);

// The standings columns' row searches, 1-based. By number: the number the
// text begins with (the row count for no text). By text: the first of the
// rows whose text equals it, the row count when none does.
i32 FindRowByNumber(const char* text, i32 rowCount);
i32 FindRowByText(const char* text, i32 rowCount, const std::function<std::string(i32 row)>& rowText);

}  // namespace career
