// The MIDI device over the MCI sequencer: priorities, looping restart, the
// deferred stop, pausing and enabling, the auxiliary volume, the commands it
// sends (and the paths it refuses to send), and its creation and closing.
#include "sound/mididevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/lasterror.h"
#include "platform/host/host_headless.h"
#include "platform/mm/auxvolume.h"
#include "platform/mm/mci.h"
#include "platform/mm/mm_layer.h"
#include "smf/smf_writer.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

using win::DWORD;

// Every MCI command the device sends, and a way to act or fail inside one.
std::vector<std::string> gCommands;
// While this is empty, RecordCommand answers 0 and the command goes through; a nonzero answer
// makes it fail.
std::function<DWORD(const std::string&)> gOnCommand;

DWORD RecordCommand(const char* command) {
    // The command is logged before the handler runs, so whatever the handler triggers is logged
    // after its trigger.
    gCommands.push_back(command);
    return gOnCommand ? gOnCommand(command) : 0;
}

// A file of `ms` milliseconds (quarters of 500 ms, 480 ticks each).
smf::Bytes Song(u32 ms) {
    // 1000 ms gives 960 ticks and 3000 ms gives 2880. Multiplying before dividing keeps the
    // fraction, and the product fits a u32 up to about 8.9 million ms.
    const u32 ticks = ms * 480 / 500;
    return smf::File(0, 480, {smf::NoteTrack(0, 0, {{0, ticks, 60, 100}})});
}

class MidiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(10000);
        win::layer::UseSoundFont(dir.Host("none.sf2"));  // keeping time is enough here
        win::layer::SetSynthVolumeDevice(true);
        gCommands.clear();
        gOnCommand = nullptr;
        // The hook must be in place before the device is made, because creating the first device
        // already sends commands.
        win::layer::SetMciCommandHook(RecordCommand);
        dir.MakeFile("sx_1001.mid", Song(1000));
        dir.MakeFile("sx_1002.mid", Song(3000));
        dir.MakeFile("sx_1003.mid", Song(3000));
        ASSERT_EQ(CreateMidiDevice(1000, 999), 1);
        device = static_cast<GSSoundDeviceMidi*>(GSSound::FindDevice(1000));
        ASSERT_NE(device, nullptr);
        // Drops the trial open and close that creation sent, so a test's log starts with its own
        // commands.
        gCommands.clear();
    }
    // The handler goes first, so that no scripted failure or stop runs inside the closing
    // commands. A test that closes the device itself sets the pointer to null, which keeps Pause
    // and Enable off a closed device.
    void TearDown() override {
        gOnCommand = nullptr;
        if (device) {
            device->Pause(0);
            device->Enable(1);
        }
        CloseSoundDevices();
        win::layer::SetMciCommandHook(nullptr);
        // Sent after the hook is removed, so RecordCommand neither logs nor answers it.
        win::mciSendString("close all", nullptr, 0, nullptr);
        win::layer::UseSoundFont("");
        win::layer::SetSynthVolumeDevice(true);
    }
    // What the sequencer itself says (not the device's loop flag).
    static std::string Mode() {
        // A nonzero result of the query reads as "closed", so an alias that is not open and a
        // query made to fail look the same here.
        char mode[40] = "";
        const DWORD e = win::mciSendString("status gsMIDIaudio mode", mode, sizeof(mode), nullptr);
        return e == 0 ? mode : "closed";
    }
    std::string OpenCommand(const char* file) const {
        // The "sequencer!" prefix names the MCI device type outright instead of leaving it to the
        // file's extension. The quotes let the path hold spaces.
        return "open \"sequencer!" + dir.Program(file) + "\" alias gsMIDIaudio";
    }

    TempDir dir{true};
    // Borrowed from the device list, not owned: closing the device ends it, and the pointer must
    // then be set to null.
    GSSoundDeviceMidi* device = nullptr;
};

