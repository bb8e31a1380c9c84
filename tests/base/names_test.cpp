#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lasterror.h"
#include "base/memory.h"
#include "base/names.h"

namespace {

// Domains of these tests; each test clears what it used.
constexpr u32 kDomain = 61001;
constexpr u32 kOther = 61002;

std::vector<std::string> List(u32 domain) {
    std::vector<std::string> out;
    const char** list = NameTableList(domain);
    if (!list) return out;
    for (const char** p = list; *p; ++p) out.emplace_back(*p);
    MemFree(list);
    return out;
}

class NameTable : public testing::Test {
protected:
    void SetUp() override { SetLastErr(0); }
    void TearDown() override {
        NameTableClear(kDomain);
        NameTableClear(kOther);
    }
};

TEST_F(NameTable, AddGetFindAndIdAssignment) {
    EXPECT_EQ(NameTableAdd(kDomain, 0, "alpha"), 1u);
    EXPECT_EQ(NameTableAdd(kDomain, 0, "beta"), 2u);
    EXPECT_EQ(NameTableAdd(kDomain, 0, "ALPHA"), 1u);  // the same text (without case) keeps its id
    EXPECT_EQ(NameTableAdd(kDomain, 5, "five"), 5u);
    EXPECT_EQ(NameTableAdd(kDomain, 5, "Five"), 5u);  // same id, same text
    EXPECT_EQ(NameTableAdd(kDomain, 0, "gamma"), 3u);
    EXPECT_EQ(NameTableAdd(kDomain, 4, "four"), 4u);
    EXPECT_EQ(NameTableAdd(kDomain, 0, "six"), 6u);  // 1..5 are used

    EXPECT_STREQ(NameTableGet(kDomain, 2), "beta");
    EXPECT_EQ(NameTableGet(kDomain, 7), nullptr);
    EXPECT_EQ(NameTableGet(kOther, 2), nullptr);
    EXPECT_EQ(NameTableFind(kDomain, "GAMMA"), 3u);
    EXPECT_EQ(NameTableFind(kDomain, "delta"), 0u);
    EXPECT_EQ(NameTableFind(kDomain, nullptr), 0u);

    // Kept sorted by id, whatever the order of adding.
    EXPECT_EQ(List(kDomain), (std::vector<std::string>{"alpha", "beta", "gamma", "four", "five", "six"}));
    EXPECT_EQ(List(kOther), std::vector<std::string>{});

    // Removing frees an id for the next automatic one.
    EXPECT_EQ(NameTableRemove(kDomain, 2, nullptr), 1);
    EXPECT_EQ(NameTableAdd(kDomain, 0, "delta"), 2u);
    EXPECT_EQ(GetLastErr(), 0);
}

TEST_F(NameTable, InvalidArgumentsGiveZero) {
    EXPECT_EQ(NameTableAdd(0, 0, "x"), 0u);
    EXPECT_EQ(NameTableAdd(kDomain, 0, nullptr), 0u);
    EXPECT_EQ(NameTableRemove(kDomain, 1, nullptr), 0);
    EXPECT_EQ(NameTableClear(kDomain), 0);
    EXPECT_EQ(NameTableList(kDomain), nullptr);
}

TEST_F(NameTable, IdHoldingAnotherTextIsError6) {
    ASSERT_EQ(NameTableAdd(kDomain, 7, "seven"), 7u);
    EXPECT_EQ(NameTableAdd(kDomain, 7, "other"), 0u);
    EXPECT_EQ(GetLastErr(), GSERR_ID_TAKEN);
    EXPECT_STREQ(NameTableGet(kDomain, 7), "seven");
    // The same id in another domain is free.
    SetLastErr(0);
    EXPECT_EQ(NameTableAdd(kOther, 7, "other"), 7u);
    EXPECT_EQ(GetLastErr(), 0);
}

TEST_F(NameTable, SeventeenthDomainIsError5) {
    ASSERT_EQ(NameTableAdd(kDomain, 0, "first"), 1u);  // makes the table on first use
    const NameTableStats stats = NameTableGetStats();
    ASSERT_EQ(stats.domains, 16u);

    // Fill every free domain record, then one more.
    std::vector<u32> taken;
    const u32 free = stats.domains - stats.domainsInUse;
    for (u32 i = 0; i < free; ++i) {
        const u32 domain = 62000 + i;
        ASSERT_EQ(NameTableAdd(domain, 0, "x"), 1u) << i;
        taken.push_back(domain);
    }
    EXPECT_EQ(NameTableGetStats().domainsInUse, 16u);
    EXPECT_EQ(NameTableAdd(62999, 0, "x"), 0u);
    EXPECT_EQ(GetLastErr(), GSERR_NAME_TABLE_FULL);
    // Domains already in use still take texts.
    EXPECT_EQ(NameTableAdd(kDomain, 0, "second"), 2u);

    // Clearing a domain frees its record for another domain.
    EXPECT_EQ(NameTableClear(taken.back()), 1);
    taken.pop_back();
    EXPECT_EQ(NameTableAdd(62999, 0, "x"), 1u);
    taken.push_back(62999);
    for (u32 domain : taken) EXPECT_EQ(NameTableClear(domain), 1);
}

TEST_F(NameTable, NodeClassesByTextLength) {
    const struct {
        u32 length;
        u8 kind;
    } cases[] = {
        {0, NAME_SMALL}, {12, NAME_SMALL}, {13, NAME_MEDIUM}, {20, NAME_MEDIUM}, {21, NAME_SEPARATE}, {300, NAME_SEPARATE},
    };
    u32 id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'a' + static_cast<char>(id));
        const NameTableStats before = NameTableGetStats();
        ASSERT_EQ(NameTableAdd(kDomain, id, text.c_str()), id);
        EXPECT_EQ(NameTableNodeFlags(kDomain, id) & (NAME_SMALL | NAME_MEDIUM | NAME_SEPARATE), c.kind);
        EXPECT_STREQ(NameTableGet(kDomain, id), text.c_str());
        const NameTableStats after = NameTableGetStats();
        if (c.kind == NAME_SEPARATE) {
            EXPECT_EQ(NameTableNodeFlags(kDomain, id), NAME_SEPARATE | NAME_BLOCK_START);
            EXPECT_EQ(after.smallFree, before.smallFree);
        }
        if (c.kind == NAME_MEDIUM && before.mediumFree == 0) {
            // An empty medium pool grows by 64 nodes.
            EXPECT_EQ(after.mediumTotal, before.mediumTotal + 64);
        }
        ++id;
    }
    // Removing returns pooled nodes to their lists.
    const NameTableStats full = NameTableGetStats();
    EXPECT_EQ(NameTableClear(kDomain), 6);
    const NameTableStats cleared = NameTableGetStats();
    EXPECT_EQ(cleared.smallFree, full.smallFree + 2);
    EXPECT_EQ(cleared.mediumFree, full.mediumFree + 2);
}

