// The game's sound set-up: the devices made for each id range (with and
// without DirectSound), the music tracks counted on disk and in "Music.gsv",
// the per-frame music decision and the track order, the switch between MIDI
// and digital music, the fight and catch cues, the music volume and its
// gain, the option menu items, and the effect
// wrapper that honours the options.
#include "app/gamesound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "base/memory.h"
#include "gsv/gsv_writer.h"
#include "media/sound_answers.h"
#include "mkdata/mkdata.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/mm/mci.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/profile.h"
#include "platform/win/user.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "sound/mididevice.h"
#include "sound/wave.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "wave/wave_writer.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace {

using win::MF_BYPOSITION;
using win::MF_CHECKED;
using win::MF_GRAYED;

// Recording devices append to this log in call order, and tests compare its strings exactly. Clear
// it just before the step under test, or calls made while setting up will satisfy or spoil the
// expectations.
std::vector<std::string> gLog;

// Writes the operation, the id and all five numbers, with zeros for those not given, so
// Call("stop", 1002) yields "stop 1002 0 0 0 0 0". The devices and the expectations both build
// their text here, so a change of format stays consistent between them, but HasOp and StartedTrack
// also depend on the single spaces.
std::string Call(const char* op, u32 id, i32 a = 0, i32 b = 0, i32 c = 0, i32 d = 0, i32 e = 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %u %d %d %d %d %d", op, id, a, b, c, d, e);
    return text;
}

// What the fakes share: which ids play now.
std::set<u32> gPlaying;

// A device that records its calls and plays whatever it is asked to; a
// device's base id answers for everything it plays.
template <class Base>
class Recording : public Base {
public:
    // Passes its arguments on to the real device class. Call sites drop the pointer they get from
    // new, so they rely on the base class entering the device in the list that GSSound::FindDevice
    // searches.
    template <class... Args>
    explicit Recording(Args... args) : Base(args...) {}
    // Frees the object itself, so a recording device must be made with new and not be touched
    // after Close. The log entry comes first because it reads base from the object.
    void Close() override {
        gLog.push_back(Call("close", this->base));
        delete this;
    }
    // Records the arguments in the order priority, flags, pan, volume, frequency. The flags are
    // logged but not obeyed: a second Play with kNotWhilePlaying is still recorded and still
    // returns 1, so a test that finds no play entry knows the caller held back by itself.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override {
        gLog.push_back(Call("play", id, static_cast<i32>(priority), flags, pan, volume, frequency));
        gPlaying.insert(id);
        return 1;
    }
    void Stop(u32 id) override {
        gLog.push_back(Call("stop", id));
        // The base id stands for the whole device, so stopping it drops each playing id this
        // device serves and leaves the ids of other devices alone. Erasing through the iterator
        // that erase returns keeps the loop valid while the set shrinks.
        if (id == this->base) {
            for (auto it = gPlaying.begin(); it != gPlaying.end();)
                it = this->Serves(*it) ? gPlaying.erase(it) : std::next(it);
        } else {
            gPlaying.erase(id);
        }
    }
    i32 IsPlaying(u32 id) override {
        // Asked for its base id, the device reports whether anything in its range plays; asked for
        // another id, it reports that sound alone. This mirrors Stop.
        if (id != this->base) return gPlaying.count(id) ? 1 : 0;
        for (u32 p : gPlaying)
            if (this->Serves(p)) return 1;
        return 0;
    }
    i32 Load(u32 id) override {
        gLog.push_back(Call("load", id));
        return 1;
    }
    i32 Unload(u32 id) override {
        gLog.push_back(Call("unload", id));
        return 1;
    }
    i32 Enable(i32 value) override {
        gLog.push_back(Call("enable", this->base, value));
        return 1;
    }
    i32 SetVolume(u32 id, i32 volume) override {
        gLog.push_back(Call("volume", id, volume));
        return 0;
    }
};
using FakeDevice = Recording<GSSoundDevice>;
// Counts as a DirectSound device without opening DirectSound.
using FakeDirectDevice = Recording<GSSoundDeviceDirect>;

// Matches the whole string, all five numbers included. Use HasOp when the parameters do not
// matter.
bool Has(const std::string& call) {
    for (const std::string& c : gLog)
        if (c == call) return true;
    return false;
}
// Whether a music track was started.
bool StartedTrack() {
    // rfind with position 0 looks only at the start of the string, which makes it a prefix test.
    // "play 1001 ..." counts as a track, while "play 1100 ..." and the effects' ids do not.
    for (const std::string& c : gLog)
        if (c.rfind("play 10", 0) == 0 && c.rfind("play 1100", 0) != 0) return true;
    return false;
}
bool HasOp(const char* op, u32 id) {
    // The space after the id keeps a shorter number from matching a longer one: "play 100 " does
    // not match "play 1001 ...".
    const std::string prefix = std::string(op) + " " + std::to_string(id) + " ";
    for (const std::string& c : gLog)
        if (c.rfind(prefix, 0) == 0) return true;
    return false;
}

// Adds nothing to GSHotspot. The tests set just its id, since the music decision is driven here by
// which hotspot ids are registered.
struct Hotspot final : GSHotspot {};

