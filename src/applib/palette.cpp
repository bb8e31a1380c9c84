// The library's 256-colour palette.
#include "applib/palette.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "applib/failreport.h"
#include "platform/win/gdi.h"

namespace {

// ---- the display's static colours ---------------------------------------------------------------

// Entries of a platform palette as library entries.
void TakeEntries(const win::PALETTEENTRY* from, u32 count, GSPaletteEntry* to) {
    // Only count entries are written, so when a palette call returns fewer than asked, the rest of
    // the destination keeps what it held.
    for (u32 i = 0; i < count; ++i) to[i] = {from[i].peRed, from[i].peGreen, from[i].peBlue, from[i].peFlags};
}

// A colour of the system's interface scheme as a palette entry (flags 0).
GSPaletteEntry SystemColour(int index) {
    const win::COLORREF c = win::GetSysColor(index);
    return {win::GetRValue(c), win::GetGValue(c), win::GetBValue(c), 0};
}

// The flags are left out because SystemColour gives 0 there, while entries taken from the display
// carry their own flags.
bool SameColour(const GSPaletteEntry& a, const GSPaletteEntry& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------

void GSPalette::PlaceTable() {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(tableReserve);
    // Rounds the address up to a multiple of 512. tableReserve is 16-byte aligned, so the shift is
    // at most 496 bytes, and 496 + 512 bytes of table still fit in the 1024 reserved.
    const std::uintptr_t aligned = (at + 511) & ~static_cast<std::uintptr_t>(511);
    table = reinterpret_cast<u16*>(tableReserve + (aligned - at));
}

// PlaceTable has to come first, since the BuildTable16 inside Load does nothing while table is
// null. SetSystemColors changes entries only, so the table does not show its colours until
// BuildTable16 or Copy runs.
GSPalette::GSPalette(const char* name, bool systemColors) : tableReserve{}, entries{}, table(nullptr) {
    PlaceTable();
    if (name != nullptr) Load(name);
    if (systemColors) SetSystemColors();
}

GSPalette::GSPalette(const GSPaletteEntry* from, i32 first, i32 count) : tableReserve{}, entries{}, table(nullptr) {
    PlaceTable();
    if (from == nullptr || count <= 0) return;
    for (i32 i = 0; i < count; ++i) {
        // Widened so that first + i cannot overflow. Positions outside the palette are skipped,
        // not shifted: first -2 with count 5 puts from[2] to from[4] into entries 0 to 2.
        const i64 at = i64{first} + i;
        if (at >= 0 && at < kEntries) entries[at] = from[i];
    }
    BuildTable16();
}

// The table pointer aims into the object itself, so it is worked out anew here and never taken
// from the other palette.
GSPalette::GSPalette(const GSPalette& other) : tableReserve{}, entries{}, table(nullptr) {
    PlaceTable();
    Copy(other);
}

void GSPalette::Copy(const GSPalette& other) {
    // Copying onto itself skips the memcpy, whose ranges must not overlap, but still rebuilds the
    // table.
    if (&other != this) std::memcpy(entries, other.entries, sizeof entries);
    BuildTable16();
}

void GSPalette::BuildTable16() {
    if (table == nullptr) return;
    // For example, red 255, green 128, blue 0 gives 0x7C00 | 0x0200 | 0 = 0x7E00.
    for (i32 i = 0; i < kEntries; ++i) table[i] = ToRGB555(entries[i].red, entries[i].green, entries[i].blue);
}

// ---- files -------------------------------------------------------------------------------------------

bool GSPalette::Load(const char* name) {
    GSFile file;
    if (!file.Open(name, "rb")) return false;

    u8 header[24] = {};
    const u32 got = file.Read(header, sizeof header);
    // The two size fields need only be non-zero; they are not compared with the real length. The
    // count at offset 22 decides how much is read.
    bool ok = got == sizeof header && std::memcmp(header, "RIFF", 4) == 0 && le::LoadU32(header + 4) != 0 &&
              std::memcmp(header + 8, "PAL ", 4) == 0 && std::memcmp(header + 12, "data", 4) == 0 &&
              le::LoadU32(header + 16) != 0 && le::LoadU16(header + 20) == kRiffVersion;
    if (ok) {
        u32 count = le::LoadU16(header + 22);
        // The limit also keeps the read below inside raw, which holds exactly 256 entries of 4
        // bytes.
        if (count > kEntries) count = kEntries;
        // A file shorter than its count is not a whole palette: what was read
        // stays, but the load fails.
        u8 raw[kEntries * 4];
        const u32 bytes = file.Read(raw, count * 4);
        // A trailing part of an entry is dropped: 10 bytes read fill two entries.
        for (u32 i = 0; i < bytes / 4; ++i) entries[i] = {raw[4 * i], raw[4 * i + 1], raw[4 * i + 2], raw[4 * i + 3]};
        ok = bytes == count * 4;
    }
    if (!ok) {
        SetLastErr(GSERR_BAD_FILE);
        FailureReport("\"%s\" is not a Microsoft palette file", name);
        file.Close();
        return false;
    }
    BuildTable16();
    file.Close();
    return true;
}

// ---- colours -------------------------------------------------------------------------------------------

i32 GSPalette::FindNearest(const u8* rgb, i32 first, i32 count) const {
    if (count <= 0 || rgb == nullptr) return 0;
    // 64-bit ends keep first + count from overflowing before the range is cut to the palette. If
    // nothing is left of it, as with first 300, the result is 0.
    i64 begin = first;
    i64 end = i64{first} + count;
    if (begin < 0) begin = 0;
    if (end > kEntries) end = kEntries;
    u32 best = UINT_MAX;
    i32 found = 0;
    if (begin < end) found = static_cast<i32>(begin);
    for (i64 i = begin; i < end; ++i) {
        const GSPaletteEntry& e = entries[i];
        // The weight is applied before squaring and the division drops the fraction, so a green or
        // blue difference of 1 counts as 0, while a red one counts as 1. The largest sum is 300² +
        // 2 · 191² = 162962, well within range.
        const i32 dr = (static_cast<i32>(rgb[0]) - e.red) * 118 / 100;
        const i32 dg = (static_cast<i32>(rgb[1]) - e.green) * 75 / 100;
        const i32 db = (static_cast<i32>(rgb[2]) - e.blue) * 75 / 100;
        const u32 d = static_cast<u32>(dr * dr + dg * dg + db * db);
        if (d < best) {
            best = d;
            found = static_cast<i32>(i);
        }
    }
    return found;
}

bool GSPalette::Equals(const GSPalette& other) const {
    for (i32 i = 0; i < kEntries; ++i) {
        const GSPaletteEntry& a = entries[i];
        const GSPaletteEntry& b = other.entries[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue) return false;
    }
    return true;
}

void GSPalette::SetSystemColors() {
    // Cleared first because the system may return fewer than ten entries, or none. Entry 1 then
    // stays black, which is what selects the stock palette below.
    std::memset(entries, 0, 10 * sizeof(GSPaletteEntry));
    std::memset(entries + 246, 0, 10 * sizeof(GSPaletteEntry));
    const win::HDC screen = win::GetDC(nullptr);
    win::PALETTEENTRY system[10] = {};
    TakeEntries(system, win::GetSystemPaletteEntries(screen, 0, 10, system), entries);
    TakeEntries(system, win::GetSystemPaletteEntries(screen, 246, 10, system), entries + 246);
    win::ReleaseDC(nullptr, screen);

    // Entry 1 black: the display has no system palette; the stock default
    // palette's static colours instead.
    if (entries[1].red == 0 && entries[1].green == 0 && entries[1].blue == 0) {
        win::PALETTEENTRY stock[kEntries] = {};
        const auto palette = static_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE));
        win::GetPaletteEntries(palette, 0, kEntries, stock);
        TakeEntries(stock, 10, entries);
        // A stock palette shorter than 256 entries leaves the zeroed end of the array black. Its
        // upper ten colours are then taken from entries 10 to 19 instead of 246 to 255.
        const bool whiteLast = stock[255].peRed == 255 && stock[255].peGreen == 255 && stock[255].peBlue == 255;
        TakeEntries(stock + (whiteLast ? 246 : 10), 10, entries + 246);
    }

    const GSPaletteEntry light = SystemColour(win::COLOR_3DLIGHT);
    const GSPaletteEntry highlight = SystemColour(win::COLOR_BTNHIGHLIGHT);
    const GSPaletteEntry shadow = SystemColour(win::COLOR_BTNSHADOW);
    const auto isInterface = [&](const GSPaletteEntry& e) {
        return SameColour(e, light) || SameColour(e, highlight) || SameColour(e, shadow);
    };
    // An entry that already shows one of the three interface colours is kept, even if it is not
    // the one meant for that place.
    if (!isInterface(entries[8])) entries[8] = shadow;
    if (!isInterface(entries[9])) entries[9] = light;
    if (!isInterface(entries[246])) entries[246] = highlight;
}

GSPalette& ProgramPalette() {
    static GSPalette palette;
    return palette;
}
