// The slot table: filling, cutting, finding, removing and inserting.
#include <gtest/gtest.h>

#include "net/slottable.h"

namespace net {
namespace {

TEST(SlotTable, FillsWithoutGapsCutsNamesAndFindsTheLastMatch) {
    SlotTable t(3, 26);
    i32 redraw = 0;
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Append(std::string(30, 'x').c_str(), &redraw), 0);
    EXPECT_EQ(std::strlen(t.Text(0)), 24u);  // a name keeps at most 24 characters
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(t.Append("Bob", nullptr), 1);
    EXPECT_EQ(t.Append("Bob", nullptr), 2);
    EXPECT_EQ(t.Append("Cy", nullptr), -1);  // full
    EXPECT_EQ(t.Append(nullptr, nullptr), -1);
    // Slots 1 and 2 both hold "Bob"; the higher index comes back.
    EXPECT_EQ(t.Find("Bob"), 2);
    EXPECT_EQ(t.FindText(0, "bob"), -1);  // case matters
    // A slot whose value was never set reads 0, while an index past the last filled slot reads -1,
    // as Value(3) does below.
    EXPECT_EQ(t.Value(2), 0);
    t.SetValue(1, 42);
    EXPECT_EQ(t.Value(1), 42);
    EXPECT_EQ(t.Value(3), -1);
    EXPECT_EQ(t.Text(3), nullptr);
    // Later slots move down with their values: the 42 set on slot 1 is read from slot 0 next, and
    // slot 2 no longer exists.
    t.Remove(0, &redraw);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Value(0), 42);
    EXPECT_EQ(t.Value(2), -1);
    // Inserting at the front pushes "Bob" and its 42 back up to slot 1.
    EXPECT_EQ(t.Insert(0, "Ann", &redraw), 0);
    EXPECT_STREQ(t.Text(1), "Bob");
    EXPECT_EQ(t.Value(1), 42);
    EXPECT_EQ(t.Insert(3, "Dee", &redraw), -2);
    t.Clear(&redraw);
    EXPECT_EQ(redraw, 2);
    EXPECT_EQ(t.Count(), 0);
    // On the empty table, position -1 is accepted and the entry lands in slot 0.
    EXPECT_EQ(t.Insert(-1, "Eve", &redraw), 0);
}

}  // namespace
}  // namespace net
