// Frame buffers: life, the ring and the current buffer, and the state
// operations (clip rectangle, colour, flags, font, origin).
#include "applib/buffer.h"

#include <new>

#include "base/memory.h"
#include "applib/dirty.h"
#include "applib/failreport.h"
#include "applib/font.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"

namespace {

// Buffer is null only until the first buffer joins the ring, and again once the default buffer has
// been destroyed. The other fields are plain copies, so code that writes a buffer's colour or
// drawFlags has to end in RefreshCopies.
GSCurrentBuffer g_current{};
GSBuffer* g_default = nullptr;
// Shared by all buffers: each AsBitmap call overwrites the view that earlier calls returned.
GSBitmap g_bitmapView{};

}  // namespace

// ---- life ---------------------------------------------------------------------------------

void GSBuffer::Construct(i32 w, i32 h, i32 bitsPerPixel) {
    type = kMemory;
    next = nullptr;
    pixels = nullptr;
    palette = nullptr;
    target = nullptr;
    dirty = nullptr;
    width = w;
    height = h;
    bytesPerPixel = bitsPerPixel / 8;
    stride = BitmapStride(bytesPerPixel, w);
    clipX = 0;
    clipY = 0;
    clipWidth = w;
    clipHeight = h;
    originX = 0;
    originY = 0;
    colour = 0;
    drawFlags = GSBUF_TRANSPARENT;
    font = nullptr;
    // Join the ring right after the current buffer; the first buffer forms a
    // ring of one and becomes current.
    if (g_current.buffer == nullptr) {
        // The fields must be filled in by now, because SetCurrent copies width, height, colour and
        // drawFlags out of them.
        next = this;
        SetCurrent(this);
    } else {
        // Takes over the current buffer's successor before that link is overwritten. With a ring
        // D, A and D current, a new B gives D, B, A and back to D.
        next = g_current.buffer->next;
        g_current.buffer->next = this;
    }
}

// Runs inside the initialisation of the static in GetDefault, so it calls Construct directly and
// reaches SetCurrent, which does not go through GetDefault. Entering that initialisation a second
// time would be undefined behaviour.
GSBuffer::GSBuffer(DefaultTag) {
    g_default = this;
    Construct(1, 1, 8);
    AllocateImage();
}

GSBuffer::GSBuffer(i32 w, i32 h, i32 bitsPerPixel, bool allocateNow) {
    // Finishing the default buffer before this one also means that a buffer with static lifetime
    // is destroyed ahead of it.
    GetDefault();  // the default buffer is the first buffer made
    Construct(w, h, bitsPerPixel);
    if (allocateNow) AllocateImage();
}

GSBuffer::~GSBuffer() {
    if (g_default == this) {
        // The default buffer leaves the ring alone; it goes last, at exit.
        if (g_current.buffer == this) g_current = GSCurrentBuffer{};
        g_default = nullptr;
    } else {
        ReleaseBufferInput(this);
        // The links run one way only, so the predecessor is found by walking the whole ring round
        // to this buffer.
        if (next != nullptr && next != this) {
            GSBuffer* before = next;
            while (before->next != this) before = before->next;
            before->next = next;
        }
        next = nullptr;
        if (g_current.buffer == this) {
            // The default buffer takes over, not whichever buffer was current earlier; SetCurrent
            // also refreshes the copies, which would otherwise still describe the dying buffer.
            if (g_default != nullptr) {
                SetCurrent(g_default);
            } else {
                g_current = GSCurrentBuffer{};
            }
        }
    }
    MemFree(pixels);
    pixels = nullptr;
    delete palette;
    palette = nullptr;
    if (dirty != nullptr) {
        dirty->Clear();
        delete dirty;
        dirty = nullptr;
    }
}

void GSBuffer::AllocateImage() {
    // A second call does nothing, and a buffer with a zero dimension stays without pixels and
    // without a report. Negative sizes pass this test, skip the allocation below and end in the
    // failure report.
    if (pixels != nullptr || width == 0 || height == 0 || stride == 0) return;
    if (width > 0 && height > 0 && stride > 0) {
        // Both factors are widened before multiplying: a stride of 50000 and a height of 50000
        // give 2500000000, more than an i32 can hold.
        pixels = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)));
    }
    if (pixels == nullptr) {
        FailureReport(
            "GSBuffer::AllocateImage : Unable to allocate image for buffer!\nWidth = %d,  Height = %d,  Stride = %d",
            width, height, stride);
    }
    // A palette that is already there is kept. An 8-bit buffer built without allocateNow has none
    // until this runs, and a failed allocation leaves it null, which is why users of palette test
    // it.
    if (bytesPerPixel == 1 && palette == nullptr) palette = new (std::nothrow) GSPalette(nullptr, false);
}

