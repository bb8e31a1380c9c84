// The Glide stand-in's drawer: primitives become pixels of the open window's
// render buffer through the shared OpenGL drawer, with the colour, alpha and
// texture combines as GLSL, blending, fog, chroma key, the W-buffer and the
// textures read from the units' memory at their source addresses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "platform/gldraw/gldraw.h"
#include "platform/glide/glide_internal.h"

namespace win::glide {

namespace {

// A texture image made from a unit's memory: which unit (its identity),
// the source address and the GrTexInfo codes.
using TextureKey = std::tuple<std::uint64_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t>;

struct CachedTexture {
    unsigned name = 0;
    std::uint64_t checkedAt = 0;  // the unit's lastChange when it was last found as its source is
    std::uint64_t palette = 0;    // the unit's paletteName it was converted with
    std::size_t levels = 0;
    std::uint64_t used = 0;       // Drawing::uses when last drawn with
    std::vector<FxU8> source;     // the bytes it was converted from
};

// At most this many images are kept; past it the one drawn with longest ago
// makes way, its texture taking the new image.
constexpr std::size_t kMaxCachedTextures = 512;

// The drawer and the texture images made from units' memory. Kept for the
// life of the process (never destroyed at exit, when the host may already
// be gone).
struct Drawing {
    std::unique_ptr<gldraw::Drawer> drawer;
    std::map<TextureKey, CachedTexture> textures;
    std::uint64_t uses = 0;
    std::vector<gldraw::TextureLevel> levels;  // a conversion's levels, their memory kept for the next
};

Drawing& TheDrawing() {
    static Drawing* drawing = new Drawing();
    return *drawing;
}

gldraw::Drawer* DrawerFor() {
    Drawing& d = TheDrawing();
    if (!d.drawer) d.drawer = std::make_unique<gldraw::Drawer>();
    return d.drawer->Ready() ? d.drawer.get() : nullptr;
}

// A position kept as 12.4 fixed point in 16 bits, as the boards take it: the
// 786432 bias the program adds falls away with the high bits.
float Position(float v) {
    if (!std::isfinite(v)) return 0.0f;
    const double scaled = std::clamp(static_cast<double>(v) * 16.0, -1.0e15, 1.0e15);
    const auto fixed = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(scaled) & 0xFFFF));
    return static_cast<float>(fixed) / 16.0f;
}

std::uint32_t Channel(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); }

// The w of a fog table entry (64 entries, four per power of two).
float FogTableW(int i) { return std::pow(2.0f, 3.0f + static_cast<float>(i >> 2)) / static_cast<float>(8 - (i & 3)); }

// The fog table's value at the vertex's w, interpolated between entries.
float TableFog(const RenderState& render, float oow) {
    const float w = oow > 0.0f ? 1.0f / oow : 1.0e30f;
    if (w <= FogTableW(0)) return render.fogTable[0];
    for (int i = 1; i < GR_FOG_TABLE_SIZE; ++i) {
        const float hi = FogTableW(i);
        if (w <= hi) {
            const float lo = FogTableW(i - 1);
            const float t = (w - lo) / (hi - lo);
            return render.fogTable[i - 1] + t * (render.fogTable[i] - render.fogTable[i - 1]);
        }
    }
    return render.fogTable[GR_FOG_TABLE_SIZE - 1];
}

// Texels across and down of level 0 of the unit's source (0 when none).
void SourceSize(const TextureUnitState& unit, float* width, float* height) {
    FxU32 w = 0, h = 0;
    const GrTexInfo& info = unit.source.info;
    if (unit.source.address == ~0u || !LevelSize(info.largeLod, info.aspectRatio, &w, &h)) {
        *width = *height = 0.0f;
        return;
    }
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
}

// Texture coordinates 0..1 of level 0 from s/w, t/w in Glide's units (256
// across the longer side).
void Coordinates(const GrTmuVertex& t, float oow, const TextureUnitState& unit, float* u, float* v) {
    float w = 0, h = 0;
    SourceSize(unit, &w, &h);
    const float longer = std::max(w, h);
    if (longer <= 0.0f || oow == 0.0f) {
        *u = *v = 0.0f;
        return;
    }
    *u = t.sow / oow / 256.0f * longer / w;
    *v = t.tow / oow / 256.0f * longer / h;
}

