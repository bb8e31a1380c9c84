// The lake list, the chosen lake record, the skill radio and the drawer.
#include "screens/lakeselect.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/datasearch.h"
#include "base/paths.h"
#include "world/lakedata.h"

namespace lakeselect {

namespace {

// snprintf cuts a text that is too long to size - 1 characters and still ends it with a zero, and
// a null source is stored as an empty text, so the fixed name fields can be read as C strings.
void CopyBounded(char* dst, u32 size, const char* src) {
    std::snprintf(dst, size, "%s", src ? src : "");
}

// The search place i copied (the next look-up reuses the buffer); false
// past the last place.
bool SearchPlace(i32 i, std::string* out) {
    const char* place = GetDataSearchPath(i);
    if (place == nullptr) return false;
    *out = place;
    return true;
}

// "<dir>\<file>" with its extension set to ".gsv", "|", the bare name and
// ".lak"; the bare name goes to stem.
std::string MemberPath(const std::string& dir, const char* file, std::string* stem) {
    const char* full = MakeFullPath(dir.c_str(), file);
    std::string volume = full ? full : file;
    // A dot counts as the extension only after the last slash: "C:\a.b\Lake" keeps its folder name
    // whole, while "C:\a.b\Lake.gsv" gives the stem "Lake" and the result
    // "C:\a.b\Lake.gsv|Lake.lak".
    const std::size_t dot = volume.find_last_of('.');
    const std::size_t slash = volume.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) volume.erase(dot);
    *stem = volume.substr(slash == std::string::npos ? 0 : slash + 1);
    volume += ".gsv";
    return volume + "|" + *stem + ".lak";
}

}  // namespace

void LakeList::Clear() {
    for (LakeListEntry& entry : entries) entry = LakeListEntry{};
    std::fill(std::begin(order), std::end(order), nullptr);
    std::memset(displayNames, 0, sizeof(displayNames));
    count = 0;
}

// The entry goes into the next free slot, and order points into this same object's entries, so a
// plain copy of a LakeList would still point at the source's entries. The name in displayNames
// belongs to the row in order, not to the slot in entries; the two agree only until Sort moves
// rows.
bool LakeList::Add(const char* name, i32 sortKey, const char* displayName, u32 lakeId) {
    if (count >= kMaxLakes) return false;
    LakeListEntry& entry = entries[count];
    CopyBounded(entry.name, sizeof(entry.name), name);
    entry.sortKey = sortKey;
    entry.lakeId = lakeId;
    entry.available = 1;
    CopyBounded(displayNames[count], kDisplayNameBytes, displayName);
    order[count] = &entry;
    ++count;
    return true;
}

bool LakeList::Contains(const char* name) const {
    for (i32 i = 0; i < count; ++i)
        if (strcasecmp(entries[i].name, name) == 0) return true;
    return false;
}

void LakeList::Sort() {
    for (i32 i = 0; i < count; ++i) {
        i32 best = i;
        // With <= a later equal key wins, so ties do not keep their order: keys 5, 2 (a), 2 (b)
        // come out as 2 (b), 2 (a), 5.
        for (i32 j = i; j < count; ++j)
            if (order[j]->sortKey <= order[best]->sortKey) best = j;
        if (best == i) continue;
        // The entries themselves stay where they are; the pointer and its display name must be
        // swapped together, or a row would show one lake and select another.
        std::swap(order[i], order[best]);
        char held[kDisplayNameBytes];
        std::memcpy(held, displayNames[i], kDisplayNameBytes);
        std::memcpy(displayNames[i], displayNames[best], kDisplayNameBytes);
        std::memcpy(displayNames[best], held, kDisplayNameBytes);
    }
}

LakeList& TheLakeList() {
    static LakeList list;
    return list;
}

void BuildLakeList(LakeList* list) {
    list->Clear();
    std::string place;
    for (i32 i = 1; SearchPlace(i, &place); ++i) {
        if (place.empty()) continue;  // a missing key names no place
        const char** files = ScanDirectory(place.c_str(), "*.gsv", SCAN_SORT);
        if (files == nullptr) continue;
        // The listing lives until the next scan; reading records does not scan.
        for (; *files != nullptr && list->count < kMaxLakes; ++files) {
            std::string stem;
            const std::string member = MemberPath(place, *files, &stem);
            // Tested before the record is read, which spares opening a volume whose name is taken.
            // A volume that failed to read was not added, so the same name in a later place still
            // gets its turn.
            if (list->Contains(stem.c_str())) continue;
            LakeData record;
            if (!record.Read(member.c_str())) continue;
            list->Add(record.volumeName, record.listOrderKey, record.displayName, record.lakeId);
        }
    }
    FreeDirectoryScan();
    list->Sort();
}

LakeData& ChosenRecord() {
    static LakeData record;
    return record;
}

namespace {
std::string gChosenVolume;
}  // namespace

const char* ChosenVolumePath() { return gChosenVolume.c_str(); }

bool SelectLakeEntry(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string file = std::string(name) + ".gsv";
    std::string place;
    for (i32 i = 1; SearchPlace(i, &place); ++i) {
        if (place.empty()) continue;
        const char* full = MakeFullPath(place.c_str(), file.c_str());
        if (full == nullptr) continue;
        const std::string volume = full;  // the path's buffer is shared
        const std::string member = volume + "|" + name + ".lak";
        // Read into a local record first, so that a failed read leaves the chosen record and its
        // volume path as they were.
        LakeData record;
        if (!record.Read(member.c_str())) continue;
        // Assigns the LakeRecord part into the one static object, whose address stays the same for
        // whoever holds it as the current lake data.
        static_cast<LakeRecord&>(ChosenRecord()) = record;
        gChosenVolume = volume;
        SetCurrentLakeData(&ChosenRecord());
        return true;
    }
    return false;
}

