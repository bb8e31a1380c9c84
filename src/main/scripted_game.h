// What the scripted runs' lines ask of the game itself (platform/script/
// timeline.h): the screen shown, where a point of the game's screen lies in
// a window, and the report lines of the game's own state.
#pragma once

#include <cstdint>

#include "platform/script/timeline.h"

class ScriptedGame final : public win::script::ScriptedProgram {
public:
    unsigned ShownScreen() override;
    win::POINT OnScreen(int x, int y) override;
    void WriteNet(std::uint32_t now) override;
    void WriteFish(std::uint32_t now) override;
    void WriteRows(std::uint32_t now, unsigned id) override;
    void WriteMessage(std::uint32_t now) override;
};
