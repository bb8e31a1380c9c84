// Lake sounds: the 42-id table and the critter sets loaded and unloaded with
// the remark cues and the optional groups a lake switches on, remarks by
// gender that never repeat twice running, critter pairs, the pan and volume
// rule from the depths around the angler, the ambient engine's rain,
// insects, critters by time of day and special sounds on the virtual clock,
// and the splashes of a fighting fish.
#include "fishing/lakesound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/gamesound.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/settings.h"
#include "applib/soundhooks.h"
#include "base/random.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "media/sound_answers.h"
#include "platform/mm/mci.h"
#include "platform/win/kernel.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "wiring/answers.h"

namespace {

// One sound that really started. Entries stay in the order played, so the difference between the
// `at` values of two neighbours is the gap the ambient tests measure.
struct Played {
    u32 id;
    i32 flags, pan, volume;
    u32 at;  // virtual ms
};

// Every device call except Play and IsPlaying, as text such as "load 3899", "stop 3898" or "volume
// 3899 90". Tests match whole lines, so the wording in FakeEffects and in the expectations has to
// stay the same.
std::vector<std::string> gLog;
// Successful plays only; a refused id leaves no entry here.
std::vector<Played> gPlays;
// Looped sounds that were started and not yet stopped. One-shot sounds never enter, so the device
// reports them as not playing straight after their play.
std::set<u32> gPlaying;
std::set<u32> gRefused;  // ids whose play fails

constexpr f32 kHalfPi = 1.57079633f;

u32 Now() { return static_cast<u32>(win::timeGetTime()); }

// Stands in for the effects device and records what the lake sounds ask of it. SetUp creates it
// with a bare new and keeps no pointer: it is reached through the sound system and frees itself in
// Close, so it must live on the heap and nobody else may delete it.
class FakeEffects : public GSSoundDevice {
public:
    FakeEffects() : GSSoundDevice(kEffectBase, 999) {}
    void Close() override { delete this; }
    i32 Play(u32 id, u32, i32 flags, i32 pan, i32 volume, i32) override {
        // The refusal comes before the recording and returns 0, which the callers take as a failed
        // play; AFailedCritterTriesItsPartnerThenRetriesSoon depends on both.
        if (gRefused.count(id)) return 0;
        gPlays.push_back({id, flags, pan, volume, Now()});
        if (flags & SoundFlag::kLoop) gPlaying.insert(id);
        return 1;
    }
    // Logs the call even when the id was not playing, so "stop" in the log shows that a stop was
    // asked for, while gPlaying shows the resulting state.
    void Stop(u32 id) override {
        gLog.push_back("stop " + std::to_string(id));
        gPlaying.erase(id);
    }
    i32 IsPlaying(u32 id) override { return gPlaying.count(id) ? 1 : 0; }
    i32 Load(u32 id) override {
        gLog.push_back("load " + std::to_string(id));
        return 1;
    }
    i32 Unload(u32 id) override {
        gLog.push_back("unload " + std::to_string(id));
        return 1;
    }
    i32 SetVolume(u32 id, i32 volume) override {
        gLog.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
        return 0;
    }
};

// The water depth: given at chosen points (within a metre), else a default.
std::map<std::pair<i32, i32>, f32> gDepths;
f32 gDefaultDepth = 10;

// The water the lake sounds read: the depths above.
class SoundWater : public fishing::FishWater {
public:
    // Rounds to the nearest metre before the lookup, because the sample points come from sines and
    // cosines: 1000 - 100 cos(90°) in floats may be slightly off 1000 and must still find the key
    // 1000.
    f32 DepthAt(f32 x, f32 y) const override {
        const auto it = gDepths.find({static_cast<i32>(std::lround(x)), static_cast<i32>(std::lround(y))});
        return it != gDepths.end() ? it->second : gDefaultDepth;
    }
};
const SoundWater kSoundWater;

// Gives each test a temporary directory, a boat and angler at (1000, 1000), a working sound system
// and the fake effects device. No lake exists until a test calls MakeLake, and the sound tables
// stay unloaded until a test or a set-up loads them.
class LakeSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        win::layer::UseSoundFont(dir.Host("none.sf2"));
        // Called after the directories and the program name have moved to the temporary directory,
        // and again in TearDown, so that a settings path found in one test is not used in the
        // next.
        ResetIniPath();
        ResetGameSoundForTesting();
        InitRandom();
        gLog.clear();
        gPlays.clear();
        gPlaying.clear();
        gRefused.clear();
        gDepths.clear();
        gDefaultDepth = 10;
        // The boat and the angler in it, facing north; a man.
        boat.position = {1000, 1000, 0};
        angler.position = {1000, 1000, 0};
        angler.rotation = {0, 0, 0};
        angler.gender = 0;
        fishing::gBoat = &boat;
        fishing::gCaster = &angler;
        gShellSettings = ShellSettings{};
        // The two spreads are globals that tests set to 0 to get predictable intervals; they are
        // kept here and put back in TearDown.
        savedCritters = CritterSoundsSpread;
        savedSpecial = SpecialSoundsSpread;

