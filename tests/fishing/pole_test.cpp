// The rod and reel: the settings' INI section and menu commands, the rod id
// table, the line strength, the saved-game chunk, and the rod object's
// making, length and reset.
#include "fishing/pole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "applib/input.h"
#include "applib/settings.h"
#include "core/stream.h"
#include "fishing/fishing_fixture.h"
#include "mkdata/mkdata.h"
#include "support/comma_locale.h"
#include "wiring/answers.h"

namespace {

using fishing::gPole;
using fishing::gPoleSettings;
using fishing::Pole;

// The rod code counts 3.28 ft to the metre, so 1 / 3.28 = 0.304878 is used here and not the exact
// 0.3048; over 7 ft the two differ by about half a millimetre, more than the float comparisons
// below allow.
constexpr f32 kFoot = 0.3048780487804878f;  // metres: feet / 3.28

// The rod shape of the tests: 2 m along y, 0.02 m across in x, 0.05 m in z.
constexpr char kRodShape[] = "FishingPole.qvx";
constexpr Point3F kRodMin{-0.01f, 0.0f, -0.025f}, kRodMax{0.01f, 2.0f, 0.025f};
// A rod flat in x (no width at all).
constexpr char kFlatRodShape[] = "pole_flat.qvx";

// The settings, hooks, command state and input are globals, so the fixture puts them back to their
// defaults both before and after a test. A rod made through CreatePole is global too and goes in
// TearDown; rods declared as locals end with their test.
class PoleTest : public fishtest::GameDirTest {
protected:
    // The order matters: the shapes are registered before a test can build a rod from them, and
    // both hook tables are cleared before anything is wired into them, since clearing afterwards
    // would wipe the new entries.
    void SetUp() override {
        GameDirTest::SetUp();
        fishtest::RegisterShape(kRodShape, kRodMin, kRodMax, 1.0f);
        fishtest::RegisterShape(kFlatRodShape, {0, 0, -0.025f}, {0, 2.0f, 0.025f}, 1.0f);
        gPoleSettings = fishing::PoleSettings{};
        gAppFishingHooks = AppFishingHooks{};
        fishing::gPoleHooks = fishing::PoleHooks{};
        wiring::WireAppFromFishing();
        ResetCommandState();
        ResetInputState();
        tackleBox.clear();
        gTackleBox = &tackleBox;
        // Records the rod ids the code under test reports, in call order. The lambda captures
        // nothing and finds the running test's vector through the static pointer, so that pointer
        // has to be set whenever the hook can fire.
        fishing::gPoleHooks.TackleBoxSelectRod = [](i32 id) { gTackleBox->push_back(id); };
    }
    // The rod is destroyed first, while the hooks and the base fixture's game state still stand.
    // gTackleBox is nulled only after the hook that dereferences it has been removed.
    void TearDown() override {
        fishing::DestroyPole();
        gAppFishingHooks = AppFishingHooks{};
        fishing::gPoleHooks = fishing::PoleHooks{};
        gPoleSettings = fishing::PoleSettings{};
        ResetCommandState();
        ResetInputState();
        gTackleBox = nullptr;
        GameDirTest::TearDown();
    }
    // A failed ASSERT inside a helper returns from the helper alone, so the calling test still
    // runs on after a failed write.
    static void Ini(const char* key, const char* value) { ASSERT_TRUE(PutIniString("Pole", key, value, nullptr)); }
    static std::string IniText(const char* key) { return GetIniString("Pole", key, "<none>", nullptr); }

