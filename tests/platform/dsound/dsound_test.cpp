// The DirectSound stand-in: the module, buffer creation and its checks,
// locking in one or two parts, duplicates sharing data, playing to the end
// or looping, lost buffers, and the software mix (volume, pan, resampling).
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "support/headless.h"

namespace {

using namespace win;

// Derives the dependent fields so that they agree: 2 channels of 16 bits give a block of 4 bytes,
// and at 22050 Hz 88200 bytes a second. Tests that want an inconsistent format alter the result
// afterwards.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    const WORD block = static_cast<WORD>(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

// Gives each test a window and a DirectSound object at the priority level. Buffers put in made are
// released by TearDown, so a test must not release them itself; anything else it creates it must
// release, or the live counts at the end fail.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        layer::RegisterDirectSoundModule();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DirectSoundTest";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "DirectSoundTest", "w", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        // The priority level is what lets a test set the primary buffer's format; one test drops
        // to the normal level to see that refused.
        ASSERT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        for (IDirectSoundBuffer* b : made) b->Release();
        // TearDown runs even when an assertion in SetUp fails, so ds may still be null here.
        if (ds) ds->Release();
        // These switches live outside the fixture, so they are put back here in case a test
        // stopped early with one on; otherwise the next SetUp would fail.
        layer::FailDirectSoundCreate(false);
        layer::RefusePriorityLevel(false);
        EXPECT_EQ(layer::LiveDirectSoundObjects(), 0);
        EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
    }
    // A secondary buffer (released at the end), or null with the result in *result.
    IDirectSoundBuffer* Make(const WAVEFORMATEX& format, DWORD bytes, DWORD flags, HRESULT* result = nullptr) {
        // The descriptor takes a pointer to a non-const format, hence the local copy.
        WAVEFORMATEX f = format;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bytes, 0, &f};
        IDirectSoundBuffer* b = nullptr;
        const HRESULT r = ds->CreateSoundBuffer(&desc, &b, nullptr);
        if (result) *result = r;
        if (b) made.push_back(b);
        return b;
    }
    // Fills a 16-bit buffer with samples.
    static void Fill(IDirectSoundBuffer* b, const std::vector<std::int16_t>& samples) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored. Starting at offset 0 the lock
        // does not wrap, so the first part is the whole buffer and samples must match its size
        // exactly.
        ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_EQ(n1, samples.size() * 2);
        std::memcpy(p1, samples.data(), n1);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }
    // Returns interleaved stereo: frame k has its left sample at 2k and its right at 2k + 1. Each
    // call also moves the playing buffers on, so successive calls continue the sound rather than
    // repeat it.
    static std::vector<std::int16_t> Mix(std::size_t frames) {
        std::vector<std::int16_t> out(frames * 2);
        audio::MixFrames(out.data(), frames);
        return out;
    }
    HWND window = nullptr;
    IDirectSound* ds = nullptr;
    std::vector<IDirectSoundBuffer*> made;
    static constexpr DWORD kControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
};

TEST_F(DirectSoundTest, TheModuleGivesDirectSoundCreate) {
    HMODULE module = LoadLibraryA("DSOUND.DLL");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(module, "DirectSoundCreate"));
    ASSERT_NE(create, nullptr);
    IDirectSound* other = nullptr;
    EXPECT_EQ(create(nullptr, &other, nullptr), DS_OK);
    // Two objects: the fixture's and this one.
    EXPECT_EQ(layer::LiveDirectSoundObjects(), 2);
    other->Release();
    FreeLibrary(module);

    layer::FailDirectSoundCreate(true);
    EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
    // other still held the released pointer from above, so null here shows that a failed create
    // clears the output.
    EXPECT_EQ(other, nullptr);
    layer::FailDirectSoundCreate(false);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
    layer::RefusePriorityLevel(true);
    EXPECT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), DSERR_ALLOCATED);
    EXPECT_EQ(ds->SetCooperativeLevel(window, DSSCL_NORMAL), DS_OK);
}

