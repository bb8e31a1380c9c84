// The DirectSound device on the platform layer's DirectSound: voices and
// priorities, the volume and pan mappings, stopping and unloading, pausing
// (which gives the sound card back), the timer and its watchdog on the
// virtual clock, and what reaches the headless host's audio capture.
#include "sound/dsounddevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "applib/app.h"
#include "base/lasterror.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/mm/mmtimer_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "wave/wave_writer.h"

namespace {

using namespace win;
using layer::AdvanceVirtualTime;

// Drives the device through its public calls and checks the return values, the shared voice and
// slot tables behind DirectSound(), and the counters of the platform layer beneath. Play takes a
// sound id and returns a voice handle; later calls accept the base id for the whole device, a
// sound id, or such a handle. A slot holds a loaded sound with its reference count, and a voice
// points at the slot it plays. Tests move the clock with AdvanceVirtualTime, so endings and timer
// ticks fall at known points. The fixture's TearDown closes the devices and expects the counters
// back at zero, which exposes leaks.
constexpr u32 kBase = 3000;
constexpr u32 kShort = 3050;  // 100 samples: ends within 5 ms
constexpr i32 kLoop = SoundFlag::kLoop;

// The flag bit tells a voice number from a sound id. Play returns the same value as an i32, hence
// the casts in the comparisons.
u32 Handle(i32 voice) { return static_cast<u32>(voice) | kSoundVoiceHandle; }

// Every sound is a constant: sound n holds the value 100 x (n - 3000) for a
// second, so the mix shows who is heard.
void WriteSound(const TempDir& dir, u32 id, i32 value, u32 samples) {
    // The device looks for this name pattern: id 3001 is read from sx_3001.wav. At 22050 Hz and 16
    // bits, 22050 samples last one second and take 44100 bytes, a size that totalSize is checked
    // against later.
    char name[32];
    std::snprintf(name, sizeof name, "sx_%04u.wav", id);
    dir.MakeFile(name, wave::BuildWav({1, 22050, 16}, wave::Pcm(std::vector<i32>(samples, value), 16)));
}

// The program's main window, which the device's cooperative level names.
void MakeMainWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SoundTestWindow";
    RegisterClassA(&wc);
    gApp.mainWindow =
        CreateWindowExA(0, "SoundTestWindow", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

class DirectSoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        layer::RegisterDirectSoundModule();
        MakeMainWindow();
        ASSERT_NE(gApp.mainWindow, nullptr);
        // Seventeen sounds: one for each of the 16 voices and one more to compete for a place.
        for (u32 id = 3001; id <= 3017; ++id) WriteSound(dir, id, static_cast<i32>(100 * (id - kBase)), 22050);
        WriteSound(dir, kShort, 1000, 100);
        ASSERT_EQ(CreateDirectSoundDevice(kBase, 999, nullptr, false), 1);
        device = dynamic_cast<GSSoundDeviceDirect*>(GSSound::FindDevice(kBase));
        ASSERT_NE(device, nullptr);
    }
    // The devices are closed before the counters are read, as open ones would still hold objects
    // and timers. The failure switches are turned off here so that a test that set one cannot
    // affect the next.
    void TearDown() override {
        CloseSoundDevices();
        layer::FailDirectSoundCreate(false);
        layer::RefusePriorityLevel(false);
        layer::HoldTimerEvents(false);
        EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
        EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
        EXPECT_EQ(layer::ActiveTimerEvents(), 0);
        EXPECT_EQ(layer::OpenTimerPeriods(), 0);
        EXPECT_EQ(DirectSound().totalSize, 0u);
        gApp.mainWindow = nullptr;
    }
    static IDirectSoundBuffer* VoiceBuffer(i32 voice) { return DirectSound().voices[voice].buffer; }
    // The voice must hold a buffer, so call this after a successful Play. The start value 1 lies
    // outside DirectSound's range of -10000 to 0 and would show a GetVolume that wrote nothing.
    static LONG VoiceVolume(i32 voice) {
        LONG v = 1;
        VoiceBuffer(voice)->GetVolume(&v);
        return v;
    }
    // Gives -1 for a sound that is not loaded, so check the result before using it as an index.
    static i32 Slot(u32 id) {
        for (i32 i = 0; i < kSoundSlotCount; ++i)
            if (DirectSound().slots[i].id == id) return i;
        return -1;
    }
    TempDir dir{true};
    GSSoundDeviceDirect* device = nullptr;
};

