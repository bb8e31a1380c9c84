// The SDL2 host's audio output on SDL's "dummy" driver (no sound card and no
// display needed): the mixer is called on SDL's audio thread with whole
// frames while unpaused, never before, and never after closing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "platform/host/host_sdl.h"
#include "support/waits.h"

using namespace win;

namespace {

class SdlDummyAudio : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved_ = old;
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        audio_.Close();
        if (saved_)
            ::setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }
    host::AudioMixer Mixer() {
        return [this](std::uint8_t* buffer, std::size_t bytes) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++calls_;
            if (bytes % 4 != 0) oddSize_ = true;
            if (buffer[0] != 0 || buffer[bytes - 1] != 0) notSilent_ = true;
            changed_.notify_all();
        };
    }
    // Waits for SDL's thread to have made a number of calls.
    bool WaitForCalls(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kvtest::kHangGuard, [&] { return calls_ >= count; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    std::optional<std::string> saved_;
    host::SdlAudio audio_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool oddSize_ = false;
    bool notSilent_ = false;
};

TEST_F(SdlDummyAudio, TheCallbackMixesWhileUnpausedAndStopsOnClosing) {
    const host::AudioFormat format{22050, 2, 16};
    EXPECT_FALSE(audio_.Open(host::AudioFormat{22050, 2, 12}, Mixer())) << "a bad format";
    if (!audio_.Open(format, Mixer())) GTEST_SKIP() << "SDL's dummy audio driver does not open: " << SDL_GetError();
    EXPECT_TRUE(audio_.IsOpen());
    EXPECT_FALSE(audio_.Open(format, Mixer())) << "one device";
    EXPECT_EQ(Calls(), 0) << "opened paused";

    audio_.Pause(false);
    ASSERT_TRUE(WaitForCalls(3)) << "the dummy driver's thread never asked for samples";
    audio_.Close();
    EXPECT_FALSE(audio_.IsOpen());
    const int calls = Calls();
    SDL_Delay(100);  // the dummy driver would have asked again by now
    EXPECT_EQ(Calls(), calls);
    EXPECT_FALSE(oddSize_) << "whole 16-bit stereo frames";
    EXPECT_FALSE(notSilent_) << "the buffer starts silent";

    // Closed, it opens again.
    ASSERT_TRUE(audio_.Open(host::AudioFormat{11025, 1, 8}, Mixer()));
    audio_.Close();
}

}  // namespace
