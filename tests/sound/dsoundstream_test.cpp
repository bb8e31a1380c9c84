// Streamed DirectSound playback on the platform layer's DirectSound and the
// virtual clock: how much each refill writes, looping with the decoder
// started afresh, the end of a stream and its release, pausing, the
// watchdog, the volume threshold, the reload of lost static buffers and the
// reader of compressed data.
#include "sound/dsoundstream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "applib/report_log.h"
#include "base/gsfile.h"
#include "base/memory.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/mm/mmtimer_layer.h"
#include "stream_fixture.h"
#include "support/headless.h"
#include "support/waits.h"

namespace {

using namespace win;
using layer::AdvanceVirtualTime;
using soundtest::Frame;
using soundtest::Heard;
using soundtest::Listen;
using soundtest::Ramp;
using soundtest::WriteSound;

// Sounds 3001 are played on the effects device and ids from 4001 on the stream device. A device's
// own id also works as a sound id: Stop(kStreams) or Unload(kEffects) then applies to what the
// device holds.
constexpr u32 kEffects = 3000;
constexpr u32 kStreams = 4000;
constexpr u32 kSong = 4001;

// A handle from Play is the voice's index with the kSoundVoiceHandle flag set. The flag has to be
// cleared before the value can index the voices array.
i32 VoiceOf(i32 handle) { return handle & ~static_cast<i32>(kSoundVoiceHandle); }

class StreamTest : public ::testing::Test {
protected:
    // The host reset comes first so that each test starts from the same clock and platform state.
    // The DirectSound module and the main window must exist before MakeDevices creates devices on
    // them.
    void SetUp() override {
        ResetHeadlessHost(1000);
        layer::RegisterDirectSoundModule();
        soundtest::MakeMainWindow();
        ASSERT_NE(gApp.mainWindow, nullptr);
        MakeDevices();
    }
    // Kept apart from SetUp because a test may close the devices and make them again. Both
    // pointers are then looked up afresh, as the old ones do not outlive CloseSoundDevices. The
    // dynamic_cast gives null if the id belongs to another kind of device.
    void MakeDevices() {
        ASSERT_EQ(CreateDirectSoundDevice(kEffects, 999, nullptr, false), 1);
        ASSERT_EQ(CreateDirectSoundStreamDevice(kStreams, 999, nullptr), 1);
        effects = dynamic_cast<GSSoundDeviceDirect*>(GSSound::FindDevice(kEffects));
        streams = dynamic_cast<GSSoundDeviceDirectStream*>(GSSound::FindDevice(kStreams));
        ASSERT_NE(effects, nullptr);
        ASSERT_NE(streams, nullptr);
    }
    // The devices are closed before the counts are taken, so anything still alive is a leak. The
    // hold and fail switches belong to the platform layer rather than the fixture, and would carry
    // over into the next test if left on.
    void TearDown() override {
        CloseSoundDevices();
        layer::HoldTimerEvents(false);
        layer::FailTimeSetEvent(false);
        EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
        EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
        EXPECT_EQ(layer::ActiveTimerEvents(), 0);
        gApp.mainWindow = nullptr;
    }
    // Voices live in a shared array, so the reference can still be read after the voice is
    // released. Tests use this to check that slot is -1 and buffer is null.
    static SoundVoice& Voice(i32 handle) { return DirectSound().voices[VoiceOf(handle)]; }
    // The result -1 means that no slot holds the sound, which is how the tests see that a stream
    // was released or a refused Play left nothing behind.
    static i32 Slot(u32 id) {
        for (i32 i = 0; i < kSoundSlotCount; ++i)
            if (DirectSound().slots[i].id == id) return i;
        return -1;
    }
    // The sound written for a stream: `seconds` of a ramp in the format.
    wave::Bytes Song(const wave::Format& f, u32 frames, bool compressed, u32 id = kSong) {
        // Ramp is asked for samples, not frames: 66150 stereo frames make 132300 samples, or
        // 264600 bytes at 16 bits. The PCM returned is from before compression, so for a
        // compressed song it must go through Heard or DecodeAdpcm before it is compared with the
        // output.
        const wave::Bytes pcm = wave::Pcm(Ramp(frames * f.channels, static_cast<i32>(id)), f.bits);
        WriteSound(dir, id, f, pcm, compressed);
        return pcm;
    }
    TempDir dir{true};
    // The fixture does not delete these two; closing the devices ends their use.
    GSSoundDeviceDirect* effects = nullptr;
    GSSoundDeviceDirectStream* streams = nullptr;
};

TEST_F(StreamTest, RefillsWriteAheadOfThePlayCursorAndSkipSmallAmounts) {
    struct Case {
        const char* what;
        wave::Format format;
        bool compressed;
        // For 8-bit mono, half a second is 11025 bytes, times 1.25 is 13781, rounded down to a
        // multiple of 4 gives 13780.
        u32 firstFill;
        // A stereo tick asks for about 5512 bytes (4410 x 1.25), which is over 4096, so every tick
        // writes. In 8-bit mono two ticks gather 2756 bytes and three gather 4134, so only each
        // third tick writes.
        std::vector<u32> writesOnTicks;  // of the next nine 50 ms ticks
        u32 codeBytesRead;               // after the first fill
    };
    const Case cases[] = {
        // 88200 bytes a second: half a second x 1.25, rounded down to 4.
        {"16-bit stereo", {2, 22050, 16}, false, 55124, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 55124},
        {"16-bit stereo, compressed: a code byte per 4 bytes", {2, 22050, 16}, true, 55124,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}, 55124 / 4},
        // 22050 bytes a second: a tick's 1378 bytes wait until 4096 have gathered.
        {"8-bit mono", {1, 22050, 8}, false, 13780, {3, 6, 9}, 13780},
        {"8-bit mono, compressed: a code byte per 2 bytes", {1, 22050, 8}, true, 13780, {3, 6, 9}, 13780 / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Song(c.format, 22050 * 3, c.compressed);
        // The virtual clock stands still during Play, so the write position seen below comes from
        // the first fill alone.
        const i32 handle = streams->Play(kSong, 1, 0, 0, 100, 0);
        ASSERT_NE(handle, 0);
        SoundVoice& v = Voice(handle);
        EXPECT_EQ(v.kind, 1);
        EXPECT_EQ(v.writePosition, c.firstFill);
        // The file position shows that just the bytes needed were read. A compressed sample takes
        // half a code byte, so 55124 bytes of 16-bit PCM cost 13781 code bytes.
        EXPECT_EQ(v.streamFile->Tell(), static_cast<i32>(kWaveHeaderSize + c.codeBytesRead));
        // What remains is counted in decoded PCM bytes even for compressed files. For 16-bit
        // stereo that is 264600 - 55124 = 209476.
        const u32 bytes = c.format.channels * c.format.bits / 8 * 22050 * 3;
        EXPECT_EQ(v.remaining, static_cast<i32>(bytes - c.firstFill));
        std::vector<u32> writes;
        u32 position = v.writePosition;
        // Nine ticks cover 450 ms of a three-second song, so the stream does not reach its end
        // while the refills are counted. A changed write position is taken as the sign of a write.
        for (u32 tick = 1; tick <= 9; ++tick) {
            AdvanceVirtualTime(kSoundTimerPeriod);
            if (v.writePosition != position) writes.push_back(tick);
            // The writer never passes the play cursor.
            DWORD play = 0;
            v.buffer->GetCurrentPosition(&play, nullptr);
            // In a ring, equal positions could mean full as well as empty, so the writer has to
            // stay off the play cursor.
            EXPECT_NE(v.writePosition, play);
            position = v.writePosition;
        }
        EXPECT_EQ(writes, c.writesOnTicks);
        // Stopping frees the slot, so the next case loads its own file under the same id.
        streams->Stop(kSong);
        EXPECT_EQ(Slot(kSong), -1);
    }
}

TEST_F(StreamTest, ALoopingStreamGoesOnSeamlesslyFromTheStartOfItsData) {
    struct Case {
        const char* what;
        wave::Format format;
        bool compressed;
        // The length decides where the wrap falls. 3001 mono 16-bit frames are 6002 bytes, so a
        // first fill of 27560 bytes wraps four times. 25000 stereo frames are 100000 bytes, more
        // than the first fill of 55124, so the timer's refills do the wrapping. The odd counts end
        // in the middle of a code byte.
        u32 frames;
    };
    const Case cases[] = {
        {"plain, wrapping several times inside the first fill", {1, 22050, 16}, false, 3001},
        {"compressed, wrapping several times inside the first fill", {1, 22050, 16}, true, 3001},
        {"plain stereo, wrapping in the timer's refills", {2, 22050, 16}, false, 25000},
        {"compressed stereo, wrapping in the timer's refills", {2, 22050, 16}, true, 25000},
        {"compressed 8-bit", {1, 22050, 8}, true, 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wave::Bytes pcm = Song(c.format, c.frames, c.compressed);
        // One pass as it should sound, decoded from a fresh state if compressed. It is the
        // reference for every later pass.
        const std::vector<Frame> once = soundtest::AsFrames(Heard(pcm, c.format.bits, c.compressed), c.format);
        ASSERT_EQ(once.size(), c.frames);
        const i32 handle = streams->Play(kSong, 1, SoundFlag::kLoop, 0, 100, 0);
        ASSERT_NE(handle, 0);
        const std::vector<Frame> heard = Listen(3000);
        // Three seconds at 22050 frames a second. With 3001 frames to a pass this covers 22 full
        // passes and the start of another.
        ASSERT_EQ(heard.size(), 66150u);
        u32 wrong = 0;
        // Each pass must equal the first one. A decoder that kept its state over the wrap would
        // start the next pass from the wrong values. Every mismatch is counted, but only the first
        // three are printed.
        for (std::size_t i = 0; i < heard.size(); ++i)
            if (heard[i] != once[i % once.size()] && wrong++ < 3)
                ADD_FAILURE() << "frame " << i << " (pass " << i / once.size() << ")";
        EXPECT_EQ(wrong, 0u);
        EXPECT_NE(Voice(handle).streamFile, nullptr) << "a looping stream keeps its file";
        EXPECT_EQ(streams->IsPlaying(kSong), 1);
        streams->Stop(kSong);
    }
}

TEST_F(StreamTest, AStreamPlaysToItsEndThenSilenceAndIsReleased) {
    struct Case {
        const char* what;
        wave::Format format;
        u32 frames;
        bool compressed = false;
        // Compressed with an odd sample count: the file carries a code byte
        // for its last sample after the whole bytes of the stream (else the
        // file ends there and the last sample plays from a code of 0).
        bool lastCodeByteCarried = false;
    };
    const Case cases[] = {
        // Shorter than the first fill: the file closes in Play already.
        {"16-bit, 0.3 s", {1, 22050, 16}, 6615},
        {"8-bit, 0.3 s", {1, 22050, 8}, 6615},
        {"16-bit stereo, 1.2 s", {2, 22050, 16}, 26460},
        {"8-bit stereo, 1.2 s", {2, 22050, 8}, 26460},
        {"compressed 16-bit, 0.3 s, odd", {1, 22050, 16}, 6615, true},
        {"compressed 8-bit, 1.2 s, odd", {1, 22050, 8}, 26461, true},
        {"compressed 8-bit, 1.2 s, odd, its last code byte carried", {1, 22050, 8}, 26461, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wave::Bytes pcm = Song(c.format, c.frames, c.compressed);
        if (c.compressed) {
            // Two codes share a byte, so 26461 samples fill 13230 whole bytes and leave one sample
            // over. The expected PCM is decoded here from the codes the file really holds, because
            // that last sample depends on whether its code byte is present.
            wave::Bytes codes = wave::EncodeAdpcm(pcm, c.format.bits);
            if (c.lastCodeByteCarried) {
                // The value is not 0, which sets it apart from the code used when the file ends
                // early.
                constexpr u8 kLastCode = 0x0B;
                wave::Bytes file = wave::BuildGsw(c.format, pcm);
                file.push_back(kLastCode);
                codes.push_back(kLastCode);
                char name[32];
                std::snprintf(name, sizeof name, "sx_%04u.wav", kSong);
                // This replaces the file that Song wrote under the same name.
                dir.MakeFile(name, file);
            }
            pcm = wave::DecodeAdpcm(codes, static_cast<u32>(pcm.size()), c.format.bits);
        }
        const i32 handle = streams->Play(kSong, 1, 0, 0, 100, 0);
        ASSERT_NE(handle, 0);
        // The program's frames: the mix goes on, the device is updated.
        std::vector<Frame> heard;
        // The 20 ms steps fit the lengths used: the first call runs 240 or 1140 ms exactly, so it
        // does not overrun the point where the stream must still be playing.
        auto frames = [&](u32 ms) {
            for (u32 t = 0; t < ms; t += 20) {
                const std::vector<Frame> part = Listen(20);
                heard.insert(heard.end(), part.begin(), part.end());
                streams->Update();
            }
        };
        const u32 ms = c.frames * 1000 / 22050;
        // The check comes 60 ms before the end of the data. The 400 ms that follow leave 340 ms
        // past the end for the silence and the release.
        frames(ms - 60);
        EXPECT_EQ(streams->IsPlaying(kSong), 1) << "released before its end";
        frames(400);
        const std::vector<Frame> data = soundtest::AsFrames(pcm, c.format);
        // This guards the indexing of heard in the loop over data.
        ASSERT_GT(heard.size(), data.size());
        u32 wrong = 0;
        for (std::size_t i = 0; i < data.size(); ++i)
            if (heard[i] != data[i] && wrong++ < 3) ADD_FAILURE() << "frame " << i;
        // Then silence (0x80 for 8 bits, 0 for 16), not noise and no offset.
        for (std::size_t i = data.size(); i < heard.size(); ++i)
            if (heard[i] != Frame(0, 0) && wrong++ < 6) ADD_FAILURE() << "after the end, frame " << i;
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(streams->IsPlaying(kSong), 0);
        EXPECT_EQ(Voice(handle).slot, -1);
        EXPECT_EQ(Voice(handle).buffer, nullptr);
        EXPECT_EQ(Slot(kSong), -1);
        EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
    }
}

// The timer finds a stream's device and refills it while holding the device
// list: a device cannot leave the list (and be freed) under it.
TEST_F(StreamTest, TheTimerHoldsTheDeviceListWhileItRefills) {
    Song({1, 22050, 16}, 22050 * 2, false);
    ASSERT_NE(streams->Play(kSong, 1, 0, 0, 100, 0), 0);
    // The mutex is recursive, so the timer procedure must run on another thread; on this one it
    // would simply take the lock again and never wait.
    std::unique_lock<std::recursive_mutex> listed(SoundDeviceListLock());
    std::atomic<bool> done{false};
    // Zero means that the thread has not yet told its id, so the poll does not ask about a thread
    // it cannot name.
    std::atomic<pid_t> tid{0};
    std::thread timer([&done, &tid] {
        tid = kvtest::ThreadId();
        SoundTimerProc(0, 0, 0, 0, 0);
        done = true;
    });
    // Until the timer is through or waits (on the list, held here).
    EXPECT_TRUE(kvtest::PollUntil([&] { return done || (tid && kvtest::ThreadSleeps(tid)); },
                                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    EXPECT_FALSE(done) << "the timer went through the list while another thread held it";
    // The lock must go before the join, or the timer would wait for the list while this thread
    // waits for the timer.
    listed.unlock();
    timer.join();
    EXPECT_TRUE(done);
}

TEST_F(StreamTest, PausingReleasesTheCardAndResumingLetsStreamsPlayAgain) {
    const wave::Format f{2, 22050, 16};
    const wave::Bytes pcm = Song(f, 22050 * 2, true);
    ASSERT_NE(streams->Play(kSong, 1, SoundFlag::kLoop, 0, 100, 0), 0);
    // Both devices share one DirectSound object and one timer, so both are paused before the
    // counts are expected to be 0. Resuming the stream device alone brings back one of each.
    effects->Pause(1);
    streams->Pause(1);
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
    EXPECT_EQ(layer::ActiveTimerEvents(), 0);
    for (const SoundVoice& v : DirectSound().voices) {
        EXPECT_EQ(v.slot, -1);
        EXPECT_EQ(v.streamFile, nullptr);
    }
    EXPECT_EQ(Slot(kSong), -1);
    EXPECT_EQ(streams->Play(kSong, 1, 0, 0, 100, 0), 0) << "paused";
    streams->Pause(0);
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 1);
    EXPECT_EQ(layer::ActiveTimerEvents(), 1);
    effects->Pause(0);
    // Pausing dropped the voice and its file, so the song has to be started anew, and it is heard
    // from its first frame.
    ASSERT_NE(streams->Play(kSong, 1, 0, 0, 100, 0), 0);
    const std::vector<Frame> heard = Listen(1000);
    const std::vector<Frame> data = soundtest::AsFrames(Heard(pcm, f.bits, true), f);
    ASSERT_EQ(heard.size(), 22050u);
    // Only the first second is compared. The data runs for two, so the comparison stays within it.
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), data.begin()));
}

TEST_F(StreamTest, WatchdogRestartsADeadTimerAndTheStreamGoesOn) {
    Song({2, 22050, 16}, 22050 * 4, false);
    // Held events stay registered but do not call back, which imitates a timer that has died.
    layer::HoldTimerEvents(true);
    const i32 handle = streams->Play(kSong, 1, 0, 0, 100, 0);
    ASSERT_NE(handle, 0);
    SoundVoice& v = Voice(handle);
    EXPECT_EQ(v.writePosition, 55124u);
    const int started = layer::TimerEventsStarted();
    // Just over a second passes without a timer call; the Update below then notices and starts a
    // new event.
    AdvanceVirtualTime(1001);
    EXPECT_EQ(v.writePosition, 55124u) << "no refills without the timer";
    streams->Update();
    EXPECT_EQ(layer::TimerEventsStarted(), started + 1);
    layer::HoldTimerEvents(false);
    AdvanceVirtualTime(kSoundTimerPeriod);
    EXPECT_NE(v.writePosition, 55124u);
    // A single active event shows that the dead one was ended and not left running beside its
    // replacement.
    EXPECT_EQ(layer::ActiveTimerEvents(), 1);
}

TEST_F(StreamTest, StreamsQuieterThanFiftyDecibelsAreNotStarted) {
    WriteSound(dir, 3001, {1, 22050, 16}, wave::Pcm(Ramp(22050, 1), 16));
    Song({1, 22050, 16}, 22050, false);
    struct Case {
        // The limit for streams includes 50 dB itself: 15 starts and 14 does not. Effects go on
        // being played down to 5.
        i32 volume;  // effective volume and its attenuation
        bool stream;
        bool effect;
    };
    for (const Case c : {Case{14, false, true},  // 51 dB
                         Case{15, true, true},   // 50 dB
                         Case{9, false, true},   // 56 dB
                         Case{5, false, true},   // 60 dB
                         Case{4, false, false}}) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(streams->Play(kSong, 1, 0, 0, c.volume, 0) != 0, c.stream);
        EXPECT_EQ(effects->Play(3001, 1, 0, 0, c.volume, 0) != 0, c.effect);
        // Stopping by device id clears whatever this case started, so the next one begins with no
        // voices in use.
        streams->Stop(kStreams);
        effects->Stop(kEffects);
    }
    // The device volume counts too: 50 x 30 / 100 = 15.
    streams->SetVolume(kStreams, 30);
    EXPECT_NE(streams->Play(kSong, 1, 0, 0, 50, 0), 0);
    streams->Stop(kSong);
    // 46 x 30 / 100 is 13 in whole numbers, below the 15 that is just loud enough.
    EXPECT_EQ(streams->Play(kSong, 1, 0, 0, 46, 0), 0);
}

