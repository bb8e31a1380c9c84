// The library's sound calls reach the devices once the game's sound hooks are
// installed.
#include "media/sound_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/soundhooks.h"
#include "sound/sound.h"
#include "wiring/answers.h"

namespace {

// A device that logs play, stop, load and pause as "op:id".
class LogDevice final : public GSSoundDevice {
public:
    // The base class gets a first id and a span of 999, so the device made with 1000 does not
    // answer for 2000. The devices below are handed to nobody; constructing them is enough for the
    // library to find them.
    LogDevice(std::vector<std::string>* log, u32 base) : GSSoundDevice(base, 999), log_(log) {}
    i32 Play(u32 id, u32, i32, i32, i32, i32) override {
        Note("play", id);
        return 7;
    }
    void Stop(u32 id) override { Note("stop", id); }
    i32 Load(u32 id) override {
        Note("load", id);
        return 1;
    }
    i32 Pause(i32 value) override {
        // Pause receives no id, so the entry carries the value instead: "pause:1" or "pause:0".
        Note("pause", static_cast<u32>(value));
        return 1;
    }

private:
    void Note(const char* op, u32 id) { log_->push_back(std::string(op) + ":" + std::to_string(id)); }
    std::vector<std::string>* log_;
};

TEST(SoundHooksInstall, TheLibrarysCallsReachTheDeviceOfTheirId) {
    std::vector<std::string> log;
    LogDevice music(&log, 1000);
    LogDevice effects(&log, 3000);
    wiring::WireApplibFromMedia();
    wiring::WireAppFromMedia();
    wiring::WireAppFromFishing();
    EXPECT_NE(SoundPlay(3001, 0, 0, 0, -1, 0), nullptr);
    EXPECT_EQ(SoundPlay(2000, 0, 0, 0, -1, 0), nullptr);  // nobody serves it
    SoundLoad(1005);
    // An id of -1 goes to both devices, each told to stop its own base id, the later-made device
    // first.
    SoundStop(-1);
    EXPECT_EQ(SoundPause(-1, 1), 0);
    EXPECT_EQ(SoundPause(3000, 0), 1);
    // The refused 2000 leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"play:3001", "load:1005", "stop:3000", "stop:1000", "pause:1",
                                             "pause:1", "pause:0"}));
}

}  // namespace
