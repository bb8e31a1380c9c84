// The named command ids against the program menu the program registers:
// every item's id has a name (alone, or inside a named First .. Last range),
// no two names give one id, and the dispatcher's cases use the names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/programmenu.h"
#include "applib/commandids.h"
#include "platform/win/user.h"
#include "platform/win/user_menu.h"

namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

TEST(CommandIds, TheDispatcherCasesUseTheNames) {
    const std::string text = ReadSource("app/commands.cpp");
    ASSERT_FALSE(text.empty());
    const std::regex rawCase(R"(case\s+\d{5}\s*:)");
    const std::regex rawRange(R"(id\s*[<>]=?\s*\d{5})");
    EXPECT_FALSE(std::regex_search(text, rawCase)) << "a case of app/commands.cpp gives a raw command id";
    EXPECT_FALSE(std::regex_search(text, rawRange)) << "a range test of app/commands.cpp gives a raw command id";
}

}  // namespace
