// The tournament record: set-up of the field, the day's end, the final day's
// hole moves, the network status and standings records and the saved chunk.
#include "career/tournament.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/lurecamera.h"
#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "applib/gstext.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "base/endian.h"
#include "base/hooktable.h"
#include "base/random.h"
#include "career/player.h"
#include "career/weighin.h"
#include "core/stream.h"
#include "platform/win/user.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

Tournament gTournament{GameTournament(), gSession.tournament};
WeighInPenalty gWeighInPenalty;
// Counts the standings tables SetStandings has accepted in this tournament; Setup puts it back to
// 0. While it is 0 a table sets up the field, and after that a table only updates competitors
// already known.
u32 gStandingsReceived = 0;
bool gTournamentSettingsChanged = false;
// The deadline as it stood when EndOfDay prepared the final Holes day, taken before the hole moves
// start pushing the deadline on.
DayTime gSavedDeadline;

TournamentHooks DefaultTournamentHooks() {
    TournamentHooks h;
    h.ShowNotice = KV_HOOK_REQUIRED(TournamentHooks, ShowNotice);
    h.NetPlayers = KV_HOOK_REQUIRED(TournamentHooks, NetPlayers);
    h.LocalNetId = KV_HOOK_REQUIRED(TournamentHooks, LocalNetId);
    h.BroadcastStandings = KV_HOOK_REQUIRED(TournamentHooks, BroadcastStandings);
    h.SendHoleSignal = KV_HOOK_REQUIRED(TournamentHooks, SendHoleSignal);
    h.QueryLiveWell = KV_HOOK_REQUIRED(TournamentHooks, QueryLiveWell);
    h.UploadOwnScore = KV_HOOK_REQUIRED(TournamentHooks, UploadOwnScore);
    return h;
}
TournamentHooks gTournamentHooks = DefaultTournamentHooks();
KV_HOOK_TABLE(TournamentHooks, gTournamentHooks, ShowNotice, NetPlayers, LocalNetId, BroadcastStandings, SendHoleSignal,
              QueryLiveWell, UploadOwnScore);

