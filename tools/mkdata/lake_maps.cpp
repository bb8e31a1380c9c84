// A lake's maps, drawn from its terrain's heights: the depth chart and the
// top-view photo of the photo map, the small map of the navigation screen,
// the weigh-in button's three labelled states on each, and the route graph
// whose lines are the points of land the travel route goes around.
#include "mkdata/lake_maps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/packedblock.h"
#include "applib/textcontrol.h"
#include "font/gsf_writer.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "platform/win/gdi.h"

namespace mkdata {

namespace {

// The ground height at the middle of pixel (px, py) of a w x h picture of
// the whole terrain (row 0 at the north).
f64 HeightAtPixel(const LakeMapSource& lake, i32 px, i32 py, i32 w, i32 h) {
    const f64 x = (px + 0.5) * lake.extentX / w;
    const f64 y = (h - py - 0.5) * lake.extentY / h;
    return lake.height(x, y);
}

std::vector<f64> Heights(const LakeMapSource& lake, i32 w, i32 h) {
    std::vector<f64> heights(static_cast<std::size_t>(w) * h);
    for (i32 py = 0; py < h; ++py)
        for (i32 px = 0; px < w; ++px) heights[static_cast<std::size_t>(py) * w + px] = HeightAtPixel(lake, px, py, w, h);
    return heights;
}

// The top view: water darker with depth, the shore sand, the land green
// turning to rock, lit from the north-west.
Bytes PhotoPixels(const LakeMapSource& lake, const std::vector<f64>& heights, i32 w, i32 h) {
    Bytes rows(static_cast<std::size_t>(w) * h);
    const auto at = [&](i32 px, i32 py) { return heights[static_cast<std::size_t>(py) * w + px]; };
    for (i32 py = 0; py < h; ++py) {
        for (i32 px = 0; px < w; ++px) {
            const f64 z = at(px, py);
            const f64 light = at(std::max(px - 1, 0), std::max(py - 1, 0)) - z;
            u8 c;
            if (z < lake.waterLevel) c = Shade(kBlueRamp, static_cast<i32>(200 - (lake.waterLevel - z) * 18));
            else if (z < lake.waterLevel + 0.8) c = Shade(kTanRamp, static_cast<i32>(200 + light * 60));
            else if (z < lake.rockLevel) c = Shade(kGreenRamp, static_cast<i32>(120 + light * 120 - (z - lake.waterLevel) * 4));
            else c = Shade(kGreyRamp, static_cast<i32>(150 + light * 120));
            rows[static_cast<std::size_t>(py) * w + px] = c;
        }
    }
    return rows;
}

// An animation of whole-picture frames over the table "<stem>.gsb": one
// frame per picture, a tag at the first.
void PictureAnim(const std::string& stem, i32 w, i32 h, const std::vector<Bytes>& pictures, Items* out) {
    gsb::RawGsb table;
    for (const Rgb& c : SampleColours()) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    gsa::Anim anim;
    anim.width = static_cast<u16>(w);
    anim.height = static_cast<u16>(h);
    anim.tables.push_back({1, stem + ".gsb"});
    anim.tags.push_back({0, 1});
    for (const Bytes& p : pictures) {
        const i32 index = static_cast<i32>(table.bitmaps.size());
        table.bitmaps.push_back({static_cast<u32>(w), static_cast<u32>(h), gsb::PackBlock(p, PACK_LZ)});
        gsa::Frame frame;
        frame.width = w;
        frame.height = h;
        frame.events = gsa::Events().Bitmap(1, index, 0, 0, 0).words;
        anim.frames.push_back(std::move(frame));
    }
    out->push_back({stem + ".gsa", gsa::BuildGsa(anim)});
    out->push_back({stem + ".gsb", gsb::BuildGsb(table)});
}

// The route graph: one frame of lines whose origin cancels the reader's
// offset of 12, so the numbers are map pixels.
Bytes TravelGraph(const LakeMapSource& lake) {
    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    gsa::Events lines;
    for (const auto& chain : lake.obstacles)
        for (std::size_t i = 1; i < chain.size(); ++i)
            lines.Line(chain[i - 1].first, chain[i - 1].second, chain[i].first, chain[i].second, 1);
    anim.frames.push_back(gsa::Frame{-12, -12, kLakeMapWidth, kLakeMapHeight, lines.words});
    return gsa::BuildGsa(anim);
}

}  // namespace

// The depth chart: bands of one metre of depth shaded from light to dark
// blue with a contour line at every second metre, the land in pale tan.
Bytes DepthChartPixels(f64 waterLevel, const std::vector<f64>& heights, i32 w, i32 h) {
    Bytes rows(static_cast<std::size_t>(w) * h);
    const auto band = [&](i32 px, i32 py) {
        const f64 depth = waterLevel - heights[static_cast<std::size_t>(py) * w + px];
        return depth <= 0 ? -1 : static_cast<i32>(depth);
    };
    for (i32 py = 0; py < h; ++py) {
        for (i32 px = 0; px < w; ++px) {
            const i32 b = band(px, py);
            u8 c;
            if (b < 0) {
                c = Shade(kTanRamp, 230);
            } else {
                c = Shade(kBlueRamp, 230 - b * 18);
                const i32 right = px + 1 < w ? band(px + 1, py) : b;
                const i32 below = py + 1 < h ? band(px, py + 1) : b;
                if ((right != b && std::max(right, b) % 2 == 0) || (below != b && std::max(below, b) % 2 == 0))
                    c = Shade(kGreyRamp, 30);
            }
            rows[static_cast<std::size_t>(py) * w + px] = c;
        }
    }
    return rows;
}

// The weigh-in button drawn on a map: a square plate in the lower right
// labelled "Weigh In" (on two lines where it is small), the rest of the
// frame transparent (index 0). States: normal, under the mouse, pressed.
Bytes WeighInButtonPixels(i32 w, i32 h, i32 state) {
    Bytes rows(static_cast<std::size_t>(w) * h, 0);
    const i32 side = std::max(std::min(w, h) / 5 + 8, 36);
    const i32 x0 = w - side - 6, y0 = h - side - 6;
    const u8 face = Shade(kRedRamp, state == 0 ? 140 : state == 1 ? 200 : 90);
    for (i32 y = 0; y < side; ++y) {
        for (i32 x = 0; x < side; ++x) {
            const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            rows[static_cast<std::size_t>(y0 + y) * w + x0 + x] = edge ? Shade(kGreyRamp, 255) : face;
        }
    }
    // The label, white on the plate; pressed, it moves a pixel down and right.
    GSFont* font = gsf::BuildFromOutline("DejaVu Sans", side >= 60 ? -16 : -9, win::FW_BOLD, 0);
    if (font == nullptr) return rows;
    GSBuffer label(side, side, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&label);
    label.Clear(0);
    GSFontTextControl text("Weigh In", GSTEXT_WRAP | GSTEXT_CENTER | GSTEXT_VCENTER | GSTEXT_CENTER_LINES);
    text.font = font;
    const i32 shift = state == 2 ? 1 : 0;
    text.x = 2 + shift;
    text.y = 2 + shift;
    text.width = side - 4;
    text.height = side - 4;
    label.SetColor(Shade(kGreyRamp, 255));
    text.Draw();
    GSBuffer::SetCurrent(previous);
    font->Remove();
    for (i32 y = 1; y < side - 1; ++y)
        for (i32 x = 1; x < side - 1; ++x)
            if (const u8 ink = label.pixels[static_cast<std::ptrdiff_t>(y) * label.stride + x]; ink != 0)
                rows[static_cast<std::size_t>(y0 + y) * w + x0 + x] = ink;
    return rows;
}

void LakeMapFiles(const LakeMapSource& lake, Items* out) {
    out->push_back({"Travel.gsa", TravelGraph(lake)});
    const std::vector<f64> big = Heights(lake, kLakeMapWidth, kLakeMapHeight);
    PictureAnim("LakePhotos", kLakeMapWidth, kLakeMapHeight,
                {DepthChartPixels(lake.waterLevel, big, kLakeMapWidth, kLakeMapHeight), PhotoPixels(lake, big, kLakeMapWidth, kLakeMapHeight),
                 WeighInButtonPixels(kLakeMapWidth, kLakeMapHeight, 0), WeighInButtonPixels(kLakeMapWidth, kLakeMapHeight, 1),
                 WeighInButtonPixels(kLakeMapWidth, kLakeMapHeight, 2)},
                out);
    const std::vector<f64> small = Heights(lake, kSmallMapWidth, kSmallMapHeight);
    PictureAnim("LakeNavPhoto", kSmallMapWidth, kSmallMapHeight,
                {PhotoPixels(lake, small, kSmallMapWidth, kSmallMapHeight), WeighInButtonPixels(kSmallMapWidth, kSmallMapHeight, 0),
                 WeighInButtonPixels(kSmallMapWidth, kSmallMapHeight, 1), WeighInButtonPixels(kSmallMapWidth, kSmallMapHeight, 2)},
                out);
}

std::vector<std::string> LakeMapMembers() {
    return {"Travel.gsa", "LakePhotos.gsa", "LakePhotos.gsb", "LakeNavPhoto.gsa", "LakeNavPhoto.gsb"};
}

}  // namespace mkdata
