/*
 * Turns the polygon edges collected over a frame into packed runs of visible pixels. Edges wait in
 * one bucket per screen row; the scan moves them into an active list kept in x order, derives the
 * columns each polygon covers on the row, settles the overlaps by depth and appends the surviving
 * runs to the polygons' span lists. The polygon records double as scratch space, since their
 * columns, row depth and entered flag are rewritten row by row. A frame runs in the order Reset,
 * then a span range and edges for each polygon, then one scan. That scan uses up the buckets it
 * visits and advances the edges in place, so it cannot be repeated.
 */
#include "gfx/software/edgescan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

EdgeScan gEdgeScan;

namespace {

i32 ScanRowForEmit = 0;  // the row being scanned, for EmitSpan(polygon, x0, x1)

// Edge positions are added as u32, where overflow wraps instead of being undefined, and compared
// through this, so that a position left of column 0 sorts before it.
inline i32 Signed(u32 v) { return static_cast<i32>(v); }

// The edge's pixel column, rounded up, becomes the right end of its left
// polygon and the left end of its right polygon.
inline void SetColumns(SpanEdge* e) {
    // Adding one less than a whole column makes the shift a ceiling: 2.5 gives 3 and exactly 2.0
    // gives 2. Both neighbours of an edge use the same column, one as exclusive end and one as
    // first pixel, so no gap or overlap appears between them.
    const i32 column = Signed(e->x + 0xFFFFFu) >> 20;
    if (e->leftSurface != nullptr) e->leftSurface->rightX = column;
    if (e->rightSurface != nullptr) {
        e->rightSurface->leftX = column;
        // A polygon's left edges pass here on every row they are active, which re-arms the polygon
        // for the entering pass of that row.
        e->rightSurface->flags &= ~SpanPolygon::kEntered;
    }
}

inline void Unlink(SpanEdge* e) {
    e->prev->next = e->next;
    e->next->prev = e->prev;
}

// Needs a neighbour on both sides of the new place, which the head and tail sentinels of Scan
// provide.
inline void InsertBefore(SpanEdge* e, SpanEdge* at) {
    e->prev = at->prev;
    e->next = at;
    at->prev->next = e;
    at->prev = e;
}

inline f64 DepthAt(const SpanPolygon* p, i32 x) { return static_cast<f64>(p->rowDepth) + x * p->gradients.z.dx; }

// Positive where `challenger` lies in front of `holder` at column x.
template <bool LargerWins>
inline f64 Ahead(const SpanPolygon* holder, const SpanPolygon* challenger, i32 x) {
    // Equal depths give 0 and a NaN depth gives NaN; neither is greater than 0, so in both cases
    // the holder keeps the pixels.
    const f64 d = DepthAt(challenger, x) - DepthAt(holder, x);
    return LargerWins ? d : -d;
}

// The first column of [a, b) that goes to the polygon behind at a, where the
// depth difference changes sign between a (da) and b - 1 (db).
inline i32 CrossingColumn(i32 a, i32 b, f64 da, f64 db) {
    // With a = 10, b = 19, da = -2 and db = 6, t is 0.25 and c = 10 + 2 + 1 = 13: the tie at
    // column 12 stays with the polygon in front at a. The limits keep c within a + 1 .. b - 1, so
    // both polygons get at least one column.
    const f64 t = da / (da - db);
    i32 c = a + static_cast<i32>(t * (b - 1 - a)) + 1;
    if (!(c > a)) c = a + 1;  // also catches a NaN t
    if (c > b - 1) c = b - 1;
    return c;
}

// Resolution of one row: the opaque polygons into visible pieces, then the
// translucent ones against those pieces.
template <bool LargerWins>
class RowResolver {
public:
    RowResolver(EdgeScan& scan, i32 row) : scan_(scan), row_(row), pieces_(scan.pieces), visible_(scan.visible) {}

