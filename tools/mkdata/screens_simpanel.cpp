// The control panel's, the live well's and the fish-caught dialog's
// interfaces ("SimPanel.gsv", "LiveWell.gsv", "FishCaught.gsv") and the
// species pictures "FishCaughtSpecies.gsa": one tag per species and size
// class, 1000 x (species + 1) + 100 x class, each a small fish drawn with
// filled rectangles in a colour of its own (drawn here, not rendered from
// the fish shapes).
#include <string>
#include <vector>

#include <cmath>

#include "applib/hotspot.h"
#include "avi/avi_writer.h"
#include "applib/ibutton.h"
#include "applib/textentry.h"
#include "gsa/gsa_writer.h"
#include "gst/gst_writer.h"
#include "mkdata/lure_pictures.h"
#include "mkdata/mkdata.h"
#include "screendata/screendata.h"

namespace mkdata {

namespace {

using screendata::Control;
using screendata::Look;
using screendata::Screen;

constexpr i32 kSpecies = 33;
constexpr i32 kSizeClasses = 3;

// The lure picture on the strip: one frame per lure id, from its own table.
constexpr i32 kLurePictureWidth = 64;
constexpr i32 kLurePictureHeight = 72;
constexpr char kLurePictureTable[] = "SimPanelLurePics.gsb";

std::array<screendata::Rgb, 256> Palette() {
    std::array<screendata::Rgb, 256> p{};
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = {colours[i].red, colours[i].green, colours[i].blue};
    return p;
}

screendata::Colours ScreenColours() {
    screendata::Colours c;
    c.normal = Shade(kGreyRamp, 0);
    c.hover = Shade(kRedRamp, 120);
    c.selected = Shade(kBlueRamp, 60);
    c.gradientTop = Shade(kTanRamp, 200);
    c.gradientBottom = Shade(kTanRamp, 110);
    c.face = Shade(kGreyRamp, 190);
    c.light = Shade(kGreyRamp, 250);
    c.shadow = Shade(kGreyRamp, 80);
    return c;
}

Control Button(u32 id, i32 x, i32 y, i32 w, i32 h, u32 frames, const char* text, u32 flags = GSHS_FOCUSABLE) {
    return Control{id, GSIBTN_PUSH, x, y, w, h, flags, frames, 0, 0, 0, text, Look::kButton};
}
// A text of the strip: drawn into the strip's own buffer (no window of its
// own over the 3D view) without a fill, since the panel repaints what lies
// under it before each draw; the panel gives it its text buffer.
Control StripText(u32 id, i32 x, i32 y, i32 w, i32 h, const char* text = "") {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, 0, 0, 0, 0, 0, text, Look::kNone};
    c.style = GSEDIT_DISPLAY;
    c.bufferSize = 32;
    return c;
}
// A one-line text the dialog writes at run time (a fish's name, a weight),
// drawn on the face colour.
Control Shown(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, 0, 0, 0, 0, 0, "", Look::kNone};
    c.style = GSEDIT_DISPLAY | GSEDIT_VCENTER | GSEDIT_CENTER_LINES;
    c.fill = Shade(kGreyRamp, 190);
    return c;
}

