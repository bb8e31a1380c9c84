// The tackle box opened the way the fishing screen opens it, on the sample
// game, headless: the box's own toggle, its volume, its picture tables shared
// by the page interfaces, the pop-up window shown with its menu check, the
// lure page in the page group and the other pages parked; the lure page's
// picture pinned by a hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/anim.h"
#include "applib/buffer.h"
#include "applib/commandids.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "base/gsfile.h"
#include "core/resmanager.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "mkdata/lure_pictures.h"
#include "mkdata/mkdata.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "screens/castpage.h"
#include "screens/lurepage.h"
#include "screens/rodpage.h"
#include "screens/screenhelpers.h"
#include "screens/tacklebox.h"
#include "screens/tacklelabels.h"
#include "support/buffer_hash.h"
#include "support/fresh_state.h"
#include "support/sample_game.h"
#include "wiring/answers.h"

using namespace mainwintest;

namespace {

class TackleBoxOpening : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        game = new TempDir(false);
        std::string error;
        ASSERT_TRUE(testsupport::CopySampleGame(game->Host("game"), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete game;
        game = nullptr;
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        ResetScreenHelpersForTesting();
        StartUp({{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        ASSERT_TRUE(win::SetCurrentDirectoryA(game->Program("game").c_str()));
        wiring::WireFishingFromScreens();
        wiring::WireAppFromScreens();
        ASSERT_GE(menu.AppendMenu(CommandNumber(CommandId::kTackleBox), "Tackle Box", 0, 0), 0);
        gProgramMenu = &menu;
    }
    void TearDown() override {
        if (TackleBoxBuilt()) HideTackleBox();
        gProgramMenu = nullptr;
        ResetScreensForTesting();
        ResetProgramLoops();
        CloseVolume(1);
        ResetResourceManagerForTesting();
        fishing::gLureHooks = fishing::LureHooks{};
        delete fishing::gLure;
        fishing::gLure = nullptr;
        gAppScreenHooks = AppScreenHooks{};
        MainWindowTest::TearDown();
    }
    bool Checked() { return (menu.GetMenuState(CommandNumber(CommandId::kTackleBox), 0, 0) & win::MF_CHECKED) != 0; }

    static inline TempDir* game = nullptr;
    FreshState<TackleBoxState> freshTackleBox{gTackleBox};
    GSMenu menu;
};

}  // namespace

TEST_F(TackleBoxOpening, TheToggleOpensTheBoxAtTheLurePageFromItsVolume) {
    ToggleTackleBox(-1);
    ASSERT_TRUE(TackleBoxBuilt());
    EXPECT_TRUE(TackleBoxShown());
    EXPECT_TRUE(Checked());

    // A pop-up window of its own, shown once the pages were built.
    GSHotspot* window = FindHotspot(kTackleBoxWindowId, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->buffer, nullptr);
    ASSERT_NE(window->buffer->GetWindow(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(window->buffer->GetWindow()));
    EXPECT_NE(window->buffer, gMainWindow.mainBuffer);

    // All four pages were built; the lure page is in the page group with the
    // trailer list, the rod and cast pages are parked.
    for (i32 p = 0; p < kTacklePageCount; ++p) EXPECT_NE(TackleBoxPage(static_cast<TacklePage>(p)), nullptr) << p;
    EXPECT_EQ(CurrentTackleBoxPage(), kLureTabId);
    ASSERT_NE(FindHotspot(kModelLabelFirst, 0), nullptr);
    EXPECT_EQ(FindHotspot(kModelLabelFirst, 0)->group, kTackleBoxPageGroup);
    EXPECT_EQ(FindHotspot(26704, 0), nullptr);  // a rod label
    EXPECT_EQ(FindHotspot(26801, 0), nullptr);  // a cast button
    EXPECT_STREQ(tackle::LabelText(kModelLabelFirst), "Shallow Diver");

    // The lure picture comes from the picture table the box held while the
    // pages were built: one frame for every model colour.
    auto* picture = dynamic_cast<GSIButton*>(FindHotspot(26600, 0));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->iface, nullptr);
    ASSERT_NE(picture->iface->anim, nullptr);
    EXPECT_GT(picture->iface->anim->frameCount, 300);

    for (u32 group : {kTackleBoxGroup, 40001u, kTackleBoxPageGroup}) DrawHotspots(0, group);
    const std::uint64_t hash = HashBufferPixels(window->buffer);
    EXPECT_EQ(hash, 10521145553884556320ull) << hash;

    // The same toggle closes it again, with its check mark.
    ToggleTackleBox(-1);
    EXPECT_FALSE(TackleBoxShown());
    EXPECT_FALSE(TackleBoxBuilt());
    EXPECT_FALSE(Checked());
    EXPECT_EQ(FindHotspot(kModelLabelFirst, 0), nullptr);
}

// A press anywhere outside the open box (the control panel's Cast button
// below it, the view) belongs to what lies there: no control of the box takes
// it, in the press's frame or in the release's.
TEST_F(TackleBoxOpening, APressOutsideTheOpenBoxIsNotTakenByTheBox) {
    ToggleTackleBox(-1);
    ASSERT_TRUE(TackleBoxBuilt());
    ProcessHotspots(0);  // the box's controls are past their first pass
    struct Press {
        i32 x, y;
    };
    for (const Press p : {Press{320, 438}, Press{20, 200}, Press{600, 30}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        for (const u32 left : {GSBUTTON_PRESSED | GSBUTTON_DOWN, GSBUTTON_DOWN | GSBUTTON_HELD, 0u}) {
            gInput.buffer = gMainWindow.mainBuffer;
            gInput.mouseX = p.x;
            gInput.mouseY = p.y;
            gInput.left = left;
            gInput.buttonEvent = left != 0 && (left & GSBUTTON_HELD) == 0 ? 1 : 0;
            gLiveInput.click = InputClick{gMainWindow.mainBuffer, p.x, p.y, 0};
            ProcessHotspots(0);
            const GSHotspot* active = gHotspots.active;
            EXPECT_TRUE(active == nullptr || (active->group != kTackleBoxGroup && active->group != kTackleBoxPageGroup))
                << "control " << active->id << " took the press";
        }
    }
    gInput = InputState{};
    gLiveInput.click = InputClick{};
    EXPECT_TRUE(TackleBoxShown());
}

namespace {

// The pixels of a control's rectangle in its buffer.
std::vector<u8> PixelsOf(const GSHotspot* h) {
    std::vector<u8> out;
    GSBuffer* b = h->buffer;
    b->Prepare(0);  // the pixels are reachable only while prepared
    if (b->pixels != nullptr)
        for (i32 y = h->y; y < h->y + h->height; ++y)
            for (i32 x = h->x; x < h->x + h->width; ++x)
                out.push_back(b->pixels[static_cast<std::size_t>(y) * b->stride + x]);
    b->Unprepare(0);
    return out;
}

// Pixels lying near a shade (0.4 .. 1) of the colour (0xBBGGRR).
i32 NearColour(const std::vector<u8>& pixels, u32 bgr) {
    const f64 r = bgr & 0xFF, g = bgr >> 8 & 0xFF, b = bgr >> 16 & 0xFF;
    i32 n = 0;
    for (u8 p : pixels) {
        const mkdata::Rgb& c = mkdata::SampleColours()[p];
        bool near = false;
        for (f64 s = 0.4; s <= 1.001 && !near; s += 0.05) {
            const f64 dr = c.red - r * s, dg = c.green - g * s, db = c.blue - b * s;
            near = std::sqrt(dr * dr + dg * dg + db * db) < 80.0;
        }
        n += near;
    }
    return n;
}

}  // namespace

// Choosing a lure on the page shows that lure's picture: two lures of other
// families and colours give two pictures, each in its own lure's colours on
// the pictures' background.
TEST_F(TackleBoxOpening, TheLurePictureShowsTheChosenLure) {
    fishing::gLure = new fishing::Lure();
    ToggleTackleBox(-1);
    ASSERT_TRUE(TackleBoxBuilt());
    const std::vector<mkdata::LureFigure> figures = mkdata::LureFigures();
    struct Case {
        u32 command;  // a model command: model x 100 + colour
        i32 index;    // the lure's picture
    };
    // Model 0 colour 0 (a crank bait), model 16 colour 2 (a soft bait: the
    // pictures of models 0..15 come to 135).
    const Case cases[] = {{60000, 0}, {60000 + 1600 + 2, 137}};
    std::vector<std::vector<u8>> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SelectLure(c.command);
        ASSERT_EQ(fishing::gLure->lureId, c.index);
        GSHotspot* picture = FindHotspot(kLurePictureId, 0);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->buffer, nullptr);
        DrawHotspots(0, kTackleBoxPageGroup);
        shown.push_back(PixelsOf(picture));
        const std::vector<u8>& pixels = shown.back();
        const mkdata::LureFigure& lure = figures[static_cast<std::size_t>(c.index)];
        i32 background = 0;
        for (u8 p : pixels) background += p == mkdata::LurePictureBackground();
        EXPECT_GT(background, static_cast<i32>(pixels.size()) / 4);
        EXPECT_GT(NearColour(pixels, lure.main), 100) << std::hex << lure.main;
        EXPECT_GT(NearColour(pixels, lure.second), 0) << std::hex << lure.second;
    }
    EXPECT_NE(shown[0], shown[1]);
}
