// The career circuit: its set-up over the installed lakes and the seasons,
// the start of each event, and its saved-game record.
#include "career/circuit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/datasearch.h"
#include "app/gametime.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/paths.h"
#include "base/random.h"
#include "base/strings.h"
#include "career/player.h"
#include "career/tournament.h"
#include "core/stream.h"
#include "fishing/fishingloop.h"
#include "fishing/species.h"
#include "screens/messagebox.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/lakelist.h"

namespace career {

// The one career in play. The options screen writes its settings, Setup draws its events, and
// StartNextEvent moves it along; the tournament's title refers to the names kept in here.
Circuit gCircuit;

namespace {

// Three months each, numbered from 0 for January to March; the month formula in DrawEventDate
// depends on both.
constexpr u32 kSeasons = 4;
constexpr i32 kLatestEventDay = 27;  // a drawn day from this one on moves back a week
constexpr i32 kDayMoveBack = 7;
constexpr i32 kMostlyGroup = 1;      // the group whose stock the spreading rule looks at
constexpr i32 kMostlySpecies = 5;

// Copies a field of fixed size out of a saved record. All N bytes are read, so the record must
// hold them, and the last is made a terminator in case the saved text has none.
template <std::size_t N>
void LoadText(char (&text)[N], const u8* p) {
    std::memcpy(text, p, N);
    text[N - 1] = 0;
}

// The field is zeroed first, so the bytes after a short text are the same each time and a saved
// record carries nothing left from an earlier one.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    StrNCopy(field, text, N - 1);
    field[N - 1] = 0;
}

// Low byte first, as le::LoadU16 reads it back; anything above 16 bits is dropped.
void StoreU16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// The season of a month: 0 for January..March, 1 for April..June, 2 for
// July..September, 3 otherwise.
u32 SeasonFromMonth(i32 month) {
    if (month >= 1 && month <= 3) return 0;
    if (month >= 4 && month <= 6) return 1;
    if (month >= 7 && month <= 9) return 2;
    return 3;
}

// One season on; the year grows when the season comes round to the first.
void NextSeason(WorldClock* clock, u32* season) {
    *season = (*season + 1) % kSeasons;
    if (*season == 0) ++clock->year;
}

// A random day of a random month of the season.
void DrawEventDate(WorldClock* clock, u32 season) {
    // Season 2 starts from 7 and adds 0, 1 or 2, which gives July to September. The random number
    // is made unsigned first, so the remainder cannot be negative.
    clock->month = static_cast<i32>(3 * season + 1 + static_cast<u32>(GetRandom()) % 3);
    clock->RandomizeDate(true, false, false, 0);
    // Days 27 to 31 become 20 to 24, which leaves 26 as the latest start. The three days of an
    // event then end by the 28th, within even the shortest month.
    if (clock->day >= kLatestEventDay) clock->SetDate(clock->day - kDayMoveBack, 0, 0, 0);
}

// The volume of a lake on the search places and the record in it; false
// when either is missing.
bool ReadLakeRecord(const std::string& lake, LakeData* record) {
    const char* volume = FindFile((lake + ".gsv").c_str());
    if (volume == nullptr) return false;
    // The record is a member of the lake's volume and bears the lake's name: the path is the
    // volume, a bar, and the name with .lak.
    const std::string member = std::string(volume) + "|" + lake + ".lak";
    return record->Read(member.c_str());
}

}  // namespace

std::vector<std::string> CircuitGame::BuildLakeList() { return world::InstalledLakes(); }
// Everything goes back to its defaults except the link to the tournament's game, which is carried
// over.
void CircuitGame::ClearTournament() { gTournament = Tournament{gTournament.Game()}; }
void CircuitGame::SetupTournament(i32 femaleCount) { gTournament.Setup(femaleCount); }
void CircuitGame::StartTournamentEvent() { gTournament.StartNextEvent(); }
void CircuitGame::ApplyEventToTournament(const CircuitEvent& event) { ApplyCircuitEventToTournament(event); }
void CircuitGame::SetTournamentChoice(i32 format, i32 speciesGroup) {
    gSession.tournamentSettings.format = format;
    gSession.tournamentSettings.species = speciesGroup;
}
void CircuitGame::ShowNotice(const char* text) { ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr); }
bool CircuitGame::EnterLake(const char* lakeFile) { return fishing::EnterLake(lakeFile, false, false); }

