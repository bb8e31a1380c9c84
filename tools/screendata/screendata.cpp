// The screen data generator: checks a screen table and writes its files.
#include "screendata/screendata.h"

#include <algorithm>
#include <memory>
#include <set>

#include "applib/bitmap.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/ibutton.h"
#include "applib/packedblock.h"
#include "applib/textcontrol.h"
#include "font/gsf_writer.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "gsi/gsi_writer.h"
#include "gst/gst_writer.h"
#include "palette/pal_writer.h"
#include "platform/win/gdi.h"

namespace screendata {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::unique_ptr<GSIButton> MakeButton(const Control& c, u32 tag) {
    std::unique_ptr<GSIButton> b;
    switch (c.type) {
        case GSIBTN_TOGGLE:
        case GSIBTN_LIBRARY_TYPES: b = std::make_unique<GSIToggleButton>(nullptr, c.type, nullptr); break;
        case GSIBTN_PUSH:
        case GSIBTN_ANIMATING:
        case GSIBTN_AUTOREPEAT:
        case GSIBTN_ROLLOVER: b = std::make_unique<GSIPushButton>(nullptr, c.type, nullptr); break;
        default: b = std::make_unique<GSIUserButton>(nullptr, c.type, nullptr); break;
    }
    b->id = c.id;
    b->x = c.x;
    b->y = c.y;
    b->width = c.width;
    b->height = c.height;
    b->flags = c.flags;
    b->tag = c.frames > 0 ? tag : 0;
    b->imageX = c.imageX;
    b->imageY = c.imageY;
    return b;
}

// One picture of a control, drawn in an 8-bit memory buffer.
std::vector<u8> DrawPicture(const Screen& s, const Control& c, u32 frame, GSFont* font) {
    GSBuffer picture(c.width, c.height, 8, true);
    const Colours& k = s.colours;
    GSBuffer* previous = GSBuffer::SetCurrent(&picture);
    if (c.look == Look::kGradient) {
        const i32 steps = c.height > 1 ? c.height - 1 : 1;
        for (i32 y = 0; y < c.height; ++y) {
            const i32 index = k.gradientTop + (k.gradientBottom - k.gradientTop) * y / steps;
            picture.SetColor(static_cast<u32>(index));
            GSRect row{0, y, c.width, 1};
            picture.SetFlags(GSBUF_FILLED);
            picture.DrawRect(&row);
        }
    } else {
        picture.Clear(k.face);
        if (c.look == Look::kButton) {
            // Raised at rest and hovered, sunk once selected.
            const bool sunk = frame >= 2;
            picture.SetFlags(GSBUF_FILLED);
            picture.SetColor(sunk ? k.shadow : k.light);
            GSRect top{0, 0, c.width, 2}, left{0, 0, 2, c.height};
            picture.DrawRect(&top);
            picture.DrawRect(&left);
            picture.SetColor(sunk ? k.light : k.shadow);
            GSRect bottom{0, c.height - 2, c.width, 2}, right{c.width - 2, 0, 2, c.height};
            picture.DrawRect(&bottom);
            picture.DrawRect(&right);
        }
    }
    if (!c.text.empty() && font != nullptr) {
        const u8 ink = c.look == Look::kGradient ? k.normal : frame == 0 ? k.normal : frame == 1 ? k.hover : k.selected;
        GSFontTextControl text(c.text.c_str(), GSTEXT_WRAP | GSTEXT_CENTER | GSTEXT_VCENTER | GSTEXT_CENTER_LINES);
        text.font = font;
        text.x = 2;
        text.y = c.look == Look::kGradient ? 4 : 1;
        text.width = c.width - 4;
        text.height = c.look == Look::kGradient ? std::min(c.height - 8, 40) : c.height - 2;
        picture.SetColor(ink);
        text.Draw();
    }
    GSBuffer::SetCurrent(previous);
    std::vector<u8> rows(static_cast<std::size_t>(BitmapStride(1, c.width)) * c.height, 0);
    for (i32 y = 0; y < c.height; ++y)
        std::copy_n(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride, c.width,
                    rows.begin() + static_cast<std::ptrdiff_t>(y) * BitmapStride(1, c.width));
    return rows;
}

}  // namespace

