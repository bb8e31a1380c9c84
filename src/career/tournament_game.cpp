// The game's own answers to the tournament's questions: the lake clock, the
// boat, the angler and the live well while a single player fishes.
#include <algorithm>

#include "app/programmenu.h"
#include "app/gamehooks.h"
#include "app/programloop.h"
#include "applib/sessionfacts.h"
#include "career/careerscreens.h"
#include "career/lowerscreens.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/pole.h"
#include "screens/livewell.h"
#include "sound/sound.h"
#include "world/lake.h"

namespace career {

namespace {

constexpr i32 kFightMusicSound = 1000;
// Angler actions from casting to holding a fish.
constexpr i32 kFirstBusyAction = 4, kLastBusyAction = 11;

DayTime FromClock(const world::ClockTriple& c) { return {c.hour, c.minute, c.second, c.millisecond}; }
world::ClockTriple ToClock(const DayTime& t) { return {t.hour, t.minute, t.second, t.millisecond}; }

}  // namespace

void TournamentGame::WeighIn() {
    CloseProgramMenuLists();
    ShowStandings(true);
}

DayTime TournamentGame::ClockNow() {
    if (world::gLake == nullptr) return DayTime{};
    const WorldClock& c = world::gLake->weather.clock;
    return DayTime{c.hour, c.minute, c.second, c.millisecond};
}

void TournamentGame::SetClock(const DayTime& t) {
    if (world::gLake != nullptr) world::gLake->weather.clock.SetTime(t.hour, t.minute, t.second, t.millisecond);
}

void TournamentGame::SetClockScale(i32 scale) {
    if (world::gLake != nullptr) world::gLake->weather.clock.scale = static_cast<f32>(scale);
}

DayTime TournamentGame::PeriodStart() { return world::gLake ? FromClock(world::gLake->fishingStart) : DayTime{}; }
DayTime TournamentGame::Deadline() { return world::gLake ? FromClock(world::gLake->fishingEnd) : DayTime{}; }

void TournamentGame::SetPeriodStart(const DayTime& t) {
    if (world::gLake) world::gLake->fishingStart = ToClock(t);
}

void TournamentGame::SetDeadline(const DayTime& t) {
    if (world::gLake) world::gLake->fishingEnd = ToClock(t);
}

void TournamentGame::PlaceBoat(f32 x, f32 y, f32 heading) {
    if (fishing::gBoat == nullptr) fishing::CreateBoat();
    fishing::Boat* boat = fishing::gBoat;
    if (boat == nullptr) return;
    const Point3F at{x, y, world::gLake != nullptr ? world::gLake->waterLevel : boat->position.z};
    boat->rotation.z = heading;
    boat->SetPosition(&at);
    boat->SetThrottle(0.0f, boat->GetMotorKind());
}

u32 TournamentGame::LiveWellFish(WeighFish* out, u32 max) {
    u32 n = 0;
    for (i32 i = 0; i < screens::LiveWellCount() && n < max; ++i) {
        const fishing::Fish* fish = screens::LiveWellFish(i);
        if (fish == nullptr) break;
        out[n++] = WeighFish{static_cast<u32>(fish->species), static_cast<u32>(std::max(fish->weight, 0)),
                             screens::LiveWellDeathChance(fish)};
    }
    return n;
}

void TournamentGame::LiveWellClear() { screens::LiveWellClear(); }

void TournamentGame::LureToRodTip() { fishing::GameFishingObjects().ResetLureToRodTip(); }

// A hole move in the middle of a cast or a fight: the dialogs of a network
// game closed, the angler idle, lure and reel reset, the fight music stopped.
void TournamentGame::InterruptFishing() {
    if (gSession.network.inProgress) {
        below_->CloseWaterDialogs();
        screens::ToggleLiveWell(0);
    }
    if (fishing::gCaster != nullptr && fishing::gCaster->action >= kFirstBusyAction &&
        fishing::gCaster->action <= kLastBusyAction)
        fishing::SetCasterAction(0);
    fishing::GameFishingObjects().ResetLureToRodTip();
    if (fishing::gPole != nullptr) fishing::gPole->Reset();
    GSSound::Stop(kFightMusicSound);
}

// The final Holes day: each hole's time up leaves the angler idle with the
// panel's normal controls; after the fifth the day is weighed.
void TournamentGame::HoleTimeUp() {
    if (fishing::gCaster != nullptr) fishing::SetCasterAction(0);
    below_->RefreshControlPanel();
}

void TournamentGame::FinishHoles() {
    below_->CloseControlPanel();
    below_->ShowStandings(true);
    CurrentLoop = &gMainProgramLoop;
}

TournamentGame& GameTournament() {
    static TournamentGame game;
    return game;
}

}  // namespace career