// ---- the ring and the current buffer ------------------------------------------------------------

GSBuffer* GSBuffer::SetCurrent(GSBuffer* buffer) {
    GSBuffer* previous = g_current.buffer;
    // Null changes nothing and merely asks for the current buffer.
    if (buffer == nullptr) return previous;
    // Has to come before RefreshCopies, which returns at once for a buffer that is not current.
    g_current.buffer = buffer;
    buffer->RefreshCopies();
    return previous;
}

GSBuffer* GSBuffer::GetCurrent() {
    GetDefault();
    return g_current.buffer;
}

GSBuffer* GSBuffer::GetDefault() {
    static GSBuffer defaultBuffer{DefaultTag{}};
    (void)defaultBuffer;
    return g_default;  // null once it is gone, at exit
}

bool GSBuffer::IsDefault() const { return this == g_default; }

const GSCurrentBuffer& CurrentBuffer() {
    GSBuffer::GetDefault();
    return g_current;
}

void GSBuffer::RefreshCopies() {
    // The setters call this for whichever buffer they changed; only the current one may write the
    // copies.
    if (g_current.buffer != this) return;
    g_current.width = width;
    g_current.height = height;
    g_current.colour = colour;
    g_current.drawFlags = drawFlags;
}

// ---- virtual operations with nothing to do here --------------------------------------------------

i32 GSBuffer::Prepare(i32) { return 0; }
void GSBuffer::Unprepare(i32) {}
void GSBuffer::RealizePalette(i32) {}

void GSBuffer::SetPalette(const GSPalette* from) {
    // A buffer without its own palette ignores the call; none is created here.
    if (palette != nullptr && from != nullptr) palette->Copy(*from);
}

win::HDC GSBuffer::GetDC() { return nullptr; }
void GSBuffer::ReleaseDC(win::HDC) {}
win::HWND GSBuffer::GetWindow() { return nullptr; }
void GSBuffer::Paint(win::HWND, win::HDC) {}

// ---- state ---------------------------------------------------------------------------------------

GSBitmap* GSBuffer::AsBitmap() {
    // The view holds 16-bit fields, so width, height and stride must each be at most 32767 to come
    // through unchanged.
    g_bitmapView.width = static_cast<i16>(width);
    g_bitmapView.height = static_cast<i16>(height);
    g_bitmapView.bytesPerPixel = static_cast<i16>(bytesPerPixel);
    g_bitmapView.stride = static_cast<i16>(stride);
    // The view borrows the pixels, which are null before AllocateImage and gone after the buffer's
    // destructor.
    g_bitmapView.pixels = pixels;
    g_bitmapView.remap = palette != nullptr ? palette->Table16() : nullptr;
    return &g_bitmapView;
}

u32 GSBuffer::SetColor(u32 c) {
    if (IsDefault()) return 0;
    const u32 previous = colour;
    // Keeps the index within 0 to 255 for the table lookup below; 0x1234 becomes 0x34.
    if ((c & GSCOLOR_RGB) == 0) c &= 0xFF;  // a palette index
    // A 16-bit buffer stores real colours, so an index is resolved now, through the program
    // palette and not through the buffer's own. Later palette changes do not alter the stored
    // colour.
    if (bytesPerPixel == 2 && (c & GSCOLOR_RGB) == 0) {
        const GSPaletteEntry& e = ProgramPalette().entries[c];
        c = GSCOLOR_RGB | ToRGB555(e.red, e.green, e.blue);
    } else if (bytesPerPixel == 1 && (c & GSCOLOR_RGB) != 0 && palette != nullptr) {
        // Spreads the three 5-bit parts into the top of a byte each. Pure red, 0x17C00, gives
        // 0xF8, 0, 0; the low three bits stay zero, so full intensity is 248.
        const u8 rgb[3] = {static_cast<u8>((c >> 7) & 0xF8), static_cast<u8>((c >> 2) & 0xF8),
                           static_cast<u8>((c << 3) & 0xF8)};
        c = static_cast<u32>(palette->FindNearest(rgb, 0, GSPalette::kEntries));
    }
    colour = c;
    RefreshCopies();
    // This is the stored form, not what the caller once passed: an index set on a 16-bit buffer
    // comes back as an RGB colour. Passing it to SetColor again restores it.
    return previous;
}

