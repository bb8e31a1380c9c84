// The Glide stand-in's recording of every call and its state-setting,
// buffer and drawing entry points (the board, window and frame-buffer entries
// are in glide_sst.cpp, the texture entries in glide_tex.cpp).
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

namespace glide {

// ---- recording ------------------------------------------------------------------------------

Arg D(long long value) { return Arg{Arg::Kind::kNumber, value, 0, nullptr}; }
Arg H(FxU32 value) { return Arg{Arg::Kind::kHex, value, 0, nullptr}; }
Arg F(float value) { return Arg{Arg::Kind::kFloat, 0, value, nullptr}; }
Arg P(const void* pointer) { return Arg{Arg::Kind::kPointer, 0, 0, pointer}; }
// Keeps the pointer only. Text reads the structure through it, so the info has to live until Begin
// has built its line.
Arg Info(const GrTexInfo* info) { return Arg{Arg::Kind::kInfo, 0, 0, info}; }

// Formats one argument for the recorded line. The 32 bytes suffice for both printed kinds: 0x with
// eight digits, or %g with its six significant digits, where 1234567 becomes 1.23457e+06.
std::string Arg::Text() const {
    char text[32];
    switch (kind) {
        case Kind::kHex:
            std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(number));
            return text;
        case Kind::kFloat:
            std::snprintf(text, sizeof text, "%g", static_cast<double>(real));
            return text;
        case Kind::kPointer:
            // Tells only null from non-null, since an address would differ from run to run.
            return pointer ? "ptr" : "null";
        case Kind::kInfo: {
            const auto* info = static_cast<const GrTexInfo*>(pointer);
            if (info == nullptr) return "null";
            return "{" + std::to_string(info->smallLod) + ", " + std::to_string(info->largeLod) + ", " +
                   std::to_string(info->aspectRatio) + ", " + std::to_string(info->format) + "}";
        }
        default:
            return std::to_string(number);
    }
}

// Each entry point calls this first. It counts the call against the faults waiting for that name,
// then writes the call down if recording is on. The caller must look at injected before it changes
// any state.
Call Begin(const char* name, std::initializer_list<Arg> args) {
    State& state = TheState();
    Call call;
    for (glide::PendingFault& pending : state.faults) {
        if (pending.fault.function != name) continue;
        // Counted even when an earlier entry has already injected its fault, so that each entry's
        // position stays true to the number of calls made.
        ++pending.seen;
        const int from = pending.fault.call;
        // Calls count from 1: with call 3 and times 2, the third and fourth calls are injected and
        // the fifth is not. Where entries overlap, the first in the list gives the result.
        if (!call.injected && pending.seen >= from && pending.seen < from + pending.fault.times) {
            call.injected = true;
            call.result = pending.fault.result;
        }
    }
    // Comes after the faults, which work with recording off as well.
    if (!state.recording) return call;
    std::string line = name;
    line += '(';
    bool first = true;
    for (const Arg& arg : args) {
        if (!first) line += ", ";
        line += arg.Text();
        first = false;
    }
    line += ')';
    if (call.injected) line += " -> injected";
    // A full list is emptied whole rather than trimmed, so the newest call is always kept, but
    // indexes given out before then no longer name their lines.
    if (state.calls.size() >= state.callLimit) state.calls.clear();
    state.calls.push_back(line);
    call.index = state.calls.size() - 1;
    call.recorded = true;
    return call;
}

// ---- frame buffer -----------------------------------------------------------------------------

std::vector<FxU16>* BufferOf(GrBuffer_t buffer) {
    glide::Window& window = TheState().window;
    // A closed window has no buffers. Callers must be ready for null here and for a buffer that
    // does not exist.
    if (!window.open) return nullptr;
    switch (buffer) {
        case GR_BUFFER_FRONTBUFFER: return &window.front;
        case GR_BUFFER_BACKBUFFER: return &window.back;
        // The auxiliary and depth buffers are one and the same storage, absent when the window was
        // opened without it.
        case GR_BUFFER_AUXBUFFER:
        case GR_BUFFER_DEPTHBUFFER: return window.depth.empty() ? nullptr : &window.depth;
        default: return nullptr;
    }
}

}  // namespace glide

