// Movies played through the buffer frame loop on the virtual clock: every
// codec with sound, pacing to the stream's own rate, the late-frame rule,
// the interruption byte and the joystick, the sixteenth movie without
// sound, the palette of an 8-bit output, the movie sound reaching its voice,
// and files that are refused without leaking what was opened.
#include "media/movie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "applib/app.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "avi/avi_writer.h"
#include "mkdata/mkdata.h"
#include "engine3d/software_only.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

using namespace win;
using layer::AdvanceVirtualTime;

// Both sides are multiples of 4, so an 8-bit row needs no padding and the 4 x 4 blocks of Cinepak
// and Video 1 cover the frame exactly.
constexpr i32 kW = 32;
constexpr i32 kH = 24;

// Each entry is different, and its red value is its own index, so a wrong or shifted palette shows
// up in a single colour.
const std::vector<avi::Colour> kPalette = [] {
    std::vector<avi::Colour> p(256, avi::Colour{0, 0, 0});
    for (int i = 0; i < 256; ++i) p[i] = {static_cast<u8>(i), static_cast<u8>(255 - i), 77};
    return p;
}();

// Frame n: palette index 100 + n everywhere.
std::vector<std::vector<u8>> Frames(int count) {
    std::vector<std::vector<u8>> frames;
    for (int n = 0; n < count; ++n) frames.emplace_back(kW * kH, static_cast<u8>(100 + n));
    return frames;
}

// One byte is one sample at 11025 a second, so 11025 bytes last one second. The level 0xC0 differs
// from the 0x80 that is silence in 8-bit sound.
avi::Audio Sound(u32 bytes) { return avi::Pcm8Audio(11025, std::vector<u8>(bytes, 0xC0)); }

// Records what each shown frame looked like, and can act on a frame.
class Recorder : public GS3DAvi {
public:
    void OnFrame() override {
        shown.push_back(static_cast<i32>(times.size()));
        times.push_back(timeGetTime());
        sounds.push_back(soundId);
        // The pixels may be read only between a successful Prepare and its Unprepare.
        if (buffer->Prepare(0) != 0) {
            firstPixel.push_back(buffer->pixels[0]);
            buffer->Unprepare(0);
        }
        // Called last, with the number of the shown frame counted from 0. The buffer is released
        // by then, so the action may prepare it again, and time it lets pass does not alter the
        // time recorded for this frame.
        if (act) act(static_cast<i32>(times.size()) - 1);
    }
    std::vector<i32> shown;  // the order of the frames shown (by count)
    std::vector<u32> times;
    std::vector<u32> sounds;
    std::vector<u8> firstPixel;
    std::function<void(i32)> act;
    GS3DBuffer* Buffer() const { return buffer; }
};

// Runs each movie on the headless host with a window, software devices and an 8-bit primary
// buffer. TearDown checks after every test that no stream or decompressor is left open.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        ResetInputState();
        // The module has to be registered before the devices start and before a movie looks for
        // sound output.
        layer::RegisterDirectSoundModule();
        softwareonly::StartDevices();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MovieTestWindow";
        RegisterClassA(&wc);
        gApp.mainWindow = CreateWindowExA(0, "MovieTestWindow", "main", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr,
                                          nullptr, nullptr);
        ASSERT_NE(gApp.mainWindow, nullptr);
        primary = new GS3DBuffer(320, 200, 8, true);
        // Neither 0 nor 1, so a test that reads one of those knows that the movie wrote the byte
        // itself.
        gMovieInterrupted = 7;
    }
    void TearDown() override {
        // Sounds may still be playing when a test ends and hold their streams open, so the devices
        // are closed before the live objects are counted.
        CloseSoundDevices();
        delete primary;
        softwareonly::StopDevices();
        EXPECT_EQ(layer::LiveAviStreams(), 0);
        EXPECT_EQ(layer::LiveDecompressors(), 0);
        EXPECT_EQ(layer::LiveAcmStreams(), 0);
        gApp.mainWindow = nullptr;
    }
    std::string Write(const char* name, const avi::Video& v, const avi::Audio* a) {
        return dir.MakeFile(name, avi::BuildAvi(v, a));
    }
    // The defaults give 15 frames a second, 66.7 ms each, with one second of sound. The file name
    // is fixed, so a second call in a test replaces the first movie.
    std::string RawMovie(int frames, u32 scale = 1, u32 rate = 15) {
        avi::Video v = avi::RawVideo8(kW, kH, Frames(frames), kPalette);
        v.scale = scale;
        v.rate = rate;
        const avi::Audio a = Sound(11025);
        return Write("raw.avi", v, &a);
    }
    TempDir dir{true};
    GS3DBuffer* primary = nullptr;
};

