// The machine as the program meets it: a 3D card for each stand-in, without
// disturbing the display the host offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d/d3d_layer.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/glide/glide.h"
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

// The recorders serve the stand-ins' tests: the machine's cards record none
// of the calls the program makes (each call's text and each draw's vertices
// were kept, a tenth of a frame's work).
TEST_F(PresentCardsTest, TheCardsRecordNoCalls) {
    layer::ApplyPresentCards();
    grGlideInit();
    GrHwConfiguration hw{};
    EXPECT_TRUE(grSstQueryHardware(&hw));
    EXPECT_TRUE(layer::RecordedGlideCalls().empty());
    EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
    // A scenario applied by a test records again.
    layer::ApplyGlideScenario(layer::DefaultGlideScenario());
    grGlideInit();
    EXPECT_EQ(layer::RecordedGlideCalls(), std::vector<std::string>{"grGlideInit()"});
}

}  // namespace
