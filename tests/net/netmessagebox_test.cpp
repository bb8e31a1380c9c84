// The session's message boxes, the game's own, read the sample
// text table: the missing-lake box is network text 9 with the lake's name
// and the OK text, and a network text by number is that text.
#include <string>
#include <vector>

#include "app/startup.h"
#include "applib/gstext.h"
#include "netscreens_fixture.h"

namespace netscreentest {
namespace {

class SessionBoxTest : public NetScreensTest {
protected:
    void TearDown() override {
        UnloadText(kGameTextFirstId);
        NetScreensTest::TearDown();
    }
    static std::string OkText() {
        const char* ok = GetText(FindTextGroup(kGameTextFirstId, '#', 1));
        return ok ? ok : "";
    }
};

TEST_F(SessionBoxTest, MissingLakeAndScoreBoxesReadTheNetworkTexts) {
    ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
    ASSERT_FALSE(OkText().empty());
    BoxAnswers boxes;
    Connected({});
    net::gNet.players = std::make_unique<std::array<net::NetPlayerEntry, net::kMaxNetPlayers>>();
    net::gNet.hostId = 1;
    net::gNet.localId = 2;
    // The name with its zero, in a buffer one byte longer, as received.
    const char lake[] = "Pine Lake\0";
    EXPECT_LT(net::HandleNetMessage(net::gNet, net::NetMissingLake, 1, reinterpret_cast<const u8*>(lake), sizeof lake - 1), 0);
    net::TheNetGame()->ShowNetText(8);
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Missing lake: Pine Lake.|" + OkText() + "||",
                                                     "Your score could not be saved by the service.|" + OkText() + "||"}));
}

}  // namespace
}  // namespace netscreentest
