// Pixel rates of the common blit loops against memcpy of the same bytes.
// Each run draws a 640 x 480 bitmap into a 640 x 480 buffer; items/s is
// pixels/s.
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

    Frame() : src8(kWidth * kHeight), dst8(kWidth * kHeight), dst16(kWidth * kHeight * 2) {
        std::mt19937 rng(7);
        for (u8& b : src8) b = (rng() & 3) == 0 ? 0 : static_cast<u8>(rng());
        for (int i = 0; i < 256; ++i) table[i] = static_cast<u16>((i * 0x0123) & 0x7FFF);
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
    for (auto _ : state) {
        BlitCopy8[0](f.dst8.data(), f.src8.data() + kWidth - 1, kWidth, kHeight, 2 * kWidth, 0, 1, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Copy8To16(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        BlitCopy8To16[0](f.dst16.data(), f.src8.data(), kWidth, kHeight, 0, 0, f.table, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight * 2);
}

void BM_Transparent8(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        BlitCopy8[1](f.dst8.data(), f.src8.data(), kWidth, kHeight, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, i64{kWidth} * kHeight);
}

void BM_Transparent8To16(benchmark::State& state) {
    Frame& f = TheFrame();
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
BENCHMARK(BM_Copy8Mirrored);
BENCHMARK(BM_Transparent8);
BENCHMARK(BM_Scaled8);
BENCHMARK(BM_Memcpy16);
BENCHMARK(BM_Copy8To16);
BENCHMARK(BM_Transparent8To16);
BENCHMARK(BM_Scaled8To16);

}  // namespace
