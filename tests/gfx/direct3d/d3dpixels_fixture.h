// Pixel tests of the Direct3D surface on the stand-in that draws for real:
// the surface fixture skipped where the host makes no OpenGL contexts, a
// palette of colour ramps, and a 16- or 32-bit DirectDraw surface read back
// as Rgb.
#pragma once

#include <memory>
#include <vector>

#include "d3dsurface_fixture.h"
#include "gfx/gfxpalette.h"
#include "gfx/parity.h"
#include "gfxpal/gfxpal_writer.h"

namespace d3dtest {

using Rgb = parity::RGB;
using parity::Distance;
using parity::Picture;

// A channel through its mask, widened to 8 bits by repeating its top bits
// (0x1F -> 0xFF), as the drawer widens what it reads.
inline int Widened(u32 pixel, u32 mask) {
    if (mask == 0) return 0;
    int shift = 0, bits = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
    const u32 v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<int>(v >> (bits - 8));
    u32 out = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) out = out << bits | v;
    return static_cast<int>((out >> (filled - 8)) & 0xFF);
}

// The top-left w x h pixels of a DirectDraw surface (empty when it cannot be
// locked or holds no 16- or 32-bit pixels).
inline Picture Read(win::IDirectDrawSurface4* surface, int w, int h) {
    Picture p{w, h, {}};
    win::DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (surface == nullptr || surface->Lock(nullptr, &desc, win::DDLOCK_WAIT, nullptr) != win::DD_OK) return {};
    const win::DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    const u32 bytes = f.dwRGBBitCount / 8;
    if ((bytes == 2 || bytes == 4) && desc.lpSurface != nullptr) {
        for (int y = 0; y < h; ++y) {
            const u8* row = static_cast<const u8*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(desc.lPitch) * y;
            for (int x = 0; x < w; ++x) {
                u32 v = 0;
                std::memcpy(&v, row + static_cast<size_t>(x) * bytes, bytes);
                p.pixels.push_back(Rgb{Widened(v, f.dwRBitMask), Widened(v, f.dwGBitMask), Widened(v, f.dwBBitMask)});
            }
        }
    }
    surface->Unlock(nullptr);
    if (p.pixels.empty()) return {};
    return p;
}

// Colour ramps inside the entries colour matching may use (10..245), each
// 64 levels from black up: grey from 10, red from 74, green from 138, and
// blue (44 levels) from 202. 64 shade levels, 16 haze steps towards black
// (entry 10); set 1 translucent, its entries' flags 128 (one half of alpha).
namespace ramp {
inline constexpr u8 kGrey = 10, kRed = 74, kGreen = 138, kBlue = 202;
inline int Value(int level) { return (level * 255 + 31) / 63; }
inline std::unique_ptr<GFXPalette> MakePalette() {
    std::vector<gfxpal::Colour> colours(256);
    for (int level = 0; level < 64; ++level) {
        const u8 v = static_cast<u8>(Value(level));
        colours[kGrey + level] = {v, v, v};
        colours[kRed + level] = {v, 0, 0};
        colours[kGreen + level] = {0, v, 0};
        if (level < 44) colours[kBlue + level] = {0, 0, static_cast<u8>(Value(level * 63 / 43))};
    }
    gfxpal::TableOptions options;
    options.shadeShift = 6;
    options.hazeLevels = 16;
    options.hazeColorIndex = kGrey;
    return parity::TranslucentPalette(colours, options);
}
using parity::ColourOf;
}  // namespace ramp

// The surface fixture on a host that draws: skipped without OpenGL contexts.
class D3DPixelFixture : public D3DSurfaceFixture {
protected:
    void SetUp() override {
        D3DSurfaceFixture::SetUp();
        if (!host::Current().HasGl()) GTEST_SKIP() << "the host makes no OpenGL contexts here";
        ASSERT_NE(palette(), nullptr);
    }
    static GFXPalette* palette() {
        static const std::unique_ptr<GFXPalette> shared = ramp::MakePalette();
        return shared.get();
    }
    // Releases the surface and the driver, so that the next case starts afresh.
    void Restart() {
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
        layer::ClearDirect3DFaults();
    }
};

}  // namespace d3dtest
