// The live well on fish made in the test: order by weight, the sixth fish,
// the death-chance tables and risk bands, release and clearing, the saved
// record, the weight texts; and what the fish-caught dialog offers.
#include "screens/livewell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "applib/input.h"
#include "core/stream.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "screens/fishcaught.h"
#include "screens/livewell_screen.h"
#include "support/session_facts.h"
#include "support/sound_recorder.h"
#include "world/object.h"
#include "world/weather.h"

namespace {

using fishing::Fish;
using namespace screens;

constexpr i32 kLargemouth = 0, kNorthernPike = 4, kBluegill = 11;

struct Seen {
    i32 marks = 0;
    const char* text9 = "You released a % to make room.";
    std::vector<std::string> messages;
    std::vector<std::pair<i32, i32>> spawned;
    std::vector<std::string> notices;
    i32 opened = 0;
};
// The change hook is a plain function pointer, so its lambda can capture nothing and reaches the
// running case's record through this global.
Seen* gSeen = nullptr;

// Texts, boxes and the panel's pop-up noted instead of shown; the saved
// record's fish made here.
struct SeenParts : LiveWellParts {
    explicit SeenParts(Seen& s) : seen(s) {}
    // Id 9 is the release template, whose % takes the fish's weight and name. Id 10 is the
    // empty-well notice, and other ids give null.
    const char* GenericText(i32 id) const override {
        if (id == 9) return seen.text9;
        return id == 10 ? "The live well is empty." : nullptr;
    }
    void ShowMessage(const char* text) const override { seen.messages.push_back(text); }
    // The weight is noted but not put on the fish, so the weights a load case checks must have
    // been set by the loader itself.
    fishing::Fish* SpawnKeptFish(i32 species, i32 weight) const override {
        seen.spawned.push_back({species, weight});
        Fish* fish = new Fish();
        fish->species = species;
        fish->initialStamina = 100;
        fish->stamina = 100;
        return fish;
    }
    // The count is at least 1 after the increment, so the panel is reported as opened each time.
    bool OpenPanel() const override { return ++seen.opened > 0; }
    void ShowEmptyNotice(const char* text) const override { seen.notices.push_back(text); }
    // The overrides are const, and a reference member still lets them write to the record.
    Seen& seen;
};

// The well, the lake's list, the lure and the hooks are globals, so each case starts from a
// cleared well and puts back what it replaced. Fish still in the well are left to LiveWellClear. A
// fish that went back to the lake must be added to owned by the case, or nothing here deletes it.
class LiveWell : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = &seen;
        // Clearing comes before the counting hook is installed, so marks starts at zero whatever
        // this call reports.
        LiveWellClear();
        // The table test expects no temperature risk at either 50 or 69 degrees, so 60 keeps the
        // water out of cases that don't set it.
        weather.waterTemperature = 60;
        weather.clock.hour = 10;
        weather.clock.minute = weather.clock.second = 0;
        PlayGameKind(1);  // a tournament
        gAppCareerHooks.MarkGameChanged = [] { ++gSeen->marks; };
        fishing::gLure = nullptr;  // no lure unless the case makes one
        // Fish already in the lake are remembered so that Returned can leave them out.
        for (world::Object* o = world::FishList.next; o != nullptr; o = o->next) inLake.push_back(o);
    }
    void TearDown() override {
        LiveWellClear();
        for (Fish* f : owned) delete f;  // those back in the lake
        fishing::gLure = lureBefore;  // an earlier case's, freed by its owner
        // The hook goes back before gSeen becomes null, because the counting lambda dereferences
        // gSeen.
        gAppCareerHooks.MarkGameChanged = markChanged;
        gSeen = nullptr;
    }
    void Keep(Fish* fish) { KeepFish(fish, nullptr, parts); }
    // The fish put back into the lake's list since the case began, in the list's order.
    std::vector<Fish*> Returned() const {
        std::vector<Fish*> fish;
        // The cast is unchecked, so whatever a case adds to the lake's list has to be a Fish.
        for (world::Object* o = world::FishList.next; o != nullptr; o = o->next)
            if (std::find(inLake.begin(), inLake.end(), o) == inLake.end()) fish.push_back(static_cast<Fish*>(o));
        return fish;
    }
    // Weight is in tenths of a pound, so 10 is 1 lb. The default ratio gives full stamina, 100 of
    // 100, and 0.1 gives 10 of 100.
    Fish* Make(i32 weight, i32 species = kLargemouth, f32 staminaRatio = 1.0f) {
        Fish* fish = new Fish();
        fish->weight = weight;
        fish->species = species;
        fish->initialStamina = 100;
        fish->stamina = 100 * staminaRatio;
        return fish;
    }
    std::vector<i32> Weights() {
        std::vector<i32> w;
        for (i32 i = 0; i < LiveWellCount(); ++i) w.push_back(LiveWellFish(i)->weight);
        return w;
    }
    Seen seen;
    // Declared after seen, because members are built in order and this one binds a reference to
    // it.
    SeenParts parts{seen};
    Weather weather;  // the lake's: its water temperature and clock
    FreshState<SessionFacts> freshSession{gSession};
    // This and lureBefore are read when the fixture is built, before SetUp overwrites the globals,
    // so TearDown has the earlier values to put back.
    void (*markChanged)() = gAppCareerHooks.MarkGameChanged;
    fishing::Lure* lureBefore = fishing::gLure;
    std::vector<Fish*> owned;
    std::vector<world::Object*> inLake;
};

