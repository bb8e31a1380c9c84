// Pixel rates of the blit loops the frame uses, against memcpy of the same
// bytes and against SDL2's blitter on the same data: a 640 x 480 bitmap
// copied, colour-keyed and looked up into a 640 x 480 buffer, its 320 x 240
// corner stretched to the whole buffer, and a 64 x 64 sprite drawn at 63
// places. items/s is target pixels/s. Runs that depend on the vector level
// take it as argument "level" (0 portable, 1 SSSE3, 2 AVX2, 3 64-byte byte
// permutes). Every run fills its target with a pattern no blit draws, and
// after timing compares the whole target with the pixels a plain per-pixel
// model gives (SDL2's in its RGB565 format), failing otherwise.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "applib/blit.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
constexpr i32 kSprite = 64;
constexpr u8 kPattern = 0xA5;  // 0xA5A5 as a 16-bit pixel: never a table colour nor an RGB565 one SDL2 makes

struct Frame {
    std::vector<u8> src8, sprite, dst8, dst16;
    alignas(512) u16 table[256];
    alignas(512) u16 otherTable[256];

    Frame()
        : src8(kWidth * kHeight), sprite(kSprite * kSprite), dst8(kWidth * kHeight), dst16(kWidth * kHeight * 2) {
        std::mt19937 rng(7);
        for (u8& b : src8) b = (rng() & 3) == 0 ? 0 : static_cast<u8>(rng());
        for (u8& b : sprite) b = (rng() & 3) == 0 ? 0 : static_cast<u8>(rng());
        for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i * 0x0123) & 0x7FFF);
        std::memcpy(otherTable, table, sizeof table);
        otherTable[255] ^= 1;
    }
    u8 Source(i32 x, i32 y) const { return src8[static_cast<std::size_t>(y * kWidth + x)]; }
    u8 SpritePixel(i32 x, i32 y) const { return sprite[static_cast<std::size_t>(y * kSprite + x)]; }
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void Finish(benchmark::State& state, i64 pixels, i32 bytesPerPixel) {
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * bytesPerPixel);
}

// ---- what a run must leave ----------------------------------------------------------------------

// Fills the target with the pattern before a run.
void Clear(std::vector<u8>& target) { std::fill(target.begin(), target.end(), kPattern); }

// The target a run must leave: pixel(x, y) for every pixel, or the pattern
// where it gives -1.
template <class Pixel>
std::vector<u8> Want(i32 bytesPerPixel, Pixel pixel) {
    std::vector<u8> want(static_cast<std::size_t>(kWidth) * kHeight * bytesPerPixel, kPattern);
    for (i32 y = 0; y < kHeight; ++y)
        for (i32 x = 0; x < kWidth; ++x) {
            const i32 v = pixel(x, y);
            if (v < 0) continue;
            const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * bytesPerPixel;
            want[at] = static_cast<u8>(v);
            if (bytesPerPixel == 2) want[at + 1] = static_cast<u8>(v >> 8);
        }
    return want;
}

// Fails the run unless it left the pixels the model gives (a run that
// failed already keeps its own message).
template <class Pixel>
void Check(benchmark::State& state, const std::vector<u8>& target, i32 bytesPerPixel, Pixel pixel) {
    if (state.error_occurred()) return;
    if (target != Want(bytesPerPixel, pixel)) state.SkipWithError("the run drew other pixels than the model");
}

// An RGB555 table colour as SDL2 stores the palette entry made of it in an
// RGB565 surface.
i32 Rgb565(u16 c) { return ((c >> 10 & 31) << 11) | ((c >> 5 & 31) << 6) | (c & 31); }

// ---- vector levels and pair tables ------------------------------------------------------------

