// Logical fonts over FreeType: the face map, LOGFONT sizes, the text metrics
// records and glyph bitmaps.
#include "platform/win/gdi_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win/kernel.h"

namespace win::gdi {
namespace {

constexpr LONG kMaxPixels = 2048;      // largest em size in pixels
constexpr LONG kMaxGlyphSide = 16384;  // largest black box side
// Cell height used by Font::Realize when lfHeight is 0.
constexpr LONG kDefaultCellHeight = 16;

using LibraryPtr = std::shared_ptr<FT_LibraryRec_>;

// FreeType stays up while any face needs it, also during static destruction.
LibraryPtr Library() {
    // Initialised once, on the first call. If FreeType fails to start, the null pointer is kept as
    // well, so every later Realize returns false.
    static LibraryPtr library = [] {
        FT_Library raw = nullptr;
        if (FT_Init_FreeType(&raw) != 0) return LibraryPtr();
        // The deleter runs when the last holder lets go: this static or the library member of some
        // Face, whichever lives longer.
        return LibraryPtr(raw, [](FT_Library l) { FT_Done_FreeType(l); });
    }();
    return library;
}

// Code page 1252 characters 0x80-0x9F (0: not a character of the page).
constexpr u16 kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Outside 0x80-0x9F the byte already equals its Unicode value, so only that range goes through the
// table: 0x80 becomes 0x20AC, while 0xE9 stays 0xE9. Unassigned codes give 0.
FT_ULong Unicode(u8 c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

enum class Family { Sans, Serif, Mono };

struct FaceName {
    const char* name;
    Family family;
};

// Names must be in lower case and complete, because FamilyOf lowers only the requested name and
// compares for equality.
constexpr FaceName kFaces[] = {
    {"arial", Family::Sans},
    {"ms sans serif", Family::Sans},
    {"helvetica", Family::Sans},
    {"system", Family::Sans},
    {"tahoma", Family::Sans},
    {"verdana", Family::Sans},
    {"ms shell dlg", Family::Sans},
    {"dejavu sans", Family::Sans},
    {"times new roman", Family::Serif},
    {"times", Family::Serif},
    {"ms serif", Family::Serif},
    {"georgia", Family::Serif},
    {"dejavu serif", Family::Serif},
    {"courier new", Family::Mono},
    {"courier", Family::Mono},
    {"lucida console", Family::Mono},
    {"fixedsys", Family::Mono},
    {"terminal", Family::Mono},
    {"dejavu sans mono", Family::Mono},
};

// A known face name decides first. The pitch and family bits count only for names outside kFaces,
// and Sans is the last resort.
Family FamilyOf(const LOGFONTA& font) {
    std::string name;
    // The length bound matters because a full lfFaceName may carry no terminating zero.
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(font.lfFaceName[i])));
    for (const FaceName& f : kFaces)
        if (name == f.name) return f.family;
    // The low two bits hold the pitch and the high four the family. Fixed pitch is tested first,
    // so FIXED_PITCH together with FF_ROMAN gives Mono.
    const int family = font.lfPitchAndFamily & 0xF0;
    if ((font.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN) return Family::Mono;
    if (family == FF_ROMAN) return Family::Serif;
    return Family::Sans;
}

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

// Takes 64 bits so that callers can negate or scale a LONG without overflow. The lower bound of 1
// keeps a tiny request from becoming a size of 0.
LONG ClampPixels(std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, 1, kMaxPixels)); }

}  // namespace

const char* FontDirectory() { return "/usr/share/fonts/truetype/dejavu"; }

// Builds the path from family, weight and slant. "Times New Roman" at weight 700 with italic gives
// DejaVuSerif-BoldItalic.ttf; the same request for "Arial" gives DejaVuSans-BoldOblique.ttf, as
// only the serif files say Italic.
std::string FontFileFor(const LOGFONTA& font) {
    const Family family = FamilyOf(font);
    const bool bold = font.lfWeight >= FW_SEMIBOLD;
    const bool italic = font.lfItalic != 0;
    std::string stem = family == Family::Serif  ? "DejaVuSerif"
                       : family == Family::Mono ? "DejaVuSansMono"
                                                : "DejaVuSans";
    const char* slanted = family == Family::Serif ? "Italic" : "Oblique";
    if (bold && italic)
        stem += std::string("-Bold") + slanted;
    else if (bold)
        stem += "-Bold";
    else if (italic)
        stem += std::string("-") + slanted;
    return std::string(FontDirectory()) + "/" + stem + ".ttf";
}