TEST_F(NameTable, SmallPoolGrowsBy64WhenEmpty) {
    NameTableAdd(kDomain, 0, "seed");  // make sure the table exists
    const NameTableStats start = NameTableGetStats();
    // Use up every free small node, then one more.
    std::vector<std::string> texts;
    for (u32 i = 0; i <= start.smallFree; ++i) texts.push_back("s" + std::to_string(i));
    for (const auto& t : texts) ASSERT_NE(NameTableAdd(kOther, 0, t.c_str()), 0u) << t;
    const NameTableStats grown = NameTableGetStats();
    EXPECT_EQ(grown.smallTotal, start.smallTotal + 64);
    EXPECT_EQ(grown.smallFree, 63u);
    EXPECT_EQ(NameTableClear(kOther), static_cast<i32>(texts.size()));
    EXPECT_EQ(NameTableGetStats().smallFree, start.smallFree + 64);
}

TEST_F(NameTable, RemoveByIdTextOrBoth) {
    NameTableAdd(kDomain, 1, "one");
    NameTableAdd(kDomain, 2, "two");
    NameTableAdd(kDomain, 3, "three");
    EXPECT_EQ(NameTableRemove(kDomain, 2, "one"), 0);  // both must match
    EXPECT_EQ(NameTableRemove(kDomain, 0, "TWO"), 1);  // by text alone
    EXPECT_EQ(NameTableRemove(kDomain, 3, "three"), 1);
    EXPECT_EQ(NameTableRemove(kDomain, 1, nullptr), 1);
    EXPECT_EQ(NameTableRemove(kDomain, 1, nullptr), 0);
    EXPECT_EQ(List(kDomain), std::vector<std::string>{});
    // An emptied domain keeps its record until cleared.
    EXPECT_EQ(NameTableClear(kDomain), 0);
}

}  // namespace
