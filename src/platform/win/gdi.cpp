// GDI objects and device contexts: the handle table, selection and deletion,
// stock objects, the system colours and the system palette, pixel values.
#include "platform/win/gdi.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "platform/win/gdi_font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/handle_table.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"

namespace win::gdi {
namespace {

constexpr DWORD kErrorInvalidWindowHandle = 1400;

// The twenty static colours of the classic system palette: entries 0-9, then 246-255.
constexpr PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// The "Windows Standard" colour scheme, COLOR_SCROLLBAR .. COLOR_INFOBK.
constexpr COLORREF kSysColours[25] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(192, 192, 192),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

using handles::Kind;
using ObjectTable = handles::HandleTable<std::unique_ptr<Object>, Kind::Font, Kind::Bitmap, Kind::Palette,
                                         Kind::Brush, Kind::Region>;
using DcTable = handles::HandleTable<std::unique_ptr<Dc>, Kind::Dc>;

// The table tags each handle with a handles::Kind, so AddObject maps the object's own kind through
// here before storing it. The return after the switch is reached only by a value that matches none
// of the cases.
Kind HandleKind(Object::Kind kind) {
    switch (kind) {
        case Object::Kind::Font: return Kind::Font;
        case Object::Kind::Bitmap: return Kind::Bitmap;
        case Object::Kind::Palette: return Kind::Palette;
        case Object::Kind::Brush: return Kind::Brush;
        case Object::Kind::Region: return Kind::Region;
    }
    return Kind::Region;
}

// The state shared by the whole module. It owns objects and DCs through unique_ptr, while a DC
// refers to its font, bitmap and palette by raw pointer. The selection counts kept by Select and
// Unselect are what stop an object from being freed under a DC. Read and change it with Lock()
// held.
struct Table {
    ObjectTable objects;
    DcTable dcs;
    // Only the presence of a key counts: HandOut stores true and the readers test with count(). It
    // decides which of DeleteDC and ReleaseDC accepts a handle.
    std::unordered_map<HDC, bool> fromGetDc;  // DCs handed out by GetDC
    // Also the marker that the stock objects exist: EnsureStock returns early once it is set.
    HGDIOBJ systemFont = nullptr;
    HGDIOBJ defaultPalette = nullptr;
    HGDIOBJ monoBitmap = nullptr;  // the 1 x 1 bitmap of a new memory DC
    // Indexed directly by the stock index, so NULL_BRUSH must stay the last slot, 5.
    HGDIOBJ brushes[6] = {};       // WHITE_BRUSH .. NULL_BRUSH

