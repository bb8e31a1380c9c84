// A game around the session for the session's tests: each answer the test
// sets is used; without one the game is quiet (nothing shown, no lake) or,
// with quiet off, the game's own answer. The clock and the pause are the
// game's own unless set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/netgame.h"
#include "net/netsession.h"

namespace net::test {

// Stands in for the game that a session calls through NetGame's virtual methods, so a test can
// watch or replace one call at a time. A call goes first to the function of the same name in
// `answers`; if that is empty, `quiet` decides between doing nothing (or returning a neutral
// value) and calling NetGame's own method. One game and one session are shared by the whole test
// program, with the session built around the game. A test therefore starts with UseScriptedGame to
// drop earlier answers and Renew to rebuild the session in place. Neither call does the other's
// work.
class ScriptedGame : public NetGame {
public:
    // The fields carry the names and signatures of the methods they replace. A default
    // std::function is empty and tests false, which is how a method knows that no answer was set.
    // A new overridable call needs both a field here and an override below, or the answer would
    // never be consulted.
    struct Answers {
        std::function<u32()> NowMs;
        std::function<void(u32)> SleepMs;
        std::function<void()> PumpWindowMessages;
        std::function<void()> WaitFrame;
        std::function<void(u32)> ShowNetText;
        std::function<void(const char*)> ShowText;
        std::function<void(const char*)> ShowTextOk;
        std::function<bool()> MessageBoxOpen;
        std::function<std::string(u32)> NetText;
        std::function<bool(u32)> AskNetText;
        std::function<void(const char*, u32)> ShowNotice;
        std::function<void()> ClearNotices;
        std::function<std::string()> FirstNoticeText;
        std::function<void(const char*)> ShowStatusNotice;
        std::function<void(CommandId)> PostCommand;
        std::function<void(u32)> OpenLakeSelect;
        std::function<void(u32)> OpenLakeConditions;
        std::function<bool()> LakeConditionsOpen;
        std::function<void()> OpenMultiplayerScreen;
        std::function<void()> OpenNetworkScreen;
        std::function<void()> OpenModemScreen;
        std::function<void()> OpenMainMenu;
        std::function<void(const char*, u32)> OpenMasterList;
        std::function<void()> DisableConditionsBack;
        std::function<bool()> PressTournamentContinue;
        std::function<bool()> LakeLoaded;
        std::function<std::string()> LakeName;
        std::function<u32()> LakeId;
        std::function<bool(const char*)> EnterLake;
        std::function<void(const LakeConditions&)> ApplyLakeConditions;
        std::function<bool(LakeConditions*)> GetLakeConditions;
        std::function<u32(u32*, u32)> LakeListIds;
        std::function<void()> BuildLakeList;
        std::function<std::string(u32)> LakeNameById;
        std::function<void(const ClockSyncMsg&)> ClockSet;
        std::function<void(f32)> SetTimeScale;
        std::function<f32()> TimeScale;
        std::function<bool()> FishingDayOver;
        std::function<void(const u8*, u32)> ApplyWeather;
        // Boats pass through as untyped pointers, so what the pointer refers to is settled between
        // this answer and the two that follow. NetGame's own boats are fishing::MPBoat objects, so
        // a test that makes up its own pointer with quiet off should also answer SetOpponentBoat
        // and DestroyOpponentBoat; otherwise the made-up pointer reaches NetGame's versions.
        std::function<void*(u32)> CreateOpponentBoat;
        std::function<void(void*)> DestroyOpponentBoat;
        std::function<void(void*, const BoatStateMsg&)> SetOpponentBoat;
        std::function<void(u32, const u8*)> SetPlayerProfile;
        std::function<void()> TournamentSetup;
        std::function<bool(const std::vector<u32>&)> SetStandings;
        std::function<void(i32)> MoveToHole;
        std::function<void(u32)> ShowDayStart;
        std::function<void()> ShowDaySummary;
        std::function<LiveWellReplyMsg()> LiveWellSummary;
        std::function<void()> LiveWellClear;
        std::function<void()> StopFishing;
        std::function<void()> FreeCurrentLake;
        std::function<void(const RoomConditions&)> SetupRoomTournament;
        std::function<void(const RoomConditions&)> ApplyRoomConditions;
        std::function<u32()> DayScale;
        std::function<void(u32)> SetDayScale;
        std::function<void()> MinimizeMainWindow;
        std::function<void()> RestoreMainWindow;
        std::function<void()> UpdateMainWindow;
        std::function<void()> MainWindowToFront;
        std::function<void()> SetGameCursor;
        std::function<bool()> ModelessDialogOpen;
        std::function<void()> RefreshScreen;
        std::function<std::string()> RunPath;
        std::function<std::string(const char*)> FullPath;
        std::function<void()> OpenLakeView;
        std::function<void()> RunOneFrame;
        std::function<void()> ArmLakeView;
        std::function<void()> CloseControlPanel;
    };
    Answers answers;
    // Consulted only when the matching answer is empty, so a set answer wins in either mode. NowMs
    // and SleepMs never look at it.
    bool quiet = true;

