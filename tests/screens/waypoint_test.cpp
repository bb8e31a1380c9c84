// The waypoint dialogs' rules over a fake player record: adding (the add
// button's conditions, the player file written only for a named player whose
// list lives in it), refusing a duplicate name, deleting with the selection
// moving up, going to a waypoint with and without the clock, and the player
// file's name never becoming a path.
#include "screens/waypoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "screens/messagebox.h"
#include "support/session_facts.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace {

// Runs the waypoint rules against an in-memory player. The fixture installs hooks whose lambdas
// capture nothing, so they reach that player through the global gFake, which points at the
// fixture's own member from SetUp to TearDown. The code under test reads and changes names and
// points through the hooks and leaves its file writes in saves and its questions in messages,
// where the tests look. Entry i of names belongs to entry i of points, so the two lists must grow
// and shrink together.
struct FakePlayer {
    std::vector<std::string> names;
    std::vector<WaypointView> points;
    bool named = true;
    bool inFile = true;
    std::vector<std::string> saves;
    bool nearBoat = false;
    i32 messageAnswer = 1;
    std::vector<std::string> messages;
};
FakePlayer* gFake = nullptr;

// The duplicate-name box, answered with the fake player's answer.
struct FakeMessages final : GenericMessages {
    i32 ShowText(const char* text, const char*, const char*, const char*) const override {
        gFake->messages.push_back(text);
        return gFake->messageAnswer;
    }
};
const FakeMessages gMessages;

class Waypoints : public ::testing::Test {
protected:
    void SetUp() override {
        gFake = &fake;
        gWaypointHooks.Count = [] { return static_cast<i32>(gFake->points.size()); };
        // The stored view has an empty name; the real one is attached here. The pointer belongs to
        // the string in names, so it must not be kept across an Add or Remove. The index is not
        // checked.
        gWaypointHooks.Get = [](i32 i) {
            WaypointView v = gFake->points[static_cast<std::size_t>(i)];
            v.name = gFake->names[static_cast<std::size_t>(i)].c_str();
            return v;
        };
        gWaypointHooks.IsNear = [](f32, f32) { return gFake->nearBoat; };
        gWaypointHooks.IsNameUnique = [](const char* name) {
            for (const std::string& n : gFake->names)
                if (n == name) return false;
            return true;
        };
        gWaypointHooks.Add = [](const char* name, f32 x, f32 y, f32 heading) {
            // With 15 points held, a further one is refused before either list is touched.
            if (gFake->points.size() >= 15) return false;
            gFake->names.push_back(name);
            gFake->points.push_back(WaypointView{x, y, heading, ""});
            return true;
        };
        gWaypointHooks.Remove = [](i32 i) {
            // The bounds are tested first because erasing outside a vector is undefined;
            // DeleteWaypoint is called with -1 and 5 below.
            if (i < 0 || i >= static_cast<i32>(gFake->points.size())) return false;
            gFake->names.erase(gFake->names.begin() + i);
            gFake->points.erase(gFake->points.begin() + i);
            return true;
        };
        // The player file's name is built from this name, hence the "Ann.PLA" expected below.
        std::snprintf(gSession.player.name, sizeof gSession.player.name, "Ann");
        gWaypointHooks.PlayerNamed = [] { return gFake->named; };
        gWaypointHooks.WaypointsInFile = [] { return gFake->inFile; };
        gWaypointHooks.SaveWaypoints = [](const char* file) {
            gFake->saves.push_back(file);
            return true;
        };
    }
    // The waypoint hooks go before gFake is cleared, since their lambdas dereference it. The fish
    // and lake hooks return to the copies taken when the fixture was built.
    void TearDown() override {
        gWaypointHooks = WaypointHooks{};
        fishing::gFishHooks = savedFish;
        world::gLakeHooks = savedLake;
        gAppScreenHooks = AppScreenHooks{};
        gAppNetHooks = AppNetHooks{};
        gFake = nullptr;
    }
    // Fills both lists directly, past the Add hook and its limit. Numbering restarts at W0 on each
    // call, so a second call repeats names.
    void AddPoints(i32 n) {
        for (i32 i = 0; i < n; ++i) {
            fake.names.push_back("W" + std::to_string(i));
            fake.points.push_back(WaypointView{100.0f * static_cast<f32>(i), 50, 0.5f, ""});
        }
    }
    FakePlayer fake;
    FreshState<SessionFacts> freshSession{gSession};
    fishing::FishHooks savedFish = fishing::gFishHooks;
    world::LakeHooks savedLake = world::gLakeHooks;
};

TEST_F(Waypoints, AddIsAllowedBelowFifteenAndAwayFromTheOthers) {
    AddPoints(14);
    EXPECT_TRUE(WaypointAddAllowed(0, 0));
    fake.nearBoat = true;
    EXPECT_FALSE(WaypointAddAllowed(0, 0));
    fake.nearBoat = false;
    AddPoints(1);
    EXPECT_FALSE(WaypointAddAllowed(0, 0));
}

