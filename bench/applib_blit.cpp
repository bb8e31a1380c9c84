// Pixel rates of the common blit loops against memcpy of the same bytes, and
// against SDL2's blitter doing the same 8-bit indexed to 16-bit conversion.
// Each run draws a 640 x 480 bitmap into a 640 x 480 buffer; items/s is
// pixels/s.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "applib/blit.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;

struct Frame {
    std::vector<u8> src8, dst8, dst16;
    alignas(512) u16 table[256];
    alignas(512) u16 otherTable[256];

    Frame() : src8(kWidth * kHeight), dst8(kWidth * kHeight), dst16(kWidth * kHeight * 2) {
        std::mt19937 rng(7);
        for (u8& b : src8) b = (rng() & 3) == 0 ? 0 : static_cast<u8>(rng());
        for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i * 0x0123) & 0x7FFF);
        std::memcpy(otherTable, table, sizeof table);
        otherTable[255] ^= 1;
    }
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void Finish(benchmark::State& state, i64 bytesMoved) {
    state.SetItemsProcessed(state.iterations() * i64{kWidth} * kHeight);
    state.SetBytesProcessed(state.iterations() * bytesMoved);
}

// Runs with the loops' vector units capped at argument 0 (0 portable,
// 1 SSSE3, 2 AVX2, 3 64-byte byte permutes), and lifts the cap afterwards.
struct VectorUnits {
    explicit VectorUnits(benchmark::State& state) {
        if (BlitVectorLevel(static_cast<i32>(state.range(0))) != state.range(0))
            state.SkipWithError("this processor lacks that vector level");
    }
    ~VectorUnits() { BlitUseVectorUnits(true); }
    VectorUnits(const VectorUnits&) = delete;
    VectorUnits& operator=(const VectorUnits&) = delete;
};

// The plain 8-to-16 copies below the top level: with argument 1 = 1 they
// draw the frame at once with one table (its pair table is built in the
// first run); with 0 in strips of 96 rows (61440 pixels) that alternate
// between two tables differing in one entry, which never draw enough to get
// pair tables: the one-pixel-at-a-time lookups.
template <class Draw>
void DrawFrame8To16(benchmark::State& state, Frame& f, Draw draw) {
    if (state.range(1) != 0) {
        draw(0, kHeight, f.table);
        return;
    }
    for (i32 y = 0, strip = 0; y < kHeight; y += 96, ++strip) draw(y, 96, (strip & 1) == 0 ? f.table : f.otherTable);
}

