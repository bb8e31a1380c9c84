// The software mix of DirectSound buffers: 16 voices of 22050 Hz stereo
// 16-bit sound playing at once, mixed into the layer's output. One
// iteration mixes one second of audio in blocks of 1024 frames, so the time
// per iteration is the CPU time per second of audio (the goal is below 10 ms,
// 1 % of one core). The second run plays half the voices at other rates, so
// they are resampled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/dsound/dsound.h"

namespace {

using namespace win;

void MixSixteenVoices(benchmark::State& state) {
    const bool resample = state.range(0) != 0;
    IDirectSound* ds = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &ds, nullptr))) {
        state.SkipWithError("no DirectSound");
        return;
    }
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    std::vector<IDirectSoundBuffer*> voices;
    for (int v = 0; v < 16; ++v) {
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY,
                          88200 + 4u * static_cast<DWORD>(v) * 97, 0, &format};
        IDirectSoundBuffer* b = nullptr;
        if (FAILED(ds->CreateSoundBuffer(&desc, &b, nullptr))) break;
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
        auto* s = static_cast<std::int16_t*>(p1);
        for (DWORD i = 0; i < n1 / 2; ++i) s[i] = static_cast<std::int16_t>((i * (v + 3) * 37) % 4000 - 2000);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-100 * v);
        b->SetPan(v * 1000 - 8000);
        if (resample && (v & 1)) b->SetFrequency(11025 + 1500 * static_cast<DWORD>(v));
        b->Play(0, 0, DSBPLAY_LOOPING);
        voices.push_back(b);
    }
    std::vector<std::int16_t> out(1024 * 2);
    bool heard = false;
    for (auto _ : state) {
        for (int done = 0; done < audio::kMixRate; done += 1024)
            audio::MixFrames(out.data(), static_cast<std::size_t>(std::min(1024, audio::kMixRate - done)));
        benchmark::DoNotOptimize(out.data());
        heard = heard || std::any_of(out.begin(), out.end(), [](std::int16_t v) { return v != 0; });
    }
    // The voices were mixed: silence means nothing was.
    if (voices.size() != 16 || !heard) state.SkipWithError("the sixteen voices were not mixed");
    state.SetItemsProcessed(state.iterations() * audio::kMixRate * 16);  // voice frames
    for (IDirectSoundBuffer* b : voices) b->Release();
    ds->Release();
}
BENCHMARK(MixSixteenVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
