// The engine scene's raster tables and its start and finish.
#include "engine_scene.h"

#include "engine3d/render_answers.h"
#include "gfx/matfill.h"
#include "wiring/answers.h"

namespace enginetest {

// Supplies the raster tables and the start and finish of a scene in which the engine draws without
// a real device. The recording routines are plain functions with no user pointer, so they reach
// the log through this global, which has to be set before a recording table draws. Vertices gather
// in a pending list until a polygon call closes the group. Start builds the drawing state in
// dependency order and Finish takes it down again.
RasterLog* gLog = nullptr;

namespace {

// The vertex goes both into the flat list and into pending, from which RecordPolygon forms its
// group.
void RecordVertex(GFXSurface*, const ProjectedVertex* p, const TextureCoord* t, const VertexColour* c, u32 key) {
    const SentVertex v{p->x, p->y, p->z, t->u, t->v, c->haze, c->red, c->green, c->blue, key};
    gLog->calls.push_back("vertex");
    gLog->vertices.push_back(v);
    gLog->pending.push_back(v);
}

void RecordPolygon(GFXSurface*) {
    gLog->calls.push_back("polygon");
    gLog->polygons.push_back(gLog->pending);
    // Without this the next polygon would also contain this one's vertices.
    gLog->pending.clear();
}

void RecordLine(GFXSurface*, const GFXPoint* a, const GFXPoint* b, u32 colour) {
    gLog->calls.push_back("line");
    gLog->lines.push_back(GFXRect{a->x, a->y, b->x, b->y});
    gLog->lineColours.push_back(colour);
}

}  // namespace

GFXRasterTable MakeQuietTable() {
    GFXRasterTable t{};
    t.Clear = GFXEmptyRoutine;
    t.DrawPoint = GFXEmptyRoutine;
    t.DrawLine = GFXEmptyRoutine;
    t.Begin3D = GFXEmptyRoutine;
    t.End3D = GFXEmptyRoutine;
    t.AddVertexTexColour = GFXEmptyRoutine;
    t.EmitPolygon = GFXEmptyRoutine;
    t.SetShadeMode = GFXEmptyRoutine;
    t.SetHazeMode = GFXEmptyRoutine;
    t.SetAlphaMode = GFXEmptyRoutine;
    t.SetColourIndex = GFXEmptyRoutine;
    t.SetLightIntensity = GFXEmptyRoutine;
    t.SetHazeValue = GFXEmptyRoutine;
    t.SetAlpha = GFXEmptyRoutine;
    t.SetTransparency = GFXEmptyRoutine;
    t.SetTexture = GFXEmptyRoutine;
    t.SetTextureMode = GFXEmptyRoutine;
    t.SetPerspectiveCorrection = GFXEmptyRoutine;
    t.SetDepthTest = GFXEmptyRoutine;
    t.GetHazeMode = [](GFXSurface*) -> u32 { return 8; };
    t.GetHazeValue = [](GFXSurface*) -> f32 { return 0.0f; };
    return t;
}

GFXRasterTable MakeRecordingTable() {
    GFXRasterTable t = MakeQuietTable();
    t.DrawLine = RecordLine;
    t.AddVertexTexColour = RecordVertex;
    t.EmitPolygon = RecordPolygon;
    return t;
}

void Scene::Start() {
    // The engine's answers; the scene's faces are lit without the normal
    // table (every normal zero).
    wiring::WireGfxFromEngine3d();
    // Read back after the wiring has installed the hooks, so that only the normal table changes
    // and the other entries stay as wired.
    MeshDrawHooks mesh = InstalledMeshDrawHooks();
    mesh.normalTable = nullptr;
    SetMeshDrawHooks(&mesh);
    camera.Apply();
    context.surface = &surface;
    context.camera = camera.Camera();
    context.lights = &lights;
    batch = new VertexBatch(&context);
    // The batch is built on the context and then bound to it; both steps come before Begin and the
    // batch's first frame.
    context.SetBatch(batch);
    context.Begin(0);
    batch->NewFrame();
}

void Scene::Finish() {
    // The context is ended while its batch still exists; the batch is deleted further down and the
    // pointer cleared, so the destructor's delete does nothing.
    if (context.active) context.End();
    WaterPlane = nullptr;
    VertexBatch::ClearLines();
    SetLineFlushRoutines(nullptr);
    delete batch;
    batch = nullptr;
    context.Reset();
    SetRenderContextHooks(nullptr);
    SetMeshDrawHooks(nullptr);
}

}  // namespace enginetest