gldraw::Vertex Convert(const GrVertex& g, const State& state) {
    const RenderState& render = state.render;
    gldraw::Vertex v;
    v.x = Position(g.x);
    v.y = Position(g.y);
    if (render.depthMode == GR_DEPTHBUFFER_ZBUFFER) {
        v.z = std::clamp(g.ooz / 65535.0f, 0.0f, 1.0f);
    } else {
        // The W-buffer keeps w = 1 / oow, nearer is smaller: w / (1 + w) keeps
        // that order within 0..1, and a w of "infinity" lands on the cleared 1.
        v.z = g.oow > 0.0f ? 1.0f / (1.0f + g.oow) : 1.0f;
    }
    v.rhw = g.oow;
    v.diffuse = Channel(g.a) << 24 | Channel(g.r) << 16 | Channel(g.g) << 8 | Channel(g.b);
    float fog = 0.0f;
    if (render.fogMode == GR_FOG_WITH_ITERATED_ALPHA) fog = std::clamp(g.a, 0.0f, 255.0f);
    if (render.fogMode == GR_FOG_WITH_TABLE) fog = TableFog(render, g.oow);
    v.specular = (255u - Channel(fog)) << 24;
    Coordinates(g.tmuvtx[0], g.oow, render.units[0], &v.u0, &v.v0);
    const bool ownCoordinates = (render.hints[GR_HINT_STWHINT] & GR_STWHINT_ST_DIFF_TMU1) != 0;
    Coordinates(ownCoordinates ? g.tmuvtx[1] : g.tmuvtx[0], g.oow, render.units[1], &v.u1, &v.v1);
    return v;
}

// ---- combines as GLSL ------------------------------------------------------------------------------

std::string Float(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(f));
    return text;
}

// One combine unit's expression: function of local and other scaled by the
// factor, then clamped and optionally inverted. Colour expressions are vec3,
// alpha ones float; localAlpha, otherAlpha and textureAlpha are floats.
std::string CombineExpression(GrCombineFunction_t function, GrCombineFactor_t factor, FxBool invert, bool rgb,
                              const std::string& local, const std::string& other, const std::string& localAlpha,
                              const std::string& otherAlpha, const std::string& textureAlpha) {
    const std::string type = rgb ? "vec3" : "float";
    const auto splat = [&](const std::string& scalar) { return rgb ? "vec3(" + scalar + ")" : scalar; };
    std::string f;
    switch (factor & 7) {
        case GR_COMBINE_FACTOR_ZERO: f = splat("0.0"); break;
        case GR_COMBINE_FACTOR_LOCAL: f = local; break;
        case GR_COMBINE_FACTOR_OTHER_ALPHA: f = splat(otherAlpha); break;
        case GR_COMBINE_FACTOR_LOCAL_ALPHA: f = splat(localAlpha); break;
        case GR_COMBINE_FACTOR_TEXTURE_ALPHA: f = splat(textureAlpha); break;
        default: f = splat("0.0"); break;  // detail and LOD fractions: none here
    }
    if ((factor & 8) != 0) f = factor == GR_COMBINE_FACTOR_ONE ? splat("1.0") : "(" + splat("1.0") + " - " + f + ")";
    std::string e;
    switch (function) {
        case GR_COMBINE_FUNCTION_ZERO: e = splat("0.0"); break;
        case GR_COMBINE_FUNCTION_LOCAL: e = local; break;
        case GR_COMBINE_FUNCTION_LOCAL_ALPHA: e = splat(localAlpha); break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER: e = f + " * " + other; break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL: e = f + " * " + other + " + " + local; break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA: e = f + " * " + other + " + " + splat(localAlpha); break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL: e = f + " * (" + other + " - " + local + ")"; break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:
            e = f + " * (" + other + " - " + local + ") + " + local;
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA:
            e = f + " * (" + other + " - " + local + ") + " + splat(localAlpha);
            break;
        case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL: e = f + " * (-" + local + ") + " + local; break;
        case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA:
            e = f + " * (-" + local + ") + " + splat(localAlpha);
            break;
        default: e = splat("0.0"); break;
    }
    e = "clamp(" + type + "(" + e + "), 0.0, 1.0)";
    if (invert) e = "(" + splat("1.0") + " - " + e + ")";
    return e;
}

std::string TextureUnitCombine(const TextureUnitState& u, const std::string& local, const std::string& other) {
    const std::string rgb = CombineExpression(u.rgbFunction, u.rgbFactor, u.rgbInvert, true, local + ".rgb",
                                              other + ".rgb", local + ".a", other + ".a", local + ".a");
    const std::string a = CombineExpression(u.alphaFunction, u.alphaFactor, u.alphaInvert, false, local + ".a",
                                            other + ".a", local + ".a", other + ".a", local + ".a");
    return "vec4(" + rgb + ", " + a + ")";
}

