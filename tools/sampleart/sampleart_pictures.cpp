// The sample palettes, fonts and pictures: the shared colours, the 3D and
// RIFF palettes, the menu bar's and the message box's bitmaps, the wallpaper.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "applib/bitmap.h"
#include "applib/font.h"
#include "applib/packedblock.h"
#include "font/gsf_writer.h"
#include "gfxpal/gfxpal_writer.h"
#include "gsb/gsb_writer.h"
#include "mkdata/mkdata.h"
#include "palette/pal_writer.h"
#include "platform/win/gdi.h"

namespace mkdata {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

u8 Mix(u8 from, u8 to, i32 step, i32 steps) {
    return static_cast<u8>(from + (static_cast<i32>(to) - from) * step / (steps > 1 ? steps - 1 : 1));
}

void FillRamp(std::array<Rgb, 256>& colours, Ramp ramp, Rgb dark, Rgb light) {
    for (i32 i = 0; i < ramp.count; ++i)
        colours[static_cast<std::size_t>(ramp.first + i)] = {Mix(dark.red, light.red, i, ramp.count),
                                                             Mix(dark.green, light.green, i, ramp.count),
                                                             Mix(dark.blue, light.blue, i, ramp.count)};
}

// An 8-bit picture, rows top first without padding.
struct Picture {
    i32 width = 0;
    i32 height = 0;
    std::vector<u8> pixels;

