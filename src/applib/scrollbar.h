// Scroll bars and the pointer operations of the keyboard focus.
//
// MyScrollBar is an interface button drawn from the frames of its button
// animation: two arrow parts, a track and a thumb. It scrolls another control
// named by id (a list box's top row, or the first line of a drawn text
// display) and follows the changes that control makes itself: it reads its
// target on every event. From the base frame b (the tag's first frame) and
// n frames per part: arrow A b .. b+n-1, the track b+n, arrow B b+n+1 ..
// b+2n, the thumb b+2n+1 .. b+3n. A part's first frame is its normal look,
// the second its hover look, the later ones its press animation.
//
// Record after the button record (little-endian): u32 target id, u32 flags
// (bit 1 cleared), u32 repeat interval (ms), u32 step.
//
// The focus pointer operations move the mouse pointer onto the focused
// button, report the focus id and walk the pointer between a scroll bar's
// arrows with the arrow keys.
#pragma once

#include "applib/ibutton.h"
#include "platform/basetypes.h"

class GSBuffer;

// Scroll bar flags.
inline constexpr u32 GSSB_LAID_OUT = 0x1;    // not saved
inline constexpr u32 GSSB_HORIZONTAL = 0x2;  // set by the layout
inline constexpr u32 GSSB_DEFAULT4 = 0x4;    // set by default; not read here
inline constexpr u32 GSSB_SMOOTH = 0x8;      // the dragged thumb does not snap to steps
inline constexpr u32 GSSB_NO_ARROWS = 0x10;

inline constexpr i32 GSSB_DEFAULT_INTERVAL = 250;
inline constexpr i32 GSSB_FIRST_REPEAT = 500;  // the second step comes no sooner than this after the press

class MyScrollBar : public GSIButton {
public:
    // The button constructor; own fields zero, laid-out frame and pressed
    // part -1, track length and range 1, hotspot flag 1; the record, or flags
    // 12, interval 250, step 1; the target is read.
    MyScrollBar(GSInterface* iface, u32 type, GSFile* file);

    void Draw() override;                                 // 0
    u32 HandleEvent(u32 flags) override;                  // 1
    // 6: lays the parts out; the bounding rectangle of the four parts (the
    // button's own rectangle when rect is null).
    bool GetFrameRect(i32 frame, GSRect* rect) override;
    bool Save(GSFile* file) override;                     // 9

    // The layout: the parts' frames and the track's geometry; false without
    // an interface animation.
    bool Layout();
    // Reads count, page and top of the target (a GSScrollTarget: a list or a
    // text display); false when there is none or it has nothing to scroll.
    bool ReadTarget();
    // Sets the target's top row or first line from the thumb.
    void SetTarget();
    // Pixels per value unit (track length / range).
    f32 PixelsPerUnit() const;
    // A part's frame rectangle in buffer coordinates (the thumb at its place
    // along the track); false without it.
    bool PartRect(i32 first, GSRect* rect);
    // Frames per part: the button's frame count, else the run of frames from
    // the base frame up to the next frame that starts a tag.
    i32 PartsPerFrame() const;

    // ---- fields after the button's, in order ------------------------------------------
    u32 targetId;         // 0 = none
    f32 thumb;            // pixels along the track, 0 .. track length
    f32 drawnThumb;
    i32 laidOutFrame;     // -1 = none
    u32 barFlags;         // GSSB_*
    i32 dragOffset;
    i32 repeatInterval;   // ms
    i32 step;             // value units per arrow step
    u32 pressTime;
    u32 nextRepeat;       // ms after the press; 0 none yet (thumb: 1 once dragging)
    i32 trackLength;      // at least 1
    i32 trackStart;       // thumb frame's offset from the track frame along the axis
    i32 pressedPart;      // first frame of the held part; -1 = none
    i32 arrowAFrame;
    i32 arrowBFrame;
    i32 thumbFrame;
    i32 trackFrame;
    i32 value;            // the target's top row or first line
    i32 range;            // count - page, at least 1
    i32 page;
    i32 pointerPart;      // 1 the pointer was put on arrow A, 0 on arrow B

private:
    // The button of the target id when it is a scroll target, else null.
    GSScrollTarget* Target() const;
    // Tests one part; returns 0x100 while it is held, 0x200 at a repeat.
    u32 TestPart(i32 first, i32 count, i32* frame);
    bool Repeats(u32 now);
    void PointerToPart(i32 first);
};

// Sets the scroll bar's value (thumb = value x track length / range); 1, or 0
// when the id is no scroll bar or its range is 0.
i32 SetScrollBarValue(u32 id, i32 value);
// Lays out, reads the target and puts the thumb at the fraction of the track.
i32 SetScrollBarFraction(u32 id, f32 fraction);

// The arrow keys over the focused scroll bar: Up puts the pointer on arrow A
// (1; -2 when it is there already), Down on arrow B (1; 2 when there
// already); other keys, or no focused scroll bar: 0. On -2 and 2 the focus
// engine moves on.
i32 HandleControlArrowKey(u32 key);
// Moves the pointer to a button (16: the Enter button, 32: the Esc button of
// the focused group, or of any group without a focus), with activate sending
// the events of a change of the active hotspot; the id becomes the focus id.
// Returns the previous focus id; 0 changes nothing.
u32 MoveCursorToButton(u32 id, i32 activate);
u32 GetFocusId();

// Moves the mouse pointer onto a point of a buffer (its origin taken off,
// through its window, else the main window, to the screen); false when the
// pointer could not be moved.
bool MovePointerTo(GSBuffer* buffer, i32 x, i32 y);
