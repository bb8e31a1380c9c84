// Five small made-up lakes for the lake-select screen, each a library volume
// named after it holding its record, "LakeDescription.gst", the photos
// "LakeInfoPhotos.gsa" and the map "LakeInfoMap.gsa" (drawn with rectangle
// events in the sample colours). They differ in outline, seasons and
// species; Heron Reach forbids winter; Heron Reach and Twin Basin share an
// order key; Pinewood has a second copy in the folder "Extra" (the install
// path of the sample settings), a second search place. Each lake's volume
// also holds its terrain "<name>.ter", shaped after the map's water boxes (one
// map pixel a square of 8 m), a few trees on the land and the cover its
// species keep to under the water (weed beds, sunken rocks) in "<name>.shp",
// and the photo map's and navigation screen's maps drawn from that terrain;
// the engine volume "<name>.vol" in the volume plan holds their materials and
// shapes.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gsa/gsa_writer.h"
#include "gst/gst_writer.h"
#include "gsv/gsv_writer.h"
#include "mkdata/lake_maps.h"
#include "mkdata/mkdata.h"
#include "mklake/mklake_writer.h"
#include "scenery/shp_writer.h"
#include "world/object.h"

namespace mkdata {

namespace {

constexpr i32 kPhotoWidth = 192, kPhotoHeight = 128;
constexpr i32 kMapWidth = 192, kMapHeight = 128;

struct Box {
    i32 x, y, w, h;
};

struct SampleLake {
    const char* name;
    std::string record;                    // the record's description for mklake
    std::vector<std::string> description;  // the lines of "LakeDescription.gst"
    std::vector<Box> water;                // the map's water, in map pixels
    std::vector<i32> photoShades;          // one photo per entry: the sky's shade
    // Points of land the travel route goes around, in map pixels: chains of
    // (x, y) from the free tip to the shore.
    std::vector<std::vector<std::pair<i32, i32>>> obstacles = {};
    // The cover on the bed that its species keep to (kWeedBeds, kSunkenRocks).
    u32 cover = 0;
};

// Weed beds are soft cover, sunken rocks hard cover: the species of each
// lake that hold to cover find the kind they need under the water.
constexpr u32 kWeedBeds = 1, kSunkenRocks = 2;

// The season and level rows every sample lake starts from, shifted by warmth
// (degrees added to the air and water rows).
std::string Seasons(i32 warmth) {
    std::string out;
    const i32 air[4][3] = {{62, 50, 74}, {84, 72, 95}, {64, 50, 78}, {42, 30, 52}};
    const i32 water[4][3] = {{58, 52, 64}, {78, 72, 84}, {62, 55, 68}, {44, 40, 48}};
    for (i32 s = 0; s < 4; ++s) {
        out += "season " + std::to_string(s) + " " + std::to_string(air[s][0] + warmth) + " " +
               std::to_string(air[s][1] + warmth) + " " + std::to_string(air[s][2] + warmth) + " 0 12 200 0 0 " +
               std::to_string(water[s][0] + warmth) + " " + std::to_string(water[s][1] + warmth) + " " +
               std::to_string(water[s][2] + warmth) + " 0\n";
    }
    // The level's swing over its period is given as offsets from the
    // record's level (from low above it down to high below it).
    out += "levels 0 6.1 0.6 0.2 60 2 6 30 1 3\n"
           "levels 1 9.1 0.2 0.5 90 3 4 30 2 4\n"
           "levels 2 7.6 0.4 0.1 60 2 5 30 1 3\n"
           "levels 3 12.2 0.8 -0.2 120 1 3 30 0 2\n";
    return out;
}

std::string Record(const char* name, const char* display, i32 id, i32 order, bool winter, i32 warmth,
                   const char* species) {
    return std::string("name ") + name + "\ndisplay " + display + "\ndescription " + display + "\nvolume " + name +
           "\nlevel " + std::to_string(kSampleLakeWaterLevel) + "\nwords 60 25 0.5\nlakeid " + std::to_string(id) + "\nwinter " + (winter ? "1" : "0") +
           "\norder " + std::to_string(order) + "\norigin 20 0 45 30 0 90\n" + Seasons(warmth) + species +
           "bounds -1 -1 -1 -1\n";
}

const std::vector<SampleLake>& Lakes() {
    static const std::vector<SampleLake> lakes = {
        {"Pinewood",
         Record("Pinewood", "Pinewood Lake", 90101, 10, true, 0,
                "species 0 225 80 35 60\nspecies 22 92 50 20 40\nspecies 11 48 25 10 80\nspecies 7 50 30 10 40\n"),
         {"A round glacial lake ringed by pines.", "Largemouth and spotted bass hold on the rocky points;",
          "bluegill and crappie school over the weed flats."},
         {{56, 24, 80, 80}, {40, 40, 112, 48}, {64, 16, 64, 96}},
         {200, 150, 90},
         {},
         kWeedBeds | kSunkenRocks},
        {"HeronReach",
         Record("HeronReach", "Heron Reach", 90102, 20, false, 6,
                "species 3 420 80 30 70\nspecies 28 400 80 30 40\nspecies 17 250 100 30 60\nspecies 20 41 25 10 50\n"),
         {"A long, narrow river reservoir that never freezes over.", "Rainbow and brown trout run the cold channel;",
          "walleye and yellow perch hold at the dam."},
         {{8, 56, 176, 16}, {150, 40, 30, 48}},
         {180, 120},
         {},
         kSunkenRocks},
        {"TwinBasin",
         Record("TwinBasin", "Twin Basin Reservoir", 90103, 20, true, 4,
                "species 9 580 200 60 60\nspecies 10 1092 250 70 50\nspecies 2 69 30 15 60\nspecies 16 598 250 80 50\n"),
         {"Two deep basins joined by a shallow neck.", "Channel and blue catfish feed on the bottom;",
          "white bass and stripers chase shad in the open water."},
         {{16, 24, 64, 80}, {112, 24, 64, 80}, {80, 56, 32, 16}},
         {220, 160, 100, 60},
         {{{96, 56}, {96, 20}}, {{96, 72}, {96, 108}}}},
        {"CedarArm",
         Record("CedarArm", "Cedar Arm Lake", 90104, 30, true, -8,
                "species 4 550 200 40 70\nspecies 25 675 250 60 40\nspecies 17 250 100 30 50\nspecies 21 48 30 10 50\n"),
         {"A cold northern lake bent into an L around a cedar ridge.", "Northern pike and muskellunge patrol the weeds;",
          "walleye and white perch hold off the points."},
         {{24, 16, 40, 96}, {24, 80, 144, 32}},
         {140, 210},
         {{{64, 80}, {110, 40}}},
         kWeedBeds | kSunkenRocks},
        {"MarshBay",
         Record("MarshBay", "Marsh Bay", 90105, 5, true, 2,
                "species 11 48 25 10 70\nspecies 15 40 30 10 50\nspecies 6 53 30 10 40\nspecies 0 222 100 30 40\n"),
         {"A shallow bay of lily pads and reed beds.", "Sunfish and crappie everywhere; bass in the reeds."},
         {{16, 48, 160, 64}, {48, 24, 96, 32}},
         {230, 170, 110},
         {},
         kWeedBeds},
    };
    return lakes;
}

gsa::Frame Picture(i32 width, i32 height, const gsa::Events& e) {
    gsa::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.events = e.words;
    return frame;
}

// One photo per shade: sky, far shore, water and a near bank.
Bytes Photos(const SampleLake& lake) {
    gsa::Anim anim;
    anim.width = kPhotoWidth;
    anim.height = kPhotoHeight;
    for (std::size_t i = 0; i < lake.photoShades.size(); ++i) {
        gsa::Events e;
        const i32 sky = lake.photoShades[i];
        e.Rect(0, 0, kPhotoWidth, 48, Shade(kBlueRamp, sky), gsa::Events::Filled(Shade(kBlueRamp, sky)));
        e.Rect(0, 40, kPhotoWidth, 16, Shade(kGreenRamp, 60), gsa::Events::Filled(Shade(kGreenRamp, 60 + 20 * i)));
        e.Rect(0, 56, kPhotoWidth, 56, Shade(kBlueRamp, 80), gsa::Events::Filled(Shade(kBlueRamp, sky / 2)));
        e.Rect(0, 112, kPhotoWidth, 16, Shade(kTanRamp, 90), gsa::Events::Filled(Shade(kTanRamp, 120)));
        anim.frames.push_back(Picture(kPhotoWidth, kPhotoHeight, e));
    }
    anim.tags.push_back({0, 1});
    return gsa::BuildGsa(anim);
}

// The outline: water boxes on land, a dot at the start point.
Bytes Map(const SampleLake& lake) {
    gsa::Anim anim;
    anim.width = kMapWidth;
    anim.height = kMapHeight;
    gsa::Events e;
    e.Rect(0, 0, kMapWidth, kMapHeight, Shade(kGreyRamp, 20), gsa::Events::Filled(Shade(kGreenRamp, 150)));
    for (const Box& b : lake.water)
        e.Rect(b.x, b.y, b.w, b.h, Shade(kBlueRamp, 120), gsa::Events::Filled(Shade(kBlueRamp, 120)));
    const Box& first = lake.water.front();
    e.Rect(first.x + first.w / 2 - 2, first.y + first.h / 2 - 2, 4, 4, Shade(kRedRamp, 200),
           gsa::Events::Filled(Shade(kRedRamp, 200)));
    anim.frames.push_back(Picture(kMapWidth, kMapHeight, e));
    anim.tags.push_back({0, 1});
    return gsa::BuildGsa(anim);
}

// The terrain: 12 x 8 blocks of 16 squares, one square per map pixel, the
// map's top row the terrain's far (highest y) edge.
constexpr u32 kBlocksX = kMapWidth / 16, kBlocksY = kMapHeight / 16;
constexpr u32 kBlockSize = 16;
constexpr u32 kSquareShift = 3;
constexpr f32 kHeightScale = 0.25f;
// Material indices of the sample material list and the surface classes.
enum : u8 { kMud = 0, kSand = 5, kGrass = 6 };
enum : u8 { kClassMud = 1, kClassSand = 2, kClassGrass = 3 };

// Squares from vertex (x, y) into the water (positive, the distance to the
// nearest edge of the deepest box it lies in) or out of it (negative, the
// distance to the nearest box).
f64 WaterDepthSquares(const SampleLake& lake, f64 x, f64 y) {
    const f64 my = kMapHeight - y;
    f64 inside = 0, outside = 1e9;
    bool wet = false;
    for (const Box& b : lake.water) {
        const f64 dx = std::max({b.x - x, 0.0, x - (b.x + b.w)});
        const f64 dy = std::max({b.y - my, 0.0, my - (b.y + b.h)});
        if (dx == 0 && dy == 0) {
            wet = true;
            inside = std::max(inside, std::min({x - b.x, b.x + b.w - x, my - b.y, b.y + b.h - my}));
        } else {
            outside = std::min(outside, std::hypot(dx, dy));
        }
    }
    return wet ? inside : -outside;
}

// Height in metres at a vertex: a bed sloping down from the edge of the
// water to 7 m under the lake's level, land rising from the shore to 12 m
// above it, with a small ripple.
f64 LakeHeight(const SampleLake& lake, f64 x, f64 y) {
    const f64 d = WaterDepthSquares(lake, x, y);
    const f64 ripple = 0.2 * std::sin(x * 0.7) * std::cos(y * 0.5);
    if (d > 0) return kSampleLakeWaterLevel - std::min(0.6 + 0.35 * d, 7.0) + ripple;
    return kSampleLakeWaterLevel + std::min(0.6 + 0.3 * -d, 12.0) + ripple;
}

// The height byte of a vertex.
u8 LakeHeightByte(const SampleLake& lake, f64 x, f64 y) {
    return static_cast<u8>(std::clamp(std::lround(LakeHeight(lake, x, y) / kHeightScale), 0L, 255L));
}

// Whether every square round vertex (x, y) lies under the water of the
// lowest day: a square takes the material of one of its corners, so a mud
// corner by the water line would show a mud square above it.
bool UnderLowestWater(const SampleLake& lake, f64 x, f64 y) {
    const f64 lowest = kSampleLakeWaterLevel - kSampleLevelLowestDrop;
    for (i32 dy = -1; dy <= 1; ++dy)
        for (i32 dx = -1; dx <= 1; ++dx)
            if (LakeHeightByte(lake, x + dx, y + dy) * kHeightScale >= lowest) return false;
    return true;
}

Bytes LakeBlockImage(const SampleLake& lake, u32 bx, u32 by, i32 k) {
    constexpr i32 n = static_cast<i32>(kBlockSize);
    constexpr i32 stride = n + 4;
    Bytes rows(static_cast<std::size_t>(stride) * (n + 1), 0);
    for (i32 r = 0; r <= n; ++r) {
        for (i32 c = 0; c <= n; ++c) {
            const f64 x = static_cast<f64>(bx) * n + c;
            const f64 y = static_cast<f64>(by) * n + (n - r);
            const f64 h = LakeHeight(lake, x, y);
            const bool wet = h < kSampleLakeWaterLevel - 0.3;
            const bool shore = !wet && h < kSampleLakeWaterLevel + 1.5;
            u8 v = 0;
            // The ground the water may leave dry on a low day is sand to look at.
            if (k == 0) v = LakeHeightByte(lake, x, y);
            else if (k == 1) v = wet && UnderLowestWater(lake, x, y) ? kMud : wet || shore ? kSand : kGrass;
            else v = static_cast<u8>((wet ? kClassMud : shore ? kClassSand : kClassGrass) << 3);
            rows[static_cast<std::size_t>(r) * stride + c] = v;
        }
    }
    return rows;
}

Bytes Terrain(const SampleLake& lake) {
    TerFile ter;
    ter.width = kBlocksX;
    ter.height = kBlocksY;
    ter.squareShift = kSquareShift;
    ter.blockSize = kBlockSize;
    ter.heightScale = kHeightScale;
    ter.extent[0] = (kBlocksX * kBlockSize) << kSquareShift;
    ter.extent[1] = (kBlocksY * kBlockSize) << kSquareShift;
    for (u32 row = 0; row < kBlocksY; ++row) {
        const u32 by = kBlocksY - 1 - row;
        for (u32 bx = 0; bx < kBlocksX; ++bx)
            for (i32 k = 0; k < 3; ++k)
                ter.images.push_back({kBlockSize + 1, kBlockSize + 1, LakeBlockImage(lake, bx, by, k)});
    }
    return BuildTerFile(ter);
}

// Trees on dry land every 24 squares, where the land is at least 2 m up; and
// the lake's cover on the bed every 6 squares in the water (weed beds from
// 1 m down, sunken rocks from 3 m, the two kinds in turn where the lake has
// both), so that the 91.44 m around any point of the water holds some of
// each. None lies within 16 m of the boat's start.
bool Scenery(const SampleLake& lake, i32 startX, i32 startY, Bytes* out, std::string* error) {
    static constexpr shp::Terrain kGrid{kSquareShift, kBlockSize};
    using world::ObjectFlag::kRestOnTerrain, world::ObjectFlag::kSoftObstacle;
    enum : u16 { kTree, kWeeds, kRock };
    shp::File file;
    file.version = shp::kNewestVersion;
    u32 shift = 0;
    shp::TerrainCellShift(kGrid, &shift);
    file.cellShift = static_cast<u16>(shift);
    file.names = {kSampleTreeShape, kSampleReedsShape, kSampleRockShape};
    const auto place = [&file](u16 shape, i32 x, i32 y, f32 scale, u32 flags, f32 threshold) {
        shp::Record r;
        r.name = shape;
        r.position[0] = static_cast<f32>(x << kSquareShift);
        r.position[1] = static_cast<f32>(y << kSquareShift);
        r.rotation[2] = static_cast<f32>((x * 7 + y * 3) % 6);
        r.scale = scale;
        r.flags = flags;
        r.scatterThreshold = threshold;
        file.objects.push_back(r);
    };
    for (i32 y = 12; y < kMapHeight; y += 24)
        for (i32 x = 12; x < kMapWidth; x += 24)
            if (LakeHeight(lake, x, y) >= kSampleLakeWaterLevel + 2) place(kTree, x, y, 1.0f, kRestOnTerrain, 0.9f);
    for (i32 y = 3; y < kMapHeight && lake.cover != 0; y += 6) {
        for (i32 x = 3; x < kMapWidth; x += 6) {
            if (std::abs(x - startX) <= 2 && std::abs(y - startY) <= 2) continue;
            const f64 depth = kSampleLakeWaterLevel - LakeHeight(lake, x, y);
            const bool weedTurn = (x / 6 + y / 6) % 2 == 0;
            const bool rock = (lake.cover & kSunkenRocks) && (!weedTurn || !(lake.cover & kWeedBeds));
            if (rock && depth >= 3) place(kRock, x, y, 3.0f, kRestOnTerrain, 0.5f);
            else if (!rock && depth >= 1) place(kWeeds, x, y, 0.0f, kRestOnTerrain | kSoftObstacle, 0.5f);
        }
    }
    return shp::Build(file, &kGrid, out, error);
}

// The boat's start: the middle of the first water box, heading north; in
// terrain squares.
std::pair<i32, i32> StartSquare(const SampleLake& lake) {
    const Box& b = lake.water.front();
    return {b.x + b.w / 2, kMapHeight - (b.y + b.h / 2)};
}

std::string StartLine(const SampleLake& lake) {
    const auto [x, y] = StartSquare(lake);
    return "start " + std::to_string(x << kSquareShift) + " " + std::to_string(y << kSquareShift) + " 0\n";
}

// The tournament holes: the middle of each water box, heading east.
std::string HoleLines(const SampleLake& lake) {
    std::string out;
    for (const Box& b : lake.water) {
        const i32 x = (b.x + b.w / 2) << kSquareShift;
        const i32 y = (kMapHeight - (b.y + b.h / 2)) << kSquareShift;
        out += "hole " + std::to_string(x) + " " + std::to_string(y) + " 90\n";
    }
    return out;
}

// The maps of the photo map and the navigation screen, drawn from the
// terrain's heights; the obstacles go from map boxes to map pixels.
void Maps(const SampleLake& lake, Items* out) {
    LakeMapSource source;
    source.height = [&lake](f64 x, f64 y) {
        const f64 square = static_cast<f64>(1u << kSquareShift);
        return LakeHeight(lake, x / square, y / square);
    };
    source.extentX = static_cast<f64>((kBlocksX * kBlockSize) << kSquareShift);
    source.extentY = static_cast<f64>((kBlocksY * kBlockSize) << kSquareShift);
    source.waterLevel = kSampleLakeWaterLevel;
    source.rockLevel = kSampleLakeWaterLevel + 9;
    for (const auto& chain : lake.obstacles) {
        std::vector<std::pair<i32, i32>> points;
        for (const auto& [x, y] : chain)
            points.push_back({kLakeMapX + x * kLakeMapWidth / kMapWidth, kLakeMapY + y * kLakeMapHeight / kMapHeight});
        source.obstacles.push_back(std::move(points));
    }
    LakeMapFiles(source, out);
}

}  // namespace

std::vector<std::string> SampleLakeNames() {
    std::vector<std::string> names;
    for (const SampleLake& lake : Lakes()) names.push_back(lake.name);
    return names;
}

bool SampleLakeInfoFiles(Items* out, std::string* error) {
    // The round bowl of the Sample lake with its island east of the middle;
    // the first box holds the start point off the south shore.
    const SampleLake pond{kSampleLakeName,
                          "",
                          {"A small round reservoir in a wooded bowl, with an island east of the middle.",
                           "Largemouth bass hold in the reed beds off the south shore;",
                           "rainbow trout cruise the deep middle, crappie and bluegill the lily pads."},
                          {{79, 88, 16, 14}, {36, 6, 120, 116}, {20, 24, 152, 80}},
                          {210, 160, 110}};
    Bytes description;
    if (!gst::BuildTable(pond.description, &description, error)) return false;
    out->push_back({"LakeDescription.gst", description});
    out->push_back({"LakeInfoPhotos.gsa", Photos(pond)});
    out->push_back({"LakeInfoMap.gsa", Map(pond)});
    return true;
}

bool SampleLakeFiles(Items* out, std::string* error) {
    for (const SampleLake& lake : Lakes()) {
        std::vector<gsv::Member> members;
        Bytes record;
        std::string name;
        if (!mklake::BuildLake(lake.record + StartLine(lake) + HoleLines(lake), &record, &name, error)) return false;
        members.push_back({std::string(lake.name) + ".LAK", record});
        Bytes description;
        if (!gst::BuildTable(lake.description, &description, error)) return false;
        members.push_back({"LakeDescription.gst", description});
        members.push_back({"LakeInfoPhotos.gsa", Photos(lake)});
        members.push_back({"LakeInfoMap.gsa", Map(lake)});
        members.push_back({std::string(lake.name) + ".ter", Terrain(lake)});
        Bytes scenery;
        const auto [startX, startY] = StartSquare(lake);
        if (!Scenery(lake, startX, startY, &scenery, error)) return false;
        members.push_back({std::string(lake.name) + ".shp", scenery});
        Items maps;
        Maps(lake, &maps);
        for (Item& item : maps) members.push_back({item.name, std::move(item.data)});
        Item volume{std::string(lake.name) + ".gsv", {}};
        if (!gsv::BuildVolume(members, &volume.data, error)) return false;
        if (std::string(lake.name) == kSampleSecondPlaceLake)
            out->push_back({std::string(kSampleSecondPlace) + "/" + volume.name, volume.data});
        out->push_back(std::move(volume));
    }
    return true;
}

}  // namespace mkdata
