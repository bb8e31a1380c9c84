// The fishing objects as the network session answers them: the catch and
// loss notices to the players, the chat line sent on leaving the water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "career/tournament.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/strike.h"
#include "net/chatwindow.h"
#include "net/fakecomm.h"
#include "net/fishing_answers.h"
#include "net/netmessages.h"
#include "net/netsession.h"
#include "wiring/answers.h"

namespace net {
namespace {

using test::FakeComm;

// Calls the fishing hooks directly and reads what reaches a recording comm object. SetUp saves the
// global hook tables, puts a new FakeComm into gNet and wires the hooks to the network; TearDown
// puts the saved tables back. The tests then compare the texts that Sent picks out by message
// type, and the total number of sends.
class FishingNetHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook tables are globals that outlive a test, so they must be copied before
        // WireFishingFromNet runs.
        fight = fishing::gFightHooks;
        fish = fishing::gFishHooks;
        loop = fishing::gFishingLoopHooks;
        test::Renew(gNet);
        comm = new FakeComm;
        gNet.comm = comm;
        gNet.facts.inProgress = true;
        career::gTournament = career::Tournament{};
        ShutdownChat();
        Chat().line[0] = 0;
        wiring::WireFishingFromNet();
    }
    void TearDown() override {
        ShutdownChat();
        Chat().line[0] = 0;
        // gNet lets go of the comm object before the delete, so the Renew below cannot meet a
        // dangling pointer.
        gNet.comm = nullptr;
        delete comm;
        test::Renew(gNet);
        career::gTournament = career::Tournament{};
        fishing::gFightHooks = fight;
        fishing::gFishHooks = fish;
        fishing::gFishingLoopHooks = loop;
    }
    std::vector<std::string> Sent(u32 type) const {
        std::vector<std::string> texts;
        for (const test::SentMessage& m : comm->sent) {
            // Checked before the type filter, so every recorded message must be addressed to 0,
            // everybody.
            EXPECT_EQ(m.to, 0u);
            // The string is built from a bare pointer, so a payload without a closing zero would
            // be read past its end.
            if (m.type == type && !m.data.empty() && m.data.back() == 0)
                texts.emplace_back(reinterpret_cast<const char*>(m.data.data()));
        }
        return texts;
    }
    FakeComm* comm = nullptr;
    fishing::FightHooks fight;
    fishing::FishHooks fish;
    fishing::FishingLoopHooks loop;
};

TEST_F(FishingNetHooksTest, CatchesAndLossesGoToEveryPlayerAsNotices) {
    fishing::gFishHooks.SendChatText("Ann caught a 3 pound fish!", 3);
    fishing::gFishHooks.SendChatText("Ann lost a 1 pound fish!", 3);
    EXPECT_EQ(Sent(NetNotice), (std::vector<std::string>{"Ann caught a 3 pound fish!", "Ann lost a 1 pound fish!"}));
    // Sent filters by type; a total of 2 shows that nothing besides the two notices went out.
    EXPECT_EQ(comm->sent.size(), 2u);
}

TEST_F(FishingNetHooksTest, LeavingTheWaterSendsTheTypedChatLineOnce) {
    std::snprintf(Chat().line, sizeof Chat().line, "%s", "heading in");
    // A look at the map or the full-screen view keeps the line being typed.
    for (const i32 mode : {fishing::StopMode::kNavigationMap, fishing::StopMode::kFullScreenView}) {
        fishing::gFishingLoopHooks.CloseFishingScreens(mode);
        EXPECT_TRUE(comm->sent.empty()) << mode;
        EXPECT_STREQ(Chat().line, "heading in");
    }
    fishing::gFishingLoopHooks.CloseFishingScreens(fishing::StopMode::kMenus);
    EXPECT_EQ(Sent(NetChat), std::vector<std::string>{"heading in"});
    EXPECT_EQ(Chat().line[0], 0);
    // Nothing typed since: nothing more goes out.
    fishing::gFishingLoopHooks.CloseFishingScreens(fishing::StopMode::kStandings);
    // The count still includes the first send, so 1 means the second leaving added none.
    EXPECT_EQ(comm->sent.size(), 1u);
}

}  // namespace
}  // namespace net
