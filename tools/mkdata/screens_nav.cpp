// The navigation screens' sample data: the sample lake's route network
// ("Travel.gsa"), an animation whose lines are the obstacles the travel
// route goes around, drawn in the coordinates of the 615 x 407 lake map
// picture placed at (13, 12).
//
// Beside it: the lake's chart and photo ("LakePhotos.gsa") and small map
// ("LakeNavPhoto.gsa"), drawn from the terrain heights, and the screens'
// volumes "NavMap.gsv", "SimDepth.gsv", "TopoPhoto.gsv" and "WayPoint.gsv".
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/packedblock.h"
#include "applib/textentry.h"
#include "font/gsf_writer.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "gsv/gsv_writer.h"
#include "mkdata/lake_maps.h"
#include "mkdata/mkdata.h"
#include "mkdata/screens_common.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"
#include "screendata/screendata.h"
#include "platform/win/gdi.h"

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


using screendata::Control;
using screendata::Look;
using screendata::Screen;

constexpr u32 kClick = GSHS_TRACK | GSHS_FOCUSABLE;

// The terrain's extent in metres; the pictures cover it whole.
constexpr f64 kTerrainExtent = 1024.0;
constexpr f64 kWaterLevel = kSampleTerrainWaterLevel;

// The lake map picture of the photo map (the route network's coordinates)
// and the small map of the navigation screen.
constexpr i32 kMapX = 13, kMapY = 12, kMapW = 615, kMapH = 407;
constexpr i32 kSmallW = 150, kSmallH = 100;

// The ground height at a place of a picture w x h (row 0 at the north).
f64 HeightAtPixel(i32 px, i32 py, i32 w, i32 h) {
    const f64 x = (px + 0.5) * kTerrainExtent / w;
    const f64 y = (h - py - 0.5) * kTerrainExtent / h;
    return SampleLakeHeight(x, y);
}

// The top view: water darker with depth, the shore sand, the land green
// turning to rock, lit from the north-west.
Bytes PhotoPixels(i32 w, i32 h) {
    Bytes rows(static_cast<std::size_t>(w) * h);
    for (i32 py = 0; py < h; ++py) {
        for (i32 px = 0; px < w; ++px) {
            const f64 z = HeightAtPixel(px, py, w, h);
            const f64 light = HeightAtPixel(std::max(px - 1, 0), std::max(py - 1, 0), w, h) - z;
            u8 c;
            if (z < kWaterLevel) {
                c = Shade(kBlueRamp, static_cast<i32>(200 - (kWaterLevel - z) * 18));
            } else if (z < kWaterLevel + 0.8) {
                c = Shade(kTanRamp, static_cast<i32>(200 + light * 60));
            } else if (z < 38.0) {
                c = Shade(kGreenRamp, static_cast<i32>(120 + light * 120 - (z - kWaterLevel) * 4));
            } else {
                c = Shade(kGreyRamp, static_cast<i32>(150 + light * 120));
            }
            rows[static_cast<std::size_t>(py) * w + px] = c;
        }
    }
    return rows;
}

// The depth chart: bands of one metre of depth shaded from light to dark
// blue with a contour line at every second metre, the land in pale tan.
Bytes ChartPixels(i32 w, i32 h) {
    std::vector<f64> heights(static_cast<std::size_t>(w) * h);
    for (i32 py = 0; py < h; ++py)
        for (i32 px = 0; px < w; ++px) heights[static_cast<std::size_t>(py) * w + px] = HeightAtPixel(px, py, w, h);
    return DepthChartPixels(kWaterLevel, heights, w, h);
}

// An animation of whole-picture frames from a table of pictures
// "<stem>.gsb": one frame per picture, a tag at the first.
void PictureAnim(const std::string& stem, i32 w, i32 h, const std::vector<Bytes>& pictures, Bytes* gsa, Bytes* gsb) {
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
    *gsa = gsa::BuildGsa(anim);
    *gsb = gsb::BuildGsb(table);
}

