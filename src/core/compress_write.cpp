// The LZH encoder: the match trees, the lanes that search them on threads,
// the coder thread and the writing and flushing of a stream.
#include "core/compress.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace lzh;


// ---- LZHWStream ----------------------------------------------------------------

// The trees of some first bytes, and for running on a thread its own copy of
// the ring and the matches it found. One word per node: nodes 0 .. N - 1 are
// ring positions, N (NIL) a sink for links to nothing, N + 1 .. N + 256 the
// roots (right child only), one per first byte. Bits 0 .. 31 hold the node's
// bytes 1 .. 4 read big-endian (byte 0 is common to its tree), so that most
// comparisons are decided by the word the walk loads anyway; bits 32 .. 47 the
// right (greater) child, 48 .. 63 the left. Eight bytes a node keep the trees
// in a 32 KB first-level cache. dad holds the parent of each node in one of
// the lane's trees, else NIL.
struct LZHWStream::Lane {
    u64 nodes[N + 257];
    u16 dad[N + 1];
    u8 ring[RING_SIZE + 8];
    std::vector<u32> found[2];  // (length << 16) | position per insertion, in step order
};

// The threads of an encoder and what they hand each other, all under one
// mutex. The lanes run a round per piece: lanes 0 .. active - 1 take part,
// handed of them have been taken by a thread, running are not finished. A
// lane's state belongs to the thread that took it until it is finished, and
// to the caller between rounds.
// The token blocks go to the coder in turn; a block belongs to the coder from
// the moment the caller hands it over (withCoder set) until the coder, having
// coded it, clears withCoder, and to the caller otherwise: neither side reads
// or writes a block, the codec or the target while the other owns them.
struct LZHWStream::Crew {
    struct Block {
        std::vector<u32> tokens;
        u32 count = 0;
        bool withCoder = false;
    };

    std::mutex mutex;
    std::condition_variable toLanes;
    std::condition_variable toCoder;
    std::condition_variable toCaller;
    bool quit = false;
    u32 active = 0;
    u32 handed = 0;
    u32 running = 0;
    Piece piece;
    u32 slot = 0;
    Block blocks[2];
    u32 callerBlock = 0;  // the block the caller fills next
    u32 coderBlock = 0;   // the block the coder codes next
    bool failed = false;  // the target failed under the coder
    std::vector<std::thread> lanes;
    std::thread coder;

    // Runs the next lane of the round no thread has taken, with the mutex
    // held by lock on entry and exit but not while the lane runs.
    void RunNextLane(LZHWStream& encoder, std::unique_lock<std::mutex>& lock);
};

namespace {

// A name for the thread in the process's task list.
void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

// The cores this process may run on (its affinity mask, which taskset and
// container limits narrow), else the machine's.
u32 AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<u32>(count);
    }
    return std::thread::hardware_concurrency();
}

void ResetLane(LZHWStream::Lane& lane);

}  // namespace

LZHWStream::LZHWStream() : ring(new u8[RING_SIZE + 8]()) {
    MakeLanes(1);
    const u32 cores = AvailableCores();
    if (cores > 1) {
        SetThreads(cores - 2 < 2 ? 2 : cores - 2);
    } else {
        SetThreads(1, ~u32{0});
    }
    status = STRM_NOT_ATTACHED;
}

void LZHWStream::SetThreads(u32 count, u32 minSteps, u32 stepsPerPiece) {
    threads = count < 1 ? 1 : (count > kLanes ? kLanes : count);
    minParallel = minSteps;
    pieceSteps = stepsPerPiece < 1 ? 1 : stepsPerPiece;
}

LZHWStream::LZHWStream(StreamIO* tgt) : LZHWStream() { Attach(tgt); }

LZHWStream::~LZHWStream() {
    LZHWStream::Close();
    StopCrew();
    delete[] ring;
    for (auto* lane : lanes) delete lane;
}

void LZHWStream::MakeLanes(u32 count) {
    for (u32 k = 0; k < count; ++k) {
        if (lanes[k]) continue;
        lanes[k] = new Lane();
        ResetLane(*lanes[k]);
    }
}

