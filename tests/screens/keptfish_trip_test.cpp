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
#include "screens/simpanel_install.h"
#include "support/buffer_hash.h"
#include "support/sound_recorder.h"
#include "support/shell_media.h"

using namespace mainwintest;
using namespace screens;

namespace {

constexpr i32 kRunawayFrames = 200;

struct Trip {
    i32 frames = 0;
    std::function<void(i32 frame)> onFrame;
    std::vector<i32> sounds;
    i32 mode = 0;
};
Trip* gTrip = nullptr;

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
        std::vector<std::string> names = mkdata::LiveWellVolumeMembers();
        for (const std::string& n : mkdata::FishCaughtVolumeMembers()) names.push_back(n);
        for (const std::string& name : names) {
            const mkdata::Item* item = mkdata::FindItem(items, name);
            ASSERT_NE(item, nullptr) << name;
            dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
        }
        savedWell = gLiveWellEnv;
        savedCaught = gFishCaughtEnv;
        LiveWellClear();
        InstallSimPanelHooks();
        gTrip = &trip;
        gCareerHooks.GameMode = [] { return gTrip->mode; };
        savedFight = fishing::gFightHooks;
        fishing::gFightHooks.TournamentSpecies = [] { return 1; };  // pike
        fishing::gFightHooks.TournamentMinWeight = [] { return 0; };
        TestMediaInUse().onJoystickPoll = [] {  // once at each dialog frame's start
            ++gTrip->frames;
            if (gTrip->frames > kRunawayFrames) EndDialogInterface(nullptr, 0);
            if (gTrip->onFrame) gTrip->onFrame(gTrip->frames);
        };
        sound.emplace();
        sound->onPlay = [](const SoundRecorder::Played& p) { gTrip->sounds.push_back(static_cast<i32>(p.id)); };
    }
    void TearDown() override {
        ToggleLiveWell(0);
        LiveWellClear();
        gLiveWellEnv = savedWell;
        gFishCaughtEnv = savedCaught;
        fishing::gFightHooks = savedFight;
        gCareerHooks = AppCareerHooks{};
        ResetScreensForTesting();
        ResetProgramLoops();
        gTrip = nullptr;
        sound.reset();
        MainWindowTest::TearDown();
    }
    static fishing::Fish* Landed(i32 species, i32 weight) {
        auto* fish = new fishing::Fish();
        fish->species = species;
        fish->weight = weight;
        fish->initialStamina = 100;
        fish->stamina = 60;
        return fish;
    }
    static void Click(u32 id) {
        GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr) << id;
        ASSERT_NE(h->notifyCallback, nullptr) << id;
        h->notifyCallback(id, 0);
    }
    static bool Offered(u32 id) {
        const GSHotspot* h = FindHotspot(id, 0);
        return h != nullptr && (h->flags & (GSHS_HIDDEN | GSHS_DISABLED)) == 0;
    }
    static std::uint64_t PanelHash(u32 id) {
        GSBuffer* buffer = FindHotspot(id, 0)->buffer;
        DrawHotspots(0, FindHotspot(id, 0)->group);
        return HashBufferPixels(buffer);
    }

    Trip trip;
    LiveWellEnv savedWell;
    FishCaughtEnv savedCaught;
    fishing::FightHooks savedFight;
    std::optional<SoundRecorder> sound;
};

