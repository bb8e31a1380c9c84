// The MCI sequencer: command strings and their errors, a MIDI file keeping
// time on the virtual clock (with or without a SoundFont), the sound it adds
// to the mix, and the synthesiser's auxiliary volume.
#include "platform/mm/mci.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_headless.h"
#include "platform/mm/auxvolume.h"
#include "platform/mm/mm_layer.h"
#include "smf/smf_writer.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

using namespace win;

// A song of `quarters` quarter notes of 500 ms (480 ticks a quarter at the
// default tempo) holding an organ chord (a sound that does not fade) all along.
smf::Bytes ChordSong(u32 quarters) {
    // 480 matches the division given to File below, so a quarter is 480 ticks: ChordSong(4) holds
    // 1920 ticks, which last 4 x 500 = 2000 ms.
    const u32 ticks = quarters * 480;
    // Each note is start tick, length, key and velocity. The three keys span the whole track, so
    // sound and song end on the same tick and a test can place the end of both at one time.
    smf::Track organ = smf::NoteTrack(0, 19, {{0, ticks, 60, 110}, {0, ticks, 64, 110}, {0, ticks, 67, 110}});
    return smf::File(0, 480, {organ});
}

// The sequencer's settings and open devices belong to the process, not to the fixture, so both
// ends of a test put them back: SetUp for a known start, TearDown so that nothing leaks into the
// next test.
class MciTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(5000);
        layer::UseSoundFont("");
        layer::SetSynthVolumeDevice(true);
        layer::SetMciCommandHook(nullptr);
    }
    void TearDown() override {
        // An alias left open would make the next test's OpenSong fail, since a second file is
        // refused with MCIERR_SEQ_PORT_INUSE while one is open.
        mciSendString("close all", nullptr, 0, nullptr);
        layer::UseSoundFont("");
        layer::SetSynthVolumeDevice(true);
    }
    // Passes no answer buffer, so only the error code comes back. Commands whose answer matters go
    // through Mode or call mciSendString themselves.
    static MCIERROR Send(const std::string& command) { return mciSendString(command.c_str(), nullptr, 0, nullptr); }
    static std::string Mode(const char* name = "song") {
        // Filled beforehand so that a call which succeeds without writing an answer shows up as
        // "unchanged". A failure comes back as "error" with its number, so it can't be taken for a
        // mode.
        char answer[40] = "unchanged";
        const MCIERROR e = mciSendString((std::string("status ") + name + " mode").c_str(), answer, sizeof(answer), nullptr);
        return e == 0 ? answer : "error " + std::to_string(e);
    }
    std::string OpenSong(const smf::Bytes& file, const char* alias = "song") {
        // The blank in the file name makes the quotes below necessary: they enclose device,
        // exclamation mark and path as one word, and the alias follows outside them.
        const std::string path = dir.MakeFile("music/a song.mid", file);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't stand in a
        // function that returns a string.
        EXPECT_EQ(Send("open \"sequencer!" + path + "\" alias " + alias), 0u);
        return path;
    }
    TempDir dir;
};

