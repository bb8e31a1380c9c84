// The shared cache entry list: bucket folding, look-up, least-recently-used
// recycling across shared buckets, emptying and release.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/recencylist.h"

namespace {

struct Item : RecencyLinks<Item> {};

using List = RecencyList<Item>;

// Entry indices from the least recent to the most recent, the back links
// checked on the way.
std::vector<long> Order(const List& list) {
    std::vector<long> out;
    for (const Item* e = list.leastRecent->next; e != list.mostRecent; e = e->next) {
        EXPECT_EQ(e->next->previous, e);
        out.push_back(e - list.entries);
    }
    EXPECT_EQ(list.leastRecent->previous, nullptr);
    EXPECT_EQ(list.mostRecent->next, nullptr);
    return out;
}

TEST(RecencyListTest, BucketFoldsTheKeysKeepingTheSign) {
    struct Case {
        u32 key0, key1;
        i32 buckets;
        u32 want;
    };
    const Case cases[] = {
        {1, 0, 4, 1},
        {0x10000, 0, 4, 1},             // the high half folds onto the low half
        {0x12345678, 0, 4096, 0x44C},   // 0x1234 ^ 0x5678, masked
        {0x12340000, 0x5678, 4096, 0x44C},  // the same k from both keys
        {0xABCD, 0xABCD, 16, 0},        // equal keys cancel
        {0x80000000u, 0, 1 << 17, 0x18000},  // the shift keeps the sign bit
    };
    for (const Case& c : cases) {
        List list(3, c.buckets);
        EXPECT_EQ(list.Bucket(c.key0, c.key1), c.want) << std::hex << c.key0 << " " << c.key1;
    }
}

TEST(RecencyListTest, RecyclesTheLeastRecentAndUnhooksItFromASharedBucket) {
    List list(5, 4);  // three usable entries
    // (1, 0), (0x10000, 0) and (5, 4) all fall in bucket 1.
    Item* a = list.Recycle();
    list.Insert(a, 1, 0);
    Item* b = list.Recycle();
    list.Insert(b, 0x10000, 0);
    Item* c = list.Recycle();
    list.Insert(c, 5, 4);
    EXPECT_EQ(Order(list), (std::vector<long>{1, 2, 3}));  // the ends are never handed out
    EXPECT_EQ(list.Current(), c);

    ASSERT_TRUE(list.Find(1, 0));
    EXPECT_EQ(list.Current(), a);
    EXPECT_FALSE(list.Find(1, 1));
    EXPECT_EQ(list.Current(), a);  // a miss leaves it
    EXPECT_EQ(Order(list), (std::vector<long>{2, 3, 1}));

    // b sits in the middle of its chain (c, b, a).
    EXPECT_EQ(list.Recycle(), b);
    EXPECT_EQ(b->nextInBucket, nullptr);
    EXPECT_FALSE(list.Find(0x10000, 0));
    EXPECT_TRUE(list.Find(5, 4));
    EXPECT_TRUE(list.Find(1, 0));
    EXPECT_EQ(Order(list), (std::vector<long>{2, 3, 1}));

    // Recycling the current entry leaves none current.
    EXPECT_EQ(list.Recycle(), b);
    EXPECT_EQ(list.Recycle(), c);
    EXPECT_EQ(list.Current(), a);
    EXPECT_EQ(list.Recycle(), a);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_FALSE(list.Find(1, 0));
}

TEST(RecencyListTest, TouchIgnoresNullAndTheEnds) {
    List list(5, 4);
    list.Touch(&list.entries[2]);
    const std::vector<long> before = Order(list);
    EXPECT_EQ(before, (std::vector<long>{1, 3, 2}));
    list.Touch(nullptr);
    list.Touch(list.leastRecent);
    list.Touch(list.mostRecent);
    EXPECT_EQ(Order(list), before);
    EXPECT_EQ(list.leastRecent, &list.entries[0]);
    EXPECT_EQ(list.mostRecent, &list.entries[4]);
}

TEST(RecencyListTest, EmptyingForgetsEveryKeyButKeepsTheOrder) {
    List list(6, 4);
    for (u32 k = 0; k < 4; ++k) list.Insert(list.Recycle(), k, 0);
    ASSERT_TRUE(list.Find(0, 0));
    const std::vector<long> before = Order(list);
    Item* current = list.Current();

    std::vector<const Item*> released;
    list.EmptyBuckets([&](Item& e) { released.push_back(&e); });
    ASSERT_EQ(released.size(), 6u);  // every entry, the ends included, once
    for (i32 i = 0; i < 6; ++i) EXPECT_EQ(released[static_cast<size_t>(i)], &list.entries[i]);
    for (u32 k = 0; k < 4; ++k) EXPECT_FALSE(list.Find(k, 0)) << k;
    for (i32 i = 0; i < 6; ++i) EXPECT_EQ(list.entries[i].nextInBucket, nullptr);
    EXPECT_EQ(list.Current(), current);
    EXPECT_EQ(Order(list), before);
    EXPECT_EQ(list.Recycle() - list.entries, before.front());
}

TEST(RecencyListTest, AfterReleaseNothingIsFoundRecycledOrInserted) {
    List list(4, 2);
    Item* e = list.Recycle();
    list.Insert(e, 3, 3);
    list.Release();
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_FALSE(list.Find(3, 3));
    EXPECT_EQ(list.Recycle(), nullptr);
    Item loose;
    list.Insert(&loose, 1, 1);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(loose.key0, 0u);
    bool called = false;
    list.EmptyBuckets([&](Item&) { called = true; });
    EXPECT_FALSE(called);
    list.Release();  // twice is harmless
}

}  // namespace
