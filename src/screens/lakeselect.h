// The lake-select screen's model: the lake list gathered from the data
// search places (at most 100 lakes, one per name, sorted by the record's
// order key), reading the chosen lake's record, the skill radio chosen from
// the sum of the nine skill settings, and the side drawer that slides one
// of the three pop-outs (information, species, skill) in and out.
#pragma once

#include "platform/basetypes.h"

class LakeData;

namespace lakeselect {

inline constexpr i32 kMaxLakes = 100;
inline constexpr u32 kLakeNameBytes = 32;
inline constexpr u32 kDisplayNameBytes = 64;

// Control ids of the screen.
inline constexpr u32 kSkillEasy = 25806, kSkillMedium = 25807, kSkillHard = 25808;
inline constexpr u32 kFishButton = 25809, kBackButton = 25810;
inline constexpr u32 kInfoButton = 25804, kSkillButton = 25805, kSpeciesButton = 25812;

// Opening contexts.
inline constexpr i32 kContextSinglePlayer = 1003, kContextTrip = 2000, kContextNetwork = 3000,
                     kContextTournament = 4000;

struct LakeListEntry {
    char name[kLakeNameBytes] = {};  // the lake's file name: its volume's bare name
    i32 sortKey = 0;                 // the record's listOrderKey
    u32 lakeId = 0;                  // the record's lake id (what network games compare)
    u8 available = 0;
};

// The table of lakes and its display order.
struct LakeList {
    LakeListEntry entries[kMaxLakes];
    // Entries in display order; null after the last.
    LakeListEntry* order[kMaxLakes] = {};
    // The display names, in display order.
    char displayNames[kMaxLakes][kDisplayNameBytes] = {};
    i32 count = 0;

    void Clear();
    // Adds an entry at the end; false when the list is full.
    bool Add(const char* name, i32 sortKey, const char* displayName, u32 lakeId = 0);
    // Whether an entry of that name exists (letter case ignored).
    bool Contains(const char* name) const;
    // Selection sort by sortKey, the display names alongside: each position
    // takes the last entry (in the current order) of the smallest key left.
    void Sort();
};

// The screen's list (kept between visits).
LakeList& TheLakeList();

// Rebuilds the list from the data search places 1, 2, ...: every "*.gsv"
// whose record "<volume>|<bare name>.lak" reads, the first place of a name
// winning, at most kMaxLakes; then sorted.
void BuildLakeList(LakeList* list);

// Finds "<name>.gsv" on the same search places, in order, and reads its
// record "<path>|<name>.lak" into the chosen record, which becomes the
// current lake record. False when no place holds a readable record (the
// chosen record is then unchanged).
bool SelectLakeEntry(const char* name);
// The chosen record (one static record).
LakeData& ChosenRecord();
// The volume the chosen record was read from ("" before the first).
const char* ChosenVolumePath();

// The skill radio for the sum of the nine skill settings; a sum of 1..8
// counts as the current level's preset (level x 50 each).
u32 SkillRadioForSum(i32 sum, i32 currentLevel);

// ---- the drawer --------------------------------------------------------------------------------
enum DrawerState : i32 { kDrawerClosed = 0, kDrawerOpening = 1, kDrawerOpen = 2, kDrawerClosing = 3 };
enum Popout : i32 { kPopoutNone = 0, kPopoutInfo = 1, kPopoutSpecies = 2, kPopoutSkill = 3 };

inline constexpr i32 kDrawerSpeed = 20;  // pixels a pass

// The drawer's states, pop-out switching and motion. The drawer's left edge
// sits at `left` with `width` visible; it opens towards frameLeft.
struct Drawer {
    i32 state = kDrawerClosed;
    i32 current = kPopoutNone;
    i32 pending = kPopoutNone;
    u32 lastButton = 0;
    i32 left = 0;        // the drawer's left edge
    i32 width = 0;       // its visible width
    i32 frameLeft = 0;   // the left edge of its picture frame: it opens no further
    i32 stateAtClose = -1;

    // A pop-out button (kInfoButton, kSkillButton, kSpeciesButton).
    void PressButton(u32 button);
    // What every handler call does first: a pending pop-out comes in and
    // starts opening.
    void TakePending();
    // One pass of motion while opening or closing; returns the step taken.
    i32 Step();
    // The screen closes / opens again: the state is remembered, and the
    // first handle event after an open drawer sends the last button back.
    void ScreenClosed();
    // The handle's first event after the screen opened: the button to send
    // (0: none).
    u32 HandleEvent();
};

i32 PopoutOfButton(u32 button);  // 0 for another id

// Keyboard moves among the screen's controls: the control that takes the
// focus from `focus` on a key (27 Esc, 37 left, 38 up, 39 right, 40 down), or
// 0 to stay. Scroll bars and lists move themselves first: `edge` is -1 when
// the control was already at (or moved past) its top, 1 at its bottom, 0
// when it moved within itself. `gameType` 0 is a fishing trip (the trip's
// scroll bar 25815 instead of the tournament's 25813 and list 25817).
inline constexpr u32 kTournamentScroll = 25813, kSpeciesScroll = 25814, kTripScroll = 25815;
u32 LakeSelectKeyTarget(u32 focus, u32 key, i32 gameType, u32 skillButton, i32 edge);

}  // namespace lakeselect