TEST_F(MciTest, CommandsAndTheirErrors) {
    // Only the path is formed here; no file of that name is made.
    const std::string missing = dir.Program("none.mid");
    // Has the right tag, so checking the tag alone would let it pass. The next four bytes, " but",
    // read as the chunk length, reach far beyond the end of the file.
    const std::string garbage = dir.MakeFile("garbage.mid", "MThd but not really");
    struct Case {
        std::string command;
        MCIERROR result;
    };
    // The rows run in order on the same devices, so moving one changes what others see. The errors
    // at the top need nothing open. "Dev" must be open before "dev" is a duplicate, which also
    // shows that aliases ignore case. An open without an alias goes by the device name, so its
    // repeat gives MCIERR_DEVICE_OPEN and not MCIERR_DUPLICATE_ALIAS. The last row shows that a
    // closed name is unknown again.
    const Case cases[] = {
        {"", MCIERR_MISSING_COMMAND_STRING},
        {"   \t ", MCIERR_MISSING_COMMAND_STRING},
        {"dance song", MCIERR_UNRECOGNIZED_COMMAND},
        {"open", MCIERR_MISSING_DEVICE_NAME},
        {"open cdaudio", MCIERR_INVALID_DEVICE_NAME},
        {"open sequencer alias", MCIERR_MISSING_STRING_ARGUMENT},
        {"open sequencer shareable", MCIERR_UNRECOGNIZED_KEYWORD},
        {"open \"sequencer!x.mid alias a", MCIERR_NO_CLOSING_QUOTE},
        {"open sequencer! alias a", MCIERR_FILENAME_REQUIRED},
        {"open \"sequencer!" + missing + "\" alias a", MCIERR_FILE_NOT_FOUND},
        {"open \"sequencer!" + garbage + "\" alias a", MCIERR_INVALID_FILE},
        {"play nothing from 0", MCIERR_INVALID_DEVICE_NAME},
        {"stop nothing", MCIERR_INVALID_DEVICE_NAME},
        {"close nothing", MCIERR_INVALID_DEVICE_NAME},
        {"status nothing mode", MCIERR_INVALID_DEVICE_NAME},
        // The device opened without a file: it exists, but has nothing to play.
        {"open SEQUENCER alias Dev", 0},
        {"open sequencer alias dev", MCIERR_DUPLICATE_ALIAS},
        {"open sequencer", 0},
        {"open sequencer", MCIERR_DEVICE_OPEN},
        {"play dev from 0", MCIERR_NONAPPLICABLE_FUNCTION},
        {"status dev", MCIERR_MISSING_PARAMETER},
        {"status dev volume", MCIERR_UNRECOGNIZED_KEYWORD},
        {"stop  dev", 0},  // two blanks
        {"close sequencer", 0},
        {"close DEV", 0},
        {"close dev", MCIERR_INVALID_DEVICE_NAME},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(c.command), c.result) << c.command;
}

TEST_F(MciTest, AFileKeepsTimeOnTheClockAndPlaysAgainFromItsStart) {
    layer::UseSoundFont(dir.Host("no-such-font.sf2"));  // time only: the clock decides
    OpenSong(ChordSong(4));                             // 2000 ms
    EXPECT_EQ(Mode(), "stopped");
    EXPECT_EQ(Send("play song from 0"), 0u);
    EXPECT_EQ(Mode(), "playing");
    // Stops one millisecond short of the 2000 ms length; the single millisecond after it must flip
    // the mode, which pins the end exactly.
    host::Headless().Advance(1999);
    EXPECT_EQ(Mode(), "playing");
    host::Headless().Advance(1);
    EXPECT_EQ(Mode(), "stopped");

    EXPECT_EQ(Send("play song from 0"), 0u);
    host::Headless().Advance(700);
    EXPECT_EQ(Send("stop  song"), 0u);
    EXPECT_EQ(Mode(), "stopped");
    // The start is counted from the beginning of the song, not from the 700 ms where it was
    // stopped: 2000 - 1500 leaves 500 ms, checked as 499 and then 1.
    EXPECT_EQ(Send("play song from 1500"), 0u);
    host::Headless().Advance(499);
    EXPECT_EQ(Mode(), "playing");
    host::Headless().Advance(1);
    EXPECT_EQ(Mode(), "stopped");

    // One millisecond past the length. The lines after it cover a missing number, a number with a
    // trailing letter, one too large for 32 bits and a keyword that play refuses here.
    EXPECT_EQ(Send("play song from 2001"), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Send("play song from"), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(Send("play song from 1x"), MCIERR_BAD_INTEGER);
    EXPECT_EQ(Send("play song from 99999999999"), MCIERR_BAD_INTEGER);
    EXPECT_EQ(Send("play song to 5"), MCIERR_UNRECOGNIZED_KEYWORD);
    // One file at a time: a second one waits for the first to close.
    EXPECT_EQ(Send("open \"sequencer!" + dir.MakeFile("b.mid", ChordSong(1)) + "\" alias other"),
              MCIERR_SEQ_PORT_INUSE);
    EXPECT_EQ(Send("close song"), 0u);
    // The refused open above has already made b.mid, so the same file is opened by its path. Only
    // the close in between differs, which shows that closing frees the port.
    EXPECT_EQ(Send("open \"sequencer!" + dir.Program("b.mid") + "\" alias other"), 0u);
}

TEST_F(MciTest, TheAnswerMustFitTheCallersBuffer) {
    OpenSong(ChordSong(1));
    // The clock isn't advanced afterwards, so the mode stays "playing" for both status calls.
    Send("play song from 0");
    char small[8];
    // Leaves no terminator in the buffer, so the string comparison below relies on an end written
    // by the call.
    std::memset(small, 'x', sizeof(small));
    // The array has 8 bytes but the call is told 7: seven letters fit and the terminator doesn't,
    // which must be an error and not a shortened answer.
    EXPECT_EQ(mciSendString("status song mode", small, 7, nullptr), MCIERR_PARAM_OVERFLOW);  // "playing" needs 8
    EXPECT_EQ(mciSendString("status song mode", small, 8, nullptr), 0u);
    EXPECT_STREQ(small, "playing");
    char other[8] = "stale";
    EXPECT_EQ(mciSendString("stop song", other, sizeof(other), nullptr), 0u);
    EXPECT_STREQ(other, "");  // commands without an answer give an empty one
}

TEST_F(MciTest, TheCommandHookSeesEveryCommandAndCanFailIt) {
    // Static because the hook is a lambda without captures, passed as a plain function, and can
    // reach only static data. Cleared next so that a repeated run in one process starts empty.
    static std::vector<std::string> seen;
    seen.clear();
    layer::SetMciCommandHook([](const char* command) -> DWORD {
        seen.push_back(command);
        return std::strncmp(command, "play", 4) == 0 ? MCIERR_OUTOFRANGE : 0;
    });
    EXPECT_EQ(Send("open sequencer alias hooked"), 0u);
    // The device has no file, so without the hook this play would give
    // MCIERR_NONAPPLICABLE_FUNCTION, as in the command table. Getting the hook's own code shows
    // that its nonzero result is what the caller receives; a result of 0 lets the command go on,
    // as the open did.
    EXPECT_EQ(Send("play hooked from 0"), MCIERR_OUTOFRANGE);
    layer::SetMciCommandHook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"open sequencer alias hooked", "play hooked from 0"}));
}

