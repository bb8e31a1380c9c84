// The scripted runs' timeline player, driven on a clock of the test's own:
// the times handed to Deliver are the host's clock as the game looks for
// input.
#include "platform/script/timeline.h"

#include <filesystem>

#include "platform/user_fixture.h"
#include "support/test_dirs.h"

namespace {

using usertest::UserTest;

win::script::TimelineEvent TimelineAt(std::uint32_t time, win::script::TimelineEvent::Kind kind, std::string path = "") {
    win::script::TimelineEvent e{};
    e.time = time;
    e.kind = kind;
    e.vk = kind == win::script::TimelineEvent::Kind::Key ? 'A' : 0;
    e.path = std::move(path);
    return e;
}

class NoScriptedProgram final : public win::script::ScriptedProgram {
public:
    unsigned ShownScreen() override { return 0; }
    win::POINT OnScreen(int x, int y) override { return win::POINT{x, y}; }
    void WriteNet(std::uint32_t) override {}
    void WriteFish(std::uint32_t) override {}
    void WriteRows(std::uint32_t, unsigned) override {}
    void WriteMessage(std::uint32_t) override {}
};

class TimelineTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        dir_ = testdirs::Make("/tmp/kv-timeline-XXXXXX", &borrowed_);
        ASSERT_NE(dir_, "");
    }
    void TearDown() override {
        win::script::StopTimeline();
        if (!borrowed_) std::filesystem::remove_all(dir_);
        UserTest::TearDown();
    }

    std::string dir_;
    bool borrowed_ = false;
};

// A script on the real clock in a window ("clock real"): its times count
// from the start of the run, so a start-up slowed by a loaded machine can
// first look for input after the script's first times, before the game's
// window exists. The shot due then is taken once the window shows, and the
// events after it keep their spacing from there.
TEST_F(TimelineTest, RealClockEventsDueBeforeTheWindowShowsWaitForIt) {
    const std::string shot = dir_ + "/up.bmp";
    win::script::Timeline timeline;
    timeline.realClock = true;
    timeline.events = {TimelineAt(200, win::script::TimelineEvent::Kind::Shot, shot), TimelineAt(400, win::script::TimelineEvent::Kind::Key), TimelineAt(5400, win::script::TimelineEvent::Kind::End)};
    NoScriptedProgram program;
    std::string error;
    const auto player = win::script::PlayTimeline(std::move(timeline), false, program, &error);
    ASSERT_NE(player, nullptr) << error;

    // 5 s on, the game's first look for input, with no window yet.
    EXPECT_FALSE(player->Deliver(kStart + 5000));
    EXPECT_FALSE(std::filesystem::exists(shot));
    const std::optional<std::uint32_t> again = player->NextDue();
    ASSERT_TRUE(again.has_value());
    EXPECT_GT(static_cast<std::int32_t>(*again - (kStart + 5000)), 0) << "the held script is not looked at in a spin";

    // The window shows: the late shot is taken, and the key comes 200 ms after it.
    ASSERT_NE(Popup(0, 0, 640, 480), nullptr);
    EXPECT_TRUE(player->Deliver(kStart + 5100));
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_FALSE(player->Deliver(kStart + 5299));
    EXPECT_TRUE(player->Deliver(kStart + 5300));
}

}  // namespace