// A 640 x 80 strip: boat controls on the left, the line and cast in the
// middle, the tackle read-outs on the right.
Screen SimPanelScreen() {
    Screen s;
    s.name = "SimPanel";
    s.palette = Palette();
    s.colours = ScreenColours();
    s.fontHeight = -11;
    s.controls = {
        {22000, GSIBTN_USER, 0, 0, 640, 80, 0, 1, 0, 0, 0, "", Look::kGradient},
        Button(22001, 4, 4, 36, 34, 4, "Tip"),
        Button(22002, 42, 4, 36, 34, 4, "Well"),
        Button(22003, 4, 42, 36, 34, 4, "Snd"),
        Button(22004, 42, 42, 36, 34, 4, "Nav"),
        Button(22005, 82, 4, 24, 30, 3, "<"),
        Button(22006, 82, 44, 24, 30, 3, ">"),
        Control{22007, GSIBTN_USER, 110, 4, 20, 72, 0, 1, 0, 0, 0, "", Look::kLabel},
        Control{22008, GSIBTN_USER, 134, 4, 28, 72, GSHS_TRACK, 1, 0, 0, 0, "", Look::kButton},
        Control{22009, GSIBTN_USER, 236, 6, 168, 14, GSHS_TRACK, 2, 0, 0, 0, "", Look::kButton},
        Button(22010, 286, 24, 68, 30, 6, "Cast", GSHS_FOCUSABLE | GSHS_ESCAPE),
        Button(22011, 358, 24, 20, 14, 3, "+"),
        Button(22012, 358, 40, 20, 14, 3, "-"),
        Control{22013, GSIBTN_USER, 382, 24, 20, 30, 0, 5, 0, 0, 0, "", Look::kLabel},
        Control{22014, GSIBTN_USER, 250, 24, 32, 30, 0, 4, 0, 0, 0, "", Look::kButton},
        Button(22015, 410, 4, 36, 34, 4, "Aim"),
        Button(22016, 410, 42, 36, 34, 4, "Scent"),
        Button(22017, 450, 4, 40, 16, 3, "Lure"),
        Control{22018, GSIBTN_USER, 490, 4, 4, 72, 0, 0, 0, 0, 0, "", Look::kNone},
        // The read-outs follow the mouse everywhere (the panel turns their
        // hover events on), so they are rollover buttons: a press outside
        // them leaves the mouse to the control under it.
        Control{22019, GSIBTN_ROLLOVER, 494, 4, 74, 34, GSHS_FOCUSABLE, 3, 0, 0, 0, "", Look::kButton},
        Control{22020, GSIBTN_ROLLOVER, 494, 42, 74, 34, GSHS_FOCUSABLE, 3, 0, 0, 0, "", Look::kButton},
        Control{22021, GSIBTN_USER, 170, 4, 16, 16, 0, 3, 0, 0, 0, "", Look::kLabel},
        Control{22022, GSIBTN_USER, 110, 30, 4, 16, 0, 1, 0, 0, 0, "", Look::kLabel},
        Control{22023, GSIBTN_USER, 230, 30, 4, 16, 0, 1, 0, 0, 0, "", Look::kLabel},
        Control{22024, GSIBTN_USER, 114, 30, 116, 16, 0, 1, 0, 0, 0, "", Look::kLabel},
        Control{22025, GSIBTN_USER, 190, 4, 16, 16, 0, 3, 0, 0, 0, "", Look::kLabel},
        Control{22026, GSIBTN_USER, 572, 4, kLurePictureWidth, kLurePictureHeight, GSHS_TRACK,
                static_cast<u32>(LureFigures().size()), 0, 0, 0, "", Look::kButton},
        StripText(22027, 450, 24, 40, 14),
        StripText(22028, 450, 40, 40, 14),
        StripText(22029, 496, 8, 70, 14),
        StripText(22030, 496, 46, 70, 14),
        StripText(22031, 496, 22, 70, 14),
        StripText(22032, 496, 60, 70, 14),
        Button(22033, 166, 32, 64, 44, 3, ""),
        StripText(22034, 170, 36, 56, 14, "Motor"),
        StripText(22035, 170, 47, 56, 14),
        StripText(22036, 496, 14, 70, 14),
    };
    for (Control& c : s.controls)
        if (c.id == 22026) c.pictureTable = kLurePictureTable;
    s.texts = {"SimPanel", "#0 Read-outs", "Line Out", "Depth"};
    return s;
}

Screen LiveWellScreen() {
    Screen s;
    s.name = "LiveWell";
    s.palette = Palette();
    s.colours = ScreenColours();
    s.controls = {
        {26300, GSIBTN_USER, 0, 0, 320, 260, 0, 1, 0, 0, 0, "Live Well", Look::kGradient},
        Button(26301, 20, 224, 120, 26, 3, "Release"),
        Button(26302, 180, 224, 120, 26, 3, "Close", GSHS_FOCUSABLE | GSHS_ESCAPE),
        Shown(26303, 20, 30, 180, 16),
        Shown(26304, 20, 48, 180, 16),
        Control{26305, GSIBTN_USER, 200, 28, 100, 50, 0, 0, 0, 0, 0, "", Look::kNone},
        Shown(26306, 180, 196, 120, 16),
    };
    for (u32 k = 0; k < 5; ++k) s.controls.push_back(Shown(26307 + k, 20, 90 + 20 * static_cast<i32>(k), 150, 16));
    for (u32 k = 0; k < 5; ++k) s.controls.push_back(Shown(26312 + k, 180, 90 + 20 * static_cast<i32>(k), 120, 16));
    return s;
}

Screen FishCaughtScreen() {
    Screen s;
    s.name = "FishCaught";
    s.palette = Palette();
    s.colours = ScreenColours();
    s.controls = {
        {26400, GSIBTN_USER, 0, 0, 300, 200, 0, 1, 0, 0, 0, "Fish On!", Look::kGradient},
        Button(26401, 30, 160, 100, 26, 3, "Keep", GSHS_FOCUSABLE | GSHS_ENTER),
        Button(26402, 170, 160, 100, 26, 3, "Release"),
        Shown(26403, 20, 36, 260, 16),
        Shown(26404, 20, 56, 260, 16),
        Control{26405, GSIBTN_USER, 90, 80, 120, 60, 0, 0, 0, 0, 0, "", Look::kNone},
    };
    return s;
}

