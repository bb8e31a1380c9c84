// Test helpers of the 3D engine: a raster table recording the vertices, polygons and
// lines a surface receives, and a scene of a 640 x 480 camera at the origin looking
// along +y with a light set and a vertex batch, bound through a begun render context.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/enginehooks.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/fake_surface.h"
#include "gfx/matfill.h"
#include "gfx/rastertable.h"
#include "gfx/rendercontext.h"

namespace enginetest {

// One vertex as the surface received it.
struct SentVertex {
    f32 x, y, invW;
    f32 u, v;
    f32 haze, red, green, blue;
    u32 key;
};

struct RasterLog {
    std::vector<std::string> calls;          // "vertex", "polygon", "line"
    std::vector<SentVertex> vertices;        // every vertex, in order
    std::vector<std::vector<SentVertex>> polygons;  // vertices grouped by polygon
    std::vector<GFXRect> lines;              // DrawLine end points (left, top = from; right, bottom = to)
    std::vector<u32> lineColours;
    std::vector<SentVertex> pending;
};

inline RasterLog* gLog = nullptr;

inline void RecordVertex(GFXSurface*, const ProjectedVertex* p, const TextureCoord* t, const VertexColour* c, u32 key) {
    const SentVertex v{p->x, p->y, p->z, t->u, t->v, c->haze, c->red, c->green, c->blue, key};
    gLog->calls.push_back("vertex");
    gLog->vertices.push_back(v);
    gLog->pending.push_back(v);
}
inline void RecordPolygon(GFXSurface*) {
    gLog->calls.push_back("polygon");
    gLog->polygons.push_back(gLog->pending);
    gLog->pending.clear();
}
inline void RecordLine(GFXSurface*, const GFXPoint* a, const GFXPoint* b, u32 colour) {
    gLog->calls.push_back("line");
    gLog->lines.push_back(GFXRect{a->x, a->y, b->x, b->y});
    gLog->lineColours.push_back(colour);
}

// Every entry empty but the vertex, polygon and line entries.
inline GFXRasterTable MakeRecordingTable() {
    GFXRasterTable t{};
    t.Clear = GFXEmptyRoutine;
    t.DrawPoint = GFXEmptyRoutine;
    t.DrawLine = RecordLine;
    t.Begin3D = GFXEmptyRoutine;
    t.End3D = GFXEmptyRoutine;
    t.AddVertexTexColour = RecordVertex;
    t.EmitPolygon = RecordPolygon;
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

// The camera: 640 x 480, view window 0.6 x 0.45 at near 0.25, far 50000, at
// the origin with no rotation, so world space is camera space. Inside the
// view a point (x, y, z) has |x| < 1.2 y and |z| < 0.9 y.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = &log;
        InstallEngineHooks(nullptr);
        camera.Apply();
        context.surface = &surface;
        context.camera = camera.Camera();
        context.lights = &lights;
        batch = new VertexBatch(&context);
        context.SetBatch(batch);
        context.Begin(0);
        batch->NewFrame();
    }
    void TearDown() override {
        if (context.active) context.End();
        WaterPlane = nullptr;
        VertexBatch::ClearLines();
        SetLineFlushRoutines(nullptr);
        delete batch;
        context.Reset();
        SetRenderContextHooks(nullptr);
        SetMeshDrawHooks(nullptr);
        gLog = nullptr;
    }

    // Adds the points to the batch; returns the index of the first.
    i32 Add(std::initializer_list<Point3F> points) {
        const std::vector<Point3F> list(points);
        const i32 first = batch->Count();
        batch->AddPoints(static_cast<i32>(list.size()), list.data());
        return first;
    }

    RasterLog log;
    GFXRasterTable table = MakeRecordingTable();
    gfxtest::FakeSurface surface{640, 480, GFXSurface::kKindMemory, 16, &table};
    GS3DCamera camera{640, 480};
    LightSet lights;
    RenderContext context;
    VertexBatch* batch = nullptr;
};

}  // namespace enginetest
