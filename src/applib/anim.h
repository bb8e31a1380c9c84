// Animations: the library's ".gsa" resource. An animation is a list of frames,
// each a box and a list of drawing and sound events (bitmaps from bitmap
// tables, rectangles, lines, sound starts and stops), grouped by numbered tags
// into sequences. Buttons, screens and the game's figures play them frame by
// frame through GSAnim::DrawFrame. Every drawing and sound event goes through
// one of six virtual operations, which a subclass may replace.
//
// ".gsa" file (a tagged-chunk file, little-endian):
//   "ANM:"  "GS"; i16 version (at most 1005); i16 frame map length A;
//           i16 frame record count B; i16 tag count C; event data length D
//           in bytes (u32 from version 1005, else u16); u16 width, u16 height;
//           6 unused bytes (from version 1002);
//           A x u16 frame map;
//           B x (i16 x, y, width, height; u16 event offset in words; 2 unused
//           bytes from version 1002);
//           C x (u16 first frame, u16 tag id);
//           D bytes of u16 event words.
//   "TAG:"  the bitmap table files: u16 count; per entry u16 slot id and a
//           NUL-terminated name relative to the animation's directory.
// Event offsets grow with the records; an offset below the one before stands
// for 65536 words more. Before version 1002 bitmap orientations 1 and 2 were
// stored the other way round.
//
// Events (u16 words: the type, then i16 fields):
//   0, 1  end of the frame
//   2     table slot, bitmap index, x, y, orientation: a bitmap
//   3     x, y, width, height, outline colour, fill word: a rectangle (fill
//         word bit 15: filled with the low 15 bits as colour, then outlined)
//   4     x1, y1, x2, y2, colour: a line
//   5     sound id: play it with 1, 0, 0, -1, 0
//   6     sound id: stop it
//   7     five words: nothing
//   8     sound id, a, b: play it with a, b, 0, -1, 0
#pragma once

#include "base/resource.h"
#include "applib/bitmap.h"
#include "platform/basetypes.h"

class GSBitmapTable;
struct GSRect;
struct GSLine;

inline constexpr char GSA_CHUNK[] = "ANM:";
inline constexpr char GSA_TAG_CHUNK[] = "TAG:";
inline constexpr i32 GSA_VERSION = 1005;      // the newest read
inline constexpr i32 GSA_ALL_FRAMES = 7777;   // GetFrameRect, LoadFrame, LockFrame: every frame
inline constexpr u32 GSA_MIRROR = 1;          // DrawFrame: mirror left-right
inline constexpr u32 GSA_FLIP = 2;            // DrawFrame: flip top-bottom

// Event types and their lengths in words (the type word included).
enum GSAnimEventType : u16 {
    GSA_EV_END = 0,
    GSA_EV_END_FRAME = 1,
    GSA_EV_BITMAP = 2,
    GSA_EV_RECT = 3,
    GSA_EV_LINE = 4,
    GSA_EV_SOUND = 5,
    GSA_EV_STOP_SOUND = 6,
    GSA_EV_NOTHING = 7,
    GSA_EV_SOUND_AB = 8,
};
inline constexpr u32 GSA_EVENT_TYPES = 9;
inline constexpr u8 GSA_EVENT_WORDS[GSA_EVENT_TYPES] = {1, 1, 6, 7, 6, 2, 2, 6, 4};

// One frame record: the frame's box and its first event.
struct GSAnimFrame {
    i16 x;
    i16 y;
    i16 width;
    i16 height;
    const u16* events;  // null when the stored offset lies outside the event data
};

// A tag: the frame it starts at and its id. The list ends with id 0.
struct GSAnimTag {
    u16 firstFrame;
    u16 id;
};

class GSAnim : public GSResource {
public:
    // An empty animation; LoadAnim fills it. Animations live on the heap
    // (new) and go through Remove.
    GSAnim() = default;

    // ---- virtual operations, in slot order ---------------------------------------------
    // 0: drops one reference; when the animation is gone, removes every
    // bitmap table it holds, frees its data and deletes it (true).
    bool Remove() override;
    // 1: GSBuffer::Draw on the current buffer.
    virtual void DrawBitmap(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation);
    // 2: GSBuffer::DrawScaled on the current buffer.
    virtual void DrawBitmapScaled(const GSBitmap* bitmap, i32 x, i32 y, i32 width, i32 height, u32 orientation);
    // 3: the current buffer's DrawRect (filled when its GSBUF_FILLED is set).
    virtual void FillRect(const GSRect* rect);
    // 4: GSBuffer::DrawLine on the current buffer.
    virtual void DrawLine(const GSLine* line);
    // 5: plays the sound with the five words (SoundPlay).
    virtual void PlaySound(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5);
    // 6: stops the sound (SoundStop).
    virtual void StopSound(i32 id);