TEST_F(DirectSoundTest, BuffersTakeOnlyPlainPcm) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD bytes;
        HRESULT result;
    };
    WAVEFORMATEX badAlign = Pcm(2, 22050, 16);
    // Two channels of 16 bits need a block of 4.
    badAlign.nBlockAlign = 2;
    WAVEFORMATEX adpcm = Pcm(1, 22050, 16);
    adpcm.wFormatTag = 0x11;
    // The last row has a good format and a bad size, so its error differs from the bad formats.
    // With the second row it pins the least size at 4 bytes.
    const Case cases[] = {
        {"16-bit stereo", Pcm(2, 22050, 16), 400, DS_OK},
        {"8-bit mono", Pcm(1, 11025, 8), 4, DS_OK},
        {"24 bits", Pcm(1, 22050, 24), 300, DSERR_BADFORMAT},
        {"3 channels", Pcm(3, 22050, 16), 600, DSERR_BADFORMAT},
        {"rate 50", Pcm(1, 50, 16), 400, DSERR_BADFORMAT},
        {"block align", badAlign, 400, DSERR_BADFORMAT},
        {"not PCM", adpcm, 400, DSERR_BADFORMAT},
        {"3 bytes", Pcm(1, 11025, 8), 3, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        HRESULT r = 0;
        IDirectSoundBuffer* b = Make(c.format, c.bytes, kControls, &r);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(b != nullptr, c.result == DS_OK) << c.what;
    }
    // The primary buffer has no size or format of its own; its format needs
    // the priority level.
    DSBUFFERDESC primary{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    IDirectSoundBuffer* p = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&primary, &p, nullptr), DS_OK);
    made.push_back(p);
    WAVEFORMATEX f = Pcm(2, 22050, 16);
    EXPECT_EQ(p->SetFormat(&f), DS_OK);
    EXPECT_EQ(layer::DirectSoundPrimaryFormat().channels, 2);
    EXPECT_EQ(p->Lock(0, 4, nullptr, nullptr, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    // The level is checked at each SetFormat call, not when the buffer is made: the same buffer
    // that took the format above refuses it now.
    ASSERT_EQ(ds->SetCooperativeLevel(window, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(p->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    primary.dwBufferBytes = 100;
    IDirectSoundBuffer* q = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&primary, &q, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, LocksWrapInTwoPartsAndDuplicatesShareTheData) {
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 8), 100, kControls);
    ASSERT_NE(b, nullptr);
    struct Case {
        DWORD offset, bytes;
        DWORD first, second;
        HRESULT result;
    };
    // The buffer holds 100 bytes. From 90, a lock of 30 gets the 10 up to the end and 20 more from
    // the start; from 99, a lock of 100 gets 1 and 99. An offset equal to the size, a length above
    // it and a length of 0 are refused.
    for (const Case c : {Case{0, 100, 100, 0, DS_OK}, Case{90, 30, 10, 20, DS_OK}, Case{99, 100, 1, 99, DS_OK},
                         Case{100, 1, 0, 0, DSERR_INVALIDPARAM}, Case{0, 101, 0, 0, DSERR_INVALIDPARAM},
                         Case{0, 0, 0, 0, DSERR_INVALIDPARAM}}) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes);
        void* p1 = nullptr;
        void* p2 = nullptr;
        // Preset to 7 so that a lock without a second part has to write the 0 itself.
        DWORD n1 = 7, n2 = 7;
        ASSERT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, 0), c.result);
        if (c.result != DS_OK) continue;
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        EXPECT_EQ(p2 != nullptr, c.second != 0);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }
    // A wrapping lock without a second part is refused; a foreign pointer too.
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(b->Lock(90, 30, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    std::uint8_t other[4];
    EXPECT_EQ(b->Unlock(other, 4, nullptr, 0), DSERR_INVALIDPARAM);

    // Written through the original, read through the duplicate.
    void* p2 = nullptr;
    DWORD n2 = 0;
    ASSERT_EQ(b->Lock(0, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memset(p1, 0x42, n1);
    b->Unlock(p1, n1, p2, n2);
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(b, &dup), DS_OK);
    made.push_back(dup);
    ASSERT_EQ(dup->Lock(50, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(p1)[0], 0x42);
    dup->Unlock(p1, n1, p2, n2);
    // Each plays on its own.
    dup->Play(0, 0, DSBPLAY_LOOPING);
    // Preset to a value that is neither result, so GetStatus must write the 0.
    DWORD status = 9;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    dup->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(DirectSoundTest, ABufferPlaysToItsEndOrLoops) {
    IDirectSoundBuffer* once = Make(Pcm(1, 22050, 16), 200, kControls);  // 100 frames
    IDirectSoundBuffer* loop = Make(Pcm(1, 22050, 16), 200, kControls);
    Fill(once, std::vector<std::int16_t>(100, 1000));
    Fill(loop, std::vector<std::int16_t>(100, 20));
    once->Play(0, 0, 0);
    loop->Play(0, 0, DSBPLAY_LOOPING);
    DWORD play = 0, write = 0;
    std::vector<std::int16_t> mix = Mix(60);
    EXPECT_EQ(mix[0], 1020);
    once->GetCurrentPosition(&play, &write);
    // 60 frames of 2 bytes. The mix runs at the buffer's own rate, so one mix frame uses one
    // source frame.
    EXPECT_EQ(play, 120u);
    // 10 ms at 22050 Hz is 220.5 frames, taken as 221, or 442 bytes: 120 + 442 = 562, which wraps
    // to 162 in a buffer of 200.
    EXPECT_EQ(write, (120u + 2 * 221) % 200) << "10 ms ahead, wrapped";
    mix = Mix(60);
    // The first call used 60 of the 100 frames, so frame 39 of this one is the last that holds
    // both sounds.
    EXPECT_EQ(mix[2 * 39], 1020);
    EXPECT_EQ(mix[2 * 40], 20) << "the first has ended, the loop goes on";
    DWORD status = 0;
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    once->GetCurrentPosition(&play, nullptr);
    // Reaching the end rewinds the buffer, so a later Play starts from the beginning.
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(layer::PlayingDirectSoundBuffers(), 1);
    loop->Stop();
    EXPECT_EQ(Mix(1)[0], 0);
    // SetCurrentPosition starts where asked.
    ASSERT_EQ(once->SetCurrentPosition(196), DS_OK);
    once->Play(0, 0, 0);
    mix = Mix(4);
    // Byte 196 is frame 98, leaving two frames: index 2 is the second one's left sample, index 4
    // already silence.
    EXPECT_EQ(mix[2], 1000);
    EXPECT_EQ(mix[4], 0);
    EXPECT_EQ(once->SetCurrentPosition(200), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, VolumePanAndFrequencyShapeTheMix) {
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), 2000, kControls);
    // Every sample is equal and the buffer loops, so the level heard does not depend on how far
    // earlier cases played.
    Fill(b, std::vector<std::int16_t>(1000, 10000));
    b->Play(0, 0, DSBPLAY_LOOPING);
    struct Case {
        LONG volume, pan;
        double left, right;
    };
    // Volume and pan are in hundredths of a decibel. -600 is -6 dB, a factor of 0.5012, so 10000
    // becomes 5012. A positive pan lowers the left side only: 2000 is -20 dB, leaving 1000. The
    // two add up, so volume -2000 with pan 10000 leaves 1000 on the right and nothing on the left.
    for (const Case c : {Case{0, 0, 10000, 10000}, Case{-600, 0, 5012, 5012}, Case{0, 2000, 1000, 10000},
                         Case{0, -1984, 10000, 1019}, Case{-2000, 10000, 0, 1000}, Case{-10000, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        const std::vector<std::int16_t> mix = Mix(2);
        EXPECT_NEAR(mix[0], c.left, 2);
        EXPECT_NEAR(mix[1], c.right, 2);
    }
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    // Made without the control flags, so even values that would otherwise be valid are refused.
    IDirectSoundBuffer* plain = Make(Pcm(1, 22050, 16), 200, DSBCAPS_STATIC);
    EXPECT_EQ(plain->SetVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(0), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, FrequencyResamplesStereoAndEightBitData) {
    // A stereo 8-bit ramp at 11025 Hz: each source frame lasts two mix frames,
    // the one between them interpolated.
    IDirectSoundBuffer* b = Make(Pcm(2, 11025, 8), 8, kControls);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    // Eight-bit samples are unsigned with silence at 0x80, left and right alternating. 0x90
    // becomes (0x90 - 0x80) * 256 = 4096, and 0x70 becomes -4096.
    const std::uint8_t frames[8] = {0x80, 0x80, 0x90, 0x70, 0xA0, 0x60, 0xB0, 0x50};
    std::memcpy(p1, frames, 8);
    b->Unlock(p1, n1, p2, n2);
    b->Play(0, 0, 0);
    std::vector<std::int16_t> mix = Mix(8);
    // Odd frames are midpoints, such as 2048 between 0 and 4096. The last source frame has none
    // after it to blend with, so 12288 is held for both of its mix frames.
    const std::int16_t expected[16] = {0, 0, 2048, -2048, 4096, -4096, 6144, -6144,
                                       8192, -8192, 10240, -10240, 12288, -12288, 12288, -12288};
    EXPECT_EQ(std::vector<std::int16_t>(mix.begin(), mix.end()), std::vector<std::int16_t>(expected, expected + 16));
    // Twice the rate: every source frame once; the buffer is done after 4.
    ASSERT_EQ(b->SetFrequency(44100), DS_OK);
    DWORD rate = 0;
    b->GetFrequency(&rate);
    EXPECT_EQ(rate, 44100u);
    b->Play(0, 0, 0);
    mix = Mix(4);
    // Each mix frame now steps over two source frames, so the second one is source frame 2: (0xA0
    // - 0x80) * 256 = 8192.
    EXPECT_EQ(mix[2], 8192);
    EXPECT_EQ(mix[6], 0) << "ended after two mix frames";
    b->SetFrequency(DSBFREQUENCY_ORIGINAL);
    b->GetFrequency(&rate);
    EXPECT_EQ(rate, 11025u);
}

TEST_F(DirectSoundTest, LostBuffersStopUntilRestored) {
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), 200, kControls);
    Fill(b, std::vector<std::int16_t>(100, 500));
    b->Play(0, 0, DSBPLAY_LOOPING);
    layer::LoseDirectSoundBuffers();
    DWORD status = 0;
    b->GetStatus(&status);
    // The whole status is compared, so losing the memory must also clear the playing and looping
    // flags.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(Mix(1)[0], 0);
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    IDirectSoundBuffer* dup = nullptr;
    // Duplicating succeeds even though the memory is lost; the loss shows in the duplicate's
    // status instead.
    ASSERT_EQ(ds->DuplicateSoundBuffer(b, &dup), DS_OK);
    made.push_back(dup);
    dup->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST) << "a duplicate of lost memory is lost";
    ASSERT_EQ(b->Restore(), DS_OK);
    // Restore does not resume the sound by itself here: the buffer is played again, and its 500s
    // are gone, so a caller has to refill it first to be heard.
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Mix(1)[0], 0) << "restored memory holds silence until refilled";
}

}  // namespace