namespace {

inline u32 Kid(u64 word, u32 side) { return static_cast<u32>(word >> (32 + 16 * side)) & 0xFFFF; }

inline void SetKid(u64& word, u32 side, u32 kid) {
    const u32 shift = 32 + 16 * side;
    word = (word & ~(u64{0xFFFF} << shift)) | (u64{kid} << shift);
}

// left when less is 1, right when it is 0, without a branch: the side a walk
// takes is as good as random, and a mispredicted jump costs more than a step.
template <typename V>
inline V Pick(u32 less, V right, V left) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("test %[less], %[less]\n\tcmovnz %[left], %[right]"
        : [right] "+r"(right)
        : [less] "r"(less), [left] "r"(left)
        : "cc");
    return right;
#else
    return right ^ ((right ^ left) & (V{0} - static_cast<V>(less)));
#endif
}

// The side of parent on which kid hangs (0 right, 1 left).
inline u32 SideOf(u64 parent, u32 kid) { return Kid(parent, 0) == kid ? 0 : 1; }

// Every tree of the lane empty.
void ResetLane(LZHWStream::Lane& lane) {
    for (int k = N + 1; k <= N + 256; ++k) SetKid(lane.nodes[k], 0, NIL);
    for (int k = 0; k < N; ++k) lane.dad[k] = NIL;
}

}  // namespace

void LZHWStream::Attach(StreamIO* tgt) {
    if (target) Close();
    target = tgt;
    if (!target) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    codec.Start(target);
    for (auto* lane : lanes) {
        if (lane) ResetLane(*lane);
    }
    if (crew) {
        // The coder is idle; a failure of the last target is forgotten.
        std::lock_guard<std::mutex> lock(crew->mutex);
        crew->failed = false;
    }
    std::memset(owner, 0, sizeof owner);
    std::memset(ring, 0, RING_SIZE);
    std::memset(ring, ' ', RING_START);
    s = 0;
    r = RING_START;
    len = 0;
    primed = false;
    matchPosition = matchLength = lastMatchLength = 0;
    i = 0;
    inputCount = writtenCount = 0;
    status = target->GetStatus();
}

namespace {

// One insertion into the match trees, step by step, so that two insertions
// into different trees can be walked side by side: each step waits on the
// load of the next node, and two walks overlap those waits.
struct TreeWalk {
    u64* t;
    u16* dad;
    const u8* ring;
    const u8* key;
    u32 node;
    u32 mine;
    u32 best;
    u32 p;
    u32 q;
    u32 side;
    u64 cur;

    // A match scores (length << 12) + 4096 - distance: the longest, and among
    // equally long ones the nearest, scores highest. Starting from the score
    // just below any match longer than THRESHOLD keeps shorter ones out.
    static constexpr u32 kNoMatch = (THRESHOLD + 1) << 12;

    // False when the tree is empty: nothing to walk.
    bool Begin(u64* nodes, u16* parents, const u8* text, u32 at) {
        t = nodes;
        dad = parents;
        ring = text;
        node = at;
        key = &ring[node];
        // The node's bytes stay as they are while it is in the tree: a ring
        // byte is overwritten only after every node whose string covers it is
        // deleted.
        mine = static_cast<u32>(BigEndianWord(key + 1) >> 32);
        t[node] = mine | (u64{NIL} << 32) | (u64{NIL} << 48);
        best = kNoMatch;
        p = N + 1 + key[0];
        side = 0;
        q = Kid(t[p], 0);
        if (q == NIL) return false;
        cur = t[q];
        return true;
    }

