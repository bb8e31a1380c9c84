// The hall of fame screen: the ten best results of a chosen species, skill
// level and kind (tournament weight or career points).
#include "career/halloffamescreen.h"

#include <cstdio>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "base/gsfile.h"
#include "career/careerscreens.h"
#include "career/halloffame.h"

namespace career {

namespace {

// Fills a popup from the hall of fame table and refills it when the player picks another category.
// ShowHallOfFame resets the shared view in gCareerScreens.hallOfFame and hands the popup its two
// callbacks: InitHallOfFame prepares the controls, and HallOfFameHandler turns button ids into
// changes of that view. ShowRows then reads the view, loads the table, lets HallRows pick the rows
// and frees the table again.
constexpr u32 kCloseHall = 25707;
constexpr u32 kSpeciesList = 25774;
constexpr u32 kSpeciesDrop = 25775;  // the list dropped below it
constexpr u32 kEasy = 25704, kMedium = 25702, kHard = 25701;
constexpr u32 kKindToggle = 25709, kTournamentHalf = 25713, kCareerHalf = 25714;
constexpr u32 kScoreTitle = 25718;
constexpr u32 kRowsFirst = 25720;  // rank, name, home, score columns follow
// Lets CloseHallOfFame do nothing when the screen is not up or when it is called twice.
bool gHallOpen = false;

void ShowRows() {
    const HallOfFameView& v = gCareerScreens.hallOfFame;
    // Entries still held are dropped before loading, so the rows come from a fresh load.
    gHallOfFame.Free();
    gHallOfFame.Load();
    const std::vector<std::string> rows =
        HallRows(gHallOfFame.Entries(), HallCategory(v.tournament, v.speciesGroup, v.skill));
    std::string rank, name, home, score;
    for (const std::string& r : rows) {
        // "rank\tname\thome\tscore"
        std::size_t a = r.find('\t'), b = r.find('\t', a + 1), c = r.find('\t', b + 1);
        // For "3\tPAT\tOHIO\t120" the tabs are at 1, 5 and 10, so the cuts give "3", "PAT", "OHIO"
        // and "120". Each column gets one line per row, which keeps the four controls level.
        rank += r.substr(0, a) + "\n";
        name += r.substr(a + 1, b - a - 1) + "\n";
        home += r.substr(b + 1, c - b - 1) + "\n";
        score += r.substr(c + 1) + "\n";
    }
    gHallOfFame.Free();
    // A category nobody has reached yet says so across its columns.
    if (rows.empty()) name = "No records yet";
    AttachControlText(kRowsFirst, rank);
    AttachControlText(kRowsFirst + 1, name);
    AttachControlText(kRowsFirst + 2, home);
    AttachControlText(kRowsFirst + 3, score);
    AttachControlText(kScoreTitle, v.tournament ? "TOTAL LBS" : "POINTS");
    AttachControlText(kSpeciesList, HallSpeciesTitle(v.speciesGroup));
}

// The dropped list's rows: the group names in capitals.
const char* SpeciesRow(i32 row) {
    // The caller gets a bare pointer, so the text must outlive the call; one static string per row
    // keeps the rows from overwriting each other.
    static std::string names[kSpeciesGroupCount];
    if (row < 0 || row >= kSpeciesGroupCount) return "";
    names[row] = HallSpeciesTitle(row);
    return names[row].c_str();
}

// Null when the control is missing or of another type, so callers test it.
MyStringListBox* DropList() { return dynamic_cast<MyStringListBox*>(FindButton(kSpeciesDrop)); }

void ShowDropList(bool shown) {
    MyStringListBox* list = DropList();
    if (list == nullptr) return;
    if (shown) {
        list->flags &= ~(GSHS_HIDDEN | GSHS_DISABLED);
        list->selection = gCareerScreens.hallOfFame.speciesGroup;
    } else {
        list->flags |= GSHS_HIDDEN | GSHS_DISABLED;
    }
    gCareerScreens.hallOfFame.listDropped = shown;
    // Hidden, the list's place is drawn again by the screen under it.
    if (shown)
        RedrawButton(kSpeciesDrop);
    else
        SetHotspotRedraw(1, 0, list->group);
}

}  // namespace

std::string HallSpeciesTitle(i32 group) {
    std::string s = SpeciesGroupName(group);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::vector<std::string> HallRows(const std::vector<HallEntry>& entries, u8 category) {
    std::vector<std::string> rows;
    for (const HallEntry& e : entries) {
        // Nothing is sorted here: rows keep the order of entries, so the first match becomes rank
        // 1. Ranks count the rows taken, not the entries passed over.
        if (e.category != category || rows.size() >= kHallEntriesPerCategory) continue;
        rows.push_back(std::to_string(rows.size() + 1) + "\t" + e.name.substr(0, 22) + "\t" + e.home + "\t" +
                       std::to_string(e.score));
    }
    return rows;
}

void ShowHallOfFame() {
    OpenVolume("HallOfFame.gsv", 0);
    // Must come before the popup opens, since InitHallOfFame and ShowRows work from this view.
    gCareerScreens.hallOfFame = HallOfFameView{};
    gHallOpen = true;
    CheckCommandItem(CommandId::kHallOfFame, true);
    OpenPopupInterface("HallOfFame.gsi", HallOfFameHandler, InitHallOfFame, nullptr);
}

void CloseHallOfFame() {
    if (!gHallOpen) return;
    gHallOpen = false;
    gHallOfFame.Free();
    CheckCommandItem(CommandId::kHallOfFame, false);
    ClosePopupInterface(kCloseHall);
}

void InitHallOfFame(ProgInterface*, const char*) {
    // These two buttons match the defaults of HallOfFameView, skill 0 and tournament true, so a
    // changed default needs a change here.
    SetButtonState(kEasy, 1);
    SetButtonState(kTournamentHalf, 1);
    if (MyStringListBox* list = DropList()) {
        list->rowTextCallback = SpeciesRow;
        list->rowCount = kSpeciesGroupCount;
    }
    ShowDropList(false);
    ShowRows();
}

u32 HallOfFameHandler(u32 id, u32 arg) {
    HallOfFameView& v = gCareerScreens.hallOfFame;
    // Cases that return leave the rows alone; those that break go on to set the skill buttons and
    // rebuild the rows.
    switch (id) {
        case kCloseHall: CloseHallOfFame(); return arg;
        case kSpeciesList: ShowDropList(!v.listDropped); return arg;
        case kSpeciesDrop: {
            const MyStringListBox* list = DropList();
            // A selection outside the groups, such as -1, keeps the old group; the list closes
            // either way.
            if (list != nullptr && list->selection >= 0 && list->selection < kSpeciesGroupCount)
                v.speciesGroup = list->selection;
            ShowDropList(false);
            break;
        }
        case kEasy: v.skill = 0; break;
        case kMedium: v.skill = 1; break;
        case kHard: v.skill = 2; break;
        case kKindToggle:
        case kTournamentHalf:
        // The toggle flips the kind, while each half sets its own, so pressing the half already
        // chosen keeps the kind.
        case kCareerHalf: v.tournament = id == kKindToggle ? !v.tournament : id == kTournamentHalf; break;
        default: return arg;
    }
    SetButtonState(kEasy, v.skill == 0);
    SetButtonState(kMedium, v.skill == 1);
    SetButtonState(kHard, v.skill == 2);
    ShowRows();
    return arg;
}

}  // namespace career
