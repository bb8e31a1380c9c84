// The Glide stand-in's entry points: board queries, the window and its 565
// buffers, texture memory as bytes per unit, and every other call recorded
// with the state it sets.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "platform/basetypes.h"
#include "platform/glide/glide_internal.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"

namespace win {

using glide::State;
using glide::TextureUnit;
using glide::TheState;

namespace {

// While a window is open the board drives the display: its front buffer is
// the picture the host shows.
bool BoardImage(layer::PrimaryImage* image) {
    State& state = TheState();
    if (!state.window.open) return false;
    glide::BringToMemory(GR_BUFFER_FRONTBUFFER, state);
    const glide::Window& window = state.window;
    image->width = static_cast<DWORD>(window.width);
    image->height = static_cast<DWORD>(window.height);
    image->exclusive = true;
    image->pixels.resize(window.front.size());
    for (std::size_t i = 0; i < window.front.size(); ++i) {
        const std::uint32_t p = window.front[i];
        const std::uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
        image->pixels[i] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    return true;
}

// ---- recording ------------------------------------------------------------------------------

std::string D(long long value) { return std::to_string(value); }
std::string H(FxU32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}
std::string F(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}
std::string P(const void* pointer) { return pointer ? "ptr" : "null"; }
std::string Info(const GrTexInfo* info) {
    if (info == nullptr) return "null";
    return "{" + D(info->smallLod) + ", " + D(info->largeLod) + ", " + D(info->aspectRatio) + ", " +
           D(info->format) + "}";
}

// A call being made: recorded when it starts; `injected` when a failure
// covers it (the entry then does nothing and answers `result`).
struct Call {
    std::size_t index = 0;
    bool injected = false;
    FxU32 result = 0;

    // Appends the answer to the recorded line and hands it back.
    template <typename T>
    T Answer(T value) const {
        State& state = TheState();
        if (index < state.calls.size()) state.calls[index] += " -> " + D(static_cast<long long>(value));
        return value;
    }
};

Call Begin(const char* name, std::initializer_list<std::string> args) {
    State& state = TheState();
    std::string line = name;
    line += '(';
    bool first = true;
    for (const std::string& arg : args) {
        if (!first) line += ", ";
        line += arg;
        first = false;
    }
    line += ')';
    Call call;
    for (glide::PendingFault& pending : state.faults) {
        if (pending.fault.function != name) continue;
        ++pending.seen;
        const int from = pending.fault.call;
        if (!call.injected && pending.seen >= from && pending.seen < from + pending.fault.times) {
            call.injected = true;
            call.result = pending.fault.result;
        }
    }
    if (call.injected) line += " -> injected";
    if (state.calls.size() >= state.callLimit) state.calls.clear();
    state.calls.push_back(line);
    call.index = state.calls.size() - 1;
    return call;
}

template <typename T>
T Injected(const Call& call) {
    return static_cast<T>(call.result);
}

// ---- texture memory -------------------------------------------------------------------------

bool Included(GrLOD_t lod, FxU32 evenOdd) {
    return (lod % 2 == 0) ? (evenOdd & GR_MIPMAPLEVELMASK_EVEN) != 0 : (evenOdd & GR_MIPMAPLEVELMASK_ODD) != 0;
}

FxU32 LevelBytes(GrLOD_t lod, GrAspectRatio_t aspect, GrTextureFormat_t format) {
    FxU32 width = 0;
    FxU32 height = 0;
    if (!glide::LevelSize(lod, aspect, &width, &height)) return 0;
    return width * height * glide::TexelBytes(format);
}

FxU32 RoundUp8(FxU32 bytes) { return (bytes + 7u) & ~7u; }

// Copies the part of the bytes that falls inside the unit's memory.
void Store(TextureUnit& unit, u64 address, const FxU8* source, u64 bytes) {
    const u64 size = unit.memory.size();
    if (source == nullptr || address >= size) return;
    std::memcpy(unit.memory.data() + address, source, static_cast<std::size_t>(std::min(bytes, size - address)));
    glide::TexelsChanged(unit, address, std::min(bytes, size - address));
}

// Bytes of the levels from the largest up to (not including) `lod` that the
// mask keeps: where level `lod` starts.
u64 LevelOffset(GrLOD_t lod, GrLOD_t largeLod, GrAspectRatio_t aspect, GrTextureFormat_t format, FxU32 evenOdd) {
    u64 offset = 0;
    for (GrLOD_t l = largeLod; l < lod; ++l) {
        if (Included(l, evenOdd)) offset += LevelBytes(l, aspect, format);
    }
    return offset;
}

// ---- frame buffer -----------------------------------------------------------------------------

FxU16 To565(GrColor_t color, GrColorFormat_t format) {
    FxU32 r = 0, g = 0, b = 0;
    switch (format) {
        case GR_COLORFORMAT_ABGR: r = color & 0xFF; g = (color >> 8) & 0xFF; b = (color >> 16) & 0xFF; break;
        case GR_COLORFORMAT_RGBA: r = color >> 24; g = (color >> 16) & 0xFF; b = (color >> 8) & 0xFF; break;
        case GR_COLORFORMAT_BGRA: b = color >> 24; g = (color >> 16) & 0xFF; r = (color >> 8) & 0xFF; break;
        default: r = (color >> 16) & 0xFF; g = (color >> 8) & 0xFF; b = color & 0xFF; break;
    }
    return static_cast<FxU16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::vector<FxU16>* BufferOf(GrBuffer_t buffer) {
    glide::Window& window = TheState().window;
    if (!window.open) return nullptr;
    switch (buffer) {
        case GR_BUFFER_FRONTBUFFER: return &window.front;
        case GR_BUFFER_BACKBUFFER: return &window.back;
        case GR_BUFFER_AUXBUFFER:
        case GR_BUFFER_DEPTHBUFFER: return window.depth.empty() ? nullptr : &window.depth;
        default: return nullptr;
    }
}

bool ResolutionSize(GrScreenResolution_t resolution, int* width, int* height) {
    static constexpr int kSizes[][2] = {{320, 200}, {320, 240},  {400, 256},   {512, 384},
                                        {640, 200}, {640, 350},  {640, 400},   {640, 480},
                                        {800, 600}, {960, 720},  {856, 480},   {512, 256},
                                        {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};
    if (resolution < 0 || resolution >= static_cast<int>(std::size(kSizes))) return false;
    *width = kSizes[resolution][0];
    *height = kSizes[resolution][1];
    return true;
}

// A full-screen resolution's size, or the client size of the window for
// GR_RESOLUTION_NONE (false for an empty or missing window).
bool WindowSize(std::uintptr_t hWnd, GrScreenResolution_t resolution, int* width, int* height) {
    if (resolution != GR_RESOLUTION_NONE) return ResolutionSize(resolution, width, height);
    RECT client{};
    if (!GetClientRect(reinterpret_cast<HWND>(hWnd), &client)) return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return *width > 0 && *height > 0;
}

// ---- drawing ----------------------------------------------------------------------------------

void Triangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, bool antialiased) {
    State& state = TheState();
    ++state.trianglesProcessed;
    ++state.trianglesDrawn;
    glide::DrawTriangle(a, b, c, antialiased, state);
}

void RecordDraw(layer::GlidePrimitive kind, bool antialiased, std::vector<GrVertex> vertices) {
    State& state = TheState();
    if (state.draws.size() >= state.drawLimit) state.draws.clear();
    state.draws.push_back(layer::GlideDrawRecord{kind, antialiased, std::move(vertices)});
}

void Polygon(layer::GlidePrimitive kind, bool antialiased, int count, const int* indices, const GrVertex* list) {
    if (!TheState().window.open || count < 3 || list == nullptr) return;
    std::vector<GrVertex> vertices;
    vertices.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) vertices.push_back(indices ? list[indices[i]] : list[i]);
    RecordDraw(kind, antialiased, vertices);
    for (int i = 2; i < count; ++i) Triangle(vertices[0], vertices[i - 1], vertices[i], antialiased);
}

void Line(const GrVertex* a, const GrVertex* b, bool antialiased) {
    State& state = TheState();
    if (!state.window.open || a == nullptr || b == nullptr) return;
    RecordDraw(layer::GlidePrimitive::kLine, antialiased, {*a, *b});
    glide::DrawLine(*a, *b, antialiased, state);
}

void Point(const GrVertex* p, bool antialiased) {
    State& state = TheState();
    if (!state.window.open || p == nullptr) return;
    RecordDraw(layer::GlidePrimitive::kPoint, antialiased, {*p});
    glide::DrawPoint(*p, antialiased, state);
}

void TriangleCall(const GrVertex* a, const GrVertex* b, const GrVertex* c, bool antialiased) {
    if (!TheState().window.open || a == nullptr || b == nullptr || c == nullptr) return;
    RecordDraw(layer::GlidePrimitive::kTriangle, antialiased, {*a, *b, *c});
    Triangle(*a, *b, *c, antialiased);
}

glide::TextureUnitState* UnitState(GrChipID_t tmu) {
    if (tmu < 0 || tmu >= GLIDE_NUM_TMU) return nullptr;
    return &TheState().render.units[static_cast<std::size_t>(tmu)];
}

void SetSource(GrChipID_t tmu, FxU32 address, FxU32 evenOdd, const GrTexInfo& info) {
    glide::TextureUnitState* unit = UnitState(tmu);
    if (unit == nullptr) return;
    unit->source.address = address;
    unit->source.evenOdd = evenOdd;
    unit->source.info = info;
    unit->source.info.data = nullptr;
}

void DownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, const GrTexInfo& info) {
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || info.data == nullptr ||
        !glide::ValidInfo(info.smallLod, info.largeLod, info.aspectRatio, info.format)) {
        return;
    }
    const FxU8* source = static_cast<const FxU8*>(info.data);
    u64 destination = startAddress;
    for (GrLOD_t lod = info.largeLod; lod <= info.smallLod; ++lod) {
        const FxU32 bytes = LevelBytes(lod, info.aspectRatio, info.format);
        if (Included(lod, evenOdd)) {
            Store(*unit, destination, source, bytes);
            destination += bytes;
        }
        source += bytes;
    }
}

// The shorthand texture combines as the unit's combine settings.
void SetTextureCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc) {
    glide::TextureUnitState* unit = UnitState(tmu);
    if (unit == nullptr) return;
    unit->combineFunction = fnc;
    GrCombineFunction_t function = GR_COMBINE_FUNCTION_LOCAL;
    GrCombineFactor_t factor = GR_COMBINE_FACTOR_NONE;
    bool invert = false;
    switch (fnc) {
        case GR_TEXTURECOMBINE_ZERO: function = GR_COMBINE_FUNCTION_ZERO; break;
        case GR_TEXTURECOMBINE_ONE: function = GR_COMBINE_FUNCTION_ZERO; invert = true; break;
        case GR_TEXTURECOMBINE_OTHER: function = GR_COMBINE_FUNCTION_SCALE_OTHER; factor = GR_COMBINE_FACTOR_ONE; break;
        case GR_TEXTURECOMBINE_ADD:
            function = GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL;
            factor = GR_COMBINE_FACTOR_ONE;
            break;
        case GR_TEXTURECOMBINE_MULTIPLY: function = GR_COMBINE_FUNCTION_SCALE_OTHER; factor = GR_COMBINE_FACTOR_LOCAL; break;
        case GR_TEXTURECOMBINE_SUBTRACT:
            function = GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL;
            factor = GR_COMBINE_FACTOR_ONE;
            break;
        default: break;  // decal, and the detail and trilinear forms drawn as decal
    }
    unit->rgbFunction = unit->alphaFunction = function;
    unit->rgbFactor = unit->alphaFactor = factor;
    unit->rgbInvert = unit->alphaInvert = invert ? FXTRUE : FXFALSE;
}

}  // namespace

