// GDI of the platform layer: device contexts, fonts with their metrics and
// glyph outlines, text output, the system colours and the system palette.
// Same names, arguments and values as the originals.
//
// Device contexts. CreateCompatibleDC makes a memory DC holding a 1 x 1
// monochrome bitmap; GetDC(nullptr) hands out a screen DC (no pixels of its
// own: text drawn there is measured, not kept). A bitmap selected into a memory
// DC becomes the target of TextOutA, BitBlt and the rest. Every DC starts with
// the stock SYSTEM_FONT and DEFAULT_PALETTE, text colour black, background
// colour white and mode OPAQUE.
//
// Windows. Every window has an image of its window rectangle kept by the
// layer, 8 bits a channel; GetDC(window) and BeginPaint draw into its client
// area, GetWindowDC into the whole of it, clipped to it (child windows have
// images of their own, so a parent never draws over its children). The layer
// composes a top-level window with its children and pop-ups for the host
// (platform/win/gdi_layer.h).
//
// The display is a true-colour display of 16 bits a pixel (GetDeviceCaps):
// no palette device, so selecting and realizing palettes changes no colour
// (RealizePalette maps no entry, UpdateColors does nothing); a DIB's colours
// come from its own colour table (DIB_RGB_COLORS). Blits copy pixel for pixel
// between any two depths: 1- and 8-bit sources go through their colour table,
// 16-bit pixels are 5-5-5, and an 8-bit destination takes the nearest entry
// of its colour table (the index itself when both colour tables are equal).
// StretchBlt takes the nearest source pixel (no averaging).
//
// Fonts are TrueType outlines rendered by FreeType from the DejaVu fonts of
// the Debian package fonts-dejavu-core (/usr/share/fonts/truetype/dejavu).
// Face names map to files like this (letter case ignored):
//   "Times New Roman", "Times", "MS Serif", "Georgia", "DejaVu Serif"
//       -> DejaVuSerif
//   "Courier New", "Courier", "Lucida Console", "Fixedsys", "Terminal",
//   "DejaVu Sans Mono"
//       -> DejaVuSansMono
//   "Arial", "MS Sans Serif", "Helvetica", "System", "Tahoma", "Verdana",
//   "MS Shell Dlg", "DejaVu Sans", an empty name and any other name
//       -> DejaVuSans, except that an unknown or empty name asking for
//          FF_ROMAN takes DejaVuSerif and one asking for FIXED_PITCH or
//          FF_MODERN takes DejaVuSansMono.
//   A weight of FW_SEMIBOLD (600) or more takes the "-Bold" file; italic takes
//   "-Oblique" (Sans, Sans Mono) or "-Italic" (Serif); both "-BoldOblique" or
//   "-BoldItalic". A missing file falls back to DejaVuSans.ttf.
// Sizes follow LOGFONT: a negative height is the character (em) height in
// pixels, a positive height the cell height (ascent + descent, from the font's
// Windows ascent and descent), 0 a cell height of 16; a non-zero width is the
// average character width (the glyphs are scaled horizontally). Pixel sizes
// are whole pixels from 1 to 2048. Escapement, orientation, character set,
// precision and quality are kept and play no part. Characters are those of
// code page 1252; a character the font lacks draws its missing-glyph box.
// Outlines are hinted; advances are whole pixels and text is never kerned.
#pragma once

#include "platform/win/types.h"

