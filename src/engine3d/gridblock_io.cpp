// The ".qtb" block body: versions 0-5 read (raw, delta-row or compressed
// heights), version 5 written with its arrays LZH-compressed.
#include "engine3d/gridblock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/compress.h"

namespace {

// Light maps wider than this many texels a block side are refused: four
// 256 x 256 tiles hold no more than 512, and a larger map only costs memory.
constexpr i32 kMaxLightTexels = 1024;

template <typename T>
bool ReadRaw(StreamIO* s, T* out, u64 count) {
    const u64 bytes = count * sizeof(T);
    return bytes <= StreamBytesLeft(s) && bytes <= UINT32_MAX && s->Read(static_cast<u32>(bytes), out);
}

// A u32 decoded byte count, then LZH data with no length of its own. The
// count must be the array's size; the decoder hands back its read-ahead on
// closing, so the stream is left just after the bytes it used.
bool ReadCompressed(StreamIO* s, void* out, u32 bytes) {
    u32 count = 0;
    if (!s->ReadValue(&count) || count != bytes) return false;
    LZHRStream lzh(s);
    // A zero-length read after the data fails when the decoding ran past the
    // end of the stream.
    const bool ok = lzh.Read(bytes, out) && lzh.Read(0, out);
    lzh.Close();
    // Data ending exactly at the end of its tagged block leaves that block at its end.
    return ok && (s->GetStatus() == STRM_OK || s->GetStatus() == STRM_EOS);
}

bool WriteCompressed(StreamIO* s, const void* data, u32 bytes) {
    if (!s->WriteValue(bytes)) return false;
    LZHWStream lzh(s);
    const bool ok = lzh.Write(bytes, data);
    return lzh.Flush() && ok;
}

// Versions 1-3: raw first and last rows; each row between them is a scale,
// its first sample, blockSize - 1 signed steps and its last sample.
bool ReadDeltaHeights(StreamIO* s, f32* h, i32 size, i32 sizeY) {
    const i32 stride = size + 1;
    if (!ReadRaw(s, h, static_cast<u64>(stride))) return false;
    std::vector<i8> steps(static_cast<std::size_t>(size > 1 ? size - 1 : 0));
    for (i32 row = 1; row < sizeY; ++row) {
        f32* r = h + row * stride;
        f32 scale = 0;
        if (!s->ReadValue(&scale) || !s->ReadValue(&r[0])) return false;
        if (!steps.empty() && !ReadRaw(s, steps.data(), steps.size())) return false;
        for (i32 x = 1; x < size; ++x) r[x] = r[x - 1] + static_cast<f32>(steps[static_cast<std::size_t>(x - 1)]) * scale;
        if (!s->ReadValue(&r[size])) return false;
    }
    return ReadRaw(s, h + sizeY * stride, static_cast<u64>(stride));
}

// Bytes the writer gives level bitmap i of a block.
u32 BitmapBytes(i32 blockSize, i32 i) {
    const u32 s = i == 0 ? static_cast<u32>(blockSize + 1) : static_cast<u32>(blockSize >> (i - 1));
    return s * s / 8 + 2 * s / 8 + 1;
}

}  // namespace

