/*
 * Defines the rasteriser's shared globals and the vertex list's append and reset, with count
 * deciding which array slots are live.
 */
#include "gfx/software/spanstate.h"

// Starting on SpanNothing rather than null keeps spanRoutine callable before any installer has
// run.
SpanState gSpanState{
    .gradients = {},
    .lookupTable = nullptr,
    .shadeScale = 0.0f,
    .texels = nullptr,
    .textureWidth = 0,
    .textureHeight = 0,
    .colourIndex = 0,
    .destRow = nullptr,
    .pitch = 0,
    .currentRow = 0,
    .endRow = 0,
    .spanRoutine = SpanNothing,
    .uStep = 0,
    .vStep = 0,
    .shadeStep = 0,
    .maxShadeRow = 0,
    .widthMask = 0,
    .heightMask = 0,
};

PolygonVertexList gPolygonVertices;

void SpanNothing(u8*, i32, i32, i32) {}

bool PolygonVertexList::Add(const ProjectedVertex& v, const TextureCoord* t, const VertexColour* c, u32 extraWord) {
    if (count >= kMaxVertices) {
        // The mark outlasts this call, and the 100 stored vertices stay as they are.
        overflowed = true;
        return false;
    }
    vertex[count] = v;
    tex[count] = t ? *t : TextureCoord{0.0f, 0.0f};
    colour[count] = c ? *c : VertexColour{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    extra[count] = extraWord;
    ++count;
    return true;
}

void PolygonVertexList::Clear() {
    // Old entries stay in the arrays until Add overwrites them.
    count = 0;
    overflowed = false;
}