CircuitGame& GameCircuit() {
    static CircuitGame game;
    return game;
}

void ApplyCircuitEventToTournament(const CircuitEvent& event) {
    for (int i = 0; i < 5; ++i) gTournament.eventDate[i] = event.date[i];
    const i32 format = static_cast<i32>(event.format);
    const i32 group = static_cast<i32>(event.speciesGroup);
    // Compared before the settings are overwritten below; afterwards the two would always agree
    // and no change would be noticed.
    if (format != gSession.tournamentSettings.format || group != gSession.tournamentSettings.species)
        gTournamentSettingsChanged = true;
    gTournament.title = event.lakeName;  // the circuit's own record, which outlives the event
    gSession.tournamentSettings.format = format;
    gSession.tournamentSettings.species = group;
    gTournament.facts->minimumWeight = MinimumWeightFor(group);
    // Each event starts on day 1 of 3 with the full field, whatever the tournament before it left
    // behind.
    gSession.tournamentSettings.days = 3;
    gTournament.facts->day = 1;
    gTournament.fieldCount = static_cast<i32>(kFieldSize);
}

// ---- records ----------------------------------------------------------------------------------

void CircuitEvent::Store(u8* out) const {
    // Zeroed first because the fields do not have to fill the record. The lake file starts at 0,
    // its name at 32, the five date numbers at 96 to 115, the format at 116 and the species group
    // at 120; Load reads the same places.
    std::memset(out, 0, kCircuitEventBytes);
    std::memcpy(out, lakeFile, kCircuitLakeFileSize);
    out[kCircuitLakeFileSize - 1] = 0;
    std::memcpy(out + 32, lakeName, kCircuitLakeNameSize);
    out[32 + kCircuitLakeNameSize - 1] = 0;
    for (u32 i = 0; i < 5; ++i) le::StoreU32(out + 96 + 4 * i, date[i]);
    le::StoreU32(out + 116, format);
    le::StoreU32(out + 120, speciesGroup);
}

void CircuitEvent::Load(const u8* in) {
    LoadText(lakeFile, in);
    LoadText(lakeName, in + 32);
    for (u32 i = 0; i < 5; ++i) date[i] = le::LoadU32(in + 96 + 4 * i);
    format = le::LoadU32(in + 116);
    speciesGroup = le::LoadU32(in + 120);
    // An event holds a drawn format (0 to 2) and group (0 to 6), never the setting for a random
    // one. A number beyond these becomes 0, and the rest of the event is kept.
    if (format > 2) format = 0;
    if (speciesGroup > 6) speciesGroup = 0;
}

bool Circuit::Save(StreamIO* stream) const {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u8 record[kCircuitRecordBytes];
    StoreU16(record, speciesSetting);
    StoreU16(record + 2, formatSetting);
    StoreU16(record + 4, skillLevel);
    // The -1 of a career not yet begun is stored as 0xFFFF; Load turns it back through a signed
    // 16-bit number.
    StoreU16(record + 6, static_cast<u32>(currentEvent) & 0xFFFFu);
    for (u32 i = 0; i < kCircuitEvents; ++i) events[i].Store(record + 8 + i * kCircuitEventBytes);
    return stream->Write(kCircuitRecordBytes, record);
}

// The header's values are read into locals and checked before any member changes, so a record that
// is refused leaves the present career as it was.
bool Circuit::Load(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u8 record[kCircuitRecordBytes];
    if (!stream->Read(kCircuitRecordBytes, record)) return false;
    const u32 species = le::LoadU16(record);
    const u32 format = le::LoadU16(record + 2);
    const u32 skill = le::LoadU16(record + 4);
    const i32 current = static_cast<i16>(le::LoadU16(record + 6));
    if (species > kRandomSpeciesGroup || format > kRandomFormat || skill > 2) return false;
    // -1 is allowed: the career is set up but its first event has not started.
    if (current < -1 || current >= static_cast<i32>(kCircuitEvents)) return false;
    speciesSetting = species;
    formatSetting = format;
    skillLevel = skill;
    currentEvent = current;
    for (u32 i = 0; i < kCircuitEvents; ++i) events[i].Load(record + 8 + i * kCircuitEventBytes);
    return true;
}

