// The lake list gathered from the data search places (their order, one
// entry per lake name, the cap of 100, the order of equal keys), reading the
// chosen record, the skill radio of a sum, the drawer's states and its
// re-opening on return, and the pop-outs' species groups, sliders and photos.
#include "screens/lakeselect.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/disc_fixture.h"
#include "gsv/gsv_writer.h"
#include "mklake/mklake_writer.h"
#include "screens/lakepopouts.h"
#include "world/lakedata.h"

using namespace lakeselect;

namespace {

// Builds the source text of one lake record, with `name` doubling as the volume name. Keeping the
// id at 90000 plus the key lets a test tell the two apart: key 5 gives id 90005, so a list that
// sorted by or reported the wrong field would show it.
std::string LakeText(const std::string& name, const std::string& display, i32 order) {
    // The lake id is not the order key: 90000 + the key.
    return "name " + name + "\ndisplay " + display + "\nvolume " + name + "\nlakeid " + std::to_string(90000 + order) +
           "\norder " + std::to_string(order) +
           "\nlevel 10\nwinter 1\nspecies 0 225 80 35 100\nstart 100 100 0\nbounds -1 -1 -1 -1\n";
}

// Writes real volumes into the fixture's directory, so the list code under test goes through its
// normal search and reading. Googletest makes a new fixture object for each test, so `list` starts
// fresh every time.
class LakeListTest : public disctest::DiscTest {
protected:
    // "<dir>/<name>.gsv" holding the record "<name>.LAK".
    void Lake(const std::string& dirName, const std::string& name, const std::string& display, i32 order) {
        std::vector<u8> record;
        std::string stem, error;
        // A failed ASSERT returns from this helper alone, not from the calling test. The test then
        // runs on without the volume, so the first message reported is the one to read.
        ASSERT_TRUE(mklake::BuildLake(LakeText(name, display, order), &record, &stem, &error)) << error;
        Volume(dirName, name, {{name + ".LAK", record}});
    }
    void Volume(const std::string& dirName, const std::string& name, const std::vector<gsv::Member>& members) {
        std::string error;
        // An empty directory name puts the volume directly in the fixture's root, the place the
        // first test expects to win over the install paths.
        const std::string rel = dirName.empty() ? name + ".gsv" : dirName + "/" + name + ".gsv";
        if (!dirName.empty()) dir.MakeDir(dirName);
        ASSERT_TRUE(gsv::WriteVolume(dir.Host(rel), members, &error)) << error;
    }
    // Flattens the list to "name=display/key#id" strings, for example "Bravo=Bravo Here/2#90002".
    // One comparison then covers the sorted order and also that `displayNames` stays in step with
    // `order`.
    static std::vector<std::string> Listed(const LakeList& list) {
        std::vector<std::string> out;
        for (i32 i = 0; i < list.count; ++i)
            out.push_back(std::string(list.order[i]->name) + "=" + list.displayNames[i] + "/" +
                          std::to_string(list.order[i]->sortKey) + "#" + std::to_string(list.order[i]->lakeId));
        return out;
    }
    LakeList list;
};

}  // namespace

