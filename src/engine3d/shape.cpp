// The shape's queries: names, detail levels, subsequence and keyframe searches,
// position wrapping and transform blending; the mesh's contact list and the
// material view.
#include "engine3d/shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/blockstream.h"

namespace VX {

namespace {

// Answers lookups on a shape's arrays and blends the transforms they lead to. A caller wraps a
// position into 0..1, finds a node's or object's subsequence for a sequence, picks the keyframe
// pair around the position, and passes that pair and its fraction to one of the interpolators. The
// searches rely on sorted runs and do not check the indices they are given. Apart from the contact
// list, which grows a block it owns, the functions here leave the shape unchanged and report
// through return values and out pointers.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Shape::Mesh::~Mesh() = default;

Shape::Mesh::ContactList::~ContactList() { std::free(block); }

const Shape::Mesh::Contact* Shape::Mesh::ContactList::Data() const {
    return reinterpret_cast<const Contact*>(block + 1);
}

// The block's size counts its header too, so that is taken off to leave the room for contacts.
u32 Shape::Mesh::ContactList::CapacityBytes() const {
    return block != nullptr ? block->size - static_cast<u32>(sizeof(TaggedBlockHeader)) : 0u;
}

bool Shape::Mesh::ContactList::Append(const Contact& contact) {
    const u64 needed = static_cast<u64>(count + 1) * sizeof(Contact);
    if (needed > CapacityBytes()) {
        if (needed > INT32_MAX) return false;
        // Grows to exactly the bytes needed, with no spare room. On failure neither block nor
        // count is touched, so the list keeps its old state.
        TaggedBlockHeader* grown = AllocTaggedBlock(block, static_cast<i32>(needed));
        if (grown == nullptr) return false;
        block = grown;
    }
    std::memcpy(reinterpret_cast<u8*>(block + 1) + static_cast<std::size_t>(count) * sizeof(Contact), &contact,
                sizeof(Contact));
    ++count;
    return true;
}

bool InvertPlacement(const TMat3F& m, TMat3F* out) {
    const f32* a = m.m;
    // Cofactors of the row-major 3x3 part; its inverse is their transpose
    // over the determinant.
    const f64 c00 = static_cast<f64>(a[4]) * a[8] - static_cast<f64>(a[5]) * a[7];
    const f64 c01 = static_cast<f64>(a[5]) * a[6] - static_cast<f64>(a[3]) * a[8];
    const f64 c02 = static_cast<f64>(a[3]) * a[7] - static_cast<f64>(a[4]) * a[6];
    const f64 det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    // Written as a negated comparison so that a NaN determinant is refused along with a flat
    // matrix; out is not written in that case.
    if (!(std::fabs(det) > 1e-20) || !std::isfinite(det)) return false;
    const f64 k = 1.0 / det;
    TMat3F r;
    r.m[0] = static_cast<f32>(c00 * k);
    r.m[1] = static_cast<f32>((static_cast<f64>(a[2]) * a[7] - static_cast<f64>(a[1]) * a[8]) * k);
    r.m[2] = static_cast<f32>((static_cast<f64>(a[1]) * a[5] - static_cast<f64>(a[2]) * a[4]) * k);
    r.m[3] = static_cast<f32>(c01 * k);
    r.m[4] = static_cast<f32>((static_cast<f64>(a[0]) * a[8] - static_cast<f64>(a[2]) * a[6]) * k);
    r.m[5] = static_cast<f32>((static_cast<f64>(a[2]) * a[3] - static_cast<f64>(a[0]) * a[5]) * k);
    r.m[6] = static_cast<f32>(c02 * k);
    r.m[7] = static_cast<f32>((static_cast<f64>(a[1]) * a[6] - static_cast<f64>(a[0]) * a[7]) * k);
    r.m[8] = static_cast<f32>((static_cast<f64>(a[0]) * a[4] - static_cast<f64>(a[1]) * a[3]) * k);
    r.flags = m.flags;
    // p maps to the origin: p' = -p x inverse.
    r.p = Point3F{0, 0, 0};
    Point3F moved;
    const Point3F negated{-m.p.x, -m.p.y, -m.p.z};
    // r.p is still zero, so this applies the inverse 3x3 part alone. For a uniform scale of 2 at
    // (4, 0, 0) the inverse scales by 0.5 and the new position is (-2, 0, 0).
    TransformPoint(&negated, &r, &moved);
    r.p = moved;
    *out = r;
    return true;
}

MeshMaterial* MeshMaterialView::At(i32 index) const {
    // Summed in 64 bits so that a large base plus index cannot overflow before the range test.
    const i64 i = static_cast<i64>(baseIndex) + index;
    if (data == nullptr || element == nullptr || i < 0 || i >= count) return nullptr;
    return element(data, static_cast<i32>(i));
}

// Unlike PackQuat, this truncates and does not clamp: -0.5 scales to -16383.5 and packs to -16383.
// The last cast keeps the low 16 bits, so the out-of-range value 0x80000000 ends as 0.
i16 Shape::PackTowardZero(f32 value) {
    const f32 scaled = value * 32767.0f;
    // A product outside the i32 range (or NaN) converts to 0x80000000 first,
    // as the program's own float conversions do.
    const i32 whole = (scaled > -2147483648.0f && scaled < 2147483648.0f) ? static_cast<i32>(scaled)
                                                                            : std::numeric_limits<i32>::min();
    return static_cast<i16>(whole);
}

void Shape::Sequence::WrapPosition(f32* position, i32* wraps) const {
    f32 p = *position;
    *wraps = 0;
    // Exactly 1 counts as in range and stays 1, though a cyclic 2.0 becomes 0 with two wraps.
    if (p >= 0.0f && p <= 1.0f) return;
    if (!std::isfinite(p)) {
        *position = 0.0f;
        return;
    }
    if (cyclic == 0) {
        *position = p < 0.0f ? 0.0f : 1.0f;
        return;
    }
    // Floor rather than truncation keeps the result from going negative: 2.25 gives 0.25 and 2
    // wraps, -0.25 gives 0.75 and -1 wraps.
    const f32 whole = std::floor(p);
    // A whole part beyond the i32 range has no exact count of wraps.
    if (whole >= 2147483648.0f) {
        *wraps = std::numeric_limits<i32>::max();
    } else if (whole < -2147483648.0f) {
        *wraps = std::numeric_limits<i32>::min();
    } else {
        *wraps = static_cast<i32>(whole);
    }
    *position = p - whole;
}

i32 Shape::LookupName(const char* name) const {
    if (name == nullptr) return -1;
    for (i32 i = 0; i < names.Count(); ++i) {
        const char* stored = names[i].text;
        u32 k = 0;
        while (k < kNameSize && stored[k] != 0 && Lower(stored[k]) == Lower(name[k])) ++k;
        // Both strings must end at the same place, so a prefix does not match, nor does a stored
        // text with no terminator within kNameSize.
        if (k < kNameSize && stored[k] == 0 && name[k] == 0) return i;
    }
    return -1;
}

// Returns the first detail whose size is strictly below the magnitude, so the order of the list
// matters. With sizes 100, 40, 10, a size of 60 gives 1, 40 gives 2 and 5 gives -1. A list of
// fewer than two gives 0 whatever the size.
i32 Shape::SelectDetail(f32 size) const {
    if (details.Count() < 2) return 0;
    const f32 magnitude = std::fabs(size);
    for (i32 i = 0; i < details.Count(); ++i)
        if (magnitude > details[i].size) return i;
    return -1;
}

const Shape::SubSequence* Shape::FindSubSequence(i32 count, i32 first, i32 sequence) const {
    if (count <= 0) return nullptr;
    // Both bounds exclusive, so that every entry of the run can be probed
    // (an inclusive lower bound would never return to the run's first entry).
    i32 lower = first - 1;
    i32 upper = first + count;
    // Runs usually hold every sequence, so the sequence index is the best
    // first guess.
    i32 probe = (sequence >= 0 && sequence < count) ? first + sequence : first + count / 2;
    // Needs the run sorted by rising sequence. For sequences 0, 2, 5 at entries 10 to 12, a search
    // for 2 probes 12, then 10, then 11.
    for (;;) {
        const i32 found = subSequences[probe].sequence;
        if (found == sequence) return &subSequences[probe];
        if (found > sequence) {
            upper = probe;
        } else {
            lower = probe;
        }
        if (lower + 1 >= upper) return nullptr;
        probe = (lower + upper) / 2;
    }
}

const Shape::SubSequence* Shape::FindNodeSubSequence(i32 node, i32 sequence) const {
    return FindSubSequence(nodes[node].subSequenceCount, nodes[node].firstSubSequence, sequence);
}

const Shape::SubSequence* Shape::FindObjectSubSequence(i32 object, i32 sequence) const {
    return FindSubSequence(objects[object].subSequenceCount, objects[object].firstSubSequence, sequence);
}

i32 Shape::FindKeyframe(const SubSequence& sub, f32 p) const {
    const i32 first = sub.firstKeyframe;
    const i32 last = first + sub.keyframeCount - 1;
    // Scans back from the end, so among keyframes with equal positions the last one wins.
    for (i32 i = last; i >= first; --i)
        if (!(keyframes[i].position > p)) return i;
    // Before the first keyframe a cyclic sequence is still showing the last one of the previous
    // lap; any other holds its first.
    return sequences[sub.sequence].cyclic != 0 ? last : first;
}

// Bisects to the last keyframe at or before p (k1) and the first at or after it (k2), with first -
// 1 and end standing for "none". The run must hold at least one keyframe, in rising position
// order.
void Shape::FindKeyframePair(const SubSequence& sub, f32 p, i32* k1Out, i32* k2Out, f32* fraction,
                             bool* visible) const {
    const i32 first = sub.firstKeyframe;
    const i32 count = sub.keyframeCount;
    const i32 end = first + count;
    auto at = [this](i32 i) { return keyframes[i].position; };

    i32 k1 = first - 1;
    i32 k2 = end;
    // The first probe is proportional to p; a position outside 0..1 (or NaN)
    // would put it outside the run, so it is held to the run.
    const f32 guess = (static_cast<f32>(count) - 0.01f) * p + static_cast<f32>(first);
    i32 i = first;
    if (guess >= static_cast<f32>(end - 1)) {
        i = end - 1;
    } else if (guess > static_cast<f32>(first)) {
        i = static_cast<i32>(guess);
    }
    while (k1 + 1 < k2) {
        const f32 kp = at(i);
        // Within 0.001 of a keyframe both tests pass, so k1 and k2 meet on it and the search stops
        // with an exact hit.
        const bool below = kp <= p + 0.001f;
        const bool above = kp >= p - 0.001f;
        if (!below && !above) {
            // Only a NaN compares neither way; without this the bisection
            // would never narrow.
            k1 = k2 = i;
            break;
        }
        if (below) k1 = i;
        if (above) k2 = i;
        i = (k1 + k2) >> 1;
    }

    f32 f = 0.0f;
    if (sequences[sub.sequence].cyclic != 0) {
        bool fromLast = false;
        f32 span = 0.0f;
        // The gap across the lap's end is measured by adding 1. With keyframes at 0.2 and 0.8 the
        // span is 0.4, so p = 0.1 gives (1.1 - 0.8) / 0.4 = 0.75 and p = 0.9 gives 0.25.
        if (k1 < first) {
            k1 = end - 1;
            span = at(k2) + 1.0f - at(k1);
            fromLast = true;
        } else if (k2 == end) {
            k2 = first;
            span = at(first) + 1.0f - at(k1);
        } else {
            span = at(k2) - at(k1);
        }
        if (k1 == k2) {
            f = 0.0f;
        } else if (span * span < 1e-12f) {
            // Too short a span to divide by, so the fraction picks one end outright: k1 if p lies
            // within 1e-6 of it, else k2.
            const f32 d = p - at(k1);
            f = d * d >= 1e-12f ? 1.0f : 0.0f;
        } else {
            f = ((fromLast ? p + 1.0f : p) - at(k1)) / span;
        }
    } else if (k1 < first) {
        k1 = first;
        f = 0.0f;
    } else if (k2 == end) {
        // Past the end of a sequence that does not cycle, both indices name the last keyframe, so
        // the pose holds there.
        k2 = end - 1;
        f = 1.0f;
    } else if (k1 != k2) {
        const f32 span = at(k2) - at(k1);
        f = span == 0.0f ? 0.0f : (p - at(k1)) / span;
    }

    *k1Out = k1;
    *k2Out = k2;
    *fraction = f;
    // Visibility is not blended; it follows k1 until the next keyframe is reached.
    if (visible != nullptr) *visible = (keyframes[k1].flags & kKeyVisible) != 0;
}

// Repacks the blended rotation by truncation, so a component can come out one step nearer zero
// than the key it came from. InterpolateMatrix avoids that by keeping the blend in floats.
void Shape::InterpolateTransform(const Keyframe& k1, const Keyframe& k2, f32 fraction, Transform* out) const {
    const Transform& a = transforms[k1.index];
    const Transform& b = transforms[k2.index];
    QuatF q;
    q.Slerp(UnpackQuat(a), UnpackQuat(b), fraction);
    Transform result;
    result.x = PackTowardZero(q.x);
    result.y = PackTowardZero(q.y);
    result.z = PackTowardZero(q.z);
    result.w = PackTowardZero(q.w);
    const f32 keep = 1.0f - fraction;
    result.translation = {keep * a.translation.x + fraction * b.translation.x,
                          keep * a.translation.y + fraction * b.translation.y,
                          keep * a.translation.z + fraction * b.translation.z};
    *out = result;
}

void Shape::InterpolateMatrix(const Keyframe& k1, const Keyframe& k2, f32 fraction, TMat3F* out) const {
    InterpolateKeys(transforms[k1.index], transforms[k2.index], out, fraction);
}

}  // namespace VX