namespace {

constexpr u32 kMinimumWeights[7] = {9, 50, 10, 10, 8, 5, 10};
// Rows go by the tournament's length and columns by the day; each entry is the number of anglers
// who fish that day. A three-day event reads 100, 20, 5, and a 0 marks a day the event does not
// have.
constexpr i32 kEliminationFields[4][4] = {{100, 0, 0, 0}, {100, 5, 0, 0}, {100, 20, 5, 0}, {100, 100, 20, 5}};
// The game's message texts start here; the hole notice is the fifth '#' group.
constexpr u32 kMessageTextFirst = 1000000;
constexpr i32 kHoleNoticeGroup = 5;
constexpr u32 kHoleNoticeMs = 5000;
constexpr f32 kDegreesToRadians = 0.017453292f;
constexpr i32 kDayMinutes = 480;
constexpr i32 kSinglePlayHoleMinutes = 90;
// CheckEndOfDay forces the weigh-in from this many minutes past the deadline. With a deadline of
// 15:00, an angler may still be out at 15:15 but is weighed in at 15:16.
constexpr i32 kLateLimitMinutes = 16;
constexpr u32 kChunkMarker = 1;

bool Network() { return gSession.network.inProgress; }
bool Host() { return gSession.network.host; }

// The menu's day-length item of a day length.
CommandId DayLengthItem(i32 d) {
    if (d >= 65) return CommandId::kFirstDayLength;
    if (d >= 33) return CommandId::kFirstDayLength + 1;
    if (d >= 25) return CommandId::kFirstDayLength + 2;
    return CommandId::kFirstDayLength + 3;
}

// The menu items the status keeps in step.
void CheckSettingItems(bool on) {
    const TournamentSettings& s = gSession.tournamentSettings;
    // Off clears all four groups, while on only adds the current choices. A change of settings
    // therefore needs a call with false first, or the items of the earlier settings would stay
    // checked beside the new ones.
    if (!on) {
        for (u32 i = 0; i < 7; ++i) CheckCommandItem(CommandId::kFirstSpecies + i, false);
        for (u32 i = 1; i <= 4; ++i) CheckCommandItem(CommandId::kNoDays + i, false);
        for (u32 i = 0; i < 3; ++i) CheckCommandItem(CommandId::kFirstFormat + i, false);
        for (u32 i = 0; i < 4; ++i) CheckCommandItem(CommandId::kFirstDayLength + i, false);
        return;
    }
    CheckCommandItem(CommandId::kFirstSpecies + static_cast<u32>(s.species), true);
    CheckCommandItem(CommandId::kNoDays + static_cast<u32>(s.days), true);
    CheckCommandItem(CommandId::kFirstFormat + static_cast<u32>(s.format), true);
    CheckCommandItem(DayLengthItem(s.dayLength), true);
}

const char* LakeTitle() { return world::LakeName(); }

// Puts the boat on the lake's first start point, turning the heading from degrees into radians.
// Without lake data or start points the boat stays where it is.
void PlaceAtStart(TournamentGame& game) {
    const LakeData* lake = CurrentLakeData();
    if (lake == nullptr || lake->startCount == 0) return;
    const LakePoint& p = lake->starts[0];
    game.PlaceBoat(static_cast<f32>(p.x), static_cast<f32>(p.y), static_cast<f32>(p.heading) * kDegreesToRadians);
}

// Gives 0 when no lake data is present, so a hole number tested against this count also proves
// that the lake pointer may be used.
u32 LakeHoleCount() {
    const LakeData* lake = CurrentLakeData();
    return lake != nullptr ? std::min<u32>(lake->holeCount, world::kLakeHoleMax) : 0;
}

// Carries full hours but does not wrap at midnight, and expects a result that is not negative.
// 13:50 plus 90 minutes makes 140 minutes, which becomes 15:20.
DayTime AddMinutes(DayTime t, i32 minutes) {
    t.minute += minutes;
    t.hour += t.minute / 60;
    t.minute %= 60;
    return t;
}

i32 ClockMinutes(const DayTime& t) { return t.hour * 60 + t.minute; }

// The format as played: Holes on a lake without hole points is Standard.
i32 PlayedFormat() {
    const i32 f = gSession.tournamentSettings.format;
    return f == kFormatHoles && LakeHoleCount() == 0 ? kFormatStandard : f;
}

bool FinalHolesDay(const Tournament& t) {
    return PlayedFormat() == kFormatHoles && t.facts->day == static_cast<u32>(gSession.tournamentSettings.days);
}

u32 PairBase(i32 group) {
    const u32 id = FindTextGroup(kNpcNamesFirstId, kNpcGroupMarker, group);
    // Without the names table the ids still have to name computer anglers
    // (0 would make them human), so they start at the table's first id.
    return id != 0 ? id : kNpcNamesFirstId;
}

}  // namespace

// ---- helpers -----------------------------------------------------------------------------------

u32 MinimumWeightFor(i32 group) { return group >= 0 && group < 7 ? kMinimumWeights[group] : 0; }

// Returns 0 for a day outside the event. The host's side of EndOfDay takes that as "leave the
// field count alone".
i32 EliminationFieldSize(i32 days, i32 day) {
    if (days < 1 || days > 4 || day < 1 || day > days) return 0;
    return kEliminationFields[days - 1][day - 1];
}

// The upper bound keeps the hole arithmetic from dividing by zero: at 96, 480 / 96 / 5 is 1, but
// at 97 it would already be 0. The lower bound does the same for the first division.
i32 ClampDayLength(i32 d) { return std::clamp(d, 1, 96); }

// In a network game the 480 minutes are shared among the holes that fit, with each division
// rounding down. A day length of 32 gives 480 / 32 = 15, then 15 / 5 = 3 holes, so 160 minutes
// each. CheckEndOfDay works out the same hole count as its limit, and the two must agree.
i32 Tournament::HoleMinutes() {
    if (!Network()) return kSinglePlayHoleMinutes;
    const i32 d = ClampDayLength(gSession.tournamentSettings.dayLength);
    return kDayMinutes / ((kDayMinutes / d) / 5);
}

// Outside a network game the player is the human whose netId is 0. The result is -1 when the local
// player holds no slot, so test it before using it as an index.
i32 Tournament::LocalSlot() const {
    const u32 local = Network() ? gTournamentHooks.LocalNetId() : 0;
    for (u32 i = 0; i < kFieldSize; ++i) {
        const Competitor& c = competitors[i];
        if (c.IsHuman() && c.netId == local) return static_cast<i32>(i);
    }
    return -1;
}

// ---- the competitor record ---------------------------------------------------------------------

