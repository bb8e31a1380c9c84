// Stand-ins for what the tournament and the career screens ask of the rest
// of the game. Each method calls the test's function when one is set; an
// unset one does nothing and gives a neutral answer (the screens' stand-in
// can pass them on instead, the tournament's gives the game's own answers to
// its lake questions, see below). A test hands one in
// by starting the screens' state with it (career::gCareerScreens.Reset) or by
// making the tournament record with it (career::Tournament{stand-in}).
#pragma once

#include <functional>

#include "career/careerscreen_flow.h"
#include "career/tournament.h"

namespace careertest {

class CareerScreensDouble final : public career::CareerScreenGame {
public:
    std::function<void(i32)> openLakeConditions, returnToScreen, showAwards, openLakeSelect, resume;
    std::function<void()> showCareerStandingsScreen, showCareerQualifiers, showTournamentStatus, beforeNextEvent,
        afterNextEvent, openSinglePlayerScreen, openMainMenu, startLakeClock, nextTournamentDay;
    std::function<void(bool)> showStandings;
    std::function<bool()> askNetworkNext, offerTravelToWeighIn;
    std::function<void(const char*)> playAwardMovie;
    // Whom the unset ones ask (null: nobody; the game's own answers:
    // &career::GameCareerScreens()).
    career::CareerScreenGame* others = nullptr;

    // The flow's own screens opened as the game's answers (or the given ones)
    // open them.
    void UseGameScreens(career::CareerScreenGame& game = career::GameCareerScreens()) {
        returnToScreen = [&game](i32 marker) { game.ReturnToScreen(marker); };
        showAwards = [&game](i32 kind) { game.ShowAwards(kind); };
        showCareerStandingsScreen = [&game] { game.ShowCareerStandingsScreen(); };
        showCareerQualifiers = [&game] { game.ShowCareerQualifiers(); };
        showTournamentStatus = [&game] { game.ShowTournamentStatus(); };
        showStandings = [&game](bool endOfDay) { game.ShowStandings(endOfDay); };
    }

    void OpenLakeConditions(i32 context) override { Call(openLakeConditions, &Game::OpenLakeConditions, context); }
    void ReturnToScreen(i32 marker) override { Call(returnToScreen, &Game::ReturnToScreen, marker); }
    void ShowAwards(i32 kind) override { Call(showAwards, &Game::ShowAwards, kind); }
    void ShowCareerStandingsScreen() override { Call(showCareerStandingsScreen, &Game::ShowCareerStandingsScreen); }
    void ShowCareerQualifiers() override { Call(showCareerQualifiers, &Game::ShowCareerQualifiers); }
    void ShowTournamentStatus() override { Call(showTournamentStatus, &Game::ShowTournamentStatus); }
    void ShowStandings(bool endOfDay) override { Call(showStandings, &Game::ShowStandings, endOfDay); }
    bool OfferTravelToWeighIn() override {
        if (offerTravelToWeighIn) return offerTravelToWeighIn();
        return others != nullptr && others->OfferTravelToWeighIn();
    }
    void BeforeNextEvent() override { Call(beforeNextEvent, &Game::BeforeNextEvent); }
    void AfterNextEvent() override { Call(afterNextEvent, &Game::AfterNextEvent); }
    bool AskNetworkNext() override {
        if (askNetworkNext) return askNetworkNext();
        return others != nullptr && others->AskNetworkNext();
    }
    void OpenLakeSelect(i32 context) override { Call(openLakeSelect, &Game::OpenLakeSelect, context); }
    void OpenSinglePlayerScreen() override { Call(openSinglePlayerScreen, &Game::OpenSinglePlayerScreen); }
    void OpenMainMenu() override { Call(openMainMenu, &Game::OpenMainMenu); }
    void StartLakeClock() override { Call(startLakeClock, &Game::StartLakeClock); }
    void NextTournamentDay() override { Call(nextTournamentDay, &Game::NextTournamentDay); }
    void PlayAwardMovie(const char* path) override { Call(playAwardMovie, &Game::PlayAwardMovie, path); }
    void Resume(i32 screen) override { Call(resume, &Game::Resume, screen); }

private:
    using Game = career::CareerScreenGame;
    template <class F, class... A>
    void Call(const F& f, void (Game::*own)(A...), A... args) {
        if (f)
            f(args...);
        else if (others != nullptr)
            (others->*own)(args...);
    }
};

// The tournament's stand-in: the fishing period, the deadline and the
// forced weigh-in are the game's own unless set (the lake's values, or zero
// without a lake); the clock reads the period's start unless set.
class TournamentDouble final : public career::TournamentGame {
public:
    using DayTime = career::DayTime;
    std::function<DayTime()> clockNow, periodStart, deadline;
    std::function<void(const DayTime&)> setClock, setPeriodStart, setDeadline;
    std::function<void(i32)> setClockScale;
    std::function<void(f32, f32, f32)> placeBoat;
    std::function<u32(career::WeighFish*, u32)> liveWellFish;
    std::function<void()> weighIn, liveWellClear, lureToRodTip, interruptFishing, holeTimeUp, finishHoles;

    void WeighIn() override { weighIn ? weighIn() : TournamentGame::WeighIn(); }
    DayTime ClockNow() override { return clockNow ? clockNow() : TournamentGame::PeriodStart(); }
    void SetClock(const DayTime& t) override {
        if (setClock) setClock(t);
    }
    void SetClockScale(i32 scale) override {
        if (setClockScale) setClockScale(scale);
    }
    DayTime PeriodStart() override { return periodStart ? periodStart() : TournamentGame::PeriodStart(); }
    DayTime Deadline() override { return deadline ? deadline() : TournamentGame::Deadline(); }
    void SetPeriodStart(const DayTime& t) override { setPeriodStart ? setPeriodStart(t) : TournamentGame::SetPeriodStart(t); }
    void SetDeadline(const DayTime& t) override { setDeadline ? setDeadline(t) : TournamentGame::SetDeadline(t); }
    void PlaceBoat(f32 x, f32 y, f32 heading) override {
        if (placeBoat) placeBoat(x, y, heading);
    }
    u32 LiveWellFish(career::WeighFish* out, u32 max) override { return liveWellFish ? liveWellFish(out, max) : 0; }
    void LiveWellClear() override { Run(liveWellClear); }
    void LureToRodTip() override { Run(lureToRodTip); }
    void InterruptFishing() override { Run(interruptFishing); }
    void HoleTimeUp() override { Run(holeTimeUp); }
    void FinishHoles() override { Run(finishHoles); }

private:
    static void Run(const std::function<void()>& f) {
        if (f) f();
    }
};

}  // namespace careertest
