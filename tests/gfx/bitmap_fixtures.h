// Fixtures of the bitmap, font and resource-type tests: a temporary
// directory, host file helpers, hand-made chunk streams (for malformed
// input), bitmaps with known pixels, and an 8-bit memory surface whose raster
// table copies bitmaps, so that drawn text can be compared pixel by pixel.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "gfx/test_canvas.h"
#include "gfxfont/gfxfont_writer.h"
#include "platform/basetypes.h"

namespace gfxtest {

using Bytes = std::vector<u8>;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-gfx-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteHostFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutU32(Bytes& b, u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
inline void PutU16(Bytes& b, u16 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
inline u32 GetU32(const Bytes& b, std::size_t at) {
    return static_cast<u32>(b[at]) | (static_cast<u32>(b[at + 1]) << 8) | (static_cast<u32>(b[at + 2]) << 16) |
           (static_cast<u32>(b[at + 3]) << 24);
}
inline u16 GetU16(const Bytes& b, std::size_t at) { return static_cast<u16>(b[at] | (b[at + 1] << 8)); }
inline void SetU32(Bytes& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// A stream of chunks built by hand: tag, u32 length, body.
struct Chunks {
    Bytes bytes;

    // A chunk whose length is the body's.
    Chunks& Add(const char* tag, const Bytes& body) { return Add(tag, static_cast<u32>(body.size()), body); }
    // A chunk whose stated length may differ from its body.
    Chunks& Add(const char* tag, u32 length, const Bytes& body) {
        bytes.insert(bytes.end(), tag, tag + 4);
        PutU32(bytes, length);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }
    Chunks& Words(const char* tag, std::initializer_list<u32> words) {
        Bytes body;
        for (u32 w : words) PutU32(body, w);
        return Add(tag, body);
    }
    Chunks& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// Pixel (x, y) of a w x h test image of the depth: distinct, reproducible
// values per byte.
// A memory stream that counts the calls made on it. A reader that walks a
// hostile count shows it in calls, however loaded the machine is.
class CountingStream : public gfxfont::VectorStream {
public:
    explicit CountingStream(Bytes data) : VectorStream(std::move(data)) {}
    std::uint64_t calls = 0;
    i32 GetStatus() override { return ++calls, VectorStream::GetStatus(); }
    u32 GetPosition() override { return ++calls, VectorStream::GetPosition(); }
    bool SetPosition(i32 to) override { return ++calls, VectorStream::SetPosition(to); }
    bool Read(u32 size, void* data) override { return ++calls, VectorStream::Read(size, data); }
    bool ReadString(char* buffer) override { return ++calls, VectorStream::ReadString(buffer); }
};

inline u8 PatternByte(i32 x, i32 y, i32 byteInPixel) { return static_cast<u8>(x * 7 + y * 31 + byteInPixel * 101 + 3); }

// A created bitmap whose pixels follow PatternByte (spare bytes of each row 0).
inline GFXBitmap* PatternBitmap(i32 w, i32 h, i32 depth) {
    GFXBitmap* b = GFXBitmap::Create(w, h, depth);
    if (b == nullptr) return nullptr;
    const i32 bpp = depth / 8;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            for (i32 k = 0; k < bpp; ++k) b->pixels[y * b->stride + x * bpp + k] = PatternByte(x, y, k);
    return b;
}

inline Bytes WrittenBytes(GFXBitmap* b, u32 options) {
    gfxfont::VectorStream out;
    EXPECT_TRUE(b->Write(&out, options));
    return out.bytes;
}

inline Bytes Rows(const GFXBitmap* b) {
    return Bytes(b->pixels, b->pixels + static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(b->height));
}

// ---- an 8-bit memory surface that draws bitmaps ---------------------------------

// Copies the source rectangle of an 8-bit bitmap to the point, clipped to the
// clip rectangle, and records what it covered as the last-drawn rectangle.
inline void CopyBitmapRect(GFXSurface* s, GFXBitmap* b, const GFXRect* src, const GFXPoint* at, u32) {
    GFXRect d{at->x, at->y, at->x + src->right - src->left, at->y + src->bottom - src->top};
    i32 sx = src->left, sy = src->top;
    if (d.left < s->clipRect.left) {
        sx += s->clipRect.left - d.left;
        d.left = s->clipRect.left;
    }
    if (d.top < s->clipRect.top) {
        sy += s->clipRect.top - d.top;
        d.top = s->clipRect.top;
    }
    d.right = std::min(d.right, s->clipRect.right);
    d.bottom = std::min(d.bottom, s->clipRect.bottom);
    if (d.left > d.right || d.top > d.bottom) return;
    s->lastRect = d;
    for (i32 y = d.top; y <= d.bottom; ++y)
        for (i32 x = d.left; x <= d.right; ++x)
            s->pixels[y * s->pitch + x] = b->pixels[(sy + y - d.top) * b->stride + sx + x - d.left];
}

// A canvas whose raster table only copies bitmaps (CopyBitmapRect); the
// tests may change its entries.
class BitmapCanvas : public Canvas {
public:
    BitmapCanvas(i32 w, i32 h, u8 fill) : Canvas(w, h, fill) {
        table.DrawBitmapSub = CopyBitmapRect;
        s()->rasterTable = &table;
    }
    GFXRasterTable table{};
};

}  // namespace gfxtest