// One frame per species and size class: a body, a tail and an eye of
// filled rectangles, larger for the larger classes.
Bytes SpeciesPictures() {
    gsa::Anim anim;
    anim.width = 120;
    anim.height = 60;
    const Ramp ramps[] = {kGreenRamp, kTanRamp, kBlueRamp, kGreyRamp, kRedRamp};
    for (i32 species = 0; species < kSpecies; ++species) {
        for (i32 c = 0; c < kSizeClasses; ++c) {
            const i32 length = 60 + 20 * c, height = 18 + 6 * c;
            const i32 x = (120 - length) / 2, y = (60 - height) / 2;
            const Ramp ramp = ramps[species % 5];
            const u32 body = Shade(ramp, 90 + 40 * (species / 5 % 4));
            gsa::Events e;
            e.Rect(x + length / 5, y, length * 4 / 5, height, -1, gsa::Events::Filled(body));
            e.Rect(x, y + height / 4, length / 5, height / 2, -1, gsa::Events::Filled(Shade(ramp, 40)));
            e.Rect(x + length - length / 6, y + height / 4, 3, 3, -1, gsa::Events::Filled(Shade(kGreyRamp, 0)));
            anim.tags.push_back({static_cast<u16>(anim.frames.size()), static_cast<u16>(1000 * (species + 1) + 100 * c)});
            anim.frames.push_back({0, 0, 120, 60, e.words});
        }
    }
    return gsa::BuildGsa(anim);
}

// The clip numbers of the pro tips, in the order of their table: 3401 to
// 3497, then the later ones (a copy of the tips' own table, which lives
// above this builder's layer; the screens' tests check that the two agree).
constexpr i32 kLateProTipClips[63] = {
    3503, 3504, 3506, 3507, 3529, 3530, 3531, 3561, 3562, 3517, 3520, 3526, 3545, 3555, 3568, 3511,
    3515, 3521, 3522, 3523, 3527, 3534, 3535, 3536, 3541, 3543, 3544, 3547, 3551, 3553, 3554, 3556,
    3557, 3558, 3560, 3565, 3570, 3528, 3538, 3540, 3542, 3559, 3501, 3513, 3514, 3516, 3518, 3519,
    3524, 3525, 3533, 3537, 3539, 3546, 3548, 3549, 3550, 3552, 3563, 3564, 3566, 3567, 3569};

// A short pro-tip clip of our own: a tan board whose bar grows across the
// picture (RLE8 video) over a soft tone (8-bit PCM).
Bytes ProTipClip(i32 number) {
    constexpr i32 kWidth = 80, kHeight = 60, kFrames = 15;
    std::vector<avi::Colour> palette(256);
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    std::vector<std::vector<u8>> frames;
    for (i32 f = 0; f < kFrames; ++f) {
        std::vector<u8> frame(kWidth * kHeight, Shade(kTanRamp, 160));
        const i32 bar = (f + 1) * kWidth / kFrames;
        for (i32 y = 24; y < 36; ++y)
            for (i32 x = 0; x < bar; ++x)
                frame[static_cast<std::size_t>(y * kWidth + x)] = Shade(kGreenRamp, 60 + number % 7 * 20);
        frames.push_back(std::move(frame));
    }
    std::vector<u8> tone(11025);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<u8>(128 + 40 * std::sin(2 * 3.14159265358979 * (200 + number % 10 * 20) * i / 11025.0));
    const avi::Audio audio = avi::Pcm8Audio(11025, tone);
    return avi::BuildAvi(avi::Rle8Video(kWidth, kHeight, frames, palette), &audio);
}

bool AddScreen(const Screen& screen, Items* out, std::string* error) {
    std::vector<screendata::File> files;
    if (!screendata::BuildScreen(screen, &files, error)) return false;
    for (screendata::File& f : files) out->push_back({f.name, std::move(f.data)});
    return true;
}

}  // namespace

std::vector<i32> ProTipClipNumbers() {
    std::vector<i32> numbers;
    for (i32 n = 3401; n <= 3497; ++n) numbers.push_back(n);
    numbers.insert(numbers.end(), std::begin(kLateProTipClips), std::end(kLateProTipClips));
    return numbers;
}

bool SimPanelScreenFiles(Items* out, std::string* error) {
    if (!AddScreen(SimPanelScreen(), out, error) || !AddScreen(LiveWellScreen(), out, error) ||
        !AddScreen(FishCaughtScreen(), out, error))
        return false;
    Bytes alpha;
    if (!gst::BuildTable({"AlphaDemo"}, &alpha, error)) return false;
    out->push_back({"AlphaDemo.gst", std::move(alpha)});
    out->push_back({"FishCaughtSpecies.gsa", SpeciesPictures()});
    out->push_back({kLurePictureTable, LurePictureTable(LureFigures(), kLurePictureWidth, kLurePictureHeight)});
    // Every clip the pro tips ask for.
    for (i32 number : ProTipClipNumbers())
        out->push_back({"Avis/PT" + std::to_string(number) + ".avi", ProTipClip(number)});
    return true;
}

std::vector<std::string> SimPanelVolumeMembers() {
    return {"SimPanel.gsi", "SimPanel.gsa", "SimPanel.gsb", "SimPanel.pal", "SimPanel.gst", "SimPanel.gsf", "AlphaDemo.gst",
            kLurePictureTable};
}
std::vector<std::string> LiveWellVolumeMembers() {
    return {"LiveWell.gsi", "LiveWell.gsa", "LiveWell.gsb", "LiveWell.pal", "LiveWell.gsf"};
}
std::vector<std::string> FishCaughtVolumeMembers() {
    return {"FishCaught.gsi", "FishCaught.gsa", "FishCaught.gsb", "FishCaught.pal", "FishCaught.gsf",
            "FishCaughtSpecies.gsa"};
}

}  // namespace mkdata