TEST(DirectSoundMappings, AttenuationPanAndFrequencyTables) {
    struct Volume {
        i32 effective;
        i32 dB;
    };
    // The result is a loss in whole decibels: 100 loses nothing and 0 loses 65. Neighbouring
    // volumes may share a step, as 40 and 41 do, and from 95 upwards the sound is at full level.
    for (const Volume v : {Volume{0, 65}, Volume{20, 45}, Volume{29, 36}, Volume{30, 36}, Volume{40, 27},
                           Volume{41, 27}, Volume{50, 20}, Volume{60, 14}, Volume{80, 4}, Volume{94, 1}, Volume{95, 0},
                           Volume{100, 0}, Volume{250, 0}})
        EXPECT_EQ(SoundAttenuation(v.effective), v.dB) << v.effective;
    struct Effective {
        i32 requested;
        u32 device;
        i32 effective;
    };
    // A request of -1 takes the device's volume as it is. Others are scaled by it as a percentage
    // and cut to a whole number: 99 x 33 / 100 = 32.67 gives 32.
    for (const Effective e : {Effective{-1, 70, 70}, Effective{50, 50, 25}, Effective{99, 33, 32},
                              Effective{100, 100, 100}, Effective{0, 100, 0}})
        EXPECT_EQ(EffectiveSoundVolume(e.requested, e.device), e.effective) << e.requested << " " << e.device;
    struct Pair {
        i32 in;
        i32 out;
    };
    // Up to 126 the rows fit 15.75 units a step, cut toward zero: 63 x 15.75 = 992.25 gives 992.
    // From 127 on either side the pan jumps to DirectSound's limit of 10000.
    for (const Pair p : {Pair{0, 0}, Pair{1, 15}, Pair{-1, -15}, Pair{63, 992}, Pair{126, 1984}, Pair{-126, -1984},
                         Pair{127, 10000}, Pair{-127, -10000}, Pair{400, 10000}, Pair{-400, -10000}})
        EXPECT_EQ(MapSoundPan(p.in), p.out) << p.in;
    // Zero passes through, as DirectSound reads it as the buffer's original rate. Other values are
    // held between 100 and 100000, so -5 becomes 100.
    for (const Pair p : {Pair{0, 0}, Pair{50, 100}, Pair{-5, 100}, Pair{100, 100}, Pair{22050, 22050},
                         Pair{100000, 100000}, Pair{250000, 100000}})
        EXPECT_EQ(MapSoundFrequency(p.in), p.out) << p.in;
}

