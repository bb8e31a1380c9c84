// Dirty rectangles: adding with trimming and merging, lines as boxes, the
// flush to the target and the node pool.
#include "applib/dirty.h"

#include <algorithm>
#include <cstdlib>

#include "base/memory.h"
#include "applib/buffer.h"
#include "applib/failreport.h"

namespace {

// Collects the changed areas of a buffer as a list of rectangles and copies them out in one go.
// AddLine turns a line into boxes and hands them to Add, which clips, trims and merges each new
// rectangle before linking it in. Flush walks the list and leaves it intact, so Clear has to
// follow before the next round of changes. The nodes of every list come from one global free
// chain, which Add refills through Init when it is empty.
GSDirtyNode* g_freeNodes = nullptr;  // the pool's free chain
i32 g_totalNodes = 0;                // nodes ever made
i32 g_lineSplitDepth = 0;            // nesting of AddLine's splitting

// Works in 64 bits and limits the result to what an i32 holds: 50000 x 50000 is 2,500,000,000 and
// is stored as 2,147,483,647.
i32 AreaOf(i64 left, i64 top, i64 right, i64 bottom) {
    const i64 area = (right - left) * (bottom - top);
    return static_cast<i32>(std::clamp<i64>(area, 0, INT32_MAX));
}

// Overwrites next, so the node must already be off its list and its successor read beforehand.
void Release(GSDirtyNode* node) {
    node->next = g_freeNodes;
    g_freeNodes = node;
}

}  // namespace

i32 GSDirty::Init(i32 count) {
    if (count < 0) count = 0;
    if (count == 0) return g_totalNodes;
    auto* nodes = static_cast<GSDirtyNode*>(MemAlloc(sizeof(GSDirtyNode) * static_cast<std::size_t>(count), MEM_ZERO));
    if (nodes == nullptr) {
        FailureReport("GSDirty::Init()\nUnable to allocate %d dirty rectangles.", count);
        return 0;
    }
    // Add and Release never touch batchMark, so the mark stays with the first node of the block
    // however often the nodes are reused.
    nodes[0].batchMark = 2;
    // Pushing from the last node to the first leaves nodes[0] at the head, so the batch is handed
    // out in address order.
    for (i32 i = count - 1; i >= 0; --i) Release(&nodes[i]);
    g_totalNodes += count;
    return g_totalNodes;
}

