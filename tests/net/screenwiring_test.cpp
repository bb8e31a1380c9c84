// The kind of game the session's record gives every layer: the network
// game's own (the session's) while one runs, the single-player screens'
// choice otherwise.
#include <gtest/gtest.h>

#include "applib/sessionfacts.h"
#include "net/netsession.h"
#include "screens/frontend.h"
#include "support/fresh_state.h"

namespace net {
namespace {

TEST(ScreenWiringTest, TheGameKindFollowsTheNetworkGameWhileOneRuns) {
    const FreshState<SessionFacts> fresh(gSession);
    SetFrontEndGameType(2);  // a career chosen before
    struct Case {
        bool network;
        u32 tournament;
        i32 kind;
    };
    for (const Case c : {Case{true, 1, 1}, Case{true, 0, 0}, Case{false, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "network " << c.network << " tournament " << c.tournament);
        gNet.facts.inProgress = c.network;
        gNet.facts.tournament = c.tournament;
        EXPECT_EQ(gSession.GameMode(), c.kind);
    }
}

}  // namespace
}  // namespace net
