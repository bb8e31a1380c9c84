// The sample lake's placement file "Sample.shp": a dock at the south shore,
// rocks and trees on the land round the basin and on the island, reeds and
// lily pads in the shallows and the weigh-in place on the shore, placed to
// fit the sample terrain's heights.
#include <string>

#include "mkdata/mkdata.h"
#include "scenery/shp_writer.h"

namespace mkdata {

namespace {

// The sample terrain: squares of 8 m (shift 3), blocks of 16 squares, so a
// cell of the file is one block of 128 m.
constexpr shp::Terrain kSampleGrid{3, 16};

// Placement words of the objects (the scenery's flag bits).
constexpr u32 kRestOnTerrain = 1u << 0;
constexpr u32 kFloatOnWater = 1u << 1;
constexpr u32 kRestOnHigher = 1u << 6;
constexpr u32 kSoftObstacle = 1u << 7;
constexpr u32 kWaterLevelBase = 1u << 8;
constexpr u32 kProbeDistance = 1u << 9;

// Cull weights as the game stores them: dry scenery 0.9, wet 0.5, docks 0.
constexpr f32 kDry = 0.9f;
constexpr f32 kWet = 0.5f;
// The priority that marks a weigh-in place.
constexpr u32 kWeighInPriority = 8;

struct Placement {
    u16 shape;  // index into the name list below
    f32 x, y;
    f32 heading;  // rotation about z, radians
    f32 scale;    // 0: as modelled
};

enum : u16 { kTree, kRock, kDock, kReeds, kLilyPads, kWeighInPlace };

// Positions in metres on the 1024 m square lake; the shore runs about 320 m
// from the middle (512, 512). Depths noted are below the water level of 30 m.
constexpr Placement kPlacements[] = {
    {kDock, 512, 200, 0.0f, 0},           // south shore, 1 m deep
    {kReeds, 812, 512, 0.0f, 0},          // about 0.5 m deep
    {kReeds, 366, 765, 1.1f, 0},          // 0.75 m
    {kReeds, 242, 414, 2.3f, 0},          // 1.75 m
    {kReeds, 660, 257, 4.0f, 0},          // 1.25 m
    {kLilyPads, 727, 727, 0.0f, 0},       // 1.25 m
    {kLilyPads, 206, 623, 0.8f, 0},       // 1.75 m
    {kLilyPads, 401, 206, 1.9f, 0},       // 2 m
    {kRock, 806, 682, 0.0f, 0},           // 4.5 m above the water
    {kRock, 182, 702, 1.3f, 1.4f},        // 3.5 m
    {kRock, 844, 320, 2.7f, 0},           // 3.75 m
    {kRock, 640, 460, 0.5f, 0.8f},        // on the island, 2.75 m
    {kTree, 718, 868, 0.0f, 0},           // 6 to 7 m above the water
    {kTree, 447, 881, 0.7f, 1.2f},
    {kTree, 167, 386, 1.6f, 0},
    {kTree, 255, 206, 3.1f, 0.9f},
    {kTree, 608, 154, 4.4f, 0},
    {kWeighInPlace, 540, 176, 0.0f, 1.0f},  // the weigh-in, on the shore east of the dock
};

}  // namespace

bool SceneryFiles(Items* out, std::string* error) {
    shp::File file;
    file.version = shp::kNewestVersion;
    u32 shift = 0;
    shp::TerrainCellShift(kSampleGrid, &shift);
    file.cellShift = static_cast<u16>(shift);
    file.names = {kSampleTreeShape, kSampleRockShape, kSampleDockShape, kSampleReedsShape, kSampleLilyPadShape,
                  kWeighInStationShape};
    for (const Placement& p : kPlacements) {
        shp::Record r;
        r.name = p.shape;
        r.position[0] = p.x;
        r.position[1] = p.y;
        r.rotation[2] = p.heading;
        r.scale = p.scale;
        switch (p.shape) {
            case kDock:
                // The game's own save stores a dock so: floating at the water
                // level (its lift of 0.1 taken off), never culled.
                r.flags = kFloatOnWater | kRestOnHigher | kWaterLevelBase | kProbeDistance;
                r.heightOffset = -0.1f;
                r.scatterThreshold = 0;
                break;
            case kReeds:
                r.flags = kRestOnTerrain | kSoftObstacle;
                r.scatterThreshold = kWet;
                break;
            case kLilyPads:
                r.flags = kFloatOnWater | kSoftObstacle;
                r.scatterThreshold = kWet;
                break;
            case kWeighInPlace:
                // The weigh-in place: the game turns it into the station.
                r.flags = kRestOnTerrain;
                r.priority = kWeighInPriority;
                break;
            default:
                r.flags = kRestOnTerrain;
                r.scatterThreshold = kDry;
                break;
        }
        file.objects.push_back(r);
    }
    Item item{kSampleSceneryName, {}};
    if (!shp::Build(file, &kSampleGrid, &item.data, error)) return false;
    out->push_back(std::move(item));
    return true;
}

}  // namespace mkdata