    // One node down; false when the walk has ended (at a leaf, or at a full
    // match, side 2).
    bool Step() {
        p = q;
        // Both children's words are loaded while the node's key is compared,
        // so that the next step is a choice between loaded values rather than
        // a load after the comparison. NIL has a word.
        const u32 right = Kid(cur, 0);
        const u32 left = Kid(cur, 1);
        const u64 rightWord = t[right];
        const u64 leftWord = t[left];
        const u32 other = static_cast<u32>(cur);
        u32 k;
        u32 less;
        if (mine != other) [[likely]] {
            k = 1 + (static_cast<u32>(std::countl_zero(mine ^ other)) >> 3);
            less = mine < other;
        } else {
            // Bytes 0 .. 4 agree: on in the ring, eight bytes at a time as
            // big-endian words, whose order is the order of their first
            // differing byte; the last word is masked to the F bytes compared
            // (the ring has room for the read past them).
            const u8* text = &ring[p];
            k = 5;
            u64 a = 0;
            u64 b = 0;
            u64 diff = 0;
            for (;;) {
                a = BigEndianWord(key + k);
                b = BigEndianWord(text + k);
                diff = a ^ b;
                if (k > F - 8) diff &= ~u64{0} << (8 * (k + 8 - F));
                if (diff != 0) break;
                k += 8;
                if (k >= F) break;
            }
            if (k >= F) {
                side = 2;  // a full match
                return false;
            }
            k += static_cast<u32>(std::countl_zero(diff)) >> 3;
            less = a < b;
        }
        // 4096 - distance is (p - node) mod 4096, distances being 1 .. 4095.
        const u32 score = (k << 12) + ((p - node) & (N - 1));
        best = score > best ? score : best;
        side = less;
        q = Pick(less, right, left);
        if (q == NIL) return false;
        cur = Pick(less, rightWord, leftWord);
        return true;
    }

    // Links the node in where the walk ended and sets the match found.
    void Finish(int& matchPosition, int& matchLength) {
        if (side == 2) {
            matchPosition = static_cast<int>(((node - p) & (N - 1)) - 1);
            matchLength = F;
            // A full match: node takes p's place in the tree.
            const u32 up = dad[p];
            t[node] = (t[p] & ~u64{0xFFFFFFFF}) | mine;
            dad[Kid(t[p], 1)] = static_cast<u16>(node);
            dad[Kid(t[p], 0)] = static_cast<u16>(node);
            dad[node] = static_cast<u16>(up);
            SetKid(t[up], SideOf(t[up], p), node);
            dad[p] = NIL;
            return;
        }
        SetKid(t[p], side, node);
        dad[node] = static_cast<u16>(p);
        if (best == kNoMatch) {
            matchLength = 0;
        } else {
            matchLength = static_cast<int>(best >> 12);
            matchPosition = static_cast<int>(4095 - (best & 4095));
        }
    }
};

}  // namespace

namespace {

// Removes node p from the trees of t and dad, if it is in one.
void DeleteFrom(u64* t, u16* dad, u32 p) {
    if (dad[p] == NIL) return;
    const u32 right = Kid(t[p], 0);
    const u32 left = Kid(t[p], 1);
    u32 q;
    if (right == NIL) {
        q = left;
    } else if (left == NIL) {
        q = right;
    } else {
        // The predecessor: the rightmost node of the left subtree.
        q = left;
        if (Kid(t[q], 0) != NIL) {
            do {
                q = Kid(t[q], 0);
            } while (Kid(t[q], 0) != NIL);
            const u32 qDad = dad[q];
            const u32 qLeft = Kid(t[q], 1);
            SetKid(t[qDad], 0, qLeft);
            dad[qLeft] = static_cast<u16>(qDad);
            SetKid(t[q], 1, left);
            dad[left] = static_cast<u16>(q);
        }
        SetKid(t[q], 0, right);
        dad[right] = static_cast<u16>(q);
    }
    const u32 up = dad[p];
    dad[q] = static_cast<u16>(up);
    SetKid(t[up], SideOf(t[up], p), q);
    dad[p] = NIL;
}

// A found match as the lanes record it.
inline u32 PackMatch(int length, int position) {
    return (static_cast<u32>(length) << 16) | static_cast<u32>(position & 0xFFFF);
}

}  // namespace

void LZHWStream::InsertNode(int node) {
    Lane& lane = LaneOf(node);
    TreeWalk w;
    if (w.Begin(lane.nodes, lane.dad, ring, static_cast<u32>(node))) {
        while (w.Step()) {
        }
    }
    w.Finish(matchPosition, matchLength);
}