// The sounder's fish icons: bitmaps 0, 1, 2 for a large, medium and small
// fish, a dark body with a tail on a transparent ground (index 0).
Bytes FishIcons() {
    gsb::RawGsb table;
    for (const Rgb& c : SampleColours()) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    for (i32 size : {0, 1, 2}) {
        const i32 w = 18 - 4 * size, h = 9 - 2 * size;
        Bytes pixels(static_cast<std::size_t>(w) * h, 0);
        const f64 cx = (w - 4) / 2.0, cy = (h - 1) / 2.0, rx = (w - 4) / 2.0, ry = h / 2.0;
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                const f64 dx = (x - cx) / rx, dy = (y - cy) / ry;
                const bool body = dx * dx + dy * dy <= 1.0;
                const bool tail = x >= w - 4 && std::abs(y - cy) <= (x - (w - 4)) + 0.5;
                if (body || tail) pixels[static_cast<std::size_t>(y) * w + x] = Shade(kGreyRamp, body ? 40 : 70);
            }
        }
        table.bitmaps.push_back({static_cast<u32>(w), static_cast<u32>(h), gsb::PackBlock(pixels, PACK_LZ)});
    }
    return gsb::BuildGsb(table);
}

Control Btn(u32 id, i32 x, i32 y, i32 w, i32 h, const std::string& text, u32 flags = kClick, u32 tag = 0) {
    return {id, GSIBTN_ROLLOVER, x, y, w, h, flags, 3, 0, 0, tag, text, Look::kButton};
}
Control Frames(u32 id, i32 x, i32 y, i32 w, i32 h, u32 frames, const std::string& text, u32 flags = 0) {
    return {id, GSIBTN_USER, x, y, w, h, flags, frames, 0, 0, 0, text, Look::kLabel};
}
Control Area(u32 id, i32 x, i32 y, i32 w, i32 h, u32 flags = 0) {
    return {id, GSIBTN_USER, x, y, w, h, flags, 0, 0, 0, 0, "", Look::kNone};
}
// A one-line text the dialog writes at run time.
Control Readout(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, 0, 0, 0, 0, 0, "", Look::kNone};
    c.style = GSEDIT_DISPLAY;
    c.fill = Shade(kGreyRamp, 110);
    return c;
}

// The sounder's controls, the navigation panel's and the pop-up's alike.
std::vector<Control> SounderControls(const std::string& title) {
    // 166 rows: the navigation screen's panels tile the left edge from the
    // sounder's top down (the placements 0, 166 and 317). The title stands
    // in the 20 rows above the chart.
    screendata::Control background = Background(14000, 200, 166, title);
    background.titleRows = 20;
    return {background,
            Frames(14001, 8, 140, 24, 20, 4, "o"),
            Btn(14002, 176, 4, 20, 18, "x"),
            Btn(14003, 40, 140, 70, 24, "Mode"),
            Readout(14004, 120, 139, 52, 13),
            Area(14005, 8, 24, 184, 112, GSHS_TRACK),
            Readout(14006, 120, 153, 52, 13)};
}
// The sounder's texts (the read-outs and the drawing area's depth labels)
// are small: the read-outs are 13 pixels high.
constexpr i32 kSounderFontHeight = -11;
// The read-outs end in a unit character that the sounder's font draws as the
// unit: the depth "14:" shows as "14 ft", the water temperature "78.5/" as
// "78.5 degrees F" with the degree sign.
const std::vector<std::pair<char, std::string>> kSounderUnits = {{':', " ft"}, {'/', "\xB0" "F"}};

