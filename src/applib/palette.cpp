// The library's 256-colour palette.
#include "applib/palette.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "applib/base/gsfile.h"
#include "applib/base/lasterror.h"
#include "applib/failreport.h"

namespace {

// ---- the display's static colours ---------------------------------------------------------------
// What the palette asks of the display: the system palette (empty on a display
// without one, as every display here is: more than 8 bits per pixel), the
// stock default palette (the twenty static colours, 0-9 then 246-255) and the
// interface colours of the classic scheme.
struct Rgb {
    u8 red, green, blue;
};

constexpr Rgb kStaticColours[20] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Entries first .. first + count - 1 of the system palette; the number given
// (0: the display has no system palette).
u32 SystemPaletteEntries(u32 /*first*/, u32 /*count*/, GSPaletteEntry* /*out*/) { return 0; }

// Up to count entries of the stock default palette; the number given.
u32 DefaultPaletteEntries(u32 count, GSPaletteEntry* out) {
    u32 n = 0;
    for (; n < count && n < 20; ++n) out[n] = {kStaticColours[n].red, kStaticColours[n].green, kStaticColours[n].blue, 0};
    return n;
}

constexpr Rgb kLight = {192, 192, 192};      // 3-D light
constexpr Rgb kHighlight = {255, 255, 255};  // button highlight
constexpr Rgb kShadow = {128, 128, 128};     // button shadow

bool SameColour(const GSPaletteEntry& e, const Rgb& c) {
    return e.red == c.red && e.green == c.green && e.blue == c.blue;
}

u32 ReadU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

}  // namespace

// ---- construction ----------------------------------------------------------------------------------

void GSPalette::PlaceTable() {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(tableReserve);
    const std::uintptr_t aligned = (at + 511) & ~static_cast<std::uintptr_t>(511);
    table = reinterpret_cast<u16*>(tableReserve + (aligned - at));
}

GSPalette::GSPalette(const char* name, bool systemColors) : tableReserve{}, entries{}, table(nullptr) {
    PlaceTable();
    if (name != nullptr) Load(name);
    if (systemColors) SetSystemColors();
}

GSPalette::GSPalette(const GSPaletteEntry* from, i32 first, i32 count) : tableReserve{}, entries{}, table(nullptr) {
    PlaceTable();
    if (from == nullptr || count <= 0) return;
    for (i32 i = 0; i < count; ++i) {
        const i64 at = i64{first} + i;
        if (at >= 0 && at < kEntries) entries[at] = from[i];
    }
    BuildTable16();
}

GSPalette::GSPalette(const GSPalette& other) : tableReserve{}, entries{}, table(nullptr) {
    PlaceTable();
    Copy(other);
}

void GSPalette::Copy(const GSPalette& other) {
    if (&other != this) std::memcpy(entries, other.entries, sizeof entries);
    BuildTable16();
}

void GSPalette::BuildTable16() {
    if (table == nullptr) return;
    for (i32 i = 0; i < kEntries; ++i) table[i] = ToRGB555(entries[i].red, entries[i].green, entries[i].blue);
}

// ---- files -------------------------------------------------------------------------------------------

bool GSPalette::Load(const char* name) {
    GSFile file;
    if (!file.Open(name, "rb")) return false;

    u8 header[24] = {};
    const u32 got = file.Read(header, sizeof header);
    bool ok = got == sizeof header && std::memcmp(header, "RIFF", 4) == 0 && ReadU32(header + 4) != 0 &&
              std::memcmp(header + 8, "PAL ", 4) == 0 && std::memcmp(header + 12, "data", 4) == 0 &&
              ReadU32(header + 16) != 0 && ReadU16(header + 20) == kRiffVersion;
    if (ok) {
        u32 count = ReadU16(header + 22);
        if (count > kEntries) count = kEntries;
        // A file shorter than its count is not a whole palette: what was read
        // stays, but the load fails.
        u8 raw[kEntries * 4];
        const u32 bytes = file.Read(raw, count * 4);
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
    i64 begin = first;
    i64 end = i64{first} + count;
    if (begin < 0) begin = 0;
    if (end > kEntries) end = kEntries;
    u32 best = UINT_MAX;
    i32 found = 0;
    if (begin < end) found = static_cast<i32>(begin);
    for (i64 i = begin; i < end; ++i) {
        const GSPaletteEntry& e = entries[i];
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
    std::memset(entries, 0, 10 * sizeof(GSPaletteEntry));
    std::memset(entries + 246, 0, 10 * sizeof(GSPaletteEntry));
    SystemPaletteEntries(0, 10, entries);
    SystemPaletteEntries(246, 10, entries + 246);

    if (entries[1].red == 0 && entries[1].green == 0 && entries[1].blue == 0) {
        GSPaletteEntry stock[kEntries] = {};
        DefaultPaletteEntries(kEntries, stock);
        std::memcpy(entries, stock, 10 * sizeof(GSPaletteEntry));
        const bool whiteLast = stock[255].red == 255 && stock[255].green == 255 && stock[255].blue == 255;
        std::memcpy(entries + 246, stock + (whiteLast ? 246 : 10), 10 * sizeof(GSPaletteEntry));
    }

    const auto isInterface = [](const GSPaletteEntry& e) {
        return SameColour(e, kLight) || SameColour(e, kHighlight) || SameColour(e, kShadow);
    };
    const auto set = [](GSPaletteEntry& e, const Rgb& c) { e = {c.red, c.green, c.blue, 0}; };
    if (!isInterface(entries[8])) set(entries[8], kShadow);
    if (!isInterface(entries[9])) set(entries[9], kLight);
    if (!isInterface(entries[246])) set(entries[246], kHighlight);
}

GSPalette& ProgramPalette() {
    static GSPalette palette;
    return palette;
}