// The angler as the game sees it through the hooks that SetUp installs. The hooks read these two
// globals at each call, so a test can change them between two UpdateMusic calls without installing
// anything again.
i32 gAction = 0;
bool gCaster = false;

// Gives each test a headless host, a temporary game directory, a loaded program menu and cleared
// sound state. Some tests call TearDown and SetUp themselves between table rows, so the pair must
// stay repeatable and undo each other. The temporary directory is a member and outlives such a
// restart, so files made for one row are still there for the next.
class GameSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        win::layer::UseSoundFont(dir.Host("none.sf2"));
        // Comes after the configuration directory and the program's file name have been pointed
        // into the temporary directory, so that a path kept from an earlier test is not used for
        // the keys written by Put.
        ResetIniPath();
        ResetHotspots();
        ResetGameSoundForTesting();
        gShellSettings = ShellSettings{};
        gLog.clear();
        gPlaying.clear();
        gAction = 0;
        gCaster = false;
        gAppFishingHooks.CasterExists = [] { return gCaster; };
        gAppFishingHooks.CasterActionState = [] { return gAction; };
        // The program menu is loaded by name from these resources, so they must be registered
        // before LoadMenu runs.
        ASSERT_TRUE(RegisterProgramResources());
        gProgramMenu = new GSMenu;
        ASSERT_EQ(gProgramMenu->LoadMenu(kProgramMenuName), 1);
    }
    void TearDown() override {
        ResetGameSoundForTesting();
        delete gProgramMenu;
        gProgramMenu = nullptr;
        for (Hotspot* h : hotspots) {
            // The hotspot is taken out of the game's list before it is deleted, so the list does
            // not keep a dangling pointer.
            RemoveHotspots(h->id, 0);
            delete h;
        }
        hotspots.clear();
        ResetHotspots();
        CloseVolume(0);
        gAppFishingHooks = AppFishingHooks{};
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        if (gApp.mainWindow != nullptr) win::DestroyWindow(gApp.mainWindow);
        gApp.mainWindow = nullptr;
        win::mciSendString("close all", nullptr, 0, nullptr);
        win::layer::UseSoundFont("");
        gShellSettings = ShellSettings{};
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
    }

    static void Put(const char* key, const char* value) { PutIniString(nullptr, key, value, nullptr); }

    // Creates track files with one byte of content, which is enough because the count goes by
    // name. Call this before the sound set-up: InitSoundSystem takes the track count, and files
    // added later are not noticed until it runs again.
    void Tracks(std::initializer_list<u32> ids) const {
        for (u32 id : ids) dir.MakeFile(TrackName(id), "x");
    }
    // Pads the number to four digits, so 1001 gives "sx_1001.gsw". The 16-byte buffer holds ids of
    // up to eight digits.
    static std::string TrackName(u32 id) {
        char name[16];
        std::snprintf(name, sizeof name, "sx_%04u.gsw", id);
        return name;
    }

    // Sound set up the way a machine without DirectSound has it (the MIDI
    // device then closed), digital music and music off (so nothing plays
    // yet), and fakes for the music, the effects and the second set;
    // `directEffects` makes the effect fake a DirectSound one.
    void StartWithFakes(bool directEffects = false) {
        // Must be written before InitSoundSystem, which reads it to choose the devices.
        Put("DirectSound", "0");
        InitSoundSystem();
        ASSERT_TRUE(GameSound().initialised);
        SetSoundOption(SoundOption::kMusic, false);
        // Digital music is on after start-up. Left on, the first UpdateMusic would switch the kind
        // of music and act on the device serving kMusicBase, which is the fake made below.
        SetSoundOption(SoundOption::kDigitalMusic, false);
        // Empties the device list but leaves the sound system initialised, unlike
        // ShutdownSoundSystem. The fakes can then take over the id ranges while UpdateMusic and
        // PlaySoundEffect go on working.
        CloseSoundDevices();
        new FakeDevice(kMusicBase, 999u);
        if (directEffects)
            new FakeDirectDevice(kEffectBase, 999u, false);
        else
            new FakeDevice(kEffectBase, 999u);
        new FakeDevice(kSecondEffectBase, 999u);
        gLog.clear();
    }

    void AddHotspot(u32 id) {
        auto* h = new Hotspot;
        h->id = id;
        // The leading :: is needed: without it the name would find this member function instead of
        // the game's. The pointer is kept in hotspots because TearDown must unregister and delete
        // it.
        ASSERT_EQ(::AddHotspot(h), 1);
        hotspots.push_back(h);
    }

    // Makes a window that starts minimised and installs it as the game's main window, which is
    // where UpdateMusic can see that state. TearDown destroys it and clears the pointer.
    void Minimise() {
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "GameSoundTestWindow";
        win::RegisterClassA(&wc);
        gApp.mainWindow = win::CreateWindowExA(0, "GameSoundTestWindow", "main", win::WS_POPUP | win::WS_MINIMIZE, 0,
                                               0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(gApp.mainWindow, nullptr);
    }

    // With flags 0 the menu item is found by its command number. Submenus have no command number,
    // so the helpers below look them up with MF_BYPOSITION inside their parent.
    static u32 State(CommandId id) { return static_cast<u32>(gProgramMenu->GetMenuState(CommandNumber(id), 0, 0)); }
    static bool Checked(CommandId id) { return (State(id) & MF_CHECKED) != 0; }
    static bool Greyed(CommandId id) { return (State(id) & MF_GRAYED) != 0; }
    static u32 SoundsMenu() {
        return gProgramMenu->GetSubMenu(kSoundsMenuPosition, gProgramMenu->GetSubMenu(kOptionsPosition, 0));
    }
    static bool SoundsMenuGreyed() {
        const u32 options = gProgramMenu->GetSubMenu(kOptionsPosition, 0);
        return (gProgramMenu->GetMenuState(kSoundsMenuPosition, MF_BYPOSITION, options) & MF_GRAYED) != 0;
    }
    static bool VolumeMenuGreyed() {
        return (gProgramMenu->GetMenuState(kMusicVolumeMenuPosition, MF_BYPOSITION, SoundsMenu()) & MF_GRAYED) != 0;
    }

    TempDir dir{true};
    std::vector<Hotspot*> hotspots;
};

