// Waves played from memory (sndPlaySound, PlaySound): what is accepted, what
// the mix hears (resampled, stereo, looping), one sound at a time, stopping,
// and the synchronous play that returns once the sound has played.
#include "platform/mm/playsound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "wave/wave_writer.h"

namespace {

using namespace win;
using Frame = std::pair<int, int>;

// With SND_MEMORY the name parameter carries a pointer to the wave image instead of text, hence
// the cast.
LPCSTR Image(const wave::Bytes& bytes) { return reinterpret_cast<LPCSTR>(bytes.data()); }

// Gives just the frames mixed during these milliseconds, since the capture is emptied first. One
// millisecond at 22050 Hz is about 22 frames.
std::vector<Frame> Listen(DWORD ms) {
    host::HeadlessHost& h = host::Headless();
    h.ClearCapturedAudio();
    layer::AdvanceVirtualTime(ms);
    const std::vector<std::uint8_t> b = h.CapturedAudio();
    std::vector<Frame> out;
    // A frame is four bytes, left then right, low byte first; the cast restores the sign. The
    // bytes 0x18 0xFC make 0xFC18, which is 64536 and becomes -1000.
    for (std::size_t i = 0; i + 3 < b.size(); i += 4)
        out.emplace_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)),
                         static_cast<std::int16_t>(b[i + 2] | (b[i + 3] << 8)));
    return out;
}

class PlaySoundTest : public ::testing::Test {
protected:
    void SetUp() override { ResetHeadlessHost(1000); }
    void TearDown() override {
        // A null sound stops what still plays, so the next test starts in silence.
        sndPlaySound(nullptr, 0);
        EXPECT_FALSE(layer::MemorySoundPlaying());
    }
};

TEST_F(PlaySoundTest, OnlyPcmWaveImagesAreAccepted) {
    const wave::Bytes good = wave::BuildWav({1, 22050, 16}, wave::Pcm({100, 200}, 16));
    // Patches a copy at a byte offset, leaving the good image for the last check. Each refusal is
    // thus due to one change: the chunk name is at 12, the format tag at 20, channels at 22, rate
    // at 24, bits at 34.
    auto changed = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        wave::Bytes out = good;
        std::memcpy(out.data() + at, bytes.data(), bytes.size());
        return out;
    };
    struct Case {
        const char* what;
        wave::Bytes image;
        UINT flags;
    };
    // A RIFF size of 36 ends the file at byte 44, just where the samples start. Renaming the chunk
    // at 12 to "data" makes data come before a format is known. The last two rows use the good
    // image and fail by their flags alone.
    const Case cases[] = {
        {"not RIFF", changed(0, {'R', 'I', 'F', 'X'}), SND_ASYNC | SND_MEMORY},
        {"not WAVE", changed(8, {'A', 'V', 'I', ' '}), SND_ASYNC | SND_MEMORY},
        {"compressed format tag", changed(20, {2, 0}), SND_ASYNC | SND_MEMORY},
        {"three channels", changed(22, {3, 0}), SND_ASYNC | SND_MEMORY},
        {"12 bits", changed(34, {12, 0}), SND_ASYNC | SND_MEMORY},
        {"no rate", changed(24, {0, 0, 0, 0}), SND_ASYNC | SND_MEMORY},
        {"no data chunk within the RIFF size", changed(4, {36, 0, 0, 0}), SND_ASYNC | SND_MEMORY},
        {"data before the format", changed(12, {'d', 'a', 't', 'a'}), SND_ASYNC | SND_MEMORY},
        {"a file name", good, SND_ASYNC},
        {"looping without async", good, SND_MEMORY | SND_LOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sndPlaySound(Image(c.image), c.flags), FALSE);
        EXPECT_FALSE(layer::MemorySoundPlaying());
    }
    // The unpatched image is accepted, which shows that the refusals above came from the changes.
    EXPECT_EQ(PlaySound(Image(good), nullptr, SND_ASYNC | SND_MEMORY | SND_NODEFAULT), TRUE);
    EXPECT_TRUE(layer::MemorySoundPlaying());
}