// ---- the entry points ----------------------------------------------------------------------------

void ConvertAndDownloadRle(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                           GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, FxU8* bm_data,
                           long bm_h, FxU32 u0, FxU32 v0, FxU32 width, FxU32 height, FxU32 dest_width,
                           FxU32 dest_height, FxU16* tlut) {
    // Recorded only: the stand-in does not decode run-length images.
    Begin("ConvertAndDownloadRle",
          {D(tmu), D(startAddress), D(thisLod), D(largeLod), D(aspectRatio), D(format), D(evenOdd), P(bm_data),
           D(bm_h), D(u0), D(v0), D(width), D(height), D(dest_width), D(dest_height), P(tlut)});
}

void grAADrawLine(const GrVertex* v1, const GrVertex* v2) {
    if (Begin("grAADrawLine", {P(v1), P(v2)}).injected) return;
    Line(v1, v2, true);
}

void grAADrawPoint(const GrVertex* p) {
    if (Begin("grAADrawPoint", {P(p)}).injected) return;
    Point(p, true);
}

void grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
    if (Begin("grAADrawPolygon", {D(nverts), P(ilist), P(vlist)}).injected || ilist == nullptr) return;
    Polygon(layer::GlidePrimitive::kPolygon, true, nverts, ilist, vlist);
}

void grAADrawPolygonVertexList(int nverts, const GrVertex vlist[]) {
    if (Begin("grAADrawPolygonVertexList", {D(nverts), P(vlist)}).injected) return;
    Polygon(layer::GlidePrimitive::kPolygon, true, nverts, nullptr, vlist);
}

void grAADrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c, FxBool ab_antialias,
                      FxBool bc_antialias, FxBool ca_antialias) {
    if (Begin("grAADrawTriangle", {P(a), P(b), P(c), D(ab_antialias), D(bc_antialias), D(ca_antialias)}).injected)
        return;
    TriangleCall(a, b, c, true);
}

void grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df, GrAlphaBlendFnc_t alpha_sf,
                          GrAlphaBlendFnc_t alpha_df) {
    if (Begin("grAlphaBlendFunction", {D(rgb_sf), D(rgb_df), D(alpha_sf), D(alpha_df)}).injected) return;
    TheState().render.alphaBlend = {rgb_sf, rgb_df, alpha_sf, alpha_df};
}

void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert) {
    if (Begin("grAlphaCombine", {D(function), D(factor), D(local), D(other), D(invert)}).injected) return;
    TheState().render.alphaCombine = {function, factor, local, other, invert};
}

void grAlphaControlsITRGBLighting(FxBool enable) {
    if (Begin("grAlphaControlsITRGBLighting", {D(enable)}).injected) return;
    TheState().render.alphaControlsItrgb = enable;
}

void grAlphaTestFunction(GrCmpFnc_t function) {
    if (Begin("grAlphaTestFunction", {D(function)}).injected) return;
    TheState().render.alphaTestFunction = function;
}

void grAlphaTestReferenceValue(GrAlpha_t value) {
    if (Begin("grAlphaTestReferenceValue", {D(value)}).injected) return;
    TheState().render.alphaTestReference = value;
}

void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth) {
    if (Begin("grBufferClear", {H(color), D(alpha), D(depth)}).injected) return;
    State& state = TheState();
    glide::Window& window = state.window;
    if (!window.open) return;
    const glide::RenderState& render = state.render;
    const FxU32 maxX = std::min<FxU32>(render.clip[2], static_cast<FxU32>(window.width));
    const FxU32 maxY = std::min<FxU32>(render.clip[3], static_cast<FxU32>(window.height));
    std::vector<FxU16>* colour = BufferOf(render.renderBuffer);
    const FxU16 pixel = To565(color, window.colorFormat);
    const bool clearDepth = render.depthMask && !window.depth.empty();
    for (FxU32 y = render.clip[1]; y < maxY; ++y) {
        for (FxU32 x = render.clip[0]; x < maxX; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) + x;
            if (colour != nullptr && render.colorMaskRgb) (*colour)[at] = pixel;
            if (clearDepth) window.depth[at] = depth;
        }
    }
    glide::ClearBuffers(colour != nullptr && render.colorMaskRgb, pixel, clearDepth, depth, state);
}

int grBufferNumPending() {
    const Call call = Begin("grBufferNumPending", {});
    if (call.injected) return Injected<int>(call);
    State& state = TheState();
    const int pending = state.pendingSwaps;
    if (state.pendingSwaps > 0) --state.pendingSwaps;
    return call.Answer(pending);
}

void grBufferSwap(int swap_interval) {
    if (Begin("grBufferSwap", {D(swap_interval)}).injected) return;
    State& state = TheState();
    if (!state.window.open) return;
    glide::BringToMemory(GR_BUFFER_FRONTBUFFER, state);
    glide::BringToMemory(GR_BUFFER_BACKBUFFER, state);
    std::swap(state.window.front, state.window.back);
    glide::BuffersSwapped(state);
    state.pendingSwaps = std::min(state.pendingSwaps + 1, 7);
}

void grCheckForRoom(FxI32 n) { Begin("grCheckForRoom", {D(n)}); }

void grChromakeyMode(GrChromakeyMode_t mode) {
    if (Begin("grChromakeyMode", {D(mode)}).injected) return;
    TheState().render.chromakeyMode = mode;
}

void grChromakeyValue(GrColor_t value) {
    if (Begin("grChromakeyValue", {H(value)}).injected) return;
    TheState().render.chromakeyValue = value;
}

void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy) {
    if (Begin("grClipWindow", {D(minx), D(miny), D(maxx), D(maxy)}).injected) return;
    TheState().render.clip = {minx, miny, maxx, maxy};
}

void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert) {
    if (Begin("grColorCombine", {D(function), D(factor), D(local), D(other), D(invert)}).injected) return;
    TheState().render.colorCombine = {function, factor, local, other, invert};
}

void grColorMask(FxBool rgb, FxBool a) {
    if (Begin("grColorMask", {D(rgb), D(a)}).injected) return;
    TheState().render.colorMaskRgb = rgb;
    TheState().render.colorMaskAlpha = a;
}

void grConstantColorValue(GrColor_t value) {
    if (Begin("grConstantColorValue", {H(value)}).injected) return;
    TheState().render.constantColor = value;
}

void grConstantColorValue4(float a, float r, float g, float b) {
    if (Begin("grConstantColorValue4", {F(a), F(r), F(g), F(b)}).injected) return;
    TheState().render.constantColor4 = {a, r, g, b};
}

void grCullMode(GrCullMode_t mode) {
    if (Begin("grCullMode", {D(mode)}).injected) return;
    TheState().render.cullMode = mode;
}

void grDepthBiasLevel(FxI16 level) {
    if (Begin("grDepthBiasLevel", {D(level)}).injected) return;
    TheState().render.depthBias = level;
}

void grDepthBufferFunction(GrCmpFnc_t function) {
    if (Begin("grDepthBufferFunction", {D(function)}).injected) return;
    TheState().render.depthFunction = function;
}

void grDepthBufferMode(GrDepthBufferMode_t mode) {
    if (Begin("grDepthBufferMode", {D(mode)}).injected) return;
    TheState().render.depthMode = mode;
}

void grDepthMask(FxBool mask) {
    if (Begin("grDepthMask", {D(mask)}).injected) return;
    TheState().render.depthMask = mask;
}

void grDisableAllEffects() {
    if (Begin("grDisableAllEffects", {}).injected) return;
    glide::RenderState& render = TheState().render;
    render.alphaBlend = {GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO};
    render.alphaTestFunction = GR_CMP_ALWAYS;
    render.chromakeyMode = GR_CHROMAKEY_DISABLE;
    render.depthMode = GR_DEPTHBUFFER_DISABLE;
    render.fogMode = GR_FOG_DISABLE;
}

void grDitherMode(GrDitherMode_t mode) {
    if (Begin("grDitherMode", {D(mode)}).injected) return;
    TheState().render.ditherMode = mode;
}

void grDrawLine(const GrVertex* v1, const GrVertex* v2) {
    if (Begin("grDrawLine", {P(v1), P(v2)}).injected) return;
    Line(v1, v2, false);
}

void grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
    if (Begin("grDrawPlanarPolygon", {D(nverts), P(ilist), P(vlist)}).injected || ilist == nullptr) return;
    Polygon(layer::GlidePrimitive::kPlanarPolygon, false, nverts, ilist, vlist);
}

void grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[]) {
    if (Begin("grDrawPlanarPolygonVertexList", {D(nverts), P(vlist)}).injected) return;
    Polygon(layer::GlidePrimitive::kPlanarPolygon, false, nverts, nullptr, vlist);
}

void grDrawPoint(const GrVertex* p) {
    if (Begin("grDrawPoint", {P(p)}).injected) return;
    Point(p, false);
}

void grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
    if (Begin("grDrawPolygon", {D(nverts), P(ilist), P(vlist)}).injected || ilist == nullptr) return;
    Polygon(layer::GlidePrimitive::kPolygon, false, nverts, ilist, vlist);
}

void grDrawPolygonVertexList(int nverts, const GrVertex vlist[]) {
    if (Begin("grDrawPolygonVertexList", {D(nverts), P(vlist)}).injected) return;
    Polygon(layer::GlidePrimitive::kPolygon, false, nverts, nullptr, vlist);
}

void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c) {
    if (Begin("grDrawTriangle", {P(a), P(b), P(c)}).injected) return;
    TriangleCall(a, b, c, false);
}

void grErrorSetCallback(GrErrorCallbackFnc_t fnc) {
    if (Begin("grErrorSetCallback", {P(reinterpret_cast<const void*>(fnc))}).injected) return;
    TheState().errorCallback = fnc;
}

void grFogColorValue(GrColor_t fogcolor) {
    if (Begin("grFogColorValue", {H(fogcolor)}).injected) return;
    TheState().render.fogColor = fogcolor;
}

void grFogMode(GrFogMode_t mode) {
    if (Begin("grFogMode", {D(mode)}).injected) return;
    TheState().render.fogMode = mode;
}

void grFogTable(const GrFog_t ft[GR_FOG_TABLE_SIZE]) {
    if (Begin("grFogTable", {P(ft)}).injected || ft == nullptr) return;
    std::copy(ft, ft + GR_FOG_TABLE_SIZE, TheState().render.fogTable.begin());
}

void grGammaCorrectionValue(float value) {
    if (Begin("grGammaCorrectionValue", {F(value)}).injected) return;
    TheState().render.gamma = value;
}

void grGlideGetState(GrState* state) {
    if (Begin("grGlideGetState", {P(state)}).injected || state == nullptr) return;
    State& s = TheState();
    // The saved state does not fit the caller's block: the block keeps its number.
    s.savedStates.push_back(s.render);
    const FxU32 number = static_cast<FxU32>(s.savedStates.size());
    std::memset(state->pad, 0, sizeof state->pad);
    std::memcpy(state->pad, &number, sizeof number);
}

void grGlideGetVersion(char version[GR_VERSION_TEXT_BYTES]) {
    if (Begin("grGlideGetVersion", {P(version)}).injected || version == nullptr) return;
    const std::string& text = TheState().scenario.version;
    const std::size_t n = std::min<std::size_t>(text.size(), GR_VERSION_TEXT_BYTES - 1);
    std::memcpy(version, text.data(), n);
    version[n] = '\0';
}

void grGlideInit() {
    if (Begin("grGlideInit", {}).injected) return;
    State& state = TheState();
    state.initialised = true;
    state.selected = 0;
    state.render = glide::RenderState{};
    state.pendingSwaps = 0;
}

void grGlideSetState(const GrState* state) {
    if (Begin("grGlideSetState", {P(state)}).injected || state == nullptr) return;
    State& s = TheState();
    FxU32 number = 0;
    std::memcpy(&number, state->pad, sizeof number);
    if (number >= 1 && number <= s.savedStates.size()) s.render = s.savedStates[number - 1];
}

void grGlideShamelessPlug(FxBool on) {
    if (Begin("grGlideShamelessPlug", {D(on)}).injected) return;
    TheState().shamelessPlug = on;
}

void grGlideShutdown() {
    if (Begin("grGlideShutdown", {}).injected) return;
    State& state = TheState();
    state.window = glide::Window{};
    state.initialised = false;
    state.pendingSwaps = 0;
}

void grHints(GrHint_t hintType, FxU32 hintMask) {
    if (Begin("grHints", {D(hintType), H(hintMask)}).injected) return;
    if (hintType < TheState().render.hints.size()) TheState().render.hints[hintType] = hintMask;
}

void grLfbConstantAlpha(GrAlpha_t alpha) {
    if (Begin("grLfbConstantAlpha", {D(alpha)}).injected) return;
    TheState().render.lfbConstantAlpha = alpha;
}

void grLfbConstantDepth(FxU16 depth) {
    if (Begin("grLfbConstantDepth", {D(depth)}).injected) return;
    TheState().render.lfbConstantDepth = depth;
}

FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                 FxBool pixelPipeline, GrLfbInfo_t* info) {
    const Call call = Begin("grLfbLock", {D(type), D(buffer), D(writeMode), D(origin), D(pixelPipeline), P(info)});
    if (call.injected) return Injected<FxBool>(call);
    std::vector<FxU16>* memory = BufferOf(buffer);
    const bool writing = (type & GR_LFB_WRITE_ONLY) != 0;
    if (memory == nullptr || info == nullptr ||
        (writing && writeMode != GR_LFBWRITEMODE_565 && writeMode != GR_LFBWRITEMODE_ANY)) {
        return call.Answer(FXFALSE);
    }
    State& state = TheState();
    if (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER) {
        glide::BringToMemory(buffer, state);
        ++state.window.locks[static_cast<std::size_t>(buffer)];
        if (writing) state.window.writeLocked[static_cast<std::size_t>(buffer)] = true;
    }
    info->lfbPtr = memory->data();
    info->strideInBytes = static_cast<FxU32>(TheState().window.width) * 2;
    info->writeMode = GR_LFBWRITEMODE_565;
    info->origin = GR_ORIGIN_UPPER_LEFT;
    return call.Answer(FXTRUE);
}

FxBool grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width, FxU32 src_height,
                       FxU32 dst_stride, void* dst_data) {
    const Call call = Begin("grLfbReadRegion", {D(src_buffer), D(src_x), D(src_y), D(src_width), D(src_height),
                                                D(dst_stride), P(dst_data)});
    if (call.injected) return Injected<FxBool>(call);
    const std::vector<FxU16>* memory = BufferOf(src_buffer);
    const glide::Window& window = TheState().window;
    if (memory == nullptr || dst_data == nullptr || u64{src_x} + src_width > u64(window.width) ||
        u64{src_y} + src_height > u64(window.height) || dst_stride < src_width * 2) {
        return call.Answer(FXFALSE);
    }
    glide::BringToMemory(src_buffer, TheState());
    for (FxU32 y = 0; y < src_height; ++y) {
        std::memcpy(static_cast<FxU8*>(dst_data) + static_cast<std::size_t>(y) * dst_stride,
                    memory->data() + static_cast<std::size_t>(src_y + y) * window.width + src_x, src_width * 2u);
    }
    return call.Answer(FXTRUE);
}

FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer) {
    const Call call = Begin("grLfbUnlock", {D(type), D(buffer)});
    if (call.injected) return Injected<FxBool>(call);
    if (BufferOf(buffer) == nullptr) return call.Answer(FXFALSE);
    State& state = TheState();
    if (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER) {
        const auto b = static_cast<std::size_t>(buffer);
        glide::Window& window = state.window;
        if ((type & GR_LFB_WRITE_ONLY) != 0 || window.writeLocked[b]) glide::MemoryWritten(buffer, state);
        if (window.locks[b] > 0) --window.locks[b];
        if (window.locks[b] == 0) window.writeLocked[b] = false;
    }
    return call.Answer(FXTRUE);
}

void grLfbWriteColorFormat(GrColorFormat_t colorFormat) {
    if (Begin("grLfbWriteColorFormat", {D(colorFormat)}).injected) return;
    TheState().render.lfbWriteFormat = colorFormat;
}

void grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords) {
    if (Begin("grLfbWriteColorSwizzle", {D(swizzleBytes), D(swapWords)}).injected) return;
    TheState().render.lfbSwizzleBytes = swizzleBytes;
    TheState().render.lfbSwapWords = swapWords;
}

FxBool grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,
                        FxU32 src_width, FxU32 src_height, FxI32 src_stride, void* src_data) {
    const Call call = Begin("grLfbWriteRegion", {D(dst_buffer), D(dst_x), D(dst_y), D(src_format), D(src_width),
                                                 D(src_height), D(src_stride), P(src_data)});
    if (call.injected) return Injected<FxBool>(call);
    std::vector<FxU16>* memory = BufferOf(dst_buffer);
    const glide::Window& window = TheState().window;
    if (memory == nullptr || src_data == nullptr || src_format != GR_LFB_SRC_FMT_565 ||
        u64{dst_x} + src_width > u64(window.width) || u64{dst_y} + src_height > u64(window.height) ||
        src_stride < static_cast<i64>(src_width) * 2) {
        return call.Answer(FXFALSE);
    }
    glide::BringToMemory(dst_buffer, TheState());
    for (FxU32 y = 0; y < src_height; ++y) {
        std::memcpy(memory->data() + static_cast<std::size_t>(dst_y + y) * window.width + dst_x,
                    static_cast<const FxU8*>(src_data) + static_cast<std::size_t>(y) * static_cast<FxU32>(src_stride),
                    src_width * 2u);
    }
    glide::MemoryWritten(dst_buffer, TheState());
    return call.Answer(FXTRUE);
}

void grRenderBuffer(GrBuffer_t buffer) {
    if (Begin("grRenderBuffer", {D(buffer)}).injected) return;
    TheState().render.renderBuffer = buffer;
}

void grResetTriStats() {
    if (Begin("grResetTriStats", {}).injected) return;
    TheState().trianglesProcessed = 0;
    TheState().trianglesDrawn = 0;
}

void grSplash(float x, float y, float width, float height, FxU32 frame) {
    Begin("grSplash", {F(x), F(y), F(width), F(height), D(frame)});
}

FxBool grSstControl(FxU32 code) {
    const Call call = Begin("grSstControl", {H(code)});
    if (call.injected) return Injected<FxBool>(call);
    return call.Answer(FXTRUE);
}

void grSstIdle() { Begin("grSstIdle", {}); }

FxBool grSstIsBusy() {
    const Call call = Begin("grSstIsBusy", {});
    if (call.injected) return Injected<FxBool>(call);
    return call.Answer(TheState().pendingSwaps > 0 ? FXTRUE : FXFALSE);
}

void grSstOrigin(GrOriginLocation_t origin) {
    if (Begin("grSstOrigin", {D(origin)}).injected) return;
    TheState().render.origin = origin;
}

void grSstPerfStats(GrSstPerfStats_t* pStats) {
    if (Begin("grSstPerfStats", {P(pStats)}).injected || pStats == nullptr) return;
    *pStats = GrSstPerfStats_t{};
}

FxBool grSstQueryBoards(GrHwConfiguration* hwConfig) {
    const Call call = Begin("grSstQueryBoards", {P(hwConfig)});
    if (call.injected) return Injected<FxBool>(call);
    if (hwConfig == nullptr) return call.Answer(FXFALSE);
    hwConfig->num_sst = static_cast<int>(TheState().boards.size());
    return call.Answer(hwConfig->num_sst > 0 ? FXTRUE : FXFALSE);
}

FxBool grSstQueryHardware(GrHwConfiguration* hwConfig) {
    const Call call = Begin("grSstQueryHardware", {P(hwConfig)});
    if (call.injected) return Injected<FxBool>(call);
    if (hwConfig == nullptr) return call.Answer(FXFALSE);
    *hwConfig = GrHwConfiguration{};
    const std::vector<glide::Board>& boards = TheState().boards;
    hwConfig->num_sst = static_cast<int>(boards.size());
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const layer::GlideBoardScenario& board = boards[i].scenario;
        auto& sst = hwConfig->SSTs[i];
        sst.type = board.type;
        const int units = static_cast<int>(board.units.size());
        switch (board.type) {
            case GR_SSTTYPE_SST96:
                sst.sstBoard.SST96Config.fbRam = board.frameBufferMegabytes;
                sst.sstBoard.SST96Config.nTexelfx = units;
                if (units > 0) {
                    sst.sstBoard.SST96Config.tmuConfig = {board.units[0].revision,
                                                          static_cast<int>(board.units[0].memoryBytes >> 20)};
                }
                break;
            case GR_SSTTYPE_AT3D: sst.sstBoard.AT3DConfig.rev = board.fbiRevision; break;
            default: {
                GrVoodooConfig_t& config = sst.sstBoard.VoodooConfig;
                config.fbRam = board.frameBufferMegabytes;
                config.fbiRev = board.fbiRevision;
                config.nTexelfx = units;
                config.sliDetect = board.sli ? FXTRUE : FXFALSE;
                for (int u = 0; u < units; ++u) {
                    config.tmuConfig[u] = {board.units[u].revision, static_cast<int>(board.units[u].memoryBytes >> 20)};
                }
                break;
            }
        }
    }
    return call.Answer(boards.empty() ? FXFALSE : FXTRUE);
}

