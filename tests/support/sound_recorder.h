// A sound device over every id that notes what it is asked, for the tests of
// the code that plays sounds: the real manager and effect wrapper reach it as
// they reach the game's devices. While it lives, sound counts as set up with
// effects on; the destructor puts the set-up state back.
#pragma once

#include <functional>
#include <vector>

#include "sound/sound.h"
#include "sound/soundstate.h"

class SoundRecorder final : public GSSoundDevice {
public:
    struct Played {
        u32 id;
        u32 priority;
        i32 flags;
        i32 pan;
        i32 volume;
        i32 frequency;
    };

    // Serves 0 .. 0xFFFFFFFE: every id but the "every device" one, whose
    // stop reaches it as a stop of 0.
    SoundRecorder() : GSSoundDevice(0, kAllSoundDevices - 1), saved_(GameSound()) {
        GameSoundState& state = GameSoundForSetUp();
        state.initialised = true;
        state.options |= SoundOption::kEffects;
    }
    ~SoundRecorder() override { GameSoundForSetUp() = saved_; }

    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override {
        played.push_back({id, priority, flags, pan, volume, frequency});
        if (onPlay) onPlay(played.back());
        return 1;
    }
    void Stop(u32 id) override {
        stopped.push_back(static_cast<i32>(id));
        if (onStop) onStop(static_cast<i32>(id));
    }
    i32 IsPlaying(u32 id) override { return playing && playing(id) ? 1 : 0; }
    i32 Pause(i32 value) override {
        paused.push_back(value);
        return value;
    }
    void Update() override { ++updates; }

    // The ids played, in order (as the game's code names them).
    std::vector<i32> PlayedIds() const {
        std::vector<i32> ids;
        for (const Played& p : played) ids.push_back(static_cast<i32>(p.id));
        return ids;
    }

    std::vector<Played> played;
    std::vector<i32> stopped;
    std::vector<i32> paused;
    int updates = 0;
    // Which ids count as playing (none when empty).
    std::function<bool(u32)> playing;
    // Told of each play and stop as well, for fixtures that keep their own
    // record.
    std::function<void(const Played&)> onPlay;
    std::function<void(i32 id)> onStop;

private:
    GameSoundState saved_;
};
