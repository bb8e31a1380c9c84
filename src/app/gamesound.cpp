/*
 * Sets up the sound devices and decides which music plays. InitSoundSystem comes first: until it
 * has set the initialised flag, UpdateMusic and PlayCatchSound do nothing. Option changes go
 * through SetSoundOption, which stores the bit in the shared state g and calls UpdateMusic if the
 * bit changed. UpdateMusic asks MusicWanted whether music may play, swaps the music device when
 * its kind no longer fits the option, then picks and starts a track. SetMusicVolume keeps the gain
 * in g that both the tracks and the catch cues play at.
 */
#include "app/gamesound.h"

#include <cstdio>
#include <new>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "platform/win/user.h"
#include "sound/dsounddevice.h"
#include "sound/mididevice.h"
#include "sound/wavedevice.h"

namespace {

// A reference to the sound library's own state, so assigning to g overwrites that object rather
// than a local copy.
GameSoundState& g = GameSoundForSetUp();
// The rollover sound preloaded by every set-up: the one set when the set-up
// first ran.
i32 g_rolloverAtFirstInit = -1;

// Angler actions the music listens to.
constexpr i32 kActionHoldingFish = 12;
constexpr i32 kActionAfterCatch = 13;

// Hotspots that say where the player is: the title screens, and the panels
// of the lake (navigation map, fishing control panel, lake photo map).
constexpr u32 kSplashScreenHotspot = 10060;
constexpr u32 kTitleScreenHotspot = 10500;
constexpr u32 kOnWaterHotspots[] = {15000, 22000, 13000};

bool Option(u32 bit) { return (g.options & bit) != 0; }

// Does nothing while there is no program menu or submenu, so options can be set before the menu
// exists.
void EnableSoundsMenu(bool on) {
    if (gProgramMenu == nullptr) return;
    const u32 options = gProgramMenu->GetSubMenu(kOptionsPosition, 0);
    if (options == 0) return;
    gProgramMenu->EnableMenuItem(static_cast<u32>(kSoundsMenuPosition),
                                 win::MF_BYPOSITION | (on ? win::MF_ENABLED : win::MF_GRAYED), options);
}

// Goes down through Options to Sounds because an item addressed by position needs the handle of
// the menu that directly holds it.
void EnableVolumeMenu(bool on) {
    if (gProgramMenu == nullptr) return;
    const u32 options = gProgramMenu->GetSubMenu(kOptionsPosition, 0);
    if (options == 0) return;
    const u32 sounds = gProgramMenu->GetSubMenu(kSoundsMenuPosition, options);
    if (sounds == 0) return;
    gProgramMenu->EnableMenuItem(static_cast<u32>(kMusicVolumeMenuPosition),
                                 win::MF_BYPOSITION | (on ? win::MF_ENABLED : win::MF_GRAYED), sounds);
}

// Whether the device serving the effects is a DirectSound one.
bool DirectSoundServesEffects() {
    // A device of another kind and no device at all both come out of the cast as null, hence
    // false.
    return dynamic_cast<GSSoundDeviceDirect*>(GSSound::FindDevice(kEffectBase)) != nullptr;
}

bool AnyHotspot(u32 id) { return FindHotspot(id, 0) != nullptr; }

bool OnTheWater() {
    for (u32 id : kOnWaterHotspots)
        if (AnyHotspot(id)) return true;
    return false;
}

bool MainWindowMinimised() {
    if (gApp.mainWindow == nullptr) return false;
    return (static_cast<win::DWORD>(win::GetWindowLongA(gApp.mainWindow, win::GWL_STYLE)) & win::WS_MINIMIZE) != 0;
}

// Makes the digital music device for 1000..1999; false with the last error
// 13 (range served) or 8 (no memory).
bool MakeStreamingMusicDevice() {
    // The range must be free first, which is why SwitchMusicKind closes the old device before
    // calling this.
    if (!SoundRangeFree(kMusicBase, 999)) return false;
    auto* device = new (std::nothrow) StreamingMusicDevice(kMusicBase, 999);
    if (device == nullptr) {
        SetLastErr(kSoundErrNoMemory);
        return false;
    }
    ++DirectSound().deviceCount;
    return true;
}

// Switches the music device when its kind no longer matches the option.
void SwitchMusicKind() {
    // Runs on every UpdateMusic, so it must cost nothing while the kind already matches.
    if (g.digitalActive == Option(SoundOption::kDigitalMusic)) return;
    GSSound::Stop(kMusicBase);
    // Without DirectSound there may be no device at 1000 at all.
    if (GSSoundDevice* old = GSSound::FindDevice(kMusicBase)) old->Close();
    g.digitalActive = !g.digitalActive;
    if (g.digitalActive) {
        if (DirectSound().deviceCount > 0) MakeStreamingMusicDevice();
    } else {
        CreateMidiDevice(kMusicBase, 999);
    }
    // With lastTrack 0 a current track no longer equals it, so UpdateMusic starts that same track
    // again on the new device; with no current track it begins at 1001.
    g.lastTrack = 0;
}

// Later tests can only turn the answer from true to false: option and title screens first, then
// the place, the catch and the window. Also updates catchCueHeard, so a call is not a pure query.
bool MusicWanted() {
    bool wanted = Option(SoundOption::kMusic);
    const bool onWater = OnTheWater();
    if (wanted && (AnyHotspot(kSplashScreenHotspot) || AnyHotspot(kTitleScreenHotspot))) wanted = false;
    if (wanted) {
        if (!onWater)
            wanted = Option(SoundOption::kMenuMusic);
        else if (GSSound::IsPlaying(kFightCue) != 0)
            wanted = Option(SoundOption::kFightMusic);
        else
            wanted = Option(SoundOption::kFishingMusic);
    }
    if (gAppFishingHooks.CasterExists()) {
        const i32 action = gAppFishingHooks.CasterActionState();
        // Holding a fish silences the music and arms the wait for a new catch cue. In the action
        // after it, music stays off until a cue has been seen playing and has then ended; the flag
        // tells "not begun yet" from "already over".
        if (action == kActionHoldingFish) {
            wanted = false;
            g.catchCueHeard = false;
        } else if (action == kActionAfterCatch) {
            if (GSSound::IsPlaying(kCatchCueBase) != 0) {
                g.catchCueHeard = true;
                wanted = false;
            } else if (!g.catchCueHeard) {
                wanted = false;
            }
        }
    }
    if (MainWindowMinimised()) wanted = false;
    return wanted;
}

}  // namespace