namespace {

// ---- frame buffer -----------------------------------------------------------------------------

FxU16 To565(GrColor_t color, GrColorFormat_t format) {
    FxU32 r = 0, g = 0, b = 0;
    // The format says which byte holds which channel, so the same number means different colours:
    // 0x000000FF is red under ABGR and gives 0xF800, but blue under the default order and gives
    // 0x001F.
    switch (format) {
        case GR_COLORFORMAT_ABGR: r = color & 0xFF; g = (color >> 8) & 0xFF; b = (color >> 16) & 0xFF; break;
        case GR_COLORFORMAT_RGBA: r = color >> 24; g = (color >> 16) & 0xFF; b = (color >> 8) & 0xFF; break;
        case GR_COLORFORMAT_BGRA: b = color >> 24; g = (color >> 16) & 0xFF; r = (color >> 8) & 0xFF; break;
        default: r = (color >> 16) & 0xFF; g = (color >> 8) & 0xFF; b = color & 0xFF; break;
    }
    // The low bits are cut off, not rounded: red 0x80, green 0x40 and blue 0x08 become 16, 16 and
    // 1, packed as 0x8201.
    return static_cast<FxU16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// ---- drawing ----------------------------------------------------------------------------------

void Triangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, bool antialiased) {
    State& state = TheState();
    // Both counts rise together, before DrawTriangle has looked at the triangle.
    ++state.trianglesProcessed;
    ++state.trianglesDrawn;
    glide::DrawTriangle(a, b, c, antialiased, state);
}

// Copies the vertices into the record, which therefore stays valid after the caller's array is
// gone. The callers have already checked their pointers and that the window is open.
void RecordDraw(layer::GlidePrimitive kind, bool antialiased, const GrVertex* vertices, std::size_t count) {
    State& state = TheState();
    if (!state.recording) return;
    // Same rule as for the calls: at the limit all the older draws go at once.
    if (state.draws.size() >= state.drawLimit) state.draws.clear();
    state.draws.push_back(
        layer::GlideDrawRecord{kind, antialiased, std::vector<GrVertex>(vertices, vertices + count)});
}

// Shared by the indexed and the plain polygon calls. Null indices mean the list is taken in its
// own order, and fewer than three vertices draw and record nothing.
void Polygon(layer::GlidePrimitive kind, bool antialiased, int count, const int* indices, const GrVertex* list) {
    State& state = TheState();
    if (!state.window.open || count < 3 || list == nullptr) return;
    // Kept between calls so that its storage is used again, which means that polygons must be
    // drawn one at a time.
    static std::vector<GrVertex> vertices;
    vertices.clear();
    // Gathers the corners in drawing order: indices 2, 0, 1 give list[2], list[0], list[1].
    // Recording and drawing then both work from one contiguous run.
    for (int i = 0; i < count; ++i) vertices.push_back(indices ? list[indices[i]] : list[i]);
    RecordDraw(kind, antialiased, vertices.data(), vertices.size());
    // The fan of triangles (0, i - 1, i), in one draw.
    state.trianglesProcessed += static_cast<FxU32>(count - 2);
    // Five vertices add three triangles. The count is at least 3 by now, so the subtraction cannot
    // go below 1.
    state.trianglesDrawn += static_cast<FxU32>(count - 2);
    glide::DrawFan(vertices.data(), vertices.size(), antialiased, state);
}

// A missing end or a closed window drops the line before it is recorded as a draw; the call itself
// is already in the call list. Lines leave the triangle counts alone.
void Line(const GrVertex* a, const GrVertex* b, bool antialiased) {
    State& state = TheState();
    if (!state.window.open || a == nullptr || b == nullptr) return;
    // RecordDraw wants its vertices side by side, while the caller's two may lie anywhere.
    const GrVertex ends[2] = {*a, *b};
    RecordDraw(layer::GlidePrimitive::kLine, antialiased, ends, 2);
    glide::DrawLine(*a, *b, antialiased, state);
}

void Point(const GrVertex* p, bool antialiased) {
    State& state = TheState();
    if (!state.window.open || p == nullptr) return;
    RecordDraw(layer::GlidePrimitive::kPoint, antialiased, p, 1);
    glide::DrawPoint(*p, antialiased, state);
}

// Tests the pointers before they become references, then records and draws. Triangle itself makes
// no checks.
void TriangleCall(const GrVertex* a, const GrVertex* b, const GrVertex* c, bool antialiased) {
    if (!TheState().window.open || a == nullptr || b == nullptr || c == nullptr) return;
    const GrVertex corners[3] = {*a, *b, *c};
    RecordDraw(layer::GlidePrimitive::kTriangle, antialiased, corners, 3);
    Triangle(*a, *b, *c, antialiased);
}

}  // namespace