    // ---- frames and tags ---------------------------------------------------------------
    // Runs frame n's events at (x, y) into the current buffer; flags
    // GSA_MIRROR, GSA_FLIP. False for a frame out of range, a frame without
    // a record or a scale factor of 0.
    bool DrawFrame(i32 n, i32 x, i32 y, u32 flags);
    // The id of the tag starting at the frame (0 when none), -1 for a frame
    // out of range.
    i32 GetFrameTag(i32 frame) const;
    // The tag's first frame; tag -1 gives the frame count, a tag id that no
    // tag has gives -1.
    i32 GetTagFirstFrame(i32 tag) const;
    // Frames from the tag's first frame to the next tag's first frame (to
    // the end for the last tag); 0 for a tag id that no tag has; tag -1 gives
    // the frame count.
    i32 GetTagFrameCount(i32 tag) const;
    // The frame's box; GSA_ALL_FRAMES gives the union of every frame's box
    // and (0, 0, width, height). False for a frame out of range.
    bool GetFrameRect(i32 frame, GSRect* rect) const;
    // Loads the bitmaps and preloads the sounds (SoundLoad) the frame uses;
    // GSA_ALL_FRAMES loads every bitmap of every table.
    void LoadFrame(i32 frame);
    // Adds delta to the lock count of each bitmap table the frame's bitmap
    // events use; GSA_ALL_FRAMES: of every table.
    void LockFrame(i32 frame, i32 delta);

    // The record frame n uses, or null (out of range, or a frame map entry
    // naming no record).
    const GSAnimFrame* FrameRecord(i32 n) const;

    // ---- fields, after the resource's -----------------------------------------------------
    void* data = nullptr;              // one zero-filled block holding the arrays below
    u16* frameMap = nullptr;           // frame number -> record; null: frame n uses record n
    GSAnimFrame* frames = nullptr;     // recordCount records
    GSAnimTag* tags = nullptr;         // tagCount tags and the ending pair; null without tags
    const u16* events = nullptr;       // eventWords words of event data
    u32 eventWords = 0;
    i32 frameCount = 0;                // the map's length, or the record count without a map
    i32 recordCount = 0;
    i32 width = 0;                     // the animation's box (mirroring and flipping)
    i32 height = 0;
    i32 tagCount = 0;
    i32 slotCount = 0;                 // table slots; slot 0 stays null
    GSBitmapTable** tables = nullptr;  // slot id -> table or null
    // Positions and bitmap sizes are scaled by num / den when either pair
    // differs; all 1 after loading.
    i32 scaleXNum = 1;
    i32 scaleXDen = 1;
    i32 scaleYNum = 1;
    i32 scaleYDen = 1;

protected:
    ~GSAnim() override = default;

private:
    void RunEvents(const GSAnimFrame& r, i32 x, i32 y, u32 flags);
    void DrawBitmapEvent(const GSAnimFrame& r, const i16* f, i32 x, i32 y, u32 flags);
    void RectEvent(const GSAnimFrame& r, const i16* f, i32 x, i32 y, u32 flags);
    void LineEvent(const GSAnimFrame& r, const i16* f, i32 x, i32 y, u32 flags);
    GSBitmapTable* TableOf(i32 slot) const;
    bool Scaling() const { return scaleXNum != scaleXDen || scaleYNum != scaleYDen; }
    i32 ScaleX(i32 v) const;
    i32 ScaleY(i32 v) const;
};

// The animation loaded from the file (one already registered under the name
// gains a reference), filled into the given object when one is given (the
// caller's subclass), else into a new GSAnim; null on failure (last error 2
// for a bad or too new file). A given object that the load did not take stays
// the caller's (free it with Remove); it is removed when the load fails after
// taking it. The bitmap tables named in "TAG:" are loaded with the
// process-wide default bitmap-table flags.
GSAnim* LoadAnim(const char* name, GSAnim* anim = nullptr);