const char* StreamingMusicDevice::GetName(u32 id) {
    // The test id > base comes first because the unsigned id - base would wrap for a smaller id.
    // With base 1000 and count 999, 1000 gets the .wav name and 1001..1999 the .gsw name.
    const bool track = id > base && id - base <= count;
    std::snprintf(trackName_, sizeof trackName_, track ? "sx_%04u.gsw" : "sx_%04u.wav", id);
    return trackName_;
}

i32 CountMusicTracks() {
    i32 count = 0;
    for (u32 n = kFirstMusicTrack; count < kMaxMusicTracks; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "sx_%4u.gsw", n);
        // A gap ends the count: with 1001, 1002 and 1004 present the result is 2, so the ids from
        // 1001 on are known to be contiguous.
        if (!FileExists(name, false)) break;
        ++count;
    }
    return count;
}

void InitSoundSystem() {
    gAppWorldHooks.SetGameCursor(GSCURSOR_WAIT, 0);
    if (!g.initialised) {
        if (GetIniInt(nullptr, "InitSounds", 1, nullptr) != 0) {
            if (GetIniInt(nullptr, "DirectSound", 1, nullptr) != 0) {
                // The DirectSound devices are tried before the wave devices because the first to
                // take a range keeps it; the wave devices fill only what is left.
                CreateDirectSoundDevice(kEffectBase, 999, nullptr, false);
                CreateDirectSoundDevice(kSecondEffectBase, 999, nullptr, false);
                CreateDirectSoundStreamDevice(kStreamBase, 999, nullptr);
                SetPrimaryFormat(2, 22050, 16);
            }
            // Where DirectSound took a range these fail with last error 13.
            CreateWaveDevice(kEffectBase, 999);
            CreateWaveDevice(kSecondEffectBase, 999);
            CreateMidiDevice(kMusicBase, 999);
            // Set whatever the create calls returned, so a later call makes no second attempt at
            // the devices.
            g.initialised = true;
        }
        OpenVolume("Music.gsv", 0);
    }
    // Counted after Music.gsv is mounted, since tracks inside the volume would otherwise be
    // missed.
    g.trackCount = CountMusicTracks();
    if (g_rolloverAtFirstInit < 0) g_rolloverAtFirstInit = RolloverSoundId;
    for (u32 id : {3001u, static_cast<u32>(g_rolloverAtFirstInit), 3005u, 3006u, 3001u}) GSSound::Load(id);
    gAppMediaHooks.ReloadLakeSounds();
    gAppWorldHooks.SetGameCursor(0, -1);
}