// The body of Combine(diffuse, specular, tex0, tex1, factor): unit 1 feeds
// unit 0 as its "other", unit 0's result is the texture input of the colour
// and alpha combines, whose constant is `factor`.
std::string CombineProgram(const State& state, int units) {
    const RenderState& r = state.render;
    std::string body;
    body += "vec4 t1 = " + (units > 1 ? TextureUnitCombine(r.units[1], "tex1", "vec4(0.0)") : "vec4(0.0)") + ";\n";
    body += "vec4 t0 = " + (units > 0 ? TextureUnitCombine(r.units[0], "tex0", "t1") : "vec4(1.0)") + ";\n";
    const auto localOf = [](GrCombineLocal_t l) {
        return l == GR_COMBINE_LOCAL_ITERATED ? std::string("diffuse") : l == GR_COMBINE_LOCAL_CONSTANT
                                                                             ? std::string("factor")
                                                                             : std::string("vec4(0.0)");
    };
    const auto otherOf = [](GrCombineOther_t o) {
        return o == GR_COMBINE_OTHER_ITERATED ? std::string("diffuse") : o == GR_COMBINE_OTHER_TEXTURE
                                                                             ? std::string("t0")
                                                                             : std::string("factor");
    };
    const CombineState& c = r.colorCombine;
    const CombineState& a = r.alphaCombine;
    const std::string localAlpha = localOf(a.local) + ".a", otherAlpha = otherOf(a.other) + ".a";
    body += "vec3 rgb = " +
            CombineExpression(c.function, c.factor, c.invert, true, localOf(c.local) + ".rgb",
                              otherOf(c.other) + ".rgb", localAlpha, otherAlpha, "t0.a") +
            ";\n";
    body += "float alpha = " +
            CombineExpression(a.function, a.factor, a.invert, false, localAlpha, otherAlpha, localAlpha, otherAlpha,
                              "t0.a") +
            ";\n";
    body += "return vec4(rgb, alpha);";
    return body;
}

// What the combine program is made from: the colour and alpha combines, the
// units' combines and how many units take part.
struct CombineInputs {
    CombineState colour, alpha;
    struct Unit {
        GrCombineFunction_t rgbFunction, alphaFunction;
        GrCombineFactor_t rgbFactor, alphaFactor;
        FxBool rgbInvert, alphaInvert;
        auto operator<=>(const Unit&) const = default;
    } units[2];
    int count;
    auto operator<=>(const CombineInputs&) const = default;
};

// The combine program's text, made once for each set of inputs: a frame
// draws thousands of polygons under a few combines.
const std::string& CombineText(const State& state, int units) {
    const RenderState& r = state.render;
    CombineInputs key{r.colorCombine, r.alphaCombine, {}, units};
    for (int i = 0; i < 2; ++i) {
        const TextureUnitState& u = r.units[static_cast<std::size_t>(i)];
        key.units[i] = {u.rgbFunction, u.alphaFunction, u.rgbFactor, u.alphaFactor, u.rgbInvert, u.alphaInvert};
    }
    static std::map<CombineInputs, std::string> made;
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, CombineProgram(state, units)).first;
    return found->second;
}

// The discard text of the chroma key's colour (0x00RRGGBB), made once.
const std::string& ChromaKeyText(FxU32 key) {
    static std::map<FxU32, std::string> made;
    auto found = made.find(key);
    if (found == made.end()) {
        const std::string text = "all(lessThan(abs(tex0.rgb * 255.0 - vec3(" +
                                 Float(static_cast<float>((key >> 16) & 0xFF)) + ", " +
                                 Float(static_cast<float>((key >> 8) & 0xFF)) + ", " +
                                 Float(static_cast<float>(key & 0xFF)) + ")), vec3(0.5)))";
        found = made.emplace(key, text).first;
    }
    return found->second;
}

gldraw::Blend SourceBlend(GrAlphaBlendFnc_t f) {
    switch (f) {
        case GR_BLEND_ZERO: return gldraw::Blend::Zero;
        case GR_BLEND_SRC_ALPHA: return gldraw::Blend::SourceAlpha;
        case GR_BLEND_DST_COLOR: return gldraw::Blend::DestColour;
        case GR_BLEND_DST_ALPHA: return gldraw::Blend::DestAlpha;
        case GR_BLEND_ONE_MINUS_SRC_ALPHA: return gldraw::Blend::InverseSourceAlpha;
        case GR_BLEND_ONE_MINUS_DST_COLOR: return gldraw::Blend::InverseDestColour;
        case GR_BLEND_ONE_MINUS_DST_ALPHA: return gldraw::Blend::InverseDestAlpha;
        default: return gldraw::Blend::One;
    }
}

gldraw::Blend DestBlend(GrAlphaBlendFnc_t f) {
    switch (f) {
        case GR_BLEND_ZERO: return gldraw::Blend::Zero;
        case GR_BLEND_SRC_ALPHA: return gldraw::Blend::SourceAlpha;
        case GR_BLEND_SRC_COLOR: return gldraw::Blend::SourceColour;
        case GR_BLEND_DST_ALPHA: return gldraw::Blend::DestAlpha;
        case GR_BLEND_ONE_MINUS_SRC_ALPHA: return gldraw::Blend::InverseSourceAlpha;
        case GR_BLEND_ONE_MINUS_SRC_COLOR: return gldraw::Blend::InverseSourceColour;
        case GR_BLEND_ONE_MINUS_DST_ALPHA: return gldraw::Blend::InverseDestAlpha;
        default: return gldraw::Blend::One;
    }
}

