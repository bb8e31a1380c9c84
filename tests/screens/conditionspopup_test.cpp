// The conditions pop-up's commands on a lake of the test's own: each step
// button changes the lake's condition both ways and the working record
// follows; a network host's change goes to the other players, a guest and a
// tournament change nothing; and the toggle with its menu check.
#include "screens/conditionspopup_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/gamehooks.h"
#include "applib/gstext.h"
#include "support/session_facts.h"
#include "support/tempdir.h"
#include "screens/lakeselect_screen.h"
#include "world/lake.h"

using namespace conditionspopup;

namespace {

struct Net {
    i32 broadcasts = 0;
};
Net* gNet = nullptr;

// The game played: of the kind, alone or over the network (hosting or not).
void Play(i32 mode, bool networked = false, bool host = true) {
    PlayGameKind(mode, networked);
    gSession.network.host = host;
}

class ConditionsPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNet = &net;
        gLakeScreenHooks.BroadcastLakeConditions = [](const LakeConditions&) { ++gNet->broadcasts; };
        lake = std::make_unique<world::Lake>();
        lake->record = new LakeData();
        lake->record->winterAllowed = 0;
        lake->fishingStart = {6, 30, 0, 0};
        Weather& w = lake->weather;
        w.SetType(0, false);
        w.airTemperature = 60;
        w.waterTemperature = 40;
        w.SetWaterClarity(0);
        w.clock.SetTime(13, 10, 0, 0);
        lake->season = 2;
        world::gLake = lake.get();
        ThePopup() = PopupState{};
    }
    void TearDown() override {
        world::gLake = nullptr;
        lake.reset();
        gAppCareerHooks = AppCareerHooks{};
        gLakeScreenHooks = LakeScreenHooks{};
        gAppScreenHooks = AppScreenHooks{};
        gNet = nullptr;
    }
    void Click(u32 id, bool right = false) {
        ThePopup().reverseStep = right;
        ConditionsPopupHandler(id, 0);
        EXPECT_FALSE(ThePopup().reverseStep);
    }

    Net net;
    FreshState<SessionFacts> freshSession{gSession};
    std::unique_ptr<world::Lake> lake;
};

}  // namespace

TEST_F(ConditionsPopupTest, StepButtonsChangeTheLakeBothWays) {
    Weather& w = lake->weather;
    Click(kAirButton);
    EXPECT_EQ(w.airTemperature, 65);
    Click(kWaterButton, true);  // 40 backwards wraps to 80
    EXPECT_EQ(w.waterTemperature, 80);
    EXPECT_EQ(ThePopup().record.waterTemperature & 0xFFFFu, 80u);
    Click(kSeasonButton);  // fall -> spring: no winter on this lake
    EXPECT_EQ(lake->season, 0);
    Click(kSeasonButton, true);
    EXPECT_EQ(lake->season, 2);
    EXPECT_EQ(ThePopup().record.season, 2u);
    Click(kClarityButton, true);
    EXPECT_EQ(w.waterClarity, 4);
    Click(kSkyButton);
    EXPECT_EQ(w.type, 3);
    Click(kPartOfDayButton);  // afternoon -> evening
    EXPECT_EQ(w.clock.hour, 18);
    Click(kPartOfDayButton);  // evening -> the lake's morning start
    EXPECT_EQ(w.clock.hour, 6);
    EXPECT_EQ(w.clock.minute, 30);
    EXPECT_EQ(ThePopup().record.timeOfDay[0], 6u);
    ThePopup().wind.SetByHand(45);
    Click(kWindSpeedButton);
    EXPECT_EQ(ThePopup().wind.handSpeed, 1);
    EXPECT_EQ(w.windType, 1);
    EXPECT_TRUE(ThePopup().handWind);
    Click(kWindDirectionButton, true);
    EXPECT_EQ(ThePopup().handDirection, 7);
    EXPECT_EQ(net.broadcasts, 0);  // not networked
}

