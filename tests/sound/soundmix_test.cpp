// The captured mix of a scripted scene on the headless host's recording
// audio device: two effects panned apart and one stream, started at set
// times by the manager while the frame loop updates the devices. The
// capture is checked for each sound's level, its side and when it starts
// and ends, to the frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dsound/dsound_layer.h"
#include "platform/mm/mmtimer_layer.h"
#include "sound/dsoundstream.h"
#include "stream_fixture.h"
#include "support/headless.h"

namespace {

using namespace win;
using soundtest::Frame;
using soundtest::WriteSound;

// Mix frames from the scene's start to a time in ms (the scene starts on a
// whole number of frames).
std::size_t At(u32 ms) { return static_cast<std::size_t>(ms) * 22050 / 1000; }

TEST(SoundMix, TwoEffectsPannedApartAndAStreamAreHeardWhereAndWhenScripted) {
    ResetHeadlessHost(1000);
    layer::RegisterDirectSoundModule();
    soundtest::MakeMainWindow();
    TempDir dir(true);
    const wave::Format mono{1, 22050, 16};
    WriteSound(dir, 3001, mono, wave::Pcm(std::vector<i32>(11025, 8000), 16));   // 0.5 s
    WriteSound(dir, 3002, mono, wave::Pcm(std::vector<i32>(11025, -4000), 16));  // 0.5 s
    // The stream: 1 s, compressed; its level settles after the first codes.
    const wave::Bytes song = wave::Pcm(std::vector<i32>(22050, 2000), 16);
    WriteSound(dir, 4001, mono, song, true);
    const std::vector<Frame> songHeard = soundtest::AsFrames(soundtest::Heard(song, 16, true), mono);
    ASSERT_EQ(CreateDirectSoundDevice(3000, 999, nullptr, false), 1);
    ASSERT_EQ(CreateDirectSoundStreamDevice(4000, 999, nullptr), 1);
    SetPrimaryFormat(2, 22050, 16);

    struct Cue {
        u32 ms;
        u32 id;
        i32 pan;
        i32 volume;
    };
    const Cue script[] = {
        {0, 3001, -127, 100},   // full left
        {200, 4001, 0, 50},     // centre, 20 dB down: a tenth
        {400, 3002, 127, 100},  // full right
    };
    host::Headless().ClearCapturedAudio();
    std::vector<bool> playingAt1100;
    for (u32 ms = 0; ms < 1600; ms += 20) {
        for (const Cue& c : script) {
            if (c.ms == ms) {
                ASSERT_NE(GSSound::Play(c.id, 1, 0, c.pan, c.volume, 0), 0) << c.id;
            }
        }
        layer::AdvanceVirtualTime(20);
        GSSound::UpdateAll();
        if (ms + 20 == 1100) playingAt1100 = {GSSound::IsPlaying(3001) != 0, GSSound::IsPlaying(4001) != 0};
    }
    const std::vector<std::uint8_t> bytes = host::Headless().CapturedAudio();
    std::vector<Frame> mix;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        mix.emplace_back(static_cast<i16>(bytes[i] | (bytes[i + 1] << 8)),
                         static_cast<i16>(bytes[i + 2] | (bytes[i + 3] << 8)));
    ASSERT_EQ(mix.size(), At(1600));

    // What each frame should hold: the sum of the sounds heard then, each on
    // its side at its level.
    auto expected = [&](std::size_t f) {
        i32 left = 0;
        i32 right = 0;
        if (f < At(500)) left += 8000;
        if (f >= At(400) && f < At(900)) right -= 4000;
        if (f >= At(200) && f < At(1200)) {
            const i32 s = songHeard[f - At(200)].first;
            const i32 tenth = static_cast<i32>((static_cast<i64>(s) * 6554) >> 16);  // -20 dB
            left += tenth;
            right += tenth;
        }
        return Frame(left, right);
    };
    u32 wrong = 0;
    for (std::size_t f = 0; f < mix.size(); ++f)
        if (mix[f] != expected(f) && wrong++ < 5)
            ADD_FAILURE() << "frame " << f << " (" << f * 1000 / 22050 << " ms): heard " << mix[f].first << ", "
                          << mix[f].second << "; wanted " << expected(f).first << ", " << expected(f).second;
    EXPECT_EQ(wrong, 0u);
    // The stream's settled level is a tenth of its samples' on both sides.
    EXPECT_NEAR(mix[At(1000)].first, 200, 2);
    EXPECT_EQ(mix[At(1000)].first, mix[At(1000)].second);

    // The sounds were released once heard out: the effects when they ended,
    // the stream after its queued audio.
    EXPECT_EQ(playingAt1100, (std::vector<bool>{false, true}));
    EXPECT_EQ(GSSound::IsPlaying(4001), 0);
    EXPECT_EQ(layer::PlayingDirectSoundBuffers(), 0);
    CloseSoundDevices();
    EXPECT_EQ(layer::LiveDirectSoundBuffers(), 0);
    gApp.mainWindow = nullptr;
}

}  // namespace
