/*
 * Draws a frame and its filling into a buffer from consecutive bitmaps of a table. DrawBitmapBox
 * fetches the bitmaps it needs before it draws, so a missing one leaves the buffer untouched. It
 * then paints the fill, the tiled edges and the corners in that order; a fill over the whole
 * rectangle therefore lies beneath the frame. Tile works by narrowing the buffer's clip rectangle
 * and putting it back, and the sums run in i64 so that extreme rectangles cannot overflow.
 */
#include "applib/bitmapbox.h"

#include "applib/bitmaptable.h"

namespace {

// The order is that of the bitmaps in the table: piece k is read from index first + k, so the
// enumerators cannot be reordered.
enum Piece { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight, kCentre };

// Tiles the bitmap from (x, y) across the strip x .. right, y .. bottom
// (exclusive ends), clipped to the strip and to the buffer's clip rectangle;
// the clip rectangle is restored afterwards.
void Tile(GSBuffer* buffer, const GSBitmap* bitmap, i64 x, i64 y, i64 right, i64 bottom) {
    if (bitmap->width < 1 || bitmap->height < 1) return;
    GSRect saved;
    buffer->GetClipRect(&saved);
    const i64 left = x > saved.x ? x : saved.x;
    const i64 top = y > saved.y ? y : saved.y;
    const i64 clipRight = i64{saved.x} + saved.width, clipBottom = i64{saved.y} + saved.height;
    const i64 r = right < clipRight ? right : clipRight;
    const i64 b = bottom < clipBottom ? bottom : clipBottom;
    if (left >= r || top >= b) return;

    buffer->SetClipRect(static_cast<i32>(left), static_cast<i32>(top), static_cast<i32>(r - left),
                        static_cast<i32>(b - top));
    // Only the tiles that reach into the visible part are drawn.
    const i64 w = bitmap->width, h = bitmap->height;
    // Starts at the last tile boundary at or before the visible edge, which keeps the pattern
    // anchored to x and y. With x = -50, left = 0 and w = 16, 50 / 16 gives 3 whole tiles skipped
    // and startX = -2.
    const i64 startX = x + (left - x) / w * w, startY = y + (top - y) / h * h;
    for (i64 ty = startY; ty < b; ty += h)
        for (i64 tx = startX; tx < r; tx += w) buffer->Draw(bitmap, static_cast<i32>(tx), static_cast<i32>(ty), 0);
    buffer->SetClipRect(saved.x, saved.y, saved.width, saved.height);
}

}  // namespace

void DrawBitmapBox(GSBuffer* buffer, GSBitmapTable* table, u32 first, GSRect rect, u32 colour) {
    if (buffer == nullptr || table == nullptr) return;
    const i64 x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (x >= buffer->width || y >= buffer->height || x + w <= 0 || y + h <= 0) return;

    const u32 fill = colour & ~BOX_FILL_WHOLE;
    const i32 pieces = fill == BOX_TILE_CENTRE ? 9 : 8;
    const GSBitmap* bitmap[9] = {};
    for (i32 i = 0; i < pieces; ++i) {
        const i64 index = i64{first} + i;
        if (index > 0x7FFFFFFF) return;
        bitmap[i] = table->GetBitmap(static_cast<i32>(index));
        if (bitmap[i] == nullptr) return;
    }
    const GSBitmap& tl = *bitmap[kTopLeft];
    const GSBitmap& tr = *bitmap[kTopRight];
    const GSBitmap& bl = *bitmap[kBottomLeft];
    const GSBitmap& br = *bitmap[kBottomRight];

    // Without room between the corners there is no inside: with 8-pixel corners, a box 16 wide
    // gets no fill and one 17 wide does.
    if (fill != BOX_NO_FILL && w > i64{tl.width} + br.width && h > i64{tl.height} + br.height) {
        i64 fx = x, fy = y, fw = w, fh = h;
        if (!(colour & BOX_FILL_WHOLE)) {
            fx += tl.width;
            fy += tl.height;
            fw -= i64{tl.width} + br.width;
            fh -= i64{tl.height} + br.height;
        }
        if (fill == BOX_TILE_CENTRE) {
            Tile(buffer, bitmap[kCentre], fx, fy, fx + fw, fy + fh);
        } else {
            // Clipped to the buffer first so that the rectangle fits in i32.
            const i64 left = fx > 0 ? fx : 0, top = fy > 0 ? fy : 0;
            const i64 right = fx + fw < buffer->width ? fx + fw : buffer->width;
            const i64 bottom = fy + fh < buffer->height ? fy + fh : buffer->height;
            if (left < right && top < bottom) {
                // The flag is cleared afterwards only if SetFlags returned zero, so a buffer that
                // was already in filled mode stays in it.
                const u32 wasFilled = buffer->SetFlags(GSBUF_FILLED);
                const u32 oldColour = buffer->SetColor(fill);
                const GSRect area{static_cast<i32>(left), static_cast<i32>(top), static_cast<i32>(right - left),
                                  static_cast<i32>(bottom - top)};
                buffer->DrawRect(&area);
                buffer->SetColor(oldColour);
                if (!wasFilled) buffer->ClearFlags(GSBUF_FILLED);
            }
        }
    }

    Tile(buffer, bitmap[kTop], x + tl.width, y, x + w - tr.width, y + bitmap[kTop]->height);
    const i64 bottomY = y + h - bitmap[kBottom]->height;
    Tile(buffer, bitmap[kBottom], x + bl.width, bottomY, x + w - br.width, y + h);
    Tile(buffer, bitmap[kLeft], x, y + tl.height, x + bitmap[kLeft]->width, y + h - bl.height);
    const i64 rightX = x + w - bitmap[kRight]->width;
    Tile(buffer, bitmap[kRight], rightX, y + tr.height, x + w, y + h - br.height);

    auto corner = [&](const GSBitmap& b, i64 cx, i64 cy) {
        // A bitmap is at most 0x7FFF pixels on a side, so a corner starting further left or above
        // than that cannot reach the buffer. The test also keeps the casts to i32 within range.
        if (cx < -0x7FFF || cy < -0x7FFF || cx >= buffer->width || cy >= buffer->height) return;
        buffer->Draw(&b, static_cast<i32>(cx), static_cast<i32>(cy), 0);
    };
    corner(tl, x, y);
    corner(tr, x + w - tr.width, y);
    corner(bl, x, y + h - bl.height);
    corner(br, x + w - br.width, y + h - br.height);
}
