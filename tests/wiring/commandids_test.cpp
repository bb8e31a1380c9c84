// The named command ids against the program menu the program registers:
// every item's id has a name (alone, or inside a named First .. Last range),
// no two names give one id, and no file of src/ but the names and the menu
// resource writes a command id as a number.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/programmenu.h"
#include "applib/commandids.h"
#include "platform/win/user.h"
#include "platform/win/user_menu.h"

namespace {

// The dispatcher and the program menu's item calls take a CommandId and
// nothing else: a number written for a command does not compile.
template <typename Id>
constexpr bool kExecutes = requires(Id id) { ExecuteCommand(id); };
template <typename Id>
constexpr bool kChecks = requires(Id id) { CheckCommandItem(id, true); };
template <typename Id>
constexpr bool kEnables = requires(Id id) { EnableCommandItem(id, true); };
static_assert(kExecutes<CommandId> && kChecks<CommandId> && kEnables<CommandId>);
static_assert(!kExecutes<int> && !kChecks<int> && !kEnables<int>);
static_assert(!kExecutes<u32> && !kChecks<u32> && !kEnables<u32>);

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadSource(const std::string& path) { return ReadFile(std::string(KV_SOURCE_DIR) + "/" + path); }

struct Range {
    std::string name;
    u32 first = 0, last = 0;
    bool hasFirst = false, hasLast = false;
};

// The names of applib/commandids.h: single ids by name, and the ranges by
// the name they share (kFirstX, kLastX: "X").
struct Names {
    std::map<std::string, u32> single;
    std::map<std::string, Range> ranges;
};

Names ReadNames() {
    Names names;
    const std::string text = ReadSource("applib/commandids.h");
    const std::regex constant(R"((k\w+) = (\d+),)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const u32 value = static_cast<u32>(std::stoul((*it)[2]));
        if (name.rfind("kFirst", 0) == 0) {
            Range& r = names.ranges[name.substr(6)];
            r.name = name.substr(6), r.first = value, r.hasFirst = true;
        } else if (name.rfind("kLast", 0) == 0) {
            Range& r = names.ranges[name.substr(5)];
            r.name = name.substr(5), r.last = value, r.hasLast = true;
        } else {
            names.single[name] = value;
        }
    }
    return names;
}

// Every command item of the menu (pop-ups opened, separators left out).
void CollectItems(win::HMENU menu, std::vector<u32>* ids) {
    const int count = win::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const win::UINT id = win::GetMenuItemID(menu, i);
        if (id == 0xFFFFFFFFu) {
            CollectItems(win::GetSubMenu(menu, i), ids);
        } else if (id != 0) {
            ids->push_back(id);
        }
    }
}

TEST(CommandIds, EveryProgramMenuItemIsNamed) {
    const Names names = ReadNames();
    ASSERT_GE(names.single.size(), 60u) << "applib/commandids.h was not read";
    ASSERT_TRUE(RegisterProgramResources());
    win::HMENU menu = win::LoadMenuA(nullptr, kProgramMenuName);
    ASSERT_NE(menu, nullptr);
    std::vector<u32> ids;
    CollectItems(menu, &ids);
    win::DestroyMenu(menu);
    EXPECT_GE(ids.size(), 400u) << "the menu's items were not all found";
    for (u32 id : ids) {
        bool named = false;
        for (const auto& [name, value] : names.single) named = named || value == id;
        for (const auto& [name, r] : names.ranges) named = named || (id >= r.first && id <= r.last);
        EXPECT_TRUE(named) << "menu item " << id << " has no name in applib/commandids.h";
    }
}

TEST(CommandIds, NoTwoNamesGiveOneIdAndRangesNestOrStayApart) {
    const Names names = ReadNames();
    std::map<u32, std::string> byValue;
    for (const auto& [name, value] : names.single) {
        const auto [it, fresh] = byValue.emplace(value, name);
        EXPECT_TRUE(fresh) << name << " and " << it->second << " both name " << value;
    }
    for (const auto& [key, r] : names.ranges) {
        EXPECT_TRUE(r.hasFirst && r.hasLast) << "kFirst" << key << " and kLast" << key << " go in pairs";
        EXPECT_LT(r.first, r.last) << key;
        for (const auto& [otherKey, o] : names.ranges) {
            if (otherKey == key) continue;
            const bool apart = r.last < o.first || o.last < r.first;
            const bool nested = (r.first >= o.first && r.last <= o.last) || (o.first >= r.first && o.last <= r.last);
            EXPECT_TRUE(apart || nested) << key << " and " << otherKey << " overlap";
        }
    }
    // The names the code compares with stand for the same items.
    EXPECT_EQ(CommandNumber(CommandId::kFirstLure) + kLureCommandsPerModel, 60100u);
    EXPECT_EQ(CommandId::kRattle, CommandId::kLastLure) << "the lure range ends at its last item";
}