TEST_F(DirectSoundDeviceTest, SeventeenthRequestTakesTheRightVoice) {
    struct Case {
        const char* what;
        std::vector<std::pair<i32, u32>> lowered;  // voice, priority (others 5)
        u32 priority;
        i32 flags;
        i32 taken;  // voice, -1 for none
    };
    // The candidate is the voice with the lowest priority, and the later one among equals. It is
    // taken when the request is at least as high, or strictly higher with the no-take-over flag.
    // With voices 3 and 9 at priority 2, a request of 2 is refused under the flag, while 3 takes
    // voice 9.
    const Case cases[] = {
        {"equal: the last voice", {}, 5, 0, 15},
        {"equal with no take-over", {}, 5, SoundFlag::kNoTakeOverSamePriority, -1},
        {"the later of the lowest", {{3, 2}, {9, 2}}, 5, 0, 9},
        {"the lowest equals the request, no take-over", {{3, 2}, {9, 2}}, 2, SoundFlag::kNoTakeOverSamePriority, -1},
        {"the lowest below the request, no take-over", {{3, 2}, {9, 2}}, 3, SoundFlag::kNoTakeOverSamePriority, 9},
        {"below every voice", {}, 4, 0, -1},
        {"one low voice first in the table", {{0, 1}}, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (i32 v = 0; v < 16; ++v) {
            u32 priority = 5;
            for (const auto& [voice, p] : c.lowered)
                if (voice == v) priority = p;
            // Free voices are handed out from 0 upwards, so sound 3001 + v must land in voice v;
            // the checks on the taken voice rely on this.
            ASSERT_EQ(device->Play(3001 + static_cast<u32>(v), priority, kLoop, 0, 100, 0),
                      static_cast<i32>(Handle(v)));
        }
        const i32 got = device->Play(3017, c.priority, kLoop | c.flags, 0, 100, 0);
        if (c.taken < 0) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(device->IsPlaying(3017), 0);
            for (u32 id = 3001; id <= 3016; ++id) EXPECT_EQ(device->IsPlaying(id), 1) << id;
        } else {
            EXPECT_EQ(got, static_cast<i32>(Handle(c.taken)));
            // Asked with a handle, IsPlaying answers with the id of the sound in that voice; asked
            // with a sound id or the base id, it answers 1 or 0.
            EXPECT_EQ(device->IsPlaying(Handle(c.taken)), 3017);
            EXPECT_EQ(device->IsPlaying(3001 + static_cast<u32>(c.taken)), 0) << "the old sound is stopped";
            EXPECT_EQ(Slot(3001 + static_cast<u32>(c.taken)), -1) << "and its last reference dropped";
        }
        // Stopping the base id empties the whole voice table, so the next case starts from
        // nothing.
        device->Stop(kBase);
        EXPECT_EQ(device->IsPlaying(kBase), 0);
        EXPECT_EQ(layer::PlayingDirectSoundBuffers(), 0);
    }
}

TEST_F(DirectSoundDeviceTest, VolumeDecidesWhetherAndHowLoudASoundPlays) {
    struct Case {
        u32 deviceVolume;
        i32 requested;
        LONG volume;  // 1: not played
    };
    // Each expected value is the effective volume's loss in hundredths of a decibel: device 50 and
    // request 50 make 25, which loses 40 dB, so -4000. The smallest volume that plays here is 5;
    // at 4 the request is refused.
    const Case cases[] = {
        {100, 100, 0},  {100, 50, -2000}, {100, 5, -6000}, {100, 4, 1},   {100, 0, 1},
        {100, -1, 0},   {100, 200, 0},    {50, 50, -4000}, {40, -1, -2700}, {0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceVolume << " " << c.requested);
        device->SetVolume(kBase, static_cast<i32>(c.deviceVolume));
        const i32 handle = device->Play(3001, 1, kLoop, 0, c.requested, 0);
        if (c.volume == 1) {
            EXPECT_EQ(handle, 0);
            EXPECT_EQ(Slot(3001), -1) << "nothing was loaded";
        } else {
            ASSERT_EQ(handle, static_cast<i32>(Handle(0)));
            EXPECT_EQ(VoiceVolume(0), c.volume);
        }
        device->Stop(kBase);
    }
    // The device volume applies to every static voice and reports the old one.
    device->SetVolume(kBase, 100);
    device->Play(3001, 1, kLoop, 0, 100, 0);
    device->Play(3002, 1, kLoop, 0, 50, 0);
    // Volume 30 loses 36 dB. It replaces the voices' own levels, so the sound requested at 50 ends
    // up as loud as the other. The return value is the device's former volume.
    EXPECT_EQ(device->SetVolume(kBase, 30), 100);
    EXPECT_EQ(VoiceVolume(0), -3600);
    EXPECT_EQ(VoiceVolume(1), -3600);
    // A sound's volume is scaled by the device's; a handle picks one voice.
    EXPECT_EQ(device->SetVolume(Handle(1), 100), 0);
    EXPECT_EQ(VoiceVolume(0), -3600);
    EXPECT_EQ(VoiceVolume(1), -3600);
    // 50 percent of the device's 30 is 15, a loss of 50 dB. Calls for a sound or a handle return
    // 0, not an old volume.
    EXPECT_EQ(device->SetVolume(3001, 50), 0);  // 15
    EXPECT_EQ(VoiceVolume(0), -5000);
    // A negative device volume is held at 0, while the call still reports the former 30.
    EXPECT_EQ(device->SetVolume(kBase, -20), 30);
    EXPECT_EQ(device->volume, 0u);
}