TEST_F(GameSoundTest, TracksCountUpToTheFirstGapAndAtMostAHundred) {
    struct Case {
        const char* what;
        std::vector<u32> files;
        i32 count;
    };
    std::vector<u32> many;
    for (u32 id = 1001; id <= 1105; ++id) many.push_back(id);
    // With 1001, 1002 and 1004 the count stops at the gap and gives 2. The .wav and .mid files for
    // 1003 made in the loop would close that gap if they counted. The last row has 105 files and
    // must stop at 100.
    const Case cases[] = {
        {"none", {}, 0},
        {"a gap after two", {1001, 1002, 1004}, 2},
        {"no first track", {1002, 1003}, 0},
        {"more than a hundred", many, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory of its own for each row, so that files from an earlier row cannot fill a gap
        // in this one.
        TempDir here(true);
        for (u32 id : c.files) here.MakeFile(TrackName(id), "x");
        // Plain waves and MIDI files do not count, even with MIDI music.
        here.MakeFile("sx_1003.wav", "x");
        here.MakeFile("sx_1003.mid", "x");
        EXPECT_EQ(CountMusicTracks(), c.count);
    }
}

TEST_F(GameSoundTest, WithoutDirectSoundOnlyMidiMusicIsMadeAndDigitalMusicIsGreyed) {
    Put("DirectSound", "0");
    Tracks({1001, 1002});
    InitSoundSystem();
    EXPECT_TRUE(GameSound().initialised);
    EXPECT_EQ(GameSound().trackCount, 2);
    GSSoundDevice* music = GSSound::FindDevice(kMusicBase);
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->GetName(kMusicBase), "MIDI audio device");
    EXPECT_EQ(GSSound::FindDevice(kStreamBase), nullptr);
    // The cast gives null both when no device serves the range and when one does that is not a
    // DirectSound device, so this accepts either outcome.
    EXPECT_EQ(dynamic_cast<GSSoundDeviceDirect*>(GSSound::FindDevice(kEffectBase)), nullptr);
    EXPECT_FALSE(SoundsMenuGreyed());

    // SetSoundOption returns the state before the call. The option was on from start-up, so the
    // first call returns true, yet it clears the bit because there is no DirectSound to play
    // digital music. The second call therefore returns false.
    EXPECT_TRUE(SetSoundOption(SoundOption::kDigitalMusic, true)) << "on since start-up";
    EXPECT_EQ(GameSound().options & SoundOption::kDigitalMusic, 0u);
    EXPECT_TRUE(Greyed(CommandId::kDigitalMusic));
    EXPECT_FALSE(Checked(CommandId::kDigitalMusic));
    EXPECT_FALSE(SetSoundOption(SoundOption::kDigitalMusic, true));
    EXPECT_EQ(GameSound().options & SoundOption::kDigitalMusic, 0u);
}

// InitSounds=0 suppresses the devices but not the track count. One track is found and music is
// switched on, and still UpdateMusic must leave currentMusic at 0.
TEST_F(GameSoundTest, WithSoundOffNoDeviceIsMadeAndTheSoundsMenuIsGreyed) {
    Put("InitSounds", "0");
    Tracks({1001});
    InitSoundSystem();
    EXPECT_FALSE(GameSound().initialised);
    EXPECT_EQ(SoundDeviceList(), nullptr);
    EXPECT_EQ(GameSound().trackCount, 1);
    SetSoundOption(SoundOption::kMusic, true);
    EXPECT_TRUE(SoundsMenuGreyed());
    // Nothing plays, and the music decision does nothing.
    EXPECT_EQ(PlaySoundEffect(3001, 0, 0, 0, -1, 0), 0);
    UpdateMusic();
    EXPECT_EQ(GameSound().currentMusic, 0u);
}