namespace win {

// ---- basic types -------------------------------------------------------------
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using HGDIOBJ = void*;
struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HRGN__;
using HRGN = HRGN__*;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

inline constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// ---- device contexts -----------------------------------------------------------
// A memory DC; the other DC plays no part (every DC here is compatible).
HDC CreateCompatibleDC(HDC dc);
// Deletes a DC made by CreateCompatibleDC; the objects selected into it go
// back to their owners (or are freed when deleted meanwhile).
BOOL DeleteDC(HDC dc);
// GetDC(nullptr) is a screen DC; GetDC(window) a DC on the window's client
// area, GetWindowDC(window) one on its whole window rectangle (null, last
// error 1400, for a window that does not exist). ReleaseDC frees a DC handed
// out by either: 1, else 0.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// GetDeviceCaps indices and the answers of the display (every DC answers for
// it): 16 bits a pixel in one plane, the host's screen size, no palette
// (SIZEPALETTE 0, NUMCOLORS -1, RASTERCAPS without RC_PALETTE); other
// indices 0.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int COLORRES = 108;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_STRETCHBLT = 0x0800;
int GetDeviceCaps(HDC dc, int index);

// ---- objects -------------------------------------------------------------------
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;

// Stock objects: the brushes above (white, light grey 192, grey 128, dark
// grey 64, black, null), SYSTEM_FONT ("System", bold, cell height 16) and
// DEFAULT_PALETTE (the twenty static colours); any other index gives null.
HGDIOBJ GetStockObject(int index);
// Selects a font or a bitmap and returns the one it replaces; null for a bad
// DC or object, a palette (use SelectPalette), a brush or region (FillRect
// and SetWindowRgn take them directly), a bitmap into a DC that is no memory
// DC, and a bitmap already selected into another DC.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an unknown handle. Stock objects stay. An object still selected
// into a DC is freed when the last DC lets it go.
BOOL DeleteObject(HGDIOBJ object);

// ---- brushes and rectangles --------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF colour);
// Fills left..right-1 x top..bottom-1 with a brush: a brush object or, as
// window classes give it, a system colour index + 1 (COLOR_WINDOW + 1, ...);
// a null brush paints nothing. 0 for a bad DC or brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// ---- device-independent bitmaps -----------------------------------------------------
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header and then the colour table (or, for BI_BITFIELDS, the three
// masks red, green, blue as DWORDs); callers allocate room for the whole table.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// A DIB section: width x |height| pixels, rows top-down for a negative
// height, 4-byte aligned, zeroed; *bits receives the first byte of memory (the
// bottom row of a bottom-up image). Depths 1 and 8 take biClrUsed colours
// (0: all 2 or 256) from the table, the rest of the 256-entry table black;
// 16 bits are 5-5-5, with BI_RGB or BI_BITFIELDS masks 0x7C00, 0x3E0, 0x1F
// (other masks are refused); 24 and 32 bits are BI_RGB. Null (and *bits
// null) for another depth or compression, DIB_PAL_COLORS, a file mapping
// section, a size of 0 or above 16384, or one plane too many. The DC plays
// no part.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// The colour table of the DIB selected into a memory DC: entries start ..
// start + count - 1 (within its 2 or 256 entries) are set or read; returns
// how many. 0 for a DC without such a bitmap.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);

// ---- blits ------------------------------------------------------------------------------
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Copies (SRCCOPY) a width x height block from the source DC at (sx, sy) to
// the destination DC at (x, y), or sets every bit of its pixels to 0 or 1
// (BLACKNESS, WHITENESS: no source; index 0 or the last index of a colour
// table), clipped to both surfaces. FALSE for a bad DC, another
// raster operation, or a negative size; TRUE otherwise, also when nothing is
// left after clipping or a DC has no pixels (the screen DC).
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// The same, the source block (sx, sy, sourceWidth x sourceHeight) stretched
// or shrunk to the destination block; each destination pixel takes the
// source pixel under its centre. Sizes must be positive.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                int sourceHeight, DWORD rop);

// ---- palettes --------------------------------------------------------------------
// Copies entries start .. start + count - 1 (within the palette) and returns
// how many; with no output, the palette's number of entries.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// The classic 256-entry system palette: the twenty static colours in 0-9 and
// 246-255, black in between; same rules as GetPaletteEntries.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];  // palNumEntries entries
};

// A logical palette of 1..256 entries (version 0x300); null otherwise.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Replaces entries start .. start + count - 1 (within the palette); returns
// how many. AnimatePalette changes the entries flagged PC_RESERVED only and
// answers TRUE (nothing on the display changes with them).
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// Selects a palette into a DC and returns the one it replaces (null for a
// bad DC or palette); the background flag plays no part.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// On this display: 0 entries mapped (GDI_ERROR for a bad DC).
UINT RealizePalette(HDC dc);
// Nothing to do on this display: TRUE for a good DC.
BOOL UpdateColors(HDC dc);

// ---- regions -----------------------------------------------------------------------------
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// A polygon region of count (3 or more) points, closed from the last back to
// the first; a pixel belongs to it when its centre lies inside by the fill
// rule. Null for fewer points or another rule.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// Gives a window a region in window coordinates (its window rectangle's top
// left is 0, 0): the window shows, and takes the mouse, only inside it. The
// system owns the region from then on (its handle goes); a null region gives
// the window its rectangle back. With redraw the window is invalidated.
// 0 for a bad window or region.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);

// ---- system colours ----------------------------------------------------------------
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;

// The classic Windows scheme ("Windows Standard"); 0 for an index outside 0..24.
DWORD GetSysColor(int index);

// ---- fonts -------------------------------------------------------------------------
inline constexpr int LF_FACESIZE = 32;

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable-pitch font).
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};

// The four name fields hold byte offsets from the start of the structure (as
// the original does), 0 when the names did not fit in the caller's buffer.
struct OUTLINETEXTMETRICA {
    UINT otmSize;
    TEXTMETRICA otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    LPSTR otmpFamilyName;
    LPSTR otmpFaceName;
    LPSTR otmpStyleName;
    LPSTR otmpFullName;
};

struct FIXED {
    WORD fract;
    short value;
};
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};
struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    short gmCellIncX;
    short gmCellIncY;
};

// GetGlyphOutlineA formats: 1 bit per pixel (bit 7 of a byte is its leftmost
// pixel) or one byte per pixel of 65 levels (0..64); rows padded to 4 bytes.
inline constexpr UINT GGO_BITMAP = 1;
inline constexpr UINT GGO_GRAY8_BITMAP = 6;

// With no output the size of the object's record; otherwise copies up to
// size bytes of it and returns how many. Fonts give their LOGFONTA; other
// objects 0.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);

// A logical font: always made (the file is found when the font is first used).
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* font);

// Metrics of the DC's font. FALSE (0) when the DC is bad or its font cannot
// be loaded.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// With no output: the size the whole record with its names needs. Otherwise
// the record (at least sizeof(OUTLINETEXTMETRICA) bytes are needed) and the
// names when they fit too; returns otmSize, 0 on failure.
UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics);
// One character of the DC's font. The black box is the glyph's ink rounded
// out to whole pixels; its origin is the box's top left relative to the pen
// position on the base line (y upward). A glyph without ink has a 1 x 1 box
// at the origin and no bytes. With no buffer (or size 0) the bytes needed are
// returned; else the bitmap is written and its size returned. GDI_ERROR for a
// bad DC, a missing metrics record or matrix, a matrix other than the
// identity, another format, a character above 255 or a buffer that is too
// small.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix);

// ---- text ------------------------------------------------------------------------------
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Width = the sum of the characters' advances, height = the font's cell
// height (also for no characters).
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
// Draws count characters with the top left of the first cell at x, y (1-bit
// glyphs in the text colour; in OPAQUE mode the cells are first filled with
// the background colour), clipped to the selected bitmap.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
// Return the previous value; CLR_INVALID / 0 for a bad DC or mode.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

}  // namespace win