i32 GridBlock::Read(StreamIO* s, u32 version, i32) {
    relightPending = 0;
    FreeData();
    FreeLevelBits();
    delete[] userData;
    userData = nullptr;
    userDataSize = 0;
    patches.Clear();
    const i32 status = [&]() -> i32 {
        if (version > kVersion) return Persistent::PERSIST_READ_FAILED;
        u32 storedLevels = 0;
        i32 shift = 0, size = 0, sizeY = 0;
        if (!s->Read(sizeof name, name) || !s->ReadValue(&storedLevels) || !s->ReadValue(&shift) ||
            !s->ReadValue(&minHeight) || !s->ReadValue(&maxHeight) || !s->ReadValue(&size) || !s->ReadValue(&sizeY))
            return Persistent::PERSIST_READ_FAILED;
        name[sizeof name - 1] = 0;
        // Sizes first: the light map's side depends on them.
        if (!SetSizeOnly(size, sizeY)) return Persistent::PERSIST_READ_FAILED;
        if (shift < -1 || (shift >= 0 && (shift > 10 || (size << shift) > kMaxLightTexels)))
            return Persistent::PERSIST_READ_FAILED;
        lightMapShift = shift;
        if (!SetSize(size, sizeY)) return Persistent::PERSIST_READ_FAILED;

        const u64 samples = static_cast<u64>(size + 1) * static_cast<u64>(sizeY + 1);
        bool ok = false;
        if (version == 0) {
            ok = ReadRaw(s, heights, samples);
        } else if (version < 4) {
            ok = ReadDeltaHeights(s, heights, size, sizeY);
        } else {
            ok = ReadCompressed(s, heights, static_cast<u32>(samples * sizeof(f32)));
        }
        const u64 squareCount = static_cast<u64>(size) * static_cast<u64>(sizeY);
        if (!ok || !(version < 4 ? ReadRaw(s, squares, squareCount)
                                 : ReadCompressed(s, squares, static_cast<u32>(squareCount * sizeof(u16)))))
            return Persistent::PERSIST_READ_FAILED;

        if (version >= 2) {
            for (i32 i = 0; i < kLevelBitmaps; ++i) {
                u16 n = 0;
                if (!s->ReadValue(&n)) return Persistent::PERSIST_READ_FAILED;
                if (n == 0) continue;
                if (n > StreamBytesLeft(s)) return Persistent::PERSIST_READ_FAILED;
                levelBits[i] = new (std::nothrow) u8[n];
                if (levelBits[i] == nullptr) return Persistent::PERSIST_READ_FAILED;
                levelBitsBytes[i] = n;
                if (!s->Read(n, levelBits[i])) return Persistent::PERSIST_READ_FAILED;
            }
        }

        if (lightMapShift != -1) {
            if (lightMap == nullptr) return Persistent::PERSIST_READ_FAILED;
            const u64 side = static_cast<u64>(LightMapSide());
            if (!(version < 4 ? ReadRaw(s, lightMap, side * side)
                              : ReadCompressed(s, lightMap, static_cast<u32>(side * side * sizeof(u16)))))
                return Persistent::PERSIST_READ_FAILED;
            BuildLightTiles();
        }

        if (version >= 5) {
            u32 n = 0;
            if (!s->ReadValue(&n) || n > StreamBytesLeft(s)) return Persistent::PERSIST_READ_FAILED;
            if (n != 0) {
                // Grown piece by piece, so that a size beyond the data costs no more than the data.
                std::vector<u8> bytes;
                constexpr u32 kPiece = 65536;
                while (bytes.size() < n) {
                    const u32 at = static_cast<u32>(bytes.size());
                    const u32 piece = std::min(kPiece, n - at);
                    bytes.resize(at + piece);
                    if (!s->Read(piece, bytes.data() + at)) return Persistent::PERSIST_READ_FAILED;
                }
                userData = new (std::nothrow) u8[n];
                if (userData == nullptr) return Persistent::PERSIST_READ_FAILED;
                std::memcpy(userData, bytes.data(), n);
                userDataSize = n;
            }
        }

        patches.SetDepth(levelCount - 1);
        if (version >= 3 && !patches.Read(s)) return Persistent::PERSIST_READ_FAILED;
        return Persistent::PERSIST_OK;
    }();
    if (status != Persistent::PERSIST_OK) {
        FreeData();
        FreeLevelBits();
        delete[] userData;
        userData = nullptr;
        userDataSize = 0;
        patches.Clear();
    }
    return status;
}

i32 GridBlock::Write(StreamIO* s, u32, i32) {
    if (heights == nullptr || squares == nullptr) return Persistent::PERSIST_WRITE_FAILED;
    const u32 storedLevels = static_cast<u32>(levelCount);
    s->Write(sizeof name, name);
    s->WriteValue(storedLevels);
    s->WriteValue(lightMapShift);
    s->WriteValue(minHeight);
    s->WriteValue(maxHeight);
    s->WriteValue(blockSize);
    s->WriteValue(blockSizeY);
    const u32 samples = static_cast<u32>((blockSize + 1) * (blockSizeY + 1));
    bool ok = WriteCompressed(s, heights, samples * static_cast<u32>(sizeof(f32)));
    ok = WriteCompressed(s, squares, static_cast<u32>(blockSize * blockSizeY) * static_cast<u32>(sizeof(u16))) && ok;

    std::vector<u8> bitmap;
    for (i32 i = 0; i < kLevelBitmaps; ++i) {
        const u32 n = BitmapBytes(blockSize, i);
        bool any = false;
        if (levelBits[i] != nullptr) {
            for (u32 k = 0; k < levelBitsBytes[i] && !any; ++k) any = levelBits[i][k] != 0;
            if (!any) {
                // An all-zero bitmap says no more than a missing one.
                delete[] levelBits[i];
                levelBits[i] = nullptr;
                levelBitsBytes[i] = 0;
            }
        }
        if (!any || n > 0xFFFF) {
            s->WriteValue(u16{0});
            continue;
        }
        bitmap.assign(n, 0);
        std::memcpy(bitmap.data(), levelBits[i], std::min(n, levelBitsBytes[i]));
        s->WriteValue(static_cast<u16>(n));
        s->Write(n, bitmap.data());
    }

    if (lightMapShift != -1) {
        const u32 side = static_cast<u32>(LightMapSide());
        if (lightMap == nullptr) return Persistent::PERSIST_WRITE_FAILED;
        ok = WriteCompressed(s, lightMap, side * side * static_cast<u32>(sizeof(u16))) && ok;
    }
    s->WriteValue(userDataSize);
    if (userDataSize != 0) s->Write(userDataSize, userData);
    patches.PackAll();
    patches.Write(s);
    return ok && s->GetStatus() == STRM_OK ? Persistent::PERSIST_OK : Persistent::PERSIST_WRITE_FAILED;
}