// ---- the entry points ----------------------------------------------------------------------------

void grAADrawLine(const GrVertex* v1, const GrVertex* v2) {
    // The pattern of the entry points: the call is recorded whatever follows, and an injected
    // fault leaves before anything is drawn or changed.
    if (Begin("grAADrawLine", {P(v1), P(v2)}).injected) return;
    Line(v1, v2, true);
}

void grAADrawPoint(const GrVertex* p) {
    if (Begin("grAADrawPoint", {P(p)}).injected) return;
    Point(p, true);
}

void grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
    // The null index list has to be stopped here, because Polygon would read it as a request for
    // the vertices in their own order.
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
    // The three edge flags show up in the recorded call only; the triangle is drawn antialiased as
    // a whole whatever they say.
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
    // The clip's upper bounds are exclusive and may exceed the window: a right edge of 800 in a
    // window 640 wide becomes 640. The lower bounds need no trimming, as the loop below tests
    // them.
    const FxU32 maxX = std::min<FxU32>(render.clip[2], static_cast<FxU32>(window.width));
    const FxU32 maxY = std::min<FxU32>(render.clip[3], static_cast<FxU32>(window.height));
    std::vector<FxU16>* colour = BufferOf(render.renderBuffer);
    const FxU16 pixel = To565(color, window.colorFormat);
    // The depth mask governs clearing as well as drawing: with it off, the depth values stay.
    const bool clearDepth = render.depthMask && !window.depth.empty();
    // The drawer may take the colour clear alone: memory then stays as it was.
    const bool colourAsked = colour != nullptr && render.colorMaskRgb;
    // Called even when no colour is wanted, since it is told of the depth clear too. A true answer
    // cancels only the colour fill in memory; depth is still filled below.
    const bool drawerOnly = glide::ClearBuffers(colourAsked, pixel, clearDepth, depth, state);
    const bool clearColour = colourAsked && !drawerOnly;
    // The test on the left edge belongs in the condition: with an empty clip the unsigned width
    // maxX - clip[0] would wrap round to a huge number.
    for (FxU32 y = render.clip[1]; y < maxY && render.clip[0] < maxX; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) + render.clip[0];
        const std::size_t to = from + (maxX - render.clip[0]);
        if (clearColour) std::fill(colour->begin() + from, colour->begin() + to, pixel);
        if (clearDepth) std::fill(window.depth.begin() + from, window.depth.begin() + to, depth);
    }
}

int grBufferNumPending() {
    const Call call = Begin("grBufferNumPending", {});
    if (call.injected) return Injected<int>(call);
    State& state = TheState();
    const int pending = state.pendingSwaps;
    // Each question retires one swap, so a caller waiting for none pending gets there: after two
    // swaps the answers are 2, 1, 0. An injected answer leaves the count as it is.
    if (state.pendingSwaps > 0) --state.pendingSwaps;
    return call.Answer(pending);
}

void grBufferSwap(int swap_interval) {
    if (Begin("grBufferSwap", {D(swap_interval)}).injected) return;
    State& state = TheState();
    if (!state.window.open) return;
    // Exchanges the vectors' storage without copying pixels. The back buffer then holds the former
    // front picture, not a blank one.
    std::swap(state.window.front, state.window.back);
    glide::BuffersSwapped(state);
    // The count stops at 7 however many swaps go unasked about.
    state.pendingSwaps = std::min(state.pendingSwaps + 1, 7);
}

// Recorded only; there is no queue here whose room could run out.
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
    // Stored as given, even if larger than the window or empty; grBufferClear does its own
    // trimming.
    TheState().render.clip = {minx, miny, maxx, maxy};
}

void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert) {
    if (Begin("grColorCombine", {D(function), D(factor), D(local), D(other), D(invert)}).injected) return;
    TheState().render.colorCombine = {function, factor, local, other, invert};
}

void grColorMask(FxBool rgb, FxBool a) {
    if (Begin("grColorMask", {D(rgb), D(a)}).injected) return;
    // The rgb flag also decides whether grBufferClear clears the colour.
    TheState().render.colorMaskRgb = rgb;
    TheState().render.colorMaskAlpha = a;
}

void grConstantColorValue(GrColor_t value) {
    if (Begin("grConstantColorValue", {H(value)}).injected) return;
    TheState().render.constantColor = value;
}