TEST_F(ConditionsPopupTest, OnlyTheFreeFishingHostOrSolePlayerChangesConditions) {
    struct Case {
        const char* who;
        bool networked, host;
        i32 mode;
        bool editable;
    };
    const Case cases[] = {{"alone", false, true, 0, true},
                          {"host", true, true, 0, true},
                          {"guest", true, false, 0, false},
                          {"tournament", false, true, 1, false},
                          {"career", false, true, 2, false}};
    for (const Case& c : cases) {
        Play(c.mode, c.networked, c.host);
        EXPECT_EQ(PopupEditable(), c.editable) << c.who;
    }
    // A tournament's pop-up only closes: its step commands change nothing.
    Play(1);
    Click(kAirButton);
    EXPECT_EQ(lake->weather.airTemperature, 60);
    // A host's change goes to the others.
    Play(0, true, true);
    Click(kAirButton);
    EXPECT_EQ(lake->weather.airTemperature, 65);
    EXPECT_EQ(net.broadcasts, 1);
}

namespace {
struct Tourney {
    i32 format;
    u32 day;  // 0: none running
    i32 days;
};
std::string* gOffer = nullptr;
// The offer's box: notes the text and answers No.
struct OfferBox final : GenericMessages {
    i32 ShowText(const char* text, const char*, const char*, const char*) const override {
        *gOffer = text;
        return 0;
    }
};
}  // namespace

