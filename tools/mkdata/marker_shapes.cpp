// The cast marker "cursor@.qvx": a flat ring about 4 ft across with a thin
// upright post at its middle, with a looping sequence 0 that turns it once
// about its vertical axis. Its colours are unlit, so that at every hour it
// shows as a bright target on the water; seen from the boat it never reads
// as a block floating there.
#include <cmath>

#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

constexpr u16 kVisible = 0x8000;

std::vector<u8> MarkerColours() {
    std::vector<qmt::Record> records;
    for (u32 rgb : {0x2020F0u, 0xF0F0F0u}) {  // 0xBBGGRR: red ring, white post
        qmt::Record r;
        r.flags = 0x102;  // unlit
        r.rgb = rgb;
        records.push_back(r);
    }
    return qmt::Build(qmt::List{4, 2, 1, std::move(records)});
}

// A turn of `angle` radians about z.
qvx::Transform Turn(f64 angle) {
    qvx::Transform t;
    t.rotation[2] = static_cast<i16>(std::lround(std::sin(angle / 2) * 32767));
    t.rotation[3] = static_cast<i16>(std::lround(std::cos(angle / 2) * 32767));
    return t;
}

qvx::ShapeDesc CastMarker() {
    SolidBuilder ring;
    ring.Disc({0, 0, 0.02f}, 0.6f, 16, 0, 0, 0);
    SolidBuilder fins;
    fins.CrossedQuads({0, 0, 0}, 0.08f, 0.6f, 2, 1);
    qvx::ShapeDesc d = StillShape("CastMarker", {{"Ring", ring.Desc()}, {"Fins", fins.Desc()}}, MarkerColours());
    // Sequence 0: the fins turn once, over five keys, and the turn loops.
    const i16 first = static_cast<i16>(d.transforms.size());
    constexpr i16 kKeys = 5;
    for (i16 k = 0; k < kKeys; ++k) d.transforms.push_back(Turn(2 * 3.14159265358979 * k / (kKeys - 1)));
    d.sequences = {qvx::Sequence{0, 1, 7.0f, 0, 0, 0, 0, 0}};
    d.subSequences = {qvx::SubSequence{0, kKeys, 0}};
    for (i16 k = 0; k < kKeys; ++k)
        d.keyframes.push_back({static_cast<f32>(k) / (kKeys - 1), static_cast<u16>(first + k), kVisible});
    d.nodes[2].subSequenceCount = 1;
    d.nodes[2].firstSubSequence = 0;
    return d;
}

}  // namespace

Items SampleMarkerItems() {
    Items items;
    items.push_back({kMarkerShape, qvx::ShapeBytes(CastMarker(), 8)});
    return items;
}

bool MarkerShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleMarkerItems()) out->push_back(std::move(item));
    return true;
}

}  // namespace mkdata
