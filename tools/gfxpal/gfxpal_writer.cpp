// Palette tables computed from 256 colours, and palette files.
#include "gfxpal/gfxpal_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/stream.h"

namespace gfxpal {

namespace {

// The nearest usable colour of a colour given in floats.
u8 Nearest(const GFXPalette& match, f32 red, f32 green, f32 blue) {
    // Adding a half before the cast rounds to nearest: 127.5 becomes 128. Clamping comes first, so
    // the result stays within 0 to 255.
    const auto channel = [](f32 v) { return static_cast<i32>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return static_cast<u8>(match.GetNearestColor(channel(red), channel(green), channel(blue)));
}

// Steps of a ramp of n values from 0 to 1; one value is full.
f32 Fraction(u32 step, u32 steps, f32 single) {
    // Five steps give 0, 0.25, 0.5, 0.75 and 1. A single step would divide by zero, so the caller
    // says what it stands for: full brightness for shades, no haze for haze.
    return steps > 1 ? static_cast<f32>(step) / static_cast<f32>(steps - 1) : single;
}

f32 Toward(f32 from, f32 to, f32 amount) { return from + (to - from) * amount; }

const GFXPaletteEntry& HazeColour(const GFXPalette& match, u32 hazeColorIndex) {
    // The index is limited here because the table functions can be called without the check
    // BuildPalette makes.
    return match.sets[0].colors[std::min<u32>(hazeColorIndex, 255)];
}

}  // namespace

// The table runs by haze level, then shade level, then colour. With 32 shade levels, haze 1, shade
// 2, colour 5 is entry (1 * 32 + 2) * 256 + 5 = 8709. Zero haze levels give an empty table.
std::vector<u8> ComputeShadeTable(const GFXPalette& match, u32 shadeLevels, u32 hazeLevels, u32 hazeColorIndex) {
    const GFXPaletteEntry& haze = HazeColour(match, hazeColorIndex);
    std::vector<u8> table(static_cast<std::size_t>(hazeLevels) * shadeLevels * 256);
    std::size_t at = 0;
    for (u32 h = 0; h < hazeLevels; ++h) {
        const f32 toward = Fraction(h, hazeLevels, 0.0f);
        for (u32 r = 0; r < shadeLevels; ++r) {
            const f32 scale = Fraction(r, shadeLevels, 1.0f);
            for (i32 c = 0; c < 256; ++c) {
                const GFXPaletteEntry& e = match.sets[0].colors[c];
                // Shading is applied before haze, so the haze colour itself is not darkened: at
                // the last of several haze levels, every shade has reached it.
                table[at++] = Nearest(match, Toward(e.red * scale, haze.red, toward),
                                      Toward(e.green * scale, haze.green, toward),
                                      Toward(e.blue * scale, haze.blue, toward));
            }
        }
    }
    return table;
}

std::vector<u8> ComputeHazeTable(const GFXPalette& match, u32 shadeLevels, u32 hazeColorIndex) {
    const GFXPaletteEntry& haze = HazeColour(match, hazeColorIndex);
    std::vector<u8> table(static_cast<std::size_t>(shadeLevels) * 256);
    std::size_t at = 0;
    for (u32 r = 0; r < shadeLevels; ++r) {
        // Here the rows are steps toward the haze colour at full brightness; row 0 is the plain
        // colour matched against the palette, the last of several rows the haze colour.
        const f32 toward = Fraction(r, shadeLevels, 0.0f);
        for (i32 c = 0; c < 256; ++c) {
            const GFXPaletteEntry& e = match.sets[0].colors[c];
            table[at++] = Nearest(match, Toward(e.red, haze.red, toward), Toward(e.green, haze.green, toward),
                                  Toward(e.blue, haze.blue, toward));
        }
    }
    return table;
}

std::vector<u8> ComputeTranslucencyTable(const GFXPalette& match) {
    std::vector<u8> table(65536);
    const GFXPaletteEntry* colors = match.sets[0].colors;
    // The mean is symmetric: each pair is matched once.
    for (i32 s = 0; s < 256; ++s) {
        // Starting at s does 32896 matches instead of 65536, and both orders of a pair get the
        // same index.
        for (i32 d = s; d < 256; ++d) {
            // Whole-number division rounds down: 255 and 0 mix to 127.
            const i32 red = (colors[s].red + colors[d].red) / 2;
            const i32 green = (colors[s].green + colors[d].green) / 2;
            const i32 blue = (colors[s].blue + colors[d].blue) / 2;
            const u8 index = static_cast<u8>(match.GetNearestColor(red, green, blue));
            table[static_cast<std::size_t>(s) << 8 | static_cast<std::size_t>(d)] = index;
            table[static_cast<std::size_t>(d) << 8 | static_cast<std::size_t>(s)] = index;
        }
    }
    return table;
}

std::unique_ptr<GFXPalette> BuildPalette(const std::vector<Colour>& colours, const TableOptions& options) {
    if (options.shadeShift > 8 || options.hazeColorIndex > 255) return nullptr;
    if (options.translucent && options.translucentType != 2 && options.translucentType != 6 && options.translucentType != 8) {
        return nullptr;
    }
    auto palette = std::make_unique<GFXPalette>();
    // Missing colours stay black, and those beyond 256 are ignored.
    GFXPaletteEntry entries[256] = {};
    for (std::size_t i = 0; i < colours.size() && i < 256; ++i) {
        entries[i] = GFXPaletteEntry{colours[i].red, colours[i].green, colours[i].blue, 0};
    }
    // The colours must be in place before the tables are computed, because those functions both
    // read and match against the palette's first set.
    palette->SetEntries(entries);

    // A shift of 5 gives 32 levels; the limit of 8 above caps them at 256.
    const u32 levels = 1u << options.shadeShift;
    const std::vector<u8> shade = ComputeShadeTable(*palette, levels, options.hazeLevels, options.hazeColorIndex);
    const std::vector<u8> haze = ComputeHazeTable(*palette, levels, options.hazeColorIndex);
    std::vector<u8> translucency;
    if (options.translucent) translucency = ComputeTranslucencyTable(*palette);

    const u32 setCount = options.translucent ? 2 : 1;
    const std::size_t bytes =
        shade.size() + haze.size() + translucency.size() + setCount * GFXPalette::kSetTailBytes;
    // The block starts with the shade table, on a multiple of shade levels x 256.
    const std::size_t align = static_cast<std::size_t>(levels) * 256;
    // The extra bytes leave room to move the start up to the next multiple.
    u8* block = static_cast<u8*>(std::malloc(bytes + align));
    if (block == nullptr) return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
    // With 32 levels the multiple is 8192, so a block at address 10000 starts its tables at 16384,
    // 6384 bytes in. The mask works because levels, and so align, is a power of two.
    u8* p = block + (((at + align - 1) & ~(align - 1)) - at);

    palette->FreeTables();
    // Both pointers are kept: tableBlock is the one malloc returned and so the one to free,
    // tableBase the aligned start inside it.
    palette->tableBlock = block;
    palette->tableBase = p;
    palette->setCount = setCount;
    palette->shadeShift = options.shadeShift;
    palette->shadeLevels = levels;
    palette->hazeLevels = options.hazeLevels;
    palette->hazeColorIndex = options.hazeColorIndex;

    // Each call moves p on, so the order of the calls is the order in the block, and the tails
    // must come after the last table. An empty table takes no room, and its pointer equals that of
    // the next.
    const auto place = [&p](const std::vector<u8>& table) {
        u8* here = p;
        if (!table.empty()) std::memcpy(p, table.data(), table.size());
        p += table.size();
        return here;
    };
    GFXPaletteSet& shaded = palette->sets[0];
    shaded.id = options.shadedId;
    shaded.type = GFXPAL_TYPE_SHADED;
    shaded.shadeTable = place(shade);
    shaded.hazeTable = place(haze);
    if (options.translucent) {
        GFXPaletteSet& blend = palette->sets[1];
        // The second set repeats the colours, which the loop below reads for its float tables.
        std::memcpy(blend.colors, shaded.colors, sizeof blend.colors);
        blend.id = options.translucentId;
        blend.type = options.translucentType;
        blend.translucencyTable = place(translucency);
    }
    // Remap and float tables: the identity and the colours, alpha 1.
    for (u32 s = 0; s < setCount; ++s) {
        GFXPaletteSet& set = palette->sets[s];
        set.remap = p;
        // A tail holds 256 remap bytes and four tables of 256 floats, 4352 bytes in all, which
        // kSetTailBytes has to cover. The tables in front are multiples of 256 bytes long, so the
        // floats are aligned.
        set.red = reinterpret_cast<f32*>(p + 256);
        set.green = set.red + 256;
        set.blue = set.green + 256;
        set.alpha = set.blue + 256;
        for (i32 i = 0; i < 256; ++i) {
            set.remap[i] = static_cast<u8>(i);
            set.red[i] = static_cast<f32>(set.colors[i].red) / 255.0f;
            set.green[i] = static_cast<f32>(set.colors[i].green) / 255.0f;
            set.blue[i] = static_cast<f32>(set.colors[i].blue) / 255.0f;
            set.alpha[i] = 1.0f;
        }
        p += GFXPalette::kSetTailBytes;
    }
    palette->MarkChanged();
    return palette;
}

std::vector<u8> PaletteBytes(const GFXPalette& palette, u32 writeFlags) {
    // The stream writes into a buffer of fixed size, so the room needed is reckoned first, in 64
    // bits so that the sum can be compared with the stream's 32-bit limit.
    u64 size = GFXPalette::kRiffBytes;
    if ((writeFlags & GFXPalette::kWriteRiff) == 0) {
        size = 52 + u64{1032} * std::min<u32>(palette.setCount, GFXPalette::kMaxSets) + palette.TableBytes() + 1 +
               (palette.extraBlock != nullptr ? 1032 : 0) + 4;
    }
    if (size > UINT32_MAX) return {};
    std::vector<u8> bytes(static_cast<std::size_t>(size));
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    if (!palette.Write(&stream, writeFlags)) return {};
    // Cut to what was really written, as the reckoned size may be larger.
    bytes.resize(stream.GetPosition());
    return bytes;
}

bool WritePaletteFile(const std::string& hostPath, const GFXPalette& palette, u32 writeFlags) {
    // The bytes come first because opening truncates the file: a palette that cannot be written
    // leaves the old contents alone.
    const std::vector<u8> bytes = PaletteBytes(palette, writeFlags);
    if (bytes.empty()) return false;
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace gfxpal
