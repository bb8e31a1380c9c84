// The game's own answers to what the tournament and career screens open:
// the lake screens, the flow's own screens, the next tournament day, the
// award movie, the network question and a saved game's resume screen.
#include <string>

#include "app/programloop.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/interface.h"
#include "base/gsfile.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/fishingloop.h"
#include "media/movie.h"
#include "screens/conditionspopup_screen.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "world/gamecursor.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

namespace {

constexpr u32 kMessageTextFirst = 1000000;
constexpr i32 kNetworkGroup = 17, kYesGroup = 6, kNoGroup = 7;
constexpr u32 kNetworkNextText = 16;  // "play another network game?"
constexpr u32 kAwardFrame = 28204;
constexpr i32 kBusyCursor = -5, kPointerCursor = 0;
// What the screens a saved game resumes at are opened with.
constexpr i32 kTripConditionsContext = 2000, kResumeLakeMapCode = 1000;

// The boat at the lake record's start point and heading, on the water.
void BoatToStart() {
    const world::Lake* lake = world::gLake;
    fishing::Boat* boat = fishing::gBoat;
    if (lake == nullptr || boat == nullptr || lake->record == nullptr || lake->record->startCount == 0) return;
    const LakePoint& start = lake->record->starts[0];
    const Point3F at{static_cast<f32>(start.x), static_cast<f32>(start.y), lake->waterLevel};
    boat->rotation.z = static_cast<f32>(start.heading) * 0.017453292f;
    boat->SetPosition(&at);
}

}  // namespace

void CareerScreenGame::OpenLakeConditions(i32 context) { lakeconditions::OpenLakeConditions(context); }

// Continue on a standings view opened on request goes back to the game
// screen it was opened from; the lake conditions as they were opened last.
void CareerScreenGame::ReturnToScreen(i32 marker) {
    switch (marker) {
        case kMarkLakeConditions: lakeconditions::ReopenLakeConditions(); break;
        case kMarkLakeMap: below_->OpenLakeMap(-1); break;  // the map keeps its own way back
        case kMarkNavMap: below_->OpenNavigation(); break;
        case kMarkFishing: below_->GoFishing(); break;
        case kMarkRules: ShowTournamentRules(); break;
        case kMarkLaunch: ShowLaunchWeighIn(); break;
        default: break;
    }
}

void CareerScreenGame::ShowAwards(i32 kind) { career::ShowAwards(kind); }

void CareerScreenGame::ShowCareerStandingsScreen() {
    ShowInterface("CareerStandings.gsi", CareerStandingsHandler, InitCareerStandings, nullptr);
}

void CareerScreenGame::ShowCareerQualifiers() { career::ShowCareerQualifiers(); }
void CareerScreenGame::ShowTournamentStatus() { career::ShowTournamentStatus(); }
void CareerScreenGame::ShowStandings(bool endOfDay) { career::ShowStandings(endOfDay); }

bool CareerScreenGame::OfferTravelToWeighIn() { return gameclock::OfferTravelToWeighIn(); }

void CareerScreenGame::BeforeNextEvent() {
    below_->OpenLakeView();
    RefreshScreen();
}

void CareerScreenGame::AfterNextEvent() {
    below_->ArmLakeView();
    below_->CloseControlPanel();
}

bool CareerScreenGame::AskNetworkNext() {
    const u32 first = FindTextGroup(kMessageTextFirst, '#', kNetworkGroup);
    const char* message = first != 0 ? GetText(first + kNetworkNextText) : nullptr;
    if (message == nullptr) return false;
    const u32 yes = FindTextGroup(kMessageTextFirst, '#', kYesGroup);
    const u32 no = FindTextGroup(kMessageTextFirst, '#', kNoGroup);
    const char* yesText = yes != 0 ? GetText(yes) : nullptr;
    const char* noText = no != 0 ? GetText(no) : nullptr;
    return below_->Ask(message, yesText, noText) == 1;
}