// ---- set-up -----------------------------------------------------------------------------------

i32 GroupAbundance(const LakeData& lake, i32 speciesGroup) {
    i32 total = 0;
    for (const LakeSpeciesSlot& slot : lake.species) {
        // Slots with a number outside the species table are passed over before the category is
        // looked up.
        if (slot.species < 0 || slot.species >= fishing::kSpeciesCount) continue;
        if (fishing::SpeciesCategory(slot.species) == speciesGroup) total += slot.abundance;
    }
    return total;
}

// True when species 5 makes up more than half of the lake's stock of its group. With 60 of 100,
// 120 is above 100 and it holds; with exactly 50 of 100 it does not.
bool MostlySpecies5(const LakeData& lake) {
    i32 group = 0, species5 = 0;
    for (const LakeSpeciesSlot& slot : lake.species) {
        if (slot.species < 0 || slot.species >= fishing::kSpeciesCount) continue;
        if (fishing::SpeciesCategory(slot.species) != kMostlyGroup) continue;
        group += slot.abundance;
        if (slot.species == kMostlySpecies) species5 += slot.abundance;
    }
    return species5 > 0 && 2 * species5 > group;
}

// Gathers the lakes that suit the group and season, draws one, and prefers a less used lake to one
// already taken. When no lake suits, it returns before the use counts or the spreading flag
// change.
bool Circuit::PickLake(LakeData* record, i32 speciesGroup, bool winter) {
    std::vector<std::string> candidates;
    // Only the first lakes of the list are looked at. SetupFrom has shuffled the list, so with
    // many lakes installed each career chooses from a different part of them.
    const std::size_t walk = std::min<std::size_t>(lakes.size(), kCircuitLakesLooked);
    for (std::size_t i = 0; i < walk; ++i) {
        LakeData lake;
        if (!ReadLakeRecord(lakes[i], &lake)) continue;
        if (winter && lake.winterAllowed == 0) continue;
        if (GroupAbundance(lake, speciesGroup) < 100) continue;
        // The flag describes the lake chosen last, so two lakes with mostly species 5 do not
        // follow each other.
        if (mostlySpecies5Taken && MostlySpecies5(lake)) continue;
        candidates.push_back(lakes[i]);
    }
    if (candidates.empty()) return false;

    auto timesUsed = [this](const std::string& lake) -> u32 {
        for (u32 i = 0; i < usageCount; ++i) {
            if (usage[i].lake == lake) return usage[i].times;
        }
        return 0;
    };
    const std::size_t n = candidates.size();
    std::size_t pick = static_cast<u32>(GetRandom()) % n;
    // From a used lake the search goes round the candidates and takes the first one used less
    // often. With uses 1, 1, 0 and a draw of the first, the second is passed over and the third
    // taken; when none is lower the draw stands.
    if (const u32 used = timesUsed(candidates[pick]); used > 0) {
        for (std::size_t step = 1; step < n; ++step) {
            const std::size_t other = (pick + step) % n;
            if (timesUsed(candidates[other]) < used) {
                pick = other;
                break;
            }
        }
    }
    const std::string& chosen = candidates[pick];
    bool counted = false;
    for (u32 i = 0; i < usageCount && !counted; ++i) {
        if (usage[i].lake == chosen) {
            ++usage[i].times;
            counted = true;
        }
    }
    if (!counted && usageCount < kCircuitEvents) usage[usageCount++] = {chosen, 1};

    LakeData lake;
    // The records read while gathering are gone by now, so the chosen lake's is read again.
    if (!ReadLakeRecord(chosen, &lake)) return false;
    mostlySpecies5Taken = MostlySpecies5(lake);
    // Only the LakeRecord part is copied; the rest of the caller's object stays as it was.
    static_cast<LakeRecord&>(*record) = lake;
    return true;
}

bool Circuit::Setup() {
    WorldClock today(false, 1.0f);
    today.SetToNow();
    return SetupFrom(today);
}