TEST_F(DirectSoundDeviceTest, PanAndFrequencyReachTheVoices) {
    const i32 a = device->Play(3001, 1, kLoop, 126, 100, 0);
    const i32 b = device->Play(3002, 1, kLoop, -127, 100, 0);
    LONG pan = 0;
    VoiceBuffer(0)->GetPan(&pan);
    EXPECT_EQ(pan, 1984);
    VoiceBuffer(1)->GetPan(&pan);
    EXPECT_EQ(pan, -10000);
    // SetPan returns the mapped value, here 10000 for 127, and not the former pan.
    EXPECT_EQ(device->SetPan(static_cast<u32>(b), 127), 10000);
    VoiceBuffer(1)->GetPan(&pan);
    EXPECT_EQ(pan, 10000);
    VoiceBuffer(0)->GetPan(&pan);
    EXPECT_EQ(pan, 1984) << "the handle leaves the other voice";
    EXPECT_EQ(device->SetPan(kBase, -1), -15);
    VoiceBuffer(0)->GetPan(&pan);
    EXPECT_EQ(pan, -15);

    // The mapped frequency is reported; static sounds are made without
    // frequency control, so they keep their own rate.
    EXPECT_EQ(device->SetFrequency(static_cast<u32>(a), 50), 100);
    EXPECT_EQ(device->SetFrequency(kBase, 0), 0);
    DWORD rate = 0;
    VoiceBuffer(0)->GetFrequency(&rate);
    EXPECT_EQ(rate, 22050u);
}

TEST_F(DirectSoundDeviceTest, StopEndsOneVoiceUntilTheLastReference) {
    const i32 first = device->Play(3001, 1, kLoop, 0, 100, 0);
    const i32 second = device->Play(3001, 1, kLoop, 0, 100, 0);
    ASSERT_EQ(first, static_cast<i32>(Handle(0)));
    ASSERT_EQ(second, static_cast<i32>(Handle(1)));
    // Both plays share one loaded slot but have a voice each, and each play holds a reference.
    // Stopping by sound id ends the first matching voice and gives back one reference; the slot is
    // freed when the second goes.
    EXPECT_EQ(DirectSound().slots[Slot(3001)].references, 2);
    device->Stop(3001);
    EXPECT_EQ(device->IsPlaying(static_cast<u32>(first)), 0);
    EXPECT_EQ(device->IsPlaying(static_cast<u32>(second)), 3001);
    EXPECT_EQ(layer::PlayingDirectSoundBuffers(), 1);
    device->Stop(3001);
    EXPECT_EQ(device->IsPlaying(3001), 0);
    EXPECT_EQ(Slot(3001), -1);
    EXPECT_EQ(DirectSound().totalSize, 0u);

    // A handle stops exactly its voice.
    device->Play(3002, 1, kLoop, 0, 100, 0);
    // The earlier stops left voices 0 and 1 free, so the two plays of 3002 take them in that order
    // and this handle names voice 1.
    const i32 later = device->Play(3002, 1, kLoop, 0, 100, 0);
    device->Stop(static_cast<u32>(later));
    EXPECT_EQ(device->IsPlaying(Handle(0)), 3002);
    EXPECT_EQ(device->IsPlaying(Handle(1)), 0);
    EXPECT_EQ(device->IsPlaying(kBase), 1);
    // Flag 4 refuses a sound that already plays.
    EXPECT_EQ(device->Play(3002, 1, SoundFlag::kNotWhilePlaying, 0, 100, 0), 0);
}

