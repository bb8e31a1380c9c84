// The headless host's audio (mixed into a capture buffer as the virtual
// clock moves), its record of display mode changes, the vertical-blank wait
// on its clocks, OpenGL (EGL on Mesa, read back with glReadPixels through
// functions fetched from the host), and the Host defaults that answer "not
// available".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/host/host_headless.h"
#include "support/headless.h"

using namespace win;

namespace {

class HeadlessAudio : public ::testing::Test {
protected:
    void SetUp() override { ResetHeadlessHost(1000); }
    void TearDown() override {
        host::Headless().CloseAudio();
        host::Headless().ClearCapturedAudio();
        host::Headless().SetAudioCaptureLimit(host::HeadlessHost::kDefaultAudioCaptureLimit);
        ResetHeadlessHost(0);
    }
    // A mixer that writes a running byte counter, so that every byte of the
    // capture shows which call made it and in what order.
    host::AudioMixer Counter() {
        return [this](std::uint8_t* buffer, std::size_t bytes) {
            ++calls_;
            for (std::size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<std::uint8_t>(written_++);
        };
    }
    int calls_ = 0;
    std::size_t written_ = 0;
};

TEST_F(HeadlessAudio, EachMillisecondOfVirtualTimeAsksForRateOver1000Frames) {
    struct Case {
        host::AudioFormat format;
        std::vector<std::uint32_t> steps;  // ms the clock moves, one by one
        std::size_t frames;                // frames owed in all
    };
    const Case cases[] = {
        {{22050, 2, 16}, {10}, 220},                           // 220.5 frames: the half is owed later
        {{22050, 2, 16}, {10, 10}, 441},                       // ... and paid here
        {{22050, 1, 8}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 220},  // no fraction lost step by step
        {{11025, 1, 16}, {1000}, 11025},
        {{44100, 2, 8}, {3, 0, 7}, 441},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.rate);
        written_ = 0;
        host::HeadlessHost& h = host::Headless();
        ASSERT_TRUE(h.OpenAudio(c.format, Counter()));
        h.Advance(50);
        EXPECT_TRUE(h.CapturedAudio().empty()) << "opened paused";
        h.PauseAudio(false);
        for (std::uint32_t ms : c.steps) h.Wait(ms);
        const std::vector<std::uint8_t> got = h.CapturedAudio();
        ASSERT_EQ(got.size(), c.frames * static_cast<std::size_t>(c.format.BytesPerFrame()));
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], static_cast<std::uint8_t>(i)) << "byte " << i << " is the mixer's, in order";
        h.CloseAudio();
    }
}

TEST_F(HeadlessAudio, PausedTimeIsNotOwedAndClosingStopsTheMixer) {
    host::HeadlessHost& h = host::Headless();
    const host::AudioFormat format{8000, 1, 8};
    ASSERT_TRUE(h.OpenAudio(format, Counter()));
    EXPECT_FALSE(h.OpenAudio(format, Counter())) << "one device";
    h.PauseAudio(false);
    h.Advance(10);
    h.PauseAudio(true);
    h.Advance(500);
    h.PauseAudio(false);
    h.SetTime(h.Milliseconds() + 5);
    EXPECT_EQ(h.CapturedAudio().size(), 120u) << "80 frames, none for the pause, 40 more";
    h.SetTime(0);  // back in time: nothing owed, nothing taken back
    EXPECT_EQ(h.CapturedAudio().size(), 120u);

    h.CloseAudio();
    const int calls = calls_;
    h.Advance(100);
    EXPECT_EQ(calls_, calls);
    EXPECT_EQ(h.CapturedAudio().size(), 120u) << "kept after closing";

    // The real clock mixes nothing.
    ASSERT_TRUE(h.OpenAudio(format, Counter()));
    EXPECT_TRUE(h.CapturedAudio().empty()) << "a new opening starts a new capture";
    h.PauseAudio(false);
    h.SetVirtual(false);
    h.Advance(100);
    h.SetVirtual(true);
    EXPECT_TRUE(h.CapturedAudio().empty());
}

