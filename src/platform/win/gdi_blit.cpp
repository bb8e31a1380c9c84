// Pixels through GDI: brushes and FillRect, DIB sections and their colour
// tables, BitBlt and StretchBlt between any two depths, the display's device
// capabilities, logical palettes (which change no colour on this true-colour
// display) and polygon regions.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/kernel.h"

namespace win::gdi {
namespace {

// What a source pixel value becomes on the destination: the value itself
// when both read pixels alike, else through the colour (kept per value for
// sources of up to 16 bits whenever a colour table is involved).
class Converter {
public:
    Converter(const Surface& source, const Surface& dest) : source_(source), dest_(dest) {
        identity_ = source.bitsPerPixel == dest.bitsPerPixel &&
                    (source.bitsPerPixel >= 16 || SameColours(source, dest));
        const bool indexed = source.bitsPerPixel <= 8 || dest.bitsPerPixel <= 8;
        if (!identity_ && indexed && source.bitsPerPixel <= 16) {
            const std::size_t n = std::size_t{1} << source.bitsPerPixel;
            table_.assign(n, 0);
            known_.assign(n, 0);
            // A colour table's few values are all worked out at once.
            if (source.bitsPerPixel <= 8) {
                for (std::size_t v = 0; v < n; ++v) table_[v] = PixelValue(dest_, ColourOf(source_, static_cast<u32>(v)));
                known_.assign(n, 1);
                full_ = true;
            }
        }
    }

    bool Identity() const { return identity_; }
    // The whole table of a source of up to 8 bits (null for other sources).
    const u32* Table() const { return full_ ? table_.data() : nullptr; }

    u32 operator()(u32 value) {
        if (identity_) return value;
        if (!table_.empty()) {
            if (!known_[value]) {
                table_[value] = PixelValue(dest_, ColourOf(source_, value));
                known_[value] = 1;
            }
            return table_[value];
        }
        return PixelValue(dest_, ColourOf(source_, value));
    }

private:
    static bool SameColours(const Surface& a, const Surface& b) {
        if (a.colourCount != b.colourCount) return false;
        for (UINT i = 0; i < a.colourCount; ++i) {
            const RGBQUAD& p = a.colours[i];
            const RGBQUAD& q = b.colours[i];
            if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
        }
        return true;
    }