    // False when the span pool ran out.
    bool Resolve(SpanPolygon* opaque, SpanPolygon* translucent) {
        pieces_.clear();
        visible_.clear();
        head_ = -1;
        newPieces_ = 0;
        i32 last = -1;
        for (SpanPolygon* p = opaque; p != nullptr; p = p->link) {
            const i32 index = static_cast<i32>(pieces_.size());
            pieces_.push_back({p->leftX, p->rightX, p, -1});
            if (last < 0) {
                head_ = index;
            } else {
                pieces_[static_cast<std::size_t>(last)].next = index;
            }
            last = index;
        }
        // The opaque pass has to finish first, because it fills visible_, which the translucent
        // polygons are tested against.
        if (!ResolveOpaque()) return false;
        for (SpanPolygon* t = translucent; t != nullptr; t = t->link) {
            if (!ResolveTranslucent(t)) return false;
        }
        return true;
    }

private:
    using Piece = EdgeScan::Piece;

    // Returns a copy, since a later Insert can grow the vector and move its elements. The popped
    // piece stays in the vector but is no longer linked. The list must not be empty.
    Piece PopHead() {
        const Piece p = pieces_[static_cast<std::size_t>(head_)];
        head_ = p.next;
        return p;
    }

    // Puts a piece back into the list sorted by left end; dropped when the
    // row's store of new pieces is full.
    void Insert(i32 left, i32 right, SpanPolygon* surface) {
        if (left >= right || newPieces_ >= EdgeScan::kMaxNewPieces) return;
        ++newPieces_;
        const i32 index = static_cast<i32>(pieces_.size());
        pieces_.push_back({left, right, surface, -1});
        // Taken after the push_back, which may have moved the pieces. The list is linked by index
        // for the same reason.
        i32* link = &head_;
        // A piece with an equal left end goes behind those already there, so it meets them later,
        // as the challenger.
        while (*link >= 0 && pieces_[static_cast<std::size_t>(*link)].left <= left) {
            link = &pieces_[static_cast<std::size_t>(*link)].next;
        }
        pieces_[static_cast<std::size_t>(index)].next = *link;
        *link = index;
    }

    bool Emit(SpanPolygon* surface, i32 x0, i32 x1) {
        if (x0 >= x1) return true;
        // Pieces arrive here by increasing column and without overlap, the order that the binary
        // search in FirstVisibleAfter relies on.
        visible_.push_back({x0, x1, surface, -1});
        return scan_.EmitSpan(surface, row_, x0, x1);
    }

    // Sweeps the row from left to right. f is the front piece, everything left of it is final, and
    // n is the next piece to start. If f = [0, 100) meets a nearer n = [40, 60), f is emitted for
    // 0..39, its rest [60, 100) goes back into the list, and n becomes the front piece and is
    // judged against whatever starts next.
    bool ResolveOpaque() {
        while (head_ >= 0) {
            Piece f = PopHead();
            for (;;) {
                // The list is sorted by left end, so when the next piece starts at or past f's
                // end, no later one can overlap f either.
                if (head_ < 0 || pieces_[static_cast<std::size_t>(head_)].left >= f.right) {
                    if (!Emit(f.surface, f.left, f.right)) return false;
                    break;
                }
                const Piece n = PopHead();
                const i32 a = n.left;
                const i32 b = std::min(f.right, n.right);
                bool aheadAtA = false, aheadAtB = false;
                f64 da = 0.0, db = 0.0;
                // With a keyed f both tests stay false and f keeps the overlap. Only the front
                // piece's flag counts: a keyed n is still judged by depth against an f that is not
                // keyed.
                if (!(f.surface->flags & SpanPolygon::kKeyed)) {
                    da = Ahead<LargerWins>(f.surface, n.surface, a);
                    // The depth difference is linear along the row, so its sign at the first and
                    // last shared column tells whether the two planes cross in between.
                    db = Ahead<LargerWins>(f.surface, n.surface, b - 1);
                    aheadAtA = da > 0.0;
                    aheadAtB = db > 0.0;
                }
                if (!aheadAtA && !aheadAtB) {
                    // f keeps the overlap; n goes on past f's right end.
                    Insert(f.right, n.right, n.surface);
                } else if (aheadAtA && aheadAtB) {
                    // n takes the overlap: f is final up to a.
                    if (!Emit(f.surface, f.left, a)) return false;
                    Insert(n.right, f.right, f.surface);
                    f = {a, n.right, n.surface, -1};
                } else if (!aheadAtA) {
                    // f in front up to the crossing, n after it.
                    const i32 c = CrossingColumn(a, b, da, db);
                    // With f = [0, 19), n = [10, 30) and a crossing at 13, n goes back as [13, 30)
                    // and f shrinks to [0, 13). The second Insert matters only when f reaches past
                    // n; here its range is empty and is dropped. f stays the front piece, as
                    // another piece may still start before 13.
                    Insert(c, n.right, n.surface);
                    Insert(n.right, f.right, f.surface);
                    f.right = c;
                } else {
                    // n in front up to the crossing, f after it.
                    const i32 c = CrossingColumn(a, b, da, db);
                    if (!Emit(f.surface, f.left, a)) return false;
                    // f comes back from the crossing to its own end, and n gets a second piece
                    // only where it reaches past f. What n had between the crossing and f's end is
                    // hidden and is not reinserted.
                    Insert(c, f.right, f.surface);
                    Insert(f.right, n.right, n.surface);
                    f = {a, c, n.surface, -1};
                }
            }
        }
        return true;
    }