TEST_F(LiveWell, HeaviestFirstAndTheNewcomerBeforeAnEqualWeight) {
    Fish* a = Make(30);
    Fish* b = Make(50);
    Fish* c = Make(30);
    for (Fish* f : {a, b, c}) Keep(f);
    EXPECT_EQ(Weights(), (std::vector<i32>{50, 30, 30}));
    // The well is 50, 30 when c arrives. It goes in front of a, the fish of equal weight, and
    // becomes the selection.
    EXPECT_EQ(LiveWellFish(1), c);
    EXPECT_EQ(LiveWellFish(2), a);
    EXPECT_EQ(a->list, &world::CaughtFishList);
    EXPECT_EQ(SelectedLiveWellFish(), c);
    EXPECT_EQ(KeptWeightTotal(), 110);
    EXPECT_EQ(seen.marks, 3);  // each kept fish changes the game a save keeps
}

TEST_F(LiveWell, ASixthFishCullsTheLightestEitherWay) {
    for (i32 w : {20, 30, 40, 50, 60}) Keep(Make(w));
    Fish* selected = SelectedLiveWellFish();

    // Lighter than all five: it goes straight back, the selection stays.
    Fish* small = Make(10, kBluegill);
    Keep(small);
    owned.push_back(small);
    EXPECT_EQ(Weights(), (std::vector<i32>{60, 50, 40, 30, 20}));
    EXPECT_EQ(SelectedLiveWellFish(), selected);
    EXPECT_EQ(Returned(), std::vector<Fish*>{small});
    EXPECT_EQ(small->list, &world::FishList);
    EXPECT_EQ(small->state, fishing::FishState::kSwim);
    EXPECT_STREQ(PendingLiveWellMessage(), "You released a 1 lbs. 0 oz. Bluegill  to make room.");
    // 20 + 30 + 40 + 50 + 60. The rejected 10 must not stay in the total.
    EXPECT_EQ(KeptWeightTotal(), 200);

    // Heavier: it stays, the previous lightest goes, the newcomer is selected.
    Fish* big = Make(70);
    // Fetched before the newcomer is kept, since afterwards place 4 holds the 30.
    Fish* lightest = LiveWellFish(4);
    Keep(big);
    owned.push_back(lightest);
    EXPECT_EQ(Weights(), (std::vector<i32>{70, 60, 50, 40, 30}));
    EXPECT_EQ(SelectedLiveWellFish(), big);
    // The fish released last stands first in the lake's list.
    EXPECT_EQ(Returned(), (std::vector<Fish*>{lightest, small}));
    // 200 less the released 20, plus the new 70.
    EXPECT_EQ(KeptWeightTotal(), 250);
    EXPECT_STREQ(PendingLiveWellMessage(), "You released a 2 lbs. 0 oz. Largemouth Bass  to make room.");

    ShowPendingLiveWellMessage(parts);
    // The first call shows the message and empties it, so the second must show nothing.
    ShowPendingLiveWellMessage(parts);
    EXPECT_EQ(seen.messages.size(), 1u);
    EXPECT_STREQ(PendingLiveWellMessage(), "");
}