TEST_F(MovieTest, EveryCodecPlaysToItsEndWithSound) {
    std::vector<std::vector<u8>> rgb;
    for (const auto& f : Frames(12)) {
        std::vector<u8> c;
        // Turns each palette index into its three colour bytes, because the two encoders below
        // take colour frames and not indices.
        for (u8 i : f) c.insert(c.end(), kPalette[i].begin(), kPalette[i].end());
        rgb.push_back(c);
    }
    std::vector<i16> tone(11025, 3000);
    avi::Audio ima;
    ASSERT_TRUE(avi::ImaAudio(11025, tone, &ima));
    avi::Video cinepak, video1;
    // The first argument selects the codec: true for Cinepak, false for Video 1.
    ASSERT_TRUE(avi::EncodedVideo(true, kW, kH, rgb, &cinepak));
    ASSERT_TRUE(avi::EncodedVideo(false, kW, kH, rgb, &video1));
    struct Case {
        const char* name;
        avi::Video video;
        // Only a pointer, so the sounds have to outlive the table of cases.
        const avi::Audio* audio;
        u32 flags;
    };
    const avi::Audio pcm = Sound(11025);
    const Case cases[] = {
        {"raw 8-bit", avi::RawVideo8(kW, kH, Frames(12), kPalette), &pcm, MovieFlag::kEightBit},
        {"rle8", avi::Rle8Video(kW, kH, Frames(12), kPalette), &ima, MovieFlag::kEightBit},
        {"cinepak", cinepak, &ima, 0},
        {"video 1", video1, &pcm, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("movie.avi", c.video, c.audio);
        Recorder movie;
        ASSERT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, c.flags));
        EXPECT_EQ(gMovieInterrupted, 0);
        ASSERT_EQ(movie.shown.size(), 12u);
        // Frames 1.. play their sound on the first movie id; it stops with the movie.
        EXPECT_EQ(movie.sounds[1], kMovieSoundFirst);
        EXPECT_EQ(GSSound::IsPlaying(kMovieSoundFirst), 0);
        EXPECT_FALSE(movie.IsPlaying());
        // Exact pixel values are checked for the two palette formats only, where a pixel is an
        // index; Cinepak and Video 1 are lossy and decode to colours. Frames 0 and 11 hold 100 and
        // 111.
        if (c.flags & MovieFlag::kEightBit) {
            EXPECT_EQ(movie.firstPixel.front(), 100);
            EXPECT_EQ(movie.firstPixel.back(), 111);
        }
    }
}

TEST_F(MovieTest, FramesArePacedToScaleOverRateWithoutDrift) {
    // 2 / 29 s a frame is 68.97 ms; an integer frame rate would make it 71.
    const std::string file = RawMovie(20, 2, 29);
    Recorder movie;
    ASSERT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
    ASSERT_EQ(movie.times.size(), 20u);
    for (std::size_t n = 1; n < movie.times.size(); ++n) {
        const double due = n * 2000.0 / 29;
        // The tolerance stays at 1 ms however far the movie has run. At 71 ms a frame the last
        // one, n = 19, would come at 1349 ms instead of 1310, so a small error per frame cannot
        // hide.
        EXPECT_NEAR(movie.times[n] - movie.times[0], due, 1.0) << n;
    }
}