// Rows show how the choice is made. Hotspot 10500 or 10060 silences music, even alongside 22000.
// With 22000 present the fishing option decides and the menu option is ignored; with no hotspot
// the menu option decides. An existing angler in action 12 blocks music and clears the catch-cue
// flag; in action 13 music waits until the cue has been heard and has ended.
TEST_F(GameSoundTest, TheMusicDecisionTable) {
    struct Case {
        const char* what;
        u32 optionsOff;
        std::vector<u32> hotspots;
        bool fightCuePlaying;
        bool caster;
        i32 action;
        bool catchCuePlaying;
        bool heardBefore;
        bool minimised;
        bool plays;       // a track starts
        bool heardAfter;
        i32 stops = -1;   // the music device is stopped (-1: when no track starts)
    };
    const Case cases[] = {
        {"menus", 0, {}, false, false, 0, false, false, false, true, false},
        {"menus without menu music", SoundOption::kMenuMusic, {}, false, false, 0, false, false, false, false, false},
        {"music off", SoundOption::kMusic, {}, false, false, 0, false, false, false, false, false},
        {"title screen", 0, {10500}, false, false, 0, false, false, false, false, false},
        {"publisher's splash", 0, {10060}, false, false, 0, false, false, false, false, false},
        {"splash over the water", 0, {10060, 22000}, false, false, 0, false, false, false, false, false},
        {"control panel", 0, {22000}, false, false, 0, false, false, false, true, false},
        {"navigation map", 0, {15000}, false, false, 0, false, false, false, true, false},
        {"photo map", 0, {13000}, false, false, 0, false, false, false, true, false},
        {"on the water, menu music off", SoundOption::kMenuMusic, {22000}, false, false, 0, false, false, false, true,
         false},
        {"on the water without fishing music", SoundOption::kFishingMusic, {22000}, false, false, 0, false, false,
         false, false, false},
        {"angler idle", 0, {22000}, false, true, 0, false, false, false, true, false},
        {"holding the fish clears the flag", 0, {22000}, false, true, 12, false, true, false, false, false},
        {"catch cue playing", 0, {22000}, false, true, 13, true, false, false, false, true},
        {"after the cue", 0, {22000}, false, true, 13, false, true, false, true, true},
        {"cue never heard", 0, {22000}, false, true, 13, false, false, false, false, false},
        {"action 13 without an angler", 0, {22000}, false, false, 13, false, false, false, true, false},
        {"minimised", 0, {}, false, false, 0, false, false, true, false, false},
        // The fight cue holds the music device while fight music is wanted.
        {"fight cue", 0, {22000}, true, false, 0, false, false, false, false, false, 0},
        {"fight cue without fight music", SoundOption::kFightMusic, {22000}, true, false, 0, false, false, false,
         false, false, 1},
        {"fight cue without fishing music", SoundOption::kFishingMusic, {22000}, true, false, 0, false, false, false,
         false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tracks({1001, 1002});
        StartWithFakes();
        // Sets each listed option on or off as the row wants. Switching music on can start a track
        // by itself, which is why the log and the playing set are both cleared before the call
        // under test.
        for (u32 bit : {1u, 4u, 8u, 16u, 32u}) SetSoundOption(bit, (c.optionsOff & bit) == 0);
        // Catch-cue flag: heard before when the angler held up the cue.
        if (c.heardBefore) {
            // Goes through a real UpdateMusic with the angler in action 13 and the cue playing,
            // since that is what sets catchCueHeard. Clearing the playing set afterwards ends the
            // cue. In the row "after the cue" the flag is then still set, so a track starts.
            gCaster = true;
            gAction = 13;
            gPlaying.insert(kCatchCueBase);
            UpdateMusic();
            gPlaying.clear();
        }
        for (u32 id : c.hotspots) AddHotspot(id);
        gCaster = c.caster;
        gAction = c.action;
        if (c.minimised) Minimise();
        gLog.clear();
        gPlaying.clear();  // any track the option changes started has ended
        if (c.fightCuePlaying) gPlaying.insert(kFightCue);
        if (c.catchCuePlaying) gPlaying.insert(kCatchCueBase);
        UpdateMusic();
        EXPECT_EQ(StartedTrack(), c.plays);
        // Without an override, a stop is expected exactly when no track starts. The fight cue rows
        // need one: no track starts there either, but a wanted cue must not be cut off (0), while
        // with fight music off it must be stopped (1).
        EXPECT_EQ(Has(Call("stop", kMusicBase)), c.stops < 0 ? !c.plays : c.stops == 1) << "unwanted music stops";
        EXPECT_EQ(GameSound().catchCueHeard, c.heardAfter);
        EXPECT_TRUE(Has(Call("enable", kEffectBase, 1))) << "the effects follow their option";
        // Restarts the fixture by hand so that options, hotspots, window and flag do not leak into
        // the next row. Ending on SetUp leaves the state that the framework's own TearDown expects
        // after the last row.
        TearDown();
        SetUp();
    }
}

TEST_F(GameSoundTest, TracksPlayInOrderWrapAndResumeAfterTheOneThatPlayed) {
    Tracks({1001, 1002, 1003});
    StartWithFakes();
    // Plays the end of a track by emptying the playing set, then lets one UpdateMusic choose the
    // successor and returns its id.
    const auto next = [] {
        gLog.clear();
        gPlaying.clear();  // the track ended
        UpdateMusic();
        return GameSound().currentMusic;
    };
    SetSoundOption(SoundOption::kMusic, true);
    EXPECT_EQ(GameSound().currentMusic, 1001u);
    // Switching music on starts the track within SetSoundOption, with no UpdateMusic from the
    // test. The 69 is the gain that MIDI music has at volume 7, as in the volume table further
    // down.
    EXPECT_TRUE(Has(Call("play", 1001, 0, SoundFlag::kNotWhilePlaying, 0, 69, 0)));
    EXPECT_EQ(next(), 1002u);
    EXPECT_EQ(next(), 1003u);
    EXPECT_EQ(next(), 1001u) << "after the last comes the first";
    // Still playing: nothing new starts.
    gLog.clear();
    UpdateMusic();
    EXPECT_FALSE(HasOp("play", 1002));
    EXPECT_EQ(GameSound().currentMusic, 1001u);

    // Music off stops at once; on again starts the track after it.
    next();  // 1002
    gLog.clear();
    SetSoundOption(SoundOption::kMusic, false);
    EXPECT_TRUE(Has(Call("stop", kMusicBase)));
    // The two fields part ways here: currentMusic goes to 0 because nothing plays, while lastTrack
    // keeps 1002. The order resumes from lastTrack, so the next start picks 1003 and not 1001.
    EXPECT_EQ(GameSound().currentMusic, 0u);
    EXPECT_EQ(GameSound().lastTrack, 1002u);
    gLog.clear();
    SetSoundOption(SoundOption::kMusic, true);
    EXPECT_TRUE(HasOp("play", 1003));
    EXPECT_EQ(GameSound().currentMusic, 1003u);
}

TEST_F(GameSoundTest, NoTracksNoMusic) {
    StartWithFakes();
    SetSoundOption(SoundOption::kMusic, true);
    UpdateMusic();
    EXPECT_EQ(GameSound().currentMusic, 0u);
    // Looks for any entry that begins with "play", whatever the id, so an attempt to start a track
    // that does not exist would show up too.
    for (const std::string& c : gLog) EXPECT_EQ(c.rfind("play", 0), std::string::npos) << c;
}

TEST_F(GameSoundTest, SwitchingKindsWithoutAMusicDeviceClosesNothing) {
    // At start digital music is on while MIDI serves 1000; without
    // DirectSound the switch finds no device to make.
    Put("DirectSound", "0");
    Tracks({1001});
    InitSoundSystem();
    CloseSoundDevices();
    new FakeDevice(kEffectBase, 999u);
    gLog.clear();
    UpdateMusic();
    // digitalActive follows the wanted kind even though no device could be made for it. That is
    // why turning the option off below still counts as a switch and creates the MIDI device.
    EXPECT_TRUE(GameSound().digitalActive);
    EXPECT_EQ(GSSound::FindDevice(kMusicBase), nullptr);
    EXPECT_FALSE(HasOp("close", kMusicBase));
    // Back to MIDI: again nothing to close, and the MIDI device is made.
    SetSoundOption(SoundOption::kDigitalMusic, false);
    EXPECT_FALSE(GameSound().digitalActive);
    GSSoundDevice* music = GSSound::FindDevice(kMusicBase);
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->GetName(kMusicBase), "MIDI audio device");
}

