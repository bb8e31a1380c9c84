// The sample digital music: the three tracks and the looping fish-fight cue
// as streamed waves, composed here and rendered with a few plucked and held
// voices (no recording, no synthesiser): "sx_%04d.gsw" (ADPCM, what the
// streaming music device plays) and "sx_%04d.wav" for each, all packed into
// "Music.gsv".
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

struct Track {
    u32 id;
    double beatSeconds;
    double rootHz;            // the bass note of degree 0
    std::vector<int> chords;  // scale degree of each bar's chord (four beats a bar)
    std::vector<int> melody;  // chord-tone steps, one a half beat (-1 rest), repeated every bar
};

constexpr int kScale[7] = {0, 2, 4, 5, 7, 9, 11};

double DegreeHz(double root, int step) {
    const int octave = step >= 0 ? step / 7 : -((6 - step) / 7);
    const int inScale = step - octave * 7;
    return root * std::pow(2.0, octave + kScale[inScale] / 12.0);
}

// Adds a note: a few harmonics under an attack and an exponential decay.
void AddNote(std::vector<double>* out, double start, double seconds, double hz, double level, double decay) {
    const std::size_t first = static_cast<std::size_t>(start * kRate);
    const std::size_t count = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < count && first + i < out->size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min({1.0, t * 200.0, (seconds - t) * 50.0}) * std::exp(-t * decay);
        const double x = 2 * kPi * hz * t;
        (*out)[first + i] += level * env * (std::sin(x) + 0.3 * std::sin(2 * x) + 0.1 * std::sin(3 * x));
    }
}

std::vector<double> Render(const Track& t) {
    const double bar = 4 * t.beatSeconds;
    std::vector<double> s(static_cast<std::size_t>(bar * static_cast<double>(t.chords.size()) * kRate), 0.0);
    for (std::size_t b = 0; b < t.chords.size(); ++b) {
        const double at = bar * static_cast<double>(b);
        const int degree = t.chords[b];
        for (int beat = 0; beat < 4; ++beat)
            AddNote(&s, at + beat * t.beatSeconds, t.beatSeconds, DegreeHz(t.rootHz, degree + (beat % 2 ? 4 : 0)),
                    0.22, 3.0);
        for (int tone : {0, 2, 4}) AddNote(&s, at, bar, DegreeHz(t.rootHz * 2, degree + tone), 0.07, 0.4);
        for (std::size_t i = 0; i < t.melody.size() && i < 8; ++i) {
            if (t.melody[i] < 0) continue;
            AddNote(&s, at + static_cast<double>(i) * t.beatSeconds / 2, t.beatSeconds / 2,
                    DegreeHz(t.rootHz * 4, degree + t.melody[i]), 0.12, 5.0);
        }
    }
    return s;
}

const std::vector<Track>& Tracks() {
    static const std::vector<Track> tracks = {
        {1001, 0.5, 98.0, {0, 5, 3, 4}, {0, 2, 4, 7, 4, 2, 4, -1}},
        {1002, 0.75, 87.3, {0, 3, 0, 4}, {4, -1, 2, -1, 0, 2, -1, -1}},
        {1003, 0.6, 110.0, {0, 4, 5, 3}, {0, 4, 2, 4, 7, 4, 2, 4}},
        {1100, 0.375, 82.4, {0, 0, 3, 4}, {0, 2, 4, 2, 5, 4, 2, 1}},
    };
    return tracks;
}

wave::Bytes Pcm16(const std::vector<double>& s) {
    std::vector<i32> samples;
    samples.reserve(s.size());
    for (double v : s) samples.push_back(static_cast<i32>(std::lround(std::clamp(v, -1.0, 1.0) * 26000.0)));
    return wave::Pcm(samples, 16);
}

}  // namespace

std::vector<std::string> MusicStreamNames() {
    std::vector<std::string> names;
    for (const Track& t : Tracks()) {
        char name[16];
        for (const char* ext : {".gsw", ".wav"}) {
            std::snprintf(name, sizeof name, "sx_%04u%s", t.id, ext);
            names.emplace_back(name);
        }
    }
    return names;
}

bool MusicStreamFiles(Items* out, std::string* error) {
    const wave::Format format{1, 22050, 16};
    for (const Track& t : Tracks()) {
        const std::vector<double> signal = Render(t);
        if (signal.empty()) {
            if (error) *error = "music track " + std::to_string(t.id) + " is empty";
            return false;
        }
        const wave::Bytes pcm = Pcm16(signal);
        char name[16];
        std::snprintf(name, sizeof name, "sx_%04u.gsw", t.id);
        out->push_back({name, wave::BuildGsw(format, pcm)});
        std::snprintf(name, sizeof name, "sx_%04u.wav", t.id);
        out->push_back({name, wave::BuildWav(format, pcm)});
    }
    return true;
}

}  // namespace mkdata
