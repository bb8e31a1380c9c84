// The sample lake's scatter file "Sample.rnd": trees on the grass and rocks
// on the steep slopes of the land, reeds on the mud under shallow water and
// lily pads floating over it.
#include "mkdata/mkdata.h"
#include "scenery/rnd_writer.h"
#include "world/object.h"

namespace mkdata {

namespace {

// Surface classes of the sample terrain's flags images (LakeTerrainFiles).
constexpr u32 kGrassRegion = 3;
constexpr u32 kMudRegion = 1;
// Class-table bits: the rock materials 7 and 8 carry 0x8, mud 0..4 0x1.
constexpr u16 kRockClass = 0x8;
constexpr u16 kMudClass = 0x1;

// Rule bits of a category.
constexpr u32 kClass = 1, kDepth = 4, kSpacing = 8, kRegion = 16;

}  // namespace

bool ScatterFiles(Items* out, std::string*) {
    rnd::File file;
    file.version = 5;
    rnd::Category trees;
    trees.name = "Trees";
    trees.shapes = {kSampleTreeShape};
    trees.rules = kRegion | kSpacing;
    trees.region = kGrassRegion;
    trees.cellShift = 3;  // cells of 64 m
    trees.objectsPerCell = 6;
    trees.scatterThreshold = 0.5f;
    trees.objectFlags = world::ObjectFlag::kRestOnTerrain;

    rnd::Category rocks;
    rocks.name = "Rocks";
    rocks.shapes = {kSampleRockShape};
    rocks.rules = kClass;
    rocks.classMask = kRockClass;
    rocks.cellShift = 3;
    rocks.objectsPerCell = 4;
    rocks.scatterThreshold = 0.9f;
    rocks.objectFlags = world::ObjectFlag::kRestOnTerrain;

    // Depth bands are metres below the water level.
    rnd::Category reeds;
    reeds.name = "Reeds";
    reeds.shapes = {kSampleReedsShape};
    reeds.rules = kDepth | kRegion;
    reeds.min = 0.5f;
    reeds.max = 5.0f;
    reeds.region = kMudRegion;
    reeds.cellShift = 2;  // cells of 32 m
    reeds.objectsPerCell = 8;
    reeds.scatterThreshold = 0.5f;
    reeds.objectFlags = world::ObjectFlag::kRestOnTerrain;

    // Named so that the pads of a cell ring the first one.
    rnd::Category pads;
    pads.name = "Lily Pad";
    pads.shapes = {kSampleLilyPadShape};
    pads.rules = kClass | kDepth;
    pads.classMask = kMudClass;
    pads.min = 1.0f;
    pads.max = 4.0f;
    pads.cellShift = 3;
    pads.objectsPerCell = 3;
    pads.scatterThreshold = 0.2f;
    pads.objectFlags = world::ObjectFlag::kFloatOnWater;

    file.categories = {trees, rocks, reeds, pads};
    out->push_back(Item{kSampleScatterName, rnd::Build(file)});
    return true;
}

}  // namespace mkdata