// The mixed audio as 16-bit samples, and the loudest sample of a channel in
// a stretch of milliseconds.
std::vector<std::int16_t> Captured() {
    const std::vector<std::uint8_t> bytes = host::Headless().CapturedAudio();
    // Two bytes a sample; the division drops an odd last byte. The samples stay interleaved, left
    // then right.
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}
// Returns 0 when the stretch lies beyond the capture, just as for silence, so a test that expects
// 0 has to know how much was captured.
int Peak(const std::vector<std::int16_t>& s, u32 fromMs, u32 toMs, int channel) {
    int peak = 0;
    // Converts milliseconds to frames at 22050 Hz, multiplying first to keep precision: 20 ms is
    // frame 441, whose left sample is at index 882 and right at 883. The end frame is not
    // included.
    const std::size_t from = std::size_t{fromMs} * 22050 / 1000, to = std::size_t{toMs} * 22050 / 1000;
    for (std::size_t f = from; f < to && 2 * f + 1 < s.size(); ++f)
        peak = std::max(peak, std::abs(static_cast<int>(s[2 * f + channel])));
    return peak;
}

TEST_F(MciTest, AFileIsRenderedThroughTheSynthesiserForItsLength) {
    if (layer::SoundFontInUse().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed (timgm6mb-soundfont or fluid-soundfont-gm)";
    OpenSong(ChordSong(4));  // 2000 ms of a held chord
    // Empties the capture right before play, so that time 0 in the samples is the start of the
    // song.
    host::Headless().ClearCapturedAudio();
    ASSERT_EQ(Send("play song from 0"), 0u);
    host::Headless().Advance(5000);
    const std::vector<std::int16_t> s = Captured();
    // 5000 ms are 110250 frames, or 220500 samples. This must hold before the zero peaks further
    // down can mean silence and not a short capture.
    ASSERT_EQ(s.size(), 5000u * 22050 / 1000 * 2);
    // One window for each quarter, begun 20 ms late to pass over the attack. The organ doesn't
    // fade, so the same threshold serves the last window as well as the first.
    for (u32 at : {0u, 500u, 1000u, 1500u}) {
        EXPECT_GT(Peak(s, at + 20, at + 500, 0), 500) << "left at " << at << " ms";
        EXPECT_GT(Peak(s, at + 20, at + 500, 1), 500) << "right at " << at << " ms";
    }
    // The chord ends at 2000 ms: only its release follows, and nothing once
    // the rendering has stopped.
    EXPECT_LT(Peak(s, 3000, 4000, 0), Peak(s, 1500, 2000, 0) / 4);
    EXPECT_EQ(Peak(s, 4100, 5000, 0), 0);
    EXPECT_EQ(Peak(s, 4100, 5000, 1), 0);

    // Stopping silences it at once.
    host::Headless().ClearCapturedAudio();
    Send("play song from 0");
    host::Headless().Advance(300);
    Send("stop song");
    host::Headless().Advance(300);
    const std::vector<std::int16_t> stopped = Captured();
    // The stop falls at 300 ms, which is frame 6615. Sound must be there before it and exact zeros
    // from it on, with no release as at the song's natural end.
    EXPECT_GT(Peak(stopped, 50, 300, 0), 500);
    EXPECT_EQ(Peak(stopped, 300, 600, 0), 0);
}

TEST_F(MciTest, TheAuxiliaryVolumeScalesEachSideOfTheSynthesiser) {
    if (layer::SoundFontInUse().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed (timgm6mb-soundfont or fluid-soundfont-gm)";
    OpenSong(ChordSong(4));
    // Plays the same first second for each volume and gives the left and right peaks, so
    // differences between runs come from the volume alone. Playing from 0 also restarts a song
    // still running from the run before.
    auto peaks = [&](DWORD volume) {
        EXPECT_EQ(auxSetVolume(0, volume), MMSYSERR_NOERROR);
        host::Headless().ClearCapturedAudio();
        Send("play song from 0");
        host::Headless().Advance(1000);
        const std::vector<std::int16_t> s = Captured();
        return std::make_pair(Peak(s, 100, 1000, 0), Peak(s, 100, 1000, 1));
    };
    const auto full = peaks(0xFFFFFFFFu);
    // The low word is the left side and the high word the right: 0x8000 of 0xFFFF is about one
    // half.
    const auto half = peaks(0x8000FFFFu);  // right at half, left full
    const auto mute = peaks(0);
    EXPECT_GT(full.first, 500);
    EXPECT_GT(full.second, 500);
    // The right side against the left, at full volume and with the right at half.
    const double fullBalance = static_cast<double>(full.second) / full.first;
    // Ratios are compared because the instrument itself may not be equally loud on both sides.
    // Peaks of 8000 left and 6000 right give 0.75; with the right side halved, 3000 against 8000
    // gives 0.375.
    const double halfBalance = static_cast<double>(half.second) / half.first;
    EXPECT_NEAR(halfBalance, fullBalance / 2, 0.05);
    EXPECT_EQ(mute.first, 0);
    EXPECT_EQ(mute.second, 0);
}

TEST_F(MciTest, TheSynthesiserVolumeDevice) {
    ASSERT_EQ(auxGetNumDevs(), 1u);
    AUXCAPSA caps;
    ASSERT_EQ(auxGetDevCaps(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, AUX_TECHNOLOGY_SYNTH);
    EXPECT_EQ(caps.dwSupport & (AUXCAPS_VOLUME | AUXCAPS_LRVOLUME), AUXCAPS_VOLUME | AUXCAPS_LRVOLUME);
    // A structure size one byte short is refused, as is a null pointer; both are told apart from a
    // bad device number, tested next.
    EXPECT_EQ(auxGetDevCaps(0, &caps, sizeof(caps) - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(auxGetDevCaps(0, nullptr, sizeof(caps)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(auxGetDevCaps(1, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
    DWORD v = 0;
    EXPECT_EQ(auxGetVolume(0, &v), MMSYSERR_NOERROR);
    // Nothing in this test has set the volume yet, so full on both sides is the state each test
    // has to start from.
    EXPECT_EQ(v, 0xFFFFFFFFu);
    // Four different bytes, so that swapped sides or a rounded volume would show when it is read
    // back.
    EXPECT_EQ(auxSetVolume(0, 0x12345678u), MMSYSERR_NOERROR);
    EXPECT_EQ(auxGetVolume(0, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(auxGetVolume(0, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(auxSetVolume(1, 0), MMSYSERR_BADDEVICEID);

    // Without the device, number 0 is as invalid as 1 was above. TearDown switches it on again.
    layer::SetSynthVolumeDevice(false);
    EXPECT_EQ(auxGetNumDevs(), 0u);
    EXPECT_EQ(auxGetDevCaps(0, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(auxGetVolume(0, &v), MMSYSERR_BADDEVICEID);
}

}  // namespace