    // A translucent polygon is visible where no opaque piece lies or where it
    // is in front of the opaque piece (everywhere when it is keyed).
    bool ResolveTranslucent(SpanPolygon* t) {
        const i32 end = t->rightX;
        i32 pos = t->leftX;
        i32 runStart = 0, runEnd = 0;  // the visible run not yet emitted
        // Joins runs that touch, so that borders between opaque pieces do not split a span. For t
        // = [5, 50) in front of [0, 20) and behind [30, 60), the run 5..19 is extended over the
        // gap to 5..29 and emitted once. The first call flushes the empty run [0, 0), which
        // EmitSpan ignores.
        const auto show = [&](i32 x0, i32 x1) -> bool {
            if (x0 >= x1) return true;
            if (runEnd == x0 && runStart < runEnd) {
                runEnd = x1;
                return true;
            }
            if (!scan_.EmitSpan(t, row_, runStart, runEnd)) return false;
            runStart = x0;
            runEnd = x1;
            return true;
        };
        const bool keyed = (t->flags & SpanPolygon::kKeyed) != 0;
        for (std::size_t i = FirstVisibleAfter(pos); i < visible_.size() && pos < end; ++i) {
            const Piece& o = visible_[i];
            if (o.left >= end) break;
            // Columns between the last piece and this one hold no opaque polygon, so the
            // translucent one shows there whatever its depth.
            if (!show(pos, std::min(o.left, end))) return false;
            const i32 a = std::max(pos, o.left);
            const i32 b = std::min(end, o.right);
            if (a < b) {
                if (keyed) {
                    if (!show(a, b)) return false;
                } else {
                    const f64 da = Ahead<LargerWins>(o.surface, t, a);
                    const f64 db = Ahead<LargerWins>(o.surface, t, b - 1);
                    if (da > 0.0 && db > 0.0) {
                        if (!show(a, b)) return false;
                    } else if (da > 0.0 || db > 0.0) {
                        const i32 c = CrossingColumn(a, b, da, db);
                        if (!(da > 0.0 ? show(a, c) : show(c, b))) return false;
                    }
                }
            }
            pos = std::max(pos, b);
        }
        if (!show(pos, end)) return false;
        // show holds back the latest run, so the last one has to be written here.
        return scan_.EmitSpan(t, row_, runStart, runEnd);
    }

    // The first visible opaque piece that ends after x (the pieces are in
    // order and do not overlap).
    std::size_t FirstVisibleAfter(i32 x) const {
        // The right ends of the visible pieces increase with their left ends, which makes them a
        // valid key for the search.
        const auto it = std::upper_bound(visible_.begin(), visible_.end(), x,
                                         [](i32 value, const Piece& p) { return value < p.right; });
        return static_cast<std::size_t>(it - visible_.begin());
    }

