// The AVI audio stream device: a movie's audio stream played on a streaming
// DirectSound voice whose 88064-byte ring is refilled from the stream by the
// sound timer, compressed sound converted through ACM on the way.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/lasterror.h"
#include "media/movie.h"

namespace {

// The cast gives null for a device of another class as well as for a null result, so callers need
// one test.
GSSoundDeviceDirectStreamAvi* AviDevice() {
    return dynamic_cast<GSSoundDeviceDirectStreamAvi*>(GSSound::FindDevice(kMovieSoundBase));
}

}  // namespace

i32 CreateAviAudioDevice() {
    if (AviDevice() != nullptr) return 1;
    // The DirectSound device's creation opens the shared state and counts a
    // device; its plain device object is then replaced by this one, which
    // takes over its place in the count.
    if (!CreateDirectSoundDevice(kMovieSoundBase, 999, nullptr, true)) return 0;
    delete GSSound::FindDevice(kMovieSoundBase);
    auto* device = new (std::nothrow) GSSoundDeviceDirectStreamAvi(kMovieSoundBase, 999);
    if (device == nullptr) {
        // The count still holds the plain device just deleted, so a failure here must take it out
        // again.
        --DirectSound().deviceCount;
        SetLastErr(kSoundErrNoMemory);
        return 0;
    }
    return 1;
}

// With owned the stream is used up whatever the result: an entry of the device keeps it until
// Stop, or it is released before 0 is returned. Without owned the caller must keep it alive until
// the sound has been stopped.
u32 PlayMovieSound(win::PAVISTREAM stream, bool owned) {
    GSSoundDeviceDirectStreamAvi* device = stream != nullptr ? AviDevice() : nullptr;
    if (device != nullptr) {
        for (u32 id = kMovieSoundFirst; id <= kMovieSoundLast; ++id) {
            if (device->IsPlaying(id)) continue;
            if (!device->SetStream(id, stream, owned)) break;
            if (device->Play(id, 0, 0, 0, -1, 0) != 0) return id;
            // The device released an owned stream already.
            device->Stop(id);
            return 0;
        }
    }
    if (owned && stream != nullptr) win::AVIStreamRelease(stream);
    return 0;
}

GSSoundDeviceDirectStreamAvi::Entry* GSSoundDeviceDirectStreamAvi::EntryOf(u32 id) {
    if (id < kMovieSoundFirst || id > kMovieSoundLast) return nullptr;
    return &entries[id - kMovieSoundFirst];
}

bool GSSoundDeviceDirectStreamAvi::SetStream(u32 id, win::PAVISTREAM stream, bool owned) {
    Entry* e = EntryOf(id);
    if (e == nullptr) return false;
    std::lock_guard<std::recursive_mutex> section(DirectSound().section);
    ReleaseEntry(*e);
    e->stream = stream;
    e->owned = owned;
    return true;
}

// The stream is released only when owned, the conversion whenever there is one, since Play opened
// it. With the pointers cleared, a second call releases nothing twice.
void GSSoundDeviceDirectStreamAvi::ReleaseEntry(Entry& e) {
    if (e.owned && e.stream != nullptr) win::AVIStreamRelease(e.stream);
    if (e.conversion != nullptr) win::acmStreamClose(e.conversion, 0);
    e.stream = nullptr;
    e.owned = false;
    e.position = 0;
    e.conversion = nullptr;
    e.carryBytes = 0;
}

const char* GSSoundDeviceDirectStreamAvi::GetName(u32 id) {
    if (id == base) return "DirectSound AVI audio stream device";
    return nullptr;
}