TEST_F(Waypoints, SavingANewNameAddsAndWritesThePlayerFile) {
    struct Case {
        bool named, inFile;
        std::size_t saves;
    };
    for (const Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        // Assigning a new value keeps the object's address, so gFake stays valid.
        fake = FakePlayer{};
        fake.named = c.named;
        fake.inFile = c.inFile;
        EXPECT_EQ(SaveNamedWaypoint("Point", gMessages), 1);
        ASSERT_EQ(fake.names.size(), 1u);
        EXPECT_EQ(fake.names[0], "Point");
        EXPECT_EQ(fake.saves.size(), c.saves) << c.named << c.inFile;
        EXPECT_TRUE(fake.messages.empty());
    }
    // The last case's state is still in force: a named player whose list is not in the file.
    // Turning inFile on makes the next save reach the file.
    EXPECT_EQ(fake.saves.size(), 0u);
    fake.inFile = true;
    EXPECT_EQ(SaveNamedWaypoint("Second", gMessages), 1);
    EXPECT_EQ(fake.saves.back(), "Ann.PLA");
}

TEST_F(Waypoints, ADuplicateNameIsRefusedWithTheMessage) {
    AddPoints(2);
    // Retry (first button): the entry stays open.
    fake.messageAnswer = 1;
    EXPECT_EQ(SaveNamedWaypoint("W1", gMessages), -1);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], "Waypoint \"W1\" already exists, please enter a unique name.");
    // Cancel (second button): the entry ends with 0.
    fake.messageAnswer = 0;
    EXPECT_EQ(SaveNamedWaypoint("W0", gMessages), 0);
    EXPECT_EQ(fake.names.size(), 2u);
    EXPECT_TRUE(fake.saves.empty());
}

// The result is the selection after the delete: removing 2 gives 1, and removing 0 gives -1 even
// though W1 remains. An index outside the list comes back unchanged and writes no file.
TEST_F(Waypoints, DeleteMovesTheSelectionUp) {
    AddPoints(3);
    EXPECT_EQ(DeleteWaypoint(2), 1);
    EXPECT_EQ(fake.names, (std::vector<std::string>{"W0", "W1"}));
    EXPECT_EQ(DeleteWaypoint(0), -1);
    EXPECT_EQ(fake.names, (std::vector<std::string>{"W1"}));
    EXPECT_EQ(fake.saves.size(), 2u);
    // Outside the list nothing is removed or written.
    EXPECT_EQ(DeleteWaypoint(-1), -1);
    EXPECT_EQ(DeleteWaypoint(5), 5);
    EXPECT_EQ(fake.names.size(), 1u);
    EXPECT_EQ(fake.saves.size(), 2u);
}

TEST_F(Waypoints, PlayerChangeMergesOrAsks) {
    struct Case {
        const char* what;
        i32 points;
        bool unsaved, mergeOk, reloadRequest;
        i32 answer;
        i32 asked, reloads, merges;
    };
    // Unsaved points are merged first. Success drops a pending reload; failure asks, and answer 0
    // reloads while 1 keeps the list. With nothing unsaved, a pending reload runs without a
    // question. An empty list is not merged even when it counts as unsaved.
    const Case cases[] = {
        {"merged quietly", 2, true, true, true, 1, 0, 0, 1},
        {"merge fails, keep the list", 2, true, false, false, 1, 1, 0, 1},
        {"merge fails, reload", 2, true, false, false, 0, 1, 1, 1},
        {"nothing unsaved, a pending reload", 2, false, true, true, 1, 0, 1, 0},
        {"an empty list, nothing pending", 0, true, true, false, 1, 0, 0, 0},
    };
    // Static, because lambdas without captures and a local class cannot use a function's automatic
    // variables.
    static i32 asked, reloads, merges, answer;
    static bool unsaved, mergeOk;
    gWaypointHooks.HasUnsaved = [] { return unsaved; };
    gWaypointHooks.Merge = [] {
        ++merges;
        return mergeOk;
    };
    world::gLakeHooks.LoadWaypoints = [] { ++reloads; };
    struct Asking final : GenericMessages {
        i32 Show(i32, i32, i32, i32, i32) const override {
            ++asked;
            return answer;
        }
    } messages;
    for (const Case& c : cases) {
        fake = FakePlayer{};
        AddPoints(c.points);
        asked = reloads = merges = 0;
        unsaved = c.unsaved;
        mergeOk = c.mergeOk;
        answer = c.answer;
        gWaypointDialog.reloadRequest = c.reloadRequest;
        CheckWaypointsOnPlayerChange(messages);
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(reloads, c.reloads) << c.what;
        EXPECT_EQ(merges, c.merges) << c.what;
        EXPECT_FALSE(gWaypointDialog.reloadRequest) << c.what;
    }
}

TEST(WaypointFileName, ThePlayerNameIsNeverAPath) {
    struct Case {
        const char* player;
        const char* file;
    };
    // Backslash, slash and colon each become an underscore, while dots inside a longer name stay.
    // The name ".." on its own has its dots replaced too. A null name gives the same result as an
    // empty one.
    const Case cases[] = {
        {"Ann", "Ann.PLA"},
        {"..\\..\\evil", ".._.._evil.PLA"},
        {"a/b:c", "a_b_c.PLA"},
        {"..", "__.PLA"},
        {"", ".PLA"},
        {nullptr, ".PLA"},
    };
    // The null case needs its own text, since a null char pointer must not be streamed.
    for (const Case& c : cases) EXPECT_EQ(WaypointFileName(c.player), c.file) << (c.player ? c.player : "null");
}

}  // namespace
