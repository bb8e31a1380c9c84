// A landed fish on the sample data in a headless main window: the
// fish-caught dialog runs its frames and offers what the rules allow, a
// click on Keep puts the fish into the live well, and the live well's window
// lists it, its rows selecting what the detail area and picture show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/textentry.h"
#include "fishing/fish.h"
#include "fishing/species.h"
#include "core/stream.h"
#include "fishing/strike.h"
#include "mkdata/mkdata.h"
#include "screens/fishcaught.h"
#include "screens/fishcaught_screen.h"
#include "screens/livewell.h"
#include "screens/livewell_screen.h"
#include "screens/simpanel_answers.h"
#include "support/buffer_hash.h"
#include "support/session_facts.h"
#include "support/sound_recorder.h"
#include "support/shell_media.h"
#include "wiring/answers.h"
#include "screens/screen_doubles.h"

using namespace mainwintest;
using namespace screens;

namespace {

// These tests drive the fish-caught dialog and the live well from inside the dialog's own loop.
// Opening the dialog does not return until it ends, so a test sets trip.onFrame first, and the
// joystick poll hook calls it with the frame number while the dialog runs. Checks and clicks made
// there leave their findings in locals, which the test compares once the call has returned. The
// hooks reach the running test through gTrip, which SetUp sets and TearDown clears. The live
// well's window needs no such callback: its controls are clicked, drawn and hashed directly.
constexpr i32 kRunawayFrames = 200;

// State the hooks share with the test body. The frames count runs on across dialogs, so a test
// that opens several sets it back to 0 before each one; otherwise a callback waiting for frame 2
// would not act again.
struct Trip {
    i32 frames = 0;
    std::function<void(i32 frame)> onFrame;
    std::vector<i32> sounds;
};
Trip* gTrip = nullptr;

// Puts both screens' files in the game directory, wires the real screens, and saves the hook
// tables that the tests run against so that TearDown can put them back.
class KeptFishTrip : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetProgramLoops();
        ResetScreensForTesting();
        StartUp({Listed{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::FontFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::SimPanelScreenFiles(&items, &error)) << error;
        // Just the members of the two screens' volumes are written out. A name without a generated
        // item stops the setup here, with that name in the message, instead of showing up later as
        // a wrong picture.
        std::vector<std::string> names = mkdata::LiveWellVolumeMembers();
        for (const std::string& n : mkdata::FishCaughtVolumeMembers()) names.push_back(n);
        for (const std::string& name : names) {
            const mkdata::Item* item = mkdata::FindItem(items, name);
            ASSERT_NE(item, nullptr) << name;
            dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
        }
        // Copied before the wiring calls below, so TearDown restores the table as it was before
        // this fixture touched it.
        savedCaught = gFishCaughtEnv;
        LiveWellClear();
        wiring::WireFishingFromScreens();
        wiring::WireAppFromScreens();
        testdoubles::CloseWaterScreensOnly();
        gTrip = &trip;
        savedFight = fishing::gFightHooks;
        gSession.tournamentSettings.species = 1;  // pike
        gSession.tournament.minimumWeight = 0;
        RunTestMediaLoop().onJoystickPoll = [] {  // once at each dialog frame's start
            ++gTrip->frames;
            // A dialog that nobody closes is ended on poll 201 with result 0, so a broken button
            // shows as a failed comparison and not as a hung run.
            if (gTrip->frames > kRunawayFrames) EndDialogInterface(nullptr, 0);
            if (gTrip->onFrame) gTrip->onFrame(gTrip->frames);
        };
        sound.emplace();
        sound->onPlay = [](const SoundRecorder::Played& p) { gTrip->sounds.push_back(static_cast<i32>(p.id)); };
    }
    void TearDown() override {
        // The window is closed before the well is emptied, so it is not left open on fish that are
        // gone.
        ToggleLiveWell(0);
        LiveWellClear();
        gFishCaughtEnv = savedCaught;
        fishing::gFightHooks = savedFight;
        gAppCareerHooks = AppCareerHooks{};
        ResetScreensForTesting();
        ResetProgramLoops();
        gTrip = nullptr;
        sound.reset();
        MainWindowTest::TearDown();
    }
    // Weights are in tenths of a pound: 35 is 3.5 lb, shown as "3 lbs. 8 oz.". Stamina 60 of 100
    // lies above half, so a rule that lifts a released fish to at least half leaves it at 60. The
    // fish is on the heap, and the tests delete the ones that end up outside the well.
    static fishing::Fish* Landed(i32 species, i32 weight) {
        auto* fish = new fishing::Fish();
        fish->species = species;
        fish->weight = weight;
        fish->initialStamina = 100;
        fish->stamina = 60;
        return fish;
    }
    // Calls the control's callback directly, without mouse input or a hit test. A failed ASSERT
    // here returns from Click alone; the calling test goes on.
    static void Click(u32 id) {
        GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr) << id;
        ASSERT_NE(h->notifyCallback, nullptr) << id;
        h->notifyCallback(id, 0);
    }
    // A control that does not exist counts as not offered, the same as a hidden or disabled one.
    static bool Offered(u32 id) {
        const GSHotspot* h = FindHotspot(id, 0);
        return h != nullptr && (h->flags & (GSHS_HIDDEN | GSHS_DISABLED)) == 0;
    }
    // How many pixels of the control's rectangle hold the colour, as drawn now.
    static i32 PixelsOf(u32 id, i32 colour) {
        GSHotspot* h = FindHotspot(id, 0);
        // Draws the control's group first, so the count reflects the present state and not the
        // last frame's pixels.
        DrawHotspots(0, h->group);
        GSBuffer* buffer = h->buffer;
        i32 count = 0;
        buffer->Prepare(0);
        // The rectangle is clipped to the buffer, as a control may reach past its edges. Rows are
        // stepped by stride, which need not equal the width.
        for (i32 y = std::max(h->y, 0); y < std::min(h->y + h->height, buffer->height); ++y)
            for (i32 x = std::max(h->x, 0); x < std::min(h->x + h->width, buffer->width); ++x)
                if (buffer->pixels[static_cast<std::ptrdiff_t>(y) * buffer->stride + x] == colour) ++count;
        buffer->Unprepare(0);
        return count;
    }
    // Hashes the whole buffer the control lives on, not just its rectangle, after a redraw. A
    // change anywhere on that buffer therefore changes the result.
    static std::uint64_t PanelHash(u32 id) {
        GSBuffer* buffer = FindHotspot(id, 0)->buffer;
        DrawHotspots(0, FindHotspot(id, 0)->group);
        return HashBufferPixels(buffer);
    }