// Reads the stream's format, opens a conversion when it is not PCM, takes a free voice and slot,
// fills a whole ring and starts it looping. Flags and frequency are ignored. The result is a voice
// handle, or 0; on failure the stream and any open conversion stay in the entry until Stop
// releases them.
i32 GSSoundDeviceDirectStreamAvi::Play(u32 id, u32 priority, i32, i32 pan, i32 requestedVolume, i32) {
    DirectSoundShared& s = DirectSound();
    Entry* e = EntryOf(id & ~kSoundVoiceHandle);
    if (e == nullptr || e->stream == nullptr || paused != 0 || enabled == 0) return 0;
    if (s.directSound == nullptr) {
        Pause(0);
        if (s.directSound == nullptr) return 0;
    }
    // The stream's format, with its extra bytes (bounded: a format is small).
    win::LONG size = 0;
    if (win::AVIStreamReadFormat(e->stream, 0, nullptr, &size) != 0 || size < 16 || size > 1024) return 0;
    // The zeroed room behind the format lets a 16-byte one, which ends before cbSize, be read as a
    // WAVEFORMATEX with cbSize 0.
    alignas(4) u8 raw[1024 + sizeof(win::WAVEFORMATEX)] = {};
    if (win::AVIStreamReadFormat(e->stream, 0, raw, &size) != 0) return 0;
    win::WAVEFORMATEX source{};
    std::memcpy(&source, raw, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof source));
    if (static_cast<u32>(size) < sizeof source) source.cbSize = 0;
    if (source.nBlockAlign == 0 || source.nChannels == 0) return 0;
    win::WAVEFORMATEX target = source;
    if (source.wFormatTag != win::WAVE_FORMAT_PCM) {
        // Compressed sound becomes 16-bit PCM of the same rate and channels.
        target.wFormatTag = win::WAVE_FORMAT_PCM;
        target.wBitsPerSample = 16;
        // Stereo at 22050 Hz gives blocks of 4 bytes and 88200 bytes a second, so the ring then
        // holds just under one second.
        target.nBlockAlign = static_cast<win::WORD>(2 * source.nChannels);
        target.nAvgBytesPerSec = target.nBlockAlign * source.nSamplesPerSec;
        target.cbSize = 0;
        // The conversion is opened from raw, not source, because a compressed format may need the
        // extra bytes that follow the structure.
        if (win::acmStreamOpen(&e->conversion, nullptr, reinterpret_cast<win::WAVEFORMATEX*>(raw), &target, nullptr, 0,
                               0, 0) != 0)
            return 0;
    }
    e->sourceAlign = source.nBlockAlign;
    e->targetBits = target.wBitsPerSample;
    e->position = 0;
    e->carryBytes = 0;

    std::lock_guard<std::recursive_mutex> section(s.section);
    i32 voice = -1;
    for (i32 i = 0; i < kSoundVoiceCount && voice < 0; ++i)
        if (s.voices[i].slot < 0) voice = i;
    i32 slot = -1;
    for (i32 i = 0; i < kSoundSlotCount && slot < 0; ++i)
        if (s.slots[i].id == 0) slot = i;
    if (voice < 0 || slot < 0) return 0;
    win::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = win::DSBCAPS_CTRLVOLUME | win::DSBCAPS_CTRLPAN | win::DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = kRingBytes;
    target.cbSize = 0;
    desc.lpwfxFormat = &target;
    SoundVoice& v = s.voices[voice];
    // This mutex is not recursive, so nothing called while it is held, RefillStream included, may
    // lock it again; the shared section is recursive and may be.
    std::lock_guard<std::mutex> busy(v.busy);
    if (win::FAILED(s.directSound->CreateSoundBuffer(&desc, &v.buffer, nullptr)) || v.buffer == nullptr) {
        v.buffer = nullptr;
        return 0;
    }
    // RefillStream goes from voice to slot to id to entry, so these fields must be set before the
    // first fill. The slot has no buffer of its own, as the sound lives in the voice's ring.
    s.slots[slot].id = id & ~kSoundVoiceHandle;
    s.slots[slot].references = 1;
    s.slots[slot].buffer = nullptr;
    s.slots[slot].size = 0;
    v.slot = static_cast<i16>(slot);
    v.kind = 1;
    v.priority = priority;
    v.writePosition = 0;
    v.lastPlayPosition = 0;
    v.bytesPerSecond = target.nAvgBytesPerSec;
    v.buffer->SetVolume(-100 * SoundAttenuation(EffectiveSoundVolume(requestedVolume, volume)));
    v.buffer->SetPan(MapSoundPan(pan));
    RefillStream(voice, 1);
    if (win::FAILED(v.buffer->Play(0, 0, win::DSBPLAY_LOOPING))) {
        v.buffer->Release();
        v.buffer = nullptr;
        v.slot = -1;
        v.kind = 0;
        s.slots[slot] = SoundSlot{};
        return 0;
    }
    return static_cast<i32>(static_cast<u32>(voice) | kSoundVoiceHandle);
}

