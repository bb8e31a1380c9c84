// The sample music as MIDI files: three tracks of our own composed in code
// (a theme for the menus and two calmer pieces for the lake) and the looping
// fish-fight cue. Each is a format 1 file: a tempo track, then bass, chords,
// melody and drums, built from a chord progression and a melodic pattern.
#include <string>
#include <vector>

#include "mkdata/mkdata.h"
#include "smf/smf_writer.h"

namespace mkdata {

namespace {

constexpr u32 kQuarter = 480;
constexpr u32 kBar = 4 * kQuarter;

struct Piece {
    const char* name;
    u32 microsPerQuarter;
    u8 root;                   // key note of the bass (MIDI key)
    std::vector<int> chords;   // scale degree (0..6) of each bar's chord
    int repeats;               // times the progression is played
    u8 bassProgram, chordProgram, melodyProgram;
    std::vector<int> pattern;  // melody: chord-tone steps an eighth each (-1 rest)
    bool drums;
    bool busyDrums;            // eighth-note hi-hats and a snare on 2 and 4
};

// Semitones of each degree of the major scale.
constexpr int kScale[7] = {0, 2, 4, 5, 7, 9, 11};

// The key of scale step `step` above the root (steps beyond 6 go up octaves).
u8 Degree(u8 root, int step) {
    const int octave = step >= 0 ? step / 7 : -((6 - step) / 7);
    const int inScale = step - octave * 7;
    return static_cast<u8>(root + 12 * octave + kScale[inScale]);
}

smf::Bytes Compose(const Piece& p) {
    std::vector<smf::Note> bass, chords, melody, drums;
    u32 bar = 0;
    for (int r = 0; r < p.repeats; ++r) {
        for (int degree : p.chords) {
            const u32 at = bar * kBar;
            // Bass: the chord's root on beats 1 and 3, its fifth on 2 and 4.
            for (u32 beat = 0; beat < 4; ++beat)
                bass.push_back({at + beat * kQuarter, kQuarter - 40, Degree(p.root, degree + (beat % 2 ? 4 : 0)), 92});
            // Chords: the triad held for the bar, an octave and more above the bass.
            for (int tone : {0, 2, 4}) chords.push_back({at, kBar - 20, Degree(static_cast<u8>(p.root + 12), degree + tone), 64});
            // Melody: the pattern over the chord's tones, two octaves up,
            // lifted a step on every other pass so that repeats differ.
            for (std::size_t i = 0; i < p.pattern.size() && i < 8; ++i) {
                if (p.pattern[i] < 0) continue;
                const int lift = r % 2;
                melody.push_back({at + static_cast<u32>(i) * kQuarter / 2, kQuarter / 2 - 10,
                                  Degree(static_cast<u8>(p.root + 24), degree + p.pattern[i] + lift), 100});
            }
            if (p.drums) {
                for (u32 beat = 0; beat < 4; ++beat) {
                    if (beat % 2 == 0) drums.push_back({at + beat * kQuarter, 60, 36, 100});   // kick
                    if (p.busyDrums && beat % 2 == 1) drums.push_back({at + beat * kQuarter, 60, 38, 90});  // snare
                    drums.push_back({at + beat * kQuarter, 40, 42, 70});  // closed hi-hat
                    if (p.busyDrums) drums.push_back({at + beat * kQuarter + kQuarter / 2, 40, 42, 55});
                }
            }
            ++bar;
        }
    }
    const u32 end = bar * kBar;
    smf::Track tempo;
    tempo.Meta(0, 0x03, smf::Bytes(p.name, p.name + std::string(p.name).size())).Tempo(0, p.microsPerQuarter).End(end);
    std::vector<smf::Track> tracks = {tempo, smf::NoteTrack(0, p.bassProgram, bass, end),
                                      smf::NoteTrack(1, p.chordProgram, chords, end),
                                      smf::NoteTrack(2, p.melodyProgram, melody, end)};
    if (p.drums) tracks.push_back(smf::NoteTrack(9, 0, drums, end));
    return smf::File(1, kQuarter, tracks);
}

}  // namespace

const std::vector<std::string>& MusicFileNames() {
    static const std::vector<std::string> names = {"sx_1001.mid", "sx_1002.mid", "sx_1003.mid", "sx_1100.mid"};
    return names;
}

bool MusicFiles(Items* out, std::string* error) {
    (void)error;
    // General MIDI programs: 33 fingered bass, 48 strings, 89 warm pad,
    // 24 nylon guitar, 73 flute, 11 vibraphone, 30 distortion guitar, 29 overdriven guitar.
    const Piece pieces[] = {
        {"Kovra Theme", 500000, 43, {0, 5, 3, 4}, 6, 33, 48, 73, {0, 2, 4, 7, 4, 2, 4, -1}, true, true},
        {"Still Water", 750000, 41, {0, 3, 0, 4, 5, 3, 4, 4}, 3, 33, 89, 11, {4, -1, 2, -1, 0, 2, -1, -1}, false, false},
        {"Morning Drift", 600000, 45, {0, 4, 5, 3}, 5, 33, 48, 24, {0, 4, 2, 4, 7, 4, 2, 4}, true, false},
        {"Fish On", 375000, 40, {0, 0, 3, 4}, 2, 33, 29, 30, {0, 2, 4, 2, 5, 4, 2, 1}, true, true},
    };
    const std::vector<std::string>& names = MusicFileNames();
    for (std::size_t i = 0; i < names.size(); ++i) out->push_back({names[i], Compose(pieces[i])});
    return true;
}

}  // namespace mkdata