gldraw::Compare CompareOf(GrCmpFnc_t f) {
    return f >= GR_CMP_NEVER && f <= GR_CMP_ALWAYS ? static_cast<gldraw::Compare>(f) : gldraw::Compare::Always;
}

// ---- textures ----------------------------------------------------------------------------------

std::uint32_t Expand(std::uint32_t v, int bits) {
    // Repeats the top bits: 0x1F of 5 bits becomes 0xFF.
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | v;
        filled += bits;
    }
    return out >> (filled - 8);
}

std::uint32_t Texel(const TextureUnit& unit, GrTextureFormat_t format, const FxU8* at) {
    const FxU32 word = TexelBytes(format) == 2 ? static_cast<FxU32>(at[0] | at[1] << 8) : at[0];
    const auto rgb = [&](FxU32 index) { return unit.palette[index & 0xFF] & 0x00FFFFFFu; };
    switch (format) {
        case GR_TEXFMT_P_8: return 0xFF000000u | rgb(word);
        case GR_TEXFMT_AP_88: return (word >> 8) << 24 | rgb(word);
        case GR_TEXFMT_RGB_565:
            return 0xFF000000u | Expand(word >> 11, 5) << 16 | Expand((word >> 5) & 0x3F, 6) << 8 | Expand(word & 0x1F, 5);
        case GR_TEXFMT_ARGB_1555:
            return ((word & 0x8000) ? 0xFF000000u : 0u) | Expand((word >> 10) & 0x1F, 5) << 16 |
                   Expand((word >> 5) & 0x1F, 5) << 8 | Expand(word & 0x1F, 5);
        case GR_TEXFMT_ARGB_4444:
            return Expand(word >> 12, 4) << 24 | Expand((word >> 8) & 0xF, 4) << 16 | Expand((word >> 4) & 0xF, 4) << 8 |
                   Expand(word & 0xF, 4);
        case GR_TEXFMT_ALPHA_INTENSITY_88: return (word >> 8) << 24 | (word & 0xFF) * 0x010101u;
        case GR_TEXFMT_INTENSITY_8: return 0xFF000000u | word * 0x010101u;
        case GR_TEXFMT_ALPHA_8: return word << 24 | 0xFFFFFFu;
        default: return 0xFFFFFFFFu;
    }
}

// Calls visit(width, height, address) for each level of the unit's source,
// largest first, that lies whole in the unit's memory, up to the first that
// does not; answers the address after the last level visited (the source
// address when there is no usable source).
template <typename Visit>
std::uint64_t ForEachLevel(const TextureUnit& unit, const TextureUnitState& state, Visit visit) {
    const GrTexInfo& info = state.source.info;
    std::uint64_t at = state.source.address;
    if (state.source.address == ~0u || !ValidInfo(info.smallLod, info.largeLod, info.aspectRatio, info.format))
        return at;
    const FxU32 bytes = TexelBytes(info.format);
    for (GrLOD_t lod = info.largeLod; lod <= info.smallLod; ++lod) {
        FxU32 w = 0, h = 0;
        LevelSize(lod, info.aspectRatio, &w, &h);
        if (at + std::uint64_t{w} * h * bytes > unit.memory.size()) break;
        visit(w, h, at);
        at += std::uint64_t{w} * h * bytes;
    }
    return at;
}

// Bytes of the unit's memory, from the source address, that the levels
// read (whole levels that fit in the memory); 0 for no usable source.
std::uint64_t SourceBytes(const TextureUnit& unit, const TextureUnitState& state) {
    return ForEachLevel(unit, state, [](FxU32, FxU32, std::uint64_t) {}) - state.source.address;
}

// The unit's source as ARGB levels read from its memory, into `levels`
// (whose pixels' memory serves again); none when the source lies outside
// the memory or its codes are out of range.
void SourceLevels(const TextureUnit& unit, const TextureUnitState& state, std::vector<gldraw::TextureLevel>* levels) {
    std::size_t count = 0;
    const GrTexInfo& info = state.source.info;
    const FxU32 bytes = TexelBytes(info.format);
    ForEachLevel(unit, state, [&](FxU32 w, FxU32 h, std::uint64_t at) {
        if (levels->size() <= count) levels->emplace_back();
        gldraw::TextureLevel& level = (*levels)[count++];
        level.width = static_cast<int>(w);
        level.height = static_cast<int>(h);
        level.pixels.resize(static_cast<std::size_t>(w) * h);
        const FxU8* from = unit.memory.data() + at;
        if (info.format == GR_TEXFMT_P_8) {
            for (std::size_t i = 0; i < level.pixels.size(); ++i)
                level.pixels[i] = 0xFF000000u | (unit.palette[from[i]] & 0x00FFFFFFu);
        } else if (bytes == 2 && info.format != GR_TEXFMT_AP_88) {
            // Every 16-bit texel of the format, worked out once: a texture
            // downloaded anew every frame (the rippling water) goes by table.
            static std::map<GrTextureFormat_t, std::vector<std::uint32_t>> tables;
            std::vector<std::uint32_t>& table = tables[info.format];
            if (table.empty()) {
                table.resize(65536);
                for (FxU32 value = 0; value < 65536; ++value) {
                    const FxU8 pair[2] = {static_cast<FxU8>(value), static_cast<FxU8>(value >> 8)};
                    table[value] = Texel(unit, info.format, pair);
                }
            }
            for (std::size_t i = 0; i < level.pixels.size(); ++i)
                level.pixels[i] = table[static_cast<FxU32>(from[i * 2] | from[i * 2 + 1] << 8)];
        } else {
            for (std::size_t i = 0; i < level.pixels.size(); ++i)
                level.pixels[i] = Texel(unit, info.format, from + i * bytes);
        }
    });
    levels->resize(count);
}

