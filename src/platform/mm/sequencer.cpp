/*
 * Plays a parsed MIDI song through a FluidSynth synthesiser that successive songs share. Two
 * clocks run side by side: timeGetTime decides whether the song still counts as playing, while the
 * sound advances by the frames asked for in MixInto. Play sets both to the same starting point,
 * and one lock keeps Play, Stop, Playing and MixInto apart. Without a usable SoundFont the song
 * never joins the mix and only the first clock runs.
 */
#include "platform/mm/sequencer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/mm/mm_layer.h"
#include "platform/win/kernel.h"

namespace win::mm {
namespace {

// The synthesiser is made once for the SoundFont in use (loading one takes a
// while) and kept; the sequencer device opens one file at a time, so one
// synthesiser serves every song in turn.
struct SynthHolder {
    std::string fontChoice;        // UseSoundFont's path; empty: the usual places
    std::string loadedFont;        // what `synth` holds
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // Keeps the missing-font message to one until a font loads again.
    bool toldNone = false;
};
SynthHolder& Holder() {
    static SynthHolder* holder = new SynthHolder;  // kept to the end: a song may still be open at exit
    return *holder;
}

// FluidSynth reports warnings and information on stderr by default; only its
// errors are worth showing.
void FluidLog(int level, const char* message, void*) {
    if (level == FLUID_PANIC || level == FLUID_ERR) std::fprintf(stderr, "fluidsynth: %s\n", message);
}

std::string FindSoundFont(const std::string& choice) {
    // A chosen path is used or nothing is: if it is no regular file the result is empty, with no
    // fallback to the usual places. The error_code form keeps a failed lookup from throwing.
    if (!choice.empty()) {
        std::error_code ec;
        return std::filesystem::is_regular_file(choice, ec) ? choice : std::string();
    }
    static const char* const kPlaces[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
    };
    for (const char* place : kPlaces) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(place, ec)) return place;
    }
    return {};
}

void DropSynth(SynthHolder& h) {
    // FluidSynth needs the settings to outlive the synthesiser made from them, so the synthesiser
    // goes first.
    if (h.synth) delete_fluid_synth(h.synth);
    if (h.settings) delete_fluid_settings(h.settings);
    h.synth = nullptr;
    h.settings = nullptr;
    h.loadedFont.clear();
}

// Looks for the font at each call and reloads only when the path found differs from the loaded
// one. A reload frees the old synthesiser, whose bare pointer a Sequencer keeps, so no earlier
// Sequencer may still be using it then.
fluid_synth_t* SharedSynth() {
    SynthHolder& h = Holder();
    const std::string font = FindSoundFont(h.fontChoice);
    if (h.synth && font == h.loadedFont) return h.synth;
    DropSynth(h);
    if (!font.empty()) {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, FluidLog, nullptr);
        h.settings = new_fluid_settings();
        fluid_settings_setnum(h.settings, "synth.sample-rate", audio::kMixRate);
        fluid_settings_setnum(h.settings, "synth.gain", 0.5);
        fluid_settings_setint(h.settings, "synth.cpu-cores", 1);
        h.synth = h.settings ? new_fluid_synth(h.settings) : nullptr;
        // The last argument makes FluidSynth reassign the channels' presets from the font just
        // loaded.
        if (h.synth && fluid_synth_sfload(h.synth, font.c_str(), 1) != FLUID_FAILED) {
            h.loadedFont = font;
            h.toldNone = false;
            return h.synth;
        }
        DropSynth(h);
    }
    if (!h.toldNone) {
        std::fprintf(stderr, "sequencer: no usable General MIDI SoundFont%s%s; MIDI files keep time but are silent\n",
                     font.empty() ? "" : " at ", font.c_str());
        h.toldNone = true;
    }
    return nullptr;
}

void Send(fluid_synth_t* synth, const smf::Event& e) {
    const int channel = e.status & 0x0F;
    switch (e.status >> 4) {
    case 0x8: fluid_synth_noteoff(synth, channel, e.data1); break;
    case 0x9: fluid_synth_noteon(synth, channel, e.data1, e.data2); break;  // velocity 0 is a note off
    case 0xA: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
    case 0xB: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
    case 0xC: fluid_synth_program_change(synth, channel, e.data1); break;
    case 0xD: fluid_synth_channel_pressure(synth, channel, e.data1); break;
    // A bend is 14 bits with the low seven first: data bytes 0x00 and 0x40 give 0x40 << 7 = 8192,
    // the centre.
    case 0xE: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
    default: break;
    }
}

// The mix frame of a time in microseconds (without overflow for any time the
// reader gives).
std::uint64_t FrameAt(std::uint64_t micros) {
    // Whole seconds and the remainder are scaled apart, which keeps the products small. At a rate
    // of 44100, 1500000 microseconds would give 44100 + 22050 = 66150.
    return micros / 1000000 * audio::kMixRate + micros % 1000000 * audio::kMixRate / 1000000;
}