void BM_Memcpy8(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        std::memcpy(f.dst8.data(), f.src8.data(), f.src8.size());
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Memcpy16(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        std::memcpy(f.dst16.data(), f.src8.data(), f.src8.size());
        std::memcpy(f.dst16.data() + f.src8.size(), f.src8.data(), f.src8.size());
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

void BM_Copy8(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        BlitCopy8[0](f.dst8.data(), f.src8.data(), kWidth, kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Copy8Mirrored(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    for (auto _ : state) {
        BlitCopy8[0](f.dst8.data(), f.src8.data() + kWidth - 1, kWidth, kHeight, 2 * kWidth, 0, 1, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Copy8To16(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    for (auto _ : state) {
        DrawFrame8To16(state, f, [&](i32 y, i32 rows, const u16* table) {
            BlitCopy8To16[0](f.dst16.data() + y * kWidth * 2, f.src8.data() + y * kWidth, kWidth, rows, 0, 0, table,
                             0);
        });
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

void BM_Copy8To16Mirrored(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    for (auto _ : state) {
        DrawFrame8To16(state, f, [&](i32 y, i32 rows, const u16* table) {
            BlitCopy8To16Mirrored[0](f.dst16.data() + y * kWidth * 2, f.src8.data() + y * kWidth + kWidth - 1,
                                     kWidth, rows, 2 * kWidth, 0, table, 0);
        });
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

// SDL2's blit of the same bitmap, as an 8-bit indexed surface whose palette
// holds the table's colours, into an RGB565 surface; with colour key 0 for the
// transparent run.
void SdlBlit8To16(benchmark::State& state, bool keyed) {
    Frame& f = TheFrame();
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(f.src8.data(), kWidth, kHeight, 8, kWidth,
                                                          SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(f.dst16.data(), kWidth, kHeight, 16, kWidth * 2,
                                                          SDL_PIXELFORMAT_RGB565);
    if (src == nullptr || dst == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i) {
            const unsigned c = f.table[i];
            colours[i] = {static_cast<Uint8>((c >> 10 & 31) << 3), static_cast<Uint8>((c >> 5 & 31) << 3),
                          static_cast<Uint8>((c & 31) << 3), 255};
        }
        SDL_SetPaletteColors(src->format->palette, colours, 0, 256);
        if (keyed) SDL_SetColorKey(src, SDL_TRUE, 0);
        for (auto _ : state) {
            if (SDL_BlitSurface(src, nullptr, dst, nullptr) != 0) {
                state.SkipWithError(SDL_GetError());
                break;
            }
            benchmark::ClobberMemory();
        }
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    Finish(state, i64{kWidth} * kHeight * 2);
}

void BM_Sdl8To16(benchmark::State& state) { SdlBlit8To16(state, false); }
void BM_SdlTransparent8To16(benchmark::State& state) { SdlBlit8To16(state, true); }

// SDL2's colour-keyed blit of the bitmap as an 8-bit indexed surface into
// another (key 0, one palette: no conversion).
void BM_SdlTransparent8(benchmark::State& state) {
    Frame& f = TheFrame();
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(f.src8.data(), kWidth, kHeight, 8, kWidth,
                                                          SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(f.dst8.data(), kWidth, kHeight, 8, kWidth,
                                                          SDL_PIXELFORMAT_INDEX8);
    if (src == nullptr || dst == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetSurfacePalette(dst, src->format->palette);
        SDL_SetColorKey(src, SDL_TRUE, 0);
        for (auto _ : state) {
            if (SDL_BlitSurface(src, nullptr, dst, nullptr) != 0) {
                state.SkipWithError(SDL_GetError());
                break;
            }
            benchmark::ClobberMemory();
        }
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    Finish(state, i64{kWidth} * kHeight);
}

// SDL2's stretch of a 320 x 240 corner to the whole 640 x 480 buffer:
// SDL_SoftStretch, 8 to 8 bits (argument 0); SDL2 scales no indexed
// surface into another format, so 8 to 16 bits (1) is its blit into a
// 320 x 240 RGB565 surface, then SDL_SoftStretch of that.
void BM_SdlScaled(benchmark::State& state) {
    Frame& f = TheFrame();
    const bool wide = state.range(0) != 0;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(f.src8.data(), kWidth / 2, kHeight / 2, 8, kWidth,
                                                          SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* half = wide ? SDL_CreateRGBSurfaceWithFormat(0, kWidth / 2, kHeight / 2, 16, SDL_PIXELFORMAT_RGB565)
                             : nullptr;
    SDL_Surface* dst = wide ? SDL_CreateRGBSurfaceWithFormatFrom(f.dst16.data(), kWidth, kHeight, 16, kWidth * 2,
                                                                 SDL_PIXELFORMAT_RGB565)
                            : SDL_CreateRGBSurfaceWithFormatFrom(f.dst8.data(), kWidth, kHeight, 8, kWidth,
                                                                 SDL_PIXELFORMAT_INDEX8);
    if (src == nullptr || dst == nullptr || (wide && half == nullptr)) {
        state.SkipWithError(SDL_GetError());
    } else {
        if (!wide) SDL_SetSurfacePalette(dst, src->format->palette);
        for (auto _ : state) {
            const bool ok = wide ? SDL_BlitSurface(src, nullptr, half, nullptr) == 0 &&
                                       SDL_SoftStretch(half, nullptr, dst, nullptr) == 0
                                 : SDL_SoftStretch(src, nullptr, dst, nullptr) == 0;
            if (!ok) {
                state.SkipWithError(SDL_GetError());
                break;
            }
            benchmark::ClobberMemory();
        }
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(half);
    SDL_FreeSurface(src);
    Finish(state, i64{kWidth} * kHeight * (wide ? 2 : 1));
}

void BM_Transparent8(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    for (auto _ : state) {
        BlitCopy8[1](f.dst8.data(), f.src8.data(), kWidth, kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Transparent8To16(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    for (auto _ : state) {
        BlitCopy8To16[1](f.dst16.data(), f.src8.data(), kWidth, kHeight, 0, 0, f.table, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

// A 320 x 240 corner of the bitmap stretched to the whole buffer.
void BM_Scaled8(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        BlitScaled8[0](f.src8.data(), kWidth, kWidth / 2, kHeight / 2, f.dst8.data(), 0, kWidth, kHeight, kWidth,
                       kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Transparent8To16Mirrored(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    for (auto _ : state) {
        BlitCopy8To16Mirrored[1](f.dst16.data(), f.src8.data() + kWidth - 1, kWidth, kHeight, 2 * kWidth, 0,
                                 f.table, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

void BM_Scaled8To16(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        BlitScaled8To16[0](f.src8.data(), kWidth, kWidth / 2, kHeight / 2, f.dst16.data(), 0, kWidth, kHeight,
                           kWidth, kHeight, 0, 0, f.table, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

BENCHMARK(BM_Memcpy8);
BENCHMARK(BM_Copy8);
BENCHMARK(BM_Copy8Mirrored)->ArgName("level")->Arg(3)->Arg(2)->Arg(1)->Arg(0);
BENCHMARK(BM_SdlTransparent8);
BENCHMARK(BM_Transparent8)->ArgName("level")->Arg(3)->Arg(2)->Arg(1)->Arg(0);
BENCHMARK(BM_SdlScaled)->ArgName("wide")->Arg(0)->Arg(1);
BENCHMARK(BM_Scaled8);
BENCHMARK(BM_Memcpy16);
BENCHMARK(BM_Sdl8To16);
// The plain 8-to-16 copies at every vector level with a pair table, and at
// levels 2 and 0 in strips that never get one.
void LevelsAndPairs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"level", "pairs"})->Args({3, 1})->Args({2, 1})->Args({1, 1})->Args({0, 1})->Args({2, 0})->Args({0, 0});
}
BENCHMARK(BM_Copy8To16)->Apply(LevelsAndPairs);
BENCHMARK(BM_Copy8To16Mirrored)->Apply(LevelsAndPairs);
BENCHMARK(BM_SdlTransparent8To16);
BENCHMARK(BM_Transparent8To16)->ArgName("level")->Arg(3)->Arg(0);
BENCHMARK(BM_Transparent8To16Mirrored)->ArgName("level")->Arg(3)->Arg(0);
BENCHMARK(BM_Scaled8To16);

}  // namespace