TEST_F(LakeListTest, PlacesAreSearchedInOrderAndTheFirstOfANameWins) {
    Lake("", "Alpha", "Alpha Here", 5);
    Lake("", "Bravo", "Bravo Here", 2);
    // With key 1 this entry would sort to the very front if it won. The expected list has Alpha at
    // key 5 behind Charlie at 3, which shows that names match without regard to case and that the
    // later find is dropped whole, key and id included.
    Lake("two", "alpha", "Alpha Installed", 1);  // same lake, another place, other case
    Lake("two", "Charlie", "Charlie Installed", 3);
    Volume("three", "Broken", {{"Other.txt", {'x'}}});  // no record: not listed
    Lake("three", "Delta", "Delta Publisher", 9);
    // The two paths use the same key but go to different ini files, the default one and the
    // publisher's, so both "two" and "three" become search places.
    PutIniString(nullptr, "InstallPath", dir.Program("two").c_str(), nullptr);
    PutIniString(nullptr, "InstallPath", dir.Program("three").c_str(), disctest::kPublisherIni);

    BuildLakeList(&list);
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"Bravo=Bravo Here/2#90002", "Charlie=Charlie Installed/3#90003",
                                                      "Alpha=Alpha Here/5#90005", "Delta=Delta Publisher/9#90009"}));
    for (i32 i = 0; i < list.count; ++i) EXPECT_EQ(list.order[i]->available, 1);
    // The pointer array ends with a null after the last entry, so it can be walked without the
    // count.
    EXPECT_EQ(list.order[list.count], nullptr);

    // The chosen record comes from the same first place.
    ASSERT_TRUE(SelectLakeEntry("Alpha"));
    EXPECT_STREQ(ChosenRecord().displayName, "Alpha Here");
    EXPECT_EQ(CurrentLakeData(), &ChosenRecord());
    ASSERT_TRUE(SelectLakeEntry("Delta"));
    EXPECT_STREQ(ChosenRecord().displayName, "Delta Publisher");
    // Broken has a volume but no lake record in it, while Nowhere has no volume at all. Both must
    // fail in the same way and leave the earlier choice standing.
    EXPECT_FALSE(SelectLakeEntry("Broken"));
    EXPECT_FALSE(SelectLakeEntry("Nowhere"));
    EXPECT_STREQ(ChosenRecord().displayName, "Delta Publisher");  // unchanged by a failure
    // The current lake pointer outlives this test, so it is cleared to keep later tests from
    // seeing Delta's record.
    SetCurrentLakeData(nullptr);
}

TEST_F(LakeListTest, AtMostAHundredLakesAreListedLaterFindsIgnored) {
    // Scanned by name: L000 .. L104; keys fall so the sort reverses them.
    for (i32 i = 0; i < 105; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "L%03d", i);
        // Keys run from 1000 for L000 down to 896 for L104, so the lakes beyond the cap have the
        // smallest keys of all.
        Lake("", name, name, 1000 - i);
    }
    BuildLakeList(&list);
    ASSERT_EQ(list.count, kMaxLakes);
    // L099 has key 901. Had the cap been applied after sorting, L104 with 896 would stand here, so
    // this pins down that the cap acts while lakes are being gathered.
    EXPECT_STREQ(list.order[0]->name, "L099");
    EXPECT_STREQ(list.displayNames[0], "L099");
    EXPECT_STREQ(list.order[99]->name, "L000");
    EXPECT_FALSE(list.Contains("L100"));
    EXPECT_FALSE(list.Add("More", 0, "More"));
}

// A stable sort would fail here. The expected rows match repeatedly taking the last smallest key
// of the remainder and exchanging it with the front: A B C with equal keys becomes C B A, then C A
// B.
TEST(LakeListSort, EqualKeysMoveTheLaterOneUpFirst) {
    struct Case {
        std::vector<std::pair<const char*, i32>> added;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {{{"A", 1}, {"B", 1}, {"C", 1}}, {"C", "A", "B"}},
        {{{"A", 2}, {"B", 1}, {"C", 1}, {"D", 0}}, {"D", "C", "B", "A"}},
        {{{"A", 3}, {"B", 1}, {"C", 2}, {"D", 1}}, {"D", "B", "C", "A"}},
        {{{"Only", 7}}, {"Only"}},
    };
    for (const Case& c : cases) {
        LakeList list;
        for (const auto& [name, key] : c.added) list.Add(name, key, (std::string(name) + " lake").c_str());
        list.Sort();
        std::vector<std::string> names;
        for (i32 i = 0; i < list.count; ++i) {
            names.push_back(list.order[i]->name);
            EXPECT_EQ(std::string(list.displayNames[i]), names.back() + " lake");  // names follow
        }
        EXPECT_EQ(names, c.sorted);
    }
}

// Sums below 9 fall back on the level, so 8 with level 2 is hard while 9 with level 2 is already
// easy. From there the level is ignored: easy runs to 305, medium from 306 to 683, hard from 684.
// Both sides of each border are in the table.
TEST(SkillRadio, SumGivesTheRadioAndSmallSumsTakeTheCurrentLevel) {
    struct Case {
        i32 sum, level;
        u32 radio;
    };
    const Case cases[] = {
        {0, 2, kSkillEasy},     {5, 0, kSkillEasy},    {5, 1, kSkillMedium}, {5, 2, kSkillHard},
        {8, 2, kSkillHard},     {9, 2, kSkillEasy},    {300, 2, kSkillEasy}, {305, 0, kSkillEasy},
        {306, 0, kSkillMedium}, {450, 0, kSkillMedium}, {683, 0, kSkillMedium}, {684, 0, kSkillHard},
        {700, 0, kSkillHard},   {900, 0, kSkillHard},
    };
    for (const Case& c : cases) EXPECT_EQ(SkillRadioForSum(c.sum, c.level), c.radio) << c.sum << " " << c.level;
}