    Surface source_;
    Surface dest_;
    bool identity_ = false;
    bool full_ = false;
    std::vector<u32> table_;
    std::vector<u8> known_;
};

void FillValue(const Surface& s, LONG left, LONG top, LONG right, LONG bottom, u32 value) {
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min<LONG>(right, s.width);
    bottom = std::min<LONG>(bottom, s.height);
    if (!s.top || left >= right || top >= bottom) return;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) PutPixel(s, x, y, value);
}

void Fill(const Surface& s, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    if (s.top) FillValue(s, left, top, right, bottom, PixelValue(s, colour));
}

// The value with every bit of a pixel set (WHITENESS).
u32 AllOnes(const Surface& s) {
    switch (s.bitsPerPixel) {
        case 1: return 1;
        case 8: return 0xFF;
        case 16: return 0x7FFF;
        default: return 0xFFFFFF;
    }
}

// The source coordinate under the centre of destination pixel i of n, for a
// source run of m pixels.
LONG Under(LONG i, LONG n, LONG m) {
    return static_cast<LONG>((static_cast<long long>(2 * i + 1) * m) / (2LL * n));
}

// Pixels a DC draws into, a row at a time. A source column of -1 reads as
// kNoPixel, which WriteRow leaves alone.
constexpr u32 kNoPixel = 0xFFFFFFFFu;

void ReadRow(const Surface& s, LONG y, const LONG* columns, std::size_t n, u32* out) {
    const u8* row = s.top + s.stride * y;
    switch (s.bitsPerPixel) {
        case 8:
            for (std::size_t k = 0; k < n; ++k) out[k] = columns[k] < 0 ? kNoPixel : row[columns[k]];
            return;
        case 16:
            for (std::size_t k = 0; k < n; ++k) {
                if (columns[k] < 0) {
                    out[k] = kNoPixel;
                    continue;
                }
                const u8* p = row + 2 * columns[k];
                out[k] = static_cast<u32>(p[0] | (p[1] << 8));
            }
            return;
        case 24:
        case 32: {
            const int bytes = s.bitsPerPixel / 8;
            for (std::size_t k = 0; k < n; ++k) {
                if (columns[k] < 0) {
                    out[k] = kNoPixel;
                    continue;
                }
                const u8* p = row + bytes * columns[k];
                out[k] = static_cast<u32>(p[0] | (p[1] << 8) | (p[2] << 16));
            }
            return;
        }
        default:
            for (std::size_t k = 0; k < n; ++k) out[k] = columns[k] < 0 ? kNoPixel : GetPixel(s, columns[k], y);
            return;
    }
}

// Writes converted values from column x on (x and the n columns lie inside).
void WriteRow(const Surface& s, LONG x, LONG y, const u32* values, std::size_t n, Converter& convert) {
    u8* row = s.top + s.stride * y;
    const u32* table = convert.Table();
    const auto value = [&](std::size_t k) { return table ? table[values[k]] : convert(values[k]); };
    switch (s.bitsPerPixel) {
        case 8:
            for (std::size_t k = 0; k < n; ++k)
                if (values[k] != kNoPixel) row[x + static_cast<LONG>(k)] = static_cast<u8>(value(k));
            return;
        case 16:
            for (std::size_t k = 0; k < n; ++k) {
                if (values[k] == kNoPixel) continue;
                const u32 v = value(k);
                u8* p = row + 2 * (x + static_cast<LONG>(k));
                p[0] = static_cast<u8>(v);
                p[1] = static_cast<u8>(v >> 8);
            }
            return;
        case 32: {
            u8* p = row + 4 * x;
            for (std::size_t k = 0; k < n; ++k, p += 4) {
                if (values[k] == kNoPixel) continue;
                const u32 v = value(k) & 0xFFFFFFu;
                std::memcpy(p, &v, 4);
            }
            return;
        }
        default:
            for (std::size_t k = 0; k < n; ++k)
                if (values[k] != kNoPixel) PutPixel(s, x + static_cast<LONG>(k), y, value(k));
            return;
    }
}

// Copies n pixels between surfaces of one depth of at least 8 bits that read
// values alike; the 32-bit pixels' top byte becomes 0, as PutPixel leaves it.
void CopyRow(const Surface& from, LONG fx, LONG fy, const Surface& to, LONG x, LONG y, std::size_t n) {
    const std::size_t bytes = static_cast<std::size_t>(from.bitsPerPixel / 8);
    const u8* source = from.top + from.stride * fy + bytes * static_cast<std::size_t>(fx);
    u8* dest = to.top + to.stride * y + bytes * static_cast<std::size_t>(x);
    if (from.bitsPerPixel != 32) {
        std::memcpy(dest, source, n * bytes);
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        u32 v;
        std::memcpy(&v, source + 4 * k, 4);
        v &= 0xFFFFFFu;
        std::memcpy(dest + 4 * k, &v, 4);
    }
}

// Region rows: the crossings of the polygon's edges with the line through
// the pixel centres of row y, each with its direction (+1 downwards).
struct Crossing {
    double x;
    int direction;
};

std::vector<Crossing> RowCrossings(const std::vector<POINT>& points, LONG y) {
    std::vector<Crossing> out;
    const double cy = y + 0.5;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % n];
        if (a.y == b.y) continue;
        const bool aAbove = a.y < cy;
        const bool bAbove = b.y < cy;
        if (aAbove == bAbove) continue;
        const double x = a.x + (cy - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        out.push_back(Crossing{x, b.y > a.y ? 1 : -1});
    }
    std::sort(out.begin(), out.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    return out;
}

bool Inside(int fillMode, int crossings, int winding) {
    return fillMode == WINDING ? winding != 0 : (crossings & 1) != 0;
}

}  // namespace

bool RegionHolds(const std::vector<POINT>& points, int fillMode, LONG x, LONG y) {
    const double cx = x + 0.5;
    int crossings = 0, winding = 0;
    for (const Crossing& c : RowCrossings(points, y)) {
        if (c.x >= cx) break;
        ++crossings;
        winding += c.direction;
    }
    return Inside(fillMode, crossings, winding);
}

