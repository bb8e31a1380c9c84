// The drawer's pixels between memory images and its RGBA8 colour buffers:
// 16-bit channels widened on the way in, narrowed (or narrowed and widened
// again, as a 16-bit display shows them) on the way out.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gldraw/gldraw_internal.h"

namespace win::gldraw {
namespace {

// Widens an n-bit channel by repeating its top bits.
std::uint8_t Widen(unsigned value, int bits) {
    const unsigned v = value << (8 - bits);
    return static_cast<std::uint8_t>(v | (v >> bits));
}

// The dither positions of a 4 x 4 block, 0..15 in the order they light up.
constexpr int kDitherOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr int kRounded = 16;  // no dither: the nearest value

// An 8-bit channel narrowed to `bits`: rounded, or with dither position d's
// threshold, (53 + 10 d) / 256 of a step. The thresholds keep within a
// fifth of a step's middle, beyond the widening's error: a colour read back
// already of `bits` keeps its value at every position.
unsigned Narrow(std::uint8_t value, int bits, int d = kRounded) {
    const unsigned top = (1u << bits) - 1;
    if (d == kRounded) return (value * top + 127) / 255;
    return (value * top * 256 + static_cast<unsigned>(53 + 10 * d) * 255) / (255 * 256);
}

// Each 8-bit channel narrowed and put in its place in a 16-bit pixel.
struct NarrowTables {
    std::uint16_t red[256];
    std::uint16_t green[256];
    std::uint16_t blue[256];
};

NarrowTables MakeNarrowTables(int redShift, int greenBits, int d) {
    NarrowTables t{};
    for (unsigned v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        t.red[v] = static_cast<std::uint16_t>(Narrow(value, 5, d) << redShift);
        t.green[v] = static_cast<std::uint16_t>(Narrow(value, greenBits, d) << 5);
        t.blue[v] = static_cast<std::uint16_t>(Narrow(value, 5, d));
    }
    return t;
}

// The tables of dither position d (kRounded: none).
const NarrowTables& NarrowTablesFor(Layout layout, int d = kRounded) {
    const auto make = [](int redShift, int greenBits) {
        std::array<NarrowTables, kRounded + 1> all{};
        for (int i = 0; i <= kRounded; ++i) all[static_cast<std::size_t>(i)] = MakeNarrowTables(redShift, greenBits, i);
        return all;
    };
    static const auto rgb565 = make(11, 6);
    static const auto rgb555 = make(10, 5);
    return (layout == Layout::Rgb565 ? rgb565 : rgb555)[static_cast<std::size_t>(d)];
}

// Each 8-bit channel as a 5-6-5 or 5-5-5 display shows it (narrowed, then
// widened), in its place in a 0x00RRGGBB pixel.
struct WideTables {
    std::uint32_t red[256];
    std::uint32_t green[256];
    std::uint32_t blue[256];
};

const WideTables& WideTablesFor(Layout layout, int d = kRounded) {
    const auto make = [](int greenBits) {
        std::array<WideTables, kRounded + 1> all{};
        for (int i = 0; i <= kRounded; ++i) {
            WideTables& t = all[static_cast<std::size_t>(i)];
            for (unsigned v = 0; v < 256; ++v) {
                const auto value = static_cast<std::uint8_t>(v);
                t.red[v] = std::uint32_t{Widen(Narrow(value, 5, i), 5)} << 16;
                t.green[v] = std::uint32_t{Widen(Narrow(value, greenBits, i), greenBits)} << 8;
                t.blue[v] = Widen(Narrow(value, 5, i), 5);
            }
        }
        return all;
    };
    static const auto rgb565 = make(6);
    static const auto rgb555 = make(5);
    return (layout == Layout::Rgb565Wide ? rgb565 : rgb555)[static_cast<std::size_t>(d)];
}

bool Wide(Layout layout) { return layout == Layout::Rgb565Wide || layout == Layout::Rgb555Wide; }

}  // namespace

void Drawer::Upload(const MemoryImage& image) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || !image.pixels || image.width <= 0 || image.height <= 0) return;
    Impl::Current current(d);
    if (!current.Made()) return;
    d.Resize(image.width, image.height);
    d.Changed();
    std::vector<std::uint8_t>& rgba = d.rgba;
    rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(image.pixels) + static_cast<std::size_t>(image.pitch) * y;
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x, out += 4) {
            if (image.layout == Layout::Argb8888 || Wide(image.layout)) {
                std::uint32_t p;
                std::memcpy(&p, row + x * 4, 4);
                out[0] = static_cast<std::uint8_t>(p >> 16);
                out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p);
                out[3] = image.layout == Layout::Argb8888 ? static_cast<std::uint8_t>(p >> 24) : 0xFF;
                continue;
            }
            std::uint16_t p;
            std::memcpy(&p, row + x * 2, 2);
            if (image.layout == Layout::Rgb565) {
                out[0] = Widen(p >> 11, 5);
                out[1] = Widen((p >> 5) & 0x3F, 6);
            } else {
                out[0] = Widen((p >> 10) & 0x1F, 5);
                out[1] = Widen((p >> 5) & 0x1F, 5);
            }
            out[2] = Widen(p & 0x1F, 5);
            // Opaque: a 16-bit target has no alpha, and dest-alpha blending reads 1.
            out[3] = 0xFF;
        }
    }
    d.Forget();
    d.gl.bindTexture(kTexture2D, d.Colour());
    d.gl.texSubImage2D(kTexture2D, 0, 0, 0, image.width, image.height, kRgba, kUnsignedByte, rgba.data());
}