void Competitor::Store(u8* out) const {
    // The order of these ten words is the saved layout and must match Load. The eliminated flag
    // follows at byte 40 and netId at 52, with the bytes between left zero. Name and home are not
    // part of the record; Tournament::Save writes them separately.
    const u32 words[10] = {nameId,      homeId, fishWeighed, biggestSpecies, biggestWeight,
                           totalWeight, prize,  points,      orderNumber,    winnings};
    for (u32 i = 0; i < 10; ++i) le::StoreU32(out + 4 * i, words[i]);
    std::memset(out + 40, 0, 16);
    out[40] = eliminated;
    le::StoreU32(out + 52, netId);
}

void Competitor::Load(const u8* in) {
    u32* words[10] = {&nameId,      &homeId, &fishWeighed, &biggestSpecies, &biggestWeight,
                      &totalWeight, &prize,  &points,      &orderNumber,    &winnings};
    for (u32 i = 0; i < 10; ++i) *words[i] = le::LoadU32(in + 4 * i);
    eliminated = in[40];
    name.clear();
    home.clear();
    netId = le::LoadU32(in + 52);
}

// ---- set-up ------------------------------------------------------------------------------------

void Tournament::Setup(i32 femaleCount) {
    bigFishMark = 1;
    if (gPlayer.facts->skillLevel == 2) ChooseLureCamera(CommandId::kLureCamOff);
    // The steps above run on every call, those below only while the day is 0. A tournament already
    // under way, such as one just loaded, keeps its field, day and holes.
    if (facts->day != 0) return;

    atHole = 0;
    facts->holeMoves = 0;
    PlaceAtStart(*game_);
    gStandingsReceived = 0;
    facts->day = 1;
    fieldCount = static_cast<i32>(kFieldSize);
    facts->minimumWeight = MinimumWeightFor(gSession.tournamentSettings.species);
    const bool network = Network();
    // Single play ignores the caller's count: the computer field takes the player's own sex. With
    // one human, 100 leaves no male slots and 0 makes slots 1 to 99 male.
    if (!network) femaleCount = gPlayer.IsFemale() ? static_cast<i32>(kFieldSize) : 0;

    u32 humans = 0;
    if (!network) {
        competitors[0].Clear();
        competitors[0].name = gPlayer.facts->name;
        competitors[0].home = gPlayer.Hometown();
        humans = 1;
    } else {
        std::vector<NetPlayerRow> rows(kFieldSize);
        humans = std::min(gTournamentHooks.NetPlayers(rows.data(), kFieldSize), kFieldSize);
        for (u32 i = 0; i < humans; ++i) {
            competitors[i].Clear();
            competitors[i].name = rows[i].name.substr(0, kCompetitorTextBytes - 1);
            competitors[i].home = rows[i].home.substr(0, kCompetitorTextBytes - 1);
            competitors[i].netId = rows[i].netId;
        }
    }

    // Slots h .. 100 - (femaleCount - h/2) - 1 from the male group, the rest
    // from the female group.
    const i32 h = static_cast<i32>(humans);
    // With 4 humans and a femaleCount of 50, this is 100 - (50 - 2) - 1 = 51: slots 4 to 51 are
    // male and 52 to 99 female. The lower bound h - 1 means that there are no male slots at all.
    const i32 lastMale = std::clamp(100 - (femaleCount - h / 2) - 1, h - 1, 99);
    const u32 maleBase = PairBase(kNpcMaleGroup), femaleBase = PairBase(kNpcFemaleGroup);
    u32 male = 0, female = 0;
    for (i32 i = h; i < static_cast<i32>(kFieldSize); ++i) {
        Competitor& c = competitors[i];
        c.Clear();
        // The names table holds pairs, an angler's name followed by the hometown, so each group
        // advances by two ids.
        const u32 id = i <= lastMale ? maleBase + 2 * male++ : femaleBase + 2 * female++;
        c.nameId = id;
        c.homeId = id + 1;
    }

    // Only one machine may shuffle, since guests would draw another order; they get theirs from
    // the host's table. The partner j runs from 1 to 99, so it can also hit the slot of a second
    // or later human and mix the human players into the field.
    if (!network || Host()) {
        for (u32 i = humans; i < kFieldSize; ++i) {
            const u32 j = 1 + static_cast<u32>(GetRandom()) % 99;
            std::swap(competitors[i], competitors[j]);
        }
        // Numbered after the shuffle, because orderNumber must name the slot a competitor holds in
        // the table that later updates refer to.
        for (u32 i = 0; i < kFieldSize; ++i) competitors[i].orderNumber = i;
    }

    if (gSession.tournamentSettings.format == kFormatHoles) {
        const u32 n = LakeHoleCount();
        // Picks a random run of holes starting at a multiple of five, which MoveToHole relies on
        // when it wraps. With 12 holes g is 0 or 1, and 1 gives holes 5 to 9. With only 3 holes g
        // is 0 and the run repeats: 0, 1, 2, 0, 1.
        const u32 g = n >= 5 ? static_cast<u32>(GetRandom()) % (n / 5) : 0;
        for (u32 k = 0; k < kHoleCount; ++k) holes[k] = n != 0 ? (5 * g + k) % n : 0;
    }

    if (network) {
        if (Host()) {
            std::vector<u32> words(kStandingsWords);
            BuildStandings(words.data());
            gTournamentHooks.BroadcastStandings(words.data(), kStandingsWords * 4);
        } else {
            // A guest drops the computer anglers it made up and waits for the host's first table.
            // The human slots stay, because SetStandings finds the players' names in them by
            // netId.
            for (u32 i = humans; i < kFieldSize; ++i) {
                competitors[i].Clear();
                competitors[i].orderNumber = i;
            }
        }
    }
}