// Whether the format's texels go through the palette.
bool Paletted(GrTextureFormat_t format) { return format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88; }

// Whether the texture is still what memory [address, address + bytes) and
// (for paletted formats) the palette make: nothing changed since it was
// last checked, or the palette is the one it was made with again and the
// pages written since hold the bytes it was made from.
bool StillAsMade(const TextureUnit& unit, std::uint64_t address, std::uint64_t bytes, GrTextureFormat_t format,
                 CachedTexture& cached) {
    if (unit.lastChange <= cached.checkedAt) return true;
    if (Paletted(format) && unit.paletteName != cached.palette) return false;
    const std::size_t first = static_cast<std::size_t>(address / kTexturePageBytes);
    const std::size_t last = std::min(static_cast<std::size_t>((address + bytes - 1) / kTexturePageBytes) + 1,
                                      unit.pageChanges.size());
    for (std::size_t page = first; page < last; ++page) {
        if (unit.pageChanges[page] <= cached.checkedAt) continue;
        // A page is shared with the textures beside it: a write there may
        // have left this one's bytes as they were.
        if (cached.source.size() != bytes ||
            std::memcmp(cached.source.data(), unit.memory.data() + address, static_cast<std::size_t>(bytes)) != 0)
            return false;
        break;
    }
    cached.checkedAt = unit.lastChange;
    return true;
}

// The texture image of the unit's source, converted and uploaded only when
// it is new or what it was made from changed; null for no usable source.
const CachedTexture* TextureOf(gldraw::Drawer& drawer, const TextureUnit& unit, const TextureUnitState& source,
                               State& state) {
    const std::uint64_t bytes = SourceBytes(unit, source);
    if (bytes == 0) return nullptr;
    const std::uint64_t address = source.source.address;
    const GrTexInfo& info = source.source.info;
    const TextureKey key{unit.identity, source.source.address, info.smallLod, info.largeLod, info.aspectRatio,
                         info.format};
    Drawing& drawing = TheDrawing();
    std::map<TextureKey, CachedTexture>& cache = drawing.textures;
    auto found = cache.find(key);
    if (found != cache.end()) {
        found->second.used = ++drawing.uses;
        if (StillAsMade(unit, address, bytes, info.format, found->second)) return &found->second;
    } else if (cache.size() < kMaxCachedTextures) {
        found = cache.emplace(key, CachedTexture{}).first;
        found->second.name = drawer.CreateTexture();
    } else {
        // The image drawn with longest ago makes way: its texture (and the
        // memory of its entry) take the new one.
        auto oldest = cache.begin();
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        auto node = cache.extract(oldest);
        node.key() = key;
        found = cache.insert(std::move(node)).position;
    }
    CachedTexture& cached = found->second;
    cached.used = ++drawing.uses;
    SourceLevels(unit, source, &drawing.levels);
    drawer.SetTextureImage(cached.name, drawing.levels);
    const FxU8* from = unit.memory.data() + address;
    cached.source.assign(from, from + bytes);
    cached.checkedAt = unit.lastChange;
    cached.palette = unit.paletteName;
    cached.levels = drawing.levels.size();
    ++state.counters.textureUploads;
    return &cached;
}

gldraw::Sampler SamplerFor(gldraw::Drawer& drawer, int index, State& state) {
    gldraw::Sampler sampler;
    const Board* board = nullptr;
    if (state.selected >= 0 && static_cast<std::size_t>(state.selected) < state.boards.size())
        board = &state.boards[static_cast<std::size_t>(state.selected)];
    if (board == nullptr || static_cast<std::size_t>(index) >= board->units.size()) return sampler;
    const TextureUnitState& unit = state.render.units[static_cast<std::size_t>(index)];
    const CachedTexture* texture = TextureOf(drawer, board->units[static_cast<std::size_t>(index)], unit, state);
    if (texture == nullptr || texture->name == 0 || texture->levels == 0) return sampler;
    sampler.texture = texture->name;
    sampler.magnify = unit.magFilter == GR_TEXTUREFILTER_BILINEAR ? gldraw::Filter::Linear : gldraw::Filter::Point;
    sampler.minify = unit.minFilter == GR_TEXTUREFILTER_BILINEAR ? gldraw::Filter::Linear : gldraw::Filter::Point;
    sampler.mip = texture->levels > 1 && unit.mipmapMode != GR_MIPMAP_DISABLE ? gldraw::MipFilter::Point
                                                                               : gldraw::MipFilter::None;
    sampler.addressU = unit.clampS == GR_TEXTURECLAMP_CLAMP ? gldraw::Address::Clamp : gldraw::Address::Wrap;
    sampler.addressV = unit.clampT == GR_TEXTURECLAMP_CLAMP ? gldraw::Address::Clamp : gldraw::Address::Wrap;
    sampler.coordinates = index;
    return sampler;
}

