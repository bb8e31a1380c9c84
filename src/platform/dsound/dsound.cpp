// The DirectSound stand-in: objects, buffers sharing their data with their
// duplicates, and the software mix of the playing secondary buffers into
// the layer's one mix. One lock guards every buffer's state; the mix takes
// it on the audio thread.
#include "platform/dsound/dsound.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/userdirs.h"

namespace win {
namespace {

class Object;
class Buffer;

// Positions are frames in 48.16 fixed point.
constexpr int kFractionBits = 16;

// State shared by the callers' threads and the audio thread. The sets hold plain pointers: a
// buffer or object enters when it is created and must be erased under the lock before it is
// deleted.
struct Shared {
    std::mutex lock;  // every buffer's state and the object list
    std::set<Buffer*> buffers;
    std::set<Object*> objects;
    bool failCreate = false;
    bool refusePriority = false;
    // Written only by a successful SetFormat on a primary buffer. Creating a primary buffer leaves
    // it as it was.
    layer::PrimaryFormat primary;
};

Shared& S() {
    static Shared* shared = new Shared;  // never destroyed: the audio thread may still mix at exit
    return *shared;
}

// Also protects later arithmetic: a format that passes has a block size of 1, 2 or 4, so dividing
// by nBlockAlign is defined. 16-bit stereo must give 2 * 16 / 8 = 4.
bool ValidPcm(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels < 1 || f.nChannels > 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// 10^(hundredths of a dB / 2000) in 16.16; DSBVOLUME_MIN and below is silence.
std::int32_t Gain(LONG hundredths) {
    if (hundredths <= DSBVOLUME_MIN) return 0;
    return static_cast<std::int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
}

class Buffer final : public IDirectSoundBuffer {
public:
    Buffer(Object* owner, DWORD flags) : owner(owner), flags(flags) {}

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT GetVolume(LONG* out) override;
    HRESULT GetPan(LONG* out) override;
    HRESULT GetFrequency(DWORD* out) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD lockFlags) override;
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD playFlags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG value) override;
    HRESULT SetPan(LONG value) override;
    HRESULT SetFrequency(DWORD value) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Restore() override;

    // Adds this buffer's frames into the sums; under the lock.
    void MixInto(std::int32_t* sums, std::size_t frames);

    // Not a counted reference. Object::Release clears it in each buffer that points to the object,
    // so a buffer may outlive its object.
    Object* owner;  // null once the object is released
    DWORD flags;
    bool primary() const { return (flags & DSBCAPS_PRIMARYBUFFER) != 0; }
    WAVEFORMATEX format{};
    // Freed with the last buffer that uses it, so the original may be released while a duplicate
    // still plays. Volume, pan, frequency and position belong to each buffer separately.
    std::shared_ptr<std::vector<std::uint8_t>> data;  // shared with duplicates
    ULONG refs = 1;
    LONG volume = 0;
    LONG pan = 0;
    // 0 means the rate in format; readers must make that substitution before using it.
    DWORD frequency = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    // The upper 48 bits are the frame index and the lower 16 the way to the next frame, so 98304
    // is frame 1.5. It counts frames of the source, not of the mix.
    std::uint64_t position = 0;  // frames, fixed point
    std::int32_t gainLeft = 65536;
    std::int32_t gainRight = 65536;

private:
    template <int Bits, int Channels>
    void MixFormat(std::int32_t* sums, std::size_t frames);
    // Rounds down, so bytes after the last whole frame are never played: 10 bytes of 4-byte frames
    // count as 2.
    DWORD Frames() const { return format.nBlockAlign ? static_cast<DWORD>(data->size() / format.nBlockAlign) : 0; }
    // Pan only ever weakens the side it moves away from. Volume -600 with pan 1000 gives
    // Gain(-1600) on the left and Gain(-600) on the right; pan -10000 silences the right. Must run
    // after each change of volume or pan, because the mix reads only the gains.
    void UpdateGains() {
        gainLeft = Gain(volume - std::max<LONG>(0, pan));
        gainRight = Gain(volume + std::min<LONG>(0, pan));
    }
};

class Object final : public IDirectSound {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IDirectSound)) return E_NOINTERFACE;
        // AddRef takes the lock itself, and the mutex is not recursive, so this method must not
        // hold it here.
        AddRef();
        *out = static_cast<IDirectSound*>(this);
        return S_OK;
    }
    ULONG AddRef() override {
        std::lock_guard<std::mutex> hold(S().lock);
        return ++refs;
    }
    ULONG Release() override;
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, IUnknown* outer) override;
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* out) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD value) override {
        if (value < DSSCL_NORMAL || value > DSSCL_WRITEPRIMARY || !IsWindow(window)) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> hold(S().lock);
        // Only levels from DSSCL_PRIORITY up are refused, and the earlier level then stays in
        // force.
        if (value >= DSSCL_PRIORITY && S().refusePriority) return DSERR_ALLOCATED;
        level = value;
        return DS_OK;
    }

    ULONG refs = 1;
    // 0 until SetCooperativeLevel succeeds, which is below DSSCL_PRIORITY, so SetFormat on the
    // primary buffer is refused until then.
    DWORD level = 0;
};