void Tournament::StartNextEvent() {
    // Clears only the results of one event. Names, points, winnings and order numbers stay with
    // the competitors.
    for (Competitor& c : competitors) {
        c.fishWeighed = 0;
        c.biggestSpecies = 0;
        c.biggestWeight = 0;
        c.totalWeight = 0;
        c.prize = 0;
        c.eliminated = 0;
    }
    PlaceAtStart(*game_);
    facts->minimumWeight = MinimumWeightFor(gSession.tournamentSettings.species);
}

u32 Tournament::SetHoleDeadline() {
    // Outside the final Holes day the deadline is left alone and the day number is returned; 0
    // tells the caller that a hole's deadline was set.
    if (!FinalHolesDay(*this)) return facts->day;
    game_->SetDeadline(AddMinutes(game_->PeriodStart(), HoleMinutes()));
    return 0;
}

// ---- the day's end -----------------------------------------------------------------------------

i32 Tournament::EndOfDay() {
    const i32 format = PlayedFormat();
    const u32 days = static_cast<u32>(gSession.tournamentSettings.days);
    const u32 day = facts->day;
    const bool network = Network();
    const bool dayBeforeFinal = format == kFormatHoles && day + 1 == days;
    // A guest fishes and sorts nothing here, as the results come with the host's broadcast; it
    // only follows the field count. On the day before a Holes final its boat is not sent to the
    // start, since the host signals a hole to the human finalists.
    if (network && !Host()) {
        if (!dayBeforeFinal) PlaceAtStart(*game_);
        if (dayBeforeFinal) fieldCount = 5;
        if (format == kFormatElimination)
            fieldCount = EliminationFieldSize(static_cast<i32>(days), static_cast<i32>(day) + 1);
        return fieldCount;
    }

    if (format == kFormatElimination) {
        // Totals are wiped before each Elimination day, except on day 2 of a four-day event, where
        // the whole field of 100 fishes again and the first two days count together.
        const i32 keep = days == 4 && day == 2 ? 1 : 0;
        const i32 field = std::clamp(fieldCount, 0, static_cast<i32>(kFieldSize));
        for (i32 i = 0; i < field; ++i) {
            competitors[i].totalWeight *= static_cast<u32>(keep);
            competitors[i].fishWeighed *= static_cast<u32>(keep);
        }
        for (i32 i = 0; i < field; ++i) FishDay(competitors[i], i);
        // Sets the field to those who were due to fish today and flags every slot beyond it. On
        // day 2 of three, slots 20 to 99 are flagged; after the sort the count drops to 5, the
        // field for day 3.
        const i32 entry = EliminationFieldSize(static_cast<i32>(days), static_cast<i32>(day));
        if (entry > 0) fieldCount = entry;
        for (u32 i = static_cast<u32>(std::clamp(fieldCount, 0, 100)); i < kFieldSize; ++i)
            competitors[i].eliminated = 1;
        SortDay();
        if (day < days) {
            const i32 next = EliminationFieldSize(static_cast<i32>(days), static_cast<i32>(day) + 1);
            if (next > 0) fieldCount = next;
        }
    } else {
        const i32 field = std::clamp(fieldCount, 0, static_cast<i32>(kFieldSize));
        for (i32 i = 0; i < field; ++i) FishDay(competitors[i], i);
        SortDay();
        if (dayBeforeFinal) {
            // The zero tells MoveToHole that this is the first placing, so it shows no notice and
            // does not shift the period.
            facts->holeMoves = 0;
            atHole = 1;
            gSavedDeadline = game_->Deadline();
            if (!network) {
                MoveToHole(static_cast<i32>(holes[0]));
            } else {
                const u32 local = gTournamentHooks.LocalNetId();
                bool localMoved = false;
                // Taken before the loop because MoveToHole raises holeMoves. Reading the live
                // count would shift the holes of the finalists after the local player and could
                // put two of them on the same one.
                const u32 moves = facts->holeMoves;
                for (u32 i = 0; i < 5; ++i) {
                    const Competitor& c = competitors[i];
                    if (!c.IsHuman()) continue;
                    const i32 hole = static_cast<i32>(holes[(moves + i) % 5]);
                    if (c.netId == local) {
                        MoveToHole(hole);
                        localMoved = true;
                    } else {
                        gTournamentHooks.SendHoleSignal(c.netId, hole);
                    }
                }
                // The host did not reach the final five, but its clock and move count must still
                // advance with the game.
                if (!localMoved) MoveToHole(kNoHole);
            }
            fieldCount = 5;
        }
    }
    // Network prizes are left to the standings screen, which awards them on every machine by the
    // places it shows.
    if (!network && PrizesDue()) AwardPrizes();
    if (network && Host()) {
        // Built after the sort, so a competitor's position in the table is also the standing.
        std::vector<u32> words(kStandingsWords);
        BuildStandings(words.data());
        gTournamentHooks.BroadcastStandings(words.data(), kStandingsWords * 4);
    }
    return fieldCount;
}

