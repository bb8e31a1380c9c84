// The screen data generator: one declarative table per screen (its controls
// with id, type, rectangle, flags, frame count, image offset, tag and text)
// turned into the files the screen loads: "<name>.gsi" (the "ITF:" chunk with
// "INF:" and one "BTN:" per control, version 2003), "<name>.gsa" (a tag per
// control, its frames pictures of "<name>.gsb"), "<name>.gsb", "<name>.pal"
// and, when the table has texts, "<name>.gst". The art is drawn here:
// gradients, bevelled buttons and text in the DejaVu faces.
//
// Conventions every table follows:
// - The background control comes first in the file and has the lowest id.
// - A screen's group is the id of the first control in the file.
// - The labels of a control's frames are drawn, frame by frame, in the
//   "normal, hover, selected" colours: the edit control's text, highlight and
//   selection colours (Colours below).
// - The files go into version 2000 volumes, whose member names hold at most
//   23 characters.
//
// Besides the library's buttons a table declares the text controls the
// screens load: edit controls (type 4: style and colours), list boxes (65),
// scroll bars (66) and drawn text entries (67). List boxes and text entries
// draw in the screen's own font, which the generator then writes as
// "<name>.gsf" and names in their records; their text is drawn in the normal
// colour (list rows: hover and selected rows in those colours). A scroll bar
// gets 3n + 2 pictures for n frames a part: arrow A (n, under the control's
// tag), the track, arrow B (n) and the thumb (n), each part under a tag of
// its own (kScrollPartTags and on) so that the bar finds its parts.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/basetypes.h"

namespace screendata {

struct Rgb {
    u8 red = 0;
    u8 green = 0;
    u8 blue = 0;
};

// How a control's frames are drawn.
enum class Look {
    kNone,      // no pictures (frames must be 0)
    kGradient,  // the background: a vertical gradient, the text as a title
    kButton,    // a bevelled face with the text centred in the frame's label colour
    kLabel,     // the text alone on the face colour
    // A two-state toggle: frame 0 off (raised, its lamp dark), frame 1 on
    // (sunk, its lamp lit and its text in the selected colour).
    kSwitch,
    // A slider's strip, for a control as wide as its track: a groove along a
    // picture 2 x width - 10 wide with a knob 20 wide at width - 10, raised
    // (frame 0), lit (1) or sunk (2). Drawn at the control's x plus an offset
    // of -(width - 10) .. -10 and clipped to the control, it shows the groove
    // with the knob from the track's left end to its right.
    kSlider,
};

struct Control {
    u32 id = 0;
    u32 type = 0;  // library button types 0..7
    i32 x = 0, y = 0, width = 0, height = 0;
    u32 flags = 0;   // hotspot flags
    u32 frames = 0;  // pictures of its tag
    i32 imageX = 0, imageY = 0;
    u32 tag = 0;     // its tag in the animation; 0: numbered by its place (1, 2, ...)
    std::string text;  // 67: its initial text
    Look look = Look::kButton;
    // Edit controls, list boxes, text entries and scroll bars.
    u32 style = 0;        // 4 and 67: the edit style (67: GSEDIT_* of applib/textentry.h)
    i32 fill = -1;        // 4, 65 and 67: the background colour; -1: none (4: the face colour)
    u32 target = 0;       // 66: the id of the control it scrolls
    u32 firstString = 0;  // 65: the id its text table is loaded at
    std::string table = {};  // 65: its text table; "": the rows come at run time
    u32 bufferSize = 0;   // 67: bytes of its text buffer; 0: kTextBufferSize
    // When set, the control's frames show bitmaps 0 .. frames - 1 of this
    // table (a ".gsb" made elsewhere, which the screen's loader may hold so
    // that the screen shares it) instead of pictures drawn into the screen's
    // own table; the animation names it in a slot of its own.
    std::string pictureTable = {};
    // A gradient look that continues another's: its rows are rows
    // gradientOffset .. of a gradient gradientSpan rows high (0: its own).
    i32 gradientOffset = 0, gradientSpan = 0;
    // A picture per state (a title that names the screen's mode): frame i
    // shows frameTexts[i] where given, else text.
    std::vector<std::string> frameTexts = {};
    // The cursor asked for while the mouse is over it: a cursor resource of
    // the program; 0 none.
    i16 cursor = 0;
    // A gradient look: how many rows from its fourth its title is centred
    // in (0: up to 40), for a panel whose controls start close below it.
    i32 titleRows = 0;
};

// Tags of the scroll bars' parts after arrow A: three a bar, from here on.
inline constexpr u32 kScrollPartTags = 60000;
// The text buffer of a text entry that does not name its size.
inline constexpr u32 kTextBufferSize = 1024;

// Palette indices the art is drawn with.
struct Colours {
    u8 normal = 0;    // label at rest: the edit control's text colour
    u8 hover = 0;     // hovered: its highlight colour
    u8 selected = 0;  // pressed or chosen: its selection colour
    u8 gradientTop = 0, gradientBottom = 0;  // ends of a ramp of the palette
    u8 face = 0, light = 0, shadow = 0;      // a button's face and bevel
};

struct Screen {
    std::string name;  // the files' stem
    std::array<Rgb, 256> palette{};
    Colours colours;
    std::vector<Control> controls;
    std::vector<std::string> texts;  // "<name>.gst" when not empty ('#' lines open groups)
    std::string face = "DejaVu Sans";
    i32 fontHeight = -14;
    i32 fontWidth = 0;  // the glyphs' average width in pixels; 0: the face's own proportions
    // Characters the font file draws as short texts instead (a read-out's
    // unit sign behind its number, e.g. ':' as " ft").
    std::vector<std::pair<char, std::string>> glyphTexts;
};

struct File {
    std::string name;
    std::vector<u8> data;
};

// The longest member name a version 2000 volume holds.
inline constexpr std::size_t kMaxMemberName = 23;

// Checks the conventions: a name, controls, the background first with the
// lowest id, ids unique and non-zero, library or game types (text controls
// without button pictures, scroll bars with them and a target), sizes,
// frame counts that fit their look, and file names that fit a volume. False, with a message.
bool CheckScreen(const Screen& screen, std::string* error);
// The screen's files (".gsi", ".gsa", ".gsb", ".pal", then ".gst" when it has
// texts and ".gsf" when it has list boxes or text entries); false, with a message, when the table breaks a convention or the
// font cannot be rendered.
bool BuildScreen(const Screen& screen, std::vector<File>* out, std::string* error);
// True when the screen's files include its font.
bool UsesFont(const Screen& screen);

}  // namespace screendata