    EdgeScan& scan_;
    const i32 row_;
    std::vector<Piece>& pieces_;
    std::vector<Piece>& visible_;
    i32 head_ = -1;
    i32 newPieces_ = 0;
};

template <bool LargerWins>
u32 Scan(EdgeScan& scan, i32 rowCount) {
    // A span word has ten bits for the row, hence the limit of 1024 rows. Buckets from rowCount on
    // are not visited and keep their edges until Reset.
    rowCount = std::clamp(rowCount, 0, EdgeScan::kSpanRows);
    scan.spanPoolUsedUp = false;

    SpanEdge head{};
    SpanEdge tail{};
    head.next = &tail;
    // The smallest signed x ends the backward search for an edge's place without a test for the
    // list's start, as no edge compares below it.
    head.x = static_cast<u32>(INT32_MIN);
    tail.prev = &head;
    tail.x = static_cast<u32>(INT32_MAX);

    for (i32 r = 0; r < rowCount; ++r) {
        ScanRowForEmit = r;
        SpanEdge* fresh = scan.rowHeads[r];
        scan.rowHeads[r] = nullptr;

        // Drop the edges that ended, advance the others and keep them in x
        // order.
        for (SpanEdge* e = head.next; e != &tail;) {
            // Saved first because moving e rewrites its links. An edge only ever moves left, among
            // edges already advanced, so each one is stepped once per row.
            SpanEdge* const following = e->next;
            if (e->lastRow < r) {
                Unlink(e);
            } else {
                e->x += e->dx;
                SetColumns(e);
                if (Signed(e->x) < Signed(e->prev->x)) {
                    SpanEdge* p = e->prev;
                    Unlink(e);
                    while (Signed(e->x) < Signed(p->x)) p = p->prev;
                    InsertBefore(e, p->next);
                }
            }
            e = following;
        }
        // Merge the row's new edges (already in x order).
        SpanEdge* at = head.next;
        // New edges join after the stepping because their x already belongs to this row. Bucket
        // and active list are both sorted, so `at` only moves forward.
        while (fresh != nullptr) {
            SpanEdge* const e = fresh;
            fresh = fresh->next;
            SetColumns(e);
            while (at != &tail && Signed(at->x) <= Signed(e->x)) at = at->next;
            InsertBefore(e, at);
        }

        // Enter each polygon once, from its left edge, right to left, so that
        // both lists run by increasing left end.
        SpanPolygon* opaque = nullptr;
        SpanPolygon* translucent = nullptr;
        for (SpanEdge* e = tail.prev; e != &head; e = e->prev) {
            SpanPolygon* const p = e->rightSurface;
            // Edges without a polygon on their right start nothing. A polygon already entered is
            // not linked twice, and one whose columns are empty on this row is left out, so each
            // piece handed to the resolver has at least one column.
            if (p == nullptr || (p->flags & SpanPolygon::kEntered) || p->leftX >= p->rightX) continue;
            // The part of the depth plane that is constant along the row; DepthAt adds the x part.
            p->rowDepth = static_cast<f32>(p->gradients.z.dy * r + p->gradients.z.origin);
            p->flags |= SpanPolygon::kEntered;
            SpanPolygon*& list = (p->flags & SpanPolygon::kTranslucent) ? translucent : opaque;
            p->link = list;
            list = p;
        }

        RowResolver<LargerWins> resolver(scan, r);
        if (!resolver.Resolve(opaque, translucent)) {
            // The rows not reached still hold edges, and these would otherwise stay linked to pool
            // records that are handed out again after Reset.
            std::fill(std::begin(scan.rowHeads), std::end(scan.rowHeads), nullptr);
            break;
        }
    }
    return scan.spanCount;
}

}  // namespace

// The vector's size has to equal spanCapacity, which starts at the same constant, because EmitSpan
// checks only the capacity before it writes.
EdgeScan::EdgeScan() : spans(kSpanStep) {
    std::fill(std::begin(rowHeads), std::end(rowHeads), nullptr);
}