// An opened file with its chosen pixel sizes. The destructor body runs before the members are
// destroyed, so FT_Done_Face is called while library still holds FreeType open.
struct Font::Face {
    LibraryPtr library;
    FT_Face face = nullptr;
    LONG ppemX = 0;
    LONG ppemY = 0;
    double scaleX = 0;  // pixels per font unit
    double scaleY = 0;
    Family family = Family::Sans;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Opens no file; that waits for the first Realize.
Font::Font(const LOGFONTA& logical) : Object(Kind::Font), logical_(logical) {}

// Defined here because destroying face_ needs the complete Face type.
Font::~Font() = default;

// Opens the file, picks the pixel sizes and fills metrics_, once per font. The outcome is
// remembered either way, so a failed font is not tried again. OutlineRecord, Render, Mono and
// Advance use face_ unchecked and may be called only after this has returned true.
bool Font::Realize() {
    if (tried_) return face_ != nullptr;
    tried_ = true;
    auto face = std::make_unique<Face>();
    face->library = Library();
    if (!face->library) return false;
    // The second path is the plain sans face, used when the matching file can't be opened; bold
    // and slant are then lost.
    const std::string candidates[2] = {FontFileFor(logical_), std::string(FontDirectory()) + "/DejaVuSans.ttf"};
    for (const std::string& path : candidates) {
        if (FT_New_Face(face->library.get(), path.c_str(), 0, &face->face) == 0) {
            path_ = path;
            break;
        }
        // Keeps ~Face from releasing a face that was never opened.
        face->face = nullptr;
    }
    if (!face->face) return false;
    FT_Face f = face->face;
    // These tables belong to the FT_Face and must not be freed. OS/2 and hhea are required here,
    // which lets OutlineRecord read them without a check.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    if (!os2 || !hhea || f->units_per_EM == 0) return false;
    // Taken from the request rather than the opened file, so the family bits reported below stay
    // as asked even after the fallback.
    face->family = FamilyOf(logical_);

    const double upem = f->units_per_EM;
    std::int64_t winAscent = os2->usWinAscent, winDescent = os2->usWinDescent;
    // Without usable Windows extents the hhea ones serve. Descender is negative below the
    // baseline, hence the sign change.
    if (winAscent + winDescent <= 0) {
        winAscent = hhea->Ascender;
        winDescent = -hhea->Descender;
    }
    // Used as a divisor below, so it must not be 0.
    const std::int64_t cell = std::max<std::int64_t>(1, winAscent + winDescent);

    std::int64_t height = logical_.lfHeight == 0 ? kDefaultCellHeight : logical_.lfHeight;
    LONG ascent = 0, descent = 0;
    // A positive lfHeight is the whole cell, a negative one the em. With 2048 units per em, ascent
    // 1900 and descent 500, a height of 24 gives an em of 24 * 2048 / 2400 = 20 pixels, ascent 19
    // and descent 5.
    if (height > 0 && height * f->units_per_EM / cell <= kMaxPixels) {
        // A cell height: the em follows from the Windows ascent and descent.
        face->ppemY = ClampPixels(std::llround(static_cast<double>(height) * upem / static_cast<double>(cell)));
        ascent = Round(static_cast<double>(winAscent) * static_cast<double>(height) / static_cast<double>(cell));
        // Taken as the remainder, not rounded by itself, so that ascent and descent add up to
        // exactly the requested height.
        descent = static_cast<LONG>(height) - ascent;
    } else {
        // Reached by negative heights and by cells whose em would pass kMaxPixels. With the same
        // font, -20 gives an em of 20, ascent 19 and descent 5.
        face->ppemY = height > 0 ? kMaxPixels : ClampPixels(-height);
        ascent = Round(static_cast<double>(winAscent) * face->ppemY / upem);
        descent = Round(static_cast<double>(winDescent) * face->ppemY / upem);
    }
    // lfWidth asks for an average character width, so the horizontal em is scaled to reach it:
    // width 10 with an average of 1024 units in an em of 2048 gives 20 pixels. The sign is
    // ignored, and 0 keeps the em square.
    if (logical_.lfWidth != 0 && os2->xAvgCharWidth > 0) {
        const std::int64_t width = std::abs(static_cast<std::int64_t>(logical_.lfWidth));
        face->ppemX = ClampPixels(std::llround(static_cast<double>(width) * upem / os2->xAvgCharWidth));
    } else {
        face->ppemX = face->ppemY;
    }
    // The size stays set on the FT_Face, and Render relies on it for each scaled glyph it loads.
    if (FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(face->ppemX), static_cast<FT_UInt>(face->ppemY)) != 0) return false;
    face->scaleX = face->ppemX / upem;
    face->scaleY = face->ppemY / upem;