bool Tournament::PrizesDue() const {
    const i32 format = PlayedFormat();
    const u32 days = static_cast<u32>(gSession.tournamentSettings.days);
    const u32 day = facts->day;
    // Prizes fall due on the last day, on each Elimination day, and on the day before a Holes
    // final, when the field shrinks to five.
    return day == days || format == kFormatElimination || (format == kFormatHoles && day + 1 == days);
}

void Tournament::CheckEndOfDay() {
    const bool network = Network();
    const bool finalHoles = FinalHolesDay(*this);
    if (!network) {
        // Lateness counts whole clock minutes and ignores seconds. The final Holes day is exempt,
        // because there an expired deadline means the next hole rather than the weigh-in.
        const i32 late = ClockMinutes(game_->ClockNow()) - ClockMinutes(game_->Deadline());
        if (late >= kLateLimitMinutes && !finalHoles) {
            game_->WeighIn();
            return;
        }
    }
    // From here on no clock is tested: each call on the final Holes day counts as one hole's time
    // running out, so it must not be made early.
    if (!finalHoles) return;
    gWeighInPenalty.total = 0;
    game_->HoleTimeUp();
    if (!network) {
        // EndOfDay has already made the first move, so the count is 1 on the first call here. The
        // calls lead to holes[1] through holes[4], and the next one, at 5, ends the round.
        if (facts->holeMoves < 5) {
            MoveToHole(static_cast<i32>(holes[facts->holeMoves % 5]));
        } else {
            game_->FinishHoles();
        }
        return;
    }
    // The number of holes that fit into the day, the first included. A day length of 32 gives 3,
    // so there are two moves here after the one EndOfDay made.
    const u32 limit = static_cast<u32>((kDayMinutes / ClampDayLength(gSession.tournamentSettings.dayLength)) / 5);
    if (facts->holeMoves >= limit) return;
    const u32 local = gTournamentHooks.LocalNetId();
    bool localMoved = false;
    for (u32 i = 0; i < 5; ++i) {
        const Competitor& c = competitors[i];
        if (!c.IsHuman()) continue;
        if (c.netId == local) {
            // Everyone moves on from their own current hole, which keeps the finalists spread out
            // as EndOfDay placed them.
            MoveToHole(kNextHole);
            localMoved = true;
        } else {
            gTournamentHooks.SendHoleSignal(c.netId, kNextHole);
        }
    }
    if (!localMoved) MoveToHole(kNoHole);
}