TEST_F(DirectSoundDeviceTest, FinishedSoundsAreReapedAndUnloadedUnlessPreloaded) {
    ASSERT_NE(device->Play(kShort, 1, 0, 0, 100, 0), 0);
    EXPECT_EQ(device->IsPlaying(kShort), 1);
    // 100 samples at 22050 Hz last about 4.5 ms, so 20 ms is well past the end.
    AdvanceVirtualTime(20);
    EXPECT_EQ(device->IsPlaying(kShort), 0);
    EXPECT_EQ(Slot(kShort), -1) << "the last play's reference was the only one";

    // Load holds a reference of its own. The play adds a second and returns it at the end, so one
    // remains and the 200 bytes (100 samples of 2 bytes) stay in memory.
    ASSERT_EQ(device->Load(kShort), 1);
    ASSERT_NE(device->Play(kShort, 1, 0, 0, 100, 0), 0);
    AdvanceVirtualTime(20);
    device->Update();
    ASSERT_GE(Slot(kShort), 0);
    EXPECT_EQ(DirectSound().slots[Slot(kShort)].references, 1);
    EXPECT_EQ(DirectSound().totalSize, 200u);
    // Only loaded: playing it requires no file (flag 8), and it can be unloaded.
    dir.MakeFile("sx_3050.wav", "gone");
    // The file no longer holds a wave, so success here proves that the loaded copy is played.
    // Sound 3003 was never loaded and is refused.
    EXPECT_NE(device->Play(kShort, 1, SoundFlag::kLoadedOnly, 0, 100, 0), 0);
    EXPECT_EQ(device->Play(3003, 1, SoundFlag::kLoadedOnly, 0, 100, 0), 0);
    AdvanceVirtualTime(20);
    device->Update();
    EXPECT_EQ(device->Unload(kShort), 1);
    EXPECT_EQ(Slot(kShort), -1);

    // A playing sound is not unloaded; the base id unloads everything.
    device->Play(3001, 1, kLoop, 0, 100, 0);
    EXPECT_EQ(device->Unload(3001), 0);
    EXPECT_EQ(device->IsPlaying(3001), 1);
    device->Load(3002);
    // Unlike a single id, the base id also ends the sound that is playing before its slot is
    // released.
    EXPECT_EQ(device->Unload(kBase), 1);
    EXPECT_EQ(device->IsPlaying(kBase), 0);
    EXPECT_EQ(Slot(3001), -1);
    EXPECT_EQ(Slot(3002), -1);
    EXPECT_EQ(DirectSound().totalSize, 0u);
}

TEST_F(DirectSoundDeviceTest, AFailedPlayGivesItsReferenceBack) {
    ASSERT_EQ(device->Load(3001), 1);
    layer::LoseDirectSoundBuffers();
    // The duplicate reports its memory lost and its file is gone, so it
    // cannot be refilled.
    ASSERT_EQ(std::remove(dir.Host("sx_3001.wav").c_str()), 0);
    EXPECT_EQ(device->Play(3001, 1, kLoop, 0, 100, 0), 0);
    // A slot of -1 and no buffer mean the voice is free again. The one reference left is Load's;
    // the failed play must not keep its own.
    EXPECT_EQ(DirectSound().voices[0].slot, -1);
    EXPECT_EQ(DirectSound().voices[0].buffer, nullptr);
    EXPECT_EQ(DirectSound().slots[Slot(3001)].references, 1);
    // A sound that cannot be read plays nothing and changes nothing.
    dir.MakeFile("sx_3004.wav", "not a wave");
    EXPECT_EQ(device->Play(3004, 1, 0, 0, 100, 0), 0);
    EXPECT_EQ(Slot(3004), -1);
}