    TEXTMETRICA& tm = metrics_;
    tm = {};
    tm.tmAscent = ascent;
    tm.tmDescent = descent;
    tm.tmHeight = ascent + descent;
    // The part of the cell beyond the em: 4 for a cell of 24 and an em of 20.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - face->ppemY);
    // The hhea line gap less what the Windows cell already adds over the hhea height. A gap of
    // 100, a cell of 2400 and an hhea height of 2360 leave 60 units; a negative result becomes 0
    // below.
    const std::int64_t gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max<LONG>(0, Round(static_cast<double>(gap) * face->scaleY));
    tm.tmAveCharWidth = Round(os2->xAvgCharWidth * face->scaleX);
    tm.tmMaxCharWidth = Round(hhea->advance_Width_Max * face->scaleX);
    tm.tmWeight = os2->usWeightClass;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    // Weight and slant describe the file that was opened, while underline and strikeout repeat the
    // request.
    tm.tmItalic = (f->style_flags & FT_STYLE_FLAG_ITALIC) ? 0xFF : 0;
    tm.tmUnderlined = logical_.lfUnderline ? 0xFF : 0;
    tm.tmStruckOut = logical_.lfStrikeOut ? 0xFF : 0;
    const BYTE familyBits = face->family == Family::Serif  ? FF_ROMAN
                            : face->family == Family::Mono ? FF_MODERN
                                                           : FF_SWISS;
    // TMPF_FIXED_PITCH has the reverse of its name's meaning: the bit is set for variable-pitch
    // fonts.
    tm.tmPitchAndFamily =
        static_cast<BYTE>((FT_IS_FIXED_WIDTH(f) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | familyBits);
    tm.tmCharSet = ANSI_CHARSET;
    // Stored last, so a failure at any earlier step leaves face_ null and the half-built Face is
    // released on return.
    face_ = std::move(face);
    return true;
}

// Builds the metrics structure followed by its four strings in one block. The post and head tables
// are optional; without them their fields stay 0.
std::vector<u8> Font::OutlineRecord() {
    FT_Face f = face_->face;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(f, FT_SFNT_HEAD));
    const double sx = face_->scaleX, sy = face_->scaleY;

