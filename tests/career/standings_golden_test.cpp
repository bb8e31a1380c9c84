// The standings screen drawn from the sample data: after a scripted first
// day the screen's interface, loaded through the game's interface class into
// a memory picture, shows its title, heading, day line and the field's
// columns as lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/listbox.h"
#include "applib/palette.h"
#include "applib/textentry.h"
#include "base/lasterror.h"
#include "base/random.h"
#include "career/careerscreens.h"
#include "career/tournament_fixture.h"
#include "mkdata/mkdata.h"
#include "support/fnv.h"
#include "support/fresh_career_screens.h"
#include "support/sound_recorder.h"

namespace {

using namespace career;
using careertest::gLog;

class StandingsGolden : public careertest::TournamentTest {
protected:
    static void SetUpTestSuite() { built = mkdata::CareerScreenFiles(&items, &buildError); }
    static void TearDownTestSuite() { items.clear(); }
    void SetUp() override {
        TournamentTest::SetUp();
    }
    void TearDown() override {
        UnloadText(kStandingsTextFirstId);
        TournamentTest::TearDown();
    }
    // The sample screens' files in the test's game directory.
    void MakeScreenFiles() {
        for (const mkdata::Item& item : items)
            if (item.name.find('/') == std::string::npos && item.name != "NPCNames.gst")
                dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
    }
    static inline mkdata::Items items;
    static inline bool built = false;
    static inline std::string buildError;
    FreshCareerScreens freshScreens;
};

i32 Count(const GSBuffer& b, const GSIButton& c, u8 colour) {
    i32 n = 0;
    for (i32 y = c.y; y < c.y + c.height; ++y)
        for (i32 x = c.x; x < c.x + c.width; ++x) n += b.pixels[static_cast<std::size_t>(y) * b.stride + x] == colour;
    return n;
}

TEST_F(StandingsGolden, TheTextsAreDrawnAndTheColumnsAreListsOfTheField) {
    ASSERT_TRUE(built) << buildError;
    MakeScreenFiles();
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Sam Shore");
    std::snprintf(gPlayer.city, sizeof gPlayer.city, "Elk Bend");
    std::snprintf(gPlayer.state, sizeof gPlayer.state, "MT");
    gSession.tournamentSettings.days = 3;
    gTournament.Setup(0);
    gTournament.facts->day = 1;
    InitRandom();
    SeedRandom(77);
    gLog.liveWell = {{0, 80, 0}, {0, 52, 0}};

    GSBuffer picture(640, 480, 8, true);
    picture.Clear(0);
    GSBuffer* previous = GSBuffer::SetCurrent(&picture);
    ProgInterface screen;
    const u32 group = screen.Load("Standings.gsi", 0);
    ASSERT_NE(group, 0u) << GetLastErr();
    ShowStandings(true);
    InitStandings(nullptr, nullptr);
    // Drawn as the screen switcher draws a new screen: every control of the
    // group once, in the list's drawing order.
    SetHotspotRedraw(1, 0, group);
    DrawHotspots(0, group);

    // The day line and the title are text displays showing their texts.
    auto* day = dynamic_cast<MyEditButton*>(FindButton(25518));
    ASSERT_NE(day, nullptr);
    ASSERT_NE(day->text, nullptr);
    EXPECT_STREQ(day->text, "DAY 1 OF 3");
    EXPECT_GT(Count(picture, *day, static_cast<u8>(day->textColour)), 20);
    auto* title = dynamic_cast<MyEditButton*>(FindButton(25503));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->text, "DAILY STANDINGS");
    // The name column is a list of the field, one competitor a row.
    auto* names = dynamic_cast<MyStringListBox*>(FindButton(25507));
    ASSERT_NE(names, nullptr);
    const std::string& column = ControlText(25507);
    EXPECT_GT(names->rowCount, 1);
    EXPECT_EQ(names->rowCount, static_cast<i32>(std::count(column.begin(), column.end(), '\n')));
    const std::string leader = names->RowText(0);
    EXPECT_FALSE(leader.empty());
    // Every column shows its rows on the screen, in the list's text colour;
    // the marker column draws a picture on the holders' rows and never its
    // texts.
    for (u32 id : {25506u, 25507u, 25508u, 25509u, 25510u}) {
        auto* list = dynamic_cast<MyStringListBox*>(FindButton(id));
        ASSERT_NE(list, nullptr) << id;
        EXPECT_GT(Count(picture, *list, static_cast<u8>(list->normalColour)), 40) << id;
    }
    auto* markers = dynamic_cast<MyStringListBox*>(FindButton(25521));
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(Count(picture, *markers, static_cast<u8>(markers->normalColour)), 0);
    std::uint64_t hash = kFnvOffset;
    for (i32 y = 0; y < picture.height; ++y)
        hash = Fnv1a(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride,
                     static_cast<std::size_t>(picture.width), hash);
    screen.Unload();
    GSBuffer::SetCurrent(previous);
    EXPECT_EQ(hash, 12254348986984966542ull) << hash;
}

}  // namespace