void LZHWStream::InsertTwo(int first, int second, int& firstLength, int& firstPosition) {
    Lane& laneA = LaneOf(first);
    Lane& laneB = LaneOf(second);
    TreeWalk a;
    TreeWalk b;
    bool goA = a.Begin(laneA.nodes, laneA.dad, ring, static_cast<u32>(first));
    bool goB = b.Begin(laneB.nodes, laneB.dad, ring, static_cast<u32>(second));
    while (goA && goB) {
        goA = a.Step();
        goB = b.Step();
    }
    while (goA) goA = a.Step();
    while (goB) goB = b.Step();
    a.Finish(firstPosition, firstLength);
    b.Finish(matchPosition, matchLength);
}

void LZHWStream::DeleteNode(int p) {
    Lane& lane = LaneOf(p);
    DeleteFrom(lane.nodes, lane.dad, static_cast<u32>(p));
}

void LZHWStream::Prime() {
    for (int k = 1; k <= F; ++k) InsertNode(r - k);
    InsertNode(r);
    primed = true;
}

void LZHWStream::Emit() {
    if (matchLength > len) matchLength = len;
    // A token: the symbol in the low half, a match's position in the high.
    u32 token;
    if (matchLength <= THRESHOLD) {
        matchLength = 1;
        token = ring[r];
    } else {
        token = static_cast<u32>(255 - THRESHOLD + matchLength) | (static_cast<u32>(matchPosition) << 16);
    }
    if (tokenOut) {
        *tokenOut++ = token;
    } else {
        Code(token);
    }
    lastMatchLength = matchLength;
    i = 0;
}

void LZHWStream::Code(u32 token) {
    const u32 symbol = token & 0xFFFF;
    codec.EncodeChar(symbol);
    if (symbol >= 256) codec.EncodePosition(token >> 16);
}

bool LZHWStream::TargetFailed() {
    const i32 st = target->GetStatus();
    if (st == STRM_OK) return false;
    status = st;
    return true;
}

// ---- The lanes -------------------------------------------------------------------

void LZHWStream::Rebalance(const u8* data, u32 size, const u8* text, u32 active) {
    // Each first byte's tree goes to the lane with the least work so far, the
    // busiest trees first: the work of a step is mostly its insertion, in the
    // tree of the byte it starts with.
    u32 count[256] = {};
    for (u32 k = 0; k < size; ++k) ++count[data[k]];
    u8 order[256];
    for (u32 b = 0; b < 256; ++b) order[b] = static_cast<u8>(b);
    std::stable_sort(order, order + 256, [&](u8 x, u8 y) { return count[x] > count[y]; });
    u64 load[kLanes] = {};
    u8 wanted[256];
    for (const u8 b : order) {
        u32 least = 0;
        for (u32 k = 1; k < active; ++k) least = load[k] < load[least] ? k : least;
        wanted[b] = static_cast<u8>(least);
        load[least] += count[b];
    }
    // Move the trees whose lane changes: their roots, then every node, found
    // by its first byte (a node's bytes stay as they are while it is in a
    // tree). A node's slot is free in every other lane.
    bool moves = false;
    for (u32 b = 0; b < 256; ++b) {
        if (wanted[b] == owner[b]) continue;
        moves = true;
        u64& from = lanes[owner[b]]->nodes[N + 1 + b];
        u64& to = lanes[wanted[b]]->nodes[N + 1 + b];
        to = from;
        SetKid(from, 0, NIL);
    }
    if (!moves) return;
    for (u32 x = 0; x < N; ++x) {
        const u8 b = text[x];
        if (wanted[b] == owner[b]) continue;
        Lane& from = *lanes[owner[b]];
        if (from.dad[x] == NIL) continue;
        Lane& to = *lanes[wanted[b]];
        to.nodes[x] = from.nodes[x];
        to.dad[x] = from.dad[x];
        from.dad[x] = NIL;
    }
    std::memcpy(owner, wanted, sizeof owner);
}

