// The sound manager: which device serves an id, what the "every device" id
// does, and the errors it leaves behind.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lasterror.h"

namespace {

// A device that logs every call as "name:op:id".
class LogDevice : public GSSoundDevice {
public:
    // The log and the name are kept as pointers, so both must outlive the device. The base class
    // constructor enters the device in the manager's list.
    LogDevice(std::vector<std::string>* log, const char* name, u32 base, u32 count)
        : GSSoundDevice(base, count), log(log), name(name) {}
    void Close() override {
        // The note has to come before the delete, since the log, name and base are gone
        // afterwards. Deleting itself also means a device must be made with new.
        Note("close", base);
        delete this;
    }
    i32 Play(u32 id, u32, i32, i32, i32, i32) override {
        Note("play", id);
        // 7 here, 5 for Unload and 9 for Enable and Pause let a test tell a device's own answer
        // from the manager's fixed ones.
        return 7;
    }
    void Stop(u32 id) override { Note("stop", id); }
    void Update() override { Note("update", base); }
    i32 Unload(u32 id) override {
        Note("unload", id);
        return 5;
    }
    i32 Enable(i32 value) override {
        // The id field of the entry carries the value instead, so Enable(1) on "b" logs
        // "b:enable:1".
        Note("enable", static_cast<u32>(value));
        return 9;
    }
    i32 Pause(i32 value) override {
        Note("pause", static_cast<u32>(value));
        return 9;
    }

private:
    void Note(const char* op, u32 id) { log->push_back(std::string(name) + ":" + op + ":" + std::to_string(id)); }
    std::vector<std::string>* log;
    const char* name;
};

class SoundManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Closing writes to the log, so it happens here, while the fixture's members still exist.
        CloseSoundDevices();
        EXPECT_EQ(SoundDeviceList(), nullptr);
    }
    // Makes a device the way every creation function does: only on a free range.
    LogDevice* Make(const char* name, u32 base, u32 count) {
        // The failed check also leaves the error that the tests read.
        if (!SoundRangeFree(base, count)) return nullptr;
        return new LogDevice(&log, name, base, count);
    }
    std::vector<std::string> log;
};

TEST_F(SoundManagerTest, ARangeHoldsBothEnds) {
    // The count is added to the base and the sum is still inside: 3000 + 999 makes 3999 the last
    // id, and 4000 is free for the next device.
    LogDevice* low = Make("low", 3000, 999);
    LogDevice* high = Make("high", 4000, 999);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(GSSound::FindDevice(3000), low);
    EXPECT_EQ(GSSound::FindDevice(3999), low);
    EXPECT_EQ(GSSound::FindDevice(4000), high);
    EXPECT_EQ(GSSound::FindDevice(4999), high);

    SetLastErr(0);
    EXPECT_EQ(GSSound::FindDevice(5000), nullptr);
    EXPECT_EQ(GetLastErr(), kSoundErrNoDevice);
    SetLastErr(0);
    EXPECT_EQ(GSSound::Play(2999, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(GetLastErr(), kSoundErrNoDevice);
    EXPECT_EQ(GSSound::GetName(2999), nullptr);
    EXPECT_EQ(GSSound::Play(3500, 0, 0, 0, 0, 0), 7);
    // The single entry also shows that the failed Play of 2999 reached no device.
    EXPECT_EQ(log, std::vector<std::string>{"low:play:3500"});
}

TEST_F(SoundManagerTest, ATakenRangeMakesNoDevice) {
    ASSERT_NE(Make("direct", 3000, 999), nullptr);
    SetLastErr(0);
    EXPECT_EQ(Make("wave", 3000, 999), nullptr);
    EXPECT_EQ(GetLastErr(), kSoundErrRangeTaken);
    // Either end inside another range is enough.
    EXPECT_EQ(Make("overlap", 2500, 500), nullptr);
    EXPECT_EQ(Make("overlap", 3999, 10), nullptr);
    EXPECT_NE(Make("next", 4000, 10), nullptr);
    EXPECT_EQ(GSSound::FindDevice(3000)->base, 3000u);
}

TEST_F(SoundManagerTest, EveryDeviceIdUsesEachDevicesOwnBase) {
    Make("a", 1000, 10);
    Make("b", 2000, 10);  // newest first
    GSSound::Stop(kAllSoundDevices);
    // The manager answers for the group with its own values, 1 here and 0 for Enable and Pause,
    // and drops the devices' 5 and 9.
    EXPECT_EQ(GSSound::Unload(kAllSoundDevices), 1);
    EXPECT_EQ(GSSound::Enable(kAllSoundDevices, 1), 0);
    EXPECT_EQ(GSSound::Pause(kAllSoundDevices, 1), 0);
    GSSound::UpdateAll();
    const std::vector<std::string> expected = {
        "b:stop:2000",  "a:stop:1000",  "b:unload:2000", "a:unload:1000", "b:enable:1",
        "a:enable:1",   "b:pause:1",    "a:pause:1",     "b:update:2000", "a:update:1000"};
    EXPECT_EQ(log, expected);

    // One id goes to its own device only, and gives that device's answer.
    log.clear();
    // 1005 is passed on unchanged, not replaced by the base as in the calls to all devices.
    GSSound::Stop(1005);
    EXPECT_EQ(GSSound::Unload(2003), 5);
    EXPECT_EQ(GSSound::Enable(1000, 0), 9);
    EXPECT_EQ(log, (std::vector<std::string>{"a:stop:1005", "b:unload:2003", "a:enable:0"}));
}

TEST_F(SoundManagerTest, WithoutDevicesTheEveryDeviceCallsStillAnswer) {
    EXPECT_EQ(GSSound::Unload(kAllSoundDevices), 1);
    EXPECT_EQ(GSSound::Enable(kAllSoundDevices, 1), 0);
    EXPECT_EQ(GSSound::Pause(kAllSoundDevices, 0), 0);
    // An ordinary id without a device gives 0, unlike the 1 for the whole group.
    EXPECT_EQ(GSSound::Unload(5), 0);
    EXPECT_EQ(GSSound::IsPlaying(5), 0);
}

TEST_F(SoundManagerTest, ClosingEveryDeviceSurvivesDevicesDeletingThemselves) {
    Make("a", 1000, 10);
    Make("b", 2000, 10);
    Make("c", 3000, 10);
    // Each Close frees the device it is called on, so the walk cannot read the next link from it
    // afterwards.
    CloseSoundDevices();
    EXPECT_EQ(log, (std::vector<std::string>{"c:close:3000", "b:close:2000", "a:close:1000"}));
    EXPECT_EQ(SoundDeviceList(), nullptr);
}

}  // namespace