TEST_F(GameSoundTest, FightCueTakesTheMusicDeviceUntilFightMusicIsUnwanted) {
    Tracks({1001, 1002});
    StartWithFakes();
    AddHotspot(22000);
    SetSoundOption(SoundOption::kMusic, true);
    ASSERT_EQ(GameSound().currentMusic, 1001u);

    struct Case {
        u32 off;
        bool result;
    };
    // With either option off, StartFightMusic must refuse and leave the log without a play entry
    // for the cue. Each option is restored before the next case, so the cases do not add up.
    for (const Case c : {Case{SoundOption::kFightMusic, false}, Case{SoundOption::kMusic, false}}) {
        SetSoundOption(c.off, false);
        gLog.clear();
        EXPECT_EQ(StartFightMusic(), c.result);
        EXPECT_FALSE(HasOp("play", kFightCue));
        SetSoundOption(c.off, true);
    }
    // Turning music off and on again moved on to the second track.
    ASSERT_EQ(GameSound().currentMusic, 1002u);
    gLog.clear();
    EXPECT_TRUE(StartFightMusic());
    // The running track is stopped by its own id, not by the device's base id, and this must come
    // before the cue starts. The cue loops, since a fight has no fixed length.
    const std::vector<std::string> started = {
        Call("stop", 1002), Call("play", kFightCue, 0, SoundFlag::kLoop | SoundFlag::kNotWhilePlaying, 0, 69, 0)};
    EXPECT_EQ(gLog, started);
    gLog.clear();
    EXPECT_TRUE(StartFightMusic()) << "already playing";
    EXPECT_TRUE(gLog.empty());

    // While it plays no track starts; fight music off stops it.
    UpdateMusic();
    EXPECT_FALSE(HasOp("play", 1001));
    SetSoundOption(SoundOption::kFightMusic, false);
    EXPECT_EQ(gPlaying.count(kFightCue), 0u);
    // Stopping the cue does not start a track at once; the next UpdateMusic does. The last track
    // was 1002 of two, so the order wraps to 1001.
    EXPECT_EQ(GameSound().currentMusic, 0u);
    UpdateMusic();
    EXPECT_EQ(GameSound().currentMusic, 1001u) << "the track after the last one";
}