void grSstResetPerfStats() { Begin("grSstResetPerfStats", {}); }

FxU32 grSstScreenHeight() {
    const Call call = Begin("grSstScreenHeight", {});
    if (call.injected) return Injected<FxU32>(call);
    return call.Answer(static_cast<FxU32>(TheState().window.height));
}

FxU32 grSstScreenWidth() {
    const Call call = Begin("grSstScreenWidth", {});
    if (call.injected) return Injected<FxU32>(call);
    return call.Answer(static_cast<FxU32>(TheState().window.width));
}

void grSstSelect(int which_sst) {
    if (Begin("grSstSelect", {D(which_sst)}).injected) return;
    State& state = TheState();
    if (which_sst >= 0 && static_cast<std::size_t>(which_sst) < state.boards.size()) state.selected = which_sst;
}

FxU32 grSstStatus() {
    const Call call = Begin("grSstStatus", {});
    if (call.injected) return Injected<FxU32>(call);
    State& state = TheState();
    FxU32 status = static_cast<FxU32>(state.pendingSwaps) << SST_SWAPBUFPENDING_SHIFT;
    if (state.pendingSwaps > 0) status |= SST_FBI_BUSY | SST_BUSY;
    if (state.pendingSwaps > 0) --state.pendingSwaps;
    return call.Answer(status);
}

FxBool grSstVRetraceOn() {
    const Call call = Begin("grSstVRetraceOn", {});
    if (call.injected) return Injected<FxBool>(call);
    // Always in the blank: a caller waiting for it never waits forever.
    return call.Answer(FXTRUE);
}

FxU32 grSstVideoLine() {
    const Call call = Begin("grSstVideoLine", {});
    if (call.injected) return Injected<FxU32>(call);
    return call.Answer(FxU32{0});
}

void grSstWinClose() {
    if (Begin("grSstWinClose", {}).injected) return;
    TheState().window = glide::Window{};
    TheState().pendingSwaps = 0;
    layer::SetBoardImageSource(nullptr);
}

FxBool grSstWinOpen(std::uintptr_t hWnd, GrScreenResolution_t screen_resolution, GrScreenRefresh_t refresh_rate,
                    GrColorFormat_t color_format, GrOriginLocation_t origin_location, int nColBuffers,
                    int nAuxBuffers) {
    const Call call = Begin("grSstWinOpen", {D(hWnd), D(screen_resolution), D(refresh_rate), D(color_format),
                                             D(origin_location), D(nColBuffers), D(nAuxBuffers)});
    if (call.injected) return Injected<FxBool>(call);
    State& state = TheState();
    const glide::Board* board = glide::SelectedBoard();
    int width = 0;
    int height = 0;
    if (board == nullptr || state.window.open || !WindowSize(hWnd, screen_resolution, &width, &height) ||
        refresh_rate < GR_REFRESH_60Hz || refresh_rate > GR_REFRESH_120Hz || color_format < GR_COLORFORMAT_ARGB ||
        color_format > GR_COLORFORMAT_BGRA || origin_location < GR_ORIGIN_UPPER_LEFT ||
        origin_location > GR_ORIGIN_LOWER_LEFT || nColBuffers < 2 || nColBuffers > 3 || nAuxBuffers < 0 ||
        nAuxBuffers > 1) {
        return call.Answer(FXFALSE);
    }
    // The buffers must fit in the board's frame-buffer memory.
    const u64 needed = u64(width) * u64(height) * 2u * u64(nColBuffers + nAuxBuffers);
    if (needed > (u64(std::max(board->scenario.frameBufferMegabytes, 0)) << 20)) return call.Answer(FXFALSE);
    glide::Window& window = state.window;
    window = glide::Window{};
    window.open = true;
    window.handle = hWnd;
    window.resolution = screen_resolution;
    window.refresh = refresh_rate;
    window.colorFormat = color_format;
    window.colorBuffers = nColBuffers;
    window.auxBuffers = nAuxBuffers;
    window.width = width;
    window.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    window.front.assign(pixels, 0);
    window.back.assign(pixels, 0);
    if (nAuxBuffers > 0) window.depth.assign(pixels, 0);
    state.render.clip = {0, 0, static_cast<FxU32>(width), static_cast<FxU32>(height)};
    state.render.origin = origin_location;
    state.render.renderBuffer = GR_BUFFER_BACKBUFFER;
    state.pendingSwaps = 0;
    layer::SetBoardImageSource(&BoardImage);
    return call.Answer(FXTRUE);
}

FxU32 grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt) {
    const Call call = Begin("grTexCalcMemRequired", {D(lodmin), D(lodmax), D(aspect), D(fmt)});
    if (call.injected) return Injected<FxU32>(call);
    if (!glide::ValidInfo(lodmin, lodmax, aspect, fmt)) return call.Answer(FxU32{0});
    FxU32 bytes = 0;
    for (GrLOD_t lod = lodmax; lod <= lodmin; ++lod) bytes += LevelBytes(lod, aspect, fmt);
    return call.Answer(RoundUp8(bytes));
}

void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode, GrTextureClampMode_t t_clampmode) {
    if (Begin("grTexClampMode", {D(tmu), D(s_clampmode), D(t_clampmode)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->clampS = s_clampmode;
        unit->clampT = t_clampmode;
    }
}

void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,
                  GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                  FxBool alpha_invert) {
    if (Begin("grTexCombine", {D(tmu), D(rgb_function), D(rgb_factor), D(alpha_function), D(alpha_factor),
                               D(rgb_invert), D(alpha_invert)})
            .injected) {
        return;
    }
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->rgbFunction = rgb_function;
        unit->rgbFactor = rgb_factor;
        unit->alphaFunction = alpha_function;
        unit->alphaFactor = alpha_factor;
        unit->rgbInvert = rgb_invert;
        unit->alphaInvert = alpha_invert;
    }
}

void grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc) {
    if (Begin("grTexCombineFunction", {D(tmu), D(fnc)}).injected) return;
    SetTextureCombineFunction(tmu, fnc);
}

void grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max) {
    if (Begin("grTexDetailControl", {D(tmu), D(lod_bias), D(detail_scale), F(detail_max)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->detailLodBias = lod_bias;
        unit->detailScale = detail_scale;
        unit->detailMax = detail_max;
    }
}

void grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info) {
    if (Begin("grTexDownloadMipMap", {D(tmu), D(startAddress), D(evenOdd), Info(info)}).injected || info == nullptr)
        return;
    DownloadMipMap(tmu, startAddress, evenOdd, *info);
}

void grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                              GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data) {
    if (Begin("grTexDownloadMipMapLevel", {D(tmu), D(startAddress), D(thisLod), D(largeLod), D(aspectRatio),
                                           D(format), D(evenOdd), P(data)})
            .injected) {
        return;
    }
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || !glide::ValidInfo(thisLod, largeLod, aspectRatio, format) || !Included(thisLod, evenOdd))
        return;
    Store(*unit, startAddress + LevelOffset(thisLod, largeLod, aspectRatio, format, evenOdd),
          static_cast<const FxU8*>(data), LevelBytes(thisLod, aspectRatio, format));
}

void grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                     GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                     void* data, int start, int end) {
    if (Begin("grTexDownloadMipMapLevelPartial", {D(tmu), D(startAddress), D(thisLod), D(largeLod), D(aspectRatio),
                                                  D(format), D(evenOdd), P(data), D(start), D(end)})
            .injected) {
        return;
    }
    TextureUnit* unit = glide::UnitOf(tmu);
    FxU32 width = 0;
    FxU32 height = 0;
    if (unit == nullptr || !glide::ValidInfo(thisLod, largeLod, aspectRatio, format) ||
        !Included(thisLod, evenOdd) || !glide::LevelSize(thisLod, aspectRatio, &width, &height) || start < 0 ||
        end < start || static_cast<FxU32>(end) >= height) {
        return;
    }
    // The data holds rows start..end of the level.
    const u64 rowBytes = u64{width} * glide::TexelBytes(format);
    Store(*unit,
          startAddress + LevelOffset(thisLod, largeLod, aspectRatio, format, evenOdd) + rowBytes * u64(start),
          static_cast<const FxU8*>(data), rowBytes * u64(end - start + 1));
}

void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data) {
    if (Begin("grTexDownloadTable", {D(tmu), D(type), P(data)}).injected) return;
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || data == nullptr) return;
    if (type == GR_TEXTABLE_PALETTE) {
        std::memcpy(unit->palette.data(), data, sizeof unit->palette);
    } else if (type == GR_TEXTABLE_NCC0 || type == GR_TEXTABLE_NCC1) {
        std::memcpy(&unit->ncc[type], data, sizeof(GuNccTable));
    }
    glide::TableChanged(*unit);
}

void grTexDownloadTablePartial(GrChipID_t tmu, GrTexTable_t type, void* data, int start, int end) {
    if (Begin("grTexDownloadTablePartial", {D(tmu), D(type), P(data), D(start), D(end)}).injected) return;
    TextureUnit* unit = glide::UnitOf(tmu);
    // The data is the whole table; only entries start..end are taken.
    if (unit == nullptr || data == nullptr || type != GR_TEXTABLE_PALETTE || start < 0 || end < start || end > 255)
        return;
    const FxU32* entries = static_cast<const FxU32*>(data);
    std::copy(entries + start, entries + end + 1, unit->palette.begin() + start);
    glide::TableChanged(*unit);
}

