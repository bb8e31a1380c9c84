// The player record and its waypoints: the "WAY:" chunk and the saved-game
// records pinned byte by byte, the list operations, the player file's merge
// of lakes, the safe file names and the failures that must keep the old file.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/shellsettings.h"
#include "base/gsbfile.h"
#include "career/career_fixture.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "career/savefiles.h"
#include "core/stream.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "world/lake.h"
#include "wiring/answers.h"

namespace {

using career::ClearGameChanged;
using career::GameChanged;
using career::gPlayer;
using career::Player;
using career::Waypoint;
using career::WaypointList;
using careertest::CareerTest;
using careertest::Get32;
using careertest::Put16;
using careertest::Put32;

// The tests build player files and saved-game records byte by byte, run them through Player and
// WaypointList, and compare either the fields or the bytes written back. Point and WayChunk
// describe a stored chunk without using the program's writer, so an error made alike in reading
// and writing still shows. A player file is a row of such chunks, one for each lake, and loading
// or saving works on the chunk of the current lake, which is 100 unless a test calls SetLake. Many
// tests work on the global gPlayer, whose name gives the file name and whose named flag must be
// set before LoadWaypoints reads anything.
struct Point {
    f32 x, y, heading;
    std::string name;  // stored in 24 bytes, cut (and then unterminated) when longer
    u32 extra = 0;
};

// A "WAY:" chunk written by hand; count < 0 stores the number of points.
std::vector<u8> WayChunk(u32 lake, const std::vector<Point>& points, i32 count = -1, u32 version = 1) {
    // The body is 2 + 4 + 2 = 8 bytes of version, lake and count, then 40 bytes for each point:
    // three numbers of 4, a name of 24 and the extra word of 4. One point makes 48 bytes.
    std::vector<u8> body;
    Put16(body, version);
    Put32(body, lake);
    // An explicit count may disagree with the points that follow, which lets a test write a chunk
    // that promises more than it holds.
    Put16(body, count < 0 ? static_cast<u32>(points.size()) : static_cast<u32>(count));
    for (const Point& p : points) {
        // The bit pattern is stored, not a converted number, so NaN and infinity reach the file
        // unchanged.
        Put32(body, std::bit_cast<u32>(p.x));
        Put32(body, std::bit_cast<u32>(p.y));
        Put32(body, std::bit_cast<u32>(p.heading));
        // The zeroed array pads short names with NULs. A name of 24 or more characters fills it
        // completely and leaves no end mark.
        u8 name[24] = {};
        std::memcpy(name, p.name.data(), std::min<std::size_t>(p.name.size(), 24));
        body.insert(body.end(), name, name + 24);
        Put32(body, p.extra);
    }
    std::vector<u8> chunk = {'W', 'A', 'Y', ':'};
    // The length counts the body alone, without the eight bytes of tag and length before it.
    Put32(chunk, static_cast<u32>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<u8> Join(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Makes points ten apart: ListOf(0, 2) gives "wp0" at (0, 1) and "wp1" at (10, 1), both with
// heading 0.5. Add marks the list as changed, so that mark is cleared at the end, but the global
// game-changed flag stays set and tests that look at it must clear it themselves.
WaypointList ListOf(u32 lake, i32 n, f32 base = 0) {
    WaypointList list;
    list.lakeId = lake;
    for (i32 i = 0; i < n; ++i) list.Add(("wp" + std::to_string(i)).c_str(), base + 10.0f * i, base + 1.0f, 0.5f);
    list.changed = 0;
    return list;
}

// ---- the stored layouts, apart from the writer ------------------------------------------------

TEST_F(CareerTest, WaypointChunkMatchesTheHandWrittenBytesBothWays) {
    // One chunk of lake 0x64 with one waypoint "Dock" at (1.5, 2.0),
    // heading -0.25, its extra word 0xDEADBEEF.
    const std::vector<u8> fixture = {
        'W',  'A',  'Y',  ':',  0x30, 0x00, 0x00, 0x00,                          // tag, body length 48
        0x01, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00,                          // version 1, lake 100, count 1
        0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBE,  // x, y, heading
        'D',  'o',  'c',  'k',  0,    0,    0,    0,    0,    0,    0,    0,     // name[24]
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    //
        0xEF, 0xBE, 0xAD, 0xDE};                                                 // kept word
    PutSaveFile("Ann.PLA", fixture);
    // LoadWaypoints takes no file name: it needs this flag and builds "Ann.PLA" from the name.
    gPlayer.named = 1;
    std::strcpy(gPlayer.facts->name, "Ann");
    ASSERT_TRUE(gPlayer.LoadWaypoints());
    const WaypointList& w = gPlayer.waypoints;
    ASSERT_EQ(w.count, 1u);
    EXPECT_EQ(w.lakeId, 100u);
    EXPECT_EQ(w.points[0].x, 1.5f);
    EXPECT_EQ(w.points[0].y, 2.0f);
    EXPECT_EQ(w.points[0].heading, -0.25f);
    EXPECT_STREQ(w.points[0].name, "Dock");
    EXPECT_EQ(w.points[0].extra, 0xDEADBEEFu);

    // Written back into a file that does not exist: the same bytes.
    ASSERT_TRUE(gPlayer.SaveWaypoints("Bob.PLA"));
    EXPECT_EQ(SaveFile("Bob.PLA"), fixture);
}

// Pins the record as a version word followed by a 200-byte block, so a field that moves or changes
// its size breaks an offset below.
TEST_F(CareerTest, PlayerInformationBlockLiesAtItsOffsets) {
    Player p;
    std::strcpy(p.facts->name, "Ann Angler");
    std::strcpy(p.city, "Austin");
    std::strcpy(p.state, "TX");
    std::strcpy(p.country, "USA");
    std::strcpy(p.gender, "F");
    p.facts->skillLevel = 2;
    // Each number has two equal bytes, from 0x0101 to 0x0808, so a byte shows which element it
    // belongs to. The first lies at 176 and the eighth at 176 + 7 * 2 = 190.
    for (u32 i = 0; i < 8; ++i) p.experience[i] = static_cast<u16>(0x101 * (i + 1));
    p.experienceTotal = 0x01020304;
    p.waypoints.lakeId = 0xA1B2C3D4;
    // The buffer is larger than the record, so the stream position shows how much was really
    // written: 4 + 200 = 204.
    std::vector<u8> bytes(300);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(p.WriteInfo(&out));
    ASSERT_EQ(out.GetPosition(), 204u);
    EXPECT_EQ(Get32(bytes, 0), 1u);
    // The offsets below count from the block, after the version word.
    const u8* b = bytes.data() + 4;
    EXPECT_STREQ(reinterpret_cast<const char*>(b), "Ann Angler");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 32), "Austin");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 64), "TX");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 72), "USA");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 104), "F");
    EXPECT_EQ(Get32(bytes, 4 + 172), 2u);
    EXPECT_EQ(b[176], 0x01);
    EXPECT_EQ(b[177], 0x01);
    EXPECT_EQ(b[190], 0x08);
    EXPECT_EQ(b[191], 0x08);
    EXPECT_EQ(Get32(bytes, 4 + 192), 0x01020304u);
    EXPECT_EQ(Get32(bytes, 4 + 196), 0xA1B2C3D4u);

    // Read back: every field, the named flag, and the list's lake id.
    Player q;
    // A wrong id is set first, so the check further down passes only if reading replaces it.
    q.waypoints.lakeId = 5;
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(q.ReadInfo(&in));
    EXPECT_STREQ(q.facts->name, "Ann Angler");
    EXPECT_STREQ(q.country, "USA");
    EXPECT_TRUE(q.IsFemale());
    EXPECT_EQ(q.facts->skillLevel, 2u);
    EXPECT_EQ(q.experience[7], 0x808);
    EXPECT_EQ(q.experienceTotal, 0x01020304u);
    EXPECT_EQ(q.waypoints.lakeId, 0xA1B2C3D4u);
    EXPECT_EQ(q.named, 1);
    // The gender also goes to the settings.
    EXPECT_STREQ(GetIniString("PlayerInfo", "Gender", "", nullptr), "F");
}

