// The drawer's pixels between memory images and its RGBA8 colour buffers:
// 16-bit channels widened on the way in, narrowed (or narrowed and widened
// again, as a 16-bit display shows them) on the way out.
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

unsigned Narrow(std::uint8_t value, int bits) {
    const unsigned top = (1u << bits) - 1;
    return (value * top + 127) / 255;
}

// Each 8-bit channel narrowed and put in its place in a 16-bit pixel.
struct NarrowTables {
    std::uint16_t red[256];
    std::uint16_t green[256];
    std::uint16_t blue[256];
};

NarrowTables MakeNarrowTables(int redShift, int greenBits) {
    NarrowTables t{};
    for (unsigned v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        t.red[v] = static_cast<std::uint16_t>(Narrow(value, 5) << redShift);
        t.green[v] = static_cast<std::uint16_t>(Narrow(value, greenBits) << 5);
        t.blue[v] = static_cast<std::uint16_t>(Narrow(value, 5));
    }
    return t;
}

const NarrowTables& NarrowTablesFor(Layout layout) {
    static const NarrowTables rgb565 = MakeNarrowTables(11, 6);
    static const NarrowTables rgb555 = MakeNarrowTables(10, 5);
    return layout == Layout::Rgb565 ? rgb565 : rgb555;
}

// Each 8-bit channel as a 5-6-5 or 5-5-5 display shows it (narrowed, then
// widened), in its place in a 0x00RRGGBB pixel.
struct WideTables {
    std::uint32_t red[256];
    std::uint32_t green[256];
    std::uint32_t blue[256];
};

const WideTables& WideTablesFor(Layout layout) {
    const auto make = [](int greenBits) {
        WideTables t{};
        for (unsigned v = 0; v < 256; ++v) {
            const auto value = static_cast<std::uint8_t>(v);
            t.red[v] = std::uint32_t{Widen(Narrow(value, 5), 5)} << 16;
            t.green[v] = std::uint32_t{Widen(Narrow(value, greenBits), greenBits)} << 8;
            t.blue[v] = Widen(Narrow(value, 5), 5);
        }
        return t;
    };
    static const WideTables rgb565 = make(6);
    static const WideTables rgb555 = make(5);
    return layout == Layout::Rgb565Wide ? rgb565 : rgb555;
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
    const NarrowTables& narrow = NarrowTablesFor(image.layout);
    const WideTables& wide = WideTablesFor(image.layout);
    for (int y = 0; y < image.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(image.pixels) + static_cast<std::size_t>(image.pitch) * y;
        const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        if (Wide(image.layout)) {
            for (int x = 0; x < image.width; ++x, in += 4) {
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
            const auto p = static_cast<std::uint16_t>(narrow.red[in[0]] | narrow.green[in[1]] | narrow.blue[in[2]]);
            std::memcpy(row + x * 2, &p, 2);
        }
    }
}

}  // namespace win::gldraw