void Tournament::MoveToHole(i32 hole) {
    if (hole == kNextHole) {
        // Wraps within the block of five that Setup picked: 7 leads to 8, but after 9 comes 10, a
        // multiple of five, so the boat returns to 5.
        const u32 next = currentHole + 1;
        hole = static_cast<i32>(next % 5 == 0 ? currentHole - 4 : next);
    }
    game_->LureToRodTip();
    // The first placing keeps the period as it is. Each later move interrupts the fishing and, if
    // there is a hole to go to, shifts start and deadline by the same amount, so the time per hole
    // stays equal.
    if (facts->holeMoves > 0) {
        game_->InterruptFishing();
        if (hole != kNoHole) {
            gTournamentHooks.ShowNotice(GetText(FindTextGroup(kMessageTextFirst, '#', kHoleNoticeGroup)),
                                        kHoleNoticeMs);
            const i32 minutes = HoleMinutes();
            game_->SetPeriodStart(AddMinutes(game_->PeriodStart(), minutes));
            game_->SetDeadline(AddMinutes(game_->Deadline(), minutes));
        }
    }
    if (hole != kNoHole) {
        currentHole = static_cast<u32>(hole);
        const LakeData* lake = CurrentLakeData();
        // A hole number the lake does not have leaves the boat in place. The test also covers
        // missing lake data, for which the hole count is 0, so lake is valid inside.
        if (hole >= 0 && static_cast<u32>(hole) < LakeHoleCount()) {
            const LakePoint& p = lake->holes[hole];
            game_->PlaceBoat(static_cast<f32>(p.x), static_cast<f32>(p.y),
                             static_cast<f32>(p.heading) * kDegreesToRadians);
        }
        atHole = 1;
    } else if (facts->holeMoves == 0) {
        PlaceAtStart(*game_);
        atHole = 0;
    }
    // The clock goes back to the start of the period, so this must follow the shift above. The
    // count rises last, because the tests above need the number of moves made before this one.
    game_->SetClock(game_->PeriodStart());
    ++facts->holeMoves;
}

// ---- network records ---------------------------------------------------------------------------

TournamentStatus Tournament::GetStatus() const {
    const TournamentSettings& s = gSession.tournamentSettings;
    const DayTime start = game_->PeriodStart(), end = game_->Deadline();
    TournamentStatus r;
    // SetStatus reads these words by position: the day is word 5, the period start begins at 7,
    // the deadline at 11, and the day length is 15. Any change of order must be made in both
    // places.
    const u32 w[kStatusWords] = {static_cast<u32>(s.species),      static_cast<u32>(s.days),
                                 static_cast<u32>(s.format),       networkFlag,
                                 networkWord2,                     facts->day,
                                 facts->minimumWeight,             static_cast<u32>(start.hour),
                                 static_cast<u32>(start.minute),   static_cast<u32>(start.second),
                                 static_cast<u32>(start.millisecond), static_cast<u32>(end.hour),
                                 static_cast<u32>(end.minute),     static_cast<u32>(end.second),
                                 static_cast<u32>(end.millisecond), static_cast<u32>(s.dayLength)};
    std::copy(w, w + kStatusWords, r.words);
    return r;
}

bool Tournament::SetStatus(const TournamentStatus& status) {
    const u32* w = status.words;
    // Everything is checked before anything is stored, so a rejected status changes nothing. The
    // day may be one past the last, which is how a finished tournament stands after its final
    // weigh-in.
    if (w[0] > 6 || w[1] < 1 || w[1] > 4 || w[2] > 2 || w[5] > w[1] + 1) return false;
    CheckSettingItems(false);
    TournamentSettings& s = gSession.tournamentSettings;
    if (static_cast<u32>(s.species) != w[0] || static_cast<u32>(s.days) != w[1] || static_cast<u32>(s.format) != w[2])
        gTournamentSettingsChanged = true;
    s.species = static_cast<i32>(w[0]);
    s.days = static_cast<i32>(w[1]);
    s.format = static_cast<i32>(w[2]);
    networkFlag = w[3];
    networkWord2 = w[4];
    facts->day = w[5];
    facts->minimumWeight = w[6];
    auto time = [w](u32 at) {
        return DayTime{static_cast<i32>(w[at]), static_cast<i32>(w[at + 1]), static_cast<i32>(w[at + 2]),
                       static_cast<i32>(w[at + 3])};
    };
    game_->SetPeriodStart(time(7));
    game_->SetDeadline(time(11));
    // The cap is applied while the word is still unsigned. A huge value such as 0xFFFFFFFF thus
    // becomes 96 instead of turning into -1 and being clamped to 1.
    s.dayLength = ClampDayLength(static_cast<i32>(std::min<u32>(w[15], 96)));
    game_->SetClockScale(s.dayLength);
    title = LakeTitle();
    CheckSettingItems(true);
    return true;
}