std::vector<u8> RegionMask(const std::vector<POINT>& points, int fillMode, LONG width, LONG height) {
    std::vector<u8> mask(static_cast<std::size_t>(std::max<LONG>(width, 0)) * std::max<LONG>(height, 0), 0);
    for (LONG y = 0; y < height; ++y) {
        const std::vector<Crossing> row = RowCrossings(points, y);
        std::size_t next = 0;
        int crossings = 0, winding = 0;
        u8* out = mask.data() + static_cast<std::size_t>(y) * width;
        for (LONG x = 0; x < width; ++x) {
            const double cx = x + 0.5;
            while (next < row.size() && row[next].x < cx) {
                ++crossings;
                winding += row[next].direction;
                ++next;
            }
            out[x] = Inside(fillMode, crossings, winding) ? 1 : 0;
        }
    }
    return mask;
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// ---- brushes and rectangles --------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour) {
    return static_cast<HBRUSH>(AddObject(std::make_unique<Brush>(colour & 0xFFFFFFu, false)));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    if (!d || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    COLORREF colour = 0;
    if (!BrushColour(brush, &colour)) {
        Object* o = FindObject(brush);
        if (o && o->kind() == Object::Kind::Brush) return 1;  // the null brush
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    Fill(d->Target(), rect->left, rect->top, rect->right, rect->bottom, colour);
    return 1;
}

// ---- device-independent bitmaps -----------------------------------------------------

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int depth = h.biBitCount;
    const bool bitFields = h.biCompression == BI_BITFIELDS;
    bool usable = h.biSize >= sizeof(BITMAPINFOHEADER) && h.biPlanes == 1 && h.biHeight != 0 &&
                  (h.biCompression == BI_RGB || (bitFields && depth == 16));
    if (usable && bitFields) {
        DWORD masks[3];
        std::memcpy(masks, info->bmiColors, sizeof masks);
        usable = masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F;
    }
    std::vector<RGBQUAD> colours;
    if (usable && (depth == 1 || depth == 8)) {
        const UINT full = depth == 1 ? 2u : 256u;
        const UINT given = h.biClrUsed == 0 ? full : std::min<UINT>(h.biClrUsed, full);
        colours.assign(full, RGBQUAD{0, 0, 0, 0});
        std::copy(info->bmiColors, info->bmiColors + given, colours.begin());
    }
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    HBITMAP bitmap = usable ? CreateBitmapObject(h.biWidth, height, depth, h.biHeight > 0, std::move(colours))
                            : nullptr;
    if (!bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bits) *bits = FindBitmap(bitmap)->Bits();
    return bitmap;
}

namespace {

// The colours of n palette indices (table: 256 entries) as the window's
// pixels. Every frame the game shows passes through here, a lookup per pixel:
// in a sanitizer-built program the checks of each read and write (and the
// fuzzers' comparison hooks) cost a quarter of a scripted run's processor
// time, so this loop goes unchecked and touches only the caller's two row
// buffers, whose copies from the source and to the destination are checked
// whole.
#if defined(__clang__)
__attribute__((no_sanitize("address", "coverage")))
#endif
void LookUpRow(const u8* indices, const u32* table, u32* out, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out[k] = table[indices[k]] & 0xFFFFFFu;
}

// The colour table of the DIB in a memory DC (null without one).
std::vector<RGBQUAD>* TableOf(HDC dc) {
    Dc* d = FindDc(dc);
    if (!d || d->kind() != Dc::Kind::Memory || !d->bitmap || d->bitmap->stock) return nullptr;
    std::vector<RGBQUAD>& colours = d->bitmap->Colours();
    return colours.empty() ? nullptr : &colours;
}

}  // namespace

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
    std::lock_guard guard(Lock());
    std::vector<RGBQUAD>* table = TableOf(dc);
    if (!table || !colours || start >= table->size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(table->size()) - start);
    std::copy(colours, colours + n, table->begin() + start);
    return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
    std::lock_guard guard(Lock());
    std::vector<RGBQUAD>* table = TableOf(dc);
    if (!table || !colours || start >= table->size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(table->size()) - start);
    std::copy(table->begin() + start, table->begin() + start + n, colours);
    return n;
}