// Only the counters and buckets go back; the edge blocks and the grown span pool are kept for
// reuse. Span indices held by older polygon records are meaningless afterwards.
void EdgeScan::Reset() {
    std::fill(std::begin(rowHeads), std::end(rowHeads), nullptr);
    spanCount = 0;
    spanPoolUsedUp = false;
    edgesUsed = 0;
}

SpanEdge* EdgeScan::AllocateEdge() {
    // Edge 2500 is slot 500 of block 2. Slots still hold the edges of earlier frames after a
    // Reset, so the record is cleared when it is handed out.
    const std::size_t block = edgesUsed / kEdgeBlock;
    if (block == edgeBlocks.size()) edgeBlocks.push_back(std::make_unique<SpanEdge[]>(kEdgeBlock));
    SpanEdge* e = &edgeBlocks[block][edgesUsed % kEdgeBlock];
    ++edgesUsed;
    *e = SpanEdge{};
    return e;
}

void EdgeScan::InsertEdge(i32 row, SpanEdge* edge) {
    SpanEdge** link = &rowHeads[row];
    while (*link != nullptr && Signed((*link)->x) < Signed(edge->x)) link = &(*link)->next;
    // A bucket is linked through next alone; prev becomes valid when Scan moves the edge into the
    // active list.
    edge->prev = nullptr;
    edge->next = *link;
    *link = edge;
}

// Equal first and write positions mean an empty list, also when both are kNoBlock. A full pool is
// not reported here but by the first EmitSpan that needs a block.
void EdgeScan::StartSpanRange(SpanPolygon* polygon) {
    u32 block = SpanPolygon::kNoBlock;
    if (spanCount + kBlockWords <= spanCapacity) {
        block = spanCount;
        spanCount += kBlockWords;
    }
    polygon->spanFirst = block;
    polygon->spanWrite = block;
}

bool EdgeScan::EmitSpan(SpanPolygon* polygon, i32 row, i32 x0, i32 x1) {
    if (x0 >= x1) return true;
    u32& write = polygon->spanWrite;
    // Blocks start at multiples of 16, so the index alone shows the link slot. In a block at 32,
    // spans go to 32..46; the next one finds write at 47, takes a block, say 80, stores 80 in word
    // 47 and goes on at 80. Until that next span comes, the link word is not written.
    if (write == SpanPolygon::kNoBlock || write % kBlockWords == kBlockWords - 1) {
        if (spanCount + kBlockWords > spanCapacity) {
            spanPoolUsedUp = true;
            return false;
        }
        const u32 block = spanCount;
        spanCount += kBlockWords;
        if (write == SpanPolygon::kNoBlock) {
            polygon->spanFirst = block;
        } else {
            spans[write] = block;
        }
        write = block;
    }
    // Row 5 with columns [100, 130) becomes 5 << 22 | 100 << 11 | 30. The masks cut off larger
    // values instead of reporting them, so callers must pass columns in 0..2047.
    spans[write++] = (static_cast<u32>(row) << 22) | ((static_cast<u32>(x0) & 0x7FFu) << 11) |
                     (static_cast<u32>(x1 - x0) & 0x7FFu);
    return true;
}

void EdgeScan::GrowSpanPool() {
    spanCapacity += kSpanStep;
    // The words may move here, which is why span lists refer to them by index.
    spans.resize(spanCapacity);
}

void EdgeScan::EnsureSpanWordsForPolygons(u32 polygons) {
    const u64 needed = static_cast<u64>(polygons) * kBlockWords;
    while (spanCapacity < needed) GrowSpanPool();
}