// Runs with the loops' vector units capped at argument 0, and lifts the cap
// afterwards.
struct VectorUnits {
    explicit VectorUnits(benchmark::State& state) {
        if (BlitVectorLevel(static_cast<i32>(state.range(0))) != state.range(0))
            state.SkipWithError("this processor lacks that vector level");
    }
    ~VectorUnits() { BlitUseVectorUnits(true); }
    VectorUnits(const VectorUnits&) = delete;
    VectorUnits& operator=(const VectorUnits&) = delete;
};

// The 8-to-16 copies below the top level: with argument 1 = 1 they draw
// with one table (its pair table is built in the first run); with 0 in
// parts that alternate between two tables differing in one entry, none
// drawing enough to get a pair table: the one-pixel-at-a-time lookups.
bool Paired(const benchmark::State& state) { return state.range(1) != 0; }

void LevelsAndPairs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"level", "pairs"})->Args({3, 1});  // level 3 looks up no pairs
    for (const int level : {2, 1, 0})
        for (const int pairs : {1, 0}) b->Args({level, pairs});
}

// Frame-sized copies in strips of 96 rows (61440 pixels) when unpaired.
const u16* StripTable(const benchmark::State& state, const Frame& f, i32 y) {
    return Paired(state) || (y / 96) % 2 == 0 ? f.table : f.otherTable;
}

template <class Draw>
void DrawFrame8To16(const benchmark::State& state, const Frame& f, Draw draw) {
    if (Paired(state)) {
        draw(0, kHeight, f.table);
        return;
    }
    for (i32 y = 0; y < kHeight; y += 96) draw(y, 96, StripTable(state, f, y));
}

// ---- SDL2's surfaces ----------------------------------------------------------------------------

// An 8-bit indexed surface over the pixels whose palette holds the table's colours.
SDL_Surface* IndexedSurface(u8* pixels, i32 width, i32 height, i32 stride, const u16* table) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 8, stride, SDL_PIXELFORMAT_INDEX8);
    if (s == nullptr) return nullptr;
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        const unsigned c = table[i];
        colours[i] = {static_cast<Uint8>((c >> 10 & 31) << 3), static_cast<Uint8>((c >> 5 & 31) << 3),
                      static_cast<Uint8>((c & 31) << 3), 255};
    }
    SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
    return s;
}

// The frame's 8-bit target sharing the source's palette, or its RGB565 one.
SDL_Surface* TargetSurface(Frame& f, bool wide, SDL_Surface* source) {
    if (wide)
        return SDL_CreateRGBSurfaceWithFormatFrom(f.dst16.data(), kWidth, kHeight, 16, kWidth * 2,
                                                  SDL_PIXELFORMAT_RGB565);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(f.dst8.data(), kWidth, kHeight, 8, kWidth,
                                                        SDL_PIXELFORMAT_INDEX8);
    if (s != nullptr) SDL_SetSurfacePalette(s, source->format->palette);
    return s;
}