i32 PlayCatchSound(i32 n) {
    // The cue follows the music option, not the effects option, although its id lies in an effect
    // range.
    if (!g.initialised || !Option(SoundOption::kMusic)) return 0;
    return PlaySoundEffect(kCatchCueBase + static_cast<u32>(n), 0, 0, 0, g.musicGain, 0);
}

void SetMusicVolume(i32 volume) {
    if (volume < 1) volume = 1;
    if (volume > 10) volume = 10;
    g.musicVolume = volume;
    const double k = Option(SoundOption::kDigitalMusic) ? 1.0 : 0.8;
    // Digital music gets 37 at volume 1 and 100 at volume 10; MIDI, scaled by 0.8, gets 35 (35.6
    // truncated) and 86.
    g.musicGain = static_cast<i32>(k * volume * 7.0 + 30.0);
    if (g.currentMusic != 0) GSSound::SetVolume(g.currentMusic, g.musicGain);
    for (i32 v = 1; v <= 10; ++v) CheckCommandItem(CommandId::kFirstMusicVolume + static_cast<u32>(v - 1), v == volume);
}

bool SetSoundOption(u32 bit, bool on) {
    switch (bit) {
        case SoundOption::kFightMusic: CheckCommandItem(CommandId::kFightMusic, on); break;
        case SoundOption::kFishingMusic: CheckCommandItem(CommandId::kMusicWhileFishing, on); break;
        case SoundOption::kMenuMusic: CheckCommandItem(CommandId::kMenuMusic, on); break;
        case SoundOption::kDigitalMusic:
            // Without a DirectSound device the request is turned into "off", so the bit stored
            // below is cleared even if the caller asked for on.
            if (!DirectSoundServesEffects()) {
                EnableCommandItem(CommandId::kDigitalMusic, false);
                on = false;
            }
            CheckCommandItem(CommandId::kDigitalMusic, on);
            break;
        case SoundOption::kMusic:
            CheckCommandItem(CommandId::kMusic, on);
            for (CommandId id : {CommandId::kMenuMusic, CommandId::kMusicWhileFishing, CommandId::kFightMusic})
                EnableCommandItem(id, on);
            EnableCommandItem(CommandId::kDigitalMusic, on && DirectSoundServesEffects());
            EnableVolumeMenu(on);
            break;
        case SoundOption::kEffects:
            CheckCommandItem(CommandId::kSoundEffects, on);
            if (!on) GSSound::Stop(kEffectBase);
            break;
        default: return false;
    }
    const bool was = Option(bit);
    if (on)
        g.options |= bit;
    else
        g.options &= ~bit;
    // Must follow the change to g.options, which UpdateMusic reads both to decide on music and to
    // choose the device kind.
    if (was != on) UpdateMusic();
    EnableSoundsMenu(g.initialised);
    return was;
}

void UpdateMusic() {
    if (!g.initialised) return;
    const bool wanted = MusicWanted();
    if (!wanted) {
        GSSound::Stop(kMusicBase);
        // Remembers the interrupted track, so music resumes with the one after it instead of
        // repeating it.
        if (g.currentMusic != 0) g.lastTrack = g.currentMusic;
        g.currentMusic = 0;
    }
    GSSound::Enable(kEffectBase, Option(SoundOption::kEffects) ? 1 : 0);
    SwitchMusicKind();
    if (wanted && GSSound::IsPlaying(kMusicBase) == 0 && g.trackCount > 0) {
        // Equal values mean the current track was already started and has ended, so the next is
        // due. With 3 tracks, 1002 leads to 1003, and after that 1004 reaches the limit 1001 + 3
        // and wraps to 1001.
        if (g.currentMusic == 0 || g.currentMusic == g.lastTrack) {
            u32 next = g.lastTrack + 1;
            if (next <= kMusicBase || next >= kFirstMusicTrack + static_cast<u32>(g.trackCount)) next = kFirstMusicTrack;
            g.currentMusic = next;
        }
        g.lastTrack = g.currentMusic;
        // Recomputes the gain just before playing, because the scale differs between digital music
        // and MIDI.
        SetMusicVolume(g.musicVolume);
        GSSound::Play(g.currentMusic, 0, SoundFlag::kNotWhilePlaying, 0, g.musicGain, 0);
    }
}

void ResetGameSoundForTesting() {
    // Devices are closed before the state is replaced.
    CloseSoundDevices();
    g = GameSoundState{};
    g_rolloverAtFirstInit = -1;
}