TEST_F(KeptFishTrip, AKeptFishShowsInTheLiveWell) {
    fishing::Fish* fish = Landed(0, 35);
    bool bothOffered = false;
    i32 clicks = 0;
    std::uint64_t dialog = 0;
    std::string shownName, shownWeight;
    trip.onFrame = [&](i32 frame) {
        if (frame != 2) return;
        bothOffered = Offered(kFishCaughtKeep) && Offered(kFishCaughtRelease);
        // The two text lines of the dialog are the text controls it writes into.
        const char* name = GetEditBuffer(kFishCaughtNameId);
        const char* weight = GetEditBuffer(kFishCaughtWeightId);
        shownName = name != nullptr ? name : "(no text control)";
        shownWeight = weight != nullptr ? weight : "(no text control)";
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
    EXPECT_EQ(std::count(trip.sounds.begin(), trip.sounds.end(), 3173), 1);
    ASSERT_EQ(LiveWellCount(), 1);
    EXPECT_EQ(LiveWellFish(0), fish);
    EXPECT_EQ(KeptWeightTotal(), 35);

    ASSERT_TRUE(ToggleLiveWell(1));
    ASSERT_NE(FindHotspot(kLiveWellPanelId, 0), nullptr);
    EXPECT_STREQ(LiveWellRowText(0, false), fishing::SpeciesName(0));
    EXPECT_STREQ(LiveWellRowText(0, true), "3 lbs. 8 oz.");
    EXPECT_STREQ(LiveWellRowText(1, false), "");
    EXPECT_STREQ(LiveWellTotalText(), "3 lbs. 8 oz.");
    EXPECT_EQ(PanelHash(kLiveWellPanelId), 17366932948778238742ull);
    EXPECT_NE(FindHotspot(kLiveWellFirstRowId, 0)->flags & GSHS_FOCUSABLE, 0u);
    EXPECT_EQ(FindHotspot(kLiveWellFirstRowId + 1, 0)->flags & GSHS_FOCUSABLE, 0u);
    // A second, heavier fish of another species: selecting a row changes the
    // detail area and the picture; selecting the first again restores them.
    fishing::Fish* pike = Landed(4, 80);
    KeepFish(pike, nullptr);
    ASSERT_EQ(LiveWellFish(0), pike);
    EXPECT_STREQ(LiveWellTotalText(), "11 lbs. 8 oz.");
    Click(kLiveWellFirstRowId + 1);
    EXPECT_EQ(SelectedLiveWellFish(), fish);
    const std::uint64_t bass = PanelHash(kLiveWellPanelId);
    Click(kLiveWellFirstRowWeightId);
    EXPECT_EQ(SelectedLiveWellFish(), pike);
    EXPECT_NE(PanelHash(kLiveWellPanelId), bass);
    Click(kLiveWellFirstRowId + 1);
    EXPECT_EQ(PanelHash(kLiveWellPanelId), bass);
    Click(kLiveWellFirstRowWeightId);
    Click(kLiveWellReleaseId);  // the pike goes back; the bass is selected
    EXPECT_EQ(SelectedLiveWellFish(), fish);
    EXPECT_EQ(pike->list, &world::FishList);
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
    struct Case {
        const char* what;
        i32 species, weight;
        u32 offered, hidden;
        i32 kept;
    };
    // Chain pickerel (5) counts for the pike group above 1.0 lb.
    const Case cases[] = {{"9 tenths pickerel", 5, 9, kFishCaughtRelease, kFishCaughtKeep, 0},
                          {"11 tenths pickerel", 5, 11, kFishCaughtKeep, kFishCaughtRelease, 1}};
    trip.mode = 1;
    for (const Case& c : cases) {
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
        if (c.kept == 0) {
            fish->Unlink();
            delete fish;
        }
    }
}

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
    EXPECT_EQ(LiveWellFish(0), landed[2]);
    EXPECT_EQ(LiveWellFish(1), landed[0]);
    EXPECT_EQ(KeptWeightTotal(), 87);
    // The released pike swims off with at least half its stamina.
    EXPECT_EQ(landed[1]->state, fishing::FishState::kSwim);
    EXPECT_FLOAT_EQ(landed[1]->stamina, 60.0f);

    // The saved record: version, count, then each fish heaviest first.
    std::vector<u8> expected;
    auto put = [&](auto value) {
        const auto* p = reinterpret_cast<const u8*>(&value);
        expected.insert(expected.end(), p, p + sizeof value);
    };
    put(u32{1});
    put(u16{2});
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
    std::vector<u8> buffer(128, 0xAA);
    MemRWStream out(static_cast<u32>(buffer.size()), buffer.data());
    ASSERT_TRUE(SaveLiveWell(&out));
    ASSERT_EQ(out.GetPosition(), expected.size());
    EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);

    delete landed[1];
}

}  // namespace