    std::vector<i32> tackleBox;
    static inline std::vector<i32>* gTackleBox = nullptr;
};

// The integer settings in the order the test rows list them. The reel speed is left out because it
// needs a tolerant float comparison, which each test makes for itself.
struct Settings {
    i32 type, duty, lineTest, drag, rodId;
};
void ExpectSettings(const Settings& want) {
    EXPECT_EQ(gPoleSettings.type, want.type);
    EXPECT_EQ(gPoleSettings.duty, want.duty);
    EXPECT_EQ(gPoleSettings.lineTest, want.lineTest);
    EXPECT_EQ(gPoleSettings.drag, want.drag);
    EXPECT_EQ(gPoleSettings.rodId, want.rodId);
}

// ---- the INI section ----------------------------------------------------------------------

TEST_F(PoleTest, ReelSpeedTextLoadsClampedAndChecksItsMenuItem) {
    struct Case {
        const char* text;  // null: no key
        f32 speed;
        u32 item;
    };
    // A readable number loads 0.005 higher and is then held to 0.2..1.8, and the item is the
    // nearest step of 0.2 above 0.2. For "1.7": 1.705, (1.705 - 0.2) / 0.2 = 7.5, so item 8,
    // 51008. For "0.6": 0.605 gives 2.02, so item 2. Text that is no number loads like a missing
    // key, while "nan" ends at the minimum.
    const Case cases[] = {
        {"5", 1.8f, 51008},    {"0", 0.2f, 51000},     {"1.0", 1.005f, 51004}, {nullptr, 1.005f, 51004},
        {"0.6", 0.605f, 51002}, {"fast", 1.005f, 51004}, {"-3", 0.2f, 51000},   {"nan", 0.2f, 51000},
        {"1.7", 1.705f, 51008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(missing)");
        ASSERT_TRUE(PutIniString("Pole", "ReelSpeed", c.text, nullptr));
        // Forgets the item the previous row checked, so the item compared below is one this load
        // has set.
        ResetCommandState();
        fishing::LoadPoleSettings();
        EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, c.speed);
        EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), c.item);
    }
}

// Rod 42 is the flipping 7.0 ft heavy rod with 30 lb line, hence type 2, duty 2 and line test 30.
// The keys written for those three are within their own ranges, so it is the rod's row that
// replaces them, not a clamp. Drag has no part in the row and is only clamped, 9 to 4.
TEST_F(PoleTest, IntegersAreClampedAndTheRodIdDecidesTheRod) {
    // Type, duty and line test come from the rod id's row, whatever the keys say.
    Ini("Type", "0");
    Ini("Duty", "3");
    Ini("LineWeight", "4");
    Ini("Drag", "9");
    Ini("RodId", "42");
    fishing::LoadPoleSettings();
    ExpectSettings({2, 2, 30, 4, 42});
    EXPECT_EQ(tackleBox, std::vector<i32>{42});

    // The other end of the drag range, and a rod id past the table: 77 is held to the last id, 42,
    // and not replaced by the default rod.
    Ini("Drag", "-5");
    Ini("RodId", "77");
    fishing::LoadPoleSettings();
    EXPECT_EQ(gPoleSettings.drag, 0);
    ExpectSettings({2, 2, 30, 0, 42});
}

TEST_F(PoleTest, MissingKeysKeepTheDefaults) {
    fishing::LoadPoleSettings();
    ExpectSettings({1, 1, 14, 2, 20});
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 1.005f);
}

// Loading takes type, duty and line test from the rod's row, so the values saved here have to be
// those of rod 12 (spinning, heavy, 20 lb) for the round trip to give them back.
TEST_F(PoleTest, SettingsRoundTripThroughTheIniFile) {
    gPoleSettings = {0, 2, 20, 3, 12, 1.4f};
    fishing::SavePoleSettings();
    EXPECT_EQ(IniText("Type"), "0");
    EXPECT_EQ(IniText("Duty"), "2");
    EXPECT_EQ(IniText("LineWeight"), "20");
    EXPECT_EQ(IniText("Drag"), "3");
    EXPECT_EQ(IniText("RodId"), "12");
    EXPECT_EQ(IniText("ReelSpeed"), "1.400000");

    // Back to the defaults, so that what is checked next can come only from the file.
    gPoleSettings = fishing::PoleSettings{};
    fishing::LoadPoleSettings();
    ExpectSettings({0, 2, 20, 3, 12});
    // Saving writes the speed as it is and loading adds 0.005, so 1.4 comes back as 1.405. (1.405
    // - 0.2) / 0.2 = 6.02 gives index 6; the item's label counts from 1.
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 1.405f);
    EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), 51006u);  // item "7"
}