namespace {

// The steps of a piece of work in one lane: every deletion of a node of its
// trees, and every insertion into them, with the match recorded. The lane
// keeps its copy of the ring as the steps change it.
void RunLane(LZHWStream::Lane& lane, u32 self, const u8* owner, const LZHWStream::Piece& piece,
             std::vector<u32>& found) {
    u8* const text = lane.ring;
    // An insertion waits for the next one of the lane: when the two go into
    // different trees they are walked side by side, each step of one
    // overlapping the wait for the next node of the other. The deletions in
    // between go first, so a deletion from the waiting one's tree walks it
    // alone before.
    int waiting = -1;
    int length = 0;
    int position = 0;
    const auto walkWaiting = [&] {
        TreeWalk w;
        if (w.Begin(lane.nodes, lane.dad, text, static_cast<u32>(waiting))) {
            while (w.Step()) {
            }
        }
        w.Finish(position, length);
        found.push_back(PackMatch(length, position));
        waiting = -1;
    };
    const auto insert = [&](int node) {
        if (owner[text[node]] != self) return;
        if (waiting < 0) {
            waiting = node;
            return;
        }
        if (text[waiting] == text[node]) {
            walkWaiting();
            waiting = node;
            return;
        }
        TreeWalk a;
        TreeWalk b;
        bool goA = a.Begin(lane.nodes, lane.dad, text, static_cast<u32>(waiting));
        bool goB = b.Begin(lane.nodes, lane.dad, text, static_cast<u32>(node));
        while (goA && goB) {
            goA = a.Step();
            goB = b.Step();
        }
        while (goA) goA = a.Step();
        while (goB) goB = b.Step();
        a.Finish(position, length);
        found.push_back(PackMatch(length, position));
        b.Finish(position, length);
        found.push_back(PackMatch(length, position));
        waiting = -1;
    };
    const auto remove = [&](int node) {
        if (lane.dad[node] == NIL) return;
        if (waiting >= 0 && text[waiting] == text[node]) walkWaiting();
        DeleteFrom(lane.nodes, lane.dad, static_cast<u32>(node));
    };
    int s = piece.s;
    int r = piece.r;
    if (piece.prime) {
        for (int k = 1; k <= F; ++k) insert(r - k);
        insert(r);
    }
    for (u32 k = 0; k < piece.writeSteps; ++k) {
        // The node deleted a few steps on, and its parent, which the deletion
        // relinks: their words are far apart in the trees.
        const u32 ahead = static_cast<u32>(s + 4) & (N - 1);
        __builtin_prefetch(&lane.nodes[ahead]);
        __builtin_prefetch(&lane.nodes[lane.dad[ahead]]);
        remove(s);
        text[s] = piece.data[k];
        if (s < F - 1) text[s + N] = piece.data[k];
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        insert(r);
    }
    int flushLen = piece.flushLen;
    for (u32 k = 0; k < piece.flushSteps; ++k) {
        remove(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--flushLen) insert(r);
    }
    if (waiting >= 0) walkWaiting();
}

}  // namespace

void LZHWStream::ShareRing(u32 active) {
    for (u32 k = 0; k < active; ++k) std::memcpy(lanes[k]->ring, ring, RING_SIZE);
}

bool LZHWStream::StartCrew() {
    if (!crew) crew = new Crew();
    Crew& c = *crew;
    try {
        if (!c.coder.joinable()) c.coder = std::thread([this] { CoderLoop(); });
        while (c.lanes.size() < threads) {
            const u32 k = static_cast<u32>(c.lanes.size());
            c.lanes.emplace_back([this, k] { LaneLoop(k); });
        }
    } catch (const std::system_error&) {
        return false;  // no more threads to be had: the caller does the work
    }
    return true;
}

void LZHWStream::StopCrew() {
    if (!crew) return;
    {
        std::lock_guard<std::mutex> lock(crew->mutex);
        crew->quit = true;
    }
    crew->toLanes.notify_all();
    crew->toCoder.notify_all();
    for (auto& lane : crew->lanes) lane.join();
    if (crew->coder.joinable()) crew->coder.join();
    delete crew;
    crew = nullptr;
}

void LZHWStream::Crew::RunNextLane(LZHWStream& encoder, std::unique_lock<std::mutex>& lock) {
    const u32 k = handed++;
    const Piece work = piece;
    const u32 into = slot;
    lock.unlock();
    Lane& lane = *encoder.lanes[k];
    RunLane(lane, k, encoder.pieceOwner[into], work, lane.found[into]);
    lock.lock();
    if (--running == 0) toCaller.notify_one();
}

