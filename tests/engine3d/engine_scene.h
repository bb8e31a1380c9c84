// A drawing scene of the 3D engine for its tests and fuzz targets (no test
// framework): raster tables that drop or record what a surface receives, and a
// 640 x 480 camera at the origin looking along +y with lights and a vertex batch.
#pragma once

#include <string>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/fake_surface.h"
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

// Where the recording table writes; it must be set while a recording table draws.
extern RasterLog* gLog;

// Every entry the engine draws through empty (haze mode 8, haze value 0).
GFXRasterTable MakeQuietTable();
// The quiet table with the vertex, polygon and line entries recorded in *gLog.
GFXRasterTable MakeRecordingTable();

// The camera: 640 x 480, view window 0.6 x 0.45 at near 0.25, far 50000, at
// the origin with no rotation, so world space is camera space. Inside the
// view a point (x, y, z) has |x| < 1.2 y and |z| < 0.9 y. The surface is a
// 16-bit memory surface drawing through `table`.
struct Scene {
    explicit Scene(const GFXRasterTable& rasterTable) : table(rasterTable) {}
    ~Scene() { delete batch; }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Installs the engine's hooks, applies the camera, binds the surface,
    // camera, lights and a new batch to the context, begins the context and a
    // frame of the batch.
    void Start();
    // Ends the context if it is begun, clears what drawing may have set (the
    // water plane, the 3D lines and their flush routines, the context and
    // mesh hooks), deletes the batch and resets the context.
    void Finish();

    GFXRasterTable table;
    gfxtest::FakeSurface surface{640, 480, GFXSurface::kKindMemory, 16, &table};
    GS3DCamera camera{640, 480};
    LightSet lights;
    RenderContext context;
    VertexBatch* batch = nullptr;  // owned; made by Start, deleted by Finish
};

}  // namespace enginetest
