// Inside the layer: the MIDI sequencer behind the MCI "sequencer" device (one
// open file), rendering its song through FluidSynth into the software mix,
// and the synthesiser's volume that the auxiliary volume device sets.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/audio/mixer.h"
#include "platform/mm/smf.h"
#include "platform/win/types.h"

namespace win::mm {

// One open song. Time ("playing" or not) runs on timeGetTime; the sound is
// rendered as the mix asks for it, from the synthesiser when a SoundFont is
// found (otherwise the song is silent).
class Sequencer final : public audio::Source {
public:
    explicit Sequencer(smf::Song song);
    ~Sequencer() override;
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Plays from fromMs (not beyond LengthMs) on, starting now.
    void Play(DWORD fromMs);
    void Stop();
    // True from Play until the song's length has passed or Stop.
    bool Playing();
    DWORD LengthMs() const;

    void MixInto(std::int32_t* sums, std::size_t frames) override;

private:
    std::mutex lock_;
    const smf::Song song_;
    bool playing_ = false;
    DWORD startTime_ = 0;
    DWORD startMs_ = 0;
    // The audio side: the next event to send and the frame the synthesiser
    // has reached; rendering goes on for a tail after the last event.
    bool rendering_ = false;
    std::size_t next_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t endFrame_ = 0;
    void* synth_ = nullptr;  // the shared synthesiser (fluid_synth_t), null without a SoundFont
    bool mixing_ = false;    // added to the mix
};

// Left (0) and right (1) volume of the synthesiser, 0..1 (1 without the
// volume device).
float SynthVolume(int channel);

}  // namespace win::mm
