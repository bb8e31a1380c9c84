// The sample sound effects: every effect id the game plays, synthesised (no
// recording): clicks and rollovers, splashes, reel clicks, the outboard
// motor, water lapping, birds, insects, rain, creaks and snaps, ducks, and
// the angler's remarks and the catch cues as short tones. Each is written as
// "sx_%04d.wav" (RIFF) and "sx_%04d.gsw" (ADPCM), loose in the game folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mkdata/mkdata.h"
#include "wave/wave_writer.h"

namespace mkdata {
namespace {

constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source (the same files on every build).
class Noise {
public:
    explicit Noise(u32 seed) : state_(seed * 2654435761u + 1) {}
    double Next() {  // -1..1
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    u32 state_;
};

using Signal = std::vector<double>;  // -1..1

Signal Silence(double seconds) { return Signal(static_cast<std::size_t>(seconds * kRate), 0.0); }

// A click: a short decaying tone with a touch of noise.
Signal Click(double freq, double seconds, u32 seed) {
    Signal s = Silence(seconds);
    Noise n(seed);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        s[i] = std::exp(-t * 60.0) * (0.7 * std::sin(2 * kPi * freq * t) + 0.3 * n.Next());
    }
    return s;
}

// Low-passed noise shaped by an envelope: splashes, rain, lapping, swishes.
Signal ShapedNoise(double seconds, double smooth, u32 seed, double (*envelope)(double t, double length)) {
    Signal s = Silence(seconds);
    Noise n(seed);
    double y = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        y += smooth * (n.Next() - y);
        s[i] = y * envelope(i / kRate, seconds);
    }
    return s;
}

double Burst(double t, double) { return std::min(1.0, t * 200.0) * std::exp(-t * 7.0) * 2.5; }
double Steady(double t, double length) { return std::min({1.0, t * 20.0, (length - t) * 20.0}) * 1.5; }
double Waves(double t, double) { return (0.6 + 0.4 * std::sin(2 * kPi * 0.8 * t)) * 3.0; }
double Swish(double t, double length) { return std::sin(kPi * t / length) * 1.5; }

// A train of clicks, `rate` a second (reels paying out or winding).
Signal Clicks(double rate, double seconds, double pitch, u32 seed) {
    Signal s = Silence(seconds);
    const Signal one = Click(pitch, 0.02, seed);
    for (double at = 0; at < seconds; at += 1.0 / rate) {
        const std::size_t start = static_cast<std::size_t>(at * kRate);
        for (std::size_t i = 0; i < one.size() && start + i < s.size(); ++i) s[start + i] += 0.6 * one[i];
    }
    return s;
}

// The outboard: a buzzing low tone (pitch rising from `from` to `to`) with noise.
Signal Motor(double from, double to, double seconds, u32 seed) {
    Signal s = Silence(seconds);
    Noise n(seed);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double f = from + (to - from) * std::min(1.0, t / seconds);
        phase += f / kRate;
        const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        s[i] = 0.45 * saw * (0.8 + 0.2 * std::sin(2 * kPi * 7 * t)) + 0.1 * n.Next();
    }
    return s;
}

// A chirping bird: `notes` falling sweeps.
Signal Bird(double high, int notes, u32 seed) {
    Signal s = Silence(0.12 * notes + 0.1);
    Noise n(seed);
    for (int k = 0; k < notes; ++k) {
        const double top = high * (1.0 + 0.1 * n.Next());
        double phase = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.09 * kRate); ++i) {
            const double t = i / kRate;
            phase += top * (1.0 - 2.5 * t) / kRate;
            const std::size_t at = static_cast<std::size_t>(k * 0.12 * kRate) + i;
            if (at < s.size()) s[at] = 0.5 * std::sin(2 * kPi * phase) * std::sin(kPi * t / 0.09);
        }
    }
    return s;
}

// Insects and frogs: a tone pulsed `pulses` times a second.
Signal Pulsed(double freq, double pulses, double seconds) {
    Signal s = Silence(seconds);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double gate = std::sin(2 * kPi * pulses * t) > 0.3 ? 1.0 : 0.0;
        s[i] = 0.35 * gate * std::sin(2 * kPi * freq * t) * std::min(1.0, (seconds - t) * 20.0);
    }
    return s;
}

