// The in-game conditions pop-up and clock pop-up as modeless interfaces,
// the lake-view pop-up, and the offer to run to the weigh-in.
#pragma once

#include "applib/commandids.h"
#include "platform/basetypes.h"
#include "screens/conditionspopup.h"
#include "screens/messagebox.h"
#include "world/lakedata.h"

namespace conditionspopup {

inline constexpr u32 kPopupId = 24000, kCloseButton = 24001;
inline constexpr CommandId kMenuItem = CommandId::kConditions;
inline constexpr u32 kTextBase = 240000;

struct PopupState {
    bool shown = false;
    i32 volumeResult = 1;
    LakeConditions record{};
    bool reverseStep = false;
    bool handWind = false;
    i32 handDirection = 0;
    WindShown wind;
    // The read-outs' caches: 24011..24018 by id - 24011, then the time of
    // day (hour x 60 + minute) and the deadline shown in place of 24011.
    i32 caches[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The texts the read-outs show: 24011..24018, the time, the lake name.
    char texts[10][64] = {};
};
inline constexpr i32 kTimeCache = 8, kDeadlineCache = 9;
inline constexpr u32 kFirstReadout = 24011, kTimeReadout = 24019, kLakeNameReadout = 24020;
// Runs every read-out's routine: a read-out whose value differs from its
// cache is rewritten (the background under it repainted) and redrawn.
void RefreshReadouts();
PopupState& ThePopup();

// 1 opens, 0 hides, -1 toggles; whether shown after.
bool ToggleLakeConditionsPopup(i32 mode);
void OpenLakeConditionsPopup();
void HideLakeConditionsPopup();
// The step buttons' commands and Close.
u32 ConditionsPopupHandler(u32 id, u32 arg);
// Whether the player may change the conditions here: free fishing, alone
// or as the network game's host.
bool PopupEditable();

}  // namespace conditionspopup

namespace gameclock {

inline constexpr u32 kClockId = 25000, kClockClose = 25001, kClockText = 25002, kClockGauge = 25003;
inline constexpr CommandId kMenuItem = CommandId::kClock;

bool ToggleGameClock(i32 show);
void OpenGameClock();
void HideGameClock();
void CloseGameClockPanel();
bool ClockShown();
// The clock routine: the time text (rewritten when the hour or minute
// changes) and, in a tournament, the gauge frame offset.
void ClockTick();
const char* ClockTextShown();
// The lake-view pop-up shown while a lake loads.
inline constexpr u32 kVirtualLakeId = 23000;
void OpenVirtualLake();
// Arms the lake-view pop-up: its first event after the lake has loaded
// closes it.
void InitVirtualLakeHotspot();
// Offers the run to the weigh-in; on acceptance the lake clock advances by
// the travel time and true is returned. A test hands in the box that answers.
bool OfferTravelToWeighIn();
bool OfferTravelToWeighIn(const GenericMessages& boxes);

}  // namespace gameclock
