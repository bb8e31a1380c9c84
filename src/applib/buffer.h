// The library's 2D frame buffer: a rectangle of 8-bit palette indices or
// 16-bit RGB555 pixels in memory, with a clip rectangle, a current colour, a
// word of draw flags, an optional font, an optional own palette, an optional
// list of changed rectangles and an optional target buffer into which it
// presents itself. All buffers are linked in one ring; one of them is the
// current buffer. Subclasses present the pixels elsewhere (a window, a
// display surface, the 3D layer) by overriding the twelve virtual operations.
//
// Every drawing operation brackets its pixel work with Prepare(0) and
// Unprepare(0); presentation (Update, the dirty flush) uses Prepare(1) and
// Unprepare(1).
#pragma once

#include "applib/bitmap.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

namespace win {
struct HDC__;
using HDC = HDC__*;  // a device context of the platform layer
}  // namespace win

class GSPalette;
class GSFont;
struct GSDirty;
struct GSSpan;

// x, y, width, height.
struct GSRect {
    i32 x;
    i32 y;
    i32 width;
    i32 height;
};

// left, top, right, bottom (right and bottom exclusive).
struct GSEdges {
    i32 left;
    i32 top;
    i32 right;
    i32 bottom;
};

struct GSPoint {
    i32 x;
    i32 y;
};

// The two ends of a line, both drawn.
struct GSLine {
    i32 x1;
    i32 y1;
    i32 x2;
    i32 y2;
};

// Centre and radii of an ellipse; it fills the box (cx - rx, cy - ry) ..
// (cx + rx - 1, cy + ry - 1).
struct GSEllipse {
    i32 cx;
    i32 cy;
    i32 rx;
    i32 ry;
};

// Draw flags.
inline constexpr u32 GSBUF_TRANSPARENT = 0x001;  // blits skip source pixels of value 0
inline constexpr u32 GSBUF_STIPPLE = 0x004;      // only every other pixel of a checkerboard
inline constexpr u32 GSBUF_FILLED = 0x008;       // DrawRect and DrawEllipse fill
inline constexpr u32 GSBUF_DIRTY = 0x010;        // drawing adds what it touched to the dirty list
inline constexpr u32 GSBUF_SCALE = 0x040;        // Update scales rectangles to the target's size
inline constexpr u32 GSBUF_BEHIND = 0x080;       // write only where the target pixel is 0
inline constexpr u32 GSBUF_REMAP = 0x100;        // 8-bit sources and fill colours pass RemapTable
inline constexpr u32 GSBUF_XOR = 0x200;          // combine by exclusive or

// Bit 16 of a colour: the low 15 bits are RGB555; without it the colour is a
// palette index.
inline constexpr u32 GSCOLOR_RGB = 0x10000;

// The blit index (0-31) that the draw flags select in each blit table.
constexpr u32 BlitIndex(u32 flags) {
    return ((flags & GSBUF_TRANSPARENT) ? 1u : 0u) | ((flags & GSBUF_REMAP) ? 2u : 0u) |
           ((flags & GSBUF_BEHIND) ? 4u : 0u) | ((flags & GSBUF_STIPPLE) ? 8u : 0u) |
           ((flags & GSBUF_XOR) ? 16u : 0u);
}

// The span list of a line or ellipse and the row of its first span.
struct GSSpanState {
    GSSpan* first;
    i32 firstRow;
};

class GSBuffer {
public:
    enum Type : i32 { kMemory = 1, kWindow = 2, kDirectDraw = 3, k3D = 4 };

    // All fields zero; stride = (bytes per pixel x width + 3) & ~3; clip =
    // the whole buffer; draw flags 1; type 1. Joins the ring right after the
    // current buffer. With allocateNow, AllocateImage.
    GSBuffer(i32 width, i32 height, i32 bitsPerPixel, bool allocateNow);
    GSBuffer(const GSBuffer&) = delete;
    GSBuffer& operator=(const GSBuffer&) = delete;

    // ---- virtual operations, in slot order ---------------------------------------------
    // 0: leaves the ring (the current buffer becomes the default buffer when
    // this one was current), frees the pixels, the palette and the dirty list.
    virtual ~GSBuffer();
    // 1: copies a rectangle (clipped to the buffer) to the target buffer;
    // with GSBUF_SCALE the destination is scaled to the target's size; the
    // origin is subtracted from the destination.
    virtual void Update(const GSRect* rect);
    // 2, 3: bracket pixel access (0 drawing, 1 presentation); nothing here.
    virtual i32 Prepare(i32 flag);
    virtual void Unprepare(i32 flag);
    // 4: nothing here.
    virtual void RealizePalette(i32 mode);
    // 5: copies the 256 entries into the own palette when there is one.
    virtual void SetPalette(const GSPalette* palette);
    // 6: rectangle in the current colour, outlined or (GSBUF_FILLED) filled.
    virtual void DrawRect(const GSRect* rect);
    // 7-10: null, nothing, null, nothing here.
    virtual win::HDC GetDC();
    virtual void ReleaseDC(win::HDC dc);
    virtual win::HWND GetWindow();
    virtual void Paint(win::HWND window, win::HDC dc);
    // 11: copies the source rectangle of this buffer onto the target
    // rectangle of another buffer (stretched when the sizes differ); the
    // target's flags and clip rectangle are left as they were.
    virtual void CopyTo(const GSRect* source, GSBuffer* target, const GSRect* targetRect);