void LZHWStream::LaneLoop(u32 worker) {
    char name[16];
    std::snprintf(name, sizeof name, "lzh lane %u", worker);
    NameThread(name);
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        c.toLanes.wait(lock, [&] { return c.quit || c.handed < c.active; });
        if (c.quit) return;
        c.RunNextLane(*this, lock);
    }
}

void LZHWStream::CoderLoop() {
    NameThread("lzh coder");
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        Crew::Block& block = c.blocks[c.coderBlock];
        c.toCoder.wait(lock, [&] { return c.quit || block.withCoder; });
        if (!block.withCoder) return;
        lock.unlock();
        for (u32 k = 0; k < block.count; ++k) Code(block.tokens[k]);
        codec.FlushOutput();
        const bool bad = target->GetStatus() != STRM_OK;
        lock.lock();
        block.withCoder = false;
        c.coderBlock ^= 1;
        c.failed = c.failed || bad;
        c.toCaller.notify_one();
    }
}

void LZHWStream::StartLanes(const Piece& piece, u32 slot, u32 active, bool onThreads) {
    std::memcpy(pieceOwner[slot], owner, sizeof owner);
    // Room for a record per insertion, so that the lanes never allocate.
    for (u32 k = 0; k < active; ++k) {
        lanes[k]->found[slot].clear();
        lanes[k]->found[slot].reserve(piece.writeSteps + piece.flushSteps + F + 1);
    }
    if (!onThreads) {
        for (u32 k = 0; k < active; ++k) RunLane(*lanes[k], k, pieceOwner[slot], piece, lanes[k]->found[slot]);
        return;
    }
    Crew& c = *crew;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.piece = piece;
        c.slot = slot;
        c.active = active;
        c.handed = 0;
        c.running = active;
    }
    c.toLanes.notify_all();
}

void LZHWStream::WaitLanes() {
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    // Lanes no thread has taken yet (their threads are slow to get a core)
    // run here rather than hold up the round.
    while (c.handed < c.active) c.RunNextLane(*this, lock);
    c.toCaller.wait(lock, [&] { return c.running == 0; });
}

void LZHWStream::WaitCoder() {
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    c.toCaller.wait(lock, [&] { return !c.blocks[0].withCoder && !c.blocks[1].withCoder; });
}

void LZHWStream::NextMatch(int node, u32 slot) {
    const u32 k = pieceOwner[slot][ring[node]];
    const u32 m = lanes[k]->found[slot][cursor[k]++];
    matchLength = static_cast<int>(m >> 16);
    matchPosition = static_cast<int>(m & 0xFFFF);
}

void LZHWStream::ReplaySteps(const u8* in, const u8* const end, u32 slot) {
    // The steps of a Write after the look-ahead is full, emitting into
    // tokenOut (len is F: no match is cut short). Everything the loop changes
    // is in locals, which the stores into the ring cannot touch.
    const u8* const own = pieceOwner[slot];
    const u32* records[kLanes];
    for (u32 k = 0; k < kLanes; ++k) records[k] = lanes[k] ? lanes[k]->found[slot].data() + cursor[k] : nullptr;
    u8* const text = ring;
    u32* out = tokenOut;
    int at = s;
    int node = r;
    int step = i;
    int last = lastMatchLength;
    int length = matchLength;
    int position = matchPosition;
    inputCount += static_cast<u32>(end - in);
    for (;;) {
        if (step >= last) {
            if (length <= THRESHOLD) {
                length = 1;
                *out++ = text[node];
            } else {
                *out++ = static_cast<u32>(255 - THRESHOLD + length) | (static_cast<u32>(position) << 16);
            }
            last = length;
            step = 0;
        }
        if (in == end) break;
        const u8 c = *in++;
        text[at] = c;
        if (at < F - 1) text[at + N] = c;
        at = (at + 1) & (N - 1);
        node = (node + 1) & (N - 1);
        const u32 m = *records[own[text[node]]]++;
        length = static_cast<int>(m >> 16);
        position = static_cast<int>(m & 0xFFFF);
        ++step;
    }
    tokenOut = out;
    s = at;
    r = node;
    i = step;
    lastMatchLength = last;
    matchLength = length;
    matchPosition = position;
}