void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode, GrTextureFilterMode_t magfilter_mode) {
    if (Begin("grTexFilterMode", {D(tmu), D(minfilter_mode), D(magfilter_mode)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->minFilter = minfilter_mode;
        unit->magFilter = magfilter_mode;
    }
}

void grTexLodBiasValue(GrChipID_t tmu, float bias) {
    if (Begin("grTexLodBiasValue", {D(tmu), F(bias)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) unit->lodBias = bias;
}

FxU32 grTexMaxAddress(GrChipID_t tmu) {
    const Call call = Begin("grTexMaxAddress", {D(tmu)});
    if (call.injected) return Injected<FxU32>(call);
    const TextureUnit* unit = glide::UnitOf(tmu);
    return call.Answer(unit ? unit->scenario.maxAddress : FxU32{0});
}

FxU32 grTexMinAddress(GrChipID_t tmu) {
    const Call call = Begin("grTexMinAddress", {D(tmu)});
    if (call.injected) return Injected<FxU32>(call);
    const TextureUnit* unit = glide::UnitOf(tmu);
    return call.Answer(unit ? unit->scenario.minAddress : FxU32{0});
}

void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend) {
    if (Begin("grTexMipMapMode", {D(tmu), D(mode), D(lodBlend)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->mipmapMode = mode;
        unit->lodBlend = lodBlend;
    }
}

void grTexMultibase(GrChipID_t tmu, FxBool enable) {
    if (Begin("grTexMultibase", {D(tmu), D(enable)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) unit->multibase = enable;
}

void grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,
                           GrTexInfo* info) {
    if (Begin("grTexMultibaseAddress", {D(tmu), D(range), D(startAddress), D(evenOdd), Info(info)}).injected)
        return;
    glide::TextureUnitState* unit = UnitState(tmu);
    if (unit != nullptr && range <= GR_TEXBASE_32_TO_1) unit->multibaseAddress[range] = startAddress;
}

void grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table) {
    if (Begin("grTexNCCTable", {D(tmu), D(table)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) unit->nccTable = table;
}

void grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info) {
    if (Begin("grTexSource", {D(tmu), D(startAddress), D(evenOdd), Info(info)}).injected || info == nullptr) return;
    SetSource(tmu, startAddress, evenOdd, *info);
}

FxU32 grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info) {
    const Call call = Begin("grTexTextureMemRequired", {D(evenOdd), Info(info)});
    if (call.injected) return Injected<FxU32>(call);
    if (info == nullptr || !glide::ValidInfo(info->smallLod, info->largeLod, info->aspectRatio, info->format))
        return call.Answer(FxU32{0});
    FxU32 bytes = 0;
    for (GrLOD_t lod = info->largeLod; lod <= info->smallLod; ++lod) {
        if (Included(lod, evenOdd)) bytes += LevelBytes(lod, info->aspectRatio, info->format);
    }
    return call.Answer(RoundUp8(bytes));
}

void grTriStats(FxU32* trisProcessed, FxU32* trisDrawn) {
    if (Begin("grTriStats", {P(trisProcessed), P(trisDrawn)}).injected) return;
    if (trisProcessed != nullptr) *trisProcessed = TheState().trianglesProcessed;
    if (trisDrawn != nullptr) *trisDrawn = TheState().trianglesDrawn;
}

GrMipMapId_t guTexAllocateMemory(GrChipID_t tmu, FxU8 odd_even_mask, int width, int height, GrTextureFormat_t fmt,
                                 GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                 GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                 GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minfilter_mode,
                                 GrTextureFilterMode_t magfilter_mode, float lod_bias, FxBool trilinear) {
    const Call call = Begin("guTexAllocateMemory",
                            {D(tmu), D(odd_even_mask), D(width), D(height), D(fmt), D(mm_mode), D(smallest_lod),
                             D(largest_lod), D(aspect), D(s_clamp_mode), D(t_clamp_mode), D(minfilter_mode),
                             D(magfilter_mode), F(lod_bias), D(trilinear)});
    if (call.injected) return Injected<GrMipMapId_t>(call);
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || !glide::ValidInfo(smallest_lod, largest_lod, aspect, fmt))
        return call.Answer(GR_NULL_MIPMAP_HANDLE);
    FxU32 bytes = 0;
    for (GrLOD_t lod = largest_lod; lod <= smallest_lod; ++lod) {
        if (Included(lod, odd_even_mask)) bytes += LevelBytes(lod, aspect, fmt);
    }
    const u64 base = std::max(unit->guNext, unit->scenario.minAddress);
    if (base + RoundUp8(bytes) > unit->scenario.maxAddress) return call.Answer(GR_NULL_MIPMAP_HANDLE);
    unit->guNext = static_cast<FxU32>(base + RoundUp8(bytes));
    GrMipMapInfo info{};
    info.valid = FXTRUE;
    info.width = width;
    info.height = height;
    info.aspect_ratio = aspect;
    info.format = fmt;
    info.mipmap_mode = mm_mode;
    info.magfilter_mode = magfilter_mode;
    info.minfilter_mode = minfilter_mode;
    info.s_clamp_mode = s_clamp_mode;
    info.t_clamp_mode = t_clamp_mode;
    info.lod_bias = lod_bias;
    info.lod_min = smallest_lod;
    info.lod_max = largest_lod;
    info.tmu = tmu;
    info.odd_even_mask = odd_even_mask;
    info.tmu_base_address = static_cast<FxU32>(base);
    info.trilinear = trilinear;
    State& state = TheState();
    state.mipmaps.push_back(info);
    return call.Answer(static_cast<GrMipMapId_t>(state.mipmaps.size() - 1));
}

FxBool guTexChangeAttributes(GrMipMapId_t mmid, int width, int height, GrTextureFormat_t fmt,
                             GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                             GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                             GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minFilterMode,
                             GrTextureFilterMode_t magFilterMode) {
    const Call call = Begin("guTexChangeAttributes",
                            {D(mmid), D(width), D(height), D(fmt), D(mm_mode), D(smallest_lod), D(largest_lod),
                             D(aspect), D(s_clamp_mode), D(t_clamp_mode), D(minFilterMode), D(magFilterMode)});
    if (call.injected) return Injected<FxBool>(call);
    std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (mmid >= mipmaps.size()) return call.Answer(FXFALSE);
    GrMipMapInfo& info = mipmaps[mmid];
    info.width = width;
    info.height = height;
    info.format = fmt;
    info.mipmap_mode = mm_mode;
    info.lod_min = smallest_lod;
    info.lod_max = largest_lod;
    info.aspect_ratio = aspect;
    info.s_clamp_mode = s_clamp_mode;
    info.t_clamp_mode = t_clamp_mode;
    info.minfilter_mode = minFilterMode;
    info.magfilter_mode = magFilterMode;
    return call.Answer(FXTRUE);
}

void guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc) {
    if (Begin("guTexCombineFunction", {D(tmu), D(fnc)}).injected) return;
    SetTextureCombineFunction(tmu, fnc);
}

void guTexDownloadMipMap(GrMipMapId_t mmid, const void* src, const GuNccTable* nccTable) {
    if (Begin("guTexDownloadMipMap", {D(mmid), P(src), P(nccTable)}).injected) return;
    const std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (mmid >= mipmaps.size() || src == nullptr) return;
    const GrMipMapInfo& m = mipmaps[mmid];
    const GrTexInfo info{m.lod_min, m.lod_max, m.aspect_ratio, m.format, const_cast<void*>(src)};
    DownloadMipMap(m.tmu, m.tmu_base_address, m.odd_even_mask, info);
}

void guTexDownloadMipMapLevel(GrMipMapId_t mmid, GrLOD_t lod, const void** src) {
    if (Begin("guTexDownloadMipMapLevel", {D(mmid), D(lod), P(src)}).injected) return;
    const std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (mmid >= mipmaps.size() || src == nullptr || *src == nullptr) return;
    const GrMipMapInfo& m = mipmaps[mmid];
    TextureUnit* unit = glide::UnitOf(m.tmu);
    if (unit == nullptr || lod < m.lod_max || lod > m.lod_min) return;
    const FxU32 bytes = LevelBytes(lod, m.aspect_ratio, m.format);
    if (Included(lod, m.odd_even_mask)) {
        Store(*unit, m.tmu_base_address + LevelOffset(lod, m.lod_max, m.aspect_ratio, m.format, m.odd_even_mask),
              static_cast<const FxU8*>(*src), bytes);
    }
    *src = static_cast<const FxU8*>(*src) + bytes;
}

GrMipMapId_t guTexGetCurrentMipMap(GrChipID_t tmu) {
    const Call call = Begin("guTexGetCurrentMipMap", {D(tmu)});
    if (call.injected) return Injected<GrMipMapId_t>(call);
    const glide::TextureUnitState* unit = UnitState(tmu);
    return call.Answer(unit ? unit->currentMipMap : GR_NULL_MIPMAP_HANDLE);
}

GrMipMapInfo* guTexGetMipMapInfo(GrMipMapId_t mmid) {
    if (Begin("guTexGetMipMapInfo", {D(mmid)}).injected) return nullptr;
    std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    return mmid < mipmaps.size() ? &mipmaps[mmid] : nullptr;
}

FxU32 guTexMemQueryAvail(GrChipID_t tmu) {
    const Call call = Begin("guTexMemQueryAvail", {D(tmu)});
    if (call.injected) return Injected<FxU32>(call);
    const TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr) return call.Answer(FxU32{0});
    const FxU32 next = std::max(unit->guNext, unit->scenario.minAddress);
    return call.Answer(next < unit->scenario.maxAddress ? unit->scenario.maxAddress - next : FxU32{0});
}

void guTexMemReset() {
    if (Begin("guTexMemReset", {}).injected) return;
    State& state = TheState();
    state.mipmaps.clear();
    for (glide::Board& board : state.boards) {
        for (TextureUnit& unit : board.units) unit.guNext = 0;
    }
    for (glide::TextureUnitState& unit : state.render.units) unit.currentMipMap = GR_NULL_MIPMAP_HANDLE;
}

void guTexSource(GrMipMapId_t id) {
    if (Begin("guTexSource", {D(id)}).injected) return;
    const std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (id >= mipmaps.size()) return;
    const GrMipMapInfo& m = mipmaps[id];
    SetSource(m.tmu, m.tmu_base_address, m.odd_even_mask, GrTexInfo{m.lod_min, m.lod_max, m.aspect_ratio, m.format,
                                                                    nullptr});
    if (glide::TextureUnitState* unit = UnitState(m.tmu)) unit->currentMipMap = id;
}

}  // namespace win