// A plain tone sequence (remarks and cues): each note `length` seconds.
Signal Tones(const std::vector<double>& notes, double length) {
    Signal s = Silence(length * static_cast<double>(notes.size()));
    for (std::size_t k = 0; k < notes.size(); ++k) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(length * kRate); ++i) {
            const double t = i / kRate;
            const double env = std::min({1.0, t * 100.0, (length - t) * 30.0});
            s[k * static_cast<std::size_t>(length * kRate) + i] = 0.4 * env * std::sin(2 * kPi * notes[k] * t);
        }
    }
    return s;
}

// The duck's quack: a nasal tone of a few harmonics falling in pitch (smooth
// enough for ADPCM to follow, unlike a sawtooth of that pitch).
Signal Quack(double seconds) {
    Signal s = Silence(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        phase += (420.0 - 200.0 * t) / kRate;
        const double x = 2 * kPi * phase;
        const double env = std::sin(kPi * std::min(1.0, t / 0.3));
        s[i] = env * (0.35 * std::sin(x) + 0.25 * std::sin(2 * x) + 0.15 * std::sin(3 * x));
    }
    return s;
}

Signal Thud(double freq, double seconds) {
    Signal s = Silence(seconds);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        s[i] = 0.9 * std::exp(-t * 12.0) * std::sin(2 * kPi * freq * t * (1.0 - 0.5 * t));
    }
    return s;
}

Signal Add(Signal a, const Signal& b) {
    if (b.size() > a.size()) a.resize(b.size(), 0.0);
    for (std::size_t i = 0; i < b.size(); ++i) a[i] += b[i];
    return a;
}

struct Effect {
    u32 id;
    Signal signal;
};