bool LZHWStream::RunPieces(const u8* in, const u8* const end, bool prime, bool flush) {
    const u32 active = threads;
    MakeLanes(active);
    const bool onThreads = active > 1 && StartCrew();
    ShareRing(active);
    Piece piece;
    piece.prime = prime;
    piece.s = s;
    piece.r = r;
    if (flush) {
        piece.flushSteps = static_cast<u32>(len);
        piece.flushLen = len;
        Rebalance(ring + r, static_cast<u32>(len), ring, active);
    } else {
        piece.data = in;
        piece.writeSteps = std::min<u32>(static_cast<u32>(end - in), pieceSteps);
        Rebalance(piece.data, piece.writeSteps, ring, active);
    }
    StartLanes(piece, 0, active, onThreads);
    std::vector<u32> here;  // the tokens of a piece when there is no coder
    for (u32 slot = 0;; slot ^= 1) {
        if (onThreads) WaitLanes();
        // The lanes find the matches of the next piece while the steps of
        // this one are taken again in order, from the matches recorded.
        const u8* const pieceEnd = in + piece.writeSteps;
        const bool more = !flush && pieceEnd != end;
        Piece next;
        if (more) {
            next.data = pieceEnd;
            next.writeSteps = std::min<u32>(static_cast<u32>(end - pieceEnd), pieceSteps);
            next.s = (piece.s + static_cast<int>(piece.writeSteps)) & (N - 1);
            next.r = (piece.r + static_cast<int>(piece.writeSteps)) & (N - 1);
            // The lanes' rings are where the piece just recorded left them.
            Rebalance(next.data, next.writeSteps, lanes[0]->ring, active);
            StartLanes(next, slot ^ 1, active, onThreads);
        }
        // The tokens go to a block for the coder, once it has handed the
        // block back; else they are coded here.
        const std::size_t room = std::size_t{piece.writeSteps} + piece.flushSteps + 1;
        Crew::Block* block = nullptr;
        if (onThreads) {
            Crew& c = *crew;
            std::unique_lock<std::mutex> lock(c.mutex);
            block = &c.blocks[c.callerBlock];
            c.toCaller.wait(lock, [&] { return c.failed || !block->withCoder; });
            if (c.failed) {
                lock.unlock();
                if (more) WaitLanes();
                WaitCoder();
                TargetFailed();
                return false;
            }
            lock.unlock();
            if (block->tokens.size() < room) block->tokens.resize(room);
            tokenOut = block->tokens.data();
        } else {
            if (here.size() < room) here.resize(room);
            tokenOut = here.data();
        }
        for (u32& c : cursor) c = 0;
        if (piece.prime) {
            for (int k = 1; k <= F; ++k) NextMatch(r - k, slot);
            NextMatch(r, slot);
            primed = true;
        }
        if (!flush) {
            ReplaySteps(in, pieceEnd, slot);
            in = pieceEnd;
        } else {
            while (len > 0) {
                if (i >= lastMatchLength) Emit();
                while (i < lastMatchLength) {
                    s = (s + 1) & (N - 1);
                    r = (r + 1) & (N - 1);
                    ++inputCount;
                    ++i;
                    if (--len) NextMatch(r, slot);
                }
            }
        }
        if (onThreads) {
            Crew& c = *crew;
            {
                std::lock_guard<std::mutex> lock(c.mutex);
                block->count = static_cast<u32>(tokenOut - block->tokens.data());
                block->withCoder = true;
                c.callerBlock ^= 1;
            }
            tokenOut = nullptr;
            c.toCoder.notify_one();
        } else {
            for (const u32* token = here.data(); token != tokenOut; ++token) Code(*token);
            tokenOut = nullptr;
            codec.FlushOutput();
            if (TargetFailed()) return false;
        }
        if (!more) break;
        piece = next;
    }
    if (onThreads) WaitCoder();
    return !TargetFailed();
}

// ---- Writing and flushing ----------------------------------------------------------

