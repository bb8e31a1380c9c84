// The conditions pop-up: the working conditions record, the step buttons'
// commands applied to the lake, the menu check of "C&onditions".
#include "screens/conditionspopup_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect_screen.h"
#include "screens/screenhelpers.h"
#include "world/gamecursor.h"
#include "world/lake.h"
#include "world/lakeconditions_state.h"

namespace conditionspopup {

namespace {

// The one state shared by the pop-up's handlers, its read-outs and, through ThePopup, outside
// callers.
PopupState gPopup;

void CheckItem(CommandId item, bool on) { CheckCommandItem(item, on); }

bool Networked() { return gSession.network.inProgress; }

// Copies the lake's conditions into the working record.
void Capture() {
    // Without a lake the record keeps its former contents.
    if (world::gLake != nullptr) world::CaptureLakeConditions(*world::gLake, &gPopup.record);
}

// The name of a value in one of the pop-up's text groups ("" when missing).
const char* GroupText(i32 group, i32 value) {
    const u32 first = FindTextGroup(kTextBase, '#', group);
    const char* text = first != 0 && value >= 0 ? GetText(first + static_cast<u32>(value)) : nullptr;
    // A text starting with '#', the mark used to find groups, is not a value's name, so it counts
    // as missing.
    return text != nullptr && text[0] != '#' ? text : "";
}

// Writes a read-out's text when its value changed.
void Show(u32 id, i32 slot, i32 cache, i32 value, const std::string& text) {
    // The cache holds the value last written, so a read-out is repainted only on a change, and -1
    // forces a write. Slot and cache are separate because the first read-out has one text but two
    // possible meanings, each with its own cache.
    if (gPopup.caches[cache] == value) return;
    gPopup.caches[cache] = value;
    char* buffer = gPopup.texts[slot];
    std::snprintf(buffer, sizeof gPopup.texts[slot], "%s", text.c_str());
    if (FindButton(id) == nullptr) return;
    RepaintControlBackground(id, 0);
    SetEditBuffer(id, buffer, static_cast<i32>(sizeof gPopup.texts[slot]));
    SetHotspotRedraw(1, id, 0);
}

// The weigh-in deadline shown outside free fishing: the lake's end of day,
// or a Holes tournament's final-day weigh-in.
void ShowDeadline() {
    // Relies on the caller having checked that a lake exists, as RefreshReadouts does.
    const world::Lake& lake = *world::gLake;
    i32 hour = lake.fishingEnd.hour, minute = lake.fishingEnd.minute;
    i32 finalHour = 0, finalMinute = 0;
    // The hook's time replaces the lake's end of day only when it returns true.
    if (gLakeScreenHooks.FinalDayWeighIn(&finalHour, &finalMinute)) hour = finalHour, minute = finalMinute;
    Show(kFirstReadout, 0, kDeadlineCache, hour * 60 + minute, ClockText(hour, minute));
}

// An event on any read-out refreshes them all; the caches in Show keep this cheap.
u32 ReadoutEvent(GSHotspot*, u32) {
    RefreshReadouts();
    return 0;
}

void InitPopup(ProgInterface*, const char*) {
    // Forgets the values of an earlier opening so that each read-out is written afresh.
    for (i32& c : gPopup.caches) c = -1;
    // The texts must be loaded before RefreshReadouts below, which takes the names from them. The
    // handler unloads them when the interface closes.
    LoadText(kTextBase, "LakeConditionPopup.gst", 0);
    if (!PopupEditable())
        for (u32 id = 24003; id <= 24010; ++id) SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    Capture();
    for (u32 id = kFirstReadout; id <= kLakeNameReadout; ++id) HookControl(id, nullptr, ReadoutEvent);
    if (world::gLake != nullptr && world::gLake->record != nullptr) {
        // The lake's name is written once here; RefreshReadouts leaves slot 9 alone.
        std::snprintf(gPopup.texts[9], sizeof gPopup.texts[9], "%s", world::gLake->record->displayName);
        SetEditBuffer(kLakeNameReadout, gPopup.texts[9], static_cast<i32>(sizeof gPopup.texts[9]));
    }
    RefreshReadouts();
    if (world::gLake != nullptr) {
        const Weather& w = world::gLake->weather;
        // Takes the live wind as the starting point for the step buttons: a live speed of 12.7
        // becomes 12, and the first forward step gives 15.
        gPopup.wind.SetByHand(static_cast<i32>(w.windSpeed));
        gPopup.handDirection = lakeconditions::WindOctant(w.windDirection, w.gustOffset);
    }
    gPopup.shown = true;
    CheckItem(kMenuItem, true);
}

// The step of one condition, applied to the lake.
void Step(u32 id) {
    // Each case changes the lake itself, not the working record; the record is copied from the
    // lake again at the end.
    if (world::gLake == nullptr) return;
    world::Lake& lake = *world::gLake;
    Weather& w = lake.weather;
    const bool back = gPopup.reverseStep;
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    switch (id) {
        case kPartOfDayButton: {
            // The step starts from the part the clock is in now: at 14:00 a forward step sets
            // 18:00, and a backward one returns to the lake's own fishing start.
            const i32 part = StepPartOfDay(PartOfDay(w.clock.hour), back);
            if (part == 0)
                w.clock.SetTime(lake.fishingStart.hour, lake.fishingStart.minute, 0, 0);
            else
                w.clock.SetTimeOfDay(part == 1 ? 12.0f : 18.0f);
            w.changeFlags |= 4;
            break;
        }
        // The step works on sky classes, so the weather type is converted to its class and the new
        // class back to a type.
        case kSkyButton: w.SetType(SkyClassToWeatherType(StepSkyClass(WeatherTypeToSkyClass(w.type), back)), false); break;
        case kSeasonButton: {
            // A lake without a record counts as having no winter.
            const bool winter = lake.record != nullptr && lake.record->winterAllowed != 0;
            const i32 season = StepSeason(lake.season, back, winter);
            world::SetGameCursor(-5, -1);
            w.SetSeason(season);
            // The season is kept in both the weather and the lake; the read-out uses the lake's,
            // so both must be set.
            lake.season = season;
            world::SetGameCursor(0, 0);
            break;
        }
        case kWindSpeedButton: {
            // Steps from the hand-set speed, not the live one. The weather only receives a wind
            // class, so its live speed need not equal the chosen number.
            const i32 speed = StepWindSpeed(gPopup.wind.handSpeed, back);
            gPopup.wind.SetByHand(speed);
            w.SetWind(WindSpeedToClass(static_cast<f32>(speed)));
            gPopup.handWind = true;
            break;
        }
        case kWindDirectionButton:
            gPopup.handDirection = StepWindDirection(gPopup.handDirection, back);
            // An octant is a step of pi / 4 radians: direction 2 becomes pi / 2.
            w.SetWindDirection(static_cast<f32>(gPopup.handDirection) * kPi / 4.0f, 0.0f);
            // From now on free fishing shows the hand-set direction instead of the live one.
            gPopup.handWind = true;
            break;
        case kAirButton: w.airTemperature = static_cast<i16>(StepAirTemperature(w.airTemperature, back)); break;
        case kWaterButton: w.waterTemperature = static_cast<i16>(StepWaterTemperature(w.waterTemperature, back)); break;
        case kClarityButton: w.SetWaterClarity(StepClarity(w.waterClarity, back)); break;
        // Leaving here also keeps an unknown id from reaching the cache index below.
        default: return;
    }
    Capture();
    // The buttons are in cache order, so 24010 - 24003 clears cache 7. The read-out is then
    // rewritten even if its value is the same.
    gPopup.caches[id - kPartOfDayButton] = -1;
}

}  // namespace

PopupState& ThePopup() { return gPopup; }

void RefreshReadouts() {
    if (world::gLake == nullptr) return;
    const world::Lake& lake = *world::gLake;
    const Weather& w = lake.weather;
    const bool free = gSession.GameMode() == 0;
    // Minutes since midnight serve as the cache value, so the text changes once a minute: 14:05 is
    // 845.
    const i32 now = w.clock.hour * 60 + w.clock.minute;
    Show(kTimeReadout, 8, kTimeCache, now, ClockText(w.clock.hour, w.clock.minute));
    // The first read-out names the part of day in free fishing and the weigh-in deadline
    // otherwise.
    if (free) {
        const i32 part = PartOfDay(w.clock.hour);
        Show(kFirstReadout, 0, 0, part, GroupText(3, part));
    } else {
        ShowDeadline();
    }
    const i32 sky = WeatherTypeToSkyClass(w.type);
    Show(kFirstReadout + 1, 1, 1, sky, GroupText(1, sky));
    Show(kFirstReadout + 2, 2, 2, lake.season, GroupText(2, lake.season));
    const i32 mph = gPopup.wind.Shown(w.windSpeed, free);
    Show(kFirstReadout + 3, 3, 3, mph, std::to_string(mph) + " MPH");
    // The hand-set direction counts only in free fishing and after a wind step; otherwise the
    // octant comes from the live direction and gust offset.
    const i32 octant = free && gPopup.handWind ? gPopup.handDirection
                                               : lakeconditions::WindOctant(w.windDirection, w.gustOffset);
    Show(kFirstReadout + 4, 4, 4, octant, GroupText(5, octant));
    Show(kFirstReadout + 5, 5, 5, w.airTemperature, std::to_string(w.airTemperature) + "\xB0");
    Show(kFirstReadout + 6, 6, 6, w.waterTemperature, std::to_string(w.waterTemperature) + "\xB0");
    Show(kFirstReadout + 7, 7, 7, w.waterClarity, GroupText(8, w.waterClarity));
}

// In a network session only the host may change conditions, and outside free fishing nobody may.
bool PopupEditable() { return gSession.GameMode() == 0 && (!Networked() || gSession.network.host); }

u32 ConditionsPopupHandler(u32 id, u32 arg) {
    // Runs when the interface closes by whatever route, so the flag, menu check and texts are
    // released here.
    if (id == kInterfaceClosingId) {
        gPopup.shown = false;
        CheckItem(kMenuItem, false);
        UnloadText(kTextBase);
        return arg;
    }
    if (id == kCloseButton) {
        HideLakeConditionsPopup();
        return arg;
    }
    // Only the step buttons go further; other controls, and every control outside free fishing,
    // pass the argument straight back.
    if (gSession.GameMode() != 0 || id < kPartOfDayButton || id > kClarityButton) return arg;
    if (Networked()) Capture();
    Step(id);
    RefreshReadouts();
    // The reverse flag serves one step only; left set, it would turn the next left click backwards
    // too.
    gPopup.reverseStep = false;
    // Sent after Step, which has copied the changed lake into the record.
    if (Networked()) gLakeScreenHooks.BroadcastLakeConditions(gPopup.record);
    return arg;
}

void OpenLakeConditionsPopup() {
    // The clock and this pop-up don't stay open together. HideGameClock clears the clock's shown
    // flag and menu check at once, while CloseGameClockPanel only closes the interface and leaves
    // them to its closing event.
    if (gameclock::ClockShown()) {
        if (gSession.GameMode() != 0)
            gameclock::CloseGameClockPanel();
        else
            gameclock::HideGameClock();
    }
    // An open pop-up is raised, not opened a second time.
    if (FindHotspot(kPopupId, 0) != nullptr) {
        BringControlWindowToTop(kPopupId);
        return;
    }
    gPopup.volumeResult = OpenVolume("LakeConditionsPopup.gsv", 1);
    if (gPopup.shown) CheckItem(kMenuItem, true);
    OpenPopupInterface("LakeConditionsPopup.gsi", ConditionsPopupHandler, InitPopup, nullptr);
}

// The closing event clears the flag and menu check again, which does no harm.
void HideLakeConditionsPopup() {
    gPopup.shown = false;
    CheckItem(kMenuItem, false);
    ClosePopupInterface(kCloseButton);
}

bool ToggleLakeConditionsPopup(i32 mode) {
    // -1 means toggle, 1 open and 0 hide; other values change nothing and just report the state.
    if (mode == -1) mode = gPopup.shown ? 0 : 1;
    if (mode == 1)
        OpenLakeConditionsPopup();
    else if (mode == 0)
        HideLakeConditionsPopup();
    // InitPopup sets this flag, so it stays false if the pop-up was never initialised.
    return gPopup.shown;
}

}  // namespace conditionspopup