    Trip trip;
    FishCaughtEnv savedCaught;
    fishing::FightHooks savedFight;
    std::optional<SoundRecorder> sound;
    FreshState<SessionFacts> freshSession{gSession};
};

TEST_F(KeptFishTrip, AKeptFishShowsInTheLiveWell) {
    fishing::Fish* fish = Landed(0, 35);
    bool bothOffered = false;
    i32 clicks = 0;
    std::uint64_t dialog = 0;
    std::string shownName, shownWeight;
    trip.onFrame = [&](i32 frame) {
        // The poll comes at the start of a frame, so on frame 2 the dialog has been through one
        // full frame.
        if (frame != 2) return;
        bothOffered = Offered(kFishCaughtKeep) && Offered(kFishCaughtRelease);
        // The two text lines of the dialog are the text controls it writes into.
        const char* name = GetEditBuffer(kFishCaughtNameId);
        const char* weight = GetEditBuffer(kFishCaughtWeightId);
        shownName = name != nullptr ? name : "(no text control)";
        shownWeight = weight != nullptr ? weight : "(no text control)";
        // Taken before the clicks, so that the picture is of the dialog still waiting for a
        // choice.
        dialog = PanelHash(kFishCaughtKeep);
        Click(kFishCaughtKeep);
        Click(kFishCaughtKeep);  // a second click before the dialog closed does nothing
        ++clicks;
    };
    EXPECT_EQ(OpenFishCaught(fish), kFishCaughtKeep);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(bothOffered);
    EXPECT_EQ(shownName, fishing::SpeciesName(0));
    EXPECT_EQ(shownWeight, "3 lbs. 8 oz.");
    // The dialog as recorded: species, weight and the bass's picture.
    EXPECT_EQ(dialog, 14666236589460345820ull);
    EXPECT_FALSE(FishCaughtOpen());
    EXPECT_STREQ(FishCaughtText(false), fishing::SpeciesName(0));
    EXPECT_STREQ(FishCaughtText(true), "3 lbs. 8 oz.");
    // Exactly one play is expected, although Keep was clicked twice.
    EXPECT_EQ(std::count(trip.sounds.begin(), trip.sounds.end(), 3173), 1);
    ASSERT_EQ(LiveWellCount(), 1);
    // The well holds the very fish that was landed, not a copy.
    EXPECT_EQ(LiveWellFish(0), fish);
    EXPECT_EQ(KeptWeightTotal(), 35);

    ASSERT_TRUE(ToggleLiveWell(1));
    ASSERT_NE(FindHotspot(kLiveWellPanelId, 0), nullptr);
    EXPECT_STREQ(LiveWellRowText(0, false), fishing::SpeciesName(0));
    EXPECT_STREQ(LiveWellRowText(0, true), "3 lbs. 8 oz.");
    EXPECT_STREQ(LiveWellRowText(1, false), "");
    EXPECT_STREQ(LiveWellTotalText(), "3 lbs. 8 oz.");
    EXPECT_EQ(PanelHash(kLiveWellPanelId), 17366932948778238742ull);
    // A row with a fish can take the focus; the empty row below it cannot.
    EXPECT_NE(FindHotspot(kLiveWellFirstRowId, 0)->flags & GSHS_FOCUSABLE, 0u);
    EXPECT_EQ(FindHotspot(kLiveWellFirstRowId + 1, 0)->flags & GSHS_FOCUSABLE, 0u);
    // A second, heavier fish of another species: selecting a row changes the
    // detail area and the picture; selecting the first again restores them.
    fishing::Fish* pike = Landed(4, 80);
    // The well is sorted heaviest first, so the pike at 80 takes row 0 and moves the bass to row
    // 1. The total becomes 80 + 35 = 115 tenths, or 11 lbs. 8 oz.
    KeepFish(pike, nullptr);
    ASSERT_EQ(LiveWellFish(0), pike);
    EXPECT_STREQ(LiveWellTotalText(), "11 lbs. 8 oz.");
    Click(kLiveWellFirstRowId + 1);
    EXPECT_EQ(SelectedLiveWellFish(), fish);
    const std::uint64_t bass = PanelHash(kLiveWellPanelId);
    // A click on the weight column selects the row just as one on the name does.
    Click(kLiveWellFirstRowWeightId);
    EXPECT_EQ(SelectedLiveWellFish(), pike);
    EXPECT_NE(PanelHash(kLiveWellPanelId), bass);
    Click(kLiveWellFirstRowId + 1);
    EXPECT_EQ(PanelHash(kLiveWellPanelId), bass);
    // Release acts on the selected fish, so the pike has to be selected again first.
    Click(kLiveWellFirstRowWeightId);
    Click(kLiveWellReleaseId);  // the pike goes back; the bass is selected
    EXPECT_EQ(SelectedLiveWellFish(), fish);
    EXPECT_EQ(pike->list, &world::FishList);
    // Release has handed the fish to world::FishList; the test takes it off that list and frees it
    // itself.
    pike->Unlink();
    delete pike;

    // Release empties the well and closes the window.
    Click(kLiveWellReleaseId);
    EXPECT_EQ(LiveWellCount(), 0);
    EXPECT_FALSE(LiveWellShown());
    EXPECT_EQ(FindHotspot(kLiveWellPanelId, 0), nullptr);
    EXPECT_EQ(fish->list, &world::FishList);
    fish->Unlink();
    delete fish;
}

