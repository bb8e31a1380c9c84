// The machine as the program meets it: a 3D card for each stand-in, without
// disturbing the display the host offers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d/d3d_layer.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/modules.h"

namespace {

using namespace win;

class PresentCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(nullptr);
        host::Headless().ResetDisplay();
    }
    void TearDown() override {
        layer::RemoveGlide();
        layer::ResetDirect3D();
        host::Headless().ResetDisplay();
    }
};

TEST_F(PresentCardsTest, BothCardsAreFoundAndTheDisplayStaysAsItWas) {
    const host::Host::DisplayMode desktop{800, 600, 32};
    host::Headless().SetDisplayMode(desktop);
    host::Headless().ClearDisplayModeChanges();
    const std::vector<host::Host::DisplayMode> modes = host::Headless().DisplayModes();
    const bool rgb565 = layer::GetDirectDrawDriver().rgb565;

    layer::ApplyPresentCards();

    HMODULE glide = LoadLibraryA("glide2x.dll");
    EXPECT_NE(glide, nullptr);
    if (glide != nullptr) {
        EXPECT_NE(GetProcAddress(glide, "_grSstWinOpen@28"), nullptr);
        FreeLibrary(glide);
    }
    const std::vector<layer::DirectDrawDriver> drivers = layer::GetDirectDrawDrivers();
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_NE(drivers[0].caps & DDCAPS_3D, 0u);
    EXPECT_NE(drivers[0].caps2 & DDCAPS2_CANRENDERWINDOWED, 0u);
    EXPECT_EQ(drivers[0].rgb565, rgb565);
    EXPECT_TRUE(drivers[0].modes.empty());  // the host's
    EXPECT_EQ(host::Headless().DisplayModes(), modes);
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), desktop);
    EXPECT_TRUE(host::Headless().DisplayModeChanges().empty());
}

}  // namespace