Screen NavSounder() {
    Screen s = NewScreen("NavMapDS");
    s.controls = SounderControls("Sounder");
    s.controls.push_back(Btn(14010, 176, 140, 20, 24, "W"));
    s.fontHeight = kSounderFontHeight;
    s.glyphTexts = kSounderUnits;
    return s;
}
Screen SimDepth() {
    Screen s = NewScreen("SimDepth");
    s.controls = SounderControls("Depth Sounder");
    s.fontHeight = kSounderFontHeight;
    s.glyphTexts = kSounderUnits;
    return s;
}
// The throttle panel: return button, compass dial of 16 headings, the dial's
// zone and the lever's nine notches (step 4 first).
Screen NavThrottle() {
    Screen s = NewScreen("NavMapControl");
    // 163 rows, down to the screen's bottom; the dial and the lever below
    // the title.
    s.controls = {Background(16000, 200, 163, "Throttle"),
                  Btn(16001, 8, 135, 110, 24, "Fishing", kClick | GSHS_ESCAPE),
                  Frames(16002, 60, 34, 100, 100, 16, "N"),
                  Area(16003, 60, 34, 100, 100, GSHS_TRACK),
                  Frames(16004, 8, 34, 40, 100, 9, "|")};
    return s;
}
Screen NavSmallMap() {
    Screen s = NewScreen("NavMap");
    s.controls = {Background(15000, kSmallW + 16, kSmallH + 40, "Lake"), Btn(15001, 8, kSmallH + 12, 80, 24, "Big Map"),
                  Area(15002, 8, 8, kSmallW, kSmallH, GSHS_TRACK)};
    return s;
}
Screen Topo() {
    Screen s = NewScreen("TopoPhoto");
    s.controls = {Background(13000, 640, 480, ""),
                  Btn(13001, 20, 440, 100, 30, "Back", kClick | GSHS_ESCAPE),
                  Btn(13002, 520, 440, 100, 30, "Done", kClick | GSHS_ENTER),
                  Btn(13003, 140, 440, 100, 30, "Chart"),
                  Btn(13009, 140, 440, 100, 30, "Photo", GSHS_HIDDEN | GSHS_DISABLED),
                  Area(13004, kMapX, kMapY, kMapW, kMapH, GSHS_TRACK | GSHS_FOCUSABLE),
                  Btn(13005, 260, 440, 100, 30, "Waypoints"),
                  Frames(13006, 380, 424, 240, 14, 1, ""),
                  Btn(13008, 380, 440, 100, 30, "Weigh-In")};
    return s;
}
Screen GotoWaypoint() {
    Screen s = NewScreen("GotoWayPoint");
    // The list's rows come from the player's waypoints at run time, one row
    // of 16 pixels each (the list measures them by the screen's font, whose
    // cells are 16 high): ten rows show.
    Control list{27705, GSIBTN_LISTBOX, 16, 40, 150, 160, kClick, 0, 0, 0, 0, "", Look::kNone};
    list.fill = Shade(kGreyRamp, 230);
    Control bar{27704, GSIBTN_SCROLLBAR, 170, 40, 16, 160, kClick, 1, 0, 0, 0, "", Look::kButton};
    bar.target = 27705;
    s.controls = {Background(27700, 320, 300, "Waypoints"),
                  Btn(27701, 200, 40, 100, 28, "Add"),
                  Btn(27702, 200, 80, 100, 28, "Go", kClick | GSHS_ENTER),
                  Btn(27703, 200, 120, 100, 28, "Delete"),
                  bar,
                  list,
                  Readout(27706, 16, 210, 290, 16),
                  Readout(27707, 16, 232, 290, 16),
                  Btn(27708, 200, 260, 100, 28, "Cancel", kClick | GSHS_ESCAPE)};
    return s;
}
Screen SaveWaypoint() {
    Screen s = NewScreen("SaveWayPoint");
    Control name{27753, GSIBTN_TEXTENTRY, 20, 48, 260, 24, kClick, 0, 0, 0, 0, "", Look::kNone};
    name.style = GSEDIT_EDITING | GSEDIT_VCENTER | GSEDIT_SCROLL;
    name.fill = Shade(kGreyRamp, 230);
    name.bufferSize = 32;
    s.controls = {Background(27750, 300, 140, "Save Waypoint"),
                  Btn(27751, 30, 96, 100, 28, "OK", kClick | GSHS_ENTER),
                  Btn(27752, 170, 96, 100, 28, "Cancel", kClick | GSHS_ESCAPE),
                  name};
    return s;
}

// The tournament area of a Holes day: a flat amber ring on the water, one
// unit across (the screen scales it to the area's size).
Bytes TourneyAreaShape() {
    qmt::Record ring;
    ring.flags = 0x202;
    ring.rgb = 0x00C0FFu;  // 0xBBGGRR
    const std::vector<u8> colours = qmt::Build(qmt::List{4, 1, 1, {ring}});
    SolidBuilder disc;
    disc.Disc({0, 0, 0.01f}, 0.5f, 24, 0, 0, 0);
    return qvx::ShapeBytes(StillShape("TourneyArea", {{"Area", disc.Desc()}}, colours), 8);
}