        // Sound set up without DirectSound, then a fake for the effects.
        PutIniString(nullptr, "DirectSound", "0", nullptr);
        InitSoundSystem();
        ASSERT_TRUE(GameSound().initialised);
        // The devices made by the set-up go first, so that the fake is the one left to answer for
        // the effect ids.
        CloseSoundDevices();
        new FakeEffects;
        gLog.clear();
    }
    // Undoes SetUp. gBoat and gCaster point at members of this fixture, so they must be cleared
    // before it is destroyed; the lake is owned by the global and deleted here.
    void TearDown() override {
        delete world::gLake;
        world::gLake = nullptr;
        ResetGameSoundForTesting();
        fishing::gBoat = nullptr;
        fishing::gCaster = nullptr;
        gShellSettings = ShellSettings{};
        CritterSoundsSpread = savedCritters;
        SpecialSoundsSpread = savedSpecial;
        win::mciSendString("close all", nullptr, 0, nullptr);
        win::layer::UseSoundFont("");
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
    }

    // A lake at the hour, with sunrise 6 and sunset 20 and the weather given.
    world::Lake* MakeLake(f32 hour, i16 temperature, f32 rain) {
        // Overwrites gLake without deleting an earlier lake, so a test that makes several must
        // delete the old one first, as the loops below do.
        world::gLake = new world::Lake();
        world::gLake->sunrise.hour = 6;
        world::gLake->sunset.hour = 20;
        // The surface is at height 0, which is what puts a camera at z = -2 under water in the
        // silence test.
        world::gLake->waterLevel = 0;
        SetWeather(hour, temperature, rain);
        return world::gLake;
    }
    static void SetWeather(f32 hour, i16 temperature, f32 rain) {
        world::gLake->weather.clock.hours = hour;
        world::gLake->weather.airTemperature = temperature;
        world::gLake->weather.precipitation = rain;
    }
    // Runs the engine for ms of virtual time, a frame every 100 ms.
    static void Run(u32 ms) {
        for (u32 t = 0; t < ms; t += 100) {
            win::host::Headless().Advance(100);
            AmbientSoundUpdate(kSoundWater);
        }
    }
    // Both ends of the id range are included, and the order of play is kept.
    static std::vector<Played> PlaysOf(u32 first, u32 last) {
        std::vector<Played> out;
        for (const Played& p : gPlays)
            if (p.id >= first && p.id <= last) out.push_back(p);
        return out;
    }
    static bool Logged(const std::string& line) { return std::find(gLog.begin(), gLog.end(), line) != gLog.end(); }
    // Counts whole log lines, so asking for "load" 300 does not also count "load 3001".
    static i32 Count(const char* op, u32 id) {
        return static_cast<i32>(std::count(gLog.begin(), gLog.end(), std::string(op) + " " + std::to_string(id)));
    }

    FreshState<LakeSoundState> freshSounds{gLakeSounds};
    TempDir dir{true};
    i32 savedCritters = 0, savedSpecial = 0;
    fishing::Boat boat;
    fishing::Caster angler;
};

