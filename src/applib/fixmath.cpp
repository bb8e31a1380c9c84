#include "applib/fixmath.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr f64 kPi = 3.14159265358979323846;

struct Tables {
    // floor(16384 cos(2 pi i / 4096)), half a turn.
    std::array<i16, 2049> cosine{};
    // floor(atan(v / 512) x 2048 / pi): 4096 a turn, below 45 degrees.
    std::array<u32, 512> arctangent{};
    // Square roots below 256 exactly, then one value per bucket of 16, 32, 64
    // and 128 values over 256..1023, 1024..4095, 4096..16383, 16384..65535:
    // the square root of the bucket's middle value, rounded down.
    std::array<u8, 256> rootSmall{};
    std::array<u8, 48> root16{};
    std::array<u8, 96> root32{};
    std::array<u8, 192> root64{};
    std::array<u8, 384> root128{};

    Tables() {
        // cos(2 pi i / 4096) taken as sin(2 pi (1024 - i) / 4096), so that the
        // quarter turn is exactly 0 before rounding down.
        for (i32 i = 0; i <= 2048; ++i) {
            cosine[i] = static_cast<i16>(std::floor(16384.0 * std::sin(2.0 * kPi * (1024 - i) / 4096.0)));
        }
        for (i32 v = 0; v < 512; ++v) {
            arctangent[v] = static_cast<u32>(std::floor(std::atan(v / 512.0) * 2048.0 / kPi));
        }
        for (u32 v = 0; v < 256; ++v) {
            u32 r = 0;
            while ((r + 1) * (r + 1) <= v) ++r;
            rootSmall[v] = static_cast<u8>(r);
        }
        FillBuckets(root16.data(), root16.size(), 256, 16);
        FillBuckets(root32.data(), root32.size(), 1024, 32);
        FillBuckets(root64.data(), root64.size(), 4096, 64);
        FillBuckets(root128.data(), root128.size(), 16384, 128);
    }

    static void FillBuckets(u8* out, std::size_t count, u32 start, u32 width) {
        for (std::size_t k = 0; k < count; ++k) {
            const f64 middle = start + k * width + (width - 1) / 2.0;
            out[k] = static_cast<u8>(std::floor(std::sqrt(middle)));
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

u32 Magnitude(i32 v) { return v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v); }

// floor(sqrt(s)) for any 64-bit s.
u64 Sqrt64(u64 s) {
    u64 r = static_cast<u64>(std::sqrt(static_cast<f64>(s)));
    while (r > 0 && (r > 0xFFFFFFFFull || r * r > s)) --r;
    while (r < 0xFFFFFFFFull && (r + 1) * (r + 1) <= s) ++r;
    return r;
}

}  // namespace

i32 FixedCos(u32 angle) {
    const Tables& t = GetTables();
    const u32 i = (angle & 0xFFFF) >> 4;
    return i < 2048 ? t.cosine[i] : t.cosine[4096 - i];
}

i32 FixedSin(u32 angle) { return FixedCos(angle - 16384u); }

u32 FixedAtan2(i32 x, i32 y) {
    const Tables& t = GetTables();
    // Magnitudes and the table index in 64 bits, so that no input overflows.
    const u64 ax = Magnitude(x), ay = Magnitude(y);
    auto atan = [&t](u64 index) { return index < 512 ? t.arctangent[index] : 0u; };
    u32 a;
    if (ax == 0) {
        a = 1024;
    } else if (ay == 0) {
        a = 0;
    } else if (ax == ay) {
        a = 512;
    } else if (ay > ax) {
        a = 1024 - atan(ax * 512 / ay);
    } else {
        a = atan(ay * 512 / ax);
    }
    if (x < 0) a = 2048 - a;
    return y < 0 ? (4096 - a) * 16 : a * 16;
}

i32 IntDistance(i32 x, i32 y) {
    const u32 ax = Magnitude(x), ay = Magnitude(y);
    u64 result;
    if (ax == 0) {
        result = ay;
    } else if (ay == 0) {
        result = ax;
    } else {
        // The squared length is kept in 64 bits: it passes 32 bits from a
        // coordinate of 65536 on.
        const u64 s = static_cast<u64>(ax) * ax + static_cast<u64>(ay) * ay;
        if (s >= 65536 && ay > ax && ay < 131072) {
            const u32 angle = FixedAtan2(static_cast<i32>(ax), static_cast<i32>(ay));
            return static_cast<i32>(ay) * 16384 / FixedSin(angle);
        }
        if (s >= 65536 && ax >= ay && ax < 131072) {
            const u32 angle = FixedAtan2(static_cast<i32>(ax), static_cast<i32>(ay));
            return static_cast<i32>(ax) * 16384 / FixedCos(angle);
        }
        result = s <= 0xFFFFFFFFull ? IntSqrt(static_cast<u32>(s)) : Sqrt64(s);
    }
    return result > static_cast<u64>(INT32_MAX) ? INT32_MAX : static_cast<i32>(result);
}

u32 IntSqrt(u32 v) {
    const Tables& t = GetTables();
    if (v == 0) return 0;
    if (v < 4) return 1;
    if (v < 256) return t.rootSmall[v];
    if (v < 1024) return t.root16[(v - 256) >> 4];
    if (v < 4096) return t.root32[(v - 1024) >> 5];
    if (v < 16384) return t.root64[(v - 4096) >> 6];
    if (v < 65536) return t.root128[(v - 16384) >> 7];
    u32 lo = 0, hi = 65535;
    for (;;) {
        const u32 mid = (lo + hi) / 2;
        const u32 square = mid * mid;
        if (square == v) return mid;
        if (square < v) {
            lo = mid;
        } else {
            hi = mid;
        }
        if (hi - lo <= 1) return mid;
    }
}
