/*
 * Builds the strings and settles the small choices behind the tournament and career screens,
 * working from values the caller passes in. Rules texts go through their own walker, whose escapes
 * can end the text or take in the rest of a sentence, while status and qualifier texts share
 * ExpandEscapes with a lambda for their letters. Weights arrive in tenths of a pound and are split
 * into pounds and ounces just before printing. For the options, a Step function has to run before
 * ApplyOptionRules, which clears the direction flag the steps read. State that outlasts a call
 * sits in AwardSpeller or in flags the caller owns.
 */
#include "career/careerscreen_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "applib/gstext.h"
#include "career/tournament.h"
#include "career/weighin.h"
#include "fishing/species.h"
#include "world/lakedata.h"

namespace career {

namespace {

constexpr const char* kGroupNames[kSpeciesGroupCount] = {"Black Bass", "Pike",    "Perch",     "Catfish",
                                                         "Trout",      "Panfish", "White Bass"};
constexpr const char* kFormatNames[3] = {"Standard", "Holes", "Elimination"};
constexpr const char* kTimeLimitNames[4] = {"5 Minutes", "10 Minutes", "15 Minutes", "20 Minutes"};
constexpr const char* kSkillNames[3] = {"Easy", "Medium", "Hard"};
// Must stay the index of "Pike" in kGroupNames, since the rules text compares it with the species
// group.
constexpr i32 kPikeGroup = 1;

// Only "a".."z" are turned.
std::string Upper(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The format must take exactly one int, and anything past 31 characters is cut off.
std::string Format(const char* fmt, i32 a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string DateText(const u32 date[3]) {
    char buf[48];
    // The array holds year, month and day while the text reads month/day/year, hence the index
    // order 1, 2, 0.
    std::snprintf(buf, sizeof buf, "%u/%u/%u", date[1], date[2], date[0]);
    return buf;
}

std::vector<std::string> TableSpeciesNames(i32 group) {
    std::vector<std::string> names;
    for (i32 s = 0; s < fishing::kSpeciesCount; ++s)
        if (SpeciesGroupOf(static_cast<u32>(s)) == group)
            if (const char* name = fishing::SpeciesName(s)) names.emplace_back(name);
    return names;
}

// "%d pound%s %d ounce%s" of the status text.
std::string TotalWeightText(u32 tenths) {
    // Everything but exactly 1 takes the plural, zero included: 15 tenths reads "1 pound 8
    // ounces".
    const PoundsOunces w = SplitWeight(tenths);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d pound%s %d ounce%s", w.pounds, w.pounds == 1 ? "" : "s", w.ounces,
                  w.ounces == 1 ? "" : "s");
    return buf;
}

}  // namespace

const char* SpeciesGroupName(i32 group) { return group >= 0 && group < kSpeciesGroupCount ? kGroupNames[group] : ""; }
const char* FormatName(i32 format) { return format >= 0 && format < 3 ? kFormatNames[format] : ""; }
const char* TimeLimitName(i32 index) { return index >= 0 && index < 4 ? kTimeLimitNames[index] : ""; }
const char* SkillName(i32 level) { return level >= 0 && level < 3 ? kSkillNames[level] : ""; }

// 37 tenths gives 3 pounds and 7 * 16 / 10 = 11 ounces. The remainder is at most 9, so the ounces
// stay within 0..14 and never have to carry into the pounds.
PoundsOunces SplitWeight(u32 tenths) {
    // The same as trunc(w x 0.1) and trunc((w - 10 x pounds) x 1.6), exactly.
    return {static_cast<i32>(tenths / 10), static_cast<i32>(tenths % 10 * 16 / 10)};
}

std::string OrdinalText(i32 place, const char* const* suffixes, i32 suffixCount) {
    std::string number = std::to_string(place);
    if (place < 1) return number;
    // Places up to 20 are looked up whole, so 11, 12 and 13 take the fourth suffix rather than
    // those of 1, 2 and 3. Above that the last digit counts: 22 gives 2 and so index 1.
    const i32 n = place <= 20 ? place : place % 10;
    const i32 index = n == 1 ? 0 : n == 2 ? 1 : n == 3 ? 2 : 3;
    const char* suffix = nullptr;
    if (suffixes != nullptr) {
        if (index < suffixCount) suffix = suffixes[index];
    } else {
        const u32 group = FindTextGroup(kGameTextFirstId, '#', kOrdinalSuffixGroup);
        // The suffixes are read as consecutive ids from the group's first text. The size check
        // keeps a short group from yielding a text that lies beyond it.
        if (group != 0 && GetTextGroupSize(group) > static_cast<u32>(index)) suffix = GetText(group + index);
    }
    return suffix != nullptr ? number + suffix : number;
}

std::string ExpandRulesString(const char* text, const RulesContext& ctx) {
    std::string out;
    if (text == nullptr) return out;
    const char* p = text;
    while (*p != '\0') {
        if (p[0] != '%' || p[1] == '\0') {
            out += *p++;
            continue;
        }
        const char letter = p[1];
        // Both characters of the escape are passed before the switch, so the cases see the text
        // that follows; the minimum weight case depends on this.
        p += 2;
        switch (letter) {
            case '?':
                // Ends the whole string in a network game, dropping all that follows. Otherwise
                // the escape just vanishes and the walk goes on; 'X' does the same for the
                // Standard format.
                if (ctx.network) return out;
                break;
            case 'X':
                if (ctx.format == kFormatStandard) return out;
                break;
            case 'D': out += Format("%d", ctx.days); break;
            case 'F': out += Upper(FormatName(ctx.format)); break;
            case 'T': out += Upper(SpeciesGroupName(ctx.speciesGroup)); break;
            case 'M': {
                const PoundsOunces w = SplitWeight(MinimumWeightFor(ctx.speciesGroup));
                if (w.pounds != 0) out += Format("%d-lb", w.pounds) + " ";
                // Zero ounces are left out after whole pounds, but a minimum of 0 still has to
                // print something and gives "0-ounce". 15 tenths gives "1-lb 8-ounce".
                if (w.ounces != 0 || w.pounds == 0) out += Format("%d-ounce", w.ounces);
                // The sentence runs on to its full stop, which the Pike group
                // replaces by the chain-pickerel note.
                const char* stop = std::strchr(p, '.');
                const char* end = stop != nullptr ? stop : p + std::strlen(p);
                // This stretch is copied raw, so an escape inside it would not be expanded.
                // Without a full stop it runs to the end of the text, and the ending is added all
                // the same.
                out.append(p, end);
                out += ctx.speciesGroup == kPikeGroup ? " (1-lb for chain pickerel)." : ".";
                p = stop != nullptr ? stop + 1 : end;
                break;
            }
            case 'S': {
                const std::vector<std::string> names =
                    ctx.speciesNames ? ctx.speciesNames(ctx.speciesGroup) : TableSpeciesNames(ctx.speciesGroup);
                for (std::size_t i = 0; i < names.size(); ++i) {
                    // Three names come out as "A, B, and C", two as "A, and B", and a single name
                    // stands alone.
                    if (i + 1 == names.size() && i > 0) out += "and ";
                    out += names[i];
                    if (i + 1 < names.size()) out += ", ";
                }
                break;
            }
            default: out += "[?]"; break;
        }
    }
    return out;
}

namespace {

// The shared walk of the status and qualifier texts: an escape letter (and
// the text after it) to its expansion; false for an unknown letter.
template <typename Expand>
std::string ExpandEscapes(const char* text, Expand expand) {
    std::string out;
    if (text == nullptr) return out;
    const char* p = text;
    while (*p != '\0') {
        if (p[0] != '%' || p[1] == '\0') {
            out += *p++;
            continue;
        }
        p += 1;
        // expand gets p on the escape letter. On success it must have moved p past all it used, or
        // the letter would be copied as plain text; on failure it must leave p on the letter,
        // which is skipped here.
        if (!expand(p, out)) {
            out += "[?]";
            ++p;
        }
    }
    return out;
}

}  // namespace

std::string ExpandStatusString(const char* text, const CareerTextContext& ctx) {
    return ExpandEscapes(text, [&](const char*& p, std::string& out) {
        switch (*p++) {
            case 'C': out += TotalWeightText(ctx.totalWeight); return true;
            case 'D': out += Format("%d", ctx.day); return true;
            case 'L': out += ctx.nextEventName; return true;
            case 'R': out += OrdinalText(ctx.place + 1, ctx.ordinalSuffixes); return true;
            case 'T': out += SpeciesGroupName(ctx.speciesGroup); return true;
            case 'W': out += DateText(ctx.nextEventDate); return true;
            // Takes back the step made in the switch, because ExpandEscapes skips the unknown
            // letter itself. Without this the character after it would be lost too.
            default: --p; return false;
        }
    });
}

std::string ExpandQualifierString(const char* text, const CareerTextContext& ctx) {
    return ExpandEscapes(text, [&](const char*& p, std::string& out) {
        switch (*p++) {
            case 'E': out += OrdinalText(ctx.place + 1, ctx.ordinalSuffixes); return true;
            case 'L': out += ctx.nextEventName; return true;
            case 'P': out += Format("%d", ctx.points); return true;
            case 'W': out += DateText(ctx.nextEventDate); return true;
            case 'Q':
                // A digit names the row; without one nothing more is read.
                if (*p >= '0' && *p <= '9') {
                    // Just one digit is taken, so "%Q12" gives the name of row 1 followed by a
                    // plain "2". The digit is used up even when no rowName is set.
                    const i32 row = *p++ - '0';
                    if (ctx.rowName) out += ctx.rowName(row);
                }
                return true;
            default: --p; return false;
        }
    });
}

// Each comparison that holds adds 1: a length of 30 is below 65 and 33 but not below 25, which
// gives 2.
i32 TimeLimitIndex(i32 dayLength) { return (dayLength < 65) + (dayLength < 33) + (dayLength < 25); }

i32 DayLengthMinutes(i32 d) { return 5 * (1 + (d < 64) + (d < 33) + (d < 25)); }

void ComputeSpeciesAvailability(const LakeData& lake, u8 available[kSpeciesGroupCount]) {
    for (i32 g = 0; g < kSpeciesGroupCount; ++g) available[g] = 0;
    for (const LakeSpeciesSlot& slot : lake.species) {
        // The first empty slot ends the list, so later slots are not looked at.
        if (slot.species < 0 || slot.species == world::kNoSpecies) break;
        const i32 g = SpeciesGroupOf(static_cast<u32>(slot.species));
        if (g < 0 || g >= kSpeciesGroupCount) continue;
        // One strong species settles the group at once. Weaker ones add 1 each up to 2, so a group
        // with a single weak species stays at 1, which StepSpecies passes over.
        if (slot.abundance >= 71)
            available[g] = 2;
        else if (available[g] < 2)
            ++available[g];
    }
}

namespace {

// Going past one end lands on the other, whatever the overshoot, so it suits steps of one: 5 in
// the range 1..4 gives 1, and 0 gives 4.
i32 Wrap(i32 value, i32 lo, i32 hi) {
    if (value > hi) return lo;
    if (value < lo) return hi;
    return value;
}

}  // namespace

void StepSpecies(TournamentOptionsState& s) {
    const i32 step = s.backwards ? -1 : 1;
    i32 g = s.species;
    // The last of the seven tries is the starting group itself, so the loop ends even when no
    // group is available.
    for (i32 tries = 0; tries < kSpeciesGroupCount; ++tries) {
        g = Wrap(g + step, 0, kSpeciesGroupCount - 1);
        if (s.available[g] >= 2) {
            s.species = g;
            return;
        }
    }
}

void StepDays(TournamentOptionsState& s) { s.days = Wrap(s.days + (s.backwards ? -1 : 1), 1, 4); }
void StepFormat(TournamentOptionsState& s) { s.format = Wrap(s.format + (s.backwards ? -1 : 1), 0, 2); }
// The range starts at 1, so stepping never reaches index 0, "5 Minutes".
void StepTimeLimit(TournamentOptionsState& s) { s.timeLimit = Wrap(s.timeLimit + (s.backwards ? -1 : 1), 1, 3); }

void ApplyOptionRules(TournamentOptionsState& s, bool closing) {
    if (!closing) s.changed = true;
    if (s.network && s.format == kFormatHoles && s.timeLimit < 2) s.timeLimit = 2;
    // Going through StepDays keeps the player's direction: stepping back from 2 days lands on 1
    // and moves on to 4, while forwards 1 becomes 2. The flag may therefore be cleared only after
    // this line.
    if ((s.format == kFormatHoles || s.format == kFormatElimination) && s.days == 1) StepDays(s);
    s.backwards = false;
}

std::string LaunchTimeText(i32 hour, i32 minute) {
    char buf[32];
    if (hour >= 12)
        std::snprintf(buf, sizeof buf, "%d:%.2d PM", hour > 12 ? hour - 12 : hour, minute);
    else
        std::snprintf(buf, sizeof buf, "%d:%.2d AM", hour, minute);
    return buf;
}

std::string StandingsWeightText(u32 tenths) {
    const PoundsOunces w = SplitWeight(tenths);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d-%d", w.pounds, w.ounces);
    return buf;
}

// Before anyone has weighed a fish there is no biggest fish to hold.
const char* MarkerText(u32 biggest, u32 tournamentBiggest) {
    // Competitors who tie for the biggest fish all get the "<o<" marker.
    return tournamentBiggest != 0 && biggest >= tournamentBiggest ? "<o<" : "><";
}

std::string FinalHometown(const std::string& home) {
    const std::size_t comma = home.find(',');
    // A comma at index 10 leaves the text whole; from index 11 on, the comma and everything behind
    // it go.
    return comma != std::string::npos && comma > 10 ? home.substr(0, comma) : home;
}

namespace {

// Three parts around the first two "%x" escapes.
void SplitAtEscapes(const char* text, std::string parts[3]) {
    i32 part = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // The letter after the '%' is dropped without being looked at. A third escape stays in the
        // last part as plain text, and a text with fewer escapes leaves the later parts empty.
        if (part < 2 && p[0] == '%' && p[1] != '\0') {
            ++part;
            ++p;
            continue;
        }
        parts[part] += *p;
    }
}

}  // namespace

std::string EliminationNotice(const char* text, u32 prize) {
    if (text == nullptr) return {};
    std::string parts[3];
    SplitAtEscapes(text, parts);
    // With a prize of 50, "A%xB%yC" becomes "A50B$50C".
    return parts[0] + std::to_string(prize) + parts[1] + "$" + std::to_string(prize) + parts[2];
}

std::string LatenessNotice(const char* text, i32 minutes, u32 penalty) {
    if (text == nullptr) return {};
    std::string parts[3];
    SplitAtEscapes(text, parts);
    std::string out = parts[0] + std::to_string(minutes) + parts[1];
    // Past 15 minutes neither the penalty nor the text after a second escape is written.
    if (minutes <= 15) out += std::to_string(penalty) + parts[2];
    return out;
}

std::string DeadFishNotice(const char* const t[4], u32 count, u32 penaltyTenths) {
    auto s = [&](i32 i) { return t != nullptr && t[i] != nullptr ? t[i] : ""; };
    const u32 pounds = penaltyTenths / 10;
    const u32 ounces = penaltyTenths % 10 * 16 / 10;
    std::string weight;
    char buf[96];
    if (pounds != 0) {
        // The pound unit gets its plural here, while the ounce unit is used as given. With the
        // units "lb" and "oz", 25 tenths reads "2 lbs. 8 oz."; a part that is zero is left out.
        std::snprintf(buf, sizeof buf, "%u %s%s ", pounds, s(3), pounds == 1 ? "." : "s.");
        weight += buf;
    }
    if (ounces != 0) {
        std::snprintf(buf, sizeof buf, "%u %s.", ounces, s(2));
        weight += buf;
    }
    std::string out = s(0);
    out += " " + std::to_string(count) + " " + s(1) + " " + weight;
    return out;
}

bool StandingsNeedsFinalLayout(bool finalFlag, bool endOfDay, bool pastLastDay, bool* requested) {
    // The request has to be cleared before the test below, whose conditions may still hold and
    // would otherwise ask for the final layout again.
    if (*requested) {
        *requested = false;
        return false;
    }
    if (finalFlag || (!endOfDay && pastLastDay)) {
        *requested = true;
        return true;
    }
    return false;
}

CareerDecision DecideCareerStep(i32 eventIndex, i32 placeBefore, i32 placeAfter, bool flow, i32 day,
                                CareerAwardFlags* flags) {
    CareerDecision d;
    // The reset comes before the flags are read, so a call on day 0 can already show an award
    // again.
    if (day == 0) *flags = CareerAwardFlags{};
    if (eventIndex == 4 && !flags->finalAwardShown && flow) {
        // Both flags are set even when the place earns no medal, so the final award is decided
        // once. Places 0 to 2 serve directly as the award kind.
        flags->awardShown = flags->finalAwardShown = true;
        if (placeBefore >= 0 && placeBefore <= 2) {
            d.step = CareerStep::kAward;
            d.awardKind = placeBefore;
            return d;
        }
    }
    if (placeAfter == 0 && eventIndex == 3 && !flags->awardShown && flow) {
        flags->awardShown = true;
        d.step = CareerStep::kAward;
        d.awardKind = 3;
    }
    return d;
}

void AwardSpeller::Start(const std::string& text, u32 nowMs) {
    name = text;
    shown.clear();
    mark = nowMs;
}

bool AwardSpeller::Tick(u32 nowMs, bool* click) {
    if (click != nullptr) *click = false;
    if (!Complete()) {
        // The unsigned difference stays right when the millisecond counter wraps around to zero.
        if (nowMs - mark <= 250) return false;
        std::size_t next = shown.size();
        while (next < name.size() && name[next] == ' ') ++next;
        // Blanks are passed along with the next letter: for "Al Bo", "Al" is followed by "Al B".
        // The limit covers a name that ends in blanks, where next has reached its length.
        shown = name.substr(0, std::min(next + 1, name.size()));
        mark = nowMs;
        return true;
    }
    // mark still holds the time of the last letter, or of Start for an empty name. It is not moved
    // here, so click is set on every later call until Start runs again.
    if (nowMs - mark > 10000 && click != nullptr) *click = true;
    return false;
}

std::string FitText(std::string text, const std::function<bool(const std::string&)>& fits) {
    while (!text.empty() && !fits(text)) text.pop_back();
    return text;
}

i32 FindRowByNumber(const char* text, i32 rowCount) {
    if (text == nullptr) return rowCount;
    // Text without a leading number gives 0, and the result is not held to 1..rowCount. The clamp
    // only keeps huge values within the range of i32.
    const long long n = std::strtoll(text, nullptr, 10);
    return static_cast<i32>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

i32 FindRowByText(const char* text, i32 rowCount, const std::function<std::string(i32 row)>& rowText) {
    if (text == nullptr) return rowCount;
    // With equal rows the first one wins. A match in the last row and no match at all both return
    // rowCount, so the result alone does not tell them apart.
    for (i32 row = 0; row < rowCount; ++row)
        if (rowText(row) == text) return row + 1;
    return rowCount;
}

}  // namespace career