TEST_F(GameSoundTest, TheEffectWrapperAndTheCatchCueHonourTheOptions) {
    // Before the set-up nothing plays.
    EXPECT_EQ(PlaySoundEffect(3001, 0, 0, 0, -1, 0), 0);
    EXPECT_EQ(PlayCatchSound(2), 0);
    StartWithFakes();
    SetSoundOption(SoundOption::kMusic, true);
    SetMusicVolume(10);

    struct Case {
        u32 optionsOff;
        bool effect;
        bool cue;
    };
    // The first row passes 0, which is no option, so its SetSoundOption calls change nothing and
    // it shows the normal case. Effects off refuses both sounds. Music off refuses just the catch
    // cue, which therefore depends on both options.
    for (const Case c : {Case{0, true, true}, Case{SoundOption::kEffects, false, false},
                         Case{SoundOption::kMusic, true, false}}) {
        SCOPED_TRACE(c.optionsOff);
        SetSoundOption(c.optionsOff, false);
        gLog.clear();
        EXPECT_EQ(PlaySoundEffect(3042, 3, 2, -40, 55, 11025), c.effect ? 1 : 0);
        EXPECT_EQ(Has(Call("play", 3042, 3, 2, -40, 55, 11025)), c.effect);
        EXPECT_EQ(PlayCatchSound(2), c.cue ? 1 : 0);
        // Sound 2 is expected as id 5102 at volume 86, the gain of non-digital music at volume 10
        // set above. The cue thus follows the music volume, while the effect before it keeps the
        // 55 it was given.
        EXPECT_EQ(Has(Call("play", 5102, 0, 0, 0, 86, 0)), c.cue);
        SetSoundOption(c.optionsOff, true);
    }
    // Effects off also stops what the effect device plays.
    gLog.clear();
    SetSoundOption(SoundOption::kEffects, false);
    // Disabling the device alone would not be enough for sounds already running, so both a stop of
    // the whole range and an Enable with 0 are expected.
    EXPECT_TRUE(Has(Call("stop", kEffectBase)));
    EXPECT_TRUE(Has(Call("enable", kEffectBase, 0)));

    // The shell's and the screens' calls by id alone play with the default
    // words.
    SetSoundOption(SoundOption::kEffects, true);
    gLog.clear();
    PlaySoundEffect(3001);
    EXPECT_EQ(gLog, std::vector<std::string>{Call("play", 3001, 0, 0, 0, -1, 0)});
}

TEST_F(GameSoundTest, MusicVolumeSetsTheGainAndOneCheckMark) {
    // The effect device must count as DirectSound here, or the digital option would be refused and
    // the rows for digital music could not be tested.
    StartWithFakes(true);
    struct Case {
        bool digital;
        i32 volume;
        i32 stored;
        i32 gain;
    };
    // Volumes are limited to 1 to 10, so 0 and -5 are stored as 1 and 11 as 10. The expected gains
    // fit 30 + 7 × volume for digital music and 30 + 5.6 × volume, cut to a whole number, for
    // MIDI: volume 7 gives 79 and 69.2, stored as 69.
    const Case cases[] = {{true, 7, 7, 79}, {false, 7, 7, 69}, {true, 10, 10, 100}, {false, 10, 10, 86},
                          {true, 1, 1, 37}, {false, 1, 1, 35}, {true, 0, 1, 37},    {false, 11, 10, 86},
                          {false, -5, 1, 35}, {true, 5, 5, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digital << " " << c.volume);
        SetSoundOption(SoundOption::kDigitalMusic, c.digital);
        ASSERT_EQ((GameSound().options & SoundOption::kDigitalMusic) != 0, c.digital);
        SetMusicVolume(c.volume);
        EXPECT_EQ(GameSound().musicVolume, c.stored);
        EXPECT_EQ(GameSound().musicGain, c.gain);
        // Walks all ten volume items to prove that the old check mark is removed as well as the
        // new one set. Volume 1 is the first command, hence the v - 1.
        for (i32 v = 1; v <= 10; ++v)
            EXPECT_EQ(Checked(CommandId::kFirstMusicVolume + static_cast<u32>(v - 1)), v == c.stored);
    }
}

TEST_F(GameSoundTest, ThePlayingMusicFollowsTheVolume) {
    Tracks({1001});
    StartWithFakes();
    SetSoundOption(SoundOption::kMusic, true);
    ASSERT_EQ(GameSound().currentMusic, 1001u);
    gLog.clear();
    SetMusicVolume(3);
    // Volume 3 gives 30 + 16.8, cut to 46. Comparing the whole log also proves that the track is
    // adjusted while it plays and not stopped and started again.
    EXPECT_EQ(gLog, std::vector<std::string>{Call("volume", 1001, 46)});
}

