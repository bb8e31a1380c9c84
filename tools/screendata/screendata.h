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
#pragma once

#include <array>
#include <string>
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
};

struct Control {
    u32 id = 0;
    u32 type = 0;  // library button types 0..7
    i32 x = 0, y = 0, width = 0, height = 0;
    u32 flags = 0;   // hotspot flags
    u32 frames = 0;  // pictures of its tag
    i32 imageX = 0, imageY = 0;
    u32 tag = 0;     // its tag in the animation; 0: numbered by its place (1, 2, ...)
    std::string text;
    Look look = Look::kButton;
};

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
};

struct File {
    std::string name;
    std::vector<u8> data;
};

// The longest member name a version 2000 volume holds.
inline constexpr std::size_t kMaxMemberName = 23;

// Checks the conventions: a name, controls, the background first with the
// lowest id, ids unique and non-zero, library types, sizes, frame counts
// that fit their look, and file names that fit a volume. False, with a message.
bool CheckScreen(const Screen& screen, std::string* error);
// The screen's files (".gsi", ".gsa", ".gsb", ".pal", then ".gst" when it has
// texts); false, with a message, when the table breaks a convention or the
// font cannot be rendered.
bool BuildScreen(const Screen& screen, std::vector<File>* out, std::string* error);

}  // namespace screendata
