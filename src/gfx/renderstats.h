// The render statistics: one process-wide block of counters that every back
// end adds to and that the device manager's render-state query hands out.
#pragma once

#include "platform/basetypes.h"

struct GFXRenderStats {
    // Counters of the current frame, zeroed when a 3D frame begins.
    u32 polygonsSubmitted;  // polygons handed to EmitPolygon (software)
    u32 polygonsDrawn;      // polygons drawn (software; Glide's two-pass light-mapped polygons)
    u32 polygonsRejected;   // polygons that setup rejected in span mode (software)
    u32 lastResolve;        // what the last end-of-frame span resolution returned (software)
    u32 trianglesDrawn;     // triangles flushed (Direct3D)
    u32 drawCalls;          // polygon draws sent (Glide)
    u32 paletteChanges;     // palettes set on the surface (Glide)
    u32 paletteDownloads;   // palettes downloaded to a texture unit (Glide)
    // Every device: the polygon draws handed to its rasteriser or API (a
    // fan, a polygon, a triangle list) and the triangles they hold.
    u32 primitiveDraws;
    u32 primitiveTriangles;

    // Running counters, kept across frames.
    u32 lightMapBlocksMade;   // blocks the light-map pool has made (20 per growth)
    u32 lightMapBlocksInUse;  // blocks handed out and not yet returned
    u32 litTexturesBuilt;     // lit or filled textures built by the texture caches

    // Zeroes the counters of the current frame; the running ones stay.
    void BeginFrame();
    // One polygon draw of `triangles` triangles.
    void CountDraw(u32 triangles) {
        ++primitiveDraws;
        primitiveTriangles += triangles;
    }
};

extern GFXRenderStats gRenderStats;