TEST_F(LiveWell, TheMessageIsBoundedAndNeedsAPercent) {
    for (i32 w : {20, 30, 40, 50, 60}) Keep(Make(w));
    // The marker sits at position 150, past the 100 characters that fit, so the cut text is all
    // a's and the fish's name never appears. The string must outlive the Keep call, as text9 only
    // points into it.
    const std::string longText = std::string(150, 'a') + "%" + std::string(150, 'b');
    seen.text9 = longText.c_str();
    Fish* f = Make(10);
    Keep(f);
    owned.push_back(f);
    EXPECT_EQ(std::strlen(PendingLiveWellMessage()), kPendingMessageBytes - 1);
    EXPECT_EQ(std::string(PendingLiveWellMessage()), std::string(100, 'a'));

    // With no % there is no place for the fish's text, and a fixed error text is expected instead
    // of the template.
    seen.text9 = "no marker here";
    Fish* g = Make(5);
    Keep(g);
    owned.push_back(g);
    EXPECT_STREQ(PendingLiveWellMessage(), "Error: -Generic.gsv needs to be reloaded.");
}

TEST(LiveWellTables, TemperatureStaminaAndLure) {
    struct T { i32 degrees; f32 risk; };
    // Each degree from 70 up adds its band's rate: 0.1 in 70 to 74, 0.2 in 75 to 79, 0.3, 0.4,
    // 0.5, then 0.6 at 95. So 85 is 3.0 at 84 plus 0.4, or 3.4.
    const T temps[] = {{50, 0}, {69, 0}, {70, 0.1f}, {74, 0.5f}, {75, 0.7f}, {79, 1.5f}, {80, 1.8f},
                       {84, 3.0f}, {85, 3.4f}, {89, 5.0f}, {90, 5.5f}, {94, 7.5f}, {95, 8.1f}};
    for (const T& t : temps) EXPECT_NEAR(TemperatureRisk(t.degrees), t.risk, 1e-4) << t.degrees;
    struct S { f32 ratio; f32 risk; };
    // The values follow (0.25 - ratio) * 20 with a floor of -5. A ratio of 0.1 gives 0.15 * 20 =
    // 3, and both 0.5 and 1.0 give -5.
    const S stam[] = {{1.0f, -5}, {0.5f, -5}, {0.375f, -2.5f}, {0.25f, 0}, {0.2f, 1}, {0.1f, 3}, {0, 5}};
    for (const S& s : stam) EXPECT_NEAR(StaminaRisk(s.ratio), s.risk, 1e-4) << s.ratio;
    EXPECT_EQ(LureRisk(2), 1.0f);
    EXPECT_EQ(LureRisk(3), 3.0f);
    EXPECT_EQ(LureRisk(0), 0.0f);
    EXPECT_EQ(LureRisk(-1), 0.0f);
}

TEST_F(LiveWell, KeepingSetsTheDeathChanceFromTheThreeParts) {
    // Water, lure and stamina are all set before Keep, because the chance is worked out when the
    // fish is kept.
    weather.waterTemperature = 85;
    fishing::Lure lure;
    lure.model = 3;
    fishing::gLure = &lure;
    Fish* f = Make(40, kLargemouth, 0.1f);
    Keep(f);
    // A base of 1.0, then 3.4 for 85 degrees, 3.0 for a stamina ratio of 0.1 and 3.0 for lure
    // model 3, making 10.4.
    EXPECT_NEAR(LiveWellDeathChance(f), 1.0f + 3.4f + 3.0f + 3.0f, 1e-4);
}