// Whether the colour or alpha combine reads the texture at all.
bool ReadsTexture(const RenderState& r) {
    const auto reads = [](const CombineState& c) {
        return c.other == GR_COMBINE_OTHER_TEXTURE || (c.factor & 7) == GR_COMBINE_FACTOR_TEXTURE_ALPHA;
    };
    return reads(r.colorCombine) || reads(r.alphaCombine);
}

// Whether unit 0 takes unit 1's result.
bool ReadsUnitOne(const TextureUnitState& u) {
    const auto usesOther = [](GrCombineFunction_t f, GrCombineFactor_t factor) {
        return f >= GR_COMBINE_FUNCTION_SCALE_OTHER || (factor & 7) == GR_COMBINE_FACTOR_OTHER_ALPHA;
    };
    return usesOther(u.rgbFunction, u.rgbFactor) || usesOther(u.alphaFunction, u.alphaFactor);
}

// The memory of a colour buffer (null for other buffers or none).
std::vector<FxU16>* ColourMemory(GrBuffer_t buffer, Window& window) {
    if (buffer == GR_BUFFER_FRONTBUFFER) return &window.front;
    if (buffer == GR_BUFFER_BACKBUFFER) return &window.back;
    return nullptr;
}

gldraw::MemoryImage ImageOf(std::vector<FxU16>& memory, const Window& window) {
    return gldraw::MemoryImage{memory.data(), window.width * 2, window.width, window.height, gldraw::Layout::Rgb565};
}

std::size_t Slot(GrBuffer_t buffer) { return static_cast<std::size_t>(buffer); }

// Whether the board dithers the 16-bit pixels it writes (grDitherMode).
bool Dithers(const State& state) { return state.render.ditherMode != GR_DITHER_DISABLE; }

// Whether the drawer's buffers have the window's size (and so may hold its
// pictures).
bool Sized(const gldraw::Drawer& drawer, const Window& window) {
    return drawer.Width() == window.width && drawer.Height() == window.height;
}

// Makes the drawer draw into its buffer for the colour buffer (front or
// back), holding the buffer's newest pixels: memory goes in when it is
// newer. Buffers that take the window's size start black, so what they held
// newer than memory goes back first.
void MakeResident(gldraw::Drawer& drawer, GrBuffer_t buffer, State& state) {
    Window& window = state.window;
    if (!Sized(drawer, window)) {
        for (GrBuffer_t held : {GR_BUFFER_FRONTBUFFER, GR_BUFFER_BACKBUFFER}) BringToMemory(held, state);
        window.newest = {Newest::kMemory, Newest::kMemory};
    }
    drawer.SetColourBuffers(2);
    drawer.SelectColourBuffer(window.drawerBuffer[Slot(buffer)]);
    if (window.newest[Slot(buffer)] != Newest::kMemory) return;
    drawer.Upload(ImageOf(*ColourMemory(buffer, window), window));
    ++state.counters.frameUploads;
    window.newest[Slot(buffer)] = Newest::kBoth;
}

