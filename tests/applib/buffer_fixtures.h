// Small fixtures for the buffer, dirty-rectangle and drawing tests: failure
// report capture (report_log.h), bitmaps built in memory, pixel access and a
// buffer that records its Prepare/Unprepare/Update calls.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "applib/bitmap.h"
#include "applib/buffer.h"
#include "applib/report_log.h"
#include "support/fnv.h"

namespace kvtest {

// A bitmap whose pixels live in the object (padding bytes hold 0xEE, so a
// read past the width shows).
struct TestBitmap {
    std::vector<u8> storage;
    GSBitmap bitmap{};

    TestBitmap(i32 w, i32 h, i32 bytesPerPixel, const std::vector<u32>& values, const u16* remap = nullptr) {
        const i32 stride = BitmapStride(bytesPerPixel, w);
        storage.assign(static_cast<std::size_t>(stride * h), 0xEE);
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                const u32 v = values[static_cast<std::size_t>(y * w + x)];
                u8* p = storage.data() + y * stride + x * bytesPerPixel;
                p[0] = static_cast<u8>(v);
                if (bytesPerPixel == 2) p[1] = static_cast<u8>(v >> 8);
            }
        }
        bitmap = GSBitmap{static_cast<i16>(w), static_cast<i16>(h), static_cast<i16>(bytesPerPixel),
                          static_cast<i16>(stride), storage.data(), remap};
    }
    const GSBitmap* get() const { return &bitmap; }
};

inline u32 Pixel(const GSBuffer& b, i32 x, i32 y) {
    const u8* p = b.pixels + y * b.stride + x * b.bytesPerPixel;
    return b.bytesPerPixel == 2 ? static_cast<u32>(p[0] | (p[1] << 8)) : p[0];
}

inline void SetPixel(GSBuffer& b, i32 x, i32 y, u32 v) {
    u8* p = b.pixels + y * b.stride + x * b.bytesPerPixel;
    p[0] = static_cast<u8>(v);
    if (b.bytesPerPixel == 2) p[1] = static_cast<u8>(v >> 8);
}

// Every pixel (not the row padding) set to v.
inline void Fill(GSBuffer& b, u32 v) {
    for (i32 y = 0; y < b.height; ++y)
        for (i32 x = 0; x < b.width; ++x) SetPixel(b, x, y, v);
}

// The pixels row by row (no padding).
inline std::vector<u32> Pixels(const GSBuffer& b) {
    std::vector<u32> out;
    for (i32 y = 0; y < b.height; ++y)
        for (i32 x = 0; x < b.width; ++x) out.push_back(Pixel(b, x, y));
    return out;
}

// FNV-1a over the pixel bytes of each row (no padding).
inline u64 PixelHash(const GSBuffer& b) {
    u64 h = kFnvOffset;
    for (i32 y = 0; y < b.height; ++y) h = Fnv1a(b.pixels + y * b.stride, static_cast<std::size_t>(b.width * b.bytesPerPixel), h);
    return h;
}

// A memory buffer that logs the bracketing and presentation calls.
class LoggingBuffer : public GSBuffer {
public:
    using GSBuffer::GSBuffer;
    i32 Prepare(i32 flag) override {
        log += "P" + std::to_string(flag) + " ";
        return 0;
    }
    void Unprepare(i32 flag) override { log += "U" + std::to_string(flag) + " "; }
    void Update(const GSRect* rect) override {
        log += "Update(" + std::to_string(rect->x) + "," + std::to_string(rect->y) + "," +
               std::to_string(rect->width) + "," + std::to_string(rect->height) + ") ";
        GSBuffer::Update(rect);
    }
    std::string log;
};

}  // namespace kvtest