TEST(LakeDrawer, OpensClosesAndSwitchesThroughAPendingPopout) {
    Drawer d;
    d.frameLeft = 100;
    d.left = 400;  // collapsed beyond its right edge
    d.width = 0;
    // Steps the drawer until it comes to rest and returns the movement of each step. The guard of
    // 100 ends the loop if a change to Step stops it from ever reaching a resting state.
    auto run = [&d] {
        std::vector<i32> steps;
        for (i32 guard = 0; guard < 100 && (d.state == kDrawerOpening || d.state == kDrawerClosing); ++guard)
            steps.push_back(d.Step());
        return steps;
    };

    d.PressButton(kInfoButton);
    EXPECT_EQ(d.state, kDrawerOpening);
    EXPECT_EQ(d.current, kPopoutInfo);
    std::vector<i32> steps = run();
    ASSERT_EQ(steps.size(), 16u);  // 15 passes of 20 pixels, then the step of 0
    EXPECT_EQ(steps.front(), -20);
    EXPECT_EQ(steps.back(), 0);
    EXPECT_EQ(d.state, kDrawerOpen);
    // The right edge stays at 400 while the left one moves: 400 - 15 * 20 = 100, and the width
    // grows by the same 300.
    EXPECT_EQ(d.left, 100);
    EXPECT_EQ(d.width, 300);

    // Species while the information is open: close, then the species comes in.
    d.PressButton(kSpeciesButton);
    EXPECT_EQ(d.state, kDrawerClosing);
    EXPECT_EQ(d.pending, kPopoutSpecies);
    run();
    EXPECT_EQ(d.state, kDrawerClosed);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.left, 400);
    // Closing does not start the waiting pop-out by itself. The drawer rests in the closed state
    // until TakePending is called, which moves the pending pop-out to current and starts the
    // opening.
    d.TakePending();
    EXPECT_EQ(d.current, kPopoutSpecies);
    EXPECT_EQ(d.pending, kPopoutNone);
    EXPECT_EQ(d.state, kDrawerOpening);
    run();
    EXPECT_EQ(d.state, kDrawerOpen);

    // The same pop-out's button closes the drawer and leaves nothing pending.
    d.PressButton(kSpeciesButton);
    EXPECT_EQ(d.state, kDrawerClosing);
    EXPECT_EQ(d.pending, kPopoutNone);
    run();
    // With nothing pending the call must leave the drawer closed, so it can be made after any
    // closing.
    d.TakePending();
    EXPECT_EQ(d.state, kDrawerClosed);
    EXPECT_EQ(d.lastButton, kSpeciesButton);

    // An opening stopped half-way by a press closes from where it is.
    d.PressButton(kSkillButton);
    d.Step();
    d.Step();
    d.PressButton(kInfoButton);
    EXPECT_EQ(d.state, kDrawerClosing);
    EXPECT_EQ(d.pending, kPopoutInfo);
    // Two opening steps had uncovered 40 pixels, so two steps of 20 take them back. Unlike
    // opening, closing has no final step of 0: the state changes on the step that reaches width 0.
    EXPECT_EQ(run(), (std::vector<i32>{20, 20}));
    EXPECT_EQ(d.state, kDrawerClosed);
}

TEST(LakeDrawer, AnOpenDrawerReopensOnTheHandlesFirstEventAfterReturn) {
    Drawer d;
    d.PressButton(kSkillButton);
    // The state is set by hand to skip the sliding. The button press before it is still needed,
    // because that is the button HandleEvent later hands back.
    d.state = kDrawerOpen;
    d.ScreenClosed();
    EXPECT_EQ(d.HandleEvent(), kSkillButton);
    EXPECT_EQ(d.HandleEvent(), 0u);  // once only
    d.state = kDrawerClosing;
    d.ScreenClosed();
    EXPECT_EQ(d.HandleEvent(), 0u);  // not open when the screen closed
}