TEST_F(MidiDeviceTest, PriorityDecidesWhetherARequestReplacesThePlayingFile) {
    struct Case {
        const char* what;
        u32 playingPriority;
        u32 priority;
        i32 flags;
        bool replaces;
    };
    // A request loses when its priority is lower, or when it is equal, not 0, and carries the
    // flag. The flag has no effect on a higher priority.
    const Case cases[] = {
        {"lower priority", 5, 4, 0, false},
        {"equal priority, no take-over", 5, 5, SoundFlag::kNoTakeOverSamePriority, false},
        {"equal priority", 5, 5, 0, true},
        {"equal priority 0 ignores no take-over", 0, 0, SoundFlag::kNoTakeOverSamePriority, true},
        {"higher priority, no take-over", 5, 6, SoundFlag::kNoTakeOverSamePriority, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(device->Play(1002, c.playingPriority, 0, 0, 0, 0), 1);
        gCommands.clear();
        EXPECT_EQ(device->Play(1003, c.priority, c.flags, 0, 0, 0), c.replaces ? 1 : 0);
        // The files share one alias, so the old one has to be closed before the new one is opened.
        // Commands are compared as whole strings, including the two spaces after "stop".
        const std::vector<std::string> replaced = {"stop  gsMIDIaudio", "close gsMIDIaudio", OpenCommand("sx_1003.mid"),
                                                   "play gsMIDIaudio from 0"};
        // A refused request must send nothing at all, not even a stop.
        EXPECT_EQ(gCommands, c.replaces ? replaced : std::vector<std::string>{});
        EXPECT_EQ(device->IsPlaying(1003), c.replaces ? 1 : 0);
        EXPECT_EQ(device->IsPlaying(1002), c.replaces ? 0 : 1);
        // Without this stop the cases would affect one another: the third leaves a file playing at
        // priority 5, and the fourth could not start its own at 0.
        device->Stop(1000);
    }
    // A stop of the base id ends whatever plays and clears its priority.
    EXPECT_EQ(Mode(), "closed");
    // The last case played at priority 6, so a request at 0 gets through only if the stop cleared
    // that priority.
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(device->Play(1000, 9, 0, 0, 0, 0), 0);  // the base id names the device
}

TEST_F(MidiDeviceTest, AMissingFileStopsTheOldOneAndPlaysNothing) {
    ASSERT_EQ(device->Play(1001, 3, 0, 0, 0, 0), 1);
    // 1500 lies in the device's range but has no file. At 3 against 3 without the flag the request
    // passes the priority check, so the old file is already given up when the new one turns out to
    // be missing.
    EXPECT_EQ(device->Play(1500, 3, 0, 0, 0, 0), 0);
    EXPECT_EQ(device->IsPlaying(1001), 0);
    EXPECT_EQ(device->IsPlaying(1000), 0);
    EXPECT_EQ(device->Play(1002, 0, 0, 0, 0, 0), 1);  // the priority went with the old file
}

TEST_F(MidiDeviceTest, UpdateRestartsALoopingFileAndStopsAFinishedOne) {
    ASSERT_EQ(device->Play(1001, 0, SoundFlag::kLoop, 0, 0, 0), 1);
    // One millisecond before the end of the 1000 ms file, Update must leave it alone.
    win::host::Headless().Advance(999);
    device->Update();
    EXPECT_EQ(Mode(), "playing");
    win::host::Headless().Advance(1);
    EXPECT_EQ(Mode(), "stopped");
    EXPECT_EQ(device->IsPlaying(1001), 1);  // looping counts as playing
    gCommands.clear();
    device->Update();
    // The restart reuses the open file: one status query and a play from 0, with no close or new
    // open.
    EXPECT_EQ(gCommands, (std::vector<std::string>{"status gsMIDIaudio mode", "play gsMIDIaudio from 0"}));
    EXPECT_EQ(Mode(), "playing");
    win::host::Headless().Advance(1000);
    device->Update();
    EXPECT_EQ(Mode(), "playing");  // and again after the second end

    ASSERT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);
    win::host::Headless().Advance(1000);
    // Without the loop flag the end of the file counts at once, although the alias stays open
    // until Update closes it.
    EXPECT_EQ(device->IsPlaying(1001), 0);
    gCommands.clear();
    device->Update();
    EXPECT_EQ(gCommands, (std::vector<std::string>{"status gsMIDIaudio mode", "stop  gsMIDIaudio", "close gsMIDIaudio"}));
    EXPECT_EQ(Mode(), "closed");
    gCommands.clear();
    device->Update();
    EXPECT_TRUE(gCommands.empty());  // nothing open: nothing asked
}

TEST_F(MidiDeviceTest, AStopAskedForDuringAPlayCommandIsCarriedOutAfterIt) {
    // As the sequencer starts, something (a message handled meanwhile) stops
    // the music; the file must not go on playing.
    gOnCommand = [](const std::string& command) -> DWORD {
        // The stop arrives while Play is still inside its own command, so the device has to
        // remember it and act once the command returns.
        if (command == "play gsMIDIaudio from 0") GSSound::Stop(1000);
        return 0;
    };
    // The play command itself succeeded, yet the caller gets 0 because the file is no longer
    // playing when Play returns.
    EXPECT_EQ(device->Play(1001, 0, SoundFlag::kLoop, 0, 0, 0), 0);
    EXPECT_EQ(gCommands, (std::vector<std::string>{OpenCommand("sx_1001.mid"), "play gsMIDIaudio from 0",
                                                   "stop  gsMIDIaudio", "close gsMIDIaudio"}));
    EXPECT_EQ(Mode(), "closed");

    // The same during a loop's restart.
    gOnCommand = nullptr;
    ASSERT_EQ(device->Play(1001, 0, SoundFlag::kLoop, 0, 0, 0), 1);
    win::host::Headless().Advance(1000);
    gOnCommand = [](const std::string& command) -> DWORD {
        // This time the stop names the file's own id instead of the base id; both must be
        // remembered.
        if (command == "play gsMIDIaudio from 0") GSSound::Stop(1001);
        return 0;
    };
    // The file has run its 1000 ms, so Update sends the restart, and the handler stops the music
    // inside it.
    device->Update();
    EXPECT_EQ(Mode(), "closed");
    EXPECT_EQ(device->IsPlaying(1001), 0);
    gOnCommand = nullptr;
    EXPECT_EQ(device->Play(1002, 0, 0, 0, 0, 0), 1);  // and the device works on
}