TEST_F(ConditionsPopupTest, TheWeighInOfferNamesTheFinalHolesDeadlineOnlyOnTheLastDay) {
    TempDir dir(true);
    // Groups by place: group 14's texts 9 to 12 make the offer's sentences.
    std::string table = "Kovra 3D\r\n";
    for (i32 group = 1; group <= 13; ++group) table += "#" + std::to_string(group) + "\r\n-\r\n";
    table += "#14\r\n";
    for (i32 entry = 0; entry <= 8; ++entry) table += "-\r\n";
    table += "Travelling takes\r\nYou arrive at\r\nThe weigh-in closes at\r\nTravel now?\r\n";
    dir.MakeFile("Messages.gst", table);
    ASSERT_NE(LoadText(1000000, "Messages.gst", 0), nullptr);
    lake->fishingEnd = {17, 0, 0, 0};
    std::string offer;
    gOffer = &offer;
    gLakeScreenHooks.FinalDayWeighIn = [](i32* hour, i32* minute) {
        *hour = 14, *minute = 30;
        return true;
    };
    struct Case {
        Tourney t;
        const char* weighIn;
    };
    const Case cases[] = {
        {{1, 0, 3}, "5:00 PM"},  // no tournament
        {{0, 3, 3}, "5:00 PM"},  // Standard
        {{1, 2, 3}, "5:00 PM"},  // Holes before its last day
        {{1, 3, 3}, "2:30 PM"},  // Holes, last day
        {{1, 1, 1}, "2:30 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.t.format << " day " << c.t.day);
        gSession.tournament.day = c.t.day;
        gSession.tournamentSettings.format = c.t.format;
        gSession.tournamentSettings.days = c.t.days;
        offer.clear();
        EXPECT_FALSE(gameclock::OfferTravelToWeighIn(OfferBox{}));
        // No boat and no start: no trip, which is said so, and the arrival
        // is now. The arrival and the weigh-in are sentences of their own,
        // their times without the blank that pads a short hour.
        EXPECT_EQ(offer, "Travelling takes less than a minute.\nYou arrive at 1:10 PM. The weigh-in closes at " +
                             std::string(c.weighIn) + ".\n\nTravel now?");
    }
    gOffer = nullptr;
    UnloadText(1000000);
}

// The travel offer's answer: only the button labelled with the consent text
// moves the clock on by the trip; the refusal, or a box that could not open,
// leaves it. The box gives 1 for its first button and 0 for its second.
TEST_F(ConditionsPopupTest, OnlyTheYesButtonOfTheWeighInOfferTravels) {
    TempDir dir(true);
    // Groups by place: 6 gives the consent text, 7 the refusal.
    dir.MakeFile("Messages.gst", std::string("Kovra 3D\r\n#1\r\nOK\r\n#2\r\n-\r\n#3\r\n-\r\n#4\r\n-\r\n"
                                             "#5\r\n-\r\n#6\r\nYes\r\n#7\r\nNo\r\n"));
    ASSERT_NE(LoadText(1000000, "Messages.gst", 0), nullptr);
    // No station and no boat: the trip runs from the lake's corner to its
    // first start, an hour away at 40 mph.
    lake->record->startCount = 1;
    lake->record->starts[0] = LakePoint{64374, 0, 0};
    struct Press final : GenericMessages {
        const char* pressed = nullptr;
        i32 ShowText(const char*, const char* b1, const char* b2, const char*) const override {
            if (pressed == nullptr) return -1;
            if (b1 != nullptr && std::string(b1) == pressed) return 1;
            if (b2 != nullptr && std::string(b2) == pressed) return 0;
            return -2;  // no such button
        }
    };
    struct Case {
        const char* pressed;
        bool travels;
    };
    for (const Case c : {Case{"Yes", true}, Case{"No", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.pressed != nullptr ? c.pressed : "no box");
        lake->weather.clock.SetTime(13, 10, 0, 0);
        Press box;
        box.pressed = c.pressed;
        EXPECT_EQ(gameclock::OfferTravelToWeighIn(box), c.travels);
        EXPECT_EQ(lake->weather.clock.hour, c.travels ? 14 : 13);
        EXPECT_EQ(lake->weather.clock.minute, 10);
    }
    UnloadText(1000000);
}

TEST_F(ConditionsPopupTest, ReadoutsAreRewrittenOnlyWhenTheirValueChanges) {
    PopupState& p = ThePopup();
    lake->fishingEnd = {18, 0, 0, 0};
    RefreshReadouts();
    EXPECT_STREQ(p.texts[kTimeCache], "1:10 PM");
    EXPECT_EQ(p.caches[kTimeCache], 13 * 60 + 10);
    EXPECT_STREQ(p.texts[5], "60\xB0");
    EXPECT_STREQ(p.texts[6], "40\xB0");
    EXPECT_EQ(p.caches[0], 1);  // afternoon
    EXPECT_EQ(p.caches[2], 2);  // fall
    EXPECT_EQ(p.caches[7], 0);

    // An unchanged value keeps what its read-out shows; a cache of -1 forces
    // the rewrite.
    std::snprintf(p.texts[5], sizeof p.texts[5], "stale");
    RefreshReadouts();
    EXPECT_STREQ(p.texts[5], "stale");
    p.caches[5] = -1;
    RefreshReadouts();
    EXPECT_STREQ(p.texts[5], "60\xB0");

    // A step rewrites its own read-out at once; the clock's follows the lake.
    Click(kAirButton);
    EXPECT_STREQ(p.texts[5], "65\xB0");
    EXPECT_EQ(p.caches[5], 65);
    lake->weather.clock.SetTime(0, 5, 0, 0);
    RefreshReadouts();
    EXPECT_STREQ(p.texts[kTimeCache], "12:05 AM");
    EXPECT_EQ(p.caches[0], 0);  // morning
}

TEST_F(ConditionsPopupTest, OutsideFreeFishingThePartOfDayReadoutShowsTheWeighInDeadline) {
    Play(1);
    lake->fishingEnd = {17, 45, 0, 0};
    PopupState& p = ThePopup();
    RefreshReadouts();
    EXPECT_STREQ(p.texts[0], "5:45 PM");
    EXPECT_EQ(p.caches[0], -1);  // the part of day is not shown
    // A Holes tournament's final day weighs in at its own time.
    gLakeScreenHooks.FinalDayWeighIn = [](i32* hour, i32* minute) {
        *hour = 14;
        *minute = 0;
        return true;
    };
    p.caches[kDeadlineCache] = -1;
    RefreshReadouts();
    EXPECT_STREQ(p.texts[0], "2:00 PM");
}