TEST_F(LakeSoundTest, LoadingAndUnloadingTheLakesSounds) {
    // The lake's table switches on the first and third optional groups.
    dir.MakeFile("LakeData.gst", "Sample\r\nlake\r\nYes\r\nno\r\ny\r\n");
    LoadLakeSounds(true);
    ASSERT_TRUE(LakeSound().loaded);
    std::set<u32> wanted(kLakeSoundIds, kLakeSoundIds + kLakeSoundCount);
    EXPECT_EQ(wanted.size(), 42u) << "no id twice in the table";
    for (u32 id = 3800; id <= 3805; ++id) wanted.insert(id);
    for (u32 id = 3850; id <= 3872; ++id) wanted.insert(id);
    for (u32 id = 3900; id <= 3905; ++id) wanted.insert(id);
    for (u32 id : {3920u, 3921u, 3940u, 3941u, 3942u, 3943u, 3944u}) wanted.insert(id);
    // The remark cues are random picks, so their ids can only be read from the state once the load
    // has made them.
    for (i32 kind = 0; kind < 3; ++kind) wanted.insert(LakeSound().cue[kind]);
    std::set<u32> loaded;
    for (const std::string& line : gLog) {
        ASSERT_EQ(line.rfind("load ", 0), 0u) << line;
        loaded.insert(static_cast<u32>(std::stoul(line.substr(5))));
    }
    EXPECT_EQ(loaded, wanted);
    // The comparison of sets would hide an id loaded twice; comparing the number of log lines with
    // the size of the set shows it.
    EXPECT_EQ(gLog.size(), wanted.size()) << "each once";
    for (u32 id : {kRainSound, kInsectSound, 3110u, 3199u, 3174u}) EXPECT_EQ(Count("load", id), 1) << id;
    EXPECT_EQ(Count("load", 3930), 0);

    gLog.clear();
    LoadLakeSounds(true);
    EXPECT_TRUE(gLog.empty()) << "already loaded";

    // Copied before the unload, which sets the cues to 0; without the copies the test could not
    // name the ids that have to be unloaded.
    const u32 cues[3] = {LakeSound().cue[0], LakeSound().cue[1], LakeSound().cue[2]};
    UnloadLakeSounds();
    EXPECT_FALSE(LakeSound().loaded);
    std::set<u32> unloaded;
    for (const std::string& line : gLog) {
        ASSERT_EQ(line.rfind("unload ", 0), 0u) << line;
        unloaded.insert(static_cast<u32>(std::stoul(line.substr(7))));
    }
    EXPECT_EQ(unloaded, wanted);
    for (i32 kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(Count("unload", cues[kind]), 1);
        EXPECT_EQ(LakeSound().cue[kind], 0u);
        // With the flag set, the next PickAmbientSound chooses a cue afresh instead of keeping the
        // one just unloaded.
        EXPECT_TRUE(LakeSound().pickAgain[kind]);
    }
    gLog.clear();
    // A second unload must do nothing, or ids would be unloaded more often than they were loaded.
    UnloadLakeSounds();
    EXPECT_TRUE(gLog.empty());
}

TEST_F(LakeSoundTest, SettingUpSoundWithALakeLoadsItsSounds) {
    // The shell's set-up reaches the lake's sounds as the program wires it.
    const AppMediaHooks savedMedia = gAppMediaHooks;
    wiring::WireApplibFromMedia();
    wiring::WireAppFromMedia();
    wiring::WireAppFromFishing();
    // The lake has to exist before InitSoundSystem runs: the set-up in the fixture ran without
    // one, and this second run is the one expected to load the lake's sounds.
    MakeLake(12.0f, 50, 0.0f);
    InitSoundSystem();
    EXPECT_TRUE(LakeSound().loaded);
    EXPECT_EQ(Count("load", kRainSound), 1);
    // Two loads are right here, one for the interface's sounds and one for the lake's.
    EXPECT_EQ(Count("load", 3001), 2) << "the interface sounds as well";
    gAppMediaHooks = savedMedia;
}

// No LakeData.gst is written, so each optional group stays off, while 3899 from the fixed table is
// loaded all the same.
TEST_F(LakeSoundTest, WithoutTheLakesTableNoOptionalGroupIsLoaded) {
    LoadLakeSounds(true);
    for (u32 id : {3920u, 3921u, 3930u, 3931u, 3940u, 3944u}) EXPECT_EQ(Count("load", id), 0) << id;
    EXPECT_EQ(Count("load", 3899), 1);
}