// Always fills all n bytes: PCM is read straight into out, compressed sound comes first from the
// carry and then from newly converted blocks, and whatever is missing becomes silence. A read
// error or the stream's end thus does not fail the refill.
void GSSoundDeviceDirectStreamAvi::ReadInto(Entry& e, u8* out, u32 n) {
    u32 done = 0;
    if (e.conversion == nullptr) {
        const win::LONG samples = static_cast<win::LONG>(n / e.sourceAlign);
        win::LONG bytes = 0, got = 0;
        if (samples > 0 && e.stream != nullptr &&
            win::AVIStreamRead(e.stream, e.position, samples, out, static_cast<win::LONG>(n), &bytes, &got) == 0) {
            e.position += got;
            done = static_cast<u32>(bytes);
        }
    } else {
        const u32 served = std::min(e.carryBytes, n);
        std::memcpy(out, e.carry, served);
        std::memmove(e.carry, e.carry + served, e.carryBytes - served);
        e.carryBytes -= served;
        done = served;
        u8 compressed[kReadBlockBytes];
        // One buffer per thread, as the first fill runs in Play's caller and later ones on the
        // sound timer's thread; it keeps its memory between calls.
        static thread_local std::vector<u8> converted;
        while (done < n && e.stream != nullptr) {
            const win::LONG blocks = static_cast<win::LONG>(kReadBlockBytes / e.sourceAlign);
            win::LONG bytes = 0, got = 0;
            if (blocks == 0 || win::AVIStreamRead(e.stream, e.position, blocks, compressed,
                                                  static_cast<win::LONG>(kReadBlockBytes), &bytes, &got) != 0 ||
                got == 0)
                break;
            // Read no more blocks than this request needs.
            win::DWORD perBlock = 0;
            win::acmStreamSize(e.conversion, e.sourceAlign, &perBlock, win::ACM_STREAMSIZEF_SOURCE);
            // Asks for the rest of the request, half a carry more, and one block for the rounding.
            // With 22016 bytes missing and 4096 per block that is 26112 / 4096 + 1 = 7 blocks, or
            // 28672 bytes, of which 6656 go to the carry. The maximum avoids dividing by zero when
            // no size was given.
            const u32 wanted = (n - done + kCarryBytes / 2) / std::max<u32>(1, perBlock) + 1;
            if (static_cast<u32>(got) > wanted) {
                got = static_cast<win::LONG>(wanted);
                bytes = got * static_cast<win::LONG>(e.sourceAlign);
            }
            // Only the blocks kept are counted, so those cut off above are read again next time.
            // Blocks that then fail to convert are passed over.
            e.position += got;
            win::DWORD room = 0;
            win::acmStreamSize(e.conversion, static_cast<win::DWORD>(bytes), &room, win::ACM_STREAMSIZEF_SOURCE);
            converted.resize(room);
            win::ACMSTREAMHEADER h{};
            h.cbStruct = sizeof h;
            h.pbSrc = compressed;
            h.cbSrcLength = static_cast<win::DWORD>(bytes);
            h.pbDst = converted.data();
            h.cbDstLength = room;
            win::acmStreamPrepareHeader(e.conversion, &h, 0);
            const bool ok = win::acmStreamConvert(e.conversion, &h, win::ACM_STREAMCONVERTF_BLOCKALIGN) == 0;
            win::acmStreamUnprepareHeader(e.conversion, &h, 0);
            if (!ok) break;
            const u32 take = std::min<u32>(h.cbDstLengthUsed, n - done);
            std::memcpy(out + done, converted.data(), take);
            done += take;
            // Something is left only when out is full, so this happens on the last turn, and the
            // carry was emptied before the first.
            const u32 left = std::min<u32>(h.cbDstLengthUsed - take, kCarryBytes - e.carryBytes);
            std::memcpy(e.carry + e.carryBytes, converted.data() + take, left);
            e.carryBytes += left;
        }
    }
    // Past the end: silence (the middle value of 8-bit sound, zero of 16-bit).
    std::memset(out + done, e.targetBits == 8 ? 0x80 : 0, n - done);
}

