// The Direct3D surface's vertex batch (triangles wait, other polygons go at
// once as fans), its draw routines per texture mode, and the cache of render
// and texture stage states that drops unchanged values.
#include <cstring>

#include "gfx/direct3d/d3dsurface.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/direct3d/d3dtexglue.h"
#include "gfx/gfxbitmap.h"
#include "gfx/renderstats.h"

namespace Direct3D {

using namespace win;

namespace {

// Turns the polygons gathered in a surface's vertex arrays into DrawPrimitive calls and keeps a
// copy of the device states. The open polygon runs from batchEnd to vertexCount: three vertices
// move batchEnd on and wait, another count is drawn and taken back out of the arrays. A changed
// render state first flushes the waiting triangles, since they were gathered under the old value;
// inDraw suspends that while a routine draws. Stage state changes go out without a flush. The
// routine for waiting triangles is chosen when they are flushed, from the surface's texture mode
// at that moment.
struct StateDefault {
    D3DRENDERSTATETYPE state;
    u32 value;
};
// The cached render states in the order of the reset; the last is cached
// but never reset.
constexpr StateDefault kCachedStates[Surface::kRenderStates] = {
    {D3DRENDERSTATE_WRAPU, 0},
    {D3DRENDERSTATE_WRAPV, 0},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
    {D3DRENDERSTATE_ALPHATESTENABLE, 0},
    {D3DRENDERSTATE_ALPHAREF, 0},
    {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_LESSEQUAL},
    {D3DRENDERSTATE_COLORKEYENABLE, 0},
    {D3DRENDERSTATE_FOGENABLE, 0},
    {D3DRENDERSTATE_FOGCOLOR, 0xFF000000u},
    {D3DRENDERSTATE_ZENABLE, 1},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_ZWRITEENABLE, 1},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
    {D3DRENDERSTATE_DITHERENABLE, 1},
    {D3DRENDERSTATE_ZVISIBLE, 0},
};
// Cuts off the table's last entry by position, so a state added at the end would take over the
// exemption from the reset.
constexpr i32 kResetRenderStates = Surface::kRenderStates - 1;

// The position of a type here is its column in stageStates. A type that is not listed has no slot,
// and SetStageState ignores it.
constexpr D3DTEXTURESTAGESTATETYPE kStageTypes[Surface::kStageStateTypes] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_ADDRESS,   D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER,
};

// The cast is unchecked, so the caller must pass a surface of this back end.
Surface* D3D(GFXSurface* s) { return static_cast<Surface*>(s); }

// Runs a draw routine with the flag that keeps its own state changes from
// flushing the batch it is drawing.
void RunDraw(Surface* s, Surface::DrawRoutine draw, D3DPRIMITIVETYPE type, i32 first, i32 count) {
    // The former value is put back rather than false, so a draw nested in another leaves the outer
    // one's flag set.
    const bool was = s->inDraw;
    s->inDraw = true;
    draw(s, type, first, count);
    s->inDraw = was;
}

// The format must describe the array passed: kFormat1 goes with vertices, kFormat2 with vertices2.
// A list of 12 vertices counts as 4 triangles and a fan of 5 as 3; lines are not counted.
void Send(Surface* s, D3DPRIMITIVETYPE type, DWORD format, void* vertices, i32 count) {
    if (type == D3DPT_TRIANGLELIST) gRenderStats.CountDraw(static_cast<u32>(count / 3));
    if (type == D3DPT_TRIANGLEFAN && count >= 3) gRenderStats.CountDraw(static_cast<u32>(count - 2));
    s->device->DrawPrimitive(type, format, vertices, static_cast<DWORD>(count), Surface::kDrawFlags);
}

void DrawUntextured(Surface* s, D3DPRIMITIVETYPE type, i32 first, i32 count) {
    SelectNoTexture(s, 0);
    Send(s, type, Surface::kFormat1, &s->vertices[first], count);
}

