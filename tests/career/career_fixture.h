// A fresh game directory (the program's and its INI file's) with its ".\SaveGames" folder, a current lake record
// and a counter of the game's unsaved-changes marks, for the player file,
// hall of fame and saved-game listing tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/settings.h"
#include "career/player.h"
#include "platform/win/win_layer.h"
#include "support/session_facts.h"
#include "support/tempdir.h"
#include "world/lakedata.h"

namespace careertest {

class CareerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("SaveGames");
        // The program lives in the test's directory, and so does its INI file.
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        // Other layers mark the game changed through the shell.
        gAppCareerHooks.MarkGameChanged = [] {};
        career::gPlayer = career::Player{};
        SetLake(100);
    }
    void TearDown() override {
        SetCurrentLakeData(nullptr);
        gAppCareerHooks = AppCareerHooks{};
        career::gPlayer = career::Player{};
        ResetIniPath();
        win::layer::SetModuleFileName("");
    }
    // Makes a lake with this id the current one.
    void SetLake(u32 id) {
        lake.lakeId = id;
        SetCurrentLakeData(&lake);
    }
    std::vector<u8> SaveFile(const std::string& name) const { return ReadHostFile(dir.Host("SaveGames/" + name)); }
    void PutSaveFile(const std::string& name, const std::vector<u8>& bytes) const {
        WriteHostFile(dir.Host("SaveGames/" + name), bytes);
    }

    // The session's record as the program starts (the game played, the
    // network game), for the test's life.
    FreshState<SessionFacts> freshSession{gSession};
    TempDir dir{true};
    LakeData lake;
};

// Little-endian pieces of hand-written fixtures.
inline void Put16(std::vector<u8>& b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
inline void Put32(std::vector<u8>& b, u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
inline void PutText(std::vector<u8>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
inline u32 Get32(const std::vector<u8>& b, std::size_t at) {
    return static_cast<u32>(b[at]) | (static_cast<u32>(b[at + 1]) << 8) | (static_cast<u32>(b[at + 2]) << 16) |
           (static_cast<u32>(b[at + 3]) << 24);
}

// A saved game's file as far as the save list reads it: the "GAM:" chunk with
// version, kind, player name, description and a little of what follows.
inline std::vector<u8> SavedGame(const std::string& player, const std::string& description, u32 version = 3,
                                 u32 kind = 1) {
    std::vector<u8> body;
    Put16(body, version);
    Put16(body, kind);
    PutText(body, player);
    PutText(body, description);
    Put32(body, 4);
    std::vector<u8> file = {'G', 'A', 'M', ':'};
    Put32(file, static_cast<u32>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace careertest
