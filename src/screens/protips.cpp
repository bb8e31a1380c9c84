/*
 * Picks and plays an advice clip that suits the fishing situation. The test functions turn a
 * ProTipSituation into flags over clip indices 1..160, ChooseClip reduces the flags to at most one
 * index per category, and PlayProTip walks the categories until a clip plays. gProTips carries
 * flags, choices, play marks and the category cursor between these steps. An evaluation has to
 * come before NextProTipCategory, which reads the choices it left. Play marks outlive an
 * evaluation, so a played clip stays out of the choice until the marks are cleared.
 */
#include "screens/protips.h"

#include <cstdio>

#include "base/gsfile.h"
#include "base/random.h"
#include "fishing/boat.h"
#include "platform/win/kernel.h"
#include "screens/simpanel_answers.h"
#include "sound/sound.h"

namespace screens {

ProTipState gProTips;

namespace {

// Category c covers indices kBounds[c] + 1 to kBounds[c + 1]: category 6 runs from 79 + 1 = 80 to
// 83. The values must rise and end at kProTipClips, since ChooseClip divides by a category's size
// and indexes the flags with the result.
constexpr i32 kBounds[kProTipCategories + 1] = {0, 14, 25, 39, 46, 73, 79, 83, 88, 97, 106, 112, 134, 139, 160};

// Clip numbers of indices 98..160.
constexpr i32 kLateClips[63] = {
    3503, 3504, 3506, 3507, 3529, 3530, 3531, 3561, 3562, 3517, 3520, 3526, 3545, 3555, 3568, 3511,
    3515, 3521, 3522, 3523, 3527, 3534, 3535, 3536, 3541, 3543, 3544, 3547, 3551, 3553, 3554, 3556,
    3557, 3558, 3560, 3565, 3570, 3528, 3538, 3540, 3542, 3559, 3501, 3513, 3514, 3516, 3518, 3519,
    3524, 3525, 3533, 3537, 3539, 3546, 3548, 3549, 3550, 3552, 3563, 3564, 3566, 3567, 3569};

constexpr f32 kTenFeet = 3.048f, kFifteenFeet = 4.572f, kTwentyFeet = 6.096f;

// Turns a flag on and otherwise leaves it alone, so flags of an earlier situation go away only by
// the clearing in EvaluateProTipSituation.
void Set(i32 index, bool on) {
    if (on) gProTips.applicable[index] = true;
}

bool Overcast(const ProTipSituation& s) { return s.weather >= 2; }
bool Murky(const ProTipSituation& s) { return s.clarity >= 3; }
bool Afternoon(const ProTipSituation& s) { return s.hour >= 12 && s.hour < 18; }
bool HasSpecies(const ProTipSituation& s, i32 lo, i32 hi) {
    // Empty slots hold -1 and do not match, because the callers pass bounds of 0 or more.
    for (i32 sp : s.lakeSpecies)
        if (sp >= lo && sp <= hi) return true;
    return false;
}

// Season, water temperature, time of day, weather.
void TestSeasonTemperature(const ProTipSituation& s) {
    const i32 t = s.waterTemperature;
    // The six bands cover the whole range without overlap: 79 sets index 4, 80 sets index 6 and 81
    // sets index 5.
    Set(1, t < 50);
    Set(2, t >= 50 && t < 55);
    Set(3, t >= 55 && t < 61);
    Set(4, t >= 61 && t < 80);
    Set(5, t >= 81);
    Set(6, t >= 80 && t < 81);
    Set(7, s.hour < 5);
    Set(8, s.hour >= 5 && s.hour < 12);
    Set(9, s.hour >= 12 && s.hour < 18);
    Set(10, s.hour >= 18 && s.hour < 22);
    Set(11, s.hour >= 22);
    Set(12, s.season == 0 && Overcast(s));
    Set(13, s.season == 1 && !Overcast(s));
    Set(14, s.season == 2 || s.season == 3);
}

// Season, temperature, time of day, weather and clarity.
void TestSeasonClarity(const ProTipSituation& s) {
    for (i32 k = 0; k < 32; ++k) {
        // k = 13 splits into season 1, band 1 and part 1, so index 28 needs summer, 61 degrees or
        // more and an hour from 12 to 17.
        const i32 season = k / 8, band = (k / 4) % 2, part = k % 4;
        const bool warm = s.waterTemperature >= 61;
        bool on = s.season == season && warm == (band == 1);
        if (part == 0) on = on && s.hour < 12;
        if (part == 1) on = on && s.hour >= 12 && s.hour < 18;
        if (part == 2) on = on && (s.hour >= 18 || Overcast(s));
        if (part == 3) on = on && Murky(s);
        Set(15 + k, on);
    }
}

// Depth under the boat with time, temperature, season, weather and clarity.
void TestDepth(const ProTipSituation& s) {
    const i32 depthBand = s.depth < kTenFeet ? 0 : s.depth < kFifteenFeet ? 1 : s.depth < kTwentyFeet ? 2 : 3;
    // The remainder k % 4 ties a clip to one depth band, and later groups add a condition. At 4.0
    // m the band is 1, so k = 1 and 5 (indices 48 and 52) apply at once, while k = 9 and 13 also
    // need summer.
    for (i32 k = 0; k < 27; ++k) {
        bool on = (k % 4) == depthBand;
        if (k >= 8 && k < 16) on = on && s.season == (k % 4 == 0 ? 0 : 1);
        if (k >= 16 && k < 22) on = on && (Afternoon(s) || Overcast(s));
        if (k >= 22) on = on && (Murky(s) || s.waterTemperature < 60);
        Set(47 + k, on);
    }
}

// Shallow water and the lure on the line.
void TestLure(const ProTipSituation& s) {
    const bool shallow = s.depth < kTenFeet;
    Set(74, shallow && s.lureFamily == 0);
    Set(75, !shallow && s.lureRig != 0);
    Set(76, s.lureSize == 0 && s.castType == 2);
    Set(77, Afternoon(s) && s.season == 1);
    Set(78, s.waterTemperature < 45 || (s.waterTemperature >= 60 && s.waterTemperature <= 70));
    Set(79, Murky(s) || Overcast(s) || s.lureModel < 0);
}

void TestLakeFish(const ProTipSituation& s) {
    // The order ranks the fish: with black bass present, index 80 is set even if white bass live
    // there too. The last branch makes sure that category 6 has an applicable clip.
    if (s.blackBass)
        Set(80, true);
    else if (s.whiteBass)
        Set(81, true);
    else if (s.otherFish)
        Set(82, true);
    else
        Set(83, true);
}

void TestLureDepth(const ProTipSituation& s) {
    const bool shallow = s.depth < kTenFeet;
    Set(84, shallow);
    Set(85, !shallow);
    Set(86, s.lureRig != 0 || s.lureModel >= 18);
    Set(87, Murky(s));
    Set(88, Overcast(s) || s.lureFamily != 0);
}

void TestTemperatureLure(const ProTipSituation& s) {
    const i32 t = s.waterTemperature;
    Set(89, t < 55);
    Set(90, t >= 55 && t < 60);
    Set(91, t >= 60 && t < 70);
    Set(92, t >= 70);
    Set(93, s.lureRig != 0 && s.depth >= kTwentyFeet);
    Set(94, s.depth < kTenFeet && Afternoon(s));
    Set(95, s.season == 3);
    Set(96, Murky(s) || Overcast(s));
    Set(97, s.lureFamily != 0 || s.lureModel >= 0);
}

// The lake's species, the game, the motor, season, clarity and the lure.
void TestSpecies(const ProTipSituation& s) {
    for (i32 k = 0; k < 63; ++k) {
        // Each range of k reads another input. Season 2 gives k = 42, index 140. The last seven
        // repeat over the three game modes, so mode 1 sets k = 57 and 60 if the lake lists a
        // species from 0 to 32.
        bool on;
        if (k < 33) on = HasSpecies(s, k, k);
        else if (k < 40) on = s.gameMode != 0 && s.tournamentGroup == k - 33;
        else if (k < 44) on = s.season == k - 40;
        else if (k < 49) on = s.clarity == k - 44;
        else if (k == 49) on = s.trollingMotor;
        else if (k == 50) on = s.rattle;
        else if (k < 56) on = s.lureRig == k - 50;
        else on = HasSpecies(s, 0, 32) && s.gameMode == (k - 56) % 3;
        Set(98 + k, on);
    }
}

i32 ChooseClip(i32 c) {
    const i32 first = kBounds[c] + 1, size = kBounds[c + 1] - kBounds[c];
    // The scan starts at a random place and wraps round: in category 6 a start of 2 gives the
    // order 82, 83, 80, 81. Among equal marks the first one met wins.
    const i32 start = GetRandom() % size;
    // Starting at 999 shuts out clips marked kProTipPlayed (1000). The result stays 0, which is no
    // clip index, when no unplayed clip applies.
    i32 best = 0, bestMark = 999;
    for (i32 k = 0; k < size; ++k) {
        const i32 index = first + (start + k) % size;
        if (!gProTips.applicable[index]) continue;
        if (gProTips.playMark[index] < bestMark) {
            best = index;
            bestMark = gProTips.playMark[index];
        }
    }
    return best;
}

}  // namespace

i32 ProTipClipNumber(i32 index) {
    if (index >= 1 && index <= 97) return 3400 + index;
    if (index >= 98 && index <= kProTipClips) return kLateClips[index - 98];
    return 0;
}

std::string ProTipClipPath(i32 number) {
    char path[32];
    // The fixed text has 11 characters and an i32 needs at most 11 more, so 32 bytes are enough
    // for any number.
    std::snprintf(path, sizeof path, "Avis\\PT%d.avi", number);
    return path;
}

void NoteLakeFish(ProTipSituation* s, i32 species) {
    // The flags are only ever set, so one call per fish adds up to the lake's whole stock. An
    // empty slot's -1 would count as another fish and must not be passed.
    if (species == kLargemouthBass || species == kSmallmouthBass || species == kSpottedBass)
        s->blackBass = true;
    else if (species == kWhiteBass || species == kStripedBass)
        s->whiteBass = true;
    else
        s->otherFish = true;
}

i32 ProTipCategoryFirst(i32 c) { return c >= 0 && c < kProTipCategories ? kBounds[c] + 1 : 0; }
i32 ProTipCategoryLast(i32 c) { return c >= 0 && c < kProTipCategories ? kBounds[c + 1] : 0; }

void EvaluateProTipSituation(const ProTipSituation& s) {
    // The tests write separate index ranges, so their order is free, but clearing must come first
    // and choosing last.
    for (bool& a : gProTips.applicable) a = false;
    TestSeasonTemperature(s);
    TestSeasonClarity(s);
    TestDepth(s);
    TestLure(s);
    TestLakeFish(s);
    TestLureDepth(s);
    TestTemperatureLure(s);
    TestSpecies(s);
    for (i32 c = 0; c < kProTipCategories; ++c) gProTips.chosen[c] = ChooseClip(c);
}

namespace {

class GameTips final : public ProTipGame {
public:
    ProTipSituation Situation() override { return CurrentProTipSituation(); }
    std::string FindFile(const char* name) override {
        // The leading :: reaches the global function; without it the name would mean this member.
        const char* found = ::FindFile(name);
        return found != nullptr ? std::string(found) : std::string();
    }
    bool PlayClip(const char* path) override { return PlayProTipClip(path); }
};

}  // namespace

ProTipGame& GameProTips() {
    static GameTips tips;
    return tips;
}

void EvaluateProTipSituation() { EvaluateProTipSituation(CurrentProTipSituation()); }

i32 NextProTipCategory() {
    i32 found = -1;
    for (i32 k = 0; k < kProTipCategories; ++k) {
        const i32 c = (gProTips.categoryCursor + k) % kProTipCategories;
        if (gProTips.chosen[c] != 0) {
            found = c;
            break;
        }
    }
    // The cursor moves one step from where the search began, not past the category found. If only
    // category 5 has a clip and the cursor is 2, the result is 5 and the cursor becomes 3. It also
    // moves when nothing is found.
    gProTips.categoryCursor = (gProTips.categoryCursor + 1) % kProTipCategories;
    return found;
}

i32 PlayProTip(ProTipGame& game) {
    // The boat motor's looping sound, stopped for the clip and started again after it.
    const i32 motor = fishing::BoatState().motorLoopSound;
    if (motor != 0) GSSound::Stop(static_cast<u32>(motor));
    if (gProTips.resetPending) {
        gProTips.resetPending = false;
        for (i16& mark : gProTips.playMark) mark = 0;
    }
    // Seeding comes before the evaluation because ChooseClip draws random numbers there.
    SeedRandom(static_cast<u32>(win::GetTickCount()) % 16);
    EvaluateProTipSituation(game.Situation());
    i32 withClip = 0;
    for (i32 chosen : gProTips.chosen) withClip += chosen != 0 ? 1 : 0;
    // With fewer than two categories left to offer, the marks are cleared at the next request, so
    // a last unplayed clip can still be used now.
    if (withClip < 2) gProTips.resetPending = true;

    i32 played = 0, failures = 0;
    // The limit ends the search when files are missing or clips fail to play. The first ten passes
    // without a chosen clip evaluate again; later ones try a random index.
    for (i32 attempt = 0; attempt < 50 && played == 0; ++attempt) {
        i32 index = 0;
        const i32 c = NextProTipCategory();
        if (c >= 0) {
            index = gProTips.chosen[c];
        } else if (++failures <= 10) {
            EvaluateProTipSituation(game.Situation());
            continue;
        } else {
            // Any clip of the table, whatever the situation.
            index = 1 + GetRandom() % kProTipClips;
        }
        const i32 number = ProTipClipNumber(index);
        const std::string found = game.FindFile(ProTipClipPath(number).c_str());
        if (found.empty()) continue;
        // Marking before playing leaves a clip that fails to play out of the next evaluation too.
        // A missing file or a random pick gets no mark.
        if (c >= 0) gProTips.playMark[index] = kProTipPlayed;
        if (game.PlayClip(found.c_str())) played = number;
    }
    if (motor != 0) GSSound::Play(static_cast<u32>(motor), 0, 6, 0, -1, 0);
    return played;
}

void ResetProTips() { gProTips = ProTipState{}; }

}  // namespace screens