// The new rectangle stays off the list until the scan is over: trimming and merging change only n,
// and existing nodes are either kept as they are or swallowed. A frozen list, an empty rectangle,
// an empty pool that cannot be refilled and a fully covered rectangle all return the current
// total.
i32 GSDirty::Add(i32 x, i32 y, i32 width, i32 height, const GSRect* clip) {
    if ((flags & GSDIRTY_FROZEN) != 0) return totalArea;
    i64 l = x;
    i64 t = y;
    // The edges are computed in 64 bits so that x + width cannot overflow.
    i64 r = i64{x} + width;
    i64 b = i64{y} + height;
    if (clip != nullptr) {
        l = std::max<i64>(l, clip->x);
        t = std::max<i64>(t, clip->y);
        r = std::min<i64>(r, i64{clip->x} + clip->width);
        b = std::min<i64>(b, i64{clip->y} + clip->height);
    }
    // Also catches negative sizes and rectangles wholly outside the clip.
    if (r - l < 1 || b - t < 1) return totalArea;
    if (g_freeNodes == nullptr && Init(GSDIRTY_BATCH) == 0) return totalArea;

    GSDirtyNode* n = g_freeNodes;
    g_freeNodes = n->next;
    n->next = nullptr;
    n->left = static_cast<i32>(l);
    n->top = static_cast<i32>(t);
    n->right = static_cast<i32>(std::min<i64>(r, INT32_MAX));
    n->bottom = static_cast<i32>(std::min<i64>(b, INT32_MAX));
    n->area = AreaOf(n->left, n->top, n->right, n->bottom);

    if ((flags & (GSDIRTY_MERGE | GSDIRTY_TRIM)) != 0 && first != nullptr) {
        // Cyclic scan: after a merge the walk goes on with the node that
        // followed the merged one, wrapping at the end of the list, until it
        // comes back to that position without merging again.
        bool mergedAny = false;
        GSDirtyNode* stop = nullptr;  // the node after the last merge (null: the end of the list)
        bool leaving = false;         // at that node right after the merge, not back at it
        GSDirtyNode* prev = nullptr;
        GSDirtyNode* e = first;
        for (;;) {
            if (e == nullptr) {
                // A null stop after a merge means the swallowed node was the last one, and the
                // scan ends here. Otherwise stop is still on the list, so the wrapped walk is sure
                // to reach it.
                if (!mergedAny || stop == nullptr) break;
                prev = nullptr;
                e = first;
                continue;
            }
            if (mergedAny && e == stop && !leaving) break;
            leaving = false;

            // Cuts only where the remainder is still one rectangle: n must lie within e's width or
            // within its height. With e at x 0..100, y 0..50 and n at x 10..60, y 40..80, n's top
            // moves to 50 and its area drops from 2000 to 1500.
            if ((flags & GSDIRTY_TRIM) != 0) {
                bool cut = false;
                if (n->left >= e->left && n->right <= e->right) {
                    if (n->top < e->top && e->top < n->bottom && n->bottom <= e->bottom) {
                        n->bottom = e->top;
                        cut = true;
                    }
                    if (n->top >= e->top && n->top < e->bottom && e->bottom <= n->bottom) {
                        n->top = e->bottom;
                        cut = true;
                    }
                } else if (n->top >= e->top && n->bottom <= e->bottom) {
                    if (n->left >= e->left && n->left < e->right && e->right <= n->right) {
                        n->left = e->right;
                        cut = true;
                    }
                    if (n->left < e->left && e->left < n->right && n->right <= e->right) {
                        n->right = e->left;
                        cut = true;
                    }
                }
                if (cut) {
                    // Nothing is left when n lay inside e and shared the edge it was cut at, such
                    // as y 30..50 against an e ending at 50. The area is already recorded by e, so
                    // n is dropped.
                    if (n->left >= n->right || n->top >= n->bottom) {
                        Release(n);
                        return totalArea;
                    }
                    n->area = AreaOf(n->left, n->top, n->right, n->bottom);
                }
            }

            if ((flags & GSDIRTY_MERGE) != 0) {
                const i32 ul = std::min(n->left, e->left);
                const i32 ut = std::min(n->top, e->top);
                const i32 ur = std::max(n->right, e->right);
                const i32 ub = std::max(n->bottom, e->bottom);
                const i64 unionArea = (i64{ur} - ul) * (i64{ub} - ut);
                // Overlap counts in both areas, which favours merging, and 20 pixels of waste are
                // accepted. Two 10 x 10 squares side by side with a gap of 2 have a union of 220
                // against 100 + 100 + 20, so they merge; with a gap of 3 the union is 230 and they
                // stay apart.
                if (unionArea <= i64{n->area} + e->area + 20) {
                    if (ul >= ur || ut >= ub) {
                        FailureReport("GSDirty::Add()\nInternal error, created an invalid dirty rectangle!");
                        Release(n);
                        return totalArea;
                    }
                    n->left = ul;
                    n->top = ut;
                    n->right = ur;
                    n->bottom = ub;
                    n->area = AreaOf(ul, ut, ur, ub);
                    // Only e's share leaves the total here; the area of the grown n is added once,
                    // when it is linked in at the end.
                    totalArea -= e->area;
                    GSDirtyNode* after = e->next;
                    if (prev != nullptr) {
                        prev->next = after;
                    } else {
                        first = after;
                    }
                    Release(e);
                    mergedAny = true;
                    stop = after;
                    leaving = true;
                    // prev stays as it is, because the node before the removed one now precedes
                    // after.
                    e = after;
                    continue;
                }
            }
            prev = e;
            e = e->next;
        }
    }

    n->next = first;
    first = n;
    // The box only ever grows until Clear. Merging needs no correction, since the merged rectangle
    // contains those it replaced.
    if (right == 0) {
        left = n->left;
        right = n->right;
    } else {
        left = std::min(left, n->left);
        right = std::max(right, n->right);
    }
    if (bottom == 0) {
        top = n->top;
        bottom = n->bottom;
    } else {
        top = std::min(top, n->top);
        bottom = std::max(bottom, n->bottom);
    }
    totalArea += n->area;
    return totalArea;
}