void Drawer::ReadBack(const MemoryImage& image, int left, int top) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || !image.pixels || image.width <= 0 || image.height <= 0 || left < 0 || top < 0 ||
        left + image.width > d.width || top + image.height > d.height)
        return;
    Impl::Current current(d);
    if (!current.Made()) return;
    std::vector<std::uint8_t>& rgba = d.rgba;
    rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    d.gl.bindFramebuffer(kFramebuffer, d.Framebuffer());
    // Rows are kept top down: the image's top row is GL's row `top`.
    d.gl.readPixels(left, top, image.width, image.height, kRgba, kUnsignedByte, rgba.data());
    for (int y = 0; y < image.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(image.pixels) + static_cast<std::size_t>(image.pitch) * y;
        const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        // The tables of the row's four dither positions, by x on the screen.
        const NarrowTables* narrows[4];
        const WideTables* wides[4];
        for (int i = 0; i < 4; ++i) {
            const int d = image.dither ? kDitherOrder[(top + y) & 3][(left + i) & 3] : kRounded;
            narrows[i] = &NarrowTablesFor(image.layout, d);
            wides[i] = &WideTablesFor(image.layout, d);
        }
        if (Wide(image.layout)) {
            for (int x = 0; x < image.width; ++x, in += 4) {
                const WideTables& wide = *wides[x & 3];
                const std::uint32_t p = wide.red[in[0]] | wide.green[in[1]] | wide.blue[in[2]];
                std::memcpy(row + x * 4, &p, 4);
            }
            continue;
        }
        if (image.layout == Layout::Argb8888) {
            for (int x = 0; x < image.width; ++x, in += 4) {
                const std::uint32_t p = std::uint32_t{in[3]} << 24 | std::uint32_t{in[0]} << 16 |
                                        std::uint32_t{in[1]} << 8 | in[2];
                std::memcpy(row + x * 4, &p, 4);
            }
            continue;
        }
        for (int x = 0; x < image.width; ++x, in += 4) {
            const NarrowTables& narrow = *narrows[x & 3];
            const auto p = static_cast<std::uint16_t>(narrow.red[in[0]] | narrow.green[in[1]] | narrow.blue[in[2]]);
            std::memcpy(row + x * 2, &p, 2);
        }
    }
}

}  // namespace win::gldraw
