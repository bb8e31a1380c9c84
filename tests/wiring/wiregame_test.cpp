// The program's wiring: after WireGame every entry of every hook table holds
// an answer the program installed, but for the entries listed below, each with
// the reason it stays at the value it starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/hooktable.h"
#include "wiring/wiregame.h"

namespace {

constexpr char kOtherBranch[] = "wired on another branch";

// Entries left at their start-up values in the game, as "Type.entry", with why.
const std::map<std::string, std::string> kLeftAtStart = {
};

std::string Key(const hooktable::Table& table, const hooktable::Entry& entry) {
    return std::string(table.type) + "." + std::string(entry.name);
}

// The hook tables the tree defines: every struct named ...Hooks or ...Env.
std::set<std::string> DefinedTables() {
    std::set<std::string> found;
    const std::regex definition(R"(^\s*struct (\w+(Hooks|Env))\s*\{)");
    for (const auto& file : std::filesystem::recursive_directory_iterator(KV_SOURCE_DIR)) {
        const std::string ext = file.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(file.path());
        std::string line;
        while (std::getline(in, line))
            if (std::smatch m; std::regex_search(line, m, definition)) found.insert(m[1]);
    }
    return found;
}

class WireGameTest : public testing::Test {
protected:
    // The wiring runs once in this process, as in the game.
    static void SetUpTestSuite() { firstCall = wiring::WireGame(); }
    static bool firstCall;
};
bool WireGameTest::firstCall = false;

TEST_F(WireGameTest, RunsOnceOnly) {
    EXPECT_TRUE(firstCall);
    EXPECT_FALSE(wiring::WireGame()) << "a second call must be refused";
}

TEST_F(WireGameTest, EveryEntryIsInstalledOrListedWithItsReason) {
    std::set<std::string> seen;
    std::size_t entries = 0, installed = 0;
    for (const hooktable::Table& table : hooktable::Tables()) {
        for (const hooktable::Entry& entry : table.entries) {
            const std::string key = Key(table, entry);
            seen.insert(key);
            ++entries;
            const bool listed = kLeftAtStart.count(key) != 0;
            if (table.AtStart(entry)) {
                EXPECT_TRUE(listed) << key << " is never installed: install it in WireGame, or list it here with "
                                       "the reason it stays as it starts";
            } else {
                ++installed;
                EXPECT_FALSE(listed) << key << " is installed: take it off the list";
            }
        }
    }
    for (const auto& [key, reason] : kLeftAtStart) {
        EXPECT_TRUE(seen.count(key)) << key << " is listed but is no entry of a registered table";
        EXPECT_FALSE(reason.empty()) << key << " is listed without a reason";
    }
    std::printf("%zu tables, %zu entries, %zu installed, %zu left as they start\n", hooktable::Tables().size(),
                entries, installed, entries - installed);
}

TEST_F(WireGameTest, EveryTableOfTheTreeIsRegisteredOnce) {
    std::map<std::string, int> registered;
    for (const hooktable::Table& table : hooktable::Tables()) {
        ++registered[std::string(table.type)];
        // Each entry names its own member: no two at one place, none past the end.
        std::set<std::size_t> offsets;
        for (const hooktable::Entry& entry : table.entries) {
            EXPECT_TRUE(offsets.insert(entry.offset).second) << table.type << "." << entry.name << " repeats a member";
            EXPECT_LE(entry.offset + entry.size, table.size) << table.type << "." << entry.name;
        }
    }
    const std::set<std::string> defined = DefinedTables();
    EXPECT_GE(defined.size(), 50u) << "the scan of " << KV_SOURCE_DIR << " found too few tables";
    for (const std::string& type : defined)
        EXPECT_EQ(registered[type], 1) << type << " is defined under src/ but registered " << registered[type]
                                       << " times: add KV_HOOK_TABLE after its global (once)";
}

}  // namespace