TEST_F(MidiDeviceTest, AFailedPlayCommandLeavesTheSequencerClosed) {
    gOnCommand = [](const std::string& command) -> DWORD {
        // Only the play fails. The open before it succeeded, so the alias is in use and must be
        // closed, or it would block the next open.
        return command == "play gsMIDIaudio from 0" ? win::MCIERR_DEVICE_OPEN : 0;
    };
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(gCommands.back(), "close gsMIDIaudio");
    EXPECT_EQ(Mode(), "closed");
    gOnCommand = nullptr;
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Mode(), "playing");
}

TEST_F(MidiDeviceTest, PathsThatCannotBeSentAreRefused) {
    // The path travels between double quotes in the open command: one that
    // holds a quote, or that does not fit, is never sent.
    struct Case {
        std::string folder;
        bool sent;
    };
    // The last folder alone is 241 characters long, before the temporary directory and the file
    // name are added.
    const Case cases[] = {
        {"plain folder", true},
        {"quo\"te", false},
        {std::string(120, 'a') + "/" + std::string(120, 'b'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir inner(true);
        inner.MakeFile(c.folder + "/sx_1001.mid", Song(1000));
        // The device looks for its file from the current directory, so moving there puts the
        // folder's name into the path it would send.
        ASSERT_EQ(::chdir(inner.Host(c.folder).c_str()), 0);
        gCommands.clear();
        EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), c.sent ? 1 : 0);
        // Searching backwards from position 0 is a test for a prefix: the last command must begin
        // with "play".
        const bool opened = !gCommands.empty() && gCommands.back().rfind("play", 0) == 0;
        EXPECT_EQ(opened, c.sent);
        // The fragment "quo" occurs only in the folder with the quote, so finding it would mean
        // that path was sent.
        for (const std::string& command : gCommands) EXPECT_EQ(command.find("quo"), std::string::npos) << command;
        device->Stop(1000);
    }
}

TEST_F(MidiDeviceTest, PausingAndDisablingStopTheMusicAndRefusePlays) {
    ASSERT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);
    // Pause answers with the state after the call, and -1 only asks for it.
    EXPECT_EQ(device->Pause(1), 1);
    EXPECT_EQ(Mode(), "closed");
    EXPECT_EQ(device->Pause(-1), 1);
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 0);
    // Leaving the pause does not bring the music back: the file was closed, so it takes a new
    // Play.
    EXPECT_EQ(device->Pause(0), 0);
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);

    EXPECT_EQ(device->Enable(-1), 1);
    EXPECT_EQ(Mode(), "playing");
    // Enable, unlike Pause, answers with the state before the call: 1 when switching off here, 0
    // when switching on again below.
    EXPECT_EQ(device->Enable(0), 1);
    EXPECT_EQ(Mode(), "closed");
    EXPECT_EQ(device->Enable(-1), 0);
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(device->Enable(1), 0);
    EXPECT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);
}

