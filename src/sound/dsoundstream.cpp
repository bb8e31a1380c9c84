// Streamed DirectSound playback: starting a stream, the refill that keeps
// its ring buffer ahead of the play cursor (and reloads lost static
// buffers), and the reader that decodes compressed streams on the way.
#include "sound/dsoundstream.h"

#include <algorithm>
#include <cstring>

#include "applib/failreport.h"
#include "base/gsfile.h"
#include "base/memory.h"

namespace {

constexpr i32 kRing = static_cast<i32>(kSoundStreamBufferSize);
// A stream quieter than this (hundredths of a dB) is not started.
constexpr i32 kStreamQuietest = -5000;

// Bytes from ring position `from` forward to `to`.
i32 RingDistance(i32 from, i32 to) {
    const i32 d = to - from;
    return d < 0 ? d + kRing : d;
}

// What fills the ring where there is no data: silence of the stream's width.
u8 SilenceByte(const SoundVoice& v) { return v.adpcm.bits == 8 ? 0x80 : 0x00; }

// Code bytes that decoding `count` bytes from this state reads (an odd
// sample count starts on the code byte the state holds).
u32 CodeBytesFor(const AdpcmState& state, u32 count) {
    u32 samples = state.bits == 16 ? count / 2 : count;
    if (samples > 0 && (state.sampleCount & 1)) --samples;
    return (samples + 1) / 2;
}

}  // namespace

bool SoundStreamHeaderFits(const u8* header, u32 fileSize, bool* compressed) {
    *compressed = std::memcmp(header, "GSW1", 4) == 0;
    if (!*compressed && std::memcmp(header, "RIFF", 4) != 0) return false;
    const WaveInfo info = ReadWaveInfo(header);
    if ((info.bits != 8 && info.bits != 16) || info.channels < 1 || info.channels > 2 || info.rate == 0) return false;
    if (fileSize < kWaveHeaderSize || info.dataSize > 0x7FFFFFFFu) return false;
    const u32 stored = *compressed ? AdpcmCodeBytes(info.dataSize, info.bits) : info.dataSize;
    return stored <= fileSize - kWaveHeaderSize;
}

namespace {

// Puts a looping stream back at the start of its data: the data size read
// again from the header (it must be the one checked when the stream began)
// and the decoder started afresh. The new data size, or 0 when the stream
// cannot go on.
u32 RewindStream(SoundVoice& v) {
    u8 field[4];
    if (v.streamFile->Seek(static_cast<i32>(v.loopPosition), 0) != static_cast<i32>(v.loopPosition) ||
        v.streamFile->Read(field, 4) != 4)
        return 0;
    const u32 size = static_cast<u32>(field[0]) | (static_cast<u32>(field[1]) << 8) |
                     (static_cast<u32>(field[2]) << 16) | (static_cast<u32>(field[3]) << 24);
    if (size > v.dataSize) return 0;
    v.adpcm = FreshAdpcmState(v.adpcm.bits);
    return size;
}

}  // namespace

u32 GSSoundDeviceDirect::ReadStream(AdpcmState* state, u8* destination, u32 count, GSFile* file, u32 compressed) {
    if (count == 0 || file == nullptr) return 0;
    if (compressed == 0) return file->Read(destination, count);
    DirectSoundShared& s = DirectSound();
    std::lock_guard<std::recursive_mutex> section(s.section);
    const u32 codes = CodeBytesFor(*state, count);
    if (s.decodeBuffer == nullptr || codes > s.decodeBufferSize) {
        FailureReport("GSSoundDeviceDirect::ReadStream(): pCompressBuffer is not big enough.");
        if (s.decodeBuffer != nullptr) MemFree(s.decodeBuffer);
        s.decodeBuffer = static_cast<u8*>(MemAlloc(codes));
        s.decodeBufferSize = s.decodeBuffer != nullptr ? codes : 0;
        if (s.decodeBuffer == nullptr) return 0;
    }
    const u32 got = file->Read(s.decodeBuffer, codes);
    if (got != codes) {
        // Only the code byte of an odd last sample may be missing (the stream
        // counts whole bytes): it decodes from a code of 0.
        u32 samples = state->bits == 16 ? count / 2 : count;
        if (samples > 0 && (state->sampleCount & 1)) --samples;
        if ((samples & 1) == 0 || got + 1 != codes) return 0;
        s.decodeBuffer[got] = 0;
    }
    state->input = s.decodeBuffer;
    state->output = destination;
    return AdpcmDecode(state, count);
}