void Draw(gldraw::Primitive primitive, const gldraw::Vertex* vertices, std::size_t count, State& state) {
    Window& window = state.window;
    const RenderState& r = state.render;
    const GrBuffer_t buffer = r.renderBuffer;
    std::vector<FxU16>* target = ColourMemory(buffer, window);
    if (target == nullptr || target->empty()) return;
    gldraw::Drawer* drawer = DrawerFor();
    if (drawer == nullptr) return;

    // One state serves every draw: its texts keep their memory.
    static gldraw::DrawState s;
    s.source = SourceBlend(r.alphaBlend[0]);
    s.dest = DestBlend(r.alphaBlend[1]);
    s.blend = !(s.source == gldraw::Blend::One && s.dest == gldraw::Blend::Zero);
    s.alphaTest = r.alphaTestFunction != GR_CMP_ALWAYS;
    s.alphaFunction = CompareOf(r.alphaTestFunction);
    s.alphaReference = r.alphaTestReference;
    const bool depth = r.depthMode != GR_DEPTHBUFFER_DISABLE && !window.depth.empty();
    s.depthTest = depth;
    s.depthFunction = CompareOf(r.depthFunction);
    s.depthWrite = depth && r.depthMask;
    s.cull = r.cullMode == GR_CULL_NEGATIVE   ? gldraw::Cull::CounterClockwise
             : r.cullMode == GR_CULL_POSITIVE ? gldraw::Cull::Clockwise
                                              : gldraw::Cull::None;
    s.fog = r.fogMode != GR_FOG_DISABLE;
    s.fogColour = 0xFF000000u | (r.fogColor & 0x00FFFFFFu);
    s.factor = r.constantColor;
    s.halfPixelCentres = true;
    s.units[0] = s.units[1] = gldraw::Sampler{};
    int units = 0;
    if (ReadsTexture(r)) {
        s.units[0] = SamplerFor(*drawer, 0, state);
        units = 1;
        if (ReadsUnitOne(r.units[0])) {
            s.units[1] = SamplerFor(*drawer, 1, state);
            units = 2;
        }
    }
    s.combine = CombineText(state, units);
    s.discardWhen.clear();
    if (r.chromakeyMode == GR_CHROMAKEY_ENABLE) s.discardWhen = ChromaKeyText(r.chromakeyValue & 0x00FFFFFFu);
    const FxU32 maxX = std::min<FxU32>(r.clip[2], static_cast<FxU32>(window.width));
    const FxU32 maxY = std::min<FxU32>(r.clip[3], static_cast<FxU32>(window.height));
    if (r.clip[0] >= maxX || r.clip[1] >= maxY) return;
    s.clip = gldraw::Rect{static_cast<int>(r.clip[0]), static_cast<int>(r.clip[1]), static_cast<int>(maxX),
                          static_cast<int>(maxY)};

    s.colourWrite = r.colorMaskRgb != FXFALSE;

    // While the program holds a lock on the buffer its pointer sees memory:
    // what it wrote goes in first and the drawing comes back at once.
    const auto locked = static_cast<std::size_t>(buffer);
    if (window.writeLocked[locked]) MemoryWritten(buffer, state);
    MakeResident(*drawer, buffer, state);
    drawer->Draw(primitive, vertices, count, s);
    if (s.colourWrite) window.newest[Slot(buffer)] = Newest::kDrawer;
    if (window.locks[locked] > 0) BringToMemory(buffer, state);
}

}  // namespace

void DrawPoint(const GrVertex& p, bool, State& state) {
    const gldraw::Vertex v = Convert(p, state);
    Draw(gldraw::Primitive::Points, &v, 1, state);
}

void DrawLine(const GrVertex& a, const GrVertex& b, bool, State& state) {
    const gldraw::Vertex v[2] = {Convert(a, state), Convert(b, state)};
    Draw(gldraw::Primitive::Lines, v, 2, state);
}

void DrawTriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, bool, State& state) {
    const gldraw::Vertex v[3] = {Convert(a, state), Convert(b, state), Convert(c, state)};
    Draw(gldraw::Primitive::Triangles, v, 3, state);
}

void DrawFan(const GrVertex* vertices, std::size_t count, bool, State& state) {
    static std::vector<gldraw::Vertex> converted;
    converted.clear();
    for (std::size_t i = 0; i < count; ++i) converted.push_back(Convert(vertices[i], state));
    Draw(gldraw::Primitive::TriangleFan, converted.data(), converted.size(), state);
}

bool ClearBuffers(bool colour, FxU16 pixel, bool depth, FxU16 depthValue, State& state) {
    Window& window = state.window;
    const RenderState& r = state.render;
    const GrBuffer_t buffer = r.renderBuffer;
    depth = depth && !window.depth.empty();
    colour = colour && ColourMemory(buffer, window) != nullptr;
    if (!colour && !depth) return false;
    gldraw::Drawer* drawer = DrawerFor();
    if (drawer == nullptr) return false;
    const FxU32 maxX = std::min<FxU32>(r.clip[2], static_cast<FxU32>(window.width));
    const FxU32 maxY = std::min<FxU32>(r.clip[3], static_cast<FxU32>(window.height));
    if (r.clip[0] >= maxX || r.clip[1] >= maxY) return false;
    // A colour clear of the whole buffer leaves nothing of memory worth an
    // upload: the drawer takes the buffer over as the clear leaves it.
    // Otherwise its colour is cleared only while it holds the buffer as
    // memory has it or newer; memory goes in at the next draw.
    const bool whole = colour && r.clip[0] == 0 && r.clip[1] == 0 && maxX == static_cast<FxU32>(window.width) &&
                       maxY == static_cast<FxU32>(window.height);
    // The drawer's buffers take the window's size first, so that the depth
    // clear lands in the buffer the next draws test against.
    if (depth && !Sized(*drawer, window) && ColourMemory(buffer, window) != nullptr)
        MakeResident(*drawer, buffer, state);
    if (!Sized(*drawer, window)) return false;
    colour = colour && (whole || window.newest[Slot(buffer)] != Newest::kMemory);
    if (!colour && !depth) return false;
    if (colour) {
        drawer->SetColourBuffers(2);
        drawer->SelectColourBuffer(window.drawerBuffer[Slot(buffer)]);
    }
    // 565 widened as Upload widens it, so reading back gives the pixel again.
    const std::uint32_t argb = 0xFF000000u | Expand(pixel >> 11, 5) << 16 | Expand((pixel >> 5) & 0x3F, 6) << 8 |
                               Expand(pixel & 0x1F, 5);
    // One list serves every clear, its memory kept.
    static std::vector<gldraw::Rect> area;
    area.assign(1, gldraw::Rect{static_cast<int>(r.clip[0]), static_cast<int>(r.clip[1]), static_cast<int>(maxX),
                                static_cast<int>(maxY)});
    drawer->Clear(area, colour, argb, depth, static_cast<float>(depthValue) / 65535.0f);
    if (!colour) return false;
    // While the program holds a pointer to the buffer, memory takes the
    // clear too.
    if (window.locks[Slot(buffer)] > 0) {
        if (whole) window.newest[Slot(buffer)] = Newest::kBoth;
        return false;
    }
    window.newest[Slot(buffer)] = Newest::kDrawer;
    return true;
}