TEST_F(GameSoundTest, OptionMenuItemsFollowTheOptions) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "DirectSound effects" : "wave effects");
        StartWithFakes(direct);
        SetSoundOption(SoundOption::kMusic, true);
        EXPECT_FALSE(SoundsMenuGreyed());

        EXPECT_TRUE(SetSoundOption(SoundOption::kMusic, false));
        EXPECT_FALSE(Checked(CommandId::kMusic));
        using enum CommandId;
        // These items depend on music being on, so all four are greyed with it off. Digital music
        // is among them whether or not DirectSound is there.
        for (CommandId id : {kMenuMusic, kMusicWhileFishing, kFightMusic, kDigitalMusic})
            EXPECT_TRUE(Greyed(id)) << CommandNumber(id);
        EXPECT_TRUE(VolumeMenuGreyed());

        EXPECT_FALSE(SetSoundOption(SoundOption::kMusic, true));
        EXPECT_TRUE(Checked(CommandId::kMusic));
        for (CommandId id : {kMenuMusic, kMusicWhileFishing, kFightMusic})
            EXPECT_FALSE(Greyed(id)) << CommandNumber(id);
        // Switching music on frees the digital item only if the effects use DirectSound; the other
        // items come back in both runs.
        EXPECT_EQ(Greyed(CommandId::kDigitalMusic), !direct);
        EXPECT_FALSE(VolumeMenuGreyed());

        struct Item {
            u32 bit;
            CommandId id;
        };
        for (const Item item : {Item{SoundOption::kFightMusic, CommandId::kFightMusic},
                                Item{SoundOption::kFishingMusic, CommandId::kMusicWhileFishing},
                                Item{SoundOption::kMenuMusic, CommandId::kMenuMusic},
                                Item{SoundOption::kEffects, CommandId::kSoundEffects}}) {
            SetSoundOption(item.bit, false);
            EXPECT_FALSE(Checked(item.id)) << CommandNumber(item.id);
            EXPECT_FALSE(SetSoundOption(item.bit, true));
            EXPECT_TRUE(Checked(item.id)) << CommandNumber(item.id);
            EXPECT_TRUE(SetSoundOption(item.bit, true)) << "reports the state before";
        }
        SetSoundOption(SoundOption::kDigitalMusic, true);
        EXPECT_EQ(Checked(CommandId::kDigitalMusic), direct);
        EXPECT_EQ((GameSound().options & SoundOption::kDigitalMusic) != 0, direct);

        // Bits that are no option change nothing.
        const u32 before = GameSound().options;
        // An option is a single known bit. 3 joins two bits, and none of these values may be
        // stored or reported as on.
        for (u32 bit : {0u, 3u, 64u, 0x80000000u}) EXPECT_FALSE(SetSoundOption(bit, true)) << bit;
        EXPECT_EQ(GameSound().options, before);
        TearDown();
        SetUp();
    }
}

TEST(StreamingMusicDeviceNames, TracksAreAdpcmAndTheRestPlainWaves) {
    // The name is worked out from the id alone, so no files or sound set-up are needed. The ids
    // probe both edges: 1001 and 1999 are the first and last with .gsw, while 1000 and 2000 fall
    // just outside. Short ids are padded, 7 becoming 0007.
    StreamingMusicDevice device(kMusicBase, 999);
    struct Case {
        u32 id;
        const char* name;
    };
    for (const Case c : {Case{1000, "sx_1000.wav"}, Case{1001, "sx_1001.gsw"}, Case{1100, "sx_1100.gsw"},
                         Case{1999, "sx_1999.gsw"}, Case{2000, "sx_2000.wav"}, Case{999, "sx_0999.wav"},
                         Case{7, "sx_0007.wav"}})
        EXPECT_STREQ(device.GetName(c.id), c.name) << c.id;
}

// The full set-up on the platform's DirectSound: every range, the preloads,
// and the switch to digital music and back.
class GameSoundDirectTest : public GameSoundTest {
protected:
    // Builds on the base fixture, whose TearDown also destroys the window made here. DirectSound
    // needs a window to attach to, so the main window must exist before a test calls
    // InitSoundSystem.
    void SetUp() override {
        GameSoundTest::SetUp();
        win::layer::RegisterDirectSoundModule();
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "GameSoundMainWindow";
        win::RegisterClassA(&wc);
        gApp.mainWindow = win::CreateWindowExA(0, "GameSoundMainWindow", "main", win::WS_POPUP, 0, 0, 10, 10,
                                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(gApp.mainWindow, nullptr);
        // Real, if very short, waves for the sounds that the set-up preloads. Without them no
        // buffer could be made and References would report 0.
        for (u32 id : {3001u, 3005u, 3006u})
            dir.MakeFile("sx_" + std::to_string(id) + ".wav",
                         wave::BuildWav({1, 22050, 16}, wave::Pcm(std::vector<i32>(200, 1000), 16)));
    }
    // Returns how many references the loaded sound has. A slot without a buffer does not count, so
    // 0 means that the sound is not loaded.
    static i32 References(u32 id) {
        for (const SoundSlot& s : DirectSound().slots)
            if (s.id == id && s.buffer != nullptr) return s.references;
        return 0;
    }
};

TEST_F(GameSoundDirectTest, EveryRangeIsServedAndTheInterfaceSoundsPreloaded) {
    Tracks({1001, 1002, 1003});
    InitSoundSystem();
    ASSERT_TRUE(GameSound().initialised);
    EXPECT_EQ(GameSound().trackCount, 3);
    for (u32 base : {kEffectBase, kSecondEffectBase, kStreamBase}) {
        SCOPED_TRACE(base);
        auto* device = dynamic_cast<GSSoundDeviceDirect*>(GSSound::FindDevice(base));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->base, base);
        EXPECT_EQ(device->stream, base == kStreamBase ? 1u : 0u);
    }
    // Only the DirectSound devices are counted: effects, second set and stream. The MIDI device
    // serving kMusicBase is not one of them.
    EXPECT_EQ(DirectSound().deviceCount, 3);
    EXPECT_EQ(DirectSound().primaryRate, 22050);
    EXPECT_STREQ(GSSound::GetName(kMusicBase), "MIDI audio device");
    EXPECT_EQ(References(3001), 2);
    EXPECT_EQ(References(3006), 2);
    EXPECT_EQ(References(3005), 1);