// ---- blits ------------------------------------------------------------------------------

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                int sourceHeight, DWORD rop) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dest);
    const bool fill = rop == BLACKNESS || rop == WHITENESS;
    Dc* s = fill ? nullptr : FindDc(source);
    if (!d || (!fill && (!s || rop != SRCCOPY)) || width < 0 || height < 0 || sourceWidth < 0 ||
        sourceHeight < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Surface to = d->Target();
    if (fill) {
        FillValue(to, x, y, x + width, y + height, rop == BLACKNESS ? 0 : AllOnes(to));
        return TRUE;
    }
    Surface from = s->Target();
    if (!to.top || !from.top || width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
    // A DC blitting within its own pixels reads a copy of them.
    std::vector<u8> copy;
    const u8* lowest = from.stride < 0 ? from.top + from.stride * (from.height - 1) : from.top;
    const std::size_t span = static_cast<std::size_t>(from.stride < 0 ? -from.stride : from.stride) *
                             static_cast<std::size_t>(from.height - 1) +
                             (static_cast<std::size_t>(from.width) * from.bitsPerPixel + 7) / 8;
    const u8* toLowest = to.stride < 0 ? to.top + to.stride * (to.height - 1) : to.top;
    const std::size_t toSpan = static_cast<std::size_t>(to.stride < 0 ? -to.stride : to.stride) *
                               static_cast<std::size_t>(to.height - 1) +
                               (static_cast<std::size_t>(to.width) * to.bitsPerPixel + 7) / 8;
    const auto a = reinterpret_cast<std::uintptr_t>(lowest);
    const auto b = reinterpret_cast<std::uintptr_t>(toLowest);
    if (a < b + toSpan && b < a + span) {
        copy.assign(lowest, lowest + span);
        from.top = copy.data() + (from.top - lowest);
    }
    Converter convert(from, to);
    const LONG first = std::max<LONG>(0, -x);
    const LONG last = std::min<LONG>(width, to.width - x);
    if (first >= last) return TRUE;
    const std::size_t n = static_cast<std::size_t>(last - first);
    // The source column under each destination column (-1: outside the
    // source). The rows' memory serves the thread's every blit: a frame
    // shown through GDI allocates nothing for it.
    thread_local std::vector<LONG> columns;
    columns.resize(n);
    bool inside = true;
    for (std::size_t k = 0; k < n; ++k) {
        const LONG fx = sx + Under(first + static_cast<LONG>(k), width, sourceWidth);
        columns[k] = fx < 0 || fx >= from.width ? -1 : fx;
        inside = inside && columns[k] >= 0;
    }
    // One to one between pixels read alike, a row is a run of bytes.
    const bool rows = inside && width == sourceWidth && convert.Identity() && from.bitsPerPixel >= 8;
    // One to one from a colour table onto the window's 32-bit pixels: a
    // lookup per pixel.
    const u32* table = convert.Table();
    const bool lookups = inside && width == sourceWidth && table && from.bitsPerPixel == 8 && to.bitsPerPixel == 32;
    thread_local std::vector<u32> row;
    thread_local std::vector<u8> indices;
    row.resize(n);
    indices.resize(lookups ? n : 0);
    for (LONG j = std::max<LONG>(0, -y); j < height && y + j < to.height; ++j) {
        const LONG fy = sy + Under(j, height, sourceHeight);
        if (fy < 0 || fy >= from.height) continue;
        if (rows) {
            CopyRow(from, columns[0], fy, to, x + first, y + j, n);
            continue;
        }
        if (lookups) {
            std::memcpy(indices.data(), from.top + from.stride * fy + columns[0], n);
            LookUpRow(indices.data(), table, row.data(), n);
            std::memcpy(to.top + to.stride * (y + j) + 4 * static_cast<std::ptrdiff_t>(x + first), row.data(),
                        4 * n);
            continue;
        }
        ReadRow(from, fy, columns.data(), n, row.data());
        WriteRow(to, x + first, y + j, row.data(), n, convert);
    }
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

// ---- the display's capabilities ------------------------------------------------------------

int GetDeviceCaps(HDC dc, int index) {
    std::lock_guard guard(Lock());
    if (!FindDc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (index) {
        case HORZRES: return host::Current().CurrentDisplayMode().width;
        case VERTRES: return host::Current().CurrentDisplayMode().height;
        case BITSPIXEL: return 16;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT;
        case SIZEPALETTE: return 0;
        case COLORRES: return 16;
        default: return 0;
    }
}

// ---- logical palettes ------------------------------------------------------------------------

namespace {

Palette* FindPalette(HPALETTE palette) {
    Object* o = FindObject(palette);
    return o && o->kind() == Object::Kind::Palette && !o->deletePending ? static_cast<Palette*>(o) : nullptr;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries < 1 || palette->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<PALETTEENTRY> entries(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(AddObject(std::make_unique<Palette>(std::move(entries))));
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    std::lock_guard guard(Lock());
    Palette* p = FindPalette(palette);
    if (!p || p->stock || !entries || start >= p->entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(entries, entries + n, p->entries.begin() + start);
    return n;
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    std::lock_guard guard(Lock());
    Palette* p = FindPalette(palette);
    if (!p || !entries) return FALSE;
    for (UINT i = 0; i < count && start + i < p->entries.size(); ++i) {
        PALETTEENTRY& e = p->entries[start + i];
        if (e.peFlags & PC_RESERVED) e = entries[i];
    }
    return TRUE;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    Palette* p = FindPalette(palette);
    if (!d || !p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return SelectPaletteInto(d, p);
}

UINT RealizePalette(HDC dc) {
    std::lock_guard guard(Lock());
    return FindDc(dc) ? 0 : GDI_ERROR;
}

BOOL UpdateColors(HDC dc) {
    std::lock_guard guard(Lock());
    return FindDc(dc) ? TRUE : FALSE;
}

// ---- regions ------------------------------------------------------------------------------------

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<POINT> copy(points, points + count);
    return static_cast<HRGN>(AddObject(std::make_unique<Region>(std::move(copy), fillMode)));
}

}  // namespace win