u32 GSBuffer::SetFlags(u32 mask) {
    // A mask with bits above the low twelve is refused and all current flags are returned, not
    // just those in the mask. This test precedes the default buffer's, so it applies there too.
    if ((mask & ~0xFFFu) != 0) return drawFlags;
    if (IsDefault()) return 0;
    const u32 previous = drawFlags;
    drawFlags |= mask;
    // ClearFlags leaves the list in place, so setting the flag again reuses it. If the allocation
    // fails the flag is still set while dirty stays null.
    if (dirty == nullptr && (drawFlags & GSBUF_DIRTY) != 0) {
        dirty = new (std::nothrow) GSDirty{};
        if (dirty != nullptr) dirty->flags = GSDIRTY_MADE | GSDIRTY_MERGE;
    }
    RefreshCopies();
    // With flags 0x001, a mask of 0x011 returns 0x001 and leaves 0x011. The bits newly set are the
    // mask without the returned bits, here 0x010, and clearing those undoes the call.
    return previous & mask;
}

u32 GSBuffer::ClearFlags(u32 mask) {
    if (mask > 4095) return drawFlags;
    if (IsDefault()) return 0;
    const u32 previous = drawFlags;
    drawFlags &= ~mask;
    RefreshCopies();
    return previous & mask;
}

GSFont* GSBuffer::SetFont(GSFont* f) {
    if (IsDefault()) return nullptr;
    // The font is not among the current buffer's copies, so no refresh is needed.
    GSFont* previous = font;
    font = f;
    return previous;
}

void GSBuffer::SetOrigin(i32 x, i32 y) {
    if (IsDefault()) return;
    originX = x;
    originY = y;
}

void GSBuffer::GetOrigin(i32* x, i32* y) const {
    // The outputs are left untouched on the default buffer, so callers should initialise them.
    if (IsDefault()) return;
    if (x != nullptr) *x = originX;
    if (y != nullptr) *y = originY;
}

void GSBuffer::GetClipRect(GSRect* rect) const {
    if (rect != nullptr) *rect = GSRect{clipX, clipY, clipWidth, clipHeight};
}

void GSBuffer::GetClipEdges(GSEdges* edges) const {
    if (edges != nullptr) *edges = GSEdges{clipX, clipY, clipX + clipWidth, clipY + clipHeight};
}

void GSBuffer::SetClipRect(GSRect* rect) {
    if (rect == nullptr) return;
    // Kept for the reports, since the caller's rectangle is altered below.
    const GSRect entry = *rect;
    bool changed = false;
    if (rect->x < 0) {
        // Moves the left edge to 0 while the right edge stays: x -10 and width 50 become 0 and 40.
        rect->width += rect->x;
        rect->x = 0;
        changed = true;
    } else if (rect->x > width) {
        // An x equal to the buffer width gets past this test and yields an empty clip of width 0.
        FailureReport("SetClipRect, x > Buffer width. \nw = %d", rect->x);
        return;
    }
    // The sum is taken in 64 bits so that a huge width cannot overflow. In a buffer 320 wide, x
    // 300 and width 50 are cut to width 20.
    if (i64{rect->x} + rect->width > width) {
        rect->width = width - rect->x;
        changed = true;
    }
    // Catches rectangles wholly left of the buffer: x -50 and width 30 leave -20. The old clip
    // stays in force, but the caller's rectangle has already been changed.
    if (rect->width < 0) {
        FailureReport("SetClipRect, width < 0. \nx = %d, w = %d", entry.x, entry.width);
        return;
    }
    if (rect->y < 0) {
        rect->height += rect->y;
        rect->y = 0;
        changed = true;
    } else if (rect->y > height) {
        FailureReport("SetClipRect, y > Buffer height. \nh = %d", rect->y);
        return;
    }
    if (i64{rect->y} + rect->height > height) {
        rect->height = height - rect->y;
        changed = true;
    }
    if (rect->height < 0) {
        FailureReport("SetClipRect, height < 0. \ny = %d, h = %d", entry.y, entry.height);
        return;
    }
    // Clamping is reported yet still takes effect; only the early returns above refuse the
    // rectangle.
    if (changed) {
        FailureReport("SetClipRect, rect bigger than buffer size. \nx = %d \ny = %d \nw = %d\n h = %d", entry.x,
                      entry.y, entry.width, entry.height);
    }
    // The fields are written only after both axes have passed, so a refusal never leaves half a
    // new clip.
    clipX = rect->x;
    clipY = rect->y;
    clipWidth = rect->width;
    clipHeight = rect->height;
}

