// Two game processes over loopback with the game's own answers to the
// session: the host's lake id passes the guest's lake list (whose
// order keys are not lake ids) and a guest without the lake is removed and
// told the lake's display name, the
// host's lake conditions reach the guest's lake, the tournament is set up
// from the master list and its field reaches the guest, and the two boats'
// positions, state words and angler actions reach each other's copy.
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/mpboat.h"
#include "net/forked_games.h"
#include "net/gsdplay.h"
#include "net/shell_answers.h"
#include "career/player.h"
#include "net/netsession.h"
#include "scriptedgame.h"
#include "screens/lakeselect.h"
#include "world/lake.h"
#include "world/lakeconditions_state.h"
#include "world/lakedata.h"
#include "session_hooks.h"

namespace net {
namespace {

using net::test::session;

using netforks::RealNow;

// As the sample data has them: order keys 10, 20, ..., lake ids from 90101.
constexpr u32 kOtherId = 90101, kPineId = 90102;
constexpr i32 kOtherKey = 10, kPineKey = 20;

// Whether the guest has Pine Lake in its list, and whether the host is
// still choosing its lake when the guest joins (the fork copies them).
bool gGuestHasPine = true;
bool gHostReadyLate = false;
std::string gShown;

struct BoatSeen {
    u8 seen = 0;
    f32 x = 0, y = 0, heading = 0, speed = 0;
    u32 words[2] = {};
    i32 action = -1;
    i32 colour = -1;
};

struct Outcome {
    u8 started = 0;  // the day started (start state 2)
    u8 lakeConfirmed = 0;
    u8 otherRemoved = 0;  // the other player was in the session and left it
    char shown[96] = {};  // the last text shown
    LakeConditions conditions{};  // the lake's conditions at the end
    u32 fieldHash = 0;            // the tournament's field
    u32 humans = 0;               // named human anglers in the field
    BoatSeen opponent;
    u8 confirmedAtReady = 0;  // the late host: the guest was confirmed by its ready itself
};

// What the host's lake is set to before the game.
LakeConditions HostConditions() {
    LakeConditions c{};
    world::CaptureLakeConditions(&c);
    c.season = 2;
    c.clarity = 3;
    c.airTemperature = 81 | (64u << 16);
    c.weatherType = 4;
    c.windType = 2;
    c.waterLevel = 1.5f;
    return c;
}

u32 FieldHash() {
    u32 h = 2166136261u;
    auto mix = [&h](u32 v) { h = (h ^ v) * 16777619u; };
    for (const career::Competitor& c : career::gTournament.competitors) {
        mix(c.nameId);
        mix(c.homeId);
        mix(c.netId);
        for (char ch : c.name) mix(static_cast<u8>(ch));
    }
    return h;
}

// One game: the host (index 0) or the guest, with the real hooks; only the
// screens, entering a lake and the day's end are stood in for.
[[noreturn]] void RunGame(int index, int out) {
    FillTestSessionNetHooks();
    test::UseScriptedGame(false);
    test::Game().answers.OpenLakeSelect = [](u32) {};
    test::Game().answers.OpenLakeConditions = [](u32) {};
    test::Game().answers.EnterLake = [](const char* name) { return world::gLake && world::gLake->name == name; };
    test::Game().answers.RunOneFrame = [] {};
    test::Game().answers.FishingDayOver = [] { return false; };
    // The lake list below stands in for the one built from the data places.
    test::Game().answers.BuildLakeList = [] {};
    // The players' records (this process is the game's own).
    std::snprintf(career::gPlayer.facts->name, sizeof career::gPlayer.facts->name, "%s", index == 0 ? "Ann" : "Bo");
    std::snprintf(career::gPlayer.city, sizeof career::gPlayer.city, "%s", index == 0 ? "Oslo" : "Kiel");
    std::snprintf(career::gPlayer.state, sizeof career::gPlayer.state, "%s", index == 0 ? "NO" : "DE");

    test::Game().answers.NetText = [](u32 n) { return n == 9 ? std::string("Missing lake:") : std::string(); };
    test::Game().answers.ShowText = [](const char* text) { gShown = text; };
    test::Game().answers.ShowTextOk = [](const char* text) { gShown = text; };
    test::Game().answers.MessageBoxOpen = [] { return false; };

    // Both have Pine Lake loaded and in their lake list, unless the guest
    // lacks it. A late host loads it only when it is ready.
    const bool hasPine = index == 0 || gGuestHasPine;
    const bool lateHost = index == 0 && gHostReadyLate;
    lakeselect::TheLakeList().Clear();
    lakeselect::TheLakeList().Add("Other", kOtherKey, "Other Lake", kOtherId);
    if (hasPine) lakeselect::TheLakeList().Add("Pine", kPineKey, "Pine Lake", kPineId);
    auto loadLake = [hasPine, index] {
        world::gLake = new world::Lake();
        world::gLake->name = hasPine ? "Pine" : "Other";
        world::gLake->record = new LakeData();
        world::gLake->record->lakeId = hasPine ? kPineId : kOtherId;
        std::strcpy(world::gLake->record->displayName, hasPine ? "Pine Lake" : "Other Lake");
        if (index == 0) world::ApplyLakeConditions(HostConditions());
    };
    if (!lateHost) loadLake();
    career::gTournament = career::Tournament{};
    // Without a lake the host narrows its list by the guest's: the list has come.
    static u32 listCame = 0;
    if (lateHost)
        test::Game().answers.LakeListIds = [](u32* out, u32 max) {
            if (!listCame) listCame = RealNow();
            return test::Game().NetGame::LakeListIds(out, max);
        };

    // The boats: the host's angler is fighting a fish, the guest has none.
    fishing::gBoat = new fishing::Boat();
    fishing::gBoat->position = index == 0 ? Point3F{120.5f, 340.25f, 0} : Point3F{-50.0f, 75.0f, 0};
    fishing::gBoat->rotation.z = index == 0 ? 1.25f : -2.0f;
    fishing::gBoat->speed = index == 0 ? 4.5f : 0.75f;
    fishing::gBoat->StoreStateWords();
    if (index == 0) {
        fishing::gCaster = new fishing::Caster();
        fishing::gCaster->action = fishing::CasterAction::kFighting;
    }

    const u32 deadline = RealNow() + netforks::kGameGuardMs;
    netforks::OpenLoopbackTournament(session, index, deadline, !lateHost);
    Outcome o;
    bool started = false;
    bool sawOther = false;
    u32 readyAt = 0;
    while (RealNow() < deadline && session.comm) {
        PumpNetworkGame(session);
        if (!session.players) break;
        const auto findOther = [] {
            const NetPlayerEntry* other = nullptr;
            for (const NetPlayerEntry& e : *session.players) {
                if (e.id == 0) break;
                if (e.id != session.localId) other = &e;
            }
            return other;
        };
        // The late host has chosen its lake a little after the guest's list
        // came; its ready confirms the guest there and then, with no word
        // from the guest in between (its next hello is five seconds on).
        if (lateHost && !readyAt && listCame && RealNow() - listCame >= 200) {
            loadLake();
            MarkPlayerReady(session);
            readyAt = RealNow();
            const NetPlayerEntry* guest = findOther();
            o.confirmedAtReady = guest && guest->lakeConfirmed;
        }
        const NetPlayerEntry* other = findOther();
        // The host may take the guest in and remove it within one pump, so
        // its removal notice also counts as having seen it.
        sawOther = sawOther || other || (index == 0 && !gShown.empty());
        if (sawOther && !other) {
            o.otherRemoved = 1;
            break;
        }
        // The host presses Start once the guest has the lake.
        if (index == 0 && !started && other && other->lakeConfirmed) {
            o.lakeConfirmed = 1;
            started = MasterListStart(session) == 1;
        }
        if (session.startState == 2) o.started = 1;
        if (other && other->boat) {
            const auto* boat = static_cast<const fishing::MPBoat*>(other->boat);
            // A new opponent boat stands at 0; the first state moves it.
            if (boat->position.x != 0) {
                o.opponent = BoatSeen{1,
                                      boat->position.x,
                                      boat->position.y,
                                      boat->rotation.z,
                                      boat->speed,
                                      {boat->stateWords[0], boat->stateWords[1]},
                                      boat->anglerAction,
                                      boat->colourIndex};
                if (o.started) break;
            }
        }
        usleep(5000);
    }
    std::snprintf(o.shown, sizeof o.shown, "%s", gShown.c_str());
    world::CaptureLakeConditions(&o.conditions);
    o.fieldHash = FieldHash();
    for (const career::Competitor& c : career::gTournament.competitors) o.humans += c.netId != 0 && !c.name.empty();
    if (write(out, &o, sizeof o) != sizeof o) _exit(5);
    netforks::StayUntilReleased([] {
        if (session.comm) PumpNetworkGame(session);
    });
    _exit(0);
}

std::vector<Outcome> RunHostAndGuest(bool guestHasPine, int portSlot, bool hostReadyLate = false) {
    const u16 base = static_cast<u16>(36000 + ((getpid() + 700 + portSlot * 500) % 1500) * 16);
    const std::string ports = std::to_string(base) + "-" + std::to_string(base + 7);
    setenv("KV_DPLAY_PORTS", ports.c_str(), 1);
    gNetIniFile.clear();
    gGuestHasPine = guestHasPine;
    gHostReadyLate = hostReadyLate;
    return netforks::RunForkedGames<Outcome>(2, RunGame);
}

TEST(RealHooksLoopback, AGuestWithoutTheHostsLakeIsRemovedAndToldItsDisplayName) {
    const std::vector<Outcome> o = RunHostAndGuest(false, 1);
    EXPECT_EQ(o[0].lakeConfirmed, 0);
    EXPECT_EQ(o[0].otherRemoved, 1);
    EXPECT_STREQ(o[0].shown, "Player Bo is being removed because they don't have the current lake");
    EXPECT_STREQ(o[1].shown, "Missing lake: Pine Lake.");
    EXPECT_EQ(o[1].started, 0);
}

TEST(RealHooksLoopback, LakeConditionsTournamentAndBoatsReachTheOtherGame) {
    const std::vector<Outcome> o = RunHostAndGuest(true, 0);
    const Outcome& host = o[0];
    const Outcome& guest = o[1];
    // The lake id was found in the guest's list: confirmed, not removed.
    EXPECT_EQ(host.lakeConfirmed, 1);
    EXPECT_EQ(host.started, 1);
    EXPECT_EQ(guest.started, 1);
    // The host's conditions were captured, sent and applied to the guest's lake.
    const LakeConditions want = HostConditions();
    EXPECT_EQ(guest.conditions.season, want.season);
    EXPECT_EQ(guest.conditions.clarity, want.clarity);
    EXPECT_EQ(guest.conditions.airTemperature, want.airTemperature);
    EXPECT_EQ(guest.conditions.weatherType, want.weatherType);
    EXPECT_EQ(guest.conditions.windType, want.windType);
    EXPECT_EQ(guest.conditions.waterLevel, want.waterLevel);
    // The host set the tournament up; the guest has the same field, with
    // both players named.
    EXPECT_EQ(guest.fieldHash, host.fieldHash);
    EXPECT_EQ(host.humans, 2u);
    EXPECT_EQ(guest.humans, 2u);
    // Each boat's copy in the other game.
    struct Want {
        const char* who;
        const BoatSeen& seen;
        f32 x, y, heading, speed;
        i32 action;
    } const boats[] = {
        {"the guest's boat at the host", host.opponent, -50.0f, 75.0f, -2.0f, 0.75f, fishing::CasterAction::kIdle},
        {"the host's boat at the guest", guest.opponent, 120.5f, 340.25f, 1.25f, 4.5f,
         fishing::CasterAction::kFighting},
    };
    for (const Want& w : boats) {
        SCOPED_TRACE(w.who);
        ASSERT_EQ(w.seen.seen, 1);
        EXPECT_EQ(w.seen.x, w.x);
        EXPECT_EQ(w.seen.y, w.y);
        EXPECT_EQ(w.seen.heading, w.heading);
        EXPECT_EQ(w.seen.speed, w.speed);
        EXPECT_EQ(w.seen.words[0], std::bit_cast<u32>(w.heading));
        EXPECT_EQ(w.seen.words[1], std::bit_cast<u32>(w.speed));
        EXPECT_EQ(w.seen.action, w.action);
        EXPECT_GE(w.seen.colour, 0);
        EXPECT_LT(w.seen.colour, fishing::kOpponentColourCount);
    }
}

// The guest joins while the host is still choosing its lake: the host
// keeps the guest's lake list and, once ready, confirms the guest and
// starts it at once instead of at the guest's next hello five seconds on;
// the day then starts for both.
TEST(RealHooksLoopback, AGuestWhoJoinedBeforeTheHostWasReadyIsStartedWhenItIs) {
    const std::vector<Outcome> o = RunHostAndGuest(true, 2, true);
    EXPECT_EQ(o[0].lakeConfirmed, 1);
    EXPECT_EQ(o[0].confirmedAtReady, 1);
    EXPECT_EQ(o[0].started, 1);
    EXPECT_EQ(o[1].started, 1);
    EXPECT_EQ(o[1].opponent.seen, 1);
}

}  // namespace
}  // namespace net