TEST_F(KeptFishTrip, ATournamentOffersOnlyWhatTheRulesAllow) {
    // The two weights lie on either side of the limit: 9 tenths (0.9 lb) must leave Release alone
    // on offer, 11 tenths (1.1 lb) Keep alone.
    struct Case {
        const char* what;
        i32 species, weight;
        u32 offered, hidden;
        i32 kept;
    };
    // Chain pickerel (5) counts for the pike group above 1.0 lb.
    const Case cases[] = {{"9 tenths pickerel", 5, 9, kFishCaughtRelease, kFishCaughtKeep, 0},
                          {"11 tenths pickerel", 5, 11, kFishCaughtKeep, kFishCaughtRelease, 1}};
    PlayGameKind(1);
    for (const Case& c : cases) {
        // Drops the fish the previous case kept, so the count checked below belongs to this case
        // alone.
        LiveWellClear();
        fishing::Fish* fish = Landed(c.species, c.weight);
        bool offered = false, hidden = false;
        trip.frames = 0;
        trip.onFrame = [&](i32 frame) {
            if (frame != 2) return;
            offered = Offered(c.offered);
            hidden = !Offered(c.hidden);
            CloseFishCaught();  // presses the button left
        };
        EXPECT_EQ(OpenFishCaught(fish), static_cast<i32>(c.offered)) << c.what;
        EXPECT_TRUE(offered) << c.what;
        EXPECT_TRUE(hidden) << c.what;
        EXPECT_EQ(LiveWellCount(), c.kept) << c.what;
        // A fish that was not kept is still the test's to free; a kept one stays in the well.
        if (c.kept == 0) {
            fish->Unlink();
            delete fish;
        }
    }
}