void AddPolygonEdges(SpanPolygon* polygon) {
    const PolygonVertexList& list = gPolygonVertices;
    const u32 n = list.count;
    // Leaves without edges and with the record's depth untouched, so the polygon gets no spans.
    if (list.overflowed || n < 3) return;

    i32 firstRow[PolygonVertexList::kMaxVertices];
    f64 depthSum = 0.0;
    for (u32 i = 0; i < n; ++i) {
        // An edge covers the rows from its upper vertex's first row to the one before its lower
        // vertex's: 3 and 8 give rows 3..7. Edges that meet at a vertex thus never both cover its
        // row on the same side.
        firstRow[i] = FirstRowAt(list.vertex[i].y);
        depthSum += list.vertex[i].z;
    }
    polygon->depth = static_cast<f32>(depthSum / static_cast<f64>(n));

    EdgeScan& scan = gEdgeScan;
    for (u32 cur = 0, prev = n - 1; cur < n; prev = cur++) {
        if (firstRow[prev] == firstRow[cur]) continue;  // covers no row
        const bool down = firstRow[cur] > firstRow[prev];
        const u32 upper = down ? prev : cur;
        const u32 lower = down ? cur : prev;
        i32 topRow = firstRow[upper];
        const i32 lastRow = firstRow[lower] - 1;
        if (lastRow < 0 || topRow >= EdgeScan::kRows) continue;
        // The edge is entered at row 0 instead, and x is computed for that row below: from (10,
        // -4) with slope 0.5 it starts at x = 12.
        if (topRow < 0) topRow = 0;

        const ProjectedVertex& vu = list.vertex[upper];
        const ProjectedVertex& vl = list.vertex[lower];
        // Computed from the upper to the lower vertex whichever way the polygon runs, so two
        // polygons with the same edge get identical values and the exact comparison below can
        // match them.
        const f64 slope = (static_cast<f64>(vl.x) - vu.x) / (static_cast<f64>(vl.y) - vu.y);
        const f64 x = (topRow - static_cast<f64>(vu.y)) * slope + vu.x;
        const u32 fixedX = static_cast<u32>(FloorToInt(x * 1048576.0));
        const u32 fixedDx = static_cast<u32>(FloorToInt(slope * 1048576.0));
        const u32 id = list.extra[lower];

        bool shared = false;
        for (SpanEdge* e = scan.rowHeads[topRow]; e != nullptr; e = e->next) {
            if (e->vertex != id || e->x != fixedX || e->dx != fixedDx || e->lastRow != lastRow) continue;
            SpanPolygon*& side = down ? e->leftSurface : e->rightSurface;
            // If the side is taken, the search goes on, and without a free match the polygon gets
            // a record of its own.
            if (side == nullptr) {
                side = polygon;
                shared = true;
                break;
            }
        }
        if (shared) continue;

        SpanEdge* e = scan.AllocateEdge();
        e->lastRow = lastRow;
        e->x = fixedX;
        e->dx = fixedDx;
        e->vertex = id;
        e->leftSurface = down ? polygon : nullptr;
        e->rightSurface = down ? nullptr : polygon;
        scan.InsertEdge(topRow, e);
    }
}

void OrderFarToNear(std::vector<SpanPolygon*>& records, bool largerIsNearer) {
    // Nearness as one comparable number; NaN, which compares with nothing,
    // would break the sort's ordering and becomes the farthest of all.
    const auto nearness = [largerIsNearer](const SpanPolygon* p) {
        // When the smaller depth is nearer, depths 2, 5 and NaN become -2, -5 and minus infinity,
        // which sorts them as NaN, 5, 2.
        if (std::isnan(p->depth)) return -std::numeric_limits<f64>::infinity();
        return largerIsNearer ? static_cast<f64>(p->depth) : -static_cast<f64>(p->depth);
    };
    std::stable_sort(records.begin(), records.end(),
                     [&](const SpanPolygon* a, const SpanPolygon* b) { return nearness(a) < nearness(b); });
}

u32 ScanEdgesFlagged(i32 rowCount) { return Scan<true>(gEdgeScan, rowCount); }

u32 ScanEdges(i32 rowCount) { return Scan<false>(gEdgeScan, rowCount); }

// The row is the one Scan set last; the resolver does not come through here but passes its row
// itself.
bool EmitSpan(SpanPolygon* polygon, i32 x0, i32 x1) { return gEdgeScan.EmitSpan(polygon, ScanRowForEmit, x0, x1); }