    Picture(i32 w, i32 h, u8 fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    u8& At(i32 x, i32 y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void Put(i32 x, i32 y, u8 colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) At(x, y) = colour;
    }
    // A copy of the w x h part at (x, y).
    Picture Cut(i32 x, i32 y, i32 w, i32 h) const {
        Picture part(w, h);
        for (i32 j = 0; j < h; ++j)
            for (i32 i = 0; i < w; ++i)
                part.At(i, j) = pixels[static_cast<std::size_t>(y + j) * width + x + i];
        return part;
    }
};

// A bevelled box, light at the top left and dark at the bottom right, cut
// into the nine pieces of a bitmap box (corner, edge, corner, edge, edge,
// corner, edge, corner, centre). Edges vary across their side only, so they
// tile along it; the centre is one colour.
std::vector<Picture> BoxPieces(i32 piece, Ramp ramp, i32 face) {
    const i32 size = 3 * piece;
    Picture box(size, size, Shade(ramp, face));
    for (i32 y = 0; y < size; ++y)
        for (i32 x = 0; x < size; ++x) {
            const i32 ring = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
            if (ring >= piece / 2) continue;
            const bool lit = x + y < size - 1 && (x == ring || y == ring);
            const i32 depth = (piece / 2 - ring) * 40;
            box.At(x, y) = Shade(ramp, lit ? face + depth : face - depth - 40);
        }
    const i32 cells[9][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {1, 1}};
    std::vector<Picture> pieces;
    for (const auto& cell : cells) pieces.push_back(box.Cut(cell[0] * piece, cell[1] * piece, piece, piece));
    return pieces;
}

// A check mark (a short and a long stroke, two pixels thick) on colour 0.
Picture CheckMark(i32 size, u8 ink) {
    Picture mark(size, size);
    const i32 low = size - 3;
    for (i32 i = 0; i <= size / 3; ++i) {
        mark.Put(1 + i, low - size / 3 + i, ink);
        mark.Put(1 + i, low - size / 3 + i + 1, ink);
    }
    for (i32 i = 0; i <= size - 3 - size / 3; ++i) {
        mark.Put(1 + size / 3 + i, low - i, ink);
        mark.Put(1 + size / 3 + i, low - i + 1, ink);
    }
    return mark;
}

// A triangle pointing right, filling the height, on colour 0.
Picture Arrow(i32 width, i32 height, u8 ink) {
    Picture arrow(width, height);
    const i32 half = height / 2;
    for (i32 y = 0; y < height; ++y) {
        const i32 reach = half - std::abs(y - half);
        for (i32 x = 0; x <= reach && x < width; ++x) arrow.At(x, y) = ink;
    }
    return arrow;
}

// A ".gsb" file of the pictures with the colours as its palette (the sample
// colours unless given), each bitmap LZ-packed at the library's row stride.
Bytes GsbFile(const std::vector<Picture>& pictures, const std::array<Rgb, 256>& colours = SampleColours()) {
    gsb::RawGsb file;
    for (const Rgb& c : colours) file.palette.insert(file.palette.end(), {c.red, c.green, c.blue, 0});
    for (const Picture& p : pictures) {
        const i32 stride = BitmapStride(1, p.width);
        std::vector<u8> rows(static_cast<std::size_t>(stride) * p.height, 0);
        for (i32 y = 0; y < p.height; ++y)
            std::copy_n(p.pixels.begin() + static_cast<std::ptrdiff_t>(y) * p.width, p.width,
                        rows.begin() + static_cast<std::ptrdiff_t>(y) * stride);
        file.bitmaps.push_back({static_cast<u32>(p.width), static_cast<u32>(p.height), gsb::PackBlock(rows, PACK_LZ)});
    }
    return gsb::BuildGsb(file);
}

// A library font of the outline face, as a ".gsf" file.
bool GsfFile(const char* face, i32 height, i32 weight, Bytes* out, std::string* error) {
    GSFont* font = gsf::BuildFromOutline(face, height, weight, 0);
    if (!font) return Fail(error, std::string("cannot render the outline font ") + face);
    *out = gsf::Build(gsf::ImageOf(*font));
    font->Remove();
    return true;
}

}  // namespace

u8 Shade(Ramp ramp, i32 level) {
    level = std::clamp(level, 0, 255);
    return static_cast<u8>(ramp.first + level * (ramp.count - 1) / 255);
}

const std::array<Rgb, 256>& SampleColours() {
    static const std::array<Rgb, 256> colours = [] {
        std::array<Rgb, 256> c{};
        // The system's static colours, which every 8-bit palette of the
        // program leaves in place.
        const Rgb low[10] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128},
                             {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
        const Rgb high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                              {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
        std::copy(std::begin(low), std::end(low), c.begin());
        std::copy(std::begin(high), std::end(high), c.begin() + 246);
        FillRamp(c, kGreyRamp, {24, 24, 24}, {240, 240, 240});
        FillRamp(c, kBlueRamp, {8, 16, 48}, {120, 180, 240});
        FillRamp(c, kGreenRamp, {16, 40, 16}, {150, 220, 120});
        FillRamp(c, kTanRamp, {48, 32, 16}, {240, 210, 160});
        FillRamp(c, kRedRamp, {48, 8, 8}, {255, 160, 120});
        return c;
    }();
    return colours;
}

bool PaletteFiles(Items* out, std::string* error) {
    std::vector<gfxpal::Colour> graphics;
    std::vector<pal::Colour> riff;
    for (const Rgb& c : SampleColours()) {
        graphics.push_back({c.red, c.green, c.blue});
        riff.push_back({c.red, c.green, c.blue, 0});
    }
    gfxpal::TableOptions options;
    options.hazeColorIndex = kSampleHazeIndex;
    const std::unique_ptr<GFXPalette> palette = gfxpal::BuildPalette(graphics, options);
    Bytes bytes = palette ? gfxpal::PaletteBytes(*palette) : Bytes();
    if (bytes.empty()) return Fail(error, "cannot build Default.ppl");
    out->push_back({"Default.ppl", std::move(bytes)});
    out->push_back({"MenuBar.pal", pal::BuildPalette(riff)});
    out->push_back({"Generic.pal", pal::BuildPalette(riff)});
    return true;
}

bool FontFiles(Items* out, std::string* error) {
    Item menu{"MenuBar.gsf", {}};
    Item box{"Generic.gsf", {}};
    Item tips{kToolTipFontName, {}};
    if (!GsfFile("Arial", -12, win::FW_BOLD, &menu.data, error) ||
        !GsfFile("Arial", -14, win::FW_NORMAL, &box.data, error) ||
        !GsfFile("Arial", -11, win::FW_NORMAL, &tips.data, error))
        return false;
    out->push_back(std::move(menu));
    out->push_back(std::move(box));
    out->push_back(std::move(tips));
    return true;
}

bool MenuBarFiles(Items* out, std::string*) {
    const u8 ink = Shade(kGreyRamp, 255);
    const u8 grey = Shade(kGreyRamp, 110);
    std::vector<Picture> bitmaps = {CheckMark(10, ink), Arrow(5, 9, ink)};
    for (const Picture& p : BoxPieces(4, kBlueRamp, 120)) bitmaps.push_back(p);
    for (const Picture& p : BoxPieces(4, kGreyRamp, 90)) bitmaps.push_back(p);
    bitmaps.push_back(CheckMark(10, grey));
    bitmaps.push_back(Arrow(5, 9, grey));
    // The tool tips are drawn in this table's colours, their text in the
    // entry nearest black after the first: its darkest grey is black, so
    // that the text is (the ramps' darkest greens are otherwise nearer).
    std::array<Rgb, 256> colours = SampleColours();
    colours[kGreyRamp.first] = Rgb{0, 0, 0};
    out->push_back({"MenuBar.gsb", GsbFile(bitmaps, colours)});
    return true;
}

bool GenericBoxFiles(Items* out, std::string*) {
    // A dark face: the buttons' light grey at rest reads as a live button on
    // it (on a light face it looked greyed out), white as the highlighted one.
    std::vector<Picture> bitmaps = BoxPieces(8, kTanRamp, 70);
    Picture clear(13, 13, Shade(kGreyRamp, 235));
    for (i32 i = 0; i < 13; ++i) {
        clear.At(i, 0) = clear.At(0, i) = Shade(kGreyRamp, 60);
        clear.At(i, 12) = clear.At(12, i) = Shade(kGreyRamp, 180);
    }
    Picture ticked = clear;
    Picture mark = CheckMark(11, Shade(kGreyRamp, 0));
    for (i32 y = 0; y < 11; ++y)
        for (i32 x = 0; x < 11; ++x)
            if (mark.At(x, y)) ticked.At(x + 1, y + 1) = mark.At(x, y);
    bitmaps.push_back(clear);
    bitmaps.push_back(ticked);
    out->push_back({"Generic.gsb", GsbFile(bitmaps)});
    return true;
}

bool WallpaperFiles(Items* out, std::string*) {
    // A dusk gradient, dark water blue at the bottom, under a lattice of
    // lighter diagonals 32 pixels apart.
    Picture wall(kWallpaperWidth, kWallpaperHeight);
    for (i32 y = 0; y < wall.height; ++y) {
        const i32 level = 230 - y * 200 / (wall.height - 1);
        for (i32 x = 0; x < wall.width; ++x) {
            const bool line = (x + y) % 32 == 0 || (x - y + 4 * wall.height) % 32 == 0;
            wall.At(x, y) = Shade(kBlueRamp, line ? level + 40 : level);
        }
    }
    out->push_back({"WallPaper.gsb", GsbFile({wall})});
    return true;
}

// The sample shape's texture: a 64 x 64 checker of tan and green, lighter
// towards the top; a Windows BMP, which the engine's bitmap loader reads.
Bytes SampleTexture() {
    gsb::Bmp bmp;
    bmp.width = 64;
    bmp.height = 64;
    bmp.depth = 8;
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x) {
            const Ramp ramp = ((x / 8) + (y / 8)) % 2 ? kTanRamp : kGreenRamp;
            bmp.pixels.push_back(Shade(ramp, 230 - y * 2));
        }
    for (const Rgb& c : SampleColours()) bmp.colours.push_back({c.red, c.green, c.blue});
    return gsb::BuildBmp(bmp);
}

}  // namespace mkdata
