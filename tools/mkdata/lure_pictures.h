// The lure pictures: every lure's body drawn from the parts and colours its
// shape file is written from, seen from the side and a little from above and
// in front, flat-shaded by one light, in the sample colours on a plain
// background. The picture index is the lure's id: the models in catalogue
// order, each model's colours in order; the trailer pictures start with the
// empty "no trailer" picture.
#pragma once

#include <vector>

#include "mkdata/mkdata.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

// A lure body: its parts (material 0 drawn in `main`, 1 in `second`, both
// 0xBBGGRR), as its shape file holds them.
struct LureFigure {
    std::vector<ShapePart> parts;
    u32 main = 0;
    u32 second = 0;
};

// One figure per lure picture (lure_shapes.cpp, from the same tables as the
// shapes).
std::vector<LureFigure> LureFigures();
// One figure per trailer picture: 0 without parts, then each trailer's colours.
std::vector<LureFigure> TrailerFigures();

// The background every lure picture is drawn on.
u8 LurePictureBackground();
// The figure drawn into width x height 8-bit pixels (rows of
// BitmapStride(1, width) bytes) on `background`, scaled to fill the picture
// less a small margin. The body's pixels never take the background's index.
Bytes DrawLureFigure(const LureFigure& figure, i32 width, i32 height, u8 background);
// A ".gsb" with one such picture per figure, all width x height, with the
// sample palette.
Bytes LurePictureTable(const std::vector<LureFigure>& figures, i32 width, i32 height);

}  // namespace mkdata