constexpr std::uint64_t kTailFrames = audio::kMixRate * 2;  // the last notes' release and reverb
constexpr std::size_t kBlock = 256;

}  // namespace

Sequencer::Sequencer(smf::Song song) : song_(std::move(song)) {
    synth_ = SharedSynth();
    endFrame_ = FrameAt(song_.lengthMicros);
    // The song joins the mix only after synth_ and endFrame_ are set, as MixInto relies on both.
    if (synth_) {
        audio::AddSource(this);
        mixing_ = true;
    }
}

Sequencer::~Sequencer() {
    // Leave the mix before the members go. Stop then silences the synthesiser, which outlives this
    // song and would otherwise keep its notes sounding.
    if (mixing_) audio::RemoveSource(this);
    Stop();
}

DWORD Sequencer::LengthMs() const {
    const std::uint64_t ms = song_.lengthMicros / 1000;
    // Song times reach 2^50 microseconds, about 1.1e12 ms, which does not fit a DWORD, so the
    // length is capped.
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

void Sequencer::Play(DWORD fromMs) {
    std::lock_guard<std::mutex> hold(lock_);
    playing_ = true;
    startTime_ = timeGetTime();
    startMs_ = fromMs;
    const std::uint64_t from = static_cast<std::uint64_t>(fromMs) * 1000;
    // The first event at or after the start; the search relies on the events being in time order.
    // Earlier events are not sent.
    next_ = static_cast<std::size_t>(
        std::lower_bound(song_.events.begin(), song_.events.end(), from,
                         [](const smf::Event& e, std::uint64_t t) { return e.micros < t; }) -
        song_.events.begin());
    frame_ = FrameAt(from);
    if (synth_) {
        // Clears the notes and controller values that the previous song or position left in the
        // shared synthesiser.
        fluid_synth_system_reset(static_cast<fluid_synth_t*>(synth_));
        rendering_ = true;
    }
}

void Sequencer::Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    playing_ = false;
    rendering_ = false;
    if (synth_) fluid_synth_all_sounds_off(static_cast<fluid_synth_t*>(synth_), -1);
}

bool Sequencer::Playing() {
    std::lock_guard<std::mutex> hold(lock_);
    if (playing_) {
        // The DWORD difference stays right when timeGetTime wraps to 0, and the sum is 64 bits
        // wide so that it cannot wrap. Started at 5000 with 2000 ms gone by, the song is at 7000.
        const std::uint64_t at = static_cast<std::uint64_t>(startMs_) + (timeGetTime() - startTime_);
        // Only playing_ ends here; rendering_ stays set so that the tail is still heard.
        if (at >= LengthMs()) playing_ = false;
    }
    return playing_;
}

void Sequencer::MixInto(std::int32_t* sums, std::size_t frames) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!rendering_) return;
    fluid_synth_t* synth = static_cast<fluid_synth_t*>(synth_);
    const float left = SynthVolume(0) * 32767.0f, right = SynthVolume(1) * 32767.0f;
    float l[kBlock], r[kBlock];
    std::size_t done = 0;
    while (done < frames) {
        // Everything due by this frame is sent before rendering, so the next event left lies at
        // least one frame ahead and the chunk below is never empty.
        while (next_ < song_.events.size() && FrameAt(song_.events[next_].micros) <= frame_)
            Send(synth, song_.events[next_++]);
        std::size_t chunk = std::min(frames - done, kBlock);
        // The chunk is cut at the next event so that it sounds on its own frame. With frame_ at
        // 1000, an event at 1100 and 512 frames wanted, the chunks are 100, 256 and 156.
        if (next_ < song_.events.size())
            chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, FrameAt(song_.events[next_].micros) - frame_));
        fluid_synth_write_float(synth, static_cast<int>(chunk), l, 0, 1, r, 0, 1);
        for (std::size_t i = 0; i < chunk; ++i) {
            // Samples are added, not stored, because other sources share these sums; left and
            // right alternate.
            sums[2 * (done + i)] += static_cast<std::int32_t>(std::clamp(l[i], -1.0f, 1.0f) * left);
            sums[2 * (done + i) + 1] += static_cast<std::int32_t>(std::clamp(r[i], -1.0f, 1.0f) * right);
        }
        done += chunk;
        frame_ += chunk;
        // Both the events and the tail must be over. The rest of the sums stays as it was.
        if (next_ >= song_.events.size() && frame_ >= endFrame_ + kTailFrames) {
            rendering_ = false;
            break;
        }
    }
}

}  // namespace win::mm

namespace win::layer {

// Takes effect when the next Sequencer is made; an open song keeps its synthesiser.
void UseSoundFont(const std::string& hostPath) { mm::Holder().fontChoice = hostPath; }

// The font a song opened now would try, found afresh, which need not be the one loaded; empty when
// there is none.
std::string SoundFontInUse() { return mm::FindSoundFont(mm::Holder().fontChoice); }

}  // namespace win::layer
