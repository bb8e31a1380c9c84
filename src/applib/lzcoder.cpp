/*
 * Packs bytes into literals and back-references, and unpacks them again. The compressor sorts the
 * input positions by byte value first, so its match search visits just the places that start with
 * the right byte; flag bits and tokens grow in separate buffers and are joined behind the count at
 * the end. The decoder reads the count, then walks flags and tokens side by side with two offsets,
 * checked against the stored size. Nothing is kept between calls.
 */
#include "applib/lzcoder.h"

#include <cstring>
#include <vector>

u32 LZWorkSize(u32 size) {
    const u64 twice = 2ull * size;
    // The doubling is done in 64 bits and clamped: 511 gives 1024, 600 gives 1200, and sizes from
    // 0x80000000 up give 0xFFFFFFFF instead of wrapping.
    return twice < 1024 ? 1024u : (twice > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(twice));
}

u32 LZCompress(const u8* source, u32 size, u8* out, u32 capacity) {
    if (source == nullptr || out == nullptr || size == 0) return 0;

    // Every position indexed by its byte value, in increasing order per value.
    u32 first[257] = {};
    for (u32 i = 0; i < size; ++i) ++first[source[i] + 1];
    // After the running sum, the positions of value v occupy first[v] up to, but not including,
    // first[v + 1]. For the input 5, 7, 5 that is slots 0 and 1 for value 5 and slot 2 for value
    // 7.
    for (u32 v = 1; v <= 256; ++v) first[v] += first[v - 1];
    std::vector<u32> positions(size);
    u32 fill[256];
    std::memcpy(fill, first, sizeof fill);
    for (u32 i = 0; i < size; ++i) positions[fill[source[i]]++] = i;
    // Per value, the oldest position still inside the window.
    u32 oldest[256];
    std::memcpy(oldest, first, sizeof oldest);

    std::vector<u8> tokens;
    std::vector<u8> flags;
    tokens.reserve(size);
    u32 count = 0;
    u32 p = 0;
    while (p < size) {
        u32 bestLength = 0, bestAt = 0;
        if (p > 0) {
            const u32 value = source[p];
            const u32 end = first[value + 1];
            const u32 limit = size - p < LZ_MAX_MATCH ? size - p : LZ_MAX_MATCH;
            // Positions that fell out of the window are dropped for good.
            while (oldest[value] < end && p - positions[oldest[value]] > LZ_WINDOW && positions[oldest[value]] < p)
                ++oldest[value];
            for (u32 k = oldest[value]; k < end && positions[k] < p; ++k) {
                const u32 q = positions[k];
                u32 length = 1;  // source[q] == source[p]
                while (length < limit && source[q + length] == source[p + length]) ++length;
                // The strict comparison keeps the earliest candidate among equal lengths, since
                // positions rise with k.
                if (length > bestLength) {
                    bestLength = length;
                    bestAt = q;
                    if (length == LZ_MAX_MATCH) break;
                }
            }
        }
        if (count % 8 == 0) flags.push_back(0);
        if (bestLength >= LZ_MIN_MATCH) {
            flags.back() = static_cast<u8>(flags.back() | (0x80u >> (count % 8)));
            // Distance minus 1 takes the upper ten bits and length minus 3 the lower six, so the
            // largest value is 1023 * 64 + 63 = 65535. Distance 5 with length 10 gives 4 * 64 + 7
            // = 263, stored as bytes 1 and 7.
            const u32 v = (p - bestAt - 1) * 64 + (bestLength - LZ_MIN_MATCH);
            tokens.push_back(static_cast<u8>(v >> 8));
            tokens.push_back(static_cast<u8>(v));
            p += bestLength;
        } else {
            tokens.push_back(source[p]);
            ++p;
        }
        ++count;
    }

    u8 header[5];
    u32 headerLength = 0;
    const u32 n = (count >= 256 ? 1u : 0u) + (count >= 65536 ? 1u : 0u);
    header[headerLength++] = static_cast<u8>(n);
    if (n == 2) {
        header[headerLength++] = static_cast<u8>(count >> 24);
        header[headerLength++] = static_cast<u8>(count >> 16);
    }
    if (n >= 1) header[headerLength++] = static_cast<u8>(count >> 8);
    header[headerLength++] = static_cast<u8>(count);

    const u64 total = static_cast<u64>(headerLength) + flags.size() + tokens.size();
    // Tested before the first write, so out is untouched when the result does not fit.
    if (total > capacity) return 0;
    u8* at = out;
    std::memcpy(at, header, headerLength);
    at += headerLength;
    if (!flags.empty()) std::memcpy(at, flags.data(), flags.size());
    at += flags.size();
    if (!tokens.empty()) std::memcpy(at, tokens.data(), tokens.size());
    return static_cast<u32>(total);
}

bool LZDecode(const u8* data, u32 size, u8* out, u32 outSize, u32* madeOut, bool* usedUp) {
    if (madeOut) *madeOut = 0;
    if (usedUp) *usedUp = false;
    if (outSize == 0) return true;
    if (data == nullptr || out == nullptr) return false;
    u32 at = 0;
    auto next = [&](u32& value) {
        if (at >= size) return false;
        value = data[at++];
        return true;
    };

    u32 n = 0, byte = 0, count = 0;
    if (!next(n)) return false;
    if (n == 2) {
        if (!next(byte)) return false;
        count = byte << 24;
        if (!next(byte)) return false;
        count |= byte << 16;
    }
    if (n >= 1) {
        if (!next(byte)) return false;
        count |= byte << 8;
    }
    if (!next(byte)) return false;
    count |= byte;

    const u32 flagStart = at;
    // Widened first, because adding 7 to a count near the 32-bit limit would wrap.
    const u64 flagBytes = (static_cast<u64>(count) + 7) / 8;
    u64 tokenAt = static_cast<u64>(flagStart) + flagBytes;
    u32 made = 0;
    u32 t = 0;
    bool cut = false;  // the last match was stopped at outSize
    for (; t < count && made < outSize; ++t) {
        // The flag byte and the token must lie within the stored bytes.
        const u64 flagAt = flagStart + t / 8;
        if (flagAt >= size || tokenAt >= size) return false;
        const bool match = (data[flagAt] & (0x80u >> (t % 8))) != 0;
        if (!match) {
            out[made++] = data[tokenAt++];
            continue;
        }
        if (tokenAt + 1 >= size) return false;
        const u32 v = (static_cast<u32>(data[tokenAt]) << 8) | data[tokenAt + 1];
        tokenAt += 2;
        const u32 length = (v & 63) + LZ_MIN_MATCH;
        const u32 distance = (v >> 6) + 1;
        if (distance > made) return false;  // reaches before the output start
        // With 8 of 10 bytes made, a match of length 5 copies 2 bytes and sets cut.
        cut = length > outSize - made;
        // Going byte by byte lets a match read what it has just written: distance 1 repeats the
        // last byte length times, which a block copy would not do.
        for (u32 k = 0; k < length && made < outSize; ++k, ++made) out[made] = out[made - distance];
    }
    if (madeOut) *madeOut = made;
    if (usedUp) *usedUp = t == count && tokenAt == size && !cut;
    return true;
}