i32 GSSoundDeviceDirect::RefillStream(i32 voice, i32 mode) {
    DirectSoundShared& s = DirectSound();
    std::lock_guard<std::recursive_mutex> section(s.section);
    if (voice < 0 || voice >= kSoundVoiceCount) return 0;
    SoundVoice& v = s.voices[voice];
    if (v.buffer == nullptr || v.slot < 0 || s.slots[v.slot].id == 0) return 0;
    const u32 id = s.slots[v.slot].id;

    if (mode == 1 && v.streamFile == nullptr) {
        // A static buffer lost its memory: load the sound's data into it again.
        const char* name = GSSound::GetName(id);
        char path[GSV_PATH_SIZE];
        u32 offset = 0;
        u32 size = 0;
        if (name == nullptr || !LocateFile(name, path, &offset, &size)) return 0;
        GSFile file;
        u8 header[kWaveHeaderSize];
        bool compressed = false;
        if (!file.Open(path, "rb") || file.Seek(static_cast<i32>(offset), 0) != static_cast<i32>(offset) ||
            file.Read(header, kWaveHeaderSize) != kWaveHeaderSize || !SoundStreamHeaderFits(header, size, &compressed))
            return 0;
        const WaveInfo info = ReadWaveInfo(header);
        // The whole sound, its last odd bytes too.
        const u32 amount = std::min(info.dataSize, s.slots[v.slot].size);
        void* part1 = nullptr;
        void* part2 = nullptr;
        win::DWORD size1 = 0;
        win::DWORD size2 = 0;
        v.buffer->Restore();
        if (amount == 0 || win::FAILED(v.buffer->Lock(0, amount, &part1, &size1, &part2, &size2, 0))) return 0;
        v.adpcm = FreshAdpcmState(info.bits);
        v.compressed = compressed ? 1 : 0;
        const u32 made1 = ReadStream(&v.adpcm, static_cast<u8*>(part1), size1, &file, v.compressed);
        const u32 made2 =
            made1 == size1 ? ReadStream(&v.adpcm, static_cast<u8*>(part2), size2, &file, v.compressed) : 0;
        v.buffer->Unlock(part1, made1, part2, made2);
        GSSound::Notify(id, 0);
        return 1;
    }

    // How much to write: 1.25 times what was played since the last refill
    // (half a second at first), so the writer stays ahead of the play cursor.
    win::DWORD play = 0;
    win::DWORD write = 0;
    if (win::FAILED(v.buffer->GetCurrentPosition(&play, &write))) return 0;
    const i32 playAt = static_cast<i32>(play);
    i64 amount = v.lastPlayPosition < 0 ? v.bytesPerSecond / 2 : RingDistance(v.lastPlayPosition, playAt);
    amount = std::min<i64>(amount * 125 / 100, kRing);
    i32 room = playAt - static_cast<i32>(v.writePosition);
    if (room <= 0) room += kRing;
    amount = std::min<i64>(amount, room);
    if (amount < static_cast<i64>(kSoundStreamMinimumFill)) return 0;

    const u32 lockAt = v.writePosition;
    void* lock1 = nullptr;
    void* lock2 = nullptr;
    win::DWORD size1 = 0;
    win::DWORD size2 = 0;
    if (win::FAILED(v.buffer->Lock(lockAt, static_cast<u32>(amount) & ~3u, &lock1, &size1, &lock2, &size2, 0)))
        return 0;
    u8* const part[2] = {static_cast<u8*>(lock1), static_cast<u8*>(lock2)};
    const u32 sizes[2] = {size1, size2};
    u32 made[2] = {size1, size2};
    const bool hadFile = v.streamFile != nullptr;
    i64 tail = 0;  // data bytes written by the fill in which a stream's data ends
    if (!hadFile) {
        for (i32 p = 0; p < 2; ++p)
            if (part[p] != nullptr) std::memset(part[p], SilenceByte(v), sizes[p]);
    } else if (static_cast<i64>(size1) + size2 > v.remaining) {
        // The data ends inside this fill: silence after it, or for a looping
        // stream its data again from the start, as often as the fill needs.
        for (i32 p = 0; p < 2; ++p)
            if (part[p] != nullptr) std::memset(part[p], SilenceByte(v), sizes[p]);
        i64 left = v.remaining;
        i64 added = 0;
        bool ended = false;
        for (i32 p = 0; p < 2 && !ended; ++p) {
            u32 at = 0;
            while (at < sizes[p]) {
                if (left <= 0) {
                    const u32 again = v.loopPosition != 0 ? RewindStream(v) : 0;
                    if (again == 0) {
                        ended = true;
                        break;
                    }
                    left += again;
                    added += again;
                }
                const u32 n = static_cast<u32>(std::min<i64>(sizes[p] - at, left));
                const u32 got = ReadStream(&v.adpcm, part[p] + at, n, v.streamFile, v.compressed);
                tail += got;
                at += n;
                left -= n;
            }
        }
        v.remaining = static_cast<i32>(v.remaining + added - (static_cast<i64>(size1) + size2));
    } else {
        made[0] = ReadStream(&v.adpcm, part[0], size1, v.streamFile, v.compressed);
        made[1] = made[0] == size1 ? ReadStream(&v.adpcm, part[1], size2, v.streamFile, v.compressed) : 0;
        v.remaining -= static_cast<i32>(made[0] + made[1]);
    }
    v.buffer->Unlock(lock1, made[0], lock2, made[1]);
    v.writePosition = (lockAt + made[0] + made[1]) % kSoundStreamBufferSize;

    if (!hadFile) {
        // Only queued audio is left: it is gone as the play cursor passes it.
        if (v.lastPlayPosition >= 0) v.remaining -= RingDistance(v.lastPlayPosition, playAt);
        if (v.remaining <= 0) v.kind = 2;
    } else if (v.remaining <= 0) {
        // The data is all written: what is left to play is what was queued
        // ahead of the play cursor, and the data this fill wrote.
        delete v.streamFile;
        v.streamFile = nullptr;
        v.remaining = static_cast<i32>(RingDistance(playAt, static_cast<i32>(lockAt)) + tail);
    }
    GSSound::Notify(id, 0);
    v.lastPlayPosition = playAt;
    return 1;
}