// The settings file is the same under a locale whose decimal point is a
// comma: written with a point, and read with one.
TEST_F(PoleTest, TheReelSpeedKeepsItsPointUnderACommaLocale) {
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    gPoleSettings = {0, 2, 20, 3, 12, 1.4f};
    fishing::SavePoleSettings();
    const std::string saved = IniText("ReelSpeed");
    // No rod exists in this test, so the command changes the file but not the speed in memory.
    // Index 2 stands for 0.2 x (2 + 1) = 0.6.
    fishing::SelectReelSpeed(2);
    const std::string commanded = IniText("ReelSpeed");
    Ini("ReelSpeed", "1.4");
    fishing::LoadPoleSettings();
    const f32 loaded = gPoleSettings.reelSpeed;
    // Everything that formats or parses a number has run by now and its results are held in
    // locals, so the comparisons are made under the usual locale.
    comma.Restore();
    EXPECT_EQ(saved, "1.400000");
    EXPECT_EQ(commanded, "0.600000");
    EXPECT_FLOAT_EQ(loaded, 1.405f);
    EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), 51006u);
}

// ---- the menu commands --------------------------------------------------------------------

TEST_F(PoleTest, LineTestCommandSelectsTheRodAndSavesTheSection) {
    // A line test command is the first command's id plus the rod id. The ids run from 53100 to
    // 53142, so the last one selects rod 42.
    fishing::OnLineTestCommand(CommandId::kLastLineTest);
    ExpectSettings({2, 2, 30, 2, 42});
    EXPECT_EQ(IniText("RodId"), "42");
    EXPECT_EQ(IniText("Type"), "2");
    EXPECT_EQ(IniText("Duty"), "2");
    EXPECT_EQ(IniText("LineWeight"), "30");
    EXPECT_EQ(tackleBox, std::vector<i32>{42});
    fishing::RodChoice rod{};
    ASSERT_TRUE(fishing::LookupRod(gPoleSettings.rodId, &rod));
    EXPECT_STREQ(rod.model->label, "7.0 ft. &Heavy");
    EXPECT_FLOAT_EQ(rod.model->lengthFeet, 7.0f);

    // Neighbouring ids are not rod commands.
    for (u32 command : {53099u, 53143u}) fishing::OnLineTestCommand(static_cast<CommandId>(command));
    EXPECT_EQ(gPoleSettings.rodId, 42);
    // Still the single entry of the first command: an id outside the range returns before it
    // reaches the tackle box hook.
    EXPECT_EQ(tackleBox.size(), 1u);
}

// Selecting a rod changes the settings and the file in either case; the length belongs to the rod
// object and can be set only when there is one.
TEST_F(PoleTest, SelectingARodSetsTheLengthOnlyWhileTheRodExists) {
    fishing::OnLineTestCommand(CommandId::kFirstLineTest + 14);  // casting 6.0 ft light, 8 lb
    ExpectSettings({1, 0, 8, 2, 14});
    ASSERT_NE(fishing::CreatePole(), nullptr);
    // These 6 ft are the length every new rod starts with, which rod 14 happens to share. The two
    // selections that follow, one longer and one shorter, show the length following the rod.
    EXPECT_FLOAT_EQ(gPole->rodLength, 6.0f * kFoot);
    fishing::OnLineTestCommand(CommandId::kLastLineTest);
    EXPECT_FLOAT_EQ(gPole->rodLength, 7.0f * kFoot);
    fishing::OnLineTestCommand(CommandId::kFirstLineTest + 3);  // spinning 5.5 ft light, 10 lb
    EXPECT_FLOAT_EQ(gPole->rodLength, 5.5f * kFoot);
    ExpectSettings({0, 0, 10, 2, 3});
}

// Without a rod the command still saves its speed, but the speed in memory stays. With one, both
// change, and the speed is set to exactly 0.2 x (index + 1), without the 0.005 that loading adds:
// index 8 gives 1.8, index 0 gives 0.2.
TEST_F(PoleTest, ReelSpeedItemsSetTheSpeedOnlyWhileTheRodExists) {
    gPoleSettings.reelSpeed = 1.005f;
    fishing::SelectReelSpeed(2);
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 1.005f);
    EXPECT_EQ(IniText("ReelSpeed"), "0.600000");

    ASSERT_NE(fishing::CreatePole(), nullptr);
    fishing::SelectReelSpeed(8);
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 1.8f);
    EXPECT_EQ(IniText("ReelSpeed"), "1.800000");
    fishing::SelectReelSpeed(0);
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 0.2f);
    EXPECT_EQ(CommandNumber(gCommandState.reelSpeedItem), 51000u);
}