    ~Table() {
        // DCs only point at objects: they go first.
        dcs.ForEach([](std::uintptr_t, Kind, std::unique_ptr<Dc>& dc) { dc.reset(); });
        objects.ForEach([](std::uintptr_t, Kind, std::unique_ptr<Object>& object) { object.reset(); });
    }
};

// Built on first use. The language makes that construction thread-safe, but not later access,
// which relies on Lock().
Table& TheTable() {
    static Table table;
    return table;
}

// The flag is set before the object joins the table. It makes DeleteObject report success without
// removing anything and keeps Unselect from freeing the object when its count drops to zero.
HGDIOBJ AddStock(std::unique_ptr<Object> object) {
    object->stock = true;
    return AddObject(std::move(object));
}

// Takes no lock of its own; AddDc and GetStockObject call it with Lock() held. It must run before
// any stock handle is read from the table, because until then those handles are null.
void EnsureStock() {
    Table& t = TheTable();
    if (t.systemFont) return;
    LOGFONTA system{};
    system.lfHeight = 16;
    system.lfWeight = FW_BOLD;
    system.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(system.lfFaceName, "System");
    t.systemFont = AddStock(std::make_unique<Font>(system));

    std::vector<PALETTEENTRY> entries(std::begin(kStaticColours), std::end(kStaticColours));
    t.defaultPalette = AddStock(std::make_unique<Palette>(std::move(entries)));

    // Entry 0 is black and entry 1 white, so a set bit in the monochrome bitmap reads back as
    // white.
    std::vector<RGBQUAD> mono = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    t.monoBitmap = AddStock(std::make_unique<Bitmap>(1, 1, 1, true, std::move(mono)));

    constexpr COLORREF kBrushes[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                      RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) t.brushes[i] = AddStock(std::make_unique<Brush>(kBrushes[i], false));
    // The colour given here is never reported, since BrushColour rejects a null brush before it
    // reads the colour.
    t.brushes[NULL_BRUSH] = AddStock(std::make_unique<Brush>(RGB(0, 0, 0), true));
}

// Undoes one Select, and is where an object deleted while in use is finally freed. With a font
// held by two DCs, DeleteObject only marks it; the first Unselect takes the count from 2 to 1, the
// second to 0 and removes it. The pointer may therefore be dangling after this call, so read
// anything needed from the object beforehand.
void Unselect(Object* object) {
    if (!object) return;
    --object->selections;
    if (object->selections == 0) object->owner = nullptr;
    if (object->selections == 0 && object->deletePending && !object->stock)
        TheTable().objects.RemoveAny(reinterpret_cast<std::uintptr_t>(object->handle));
}

// Only counts the use; the caller stores the pointer in the DC. The owner is recorded for bitmaps
// alone, because SelectObject lets an ordinary bitmap be in one DC at a time, while fonts and
// palettes may be shared.
void Select(Dc* dc, Object* object) {
    ++object->selections;
    if (object->kind() == Object::Kind::Bitmap) object->owner = dc;
}

// A null output asks for the table size, whatever start and count say. Otherwise the count is cut
// to what remains: with total 256, start 250 and count 10, six entries are copied and 6 is
// returned.
UINT CopyEntries(const PALETTEENTRY* table, UINT total, UINT start, UINT count, PALETTEENTRY* out) {
    if (!out) return total;
    if (start >= total) return 0;
    // Comparing with total - start avoids computing start + count, which could wrap for a huge
    // count. The subtraction cannot wrap because start < total was checked above.
    UINT n = total - start < count ? total - start : count;
    std::memcpy(out, table + start, n * sizeof(PALETTEENTRY));
    return n;
}

}  // namespace

// Recursive because functions that hold the lock call others that take it again: DeleteDC calls
// FindDc and RemoveDc, and AddDc reaches AddObject through EnsureStock. A plain mutex would
// deadlock there.
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

// ---- the table ---------------------------------------------------------------

HGDIOBJ AddObject(std::unique_ptr<Object> object) {
    std::lock_guard guard(Lock());
    // Kept because the unique_ptr is moved away in the next statement. If the table gives back 0,
    // the raw pointer must not be used any more.
    Object* raw = object.get();
    const std::uintptr_t value = TheTable().objects.AddAs(HandleKind(raw->kind()), std::move(object));
    if (value == 0) return nullptr;
    raw->handle = reinterpret_cast<HGDIOBJ>(value);
    return raw->handle;
}

// The lock is released on return, so a caller that goes on using the pointer must hold Lock()
// itself; otherwise another thread could delete the object. Objects marked deletePending are still
// found, and it is up to the caller to refuse them.
Object* FindObject(HGDIOBJ handle) {
    std::lock_guard guard(Lock());
    std::unique_ptr<Object>* found = TheTable().objects.FindAny(reinterpret_cast<std::uintptr_t>(handle));
    return found ? found->get() : nullptr;
}

// Gives the DC its default objects through Select, so that the Unselect calls in RemoveDc balance
// the counts. Only a memory DC receives a bitmap here.
HDC AddDc(std::unique_ptr<Dc> dc) {
    std::lock_guard guard(Lock());
    EnsureStock();
    Table& t = TheTable();
    Dc* raw = dc.get();
    raw->font = static_cast<Font*>(FindObject(t.systemFont));
    Select(raw, raw->font);
    raw->palette = static_cast<Palette*>(FindObject(t.defaultPalette));
    Select(raw, raw->palette);
    if (raw->kind() == Dc::Kind::Memory) {
        raw->bitmap = static_cast<Bitmap*>(FindObject(t.monoBitmap));
        Select(raw, raw->bitmap);
    }
    raw->handle = t.dcs.Add<Kind::Dc>(std::move(dc)).As<HDC__>();
    return raw->handle;
}

Dc* FindDc(HDC dc) {
    std::lock_guard guard(Lock());
    std::unique_ptr<Dc>* found = TheTable().dcs.Find(handles::Handle<Kind::Dc>::Of(dc));
    return found ? found->get() : nullptr;
}

// Does not ask how the DC was made; DeleteDC and ReleaseDC check that first. An unknown handle is
// ignored.
void RemoveDc(HDC handle) {
    std::lock_guard guard(Lock());
    Table& t = TheTable();
    std::optional<std::unique_ptr<Dc>> removed = t.dcs.Remove(handles::Handle<Kind::Dc>::Of(handle));
    if (!removed) return;
    // Holding the DC in a local keeps it alive until its objects have been let go. Unselect
    // accepts null, which covers a DC without a bitmap.
    std::unique_ptr<Dc> dc = std::move(*removed);
    // Without this, a later DC that got the same handle value would be taken for one handed out by
    // GetDC.
    t.fromGetDc.erase(handle);
    Unselect(dc->font);
    Unselect(dc->bitmap);
    Unselect(dc->palette);
}

// The previous palette may go away when it was deleted meanwhile; its handle
// (stale from then on) is still the one handed back.
HPALETTE SelectPaletteInto(Dc* dc, Palette* palette) {
    Palette* previous = dc->palette;
    // Read before Unselect, which may destroy the previous palette.
    const auto handle = static_cast<HPALETTE>(previous ? previous->handle : nullptr);
    if (previous == palette) return handle;
    // The new palette is counted and stored before the old one is let go, so the DC never points
    // at a freed palette.
    Select(dc, palette);
    dc->palette = palette;
    Unselect(previous);
    return handle;
}

// Small values are system colour indices plus one, not handles: 6 means index 5, the white window
// colour. False covers both an invalid brush and a null brush, and leaves *colour untouched, so a
// caller that treats the two differently has to tell them apart itself.
bool BrushColour(HBRUSH brush, COLORREF* colour) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value >= 1 && value <= static_cast<std::uintptr_t>(std::size(kSysColours))) {
        *colour = kSysColours[value - 1];
        return true;
    }
    Object* o = FindObject(brush);
    if (!o || o->kind() != Object::Kind::Brush) return false;
    const auto* b = static_cast<const Brush*>(o);
    if (b->null) return false;
    *colour = b->colour;
    return true;
}

