// The clock pop-up (time of day; in a tournament the time left before the
// weigh-in), the lake-view pop-up and the offer to run to the weigh-in.
#include <cstdio>
#include <string>

#include "app/gamehooks.h"
#include "app/popups.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "fishing/fishingloop.h"
#include "screens/clock.h"
#include "screens/conditionspopup_screen.h"
#include "screens/lakeselect_screen.h"
#include "screens/navscreen_screen.h"
#include "screens/screenhelpers.h"
#include "world/gamecursor.h"
#include "world/lake.h"

namespace gameclock {

namespace {

struct ClockState {
    bool shown = false;
    i32 lastHour = -1, lastMinute = -1;
    std::string text;
    i32 gauge = 0;
};
ClockState gClock;

void CheckItem(bool on) { CheckCommandItem(kMenuItem, on); }

u32 ClockEvent(GSHotspot*, u32) {
    ClockTick();
    return 0;
}

void InitClock(ProgInterface* iface, const char*) {
    HookControl(kClockText, nullptr, ClockEvent);
    gClock.lastHour = gClock.lastMinute = -1;
    ClockTick();
    // The clock opens at the left edge under the menu bar, unless the player
    // has put it somewhere else.
    if (win::HWND window = iface != nullptr && iface->buffer != nullptr ? iface->buffer->GetWindow() : nullptr) {
        win::SetWindowPos(window, nullptr, 0, GetMenuBarHeight(), 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        RestorePopupPlacement(window);
    }
    gClock.shown = true;
    CheckItem(true);
}

u32 ClockHandler(u32 id, u32 arg) {
    if (id == kClockClose) HideGameClock();
    if (id == kInterfaceClosingId) {
        gClock.shown = false;
        CheckItem(false);
    }
    return arg;
}

// The lake's end of day, or the final day's deadline on the last day of a
// Holes tournament.
void WeighInTime(const world::Lake& lake, i32* hour, i32* minute) {
    *hour = lake.fishingEnd.hour;
    *minute = lake.fishingEnd.minute;
    if (!gSession.TournamentActive()) return;
    const TournamentSettings& settings = gSession.tournamentSettings;
    if (settings.format != 1 || gSession.tournament.day != static_cast<u32>(settings.days)) return;
    i32 h = 0, m = 0;
    if (gLakeScreenHooks.FinalDayWeighIn(&h, &m)) *hour = h, *minute = m;
}

const char* MessageText(i32 group, i32 entry) {
    const u32 first = FindTextGroup(1000000, '#', group);
    const char* text = first != 0 ? GetText(first + static_cast<u32>(entry)) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

bool ClockShown() { return gClock.shown; }
const char* ClockTextShown() { return gClock.text.c_str(); }

void ClockTick() {
    if (world::gLake == nullptr) return;
    world::Lake& lake = *world::gLake;
    WorldClock& clock = lake.weather.clock;
    clock.Advance(true);
    if (clock.hour != gClock.lastHour || clock.minute != gClock.lastMinute) {
        gClock.text = conditionspopup::ClockText(clock.hour, clock.minute);
        gClock.lastHour = clock.hour;
        gClock.lastMinute = clock.minute;
        SetEditBuffer(kClockText, gClock.text.data(), static_cast<i32>(gClock.text.size()) + 1);
        RepaintControlBackground(kClockText, 0);
        SetHotspotRedraw(1, kClockText, 0);
    }
    if (gSession.GameMode() != 0) {
        const i32 now[3] = {clock.hour, clock.minute, clock.second};
        const i32 start[3] = {lake.fishingStart.hour, lake.fishingStart.minute, lake.fishingStart.second};
        const i32 end[3] = {lake.fishingEnd.hour, lake.fishingEnd.minute, lake.fishingEnd.second};
        gClock.gauge = GaugeOffset(now, start, end);
        if (GSIButton* gauge = FindButton(kClockGauge)) gauge->currentFrame = gauge->firstFrame + static_cast<u32>(gClock.gauge);
        SetHotspotRedraw(1, kClockGauge, 0);
        gAppCareerHooks.MarkGameChanged();
    }
}

void OpenGameClock() {
    if (FindHotspot(conditionspopup::kPopupId, 0) != nullptr) conditionspopup::HideLakeConditionsPopup();
    if (FindHotspot(kClockId, 0) != nullptr) {
        if (gSession.GameMode() == 0)
            HideGameClock();
        else
            CloseGameClockPanel();
        return;
    }
    OpenVolume("GameClock.gsv", 1);
    OpenPopupInterface(gSession.GameMode() == 0 ? "GameClock.gsi" : "TourneyClock.gsi", ClockHandler, InitClock,
                       nullptr);
}

void HideGameClock() {
    ClosePopupInterface(kClockClose);
    gClock.shown = false;
    CheckItem(false);
}

void CloseGameClockPanel() { ClosePopupInterface(kClockClose); }

bool ToggleGameClock(i32 show) {
    if (show == -1) show = gClock.shown ? 0 : 1;
    if (show == 1)
        OpenGameClock();
    else if (show == 0)
        HideGameClock();
    return gClock.shown;
}

void OpenVirtualLake() {
    OpenVolume("VirtualLake.gsv", 1);
    OpenPopupInterface("VirtualLake.gsi", nullptr, nullptr, nullptr);
    world::SetGameCursor(-5, -1);
    // The pop-up frames the current 3D view: it takes the loop's palette and
    // is shown once before the lake starts loading.
    if (CurrentLoop != nullptr) {
        CurrentLoop->SetPalette(nullptr);
        CurrentLoop->Present();
    }
}

void InitVirtualLakeHotspot() {
    GSHotspot* h = FindHotspot(kVirtualLakeId, 0);
    if (h == nullptr) return;
    h->flags |= GSHS_TRACK;
    h->eventCallback = [](GSHotspot*, u32) -> u32 {
        ClosePopupInterface(kVirtualLakeId);
        return 0;
    };
}

bool OfferTravelToWeighIn() { return OfferTravelToWeighIn(GameGenericMessages()); }

bool OfferTravelToWeighIn(const GenericMessages& boxes) {
    if (world::gLake == nullptr) return false;
    world::Lake& lake = *world::gLake;
    char travelText[128] = {};
    const f32 seconds = WeighInTravelTime(travelText, sizeof travelText);
    // A trip of under a minute (or none, where the trip takes no game time)
    // is said so: its time text would read "0 Minutes".
    const char* travel = seconds < 60.0f ? "less than a minute" : travelText;
    const WorldClock& clock = lake.weather.clock;
    const Arrival arrival = ArrivalTime(clock.hour, clock.minute, clock.second, seconds);
    i32 weighInHour = 0, weighInMinute = 0;
    WeighInTime(lake, &weighInHour, &weighInMinute);
    // In a sentence a clock time stands without the blank that pads an hour
    // of one digit.
    const auto unpadded = [](std::string time) { return time.erase(0, time.find_first_not_of(' ')); };
    const std::string weighIn = unpadded(FormatClockTime(weighInHour, weighInMinute));
    const std::string arrives = unpadded(FormatClockTime(arrival.hour, arrival.minute));
    // Four texts, the travel time and two clock times; the arrival and the
    // weigh-in are two sentences on the second line, each with its full stop.
    char message[1024];
    std::snprintf(message, sizeof message, "%s %s.\n%s %s. %s %s.\n\n%s", MessageText(14, 9), travel,
                  MessageText(14, 10), arrives.c_str(), MessageText(14, 11), weighIn.c_str(), MessageText(14, 12));
    // Yes (group 6) is the first button: only it travels. A box that could
    // not open, or No, leaves the boat where it is.
    const i32 answer = boxes.ShowText(message, MessageText(6, 0), MessageText(7, 0), nullptr);
    if (answer != 1) return false;
    lake.weather.clock.AddHours(arrival.addHours);
    return true;
}

}  // namespace gameclock