// The one source of the layer's mix: every playing secondary buffer.
class Mix final : public audio::Source {
public:
    void MixInto(std::int32_t* sums, std::size_t frames) override {
        // Held for the whole pass, so no buffer can be released or changed while it is being
        // mixed. The methods called from here must not take the lock again.
        std::lock_guard<std::mutex> hold(S().lock);
        for (Buffer* b : S().buffers)
            if (b->playing && !b->primary() && !b->lost) b->MixInto(sums, frames);
    }
};
Mix gMix;

// ---- buffers ------------------------------------------------------------------------------

HRESULT Buffer::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IDirectSoundBuffer)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectSoundBuffer*>(this);
    return S_OK;
}

ULONG Buffer::AddRef() {
    std::lock_guard<std::mutex> hold(S().lock);
    return ++refs;
}

// The count is lowered and the buffer erased in one locked step. The audio thread finds buffers
// only through the set, so after that it cannot reach this one and the delete can follow outside
// the lock.
ULONG Buffer::Release() {
    {
        std::lock_guard<std::mutex> hold(S().lock);
        if (--refs > 0) return refs;
        S().buffers.erase(this);
    }
    delete this;
    return 0;
}

HRESULT Buffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    std::lock_guard<std::mutex> hold(S().lock);
    // Must come before the modulo below: a primary buffer's data is empty, and its size of 0 would
    // be the divisor.
    if (primary()) {
        if (play) *play = 0;
        if (write) *write = 0;
        return DS_OK;
    }
    const DWORD size = static_cast<DWORD>(data->size());
    const DWORD at = static_cast<DWORD>((position >> kFractionBits) * format.nBlockAlign) % size;
    if (play) *play = at;
    if (write) {
        const DWORD rate = frequency ? frequency : format.nSamplesPerSec;
        // 10 ms of frames, rounded up, then turned into bytes: at 22050 Hz in 16-bit stereo that
        // is 221 frames or 884 bytes. A stopped buffer has no lead, so both cursors agree.
        const DWORD lead = playing ? (rate + 99) / 100 * format.nBlockAlign : 0;
        *write = (at + lead) % size;
    }
    return DS_OK;
}

HRESULT Buffer::GetVolume(LONG* out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(S().lock);
    *out = volume;
    return DS_OK;
}

HRESULT Buffer::GetPan(LONG* out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(S().lock);
    *out = pan;
    return DS_OK;
}

HRESULT Buffer::GetFrequency(DWORD* out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(S().lock);
    if (primary()) return DSERR_CONTROLUNAVAIL;
    *out = frequency ? frequency : format.nSamplesPerSec;
    return DS_OK;
}