TEST_F(MovieTest, AFrameEndingLateSkipsDrawingTheNext) {
    const std::string file = RawMovie(8);  // 66.7 ms a frame
    Recorder movie;
    // Frame 2 takes 100 ms too long: frame 3 is decoded but not shown; frame 4 catches up.
    movie.act = [](i32 shown) {
        // Frame 2 is shown at about 133 ms and now ends at 233, which is 33 ms after frame 3 was
        // due at 200. Frame 4 is due at 267 and is on time again.
        if (shown == 2) AdvanceVirtualTime(100);
    };
    ASSERT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
    ASSERT_EQ(movie.firstPixel.size(), 7u);
    // 103, the pixel of frame 3, is missing, and the frames after it keep their order.
    const std::vector<u8> expected = {100, 101, 102, 104, 105, 106, 107};
    EXPECT_EQ(movie.firstPixel, expected);
    // Just 10 ms late is still on time.
    Recorder onTime;
    onTime.act = [](i32 shown) {
        // Frame 2 now ends at about 209 ms, 9 ms after frame 3 is due, which is within the limit,
        // so all eight frames are drawn.
        if (shown == 2) AdvanceVirtualTime(76);
    };
    ASSERT_TRUE(onTime.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
    EXPECT_EQ(onTime.firstPixel.size(), 8u);
}

TEST_F(MovieTest, InputEndsTheMovieAndSetsTheInterruptedByte) {
    const std::string file = RawMovie(10);
    struct Case {
        const char* name;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"key", [] { gInput.keyCode = VK_ESCAPE; }},
        {"character", [] { gInput.character = 'a'; }},
        {"mouse", [] { gInput.right |= GSBUTTON_PRESSED; }},
    };
    for (const Case& c : cases) {
        // The input is not cleared between the cases. Each movie still shows four frames, which
        // also proves that the key or character that ended one movie does not end the next at
        // once.
        SCOPED_TRACE(c.name);
        Recorder movie;
        movie.act = [&](i32 shown) {
            // Pressed while the fourth picture is on show, counted from 0, so no fifth may follow.
            if (shown == 3) c.press();
        };
        ASSERT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
        EXPECT_EQ(gMovieInterrupted, 1);
        EXPECT_EQ(movie.shown.size(), 4u);
    }
    // A mouse button merely held from before does not end it.
    Recorder held;
    // Down and held but without GSBUTTON_PRESSED, the state of a button that went down earlier.
    // The byte has to go back to 0 although the last case left it at 1.
    held.act = [](i32) { gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD; };
    ASSERT_TRUE(held.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
    EXPECT_EQ(gMovieInterrupted, 0);
    EXPECT_EQ(held.shown.size(), 10u);
}

// The game's movie: a joystick button newly pressed ends it, one held from the start does not.
// The buttons of the first (fake) joystick change at the movie's third frame.
class StickMovie : public KovraMovie {
public:
    explicit StickMovie(u32 later) : later_(later) {}
    void OnFrame() override {
        // The buttons change before the base class is called, so KovraMovie::OnFrame sees them in
        // the same frame and the movie ends after exactly 3 frames.
        if (++frames == 3) layer::MoveFakeJoystick(0, 32768, 32768, 32768, later_);
        KovraMovie::OnFrame();
    }
    i32 frames = 0;

private:
    u32 later_;
};

TEST_F(MovieTest, TheGameMovieEndsOnANewJoystickButton) {
    const std::string file = RawMovie(10);
    struct Case {
        u32 atStart;
        u32 later;
        u8 interrupted;
    };
    // Button bits at the start, button bits from the third frame, and the byte expected. Either of
    // the first two buttons ends the movie when newly pressed; {1, 1} is held throughout and {0,
    // 4} is the third button, and neither ends it.
    const Case cases[] = {{0, 1, 1}, {0, 2, 1}, {1, 1, 0}, {0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.atStart << " then " << c.later);
        layer::PlugFakeJoystick(0, "Stick", 1, 2, 4);
        layer::MoveFakeJoystick(0, 32768, 32768, 32768, c.atStart);
        StickMovie movie(c.later);
        ASSERT_TRUE(movie.Play(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit | MovieFlag::kKeepSound));
        layer::UnplugFakeJoystick(0);
        EXPECT_EQ(gMovieInterrupted, c.interrupted);
        EXPECT_EQ(movie.frames, c.interrupted ? 3 : 10);
    }
}

TEST_F(MovieTest, TheSixteenthMoviePlaysWithoutSound) {
    const std::string file = RawMovie(4);
    // The streams below are played directly and not by a movie, so the test has to create the
    // device they need.
    ASSERT_EQ(CreateAviAudioDevice(), 1);
    // Opens a new stream for each call, since PlayMovieSound takes the stream over. The caller
    // does not release it, even when no id is free; the count in TearDown confirms that it is
    // gone.
    auto open = [&] {
        PAVISTREAM stream = nullptr;
        EXPECT_EQ(AVIStreamOpenFromFileA(&stream, file.c_str(), streamtypeAUDIO, 0, OF_READ, nullptr), AVIERR_OK);
        return stream;
    };
    // Takes every movie sound id in rising order, so the movie below finds none left.
    for (u32 id = kMovieSoundFirst; id <= kMovieSoundLast; ++id) {
        ASSERT_EQ(PlayMovieSound(open(), true), id);
        EXPECT_EQ(GSSound::IsPlaying(id), 1);
    }
    // A sixteenth stream finds no id (and is released).
    EXPECT_EQ(PlayMovieSound(open(), true), 0u);
    Recorder movie;
    ASSERT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
    EXPECT_EQ(movie.shown.size(), 4u);
    // Id 0 means no sound. The movie still runs to its end, and the check after this one shows
    // that it took no id from a sound already playing.
    EXPECT_EQ(movie.sounds.back(), 0u);
    EXPECT_EQ(GSSound::IsPlaying(kMovieSoundLast), 1);
    // A sound-only movie first stops the movie sounds, then takes the first id.
    GS3DAvi sound;
    // Play returns with the sound still running, so the state can be looked at here. The first id
    // is in use again, while the second and the last are free.
    ASSERT_TRUE(sound.Play(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kAudioOnly));
    EXPECT_EQ(GSSound::IsPlaying(kMovieSoundFirst), 1);
    EXPECT_EQ(GSSound::IsPlaying(kMovieSoundFirst + 1), 0);
    EXPECT_EQ(GSSound::IsPlaying(kMovieSoundLast), 0);
}

TEST_F(MovieTest, TheMovieSoundFillsItsVoiceThenSilence) {
    std::vector<u8> samples(1000);
    // The values step by 7 and wrap at 256, so neighbouring samples differ and a copy shifted by a
    // few bytes would not match.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<u8>(i * 7);
    const avi::Audio a = avi::Pcm8Audio(11025, samples);
    const std::string file = Write("voice.avi", avi::RawVideo8(kW, kH, Frames(2), kPalette), &a);
    ASSERT_EQ(CreateAviAudioDevice(), 1);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileA(&stream, file.c_str(), streamtypeAUDIO, 0, OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(PlayMovieSound(stream, true), kMovieSoundFirst);
    IDirectSoundBuffer* voice = nullptr;
    // Only one sound is playing, so the single voice with a slot is the one that belongs to the
    // movie sound.
    for (SoundVoice& v : DirectSound().voices)
        if (v.slot >= 0) voice = v.buffer;
    ASSERT_NE(voice, nullptr);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Locks the whole ring from its start, so it comes back as one piece and the second pointer
    // has nothing to cover. The clock has not moved since the play, so this is the first filling.
    ASSERT_EQ(voice->Lock(0, GSSoundDeviceDirectStreamAvi::kRingBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    ASSERT_EQ(n1, GSSoundDeviceDirectStreamAvi::kRingBytes);
    const auto* ring = static_cast<const u8*>(p1);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), ring));
    // The first byte after the 1000 samples. The rest of the ring must be 0x80, the silence of
    // 8-bit sound, or old data would be heard after the end.
    EXPECT_EQ(ring[1000], 0x80);
    EXPECT_EQ(ring[n1 - 1], 0x80);
    voice->Unlock(p1, n1, p2, n2);
    GSSound::Stop(kMovieSoundFirst);
    EXPECT_EQ(GSSound::IsPlaying(kMovieSoundFirst), 0);
}

TEST_F(MovieTest, AnEightBitOutputTakesTheFirstFramesColoursAndTheSystemColours) {
    const std::string file = RawMovie(3);
    Recorder movie;
    GSPalette seen;
    movie.act = [&](i32 shown) {
        // Copied while the first frame is on show, because the buffer and its palette belong to
        // the movie and cannot be relied on after it ends.
        if (shown == 0 && movie.Buffer()->palette != nullptr) seen.Copy(*movie.Buffer()->palette);
    };
    ASSERT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
    GSPalette system;
    system.SetSystemColors();
    // Windows keeps ten system colours at each end of an 8-bit palette, so 10 and 245 are the
    // first and last entries that can come from the movie, and 0 and 255 are checked against the
    // system colours.
    for (int i : {10, 100, 245}) {
        EXPECT_EQ(seen.entries[i].red, kPalette[i][0]) << i;
        EXPECT_EQ(seen.entries[i].green, kPalette[i][1]) << i;
        EXPECT_EQ(seen.entries[i].blue, kPalette[i][2]) << i;
    }
    EXPECT_EQ(seen.entries[0].red, system.entries[0].red);
    EXPECT_EQ(seen.entries[255].green, system.entries[255].green);
}

// A movie asked for at another size than its frame's (a cast's movie in
// its area of the tackle box) fills a buffer of that size, each pixel the
// frame's nearest, whatever the codec: the picture is no larger than the
// place it was given and shows the whole frame.
TEST_F(MovieTest, AMovieAskedForAnotherSizeIsStretchedToIt) {
    std::vector<std::vector<u8>> frames, rgb;
    for (int n = 0; n < 4; ++n) {
        std::vector<u8> f(kW * kH), c;
        // Values run from 20 to 219, clear of the system colours at both ends. A step right adds 7
        // and a step down 13 before the wrap, so a pixel taken from a neighbouring place is
        // noticed.
        for (int i = 0; i < kW * kH; ++i) f[i] = static_cast<u8>(20 + (i % kW * 7 + i / kW * 13 + n) % 200);
        for (u8 i : f) c.insert(c.end(), kPalette[i].begin(), kPalette[i].end());
        frames.push_back(f);
        rgb.push_back(c);
    }
    avi::Video cinepak, video1;
    ASSERT_TRUE(avi::EncodedVideo(true, kW, kH, rgb, &cinepak));
    ASSERT_TRUE(avi::EncodedVideo(false, kW, kH, rgb, &video1));
    const avi::Audio pcm = Sound(4000);
    struct Case {
        const char* name;
        avi::Video video;
        u32 flags;
    };
    const Case cases[] = {{"raw 8-bit", avi::RawVideo8(kW, kH, frames, kPalette), MovieFlag::kEightBit},
                          {"cinepak", cinepak, 0},
                          {"video 1", video1, 0}};
    // The last frame's buffer as shown: its size, stride and bytes.
    struct Shown {
        i32 width = 0, height = 0, stride = 0, bytes = 0, originX = 0, originY = 0;
        std::vector<u8> pixels;
    };
    const auto play = [&](const std::string& file, u32 flags, i32 width, i32 height) {
        Recorder movie;
        Shown shown;
        // Each shown frame overwrites the last copy, so the final one remains. The bytes are
        // copied because the buffer does not outlive the movie.
        movie.act = [&](i32) {
            GS3DBuffer* b = movie.Buffer();
            ASSERT_NE(b->Prepare(0), 0);
            shown = Shown{b->width, b->height, b->stride, b->bytesPerPixel, b->originX, b->originY,
                          std::vector<u8>(b->pixels, b->pixels + static_cast<std::size_t>(b->stride) * b->height)};
            b->Unprepare(0);
        };
        EXPECT_TRUE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 5, 7, width, height, flags));
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("movie.avi", c.video, &pcm);
        // A size of 0 by 0 asks for the frame's own size. This run is the reference for the larger
        // ones: it uses the same codec, so losses from compression are the same on both sides.
        const Shown own = play(file, c.flags, 0, 0);
        ASSERT_EQ(own.width, kW);
        ASSERT_EQ(own.height, kH);
        // Twice the size repeats each pixel evenly; one and a half times, 48 x 36, does not and so
        // tests the rounding.
        for (const auto& [width, height] : {std::pair{2 * kW, 2 * kH}, std::pair{kW * 3 / 2, kH * 3 / 2}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const Shown big = play(file, c.flags, width, height);
            ASSERT_EQ(big.width, width);
            ASSERT_EQ(big.height, height);
            // The buffer's origin is the negative of the place asked for, so a movie at (5, 7) has
            // its origin at (-5, -7).
            EXPECT_EQ(big.originX, -5);
            EXPECT_EQ(big.originY, -7);
            // Counts the wrong pixels, so that a failure gives one message per size and not one
            // per pixel.
            i32 off = 0;
            for (i32 y = 0; y < height; ++y) {
                for (i32 x = 0; x < width; ++x) {
                    const u8* got = &big.pixels[static_cast<std::size_t>(y) * big.stride + x * big.bytes];
                    // Whole-number division picks the source pixel: at width 48, columns 0 to 4
                    // come from columns 0, 0, 1, 2 and 2. Each buffer is walked with its own
                    // stride, since the two differ.
                    const u8* want = &own.pixels[static_cast<std::size_t>(y * kH / height) * own.stride +
                                                 static_cast<std::size_t>(x * kW / width) * own.bytes];
                    off += std::memcmp(got, want, static_cast<std::size_t>(big.bytes)) != 0;
                }
            }
            EXPECT_EQ(off, 0) << "pixels not the frame's nearest";
        }
    }
}

