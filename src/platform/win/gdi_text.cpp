// Text output on device contexts: extents, TextOutA and the text colours.
#include <algorithm>

#include "platform/win/gdi_font.h"
#include "platform/win/kernel.h"

namespace win {

using namespace gdi;

namespace {

// Sum of the advances of count characters.
LONG Extent(Font* font, LPCSTR text, int count) {
    LONG width = 0;
    // The cast keeps codes above 127 from turning negative where char is signed, since Advance
    // takes a code from 0 to 255.
    for (int i = 0; i < count; ++i) width += font->Advance(static_cast<u8>(text[i]));
    return width;
}

}  // namespace

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    // Held to the end, because the DC and font are raw pointers that another thread could
    // otherwise free in the middle of the call.
    std::lock_guard guard(Lock());
    Font* font = RealizedFont(FindDc(dc));
    if (!font || !size || count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A count of 0 gives a width of 0 but still the full line height.
    size->cx = Extent(font, text, count);
    size->cy = font->Metrics().tmHeight;
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    Font* font = RealizedFont(d);
    if (!font || count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Surface target = d->Target();
    // Having nothing to draw into, or no text, counts as success.
    if (!target.top || count == 0) return TRUE;

    const TEXTMETRICA& tm = font->Metrics();
    // The background must go down before the glyphs, or it would wipe out their ink. With x = 5
    // and advances 7 and 8, right is 20 and columns 5 to 19 are filled.
    if (d->backMode == OPAQUE) {
        const LONG right = x + Extent(font, text, count);
        const u32 back = PixelValue(target, d->backColour);
        for (LONG py = std::max<LONG>(y, 0); py < std::min<LONG>(y + tm.tmHeight, target.height); ++py)
            for (LONG px = std::max<LONG>(x, 0); px < std::min<LONG>(right, target.width); ++px)
                PutPixel(target, px, py, back);
    }
    const u32 ink = PixelValue(target, d->textColour);
    LONG pen = x;
    for (int i = 0; i < count; ++i) {
        const GlyphImage* g = font->Mono(static_cast<u8>(text[i]));
        if (!g) continue;
        if (!g->empty) {
            const LONG left = pen + g->originX;
            // y is the top of the line, not the base line: with y = 10, tmAscent = 12 and originY
            // = 9, the glyph's top row is 13.
            const LONG top = y + tm.tmAscent - g->originY;
            for (UINT row = 0; row < g->height; ++row) {
                const LONG py = top + static_cast<LONG>(row);
                // Only rows are clipped here; PutPixel drops columns outside the surface.
                if (py < 0 || py >= target.height) continue;
                const u8* bits = g->bits.data() + row * g->stride;
                // Column 10 is tested in byte 1 with mask 0x20.
                for (UINT col = 0; col < g->width; ++col)
                    if (bits[col >> 3] & (0x80 >> (col & 7))) PutPixel(target, left + static_cast<LONG>(col), py, ink);
            }
        }
        // Outside the ink test, so a blank character still moves the pen.
        pen += g->advance;
    }
    return TRUE;
}

namespace {

// Sets one of the DC's colours; the previous one, or CLR_INVALID for an unknown DC.
COLORREF ExchangeColour(HDC dc, COLORREF Dc::*field, COLORREF colour) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    const COLORREF previous = d->*field;
    d->*field = colour;
    return previous;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF colour) { return ExchangeColour(dc, &Dc::textColour, colour); }

COLORREF SetBkColor(HDC dc, COLORREF colour) { return ExchangeColour(dc, &Dc::backColour, colour); }

int SetBkMode(HDC dc, int mode) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    // Both modes are nonzero, so a return of 0 can only mean failure.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int previous = d->backMode;
    d->backMode = mode;
    return previous;
}

}  // namespace win