// The second argument picks the listing: 0 gives single species in slot order with their species
// index, while 1 and 2 give groups with their group index. Abundances are summed per group, and a
// sum of exactly 100 is enough.
TEST(LakeSpecies, TournamentGroupsNeedAnAbundanceOfOneHundred) {
    LakeRecord record;
    // Northern Pike 50 + Muskellunge 49 = 99; Largemouth 60 + Spotted Bass 40 = 100.
    const LakeSpeciesSlot slots[] = {{4, 0, 0, 0, 50}, {0, 0, 0, 0, 60}, {25, 0, 0, 0, 49}, {22, 0, 0, 0, 40}};
    for (u32 i = 0; i < 4; ++i) record.species[i] = slots[i];
    auto names = [](const std::vector<SpeciesEntry>& list) {
        std::vector<std::string> out;
        for (const SpeciesEntry& e : list) out.push_back(e.name + ":" + std::to_string(e.value));
        return out;
    };
    // Pike misses by one at 99. Black Bass reaches 100 only by adding its two species, since
    // neither does so alone.
    EXPECT_EQ(names(FillLakeSpecies(record, 1)), (std::vector<std::string>{"Black Bass:0"}));
    record.species[4] = {26, 0, 0, 0, 1};  // Tiger Muskie 1 more: 100
    EXPECT_EQ(names(FillLakeSpecies(record, 2)), (std::vector<std::string>{"Black Bass:0", "Pike:1"}));
    EXPECT_EQ(names(FillLakeSpecies(record, 0)),
              (std::vector<std::string>{"Northern Pike:4", "Largemouth Bass:0", "Muskellunge:25", "Spotted Bass:22",
                                        "Tiger Muskie:26"}));

    // Indices outside the table never index it; the unused slot ends the list.
    LakeRecord odd;
    // The abundance of 500 would pass any threshold, so the bad index alone must keep these two
    // slots out. They are skipped without ending the scan, as Bluegill after them is still found.
    odd.species[0] = {40, 0, 0, 0, 500};
    odd.species[1] = {-1, 0, 0, 0, 500};
    odd.species[2] = {11, 0, 0, 0, 100};
    odd.species[3] = {world::kNoSpecies, 0, 0, 0, 0};
    // Largemouth Bass at 100 would add an entry to both listings below if the scan went on past
    // the unused slot.
    odd.species[4] = {0, 0, 0, 0, 100};
    EXPECT_EQ(names(FillLakeSpecies(odd, 0)), (std::vector<std::string>{"Bluegill:11"}));
    EXPECT_EQ(names(FillLakeSpecies(odd, 1)), (std::vector<std::string>{"Panfish:5"}));
    EXPECT_TRUE(FillLakeSpecies(LakeRecord{}, 0).empty());
}

TEST(LakeSpecies, NamesGroupsAndPhotos) {
    EXPECT_EQ(SpeciesOfName("Walleye   "), 17);
    // The two lookups report an unknown name differently: species give 33, one past the last index
    // 32, while groups give -1. A caller must test for the right one.
    EXPECT_EQ(SpeciesOfName("Nothing"), 33);
    EXPECT_EQ(GroupOfName("White Bass "), 6);
    EXPECT_EQ(GroupOfName("Carp"), -1);
    EXPECT_EQ(GroupHeading(1), "The subtypes of Pike are:");
    EXPECT_EQ(GroupMembers(6), "White Bass, Hybrid Striper, Striped Bass.");
    EXPECT_EQ(GroupMembers(7), "");
    EXPECT_EQ(SpeciesPhotoTag(32), 1032);
    EXPECT_EQ(SpeciesPhotoTag(33), 1000);  // "not found" shows the first photo
    EXPECT_EQ(SpeciesPhotoTag(-4), 1000);
}