TEST_F(DirectSoundDeviceTest, EnableAndGetName) {
    EXPECT_STREQ(device->GetName(kBase), "DirectSound audio device");
    EXPECT_STREQ(device->GetName(3001), "sx_3001.wav");
    // No such file was written: the name is made from the id alone.
    EXPECT_STREQ(device->GetName(3999), "sx_3999.wav");
    ASSERT_EQ(CreateDirectSoundDevice(4000, 999, nullptr, true), 1);
    EXPECT_STREQ(GSSound::GetName(4000), "DirectSound Streaming audio device");

    device->Play(3001, 1, kLoop, 0, 100, 0);
    // Enable returns the state before the call, and -1 asks without changing it. Switching off
    // also stops what plays, and Play returns 0 until the device is on again.
    EXPECT_EQ(device->Enable(0), 1);
    EXPECT_EQ(device->IsPlaying(3001), 0);
    EXPECT_EQ(device->Play(3001, 1, kLoop, 0, 100, 0), 0);
    EXPECT_EQ(device->Play(kBase, 1, kLoop, 0, 100, 0), 0);
    EXPECT_EQ(device->Enable(-1), 0);
    EXPECT_EQ(device->Enable(1), 0);
    EXPECT_NE(device->Play(3001, 1, kLoop, 0, 100, 0), 0);
}

TEST_F(DirectSoundDeviceTest, PausingEveryDeviceReleasesTheCardAndResumingRestoresIt) {
    ASSERT_EQ(CreateDirectSoundDevice(5000, 999, nullptr, false), 1);
    auto* second = dynamic_cast<GSSoundDeviceDirect*>(GSSound::FindDevice(5000));
    SetPrimaryFormat(2, 22050, 16);
    EXPECT_EQ(layer::DirectSoundPrimaryFormat().rate, 22050);
    ASSERT_EQ(device->Load(3002), 1);
    device->Play(3001, 1, kLoop, 0, 100, 0);

    // Pause returns the state after the call, unlike Enable; -1 asks here too.
    EXPECT_EQ(device->Pause(1), 1);
    EXPECT_EQ(device->IsPlaying(3001), 0);
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 1) << "one device still runs";
    EXPECT_EQ(device->Play(3002, 1, 0, 0, 100, 0), 0) << "a paused device plays nothing";

    // The card and the timer are shared between devices, so they are released when the last
    // running device pauses, and resuming a single one below brings both back.
    EXPECT_EQ(second->Pause(1), 1);
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
    EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
    EXPECT_EQ(layer::ActiveTimerEvents(), 0);
    EXPECT_EQ(layer::OpenTimerPeriods(), 0);
    const i32 slot = Slot(3002);
    ASSERT_GE(slot, 0) << "the preloaded sound keeps its slot";
    EXPECT_EQ(DirectSound().slots[slot].buffer, nullptr);
    EXPECT_EQ(device->Pause(-1), 1);

    EXPECT_EQ(device->Pause(0), 0);
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 1);
    EXPECT_EQ(layer::ActiveTimerEvents(), 1);
    EXPECT_EQ(layer::OpenTimerPeriods(), 1);
    // Flag 8 plays only what is loaded: the released buffer is not, and the
    // reference the attempt took is given back.
    EXPECT_EQ(device->Play(3002, 1, SoundFlag::kLoadedOnly, 0, 100, 0), 0);
    EXPECT_EQ(DirectSound().slots[slot].references, 1);
    EXPECT_NE(device->Play(3002, 1, kLoop, 0, 100, 0), 0) << "reloaded on demand";
    EXPECT_EQ(Slot(3002), slot);
    EXPECT_NE(DirectSound().slots[slot].buffer, nullptr);
    // One reference is Load's and one belongs to the new play. Only this sound is in memory, so
    // totalSize is its 44100 bytes; the stopped 3001 has been dropped.
    EXPECT_EQ(DirectSound().slots[slot].references, 2);
    EXPECT_EQ(DirectSound().totalSize, 44100u);
    second->Pause(0);
}

