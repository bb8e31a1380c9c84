// The navigation screens' sample data: the sample lake's route network
// ("Travel.gsa"), an animation whose lines are the obstacles the travel
// route goes around, drawn in the coordinates of the 615 x 407 lake map
// picture placed at (13, 12).
#include <utility>

#include "gsa/gsa_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

namespace {

// An island outline near the middle of the map and a point reaching in from
// the west shore, as closed and open chains of lines. The frame's origin
// cancels the reader's offset of 12, so the numbers are map pixels.
Bytes TravelGraph() {
    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    gsa::Events lines;
    const i32 island[][2] = {{300, 180}, {360, 200}, {380, 250}, {340, 290}, {280, 270}, {270, 220}};
    constexpr i32 kCorners = 6;
    for (i32 i = 0; i < kCorners; ++i) {
        const i32* a = island[i];
        const i32* b = island[(i + 1) % kCorners];
        lines.Line(a[0], a[1], b[0], b[1], 1);
    }
    lines.Line(13, 320, 90, 330, 1).Line(90, 330, 150, 310, 1);
    anim.frames.push_back(gsa::Frame{-12, -12, 615, 407, lines.words});
    return gsa::BuildGsa(anim);
}

}  // namespace

bool NavFiles(Items* out, std::string* error) {
    Bytes travel = TravelGraph();
    if (travel.empty()) {
        if (error) *error = "Travel.gsa: cannot build the route graph";
        return false;
    }
    out->push_back(Item{"Travel.gsa", std::move(travel)});
    return true;
}

}  // namespace mkdata