    // A second call only recounts and preloads again.
    Tracks({1004});
    InitSoundSystem();
    EXPECT_EQ(GameSound().trackCount, 4);
    EXPECT_EQ(DirectSound().deviceCount, 3);
    // Each set-up call takes two references to 3001, so the repeat brings 2 up to 4 while the
    // number of devices stays the same.
    EXPECT_EQ(References(3001), 4);

    // Digital music is on at start: the first decision switches to it.
    UpdateMusic();
    EXPECT_TRUE(GameSound().digitalActive);
    auto* music = dynamic_cast<StreamingMusicDevice*>(GSSound::FindDevice(kMusicBase));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->base, kMusicBase);
    EXPECT_EQ(music->count, 999u);
    EXPECT_EQ(music->stream, 1u);
    // The streaming device replaces the MIDI one and uses DirectSound, so the count rises from 3
    // to 4. Turning the option off below brings it back to 3 without waiting for another
    // UpdateMusic.
    EXPECT_EQ(DirectSound().deviceCount, 4);
    EXPECT_STREQ(GSSound::GetName(1002), "sx_1002.gsw");

    SetSoundOption(SoundOption::kDigitalMusic, false);
    EXPECT_FALSE(GameSound().digitalActive);
    EXPECT_EQ(DirectSound().deviceCount, 3);
    EXPECT_STREQ(GSSound::GetName(kMusicBase), "MIDI audio device");
    EXPECT_FALSE(Greyed(CommandId::kDigitalMusic));

    ShutdownSoundSystem();
    EXPECT_FALSE(GameSound().initialised);
    EXPECT_EQ(SoundDeviceList(), nullptr);
    EXPECT_EQ(DirectSound().deviceCount, 0);
}

TEST_F(GameSoundDirectTest, TheRolloverSoundOfTheFirstSetUpIsPreloaded) {
    dir.MakeFile("sx_3002.wav", wave::BuildWav({1, 22050, 16}, wave::Pcm(std::vector<i32>(200, 1000), 16)));
    dir.MakeFile("sx_3003.wav", wave::BuildWav({1, 22050, 16}, wave::Pcm(std::vector<i32>(200, 1000), 16)));
    // RolloverSoundId is a global that the fixture does not reset, so the test puts it back
    // itself.
    const i32 saved = RolloverSoundId;
    RolloverSoundId = 3002;
    InitSoundSystem();
    RolloverSoundId = 3003;
    InitSoundSystem();
    RolloverSoundId = saved;
    // The id from the first call is kept: both calls preload 3002, one reference each, and 3003 is
    // ignored. With the rollover sound moved elsewhere, 3006 gains one reference a call, 2 after
    // two calls, where the test above has 2 after one.
    EXPECT_EQ(References(3002), 2);
    EXPECT_EQ(References(3003), 0);
    EXPECT_EQ(References(3006), 2);
}

TEST_F(GameSoundTest, TheSampleMusicVolumeHoldsTheStreamedTracks) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::MusicStreamFiles(&items, &error)) << error;
    std::vector<gsv::Member> members;
    // Packs each named item into Music.gsv in the game's directory. The tracks then exist inside
    // the volume and not as loose files, so the count of 3 below must come from the volume.
    for (const std::string& name : mkdata::MusicStreamNames()) {
        const mkdata::Item* item = mkdata::FindItem(items, name);
        ASSERT_NE(item, nullptr) << name;
        members.push_back({name, item->data});
    }
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("Music.gsv"), members, &error)) << error;
    Put("InitSounds", "0");
    InitSoundSystem();  // mounts the volume even without sound
    EXPECT_EQ(GameSound().trackCount, 3);
    for (const char* name : {"sx_1001.gsw", "sx_1003.gsw", "sx_1100.gsw", "sx_1002.wav"}) {
        SCOPED_TRACE(name);
        // ReadWave hands over a buffer that the caller must release with MemFree. The names
        // include a plain wave and number 1100, neither of which adds to the track count.
        u8* data = GSWave::ReadWave(name, false);
        ASSERT_NE(data, nullptr);
        MemFree(data);
    }
}

}  // namespace
