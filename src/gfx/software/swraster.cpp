#include "gfx/software/swraster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/mathlib.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/polysetup.h"
#include "gfx/software/spanfill.h"
#include "gfx/software/sw2d.h"
#include "gfx/software/texcache.h"
#include "gfx/surface.h"

SoftDispatch gSoftDispatch;
SoftRasterState gSoftRaster;
SoftRecordPool gSoftOpaqueRecords(1000);
SoftRecordPool gSoftTranslucentRecords(100);
GFXRenderOptions gRenderOptions;

namespace {

// How much of a mode word a member keeps: each bit's worth exceeds the sum of
// the worths below it, so the order of SoftFillModeFor is a strict priority.
u32 KeptWorth(u32 word) {
    u32 worth = 0;
    if (word & kSoftModeRepeat) worth += 8;
    if (word & kSoftModeKeyed) worth += 4;
    if (word & kSoftModeTranslucent) worth += 2;
    if (word & (kSoftModeShaded | kSoftModeHazed | kSoftModeFlat)) worth += 1;
    return worth;
}

}  // namespace

u32 SoftFillModeFor(u32 mode) {
    const u32 word = mode & 0xFFu;
    const u32 texture = word & (kSoftModeTextured | kSoftModePerspective);
    u32 best = texture;
    bool found = false;
    // Every word made of some of the mode's bits that keeps its texture bits;
    // the first member of the highest worth (the larger word on a tie).
    for (u32 candidate = word;; candidate = (candidate - 1) & word) {
        if ((candidate & texture) == texture && FillInstallerFor(candidate) != FillSpanEmpty) {
            if (!found || KeptWorth(candidate) > KeptWorth(best)) best = candidate;
            found = true;
        }
        if (candidate == 0) break;
    }
    return best;
}

SoftDispatch::SoftDispatch() {
    for (u32 i = 0; i < 256; ++i) {
        fillMode[i] = static_cast<u8>(SoftFillModeFor(i));
        fill[i] = FillInstallerFor(fillMode[i]);
    }
    for (u32 i = 0; i < 16; ++i) {
        triangleSetup[i] = TriangleSetupFor(i);
        polygonSetup[i] = PolygonSetupFor(i);
    }
}

// ---------------------------------------------------------------------------
// Record pools

SpanPolygon* SoftRecordPool::Next() {
    if (used_ == Capacity()) {
        blocks_.push_back(std::make_unique<SpanPolygon[]>(blockRecords_));
        // The span array keeps 16 words for every record of both pools.
        gEdgeScan.EnsureSpanWordsForPolygons(gSoftOpaqueRecords.Capacity() + gSoftTranslucentRecords.Capacity());
    }
    return At(used_);
}

void SoftRecordPool::Prepare() {
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique<SpanPolygon[]>(blockRecords_));
        gEdgeScan.EnsureSpanWordsForPolygons(gSoftOpaqueRecords.Capacity() + gSoftTranslucentRecords.Capacity());
    }
}