TEST_F(CareerTest, PlayerInformationReadTerminatesTextsAndRefusesBadRecords) {
    std::vector<u8> bytes;
    Put32(bytes, 1);
    // Fills every text with letters to its last byte. The next lines clear the 28 bytes from
    // offset 172, where the skill, the experience and the lake id lie, so that only the skill
    // level is bad.
    bytes.resize(4 + 200, 'x');  // no NUL in any text field
    for (u32 i = 0; i < 28; ++i) bytes[4 + 172 + i] = 0;
    bytes[4 + 172] = 9;  // a skill level that does not exist
    Player p;
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(p.ReadInfo(&in));
    // Reading gives up the last byte of a field for the NUL: 32 bytes leave 31 characters, 8 leave
    // 7, and the 68 of the gender leave 67.
    EXPECT_EQ(std::strlen(p.facts->name), 31u);
    EXPECT_EQ(std::strlen(p.state), 7u);
    EXPECT_EQ(std::strlen(p.gender), 67u);
    // An unknown skill level does not fail the read; it becomes 0.
    EXPECT_EQ(p.facts->skillLevel, 0u);

    struct Bad {
        const char* what;
        u32 version;
        std::size_t size;
    };
    // The first case has the full size of 204, so only its version can be the reason. The second
    // ends inside the block and the third inside the version word.
    for (const Bad& c : {Bad{"another version", 2, 204}, Bad{"short block", 1, 150}, Bad{"no version", 1, 2}}) {
        std::vector<u8> b = bytes;
        b[0] = static_cast<u8>(c.version);
        b.resize(c.size);
        Player q;
        MemRWStream s(static_cast<u32>(b.size()), b.data());
        EXPECT_FALSE(q.ReadInfo(&s)) << c.what;
        // A refused record must not mark the player as named, since that flag lets waypoints be
        // loaded from his file.
        EXPECT_EQ(q.named, 0) << c.what;
    }
}