// Mode 1 fills the whole ring from the play position; any other mode tops it up according to what
// has been played. Returns 1 also when nothing was due, 0 when the voice or its buffer cannot be
// used.
i32 GSSoundDeviceDirectStreamAvi::RefillStream(i32 voice, i32 mode) {
    DirectSoundShared& s = DirectSound();
    std::lock_guard<std::recursive_mutex> section(s.section);
    SoundVoice& v = s.voices[voice];
    if (v.slot < 0 || v.buffer == nullptr) return 0;
    Entry* e = EntryOf(s.slots[v.slot].id);
    if (e == nullptr) return 0;
    win::DWORD play = 0, write = 0;
    if (win::FAILED(v.buffer->GetCurrentPosition(&play, &write))) return 0;
    u32 bytes;
    if (mode == 1) {
        bytes = kRingBytes;
        v.writePosition = play;
    } else {
        // Adding the ring's size keeps the unsigned difference right across the wrap: from 87000
        // to 1000 gives 2064 bytes played, and so up to 2889 to write.
        const u32 played = (play + kRingBytes - v.lastPlayPosition) % kRingBytes;
        // 1.4 times what was played, but never past the play position (that
        // would overwrite sound not yet heard).
        const u32 free = (play + kRingBytes - v.writePosition) % kRingBytes;
        bytes = std::min({played * 7 * 20 / 100, free, kRingBytes});
    }
    v.lastPlayPosition = play;
    if (bytes == 0) return 1;
    void* part1 = nullptr;
    void* part2 = nullptr;
    win::DWORD bytes1 = 0, bytes2 = 0;
    // A range that runs over the ring's end comes back as two parts, filled in order because each
    // read moves the stream on.
    if (win::FAILED(v.buffer->Lock(v.writePosition, bytes, &part1, &bytes1, &part2, &bytes2, 0))) return 0;
    if (part1 != nullptr) ReadInto(*e, static_cast<u8*>(part1), bytes1);
    if (part2 != nullptr) ReadInto(*e, static_cast<u8*>(part2), bytes2);
    v.buffer->Unlock(part1, bytes1, part2, bytes2);
    v.writePosition = (v.writePosition + bytes1 + bytes2) % kRingBytes;
    return 1;
}

// Takes the base for all movie sounds, a voice handle, or a plain id. The entry is released even
// when no voice plays it, which PlayMovieSound relies on after a failed Play.
void GSSoundDeviceDirectStreamAvi::Stop(u32 id) {
    DirectSoundShared& s = DirectSound();
    if (id == base) {
        for (u32 i = kMovieSoundFirst; i <= kMovieSoundLast; ++i) Stop(i);
        return;
    }
    std::lock_guard<std::recursive_mutex> section(s.section);
    i32 voice = HandleVoice(id);
    if (voice == -1) return;
    if (voice >= 0) id = VoiceSound(voice);
    Entry* e = EntryOf(id);
    if (e == nullptr) return;
    for (i32 i = 0; i < kSoundVoiceCount; ++i) {
        if (VoiceSound(i) != id) continue;
        const i16 slot = s.voices[i].slot;
        StopVoice(i);
        if (slot >= 0) s.slots[slot] = SoundSlot{};
    }
    // Comes after the voices have been stopped and with the lock still held, so no refill can read
    // a released stream.
    ReleaseEntry(*e);
}

void GSSoundDeviceDirectStreamAvi::Close() {
    Stop(base);
    GSSoundDeviceDirect::Close();
}