u32 SkillRadioForSum(i32 sum, i32 currentLevel) {
    // Whole-number division sets the limits: sums up to 305 average 33 and are easy, 306 to 683
    // are medium, and 684 (average 76) is hard. For sums 1 to 8 the level decides instead: level 1
    // gives 450 / 9 = 50, medium.
    i32 average = sum / 9;
    if (sum >= 1 && sum <= 8) average = currentLevel * 450 / 9;
    if (average <= 33) return kSkillEasy;
    if (average <= 75) return kSkillMedium;
    return kSkillHard;
}

i32 PopoutOfButton(u32 button) {
    switch (button) {
        case kInfoButton: return kPopoutInfo;
        case kSpeciesButton: return kPopoutSpecies;
        case kSkillButton: return kPopoutSkill;
        default: return kPopoutNone;
    }
}

void Drawer::PressButton(u32 button) {
    const i32 n = PopoutOfButton(button);
    // An unknown id leaves before lastButton changes, so the handle keeps its pop-out.
    if (n == kPopoutNone) return;
    lastButton = button;
    if (state == kDrawerOpening || state == kDrawerOpen) {
        // The button of the pop-out already showing just closes the drawer; another one is held in
        // pending until TakePending. A press while the drawer is closing skips this branch and
        // turns it round from where it stands.
        if (current != kPopoutNone && current != n) pending = n;
        state = kDrawerClosing;
        return;
    }
    current = n;
    state = kDrawerOpening;
}

// The drawer's state is not tested here: a handler call arriving before the close has ended also
// brings the pending pop-out in and reverses the motion.
void Drawer::TakePending() {
    if (pending == kPopoutNone) return;
    current = pending;
    pending = kPopoutNone;
    state = kDrawerOpening;
}

// Left and width change by opposite amounts, so the right edge stands still. With frameLeft 100,
// left 110 and width 40, an opening pass is cut from -20 to -10 and gives left 100, width 50; the
// next pass steps 0 and sets the open state. Closing ends in the same pass that brings the width
// to 0.
i32 Drawer::Step() {
    if (state != kDrawerOpening && state != kDrawerClosing) return 0;
    i32 step = state == kDrawerOpening ? -kDrawerSpeed : kDrawerSpeed;
    if (left + step < frameLeft) step = frameLeft - left;
    // Takes effect on closing, where the last step may be wider than what is still visible.
    if (step > width) step = width;
    left += step;
    width -= step;
    if (state == kDrawerOpening && step == 0) state = kDrawerOpen;
    if (state == kDrawerClosing && (step == 0 || width == 0)) state = kDrawerClosed;
    return step;
}

void Drawer::ScreenClosed() { stateAtClose = state; }

u32 Drawer::HandleEvent() {
    if (stateAtClose != kDrawerOpen) return 0;
    // Cleared so that the button is sent once per reopening; a drawer still moving when the screen
    // closed does not count as open.
    stateAtClose = -1;
    return lastButton;
}

u32 LakeSelectKeyTarget(u32 focus, u32 key, i32 gameType, u32 skillButton, i32 edge) {
    constexpr u32 kEsc = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
    constexpr u32 kSpeciesList = 25817, kLakeList = 25823;
    if (key == kEsc) return kBackButton;
    const bool tournament = gameType != 0;
    const u32 listScroll = tournament ? kTournamentScroll : kTripScroll;
    // On a trip the species controls are hidden, so the focus goes past them to the skill button.
    const u32 belowLists = tournament ? kSpeciesButton : kSkillButton;
    // Scroll bars and lists hand the focus on only past their ends.
    auto atEdge = [&](u32 up, u32 down) -> u32 {
        if (key == kUp) return edge < 0 ? up : 0;
        if (key == kDown) return edge > 0 ? down : 0;
        return 0;
    };
    switch (focus) {
        case kInfoButton: return key == kUp ? kFishButton : key == kDown ? listScroll : 0;
        case kSkillButton:
            // Down enters the radio at the level now chosen, which the caller passes as
            // skillButton.
            return key == kUp ? (tournament ? kSpeciesScroll : kTripScroll) : key == kDown ? skillButton : 0;
        case kSkillEasy:
        case kSkillMedium:
        case kSkillHard: return key == kUp ? kSkillButton : key == kDown ? kFishButton : 0;
        case kFishButton:
        case kBackButton: return key == kUp ? kSkillButton : key == kDown ? kInfoButton : 0;
        case kSpeciesButton:
            return key == kUp ? kTournamentScroll : key == kDown ? kSpeciesScroll : key == kLeft ? kSpeciesList : 0;
        case kTournamentScroll:
        case kTripScroll: return key == kLeft ? kLakeList : atEdge(kInfoButton, belowLists);
        case kSpeciesScroll: return key == kLeft ? kSpeciesList : atEdge(kSpeciesButton, kSkillButton);
        case kSpeciesList: return key == kRight ? kSpeciesScroll : atEdge(kSpeciesButton, kSkillButton);
        case kLakeList: return key == kRight ? listScroll : atEdge(kInfoButton, belowLists);
        default: return 0;
    }
}

}  // namespace lakeselect
