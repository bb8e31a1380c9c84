// The sample lake's walls: "Sample.wal" (a low stone retaining wall along part
// of the western shore) and the wall material lists of each season's name,
// with their stone textures, all generated here.
#include <cmath>
#include <numbers>
#include <string>

#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "sampleart/sampleart_scenery.h"
#include "walls/walls_writer.h"

namespace mkdata {

namespace {

constexpr i32 kSide = 32;
// Rows 0..kRaggedRows - 1 of every texture hold the wall's ragged crest:
// palette index 0 there shows through, so the middle piece's break comes
// at kRaggedRows / kSide of its height from the top.
constexpr i32 kRaggedRows = 8;

// The sample terrain's centre and the wall's circle about it, in metres: the
// shore of the lake's basin lies about 320 m out, so 351 m is dry land a
// little above the water.
constexpr f64 kCentre = 512.0;
constexpr f64 kRadius = 351.0;
constexpr i32 kWallPoints = 25;
constexpr f64 kFirstDegrees = 168.0;  // one point every degree

struct Piece {
    const char* name;
    i32 kind;  // 0 left end, 1 right end, 2 middle
};
constexpr Piece kPieces[] = {{"WallEndL.pbm", 0}, {"WallEndR.pbm", 1}, {"WallStone.pbm", 2}};
constexpr const char* kListNames[] = {"STree1.qmt", "FTree1.qmt", "WTree1.qmt"};

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Coursed stone in the grey ramp under a crest whose top rows are cut away
// unevenly; the end pieces are cut down toward their outer edge.
u8 Texel(const Piece& piece, i32 x, i32 y) {
    const i32 edge = piece.kind == 0 ? kSide - 1 - x : piece.kind == 1 ? x : -1;
    const i32 crest = kRaggedRows - 1 - static_cast<i32>(3 + 3 * std::sin(x * 0.9) * std::cos(x * 0.37));
    if (y < crest || (edge >= 0 && edge < 4 && y < kRaggedRows)) return 0;
    if (y == kRaggedRows - 1 && x % 8 == 3) return 0;  // the crest's lowest notches
    if (y < kRaggedRows) return Shade(kGreenRamp, 90 + (x * 37 + y * 11) % 50);  // moss on the crest
    const i32 course = (y - kRaggedRows) / 6;
    const bool joint = (y - kRaggedRows) % 6 == 5 || (x + course * 5) % 11 == 0;
    const i32 grain = static_cast<i32>((static_cast<u32>(x * 7919 + y * 104729) * 2654435761u) >> 27);
    return Shade(kGreyRamp, joint ? 60 : 130 + grain * 3);
}

// The crest's cut-aways are colour 0 of a keyed material.
Bytes TextureFile(const Piece& piece) {
    return KeyedTexture(kSide, [&piece](i32 x, i32 y) { return Texel(piece, x, y); });
}

}  // namespace

bool WallFiles(Items* out, std::string* error) {
    walls::File file;
    file.version = 1003;
    walls::Record wall;
    wall.material = 0;
    wall.height = 2.5f;
    wall.base = -0.5f;  // the foot sits in the ground
    for (i32 i = 0; i < kWallPoints; ++i) {
        const f64 a = (kFirstDegrees + i) * std::numbers::pi / 180.0;
        const u8 value = i == 0 ? 0 : i == kWallPoints - 1 ? 1 : 255;
        wall.points.push_back({static_cast<f32>(kCentre + kRadius * std::cos(a)),
                               static_cast<f32>(kCentre + kRadius * std::sin(a)), value});
    }
    file.records.push_back(wall);
    out->push_back({kSampleWallFileName, walls::Build(file)});

    qmt::List list{4, 3, 1, {}};
    for (const Piece& piece : kPieces) {
        qmt::Record r;
        r.flags = 0x1403;  // a texture, lit per vertex, index 0 transparent
        r.name = piece.name;
        list.records.push_back(r);
        Item texture{piece.name, TextureFile(piece)};
        if (texture.data.empty()) return Fail(error, std::string("walls: cannot draw ") + piece.name);
        out->push_back(std::move(texture));
    }
    for (const char* name : kListNames) out->push_back({name, qmt::Build(list)});
    return true;
}

std::vector<std::string> WallMaterialMembers() {
    std::vector<std::string> names(std::begin(kListNames), std::end(kListNames));
    for (const Piece& piece : kPieces) names.push_back(piece.name);
    return names;
}

}  // namespace mkdata