void grConstantColorValue4(float a, float r, float g, float b) {
    if (Begin("grConstantColorValue4", {F(a), F(r), F(g), F(b)}).injected) return;
    // Held apart from the packed constantColor: setting one leaves the other unchanged. The order
    // is alpha first.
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
    // Resets just these five settings. The combine modes, masks, clip and depth function keep
    // their values, so this is no return to the initial state.
    if (Begin("grDisableAllEffects", {}).injected) return;
    glide::RenderState& render = TheState().render;
    // One and zero make the source replace what is in the buffer, which is blending switched off.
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
    // Differs from grDrawPolygon only in the kind that is recorded; the same fan is drawn.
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
    // Copies the whole table, so the caller's array is free again on return. A null table leaves
    // the old one in force.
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
    // Taken after the push, so numbers start at 1 and a zeroed block stands for no saved state.
    const FxU32 number = static_cast<FxU32>(s.savedStates.size());
    std::memset(state->pad, 0, sizeof state->pad);
    // Copied bytewise, as the block need not be aligned for a 32-bit number.
    std::memcpy(state->pad, &number, sizeof number);
}

void grGlideGetVersion(char version[GR_VERSION_TEXT_BYTES]) {
    if (Begin("grGlideGetVersion", {P(version)}).injected || version == nullptr) return;
    const std::string& text = TheState().scenario.version;
    // Leaves room for the terminator: a longer text is cut to GR_VERSION_TEXT_BYTES - 1
    // characters. The caller's array must have the full size.
    const std::size_t n = std::min<std::size_t>(text.size(), GR_VERSION_TEXT_BYTES - 1);
    std::memcpy(version, text.data(), n);
    version[n] = '\0';
}

void grGlideInit() {
    if (Begin("grGlideInit", {}).injected) return;
    State& state = TheState();
    state.initialised = true;
    state.selected = 0;
    // Puts all the render settings back to their defaults. The window, the saved states and the
    // triangle counts are left alone.
    state.render = glide::RenderState{};
    state.pendingSwaps = 0;
}

void grGlideSetState(const GrState* state) {
    if (Begin("grGlideSetState", {P(state)}).injected || state == nullptr) return;
    State& s = TheState();
    FxU32 number = 0;
    std::memcpy(&number, state->pad, sizeof number);
    // Number 3 restores savedStates[2]. A number never given out changes nothing, and the entry is
    // kept, so one block can be restored repeatedly.
    if (number >= 1 && number <= s.savedStates.size()) s.render = s.savedStates[number - 1];
}

void grGlideShamelessPlug(FxBool on) {
    if (Begin("grGlideShamelessPlug", {D(on)}).injected) return;
    TheState().shamelessPlug = on;
}

void grGlideShutdown() {
    if (Begin("grGlideShutdown", {}).injected) return;
    State& state = TheState();
    // Must come before the window is replaced, as it works from what the window still holds.
    glide::GiveDisplayBack(state.window);
    state.window = glide::Window{};
    state.initialised = false;
    state.pendingSwaps = 0;
}

void grHints(GrHint_t hintType, FxU32 hintMask) {
    if (Begin("grHints", {D(hintType), H(hintMask)}).injected) return;
    // A hint type beyond the array is recorded but otherwise ignored.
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


void grRenderBuffer(GrBuffer_t buffer) {
    if (Begin("grRenderBuffer", {D(buffer)}).injected) return;
    // Any value is accepted here; if BufferOf finds no such buffer, grBufferClear skips the
    // colour.
    TheState().render.renderBuffer = buffer;
}

void grResetTriStats() {
    if (Begin("grResetTriStats", {}).injected) return;
    // Starts both counts again; grGlideInit does not do this.
    TheState().trianglesProcessed = 0;
    TheState().trianglesDrawn = 0;
}

void grSplash(float x, float y, float width, float height, FxU32 frame) {
    // Leaves a line in the record and draws nothing, so an injected fault shows only there.
    Begin("grSplash", {F(x), F(y), F(width), F(height), D(frame)});
}

void grTriStats(FxU32* trisProcessed, FxU32* trisDrawn) {
    if (Begin("grTriStats", {P(trisProcessed), P(trisDrawn)}).injected) return;
    // Either pointer may be null when the caller wants one count only. Reading does not reset the
    // counts.
    if (trisProcessed != nullptr) *trisProcessed = TheState().trianglesProcessed;
    if (trisDrawn != nullptr) *trisDrawn = TheState().trianglesDrawn;
}
}  // namespace win