// ---- the rod id table and the line strength -----------------------------------------------

TEST_F(PoleTest, RodIdTableCoversEveryIdInOrder) {
    // Rod type by id: 0..13 spinning, 14..32 casting, 33..42 flipping.
    const fishing::RodModel* models = fishing::RodModels();
    // The id the next model has to start at. Adding up the line test counts shows that the models'
    // id ranges neither overlap nor leave gaps, and that together they end at kRodIdMax.
    i32 next = 0;
    for (i32 m = 0; m < fishing::kRodModelCount; ++m) {
        SCOPED_TRACE(models[m].label);
        EXPECT_EQ(models[m].firstId, next);
        for (i32 k = 0; k < models[m].lineTestCount; ++k) {
            const i32 id = models[m].firstId + k;
            fishing::RodChoice rod{};
            ASSERT_TRUE(fishing::LookupRod(id, &rod)) << id;
            // Compares addresses: the lookup hands out a pointer into the model table, not a copy
            // of the row.
            EXPECT_EQ(rod.model, &models[m]);
            EXPECT_EQ(rod.model->type, id <= 13 ? 0 : (id <= 32 ? 1 : 2)) << id;
            if (k > 0) {
                // Line tests rise with the id inside one model, so a higher id of the same rod
                // means a stronger line.
                EXPECT_LT(models[m].lineTests[k - 1], models[m].lineTests[k]) << id;
            }
            EXPECT_GE(rod.lineTest, fishing::kLineTestMin);
            EXPECT_LE(rod.lineTest, fishing::kLineTestMax);
        }
        next += models[m].lineTestCount;
    }
    EXPECT_EQ(next, fishing::kRodIdMax + 1);
    fishing::RodChoice none{};
    EXPECT_FALSE(fishing::LookupRod(-1, &none));
    EXPECT_FALSE(fishing::LookupRod(43, &none));
    // A failed lookup leaves the caller's struct as it was.
    EXPECT_EQ(none.model, nullptr);

    struct Row {
        i32 id;
        i32 type, duty;
        f32 feet;
        i32 lineTest;
        const char* label;
    };
    // Labels are not unique: "7.0 ft. &Heavy" belongs to ids 13, 27 and 42, which differ in type.
    // Code that needs to tell rods apart has to use the id.
    const Row rows[] = {
        {0, 0, 0, 5.5f, 4, "5.5 ft. &Light"},        {3, 0, 0, 5.5f, 10, "5.5 ft. &Light"},
        {4, 0, 1, 6.0f, 8, "6.0 ft. &Medium"},       {8, 0, 1, 6.0f, 17, "6.0 ft. &Medium"},
        {13, 0, 2, 7.0f, 25, "7.0 ft. &Heavy"},      {14, 1, 0, 6.0f, 8, "6.0 ft. &Light"},
        {17, 1, 0, 6.0f, 14, "6.0 ft. &Light"},      {20, 1, 1, 6.5f, 14, "6.5 ft. &Medium"},
        {22, 1, 1, 6.5f, 20, "6.5 ft. &Medium"},     {27, 1, 2, 7.0f, 30, "7.0 ft. &Heavy"},
        {28, 1, 3, 7.0f, 17, "7.0 ft. E&xtra Heavy"}, {32, 1, 3, 7.0f, 40, "7.0 ft. E&xtra Heavy"},
        {33, 2, 1, 6.5f, 10, "6.5 ft. &Medium"},     {35, 2, 1, 6.5f, 17, "6.5 ft. &Medium"},
        {38, 2, 2, 7.0f, 12, "7.0 ft. &Heavy"},      {42, 2, 2, 7.0f, 30, "7.0 ft. &Heavy"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        fishing::RodChoice rod{};
        ASSERT_TRUE(fishing::LookupRod(r.id, &rod));
        EXPECT_EQ(rod.model->type, r.type);
        EXPECT_EQ(rod.model->duty, r.duty);
        EXPECT_FLOAT_EQ(rod.model->lengthFeet, r.feet);
        EXPECT_EQ(rod.lineTest, r.lineTest);
        EXPECT_STREQ(rod.model->label, r.label);
    }
    // The defaults are the row of rod id 20.
    fishing::SelectRod(20);
    ExpectSettings({1, 1, 14, 2, 20});
}

// The factor rises by 0.2 with each drag step, from 0.5 at drag 0 to 1.3 at drag 4. So 14 lb at
// drag 2 gives 14 x 0.9 = 12.6, and from drag 3 on the strength exceeds the line test.
TEST_F(PoleTest, LineStrengthIsTheLineTestTimesTheDragFactor) {
    struct Case {
        i32 drag, lineTest;
        f32 strength;
    };
    const Case cases[] = {{4, 40, 52.0f}, {0, 4, 2.0f}, {1, 10, 7.0f}, {2, 14, 12.6f}, {3, 20, 22.0f}};
    for (const Case& c : cases) {
        gPoleSettings.drag = c.drag;
        gPoleSettings.lineTest = c.lineTest;
        EXPECT_FLOAT_EQ(fishing::GetLineStrength(), c.strength) << c.drag << " " << c.lineTest;
    }
}

// ---- the saved-game chunk -----------------------------------------------------------------

std::vector<u8> Chunk(u32 version, std::vector<i16> fields, f32 speed) {
    // Builds the chunk by hand: a 4-byte version, the 16-bit fields, then the float speed, 18
    // bytes with the usual five fields. The fields go low byte first; the version and the speed
    // are copied in the machine's own order, which matches on a little-endian machine.
    std::vector<u8> bytes(4);
    std::memcpy(bytes.data(), &version, 4);
    for (i16 v : fields) {
        // Going through u16 keeps the bit pattern of negative values, so -1 becomes FF FF.
        bytes.push_back(static_cast<u8>(static_cast<u16>(v) & 0xFF));
        bytes.push_back(static_cast<u8>(static_cast<u16>(v) >> 8));
    }
    u8 f[4];
    std::memcpy(f, &speed, 4);
    bytes.insert(bytes.end(), f, f + 4);
    return bytes;
}

TEST_F(PoleTest, ChunkHasItsByteImageAndLoadsBack) {
    Pole pole;
    gPoleSettings = {2, 2, 30, 4, 42, 1.6f};
    // Larger than the chunk, so the stream position afterwards tells how many bytes Save wrote and
    // not merely where the buffer ended.
    std::vector<u8> buffer(64, 0xEE);
    MemRWStream out(static_cast<u32>(buffer.size()), buffer.data());
    ASSERT_TRUE(pole.Save(&out));
    ASSERT_EQ(out.GetPosition(), Pole::kChunkBytes);
    // Version 1, then 2, 2, 30, 4 and 42 as 16-bit values, then 1.6f, whose bits are 3FCCCCCD, low
    // byte first.
    const std::vector<u8> image = {1, 0, 0, 0, 2, 0, 2, 0, 30, 0, 4, 0, 42, 0, 0xCD, 0xCC, 0xCC, 0x3F};
    EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + Pole::kChunkBytes), image);

    gPoleSettings = fishing::PoleSettings{};
    MemRWStream in(static_cast<u32>(image.size()), const_cast<u8*>(image.data()));
    ASSERT_TRUE(pole.Load(&in));
    ExpectSettings({2, 2, 30, 4, 42});
    // Unlike the INI load, the chunk load adds nothing: 1.6 comes back as 1.6.
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 1.6f);

    // Every setting within its range loads as it was saved, whatever the version word.
    const std::vector<u8> other = Chunk(7, {0, 3, 4, 0, 0}, 0.2f);
    MemRWStream in2(static_cast<u32>(other.size()), const_cast<u8*>(other.data()));
    ASSERT_TRUE(pole.Load(&in2));
    // Rod 0's own row has duty 0, yet the stored duty 3 stays. The chunk load keeps type, duty and
    // line test as saved and does not take them from the rod's row as the INI load does.
    ExpectSettings({0, 3, 4, 0, 0});
}