void CareerScreenGame::OpenLakeSelect(i32 context) { lakeselect::OpenLakeSelect(context); }
void CareerScreenGame::OpenSinglePlayerScreen() { OpenSinglePlayer(); }
void CareerScreenGame::OpenMainMenu() { ::OpenMainMenu(); }

void CareerScreenGame::StartLakeClock() {
    if (world::gLake != nullptr) world::gLake->weather.clock.SetRunning(true, true);
}

// The status screen's way into the next day: a day on in the calendar, the
// boat back at the start (the final Holes day begins where the last day's
// hole move left it), the lake entered afresh for a new morning, the water
// clarity no more than a step from yesterday's, the day's clock window and
// the control panel closed.
void CareerScreenGame::NextTournamentDay() {
    world::Lake* lake = world::gLake;
    if (lake == nullptr) return;
    world::SetGameCursor(kBusyCursor, -1);
    WorldClock& clock = lake->weather.clock;
    clock.SetDate(clock.day + 1, clock.month, clock.year, 0);
    // Holes on a lake without hole points is fished as Standard.
    const bool holes =
        gSession.tournamentSettings.format == kFormatHoles && lake->record != nullptr && lake->record->holeCount > 0;
    const bool finalHolesDay = holes && gTournament.facts->day == static_cast<u32>(gSession.tournamentSettings.days);
    if (!finalHolesDay) BoatToStart();
    const i32 clarity = lake->weather.waterClarity;
    const std::string name = lake->name;
    fishing::EnterLake(name.c_str(), false, false);
    world::SetGameCursor(kPointerCursor, -1);
    if (world::gLake != nullptr) {
        Weather& weather = world::gLake->weather;
        if (weather.waterClarity > clarity + 1)
            weather.SetWaterClarity(clarity + 1);
        else if (weather.waterClarity < clarity - 1)
            weather.SetWaterClarity(clarity - 1);
    }
    gTournament.SetHoleDeadline();
    below_->CloseControlPanel();
}

// The award's movie in the awards screen's frame, to its end, the cursor
// hidden meanwhile.
void CareerScreenGame::PlayAwardMovie(const char* name) {
    const char* path = FindFile(name);
    if (path == nullptr) return;
    win::HWND window = nullptr;
    i32 x = 0, y = 0;
    if (const GSIButton* frame = FindButton(kAwardFrame)) {
        x = frame->x;
        y = frame->y;
        if (frame->buffer != nullptr) window = frame->buffer->GetWindow();
    }
    below_->PlayMovieAt(window, path, x, y, MovieFlag::kCursorHidden);
}

void CareerScreenGame::Resume(i32 screen) {
    below_->CloseControlPanel();
    switch (screen) {
        case kResumeLakeConditions: gCareerScreens.Game().OpenLakeConditions(kTripConditionsContext); break;
        // Only the water's frames make a read population's fish: the screens
        // that keep the fishing objects of the water they were opened from
        // have them made first.
        case kResumeLakeMap:
            fishing::MakeLoadedPopulation();
            below_->OpenLakeMap(kResumeLakeMapCode);
            break;
        case kResumeNavMap:
            fishing::MakeLoadedPopulation();
            below_->OpenNavigation();
            break;
        case kResumeFishing: below_->ResumeFishing(); break;
        case kResumeStandings:
            // As after the day's weigh-in: the fishing objects the read made
            // go (the next day, or the career's next event, makes its own on
            // its lake), and Continue leads on from the weigh-in (the screen
            // they were opened from is not saved).
            fishing::StopFishing(fishing::StopMode::kStandings);
            gCareerScreens.returnMarker = kMarkStandings;
            career::ShowStandings(false);
            break;
        default: break;
    }
}

CareerScreenGame& GameCareerScreens() {
    static CareerScreenGame game;
    return game;
}

}  // namespace career