// The standings' hometown: "city, state", and no lone comma for a player
// who left one or both out.
TEST_F(CareerTest, HometownJoinsCityAndStateOnlyWhenBothAreGiven) {
    struct Case {
        const char* city;
        const char* state;
        const char* shown;
    };
    for (const Case& c : {Case{"Helena", "MT", "Helena, MT"}, Case{"Helena", "", "Helena"}, Case{"", "MT", "MT"},
                          Case{"", "", ""}}) {
        Player p;
        std::snprintf(p.city, sizeof p.city, "%s", c.city);
        std::snprintf(p.state, sizeof p.state, "%s", c.state);
        EXPECT_EQ(p.Hometown(), c.shown) << c.city << "|" << c.state;
    }
}

// The stored record has a fixed size: all fifteen places are written however many are in use, with
// the real count after them.
TEST_F(CareerTest, WaypointListRecordRoundTripsAndClampsWhatItCannotHold) {
    Player p;
    p.waypoints = ListOf(77, 3);
    p.waypoints.points[1].extra = 0x55;
    p.waypoints.changed = 1;
    p.waypoints.inFile = 0;
    std::vector<u8> bytes(700);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(p.WriteWaypointList(&out));
    // A first word of 4 bytes, then the lake id at 4, fifteen waypoints of 40 bytes from 8, the
    // count at 608 and the flags after it, 616 in all.
    ASSERT_EQ(out.GetPosition(), 616u);
    EXPECT_EQ(p.waypoints.changed, 0);  // cleared by writing
    EXPECT_EQ(Get32(bytes, 4), 77u);
    // Past the first word, the lake id and the first waypoint of 40 bytes, the extra word lies 12
    // + 24 = 36 bytes into the second one.
    EXPECT_EQ(Get32(bytes, 4 + 4 + 40 + 36), 0x55u);  // the second waypoint's kept word
    EXPECT_EQ(Get32(bytes, 4 + 604), 3u);
    EXPECT_EQ(bytes[4 + 609], 0);  // in-file flag

    Player q;
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(q.ReadWaypointList(&in));
    EXPECT_EQ(q.waypoints.count, 3u);
    EXPECT_EQ(q.waypoints.lakeId, 77u);
    EXPECT_STREQ(q.waypoints.points[2].name, "wp2");
    EXPECT_EQ(q.waypoints.points[1].extra, 0x55u);
    EXPECT_EQ(q.waypoints.inFile, 0);

    // A count beyond 15 and a name without its end.
    bytes[4 + 604] = 200;
    // The first waypoint starts at 8 and its name 12 bytes later. All 24 bytes become letters, so
    // reading has to cut the name to 23 and end it.
    std::memset(bytes.data() + 4 + 4 + 12, 'n', 24);
    Player r;
    MemRWStream again(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(r.ReadWaypointList(&again));
    EXPECT_EQ(r.waypoints.count, 15u);
    EXPECT_EQ(std::strlen(r.waypoints.points[0].name), 23u);
}

TEST_F(CareerTest, DamagedWaypointNumbersComeBackOnTheLake) {
    // No lake is entered: the lake is 16640 by 12680 metres.
    constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN(), kInf = std::numeric_limits<f32>::infinity();
    struct Case {
        const char* what;
        Point stored;
        f32 x, y, heading;
    };
    // Values that are not finite become 0, even a positive infinity, which does not go to the far
    // edge. Finite positions are moved to the nearest edge, so 1e9 becomes 12680. A finite heading
    // is kept as it is: 7.0 is more than a full turn in radians and still comes back unwrapped.
    const Case cases[] = {
        {"on the lake", {120.5f, 80.25f, -1.5f, "a"}, 120.5f, 80.25f, -1.5f},
        {"not numbers", {kNaN, kNaN, kNaN, "b"}, 0.0f, 0.0f, 0.0f},
        {"infinite", {kInf, -kInf, kInf, "c"}, 0.0f, 0.0f, 0.0f},
        {"off the lake", {-40.0f, 1.0e9f, 7.0f, "d"}, 0.0f, 12680.0f, 7.0f},
        {"past the far edge", {20000.0f, -0.5f, 0.0f, "e"}, 16640.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Through the player file.
        PutSaveFile("Ann.PLA", WayChunk(100, {c.stored}));
        // A fresh player for each case, so that no numbers of the case before can pass the check.
        gPlayer = Player{};
        gPlayer.named = 1;
        std::strcpy(gPlayer.facts->name, "Ann");
        ASSERT_TRUE(gPlayer.LoadWaypoints());
        // Through the saved game's record, written with the same numbers.
        Player saved;
        saved.waypoints.count = 1;
        saved.waypoints.points[0] = Waypoint{c.stored.x, c.stored.y, c.stored.heading, "d", 0};
        std::vector<u8> record(616);
        MemRWStream out(static_cast<u32>(record.size()), record.data());
        ASSERT_TRUE(saved.WriteWaypointList(&out));
        Player read;
        MemRWStream in(static_cast<u32>(record.size()), record.data());
        ASSERT_TRUE(read.ReadWaypointList(&in));
        // The player file and the saved game are read by different functions, and both must repair
        // the numbers in the same way.
        for (const Waypoint& w : {gPlayer.waypoints.points[0], read.waypoints.points[0]}) {
            EXPECT_EQ(w.x, c.x);
            EXPECT_EQ(w.y, c.y);
            EXPECT_EQ(w.heading, c.heading);
        }
    }
}

// ---- the list's operations --------------------------------------------------------------------

TEST_F(CareerTest, AddStopsAtFifteenAndRemoveClosesTheGap) {
    // Filling the list has set the global game-changed flag, so it is cleared before the refused
    // add is tested.
    WaypointList list = ListOf(1, 15);
    ClearGameChanged();
    EXPECT_FALSE(list.Add("sixteen", 1, 2, 3));
    EXPECT_EQ(list.count, 15u);
    EXPECT_EQ(list.changed, 0);
    EXPECT_FALSE(GameChanged());

    WaypointList three = ListOf(1, 3);
    ClearGameChanged();
    // The later points move down by one, so indexes taken before a removal no longer fit. The
    // place freed at the end is blanked.
    ASSERT_TRUE(three.Remove(0));
    EXPECT_EQ(three.count, 2u);
    EXPECT_STREQ(three.points[0].name, "wp1");
    EXPECT_STREQ(three.points[1].name, "wp2");
    EXPECT_EQ(three.points[2].name[0], 0);
    EXPECT_EQ(three.points[14].x, 0.0f);
    EXPECT_EQ(three.changed, 1);
    EXPECT_TRUE(GameChanged());
    ClearGameChanged();
    // With two points left, index 2 is still inside the array but past the count, and it must be
    // refused without setting the changed flag.
    for (i32 bad : {-1, 2, 15, 1000}) EXPECT_FALSE(three.Remove(bad)) << bad;
    EXPECT_EQ(three.count, 2u);
    EXPECT_FALSE(GameChanged());

    // A long name is cut and keeps its end.
    WaypointList named;
    ASSERT_TRUE(named.Add("a name far longer than the field holds", 0, 0, 0));
    // The field has 24 bytes, so 23 characters remain, the last of them the space after "than".
    EXPECT_EQ(std::string(named.points[0].name), "a name far longer than ");
    EXPECT_TRUE(GameChanged());
    ClearGameChanged();
}

// The test compares each axis by itself, so the area around a waypoint is a square and not a
// circle.
TEST_F(CareerTest, NearMeansStrictlyInsideTheRadiusOnBothAxes) {
    // Without a lake the map scale is 16640.
    const f32 r = 16640.0f * career::kWaypointNearFactor;
    WaypointList list;
    list.Add("origin", 0, 0, 0);
    struct Case {
        f32 x, y;
        bool near;
    };
    // The largest number below the radius. With it on both axes the point is about 1.41 radii away
    // and still counts as near, while the radius itself on one axis is already too far.
    const f32 in = std::nextafter(r, 0.0f);
    for (const Case& c : {Case{r, 0, false}, Case{0, -r, false}, Case{in, 0, true}, Case{-in, in, true},
                          Case{in, r, false}}) {
        EXPECT_EQ(list.IsNear(c.x, c.y), c.near) << c.x << "," << c.y;
    }
    // Blank places lie at (0, 0) too, so the search must stop at the count instead of looking
    // through the whole array.
    EXPECT_FALSE(WaypointList{}.IsNear(0, 0));
}

TEST_F(CareerTest, NamesAndCoverage) {
    WaypointList list = ListOf(1, 2);
    // A null name is answered as not unique, so a caller that asks first will not add it.
    EXPECT_FALSE(list.IsNameUnique(nullptr));
    EXPECT_FALSE(list.IsNameUnique("wp1"));
    // Names are compared with upper and lower case kept apart.
    EXPECT_TRUE(list.IsNameUnique("WP1"));
    EXPECT_TRUE(WaypointList{}.IsNameUnique(""));

    WaypointList bigger = ListOf(1, 3);
    // The argument is the longer list here: the answer is true when the points of the list asked
    // are found in the argument, and extra points there do no harm.
    EXPECT_TRUE(list.Covers(bigger));
    EXPECT_FALSE(bigger.Covers(list));
    WaypointList renamed = list;
    std::strcpy(renamed.points[0].name, "other");
    EXPECT_TRUE(list.Covers(renamed));  // names are not compared
    WaypointList moved = list;
    // A shift of 1e-5 counts as another point while 1e-7 does not, so the limit lies between them.
    // Near 0.5 a float can still hold a step of 1e-7, so the second value really differs.
    moved.points[1].heading += 1e-5f;
    EXPECT_FALSE(list.Covers(moved));
    moved.points[1].heading = list.points[1].heading + 1e-7f;
    EXPECT_TRUE(list.Covers(moved));
}

// ---- the player file ---------------------------------------------------------------------------

TEST_F(CareerTest, SavingLakeBKeepsLakesAAndCAndReplacesItsOwnInPlace) {
    const std::vector<u8> a = WayChunk(1, {{1, 1, 0, "a"}});
    const std::vector<u8> c = WayChunk(3, {{3, 3, 0, "c"}, {4, 4, 0, "cc"}});
    PutSaveFile("Pat.PLA", Join({a, c}));
    SetLake(2);
    // The list carries lake id 0. Saving stamps it with the current lake, 2, and that id decides
    // which chunk is replaced.
    gPlayer.waypoints = ListOf(0, 2);
    ASSERT_TRUE(gPlayer.SaveWaypoints("Pat.PLA"));
    EXPECT_EQ(gPlayer.waypoints.lakeId, 2u);
    const std::vector<u8> b = WayChunk(2, {{0, 1, 0.5f, "wp0"}, {10, 1, 0.5f, "wp1"}});
    // Lake 2 was not in the file, so its chunk goes to the end, after lakes 1 and 3.
    EXPECT_EQ(SaveFile("Pat.PLA"), Join({a, c, b}));

    // Lake A again: replaced where it stands, the others untouched.
    SetLake(1);
    gPlayer.waypoints = ListOf(0, 1);
    ASSERT_TRUE(gPlayer.SaveWaypoints("Pat.PLA"));
    EXPECT_EQ(SaveFile("Pat.PLA"), Join({WayChunk(1, {{0, 1, 0.5f, "wp0"}}), c, b}));
    // The temporary file takes the place of the player's file, so none may be left after a good
    // save.
    EXPECT_FALSE(dir.Exists("SaveGames/tempPlayerFile..PLA"));
}

TEST_F(CareerTest, SavingIntoAMissingFileWritesTheOneLake) {
    gPlayer.waypoints = ListOf(0, 1);
    gPlayer.waypoints.changed = 1;
    ASSERT_TRUE(gPlayer.SaveWaypoints("New.PLA"));
    EXPECT_EQ(SaveFile("New.PLA"), WayChunk(100, {{0, 1, 0.5f, "wp0"}}));
    // A successful write clears the list's own changed mark.
    EXPECT_EQ(gPlayer.waypoints.changed, 0);
    // Without a name there is no file to write to, so null and empty both fail.
    EXPECT_FALSE(gPlayer.SaveWaypoints(nullptr));
    EXPECT_FALSE(gPlayer.SaveWaypoints(""));
}

TEST_F(CareerTest, OverfullAndUnterminatedChunksReadSafely) {
    std::vector<Point> twenty;
    for (i32 i = 0; i < 20; ++i) twenty.push_back({static_cast<f32>(i), 0, 0, "p" + std::to_string(i)});
    const std::vector<u8> other = WayChunk(7, twenty);
    // The first name has exactly 24 characters and fills its field without a NUL. It must come
    // back cut to 23.
    std::vector<Point> mine = {{5, 6, 0, "exactly twenty-four char"}, {7, 8, 0, "ok"}};
    // The lakes stand in the order 7, 100, 9, so finding the wanted one means stepping over whole
    // chunks by their stored length.
    PutSaveFile("Lee.PLA", Join({other, WayChunk(100, twenty), WayChunk(9, mine)}));

    WaypointList list;
    // This reads lake 100, the second chunk. The file says twenty points and the list has room for
    // fifteen, so the other five are left out.
    ASSERT_TRUE(list.LoadFromFile("Lee.PLA"));
    EXPECT_EQ(list.count, 15u);  // the first fifteen of twenty
    EXPECT_STREQ(list.points[14].name, "p14");

    SetLake(9);
    ASSERT_TRUE(list.LoadFromFile("Lee.PLA"));
    EXPECT_EQ(list.count, 2u);
    EXPECT_STREQ(list.points[0].name, "exactly twenty-four cha");

    // Saving lake 9 copies the other lakes' chunks unchanged, counts of 20 included.
    gPlayer.waypoints = list;
    ASSERT_TRUE(gPlayer.SaveWaypoints("Lee.PLA"));
    const std::vector<u8> saved = SaveFile("Lee.PLA");
    // Lakes 7 and 100 have twenty points each, so each chunk is 8 + 8 + 20 * 40 = 816 bytes.
    // Rewriting them through a WaypointList would cut them to fifteen, so they must be copied as
    // raw bytes.
    ASSERT_GE(saved.size(), 2 * other.size());
    EXPECT_TRUE(std::equal(other.begin(), other.end(), saved.begin()));

    // A chunk whose count runs past its end, and one of another version, are
    // passed over.
    std::vector<u8> cut = WayChunk(4, {{1, 1, 0, "x"}}, 3);
    std::vector<u8> newer = WayChunk(4, {{2, 2, 0, "y"}}, -1, 2);
    // All three chunks name lake 4, so a bad chunk must not end the search: the third one is the
    // one that loads.
    PutSaveFile("Cut.PLA", Join({cut, newer, WayChunk(4, {{3, 3, 0, "z"}})}));
    SetLake(4);
    ASSERT_TRUE(list.LoadFromFile("Cut.PLA"));
    ASSERT_EQ(list.count, 1u);
    EXPECT_STREQ(list.points[0].name, "z");
}

TEST_F(CareerTest, AFileWithoutTheLakeLeavesAnEmptyListOfTheLake) {
    PutSaveFile("Two.PLA", Join({WayChunk(1, {{1, 1, 0, "a"}}), WayChunk(2, {{2, 2, 0, "b"}})}));
    SetLake(3);
    WaypointList list = ListOf(8, 4);
    list.changed = 1;
    ClearGameChanged();
    // False only says that no points were found. The list has still been emptied and given the id
    // of lake 3, and the game counts as changed.
    EXPECT_FALSE(list.LoadFromFile("Two.PLA"));
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.lakeId, 3u);
    EXPECT_EQ(list.changed, 0);
    EXPECT_EQ(list.points[0].name[0], 0);
    EXPECT_TRUE(GameChanged());
    ClearGameChanged();
    EXPECT_FALSE(list.LoadFromFile("Nobody.PLA"));  // a missing file reads as empty
    EXPECT_EQ(list.count, 0u);

    // Without a current lake nothing is read or changed.
    SetCurrentLakeData(nullptr);
    WaypointList kept = ListOf(8, 2);
    EXPECT_FALSE(kept.LoadFromFile("Two.PLA"));
    EXPECT_EQ(kept.count, 2u);
}

// The name alone is not enough: the file exists and fits, but the first call leaves the list empty
// because the flag is not set.
TEST_F(CareerTest, WaypointsLoadOnlyForANamedPlayer) {
    PutSaveFile("Kim.PLA", WayChunk(100, {{1, 2, 3, "k"}}));
    std::strcpy(gPlayer.facts->name, "Kim");
    EXPECT_FALSE(gPlayer.LoadWaypoints());
    EXPECT_EQ(gPlayer.waypoints.count, 0u);
    gPlayer.named = 1;
    EXPECT_TRUE(gPlayer.LoadWaypoints());
    EXPECT_EQ(gPlayer.waypoints.count, 1u);
}

TEST_F(CareerTest, MergeAddsTheListBackOrKeepsItWhenTooMany) {
    std::vector<Point> ten;
    for (i32 i = 0; i < 10; ++i) ten.push_back({100.0f + i, 0, 0, "f" + std::to_string(i)});
    PutSaveFile("Max.PLA", WayChunk(100, ten));
    std::strcpy(gPlayer.facts->name, "Max");
    gPlayer.waypoints = ListOf(100, 6);
    // Ten points in the file and six in the list make 16, one more than fits. The list must then
    // keep its own six and not the ten that were read.
    EXPECT_FALSE(gPlayer.MergeWaypoints());
    EXPECT_EQ(gPlayer.waypoints.count, 6u);
    EXPECT_STREQ(gPlayer.waypoints.points[5].name, "wp5");

    gPlayer.waypoints = ListOf(100, 5);
    // 10 + 5 fill the list exactly. The points from the file come first and the old ones follow
    // from index 10, so their indexes change.
    ASSERT_TRUE(gPlayer.MergeWaypoints());
    ASSERT_EQ(gPlayer.waypoints.count, 15u);
    EXPECT_STREQ(gPlayer.waypoints.points[0].name, "f0");
    EXPECT_STREQ(gPlayer.waypoints.points[9].name, "f9");
    EXPECT_STREQ(gPlayer.waypoints.points[10].name, "wp0");
    EXPECT_EQ(gPlayer.waypoints.changed, 1);
}

TEST_F(CareerTest, PlayerNamesBecomeSafeFileNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Slashes, colons and control characters become underscores, and so does a dot that another
    // dot follows. The last dot of a row stays, so "dots..." turns into "dots__.", while single
    // dots and spaces are kept.
    for (const Case& c : {Case{"Ann", "Ann"}, Case{"../evil", "_._evil"}, Case{"a/b\\c:d", "a_b_c_d"},
                          Case{"dots...", "dots__."}, Case{"tab\there\x7f", "tab_here_"}, Case{"J.R. Smith", "J.R. Smith"},
                          Case{"", ""}}) {
        EXPECT_EQ(career::SafeFileName(c.in), c.out) << c.in;
        // Making a safe name safe again must change nothing, since a name may pass through the
        // function more than once on its way to the file.
        EXPECT_EQ(career::SafeFileName(career::SafeFileName(c.in).c_str()), c.out) << c.in;
    }
    EXPECT_EQ(career::SafeFileName(nullptr), "");

    // A name that ends in a dot still keeps the extension; the record keeps the name.
    Player p;
    std::strcpy(p.facts->name, "Bob.");
    // The extension is added before the name is made safe: "Bob..PLA" has a dot followed by a dot,
    // and the first becomes an underscore.
    EXPECT_EQ(p.FileName(), "Bob_.PLA");
    std::strcpy(p.facts->name, "..\\..\\x");
    EXPECT_EQ(p.FileName(), "_.__._x.PLA");
}

TEST_F(CareerTest, APlayerNamedLikeTheTemporaryFileSavesToHisOwnFile) {
    // With its extension the second name has two dots in a row, like the temporary file. The dot
    // rule turns it into "tempPlayerFile_.PLA", so saving cannot write over its own temporary
    // file. The third name would clash in the same way where the file system ignores case.
    for (const char* name : {"tempPlayerFile", "tempPlayerFile.", "TEMPPLAYERFILE."}) {
        Player& p = gPlayer;
        p = Player{};
        std::strcpy(p.facts->name, name);
        p.named = 1;
        p.waypoints = ListOf(0, 1);
        ASSERT_TRUE(p.SaveWaypoints((std::string(name) + ".PLA").c_str())) << name;
        EXPECT_NE(p.FileName(), career::kTempPlayerFile);
        EXPECT_FALSE(dir.Exists(std::string("SaveGames/") + career::kTempPlayerFile)) << name;
        // Loading builds the file name from the player's name while saving was given one, so this
        // also shows that both end at the same file.
        EXPECT_TRUE(p.LoadWaypoints()) << name;
        EXPECT_EQ(p.waypoints.count, 1u) << name;
    }
    // The name without a dot needs no change, so that player's file has the plain name.
    EXPECT_TRUE(dir.Exists("SaveGames/tempPlayerFile.PLA"));
}

TEST_F(CareerTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    const std::vector<u8> old = WayChunk(1, {{1, 1, 0, "old"}});
    PutSaveFile("Sam.PLA", old);
    gPlayer.waypoints = ListOf(0, 2);
    // The temporary file cannot be made: a folder has its name.
    dir.MakeDir(std::string("SaveGames/") + career::kTempPlayerFile);
    EXPECT_FALSE(gPlayer.SaveWaypoints("Sam.PLA"));
    // The new content is written elsewhere first, so a failure at that step never touches the
    // player's file.
    EXPECT_EQ(SaveFile("Sam.PLA"), old);

    // The target cannot be replaced (a folder of that name): no temporary
    // file is left behind.
    TempDir other(true);
    other.MakeDir("SaveGames/Dir.PLA");
    // This fails one step later than the case above: the temporary file can be made, but it cannot
    // take the place of the folder, so the save has to remove it again.
    EXPECT_FALSE(gPlayer.SaveWaypoints("Dir.PLA"));
    EXPECT_FALSE(other.Exists(std::string("SaveGames/") + career::kTempPlayerFile));
}

// ---- the skill level ----------------------------------------------------------------------------

TEST_F(CareerTest, SkillLevelResetsExperienceAndPicksTheLureCamera) {
    struct Case {
        i32 level;
        bool reset;
        u32 stored;
        u16 experience;  // from a start of 7
        i32 camDistance;
    };
    // Levels 5 and -1 do not exist and are handled as 0, which gives experience 0 when reset and
    // distance 2. Without a reset the 7 from the start stays.
    for (const Case& c : {Case{0, true, 0, 0, 2}, Case{1, true, 1, 50, 1}, Case{2, true, 2, 100, 0},
                          Case{2, false, 2, 7, 0}, Case{5, true, 0, 0, 2}, Case{-1, false, 0, 7, 2}}) {
        Player p;
        for (u16& e : p.experience) e = 7;
        p.experienceTotal = 7;
        gShellSettings.lureCamOff = true;
        p.SetSkillLevel(c.level, c.reset);
        EXPECT_EQ(p.facts->skillLevel, c.stored) << c.level;
        EXPECT_EQ(p.experience[0], c.experience) << c.level;
        EXPECT_EQ(p.experience[7], c.experience) << c.level;
        // The total gets the same number as a single entry, not the sum of the eight: level 1
        // gives 50 and not 400.
        EXPECT_EQ(p.experienceTotal, c.experience) << c.level;
        // Choosing a level also switches the lure camera back on.
        EXPECT_FALSE(gShellSettings.lureCamOff) << c.level;
        EXPECT_EQ(gShellSettings.lureCamDistance, c.camDistance) << c.level;
    }
}

TEST_F(CareerTest, InstalledHooksAnswerFromThePlayerRecord) {
    wiring::WireAppFromCareer();
    wiring::WireWorldFromCareer();
    gAppCareerHooks.SetPlayerSkillLevel(1);
    EXPECT_EQ(gPlayer.facts->skillLevel, 1u);
    // The session has its own copy of the level, which must follow a change made through the hook.
    EXPECT_EQ(gSession.player.skillLevel, 1u);  // what the other layers read
    EXPECT_EQ(gPlayer.experience[3], 50);
    // The gender command: the record's letter, the angler's and the shell's
    // gender and the saved setting follow it.
    for (const i32 gender : {1, 0}) {
        SCOPED_TRACE(gender);
        career::ChooseGender(gender);
        EXPECT_EQ(gAppCareerHooks.PlayerGender(), gender);
        EXPECT_STREQ(gPlayer.gender, gender == 1 ? "F" : "M");
        EXPECT_EQ(fishing::gCasterPrefs.gender, gender);
        EXPECT_EQ(gShellSettings.gender, gender);
        EXPECT_STREQ(GetIniString("PlayerInfo", "Gender", "", nullptr), gender == 1 ? "F" : "M");
    }

    // Entering a lake loads the named player's waypoints of it.
    PutSaveFile("Eve.PLA", WayChunk(100, {{1, 2, 3, "e"}}));
    std::strcpy(gPlayer.facts->name, "Eve");
    gPlayer.named = 1;
    // The hook is called directly here. It loads lake 100, the current one, from the file named
    // after the player.
    world::gLakeHooks.LoadWaypoints();
    EXPECT_EQ(gPlayer.waypoints.count, 1u);
    // The hook table is global, so it goes back to its defaults, or a later test that enters a
    // lake would still load waypoints.
    world::gLakeHooks = world::LakeHooks{};
}

}  // namespace
