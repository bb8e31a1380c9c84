// The navigation screens' sample data: the sample lake's route network
// ("Travel.gsa"), an animation whose lines are the obstacles the travel
// route goes around, drawn in the coordinates of the 615 x 407 lake map
// picture placed at (13, 12).
#include <utility>

#include "gsa/gsa_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

namespace {

// Two spits reaching into the lake, one from the south shore and one from
// the north shore. A route turns around the free end of a chain of lines,
// the end that has no line before it, so each chain is drawn from its tip to
// the shore. The frame's origin cancels the reader's offset of 12, so the
// numbers are map pixels.
Bytes TravelGraph() {
    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    gsa::Events lines;
    lines.Line(330, 250, 320, 330, 1).Line(320, 330, 305, 419, 1);
    lines.Line(450, 180, 460, 100, 1).Line(460, 100, 470, 12, 1);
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