// ---- bitmaps --------------------------------------------------------------------

Bitmap::Bitmap(LONG width, LONG height, int bitsPerPixel, bool bottomUp, std::vector<RGBQUAD> colours)
    : Object(Kind::Bitmap),
      width_(width),
      height_(height),
      bpp_(bitsPerPixel),
      bottomUp_(bottomUp),
      stride_(((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) * 4),
      bits_(stride_ * static_cast<std::size_t>(height), 0),
      colours_(std::move(colours)) {}

// The surface borrows the bitmap's pixel and colour storage, so it must not outlive the bitmap.
Surface Bitmap::GetSurface() {
    Surface s;
    s.width = width_;
    s.height = height_;
    s.bitsPerPixel = bpp_;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 gives 8, so a
    // row takes 32 bytes.
    const auto stride = static_cast<std::ptrdiff_t>(stride_);
    // A bottom-up image stores its last row first, so top points at the final row in memory and
    // the stride is negative. With 3 rows of 4 bytes, top is at offset 8 and row 2 at offset 0.
    // Pixel code can then use top + stride * y for both layouts.
    if (bottomUp_) {
        s.top = bits_.data() + stride * (height_ - 1);
        s.stride = -stride;
    } else {
        s.top = bits_.data();
        s.stride = stride;
    }
    s.colours = colours_.empty() ? nullptr : colours_.data();
    s.colourCount = static_cast<UINT>(colours_.size());
    return s;
}

HBITMAP CreateBitmapObject(LONG width, LONG height, int bitsPerPixel, bool bottomUp, std::vector<RGBQUAD> colours) {
    // The Bitmap constructor checks nothing itself. These limits keep its size arithmetic positive
    // and cap the pixels at 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return nullptr;
    return static_cast<HBITMAP>(
        AddObject(std::make_unique<Bitmap>(width, height, bitsPerPixel, bottomUp, std::move(colours))));
}

Bitmap* FindBitmap(HBITMAP bitmap) {
    Object* o = FindObject(bitmap);
    return o && o->kind() == Object::Kind::Bitmap ? static_cast<Bitmap*>(o) : nullptr;
}

// Built afresh on each call, so it follows whatever bitmap SelectObject last put into the DC.
Surface MemoryDc::Target() { return bitmap ? bitmap->GetSurface() : Surface{}; }

// ---- pixels ------------------------------------------------------------------------

u32 PixelValue(const Surface& s, COLORREF colour) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (s.bitsPerPixel) {
        case 16:
            // Each channel keeps its top five bits: RGB(255, 128, 0) gives 31, 16 and 0, packed as
            // 0x7E00.
            return static_cast<u32>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        case 24:
        case 32:
            // COLORREF has red in the low byte, pixels have blue there, so the channels swap
            // places: 0x0000FF (red) becomes 0xFF0000.
            return static_cast<u32>(b | (g << 8) | (r << 16));
        case 1:
        case 8: {
            if (!s.colours || s.colourCount == 0) {
                // Without a colour table the mean brightness decides: RGB(128, 128, 128) sums to
                // 384 and gives 1, RGB(127, 127, 127) sums to 381 and gives 0.
                if (s.bitsPerPixel == 1) return r + g + b >= 384 ? 1u : 0u;
                return 0;
            }
            u32 best = 0;
            long bestDistance = -1;
            // Entries beyond what the depth can index are left out, so the result always fits in a
            // pixel.
            const UINT limit = s.bitsPerPixel == 1 ? (s.colourCount < 2 ? s.colourCount : 2)
                                                   : (s.colourCount < 256 ? s.colourCount : 256);
            for (UINT i = 0; i < limit; ++i) {
                const long dr = r - s.colours[i].rgbRed, dg = g - s.colours[i].rgbGreen, db = b - s.colours[i].rgbBlue;
                const long d = dr * dr + dg * dg + db * db;
                // Strictly less, so the lowest index wins among equal distances; -1 means nothing
                // has been compared yet. With a black and white table, RGB(128, 128, 128) is 49152
                // from black and 48387 from white, so index 1 is chosen.
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            return best;
        }
        default:
            return 0;
    }
}

void PutPixel(const Surface& s, LONG x, LONG y, u32 value) {
    // Pixels outside the surface are dropped silently, so callers may draw past the edges.
    if (!s.top || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    u8* row = s.top + s.stride * y;
    switch (s.bitsPerPixel) {
        case 1: {
            // The leftmost pixel is the highest bit of a byte: x = 10 lies in byte 1 with mask
            // 0x20. GetPixel shifts by 7 - (x & 7) to match.
            const u8 mask = static_cast<u8>(0x80 >> (x & 7));
            if (value & 1)
                row[x >> 3] |= mask;
            else
                row[x >> 3] &= static_cast<u8>(~mask);
            break;
        }
        case 8:
            row[x] = static_cast<u8>(value);
            break;
        case 16:
            row[2 * x] = static_cast<u8>(value);
            row[2 * x + 1] = static_cast<u8>(value >> 8);
            break;
        case 24:
        case 32: {
            u8* p = row + x * (s.bitsPerPixel / 8);
            p[0] = static_cast<u8>(value);
            p[1] = static_cast<u8>(value >> 8);
            p[2] = static_cast<u8>(value >> 16);
            if (s.bitsPerPixel == 32) p[3] = 0;
            break;
        }
        default:
            break;
    }
}

// Turns a pixel value back into a colour. An index outside the colour table gives black, except
// that a 1-bit surface reads any nonzero value as white.
COLORREF ColourOf(const Surface& s, u32 value) {
    switch (s.bitsPerPixel) {
        case 1:
        case 8: {
            if (!s.colours || value >= s.colourCount) {
                if (s.bitsPerPixel == 1) return value ? RGB(255, 255, 255) : RGB(0, 0, 0);
                return RGB(0, 0, 0);
            }
            const RGBQUAD& q = s.colours[value];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        case 16: {
            const u32 r = (value >> 10) & 31, g = (value >> 5) & 31, b = value & 31;
            // Repeating the top bits at the bottom stretches five bits over the full range: 31
            // becomes 255 and 16 becomes 132, where a plain shift would stop at 248.
            return RGB(static_cast<BYTE>((r << 3) | (r >> 2)), static_cast<BYTE>((g << 3) | (g >> 2)),
                       static_cast<BYTE>((b << 3) | (b >> 2)));
        }
        case 24:
        case 32:
            return RGB(static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value));
        default:
            return RGB(0, 0, 0);
    }
}

u32 GetPixel(const Surface& s, LONG x, LONG y) {
    // The 0 returned outside the surface is also a valid pixel value, so a caller that needs to
    // know must check the bounds itself.
    if (!s.top || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    const u8* row = s.top + s.stride * y;
    switch (s.bitsPerPixel) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 8:
            return row[x];
        case 16:
            return static_cast<u32>(row[2 * x] | (row[2 * x + 1] << 8));
        case 24:
        case 32: {
            const u8* p = row + x * (s.bitsPerPixel / 8);
            return static_cast<u32>(p[0] | (p[1] << 8) | (p[2] << 16));
        }
        default:
            return 0;
    }
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// ---- device contexts -----------------------------------------------------------

HDC CreateCompatibleDC(HDC) { return AddDc(std::make_unique<MemoryDc>()); }

BOOL DeleteDC(HDC dc) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    // DCs from GetDC and GetWindowDC are refused here and have to go through ReleaseDC, which in
    // turn refuses those not recorded in fromGetDc.
    if (!d || TheTable().fromGetDc.count(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RemoveDc(dc);
    return TRUE;
}

namespace {

HDC HandOut(HWND window, bool whole) {
    std::lock_guard guard(Lock());
    HDC dc = nullptr;
    if (!window || window == GetDesktopWindow()) {
        dc = AddDc(std::make_unique<Dc>(Dc::Kind::Screen));
    } else {
        dc = MakeWindowDc(window, whole);
        if (!dc) {
            SetLastError(kErrorInvalidWindowHandle);
            return nullptr;
        }
    }
    TheTable().fromGetDc[dc] = true;
    return dc;
}

}  // namespace

HDC GetDC(HWND window) { return HandOut(window, false); }
HDC GetWindowDC(HWND window) { return HandOut(window, true); }

int ReleaseDC(HWND, HDC dc) {
    std::lock_guard guard(Lock());
    if (!FindDc(dc) || !TheTable().fromGetDc.count(dc)) return 0;
    RemoveDc(dc);
    return 1;
}

// ---- objects ----------------------------------------------------------------------

HGDIOBJ GetStockObject(int index) {
    std::lock_guard guard(Lock());
    EnsureStock();
    if (index == SYSTEM_FONT) return TheTable().systemFont;
    if (index == DEFAULT_PALETTE) return TheTable().defaultPalette;
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return TheTable().brushes[index];
    return nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard guard(Lock());
    Dc* d = FindDc(dc);
    Object* o = FindObject(object);
    // An object marked for deletion stays in the table while a DC holds it. Refusing it here keeps
    // it from being selected anew, so its count can only fall.
    if (!d || !o || o->deletePending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    switch (o->kind()) {
        case Object::Kind::Font: {
            Font* previous = d->font;
            const HGDIOBJ handle = previous ? previous->handle : nullptr;
            if (previous == o) return handle;
            Select(d, o);
            d->font = static_cast<Font*>(o);
            // The previous font may go away here when it was deleted meanwhile;
            // its handle (stale from then on) is still the one handed back.
            Unselect(previous);
            return handle;
        }
        case Object::Kind::Bitmap: {
            if (d->kind() != Dc::Kind::Memory) return nullptr;
            Bitmap* previous = d->bitmap;
            const HGDIOBJ handle = previous ? previous->handle : nullptr;
            // Has to come before the owner test and the counting: selecting the current bitmap
            // again changes nothing.
            if (previous == o) return handle;
            // This refusal, like those for a DC of the wrong kind and for palettes, brushes and
            // regions, returns null without setting the last error.
            if (o->owner && o->owner != d && !o->stock) return nullptr;  // the stock 1 x 1 bitmap is shared
            Select(d, o);
            d->bitmap = static_cast<Bitmap*>(o);
            Unselect(previous);
            return handle;
        }
        case Object::Kind::Palette:
        case Object::Kind::Brush:
        case Object::Kind::Region:
            return nullptr;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard guard(Lock());
    Object* o = FindObject(object);
    if (!o || o->deletePending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    if (o->selections > 0) {
        // The handle still resolves until the last DC lets the object go, and Unselect then
        // removes it. A second DeleteObject in between fails.
        o->deletePending = true;
        return TRUE;
    }
    TheTable().objects.RemoveAny(reinterpret_cast<std::uintptr_t>(object));
    return TRUE;
}

// ---- palettes ------------------------------------------------------------------------

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    std::lock_guard guard(Lock());
    Object* o = FindObject(palette);
    if (!o || o->kind() != Object::Kind::Palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto& table = static_cast<Palette*>(o)->entries;
    return CopyEntries(table.data(), static_cast<UINT>(table.size()), start, count, entries);
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, PALETTEENTRY* entries) {
    static const auto system = [] {
        std::vector<PALETTEENTRY> all(256, PALETTEENTRY{0, 0, 0, 0});
        // The table's first half fills entries 0-9 and its second half 246-255: for i = 0, entry
        // 246 takes kStaticColours[10].
        for (int i = 0; i < 10; ++i) {
            all[static_cast<std::size_t>(i)] = kStaticColours[i];
            all[static_cast<std::size_t>(246 + i)] = kStaticColours[10 + i];
        }
        return all;
    }();
    return CopyEntries(system.data(), 256, start, count, entries);
}

// ---- system colours ----------------------------------------------------------------------

DWORD GetSysColor(int index) {
    // The 0 for a bad index equals black, a real value of several entries, so the result alone
    // does not reveal an error.
    if (index < 0 || index >= static_cast<int>(std::size(kSysColours))) return 0;
    return kSysColours[index];
}

}  // namespace win