// Draws the whole career from the given date: it clears the old one, shuffles the lakes, then
// gives each event a date, a group, a format and a lake. The settings must be in place before the
// call.
bool Circuit::SetupFrom(const WorldClock& today) {
    currentEvent = 0;
    for (CircuitEvent& e : events) e = CircuitEvent{};
    game_->ClearTournament();
    // One of a thousand seeds, taken from the date passed in; it must come before the shuffle and
    // the draws, which use the same random numbers.
    SeedRandom(static_cast<u32>(today.millisecond) % 1000);
    for (CircuitLakeUse& u : usage) u = CircuitLakeUse{};
    usageCount = 0;
    mostlySpecies5Taken = false;

    lakes = game_->BuildLakeList();
    const std::size_t n = lakes.size();
    // With no lakes installed the loop does not run, so there is no remainder by zero.
    for (std::size_t p = 0; p < n; ++p) std::swap(lakes[p], lakes[static_cast<u32>(GetRandom()) % n]);

    WorldClock clock = today;
    u32 season = SeasonFromMonth(clock.month);
    i32 lakeless = -1;
    for (u32 i = 0; i < kCircuitEvents; ++i) {
        CircuitEvent& event = events[i];
        // The season moves on before the draw, so the first event comes after the present season:
        // a career begun in May opens in July to September, one begun in November in January to
        // March of the next year.
        NextSeason(&clock, &season);
        DrawEventDate(&clock, season);
        // Drawn once for each event. The retries below look for another season with a suitable
        // lake but keep this group.
        event.speciesGroup =
            speciesSetting == kRandomSpeciesGroup ? static_cast<u32>(GetRandom()) % 7 : speciesSetting;
        event.format = formatSetting == kRandomFormat ? static_cast<u32>(GetRandom()) % 3 : formatSetting;
        LakeData lake;
        bool found = PickLake(&lake, static_cast<i32>(event.speciesGroup), season == 0);
        for (u32 retry = 0; !found && retry < kCircuitSeasonRetries; ++retry) {
            // The clock stays at the season reached here, and the next event goes on from it, so
            // the seasons keep their order after a retry.
            NextSeason(&clock, &season);
            DrawEventDate(&clock, season);
            found = PickLake(&lake, static_cast<i32>(event.speciesGroup), season == 0);
        }
        const i32 date[5] = {clock.year, clock.month, clock.day, clock.weekday, clock.dayOfYear};
        for (u32 k = 0; k < 5; ++k) event.date[k] = static_cast<u32>(date[k]);
        if (found) {
            CopyText(event.lakeFile, lake.volumeName);
            CopyText(event.lakeName, lake.displayName);
        } else if (lakeless < 0) {
            // Only the first event without a lake is remembered, for the notice. Its lake file
            // stays empty, which is what Complete and StartNextEvent test for.
            lakeless = static_cast<i32>(i);
        }
    }
    // No event is running yet, so that StartNextEvent, which adds one, begins with event 0.
    currentEvent = -1;
    game_->SetTournamentChoice(static_cast<i32>(events[0].format), static_cast<i32>(events[0].speciesGroup));

    if (lakeless >= 0) {
        // An event without a lake could not be fished: the career does not start.
        const char* group = fishing::CategoryName(static_cast<i32>(events[lakeless].speciesGroup));
        char text[160];
        std::snprintf(text, sizeof text, "No installed lake holds enough %s for event %d of the career.",
                      group != nullptr ? group : "fish", lakeless + 1);
        game_->ShowNotice(text);
        return false;
    }
    return true;
}

bool Circuit::Complete() const {
    return std::all_of(std::begin(events), std::end(events), [](const CircuitEvent& e) { return e.lakeFile[0] != 0; });
}

// Both refusals, the end of the circuit and an event without a lake, come before any change, so a
// false result leaves the career where it was.
bool Circuit::StartNextEvent() {
    const i32 next = currentEvent + 1;
    if (next < 0 || next >= static_cast<i32>(kCircuitEvents)) return false;
    const CircuitEvent& event = events[next];
    if (event.lakeFile[0] == '\0') return false;
    currentEvent = next;
    gPlayer.SetSkillLevel(static_cast<i32>(skillLevel), false);
    game_->EnterLake(event.lakeFile);
    // The first event sets up the tournament and its field; the later ones carry the same
    // tournament on.
    if (next == 0) {
        game_->SetupTournament(kCircuitFemaleAnglers);
    } else {
        game_->StartTournamentEvent();
    }
    // Comes last, so the event's date, format, group and day count stand over whatever the
    // tournament's own start has set.
    game_->ApplyEventToTournament(event);
    return true;
}

}  // namespace career