void BringToMemory(GrBuffer_t buffer, State& state) {
    Window& window = state.window;
    std::vector<FxU16>* memory = ColourMemory(buffer, window);
    if (memory == nullptr || window.newest[Slot(buffer)] != Newest::kDrawer) return;
    gldraw::Drawer* drawer = DrawerFor();
    if (drawer == nullptr) return;
    drawer->SelectColourBuffer(window.drawerBuffer[Slot(buffer)]);
    gldraw::MemoryImage image = ImageOf(*memory, window);
    image.dither = Dithers(state);
    drawer->ReadBack(image);
    ++state.counters.frameReadBacks;
    window.newest[Slot(buffer)] = Newest::kBoth;
}

void MemoryWritten(GrBuffer_t buffer, State& state) {
    if (ColourMemory(buffer, state.window) != nullptr) state.window.newest[Slot(buffer)] = Newest::kMemory;
}

void BuffersSwapped(State& state) {
    Window& window = state.window;
    std::swap(window.drawerBuffer[0], window.drawerBuffer[1]);
    std::swap(window.newest[0], window.newest[1]);
}

void FrontPicture(std::vector<std::uint32_t>* pixels, State& state) {
    Window& window = state.window;
    const std::size_t count = window.front.size();
    gldraw::Drawer* drawer = window.newest[0] == Newest::kDrawer ? DrawerFor() : nullptr;
    if (drawer != nullptr && Sized(*drawer, window)) {
        const std::uint64_t version = drawer->Version(window.drawerBuffer[0]);
        if (version == 0 || version != window.shownVersion || window.shown.size() != count) {
            drawer->SelectColourBuffer(window.drawerBuffer[0]);
            window.shown.resize(count);
            drawer->ReadBack(gldraw::MemoryImage{window.shown.data(), window.width * 4, window.width, window.height,
                                                 gldraw::Layout::Rgb565Wide, Dithers(state)});
            window.shownVersion = version;
            ++state.counters.framesShownFromDrawer;
        }
        pixels->assign(window.shown.begin(), window.shown.end());
        return;
    }
    pixels->resize(count);
    BringToMemory(GR_BUFFER_FRONTBUFFER, state);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = window.front[i];
        (*pixels)[i] = Expand(p >> 11, 5) << 16 | Expand((p >> 5) & 0x3F, 6) << 8 | Expand(p & 0x1F, 5);
    }
}

std::uint64_t NextChange() {
    static std::uint64_t last = 0;
    return ++last;
}

void TexelsChanged(TextureUnit& unit, std::uint64_t address, std::uint64_t bytes) {
    if (bytes == 0) return;
    const std::size_t last = static_cast<std::size_t>((address + bytes - 1) / kTexturePageBytes);
    if (unit.pageChanges.size() <= last) unit.pageChanges.resize(last + 1, 0);
    const std::uint64_t change = NextChange();
    for (std::size_t page = static_cast<std::size_t>(address / kTexturePageBytes); page <= last; ++page) {
        unit.pageChanges[page] = change;
    }
    unit.lastChange = change;
}

void PaletteChanged(TextureUnit& unit) {
    unit.lastChange = NextChange();
    auto& recent = unit.recentPalettes;
    const auto known = std::find_if(recent.begin(), recent.end(),
                                    [&](const auto& entry) { return entry.first == unit.palette; });
    if (known != recent.end()) {
        unit.paletteName = known->second;
        // The newest last: a palette in use stays among the recent ones.
        std::rotate(known, known + 1, recent.end());
        return;
    }
    unit.paletteName = unit.lastChange;
    if (recent.size() >= kRecentPalettes) recent.erase(recent.begin());
    recent.emplace_back(unit.palette, unit.paletteName);
}

void TableChanged(TextureUnit& unit) { unit.lastChange = unit.tableChange = NextChange(); }

}  // namespace win::glide
