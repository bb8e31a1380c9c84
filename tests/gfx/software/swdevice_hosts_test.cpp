// The software display device in a window, shown through each host: a
// palette picture drawn, flipped and presented reads back from the headless
// host and from a real SDL window as the same bytes, the palette's colours.
// The SDL half runs in a child under a virtual X server (xvfb-run) when no
// display is named, and is skipped when there is neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfxpalette.h"
#include "gfx/software/cdssurface.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_sdl.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/userdirs.h"
#include "support/display_child.h"

using namespace win;

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 20;

// Entry i: red i, green 3i, blue 255 - i (all 256 entries told apart).
GFXPaletteEntry Colour(int i) {
    return GFXPaletteEntry{static_cast<u8>(i), static_cast<u8>(i * 3), static_cast<u8>(255 - i), 0};
}
// The index drawn at a pixel: every entry shows somewhere in the picture.
u8 IndexAt(int x, int y) { return static_cast<u8>((x * 7 + y * 48) & 255); }

// The picture the host must hold: each pixel the colour of its index, 0x00RRGGBB.
std::vector<std::uint32_t> Expected() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const GFXPaletteEntry c = Colour(IndexAt(x, y));
            pixels.push_back(static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
                             c.blue);
        }
    return pixels;
}

class SoftwareDeviceOnHosts : public ::testing::Test {
protected:
    void TearDown() override {
        host::Install(nullptr);
        host::Headless().ForgetPresented();
        layer::ResetWindowManager();
    }

    // On the host (null: the headless one): a window of the picture's size,
    // the software device opened in it, the pattern drawn with the palette
    // and flipped, the pump's present, and the host's picture read back.
    static bool ShowPattern(host::Host* on, host::Frame* shown) {
        host::Install(on);
        layer::ResetWindowManager();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SwHostsTest";
        RegisterClassA(&wc);
        HWND window = CreateWindowExA(0, "SwHostsTest", "Kovra 3D", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                      nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        layer::RegisterDirectDrawModule();
        SoftwareDeviceStartup(window);
        SetSoftwareSurfaceCreators(&GFXCDSSurface::Create, nullptr);
        bool read = false;
        {
            auto palette = std::make_unique<GFXPalette>();
            for (int i = 0; i < 256; ++i) palette->sets[0].colors[i] = Colour(i);
            std::unique_ptr<GFXSoftwareDevice> device(CreateSoftwareDevice(window, window));
            EXPECT_NE(device, nullptr);
            GFXSize size{kWidth, kHeight};
            if (device && device->Enable(palette.get(), 1) && device->SetResolution(&size) && device->GetSurface()) {
                GFXSurface* surface = device->GetSurface();
                EXPECT_EQ(surface->depth, 8);
                surface->LockCounted(0);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) surface->pixels[y * surface->pitch + x] = IndexAt(x, y);
                surface->UnlockCounted();
                device->Flip(nullptr);
                EXPECT_TRUE(layer::PresentToHost());
                read = host::Current().ReadPresented(shown);
            } else {
                ADD_FAILURE() << "the device did not open at " << kWidth << " x " << kHeight;
            }
            if (device) device->Disable();
        }
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        SoftwareDeviceShutdown();
        layer::UnregisterModule("ddraw.dll");
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        DestroyWindow(window);
        host::Install(nullptr);
        return read;
    }
};

TEST_F(SoftwareDeviceOnHosts, TheHeadlessHostHoldsThePalettesColours) {
    host::Headless().ResetDisplay();
    host::Headless().ForgetPresented();
    host::Frame shown;
    ASSERT_TRUE(ShowPattern(nullptr, &shown));
    EXPECT_EQ(shown.width, kWidth);
    EXPECT_EQ(shown.height, kHeight);
    EXPECT_EQ(shown.pixels, Expected());
}

TEST_F(SoftwareDeviceOnHosts, AnSdlWindowShowsTheSameBytesAsTheHeadlessHost) {
    KV_NEEDS_DISPLAY("SoftwareDeviceOnHosts.AnSdlWindowShowsTheSameBytesAsTheHeadlessHost");
    host::Headless().ResetDisplay();
    host::Frame headless;
    ASSERT_TRUE(ShowPattern(nullptr, &headless));

    host::SetFrameSource(nullptr);  // only the pictures presented here
    std::string why;
    std::unique_ptr<host::SdlHost> sdl = host::SdlHost::Create(&why);
    ASSERT_NE(sdl, nullptr) << why;
    host::Frame window;
    ASSERT_TRUE(ShowPattern(sdl.get(), &window));
    sdl.reset();
    EXPECT_EQ(window.width, kWidth);
    EXPECT_EQ(window.height, kHeight);
    EXPECT_EQ(window.pixels, headless.pixels);
    EXPECT_EQ(window.pixels, Expected());
}

}  // namespace
