// One wave sound from memory, mixed into the layer's software mix.
#include "platform/mm/playsound.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/mm/mmreg.h"
#include "platform/win/kernel.h"

namespace win {
namespace {

constexpr int kFractionBits = 16;

u32 Get32(const std::uint8_t* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
u16 Get16(const std::uint8_t* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// A decoded wave: its format and its PCM bytes.
struct Sound {
    u16 channels = 0;
    u16 bits = 0;
    u32 rate = 0;
    std::vector<std::uint8_t> data;
    u64 Frames() const { return data.size() / (channels * bits / 8u); }
    u32 DurationMs() const { return static_cast<u32>(Frames() * 1000 / rate); }
};

// Reads a RIFF wave image: the chunks after "WAVE" are walked within the
// RIFF size; "fmt " must come before "data" and describe PCM the mix plays.
bool ParseWave(const std::uint8_t* image, Sound* out) {
    if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return false;
    const u64 end = 8 + static_cast<u64>(Get32(image + 4));
    u64 at = 12;
    bool haveFormat = false;
    while (at + 8 <= end) {
        const std::uint8_t* chunk = image + at;
        const u64 size = Get32(chunk + 4);
        const u64 body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > end) return false;
            const u16 tag = Get16(chunk + 8);
            out->channels = Get16(chunk + 10);
            out->rate = Get32(chunk + 12);
            out->bits = Get16(chunk + 22);
            if (tag != WAVE_FORMAT_PCM || out->channels < 1 || out->channels > 2 || out->rate == 0 ||
                (out->bits != 8 && out->bits != 16))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            const u64 bytes = body + size <= end ? size : end - body;
            out->data.assign(image + body, image + body + bytes);
            return out->Frames() > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// The mix's source: the one sound and where it has got to.
class Player final : public audio::Source {
public:
    void MixInto(std::int32_t* sums, std::size_t frames) override {
        std::lock_guard<std::mutex> hold(lock);
        if (!sound || !playing) return;
        const u64 total = sound->Frames();
        const u64 end = total << kFractionBits;
        const u64 step = (static_cast<u64>(sound->rate) << kFractionBits) / audio::kMixRate;
        for (std::size_t i = 0; i < frames; ++i) {
            const u64 f = position >> kFractionBits;
            const std::int32_t left = Sample(f, 0);
            const std::int32_t right = sound->channels == 2 ? Sample(f, 1) : left;
            sums[2 * i] += left;
            sums[2 * i + 1] += right;
            position += step;
            if (position >= end) {
                if (!looping) {
                    playing = false;
                    return;
                }
                position %= end;
            }
        }
    }

    std::mutex lock;  // the fields below; the mix takes it on the audio thread
    std::shared_ptr<const Sound> sound;
    bool playing = false;
    bool looping = false;
    u64 position = 0;  // frames, fixed point
    bool inMix = false;  // added to the mix (changed only by the callers' thread)

private:
    std::int32_t Sample(u64 frame, int channel) const {
        const std::size_t at = static_cast<std::size_t>(frame * sound->channels + channel);
        if (sound->bits == 8) return (static_cast<std::int32_t>(sound->data[at]) - 128) * 256;
        return static_cast<std::int16_t>(Get16(sound->data.data() + at * 2));
    }
};

Player& ThePlayer() {
    static Player* player = new Player;  // never destroyed: the audio thread may still mix at exit
    return *player;
}

std::mutex& CallLock() {
    static std::mutex* calls = new std::mutex;  // one call at a time changes the sound
    return *calls;
}

void StopLocked() {
    Player& p = ThePlayer();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        p.playing = false;
        p.sound.reset();
    }
    // Leaving the mix waits for a running mix, which takes the player's
    // lock: never while holding it.
    if (p.inMix) {
        audio::RemoveSource(&p);
        p.inMix = false;
    }
}

BOOL Play(LPCSTR sound, DWORD flags) {
    std::unique_lock<std::mutex> call(CallLock());
    Player& p = ThePlayer();
    if (sound == nullptr) {
        StopLocked();
        return TRUE;
    }
    if (!(flags & SND_MEMORY)) return FALSE;
    if ((flags & SND_LOOP) && !(flags & SND_ASYNC)) return FALSE;
    auto parsed = std::make_shared<Sound>();
    if (!ParseWave(reinterpret_cast<const std::uint8_t*>(sound), parsed.get())) return FALSE;
    if (flags & SND_NOSTOP) {
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.playing) return FALSE;
    }
    StopLocked();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        p.sound = parsed;
        p.position = 0;
        p.looping = (flags & SND_LOOP) != 0;
        p.playing = true;
    }
    // Without a host output the sound still ends as time passes wherever the
    // mix is run.
    audio::AddSource(&p);
    p.inMix = true;
    if (flags & SND_ASYNC) return TRUE;
    call.unlock();
    Sleep(parsed->DurationMs());
    std::lock_guard<std::mutex> again(CallLock());
    bool same;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        same = p.sound == parsed;
    }
    if (same) StopLocked();
    return TRUE;
}

}  // namespace

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) { return Play(sound, flags); }

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
    (void)module;
    return Play(sound, flags);
}

namespace layer {

bool MemorySoundPlaying() {
    Player& p = ThePlayer();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.playing;
}

}  // namespace layer
}  // namespace win
