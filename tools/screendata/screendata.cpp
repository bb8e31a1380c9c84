// The screen data generator: checks a screen table and writes its files.
#include "screendata/screendata.h"

#include <algorithm>
#include <memory>
#include <set>

#include "applib/bitmap.h"
#include "base/gsfile.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/ibutton.h"
#include "applib/packedblock.h"
#include "applib/textcontrol.h"
#include "applib/textentry.h"
#include "common/bytes.h"
#include "font/gsf_writer.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "gsi/gsi_writer.h"
#include "gst/gst_writer.h"
#include "palette/pal_writer.h"
#include "platform/win/gdi.h"

namespace screendata {

namespace {

// Stores the message when the caller passed a place for it and returns false, so a check can
// report and leave in one return statement.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The game's types are one unbroken run, 65 to 67, so two comparisons cover list box, scroll bar
// and text entry.
bool IsGameType(u32 type) { return type >= GSIBTN_LISTBOX && type <= GSIBTN_TEXTENTRY; }
bool DrawsText(u32 type) { return type == GSIBTN_LISTBOX || type == GSIBTN_TEXTENTRY; }

// A control whose record after the button's is written from its table
// entry (the classes that read those records need a running interface and
// loaded resources to save themselves).
class RecordButton : public GSIUserButton {
public:
    // The extra bytes are fixed at construction; Save only copies them out, so everything the
    // record depends on must be known by then.
    RecordButton(u32 t, std::vector<u8> extra) : GSIUserButton(nullptr, t, nullptr), extra_(std::move(extra)) {}
    // Writes the common button record first and the extra bytes straight after it, the order a
    // reader expects. An empty record counts as success without a call to Write, and a short write
    // counts as failure.
    bool Save(GSFile* file) override {
        if (!GSIButton::Save(file)) return false;
        return extra_.empty() || file->Write(extra_.data(), static_cast<u32>(extra_.size())) == static_cast<u32>(extra_.size());
    }

private:
    std::vector<u8> extra_;
};

// Names are stored as their bytes and a closing zero, so an empty name still takes one byte and
// the fields after it stay in place.
void PutName(std::vector<u8>& out, const std::string& name) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

// The record after the button's of an edit control, list box, scroll bar or
// text entry, as their readers take it.
std::vector<u8> ExtraRecord(const Screen& s, const Control& c) {
    // The order and width of the writes below are the record layout. Adding, dropping or swapping
    // one shifts everything behind it for the reader.
    const Colours& k = s.colours;
    const std::string font = UsesFont(s) ? s.name + ".gsf" : "";
    std::vector<u8> r;
    switch (c.type) {
        case GSIBTN_EDIT:
            le::PutU32(r, c.style);
            le::PutU32(r, k.normal);
            // An edit control with no fill falls back to the face colour here, whereas the list
            // box and text entry below store -1 as it is, as 0xFFFFFFFF.
            le::PutU32(r, static_cast<u32>(c.fill >= 0 ? c.fill : k.face));
            break;
        case GSIBTN_LISTBOX:
            // Normal, selected, hover, selected and hovered, background.
            for (i32 colour : {i32{k.normal}, i32{k.selected}, i32{k.hover}, i32{k.selected}, c.fill})
                le::PutU32(r, static_cast<u32>(colour));
            // The id goes with the table name after it: strings from that table are numbered from
            // here. With an empty name the rows are supplied at run time.
            le::PutU32(r, c.firstString);
            PutName(r, c.table);
            le::PutU32(r, GSTEXTCONTROL_KIND_FONT);
            PutName(r, font);
            break;
        case GSIBTN_SCROLLBAR:
            le::PutU32(r, c.target);
            le::PutU32(r, 0);    // flags
            le::PutU32(r, 100);  // repeat interval, ms
            le::PutU32(r, 1);    // step
            break;
        case GSIBTN_TEXTENTRY: {
            // The buffer size is settled once, because it is both written to the record and used
            // to cut the initial text.
            const u32 size = c.bufferSize != 0 ? c.bufferSize : kTextBufferSize;
            // Style; text, background, selected text, selection and caret colours.
            le::PutU32(r, c.style);
            for (i32 colour : {i32{k.normal}, c.fill, i32{k.normal}, i32{k.selected}, i32{k.hover}})
                le::PutU32(r, static_cast<u32>(colour));
            le::PutU32(r, size);
            le::PutU32(r, GSEDIT_KIND_FONT);
            PutName(r, font);
            // One byte of the buffer is kept for the closing zero: with the default 1024 bytes at
            // most 1023 characters of text are stored.
            PutName(r, c.text.substr(0, size - 1));
            break;
        }
        default: break;
    }
    return r;
}

// Builds the button object that the interface writer saves for a control. The class is picked by
// type since each one writes its own record; types with a hand-built record go through
// RecordButton. The tag passed in must be the one BuildScreen gave the control's frames in the
// animation.
std::unique_ptr<GSIButton> MakeButton(const Screen& s, const Control& c, u32 tag) {
    std::unique_ptr<GSIButton> b;
    u32 flags = c.flags;
    switch (c.type) {
        case GSIBTN_EDIT:
        case GSIBTN_LISTBOX:
        case GSIBTN_SCROLLBAR:
        case GSIBTN_TEXTENTRY: b = std::make_unique<RecordButton>(c.type, ExtraRecord(s, c)); break;
        case GSIBTN_TOGGLE:
        case GSIBTN_LIBRARY_TYPES: b = std::make_unique<GSIToggleButton>(nullptr, c.type, nullptr); break;
        case GSIBTN_PUSH:
        case GSIBTN_ANIMATING:
        case GSIBTN_AUTOREPEAT:
        case GSIBTN_ROLLOVER: b = std::make_unique<GSIPushButton>(nullptr, c.type, nullptr); break;
        default: b = std::make_unique<GSIUserButton>(nullptr, c.type, nullptr); break;
    }
    // A text entry loads its font with bit 31; a list box its table with bit
    // 31 and its font with bit 30.
    if (c.type == GSIBTN_TEXTENTRY) flags |= 0x80000000u;
    // Bit 31 is cleared and then set again only from the table name, so a value in the screen
    // table cannot ask for a string table that is not named. For example, flags 0x80000001 without
    // a table become 0x40000001.
    if (c.type == GSIBTN_LISTBOX) flags = (flags & ~0x80000000u) | 0x40000000u | (c.table.empty() ? 0 : 0x80000000u);
    b->id = c.id;
    b->x = c.x;
    b->y = c.y;
    b->width = c.width;
    b->height = c.height;
    b->flags = flags;
    // A control without frames gets tag 0, matching BuildScreen, which adds no animation tag for
    // it.
    b->tag = c.frames > 0 ? tag : 0;
    b->imageX = c.imageX;
    b->imageY = c.imageY;
    b->cursor = c.cursor;
    return b;
}

// The width of a control's pictures: a slider's strip is wider than its track.
i32 PictureWidth(const Control& c) { return c.look == Look::kSlider ? 2 * c.width - 10 : c.width; }

// A bevel round the rectangle: light above and left, shadow below and right
// (the other way round when sunk).
void Bevel(GSBuffer* picture, const Colours& k, GSRect r, bool sunk) {
    // Filled mode makes the thin rectangles below solid edges two pixels thick. The bottom and
    // right edges are drawn last, so their colour wins at the two corners they share with the top
    // and left edges.
    picture->SetFlags(GSBUF_FILLED);
    picture->SetColor(sunk ? k.shadow : k.light);
    GSRect top{r.x, r.y, r.width, 2}, left{r.x, r.y, 2, r.height};
    picture->DrawRect(&top);
    picture->DrawRect(&left);
    picture->SetColor(sunk ? k.light : k.shadow);
    GSRect bottom{r.x, r.y + r.height - 2, r.width, 2}, right{r.x + r.width - 2, r.y, 2, r.height};
    picture->DrawRect(&bottom);
    picture->DrawRect(&right);
}

// One picture of a control, drawn in an 8-bit memory buffer.
std::vector<u8> DrawPicture(const Screen& s, const Control& c, u32 frame, GSFont* font) {
    const i32 width = PictureWidth(c);
    GSBuffer picture(width, c.height, 8, true);
    const Colours& k = s.colours;
    // The text control's Draw takes no target and so paints into the current buffer. The one that
    // was current is put back before this local buffer goes away.
    GSBuffer* previous = GSBuffer::SetCurrent(&picture);
    // The switch's lamp, left of its text.
    const i32 lamp = c.look == Look::kSwitch ? std::min(12, c.height - 8) : 0;
    if (c.look == Look::kGradient) {
        // A panel that continues another's gradient passes the full height as its span, so its
        // colours carry on from the rows above instead of starting afresh.
        const i32 span = c.gradientSpan > 0 ? c.gradientSpan : c.height;
        // Dividing by span - 1 makes the last row land exactly on the bottom colour; a span of 1
        // divides by 1 instead of 0.
        const i32 steps = span > 1 ? span - 1 : 1;
        for (i32 y = 0; y < c.height; ++y) {
            // Multiplying before dividing keeps the in-between steps. From index 10 to 20 over 11
            // rows, row 5 gives 10 + 10 * 5 / 10 = 15 and row 10 gives 20. A falling ramp works
            // too, as the u8 ends are widened to signed int first.
            const i32 index = k.gradientTop + (k.gradientBottom - k.gradientTop) * (y + c.gradientOffset) / steps;
            picture.SetColor(static_cast<u32>(index));
            GSRect row{0, y, c.width, 1};
            picture.SetFlags(GSBUF_FILLED);
            picture.DrawRect(&row);
        }
    } else if (c.look == Look::kSlider) {
        picture.Clear(k.face);
        picture.SetFlags(GSBUF_FILLED);
        picture.SetColor(k.shadow);
        GSRect groove{0, c.height / 2 - 2, width, 4};
        picture.DrawRect(&groove);
        // The knob covers the groove: the face, lit while the mouse is on it.
        const GSRect knob{c.width - 10, 0, 20, c.height};
        picture.SetColor(frame == 1 ? k.light : k.face);
        picture.DrawRect(&knob);
        Bevel(&picture, k, knob, frame >= 2);
    } else {
        picture.Clear(k.face);
        if (c.look == Look::kButton) {
            // Raised at rest and hovered, sunk once selected.
            Bevel(&picture, k, GSRect{0, 0, c.width, c.height}, frame >= 2);
        } else if (c.look == Look::kSwitch) {
            // A switch has two frames, so it is sunk from frame 1 on, while buttons and knobs sink
            // from frame 2.
            Bevel(&picture, k, GSRect{0, 0, c.width, c.height}, frame >= 1);
            const GSRect r{6, (c.height - lamp) / 2, lamp, lamp};
            picture.SetColor(frame >= 1 ? k.selected : k.shadow);
            picture.DrawRect(&r);
            Bevel(&picture, k, r, true);
        }
    }
    // Frames beyond the end of frameTexts fall back to the common text. An entry that is present
    // but empty does not: that frame gets no label.
    const std::string& label = frame < c.frameTexts.size() ? c.frameTexts[frame] : c.text;
    if (!label.empty() && font != nullptr) {
        // Frames with texts of their own are one picture each, in the normal colour.
        const u8 ink = c.look == Look::kGradient || !c.frameTexts.empty() ? k.normal
                       : c.look == Look::kSwitch                          ? (frame == 0 ? k.normal : k.selected)
                       : frame == 0                                       ? k.normal
                       : frame == 1                                       ? k.hover
                                                                          : k.selected;
        GSFontTextControl text(label.c_str(), GSTEXT_WRAP | GSTEXT_CENTER | GSTEXT_VCENTER | GSTEXT_CENTER_LINES);
        text.font = font;
        // A lamp of 12 at x 6 ends at 18, so the text starts at 2 + 12 + 6 = 20. The width below
        // loses the same 18 and keeps a margin of 2 on the right.
        text.x = 2 + (lamp > 0 ? lamp + 6 : 0);
        // A whole-screen background keeps its title clear of the program's
        // menu bar, which is drawn over the top 25 rows of the screen.
        const bool wholeScreen = c.look == Look::kGradient && c.y == 0 && c.height >= 480;
        text.y = wholeScreen ? 26 : c.look == Look::kGradient ? 4 : 1;
        text.width = c.width - 4 - (lamp > 0 ? lamp + 6 : 0);
        // Gradients limit the height, as the title is centred vertically in this box: in a
        // full-height box it would sit in the middle of the panel.
        text.height = c.look != Look::kGradient ? c.height - 2
                      : c.titleRows > 0         ? c.titleRows
                                                : std::min(c.height - 8, 40);
        picture.SetColor(ink);
        text.Draw();
    }
    GSBuffer::SetCurrent(previous);
    // The buffer's stride may differ from the bitmap's, so rows are copied one at a time; the
    // padding at each row's end stays zero.
    std::vector<u8> rows(static_cast<std::size_t>(BitmapStride(1, width)) * c.height, 0);
    for (i32 y = 0; y < c.height; ++y)
        std::copy_n(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride, width,
                    rows.begin() + static_cast<std::ptrdiff_t>(y) * BitmapStride(1, width));
    return rows;
}

// A scroll bar's part: frame `frame` of its arrow, the track, or its thumb.
enum class Part { kArrowA, kTrack, kArrowB, kThumb };

// One scroll bar part with its place relative to the control's corner. The rows are padded as in
// DrawPicture, so both kinds go through the same addFrame.
struct Picture {
    i32 x, y, width, height;  // in the control
    std::vector<u8> rows;
};

// The parts lie along the longer side: the arrows at its ends, squares as
// deep as the bar is thin, the track between them, the thumb a square at the
// track's start.
Picture DrawScrollPart(const Screen& s, const Control& c, Part part, u32 frame) {
    const Colours& k = s.colours;
    // A square bar counts as upright, since only a width greater than the height makes it lie
    // across.
    const bool across = c.width > c.height;
    const i32 side = across ? c.height : c.width;
    const i32 length = across ? c.width : c.height;
    i32 at = 0, extent = side;
    // In a bar 100 by 16 the arrows take 0 to 15 and 84 to 99, and the track gets 100 - 32 = 68
    // pixels from 16. The lower limit of 1 keeps the track's buffer from having no size when the
    // arrows fill the bar.
    if (part == Part::kTrack) at = side, extent = std::max(length - 2 * side, 1);
    if (part == Part::kArrowB) at = std::max(length - side, 0);
    if (part == Part::kThumb) at = side;
    // Position and extent were worked out along the bar; here they are turned into x and width or
    // y and height.
    Picture p{across ? at : 0, across ? 0 : at, across ? extent : side, across ? side : extent, {}};
    GSBuffer picture(p.width, p.height, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&picture);
    picture.SetFlags(GSBUF_FILLED);
    if (part == Part::kTrack) {
        picture.Clear(k.shadow);
    } else {
        picture.Clear(k.face);
        const bool sunk = frame >= 2;
        picture.SetColor(sunk ? k.shadow : k.light);
        GSRect top{0, 0, p.width, 1}, left{0, 0, 1, p.height};
        picture.DrawRect(&top);
        picture.DrawRect(&left);
        picture.SetColor(sunk ? k.light : k.shadow);
        GSRect bottom{0, p.height - 1, p.width, 1}, right{p.width - 1, 0, 1, p.height};
        picture.DrawRect(&bottom);
        picture.DrawRect(&right);
        if (part != Part::kThumb) {
            // A wedge pointing away from the track, in the label colour.
            picture.SetColor(frame == 0 ? k.normal : frame == 1 ? k.hover : k.selected);
            const bool toStart = part == Part::kArrowA;
            // With a side of 16, half is 4: five bars 1, 3, 5, 7 and 9 long at depths 6 to 10 for
            // arrow A. Arrow B runs through the same depths backwards, which turns the tip the
            // other way.
            const i32 half = side / 4;
            for (i32 i = 0; i <= half; ++i) {
                const i32 depth = side / 2 - half / 2 + (toStart ? i : half - i);
                GSRect bar = across ? GSRect{depth, side / 2 - i, 1, 2 * i + 1} : GSRect{side / 2 - i, depth, 2 * i + 1, 1};
                picture.DrawRect(&bar);
            }
        }
    }
    GSBuffer::SetCurrent(previous);
    p.rows.assign(static_cast<std::size_t>(BitmapStride(1, p.width)) * p.height, 0);
    for (i32 y = 0; y < p.height; ++y)
        std::copy_n(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride, p.width,
                    p.rows.begin() + static_cast<std::ptrdiff_t>(y) * BitmapStride(1, p.width));
    return p;
}

}  // namespace

// Button labels do not count, because they are painted into pictures. Only controls that draw
// their text at run time need the font file.
bool UsesFont(const Screen& s) {
    return std::any_of(s.controls.begin(), s.controls.end(), [](const Control& c) { return DrawsText(c.type); });
}

// Stops at the first broken rule and reports it with the screen's name and, inside the loop, the
// control's id. BuildScreen runs this first and relies on it for the non-empty control list, the
// sizes and the frame counts.
bool CheckScreen(const Screen& s, std::string* error) {
    if (s.name.empty()) return Fail(error, "a screen needs a name");
    // The 4 stands for an extension such as ".gsi": a name of 19 characters just fits, one of 20
    // does not.
    if (s.name.size() + 4 > kMaxMemberName)
        return Fail(error, s.name + ": its file names would be longer than 23 characters");
    if (s.controls.empty()) return Fail(error, s.name + ": no controls");
    std::set<u32> ids;
    const u32 background = s.controls.front().id;
    for (const Control& c : s.controls) {
        const std::string what = s.name + ": control " + std::to_string(c.id);
        if (c.id == 0 || c.id > 0xFFFF) return Fail(error, what + ": ids run from 1 to 65535");
        if (!ids.insert(c.id).second) return Fail(error, what + ": the id is used twice");
        // Equal ids were already refused above, so testing for smaller ones is enough to make the
        // first control's id the lowest.
        if (c.id < background) return Fail(error, what + ": the background must have the lowest id");
        if (c.type > GSIBTN_LIBRARY_TYPES && !IsGameType(c.type))
            return Fail(error, what + ": not a library or game button type");
        // The default look is kButton, so a list box or text entry has to set kNone or kLabel
        // itself to pass.
        if (DrawsText(c.type) && c.look != Look::kNone && c.look != Look::kLabel)
            return Fail(error, what + ": a text control's type takes no button pictures");
        if (c.type == GSIBTN_SCROLLBAR && (c.look != Look::kButton || c.target == 0))
            return Fail(error, what + ": a scroll bar type needs button pictures and a target");
        if (c.width <= 0 || c.height <= 0 || c.width > 0xFFFF || c.height > 0xFFFF)
            return Fail(error, what + ": its size must be positive");
        // Works both ways: kNone with frames and any other look without frames are both refused.
        if ((c.look == Look::kNone) != (c.frames == 0))
            return Fail(error, what + ": only a control without pictures has no frames");
        if ((c.look == Look::kSwitch && c.frames != 2) || (c.look == Look::kSlider && (c.frames > 3 || c.width <= 20)))
            return Fail(error, what + ": a switch has two frames, a slider at most three and a track wider than its knob");
        // The screen's own table is refused because the lookup in BuildScreen would find it in
        // slot 1 and show other controls' pictures. Scroll bars are refused because their parts
        // are drawn to fit the bar.
        if (!c.pictureTable.empty() &&
            (c.frames == 0 || c.type == GSIBTN_SCROLLBAR || c.pictureTable == s.name + ".gsb" ||
             c.pictureTable.size() > kMaxMemberName))
            return Fail(error, what + ": a picture table needs frames, another table's name and no scroll bar");
    }
    return true;
}

// Files are appended to out in a fixed order, so when a later step returns false the ones already
// added stay there.
bool BuildScreen(const Screen& s, std::vector<File>* out, std::string* error) {
    if (!CheckScreen(s, error)) return false;
    // The font is rendered even when no font file is written, because the labels in the pictures
    // are drawn with it. The ways out below call Remove on it once it is no longer needed.
    GSFont* font = gsf::BuildFromOutline(s.face.c_str(), s.fontHeight, win::FW_NORMAL, 0, s.fontWidth);
    if (font == nullptr) return Fail(error, s.name + ": cannot render the font " + s.face);

    gsb::RawGsb table;
    for (const Rgb& c : s.palette) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    gsa::Anim anim;
    // The animation takes its size from the background, which the tables put first.
    anim.width = static_cast<u16>(s.controls.front().width);
    anim.height = static_cast<u16>(s.controls.front().height);
    // Slot 1 is the screen's own picture table; addFrame names that slot for everything drawn
    // here.
    anim.tables.push_back({1, s.name + ".gsb"});
    gsi::Interface screen;
    screen.animName = s.name + ".gsa";
    std::vector<std::unique_ptr<GSIButton>> buttons;
    u32 scrollBars = 0;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        // Without a tag of its own a control gets its place counted from 1, so the third control
        // has tag 3.
        const u32 tag = c.tag != 0 ? c.tag : static_cast<u32>(i + 1);
        // A tag points at the index of its first frame, so it has to be added before the control's
        // frames are.
        if (c.frames > 0) anim.tags.push_back({static_cast<u16>(anim.frames.size()), static_cast<u16>(tag)});
        auto addFrame = [&](i32 x, i32 y, i32 width, i32 height, const std::vector<u8>& rows) {
            // The index is the table's size before the new bitmap goes in, so the frame's event
            // refers to that very bitmap.
            const i32 index = static_cast<i32>(table.bitmaps.size());
            table.bitmaps.push_back({static_cast<u32>(width), static_cast<u32>(height), gsb::PackBlock(rows, PACK_LZ)});
            gsa::Frame frame;
            frame.x = x;
            frame.y = y;
            frame.width = width;
            frame.height = height;
            frame.events = gsa::Events().Bitmap(1, index, 0, 0, 0).words;
            anim.frames.push_back(std::move(frame));
        };
        if (c.type == GSIBTN_SCROLLBAR) {
            // Arrow A comes first because it uses the control's own tag, added above. The other
            // three get numbered tags: 60000 to 60002 for the first bar, 60003 to 60005 for the
            // second.
            const Part parts[] = {Part::kArrowA, Part::kTrack, Part::kArrowB, Part::kThumb};
            for (std::size_t p = 0; p < 4; ++p) {
                if (p > 0)
                    anim.tags.push_back({static_cast<u16>(anim.frames.size()),
                                         static_cast<u16>(kScrollPartTags + 3 * scrollBars + p - 1)});
                // The track has no hover or pressed state, so one picture is enough.
                const u32 count = parts[p] == Part::kTrack ? 1 : c.frames;
                for (u32 f = 0; f < count; ++f) {
                    const Picture pic = DrawScrollPart(s, c, parts[p], f);
                    addFrame(pic.x, pic.y, pic.width, pic.height, pic.rows);
                }
            }
            ++scrollBars;
        } else if (!c.pictureTable.empty()) {
            // Controls that name the same table share one slot. The first such table gets slot 2,
            // the next slot 3.
            auto named = std::find_if(anim.tables.begin(), anim.tables.end(),
                                      [&](const gsa::TableName& t) { return t.name == c.pictureTable; });
            if (named == anim.tables.end()) {
                anim.tables.push_back({static_cast<u16>(anim.tables.size() + 1), c.pictureTable});
                // Adding to the vector can move its elements, so the iterator is taken again.
                named = anim.tables.end() - 1;
            }
            const i32 slot = named->slot;
            // These frames refer to bitmaps of the other table by number, and nothing is added to
            // the screen's own table.
            for (u32 f = 0; f < c.frames; ++f) {
                gsa::Frame frame;
                frame.width = c.width;
                frame.height = c.height;
                frame.events = gsa::Events().Bitmap(slot, static_cast<i32>(f), 0, 0, 0).words;
                anim.frames.push_back(std::move(frame));
            }
        } else {
            for (u32 f = 0; f < c.frames; ++f) addFrame(0, 0, PictureWidth(c), c.height, DrawPicture(s, c, f, font));
        }
        // This vector owns the buttons while the interface holds plain pointers to them, so it
        // must live until BuildGsi has run.
        buttons.push_back(MakeButton(s, c, tag));
        screen.buttons.push_back(buttons.back().get());
    }
    std::vector<u8> fontFile;
    if (UsesFont(s)) {
        gsf::Image image = gsf::ImageOf(*font);
        // The pictures are finished by now, so the replaced glyphs show only in text drawn from
        // the font file, not in painted labels.
        for (const auto& [character, text] : s.glyphTexts) {
            if (!gsf::ComposeGlyph(&image, static_cast<u8>(character), text)) {
                font->Remove();
                return Fail(error, s.name + ": cannot draw the glyph of '" + character + "' as \"" + text + "\"");
            }
        }
        fontFile = gsf::Build(image);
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
    // The font data stays empty for a screen without list boxes or text entries, and then no file
    // is added.
    if (!fontFile.empty()) out->push_back({s.name + ".gsf", std::move(fontFile)});
    return true;
}

}  // namespace screendata