// Offsets run from -170 to -62, a span of 108, and the value is the share of that span in whole
// percent, rounded down. Mouse x 194 gives -116, which is 54 of 108, so 50; -63 is 107 of 108, so
// 99.
TEST(SkillSliders, KnobsStopAtTheTrackEndsAndPresetsSetEveryValue) {
    struct Case {
        i32 mouseX, offset, value;
    };
    // A slider at x 300: the knob offset is mouse x - 310.
    const Case cases[] = {{0, -170, 0},   {140, -170, 0},   {141, -169, 0}, {194, -116, 50},
                          {247, -63, 99}, {248, -62, 100}, {900, -62, 100}};
    for (const Case& c : cases) {
        const i32 offset = KnobOffsetForMouse(c.mouseX, 300);
        EXPECT_EQ(offset, c.offset) << c.mouseX;
        EXPECT_EQ(SliderValue(offset), c.value) << c.mouseX;
    }
    SkillSettings s;
    // SetKnob takes an offset, not a percentage, and holds it within the track, so 500 ends at the
    // right stop with value 100.
    s.SetKnob(3, 500);
    EXPECT_EQ(s.values[3], 100);
    EXPECT_EQ(s.knobs[3], kKnobMax);
    s.SetKnob(3, -500);
    EXPECT_EQ(s.values[3], 0);
    s.ApplyPreset(1);
    for (i32 v : s.values) EXPECT_EQ(v, 50);
    // Nine values of 50 sum to 450, inside the medium range, so the middle preset and the skill
    // radio agree.
    EXPECT_EQ(SkillRadioForSum(s.Sum(), 0), kSkillMedium);
    s.ApplyPreset(3);  // custom: unchanged
    EXPECT_EQ(s.Sum(), 450);
    s.ApplyPreset(2);
    EXPECT_EQ(s.knobs[8], kKnobMax);
}

TEST(LakePhotos, StepsWrapAtBothEnds) {
    struct Case {
        i32 index, count, next, previous;
    };
    // The last two rows are the edge cases: without photos both directions stay at 0, and an index
    // of 5 among 3 photos is brought back into range, to 0 going forward and 2 going back.
    const Case cases[] = {{0, 3, 1, 2}, {1, 3, 2, 0}, {2, 3, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0}, {5, 3, 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(NextPhoto(c.index, c.count), c.next) << c.index << "/" << c.count;
        EXPECT_EQ(PreviousPhoto(c.index, c.count), c.previous) << c.index << "/" << c.count;
    }
}

TEST(LakeSelectKeys, ArrowsMoveTheFocusByGameTypeAndControlsPassItOnOnlyAtTheirEnds) {
    using lakeselect::LakeSelectKeyTarget;
    // These are the Windows virtual-key codes for Escape and the arrow keys.
    constexpr u32 kEsc = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
    struct Case {
        u32 focus, key;
        i32 gameType;
        i32 edge;
        u32 expected;
    };
    // A result of 0 means the focus stays put. Edge is -1 when the control stands at its upper
    // end, 1 at its lower end and 0 in between. It matters for up and down inside bars and lists;
    // left and right leave them even at 0, as 25813 with left goes to 25823.
    const Case cases[] = {
        {25804, kDown, 0, 0, 25815}, {25804, kDown, 1, 0, 25813}, {25804, kUp, 0, 0, 25809},
        {25804, kLeft, 0, 0, 0},     {25805, kUp, 0, 0, 25815},   {25805, kUp, 2, 0, 25814},
        {25805, kDown, 0, 0, 25807},  // the chosen skill text
        {25808, kUp, 0, 0, 25805},   {25806, kDown, 0, 0, 25809}, {25810, kDown, 0, 0, 25804},
        {25809, kUp, 1, 0, 25805},   {25812, kLeft, 1, 0, 25817}, {25812, kDown, 1, 0, 25814},
        // A scroll bar or list keeps the focus while it moves within itself.
        {25815, kUp, 0, 0, 0},       {25815, kUp, 0, -1, 25804},  {25815, kDown, 0, 1, 25805},
        {25813, kDown, 1, 1, 25812}, {25813, kLeft, 1, 0, 25823}, {25814, kUp, 1, -1, 25812},
        {25814, kDown, 1, 1, 25805}, {25817, kDown, 1, 1, 25805}, {25817, kUp, 1, -1, 25812},
        {25817, kRight, 1, 0, 25814}, {25823, kDown, 0, 0, 0},    {25823, kDown, 0, 1, 25805},
        {25823, kDown, 1, 1, 25812}, {25823, kUp, 0, -1, 25804},  {25823, kRight, 0, 0, 25815},
        {25823, kRight, 1, 0, 25813}, {25823, kEsc, 0, 0, 25810}, {25800, kDown, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the row in any failure message, as the expectation below prints just the target
        // and not the focus, key and game type that led to it.
        SCOPED_TRACE(::testing::Message() << c.focus << " key " << c.key << " type " << c.gameType);
        EXPECT_EQ(LakeSelectKeyTarget(c.focus, c.key, c.gameType, 25807, c.edge), c.expected);
    }
}
