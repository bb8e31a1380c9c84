// The objects behind GDI handles, for the layer's own use (the GDI calls, the
// window manager, DIB sections, the compositor) and for tests. The program's
// code uses gdi.h.
//
// Every object and DC lives in the layer's handle table (handle_table.h),
// guarded by one lock; a handle is an index with a generation, so the handle
// of a deleted object or DC is refused and never names a newer one.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/gdi.h"

namespace win::gdi {

// Pixels a DC draws into, seen from the top row down.
struct Surface {
    u8* top = nullptr;          // first byte of the top row; null: nothing to draw into
    std::ptrdiff_t stride = 0;  // bytes from a row to the one below (negative for a bottom-up image)
    LONG width = 0;
    LONG height = 0;
    int bitsPerPixel = 0;              // 1, 8, 16 (5-5-5), 24 or 32
    const RGBQUAD* colours = nullptr;  // colour table of 1- and 8-bit images
    UINT colourCount = 0;
};

class Dc;

class Object {
public:
    enum class Kind { Font, Bitmap, Palette, Brush, Region };
    explicit Object(Kind kind) : kind_(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    HGDIOBJ handle = nullptr;    // set by AddObject
    bool stock = false;          // never deleted
    int selections = 0;          // DCs holding it
    bool deletePending = false;  // DeleteObject came while it was selected
    Dc* owner = nullptr;         // a bitmap's one DC

private:
    Kind kind_;
};

// A bitmap: its own zeroed pixels, rows padded to 4 bytes, with a colour
// table for 1- and 8-bit images. A bottom-up bitmap keeps its bottom row first
// in memory, as a DIB with a positive height does.
class Bitmap : public Object {
public:
    Bitmap(LONG width, LONG height, int bitsPerPixel, bool bottomUp, std::vector<RGBQUAD> colours);

    Surface GetSurface();
    u8* Bits() { return bits_.data(); }
    std::size_t Stride() const { return stride_; }
    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    int BitsPerPixel() const { return bpp_; }
    bool BottomUp() const { return bottomUp_; }
    std::vector<RGBQUAD>& Colours() { return colours_; }

private:
    LONG width_;
    LONG height_;
    int bpp_;
    bool bottomUp_;
    std::size_t stride_;
    std::vector<u8> bits_;
    std::vector<RGBQUAD> colours_;
};

class Palette : public Object {
public:
    explicit Palette(std::vector<PALETTEENTRY> entries) : Object(Kind::Palette), entries(std::move(entries)) {}
    std::vector<PALETTEENTRY> entries;
};

// A solid brush; a null brush paints nothing.
class Brush : public Object {
public:
    Brush(COLORREF colour, bool null) : Object(Kind::Brush), colour(colour), null(null) {}
    COLORREF colour;
    bool null;
};

// A polygon region: the points, closed, with their fill rule.
class Region : public Object {
public:
    Region(std::vector<POINT> points, int fillMode) : Object(Kind::Region), points(std::move(points)), fillMode(fillMode) {}
    std::vector<POINT> points;
    int fillMode;  // ALTERNATE or WINDING
};

// Whether the pixel at (x, y) lies inside a polygon: its centre (x + 0.5,
// y + 0.5) by the fill rule.
bool RegionHolds(const std::vector<POINT>& points, int fillMode, LONG x, LONG y);
// The pixels of a width x height area inside a polygon, row by row (1 inside).
std::vector<u8> RegionMask(const std::vector<POINT>& points, int fillMode, LONG width, LONG height);

class Font;  // gdi_font.h

// A device context. The drawing state is common; where the pixels are is the
// subclass's business (a memory DC's selected bitmap, a window's image).
class Dc {
public:
    enum class Kind { Memory, Screen, Window };
    explicit Dc(Kind kind) : kind_(kind) {}
    virtual ~Dc() = default;
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    Kind kind() const { return kind_; }
    HDC handle = nullptr;  // set by AddDc
    // Where drawing goes now; an empty surface draws nothing.
    virtual Surface Target() { return {}; }

    Font* font = nullptr;
    Bitmap* bitmap = nullptr;  // memory DCs only
    Palette* palette = nullptr;  // DEFAULT_PALETTE at first
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    int backMode = OPAQUE;

private:
    Kind kind_;
};

class MemoryDc final : public Dc {
public:
    MemoryDc() : Dc(Kind::Memory) {}
    Surface Target() override;
};

// The one lock over every GDI object and DC.
std::recursive_mutex& Lock();

// Registers an object and gives its handle.
HGDIOBJ AddObject(std::unique_ptr<Object> object);
// The object of a live handle, else null (null, stale and non-GDI handles).
Object* FindObject(HGDIOBJ handle);
// Registers a DC (with the stock font selected) and gives its handle.
HDC AddDc(std::unique_ptr<Dc> dc);
// The DC of a live handle, else null.
Dc* FindDc(HDC dc);
// Removes a DC: its selections are dropped (freeing objects deleted meanwhile).
void RemoveDc(HDC dc);
// Selects a palette into a DC; returns the previous one's handle.
HPALETTE SelectPaletteInto(Dc* dc, Palette* palette);

// A new bitmap object (as DIB sections and tests make them); null when the
// size or depth is unusable (depths 1, 8, 16, 24, 32; sizes 1..16384).
HBITMAP CreateBitmapObject(LONG width, LONG height, int bitsPerPixel, bool bottomUp, std::vector<RGBQUAD> colours = {});
Bitmap* FindBitmap(HBITMAP bitmap);

// A colour of a brush handle: a brush object, or a system colour index + 1
// (as window classes give them). False for anything else and for the null
// brush.
bool BrushColour(HBRUSH brush, COLORREF* colour);

// The colour of a pixel value on a surface (the inverse of PixelValue; the
// colour-table entry for 1 and 8 bits, 5-5-5 widened to 8 bits a channel).
COLORREF ColourOf(const Surface& surface, u32 value);

// ---- windows (gdi_window.cpp) -----------------------------------------------------
// Each window has an image of its whole window rectangle, 32 bits a pixel
// (0x00RRGGBB), kept by the layer; it follows the window's size (the top
// left part is kept) and goes away with the window.
// A DC drawing into a window's client area (or, whole, its window
// rectangle), clipped to it. Null for a window that does not exist.
HDC MakeWindowDc(HWND window, bool whole);
// The window a DC made by MakeWindowDc (GetDC, GetWindowDC) draws on; null
// for any other DC and for a handle that is no live DC.
HWND WindowOfDc(HDC dc);
// The window manager tells when windows go away.
void ForgetWindow(HWND window);
void ForgetAllWindows();
// Whether a window's region (SetWindowRgn) holds a point given relative to
// the window rectangle's top left; true without a region.
bool WindowRegionHolds(HWND window, POINT windowPoint);
// The image of a window (made when missing, sized to the window); an empty
// surface for a window that does not exist.
Surface WindowImage(HWND window);
// Paints the default look of a window's frame and caption bar (active or not)
// into its image.
void PaintFrame(HWND window, bool active);

// The pixel value of a colour on a surface: 5-5-5 for 16 bits, the nearest
// colour-table index for 1 and 8 bits (lowest index on a tie), B-G-R bytes
// for 24 and 32 bits.
u32 PixelValue(const Surface& surface, COLORREF colour);
// Writes one pixel value; nothing outside the surface.
void PutPixel(const Surface& surface, LONG x, LONG y, u32 value);
// Reads one pixel value (0 outside the surface).
u32 GetPixel(const Surface& surface, LONG x, LONG y);

}  // namespace win::gdi