void GSBuffer::SetClipRect(i32 x, i32 y, i32 w, i32 h) {
    const GSRect entry{x, y, w, h};
    bool changed = false;
    if (x < 0) {
        w += x;
        x = 0;
        changed = true;
    }
    if (i64{x} + w > width) {
        // There is no separate test for x beyond the buffer: with width 320, x 400 and w 10 this
        // gives -80, which the next check refuses.
        w = width - x;
        changed = true;
    }
    if (w < 0) {
        FailureReport("SetClipRect, net width < 0. \nw = %d", w);
        return;
    }
    if (y < 0) {
        h += y;
        y = 0;
        changed = true;
    }
    if (i64{y} + h > height) {
        h = height - y;
        changed = true;
    }
    if (h < 0) {
        FailureReport("SetClipRect, net height < 0. \nh = %d", h);
        return;
    }
    if (changed) {
        FailureReport("SetClipRect, rect bigger than buffer size. x = %d \ny = %d \nw = %d\n h = %d", entry.x,
                      entry.y, entry.width, entry.height);
    }
    clipX = x;
    clipY = y;
    clipWidth = w;
    clipHeight = h;
}

void GSBuffer::SetClipRect(GSEdges* edges) {
    if (edges == nullptr) return;
    const GSEdges entry = *edges;
    bool changed = false;
    if (edges->left < 0) {
        edges->left = 0;
        changed = true;
    }
    // Tested after the left edge is clamped, so edges -20 to -5 become 0 to -5 and are refused,
    // while equal edges pass as an empty clip.
    if (edges->right < edges->left) {
        FailureReport("SetClipRect, right < left. \nright = %d \nleft = %d", edges->right, edges->left);
        return;
    }
    if (edges->right > width) {
        edges->right = width;
        changed = true;
    }
    if (edges->top < 0) {
        edges->top = 0;
        changed = true;
    }
    if (edges->bottom < edges->top) {
        FailureReport("SetClipRect, bottom < top. \nbottom = %d \ntop = %d", edges->bottom, edges->top);
        return;
    }
    if (edges->bottom > height) {
        edges->bottom = height;
        changed = true;
    }
    if (changed) {
        FailureReport("SetClipRect, pRect bigger than buffer size. \ntop = %d \nleft = %d \nright = %d \nbottom = %d",
                      entry.top, entry.left, entry.right, entry.bottom);
    }
    clipX = edges->left;
    clipY = edges->top;
    clipWidth = edges->right - edges->left;
    clipHeight = edges->bottom - edges->top;
}

void ReverseBytes32(u32* words, i32 count) {
    if (words == nullptr || count < 1) return;
    for (i32 i = 0; i < count; ++i) {
        const u32 v = words[i];
        // The outer bytes need no mask because the unsigned shifts bring in zeros. 0x11223344
        // becomes 0x44332211.
        words[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
}

// ---- text ----------------------------------------------------------------------------------------

void GSBuffer::DrawText(const char* text, i32 x, i32 y) {
    if (font != nullptr) {
        font->Draw(this, text, x, y, -1);
        return;
    }
    // Without a font a temporary Windows text control draws the whole line
    // into this buffer, made current for it.
    GSBuffer* previous = SetCurrent(this);
    GSWinTextControl control(text, 7);
    control.DrawLine(text, x, y, -1);
    // The control is destroyed at the closing brace, after the previous buffer is current again.
    SetCurrent(previous);
}