    // Falls back to the real clock even when quiet, so timeouts still run out in a test that sets
    // nothing. A test that answers this has to move its own time forward, for example from its
    // SleepMs or WaitFrame answer, or code waiting for a later time sees the same moment again and
    // again.
    u32 NowMs() override { return answers.NowMs ? answers.NowMs() : NetGame::NowMs(); }
    void SleepMs(u32 ms) override { return answers.SleepMs ? answers.SleepMs(ms) : NetGame::SleepMs(ms); }
    void PumpWindowMessages() override {
        // Returning the void call ends the method here, so a set answer replaces NetGame's
        // behaviour rather than adding to it. The void methods below rely on the same form;
        // without the return, a call with quiet off would run both.
        if (answers.PumpWindowMessages) return answers.PumpWindowMessages();
        if (!quiet) return NetGame::PumpWindowMessages();
    }
    // Quiet, a frame of the wait is a moment of the real clock.
    void WaitFrame() override {
        if (answers.WaitFrame) return answers.WaitFrame();
        if (!quiet) return NetGame::WaitFrame();
        // The qualified name goes straight to NetGame and past this class's SleepMs, so a SleepMs
        // answer neither sees nor counts these waits. The pause keeps a polling loop from
        // spinning: waiting out 100 ms on the real clock takes about 20 passes at most. With a
        // scripted clock the 5 ms still pass in real time, unless WaitFrame is answered too.
        NetGame::SleepMs(5);
    }
    void ShowNetText(u32 n) override {
        if (answers.ShowNetText) return answers.ShowNetText(n);
        if (!quiet) return NetGame::ShowNetText(n);
    }
    void ShowText(const char* text) override {
        if (answers.ShowText) return answers.ShowText(text);
        if (!quiet) return NetGame::ShowText(text);
    }
    void ShowTextOk(const char* text) override {
        if (answers.ShowTextOk) return answers.ShowTextOk(text);
        if (!quiet) return NetGame::ShowTextOk(text);
    }
    bool MessageBoxOpen() override {
        if (answers.MessageBoxOpen) return answers.MessageBoxOpen();
        if (!quiet) return NetGame::MessageBoxOpen();
        // Stays false even after ShowText or ShowTextOk, because quiet drops those calls and
        // remembers nothing. A test about an open box has to answer this itself.
        return false;
    }
    std::string NetText(u32 n) override {
        if (answers.NetText) return answers.NetText(n);
        if (!quiet) return NetGame::NetText(n);
        return std::string();
    }
    bool AskNetText(u32 n) override {
        if (answers.AskNetText) return answers.AskNetText(n);
        if (!quiet) return NetGame::AskNetText(n);
        // A question counts as answered yes, so the code that asked goes on without a user. A test
        // of the refusal sets an answer returning false.
        return true;
    }
    void ShowNotice(const char* text, u32 ms) override {
        if (answers.ShowNotice) return answers.ShowNotice(text, ms);
        if (!quiet) return NetGame::ShowNotice(text, ms);
    }
    void ClearNotices() override {
        if (answers.ClearNotices) return answers.ClearNotices();
        if (!quiet) return NetGame::ClearNotices();
    }
    std::string FirstNoticeText() override {
        if (answers.FirstNoticeText) return answers.FirstNoticeText();
        if (!quiet) return NetGame::FirstNoticeText();
        return std::string();
    }
    void ShowStatusNotice(const char* text) override {
        if (answers.ShowStatusNotice) return answers.ShowStatusNotice(text);
        if (!quiet) return NetGame::ShowStatusNotice(text);
    }
    void PostCommand(CommandId command) override {
        if (answers.PostCommand) return answers.PostCommand(command);
        if (!quiet) return NetGame::PostCommand(command);
    }
    void OpenLakeSelect(u32 context) override {
        if (answers.OpenLakeSelect) return answers.OpenLakeSelect(context);
        if (!quiet) return NetGame::OpenLakeSelect(context);
    }
    void OpenLakeConditions(u32 context) override {
        if (answers.OpenLakeConditions) return answers.OpenLakeConditions(context);
        if (!quiet) return NetGame::OpenLakeConditions(context);
    }
    bool LakeConditionsOpen() override {
        if (answers.LakeConditionsOpen) return answers.LakeConditionsOpen();
        if (!quiet) return NetGame::LakeConditionsOpen();
        // OpenLakeConditions leaves no trace when quiet, so this does not turn true after it.
        return false;
    }
    void OpenMultiplayerScreen() override {
        if (answers.OpenMultiplayerScreen) return answers.OpenMultiplayerScreen();
        if (!quiet) return NetGame::OpenMultiplayerScreen();
    }
    void OpenNetworkScreen() override {
        if (answers.OpenNetworkScreen) return answers.OpenNetworkScreen();
        if (!quiet) return NetGame::OpenNetworkScreen();
    }
    void OpenModemScreen() override {
        if (answers.OpenModemScreen) return answers.OpenModemScreen();
        if (!quiet) return NetGame::OpenModemScreen();
    }
    void OpenMainMenu() override {
        if (answers.OpenMainMenu) return answers.OpenMainMenu();
        if (!quiet) return NetGame::OpenMainMenu();
    }
    void OpenMasterList(const char* name, u32 id) override {
        if (answers.OpenMasterList) return answers.OpenMasterList(name, id);
        if (!quiet) return NetGame::OpenMasterList(name, id);
    }
    void DisableConditionsBack() override {
        if (answers.DisableConditionsBack) return answers.DisableConditionsBack();
        if (!quiet) return NetGame::DisableConditionsBack();
    }
    bool PressTournamentContinue() override {
        if (answers.PressTournamentContinue) return answers.PressTournamentContinue();
        if (!quiet) return NetGame::PressTournamentContinue();
        return false;
    }
    bool LakeLoaded() override {
        if (answers.LakeLoaded) return answers.LakeLoaded();
        if (!quiet) return NetGame::LakeLoaded();
        // The quiet lake answers agree with each other and with what NetGame gives when no lake is
        // loaded: not loaded, an empty name and id 0. They are independent functions, though, so a
        // test that wants a lake should set LakeLoaded, LakeName and LakeId together, or the
        // session sees a loaded lake without a name or id.
        return false;
    }
    std::string LakeName() override {
        if (answers.LakeName) return answers.LakeName();
        if (!quiet) return NetGame::LakeName();
        return std::string();
    }
    u32 LakeId() override {
        if (answers.LakeId) return answers.LakeId();
        if (!quiet) return NetGame::LakeId();
        return 0u;
    }
    bool EnterLake(const char* name) override {
        if (answers.EnterLake) return answers.EnterLake(name);
        if (!quiet) return NetGame::EnterLake(name);
        // Entering fails when quiet. A test that follows the path after a successful entry must
        // answer true here, and that alone does not make LakeLoaded true.
        return false;
    }
    void ApplyLakeConditions(const LakeConditions& c) override {
        if (answers.ApplyLakeConditions) return answers.ApplyLakeConditions(c);
        if (!quiet) return NetGame::ApplyLakeConditions(c);
    }
    bool GetLakeConditions(LakeConditions* c) override {
        if (answers.GetLakeConditions) return answers.GetLakeConditions(c);
        if (!quiet) return NetGame::GetLakeConditions(c);
        // The output is left untouched on false, as NetGame does without a lake, so a caller must
        // check the result before reading `c`.
        return false;
    }
    u32 LakeListIds(u32* out, u32 max) override {
        if (answers.LakeListIds) return answers.LakeListIds(out, max);
        if (!quiet) return NetGame::LakeListIds(out, max);
        // Zero ids are reported and nothing is written to `out`. An answer set by a test has to
        // respect `max` itself, since the buffer and its size are passed on unchecked.
        return 0u;
    }
    void BuildLakeList() override {
        if (answers.BuildLakeList) return answers.BuildLakeList();
        if (!quiet) return NetGame::BuildLakeList();
    }
    std::string LakeNameById(u32 id) override {
        if (answers.LakeNameById) return answers.LakeNameById(id);
        if (!quiet) return NetGame::LakeNameById(id);
        return std::string();
    }
    void ClockSet(const ClockSyncMsg& time) override {
        if (answers.ClockSet) return answers.ClockSet(time);
        if (!quiet) return NetGame::ClockSet(time);
    }
    void SetTimeScale(f32 scale) override {
        if (answers.SetTimeScale) return answers.SetTimeScale(scale);
        if (!quiet) return NetGame::SetTimeScale(scale);
    }
    f32 TimeScale() override {
        if (answers.TimeScale) return answers.TimeScale();
        if (!quiet) return NetGame::TimeScale();
        // The neutral scale, also NetGame's value without a lake. A quiet SetTimeScale stores
        // nothing, so after SetTimeScale(48) this still gives 1; a test that needs the value back
        // must answer both.
        return 1.0f;
    }
    bool FishingDayOver() override {
        if (answers.FishingDayOver) return answers.FishingDayOver();
        if (!quiet) return NetGame::FishingDayOver();
        // The day never ends by itself when quiet, so code that waits for its end needs an answer
        // here.
        return false;
    }
    void ApplyWeather(const u8* data, u32 size) override {
        if (answers.ApplyWeather) return answers.ApplyWeather(data, size);
        if (!quiet) return NetGame::ApplyWeather(data, size);
    }
    void* CreateOpponentBoat(u32 id) override {
        if (answers.CreateOpponentBoat) return answers.CreateOpponentBoat(id);
        if (!quiet) return NetGame::CreateOpponentBoat(id);
        // No boat is made, and the quiet SetOpponentBoat and DestroyOpponentBoat ignore their
        // pointer, so the null goes no further through this class.
        return nullptr;
    }
    void DestroyOpponentBoat(void* boat) override {
        if (answers.DestroyOpponentBoat) return answers.DestroyOpponentBoat(boat);
        if (!quiet) return NetGame::DestroyOpponentBoat(boat);
    }
    void SetOpponentBoat(void* boat, const BoatStateMsg& state) override {
        if (answers.SetOpponentBoat) return answers.SetOpponentBoat(boat, state);
        if (!quiet) return NetGame::SetOpponentBoat(boat, state);
    }
    // The array bound in the parameter is only a note to readers: the language passes a plain
    // pointer, which is why it fits the answer's `const u8*`. An answer gets no length and must
    // not read past 18 bytes.
    void SetPlayerProfile(u32 skill, const u8 experience[18]) override {
        if (answers.SetPlayerProfile) return answers.SetPlayerProfile(skill, experience);
        if (!quiet) return NetGame::SetPlayerProfile(skill, experience);
    }
    void TournamentSetup() override {
        if (answers.TournamentSetup) return answers.TournamentSetup();
        if (!quiet) return NetGame::TournamentSetup();
    }
    bool SetStandings(const std::vector<u32>& words) override {
        if (answers.SetStandings) return answers.SetStandings(words);
        if (!quiet) return NetGame::SetStandings(words);
        // Quiet accepts whatever words arrive, whereas NetGame refuses a list of the wrong length
        // or an order number such as 100. Tests of refused standings need an answer or quiet off.
        return true;
    }
    void MoveToHole(i32 hole) override {
        if (answers.MoveToHole) return answers.MoveToHole(hole);
        if (!quiet) return NetGame::MoveToHole(hole);
    }
    void ShowDayStart(u32 day) override {
        if (answers.ShowDayStart) return answers.ShowDayStart(day);
        if (!quiet) return NetGame::ShowDayStart(day);
    }
    void ShowDaySummary() override {
        if (answers.ShowDaySummary) return answers.ShowDaySummary();
        if (!quiet) return NetGame::ShowDaySummary();
    }
    LiveWellReplyMsg LiveWellSummary() override {
        if (answers.LiveWellSummary) return answers.LiveWellSummary();
        if (!quiet) return NetGame::LiveWellSummary();
        // The empty braces value-initialise the reply, so its fields hold defined starting values
        // instead of leftovers from the stack.
        return LiveWellReplyMsg{};
    }
    void LiveWellClear() override {
        if (answers.LiveWellClear) return answers.LiveWellClear();
        if (!quiet) return NetGame::LiveWellClear();
    }
    void StopFishing() override {
        if (answers.StopFishing) return answers.StopFishing();
        if (!quiet) return NetGame::StopFishing();
    }
    void FreeCurrentLake() override {
        if (answers.FreeCurrentLake) return answers.FreeCurrentLake();
        if (!quiet) return NetGame::FreeCurrentLake();
    }
    void SetupRoomTournament(const RoomConditions& first) override {
        if (answers.SetupRoomTournament) return answers.SetupRoomTournament(first);
        if (!quiet) return NetGame::SetupRoomTournament(first);
    }
    void ApplyRoomConditions(const RoomConditions& day) override {
        if (answers.ApplyRoomConditions) return answers.ApplyRoomConditions(day);
        if (!quiet) return NetGame::ApplyRoomConditions(day);
    }
    u32 DayScale() override {
        if (answers.DayScale) return answers.DayScale();
        if (!quiet) return NetGame::DayScale();
        // A fixed value: a quiet SetDayScale(24) is dropped and this still gives 32. With quiet
        // off the number comes from the tournament settings and is kept in range, so a stored 500
        // reads as 96.
        return 32u;
    }
    void SetDayScale(u32 scale) override {
        if (answers.SetDayScale) return answers.SetDayScale(scale);
        if (!quiet) return NetGame::SetDayScale(scale);
    }
    void MinimizeMainWindow() override {
        if (answers.MinimizeMainWindow) return answers.MinimizeMainWindow();
        if (!quiet) return NetGame::MinimizeMainWindow();
    }
    void RestoreMainWindow() override {
        if (answers.RestoreMainWindow) return answers.RestoreMainWindow();
        if (!quiet) return NetGame::RestoreMainWindow();
    }
    void UpdateMainWindow() override {
        if (answers.UpdateMainWindow) return answers.UpdateMainWindow();
        if (!quiet) return NetGame::UpdateMainWindow();
    }
    void MainWindowToFront() override {
        if (answers.MainWindowToFront) return answers.MainWindowToFront();
        if (!quiet) return NetGame::MainWindowToFront();
    }
    void SetGameCursor() override {
        if (answers.SetGameCursor) return answers.SetGameCursor();
        if (!quiet) return NetGame::SetGameCursor();
    }
    bool ModelessDialogOpen() override {
        if (answers.ModelessDialogOpen) return answers.ModelessDialogOpen();
        if (!quiet) return NetGame::ModelessDialogOpen();
        return false;
    }
    void RefreshScreen() override {
        if (answers.RefreshScreen) return answers.RefreshScreen();
        if (!quiet) return NetGame::RefreshScreen();
    }
    std::string RunPath() override {
        if (answers.RunPath) return answers.RunPath();
        if (!quiet) return NetGame::RunPath();
        return std::string();
    }
    std::string FullPath(const char* path) override {
        if (answers.FullPath) return answers.FullPath(path);
        if (!quiet) return NetGame::FullPath(path);
        // The path comes back as given, with no directory put in front, so quiet tests see the
        // same relative name they passed in. `path` must not be null, because std::string is built
        // from it.
        return std::string(path);
    }
    void OpenLakeView() override {
        if (answers.OpenLakeView) return answers.OpenLakeView();
        if (!quiet) return NetGame::OpenLakeView();
    }
    void RunOneFrame() override {
        if (answers.RunOneFrame) return answers.RunOneFrame();
        if (!quiet) return NetGame::RunOneFrame();
    }
    void ArmLakeView() override {
        if (answers.ArmLakeView) return answers.ArmLakeView();
        if (!quiet) return NetGame::ArmLakeView();
    }
    void CloseControlPanel() override {
        if (answers.CloseControlPanel) return answers.CloseControlPanel();
        if (!quiet) return NetGame::CloseControlPanel();
    }
};

// The tests' game.
inline ScriptedGame& Game() {
    // Built on the first call, so it can be used while other static objects are still being set
    // up. Being inside an inline function, it is one object for all test files that include this
    // header.
    static ScriptedGame game;
    return game;
}

// The tests' game with no answers set: quiet, or with the game's own
// answers.
inline ScriptedGame& UseScriptedGame(bool quiet = true) {
    ScriptedGame& game = Game();
    // Assigning an empty set destroys the stored functions and what they captured. Nothing here
    // does that when a test ends, so a lambda that captured a test's locals by reference stays
    // callable, with dangling references, until the next call of UseScriptedGame or a new
    // assignment.
    game.answers = {};
    game.quiet = quiet;
    return game;
}

// The tests' session, around the tests' game.
inline NetSession& Session() {
    // Game() finishes construction before the session does, and statics are destroyed in reverse
    // order, so the game outlives the session that refers to it.
    static NetSession session{Game()};
    return session;
}
// A shared name for the same object. It stays valid across Renew, which rebuilds the session at
// the same address.
inline NetSession& session = Session();

// A session as a new one starts, around the same game, with its facts (the
// session's record's) as the program starts them.
inline void Renew(NetSession& session) {
    // Both references are taken while the session is alive, because its members may not be read
    // once it is destroyed. The objects they name lie outside the session and survive it.
    NetGame& game = session.game;
    NetworkFacts& facts = session.facts;
    std::destroy_at(&session);
    // Comes after the destructor, so whatever that left in the facts is overwritten, and before
    // the constructor, so the new session already finds the starting values.
    facts = NetworkFacts{};
    // Reuses the same storage with the same game, whose answers and quiet setting are kept. The
    // constructor must not throw: the static session would then be destroyed at exit without a
    // live object in its place. Pointers into the old session's own members must not be kept
    // across this call.
    std::construct_at(&session, game, facts);
}

}  // namespace net::test