TEST_F(StreamTest, PlayRefusesAndGivesBackWhatItTook) {
    const wave::Format f{1, 22050, 16};
    Song(f, 22050, false);
    // A header promising more data than the file holds.
    wave::Bytes cut = wave::BuildWav(f, wave::Pcm(Ramp(1000, 2), 16));
    // The header still promises 2000 bytes of data, while 1998 are left.
    cut.resize(cut.size() - 2);
    dir.MakeFile("sx_4002.wav", cut);
    wave::Bytes bad = wave::BuildWav(f, wave::Pcm(Ramp(1000, 2), 16));
    // In a plain WAV header the bits per sample start at offset 34 and the format tag at offset
    // 20, both low byte first. Changing one byte is enough, as the high bytes are already 0.
    bad[34] = 12;  // 12 bits
    dir.MakeFile("sx_4003.wav", bad);
    wave::Bytes floats = wave::BuildWav(f, wave::Pcm(Ramp(1000, 2), 16));
    floats[20] = 3;  // not PCM
    dir.MakeFile("sx_4004.wav", floats);
    struct Case {
        const char* what;
        u32 id;
    };
    for (const Case c : {Case{"no file", 4009}, Case{"data past the end of the file", 4002},
                         Case{"a width nothing plays", 4003}, Case{"a format the ring cannot take", 4004},
                         Case{"the device itself", kStreams}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(streams->Play(c.id, 1, 0, 0, 100, 0), 0);
        // A refusal may come after a slot, voice or buffer was taken, so all three are checked for
        // leftovers.
        EXPECT_EQ(Slot(c.id), -1);
        EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
        for (const SoundVoice& v : DirectSound().voices) EXPECT_EQ(v.slot, -1);
    }
    streams->Enable(0);
    EXPECT_EQ(streams->Play(kSong, 1, 0, 0, 100, 0), 0) << "disabled";
    streams->Enable(1);

    // Streams need the timer; effects do not.
    CloseSoundDevices();
    // The failure must be set before the devices are made, since the timer is started along with
    // them. The song's file is still in place, so only the missing timer can be the reason for the
    // refusal.
    layer::FailTimeSetEvent(true);
    MakeDevices();
    EXPECT_EQ(DirectSound().timerId, 0u);
    WriteSound(dir, 3001, f, wave::Pcm(Ramp(100, 1), 16));
    EXPECT_EQ(streams->Play(kSong, 1, 0, 0, 100, 0), 0);
    EXPECT_NE(effects->Play(3001, 1, 0, 0, 100, 0), 0);
}

TEST_F(StreamTest, AStaticBufferThatLostItsMemoryIsReloadedFromItsFile) {
    const wave::Format f{1, 22050, 16};
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        // 2205 samples last 100 ms, so the Listen(100) below hears the sound exactly once.
        const wave::Bytes pcm = wave::Pcm(Ramp(2205, 7), 16);  // an odd number of samples
        WriteSound(dir, 3001, f, pcm, compressed);
        ASSERT_EQ(effects->Load(3001), 1);
        // The sound is already loaded when its memory is lost, so Play finds a slot whose buffer
        // has no valid contents and must fill it from the file again.
        layer::LoseDirectSoundBuffers();
        ASSERT_NE(effects->Play(3001, 1, 0, 0, 100, 0), 0);
        const std::vector<Frame> heard = Listen(100);
        const std::vector<Frame> data = soundtest::AsFrames(Heard(pcm, 16, compressed), f);
        ASSERT_EQ(heard.size(), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), heard.begin()));
        // Without the unload the second pass would find the plain sound still in its slot and not
        // load the compressed file.
        effects->Unload(kEffects);
    }
}