TEST_F(HeadlessAudio, ALongRunKeepsOnlyTheNewestBytesUpToTheLimit) {
    struct Case {
        host::AudioFormat format;
        std::size_t limit;
    };
    // A limit that is no whole number of frames keeps whole frames below it.
    const Case cases[] = {{{8000, 1, 8}, 1000}, {{22050, 2, 16}, 1002}, {{44100, 2, 16}, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        written_ = 0;
        host::HeadlessHost& h = host::Headless();
        h.SetAudioCaptureLimit(c.limit);
        ASSERT_TRUE(h.OpenAudio(c.format, Counter()));
        h.PauseAudio(false);
        std::size_t largest = 0;
        for (int step = 0; step < 600; ++step) {  // ten minutes in 1 s steps
            h.Wait(1000);
            largest = std::max(largest, h.CapturedAudio().size());
        }
        EXPECT_LE(largest, c.limit);
        const std::vector<std::uint8_t> got = h.CapturedAudio();
        const auto frame = static_cast<std::size_t>(c.format.BytesPerFrame());
        ASSERT_GE(got.size(), frame);
        EXPECT_EQ(got.size() % frame, 0u);
        EXPECT_EQ(written_, 600u * c.format.rate * frame) << "every byte owed was still mixed";
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], static_cast<std::uint8_t>(written_ - got.size() + i)) << "the newest bytes, in order";
        h.CloseAudio();
    }
}

TEST_F(HeadlessAudio, BadFormatsAndAMissingMixerAreRefused) {
    const host::AudioFormat bad[] = {{7999, 1, 8}, {48001, 2, 16}, {22050, 0, 16}, {22050, 3, 16}, {22050, 2, 12}};
    for (const host::AudioFormat& f : bad) EXPECT_FALSE(host::Headless().OpenAudio(f, Counter())) << f.rate;
    EXPECT_FALSE(host::Headless().OpenAudio(host::AudioFormat{}, nullptr));
    EXPECT_TRUE(host::Headless().OpenAudio(host::AudioFormat{48000, 2, 16}, Counter()));
}

using Mode = host::Host::DisplayMode;

TEST(HeadlessDisplay, RecordsEveryModeSetInOrderUntilCleared) {
    ResetHeadlessHost(0);
    host::HeadlessHost& h = host::Headless();
    EXPECT_EQ(h.DisplayModeChanges().back(), (Mode{640, 480, 16}));
    h.ResetDisplay();
    EXPECT_TRUE(h.DisplayModeChanges().empty()) << "reset forgets";
    h.SetDisplayModes({{640, 480, 8}, {800, 600, 16}});
    h.ClearDisplayModeChanges();
    EXPECT_TRUE(h.ChangeDisplayMode(Mode{800, 600, 16}));
    EXPECT_FALSE(h.ChangeDisplayMode(Mode{1024, 768, 16})) << "not offered";
    h.SetDisplayMode(Mode{123, 45, 32});  // any mode, unchecked
    EXPECT_TRUE(h.ChangeDisplayMode(Mode{640, 480, 8}));
    EXPECT_TRUE(h.ChangeDisplayMode(Mode{640, 480, 8}));  // set again: recorded again
    EXPECT_EQ(h.DisplayModeChanges(),
              (std::vector<Mode>{{800, 600, 16}, {123, 45, 32}, {640, 480, 8}, {640, 480, 8}}));
    EXPECT_EQ(h.CurrentDisplayMode(), (Mode{640, 480, 8}));
    h.ClearDisplayModeChanges();
    EXPECT_TRUE(h.DisplayModeChanges().empty());
    EXPECT_EQ(h.CurrentDisplayMode(), (Mode{640, 480, 8})) << "clearing the record keeps the mode";
    h.SetDisplayMode(Mode{320, 240, 8});
    h.ResetDisplay();
    EXPECT_TRUE(h.DisplayModeChanges().empty());
    EXPECT_EQ(h.CurrentDisplayMode(), (Mode{640, 480, 16}));
}

TEST(HeadlessVerticalBlank, WaitsForTheNextSixtiethOfASecondOnTheVirtualClock) {
    struct Case {
        std::uint32_t now;
        std::uint32_t after;
    };
    // Ticks at the whole milliseconds nearest n * 1000 / 60; on a tick, the next one.
    const Case cases[] = {{0, 17},    {1, 17},     {16, 17},    {17, 33},          {32, 33},
                          {33, 50},   {49, 50},    {50, 67},    {66, 67},          {67, 83},
                          {83, 100},  {99, 100},   {100, 117},  {999, 1000},       {1000, 1017},
                          {59983, 60000}, {60000, 60017}, {0xFFFFFFFFu, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        ResetHeadlessHost(c.now);
        host::Headless().WaitForVerticalBlank();
        EXPECT_EQ(host::Headless().Milliseconds(), c.after);
    }
    // Frame after frame the beat keeps its 17, 16, 17 ms rhythm.
    ResetHeadlessHost(5);
    std::vector<std::uint32_t> ticks;
    for (int i = 0; i < 6; ++i) {
        host::Headless().WaitForVerticalBlank();
        ticks.push_back(host::Headless().Milliseconds());
    }
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{17, 33, 50, 67, 83, 100}));
    ResetHeadlessHost(0);
}