TEST_F(LakeSoundTest, RemarksComeFromTheAnglersSetAndNeverRepeatTwiceRunning) {
    struct Case {
        i32 gender;
        i32 kind;
        u32 first, last;
    };
    // Each row is a gender, a remark kind and the closed range of its ids. The ranges differ in
    // size: gender 0, kind 1 has eleven cues, 3220 to 3230, where gender 1 has ten.
    const Case cases[] = {{0, 0, 3200, 3209}, {0, 1, 3220, 3230}, {0, 2, 3240, 3244},
                          {1, 0, 3250, 3259}, {1, 1, 3270, 3279}, {1, 2, 3290, 3294}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gender " << c.gender << " kind " << c.kind);
        // Forgets the cue of the last case, so `previous` can start at 0 and the first pick has
        // nothing to unload.
        gLakeSounds.Reset();
        angler.gender = c.gender;
        std::set<u32> seen;
        u32 previous = 0;
        // Many more picks than the eleven cues of the largest range, so the check after the loop
        // can expect each of them to have come up.
        for (i32 i = 0; i < 300; ++i) {
            gLog.clear();
            PickAmbientSound(c.kind);
            const u32 cue = LakeSound().cue[c.kind];
            ASSERT_GE(cue, c.first);
            ASSERT_LE(cue, c.last);
            ASSERT_NE(cue, previous) << "pick " << i;
            EXPECT_TRUE(Logged("load " + std::to_string(cue)));
            if (previous != 0) {
                EXPECT_TRUE(Logged("unload " + std::to_string(previous)));
            }
            seen.insert(cue);
            // Without a play in between the cue stays.
            PickAmbientSound(c.kind);
            ASSERT_EQ(LakeSound().cue[c.kind], cue);
            gPlays.clear();
            // Playing the cue is what lets the next pick change it. The cycle is pick, play, pick
            // again, and a pick without a play keeps the loaded cue.
            PlayAmbientSound(c.kind);
            ASSERT_EQ(gPlays.size(), 1u);
            EXPECT_EQ(gPlays[0].id, cue);
            EXPECT_EQ(gPlays[0].volume, -1);
            previous = cue;
        }
        EXPECT_EQ(seen.size(), c.last - c.first + 1) << "every cue comes up";
    }
    // Without an angler the gender setting decides.
    gLakeSounds.Reset();
    fishing::gCaster = nullptr;
    gShellSettings.gender = 1;
    // With no angler the gender comes from gShellSettings, so kind 1 has to land in 3270-3279 and
    // not in 3220-3230.
    PickAmbientSound(1);
    EXPECT_GE(LakeSound().cue[1], 3270u);
    EXPECT_LE(LakeSound().cue[1], 3279u);
}

TEST_F(LakeSoundTest, CritterPairsAreTwoDifferentIdsOfTheSet) {
    struct Case {
        u32 set;
        u32 n;
        u32 partnerOffset;  // partner index = (index + offset) mod n
    };
    // The set's first id, its size and the step to the partner. For 3800 a first pick of 3802 has
    // index 2, and (2 + 5) mod 6 = 1 makes 3801 the partner. No step is a multiple of its set's
    // size, so the two ids always differ.
    for (const Case c : {Case{3800, 6, 5}, Case{3850, 23, 20}, Case{3900, 6, 3}}) {
        SCOPED_TRACE(c.set);
        std::set<u32> firsts;
        for (i32 i = 0; i < 400; ++i) {
            const CritterPair pair = PickCritterPair(c.set);
            ASSERT_GE(pair.first, c.set);
            ASSERT_LT(pair.first, c.set + c.n);
            EXPECT_EQ(pair.second, c.set + (pair.first - c.set + c.partnerOffset) % c.n);
            EXPECT_NE(pair.first, pair.second);
            firsts.insert(pair.first);
        }
        // Each id of the set must turn up as a first pick; 400 picks leave ample room even for the
        // set of 23.
        EXPECT_EQ(firsts.size(), c.n);
    }
}