i32 GSSoundDeviceDirectStream::Play(u32 id, u32 priority, i32 flags, i32 pan, i32 requestedVolume, i32 frequency) {
    DirectSoundShared& s = DirectSound();
    if (s.timerId == 0) return 0;
    ReapVoices();
    id &= ~kSoundVoiceHandle;
    if (id == base || paused != 0 || enabled == 0 || s.directSound == nullptr) return 0;
    const i32 attenuation = -100 * SoundAttenuation(EffectiveSoundVolume(requestedVolume, volume));
    if (attenuation < kStreamQuietest) return 0;
    const i32 chosen = ChooseVoice(id, priority, flags);
    if (chosen < 0) return 0;

    std::lock_guard<std::recursive_mutex> section(s.section);
    // The sound's slot only records the id and a reference: nothing is loaded.
    i32 slot = FindSoundSlot(id, 0);
    for (i32 i = 0; i < kSoundSlotCount && slot < 0; ++i)
        if (s.slots[i].id == 0) slot = i;
    if (slot < 0) return 0;
    const char* name = GetName(id);
    if (name == nullptr) return 0;
    u8* header = GSWave::ReadWave(name, true);
    if (header == nullptr) return 0;
    char path[GSV_PATH_SIZE];
    u32 offset = 0;
    u32 fileSize = 0;
    bool compressed = false;
    if (!LocateFile(name, path, &offset, &fileSize) || !SoundStreamHeaderFits(header, fileSize, &compressed)) {
        MemFree(header);
        return 0;
    }
    const WaveInfo info = ReadWaveInfo(header);
    MemFree(header);

    win::WAVEFORMATEX format{};
    format.wFormatTag = info.formatTag;
    format.nChannels = info.channels;
    format.nSamplesPerSec = info.rate;
    format.nAvgBytesPerSec = info.bytesPerSecond;
    format.nBlockAlign = info.blockAlign;
    format.wBitsPerSample = info.bits;
    win::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = win::DSBCAPS_CTRLVOLUME | win::DSBCAPS_CTRLPAN;
    desc.dwBufferBytes = kSoundStreamBufferSize;
    desc.lpwfxFormat = &format;
    win::IDirectSoundBuffer* ring = nullptr;
    if (win::FAILED(s.directSound->CreateSoundBuffer(&desc, &ring, nullptr))) return 0;
    ring->SetVolume(attenuation);
    ring->SetPan(MapSoundPan(pan));
    ring->SetFrequency(static_cast<win::DWORD>(MapSoundFrequency(frequency)));

    SoundVoice& v = s.voices[chosen];
    std::unique_lock<std::mutex> busy(v.busy);
    v.buffer = ring;
    v.streamFile = new GSFile;
    const i32 dataAt = static_cast<i32>(offset + kWaveHeaderSize);
    const bool opened = v.streamFile->Open(path, "rb") && v.streamFile->Seek(dataAt, 0) == dataAt;
    v.remaining = static_cast<i32>(info.dataSize);
    v.dataSize = info.dataSize;
    v.writePosition = 0;
    v.lastPlayPosition = -1;
    v.bytesPerSecond = info.bytesPerSecond;
    v.loopPosition = (flags & SoundFlag::kLoop) ? static_cast<u32>(dataAt) - 4 : 0;
    v.adpcm = FreshAdpcmState(info.bits);
    v.compressed = compressed ? 1 : 0;
    v.slot = static_cast<i16>(slot);
    v.kind = 1;
    v.priority = priority;
    SoundSlot& entry = s.slots[slot];
    entry.id = id;
    if (entry.references < 255) ++entry.references;

    if (opened && RefillStream(chosen, 2) != 0 && win::SUCCEEDED(ring->Play(0, 0, win::DSBPLAY_LOOPING)))
        return static_cast<i32>(static_cast<u32>(chosen) | kSoundVoiceHandle);
    ReleaseVoice(v);
    busy.unlock();
    FindSoundSlot(id, -1);
    return 0;
}

i32 CreateDirectSoundStreamDevice(u32 base, u32 count, const char* dllName) {
    return CreateDirectSoundDevice(base, count, dllName, true);
}
