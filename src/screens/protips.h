// Pro tips: short clips of advice, chosen to fit the situation on the water.
// 160 clips in 14 categories; successive requests rotate through the
// categories and prefer clips not played since the last reset.
#pragma once

#include <string>

#include "platform/basetypes.h"

namespace screens {

inline constexpr i32 kProTipClips = 160;
inline constexpr i32 kProTipCategories = 14;
inline constexpr i16 kProTipPlayed = 1000;

// The clip number of index 1..160 (its file "Avis\PT%d.avi"); 0 for any other index.
i32 ProTipClipNumber(i32 index);
// "Avis\PT%d.avi" of a clip number.
std::string ProTipClipPath(i32 number);
// Category c holds the indices ProTipCategoryFirst(c) .. ProTipCategoryLast(c).
i32 ProTipCategoryFirst(i32 category);
i32 ProTipCategoryLast(i32 category);

// What the situation tests read.
struct ProTipSituation {
    i32 season = 1;           // 0 spring, 1 summer, 2 fall, 3 winter
    i32 hour = 12;            // lake clock, 0..23
    i32 waterTemperature = 65;  // degrees Fahrenheit
    i32 weather = 0;          // the lake's weather type 0..7 (0 clear)
    i32 clarity = 0;          // 0..4, 0 clearest
    f32 depth = 5.0f;         // metres of water under the boat
    i32 lureModel = 0;        // 0..35, -1 without a lure
    i32 lureFamily = 0;
    i32 lureRig = 0;
    i32 lureSize = 0;
    bool rattle = false;
    i32 castType = 0;
    // Living fish of the lake: any black bass, any white or striped bass, any other fish.
    bool blackBass = false, whiteBass = false, otherFish = false;
    // The species of the lake's 18 slots (-1 empty).
    i32 lakeSpecies[18] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    i32 gameMode = 0;         // 0 free fishing, 1 tournament, 2 career
    i32 tournamentGroup = 0;  // 0..6
    bool trollingMotor = true;
};

// Species numbers the lake's fish are sorted by.
inline constexpr i32 kLargemouthBass = 0, kSmallmouthBass = 1, kWhiteBass = 2, kStripedBass = 16, kSpottedBass = 22;
// Counts a living fish of the lake: a black bass, a white or striped bass, or another.
void NoteLakeFish(ProTipSituation* s, i32 species);

// What choosing and playing a tip reads of the game: the game's own answers
// (GameProTips) unless a test passes others.
class ProTipGame {
public:
    virtual ProTipSituation Situation() = 0;
    // The path found along the data search path, or "" when there is none.
    virtual std::string FindFile(const char* name) = 0;
    // Plays the clip (video, or sound only by the preference); true when it played.
    virtual bool PlayClip(const char* path) = 0;

protected:
    ~ProTipGame() = default;
};
ProTipGame& GameProTips();

struct ProTipState {
    bool applicable[kProTipClips + 1] = {};
    i16 playMark[kProTipClips + 1] = {};
    i32 chosen[kProTipCategories] = {};
    i32 categoryCursor = 0;
    bool resetPending = true;
};
extern ProTipState gProTips;

// Clears the flags, runs the eight tests, picks a clip per category (of the
// situation on the water when none is given).
void EvaluateProTipSituation();
void EvaluateProTipSituation(const ProTipSituation& s);
// The next category with a chosen clip from the cursor (-1: none); the cursor advances.
i32 NextProTipCategory();
// Stops the boat motor's loop for the tip and starts it again after; the
// clip number played (0 when none played).
i32 PlayProTip(ProTipGame& game = GameProTips());
// Back to the start state (tests).
void ResetProTips();

}  // namespace screens