TEST_F(LakeSoundTest, PanAndVolumeFollowTheDepthsAroundTheAngler) {
    // The four points 100 m from the angler: left and right of the heading,
    // then ahead of and behind it ((x - 100 cos a, y - 100 sin a)).
    struct Points {
        std::pair<i32, i32> a, b, c, d;
    };
    const Points heading0{{1000, 1100}, {1000, 900}, {900, 1000}, {1100, 1000}};
    // The same four points after a quarter turn. The third lies at (1000 - 100 cos 90°, 1000 - 100
    // sin 90°) = (1000, 900), where at heading 0 it was (900, 1000).
    const Points heading90{{900, 1000}, {1100, 1000}, {1000, 900}, {1000, 1100}};
    struct Case {
        const char* what;
        f32 heading;
        Points at;
        f32 dA, dB, dC, dD;
        f32 boatDepth;
        i32 panLow, panHigh;
        i32 volumeLow, volumeHigh;
        bool scaled;  // the volume is scaled down: its bounds are not all reached
    };
    // The first two rows differ only in which of points a and b is shallower, and the second gets
    // the lower volume. Rows three and four swap the depths of c and d, which moves the pan from
    // -170..-22 to -22..126. The last row repeats the fourth with no depth at the boat, lifting
    // the volume from 10..49 to 70..100.
    const Case cases[] = {
        {"sides shallow, left shallower", 0, heading0, 1, 5, 20, 20, 100, -25, 24, 10, 49, false},
        {"sides shallow, right shallower: quieter", 0, heading0, 5, 1, 20, 20, 100, -25, 24, 5, 48, true},
        {"ahead shallower: pan one way", 0, heading0, 20, 20, 1, 5, 100, -170, -22, 10, 49, false},
        {"behind shallower: the other way", 0, heading0, 20, 20, 5, 1, 100, -22, 126, 10, 49, false},
        {"turned a quarter", kHalfPi, heading90, 20, 20, 1, 5, 100, -170, -22, 10, 49, false},
        {"shallow at the boat: louder", 0, heading0, 20, 20, 5, 1, 0, -22, 126, 70, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gDepths.clear();
        gDepths[c.at.a] = c.dA;
        gDepths[c.at.b] = c.dB;
        gDepths[c.at.c] = c.dC;
        gDepths[c.at.d] = c.dD;
        // Boat and angler both stand at this point, so this one entry is the depth under either of
        // them.
        gDepths[{1000, 1000}] = c.boatDepth;
        angler.rotation.z = c.heading;
        // Starting values outside any expected range, so that the first draw replaces them all.
        i32 panMin = 1000, panMax = -1000, volumeMin = 1000, volumeMax = -1000;
        // The bounds below are compared exactly, so both ends of a range have to be drawn. The
        // widest, -170..-22, holds 149 values, and 40000 draws make missing an end practically
        // impossible.
        for (i32 i = 0; i < 40000; ++i) {
            const PanVolume pv = ComputeCritterPanVolume(kSoundWater);
            panMin = std::min(panMin, pv.pan);
            panMax = std::max(panMax, pv.pan);
            volumeMin = std::min(volumeMin, pv.volume);
            volumeMax = std::max(volumeMax, pv.volume);
        }
        EXPECT_EQ(panMin, c.panLow);
        EXPECT_EQ(panMax, c.panHigh);
        if (c.scaled) {
            EXPECT_GE(volumeMin, c.volumeLow);
            // An unscaled volume never drops below 10, so a minimum under 10 proves that the
            // scaling took place.
            EXPECT_LT(volumeMin, 10);
            EXPECT_LE(volumeMax, c.volumeHigh);
        } else {
            EXPECT_EQ(volumeMin, c.volumeLow);
            EXPECT_EQ(volumeMax, c.volumeHigh);
        }
    }
}

TEST_F(LakeSoundTest, RainPlaysWhenWarmAndWetAndStopsTheInsects) {
    // 22:00, a warm night: the insects start on the first frame after the
    // engine's start, louder over shallow water.
    gDepths[{1000, 1000}] = 30;
    MakeLake(22.0f, 70, 0.0f);
    // Two frames: the first starts the engine and the second lets the insects begin.
    Run(200);
    std::vector<Played> insects = PlaysOf(kInsectSound, kInsectSound);
    ASSERT_EQ(insects.size(), 1u);
    EXPECT_EQ(insects[0].flags, SoundFlag::kLoop | SoundFlag::kNotWhilePlaying);
    EXPECT_EQ(insects[0].pan, -1);
    EXPECT_EQ(insects[0].volume, 100);  // 100 - 30 + 30
    gLog.clear();
    // Longer than the interval of about a second between level updates, so at least one falls
    // inside.
    Run(1200);
    EXPECT_TRUE(Logged("volume 3898 95")) << "80 - 30 x 0.5 + 30, about every second";

    struct Case {
        const char* what;
        f32 rain;
        i16 temperature;
        bool rainPlays;
        bool insectsPlay;
    };
    // The rows probe both sides of the limits: 31 and 32 degrees for the rain, 61 and 62 for the
    // insects, and an intensity below 0.1 that counts as dry. Rain keeps the insects silent even
    // at 70 degrees.
    const Case cases[] = {
        {"rain", 0.55f, 70, true, false},
        {"rain below 0.1", 0.05f, 70, false, true},
        {"rain below freezing", 0.8f, 31, false, false},  // too cold for the insects as well
        {"freezing point", 0.8f, 32, true, false},
        {"cool dry night", 0.0f, 61, false, false},
        {"warm dry night", 0.0f, 62, false, true},
    };
    // The cases run on one lake without a reset, so each also tests the change from the one
    // before: the second row has to stop the rain that the first one started.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWeather(22.0f, c.temperature, c.rain);
        gPlays.clear();
        Run(300);
        EXPECT_EQ(gPlaying.count(kRainSound) == 1, c.rainPlays);
        EXPECT_EQ(gPlaying.count(kInsectSound) == 1, c.insectsPlay);
        const std::vector<Played> rain = PlaysOf(kRainSound, kRainSound);
        if (c.rainPlays && !rain.empty()) {
            const Played p = rain[0];
            // An intensity of 0.55 arrives as pan 55 and 0.8 as pan 80, while the volume stays at
            // 127 whatever the intensity.
            EXPECT_EQ(p.pan, static_cast<i32>(c.rain * 100.0f)) << "the intensity goes in as the pan";
            EXPECT_EQ(p.volume, 127);
            EXPECT_EQ(p.flags, SoundFlag::kLoop | SoundFlag::kNotWhilePlaying);
        }
    }
    // Rain's level follows the intensity about every second.
    SetWeather(22.0f, 70, 0.3f);
    Run(200);
    ASSERT_EQ(gPlaying.count(kRainSound), 1u);
    SetWeather(22.0f, 70, 0.9f);
    gLog.clear();
    Run(1200);
    // The rain began at 0.3, so a level of 90 can only come from the new intensity, 0.9 x 100.
    EXPECT_TRUE(Logged("volume 3899 90"));
    // Daylight stops the insects (not the rain).
    SetWeather(12.0f, 70, 0.0f);
    Run(200);
    SetWeather(22.0f, 70, 0.0f);
    Run(200);
    ASSERT_EQ(gPlaying.count(kInsectSound), 1u);
    SetWeather(10.0f, 70, 0.0f);
    gLog.clear();
    Run(200);
    EXPECT_TRUE(Logged("stop 3898"));
    EXPECT_EQ(gPlaying.count(kInsectSound), 0u);
}