// The tournament's weigh-in station, seen from high above on the
// navigation screen: a red square platform 14 m across with a white post.
Bytes WeighInStationShape() {
    std::vector<qmt::Record> records;
    for (u32 rgb : {0x2020D0u, 0xF0F0F0u}) {  // 0xBBGGRR: red, white
        qmt::Record r;
        r.flags = 0x202;
        r.rgb = rgb;
        records.push_back(r);
    }
    const std::vector<u8> colours = qmt::Build(qmt::List{4, 2, 1, std::move(records)});
    SolidBuilder deck;
    deck.Box({-7, -7, 0}, {7, 7, 0.6f}, 0);
    SolidBuilder post;
    post.Box({-1, -1, 0.6f}, {1, 1, 4}, 1);
    return qvx::ShapeBytes(StillShape("WeighIn", {{"Deck", deck.Desc()}, {"Post", post.Desc()}}, colours), 8);
}

bool FontFile(const char* face, i32 height, Bytes* out, std::string* error) {
    GSFont* font = gsf::BuildFromOutline(face, height, win::FW_NORMAL, 0);
    if (font == nullptr) {
        if (error) *error = std::string("cannot render the font ") + face;
        return false;
    }
    *out = gsf::Build(gsf::ImageOf(*font));
    font->Remove();
    return true;
}

}  // namespace

bool NavFiles(Items* out, std::string* error) {
    Bytes travel = TravelGraph();
    if (travel.empty()) {
        if (error) *error = "Travel.gsa: cannot build the route graph";
        return false;
    }
    out->push_back(Item{"Travel.gsa", std::move(travel)});
    out->push_back(Item{kTourneyAreaShape, TourneyAreaShape()});
    out->push_back(Item{kWeighInStationShape, WeighInStationShape()});

    Bytes gsa, gsb;
    PictureAnim("LakePhotos", kMapW, kMapH,
                {ChartPixels(kMapW, kMapH), PhotoPixels(kMapW, kMapH), WeighInButtonPixels(kMapW, kMapH, 0),
                 WeighInButtonPixels(kMapW, kMapH, 1), WeighInButtonPixels(kMapW, kMapH, 2)},
                &gsa, &gsb);
    out->push_back(Item{"LakePhotos.gsa", std::move(gsa)});
    out->push_back(Item{"LakePhotos.gsb", std::move(gsb)});
    PictureAnim("LakeNavPhoto", kSmallW, kSmallH,
                {PhotoPixels(kSmallW, kSmallH), WeighInButtonPixels(kSmallW, kSmallH, 0),
                 WeighInButtonPixels(kSmallW, kSmallH, 1), WeighInButtonPixels(kSmallW, kSmallH, 2)},
                &gsa, &gsb);
    out->push_back(Item{"LakeNavPhoto.gsa", std::move(gsa)});
    out->push_back(Item{"LakeNavPhoto.gsb", std::move(gsb)});

    Bytes navPalette;
    {
        std::vector<screendata::File> files;
        if (!screendata::BuildScreen(NavSmallMap(), &files, error)) return false;
        for (screendata::File& f : files)
            if (f.name == "NavMap.pal") navPalette = std::move(f.data);
    }
    // The game's pop-up loads the navigation panel's font "NavMapDS.gsf" too,
    // from its own volume.
    Bytes sounderFont;
    {
        std::vector<screendata::File> files;
        if (!screendata::BuildScreen(NavSounder(), &files, error)) return false;
        for (screendata::File& f : files)
            if (f.name == "NavMapDS.gsf") sounderFont = std::move(f.data);
    }
    Bytes waypointFont;
    if (!FontFile("DejaVu Sans", -11, &waypointFont, error)) return false;
    std::vector<gsv::Member> navIcons, simIcons;
    navIcons.push_back(gsv::Member{"NavMapFish.gsb", FishIcons()});
    simIcons.push_back(gsv::Member{"SimFish.gsb", FishIcons()});
    simIcons.push_back(gsv::Member{"NavMapDS.gsf", std::move(sounderFont)});
    return PackScreens("NavMap.gsv", {NavSounder(), NavThrottle(), NavSmallMap()}, std::move(navIcons), out, error) &&
           PackScreens("SimDepth.gsv", {SimDepth()}, std::move(simIcons), out, error) &&
           PackScreens("TopoPhoto.gsv", {Topo()}, {{"TopoPhotoWayPoint.gsf", std::move(waypointFont)}}, out, error) &&
           PackScreens("WayPoint.gsv", {GotoWaypoint(), SaveWaypoint()}, {}, out, error);
}

std::vector<std::string> NavLakeMembers() {
    return {"Travel.gsa", "LakePhotos.gsa", "LakePhotos.gsb", "LakeNavPhoto.gsa", "LakeNavPhoto.gsb"};
}

}  // namespace mkdata