void Tournament::BuildStandings(u32* words) {
    for (u32 i = 0; i < kFieldSize; ++i) {
        Competitor& c = competitors[i];
        u32* e = words + i * kStandingsEntryWords;
        e[0] = c.fishWeighed;
        e[1] = c.totalWeight;
        e[2] = c.biggestWeight;
        e[3] = c.biggestSpecies;
        // Sends the slot from the previous table, then renumbers for the next one. An angler who
        // rose from slot 12 to slot 3 appears in entry 3 with the number 12 and keeps 3
        // afterwards. Each table built must therefore reach the guests, or their numbers no longer
        // match.
        e[4] = c.orderNumber;
        e[5] = c.nameId;
        e[6] = c.homeId;
        e[7] = c.netId;
        c.orderNumber = i;
    }
}

bool Tournament::SetStandings(const u32* words) {
    // Word 4 is used as an index below, so the whole table is checked before any competitor
    // changes.
    for (u32 i = 0; i < kFieldSize; ++i)
        if (words[i * kStandingsEntryWords + 4] >= kFieldSize) return false;
    // The new field is built apart from the old one, because entries copy from old slots that may
    // lie anywhere and would otherwise be overwritten too soon.
    std::vector<Competitor> field(kFieldSize);
    for (u32 i = 0; i < kFieldSize; ++i) {
        const u32* e = words + i * kStandingsEntryWords;
        Competitor& c = field[i];
        if (gStandingsReceived != 0) {
            // The local field may have been sorted since the last table, so the competitor is
            // searched by order number; the slot of that number is only the fallback. Copying the
            // old record keeps what the table does not carry, such as names, points and winnings.
            const Competitor* old = &competitors[e[4]];
            for (const Competitor& o : competitors)
                if (o.orderNumber == e[4]) {
                    old = &o;
                    break;
                }
            c = *old;
            c.fishWeighed = e[0];
            c.totalWeight = e[1];
            c.biggestWeight = e[2];
            c.biggestSpecies = e[3];
        } else if (e[5] == 0) {
            // In the first table a nameId of 0 marks a human. The table holds no strings, so name
            // and home come from the player rows Setup stored under the same netId; computer
            // anglers get theirs from the text ids.
            for (const Competitor& old : competitors) {
                if (old.IsHuman() && old.netId == e[7]) {
                    c.name = old.name;
                    c.home = old.home;
                    break;
                }
            }
        }
        c.nameId = e[5];
        c.homeId = e[6];
        c.netId = e[7];
        c.orderNumber = i;
    }
    ++gStandingsReceived;
    std::copy(field.begin(), field.end(), competitors);
    return true;
}

// ---- the saved-game chunk ----------------------------------------------------------------------

namespace {

// Reads a NUL-terminated string of at most kCompetitorTextBytes bytes.
bool ReadText(StreamIO* s, std::string* out) {
    out->clear();
    // Read byte by byte so that nothing beyond the terminator is consumed, since the next string
    // follows directly. Text without a terminator inside the limit fails the load.
    for (u32 i = 0; i < kCompetitorTextBytes; ++i) {
        char ch = 0;
        if (!s->Read(1, &ch)) return false;
        if (ch == 0) return true;
        out->push_back(ch);
    }
    return false;
}

bool WriteText(StreamIO* s, const std::string& text) {
    const std::string cut = text.substr(0, kCompetitorTextBytes - 1);
    return s->Write(static_cast<u32>(cut.size() + 1), cut.c_str());
}

}  // namespace