// Times `blit` (false on SDL2's failure) on the surfaces, then frees them.
template <class Blit>
void RunSdl(benchmark::State& state, SDL_Surface* src, SDL_Surface* dst, Blit blit) {
    if (src == nullptr || dst == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        for (auto _ : state) {
            if (!blit()) {
                state.SkipWithError(SDL_GetError());
                break;
            }
            benchmark::ClobberMemory();
        }
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

// ---- references -------------------------------------------------------------------------------------

void BM_Memcpy8(benchmark::State& state) {
    Frame& f = TheFrame();
    Clear(f.dst8);
    for (auto _ : state) {
        std::memcpy(f.dst8.data(), f.src8.data(), f.src8.size());
        benchmark::ClobberMemory();
    }
    Check(state, f.dst8, 1, [&](i32 x, i32 y) { return f.Source(x, y); });
    Finish(state, i64{kWidth} * kHeight, 1);
}

void BM_Memcpy16(benchmark::State& state) {
    Frame& f = TheFrame();
    Clear(f.dst16);
    for (auto _ : state) {
        std::memcpy(f.dst16.data(), f.src8.data(), f.src8.size());
        std::memcpy(f.dst16.data() + f.src8.size(), f.src8.data(), f.src8.size());
        benchmark::ClobberMemory();
    }
    // Both halves hold the 8-bit frame's bytes.
    Check(state, f.dst16, 2, [&](i32 x, i32 y) {
        const i32 at = (y * kWidth + x) * 2 % (kWidth * kHeight);
        return f.src8[static_cast<std::size_t>(at)] | f.src8[static_cast<std::size_t>(at + 1)] << 8;
    });
    Finish(state, i64{kWidth} * kHeight, 2);
}

// ---- 8-bit copies -------------------------------------------------------------------------------------

void BM_Copy8(benchmark::State& state) {
    Frame& f = TheFrame();
    Clear(f.dst8);
    for (auto _ : state) {
        BlitCopy8[0](f.dst8.data(), f.src8.data(), kWidth, kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Check(state, f.dst8, 1, [&](i32 x, i32 y) { return f.Source(x, y); });
    Finish(state, i64{kWidth} * kHeight, 1);
}

void BM_Copy8Mirrored(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    Clear(f.dst8);
    for (auto _ : state) {
        BlitCopy8[0](f.dst8.data(), f.src8.data() + kWidth - 1, kWidth, kHeight, 2 * kWidth, 0, 1, 0);
        benchmark::ClobberMemory();
    }
    Check(state, f.dst8, 1, [&](i32 x, i32 y) { return f.Source(kWidth - 1 - x, y); });
    Finish(state, i64{kWidth} * kHeight, 1);
}

// Key 0 keeps the target.
i32 Keyed(u8 v, i32 drawn) { return v != 0 ? drawn : -1; }

// SDL2's colour-keyed blit between 8-bit indexed surfaces (key 0, one
// palette: no conversion).
void BM_SdlTransparent8(benchmark::State& state) {
    Frame& f = TheFrame();
    Clear(f.dst8);
    SDL_Surface* src = IndexedSurface(f.src8.data(), kWidth, kHeight, kWidth, f.table);
    SDL_Surface* dst = src != nullptr ? TargetSurface(f, false, src) : nullptr;
    if (src != nullptr) SDL_SetColorKey(src, SDL_TRUE, 0);
    RunSdl(state, src, dst, [&] { return SDL_BlitSurface(src, nullptr, dst, nullptr) == 0; });
    Check(state, f.dst8, 1, [&](i32 x, i32 y) { return Keyed(f.Source(x, y), f.Source(x, y)); });
    Finish(state, i64{kWidth} * kHeight, 1);
}

void BM_Transparent8(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    Clear(f.dst8);
    for (auto _ : state) {
        BlitCopy8[1](f.dst8.data(), f.src8.data(), kWidth, kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Check(state, f.dst8, 1, [&](i32 x, i32 y) { return Keyed(f.Source(x, y), f.Source(x, y)); });
    Finish(state, i64{kWidth} * kHeight, 1);
}

// ---- stretches ------------------------------------------------------------------------------------------
// The 320 x 240 corner of the bitmap stretched to the whole buffer: every
// source pixel drawn twice in each direction.

i32 Doubled(const Frame& f, i32 x, i32 y) { return f.Source(x / 2, y / 2); }

// SDL2's SDL_SoftStretch, 8 to 8 bits (argument 0); SDL2 scales no indexed
// surface into another format, so 8 to 16 bits (1) is its blit into a
// 320 x 240 RGB565 surface, then SDL_SoftStretch of that.
void BM_SdlScaled(benchmark::State& state) {
    Frame& f = TheFrame();
    const bool wide = state.range(0) != 0;
    Clear(wide ? f.dst16 : f.dst8);
    SDL_Surface* src = IndexedSurface(f.src8.data(), kWidth / 2, kHeight / 2, kWidth, f.table);
    SDL_Surface* half = wide ? SDL_CreateRGBSurfaceWithFormat(0, kWidth / 2, kHeight / 2, 16, SDL_PIXELFORMAT_RGB565)
                             : nullptr;
    SDL_Surface* dst = src != nullptr ? TargetSurface(f, wide, src) : nullptr;
    if (wide && half == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        RunSdl(state, src, dst, [&] {
            return wide ? SDL_BlitSurface(src, nullptr, half, nullptr) == 0 &&
                              SDL_SoftStretch(half, nullptr, dst, nullptr) == 0
                        : SDL_SoftStretch(src, nullptr, dst, nullptr) == 0;
        });
        src = dst = nullptr;
    }
    SDL_FreeSurface(half);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    if (wide) {
        Check(state, f.dst16, 2, [&](i32 x, i32 y) { return Rgb565(f.table[Doubled(f, x, y)]); });
    } else {
        Check(state, f.dst8, 1, [&](i32 x, i32 y) { return Doubled(f, x, y); });
    }
    Finish(state, i64{kWidth} * kHeight, wide ? 2 : 1);
}

void BM_Scaled8(benchmark::State& state) {
    Frame& f = TheFrame();
    Clear(f.dst8);
    for (auto _ : state) {
        BlitScaled8[0](f.src8.data(), kWidth, kWidth / 2, kHeight / 2, f.dst8.data(), 0, kWidth, kHeight, kWidth,
                       kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Check(state, f.dst8, 1, [&](i32 x, i32 y) { return Doubled(f, x, y); });
    Finish(state, i64{kWidth} * kHeight, 1);
}

void BM_Scaled8To16(benchmark::State& state) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    Clear(f.dst16);
    for (auto _ : state) {
        BlitScaled8To16[0](f.src8.data(), kWidth, kWidth / 2, kHeight / 2, f.dst16.data(), 0, kWidth, kHeight,
                           kWidth, kHeight, 0, 0, f.table, 0);
        benchmark::ClobberMemory();
    }
    Check(state, f.dst16, 2, [&](i32 x, i32 y) { return f.table[Doubled(f, x, y)]; });
    Finish(state, i64{kWidth} * kHeight, 2);
}

// ---- 8-to-16 copies ---------------------------------------------------------------------------------------

// SDL2's blit of the bitmap as an 8-bit indexed surface into an RGB565
// one; with colour key 0 for the transparent run.
void SdlBlit8To16(benchmark::State& state, bool keyed) {
    Frame& f = TheFrame();
    Clear(f.dst16);
    SDL_Surface* src = IndexedSurface(f.src8.data(), kWidth, kHeight, kWidth, f.table);
    SDL_Surface* dst = src != nullptr ? TargetSurface(f, true, src) : nullptr;
    if (src != nullptr && keyed) SDL_SetColorKey(src, SDL_TRUE, 0);
    RunSdl(state, src, dst, [&] { return SDL_BlitSurface(src, nullptr, dst, nullptr) == 0; });
    Check(state, f.dst16, 2, [&](i32 x, i32 y) {
        const u8 v = f.Source(x, y);
        return keyed ? Keyed(v, Rgb565(f.table[v])) : Rgb565(f.table[v]);
    });
    Finish(state, i64{kWidth} * kHeight, 2);
}

void BM_Sdl8To16(benchmark::State& state) { SdlBlit8To16(state, false); }
void BM_SdlTransparent8To16(benchmark::State& state) { SdlBlit8To16(state, true); }

// Index 0 (plain) or 1 (colour-keyed) of the 8-to-16 copies, mirrored or not.
void Copy8To16(benchmark::State& state, u32 index, bool mirrored) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    Clear(f.dst16);
    for (auto _ : state) {
        DrawFrame8To16(state, f, [&](i32 y, i32 rows, const u16* table) {
            u8* dst = f.dst16.data() + y * kWidth * 2;
            const u8* src = f.src8.data() + y * kWidth;
            if (mirrored) {
                BlitCopy8To16Mirrored[index](dst, src + kWidth - 1, kWidth, rows, 2 * kWidth, 0, table, 0);
            } else {
                BlitCopy8To16[index](dst, src, kWidth, rows, 0, 0, table, 0);
            }
        });
        benchmark::ClobberMemory();
    }
    Check(state, f.dst16, 2, [&](i32 x, i32 y) {
        const u8 v = f.Source(mirrored ? kWidth - 1 - x : x, y);
        const i32 c = StripTable(state, f, y)[v];
        return index == 1 ? Keyed(v, c) : c;
    });
    Finish(state, i64{kWidth} * kHeight, 2);
}

void BM_Copy8To16(benchmark::State& state) { Copy8To16(state, 0, false); }
void BM_Copy8To16Mirrored(benchmark::State& state) { Copy8To16(state, 0, true); }
void BM_Transparent8To16(benchmark::State& state) { Copy8To16(state, 1, false); }
void BM_Transparent8To16Mirrored(benchmark::State& state) { Copy8To16(state, 1, true); }

// ---- sprites -------------------------------------------------------------------------------------------------
// The 64 x 64 sprite at 63 places (odd columns: unaligned rows), plain or
// colour-keyed, 8 to 8 bits or 8 to 16.

constexpr i32 kPlaces = 63;

template <class Draw>
void EachPlace(Draw draw) {
    for (i32 k = 0; k < kPlaces; ++k) draw(k, 3 + 70 * (k % 9), 5 + 66 * (k / 9));
}

// The sprite's pixel at (x, y) of the buffer, or -1 outside the sprites;
// place gets the number of the sprite there.
i32 SpriteAt(const Frame& f, i32 x, i32 y, i32* place) {
    const i32 column = (x - 3) / 70, row = (y - 5) / 66;
    const i32 sx = x - 3 - 70 * column, sy = y - 5 - 66 * row;
    if (x < 3 || y < 5 || column > 8 || row > 6 || sx >= kSprite || sy >= kSprite) return -1;
    *place = row * 9 + column;
    return f.SpritePixel(sx, sy);
}

// Unpaired 8-to-16 sprites alternate between the two tables.
const u16* PlaceTable(const benchmark::State& state, const Frame& f, i32 place) {
    return Paired(state) || place % 2 == 0 ? f.table : f.otherTable;
}

void Sprite8(benchmark::State& state, u32 index) {
    Frame& f = TheFrame();
    Clear(f.dst8);
    for (auto _ : state) {
        EachPlace([&](i32, i32 x, i32 y) {
            BlitCopy8[index](f.dst8.data() + y * kWidth + x, f.sprite.data(), kSprite, kSprite, 0, kWidth - kSprite, 0,
                             0);
        });
        benchmark::ClobberMemory();
    }
    Check(state, f.dst8, 1, [&](i32 x, i32 y) {
        i32 place = 0;
        const i32 v = SpriteAt(f, x, y, &place);
        return v < 0 || index == 0 ? v : Keyed(static_cast<u8>(v), v);
    });
    Finish(state, i64{kPlaces} * kSprite * kSprite, 1);
}

void Sprite8To16(benchmark::State& state, u32 index) {
    Frame& f = TheFrame();
    VectorUnits vector(state);
    Clear(f.dst16);
    for (auto _ : state) {
        EachPlace([&](i32 place, i32 x, i32 y) {
            BlitCopy8To16[index](f.dst16.data() + (y * kWidth + x) * 2, f.sprite.data(), kSprite, kSprite, 0,
                                 (kWidth - kSprite) * 2, PlaceTable(state, f, place), 0);
        });
        benchmark::ClobberMemory();
    }
    Check(state, f.dst16, 2, [&](i32 x, i32 y) {
        i32 place = 0;
        const i32 v = SpriteAt(f, x, y, &place);
        if (v < 0) return v;
        const i32 c = PlaceTable(state, f, place)[v];
        return index == 1 ? Keyed(static_cast<u8>(v), c) : c;
    });
    Finish(state, i64{kPlaces} * kSprite * kSprite, 2);
}

// SDL2's blits of the sprite, 8 to 8 bits (argument 0 = 0) or 8 to 16
// (1), plain or with colour key 0 (argument 1).
void BM_SdlSprite(benchmark::State& state) {
    Frame& f = TheFrame();
    const bool wide = state.range(0) != 0;
    const bool keyed = state.range(1) != 0;
    Clear(wide ? f.dst16 : f.dst8);
    SDL_Surface* src = IndexedSurface(f.sprite.data(), kSprite, kSprite, kSprite, f.table);
    SDL_Surface* dst = src != nullptr ? TargetSurface(f, wide, src) : nullptr;
    if (src != nullptr && keyed) SDL_SetColorKey(src, SDL_TRUE, 0);
    RunSdl(state, src, dst, [&] {
        bool ok = true;
        EachPlace([&](i32, i32 x, i32 y) {
            SDL_Rect at{x, y, kSprite, kSprite};
            ok = ok && SDL_BlitSurface(src, nullptr, dst, &at) == 0;
        });
        return ok;
    });
    Check(state, wide ? f.dst16 : f.dst8, wide ? 2 : 1, [&](i32 x, i32 y) {
        i32 place = 0;
        const i32 v = SpriteAt(f, x, y, &place);
        if (v < 0 || (keyed && v == 0)) return -1;
        return wide ? Rgb565(f.table[v]) : v;
    });
    Finish(state, i64{kPlaces} * kSprite * kSprite, wide ? 2 : 1);
}

void BM_Sprite8(benchmark::State& state) { Sprite8(state, 0); }
void BM_SpriteTransparent8(benchmark::State& state) {
    VectorUnits vector(state);
    Sprite8(state, 1);
}
void BM_Sprite8To16(benchmark::State& state) { Sprite8To16(state, 0); }
void BM_SpriteTransparent8To16(benchmark::State& state) { Sprite8To16(state, 1); }

void Levels(benchmark::internal::Benchmark* b) { b->ArgName("level")->Arg(3)->Arg(2)->Arg(1)->Arg(0); }
void SdlSprites(benchmark::internal::Benchmark* b) {
    b->ArgNames({"wide", "keyed"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
}

BENCHMARK(BM_Memcpy8);
BENCHMARK(BM_Copy8);
BENCHMARK(BM_Copy8Mirrored)->Apply(Levels);
BENCHMARK(BM_SdlTransparent8);
BENCHMARK(BM_Transparent8)->Apply(Levels);
BENCHMARK(BM_SdlScaled)->ArgName("wide")->Arg(0)->Arg(1);
BENCHMARK(BM_Scaled8);
BENCHMARK(BM_Memcpy16);
BENCHMARK(BM_Scaled8To16)->Apply(Levels);
BENCHMARK(BM_Sdl8To16);
BENCHMARK(BM_Copy8To16)->Apply(LevelsAndPairs);
BENCHMARK(BM_Copy8To16Mirrored)->Apply(LevelsAndPairs);
BENCHMARK(BM_SdlTransparent8To16);
BENCHMARK(BM_Transparent8To16)->Apply(LevelsAndPairs);
BENCHMARK(BM_Transparent8To16Mirrored)->Apply(LevelsAndPairs);
BENCHMARK(BM_SdlSprite)->Apply(SdlSprites);
BENCHMARK(BM_Sprite8);
BENCHMARK(BM_SpriteTransparent8)->Apply(Levels);
BENCHMARK(BM_Sprite8To16)->Apply(LevelsAndPairs);
BENCHMARK(BM_SpriteTransparent8To16)->Apply(LevelsAndPairs);

}  // namespace
