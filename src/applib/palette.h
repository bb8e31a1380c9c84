// The library's 256-colour palette: the colours of an 8-bit buffer or menu,
// with a companion table of each entry's 16-bit RGB555 value so that 8-bit
// pixels can be drawn into 16-bit buffers by table lookup. Reads Microsoft
// RIFF palette files, finds the nearest entry to a colour, and can take the
// system's static colours into its first and last ten entries.
#pragma once

#include "platform/basetypes.h"

// One colour, laid out as the platform's palette entry.
struct GSPaletteEntry {
    u8 red;
    u8 green;
    u8 blue;
    u8 flags;
};

// RGB555 form of a colour: red in bits 10-14, green 5-9, blue 0-4.
constexpr u16 ToRGB555(u8 red, u8 green, u8 blue) {
    return static_cast<u16>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

class GSPalette {
public:
    static constexpr i32 kEntries = 256;
    static constexpr u16 kRiffVersion = 0x300;

    // All zero, the table placed; with a name, Load; with the flag,
    // SetSystemColors. Without a file the table stays zero until Copy or Load.
    explicit GSPalette(const char* name = nullptr, bool systemColors = false);
    // All zero, the table placed; entries first .. first + count - 1 come
    // from entries[0 .. count - 1] (nothing when count <= 0 or entries is
    // null) and the table is built.
    GSPalette(const GSPaletteEntry* entries, i32 first, i32 count);
    // All zero, the table placed, then Copy of the other.
    GSPalette(const GSPalette& other);
    GSPalette& operator=(const GSPalette&) = delete;  // use Copy: the table lives inside the object
    ~GSPalette() = default;

    // The 256 entries (flags included), then the table is built.
    void Copy(const GSPalette& other);
    // Fills the RGB555 table from the entries (nothing without a table).
    void BuildTable16();
    // Reads a Microsoft RIFF palette ("RIFF" size "PAL " "data" size, version
    // 0x300, count, count entries; at most 256 read). A file that cannot be
    // opened gives false silently; a bad file gives false, last error 2 and a
    // failure report, keeping the entries already read.
    bool Load(const char* name);
    // Index in first .. first + count - 1 of the entry nearest to the colour
    // (red, green, blue bytes; red weighs 1.18, green and blue 0.75; the lower
    // index wins a tie); 0 when count <= 0. The range is kept within 0..255.
    i32 FindNearest(const u8* rgb, i32 first, i32 count) const;
    // Red, green and blue of all 256 entries match (flags are ignored).
    bool Equals(const GSPalette& other) const;
    // Takes the system's static colours into entries 0-9 and 246-255 and the
    // interface colours (light, highlight, shadow) into entries 8, 9 and 246.
    void SetSystemColors();

    // The RGB555 table: 256 values starting on a 512-byte boundary.
    const u16* Table16() const { return table; }

    // Fields, in order.
    alignas(16) u8 tableReserve[1024];  // holds the table at its first 512-byte boundary
    GSPaletteEntry entries[kEntries];
    u16* table;

private:
    void PlaceTable();
};

// The program's current palette: made at start with no file and no system
// colours; 16-bit buffers take the RGB555 form of an index colour from it, an
// 8-bit bitmap without its own RGB555 table is drawn into a 16-bit buffer
// through its table, and the frame loop copies the palette it presents into it.
GSPalette& ProgramPalette();