TEST_F(PlaySoundTest, TheMixHearsTheSoundAtItsRateAndChannels) {
    // 11025 Hz 8-bit mono: each sample twice at the mix rate; a chunk of odd
    // size before the data is passed over with its pad byte.
    const wave::Bytes slow = wave::Pcm({-25600, 12800, 25600}, 8);
    // The samples are multiples of 256, so they survive 8 bits exactly: 12800 is 50 x 256.
    wave::Bytes image = wave::BuildWav({1, 11025, 8}, slow);
    const wave::Bytes extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the end of the format chunk: 12 bytes of RIFF header, 8 of chunk header and 16
    // of format.
    image.insert(image.begin() + 36, extra.begin(), extra.end());
    // The RIFF size must grow by the 12 bytes put in, or the end of the data would lie outside it.
    // The sum still fits the low byte.
    image[4] = static_cast<std::uint8_t>(image[4] + extra.size());
    ASSERT_EQ(sndPlaySound(Image(image), SND_ASYNC | SND_MEMORY), TRUE);
    std::vector<Frame> heard = Listen(1);
    ASSERT_GE(heard.size(), 7u);
    const std::vector<Frame> wanted = {{-25600, -25600}, {-25600, -25600}, {12800, 12800}, {12800, 12800},
                                       {25600, 25600},   {25600, 25600},   {0, 0}};
    // Three samples give six frames, with mono on both sides; the seventh must already be silent.
    EXPECT_EQ(std::vector<Frame>(heard.begin(), heard.begin() + 7), wanted);
    EXPECT_FALSE(layer::MemorySoundPlaying()) << "it has ended";

    // Stereo, looping: left and right kept apart, the start follows the end.
    const wave::Bytes stereo = wave::BuildWav({2, 22050, 16}, wave::Pcm({1000, -1000, 2000, -2000}, 16));
    ASSERT_EQ(sndPlaySound(Image(stereo), SND_ASYNC | SND_MEMORY | SND_LOOP), TRUE);
    heard = Listen(1);
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard[0], Frame(1000, -1000));
    EXPECT_EQ(heard[1], Frame(2000, -2000));
    EXPECT_EQ(heard[2], Frame(1000, -1000));
    EXPECT_TRUE(layer::MemorySoundPlaying());

    // A new sound replaces it, unless SND_NOSTOP; null stops.
    const wave::Bytes other = wave::BuildWav({1, 22050, 16}, wave::Pcm(std::vector<int>(22050, 300), 16));
    // The looping sound is still playing, so SND_NOSTOP makes the call fail and leaves it alone.
    EXPECT_EQ(sndPlaySound(Image(other), SND_ASYNC | SND_MEMORY | SND_NOSTOP), FALSE);
    EXPECT_EQ(sndPlaySound(Image(other), SND_ASYNC | SND_MEMORY), TRUE);
    EXPECT_EQ(Listen(1).front(), Frame(300, 300));
    // The sound lasts 22050 samples, a full second, and only 1 ms has passed, so it is this call
    // that ends it.
    EXPECT_EQ(PlaySound(nullptr, nullptr, 0), TRUE);
    EXPECT_FALSE(layer::MemorySoundPlaying());
}

TEST_F(PlaySoundTest, WithoutAsyncTheCallReturnsWhenTheSoundHasPlayed) {
    const wave::Bytes image = wave::BuildWav({1, 22050, 16}, wave::Pcm(std::vector<int>(4410, 500), 16));
    const DWORD before = timeGetTime();
    host::Headless().ClearCapturedAudio();
    ASSERT_EQ(sndPlaySound(Image(image), SND_MEMORY), TRUE);
    // 4410 samples at 22050 Hz last 200 ms. The test doesn't advance the clock itself, so the call
    // must have done it while waiting.
    EXPECT_EQ(timeGetTime() - before, 200u);
    EXPECT_FALSE(layer::MemorySoundPlaying());
    const std::vector<std::uint8_t> captured = host::Headless().CapturedAudio();
    ASSERT_EQ(captured.size(), 4410u * 4);
    // The left sample of the last frame: the sound was played to its end and not cut short.
    EXPECT_EQ(static_cast<std::int16_t>(captured[4 * 4409] | (captured[4 * 4409 + 1] << 8)), 500);
}

}  // namespace
