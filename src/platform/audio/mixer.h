// The one software mix that every sound source of the layer feeds: DirectSound
// buffers, the MIDI synthesiser, waves played from memory. Sources add their
// samples (16-bit stereo at the mix rate) into 32-bit sums; the sums are
// clipped into the host's audio output. The output opens with the first
// source and closes after the last one leaves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::audio {

// The output format: 2 channels, 22050 frames a second, 16 bits.
inline constexpr int kMixRate = 22050;
inline constexpr int kMixChannels = 2;

class Source {
public:
    virtual ~Source() = default;
    // Adds `frames` interleaved stereo frames into `sums` (left, right, ...).
    // Called on the audio thread, never twice at once; a source must not add
    // or remove sources from here.
    virtual void MixInto(std::int32_t* sums, std::size_t frames) = 0;
};

// Adds a source (not owned); the first opens the host's output. False when
// the host has no audio output (the source is kept all the same, so that
// time-keeping sources still run where the caller drives them).
bool AddSource(Source* source);
// Removes a source; it is not called after this returns. The last one out
// closes the output.
void RemoveSource(Source* source);
// Whether the host's output is open.
bool OutputOpen();
// Mixes `frames` frames of every source into `out` (interleaved 16-bit,
// clipped), as the output does; for tests and for callers without an output.
void MixFrames(std::int16_t* out, std::size_t frames);

}  // namespace win::audio