TEST_F(MidiDeviceTest, VolumeSetsTheSynthesiserLevelKeepingTheBalance) {
    struct Case {
        DWORD before;
        i32 volume;
        i32 percent;  // what the call returns: the volume before
        DWORD after;
    };
    // The low word is the left side and the high word the right. The louder side gets the new
    // level and the other keeps its ratio: from 65535 and 32768, volume 50 gives 20315 and 20315 *
    // 32768 / 65535 = 10157. The scale is not linear, as half of 65535 would be 32767. The
    // percentage is the mean of the sides, rounded down: 49151 * 100 / 65535 = 74. Only -1 asks
    // without setting; -5 sets silence.
    const Case cases[] = {
        {0xFFFFFFFFu, 50, 100, 20315u | 20315u << 16},
        {0x40004000u, 50, 25, 20315u | 20315u << 16},
        {0x8000FFFFu, 100, 74, 65535u | 32768u << 16},   // right at half stays at half
        {0x8000FFFFu, 50, 74, 20315u | 10157u << 16},
        {0xFA0003E8u, 100, 49, 1023u | 65535u << 16},    // left 1000, right 64000
        {0x00000000u, 50, 0, 20315u | 20315u << 16},     // silent: both sides get the level
        {0x00007FFFu, 150, 49, 65535u},                  // right 0: the left alone counts
        {0xFFFFFFFFu, -5, 100, 0},                       // clamped to 0
        {0x12345678u, -1, (0x5678 + 0x1234) / 2 * 100 / 65535, 0x12345678u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(win::auxSetVolume(0, c.before), win::MMSYSERR_NOERROR);
        EXPECT_EQ(device->SetVolume(1234, c.volume), c.percent);
        DWORD now = 0;
        win::auxGetVolume(0, &now);
        EXPECT_EQ(now, c.after);
    }
    // Without a volume device, setting and asking both give -1, which differs from the 0 of a
    // silent one.
    win::layer::SetSynthVolumeDevice(false);
    EXPECT_EQ(device->SetVolume(1000, 50), -1);
    EXPECT_EQ(device->SetVolume(1000, -1), -1);
}

TEST_F(MidiDeviceTest, ClosingTheLastDeviceStopsTheMusicAndPutsTheFirstVolumeBack) {
    win::auxSetVolume(0, 0x30003000u);
    // 0x3000 is 12288 on both sides, and 12288 * 100 / 65535 rounds down to 18.
    ASSERT_EQ(device->SetVolume(1000, 100), 18);  // the first call remembers 0x30003000
    ASSERT_EQ(device->Play(1001, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(CreateMidiDevice(2000, 10), 1);
    GSSoundDevice* second = GSSound::FindDevice(2000);
    gCommands.clear();
    // The sequencer is shared between the MIDI devices, so closing one must not cut off music
    // while another remains.
    second->Close();
    EXPECT_TRUE(gCommands.empty());  // not the last one
    EXPECT_EQ(Mode(), "playing");
    gCommands.clear();
    device->Close();
    device = nullptr;
    EXPECT_EQ(gCommands, (std::vector<std::string>{"stop  gsMIDIaudio", "close gsMIDIaudio"}));
    DWORD now = 0;
    win::auxGetVolume(0, &now);
    EXPECT_EQ(now, 0x30003000u);
    EXPECT_EQ(SoundDeviceList(), nullptr);
}

TEST_F(MidiDeviceTest, CreationChecksTheRangeAndTheSequencer) {
    SetLastErr(0);
    // The range would be 1999 to 2004, and its first id is the last one of the existing device.
    EXPECT_EQ(CreateMidiDevice(1999, 5), 0);
    EXPECT_EQ(GetLastErr(), kSoundErrRangeTaken);
    // Only the first device tries the sequencer.
    EXPECT_EQ(CreateMidiDevice(3000, 5), 1);
    EXPECT_TRUE(gCommands.empty());
    GSSound::FindDevice(3000)->Close();
    device->Close();
    device = nullptr;

    gCommands.clear();
    ASSERT_EQ(CreateMidiDevice(1000, 999), 1);
    // The trial opens the sequencer without a file and closes it again, which leaves the alias
    // free for the first Play.
    EXPECT_EQ(gCommands, (std::vector<std::string>{"open sequencer alias gsMIDIaudio", "close gsMIDIaudio"}));
    GSSound::FindDevice(1000)->Close();
    gOnCommand = [](const std::string& command) -> DWORD {
        return command == "open sequencer alias gsMIDIaudio" ? win::MCIERR_DEVICE_OPEN : 0;
    };
    SetLastErr(0);
    EXPECT_EQ(CreateMidiDevice(1000, 999), 0);
    EXPECT_EQ(GetLastErr(), kSoundErrOpenFailed);
    // A failed trial must not leave a half-made device in the list.
    EXPECT_EQ(SoundDeviceList(), nullptr);
}

TEST_F(MidiDeviceTest, NamesAndPlayingQueries) {
    EXPECT_STREQ(device->GetName(1000), "MIDI audio device");
    // An id whose file exists gives the full path. Without a file the bare name comes back, with
    // the id padded to four digits, even for 7, which lies outside the range.
    EXPECT_EQ(std::string(device->GetName(1001)), dir.Program("sx_1001.mid"));
    EXPECT_STREQ(device->GetName(1234), "sx_1234.mid");
    EXPECT_STREQ(device->GetName(7), "sx_0007.mid");

    EXPECT_EQ(device->IsPlaying(1000), 0);
    ASSERT_EQ(device->Play(1002, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(device->IsPlaying(1000), 1);
    EXPECT_EQ(device->IsPlaying(1001), 0);
    // From here on every command fails, including the status query behind IsPlaying, so the file
    // started above counts as not playing.
    gOnCommand = [](const std::string&) -> DWORD { return win::MCIERR_DEVICE_OPEN; };
    EXPECT_EQ(device->IsPlaying(1002), 0);  // a failing status query
}

}  // namespace