TEST_F(MovieTest, RefusedMoviesReleaseWhatTheyOpened) {
    const avi::Audio sound = Sound(4000);
    struct Case {
        const char* name;
        // A function, so that each case builds its own video and can spoil one field of it.
        std::function<avi::Video()> video;
        bool withSound;
    };
    const Case cases[] = {
        {"rate 0", [] { auto v = avi::RawVideo8(kW, kH, Frames(3), kPalette); v.rate = 0; return v; }, true},
        {"frame larger than its slot",
         [] {
             auto v = avi::Rle8Video(kW, kH, Frames(3), kPalette);
             v.frames[1].resize(4000, 0);
             v.suggestedBufferSize = 200;
             return v;
         },
         true},
        {"frame 12 larger than its slot",
         [] {
             // The bad frame comes after twelve good ones, so this movie is refused in the middle
             // of playing and not when it is opened. Frames 0 to 11 may be shown, which is where
             // the limit of 12 below comes from.
             auto v = avi::Rle8Video(kW, kH, Frames(14), kPalette);
             v.frames[12].resize(4000, 0);
             v.suggestedBufferSize = 200;
             return v;
         },
         true},
        {"no sound stream", [] { return avi::RawVideo8(kW, kH, Frames(3), kPalette); }, false},
        {"unknown codec",
         [] {
             auto v = avi::Rle8Video(kW, kH, Frames(3), kPalette);
             v.handler = v.compression = avi::Fourcc('Z', 'Z', 'Z', 'Z');
             return v;
         },
         true},
        {"huge frame size",
         [] {
             auto v = avi::RawVideo8(kW, kH, Frames(3), kPalette);
             v.width = 100000;
             return v;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("bad.avi", c.video(), c.withSound ? &sound : nullptr);
        Recorder movie;
        EXPECT_FALSE(movie.PlayInBuffer(gApp.mainWindow, file.c_str(), 0, 0, 0, 0, MovieFlag::kEightBit));
        EXPECT_LE(movie.shown.size(), 12u);
        // Counted while `movie` is still alive, so PlayInBuffer itself has to release what it
        // opened on each failing path; leaving that to the destructor would not pass.
        EXPECT_EQ(layer::LiveAviStreams(), 0);
        EXPECT_EQ(layer::LiveDecompressors(), 0);
        EXPECT_FALSE(movie.IsPlaying());
    }
    Recorder missing;
    EXPECT_FALSE(missing.PlayInBuffer(gApp.mainWindow, "nothing.avi", 0, 0, 0, 0, 0));
    GS3DAvi noExtension;
    // A name without an extension is refused as well, like the missing file above.
    EXPECT_FALSE(noExtension.Play(gApp.mainWindow, "Avis\\intro", 0, 0, 0, 0, 0));
}

TEST_F(MovieTest, TheSampleMoviesPlayInFullWithSound) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::MovieFiles(&items, &error)) << error;
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    for (const char* name : {"Avis\\GS3DIntro.avi", "avis\\skip.AVI"}) {
        SCOPED_TRACE(name);
        Recorder movie;
        ASSERT_TRUE(movie.Play(gApp.mainWindow, name, 0, 0, 0, 0, MovieFlag::kCentre));
        // The intro has 45 frames and the other movie 15, so a full count shows that no frame was
        // dropped and that nothing ended the movie early.
        EXPECT_EQ(movie.shown.size(), std::string(name).find("Intro") != std::string::npos ? 45u : 15u);
        EXPECT_EQ(movie.sounds.back(), kMovieSoundFirst);
        EXPECT_EQ(gMovieInterrupted, 0);
    }
}

}  // namespace