// Each field is clamped by itself and the others keep their stored values: rod id -1 becomes 0
// while the line test stays 14, although rod 0 has a 4 lb line. The ranges are type 0..2, duty
// 0..3, line test 4..40, drag 0..4 and rod id 0..42.
TEST_F(PoleTest, LoadClampsEverySettingToItsRange) {
    Pole pole;
    struct Case {
        const char* what;
        std::vector<i16> fields;  // type, duty, line test, drag, rod id
        Settings want;
    };
    const Case cases[] = {
        {"rod id 50", {2, 2, 30, 2, 50}, {2, 2, 30, 2, 42}},
        {"negative rod id", {1, 1, 14, 2, -1}, {1, 1, 14, 2, 0}},
        {"drag 9", {1, 1, 14, 9, 20}, {1, 1, 14, 4, 20}},
        {"drag -32768", {1, 1, 14, -32768, 20}, {1, 1, 14, 0, 20}},
        {"line test 2", {1, 1, 2, 2, 20}, {1, 1, 4, 2, 20}},
        {"line test 32767", {1, 1, 32767, 2, 20}, {1, 1, 40, 2, 20}},
        {"type and duty high", {3, 9, 14, 2, 20}, {2, 3, 14, 2, 20}},
        {"type and duty negative", {-1, -2, 14, 2, 20}, {0, 0, 14, 2, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<u8> bytes = Chunk(1, c.fields, 1.0f);
        MemRWStream in(static_cast<u32>(bytes.size()), const_cast<u8*>(bytes.data()));
        ASSERT_TRUE(pole.Load(&in));
        ExpectSettings(c.want);
        // A clamped drag still indexes the factor table.
        EXPECT_TRUE(std::isfinite(fishing::GetLineStrength()));
    }

    // A damaged reel speed comes back within the speeds of the menu's items.
    const struct {
        // NaN compares false with everything, so a plain pair of limit checks could let it
        // through; it has to end at the minimum. The infinities go to the limit on their own side,
        // and 1.2 shows that a good value is left alone.
        f32 stored, loaded;
    } speeds[] = {
        {std::numeric_limits<f32>::quiet_NaN(), fishing::kReelSpeedMin},
        {std::numeric_limits<f32>::infinity(), fishing::kReelSpeedMax},
        {-std::numeric_limits<f32>::infinity(), fishing::kReelSpeedMin},
        {7.5f, fishing::kReelSpeedMax},
        {-1.0f, fishing::kReelSpeedMin},
        {0.0f, fishing::kReelSpeedMin},
        {1.2f, 1.2f},
    };
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.stored);
        // Differs from every expected speed, so a load that failed to set the speed would show.
        gPoleSettings.reelSpeed = 1.0f;
        const std::vector<u8> bytes = Chunk(1, {1, 1, 14, 2, 20}, c.stored);
        MemRWStream in(static_cast<u32>(bytes.size()), const_cast<u8*>(bytes.data()));
        ASSERT_TRUE(pole.Load(&in));
        EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, c.loaded);
    }
}