void GSDirty::AddLine(i32 x1, i32 y1, i32 x2, i32 y2, const GSRect* clip) {
    if ((flags & GSDIRTY_FROZEN) != 0) return;
    const i64 dx = std::llabs(i64{x2} - x1);
    const i64 dy = std::llabs(i64{y2} - y1);
    const i64 minX = std::min(x1, x2);
    const i64 minY = std::min(y1, y2);
    i64 bx, by, bw, bh;
    // Both end points are included, hence the + 1, and one pixel of margin is added on each side
    // across the line's main direction. A line from (0, 0) to (10, 4) gives x 0, width 11 and y
    // -1, height 7.
    if (dx < dy) {
        bx = minX - 1;
        bw = dx + 3;
        by = minY;
        bh = dy + 1;
    } else {
        bx = minX;
        bw = dx + 1;
        by = minY - 1;
        bh = dy + 3;
    }
    // Splitting a sloped line saves copying the empty corners of its one big box. It goes two
    // levels deep with three pieces each, so a line gives at most nine boxes.
    if (bw > 16 && bh > 16 && g_lineSplitDepth < 2) {
        ++g_lineSplitDepth;
        // Halving the 64-bit difference avoids the overflow that x1 + x2 could have.
        const i32 mx = static_cast<i32>(x1 + (i64{x2} - x1) / 2);
        const i32 my = static_cast<i32>(y1 + (i64{y2} - y1) / 2);
        AddLine(x1, y1, mx, my, clip);
        AddLine(mx, my, x2, y2, clip);
        // The third piece bridges the joint, where the boxes of the two halves meet only around
        // their corners. For (0, 0) to (80, 80) the middle is (40, 40) and this piece runs from
        // (30, 30) to (50, 50).
        AddLine(static_cast<i32>(mx + (i64{x1} - mx) / 4), static_cast<i32>(my + (i64{y1} - my) / 4),
                static_cast<i32>(mx + (i64{x2} - mx) / 4), static_cast<i32>(my + (i64{y2} - my) / 4), clip);
        // The depth is shared by all lists, so it must come back down or later lines would no
        // longer be split.
        --g_lineSplitDepth;
        return;
    }
    // Boxes of far-away lines are cut to what an i32 rectangle can hold; the
    // clip rectangle cuts them further.
    const i64 r = std::min<i64>(bx + bw, INT32_MAX);
    const i64 b = std::min<i64>(by + bh, INT32_MAX);
    bx = std::max<i64>(bx, INT32_MIN / 2);
    by = std::max<i64>(by, INT32_MIN / 2);
    // The size is measured from the cut left and top edges, so the right and bottom edges stay
    // where they were.
    Add(static_cast<i32>(bx), static_cast<i32>(by), static_cast<i32>(std::min<i64>(r - bx, INT32_MAX)),
        static_cast<i32>(std::min<i64>(b - by, INT32_MAX)), clip);
}

void GSDirty::Flush(GSBuffer* buffer) {
    if (first == nullptr) return;
    if (buffer == nullptr) buffer = GSBuffer::GetCurrent();
    const bool outline = (flags & GSDIRTY_OUTLINE) != 0;
    u32 filled = 0;
    GSRect clip{};
    u32 listFlags = 0;
    if (outline) {
        filled = buffer->ClearFlags(GSBUF_FILLED);
        buffer->GetClipRect(&clip);
        buffer->SetClipRect(0, 0, buffer->width, buffer->height);
        if (buffer->dirty != nullptr) {
            listFlags = buffer->dirty->flags & ~3u;
            // Frozen while the outlines are drawn, so that DrawRect cannot add them to the list
            // being walked. Flags of 13 become 45 here and 13 again at the end; a list that was
            // frozen before stays frozen.
            buffer->dirty->flags = (buffer->dirty->flags & 28) | 33;
        }
    }
    // One Prepare spans the loop, so a buffer that counts its calls, like GSDDBuffer, locks only
    // once for all rectangles.
    buffer->Prepare(1);
    for (GSDirtyNode* n = first; n != nullptr; n = n->next) {
        const GSRect r{n->left, n->top, n->right - n->left, n->bottom - n->top};
        if (outline) buffer->DrawRect(&r);
        buffer->Update(&r);
    }
    buffer->Unprepare(1);
    if (outline) {
        buffer->SetFlags(filled);
        buffer->clipX = clip.x;
        buffer->clipY = clip.y;
        buffer->clipWidth = clip.width;
        buffer->clipHeight = clip.height;
        if (buffer->dirty != nullptr) buffer->dirty->flags = (listFlags & 60) | 1;
    }
}

void GSDirty::Clear() {
    if (first != nullptr) {
        GSDirtyNode* last = first;
        while (last->next != nullptr) last = last->next;
        // The whole chain is hooked in front of the free nodes at once, which needs its last node.
        last->next = g_freeNodes;
        g_freeNodes = first;
    }
    first = nullptr;
    totalArea = 0;
    // Add takes a right or bottom of 0 to mean that there is no box yet, so the zeros are needed
    // for the next rectangle to start a new one.
    left = top = right = bottom = 0;
}