    OUTLINETEXTMETRICA otm{};
    otm.otmTextMetrics = metrics_;
    std::memcpy(&otm.otmPanoseNumber, os2->panose, sizeof otm.otmPanoseNumber);
    otm.otmfsSelection = os2->fsSelection;
    otm.otmfsType = os2->fsType;
    otm.otmsCharSlopeRise = hhea->caret_Slope_Rise;
    otm.otmsCharSlopeRun = hhea->caret_Slope_Run;
    // italicAngle is in 16.16 fixed-point degrees and the result in tenths: -12 degrees is
    // -786432, which gives -120. The product is formed in 64 bits because it can exceed 32.
    otm.otmItalicAngle = post ? static_cast<int>(static_cast<std::int64_t>(post->italicAngle) * 10 / 65536) : 0;
    otm.otmEMSquare = f->units_per_EM;
    otm.otmAscent = Round(os2->sTypoAscender * sy);
    otm.otmDescent = Round(os2->sTypoDescender * sy);
    otm.otmLineGap = static_cast<UINT>(std::max<LONG>(0, Round(os2->sTypoLineGap * sy)));
    double capHeight = 0, xHeight = 0;
    // The two heights exist from version 2 of the table on; FreeType uses 0xFFFF to mark a missing
    // table.
    if (os2->version >= 2 && os2->version != 0xFFFF) {
        capHeight = os2->sCapHeight;
        xHeight = os2->sxHeight;
    } else {
        // Older tables lack the heights: the tops of "H" and "x" in font units.
        auto top = [f](FT_ULong c) -> double {
            // FT_LOAD_NO_SCALE keeps the outline in font units, matching sCapHeight and sxHeight,
            // so both branches are scaled alike below. A failure counts as height 0.
            if (FT_Load_Glyph(f, FT_Get_Char_Index(f, c), FT_LOAD_NO_SCALE) != 0) return 0;
            FT_BBox box;
            return FT_Outline_Get_BBox(&f->glyph->outline, &box) == 0 ? static_cast<double>(box.yMax) : 0;
        };
        capHeight = top('H');
        xHeight = top('x');
    }
    // Clamped before the cast, since a negative value would turn into a huge UINT.
    otm.otmsCapEmHeight = static_cast<UINT>(std::max<LONG>(0, Round(capHeight * sy)));
    otm.otmsXHeight = static_cast<UINT>(std::max<LONG>(0, Round(xHeight * sy)));
    if (head) {
        // The order is left, top, right, bottom. With y growing upwards, the top takes yMax.
        otm.otmrcFontBox = {Round(head->xMin * sx), Round(head->yMax * sy), Round(head->xMax * sx),
                            Round(head->yMin * sy)};
        otm.otmusMinimumPPEM = head->Lowest_Rec_PPEM;
    }
    otm.otmMacAscent = Round(hhea->Ascender * sy);
    otm.otmMacDescent = Round(hhea->Descender * sy);
    otm.otmMacLineGap = static_cast<UINT>(std::max<LONG>(0, Round(hhea->Line_Gap * sy)));
    otm.otmptSubscriptSize = {Round(os2->ySubscriptXSize * sx), Round(os2->ySubscriptYSize * sy)};
    otm.otmptSubscriptOffset = {Round(os2->ySubscriptXOffset * sx), Round(os2->ySubscriptYOffset * sy)};
    otm.otmptSuperscriptSize = {Round(os2->ySuperscriptXSize * sx), Round(os2->ySuperscriptYSize * sy)};
    otm.otmptSuperscriptOffset = {Round(os2->ySuperscriptXOffset * sx), Round(os2->ySuperscriptYOffset * sy)};
    otm.otmsStrikeoutSize = static_cast<UINT>(std::max<LONG>(0, Round(os2->yStrikeoutSize * sy)));
    otm.otmsStrikeoutPosition = Round(os2->yStrikeoutPosition * sy);
    if (post) {
        otm.otmsUnderscoreSize = Round(post->underlineThickness * sy);
        otm.otmsUnderscorePosition = Round(post->underlinePosition * sy);
    }

    const std::string family = f->family_name ? f->family_name : "";
    const std::string style = f->style_name ? f->style_name : "";
    // An ordinary style is left out of the face name: "DejaVu Sans" in Book stays "DejaVu Sans",
    // in Bold it becomes "DejaVu Sans Bold".
    const bool plain = style.empty() || style == "Book" || style == "Regular";
    const std::string face = plain ? family : family + " " + style;
    const std::string names[4] = {family, face, style, face};

    // Reserves room for the structure, which is copied in at the end once the offsets and total
    // size are known.
    std::vector<u8> record(sizeof otm);
    LPSTR* fields[4] = {&otm.otmpFamilyName, &otm.otmpFaceName, &otm.otmpStyleName, &otm.otmpFullName};
    // The pointer fields hold byte offsets from the start of the record, not addresses. The family
    // name starts at sizeof otm; if it is "DejaVu Sans", 11 characters and a zero, the face name
    // starts 12 bytes later.
    for (int i = 0; i < 4; ++i) {
        *fields[i] = reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(record.size()));
        record.insert(record.end(), names[i].begin(), names[i].end());
        record.push_back(0);
    }
    otm.otmSize = static_cast<UINT>(record.size());
    std::memcpy(record.data(), &otm, sizeof otm);
    return record;
}

