// The scan converter of the software span buffer. During a frame every
// accepted polygon's edges are entered into per-row buckets (AddPolygonEdges);
// at the end of the frame the rows are scanned top to bottom with an active
// edge list, overlapping polygons are decided per pixel by their depth planes,
// and each polygon collects the horizontal runs in which it is visible as
// packed span words. The renderer then fills each polygon's spans
// (DrawSpanList, gfx/software/polysetup.h).
//
// Span words: row in bits 22-31, first x in bits 11-21, pixel count in bits
// 0-10 (rows up to 1023, x and counts up to 2047). The span pool is an array
// of 32-bit words in blocks of 16: a polygon writes up to 15 span words into a
// block, and the block's 16th word holds the index of the block where its list
// continues. A polygon's spans are (spanFirst, spanWrite).
//
// Edges: x in 12.20 fixed point (u32, read signed). An edge that goes down the
// screen in a polygon's vertex order has the polygon on its left (it is the
// polygon's right end); one that goes up has it on its right. A polygon that
// shares an edge with one entered before (same lower vertex id and the same
// position and slope) takes the free side of that edge record.
//
// Depth: a polygon's depth plane is gradients.z; ScanEdgesFlagged gives each
// pixel to the polygon with the larger depth (the depth grows towards the
// viewer), ScanEdges to the one with the smaller. Keyed polygons (flag 1: the
// depth test is off) keep any overlap where they are the front piece.
// Translucent polygons (flag 2) are resolved against the visible opaque ones
// only: they are visible wherever they lie in front of the opaque polygon of
// the pixel or there is none (keyed ones wherever they lie), whatever other
// translucent polygons lie there; where they overlap each other, the order
// they are drawn in decides (OrderFarToNear). Where two depth lines cross
// inside an overlap, the crossing column (interpolated, truncated) splits it.
//
// Storage: edges come from a pool in blocks of 1000 that never move; the span
// pool starts at 30000 words and grows by 30000 (GrowSpanPool) after a frame
// that used it up. Single-threaded, process-wide, reset per frame.
#pragma once

#include <memory>
#include <vector>

#include "gfx/software/spanstate.h"

struct SpanPolygon;

struct SpanEdge {
    SpanEdge* next;
    SpanEdge* prev;
    i32 lastRow;                // the last screen row the edge covers
    u32 x;                      // 12.20 at the current row
    u32 dx;                     // 12.20 per row
    u32 vertex;                 // id of the edge's lower vertex
    SpanPolygon* leftSurface;   // the polygon on its left (the edge is its right end)
    SpanPolygon* rightSurface;  // the polygon on its right (the edge is its left end)
};

// A polygon record of the span buffer: what the scan converter needs of it
// (first part) and what the renderer keeps to draw its spans later.
struct SpanPolygon {
    // Flags.
    static constexpr u32 kKeyed = 1;        // the depth test is off: it keeps any overlap it leads
    static constexpr u32 kTranslucent = 2;  // drawn over the opaque polygons
    static constexpr u32 kEntered = 8;      // already entered in the current row

    static constexpr u32 kNoBlock = 0xFFFFFFFFu;

    // The scan's part.
    i32 leftX;            // the current row's pixels are [leftX, rightX)
    i32 rightX;
    f32 rowDepth;         // depth at x = 0 of the current row
    SpanPolygon* link;    // the row's sorted lists
    u32 spanWrite;        // where the next span word goes (the end of the range)
    u32 flags;

    // The renderer's part.
    u32 spanFirst;        // the first span word
    SpanGradients gradients;  // z is the depth plane
    const u8* colourMap;
    const u8* texels;
    i32 textureWidth;
    i32 textureHeight;
    void* cacheTexture;   // a texture of the texture cache, when it holds one
    u32 colourIndex;
    f32 depth;            // of points and rectangles; of polygons, their mean vertex depth
    FillInstaller fill;
};

struct EdgeScan {
    static constexpr i32 kRows = 2048;          // row buckets
    static constexpr i32 kSpanRows = 1024;      // rows a span word can hold
    static constexpr u32 kEdgeBlock = 1000;     // edges per pool block
    static constexpr u32 kSpanStep = 30000;     // span pool size and growth, in words
    static constexpr u32 kBlockWords = 16;
    static constexpr i32 kMaxNewPieces = 255;   // pieces a row's resolution may add

    EdgeScan();
    EdgeScan(const EdgeScan&) = delete;
    EdgeScan& operator=(const EdgeScan&) = delete;

    // Frame begin: empties every row bucket, the edge pool and the span pool.
    void Reset();

    // A fresh edge record from the pool (the pool grows by a block when full).
    SpanEdge* AllocateEdge();
    // Inserts an edge into the bucket of the row (0 .. kRows - 1), before the
    // first edge whose x is not below its own.
    void InsertEdge(i32 row, SpanEdge* edge);

    // Gives a new polygon record an empty span range: a block of its own
    // when the pool has room, else none yet (its first span takes one).
    void StartSpanRange(SpanPolygon* polygon);

    // Appends the span [x0, x1) of the row to the polygon; nothing when
    // x0 >= x1. False when the pool has no room for a block it needs.
    bool EmitSpan(SpanPolygon* polygon, i32 row, i32 x0, i32 x1);

    // After a scan: whether it ran out of span words.
    bool SpanPoolUsedUp() const { return spanPoolUsedUp; }
    // The pool takes kSpanStep more words (for the following frames).
    void GrowSpanPool();
    // The pool holds at least kBlockWords words per polygon record.
    void EnsureSpanWordsForPolygons(u32 polygons);

    // Bucket heads; the span words; the words in use and the pool size.
    SpanEdge* rowHeads[kRows];
    std::vector<u32> spans;
    u32 spanCount = 0;
    u32 spanCapacity = kSpanStep;
    bool spanPoolUsedUp = false;

    // The edge pool.
    std::vector<std::unique_ptr<SpanEdge[]>> edgeBlocks;
    u32 edgesUsed = 0;

    // Scratch of the row resolution (kept to avoid allocation per row).
    struct Piece {
        i32 left;
        i32 right;
        SpanPolygon* surface;
        i32 next;  // index of the next piece in the sorted list, -1 at its end
    };
    std::vector<Piece> pieces;
    std::vector<Piece> visible;
};

extern EdgeScan gEdgeScan;

// Enters the edges of gPolygonVertices (the polygon being recorded) into the
// row buckets of gEdgeScan for the polygon record, and sets its depth to the
// mean depth of its vertices (a NaN depth counts as the farthest there is).
void AddPolygonEdges(SpanPolygon* polygon);

// Puts translucent records into the order they are drawn in: far to near by
// their depth, nearer meaning the larger depth when `largerIsNearer` (as
// ScanEdgesFlagged judges it), else the smaller (ScanEdges). Records of equal
// depth keep their order (submission order). The pointers are not owned.
void OrderFarToNear(std::vector<SpanPolygon*>& records, bool largerIsNearer);

// Scan rows 0 .. rowCount - 1 of gEdgeScan (at most kSpanRows) and record
// every polygon's visible spans; the result is the number of span words in
// use. When the pool runs out the scan stops at once (the rows after get no
// spans), every bucket is emptied and SpanPoolUsedUp answers true.
u32 ScanEdgesFlagged(i32 rowCount);  // the larger depth wins
u32 ScanEdges(i32 rowCount);         // the smaller depth wins

// Appends the span [x0, x1) of the row being scanned to the polygon.
bool EmitSpan(SpanPolygon* polygon, i32 x0, i32 x1);
