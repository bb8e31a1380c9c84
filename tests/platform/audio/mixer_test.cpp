// The software mix: sources summed and clipped into the headless host's
// output, which opens with the first source and closes after the last.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_headless.h"

namespace {

using namespace win;

// Adds a constant to every left sample and its negation to every right one.
class Constant : public audio::Source {
public:
    explicit Constant(std::int32_t v) : value(v) {}
    void MixInto(std::int32_t* sums, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i) {
            sums[2 * i] += value;
            sums[2 * i + 1] -= value;
        }
        mixed += frames;
    }
    std::int32_t value;
    std::size_t mixed = 0;
};

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

TEST(AudioMixer, SourcesAreSummedClippedAndHeardWhileTheOutputIsOpen) {
    host::HeadlessHost& h = host::Headless();
    host::Install(nullptr);
    h.SetVirtual(true);
    h.SetTime(1000);
    Constant a(20000), b(20000), c(-5000);
    ASSERT_TRUE(audio::AddSource(&a));
    EXPECT_TRUE(audio::OutputOpen());
    audio::AddSource(&b);
    h.ClearCapturedAudio();
    h.Advance(100);  // 2205 frames
    std::vector<std::int16_t> s = Samples(h.CapturedAudio());
    ASSERT_EQ(s.size(), 2205u * 2);
    EXPECT_EQ(s[0], 32767);   // 40000 clipped
    EXPECT_EQ(s[1], -32768);  // -40000 clipped

    audio::AddSource(&c);
    audio::RemoveSource(&b);
    h.ClearCapturedAudio();
    h.Advance(10);
    s = Samples(h.CapturedAudio());
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0], 15000);
    EXPECT_EQ(s[1], -15000);

    audio::RemoveSource(&a);
    audio::RemoveSource(&c);
    EXPECT_FALSE(audio::OutputOpen());
    const std::size_t heard = a.mixed;
    h.Advance(100);
    EXPECT_EQ(a.mixed, heard);  // a removed source is never called again
}

}  // namespace
