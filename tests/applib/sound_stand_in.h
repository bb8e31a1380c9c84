// A test's stand-in for the sound library the library's controls play
// through: derived from, it takes the calls that reach the library's sound
// table (GSSoundHooks) while it is installed.
#pragma once

#include "applib/soundhooks.h"
#include "platform/basetypes.h"

namespace apptest {

class SoundStandIn {
public:
    SoundStandIn() = default;
    SoundStandIn(const SoundStandIn&) = delete;
    SoundStandIn& operator=(const SoundStandIn&) = delete;
    virtual ~SoundStandIn() {
        if (Current() == this) Current() = nullptr;
    }

    virtual void* Play(i32, i32, i32, i32, i32, i32) { return nullptr; }
    virtual void Stop(i32) {}
    virtual void Load(i32) {}
    virtual i32 Pause(i32, i32) { return 0; }

    // Puts this stand-in's answers in the library's table (every test ends
    // with the tables as it found them).
    void Install() {
        Current() = this;
        gGSSoundHooks.play = [](i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) -> void* {
            return Current() != nullptr ? Current()->Play(id, p1, p2, p3, p4, p5) : nullptr;
        };
        gGSSoundHooks.stop = [](i32 id) {
            if (Current() != nullptr) Current()->Stop(id);
        };
        gGSSoundHooks.load = [](i32 id) {
            if (Current() != nullptr) Current()->Load(id);
        };
        gGSSoundHooks.pause = [](i32 id, i32 pause) { return Current() != nullptr ? Current()->Pause(id, pause) : 0; };
    }

private:
    static SoundStandIn*& Current() {
        static SoundStandIn* current = nullptr;
        return current;
    }
};

}  // namespace apptest
