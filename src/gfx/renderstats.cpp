/*
 * Holds the zero-initialised counters; BeginFrame clears the per-frame ones and skips the three
 * running totals.
 */
#include "gfx/renderstats.h"

GFXRenderStats gRenderStats{};

void GFXRenderStats::BeginFrame() {
    polygonsSubmitted = 0;
    polygonsDrawn = 0;
    polygonsRejected = 0;
    lastResolve = 0;
    trianglesDrawn = 0;
    drawCalls = 0;
    paletteChanges = 0;
    paletteDownloads = 0;
    primitiveDraws = 0;
    primitiveTriangles = 0;
}