void LZHWStream::WriteSteps(const u8* in, const u8* end) {
    // The tree work of a step (deleting the oldest node, taking the new byte,
    // inserting the next node) does not depend on what is emitted; only the
    // emitting reads the match of the node inserted last.
    for (;;) {
        if (i >= lastMatchLength) Emit();
        if (in == end) return;
        // The node deleted a few steps on, and its parent, which the deletion
        // relinks: their words are far apart in the trees.
        const u32 ahead = static_cast<u32>(s + 4) & (N - 1);
        const Lane& aheadLane = LaneOf(static_cast<int>(ahead));
        __builtin_prefetch(&aheadLane.nodes[ahead]);
        __builtin_prefetch(&aheadLane.nodes[aheadLane.dad[ahead]]);
        const int s1 = (s + 1) & (N - 1);
        const int r1 = (r + 1) & (N - 1);
        const int r2 = (r + 2) & (N - 1);
        if (end - in >= 2 && ring[r1] != ring[r2] && ring[s1] != ring[r1]) {
            // Two steps at once: the second deletion and the first insertion
            // work on different trees, and so do the two insertions, so the
            // deletion can go first and the insertions be walked side by side.
            DeleteNode(s);
            ring[s] = in[0];
            if (s < F - 1) ring[s + N] = in[0];
            DeleteNode(s1);
            ring[s1] = in[1];
            if (s1 < F - 1) ring[s1 + N] = in[1];
            in += 2;
            s = (s + 2) & (N - 1);
            int firstLength = 0;
            int firstPosition = 0;
            InsertTwo(r1, r2, firstLength, firstPosition);
            inputCount += 2;
            if (++i >= lastMatchLength) {
                // The first step ends the token: emit at its position, on its
                // match.
                const int secondLength = matchLength;
                const int secondPosition = matchPosition;
                matchLength = firstLength;
                matchPosition = firstPosition;
                r = r1;
                Emit();
                matchLength = secondLength;
                matchPosition = secondPosition;
            }
            r = r2;
            ++i;
            continue;
        }
        const u8 c = *in++;
        DeleteNode(s);
        ring[s] = c;
        if (s < F - 1) ring[s + N] = c;
        s = s1;
        r = r1;
        InsertNode(r);
        ++inputCount;
        ++i;
    }
}

bool LZHWStream::Write(u32 size, const void* data) {
    writtenCount += size;
    if (!target) return false;
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    const u8* in = static_cast<const u8*>(data);
    const u8* const end = in + size;
    bool prime = false;
    if (!primed) {
        while (len < F) {
            if (in == end) return true;
            ring[r + len++] = *in++;
            ++inputCount;
        }
        prime = true;
    }
    const u32 steps = static_cast<u32>(end - in);
    if (!UseLanes(steps + (prime ? F + 1 : 0))) {
        if (prime) Prime();
        WriteSteps(in, end);
        codec.FlushOutput();
        return !TargetFailed();
    }
    return RunPieces(in, end, prime, false);
}

void LZHWStream::FlushSteps() {
    while (len > 0) {
        if (i >= lastMatchLength) Emit();
        while (i < lastMatchLength) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            ++inputCount;
            ++i;
            if (--len) InsertNode(r);
        }
    }
}

bool LZHWStream::Flush() {
    if (!target) return false;
    const bool prime = !primed;
    if (!UseLanes(static_cast<u32>(len) + (prime ? F + 1 : 0))) {
        if (prime) Prime();
        FlushSteps();
    } else {
        RunPieces(nullptr, nullptr, prime, true);
    }
    codec.EncodeEnd();
    const bool ok = status == STRM_OK && !TargetFailed();
    target = nullptr;
    status = STRM_NOT_ATTACHED;
    return ok;
}

u32 LZHWStream::GetPosition() { return writtenCount; }

bool LZHWStream::SetPosition(i32 pos) {
    if (pos >= 0 && static_cast<u32>(pos) == inputCount) return true;
    status = STRM_ILLEGAL;
    return false;
}

u32 LZHWStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return STRM_KIND_LZH_WRITE;
        case STRM_CAP_WRITE:
        case STRM_CAP_FILTER: return 1;
        default: return 0;
    }
}

bool LZHWStream::Read(u32, void*) {
    status = STRM_ILLEGAL;
    return false;
}

void LZHWStream::Close() {
    if (!target) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    Flush();
}
