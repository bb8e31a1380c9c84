// The conditions pop-up: the working conditions record, the step buttons'
// commands applied to the lake, the menu check of "C&onditions".
#include "screens/conditionspopup_screen.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/menu.h"
#include "base/gsfile.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect_screen.h"
#include "world/lake.h"

namespace conditionspopup {

namespace {

PopupState gPopup;

void CheckItem(u32 item, bool on) {
    if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(item, on ? win::MF_CHECKED : win::MF_UNCHECKED, 0);
}

bool Networked() { return gNetHooks.NetworkGameInProgress(); }

// Copies what the pop-up steps from the lake into the working record.
void Capture() {
    if (world::gLake == nullptr) return;
    const Weather& w = world::gLake->weather;
    LakeConditions& r = gPopup.record;
    r.timeOfDay[0] = static_cast<u32>(w.clock.hour);
    r.timeOfDay[1] = static_cast<u32>(w.clock.minute);
    r.timeOfDay[2] = static_cast<u32>(w.clock.second);
    r.timeOfDay[3] = static_cast<u32>(w.clock.millisecond);
    r.season = static_cast<u32>(world::gLake->season);
    r.clarity = static_cast<u32>(w.waterClarity);
    r.airTemperature = (r.airTemperature & 0xFFFF0000u) | static_cast<u16>(w.airTemperature);
    r.waterTemperature = (r.waterTemperature & 0xFFFF0000u) | static_cast<u16>(w.waterTemperature);
    r.weatherType = static_cast<u32>(w.type < 0 ? 0 : w.type);
    r.windType = static_cast<u32>(w.windType);
    const f32 direction = w.windDirection + w.gustOffset;
    std::memcpy(&r.windDirection, &direction, sizeof direction);
    r.waterLevel = world::gLake->waterLevel;
}

void InitPopup(ProgInterface*, const char*) {
    for (i32& c : gPopup.caches) c = -1;
    LoadText(kTextBase, "LakeConditionPopup.gst", 0);
    if (!PopupEditable())
        for (u32 id = 24003; id <= 24010; ++id) SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    Capture();
    if (world::gLake != nullptr) {
        const Weather& w = world::gLake->weather;
        gPopup.wind.SetByHand(static_cast<i32>(w.windSpeed));
        gPopup.handDirection = lakeconditions::WindOctant(w.windDirection, w.gustOffset);
    }
    gPopup.shown = true;
    CheckItem(kMenuItem, true);
}

// The step of one condition, applied to the lake.
void Step(u32 id) {
    if (world::gLake == nullptr) return;
    world::Lake& lake = *world::gLake;
    Weather& w = lake.weather;
    const bool back = gPopup.reverseStep;
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    switch (id) {
        case kPartOfDayButton: {
            const i32 part = StepPartOfDay(PartOfDay(w.clock.hour), back);
            if (part == 0)
                w.clock.SetTime(lake.fishingStart.hour, lake.fishingStart.minute, 0, 0);
            else
                w.clock.SetTimeOfDay(part == 1 ? 12.0f : 18.0f);
            w.changeFlags |= 4;
            break;
        }
        case kSkyButton: w.SetType(SkyClassToWeatherType(StepSkyClass(WeatherTypeToSkyClass(w.type), back)), false); break;
        case kSeasonButton: {
            const bool winter = lake.record != nullptr && lake.record->winterAllowed != 0;
            const i32 season = StepSeason(lake.season, back, winter);
            gWorldHooks.SetGameCursor(-5, -1);
            w.SetSeason(season);
            lake.season = season;
            gWorldHooks.SetGameCursor(0, 0);
            break;
        }
        case kWindSpeedButton: {
            const i32 speed = StepWindSpeed(gPopup.wind.handSpeed, back);
            gPopup.wind.SetByHand(speed);
            w.SetWind(WindSpeedToClass(static_cast<f32>(speed)));
            gPopup.handWind = true;
            break;
        }
        case kWindDirectionButton:
            gPopup.handDirection = StepWindDirection(gPopup.handDirection, back);
            w.SetWindDirection(static_cast<f32>(gPopup.handDirection) * kPi / 4.0f, 0.0f);
            gPopup.handWind = true;
            break;
        case kAirButton: w.airTemperature = static_cast<i16>(StepAirTemperature(w.airTemperature, back)); break;
        case kWaterButton: w.waterTemperature = static_cast<i16>(StepWaterTemperature(w.waterTemperature, back)); break;
        case kClarityButton: w.SetWaterClarity(StepClarity(w.waterClarity, back)); break;
        default: return;
    }
    Capture();
    gPopup.caches[id - kPartOfDayButton] = -1;
}

}  // namespace

PopupState& ThePopup() { return gPopup; }

bool PopupEditable() { return gCareerHooks.GameMode() == 0 && (!Networked() || gNetHooks.IsGameHost()); }

u32 ConditionsPopupHandler(u32 id, u32 arg) {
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
    if (gCareerHooks.GameMode() != 0 || id < kPartOfDayButton || id > kClarityButton) return arg;
    if (Networked()) Capture();
    Step(id);
    gPopup.reverseStep = false;
    if (Networked()) gLakeScreenHooks.BroadcastLakeConditions(gPopup.record);
    return arg;
}

void OpenLakeConditionsPopup() {
    if (gameclock::ClockShown()) {
        if (gCareerHooks.GameMode() != 0)
            gameclock::CloseGameClockPanel();
        else
            gameclock::HideGameClock();
    }
    if (FindHotspot(kPopupId, 0) != nullptr) {
        BringControlWindowToTop(kPopupId);
        return;
    }
    gPopup.volumeResult = OpenVolume("LakeConditionsPopup.gsv", 1);
    if (gPopup.shown) CheckItem(kMenuItem, true);
    OpenPopupInterface("LakeConditionsPopup.gsi", ConditionsPopupHandler, InitPopup, nullptr);
}

void HideLakeConditionsPopup() {
    gPopup.shown = false;
    CheckItem(kMenuItem, false);
    ClosePopupInterface(kCloseButton);
}

bool ToggleLakeConditionsPopup(i32 mode) {
    if (mode == -1) mode = gPopup.shown ? 0 : 1;
    if (mode == 1)
        OpenLakeConditionsPopup();
    else if (mode == 0)
        HideLakeConditionsPopup();
    return gPopup.shown;
}

}  // namespace conditionspopup