TEST_F(PoleTest, ClosedOrShortStreamsChangeNothing) {
    Pole pole;
    // Every one of these values differs from its counterpart in the chunk below, so even one field
    // applied from a cut stream would be seen at the end.
    gPoleSettings = {0, 0, 6, 1, 1, 0.4f};
    const std::vector<u8> whole = Chunk(1, {2, 2, 30, 4, 42}, 1.6f);
    // Tries every cut from 0 to 17 bytes. At 17 all five integers can be read and only the speed
    // is incomplete, and still nothing may change: Load has to have the whole chunk before it
    // touches the settings.
    for (u32 size = 0; size < Pole::kChunkBytes; ++size) {
        std::vector<u8> part(whole.begin(), whole.begin() + size);
        MemRWStream in(size, part.data());
        EXPECT_FALSE(pole.Load(&in)) << size;
    }
    MemRWStream closed(static_cast<u32>(whole.size()), const_cast<u8*>(whole.data()));
    closed.Close();
    EXPECT_FALSE(pole.Load(&closed));
    EXPECT_FALSE(pole.Load(nullptr));
    ExpectSettings({0, 0, 6, 1, 1});
    EXPECT_FLOAT_EQ(gPoleSettings.reelSpeed, 0.4f);

    std::vector<u8> buffer(Pole::kChunkBytes, 0xEE);
    MemRWStream shut(static_cast<u32>(buffer.size()), buffer.data());
    shut.Close();
    EXPECT_FALSE(pole.Save(&shut));
    // The 0xEE fill is intact, so a closed stream fails before a byte is written.
    EXPECT_EQ(buffer, std::vector<u8>(Pole::kChunkBytes, 0xEE));
    EXPECT_FALSE(pole.Save(nullptr));
}