bool Tournament::Save(StreamIO* stream) const {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    // The chunk starts with 36 bytes of header, followed by the competitor records, the human's
    // name and home as terminated strings, and the hole data. Load depends on exactly these
    // offsets.
    std::vector<u8> b(4 + 4 + 2 + 20 + 1 + 1 + 2 + 1 + 1 + kFieldSize * kCompetitorBytes);
    u8* p = b.data();
    le::StoreU32(p, kTournamentChunkVersion);
    le::StoreU32(p + 4, kChunkMarker);
    p[8] = static_cast<u8>(gSession.tournamentSettings.species);
    p[9] = static_cast<u8>(gSession.tournamentSettings.species >> 8);
    for (u32 i = 0; i < 5; ++i) le::StoreU32(p + 10 + 4 * i, eventDate[i]);
    p[30] = static_cast<u8>(gSession.tournamentSettings.days);
    p[31] = static_cast<u8>(facts->day);
    p[32] = static_cast<u8>(facts->minimumWeight);
    p[33] = static_cast<u8>(facts->minimumWeight >> 8);
    p[34] = static_cast<u8>(gSession.tournamentSettings.format);
    p[35] = static_cast<u8>(std::clamp(fieldCount, 0, 100));
    for (u32 i = 0; i < kFieldSize; ++i) competitors[i].Store(p + 36 + i * kCompetitorBytes);
    const Competitor* human = nullptr;
    // Keeps the last human in the field, and Load gives the strings back to the last human too.
    // Without one, two empty strings are written so that the hole data stays where Load expects
    // it.
    for (const Competitor& c : competitors)
        if (c.IsHuman()) human = &c;
    bool ok = stream->Write(static_cast<u32>(b.size()), b.data());
    ok = ok && WriteText(stream, human ? human->name : std::string());
    ok = ok && WriteText(stream, human ? human->home : std::string());
    u8 tail[3 + 4 * kHoleCount];
    tail[0] = atHole;
    tail[1] = static_cast<u8>(currentHole);
    tail[2] = static_cast<u8>(facts->holeMoves);
    for (u32 i = 0; i < kHoleCount; ++i) le::StoreU32(tail + 3 + 4 * i, holes[i]);
    return ok && stream->Write(sizeof tail, tail);
}

bool Tournament::Load(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    std::vector<u8> b(36 + kFieldSize * kCompetitorBytes);
    if (!stream->Read(static_cast<u32>(b.size()), b.data())) return false;
    const u8* p = b.data();
    const u32 version = le::LoadU32(p);
    if (version != 1 && version != 2) return false;
    const u32 species = static_cast<u32>(p[8]) | (static_cast<u32>(p[9]) << 8);
    const u32 days = p[30], loadedDay = p[31], format = p[34], field = p[35];
    if (species > 6 || days < 1 || days > 4 || loadedDay > days + 1 || format > 2 || field > kFieldSize) return false;
    std::vector<Competitor> slots(kFieldSize);
    for (u32 i = 0; i < kFieldSize; ++i) {
        slots[i].Load(p + 36 + i * kCompetitorBytes);
        if (slots[i].orderNumber >= kFieldSize) return false;
    }
    std::string name, home;
    if (!ReadText(stream, &name) || !ReadText(stream, &home)) return false;
    u8 tail[3 + 4 * kHoleCount] = {};
    // Version 1 ends after the strings and has no hole data; loading it leaves the present hole
    // state as it is.
    if (version >= 2 && !stream->Read(sizeof tail, tail)) return false;

    // Stored state changes only from here on, after every read and check has passed, so a failed
    // load leaves the running tournament as it was, though the stream has moved.
    title = LakeTitle();
    TournamentSettings& s = gSession.tournamentSettings;
    if (static_cast<u32>(s.species) != species || static_cast<u32>(s.days) != days ||
        static_cast<u32>(s.format) != format)
        gTournamentSettingsChanged = true;
    s.species = static_cast<i32>(species);
    s.days = static_cast<i32>(days);
    s.format = static_cast<i32>(format);
    for (u32 i = 0; i < 5; ++i) eventDate[i] = le::LoadU32(p + 10 + 4 * i);
    facts->day = loadedDay;
    facts->minimumWeight = static_cast<u32>(p[32]) | (static_cast<u32>(p[33]) << 8);
    fieldCount = static_cast<i32>(field);
    std::copy(slots.begin(), slots.end(), competitors);
    for (u32 i = kFieldSize; i-- > 0;) {
        if (competitors[i].IsHuman()) {
            competitors[i].name = name;
            competitors[i].home = home;
            break;
        }
    }
    if (version >= 2) {
        atHole = tail[0];
        currentHole = tail[1];
        facts->holeMoves = tail[2];
        for (u32 i = 0; i < kHoleCount; ++i) holes[i] = le::LoadU32(tail + 3 + 4 * i);
    }
    if (gPlayer.facts->skillLevel == 2) ChooseLureCamera(CommandId::kLureCamOff);
    return true;
}

}  // namespace career