TEST_F(DirectSoundDeviceTest, WatchdogRestartsATimerThatNeverTicked) {
    // With events held the timer exists but never ticks, the state the watchdog must notice.
    // Update restarts it once more than 1000 ms have passed, so the test stops at exactly 1000 and
    // then adds 1.
    layer::HoldTimerEvents(true);
    const int started = layer::TimerEventsStarted();
    const UINT first = DirectSound().timerId;
    ASSERT_NE(first, 0u);
    AdvanceVirtualTime(1000);
    device->Update();
    EXPECT_EQ(layer::TimerEventsStarted(), started) << "1000 ms is not yet too long";
    AdvanceVirtualTime(1);
    device->Update();
    EXPECT_EQ(layer::TimerEventsStarted(), started + 1);
    EXPECT_NE(DirectSound().timerId, first);
    // The counts stay at one, so the restart has ended the old event and its timer period.
    EXPECT_EQ(layer::ActiveTimerEvents(), 1);
    EXPECT_EQ(layer::OpenTimerPeriods(), 1);

    // Once it has ticked it is trusted for good.
    layer::HoldTimerEvents(false);
    AdvanceVirtualTime(kSoundTimerPeriod);
    // Zero marks a timer that has ticked. From then on Update no longer measures the silence, and
    // 5000 ms without a tick start nothing.
    EXPECT_EQ(DirectSound().lastTick.load(), 0u);
    layer::HoldTimerEvents(true);
    AdvanceVirtualTime(5000);
    device->Update();
    EXPECT_EQ(layer::TimerEventsStarted(), started + 1);
}

// A streaming device that records the refills the timer asks for.
class RefillRecorder : public GSSoundDeviceDirect {
public:
    RefillRecorder() : GSSoundDeviceDirect(4000, 999, true) {}
    i32 RefillStream(i32 voice, i32 mode) override {
        calls.emplace_back(voice, mode);
        return 1;
    }
    std::vector<std::pair<i32, i32>> calls;
};