    // ---- life --------------------------------------------------------------------------
    // Allocates stride x height bytes (not zero-filled) when there are no
    // pixels yet and width, height and stride are non-zero; an 8-bit buffer
    // gets its own palette.
    void AllocateImage();

    // ---- the ring and the current buffer ----------------------------------------------
    // Makes the buffer current and refreshes the current-buffer copies;
    // returns the previous current buffer.
    static GSBuffer* SetCurrent(GSBuffer* buffer);
    static GSBuffer* GetCurrent();
    // The 1 x 1, 8-bit buffer that exists for the whole run; drawing and the
    // setters do nothing on it. It is the first buffer made.
    static GSBuffer* GetDefault();
    bool IsDefault() const;

    // ---- state -------------------------------------------------------------------------
    // Fills the one static bitmap view with this buffer's size, depth, stride,
    // pixels and its palette's RGB555 table (null without a palette).
    GSBitmap* AsBitmap();
    // Each returns the previous value (0 on the default buffer).
    u32 SetColor(u32 colour);
    u32 SetFlags(u32 mask);    // the bits of the mask that were set before
    u32 ClearFlags(u32 mask);  // the bits of the mask that were set before
    GSFont* SetFont(GSFont* font);
    void SetOrigin(i32 x, i32 y);
    void GetOrigin(i32* x, i32* y) const;  // either may be null
    void GetClipRect(GSRect* rect) const;
    void GetClipEdges(GSEdges* edges) const;
    // The three forms clamp the rectangle to the buffer (reporting what they
    // change or refuse to the failure report); the first and the third work
    // on the caller's rectangle in place.
    void SetClipRect(GSRect* rect);
    void SetClipRect(i32 x, i32 y, i32 width, i32 height);
    void SetClipRect(GSEdges* edges);

    // ---- drawing -----------------------------------------------------------------------
    // Orientation: 1 mirror left-right, 2 mirror top-bottom, 4 a quarter turn
    // clockwise, 8 a half turn (mirrors apply before the turn).
    void Draw(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation);
    void DrawScaled(const GSBitmap* bitmap, i32 x, i32 y, i32 width, i32 height, u32 orientation);
    // The turned forms (8-bit bitmaps into 8-bit buffers only) that Draw and
    // DrawScaled reach with orientation bit 4: the bitmap, mirrored first,
    // turned a quarter clockwise.
    void DrawRotated(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation);
    void DrawScaledRotated(const GSBitmap* bitmap, i32 x, i32 y, i32 width, i32 height, u32 orientation);
    void DrawLine(const GSLine* line);
    void DrawEllipse(const GSEllipse* ellipse);
    void PutPixel(const GSPoint* point);
    void Clear(u32 colour);
    // With a font, the font draws the text; without one, a temporary
    // Windows text control (flags 7) draws the whole line with this buffer
    // made current.
    void DrawText(const char* text, i32 x, i32 y);

    // ---- fields, in order --------------------------------------------------------------
    i32 type;
    GSBuffer* next;        // next buffer of the ring
    u8* pixels;            // top-left pixel; null until allocated
    GSPalette* palette;    // own palette (8-bit buffers); owned
    GSBuffer* target;      // where Update copies to; not owned
    GSDirty* dirty;        // changed rectangles; made when GSBUF_DIRTY is first set; owned
    i32 clipX;
    i32 clipY;
    i32 clipWidth;
    i32 clipHeight;
    i32 stride;
    i32 width;
    i32 height;
    i32 bytesPerPixel;
    i32 originX;           // target coordinates = buffer coordinates - origin
    i32 originY;
    u32 colour;            // palette index, or GSCOLOR_RGB | RGB555
    u32 drawFlags;
    GSFont* font;          // font of DrawText; not owned

private:
    struct DefaultTag {};
    explicit GSBuffer(DefaultTag);
    void Construct(i32 width, i32 height, i32 bitsPerPixel);
    void RefreshCopies();
};

// Copies of the current buffer's fields, kept equal to them by SetCurrent,
// SetColor, SetFlags and ClearFlags.
struct GSCurrentBuffer {
    GSBuffer* buffer;
    i32 width;
    i32 height;
    u32 colour;
    u32 drawFlags;
};
const GSCurrentBuffer& CurrentBuffer();

// Reverses the byte order of each of count 32-bit words in place (nothing for
// a null array or a count below 1).
void ReverseBytes32(u32* words, i32 count);

// Clips the line to the inclusive box (left, top, right, bottom) in 16.16
// fixed point; false when nothing is left.
bool ClipLine(GSLine* line, const GSEdges& box);
// Drops the spans of rows outside the clip rectangle and trims the others to
// its columns (marking them trimmed, or empty when nothing is left); true
// when nothing is visible.
bool ClipSpans(GSSpanState* spans, const GSRect& clip);