// ReadStream is static and needs no device, so this test does without the fixture and sets up the
// shared decode buffer by hand.
TEST(StreamReader, DecodesInPiecesAsInOneAndGrowsItsBuffer) {
    ResetHeadlessHost(1000);
    TempDir dir(true);
    const wave::Bytes pcm = wave::Pcm(Ramp(60000, 3), 16);  // 120000 bytes: 30000 code bytes
    const wave::Bytes codes = wave::EncodeAdpcm(pcm, 16);
    dir.MakeFile("codes", codes);
    const wave::Bytes whole = wave::DecodeAdpcm(codes, static_cast<u32>(pcm.size()), 16);
    struct Case {
        const char* what;
        // The second case reads 3, 1, 5, 2 and 59989 samples. Three samples use one and a half
        // code bytes, so the unused half must be kept for the next call. In the third case the
        // pieces need 1000 and 29000 code bytes; each outgrows the buffer, which gives two
        // reports.
        std::vector<u32> pieces;  // bytes of PCM read in turn
        u32 buffer;               // decode buffer bytes at the start
        u32 reports;
    };
    const Case cases[] = {
        {"whole", {120000}, kSoundDecodeBufferSize, 0},
        {"odd sample counts", {6, 2, 10, 4, 119978}, kSoundDecodeBufferSize, 0},
        {"through a small buffer", {4000, 116000}, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirectSoundShared& s = DirectSound();
        // The buffer comes from MemAlloc because ReadStream may replace it with a larger one.
        s.decodeBuffer = static_cast<u8*>(MemAlloc(c.buffer));
        s.decodeBufferSize = c.buffer;
        kvtest::ReportLog log;
        GSFile file;
        ASSERT_TRUE(file.Open(dir.Program("codes").c_str(), "rb"));
        // One state serves all the pieces of a case, as it carries the decoder from one read to
        // the next.
        AdpcmState state = FreshAdpcmState(16);
        wave::Bytes out(pcm.size());
        u32 at = 0;
        for (const u32 n : c.pieces) {
            EXPECT_EQ(GSSoundDeviceDirect::ReadStream(&state, out.data() + at, n, &file, 1), n);
            at += n;
        }
        EXPECT_EQ(out, whole);
        // Ending at exactly 30000 shows that no code byte was skipped or read twice at the joins.
        EXPECT_EQ(file.Tell(), static_cast<i32>(codes.size()));
        ASSERT_EQ(kvtest::ReportLog::Texts().size(), c.reports);
        if (c.reports > 0) {
            EXPECT_EQ(kvtest::ReportLog::Texts()[0],
                      "GSSoundDeviceDirect::ReadStream(): pCompressBuffer is not big enough.");
        }
        // A short read decodes nothing.
        const wave::Bytes before = out;
        // The file is at its end, so the two code bytes needed for 8 bytes of PCM are not there.
        // The result is 0 and the output stays untouched.
        EXPECT_EQ(GSSoundDeviceDirect::ReadStream(&state, out.data(), 8, &file, 1), 0u);
        EXPECT_EQ(out, before);
        // The pointer is taken from the shared state, since the buffer may have grown and moved.
        // Clearing it and its size keeps later code from using freed memory.
        MemFree(s.decodeBuffer);
        s.decodeBuffer = nullptr;
        s.decodeBufferSize = 0;
    }
}

}  // namespace
