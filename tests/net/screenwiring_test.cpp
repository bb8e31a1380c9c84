// The network game's kind as the screen wiring reports it to the shell: the
// network game's own while one runs, the single-player screens' otherwise.
#include <gtest/gtest.h>

#include "app/gamehooks.h"
#include "net/netsession.h"
#include "net/lakescreen_answers.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "wiring/answers.h"

namespace net {
namespace {

TEST(ScreenWiringTest, TheGameKindFollowsTheNetworkGameWhileOneRuns) {
    const AppCareerHooks savedCareer = ::gCareerHooks;
    const LakeScreenHooks savedLake = gLakeScreenHooks;
    const bool wasNetwork = gNet.networkGame;
    const u32 wasTournament = gNet.tournamentGame;
    wiring::WireCareerFromNet();
    wiring::WireAppFromNet();
    wiring::WireScreensFromNet();
    SetFrontEndGameType(2);  // a career chosen before
    struct Case {
        bool network;
        u32 tournament;
        i32 kind;
    };
    for (const Case c : {Case{true, 1, 1}, Case{true, 0, 0}, Case{false, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "network " << c.network << " tournament " << c.tournament);
        gNet.networkGame = c.network;
        gNet.tournamentGame = c.tournament;
        EXPECT_EQ(::gCareerHooks.GameMode(), c.kind);
    }
    gNet.networkGame = wasNetwork;
    gNet.tournamentGame = wasTournament;
    SetFrontEndGameType(0);
    ::gCareerHooks = savedCareer;
    gLakeScreenHooks = savedLake;
}

}  // namespace
}  // namespace net