// Goes in through gFightHooks instead of calling the dialog directly, which also checks that the
// hook is wired to it.
TEST_F(KeptFishTrip, LandingsThroughTheFightHookReachTheLiveWellRecord) {
    // Three landings as the fishing library reports them: kept, released, kept.
    struct Landing {
        i32 species, weight;
        u32 button;
    };
    const Landing landings[] = {{0, 35, kFishCaughtKeep}, {4, 80, kFishCaughtRelease}, {2, 52, kFishCaughtKeep}};
    std::vector<fishing::Fish*> landed;
    for (const Landing& l : landings) {
        fishing::Fish* fish = Landed(l.species, l.weight);
        // These fields get recognisable values, partly derived from species and weight, so a field
        // saved in the wrong place or from the wrong fish breaks the byte comparison below.
        fish->fishType = 2;
        fish->preferredModel = 3 + l.species;
        fish->preferredColour = 9;
        fish->alertness = 100 + l.weight;
        fish->spare = 0x01020304;
        trip.frames = 0;
        trip.onFrame = [&](i32 frame) {
            if (frame == 2) Click(l.button);
        };
        fishing::gFightHooks.OpenFishCaught(fish);
        landed.push_back(fish);
    }
    ASSERT_EQ(LiveWellCount(), 2);
    // Order follows weight, not landing: the 52 landed last comes before the 35 landed first, and
    // together they make 87.
    EXPECT_EQ(LiveWellFish(0), landed[2]);
    EXPECT_EQ(LiveWellFish(1), landed[0]);
    EXPECT_EQ(KeptWeightTotal(), 87);
    // The released pike swims off with at least half its stamina.
    EXPECT_EQ(landed[1]->state, fishing::FishState::kSwim);
    EXPECT_FLOAT_EQ(landed[1]->stamina, 60.0f);

    // The saved record: version, count, then each fish heaviest first.
    std::vector<u8> expected;
    // Appends the value's raw bytes, so the argument's type sets the field's width. The casts
    // below are part of the format.
    auto put = [&](auto value) {
        const auto* p = reinterpret_cast<const u8*>(&value);
        expected.insert(expected.end(), p, p + sizeof value);
    };
    put(u32{1});
    put(u16{2});
    // Each fish takes 22 bytes: five 16-bit fields, then three of 32 bits. With the 6-byte header,
    // two fish make 50 bytes.
    for (const fishing::Fish* f : {landed[2], landed[0]}) {
        put(u16{2});
        put(static_cast<u16>(f->species));
        put(static_cast<u16>(f->weight));
        put(static_cast<u16>(3 + f->species));
        put(u16{9});
        put(static_cast<u32>(100 + f->weight));
        put(u32{0x01020304});
        put(60.0f);
    }
    // Filled with 0xAA so that a byte the save skipped does not pass for a written zero.
    std::vector<u8> buffer(128, 0xAA);
    MemRWStream out(static_cast<u32>(buffer.size()), buffer.data());
    ASSERT_TRUE(SaveLiveWell(&out));
    ASSERT_EQ(out.GetPosition(), expected.size());
    EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);

    delete landed[1];
}

