// The standings screen: the field after a weigh-in or on request, its
// weigh-in and elimination notices, and the way back to the screen that
// opened it.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "app/gamehooks.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/anim.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "applib/soundhooks.h"
#include "applib/textcontrol.h"
#include "base/gsfile.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/tournament.h"
#include "fishing/fishingloop.h"
#include "fishing/species.h"
#include "screens/messagebox.h"
#include "sound/soundstate.h"
#include "world/gamecursor.h"

namespace career {

namespace {

// The field's columns; the place column leads their scrolling.
constexpr u32 kPlaceColumn = 25506;
constexpr u32 kPrizeColumn = 25519;
constexpr u32 kMarkerColumn = 25521;
constexpr u32 kColumns[] = {25506, 25507, 25508, 25509, 25510, kMarkerColumn, kPrizeColumn};
// The columns' text colours: every row but the player's, and the player's.
constexpr i32 kRowColour = 255, kPlayerRowColour = 252;

bool Network() { return gSession.network.inProgress; }

const char* MainText(i32 group, u32 entry) {
    const u32 first = FindTextGroup(kGameTextFirstId, '#', group);
    return first != 0 && entry < GetTextGroupSize(first) ? GetText(first + entry) : nullptr;
}

std::string CompetitorName(const Competitor& c) {
    if (!c.IsHuman()) {
        const char* s = GetText(c.nameId);
        return s != nullptr ? s : "";
    }
    return Network() ? c.name : gPlayer.facts->name;
}

// The competitor's own hometown text, whole.
std::string CompetitorHomeText(const Competitor& c) {
    if (!c.IsHuman()) {
        const char* s = GetText(c.homeId);
        return s != nullptr ? s : "";
    }
    if (Network()) return c.home;
    return gPlayer.Hometown();
}

// The hometown as its column shows it: the final view cuts a computer
// angler's at its comma.
std::string CompetitorHome(const Competitor& c) {
    const std::string home = CompetitorHomeText(c);
    return gCareerScreens.standings.finalFlag && !c.IsHuman() ? FinalHometown(home) : home;
}

void FillColumns() {
    std::string place, name, home, fish, weight, marker, prize;
    for (i32 i = 0; i < static_cast<i32>(kFieldSize); ++i) {
        const Competitor& c = gTournament.competitors[i];
        place += std::to_string(i + 1) + "\n";
        name += CompetitorName(c) + "\n";
        home += CompetitorHome(c) + "\n";
        fish += std::to_string(c.fishWeighed) + "\n";
        weight += StandingsWeightText(c.totalWeight) + "\n";
        // The rows of the last view are marked where they hold the
        // tournament's biggest fish.
        const bool shown = i < gCareerScreens.standings.displayed;
        marker += std::string(shown ? MarkerText(c.biggestWeight, gTournament.bigFishMark) : "><") + "\n";
        prize += "$" + std::to_string(c.prize) + "\n";
    }
    AttachControlText(25506, place);
    AttachControlText(25507, name);
    AttachControlText(25508, home);
    AttachControlText(25509, fish);
    AttachControlText(25510, weight);
    AttachControlText(25521, marker);
    if (gCareerScreens.standings.finalFlag) AttachControlText(kPrizeColumn, prize);
}

MyStringListBox* Column(u32 id) { return dynamic_cast<MyStringListBox*>(FindButton(id)); }

constexpr i32 kRows = static_cast<i32>(kFieldSize);

// The columns' row searches (1-based; the row count when no row matches).
// Place and fish read the number in the text; name and hometown compare
// with the competitors' own texts; the others search their rows.
i32 FindNumberRow(const char* text) { return FindRowByNumber(text, kRows); }
i32 FindNameRow(const char* text) {
    return FindRowByText(text, kRows, [](i32 row) { return CompetitorName(gTournament.competitors[row]); });
}
i32 FindHomeRow(const char* text) {
    return FindRowByText(text, kRows, [](i32 row) { return CompetitorHomeText(gTournament.competitors[row]); });
}
template <u32 kId>
i32 FindListedRow(const char* text) {
    MyStringListBox* list = Column(kId);
    return FindRowByText(text, kRows, [list](i32 row) -> std::string {
        const char* t = list != nullptr && row < list->rowCount ? list->RowText(row) : nullptr;
        return t != nullptr ? t : "";
    });
}

GSFindRowCallback FindRowOf(u32 id) {
    switch (id) {
        case 25506:
        case 25509: return FindNumberRow;
        case 25507: return FindNameRow;
        case 25508: return FindHomeRow;
        case 25510: return FindListedRow<25510>;
        case kPrizeColumn: return FindListedRow<kPrizeColumn>;
        default: return FindListedRow<kMarkerColumn>;
    }
}

bool HoldsBiggestFish(MyStringListBox* list, i32 row) {
    if (row < 0 || row >= list->rowCount) return false;
    const char* marker = list->RowText(row);
    return marker != nullptr && marker[0] == '<';
}

// A marker row shows the column's own picture, the tournament's biggest
// fish, where it holds one; the other rows stay empty.
i32 DrawMarkerRow(MyStringListBox* list, i32 row, i32 state) {
    if (state == GSROW_ERASE || state == GSROW_ERASE_ALL) return list->DrawRow(row, state);
    GSRect rect{};
    if (!HoldsBiggestFish(list, row) || list->iface->anim == nullptr || (list->tag == 0 && list->currentFrame == 0) ||
        list->RowRect(row, &rect) == 0)
        return 0;
    // Within the row, the column and the buffer's clip: the last row may be
    // cut by the column's foot.
    GSRect saved{};
    list->buffer->GetClipRect(&saved);
    GSRect clip = rect;
    for (const GSRect& other : {GSRect{list->x, list->y, list->width, list->height}, saved}) {
        const i32 left = std::max(clip.x, other.x), top = std::max(clip.y, other.y);
        const i32 right = std::min(clip.x + clip.width, other.x + other.width);
        const i32 bottom = std::min(clip.y + clip.height, other.y + other.height);
        clip = GSRect{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
    }
    if (clip.width == 0 || clip.height == 0) return 1;
    list->buffer->SetClipRect(&clip);
    list->iface->anim->DrawFrame(static_cast<i32>(list->currentFrame), rect.x + list->imageX, rect.y + list->imageY,
                                 0);
    list->buffer->SetClipRect(&saved);
    return 1;
}

i32 DrawStandingsRow(MyStringListBox* list, i32 row, i32 state) {
    return list->id == kMarkerColumn ? DrawMarkerRow(list, row, state) : list->DrawRow(row, state);
}

// A row's look follows its angler: the player's own row, another human
// player's, a computer angler still in, one beyond the cut.
i32 RowState(i32 row) {
    if (row == gCareerScreens.playerPlace) return GSROW_SELECTED;
    if (row < 0 || row >= static_cast<i32>(kFieldSize)) return GSROW_NORMAL;
    if (gTournament.competitors[row].IsHuman()) return GSROW_SELECTED_HOVER;
    return row < gCareerScreens.standings.cut ? GSROW_NORMAL : GSROW_HOVER;
}

// The columns' drawing: each row in the state of its angler, whatever the
// mouse is over; a hover or selection change repaints only its rows.
void DrawColumn(GSHotspot* hotspot) {
    auto* list = dynamic_cast<MyStringListBox*>(hotspot);
    if (list == nullptr || (list->flags & GSHS_HIDDEN) != 0 || list->buffer == nullptr || list->iface == nullptr)
        return;
    GSBuffer* const previous = GSBuffer::SetCurrent(list->buffer);
    const u32 count = static_cast<u32>(list->redrawCount);
    const bool partial = list->topRow == list->drawnTop && count != list->redrawStamp &&
                         list->selectedFlags == nullptr && list->fullRedraw == 0;
    if (partial) {
        const i32 concerned[] = {list->drawnHover, list->hoverRow, list->drawnSelection, list->selection};
        for (std::size_t i = 0; i < std::size(concerned); ++i) {
            const i32 row = concerned[i];
            if (row < 0 || std::find(concerned, concerned + i, row) != concerned + i) continue;
            DrawStandingsRow(list, row, GSROW_ERASE);
            DrawStandingsRow(list, row, RowState(row));
        }
        list->redrawStamp = count;
    } else {
        if (count != list->redrawStamp) list->drawnTop = list->topRow;
        list->redrawStamp = count;
        DrawStandingsRow(list, -1, GSROW_ERASE_ALL);
        i32 shown = 0, used = 0;
        for (i32 row = std::max(list->topRow, 0); row < list->rowCount && used < list->height; ++row) {
            GSRect rect{};
            if (!list->RowRect(row, &rect)) break;
            DrawStandingsRow(list, row, RowState(row));
            ++shown;
            if (rect.height <= 0) break;
            used += rect.height;
        }
        list->rowsShown = shown;
    }
    list->drawnSelection = list->selection;
    list->drawnHover = list->hoverRow;
    GSBuffer::SetCurrent(previous);
}

// The rows that fit in a column, measured now that it has rows: before, the
// list had no row to measure and took a default page.
void MeasurePageRows(MyStringListBox* list) {
    if (list->textControl == nullptr || list->height <= 0) return;
    const i32 rowHeight = list->textControl->GetTextHeight(list->RowText(0), 0);
    if (rowHeight <= 0) return;
    list->pageRows = list->height / rowHeight + ((list->height % rowHeight) * 2 > rowHeight ? 1 : 0);
}

// The marker column answers the mouse only on the rows holding the biggest
// fish: moving onto one plays the hover sound, a left click on one plays the
// click, selects it and tells the handler.
u32 MarkerColumnEvent(GSHotspot* hotspot, u32 flags) {
    auto* list = dynamic_cast<MyStringListBox*>(hotspot);
    if (list == nullptr) return flags;
    const i32 previousHover = list->hoverRow;
    list->hoverRow = -1;
    u32 result = 0;
    if ((flags & GSEV_INSIDE) != 0) {
        i32 mx = 0, my = 0;
        GetMousePosition(list->buffer, &mx, &my);
        for (i32 row = std::max(list->topRow, 0); row < list->rowCount && row < list->topRow + list->rowsShown; ++row) {
            GSRect r{};
            if (list->RowRect(row, &r) == 0) break;
            if (mx < r.x || mx >= r.x + r.width || my < r.y || my >= r.y + r.height) continue;
            if (HoldsBiggestFish(list, row)) list->hoverRow = row;
            break;
        }
        // A press anywhere in the column is the column's own.
        if ((gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) != 0) {
            result = GSEV_CONSUMED;
            if (list->hoverRow >= 0) {
                PlaySoundEffect(kClickSound);
                list->SetSelection(list->hoverRow);
                result |= GSEV_NOTIFY;
            }
        }
    }
    // The rows look the same hovered or not: only the sound marks it.
    if (list->hoverRow != previousHover && list->hoverRow >= 0) SoundPlay(RolloverSoundId, 0, 0, 0, -1, 0);
    return result;
}

// The other columns take the place column's top row.
void FollowPlaceColumn() {
    const MyStringListBox* place = Column(kPlaceColumn);
    if (place == nullptr) return;
    for (u32 id : kColumns) {
        MyStringListBox* list = Column(id);
        if (list == nullptr || list == place || list->topRow == place->topRow) continue;
        list->topRow = place->topRow;
        AskRedraw(list);
    }
}

}  // namespace

bool StandingsShowFinal() { return gCareerScreens.standings.finalFlag; }
bool StandingsPlayerEliminated() { return gCareerScreens.standings.eliminated; }

void SetWeighInNotices(i32 minutesLate, u32 latePenalty, u32 deadCount, u32 deadPenalty) {
    StandingsState& st = gCareerScreens.standings;
    st.lateNotice.clear();
    st.deadNotice.clear();
    if (minutesLate > 0) st.lateNotice = LatenessNotice(MainText(minutesLate > 15 ? 4 : 3, 0), minutesLate, latePenalty);
    if (deadCount > 0) {
        const char* t[4] = {MainText(21, 0), MainText(21, 1), MainText(21, 2), MainText(21, 3)};
        st.deadNotice = DeadFishNotice(t, deadCount, deadPenalty);
    }
}

void GoToWeighIn() {
    CareerScreenGame& game = gCareerScreens.Game();
    if (!Network() && !gTournament.Running()) return;
    if (!Network() && !game.OfferTravelToWeighIn()) return;
    game.ShowStandings(true);
}

void ShowStandings(bool endOfDay) {
    world::SetGameCursor(-5, 0);
    // A weigh-in may come from the water, the navigation screen or the
    // last hole: the fishing view goes first, with its tackle box, control
    // panel and pop-ups, which would otherwise stay over the standings.
    if (endOfDay) {
        fishing::StopFishing(fishing::StopMode::kStandings);
    } else if (CurrentLoop == &fishing::gFishingLoop) {
        // A view on request over the water leaves the fishing view as the
        // lake map does, its fish kept for the way back: under the view the
        // standings would lie unseen, and a click on Continue would reach
        // the control panel instead.
        fishing::StopFishing(fishing::StopMode::kFullScreenView);
    }
    // The family's volume, as its other screens open it: a network guest
    // reaches its weigh-in from the water without having seen any of them.
    OpenVolume("LakeInvite.gsv", 0);
    StandingsState& st = gCareerScreens.standings;
    st.endOfDay = endOfDay;
    st.finalFlag = endOfDay && gTournament.facts->day == static_cast<u32>(gSession.tournamentSettings.days);
    // The layout is chosen before the screen opens: an initialiser that
    // opened the other layout would leave the switcher finishing a screen it
    // has already thrown away.
    const bool pastLastDay = gTournament.facts->day > static_cast<u32>(gSession.tournamentSettings.days);
    if (StandingsNeedsFinalLayout(st.finalFlag, endOfDay, pastLastDay, &st.finalRequested)) {
        st.finalFlag = true;
        ShowInterface("StandingsFinal.gsi", StandingsHandler, InitStandings, nullptr);
        return;
    }
    ShowInterface("Standings.gsi", StandingsHandler, InitStandings, nullptr);
}

void InitStandings(ProgInterface* iface, const char*) {
    StandingsState& st = gCareerScreens.standings;
    // A game saved on a day's standings resumes on them. A view on request
    // leaves both the screen a save resumes on and the return marker to the
    // screen it was opened over, to which Continue goes back.
    if (st.endOfDay) gSavedGame.resumeScreen = kResumeStandings;
    // The game clock is not to be opened over the standings.
    EnableCommandItem(CommandId::kClock, false);
    UpdateGameMenuItems(0);
    LoadText(kStandingsTextFirstId, "Standings.gst", 0);
    LoadNpcNames();
    gCareerScreens.eliminationNoticeShown = false;
    st.eliminationHandled = false;
    if (st.endOfDay && gTournament.facts->day == 1) {
        st.eliminated = st.leaveChosen = false;
        st.displayed = static_cast<i32>(kFieldSize);
    }
    const bool pastLastDay = gTournament.facts->day > static_cast<u32>(gSession.tournamentSettings.days);
    if (StandingsNeedsFinalLayout(st.finalFlag, st.endOfDay, pastLastDay, &st.finalRequested)) {
        st.finalFlag = true;
        ShowInterface("StandingsFinal.gsi", StandingsHandler, InitStandings, nullptr);
        return;
    }
    ApplyScreenPalette(iface, kLakeInvitePalette);
    st.cut = st.endOfDay ? gTournament.EndOfDay()
                         : std::clamp(gTournament.fieldCount, 0, static_cast<i32>(kFieldSize));
    gTournament.SortDay();
    // The weigh-ins keep the tournament's biggest fish; a view on request,
    // or a network game's (whose weigh-ins are the host's), takes it from
    // the rows shown.
    if (Network() || !st.endOfDay) {
        u32 biggest = 0;
        for (i32 i = 0; i < std::clamp(st.displayed, 0, static_cast<i32>(kFieldSize)); ++i)
            biggest = std::max(biggest, gTournament.competitors[i].biggestWeight);
        gTournament.bigFishMark = biggest;
    }
    // A network game's prizes go by the places shown here, on the host and
    // on every guest alike: the sort above may turn round competitors who
    // tie, and a guest's field comes from the host without its prizes.
    if (st.endOfDay && Network() && gTournament.PrizesDue()) gTournament.AwardPrizes();
    if (st.endOfDay) ++gTournament.facts->day;
    FillColumns();
    st.displayed = st.cut;
    const char* title = GetText(FindTextGroup(kStandingsTextFirstId, '#', st.finalFlag ? 2 : 1));
    AttachControlText(25503, title != nullptr ? title : "");
    const char* heading = GetText(FindTextGroup(kStandingsTextFirstId, '!', 1));
    AttachControlText(25517, heading != nullptr ? heading : "");
    char line[48];
    std::snprintf(line, sizeof line, "DAY %d OF %d", static_cast<i32>(gTournament.facts->day) - 1,
                  gSession.tournamentSettings.days);
    AttachControlText(25518, line);
    i32 place = 0;
    const u32 local = gTournamentHooks.LocalNetId();
    while (place < static_cast<i32>(kFieldSize) &&
           !(gTournament.competitors[place].IsHuman() && (!Network() || gTournament.competitors[place].netId == local)))
        ++place;
    gCareerScreens.playerPlace = place;
    for (u32 id : kColumns) {
        MyStringListBox* list = Column(id);
        if (list == nullptr) continue;
        list->normalColour = kRowColour;
        list->selectedColour = kPlayerRowColour;
        list->drawCallback = DrawColumn;
        list->findRowCallback = FindRowOf(id);
        if (id == kMarkerColumn) list->eventCallback = MarkerColumnEvent;
        MeasurePageRows(list);
        list->SetSelection(place);
    }
    FollowPlaceColumn();
    if (place < static_cast<i32>(kFieldSize)) {
        const Competitor& me = gTournament.competitors[place];
        AttachControlText(25512, std::to_string(place + 1));
        AttachControlText(25513, FitToControlWidth(25513, CompetitorName(me)));
        AttachControlText(25514, FitToControlWidth(25514, CompetitorHome(me)));
        AttachControlText(25515, std::to_string(me.fishWeighed));
        AttachControlText(25516, StandingsWeightText(me.totalWeight));
        if (st.finalFlag) AttachControlText(25520, "$" + std::to_string(me.prize));
    }
    if (place >= st.cut && gTournament.facts->day - 1 <= static_cast<u32>(gSession.tournamentSettings.days))
        st.eliminated = true;
    GiveTextAreaEvents(25501);
}

u32 StandingsHandler(u32 id, u32 arg) {
    StandingsState& st = gCareerScreens.standings;
    // Both notices are taken before the first box opens: the box runs its
    // own loop, which calls this handler again, and a notice still pending
    // then would find the box busy and be dropped.
    const std::string late = std::exchange(st.lateNotice, {}), dead = std::exchange(st.deadNotice, {});
    if (!late.empty() && !Network()) ShowGenericMessageText(late.c_str(), MainText(1, 0), nullptr, nullptr, nullptr);
    if (!dead.empty()) ShowGenericMessageText(dead.c_str(), MainText(1, 0), nullptr, nullptr, nullptr);
    if (st.eliminated && !gCareerScreens.eliminationNoticeShown && st.endOfDay && !st.eliminationHandled) {
        const u32 first = FindTextGroup(kGameTextFirstId, '#', 2);
        const char* text = first != 0 ? GetText(first) : nullptr;
        const char* b1 = first != 0 ? GetText(first + 1) : nullptr;
        const char* b2 = first != 0 ? GetText(first + 2) : nullptr;
        if (text != nullptr) {
            const i32 slot = gCareerScreens.playerPlace < static_cast<i32>(kFieldSize) ? gCareerScreens.playerPlace : 0;
            const std::string notice = EliminationNotice(text, gTournament.competitors[slot].prize);
            if (ShowGenericMessageText(notice.c_str(), b1, b2, nullptr, nullptr) == 1) st.leaveChosen = true;
        }
        gCareerScreens.eliminationNoticeShown = true;
    }
    if (id == 25505) {
        const i32 marker = gCareerScreens.returnMarker;
        // A view on request goes back where it came from; after a weigh-in
        // the day is over and there is no going back to fish it again.
        if (!st.finalFlag && !st.endOfDay && marker != kMarkStandings) {
            if (marker == kMarkStatus)
                ShowTournamentStatus();
            else if (marker == kMarkCareerStandings)
                ShowCareerStandings(gCareerScreens.careerFlow);
            else if (marker >= kMarkLakeConditions && marker <= kMarkLaunch)
                gCareerScreens.Game().ReturnToScreen(marker);
            return arg;
        }
        gCareerScreens.returnMarker = kMarkStandings;
        const bool leaving = st.eliminated && st.leaveChosen;
        if (leaving) {
            st.eliminated = st.leaveChosen = false;
            gTournament.atHole = 0;
        }
        if (!st.finalFlag && !leaving) {
            // One day of several is over: the status screen leads to the next.
            ShowTournamentStatus();
        } else if (gSession.GameMode() == 2) {
            // The days left are fished by the computer anglers alone.
            while (gTournament.facts->day <= static_cast<u32>(gSession.tournamentSettings.days)) {
                gTournament.EndOfDay();
                ++gTournament.facts->day;
            }
            ShowCareerStandings(true);
        } else if (Network()) {
            if (gCareerScreens.Game().AskNetworkNext()) {
                gAppNetHooks.OpenMultiPlayerScreen();
                gTournament.facts->day = 0;
                gAppNetHooks.LeaveNetworkGame(true);
            } else {
                gCareerScreens.Game().OpenMainMenu();
            }
        } else {
            ShowTournamentStatus();
        }
    } else if (id == 25521) {
        const MyStringListBox* markers = Column(25521);
        const i32 row = markers != nullptr ? markers->selection : gCareerScreens.playerPlace;
        if (row >= 0 && row < static_cast<i32>(kFieldSize)) {
            const Competitor& c = gTournament.competitors[row];
            const u32 biggest = gTournament.bigFishMark;
            if (c.biggestWeight >= biggest && biggest != 0) {
                const PoundsOunces w = SplitWeight(c.biggestWeight);
                char text[160];
                const char* species = fishing::SpeciesName(static_cast<i32>(c.biggestSpecies));
                std::snprintf(text, sizeof text, "The Tournament's\nBiggest Fish\n%d-lb %d-oz\n%s", w.pounds, w.ounces,
                              species != nullptr ? species : "");
                ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr);
            }
        }
    } else if (id == kInterfaceClosingId) {
        UnloadText(kStandingsTextFirstId);
    }
    // Whatever moved the place column (its scroll bar), the field stays in
    // line across the columns.
    if (id != 25505 && id != kInterfaceClosingId) FollowPlaceColumn();
    return arg;
}

}  // namespace career