bool CheckScreen(const Screen& s, std::string* error) {
    if (s.name.empty()) return Fail(error, "a screen needs a name");
    if (s.name.size() + 4 > kMaxMemberName)
        return Fail(error, s.name + ": its file names would be longer than 23 characters");
    if (s.controls.empty()) return Fail(error, s.name + ": no controls");
    std::set<u32> ids;
    const u32 background = s.controls.front().id;
    for (const Control& c : s.controls) {
        const std::string what = s.name + ": control " + std::to_string(c.id);
        if (c.id == 0 || c.id > 0xFFFF) return Fail(error, what + ": ids run from 1 to 65535");
        if (!ids.insert(c.id).second) return Fail(error, what + ": the id is used twice");
        if (c.id < background) return Fail(error, what + ": the background must have the lowest id");
        if (c.type > GSIBTN_LIBRARY_TYPES) return Fail(error, what + ": not a library button type");
        if (c.width <= 0 || c.height <= 0 || c.width > 0xFFFF || c.height > 0xFFFF)
            return Fail(error, what + ": its size must be positive");
        if ((c.look == Look::kNone) != (c.frames == 0))
            return Fail(error, what + ": only a control without pictures has no frames");
    }
    return true;
}

bool BuildScreen(const Screen& s, std::vector<File>* out, std::string* error) {
    if (!CheckScreen(s, error)) return false;
    GSFont* font = gsf::BuildFromOutline(s.face.c_str(), s.fontHeight, win::FW_NORMAL, 0);
    if (font == nullptr) return Fail(error, s.name + ": cannot render the font " + s.face);

    gsb::RawGsb table;
    for (const Rgb& c : s.palette) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    gsa::Anim anim;
    anim.width = static_cast<u16>(s.controls.front().width);
    anim.height = static_cast<u16>(s.controls.front().height);
    anim.tables.push_back({0, s.name + ".gsb"});
    gsi::Interface screen;
    screen.animName = s.name + ".gsa";
    std::vector<std::unique_ptr<GSIButton>> buttons;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        const u32 tag = c.tag != 0 ? c.tag : static_cast<u32>(i + 1);
        if (c.frames > 0) anim.tags.push_back({static_cast<u16>(anim.frames.size()), static_cast<u16>(tag)});
        for (u32 f = 0; f < c.frames; ++f) {
            const std::vector<u8> rows = DrawPicture(s, c, f, font);
            const i32 index = static_cast<i32>(table.bitmaps.size());
            table.bitmaps.push_back(
                {static_cast<u32>(c.width), static_cast<u32>(c.height), gsb::PackBlock(rows, PACK_LZ)});
            gsa::Frame frame;
            frame.width = c.width;
            frame.height = c.height;
            frame.events = gsa::Events().Bitmap(0, index, 0, 0, 0).words;
            anim.frames.push_back(std::move(frame));
        }
        buttons.push_back(MakeButton(c, tag));
        screen.buttons.push_back(buttons.back().get());
    }
    font->Remove();

    std::vector<pal::Colour> colours;
    for (const Rgb& c : s.palette) colours.push_back({c.red, c.green, c.blue, 0});
    File gsi{s.name + ".gsi", {}};
    if (!gsi::BuildGsi(screen, &gsi.data, error)) return false;
    out->push_back(std::move(gsi));
    out->push_back({s.name + ".gsa", gsa::BuildGsa(anim)});
    out->push_back({s.name + ".gsb", gsb::BuildGsb(table)});
    out->push_back({s.name + ".pal", pal::BuildPalette(colours)});
    if (!s.texts.empty()) {
        File gst{s.name + ".gst", {}};
        if (!gst::BuildTable(s.texts, &gst.data, error)) return false;
        out->push_back(std::move(gst));
    }
    return true;
}

}  // namespace screendata