namespace {

using namespace career;

// The last day's standings opened through the screen switcher: the final
// layout is the screen shown, filled once.
TEST_F(StandingsGolden, TheLastDayOpensTheFinalLayoutThroughTheSwitcher) {
    ASSERT_TRUE(built) << buildError;
    MakeScreenFiles();
    gSession.tournamentSettings.days = 1;
    gTournament.Setup(0);
    gTournament.facts->day = 1;
    careertest::gLog.liveWell = {{0, 80, 0}};
    GSBuffer picture(640, 480, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&picture);
    ShowStandings(true);
    EXPECT_NE(FindButton(25519), nullptr);  // the prize column: the final layout
    EXPECT_EQ(ControlText(25503), "FINAL STANDINGS");
    EXPECT_EQ(gTournament.facts->day, 2u);  // the day ended once
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    GSBuffer::SetCurrent(previous);
}

}  // namespace

namespace {

using namespace career;

// The day launch screen from the sample data takes the palette of the lake
// invitation, and its launch button plays the rollover sound once each time
// the mouse comes onto it. The network game's three settings read-outs are
// filled in a network game and hidden in single play (empty boxes there).
TEST_F(StandingsGolden, TheLaunchScreenTakesItsPaletteHoverSoundAndReadoutsByTheGame) {
    ASSERT_TRUE(built) << buildError;
    MakeScreenFiles();
    gSession.tournamentSettings.days = 2;
    gTournament.facts->day = 1;
    for (const bool net : {false, true}) {
        SCOPED_TRACE(net ? "network" : "single play");
        gSession.network.inProgress = net;
        SoundRecorder sound;
        GSBuffer picture(640, 480, 8, true);
        GSBuffer* previous = GSBuffer::SetCurrent(&picture);
        ProgInterface screen;
        ASSERT_NE(screen.Load("LaunchWeighIn.gsi", 0), 0u) << GetLastErr();
        screen.SetBuffer(&picture);
        InitLaunchWeighIn(&screen, "LaunchWeighIn.gsi");
        GSPalette invite;
        ASSERT_TRUE(invite.Load(kLakeInvitePalette));
        invite.SetSystemColors();
        ASSERT_NE(picture.palette, nullptr);
        for (i32 i = 10; i < 246; ++i) {
            EXPECT_EQ(picture.palette->entries[i].red, invite.entries[i].red) << i;
            EXPECT_EQ(picture.palette->entries[i].green, invite.entries[i].green) << i;
        }

        ASSERT_NE(FindHotspot(kLaunchButtonId, 0), nullptr);
        for (u32 flags : {GSEV_INSIDE, GSEV_INSIDE, 0u, GSEV_INSIDE}) SendHotspotEvent(kLaunchButtonId, flags);
        EXPECT_EQ(sound.PlayedIds(), (std::vector<i32>{RolloverSoundId, RolloverSoundId}));

        for (const u32 id : {25609u, 25610u, 25611u}) {
            const GSHotspot* readout = FindHotspot(id, 0);
            ASSERT_NE(readout, nullptr) << id;
            EXPECT_EQ((readout->flags & GSHS_HIDDEN) != 0, !net) << id;
            EXPECT_EQ(ControlText(id).empty(), !net) << id;
        }
        EXPECT_EQ(ControlText(25609).rfind("DAY: 1 of 2", 0) == 0, net) << ControlText(25609);
        screen.Unload();
        GSBuffer::SetCurrent(previous);
        ClearControlTexts();
    }
}

}  // namespace