// Draws one character at the realised size, as 1-bit pixels or 65 grey levels. On false, out may
// be partly filled and must not be used.
bool Font::Render(u8 character, bool gray, GlyphImage& out) {
    FT_Face f = face_->face;
    const FT_UInt index = FT_Get_Char_Index(f, Unicode(character));
    // Skipping embedded bitmaps makes FreeType deliver the outline that the code below needs. A
    // character the font lacks has index 0, which draws the font's missing-character glyph.
    if (FT_Load_Glyph(f, index, FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    out = GlyphImage{};
    // Advances are in 1/64 pixel; adding 32 rounds to the nearest: 680 gives 712 >> 6 = 11.
    out.advance = static_cast<LONG>((slot->advance.x + 32) >> 6);
    FT_Outline& outline = slot->outline;
    // A blank such as the space succeeds with no bits; only its advance matters.
    if (outline.n_points == 0 || outline.n_contours == 0) {
        out.stride = 4;
        return true;
    }
    FT_BBox box;
    if (FT_Outline_Get_BBox(&outline, &box) != 0) return false;
    // Grows the box outwards to whole pixels: xMin -10 and xMax 600 give left -1 and right 10, so
    // 11 columns.
    const FT_Pos left = box.xMin >> 6, right = (box.xMax + 63) >> 6;
    const FT_Pos bottom = box.yMin >> 6, top = (box.yMax + 63) >> 6;
    const FT_Pos width = std::max<FT_Pos>(1, right - left), height = std::max<FT_Pos>(1, top - bottom);
    // Also keeps stride * height, at most 16384 * 16384, within 32 bits.
    if (width > kMaxGlyphSide || height > kMaxGlyphSide) return false;
    out.width = static_cast<UINT>(width);
    out.height = static_cast<UINT>(height);
    out.originX = static_cast<LONG>(left);
    out.originY = static_cast<LONG>(top);
    // Rows are padded to 4 bytes. A width of 33 takes 36 bytes in grey and 8 in mono.
    out.stride = gray ? (out.width + 3u) & ~3u : ((out.width + 31u) / 32u) * 4u;
    // Must start as zeros, because FreeType draws into the buffer without clearing it.
    out.bits.assign(out.stride * out.height, 0);
    out.empty = false;

    // Moves the box's lower left corner to the origin of the bitmap. The shift is a whole number
    // of pixels, so the outline keeps its position within the pixel grid and the coverage is
    // unchanged.
    FT_Outline_Translate(&outline, -left * 64, -bottom * 64);
    FT_Bitmap target;
    std::memset(&target, 0, sizeof target);
    target.rows = out.height;
    target.width = out.width;
    // A positive pitch puts the top row first in the buffer, which agrees with originY being the
    // top edge.
    target.pitch = static_cast<int>(out.stride);
    target.buffer = out.bits.data();
    target.pixel_mode = gray ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
    target.num_grays = gray ? 256 : 2;
    if (FT_Outline_Get_Bitmap(face_->library.get(), &outline, &target) != 0) return false;
    if (gray) {
        // 256 levels of coverage to the 65 levels of GGO_GRAY8_BITMAP.
        for (UINT y = 0; y < out.height; ++y) {
            u8* row = out.bits.data() + y * out.stride;
            // Maps 0-255 onto 0-64: 255 gives 16447 / 255 = 64, 128 gives 32 and 1 gives 0.
            for (UINT x = 0; x < out.width; ++x) row[x] = static_cast<u8>((row[x] * 64 + 127) / 255);
        }
    }
    return true;
}

// Draws a character on first use and keeps the image, which the font owns. A failure returns null
// and is not remembered, so the next call tries again.
const GlyphImage* Font::Mono(u8 character) {
    auto& slot = mono_[character];
    if (!slot) {
        auto image = std::make_unique<GlyphImage>();
        if (!Render(character, false, *image)) return nullptr;
        slot = std::move(image);
    }
    return slot.get();
}

LONG Font::Advance(u8 character) {
    const GlyphImage* g = Mono(character);
    return g ? g->advance : 0;
}

// Accepts null, so callers can pass the result of FindDc directly. The caller should hold the
// lock, since Realize may change the font.
Font* RealizedFont(Dc* dc) {
    if (!dc || !dc->font) return nullptr;
    return dc->font->Realize() ? dc->font : nullptr;
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// Only copies the description. A font whose file can't be opened still gets a handle, and the
// failure shows when a DC's font is first realised.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HFONT>(AddObject(std::make_unique<Font>(*font)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfUnderline = static_cast<BYTE>(underline);
    font.lfStrikeOut = static_cast<BYTE>(strikeOut);
    font.lfCharSet = static_cast<BYTE>(charSet);
    font.lfOutPrecision = static_cast<BYTE>(outPrecision);
    font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    font.lfQuality = static_cast<BYTE>(quality);
    font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        // Longer names are cut to LF_FACESIZE - 1 bytes; the zero-filled structure then supplies
        // the terminator.
        std::size_t n = std::strlen(faceName);
        if (n > LF_FACESIZE - 1) n = LF_FACESIZE - 1;
        std::memcpy(font.lfFaceName, faceName, n);
    }
    return CreateFontIndirectA(&font);
}

// Returns the LOGFONT as it was given, not the realised sizes. A null out asks for the size
// needed, and a short buffer receives just the first bytes.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    std::lock_guard guard(Lock());
    Object* o = FindObject(object);
    if (!o || o->kind() != Object::Kind::Font) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    constexpr int kSize = static_cast<int>(sizeof(LOGFONTA));
    if (!out) return kSize;
    if (size <= 0) return 0;
    const int n = size < kSize ? size : kSize;
    std::memcpy(out, &static_cast<Font*>(o)->Logical(), static_cast<std::size_t>(n));
    return n;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    // Held throughout, as realising changes the font's state.
    std::lock_guard guard(Lock());
    Font* font = RealizedFont(FindDc(dc));
    if (!font || !metrics) return FALSE;
    *metrics = font->Metrics();
    return TRUE;
}

UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics) {
    std::lock_guard guard(Lock());
    Font* font = RealizedFont(FindDc(dc));
    if (!font) return 0;
    std::vector<u8> record = font->OutlineRecord();
    // A null buffer asks for the size, strings included, which the caller needs for the full
    // record.
    if (!metrics) return static_cast<UINT>(record.size());
    if (size < sizeof(OUTLINETEXTMETRICA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (size >= record.size()) {
        std::memcpy(metrics, record.data(), record.size());
    } else {
        // Room for the structure but not all the strings: the name offsets would point past the
        // copied data, so they are cleared. otmSize still reports the full size.
        std::memcpy(metrics, record.data(), sizeof(OUTLINETEXTMETRICA));
        metrics->otmpFamilyName = metrics->otmpFaceName = metrics->otmpStyleName = metrics->otmpFullName = nullptr;
    }
    return metrics->otmSize;
}

DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix) {
    std::lock_guard guard(Lock());
    Font* font = RealizedFont(FindDc(dc));
    if (!font) return GDI_ERROR;
    // No transformation is applied when drawing, so only the identity matrix is accepted, and a
    // null matrix is refused.
    const bool identity = matrix && matrix->eM11.value == 1 && matrix->eM11.fract == 0 && matrix->eM12.value == 0 &&
                          matrix->eM12.fract == 0 && matrix->eM21.value == 0 && matrix->eM21.fract == 0 &&
                          matrix->eM22.value == 1 && matrix->eM22.fract == 0;
    if (!metrics || !identity || character > 0xFF || (format != GGO_BITMAP && format != GGO_GRAY8_BITMAP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    GlyphImage image;
    // Draws afresh instead of using Mono, whose stored images are 1-bit only.
    if (!font->Render(static_cast<u8>(character), format == GGO_GRAY8_BITMAP, image)) return GDI_ERROR;
    metrics->gmBlackBoxX = image.width;
    metrics->gmBlackBoxY = image.height;
    metrics->gmptGlyphOrigin = {image.originX, image.originY};
    metrics->gmCellIncX = static_cast<short>(image.advance);
    metrics->gmCellIncY = 0;
    const DWORD needed = static_cast<DWORD>(image.bits.size());
    // The metrics are already filled in here, so a caller can ask for them and the size first,
    // then call again with a buffer. A blank glyph returns 0, which is success, unlike GDI_ERROR.
    if (!buffer || size == 0 || needed == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return GDI_ERROR;
    }
    std::memcpy(buffer, image.bits.data(), needed);
    return needed;
}

}  // namespace win