// ---- the rod object -----------------------------------------------------------------------

TEST_F(PoleTest, CreatePoleMakesOneRodInTheGameObjects) {
    // Rod 33 is 6.5 ft long, which tells its own length apart from the 6 ft of a new rod further
    // down.
    Ini("RodId", "33");
    gInput.mouseX = 123;
    gInput.mouseY = 45;
    Pole* rod = fishing::CreatePole();
    ASSERT_NE(rod, nullptr);
    EXPECT_EQ(gPole, rod);
    // A second call hands back the existing rod, and the list count of 1 below shows that it did
    // not link another.
    EXPECT_EQ(fishing::CreatePole(), rod);
    ASSERT_NE(rod->instance, nullptr);
    EXPECT_EQ(rod->list, &world::GameObjectList);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 1);
    EXPECT_EQ(rod->priority, 15);
    EXPECT_FLOAT_EQ(rod->duration, 1000.0f);
    EXPECT_EQ(rod->sequence, 0);
    // The settings were read; the length is the constructor's 6 ft until a rod is selected.
    ExpectSettings({2, 1, 10, 2, 33});
    EXPECT_FLOAT_EQ(rod->rodLength, 6.0f * kFoot);
    EXPECT_EQ(rod->rodHeight, 1);
    EXPECT_EQ(rod->rodSweep, 2);
    EXPECT_EQ(rod->hookedFish, nullptr);
    // The rod starts from the pointer's present place. ReadRodControl moves the rod when the
    // pointer is more than 10 pixels from the last position, so starting from 0, 0 would move it
    // on the first frame.
    EXPECT_EQ(rod->lastControlX, 123);
    EXPECT_EQ(rod->lastControlY, 45);

    fishing::DestroyPole();
    EXPECT_EQ(gPole, nullptr);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 0);
    // TearDown relies on this, since it destroys the rod after every test whether or not one was
    // made.
    fishing::DestroyPole();  // no rod: nothing
}

// Every field is first given a value that differs from its reset one, so a field that Reset skips
// would show.
TEST_F(PoleTest, ResetClearsTheLineAndStrain) {
    Pole pole(kRodShape);
    pole.rodHeight = 2;
    pole.rodSweep = 4;
    pole.lineOut = 30;
    pole.slack = 2;
    pole.tension = 9;
    pole.strainGauge[0] = pole.strainGauge[1] = 700;
    // Past 40, where the line counts as parted; a reset has to bring back a whole line.
    pole.strainCounter = 41;
    pole.reelEngaged = 1;
    pole.slackTimerRunning = 1;
    pole.Reset();
    // The same height and sweep that a newly made rod has.
    EXPECT_EQ(pole.rodHeight, 1);
    EXPECT_EQ(pole.rodSweep, 2);
    EXPECT_EQ(pole.lineOut, 0.0f);
    EXPECT_EQ(pole.slack, 0.0f);
    EXPECT_EQ(pole.tension, 0.0f);
    EXPECT_EQ(pole.strainGauge[0], 0.0f);
    EXPECT_EQ(pole.strainGauge[1], 0.0f);
    EXPECT_EQ(pole.strainCounter, 0);
    EXPECT_EQ(pole.reelEngaged, 0);
    EXPECT_EQ(pole.slackTimerRunning, 0);
}

