// The wave device on the platform layer's sndPlaySound and the virtual
// clock: the cache and its references, one sound at a time by priority,
// looping, the end time (64 bits, past the clock's wrap) and a header
// without a rate, Update ending a sound, pausing and enabling.
#include "sound/wavedevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/lasterror.h"
#include "platform/mm/playsound.h"
#include "stream_fixture.h"
#include "support/headless.h"

namespace {

using namespace win;
using layer::AdvanceVirtualTime;
using soundtest::Frame;
using soundtest::Listen;
using soundtest::Ramp;
using soundtest::WriteSound;

// The fixture's device covers ids from 3000 up. The base id itself is no sound: passed to Stop or
// Unload it means everything the device holds, passed to GetName it gives the device's own name,
// and Play refuses it.
constexpr u32 kBase = 3000;
constexpr i32 kLoop = SoundFlag::kLoop;
constexpr i32 kNoTakeOver = SoundFlag::kNoTakeOverSamePriority;

// Gives each test a fresh clock, four short sounds on disk and one device. The cache and the
// current sound live in WaveDeviceState(), outside the device object, so the helpers read them
// there and TearDown must find them empty again.
class WaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        // Half a second each: 22050 bytes at 44100 a second.
        for (u32 id = 3001; id <= 3004; ++id) WriteSound(dir, id, kFormat, Pcm(id));
        ASSERT_EQ(CreateWaveDevice(kBase, 999), 1);
        device = dynamic_cast<GSSoundDeviceWave*>(GSSound::FindDevice(kBase));
        ASSERT_NE(device, nullptr);
    }
    // Runs after tests that leave a sound playing or entries loaded, so it also checks that
    // closing the devices stops the channel and frees each cache entry. State left behind would
    // leak into the next test.
    void TearDown() override {
        CloseSoundDevices();
        EXPECT_FALSE(layer::MemorySoundPlaying());
        EXPECT_EQ(WaveDeviceState().current.image, nullptr);
        for (const WaveCacheEntry& e : WaveDeviceState().cache) EXPECT_EQ(e.id, 0u);
    }
    static wave::Bytes Pcm(u32 id) { return wave::Pcm(Ramp(11025, static_cast<i32>(id)), 16); }
    // Index of the sound's cache slot, or -1 when it is not cached. A free slot has id 0, so
    // asking for id 0 would find an empty slot.
    static i32 Entry(u32 id) {
        for (i32 i = 0; i < kWaveCacheSize; ++i)
            if (WaveDeviceState().cache[i].id == id) return i;
        return -1;
    }
    // The sound's reference count, with -1 for "not cached" so that it can't be confused with a
    // count.
    static i32 References(u32 id) {
        const i32 e = Entry(id);
        return e < 0 ? -1 : WaveDeviceState().cache[e].references;
    }
    // Id of the current sound, 0 when there is none. The index is only looked at while an image is
    // set. The sound may already be past its end, since it stays current until something releases
    // it.
    static u32 Current() {
        const WaveCurrent& c = WaveDeviceState().current;
        return c.image != nullptr ? WaveDeviceState().cache[c.index].id : 0;
    }
    static constexpr wave::Format kFormat{1, 22050, 16};
    TempDir dir{true};
    // Borrowed from FindDevice and never deleted here; CloseSoundDevices ends its use.
    GSSoundDeviceWave* device = nullptr;
};