TEST_F(LakeSoundTest, CrittersComeFromTheSetsOfTheTimeOfDay) {
    // Takes the adjustable part out of the intervals, which leaves the fixed 5000 to 6999 ms
    // checked below.
    CritterSoundsSpread = 0;
    SpecialSoundsSpread = 0;
    struct Case {
        const char* what;
        f32 hour;
        std::set<u32> sets;
    };
    // With sunrise at 6 and sunset at 20, 19.5 and 5.5 fall close enough to the change to count as
    // day and night at once, so three sets are in play. 3800 belongs to any hour, 3850 to the day
    // and 3900 to the dark.
    const Case cases[] = {
        {"noon", 12.0f, {3800, 3850}},
        {"after dark", 22.5f, {3800, 3900}},
        {"dusk", 19.5f, {3800, 3850, 3900}},  // both flags
        {"dawn", 5.5f, {3800, 3850, 3900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLakeSounds.Reset();
        delete world::gLake;
        MakeLake(c.hour, 50, 0.0f);  // too cool for insects
        gPlays.clear();
        Run(200000);
        std::vector<Played> critters;
        for (const Played& p : gPlays)
            if (p.id >= 3800 && p.id < 3910) critters.push_back(p);
        // With a gap of at most 7100 ms, 200000 ms hold about 28 critters, so 25 leaves a little
        // slack.
        ASSERT_GE(critters.size(), 25u);
        std::set<u32> sets;
        for (const Played& p : critters) {
            sets.insert(p.id >= 3900 ? 3900u : p.id >= 3850 ? 3850u : 3800u);
            EXPECT_EQ(p.flags, 0);
        }
        EXPECT_EQ(sets, c.sets);
        // With "CritterSounds" 0 every interval is 5000 .. 6999 ms (a frame late at most).
        for (std::size_t i = 2; i < critters.size(); ++i) {
            const u32 gap = critters[i].at - critters[i - 1].at;
            EXPECT_GE(gap, 5000u);
            // The longest interval, 6999 ms, ends between two frames 100 ms apart, so the play may
            // come up to a frame after it.
            EXPECT_LE(gap, 7100u);
        }
    }
}

TEST_F(LakeSoundTest, AFailedCritterTriesItsPartnerThenRetriesSoon) {
    CritterSoundsSpread = 0;
    MakeLake(12.0f, 50, 0.0f);
    // Every critter of the two daytime sets but one refuses to play.
    for (u32 id = 3800; id <= 3805; ++id) gRefused.insert(id);
    for (u32 id = 3850; id <= 3872; ++id) gRefused.insert(id);
    gRefused.erase(3851);
    Run(60000);
    const std::vector<Played> critters = PlaysOf(3800, 3905);
    ASSERT_FALSE(critters.empty());
    for (const Played& p : critters) EXPECT_EQ(p.id, 3851u);
    // 3851 plays as its own first pick or as the partner of 3854 (index
    // 4 + 20 mod 23 = 1), about one pick in fifteen: failed picks retry
    // every 100 ms, so it comes up soon after every regular interval.
    EXPECT_GE(critters.size(), 6u);
    // After a play that succeeds the regular interval applies again, so the quick retries must not
    // bring two critters closer than 5000 ms.
    for (std::size_t i = 1; i < critters.size(); ++i) EXPECT_GE(critters[i].at - critters[i - 1].at, 5000u);
}

TEST_F(LakeSoundTest, SpecialSoundsOnlyFollowAShortFirstInterval) {
    SpecialSoundsSpread = 0;
    MakeLake(12.0f, 50, 0.0f);
    i32 shortStarts = 0, specials = 0;
    for (i32 start = 0; start < 40; ++start) {
        SCOPED_TRACE(start);
        // Effects off and on again restart the engine.
        SetSoundOption(SoundOption::kEffects, false);
        AmbientSoundUpdate(kSoundWater);
        ASSERT_TRUE(LakeSound().reset);
        SetSoundOption(SoundOption::kEffects, true);
        AmbientSoundUpdate(kSoundWater);
        ASSERT_FALSE(LakeSound().reset);
        // The first critter interval is a whole number of seconds and the special interval lies
        // less than 4 ms above it. A critter interval of 1000 gives at most 1003 and counts as
        // short; 2000 does not.
        const bool shortStart = LakeSound().specialInterval < 2000;
        EXPECT_EQ(LakeSound().specialInterval - LakeSound().critterInterval < 4, true);
        EXPECT_EQ(LakeSound().critterInterval % 1000, 0u);
        EXPECT_LE(LakeSound().critterInterval, 7000u);
        gPlays.clear();
        // Longer than the largest first interval of about 7000 ms, so a special sound that was
        // going to follow would have been heard.
        Run(12000);
        const std::vector<Played> s = PlaysOf(3940, 3944);
        EXPECT_EQ(s.size(), shortStart ? 1u : 0u);
        shortStarts += shortStart ? 1 : 0;
        specials += static_cast<i32>(s.size());
    }
    // Both kinds of start have to occur among the 40, or the check in the loop would have tested
    // one side only.
    EXPECT_GT(shortStarts, 0);
    EXPECT_LT(shortStarts, 40);
    EXPECT_EQ(specials, shortStarts);
}

TEST_F(LakeSoundTest, TheEngineIsSilentWithoutItsObjectsOrWithEffectsOffOrTheCameraUnderWater) {
    struct Case {
        const char* what;
        bool lake, boat, angler, effects, cameraUnder;
    };
    // Each row takes away or changes a single condition. The weather set for the lake, a warm wet
    // night, would otherwise start the rain, so silence can be traced to that one condition.
    const Case cases[] = {
        {"no lake", false, true, true, true, false},
        {"no boat", true, false, true, true, false},
        {"no angler", true, true, false, true, false},
        {"effects off", true, true, true, false, false},
        {"lure camera under water", true, true, true, true, true},
    };
    world::gKovraCamera = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLakeSounds.Reset();
        delete world::gLake;
        world::gLake = nullptr;
        if (c.lake) MakeLake(22.0f, 70, 0.9f);
        fishing::gBoat = c.boat ? &boat : nullptr;
        fishing::gCaster = c.angler ? &angler : nullptr;
        SetSoundOption(SoundOption::kEffects, c.effects);
        std::unique_ptr<world::KovraCamera> camera;
        if (c.cameraUnder) {
            camera = std::make_unique<world::KovraCamera>(64, 48);
            // Two metres below the water level of 0 that MakeLake sets. The camera counts only
            // while the lure camera is on, hence lureCamOff = false.
            camera->position.z = -2.0f;
            world::gKovraCamera = camera.get();
            gShellSettings.lureCamOff = false;
        }
        gPlays.clear();
        Run(3000);
        EXPECT_TRUE(gPlays.empty());
        // The engine must not use up its start while it is held silent; the mark has to survive
        // the 30 updates.
        EXPECT_EQ(LakeSound().reset, true) << "a later start begins afresh";
        // Cleared before the end of the loop body destroys the camera, so the global never points
        // at a dead object.
        world::gKovraCamera = nullptr;
        gShellSettings.lureCamOff = true;
        SetSoundOption(SoundOption::kEffects, true);
    }
}

TEST_F(LakeSoundTest, SplashesArePlacedByTheFishAndSizedByItsWeight) {
    fishing::Fish fish;
    struct Place {
        const char* what;
        f32 heading;
        Point3F at;
        i32 pan, volume;
    };
    // Bearing 0 points along +x, which is to the right of an angler facing north, so a fish at his
    // own position gives pan 225; turned by -90 degrees he faces that way and the pan is 0. The
    // volume is 100 at no distance, 50 at 100 m and 0 at 400 m.
    const Place places[] = {
        {"at the angler: bearing 0", 0, {1000, 1000, 0}, 225, 100},
        {"at the angler, turned", -kHalfPi, {1000, 1000, 0}, 0, 100},
        {"ahead 100 m", 0, {1000, 1100, 0}, 0, 50},
        {"to the left", 0, {900, 1000, 0}, -225, 50},
        {"far away", 0, {1000, 1400, 0}, 0, 0},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        angler.rotation.z = p.heading;
        fish.position = p.at;
        gPlays.clear();
        // With true the splash is 3110 or 3111 at random, whatever the weight; with false the
        // weight chooses the sound.
        PlayFishSplashSound(&fish, true);
        ASSERT_EQ(gPlays.size(), 1u);
        EXPECT_TRUE(gPlays[0].id == 3110 || gPlays[0].id == 3111);
        EXPECT_EQ(gPlays[0].pan, p.pan);
        EXPECT_EQ(gPlays[0].volume, p.volume);
    }
    struct Weight {
        i32 tenths;
        u32 splash;
        i32 volume3115;  // at volume 50 (100 m away)
    };
    // The rows sit on both sides of the limits at 28 and 60. Sound 3115 is shared by all weights
    // and scaled instead: from the volume of 50 at 100 m it gets a half (25), three quarters
    // (37.5, cut to 37) or all of it (50).
    for (const Weight w : {Weight{27, 3116, 25}, Weight{28, 3117, 37}, Weight{59, 3117, 37}, Weight{60, 3118, 50}}) {
        SCOPED_TRACE(w.tenths);
        fish.weight = w.tenths;
        fish.position = {1000, 1100, 0};
        angler.rotation.z = 0;
        gPlays.clear();
        // Two in three of 300 is about 200 against 100, so the two loose checks below do not fail
        // by chance.
        for (i32 i = 0; i < 300; ++i) PlayFishSplashSound(&fish, false);
        std::map<u32, i32> ids;
        for (const Played& p : gPlays) {
            ++ids[p.id];
            EXPECT_EQ(p.volume, p.id == 3115 ? w.volume3115 : 50) << p.id;
        }
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_GT(ids[w.splash], ids[3115]) << "two times in three";
        EXPECT_GT(ids[3115], 50);
    }
    // With the lure camera on the splash is unplaced at the device's volume.
    gShellSettings.lureCamOff = false;
    fish.weight = 30;
    gPlays.clear();
    for (i32 i = 0; i < 30; ++i) PlayFishSplashSound(&fish, false);
    for (const Played& p : gPlays) {
        EXPECT_EQ(p.pan, 0);
        EXPECT_EQ(p.volume, -1);
    }
}

}  // namespace