std::vector<Effect> Effects() {
    std::vector<Effect> e;
    // The interface: item chosen, list opens, rollover, the typed-name letter, the drawer.
    e.push_back({3001, Click(1800, 0.05, 1)});
    e.push_back({3005, ShapedNoise(0.12, 0.3, 5, Swish)});
    e.push_back({3006, Click(3200, 0.03, 6)});
    e.push_back({3099, Click(900, 0.04, 99)});
    e.push_back({3170, ShapedNoise(0.35, 0.15, 170, Swish)});
    for (u32 id = 3171; id <= 3174; ++id) e.push_back({id, ShapedNoise(0.3, 0.1, id, Swish)});
    // Lure splashes and fish splashes, small to large.
    for (u32 k = 0; k < 3; ++k) e.push_back({3050 + k, ShapedNoise(0.25 + 0.1 * k, 0.35 - 0.08 * k, 3050 + k, Burst)});
    for (u32 id : {3110u, 3111u}) e.push_back({id, ShapedNoise(0.3, 0.3, id, Burst)});
    for (u32 k = 0; k < 4; ++k) e.push_back({3115 + k, ShapedNoise(0.5 + 0.15 * k, 0.2 - 0.03 * k, 3115 + k, Burst)});
    // Reels: paying out line (fast clicks) and winding (slower, lower).
    for (u32 id : {3101u, 3102u, 3103u, 3106u, 3107u, 3109u})
        e.push_back({id, Clicks(40.0 + (id % 7) * 4.0, 1.0, 2500.0 + (id % 5) * 200.0, id)});
    for (u32 id : {3104u, 3105u}) e.push_back({id, Clicks(18.0, 1.0, 1400.0, id)});
    // The boat: a bump, the motor starting, then its loops at rising speeds.
    e.push_back({3180, Thud(80, 0.4)});
    e.push_back({3181, Add(Motor(20, 70, 1.2, 3181), Clicks(12, 0.4, 600, 3181))});
    for (u32 k = 0; k < 7; ++k) e.push_back({3182 + k, Motor(60.0 + 20.0 * k, 60.0 + 20.0 * k, 1.0, 3182 + k)});
    // Line strain creaks (3189 + variant) and the line breaking.
    for (u32 k = 0; k < 10; ++k) e.push_back({3189 + k, Motor(150.0 + 40.0 * k, 120.0 + 40.0 * k, 0.15, 3189 + k)});
    e.push_back({3199, Add(Click(4000, 0.05, 3199), ShapedNoise(0.3, 0.6, 3199, Swish))});
    // The angler's remarks as tones: male 3200.., female 3250.., kinds at +0, +20, +40.
    for (u32 base : {3200u, 3250u}) {
        const double pitch = base == 3200 ? 220.0 : 330.0;
        for (u32 k = 0; k < 10; ++k) e.push_back({base + k, Tones({pitch, pitch * (1.0 + 0.05 * k)}, 0.15)});
        for (u32 k = 0; k < 11; ++k) e.push_back({base + 20 + k, Tones({pitch * 1.25, pitch * (1.1 + 0.04 * k)}, 0.15)});
        for (u32 k = 0; k < 5; ++k) e.push_back({base + 40 + k, Tones({pitch * 1.5, pitch, pitch * (0.9 + 0.05 * k)}, 0.12)});
    }
    // Critters: any time 3800.., birds by day 3850.., frogs and insects by night 3900...
    for (u32 k = 0; k < 6; ++k) e.push_back({3800 + k, Bird(2500.0 + 300.0 * k, 2 + static_cast<int>(k % 3), 3800 + k)});
    for (u32 k = 0; k < 23; ++k)
        e.push_back({3850 + k, Bird(2000.0 + 150.0 * k, 1 + static_cast<int>(k % 5), 3850 + k)});
    e[e.size() - 23 + 2].signal = Quack(0.4);  // 3852, the duck
    for (u32 k = 0; k < 6; ++k) e.push_back({3900 + k, Pulsed(300.0 + 700.0 * k, 4.0 + 3.0 * k, 1.0)});
    // The lake's special sounds and the weather: night insects and rain (loops).
    for (u32 id : {3920u, 3921u, 3930u, 3931u}) e.push_back({id, Bird(1200.0 + (id % 10) * 200.0, 3, id)});
    for (u32 k = 0; k < 5; ++k) e.push_back({3940 + k, ShapedNoise(1.0, 0.02, 3940 + k, Waves)});
    e.push_back({3898, Pulsed(4200, 25, 1.0)});
    e.push_back({3899, ShapedNoise(1.0, 0.8, 3899, Steady)});
    // The second set: catch cues (5100 + n) and the duck's wings.
    for (u32 k = 0; k < 6; ++k) {
        if (k == 3) continue;
        e.push_back({5100 + k, Tones({523.0, 659.0 + 20.0 * k, 784.0 + 30.0 * k}, 0.12)});
    }
    e.push_back({5103, Clicks(9, 0.6, 200, 5103)});
    return e;
}

wave::Bytes Pcm16(const Signal& s) {
    std::vector<i32> samples;
    samples.reserve(s.size());
    for (double v : s) samples.push_back(static_cast<i32>(std::lround(std::clamp(v, -1.0, 1.0) * 26000.0)));
    return wave::Pcm(samples, 16);
}

}  // namespace

std::vector<u32> SoundEffectIds() {
    std::vector<u32> ids;
    for (const Effect& e : Effects()) ids.push_back(e.id);
    return ids;
}

bool SoundFiles(Items* out, std::string* error) {
    const wave::Format format{1, 22050, 16};
    for (const Effect& e : Effects()) {
        if (e.signal.empty()) {
            if (error) *error = "sound " + std::to_string(e.id) + " is empty";
            return false;
        }
        const wave::Bytes pcm = Pcm16(e.signal);
        char name[16];
        std::snprintf(name, sizeof name, "sx_%04u.wav", e.id);
        out->push_back({name, wave::BuildWav(format, pcm)});
        std::snprintf(name, sizeof name, "sx_%04u.gsw", e.id);
        out->push_back({name, wave::BuildGsw(format, pcm)});
    }
    return true;
}

}  // namespace mkdata