// A clock that moves only by Wait, counting the calls made on it.
struct CountingClock final : host::Host {
    std::uint32_t Milliseconds() override {
        ++reads;
        return now;
    }
    void Wait(std::uint32_t ms) override {
        waits.push_back(ms);
        now += ms;
    }
    bool HasDisplay() const override { return false; }
    std::uint32_t now = 0;
    int reads = 0;
    std::vector<std::uint32_t> waits;
};

TEST(HostDefaults, VerticalBlankIsOneWaitOfTheTimeLeftNeverAPoll) {
    CountingClock h;
    h.now = 40;
    h.WaitForVerticalBlank();
    EXPECT_EQ(h.waits, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(h.reads, 1) << "one look at the clock, then one wait";
    h.WaitForVerticalBlank();
    EXPECT_EQ(h.waits, (std::vector<std::uint32_t>{10, 17}));
    EXPECT_EQ(h.now, 67u);
}

// A host with only a clock: what it does not offer answers "not available".
struct ClockOnly final : host::Host {
    std::uint32_t Milliseconds() override { return 0; }
    void Wait(std::uint32_t) override {}
    bool HasDisplay() const override { return false; }
};

TEST(HostDefaults, OpenGlAndAudioAreNotAvailable) {
    ClockOnly h;
    EXPECT_FALSE(h.HasGl());
    EXPECT_EQ(h.CreateGlContext(host::GlConfig{true, 16, 16}), nullptr);
    EXPECT_FALSE(h.MakeGlCurrent(nullptr));
    EXPECT_EQ(h.GlFunction("glClear"), nullptr);
    EXPECT_FALSE(h.OpenAudio(host::AudioFormat{}, [](std::uint8_t*, std::size_t) {}));
    h.PauseAudio(false);
    h.CloseAudio();
}

// Our declarations of the GL calls the test makes.
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned int);
using ReadPixelsFn = void (*)(int, int, int, int, unsigned int, unsigned int, void*);
using FinishFn = void (*)();
using GetErrorFn = unsigned int (*)();
constexpr unsigned int kColorBufferBit = 0x4000;
constexpr unsigned int kRgba = 0x1908;
constexpr unsigned int kUnsignedByte = 0x1401;

TEST(HeadlessGl, AClearedPbufferReadsBackItsColour) {
    host::HeadlessHost& h = host::Headless();
    if (!h.HasGl()) GTEST_SKIP() << "no EGL or no driver on this machine";
    EXPECT_EQ(h.CreateGlContext(host::GlConfig{true, 0, 8}), nullptr) << "no size";

    host::GlContext* context = h.CreateGlContext(host::GlConfig{true, 16, 8});
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->width, 16);
    EXPECT_EQ(context->height, 8);
    ASSERT_TRUE(h.MakeGlCurrent(context));
    auto clearColor = reinterpret_cast<ClearColorFn>(h.GlFunction("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(h.GlFunction("glClear"));
    auto readPixels = reinterpret_cast<ReadPixelsFn>(h.GlFunction("glReadPixels"));
    auto finish = reinterpret_cast<FinishFn>(h.GlFunction("glFinish"));
    auto getError = reinterpret_cast<GetErrorFn>(h.GlFunction("glGetError"));
    ASSERT_TRUE(clearColor && clear && readPixels && finish && getError);

    clearColor(1.0f, 0.5f, 0.25f, 1.0f);
    clear(kColorBufferBit);
    finish();
    std::vector<std::uint8_t> pixels(16u * 8u * 4u, 0);
    readPixels(0, 0, 16, 8, kRgba, kUnsignedByte, pixels.data());
    EXPECT_EQ(getError(), 0u);
    for (std::size_t p = 0; p < 16u * 8u; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(pixels[4 * p], 255);
        EXPECT_NEAR(pixels[4 * p + 1], 128, 1);
        EXPECT_NEAR(pixels[4 * p + 2], 64, 1);
        EXPECT_EQ(pixels[4 * p + 3], 255);
        if (HasFailure()) break;
    }
    h.SwapGlBuffers(context);  // a pbuffer has nothing to show: whatever EGL answers, nothing breaks
    EXPECT_TRUE(h.MakeGlCurrent(nullptr));
    h.DestroyGlContext(context);
}

}  // namespace