TEST_F(DirectSoundDeviceTest, TimerRefillsStreamsAndSkipsABusyVoice) {
    auto* recorder = new RefillRecorder;
    // The recorder is built directly and not through CreateDirectSoundDevice, so the test has to
    // count it itself.
    ++DirectSound().deviceCount;
    DirectSoundShared& s = DirectSound();
    // Nothing is loaded or played; the tables are filled by hand. The tick finds voice 3, follows
    // it to slot 0 and id 4001, and so reaches the device whose range starts at 4000. Kind 1 makes
    // it a streaming voice.
    s.slots[0].id = 4001;
    s.slots[0].references = 1;
    s.voices[3].slot = 0;
    s.voices[3].kind = 1;
    AdvanceVirtualTime(kSoundTimerPeriod);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0], std::make_pair(3, 2));

    // Another thread works on the voice: the tick passes it by.
    std::promise<void> holding, release;
    // The lock is held by another thread because trying a std::mutex that the same thread already
    // owns is undefined. The first promise makes sure it is held before the clock moves. The
    // second is fulfilled only after the check, so a tick that waited for the lock would hang the
    // test.
    std::thread worker([&] {
        std::lock_guard<std::mutex> busy(s.voices[3].busy);
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    AdvanceVirtualTime(kSoundTimerPeriod);
    EXPECT_EQ(recorder->calls.size(), 1u);
    release.set_value();
    worker.join();
    AdvanceVirtualTime(kSoundTimerPeriod);
    EXPECT_EQ(recorder->calls.size(), 2u);

    // The entries made by hand are cleared before TearDown, which would otherwise close a voice
    // and a slot with no real buffer behind them.
    s.voices[3].slot = -1;
    s.voices[3].kind = 0;
    s.slots[0] = SoundSlot{};
}

TEST_F(DirectSoundDeviceTest, TwoEffectsPannedApartAreMixedIntoTheCapture) {
    host::HeadlessHost& h = host::Headless();
    // Replaces the quiet 3001 from SetUp. This must come before the first play, while nothing of
    // it is loaded.
    WriteSound(dir, 3001, 8000, 22050);
    WriteSound(dir, 3020, -4000, 22050);
    const i32 a = device->Play(3001, 1, kLoop, -127, 100, 0);  // left only
    const i32 b = device->Play(3020, 1, kLoop, 127, 100, 0);   // right only
    ASSERT_TRUE(a && b);
    // Drops what was captured before, runs the clock and splits the new bytes into left and right
    // values, each 16 bits with the low byte first. The loop ignores an incomplete frame at the
    // end.
    auto frames = [&](u32 ms) {
        h.ClearCapturedAudio();
        AdvanceVirtualTime(ms);
        const std::vector<u8> bytes = h.CapturedAudio();
        std::vector<std::pair<i32, i32>> out;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
            out.emplace_back(static_cast<i16>(bytes[i] | (bytes[i + 1] << 8)),
                             static_cast<i16>(bytes[i + 2] | (bytes[i + 3] << 8)));
        return out;
    };
    std::vector<std::pair<i32, i32>> mix = frames(100);
    // 100 ms at 22050 Hz are 2205 frames. A full pan takes 100 dB off the far side, which turns
    // 8000 into less than one unit, so neither sound shows in the other's channel.
    ASSERT_EQ(mix.size(), 2205u);
    EXPECT_EQ(mix.front(), std::make_pair(8000, -4000));
    EXPECT_EQ(mix.back(), std::make_pair(8000, -4000));

    // Pan 63 (992: -9.92 dB on the left) and volume 50 (-20 dB).
    device->SetPan(static_cast<u32>(a), 63);
    device->SetVolume(static_cast<u32>(b), 50);
    mix = frames(10);
    ASSERT_FALSE(mix.empty());
    // 9.92 dB is a factor of 0.31915, so about 2553 is left. On the right, pan 63 leaves the first
    // sound at 8000, and 20 dB cut the second from -4000 to -400, which makes 7600.
    EXPECT_NEAR(mix.back().first, 8000 * 0.31915, 2);
    EXPECT_NEAR(mix.back().second, 8000 - 400, 2);
    device->Stop(kBase);
    mix = frames(10);
    EXPECT_EQ(mix.back(), std::make_pair(0, 0));
}

// Uses no fixture, because the device has to be created afresh in each case with the failure
// switches already set. The host, module and window are therefore prepared here, and each case
// closes its device before the next begins.
TEST(DirectSoundCreation, FailuresLeaveTheirErrors) {
    ResetHeadlessHost(1000);
    layer::RegisterDirectSoundModule();
    MakeMainWindow();
    struct Case {
        const char* what;
        const char* dll;
        bool noDriver;
        bool refusePriority;
        i32 error;  // 0: made
    };
    const Case cases[] = {
        {"no sound card", nullptr, true, false, kSoundErrOpenFailed},
        {"no such library", "NOSOUND.DLL", false, false, kSoundErrOpenFailed},
        {"priority refused: normal level", nullptr, false, true, 0},
        {"the library by name", "dsound", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer::FailDirectSoundCreate(c.noDriver);
        layer::RefusePriorityLevel(c.refusePriority);
        // Clears the error left by the case before, so the value read after creation belongs to
        // this attempt.
        SetLastErr(0);
        EXPECT_EQ(CreateDirectSoundDevice(3000, 999, c.dll, false), c.error == 0 ? 1 : 0);
        EXPECT_EQ(GetLastErr(), c.error);
        EXPECT_EQ(layer::LiveDirectSoundObjects(), c.error == 0 ? 1 : 0);
        if (c.error == 0) {
            // 3500 falls inside the range of the device just made at 3000, so the second device is
            // refused and the first stays.
            EXPECT_EQ(CreateDirectSoundDevice(3500, 10, nullptr, false), 0);
            EXPECT_EQ(GetLastErr(), kSoundErrRangeTaken);
        }
        CloseSoundDevices();
        EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
        EXPECT_EQ(layer::ActiveTimerEvents(), 0);
    }
    layer::FailDirectSoundCreate(false);
    layer::RefusePriorityLevel(false);

    // The exit handler tears down what devices were left open.
    ASSERT_EQ(CreateDirectSoundDevice(3000, 999, nullptr, false), 1);
    ReleaseDirectSoundAtExit();
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
    EXPECT_EQ(layer::ActiveTimerEvents(), 0);
    EXPECT_EQ(DirectSound().deviceCount, 0);
    // Closing after the exit handler must also work, with the card already released and the device
    // count at zero.
    CloseSoundDevices();
    gApp.mainWindow = nullptr;
}

}  // namespace