TEST_F(WaveDeviceTest, ASoundIsHeardUntilItsEndAndUpdateThenReleasesIt) {
    ASSERT_EQ(device->Play(3001, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(WaveDeviceState().current.endTime, WaveDeviceNow() + 500);
    EXPECT_EQ(References(3001), 1);
    const std::vector<Frame> heard = Listen(499);
    EXPECT_EQ(device->IsPlaying(3001), 1);
    EXPECT_EQ(device->IsPlaying(3002), 0);
    const std::vector<Frame> data = soundtest::AsFrames(Pcm(3001), kFormat);
    ASSERT_LT(heard.size(), data.size());
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), data.begin()));
    device->Update();
    EXPECT_EQ(Current(), 3001u);
    // This brings the clock to exactly 500 ms after the start. The end time is exclusive: at that
    // millisecond IsPlaying already answers 0.
    AdvanceVirtualTime(1);
    EXPECT_EQ(device->IsPlaying(3001), 0);
    EXPECT_EQ(Current(), 3001u) << "released only by Update or Play";
    device->Update();
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(Entry(3001), -1) << "the play's reference was the only one";
    EXPECT_FALSE(layer::MemorySoundPlaying());

    // A preloaded sound stays in the cache after it played.
    ASSERT_EQ(device->Load(3002), 1);
    ASSERT_EQ(device->Play(3002, 1, 0, 0, 0, 0), 1);
    // One reference from Load and one from Play. When the sound ends, only the play's is given
    // back, which leaves 1.
    EXPECT_EQ(References(3002), 2);
    AdvanceVirtualTime(600);
    device->Update();
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(References(3002), 1);
}

TEST_F(WaveDeviceTest, OneSoundAtATimeByPriority) {
    struct Case {
        const char* what;
        u32 priority;
        i32 flags;
        u32 wait;  // ms after the first sound started
        bool replaces;
    };
    // The first sound plays at priority 5. An equal priority takes over unless kNoTakeOver is set,
    // in which case it must be higher. Once the first has ended, even priority 0 gets through,
    // without an Update in between: Play releases the ended sound itself.
    const Case cases[] = {
        {"lower", 4, 0, 0, false},
        {"equal", 5, 0, 0, true},
        {"equal, no take-over", 5, kNoTakeOver, 0, false},
        {"higher, no take-over", 6, kNoTakeOver, 0, true},
        {"lower, after the first ended", 0, kNoTakeOver, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(device->Play(3001, 5, 0, 0, 0, 0), 1);
        AdvanceVirtualTime(c.wait);
        EXPECT_EQ(device->Play(3002, c.priority, c.flags, 0, 0, 0), c.replaces ? 1 : 0);
        EXPECT_EQ(Current(), c.replaces ? 3002u : 3001u);
        EXPECT_EQ(Entry(3001) >= 0, !c.replaces) << "a replaced sound gives its reference back";
        EXPECT_EQ(Entry(3002) >= 0, c.replaces);
        // What is heard is the current sound.
        const std::vector<Frame> heard = Listen(10);
        const std::vector<Frame> data = soundtest::AsFrames(Pcm(c.replaces ? 3002 : 3001), kFormat);
        ASSERT_FALSE(heard.empty());
        // A replacing sound starts at its first frame, so the last frame heard is at heard.size()
        // - 1. A sound that kept playing is 10 ms in: 10 * 22050 / 1000 - 1 = frame 219.
        EXPECT_EQ(heard.back(), data[c.replaces ? heard.size() - 1 : (c.wait + 10) * 22050 / 1000 - 1]);
        device->Stop(kBase);
        EXPECT_EQ(Current(), 0u);
        EXPECT_FALSE(layer::MemorySoundPlaying());
    }
    // A second device shares the one channel.
    ASSERT_EQ(CreateWaveDevice(5000, 999), 1);
    WriteSound(dir, 5001, kFormat, Pcm(5001));
    ASSERT_EQ(device->Play(3001, 5, 0, 0, 0, 0), 1);
    // The static Play finds the device by id, and priorities are compared across devices: 4 loses
    // against the other device's 5, an equal 5 wins.
    EXPECT_EQ(GSSound::Play(5001, 4, 0, 0, 0, 0), 0);
    EXPECT_EQ(GSSound::Play(5001, 5, 0, 0, 0, 0), 1);
    EXPECT_EQ(Current(), 5001u);
    EXPECT_EQ(device->IsPlaying(3001), 0);
}

TEST_F(WaveDeviceTest, ALoopingSoundPlaysUntilStopped) {
    ASSERT_EQ(device->Play(3001, 1, kLoop, 0, 0, 0), 1);
    Listen(2000);
    // Four times the sound's length has passed, yet Update must not end a looping sound.
    device->Update();
    EXPECT_EQ(device->IsPlaying(3001), 1);
    const std::vector<Frame> heard = Listen(10);
    const std::vector<Frame> data = soundtest::AsFrames(Pcm(3001), kFormat);
    ASSERT_EQ(heard.size(), 220u);
    // Two seconds are 44100 frames, exactly four rounds of 11025, so the remainder is 0 and
    // listening resumes at the loop's start.
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), data.begin() + 44100 % data.size()));
    device->Stop(3002);
    EXPECT_EQ(device->IsPlaying(3001), 1) << "another id";
    device->Stop(3001);
    EXPECT_EQ(device->IsPlaying(3001), 0);
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(Entry(3001), -1);
    EXPECT_FALSE(layer::MemorySoundPlaying());
    for (const Frame& f : Listen(10)) EXPECT_EQ(f, Frame(0, 0));
}