TEST_F(PoleTest, SetLengthScalesTheLongSideToTheLengthAndTheRodThin) {
    Pole pole(kRodShape);
    pole.SetLength(7.0f);
    const f32 metres = 7.0f / 3.28f;
    EXPECT_FLOAT_EQ(pole.rodLength, metres);
    // 7 / 3.28 = 2.134 m over a 2 m shape gives a scale of 1.067. With 3.28 ft to the metre there
    // are 39.36 inches in one, so x becomes 1 / (78.72 x 0.02) = 0.635 and z 1 / (39.36 x 0.05) =
    // 0.508.
    EXPECT_FLOAT_EQ(pole.scaleY, metres / 2.0f);              // the 2 m side
    EXPECT_FLOAT_EQ(pole.scaleX, 1.0f / (78.72f * 0.02f));    // half an inch across
    EXPECT_FLOAT_EQ(pole.scaleZ, 1.0f / (39.36f * 0.05f));    // an inch across
}

TEST_F(PoleTest, FlatRodShapeKeepsFiniteScalesAndPositions) {
    Pole pole(kFlatRodShape);
    pole.position = {10, 20, 1};
    pole.SetLength(6.0f);
    EXPECT_FLOAT_EQ(pole.scaleY, 6.0f * kFoot / 2.0f);
    // The extent in x is zero and cannot be divided by, so x takes the scale of the long side,
    // 1.829 / 2 = 0.915.
    EXPECT_FLOAT_EQ(pole.scaleX, pole.scaleY);  // no width to scale to half an inch
    EXPECT_FLOAT_EQ(pole.scaleZ, 1.0f / (39.36f * 0.05f));
    pole.UpdateTransform();
    Point3F centre{};
    pole.GetWorldCenter(&centre);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
    // An infinite scale times a zero coordinate would be NaN, and it would spread from the
    // transform into every place worked out from it.
    for (f32 v : {pole.transform.p.x, pole.transform.p.y, pole.transform.p.z}) EXPECT_TRUE(std::isfinite(v));
}

// The sample rod: long along y and thin across, its tip node on the
// blank, a bend sequence 0; scaled to a 7 ft rod its tip is about 7 ft out.
TEST_F(PoleTest, SampleRodShapeHasTheTipTheBendAndALongYAxis) {
    const mkdata::Items items = mkdata::SampleEffectItems();
    const mkdata::Item* item = mkdata::FindItem(items, mkdata::kPoleShape);
    ASSERT_NE(item, nullptr);
    constexpr char kSampleRod[] = "sample_FishingPole.qvx";
    // The resource manager may hold the shape already, so it is loaded and added only when the
    // name is not found.
    if (GetResourceManager()->Find(kSampleRod) == nullptr) {
        std::vector<u8> bytes = item->data;
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        // The loader returns a base pointer; the cast gives null when the bytes hold some other
        // class, and the assertion below stops the test there.
        auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
        ASSERT_NE(shape, nullptr);
        ASSERT_TRUE(GetResourceManager()->AddObject(kSampleRod, shape, false));
    }
    Pole pole(kSampleRod);
    ASSERT_NE(pole.instance, nullptr);
    const VX::Shape* shape = pole.instance->shape;
    EXPECT_GE(shape->LookupName("DummyTip"), 0);
    ASSERT_GE(shape->sequences.Count(), 1);
    EXPECT_FLOAT_EQ(pole.duration, Pole::kBendDuration);
    const Box3F& b = shape->bounds;
    const f32 x = b.max.x - b.min.x, y = b.max.y - b.min.y, z = b.max.z - b.min.z;
    // SetLength scales y to the rod's length and the other two axes to a fixed thickness, so a
    // shape modelled along another axis would come out distorted.
    EXPECT_GT(y, 20 * x);
    EXPECT_GT(y, 20 * z);
    pole.SetLength(7.0f);
    // Scale times the shape's own extent gives the finished size whatever size the sample was
    // modelled at: 7 ft long, half an inch across in x and an inch in z.
    EXPECT_NEAR(pole.scaleY * y, 7.0f * kFoot, 1e-4f);
    EXPECT_NEAR(pole.scaleX * x, 1.0f / 78.72f, 1e-5f);
    EXPECT_NEAR(pole.scaleZ * z, 1.0f / 39.36f, 1e-5f);
}

}  // namespace