// The command ids: the program menu's items and the values the names give
// (a range: every id in it), in the range 50000 .. 55999 the scan looks for.
std::set<u32> CommandIdsToFind() {
    std::set<u32> ids;
    const auto add = [&ids](u32 id) {
        if (id >= 50000 && id <= 55999) ids.insert(id);
    };
    if (RegisterProgramResources()) {
        if (win::HMENU menu = win::LoadMenuA(nullptr, kProgramMenuName)) {
            std::vector<u32> items;
            CollectItems(menu, &items);
            win::DestroyMenu(menu);
            for (u32 id : items) add(id);
        }
    }
    const Names names = ReadNames();
    for (const auto& [name, value] : names.single) add(value);
    for (const auto& [key, r] : names.ranges)
        for (u32 id = r.first; id <= r.last && r.hasFirst && r.hasLast; ++id) add(id);
    return ids;
}

// The lines of the text that write one of the ids as a decimal literal (five
// digits, separators aside, with an optional integer suffix, neither part of
// a name, a hexadecimal number, a longer number nor a floating-point one),
// comments included: "line: number" each.
std::vector<std::string> CommandLiterals(const std::string& text, const std::set<u32>& ids) {
    std::vector<std::string> found;
    const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    i32 line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        const bool joined = i > 0 && (wordChar(text[i - 1]) || text[i - 1] == '.' || text[i - 1] == '\'');
        std::size_t end = i;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '\'')) ++end;
        std::size_t after = end;
        while (after < text.size() && (text[after] == 'u' || text[after] == 'U' || text[after] == 'l' ||
                                       text[after] == 'L'))
            ++after;
        const bool continues = after < text.size() && (wordChar(text[after]) || text[after] == '.');
        std::string digits = text.substr(i, end - i);
        std::erase(digits, '\'');
        if (!joined && !continues && digits.size() == 5 && ids.count(static_cast<u32>(std::stoul(digits))) != 0)
            found.push_back(std::to_string(line) + ": " + digits);
        i = end - 1;
    }
    return found;
}

TEST(CommandIds, TheScanFindsCommandLiteralsAndNothingElse) {
    const std::set<u32> ids = {50706, 55076, 55084};
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"game.ExecuteCommand(55076);", {"1: 55076"}},
        {"Check(55084u, true);\nx = 50706L;", {"1: 55084", "2: 50706"}},
        {"// the weigh-in (50706) from the map", {"1: 50706"}},
        {"n = 55'076;", {"1: 55076"}},
        {"far = 55076.0f; n = 0x55076; big = 550760; k55076 = 1; t = 155076; c = '5';", {}},
        {"kRecordLimit = 50000; seed = 54111;", {}},  // numbers of the range that are no command
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLiterals(c.text, ids), c.found) << c.text;
}

// Every command id in src/ is written by its name: the numbers stand only in
// the names themselves and in the menu resource that must match them.
TEST(CommandIds, NoSourceFileWritesACommandIdAsANumber) {
    const std::set<u32> ids = CommandIdsToFind();
    ASSERT_TRUE(ids.count(50103) && ids.count(55076) && ids.count(51000)) << "the command ids were not all found";
    const std::filesystem::path root(KV_SOURCE_DIR);
    const std::set<std::filesystem::path> allowed = {root / "applib" / "commandids.h",
                                                     root / "app" / "programmenu_resource.cpp"};
    i32 files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        ++files;
        if (allowed.count(entry.path()) != 0) continue;
        const std::string where = std::filesystem::relative(entry.path(), root).generic_string();
        for (const std::string& hit : CommandLiterals(ReadFile(entry.path()), ids))
            ADD_FAILURE() << "src/" << where << ":" << hit << " is a command id: write its CommandId name";
    }
    EXPECT_GE(files, 500) << "src/ was not read";
}

}  // namespace