TEST_F(WaveDeviceTest, EndTimesKeepSixtyFourBitsAndARatelessSoundDoesNotPlay) {
    // 4.3 MB: data size x 1000 passes 32 bits.
    wave::Bytes big = wave::BuildWav(kFormat, wave::Bytes(4300000, 0));
    dir.MakeFile("sx_3010.wav", big);
    ASSERT_EQ(device->Play(3010, 1, 0, 0, 0, 0), 1);
    // The product is 4300000000. Cut to 32 bits it would be 5032704, and the sound would end after
    // 114 ms.
    EXPECT_EQ(WaveDeviceState().current.endTime, WaveDeviceNow() + 97505);  // 4300000 x 1000 / 44100
    EXPECT_EQ(device->IsPlaying(3010), 1);
    device->Stop(3010);

    // The clock wraps while a sound plays.
    host::Headless().SetTime(0xFFFFFFFFu - 200);
    ASSERT_EQ(device->Play(3001, 1, 0, 0, 0, 0), 1);
    // The start was 201 ms before the wrap, so the 32-bit clock now reads 199, below its starting
    // value, with 100 ms of the sound left.
    AdvanceVirtualTime(400);
    device->Update();
    EXPECT_EQ(device->IsPlaying(3001), 1);
    AdvanceVirtualTime(100);
    device->Update();
    EXPECT_EQ(device->IsPlaying(3001), 0);
    EXPECT_EQ(Current(), 0u);

    // No bytes per second: it would never end.
    wave::Bytes rateless = wave::BuildWav(kFormat, Pcm(3011));
    // Offset 28 of the header is the format's bytes per second, the divisor when the end time is
    // worked out.
    std::memset(rateless.data() + 28, 0, 4);
    dir.MakeFile("sx_3011.wav", rateless);
    EXPECT_EQ(device->Play(3011, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(Entry(3011), -1);
    EXPECT_FALSE(layer::MemorySoundPlaying());
}

TEST_F(WaveDeviceTest, TheCacheCountsReferencesOverFiveHundredEntries) {
    for (u32 id = 3100; id < 3600; ++id) WriteSound(dir, id, kFormat, wave::Bytes(4, 0));
    // Ids 3100 to 3598 fill 499 entries, leaving one. The files hold only four bytes of data
    // because just the number of entries matters.
    for (u32 id = 3100; id < 3599; ++id) ASSERT_EQ(device->Load(id), 1) << id;
    EXPECT_EQ(device->Load(3001), 1) << "the 500th entry";
    EXPECT_EQ(device->Load(3599), 0) << "the cache is full";
    // Play needs an entry for a sound that is not cached, so a full cache refuses it too, though
    // nothing is playing.
    EXPECT_EQ(device->Play(3002, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(device->Load(3100), 1) << "a cached sound takes a reference";
    EXPECT_EQ(References(3100), 2);
    // Unload answers 1 only when the entry is freed. A 0 means either that references remain or
    // that the sound was not cached.
    EXPECT_EQ(device->Unload(3100), 0) << "one reference is left";
    EXPECT_EQ(References(3100), 1);
    EXPECT_EQ(device->Unload(3100), 1);
    EXPECT_EQ(Entry(3100), -1);
    EXPECT_EQ(device->Unload(3100), 0) << "not cached";
    EXPECT_EQ(device->Load(3599), 1) << "the freed entry is used again";

    // The playing sound: its play reference is not dropped by Unload.
    ASSERT_EQ(device->Play(3001, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(References(3001), 2);
    // With only the play's reference left, Unload stops the sound, and that frees the entry.
    EXPECT_EQ(device->Unload(3001), 1) << "the load reference was the last but the play's";
    EXPECT_EQ(Current(), 0u);
    EXPECT_FALSE(layer::MemorySoundPlaying());
    EXPECT_EQ(Entry(3001), -1);

    // Unknown sounds and the base id.
    EXPECT_EQ(device->Load(3999), 0);
    // The second argument is added to the reference count: 0 just looks the sound up, -1 gives a
    // reference back.
    EXPECT_EQ(device->FindCachedWave(3101, 0), Entry(3101));
    EXPECT_EQ(device->FindCachedWave(3101, -1), -1) << "the last reference unloads";
    EXPECT_EQ(Entry(3101), -1);
    ASSERT_EQ(device->Play(3102, 1, kLoop, 0, 0, 0), 1);
    // Unloading the base id empties the whole cache whatever the counts, and stops the looping
    // sound first held by a play.
    EXPECT_EQ(device->Unload(kBase), 1);
    EXPECT_EQ(Current(), 0u);
    for (const WaveCacheEntry& e : WaveDeviceState().cache) EXPECT_EQ(e.id, 0u);
}

TEST_F(WaveDeviceTest, PauseEnableNamesAndCreation) {
    EXPECT_STREQ(device->GetName(kBase), "WAVE audio device");
    EXPECT_STREQ(device->GetName(3001), "sx_3001.wav");
    EXPECT_EQ(device->SetVolume(3001, 50), 0);
    EXPECT_EQ(device->SetPan(3001, 50), 0);
    ASSERT_EQ(device->Play(3001, 1, kLoop, 0, 0, 0), 1);
    // Pause returns the state after the call, and -1 only asks for it. While paused, Play is
    // refused.
    EXPECT_EQ(device->Pause(1), 1);
    EXPECT_EQ(Current(), 0u) << "pausing stops the sound";
    EXPECT_FALSE(layer::MemorySoundPlaying());
    EXPECT_EQ(device->Play(3001, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(device->Pause(-1), 1);
    EXPECT_EQ(device->Pause(0), 0);
    ASSERT_EQ(device->Play(3001, 1, kLoop, 0, 0, 0), 1);
    // Unlike Pause, Enable returns the state before the call: 1 when switching off, 0 when
    // switching on again. Here too -1 only asks.
    EXPECT_EQ(device->Enable(0), 1);
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(device->Play(3001, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(device->Enable(-1), 0);
    EXPECT_EQ(device->Enable(1), 0);
    EXPECT_EQ(device->Play(3001, 1, 0, 0, 0, 0), 1);
    // The device is enabled and priority 9 beats the playing sound's 1, so the refusal is due to
    // the base id alone.
    EXPECT_EQ(device->Play(kBase, 9, 0, 0, 0, 0), 0);

    // Cleared first so that the code read below can only come from the failed creation. Its range
    // starts at 3500, inside the fixture device's ids.
    SetLastErr(0);
    EXPECT_EQ(CreateWaveDevice(3500, 10), 0);
    EXPECT_EQ(GetLastErr(), kSoundErrRangeTaken);
}

}  // namespace