TEST_F(KeptFishTrip, LiveWellRowsColourByStateAndSoundOncePerNewRow) {
    // Rows: a pike, a bass and a dead sunfish; rows 4 and 5 are empty.
    fishing::Fish* pike = Landed(4, 80);
    fishing::Fish* bass = Landed(0, 35);
    fishing::Fish* dead = Landed(2, 20);
    for (fishing::Fish* f : {pike, bass, dead}) KeepFish(f, nullptr);
    // Set before the window opens, because the row is expected in the dead colour from its first
    // display.
    SetLiveWellDeathChance(dead, 100.9f);
    ASSERT_TRUE(ToggleLiveWell(1));
    // Gives null both for a missing control and for one that is not a text button.
    auto text = [](u32 id) { return dynamic_cast<MyEditButton*>(FindHotspot(id, 0)); };
    ASSERT_NE(text(kLiveWellFirstRowId), nullptr);
    // The colours of the first row's text as the data gives them: its text,
    // caret and selection colours, all different.
    const i32 normal = text(kLiveWellFirstRowId)->textColour;
    const i32 hover = text(kLiveWellFirstRowId)->caretColour;
    const i32 pressed = text(kLiveWellFirstRowId)->selColour;
    // If two of these colours were equal, the steps below could not tell the states apart.
    ASSERT_NE(normal, hover);
    ASSERT_NE(normal, pressed);
    ASSERT_NE(hover, pressed);
    // The dead fish's row shows the entry nearest to black from the start.
    const i32 deadColour = text(kLiveWellFirstRowId + 2)->textColour;
    const u8 black[3] = {0, 0, 0};
    EXPECT_EQ(deadColour, FindHotspot(kLiveWellPanelId, 0)->buffer->palette->FindNearest(black, 10, 236));
    EXPECT_EQ(text(kLiveWellFirstRowWeightId + 2)->textColour, deadColour);
    for (i32 other : {normal, hover, pressed}) ASSERT_NE(deadColour, other);

    constexpr u32 kUp = 0, kPress = GSBUTTON_DOWN | GSBUTTON_PRESSED, kHold = GSBUTTON_DOWN | GSBUTTON_HELD;
    // The steps form one sequence: each starts from the hover and press state the previous one
    // left, and the sound count is a running total. They cannot be reordered or run singly.
    struct Step {
        const char* what;
        u32 id;
        bool inside;
        u32 left;
        u32 result;
        i32 row, colour;  // the row whose both texts are checked
        i32 sounds;       // rollover sounds so far
    };
    const u32 name = kLiveWellFirstRowId, weight = kLiveWellFirstRowWeightId;
    // A row's two texts share one state. Leaving the name while the pointer is on the weight keeps
    // the hover colour and plays no second sound, and a press holds its colour outside the row
    // until the button is let go. A dead fish's row sounds and accepts the press but keeps its own
    // colour. An empty row takes the hover colour, yet makes no sound and ignores the press, so
    // the count stays at 3 until row 2 is entered again.
    const Step steps[] = {
        {"over row 1's name", name, true, kUp, 0, 0, hover, 1},
        {"on to row 1's weight", weight, true, kUp, 0, 0, hover, 1},
        {"off its name", name, false, kUp, 0, 0, hover, 1},
        {"pressed", weight, true, kPress, GSEV_CONSUMED | GSEV_NOTIFY, 0, pressed, 1},
        {"held", weight, true, kHold, 0, 0, pressed, 1},
        {"held outside", weight, false, kHold, 0, 0, pressed, 1},
        {"let go outside", weight, false, kUp, 0, 0, normal, 1},
        {"over row 2", name + 1, true, kUp, 0, 1, hover, 2},
        {"off row 2", name + 1, false, kUp, 0, 1, normal, 2},
        {"over the dead fish", weight + 2, true, kUp, 0, 2, deadColour, 3},
        {"pressing the dead fish", weight + 2, true, kPress, GSEV_CONSUMED | GSEV_NOTIFY, 2, deadColour, 3},
        {"let go", weight + 2, true, kUp, 0, 2, deadColour, 3},
        {"over an empty row", name + 3, true, kUp, 0, 3, hover, 3},
        {"pressing an empty row", name + 3, true, kPress, 0, 3, hover, 3},
        {"back over row 2", name + 1, true, kUp, 0, 1, hover, 4},
    };
    // Drops sounds recorded while the window was opened, so the counts start from zero.
    trip.sounds.clear();
    for (const Step& s : steps) {
        // The button state reaches the callback through gInput; its event argument says just
        // whether the pointer is inside.
        gInput.left = s.left;
        GSHotspot* h = FindHotspot(s.id, 0);
        ASSERT_NE(h, nullptr) << s.what;
        ASSERT_NE(h->eventCallback, nullptr) << s.what;
        EXPECT_EQ(h->eventCallback(h, s.inside ? GSEV_INSIDE : 0), s.result) << s.what;
        EXPECT_EQ(text(name + static_cast<u32>(s.row))->textColour, s.colour) << s.what;
        EXPECT_EQ(text(weight + static_cast<u32>(s.row))->textColour, s.colour) << s.what;
        EXPECT_EQ(std::count(trip.sounds.begin(), trip.sounds.end(), RolloverSoundId), s.sounds) << s.what;
    }
    gInput.left = 0;
    // A changed colour is drawn: both texts of the hovered row show it, the
    // row left again none of it.
    EXPECT_GT(PixelsOf(name + 1, hover), 0);
    EXPECT_GT(PixelsOf(weight + 1, hover), 0);
    // An event without GSEV_INSIDE tells the name that the pointer has left. The weight text must
    // lose the hover colour too, though it gets no event of its own.
    FindHotspot(name + 1, 0)->eventCallback(FindHotspot(name + 1, 0), 0);
    EXPECT_EQ(PixelsOf(name + 1, hover), 0);
    EXPECT_EQ(PixelsOf(weight + 1, hover), 0);
    EXPECT_GT(PixelsOf(name + 1, normal), 0);

    ToggleLiveWell(0);
    LiveWellClear();
}

}  // namespace