HRESULT Buffer::GetStatus(DWORD* status) {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(S().lock);
    *status = (playing ? DSBSTATUS_PLAYING : 0) | (playing && looping ? DSBSTATUS_LOOPING : 0) |
              (lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

HRESULT Buffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                     DWORD lockFlags) {
    if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
    if (primary()) return DSERR_PRIOLEVELNEEDED;
    // GetCurrentPosition takes the lock itself, so this has to happen before the guard below; the
    // other order would deadlock. The caller's offset is replaced by the write cursor.
    if (lockFlags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    std::lock_guard<std::mutex> hold(S().lock);
    if (lost) return DSERR_BUFFERLOST;
    const DWORD size = static_cast<DWORD>(data->size());
    if (lockFlags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // Splits the range at the end of the data. With a size of 1000, offset 900 and 300 bytes, part
    // one is 100 bytes at 900 and part two is 200 bytes at the start. A range that wraps is
    // refused if the caller has nowhere to receive part two.
    const DWORD first = std::min(bytes, size - offset);
    if (first < bytes && (part2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
    *part1 = data->data() + offset;
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? data->data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return DS_OK;
}

// Copies nothing, since Lock hands out pointers into the data itself. It only checks that each
// part lies inside the data; a null part is accepted only with 0 bytes, which is how Lock reports
// an absent second part.
HRESULT Buffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
    std::lock_guard<std::mutex> hold(S().lock);
    if (primary()) return DSERR_INVALIDCALL;
    const std::uint8_t* begin = data->data();
    const std::uint8_t* end = begin + data->size();
    auto inside = [&](void* p, DWORD n) {
        const auto* at = static_cast<const std::uint8_t*>(p);
        return p == nullptr ? n == 0 : (at >= begin && at <= end && n <= static_cast<std::size_t>(end - at));
    };
    return inside(part1, bytes1) && inside(part2, bytes2) ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT Buffer::Play(DWORD reserved1, DWORD priority, DWORD playFlags) {
    (void)reserved1;
    (void)priority;
    std::lock_guard<std::mutex> hold(S().lock);
    if (lost) return DSERR_BUFFERLOST;
    if (primary() && !(playFlags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    // The position is left alone, so Play after Stop goes on where it stopped, and Play on a
    // buffer that is already playing only changes the looping flag.
    playing = true;
    looping = (playFlags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(DWORD at) {
    std::lock_guard<std::mutex> hold(S().lock);
    if (primary()) return DSERR_INVALIDCALL;
    if (at >= data->size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame and drops the fraction: byte 7 of 4-byte frames becomes frame
    // 1, which GetCurrentPosition then reports as byte 4.
    position = static_cast<std::uint64_t>(at / format.nBlockAlign) << kFractionBits;
    return DS_OK;
}

HRESULT Buffer::SetFormat(LPCWAVEFORMATEX f) {
    if (f == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(S().lock);
    if (!primary()) return DSERR_INVALIDCALL;
    // The owner is tested first because it is null once the object is gone; such a buffer can no
    // longer change the format.
    if (owner == nullptr || owner->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (!ValidPcm(*f) || f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign) return DSERR_BADFORMAT;
    format = *f;
    // Kept for DirectSoundPrimaryFormat. Secondary buffers are still resampled to audio::kMixRate,
    // whatever is set here.
    S().primary = {f->nChannels, static_cast<int>(f->nSamplesPerSec), f->wBitsPerSample};
    return DS_OK;
}

HRESULT Buffer::SetVolume(LONG value) {
    std::lock_guard<std::mutex> hold(S().lock);
    if (!(flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (value < DSBVOLUME_MIN || value > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume = value;
    UpdateGains();
    return DS_OK;
}

HRESULT Buffer::SetPan(LONG value) {
    std::lock_guard<std::mutex> hold(S().lock);
    if (!(flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (value < DSBPAN_LEFT || value > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan = value;
    UpdateGains();
    return DS_OK;
}

HRESULT Buffer::SetFrequency(DWORD value) {
    std::lock_guard<std::mutex> hold(S().lock);
    if (primary() || !(flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (value != DSBFREQUENCY_ORIGINAL && (value < DSBFREQUENCY_MIN || value > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    frequency = value;
    return DS_OK;
}

HRESULT Buffer::Stop() {
    std::lock_guard<std::mutex> hold(S().lock);
    playing = false;
    return DS_OK;
}

HRESULT Buffer::Restore() {
    std::lock_guard<std::mutex> hold(S().lock);
    // Lost contents come back as silence, which is 0x80 for unsigned 8-bit samples and 0 for
    // 16-bit ones. A buffer that was not lost keeps its data.
    if (lost && !primary()) std::fill(data->begin(), data->end(), format.wBitsPerSample == 8 ? 0x80 : 0);
    lost = false;
    return DS_OK;
}

// One sample of channel c at frame f, widened to 16 bits.
template <int Bits, int Channels>
inline std::int32_t Sample(const std::uint8_t* d, std::size_t f, int c) {
    if constexpr (Bits == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        return (static_cast<std::int32_t>(d[f * Channels + c]) - 128) * 256;
    } else {
        const std::uint8_t* p = d + (f * Channels + c) * 2;
        // The bytes are joined low byte first and then passed through int16_t to get the sign:
        // 0xFF, 0xFF gives -1, not 65535.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }
}

// Resamples by stepping through the source at its own rate, one step for each output frame, and
// adds to the sums so that several buffers can share them. Runs under the lock that Mix takes and
// keeps its place in position between calls.
template <int Bits, int Channels>
void Buffer::MixFormat(std::int32_t* sums, std::size_t frames) {
    const std::uint64_t total = Frames();
    if (total == 0) {
        playing = false;
        return;
    }
    const std::uint64_t end = total << kFractionBits;
    const DWORD rate = frequency ? frequency : format.nSamplesPerSec;
    // Source frames per output frame in 16.16: a buffer at half the mix rate steps by 32768, so
    // each source frame spans two output frames.
    const std::uint64_t step = (static_cast<std::uint64_t>(rate) << kFractionBits) / audio::kMixRate;
    const std::uint8_t* d = data->data();
    // 64-bit, because a full-scale sample times a gain of 65536 does not fit in 32 bits.
    const std::int64_t gl = gainLeft;
    const std::int64_t gr = gainRight;
    // SetCurrentPosition can land in an incomplete last frame: byte 9 of 10 with 4-byte frames is
    // frame 2, though only frames 0 and 1 exist. Reading there would run past the data.
    if (position >= end) position = looping ? position % end : 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t f = static_cast<std::size_t>(position >> kFractionBits);
        // Linear interpolation toward the next frame (the first one when looping).
        std::size_t g = f + 1;
        if (g == total) g = looping ? 0 : f;
        const std::int32_t frac = static_cast<std::int32_t>(position & ((1u << kFractionBits) - 1));
        std::int32_t left = Sample<Bits, Channels>(d, f, 0);
        left += ((Sample<Bits, Channels>(d, g, 0) - left) * frac) >> kFractionBits;
        // A mono buffer feeds the same sample to both sides; the two gains still pan it.
        std::int32_t right = left;
        if constexpr (Channels == 2) {
            right = Sample<Bits, Channels>(d, f, 1);
            right += ((Sample<Bits, Channels>(d, g, 1) - right) * frac) >> kFractionBits;
        }
        sums[2 * i] += static_cast<std::int32_t>((left * gl) >> 16);
        sums[2 * i + 1] += static_cast<std::int32_t>((right * gr) >> 16);
        position += step;
        if (position >= end) {
            // A buffer that is not looping stops at its end, back at the start.
            if (!looping) {
                playing = false;
                position = 0;
                return;
            }
            // Keeps the overshoot, so loops do not drift: in a 4-frame buffer, 4.5 becomes 0.5.
            // The modulo also covers a step longer than the whole buffer.
            position %= end;
        }
    }
}

// Picks the format once per call, so the loop over the frames has no format tests. ValidPcm admits
// only 8 or 16 bits and 1 or 2 channels, which makes these four cases complete.
void Buffer::MixInto(std::int32_t* sums, std::size_t frames) {
    const bool stereo = format.nChannels == 2;
    if (format.wBitsPerSample == 8)
        stereo ? MixFormat<8, 2>(sums, frames) : MixFormat<8, 1>(sums, frames);
    else
        stereo ? MixFormat<16, 2>(sums, frames) : MixFormat<16, 1>(sums, frames);
}

// ---- objects ------------------------------------------------------------------------------

ULONG Object::Release() {
    {
        std::lock_guard<std::mutex> hold(S().lock);
        if (--refs > 0) return refs;
        S().objects.erase(this);
        // Buffers are not released with their object. Clearing the pointer keeps SetFormat from
        // reading a deleted owner.
        for (Buffer* b : S().buffers)
            if (b->owner == this) b->owner = nullptr;
        if (!S().objects.empty()) {
            delete this;
            return 0;
        }
    }
    // The last object leaves the mix (never under the lock: leaving waits
    // for a running mix, which takes it).
    audio::RemoveSource(&gMix);
    delete this;
    return 0;
}

HRESULT Object::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, IUnknown* outer) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer != nullptr) return DSERR_NOAGGREGATION;
    if (desc == nullptr || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    // Held by a unique_ptr so that the error returns below free it. It joins the shared set only
    // when complete, as the mix may see it from then on.
    auto buffer = std::make_unique<Buffer>(this, desc->dwFlags);
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
        // 16-bit stereo at 22050 Hz, where 88200 is 22050 * 4 bytes per second, until SetFormat
        // replaces it.
        buffer->format = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
        buffer->data = std::make_shared<std::vector<std::uint8_t>>();
    } else {
        if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
        if (!ValidPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
        buffer->format = *desc->lpwfxFormat;
        // Only the fixed structure was copied, so the count of extra bytes behind it must be 0.
        buffer->format.cbSize = 0;
        buffer->data = std::make_shared<std::vector<std::uint8_t>>(
            desc->dwBufferBytes, desc->lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0);
    }
    std::lock_guard<std::mutex> hold(S().lock);
    Buffer* b = buffer.release();
    S().buffers.insert(b);
    *out = b;
    return DS_OK;
}

HRESULT Object::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (original == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(S().lock);
    auto* from = static_cast<Buffer*>(original);
    // Until this lookup succeeds the pointer is only compared, never read, so one that is not a
    // live buffer gives an error.
    if (!S().buffers.count(from)) return DSERR_INVALIDPARAM;
    if (from->primary()) return DSERR_INVALIDCALL;
    auto* copy = new Buffer(this, from->flags);
    copy->format = from->format;
    // Shares the bytes instead of copying them: what is written through one buffer's Lock is heard
    // in the other.
    copy->data = from->data;
    copy->volume = from->volume;
    copy->pan = from->pan;
    copy->frequency = from->frequency;
    copy->gainLeft = from->gainLeft;
    copy->gainRight = from->gainRight;
    // A duplicate of a lost buffer is lost too and needs its own Restore before Lock or Play will
    // work.
    copy->lost = from->lost;
    S().buffers.insert(copy);
    *out = copy;
    return DS_OK;
}

}  // namespace

HRESULT DirectSoundCreate(LPGUID device, LPDIRECTSOUND* object, IUnknown* outer) {
    if (object == nullptr) return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (outer != nullptr) return DSERR_NOAGGREGATION;
    // Decided under the lock but used after it. One source serves all objects, so only the
    // creation that finds the set empty adds it.
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(S().lock);
        if (S().failCreate || (device != nullptr && !(*device == GUID{}))) return DSERR_NODRIVER;
        auto* made = new Object;
        first = S().objects.empty();
        S().objects.insert(made);
        *object = made;
    }
    // Without a host output the buffers still play (and end) as time passes
    // wherever the mix is run.
    if (first) audio::AddSource(&gMix);
    return DS_OK;
}

namespace layer {

void RegisterDirectSoundModule() {
    RegisterModule("DSOUND.DLL", {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)}});
}

void FailDirectSoundCreate(bool fail) {
    std::lock_guard<std::mutex> hold(S().lock);
    S().failCreate = fail;
}

void RefusePriorityLevel(bool refuse) {
    std::lock_guard<std::mutex> hold(S().lock);
    S().refusePriority = refuse;
}

// Stops the secondary buffers as well as marking them, so Restore alone does not resume the sound;
// Play must be called again. Until Restore, Lock and Play return DSERR_BUFFERLOST.
void LoseDirectSoundBuffers() {
    std::lock_guard<std::mutex> hold(S().lock);
    for (Buffer* b : S().buffers) {
        if (b->primary()) continue;
        b->lost = true;
        b->playing = false;
    }
}

int LiveDirectSoundObjects() {
    std::lock_guard<std::mutex> hold(S().lock);
    return static_cast<int>(S().objects.size());
}

int LiveDirectSoundBuffers() {
    std::lock_guard<std::mutex> hold(S().lock);
    return static_cast<int>(S().buffers.size());
}

// A buffer that does not loop drops out of this count only when the mix reaches its end, or on
// Stop, loss or release. If the mix is not run, it stays counted.
int PlayingDirectSoundBuffers() {
    std::lock_guard<std::mutex> hold(S().lock);
    int playing = 0;
    for (Buffer* b : S().buffers) playing += b->playing && !b->primary();
    return playing;
}

PrimaryFormat DirectSoundPrimaryFormat() {
    std::lock_guard<std::mutex> hold(S().lock);
    return S().primary;
}

}  // namespace layer
}  // namespace win