TEST(LiveWellTables, RiskBandsAtTheirEdges) {
    struct Case { f32 r; i32 h, m; bool risk; };
    // From 0.75 up the risk starts at 4:00, and from 0.5 at 3:00. At 0.489 and 0.25 it is there at
    // 2:00, at 0.24 and 0.1 only after 0:30, and at 0.089 at once. The ratios 0.495 and 0.095 fall
    // between bands and are expected to give no risk even after 20 hours.
    const Case cases[] = {
        {0.8f, 3, 59, false}, {0.8f, 4, 0, true},   {0.75f, 4, 0, true},  {0.75f, 3, 59, false},
        {0.74f, 3, 0, true},  {0.74f, 2, 59, false}, {0.5f, 3, 0, true},  {0.495f, 20, 0, false},
        {0.49f, 2, 0, false}, {0.489f, 2, 0, true}, {0.48f, 1, 59, false}, {0.25f, 2, 0, true}, {0.24f, 0, 31, true},
        {0.24f, 0, 30, false}, {0.1f, 0, 31, true},  {0.095f, 20, 59, false}, {0.089f, 0, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(FishAtRisk(c.r, c.h, c.m), c.risk) << c.r << " " << c.h << ":" << c.m;
}

TEST_F(LiveWell, ClearingAndReleasingTheLastFishDropTheSelection) {
    Fish* f = Make(40);
    Keep(f);
    ASSERT_EQ(SelectedLiveWellFish(), f);
    // The result tells whether fish remain, so releasing the only one gives false.
    EXPECT_FALSE(ReleaseSelectedFish());
    owned.push_back(f);
    EXPECT_EQ(SelectedLiveWellFish(), nullptr);
    EXPECT_EQ(LiveWellCount(), 0);
    EXPECT_EQ(KeptWeightTotal(), 0);

    Keep(Make(30));
    Keep(Make(20));
    EXPECT_TRUE(ReleaseSelectedFish());  // the 20 goes, the 30 remains
    // The 20 was released after the 40, so it is at the front of the lake's list.
    owned.push_back(Returned().front());
    EXPECT_EQ(SelectedLiveWellFish(), LiveWellFish(0));
    LiveWellClear();
    EXPECT_EQ(SelectedLiveWellFish(), nullptr);
    EXPECT_EQ(KeptWeightTotal(), 0);
}

TEST_F(LiveWell, ADeadFishIsDeletedNotReturned) {
    Fish* dead = Make(40);
    Keep(dead);
    Keep(Make(30));
    // ReleaseFish deletes a fish with this chance, so dead must not be used after the call nor
    // added to owned.
    SetLiveWellDeathChance(dead, kDeadFishChance);
    ReleaseFish(dead);
    // Two fish kept and one released.
    EXPECT_EQ(seen.marks, 3);
    EXPECT_TRUE(Returned().empty());
    EXPECT_EQ(Weights(), std::vector<i32>{30});
    EXPECT_EQ(KeptWeightTotal(), 30);
}

TEST_F(LiveWell, ThePanelOpensOnlyWithFishAndTogglesBack) {
    SoundRecorder sound;
    // The argument -1 toggles, 1 asks for open and 0 for closed. With an empty well the toggle
    // gives the notice and leaves the panel shut.
    EXPECT_FALSE(ToggleLiveWell(-1, parts));
    EXPECT_EQ(seen.notices, std::vector<std::string>{"The live well is empty."});
    EXPECT_EQ(seen.opened, 0);

    // The sixth fish goes straight back, which leaves the waiting message that opening must drop.
    for (i32 w : {20, 30, 40, 50, 60, 10}) Keep(Make(w));
    owned.push_back(Returned().front());
    ASSERT_STRNE(PendingLiveWellMessage(), "");
    EXPECT_TRUE(ToggleLiveWell(-1, parts));
    EXPECT_STREQ(PendingLiveWellMessage(), "");  // opening the panel drops a waiting message
    // Asking for open while already open changes nothing: opened stays at 1 and no sound is added.
    EXPECT_TRUE(ToggleLiveWell(1, parts));
    EXPECT_EQ(seen.opened, 1);
    EXPECT_FALSE(ToggleLiveWell(-1, parts));
    EXPECT_FALSE(ToggleLiveWell(0, parts));
    // One sound for the opening and one for the closing. The refused opening and the repeated
    // requests are silent.
    EXPECT_EQ(sound.PlayedIds(), (std::vector<i32>{3171, 3172}));
}

// ---- the saved record ----------------------------------------------------------------------

struct Writer {
    std::vector<u8> bytes;
    template <typename T>
    void Put(T v) {
        const u8* p = reinterpret_cast<const u8*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    // One full record is 22 bytes: five 16-bit values, two 32-bit ones and a float. The load case
    // finds the 3 again in preferredModel, 77 in alertness and 88 in spare.
    void Fish(u16 species, u16 weight) {
        Put<u16>(1);
        Put<u16>(species);
        Put<u16>(weight);
        Put<u16>(3);
        Put<u16>(4);
        Put<u32>(77);
        Put<u32>(88);
        Put<f32>(50.0f);
    }
};

TEST_F(LiveWell, ACountOfSevenReadsAllSevenAndKeepsSix) {
    Writer w;
    w.Put<u32>(1);
    w.Put<u16>(7);
    w.Fish(kLargemouth, 40);
    w.Put<u16>(0xFFFF);  // an empty record: the marker alone
    for (u16 i = 0; i < 4; ++i) w.Fish(kLargemouth, static_cast<u16>(50 + 10 * i));
    w.Fish(kLargemouth, 200);  // the seventh: read, not kept
    // Read back after the load to prove that the stream stands exactly behind the seventh record.
    // Leaving that record unread would shift whatever is stored next.
    w.Put<u32>(0xC0FFEEu);     // the next owner's record
    // The stream is given the vector's own buffer, so it is made only after the last Put; growing
    // the vector could move the bytes.
    MemRWStream s(static_cast<u32>(w.bytes.size()), w.bytes.data());
    ASSERT_TRUE(LoadLiveWell(&s, parts));
    u32 next = 0;
    ASSERT_TRUE(s.ReadValue(&next));
    EXPECT_EQ(next, 0xC0FFEEu);
    // Six records are kept but one of them is empty, and the seventh is read without making a
    // fish.
    EXPECT_EQ(seen.spawned.size(), 5u);
    EXPECT_EQ(Weights(), (std::vector<i32>{80, 70, 60, 50, 40}));
    EXPECT_EQ(LiveWellFish(0)->alertness, 77);
    EXPECT_EQ(LiveWellFish(0)->spare, 88);
    EXPECT_EQ(LiveWellFish(0)->preferredModel, 3);
}

TEST_F(LiveWell, SavedRecordRoundTripsAndShortRecordsFail) {
    Keep(Make(25, kNorthernPike));
    Keep(Make(45, kBluegill));
    std::vector<u8> buffer(256, 0);
    MemRWStream out(static_cast<u32>(buffer.size()), buffer.data());
    ASSERT_TRUE(SaveLiveWell(&out));
    const u32 size = out.GetPosition();
    // Four leading bytes, two for the count and 22 for each of two fish, 50 in all.
    EXPECT_EQ(size, 4u + 2u + 2u * 22u);

    MemRWStream in(size, buffer.data());
    ASSERT_TRUE(LoadLiveWell(&in, parts));
    // The well still held both fish when the load began. Two weights, not four, show that loading
    // replaces the contents.
    EXPECT_EQ(Weights(), (std::vector<i32>{45, 25}));
    EXPECT_EQ(LiveWellFish(0)->species, kBluegill);
    EXPECT_EQ(LiveWellFish(1)->species, kNorthernPike);

    // The cuts fall in the last byte of the second fish, just after the first fish's marker (6 +
    // 2), and in the middle of the count.
    for (u32 cut : {size - 1, 8u, 5u}) {
        MemRWStream shortStream(cut, buffer.data());
        EXPECT_FALSE(LoadLiveWell(&shortStream, parts)) << cut;
    }
    EXPECT_FALSE(LoadLiveWell(nullptr));
    EXPECT_FALSE(SaveLiveWell(nullptr));
}

TEST(LiveWellTexts, WeightsAndTotals) {
    struct Case { i32 tenths; const char* text; };
    // The tenths left over become ounces, rounded down: 28 is 2 lbs. and 8 * 16 / 10 = 12.8, shown
    // as 12.
    const Case cases[] = {{35, "3 lbs. 8 oz."}, {0, "0 lbs. 0 oz."}, {28, "2 lbs. 12 oz."}, {15, "1 lbs. 8 oz."},
                          {9, "0 lbs. 14 oz."}, {100, "10 lbs. 0 oz."}};
    for (const Case& c : cases) EXPECT_EQ(WeightText(c.tenths), c.text) << c.tenths;
    const i32 rows[] = {28, 15};
    EXPECT_EQ(TotalWeightText(rows, 2), "4 lbs. 4 oz.");
    // Each row is rounded to ounces before adding: five times 14 is 70 oz., or 4 lbs. 6 oz. Adding
    // the tenths first would give 45, which is 4 lbs. 8 oz.
    const i32 five[] = {9, 9, 9, 9, 9};
    EXPECT_EQ(TotalWeightText(five, 5), "4 lbs. 6 oz.");  // 70 oz.
}

// The window's arrow keys are the boat's unless the joystick moves the focus;
// its handler is asked for the window's controls only, before the panel's.
TEST(LiveWellTabs, ArrowsAreSwallowedUnlessFromTheJoystick) {
    struct Case { u32 key; bool joystick; i32 answer; };
    // An answer of -1 swallows the key and 0 lets it pass. Keys 36 and 41 lie just outside the
    // arrows, 37 to 40, and check both ends of the range.
    const Case cases[] = {{37, false, -1}, {38, false, -1}, {39, false, -1}, {40, false, -1}, {38, true, 0},
                          {40, true, 0},   {36, false, 0},  {41, false, 0},  {9, false, 0},   {13, false, 0}};
    for (const Case& c : cases) EXPECT_EQ(LiveWellTabKey(c.key, c.joystick), c.answer) << c.key << " " << c.joystick;
    const TabProcess* found = nullptr;
    for (const TabProcess* t = TabProcessList(); t != nullptr; t = t->next)
        if (t->firstId == kLiveWellPanelId) found = t;
    ASSERT_NE(found, nullptr) << "the live well's focus handler is not in the list";
    EXPECT_EQ(found->priority, 1);
    EXPECT_EQ(found->lastId, 26399u);
    EXPECT_EQ(found->interfaceId, 0u);
    // The handler reads the frame's input: the stick's Down as the joystick
    // latches it (its bit in the any-input flag) goes on to the focus
    // engine; the keyboard's is swallowed.
    const InputState saved = gInput;
    gInput.keyCode = 40;
    gInput.anyInput = 1 | 0x20;
    EXPECT_EQ(found->callback(), 0);
    gInput.anyInput = 1;
    EXPECT_EQ(found->callback(), -1);
    gInput = saved;
}

// ---- what the fish-caught dialog offers -----------------------------------------------------

struct Rules {
    bool eliminated = false;
};
// Global because the PlayerEliminated lambda captures nothing.
Rules gRules;

TEST(FishCaughtRules, CountRuleTable) {
    gFishCaughtEnv = FishCaughtEnv{};
    const FreshState<SessionFacts> fresh(gSession);
    gFishCaughtEnv.PlayerEliminated = [] { return gRules.eliminated; };
    const i32 pike = fishing::SpeciesCategory(kNorthernPike);
    // Both species must be in one group, as the cases set that group as the tournament's and
    // expect either fish to count.
    ASSERT_EQ(fishing::SpeciesCategory(kChainPickerel), pike);
    struct Case { i32 mode, species, weight; bool eliminated; bool keep, release; };
    // In modes 1 and 2 a fish gets exactly one of the two choices: keep if it counts, release if
    // not. In mode 0 both are offered, even when eliminated or underweight.
    const Case cases[] = {
        {1, 5, 9, false, false, true},    // chain pickerel under 1.0 lb
        {1, 5, 11, false, true, false},   // over it, although under the tournament minimum
        {1, 4, 11, false, false, true},   // a pike under the minimum
        {1, 4, 21, false, true, false},
        {1, 4, 20, false, false, true},   // the minimum itself does not count
        {2, 0, 50, false, false, true},   // not of the group
        {1, 4, 90, true, false, true},    // eliminated: release only
        {0, 0, 50, false, true, true},    // free fishing: both
        {0, 5, 9, true, true, true},
    };
    for (const Case& c : cases) {
        gRules = Rules{c.eliminated};
        // In tenths, so 2.0 lbs. A pike of 20 fails and one of 21 passes, while a chain pickerel
        // of 11 passes on its own 1.0 lb. limit.
        gSession.tournament.minimumWeight = 20;
        PlayGameKind(c.mode);
        gSession.tournamentSettings.species = pike;
        const FishCaughtOffer offer = MakeFishCaughtOffer(c.species, c.weight);
        EXPECT_EQ(offer.keep, c.keep) << c.mode << " " << c.species << " " << c.weight;
        EXPECT_EQ(offer.release, c.release) << c.mode << " " << c.species << " " << c.weight;
    }
    // Puts the defaults back so that later tests don't ask this test's gRules.
    gFishCaughtEnv = FishCaughtEnv{};
}

}  // namespace
