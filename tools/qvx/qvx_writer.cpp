// ".qvx" shape files for the tests, the fuzz seeds and the sample data.
#include "qvx/qvx_writer.h"

#include <bit>
#include <cstring>

#include "common/bytes.h"
#include "common/cli.h"

namespace qvx {

namespace {

// Negative values keep their two's complement bits, so a parent of -1 is stored as 0xFFFF here and
// as 0xFFFFFFFF by PutI32.
void PutI16(Bytes& out, i32 v) { le::PutU16(out, static_cast<u32>(v)); }
void PutI32(Bytes& out, i32 v) { le::PutU32(out, static_cast<u32>(v)); }
void PutF32(Bytes& out, f32 v) { le::PutU32(out, std::bit_cast<u32>(v)); }
void PutPoint(Bytes& out, const f32 (&p)[3]) {
    for (f32 v : p) PutF32(out, v);
}
// Bytes a reader must skip; not zero, so that a reader that kept them would show.
void PutDropped(Bytes& out, std::size_t n) { out.insert(out.end(), n, 0xA5); }

// The half step away from zero absorbs float rounding: 100 becomes 100.5 / 32767, which scales
// back to about 100.5 and truncates to 100. An exact 100 / 32767 could come back just below 100
// and truncate to 99.
f32 MidpointFloat(i16 v) {
    const f64 mid = v > 0 ? v + 0.5 : (v < 0 ? v - 0.5 : 0.0);
    return static_cast<f32>(mid / 32767.0);
}

// Takes 20 bytes in version 8, 32 in version 7 and 40 before that.
void PutTransform(Bytes& out, const Transform& t, u32 version) {
    if (version >= 7) {
        for (i16 v : t.rotation) PutI16(out, v);
    } else {
        for (int i = 0; i < 4; ++i) PutF32(out, t.hasFloatRotation ? t.floatRotation[i] : MidpointFloat(t.rotation[i]));
    }
    PutPoint(out, t.translation);
    if (version < 8) PutDropped(out, 12);
}

}  // namespace

// The arrays carry no counts of their own, so a reader depends on the counts at the front and on
// this exact order. Indices and ranges between arrays are written as given, without a check.
Bytes ShapeBody(const ShapeDesc& d, u32 version) {
    Bytes out;
    auto count = [&](std::size_t n) { le::PutU32(out, static_cast<u32>(n)); };
    count(d.nodes.size());
    count(d.sequences.size());
    count(d.subSequences.size());
    count(d.keyframes.size());
    count(d.transforms.size());
    count(d.names.size());
    count(d.objects.size());
    count(d.details.size());
    count(d.meshes.size());
    // These two counts need the same version conditions as their arrays further down; a mismatch
    // would shift everything that follows.
    if (version >= 2) count(d.transitions.size());
    if (version >= 4) count(d.marks.size());

    PutF32(out, d.radius);
    PutPoint(out, d.centre);
    if (version >= 8) {
        PutPoint(out, d.boundsMin);
        PutPoint(out, d.boundsMax);
    }

    for (const Node& n : d.nodes) {
        // The list order is the stored field order. Widening to 32 bits keeps the sign, so a
        // parent of -1 stays -1 in both the 10-byte and the 20-byte record.
        for (i16 v : {n.name, n.parent, n.subSequenceCount, n.firstSubSequence, n.defaultTransform}) {
            if (version >= 8) {
                PutI16(out, v);
            } else {
                PutI32(out, v);
            }
        }
    }
    for (const Sequence& q : d.sequences) {
        PutI32(out, q.name);
        le::PutU32(out, q.cyclic);
        PutF32(out, q.duration);
        PutI32(out, q.priority);
        // The record grows from 16 bytes to 24 in version 4 and to 32 from version 5 on.
        if (version >= 4) {
            PutI32(out, q.markCount);
            PutI32(out, q.firstMark);
        }
        if (version >= 5) {
            PutI32(out, q.materialSubSequenceCount);
            PutI32(out, q.firstMaterialSubSequence);
        }
    }
    for (const SubSequence& u : d.subSequences) {
        for (i16 v : {u.sequence, u.keyframeCount, u.firstKeyframe}) {
            if (version >= 8) {
                PutI16(out, v);
            } else {
                PutI32(out, v);
            }
        }
    }
    for (const Keyframe& k : d.keyframes) {
        PutF32(out, k.position);
        if (version >= 8) {
            le::PutU16(out, k.index);
            le::PutU16(out, k.flags);
        } else if (version >= 3) {
            // The index and two filler bytes make up one word, and the flags get a word of their
            // own: 0x9003 is stored as 0x90000003.
            le::PutU16(out, k.index);
            PutDropped(out, 2);
            // The four high flag bits move to bits 28-31 of the word.
            le::PutU32(out, (k.flags & 0x0FFFu) | (static_cast<u32>(k.flags & 0xF000u) << 16));
        } else {
            // Index and flags share one word, the index in the low 16 bits: index 5 with both
            // flags set gives 0xC0000005.
            u32 word = k.index;
            if (k.flags & 0x8000) word |= 0x80000000u;
            if (k.flags & 0x4000) word |= 0x40000000u;
            le::PutU32(out, word);
        }
    }
    for (const Transform& t : d.transforms) PutTransform(out, t, version);
    for (const std::string& name : d.names) {
        char field[24] = {};
        std::memcpy(field, name.data(), name.size() < 24 ? name.size() : 24);
        out.insert(out.end(), field, field + 24);
    }
    for (const Object& o : d.objects) {
        PutI16(out, o.name);
        le::PutU16(out, o.flags);
        PutI32(out, o.mesh);
        PutI16(out, o.node);
        // Fills the fields so far up to 12 bytes, which keeps the floats or words after them on a
        // 4-byte boundary within the record.
        PutI16(out, 0);
        if (version >= 8) {
            PutPoint(out, o.offset);
            PutI16(out, o.subSequenceCount);
            PutI16(out, o.firstSubSequence);
        } else {
            // A whole matrix: flags (rotation and translation), a 3x3 that a
            // reader ignores, then the translation it keeps.
            le::PutU32(out, 3);
            // The values run from 2 to 10 and form no rotation, so a reader that applied them
            // would give visibly wrong results.
            for (int i = 0; i < 9; ++i) PutF32(out, static_cast<f32>(i + 2));
            PutPoint(out, o.offset);
            PutI32(out, o.subSequenceCount);
            PutI32(out, o.firstSubSequence);
        }
    }
    for (const Detail& x : d.details) {
        PutI32(out, x.node);
        PutF32(out, x.size);
    }
    if (version >= 2) {
        for (const Transition& t : d.transitions) {
            PutI32(out, t.startSequence);
            PutI32(out, t.endSequence);
            PutF32(out, t.startPosition);
            PutF32(out, t.endPosition);
            PutF32(out, t.duration);
            // Transitions share the transform's layout, so their size also changes at versions 7
            // and 8.
            PutTransform(out, t.transform, version);
        }
    }
    if (version >= 4) {
        for (const Mark& m : d.marks) {
            le::PutU32(out, m.words[0]);
            le::PutU32(out, m.words[1]);
        }
    }
    if (version >= 5) PutI32(out, d.materialSlotCount);
    if (version >= 6) PutI32(out, d.alwaysNode);
    // Copied without a separator or length; each mesh must already be a complete, padded block so
    // that the next one starts where a reader expects it.
    for (const Bytes& mesh : d.meshes) out.insert(out.end(), mesh.begin(), mesh.end());
    // The flag is written even when there is no list, and it alone decides: bytes in materialList
    // are left out while hasMaterialList is false.
    le::PutU32(out, d.hasMaterialList ? 1 : 0);
    if (d.hasMaterialList) out.insert(out.end(), d.materialList.begin(), d.materialList.end());
    return out;
}

Bytes PersistentBlock(const char* className, u32 version, const Bytes& body) {
    Bytes inner;
    // The length excludes the NUL. "VX::Shape" has 9 characters, so 2 + 9 + 1 pad + 4 for the
    // version make 16; with the 8-byte block header the body starts at 24, the value of
    // kShapeBodyOffset, which a change of name or framing must keep in step.
    const std::size_t length = std::strlen(className);
    le::PutU16(inner, static_cast<u32>(length));
    inner.insert(inner.end(), className, className + length);
    if (length % 2 != 0) inner.push_back(0);
    le::PutU32(inner, version);
    inner.insert(inner.end(), body.begin(), body.end());
    Bytes out;
    le::PutTag(out, "PERS");
    // Written before the outer pad byte, which is therefore not counted in the block size.
    le::PutU32(out, static_cast<u32>(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    if (inner.size() % 2 != 0) out.push_back(0);
    return out;
}

Bytes ShapeBytes(const ShapeDesc& desc, u32 version) {
    // The same version goes to the frame and to the body, because the stored number tells a reader
    // which record layouts to expect.
    return PersistentBlock("VX::Shape", version, ShapeBody(desc, version));
}

bool WriteShapeFile(const std::string& hostPath, const ShapeDesc& desc, u32 version) {
    return cli::WriteHostFile(hostPath, ShapeBytes(desc, version));
}

}  // namespace qvx