namespace {

SoftRasterState& R() { return gSoftRaster; }

// Truncation toward zero as the processor's integer store does it: values
// outside the 32-bit range (and NaN) give 0x80000000.
i32 Trunc(f64 value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<i32>(value);
}

u32 ShadeLevels(const GFXPalette* p) { return p != nullptr ? p->shadeLevels : 0; }
u32 HazeLevels(const GFXPalette* p) { return p != nullptr ? p->hazeLevels : 0; }

// trunc((levels - 1) x value) held to the table's rows (values outside 0..1
// would select rows past the table).
u32 LevelOf(u32 levels, f32 value) {
    if (levels < 2) return 0;
    f64 v = value;
    if (!(v > 0.0)) v = 0.0;
    if (v > 1.0) v = 1.0;
    const i32 level = Trunc(static_cast<f64>(levels - 1) * v);
    return static_cast<u32>(std::clamp<i32>(level, 0, static_cast<i32>(levels - 1)));
}

void UpdateOffsets() {
    SoftRasterState& r = R();
    const u32 shadeLevels = ShadeLevels(r.palette);
    const u32 hazeLevels = HazeLevels(r.palette);
    r.shadeRow = LevelOf(shadeLevels, r.shade) * 256;
    r.hazeShadeRow = LevelOf(shadeLevels, r.hazeValue) * 256;
    r.hazeBlock = LevelOf(hazeLevels, r.hazeValue) * shadeLevels * 256;
}

void SetColourMap(const u8* map, SoftColourMapKind kind) {
    R().colourMap = map;
    R().colourMapKind = map != nullptr ? kind : SoftColourMapKind::kNone;
}

const u8* Offset(const u8* table, u32 bytes) { return table != nullptr ? table + bytes : nullptr; }

// The colour map from the current set (nothing without one).
void RecomputeColourMap() {
    SoftRasterState& r = R();
    if (r.paletteSet == nullptr) return;
    UpdateOffsets();
    const u32 levels = ShadeLevels(r.palette);
    if (levels > 0) gSpanState.shadeScale = static_cast<f32>(levels * 65536.0 - 256.0);
    const u8* shade = r.paletteSet->shadeTable;
    const u8* haze = r.paletteSet->hazeTable;
    switch (r.shadeMode | r.hazeMode) {
        case 10: SetColourMap(Offset(shade, r.shadeRow), SoftColourMapKind::kShade); break;
        case 12: SetColourMap(shade, SoftColourMapKind::kShade); break;
        case 17: SetColourMap(Offset(haze, r.hazeShadeRow), SoftColourMapKind::kShade); break;
        case 18: SetColourMap(Offset(shade, r.hazeBlock + r.shadeRow), SoftColourMapKind::kShade); break;
        case 20: SetColourMap(Offset(shade, r.hazeBlock), SoftColourMapKind::kShade); break;
        case 33: SetColourMap(haze, SoftColourMapKind::kShade); break;
        default: break;
    }
}

void UseTranslucencyTable() {
    if (R().paletteSet != nullptr) SetColourMap(R().paletteSet->translucencyTable, SoftColourMapKind::kTranslucency);
}

// Makes the set of the surface palette with that id current (the first set
// for -1 or an id no set carries); true when the set changed.
bool SelectSet(GFXSurface* s, i32 id) {
    SoftRasterState& r = R();
    if (r.paletteSet != nullptr && r.paletteSet->id == id) return false;
    const GFXPalette* palette = s != nullptr ? s->palette : nullptr;
    r.palette = palette;
    r.paletteSet = SoftMatchPaletteSet(palette, id);
    return true;
}

// After the set changed: the colour map from it (in alpha mode 4 its
// translucency table).
void OnSetChanged() {
    RecomputeColourMap();
    if (R().alphaMode == 4) UseTranslucencyTable();
}

void SelectFirstSet(GFXSurface* s) {
    const GFXPalette* palette = s != nullptr ? s->palette : nullptr;
    R().palette = palette;
    R().paletteSet = palette != nullptr ? &palette->sets[0] : nullptr;
}

void RecomputeShadeBits() {
    const u32 c = R().shadeMode | R().hazeMode;
    u32 bits = 0;
    if (c == 12 || c == 20) {
        bits = kSoftModeShaded;
    } else if (c == 33) {
        bits = kSoftModeHazed;
    } else if (c == 10 || c == 17 || c == 18) {
        bits = kSoftModeFlat;
    }
    gSoftDispatch.mode = (gSoftDispatch.mode & ~u32{kSoftModeShaded | kSoftModeHazed | kSoftModeFlat}) | bits;
}

void RecomputeSplit() {
    const SoftRasterState& r = R();
    const bool whole = r.shadeMode != 4 && r.hazeMode != 32 && (r.textureMode == 0 || r.perspective != 0);
    R().split = whole ? 0 : 1;
}

void SetModeBit(u32 bit, bool on) {
    if (on) {
        gSoftDispatch.mode |= bit;
    } else {
        gSoftDispatch.mode &= ~bit;
    }
}

// The blend table of a translucent polygon: the colour map when a mode chose
// the translucency table, else the current set's, else the first of the
// palette's sets that has one (a translucent instance of a shaded texture
// keeps its shaded set current). Null when the palette has none.
const u8* TranslucencyTable(const GFXSurface* s) {
    const SoftRasterState& r = R();
    if (r.colourMapKind == SoftColourMapKind::kTranslucency) return r.colourMap;
    if (r.paletteSet != nullptr && r.paletteSet->translucencyTable != nullptr) return r.paletteSet->translucencyTable;
    const GFXPalette* palette = r.palette != nullptr ? r.palette : (s != nullptr ? s->palette : nullptr);
    if (palette == nullptr) return nullptr;
    const u32 sets = std::min<u32>(palette->setCount, GFXPalette::kMaxSets);
    for (u32 i = 0; i < sets; ++i)
        if (palette->sets[i].translucencyTable != nullptr) return palette->sets[i].translucencyTable;
    return nullptr;
}

// How a polygon of the mode word is drawn: the fill-table index and the
// table its fill reads.
struct FillChoice {
    u32 word;
    const u8* lookup;
};

// Whether a polygon of the mode can be drawn with what the state holds, and
// with what. Without a translucency table a translucent polygon is drawn
// opaque; a fill that reads a shade row needs the colour map; a textured
// polygon needs its texture.
bool ChooseFill(const GFXSurface* s, u32 mode, const u8* texels, bool cacheTexture, FillChoice* choice) {
    u32 word = mode & 0xFFu;
    const u8* lookup = R().colourMap;
    if (gSoftDispatch.fillMode[word] & kSoftModeTranslucent) {
        const u8* blend = TranslucencyTable(s);
        if (blend != nullptr) {
            lookup = blend;
        } else {
            word &= ~u32{kSoftModeTranslucent};
        }
    }
    const u32 member = gSoftDispatch.fillMode[word];
    const bool readsShadeRow = (member & kSoftModeTranslucent) == 0 &&
                               ((member & (kSoftModeShaded | kSoftModeHazed)) != 0 ||
                                (member & (kSoftModeFlat | kSoftModeTextured)) == (kSoftModeFlat | kSoftModeTextured));
    if (readsShadeRow && lookup == nullptr) return false;
    if ((mode & kSoftModeTextured) != 0 && !cacheTexture && texels == nullptr) return false;
    *choice = FillChoice{word, lookup};
    return true;
}

SetupRoutine SetupFor(u32 mode) {
    return gPolygonVertices.count == 3 ? gSoftDispatch.triangleSetup[mode & 15] : gSoftDispatch.polygonSetup[mode & 15];
}

void ClearPolygon() {
    gPolygonVertices.Clear();
    R().reject = 0;
}

// Cuts the polygon to the part the surface can show: columns from -0.5 to
// the width, rows from -0.5 to the height. The engine clips to the view, but
// its crossings land a little beyond the screen's edges, and far beyond them
// for polygons that reach far off (the sky's skirt): such a polygon is drawn
// where it lies on the surface, never dropped whole. False when nothing of it
// is left.
bool ClipToSurfaceArea(const GFXSurface* s) {
    if (s == nullptr) return false;
    return ClipPolygonToRect(-0.5, -0.5, static_cast<f64>(s->width), static_cast<f64>(s->height));
}

void BindTexture(const u8* texels, i32 width, i32 height) {
    gSpanState.texels = texels;
    gSpanState.textureWidth = width;
    gSpanState.textureHeight = height;
}

bool BindDestination(GFXSurface* s) {
    if (s == nullptr || s->pixels == nullptr) return false;
    gSpanState.destRow = s->pixels;
    gSpanState.pitch = s->pitch;
    return true;
}

// ---- span-buffer records ------------------------------------------------------------------------

// A record taken from its pool (not yet committed), flags set, the rest clear.
SpanPolygon* TakeRecord(bool translucent) {
    SoftRecordPool& pool = translucent ? gSoftTranslucentRecords : gSoftOpaqueRecords;
    SpanPolygon* record = pool.Next();
    *record = SpanPolygon{};
    record->flags = R().keyFlags | (translucent ? SpanPolygon::kTranslucent : 0u);
    return record;
}

// The rows the span buffer can hold for the surface.
i32 SpanRows(const GFXSurface* s) { return std::min({s->height, EdgeScan::kSpanRows, EdgeScan::kRows}); }

// A solid record over the inclusive rectangle (already inside the surface)
// at the depth.
void InsertRectRecord(const GFXRect& r, f32 depth, u32 colour) {
    SpanPolygon* record = TakeRecord(false);
    record->fill = FillSpanSolidFlat;
    record->colourIndex = colour;
    record->depth = depth;
    // The scan orders records by their depth plane: a flat one at the depth.
    record->gradients.z.origin = depth;
    gEdgeScan.StartSpanRange(record);

    SpanEdge* leading = gEdgeScan.AllocateEdge();
    leading->x = static_cast<u32>(r.left) << 20;
    leading->dx = 0;
    leading->lastRow = r.bottom;
    leading->rightSurface = record;
    SpanEdge* trailing = gEdgeScan.AllocateEdge();
    trailing->x = static_cast<u32>(r.right + 1) << 20;
    trailing->dx = 0;
    trailing->lastRow = r.bottom;
    trailing->leftSurface = record;
    gEdgeScan.InsertEdge(r.top, leading);
    gEdgeScan.InsertEdge(r.top, trailing);
    gSoftOpaqueRecords.Commit();
}

// The rectangle inside the surface and, while clipping is on, inside the
// clip rectangle; false when nothing is left.
bool ClipToSurface(const GFXSurface* s, GFXRect* r) {
    GFXRect bounds{0, 0, std::min(s->width, 2047) - 1, SpanRows(s) - 1};
    if (s->flags & GFXSurface::kFlagClip) {
        if (!IntersectRect(&bounds, &s->clipRect)) return false;
    }
    return IntersectRect(r, &bounds);
}

void DrawRecord(GFXSurface* s, SpanPolygon* record) {
    if (record->spanFirst == record->spanWrite) return;
    gSpanState.gradients = record->gradients;
    gSpanState.lookupTable = record->colourMap;
    gSpanState.colourIndex = record->colourIndex;
    if (record->cacheTexture != nullptr) {
        auto* entry = static_cast<SurfaceCacheEntry*>(record->cacheTexture);
        if (gSurfaceCache.MakeResident(entry, s->palette) == nullptr) return;
    } else {
        BindTexture(record->texels, record->textureWidth, record->textureHeight);
    }
    if (record->fill == nullptr) return;
    record->fill();
    ++gRenderStats.polygonsDrawn;
    DrawSpanList(gEdgeScan.spans.data(), record->spanFirst, record->spanWrite);
}

void DrawRecords(GFXSurface* s, SoftRecordPool& pool) {
    const u32 used = pool.Used();
    for (u32 i = 0; i < used; ++i) DrawRecord(s, pool.At(i));
}

// Translucent records overlap each other unresolved: they blend (or key) in
// the order drawn, so that order is far to near, whatever the submission.
void DrawRecordsFarToNear(GFXSurface* s, SoftRecordPool& pool, bool largerIsNearer) {
    static std::vector<SpanPolygon*> order;  // kept between frames to spare the allocation
    order.clear();
    const u32 used = pool.Used();
    for (u32 i = 0; i < used; ++i) order.push_back(pool.At(i));
    OrderFarToNear(order, largerIsNearer);
    for (SpanPolygon* record : order) DrawRecord(s, record);
}

void AddVertexCommon(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex, const VertexColour* colour,
                     u32 extra) {
    SoftRasterState& r = R();
    if (v == nullptr) return;
    // 1. The reject test: written so that NaN coordinates fail it too. A
    // vertex off the surface is no reason: the polygon is cut to the surface
    // when it is emitted (ClipToSurfaceArea).
    bool rejected = false;
    if (tex != nullptr && r.textureMode != 0 && !(tex->u >= 0.0f && tex->v >= 0.0f)) rejected = true;
    if (!std::isfinite(v->x) || !std::isfinite(v->y)) rejected = true;

    PolygonVertexList& list = gPolygonVertices;
    // 2. A fan of triangles: the three collected vertices go out, then the
    // first and the third stay as the first two of the next triangle, and
    // the new vertex, with the split counter as its extra word, completes it.
    if (list.count == 3 && r.split) {
        extra = r.splitCounter--;
        const ProjectedVertex v0 = list.vertex[0], v2 = list.vertex[2];
        const TextureCoord t0 = list.tex[0], t2 = list.tex[2];
        const VertexColour c0 = list.colour[0], c2 = list.colour[2];
        const u32 e0 = list.extra[0], e2 = list.extra[2];
        const u8 rejected0 = r.vertexRejected[0], rejected2 = r.vertexRejected[2];
        r.reject = (rejected0 | r.vertexRejected[1] | rejected2) != 0;
        s->rasterTable->EmitPolygon(s);
        ClearPolygon();
        list.Add(v0, &t0, &c0, e0);
        list.Add(v2, &t2, &c2, e2);
        r.vertexRejected[0] = rejected0;
        r.vertexRejected[1] = rejected2;
        // The rest of the fan is rejected only where a kept vertex is.
        r.reject = (rejected0 | rejected2) != 0;
    }
    // 3. Store it (a vertex beyond the list's room rejects the polygon).
    const u32 index = list.count;
    if (list.Add(*v, tex, colour, extra)) r.vertexRejected[index] = rejected ? 1 : 0;
    if (rejected) r.reject = 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

void UseSoftwareRasterTable() {
    g_softwareSurfaceTable = &gSoftwareRasterTable;
    g_softwarePaletteChanged = SoftPaletteChanged;
}

void SoftForgetTexture() {
    R().texels = nullptr;
    R().textureStride = 0;
    R().textureHeight = 0;
}

void SoftPaletteChanged() {
    R().palette = nullptr;
    R().paletteSet = nullptr;
    SetColourMap(nullptr, SoftColourMapKind::kNone);
    SoftForgetTexture();
}

LightMapRecord* GFXAllocLightMap(GFXSurface*, i32 samples) { return gLightMapPool.Alloc(samples); }
void GFXFreeLightMap(LightMapRecord* lightMap) { gLightMapPool.Free(lightMap); }
u8* GFXAllocScratch(u32 bytes) { return gSurfaceCache.AllocRaw(bytes); }

// ---------------------------------------------------------------------------
// Frame cycle

void SoftBegin3D(GFXSurface* s) {
    gRenderStats.BeginFrame();
    if (s != nullptr) {
        R().clip = s->clipRect;
        R().height = s->height;
    }
    gEdgeScan.Reset();
    gSoftOpaqueRecords.Prepare();
    gSoftTranslucentRecords.Prepare();
    gSoftOpaqueRecords.Rewind();
    gSoftTranslucentRecords.Rewind();
}

void SoftEnd3D(GFXSurface* s) {
    const i32 rows = std::clamp(R().height, 0, EdgeScan::kSpanRows);
    const bool largerIsNearer = R().perspectiveAllowed != 0;
    gRenderStats.lastResolve = largerIsNearer ? ScanEdgesFlagged(rows) : ScanEdges(rows);
    if (s != nullptr && BindDestination(s)) {
        DrawRecords(s, gSoftOpaqueRecords);
        DrawRecordsFarToNear(s, gSoftTranslucentRecords, largerIsNearer);
    }
    if (gEdgeScan.SpanPoolUsedUp() || gEdgeScan.spanCount >= gEdgeScan.spanCapacity) gEdgeScan.GrowSpanPool();
    // The span records of this frame have been drawn.
    gSoftOpaqueRecords.Rewind();
    gSoftTranslucentRecords.Rewind();
    gEdgeScan.Reset();
    SoftSetDepthTest(s, 0);
}

// ---------------------------------------------------------------------------
// Vertices and polygons

void SoftAddVertex(GFXSurface* s, const ProjectedVertex* v, u32 extra) { AddVertexCommon(s, v, nullptr, nullptr, extra); }

void SoftAddVertexTex(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex, u32 extra) {
    AddVertexCommon(s, v, tex, nullptr, extra);
}

void SoftAddVertexColour(GFXSurface* s, const ProjectedVertex* v, const VertexColour* colour, u32 extra) {
    AddVertexCommon(s, v, nullptr, colour, extra);
}

void SoftAddVertexTexColour(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex,
                            const VertexColour* colour, u32 extra) {
    AddVertexCommon(s, v, tex, colour, extra);
}

void SoftEmitPolygonNow(GFXSurface* s) {
    SoftRasterState& r = R();
    ++gRenderStats.polygonsSubmitted;
    if (gPolygonVertices.count >= 3) gRenderStats.CountDraw(static_cast<u32>(gPolygonVertices.count - 2));
    if (r.reject) {
        ClearPolygon();
        return;
    }
    const u32 mode = gSoftDispatch.mode;
    if (SetupFor(mode)(&gSpanState.gradients) == 0) {
        ClearPolygon();
        return;
    }
    RecomputeColourMap();
    const bool cached = r.textureMode == 2;
    if (cached) {
        if (s == nullptr || gSurfaceCache.MakeResident(s->palette) == nullptr) {
            ClearPolygon();
            return;
        }
    } else if (mode & kSoftModeTextured) {
        BindTexture(r.texels, r.textureStride, r.textureHeight);
    }
    FillChoice choice{};
    if (!ChooseFill(s, mode, r.texels, cached, &choice) || !BindDestination(s) || !ClipToSurfaceArea(s)) {
        ClearPolygon();
        return;
    }
    gSpanState.lookupTable = choice.lookup;
    gSpanState.colourIndex = r.colour;
    gSoftDispatch.fill[choice.word]();
    RasterizePolygon();
    ++gRenderStats.polygonsDrawn;
    ClearPolygon();
}

void SoftEmitPolygonSpan(GFXSurface* s) {
    SoftRasterState& r = R();
    ++gRenderStats.polygonsSubmitted;
    if (gPolygonVertices.count >= 3) gRenderStats.CountDraw(static_cast<u32>(gPolygonVertices.count - 2));
    if (r.reject) {
        ClearPolygon();
        return;
    }
    const u32 mode = gSoftDispatch.mode;
    const bool translucent = (mode & (kSoftModeTranslucent | kSoftModeKeyed)) != 0;
    SpanPolygon* record = TakeRecord(translucent);
    record->colourIndex = r.colour;
    bool cached = false;
    if (r.textureMode == 2) {
        record->cacheTexture = gSurfaceCache.Current();
        cached = true;
    } else if (mode & kSoftModeTextured) {
        // Modes 1, 3 and 4: the texture of SetTexture.
        record->texels = r.texels;
        record->textureWidth = r.textureStride;
        record->textureHeight = r.textureHeight;
    }
    if (SetupFor(mode)(&record->gradients) == 0) {
        ++gRenderStats.polygonsRejected;
        ClearPolygon();
        return;
    }
    FillChoice choice{};
    if (!ChooseFill(s, mode, record->texels, cached && record->cacheTexture != nullptr, &choice) ||
        !ClipToSurfaceArea(s)) {
        ClearPolygon();
        return;
    }
    record->colourMap = choice.lookup;
    record->fill = gSoftDispatch.fill[choice.word];
    gEdgeScan.StartSpanRange(record);
    AddPolygonEdges(record);
    (translucent ? gSoftTranslucentRecords : gSoftOpaqueRecords).Commit();
    ClearPolygon();
}

void SoftPointRecord(GFXSurface* s, const GFXPoint* at, f32 depth, u32 colour) {
    if (s == nullptr || at == nullptr) return;
    GFXRect r{at->x, at->y, at->x, at->y};
    if (!ClipToSurface(s, &r)) return;
    InsertRectRecord(r, depth, colour);
}

void SoftRectRecord(GFXSurface* s, const GFXRect* rect, f32 depth, u32 colour) {
    if (s == nullptr || rect == nullptr) return;
    GFXRect r = *rect;
    if (!ClipToSurface(s, &r)) return;
    InsertRectRecord(r, depth, colour);
}

void SoftFlushLineBatch(GFXSurface* s, u32 colour) {
    const PolygonVertexList& list = gPolygonVertices;
    if (s == nullptr || list.count < 2) {
        ClearPolygon();
        return;
    }
    const ProjectedVertex a = list.vertex[0];
    const ProjectedVertex b = list.vertex[1];
    const bool perVertexHaze = R().hazeMode == 32;
    const f64 hazeA = list.colour[0].haze;
    const f64 hazeB = list.colour[1].haze;

    const i64 dx = std::abs(static_cast<i64>(Trunc(static_cast<f64>(b.x) - a.x)));
    const i64 dy = std::abs(static_cast<i64>(Trunc(static_cast<f64>(b.y) - a.y)));
    const i64 n = std::min<i64>(std::max(dx, dy), 4096) + 1;
    const f64 stepX = (static_cast<f64>(b.x) - a.x) / static_cast<f64>(n);
    const f64 stepY = (static_cast<f64>(b.y) - a.y) / static_cast<f64>(n);
    const f64 stepZ = (static_cast<f64>(b.z) - a.z) / static_cast<f64>(n);
    const f64 stepHaze = (hazeB - hazeA) / static_cast<f64>(n);

    // In haze mode 32 each point takes the first set's haze row of its haze.
    const GFXPalette* palette = s->palette;
    const u8* hazeTable = palette != nullptr ? palette->sets[0].hazeTable : nullptr;
    const u32 shadeLevels = ShadeLevels(palette);

    // Outside the span-buffer modes nothing would ever draw the records, so
    // the points go straight to the surface then.
    void (*point)(GFXSurface*, const GFXPoint*, f32, u32) = R().sortMode == 0 ? SoftDrawPoint : SoftPointRecord;
    f64 x = a.x, y = a.y, z = a.z, haze = hazeA;
    GFXPoint last{INT32_MIN, INT32_MIN};
    for (i64 i = 0; i < n; ++i) {
        u32 c = colour;
        if (perVertexHaze && hazeTable != nullptr) c = hazeTable[LevelOf(shadeLevels, static_cast<f32>(haze)) * 256 + (colour & 0xFF)];
        last = GFXPoint{Trunc(x), Trunc(y)};
        point(s, &last, static_cast<f32>(z), c);
        x += stepX;
        y += stepY;
        z += stepZ;
        haze += stepHaze;
    }
    const GFXPoint end{ConvertToInt(b.x), ConvertToInt(b.y)};
    if (end.x != last.x || end.y != last.y) {
        u32 c = colour;
        if (perVertexHaze && hazeTable != nullptr) c = hazeTable[LevelOf(shadeLevels, static_cast<f32>(hazeB)) * 256 + (colour & 0xFF)];
        point(s, &end, b.z, c);
    }
    ClearPolygon();
}

// ---------------------------------------------------------------------------
// Render state

void SoftSetShadeMode(GFXSurface*, u32 mode) {
    R().shadeMode = mode;
    RecomputeShadeBits();
    RecomputeColourMap();
    RecomputeSplit();
}

void SoftSetHazeMode(GFXSurface*, u32 mode) {
    R().hazeMode = mode;
    RecomputeShadeBits();
    RecomputeColourMap();
    RecomputeSplit();
}

void SoftSetAlphaMode(GFXSurface*, u32 mode) {
    R().alphaMode = mode;
    SetModeBit(kSoftModeTranslucent, mode == 1 || mode == 3 || mode == 4 || mode == 5 || mode == 6);
    if (mode == 4) UseTranslucencyTable();
}

void SoftSetColourIndex(GFXSurface* s, u32 index, i32 paletteId) {
    SoftRasterState& r = R();
    SelectSet(s, paletteId);
    // The flat colour is read from the shade row before alpha mode 4 puts
    // the translucency table in its place: read from that table it would be
    // a blend with colour 0, not the colour.
    RecomputeColourMap();
    const u8 byte = static_cast<u8>(index & 0xFF);
    const u32 c = r.shadeMode | r.hazeMode;
    const bool flat = c == 10 || c == 17 || c == 18;
    const u32 flatColour = (flat && r.colourMap != nullptr) ? r.colourMap[byte] : index;
    if (r.alphaMode == 4) UseTranslucencyTable();
    if (flat) {
        r.colour = flatColour;
    } else if (paletteId == -1 || r.alphaMode == 4 || r.paletteSet == nullptr || r.palette == nullptr) {
        r.colour = index;
    } else {
        // At full brightness; a set without a shade table uses the index itself.
        r.colour = r.palette->FullBrightIndex(*r.paletteSet, byte);
    }
}

void SoftSetLightColour(GFXSurface* s, const GFXColorF* colour) {
    if (colour == nullptr) return;
    SoftSetLightIntensity(s, 0.22f * colour->red + 0.67f * colour->green + 0.11f * colour->blue);
}

void SoftSetLightIntensity(GFXSurface*, f32 level) {
    if (!(level > 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    R().shade = level;
    UpdateOffsets();
    RecomputeColourMap();
}

void SoftSetHazeValue(GFXSurface*, f32 value) {
    R().hazeValue = value;
    UpdateOffsets();
    RecomputeColourMap();
}

void SoftSetTransparency(GFXSurface*, u32 on) {
    R().transparency = (on & 0xFF) != 0 ? 1 : 0;
    SetModeBit(kSoftModeKeyed, R().transparency != 0 && (gSoftDispatch.mode & kSoftModeTextured) != 0);
}

void SoftSetTexture(GFXSurface* s, GFXBitmap* bitmap) {
    SoftRasterState& r = R();
    if (bitmap == nullptr) {
        SoftForgetTexture();
        return;
    }
    r.texels = bitmap->pixels;
    r.textureStride = bitmap->stride;
    r.textureHeight = bitmap->height;
    if (SelectSet(s, bitmap->paletteIndex)) OnSetChanged();
    if (r.alphaMode == 3 || r.alphaMode == 5 || r.alphaMode == 6) UseTranslucencyTable();
}

void SoftSetTextureMode(GFXSurface* s, u32 mode) {
    SoftRasterState& r = R();
    const i32 m = static_cast<i32>(mode);
    if (m == r.textureMode) return;
    r.textureMode = m;
    RecomputeSplit();
    if (m == 0) {
        gSoftDispatch.mode &= ~u32{kSoftModeTextured | kSoftModePerspective | kSoftModeKeyed};
        return;
    }
    gSoftDispatch.mode |= kSoftModeTextured;
    SetModeBit(kSoftModePerspective, r.perspective != 0);
    SetModeBit(kSoftModeKeyed, r.transparency != 0);
    if (m == 2) {
        SelectFirstSet(s);
        OnSetChanged();
    }
}

void SoftSetPerspectiveCorrection(GFXSurface*, u32 on) {
    SoftRasterState& r = R();
    r.perspective = ((on & 0xFF) != 0 && r.perspectiveAllowed) ? 1 : 0;
    SetModeBit(kSoftModePerspective, r.perspective != 0 && (gSoftDispatch.mode & kSoftModeTextured) != 0);
    RecomputeSplit();
}

void SoftSetDepthTest(GFXSurface*, u32 mode) {
    SoftRasterState& r = R();
    GFXRasterTable& t = gSoftwareRasterTable;
    if (mode == r.sortMode) return;
    if (mode == 0xFFFFFFFFu) {
        mode = r.sortMode;
        t.Begin3D = SoftBegin3D;
    } else {
        r.sortMode = mode;
    }
    if (mode == 0) {
        t.End3D = GFXEmptyRoutine<GFXSurface*>;
        t.EmitPolygon = SoftEmitPolygonNow;
        t.DrawPoint = SoftDrawPoint;
        t.FillRect = SoftFillRect;
    } else if (mode <= 4) {
        t.End3D = SoftEnd3D;
        t.EmitPolygon = SoftEmitPolygonSpan;
        t.DrawPoint = SoftPointRecord;
        t.FillRect = SoftRectRecord;
        r.keyFlags = (mode == 3 || mode == 4) ? SpanPolygon::kKeyed : 0u;
    }
}

void SoftDrawSurfaceAt(GFXSurface* s, GFXSurface* source, const GFXPoint* at) {
    if (s == nullptr || source == nullptr || at == nullptr) return;
    if (s->depth != 8 || source->depth != 8 || source->width <= 0 || source->height <= 0) return;
    const GFXRect whole{0, 0, source->width - 1, source->height - 1};
    SoftDrawSurface(s, source, &whole, at);
}

void SoftSetTextureRepeat(GFXSurface*, u32 repeat) {
    R().textureRepeat = (repeat & 0xFF) != 0 ? 1 : 0;
    SetModeBit(kSoftModeRepeat, R().textureRepeat != 0);
}

void SoftAllowPerspectiveCorrection(GFXSurface*, u32 allow) { R().perspectiveAllowed = (allow & 0xFF) != 0 ? 1 : 0; }

u32 SoftGetHazeMode(GFXSurface*) { return R().hazeMode; }
f32 SoftGetHazeValue(GFXSurface*) { return R().hazeValue; }

// ---------------------------------------------------------------------------
// Texture cache entries

namespace {

void CacheRegisterTexture(GFXSurface*, i32 width, u32 key0, u32 key1, i32 height, i32 x, i32 y, i32 lightShift,
                          LightMapRecord* lightMap, GFXBitmap* bitmap, i32 detailLevel) {
    gSurfaceCache.RegisterTexture(key0, key1, width, height, x, y, lightShift, lightMap, bitmap, detailLevel);
}

void CacheRegisterLightMap(GFXSurface*, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32 word4, u32 word5,
                           LightMapRecord* lightMap) {
    gSurfaceCache.RegisterCallbackTexture(key0, key1, fill, static_cast<i32>(fillSize), static_cast<i32>(word4),
                                          static_cast<i32>(word5), lightMap);
}

bool CacheLookUp(GFXSurface*, u32 key0, u32 key1) { return gSurfaceCache.Find(key0, key1); }
LightMapRecord* CacheGetLightMap(GFXSurface*) { return gSurfaceCache.GetLightMap(); }
void CacheReplaceLightMap(GFXSurface*, LightMapRecord* lightMap) { gSurfaceCache.SetLightMap(lightMap); }
void CacheRefreshTexture(GFXSurface*, GFXBitmap* bitmap) { gSurfaceCache.SetSource(bitmap); }
void CacheSetOption(GFXSurface*, i32 value) { gSurfaceCache.SetDetailLevel(value); }
void CacheSetFillSize(GFXSurface*, u32 size) { gSurfaceCache.SetSize(static_cast<i32>(size)); }
void CacheFlush(GFXSurface*) { gSurfaceCache.Flush(); }

}  // namespace

// ---------------------------------------------------------------------------
// The table

GFXRasterTable gSoftwareRasterTable{
    /* 0 */ SoftClear,
    /* 1 */ SoftDrawPoint,
    /* 2 */ SoftDrawLine,
    /* 3 */ SoftDrawRect,
    /* 4 */ SoftFillRect,
    /* 5 */ SoftDrawBitmap,
    /* 6 */ SoftDrawBitmapRect,
    /* 7 */ SoftStretchBitmap,
    /* 8 */ SoftDrawSurfaceAt,
    /* 9 */ DrawTextAt,
    /* 10 */ DrawTextInRect,
    /* 11 */ SoftBegin3D,
    /* 12 */ GFXEmptyRoutine<GFXSurface*>,
    /* 13 */ SoftAddVertex,
    /* 14 */ SoftAddVertexTex,
    /* 15 */ SoftAddVertexColour,
    /* 16 */ SoftAddVertexTexColour,
    /* 17 */ SoftEmitPolygonNow,
    /* 18 */ SoftSetShadeMode,
    /* 19 */ SoftSetHazeMode,
    /* 20 */ SoftSetAlphaMode,
    /* 21 */ GFXEmptyRoutine<GFXSurface*, const GFXColorF*>,
    /* 22 */ SoftSetColourIndex,
    /* 23 */ GFXEmptyRoutine<GFXSurface*, const GFXColorF*>,
    /* 24 */ GFXEmptyRoutine<GFXSurface*, u32>,
    /* 25 */ SoftSetLightColour,
    /* 26 */ SoftSetLightIntensity,
    /* 27 */ SoftSetHazeValue,
    /* 28 */ GFXEmptyRoutine<GFXSurface*, f32>,
    /* 29 */ SoftSetTransparency,
    /* 30 */ SoftSetTexture,
    /* 31 */ SoftSetTextureMode,
    /* 32 */ SoftSetPerspectiveCorrection,
    /* 33 */ CacheRegisterTexture,
    /* 34 */ CacheRegisterLightMap,
    /* 35 */ CacheLookUp,
    /* 36 */ GFXAllocLightMap,
    /* 37 */ CacheGetLightMap,
    /* 38 */ CacheReplaceLightMap,
    /* 39 */ CacheRefreshTexture,
    /* 40 */ CacheSetOption,
    /* 41 */ CacheSetFillSize,
    /* 42 */ CacheFlush,
    /* 43 */ SoftSetDepthTest,
    /* 44 */ GFXEmptyRoutine<GFXSurface*>,
    /* 45 */ SoftSetTextureRepeat,
    /* 46 */ GFXEmptyRoutine<GFXSurface*, GFXBitmap*, u8>,
    /* 47 */ SoftAllowPerspectiveCorrection,
    /* 48 */ GFXEmptyRoutine<GFXSurface*, f32, f32>,
    /* 49 */ SoftGetHazeMode,
    /* 50 */ SoftGetHazeValue,
};

void ResetSoftRasterForTesting() {
    gSoftRaster = SoftRasterState{};
    gSoftDispatch.mode = 0;
    gPolygonVertices.Clear();
    gSoftRaster.sortMode = 1;  // forces the table back to sort mode 0
    SoftSetDepthTest(nullptr, 0);
    gSoftwareRasterTable.Begin3D = SoftBegin3D;
}
