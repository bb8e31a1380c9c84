// The maps of a lake drawn from its terrain: the route graph "Travel.gsa",
// the photo map's chart and photo "LakePhotos.gsa" / ".gsb" and the
// navigation screen's small map "LakeNavPhoto.gsa" / ".gsb".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mkdata/mkdata.h"

namespace mkdata {

struct LakeMapSource {
    // The ground's height in metres at a place (x east, y north, metres from
    // the terrain's south-west corner).
    std::function<f64(f64 x, f64 y)> height;
    f64 extentX = 0, extentY = 0;  // the terrain's size in metres
    f64 waterLevel = 0;
    f64 rockLevel = 0;  // land above this is drawn as rock
    // Obstacles the travel route goes around: chains of points in the lake
    // map's pixels (the 615 x 407 picture at (13, 12)), each from its free tip
    // to the shore.
    std::vector<std::vector<std::pair<i32, i32>>> obstacles;
};

// The five items, named as above, appended to out.
void LakeMapFiles(const LakeMapSource& lake, Items* out);
std::vector<std::string> LakeMapMembers();

// The depth chart of a w x h grid of ground heights (row 0 the north edge):
// the water in blues by whole metres of depth with a contour line at every
// second metre, the land in pale tan.
Bytes DepthChartPixels(f64 waterLevel, const std::vector<f64>& heights, i32 w, i32 h);
// The weigh-in button drawn on a map: a square plate in the lower right
// labelled "Weigh In", the rest of the frame transparent (index 0). States:
// normal, under the mouse, pressed.
Bytes WeighInButtonPixels(i32 w, i32 h, i32 state);

// The size of the photo map's lake picture and of the small map.
inline constexpr i32 kLakeMapWidth = 615, kLakeMapHeight = 407;
inline constexpr i32 kLakeMapX = 13, kLakeMapY = 12;
inline constexpr i32 kSmallMapWidth = 150, kSmallMapHeight = 100;

}  // namespace mkdata