// Addressing and filters of stage 0 for the registry's current texture,
// then the texture itself.
void PrepareTextured(Surface* s) {
    const TextureRecord* record = CurrentRecord(s);
    // Without a current texture record the addressing falls back to wrap.
    const bool clamped = record != nullptr && record->clamped != 0;
    s->SetStageState(0, D3DTSS_ADDRESS, clamped ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    // A false flag means stage 0 may hold other filters, so the device record's choice is sent
    // once and the flag spares later draws the work.
    if (!s->filtersDefault) {
        s->SendDefaultFilters();
        s->filtersDefault = true;
    }
    MakeRecordTextureCurrent(s, 0, CurrentForm(s));
}

void DrawTextured(Surface* s, D3DPRIMITIVETYPE type, i32 first, i32 count) {
    PrepareTextured(s);
    Send(s, type, Surface::kFormat1, &s->vertices[first], count);
}

// Draws the same vertices twice. The second pass multiplies what the first left in the frame: with
// source factor zero and destination factor source colour, a base of 0.8 under a light map colour
// of 0.5 becomes 0.4.
void DrawLightMappedTwoPass(Surface* s, D3DPRIMITIVETYPE type, i32 first, i32 count) {
    // Needed on each call, because the second pass of an earlier call leaves the multiplying blend
    // switched on.
    s->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    s->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    s->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    PrepareTextured(s);
    Send(s, type, Surface::kFormat1, &s->vertices[first], count);
    if (GetHardwareSettings().multiPassInhibit == 0 && s->lightMapsOn) {
        s->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
        s->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
        s->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        s->SetStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        // Fog on this pass would tint the light map colour before it is used as a factor, and the
        // first pass has already been fogged.
        s->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
        MakeLightMapCurrent(s, 0);
        // Overwrites the base texture coordinates in place. That is possible only because this is
        // the last use of these vertices: the callers discard them after the draw.
        for (i32 i = first; i < first + count; ++i) {
            s->vertices[i].u = s->lightMapCoords[i].u;
            s->vertices[i].v = s->lightMapCoords[i].v;
        }
        Send(s, type, Surface::kFormat1, &s->vertices[first], count);
    }
    // Reached with or without the second pass, so fog ends up on for each haze mode except 8.
    s->SetRenderState(D3DRENDERSTATE_FOGENABLE, s->hazeMode == 8 ? 0 : 1);
}

// Does in one pass what the two-pass routine does in two: stage 1 multiplies the result of stage 0
// by the light map. Disabling stage 1 ends the chain after the base texture.
void DrawLightMappedTwoStage(Surface* s, D3DPRIMITIVETYPE type, i32 first, i32 count) {
    PrepareTextured(s);
    // The state cache drops the repeats; the toggle may come between draws.
    s->SetStageState(1, D3DTSS_COLOROP, s->lightMapsOn ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    if (s->lightMapsOn) MakeLightMapCurrent(s, 1);
    Send(s, type, Surface::kFormat2, &s->vertices2[first], count);
}

// B1: a triangle waits, anything else is drawn at once as a fan.
void EndPolygon(Surface* s, Surface::DrawRoutine draw) {
    // A polygon that overflowed is dropped whole: its stored vertices are given up and the waiting
    // triangles before batchEnd stay.
    if (s->polygonOverflow) {
        s->polygonOverflow = false;
        s->vertexCount = s->batchEnd;
        return;
    }
    // With batchEnd 6 and vertexCount 10, n is 4: the fan is drawn from vertex 6 and vertexCount
    // returns to 6. With vertexCount 9, n is 3 and batchEnd just moves to 9.
    const i32 n = s->vertexCount - s->batchEnd;
    ++gRenderStats.polygonsSubmitted;
    if (n == 3) {
        s->batchEnd += 3;
        if (++s->batchTriangles >= Surface::kBatchTriangles) s->FlushTriangles();
        return;
    }
    // The waiting triangles are not flushed first, so this fan reaches the device before triangles
    // submitted earlier.
    RunDraw(s, draw, D3DPT_TRIANGLEFAN, s->batchEnd, n);
    s->vertexCount -= n;
    ++gRenderStats.drawCalls;
}

// Waiting triangles do not remember their routine. Flush them before changing textureMode or
// stageCount, or they are drawn in the new mode.
Surface::DrawRoutine RoutineOfMode(const Surface* s) {
    switch (s->textureMode) {
        case 1:
            return DrawTextured;
        case 2:
            return s->stageCount == 2 ? DrawLightMappedTwoStage : DrawLightMappedTwoPass;
        default:
            return DrawUntextured;
    }
}

}  // namespace

// The routine named in these four functions serves the fans only; triangles use RoutineOfMode, so
// the function in use has to agree with the surface's texture mode.
void EmitUntextured(GFXSurface* s) { EndPolygon(D3D(s), DrawUntextured); }
void EmitTextured(GFXSurface* s) { EndPolygon(D3D(s), DrawTextured); }
void EmitLightMappedTwoPass(GFXSurface* s) { EndPolygon(D3D(s), DrawLightMappedTwoPass); }
void EmitLightMappedTwoStage(GFXSurface* s) { EndPolygon(D3D(s), DrawLightMappedTwoStage); }

void Surface::FlushTriangles() {
    // Without a device the batch is left as it is, not discarded.
    if (batchTriangles == 0 || device == nullptr) return;
    const i32 triangles = batchTriangles;
    const i32 end = batchEnd;
    // Cleared first: the draw routine's own state changes must not flush
    // this batch a second time.
    batchTriangles = 0;
    RunDraw(this, RoutineOfMode(this), D3DPT_TRIANGLELIST, 0, end);
    gRenderStats.trianglesDrawn += static_cast<u32>(triangles);
    // The open polygon, if any, moves to the front.
    const i32 open = vertexCount - end;
    // The three arrays share one index and must move together. With end 300 and vertexCount 302,
    // entries 300 and 301 go to 0 and 1, and vertexCount becomes 2. The ranges can overlap, hence
    // memmove.
    if (open > 0) {
        std::memmove(&vertices[0], &vertices[end], sizeof(Vertex1) * static_cast<size_t>(open));
        std::memmove(&vertices2[0], &vertices2[end], sizeof(Vertex2) * static_cast<size_t>(open));
        std::memmove(&lightMapCoords[0], &lightMapCoords[end], sizeof(TextureCoord) * static_cast<size_t>(open));
    }
    vertexCount -= end;
    batchEnd = 0;
}

// A true answer may have come from a flush that moved the open polygon, so indices taken before
// the call are stale. False means that the open polygon plus count does not fit even then.
bool Surface::MakeRoom(i32 count) {
    if (vertexCount + count <= kMaxVertices) return true;
    if (batchEnd > 0) FlushTriangles();
    return vertexCount + count <= kMaxVertices;
}

// ---- the state cache ---------------------------------------------------------------------------------

i32 Surface::RenderStateSlot(D3DRENDERSTATETYPE state) {
    for (i32 i = 0; i < kRenderStates; ++i)
        if (kCachedStates[i].state == state) return i;
    return -1;
}

i32 Surface::StageStateSlot(D3DTEXTURESTAGESTATETYPE type) {
    for (i32 i = 0; i < kStageStateTypes; ++i)
        if (kStageTypes[i] == type) return i;
    return -1;
}

// Answers from the cache without asking the device; kUnknownState stands both for a state that is
// not cached and for a value not yet known.
u32 Surface::CachedRenderState(D3DRENDERSTATETYPE state) const {
    const i32 slot = RenderStateSlot(state);
    return slot < 0 ? kUnknownState : renderStates[slot];
}

u32 Surface::CachedStageState(i32 stage, D3DTEXTURESTAGESTATETYPE type) const {
    const i32 slot = StageStateSlot(type);
    return slot < 0 || stage < 0 || stage >= stageCount ? kUnknownState : stageStates[stage][slot];
}

void Surface::SetRenderState(D3DRENDERSTATETYPE state, u32 value) {
    const i32 slot = RenderStateSlot(state);
    // The comparison comes before the flush, so setting the same value again does not break up the
    // batch. A state outside the table is dropped, not passed on.
    if (slot < 0 || renderStates[slot] == value || device == nullptr) return;
    if (!inDraw) FlushTriangles();
    // A refused value is not cached, so the next request for it tries the device again.
    if (SUCCEEDED(device->SetRenderState(state, value))) renderStates[slot] = value;
}

// Does not flush, unlike SetRenderState: waiting triangles are drawn with the stage states in
// force when they are flushed.
void Surface::SetStageState(i32 stage, D3DTEXTURESTAGESTATETYPE type, u32 value) {
    const i32 slot = StageStateSlot(type);
    if (slot < 0 || stage < 0 || stage >= stageCount || stageStates[stage][slot] == value || device == nullptr)
        return;
    if (SUCCEEDED(device->SetTextureStageState(static_cast<DWORD>(stage), type, value)))
        stageStates[stage][slot] = value;
}

void Surface::ResetRenderStates() {
    // Forgetting the values first keeps SetRenderState from skipping a default merely because the
    // cache already held it.
    for (u32& v : renderStates) v = kUnknownState;
    for (i32 i = 0; i < kResetRenderStates; ++i) SetRenderState(kCachedStates[i].state, kCachedStates[i].value);
}

// Leaves filtersDefault alone; callers set it where needed. Needs a device record.
void Surface::SendDefaultFilters() {
    SetStageState(0, D3DTSS_MAGFILTER, deviceRecord->magFilter);
    SetStageState(0, D3DTSS_MINFILTER, deviceRecord->minFilter);
    SetStageState(0, D3DTSS_MIPFILTER, deviceRecord->mipFilter);
}

void Surface::ResetStageStates() {
    for (auto& stage : stageStates)
        for (u32& v : stage) v = kUnknownState;
    SetStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    // Colour becomes texture times diffuse, while alpha comes from the diffuse colour alone until
    // SetTransparencyMode selects the texture's.
    SetStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    SetStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SendDefaultFilters();
    for (i32 stage = 1; stage < stageCount; ++stage) {
        SetStageState(stage, D3DTSS_MAGFILTER, deviceRecord->magFilter);
        SetStageState(stage, D3DTSS_MINFILTER, deviceRecord->minFilter);
        SetStageState(stage, D3DTSS_MIPFILTER, deviceRecord->mipFilter);
        SetStageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        SetStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Sent directly, since this type has no slot in the cache. Each stage reads the coordinate
        // set of its own number, stage 1 set 1.
        if (device != nullptr) device->SetTextureStageState(static_cast<DWORD>(stage), D3DTSS_TEXCOORDINDEX, stage);
    }
    filtersDefault = true;
}

void Surface::ReadRenderStates() {
    if (device == nullptr) return;
    // Covers the state left out of the reset as well. A failed read keeps the slot's former value.
    for (i32 i = 0; i < kRenderStates; ++i) {
        DWORD value = 0;
        if (SUCCEEDED(device->GetRenderState(kCachedStates[i].state, &value))) renderStates[i] = value;
    }
}

void Surface::SetDepthMode(u32 mode) {
    switch (mode) {
        case 0:
            SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
            SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
            break;
        case 1:
            SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
            SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
            SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
            break;
        case 2:
            SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
            SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
            SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
            break;
        // Both modes write depth without testing it, so they replace what is there; only depthMode
        // tells them apart.
        case 3:
        case 4:
            SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
            SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
            SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
            break;
        default:
            break;
    }
    // Stored for an unlisted number too, which leaves the device states unchanged.
    depthMode = static_cast<i32>(mode);
}

bool Surface::ColourKeys() const {
    return deviceRecord != nullptr &&
           (deviceRecord->hardware.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_TRANSPARENCY) != 0;
}

void Surface::SetTransparencyMode(bool on) {
    if (on == transparency) return;
    if (on) {
        // Without colour keys the texture's alpha decides: 0.25 gives a quarter texture and three
        // quarters background. The complement flag reads alpha as one minus its value.
        if (!ColourKeys()) {
            SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
            SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            SetStageState(0, D3DTSS_ALPHAARG1,
                          invertTextureAlpha ? D3DTA_TEXTURE | D3DTA_COMPLEMENT : D3DTA_TEXTURE);
        } else {
            SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
            SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
            SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            SetStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            // Linear filtering would mix the key colour into neighbouring texels, which then no
            // longer match the key and show as a fringe.
            SetStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
            SetStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
            SetStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
            // With the flag set, PrepareTextured does not replace the point filters.
            filtersDefault = true;
        }
        transparency = true;
        return;
    }
    if (ColourKeys()) {
        SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
        SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        SendDefaultFilters();
        filtersDefault = true;
    }
    transparency = false;
    // Cleared before the call, so that a comparison with the stored mode cannot take mode 0 as
    // already in force.
    alphaMode = -1;
    rasterTable->SetAlphaMode(this, 0);
}

// ---- bitmap quads and lines ------------------------------------------------------------------------------

void DrawBitmapQuad(Surface* s, GFXBitmap* bitmap, i32 first, i32 count) {
    const bool was = s->inDraw;
    s->inDraw = true;
    s->SetStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    s->SetStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    s->SetStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    s->SetStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    MakeBitmapTextureCurrent(s, bitmap, CurrentForm(s));
    Send(s, D3DPT_TRIANGLEFAN, Surface::kFormat1, &s->vertices[first], count);
    // A set flag promises the normal filters on stage 0, so they are put back. With the flag
    // clear, PrepareTextured sends them before the next textured draw.
    if (s->filtersDefault) s->SendDefaultFilters();
    s->inDraw = was;
}

void FlushLineBatch(Surface* s) {
    // The line lies behind the waiting triangles, which stay untouched. One vertex alone keeps
    // waiting for its partner.
    const i32 first = s->batchEnd;
    if (s->vertexCount - first < 2) return;
    SelectNoTexture(s, 0);
    Send(s, D3DPT_LINELIST, Surface::kFormat1, &s->vertices[first], 2);
    s->vertexCount = first;
}

}  // namespace Direct3D
