// Dirty rectangles: the changed areas of a buffer that records changes
// (draw flag GSBUF_DIRTY). Rectangles are merged while they are added, so that
// overlapping and neighbouring changes become a few larger copies; once per
// frame the list is flushed to the buffer's target and cleared. The list nodes
// come from one global free pool that grows in batches and is never given back.
#pragma once

#include "platform/basetypes.h"

class GSBuffer;
struct GSRect;

// One rectangle (right and bottom exclusive).
struct GSDirtyNode {
    GSDirtyNode* next;
    i32 area;       // width x height
    i32 batchMark;  // 2 in the first node of each allocated batch
    i32 left;
    i32 top;
    i32 right;
    i32 bottom;
};

// List flags.
inline constexpr u32 GSDIRTY_MADE = 1;      // set when made and after an outline flush
inline constexpr u32 GSDIRTY_OUTLINE = 4;   // Flush outlines each rectangle before copying it
inline constexpr u32 GSDIRTY_MERGE = 8;     // a new rectangle swallows others when the union is cheap
inline constexpr u32 GSDIRTY_TRIM = 16;     // a new rectangle loses what one other covers on one side
inline constexpr u32 GSDIRTY_FROZEN = 32;   // Add does nothing

// Nodes added to the pool each time it runs dry.
inline constexpr i32 GSDIRTY_BATCH = 1170;

struct GSDirty {
    GSDirtyNode* first;
    i32 totalArea;  // sum of the node areas
    u32 flags;
    // Bounding box of all nodes; all 0 when empty (a right or bottom of 0:
    // no box yet).
    i32 left;
    i32 top;
    i32 right;
    i32 bottom;

    // Adds count zero-filled nodes to the pool (count < 0 counts as 0; 0
    // adds nothing); returns the number of nodes ever made, 0 on failure.
    static i32 Init(i32 count);

    // Adds the rectangle, cut to the clip rectangle when one is given, then
    // trims and merges it (list flags); returns the total area.
    i32 Add(i32 x, i32 y, i32 width, i32 height, const GSRect* clip);
    // Adds the area of a line from (x1, y1) to (x2, y2); long sloped lines
    // are recorded as several boxes.
    void AddLine(i32 x1, i32 y1, i32 x2, i32 y2, const GSRect* clip);
    // Copies every rectangle to the target through the buffer's Update (the
    // current buffer when null); the list stays as it is.
    void Flush(GSBuffer* buffer);
    // Gives all nodes back to the pool; the flags stay.
    void Clear();
};
