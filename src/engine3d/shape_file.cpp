// The stored shape: reading versions 1 to 8 into the version-8 model, with
// the index checks that keep a bad file from reaching the instances;
// writing version 8; the persistence registration and the ".qvx" resource type.
#include <cstring>
#include <vector>

#include "core/readgrow.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"

namespace VX {

namespace {

Persistent::TaggedClass<Shape> shapeClass("VX::Shape", Persistent::TAG_PERS);

using Persistent::PERSIST_OK;
using Persistent::PERSIST_READ_FAILED;
using Persistent::PERSIST_WRITE_FAILED;

// Walks the bytes of one array; the caller has read exactly count * record
// size bytes, so no bounds are checked here.
class Cursor {
public:
    explicit Cursor(const std::vector<u8>& bytes) : at(bytes.data()) {}
    template <typename T>
    T Get() {
        T value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    void Skip(u32 n) { at += n; }

private:
    const u8* at;
};

Point3F GetPoint(Cursor& c) {
    Point3F p;
    p.x = c.Get<f32>();
    p.y = c.Get<f32>();
    p.z = c.Get<f32>();
    return p;
}

// Record sizes of one stored version.
struct Layout {
    explicit Layout(u32 v)
        : node(v >= 8 ? 10 : 20),
          sequence(v >= 5 ? 32 : (v == 4 ? 24 : 16)),
          subSequence(v >= 8 ? 6 : 12),
          keyframe(v >= 8 ? 8 : (v >= 3 ? 12 : 8)),
          transform(v >= 8 ? 20 : (v == 7 ? 32 : 40)),
          object(v >= 8 ? 28 : 72),
          transition(20 + transform) {}
    u32 node, sequence, subSequence, keyframe, transform, object, transition;
    static constexpr u32 kName = Shape::kNameSize;
    static constexpr u32 kDetail = 8;
    static constexpr u32 kMark = 8;
};

Shape::Transform GetTransform(Cursor& c, u32 version) {
    Shape::Transform t;
    if (version >= 7) {
        t.x = c.Get<i16>();
        t.y = c.Get<i16>();
        t.z = c.Get<i16>();
        t.w = c.Get<i16>();
    } else {
        t.x = Shape::PackTowardZero(c.Get<f32>());
        t.y = Shape::PackTowardZero(c.Get<f32>());
        t.z = Shape::PackTowardZero(c.Get<f32>());
        t.w = Shape::PackTowardZero(c.Get<f32>());
    }
    t.translation = GetPoint(c);
    if (version < 8) c.Skip(12);
    return t;
}

// Reads count records of `size` bytes and converts each with parse. The
// storage grows only as the bytes arrive, so a count the stream cannot back
// fails without allocating it.
template <typename T, typename Parse>
bool ReadRecords(StreamIO* s, u32 count, u32 size, Vector<T>* out, Parse parse) {
    const u64 total = static_cast<u64>(count) * size;
    if (total > UINT32_MAX) return false;
    std::vector<u8> bytes;
    if (!ReadGrowing(s, static_cast<u32>(total), &bytes)) return false;
    if (count == 0) return true;
    if (!out->SetSize(static_cast<i32>(count))) return false;
    Cursor c(bytes);
    for (u32 i = 0; i < count; ++i) (*out)[static_cast<i32>(i)] = parse(c);
    return true;
}

bool InTable(i32 index, i32 count) { return index >= 0 && index < count; }

// A run of count records from first lies within a table of `size` records.
bool RunFits(i32 count, i32 first, i32 size) {
    if (count < 0) return false;
    if (count == 0) return true;
    return first >= 0 && static_cast<i64>(first) + count <= size;
}

// Writes values field by field and remembers whether every write went through.
class Out {
public:
    explicit Out(StreamIO* stream) : s(stream) {}
    template <typename T>
    void Put(const T& value) {
        if (ok) ok = s->WriteValue(value);
    }
    void PutPoint(const Point3F& p) {
        Put(p.x);
        Put(p.y);
        Put(p.z);
    }
    void PutTransform(const Shape::Transform& t) {
        Put(t.x);
        Put(t.y);
        Put(t.z);
        Put(t.w);
        PutPoint(t.translation);
    }
    bool ok = true;

private:
    StreamIO* s;
};

}  // namespace

Shape::~Shape() { Clear(); }

void Shape::Clear() {
    for (Mesh* mesh : meshes) delete mesh;
    delete materialList;
    materialList = nullptr;
    nodes.SetSize(0);
    sequences.SetSize(0);
    transitions.SetSize(0);
    subSequences.SetSize(0);
    keyframes.SetSize(0);
    transforms.SetSize(0);
    names.SetSize(0);
    objects.SetSize(0);
    meshes.SetSize(0);
    details.SetSize(0);
    sequenceMarks.SetSize(0);
    radius = 0;
    centre = {};
    bounds = {};
    materialSlotCount = 0;
    alwaysNode = -1;
}

Persistent::AbstractTaggedClass* Shape::GetTaggedClass() { return &shapeClass; }

i32 Shape::Read(StreamIO* s, u32 version, i32) {
    Clear();
    if (version < 1 || version > kVersion) return PERSIST_READ_FAILED;
    const Layout size(version);

    enum { kNodes, kSequences, kSubSequences, kKeyframes, kTransforms, kNames, kObjects, kDetails, kMeshes,
           kTransitions, kMarks, kCountCount };
    u32 counts[kCountCount] = {};
    const u32 stored = version >= 4 ? 11 : (version >= 2 ? 10 : 9);
    for (u32 i = 0; i < stored; ++i)
        if (!s->ReadValue(&counts[i])) return PERSIST_READ_FAILED;

    if (!s->ReadValue(&radius) || !s->ReadValue(&centre.x) || !s->ReadValue(&centre.y) ||
        !s->ReadValue(&centre.z))
        return PERSIST_READ_FAILED;
    if (version >= 8) {
        f32 corners[6];
        for (f32& v : corners)
            if (!s->ReadValue(&v)) return PERSIST_READ_FAILED;
        bounds = {{corners[0], corners[1], corners[2]}, {corners[3], corners[4], corners[5]}};
    } else {
        bounds = {{centre.x - radius, centre.y - radius, centre.z - radius},
                  {centre.x + radius, centre.y + radius, centre.z + radius}};
    }

    const bool arrays =
        ReadRecords(s, counts[kNodes], size.node, &nodes,
                    [version](Cursor& c) {
                        Node n;
                        if (version >= 8) {
                            n.name = c.Get<i16>();
                            n.parent = c.Get<i16>();
                            n.subSequenceCount = c.Get<i16>();
                            n.firstSubSequence = c.Get<i16>();
                            n.defaultTransform = c.Get<i16>();
                        } else {
                            n.name = static_cast<i16>(c.Get<i32>());
                            n.parent = static_cast<i16>(c.Get<i32>());
                            n.subSequenceCount = static_cast<i16>(c.Get<i32>());
                            n.firstSubSequence = static_cast<i16>(c.Get<i32>());
                            n.defaultTransform = static_cast<i16>(c.Get<i32>());
                        }
                        return n;
                    }) &&
        ReadRecords(s, counts[kSequences], size.sequence, &sequences,
                    [version](Cursor& c) {
                        Sequence q{};
                        q.name = c.Get<i32>();
                        q.cyclic = c.Get<u32>();
                        q.duration = c.Get<f32>();
                        q.priority = c.Get<i32>();
                        if (version >= 4) {
                            q.markCount = c.Get<i32>();
                            q.firstMark = c.Get<i32>();
                        }
                        if (version >= 5) {
                            q.materialSubSequenceCount = c.Get<i32>();
                            q.firstMaterialSubSequence = c.Get<i32>();
                        }
                        return q;
                    }) &&
        ReadRecords(s, counts[kSubSequences], size.subSequence, &subSequences,
                    [version](Cursor& c) {
                        SubSequence u;
                        if (version >= 8) {
                            u.sequence = c.Get<i16>();
                            u.keyframeCount = c.Get<i16>();
                            u.firstKeyframe = c.Get<i16>();
                        } else {
                            u.sequence = static_cast<i16>(c.Get<i32>());
                            u.keyframeCount = static_cast<i16>(c.Get<i32>());
                            u.firstKeyframe = static_cast<i16>(c.Get<i32>());
                        }
                        return u;
                    }) &&
        ReadRecords(s, counts[kKeyframes], size.keyframe, &keyframes,
                    [version](Cursor& c) {
                        Keyframe k;
                        k.position = c.Get<f32>();
                        if (version >= 8) {
                            k.index = c.Get<u16>();
                            k.flags = c.Get<u16>();
                        } else if (version >= 3) {
                            k.index = c.Get<u16>();
                            c.Skip(2);
                            const u32 word = c.Get<u32>();
                            // Bits 28-31 of the old word are the four high flag bits.
                            k.flags = static_cast<u16>(word | (word >> 16 & 0xF000));
                        } else {
                            const u32 word = c.Get<u32>();
                            k.index = static_cast<u16>(word);
                            k.flags = static_cast<u16>(kKeySetsFrame | ((word & 0x80000000u) ? kKeyVisible : 0) |
                                                       ((word & 0x40000000u) ? kKeySetsVisibility : 0));
                        }
                        return k;
                    }) &&
        ReadRecords(s, counts[kTransforms], size.transform, &transforms,
                    [version](Cursor& c) { return GetTransform(c, version); }) &&
        ReadRecords(s, counts[kNames], Layout::kName, &names,
                    [](Cursor& c) {
                        Name n;
                        for (char& ch : n.text) ch = static_cast<char>(c.Get<u8>());
                        return n;
                    }) &&
        ReadRecords(s, counts[kObjects], size.object, &objects,
                    [version](Cursor& c) {
                        Object o{};
                        o.name = c.Get<i16>();
                        o.flags = c.Get<u16>();
                        o.mesh = c.Get<i32>();
                        o.node = c.Get<i16>();
                        c.Skip(2);
                        if (version >= 8) {
                            o.offset = GetPoint(c);
                            o.subSequenceCount = c.Get<i16>();
                            o.firstSubSequence = c.Get<i16>();
                        } else {
                            // A whole matrix was stored: flags, 3x3, then the
                            // translation, which is all that is kept.
                            c.Skip(40);
                            o.offset = GetPoint(c);
                            o.subSequenceCount = static_cast<i16>(c.Get<i32>());
                            o.firstSubSequence = static_cast<i16>(c.Get<i32>());
                        }
                        return o;
                    }) &&
        ReadRecords(s, counts[kDetails], Layout::kDetail, &details,
                    [](Cursor& c) {
                        Detail d;
                        d.node = c.Get<i32>();
                        d.size = c.Get<f32>();
                        return d;
                    }) &&
        ReadRecords(s, counts[kTransitions], size.transition, &transitions,
                    [version](Cursor& c) {
                        Transition t;
                        t.startSequence = c.Get<i32>();
                        t.endSequence = c.Get<i32>();
                        t.startPosition = c.Get<f32>();
                        t.endPosition = c.Get<f32>();
                        t.duration = c.Get<f32>();
                        t.transform = GetTransform(c, version);
                        return t;
                    }) &&
        ReadRecords(s, counts[kMarks], Layout::kMark, &sequenceMarks, [](Cursor& c) {
            SequenceMark m;
            m.words[0] = c.Get<u32>();
            m.words[1] = c.Get<u32>();
            return m;
        });
    if (!arrays) return PERSIST_READ_FAILED;
    if (version >= 5 && !s->ReadValue(&materialSlotCount)) return PERSIST_READ_FAILED;
    if (version >= 6 && !s->ReadValue(&alwaysNode)) return PERSIST_READ_FAILED;

    // Every index the instances follow is checked here, once.
    if (counts[kMeshes] > INT32_MAX) return PERSIST_READ_FAILED;
    const i32 meshCount = static_cast<i32>(counts[kMeshes]);
    if (materialSlotCount < 0 || materialSlotCount > kMaxMaterialSlots) return PERSIST_READ_FAILED;
    if (alwaysNode >= nodes.Count()) return PERSIST_READ_FAILED;
    for (const Name& n : names)
        if (std::memchr(n.text, 0, kNameSize) == nullptr) return PERSIST_READ_FAILED;
    for (const SubSequence& u : subSequences) {
        if (!InTable(u.sequence, sequences.Count()) || u.keyframeCount < 1 ||
            !RunFits(u.keyframeCount, u.firstKeyframe, keyframes.Count()))
            return PERSIST_READ_FAILED;
    }
    for (i32 i = 0; i < nodes.Count(); ++i) {
        const Node& n = nodes[i];
        if (!InTable(n.name, names.Count()) || (n.parent != -1 && !InTable(n.parent, i)) ||
            !InTable(n.defaultTransform, transforms.Count()) ||
            !RunFits(n.subSequenceCount, n.firstSubSequence, subSequences.Count()))
            return PERSIST_READ_FAILED;
        for (i32 j = 0; j < n.subSequenceCount; ++j) {
            const SubSequence& u = subSequences[n.firstSubSequence + j];
            for (i32 k = 0; k < u.keyframeCount; ++k)
                if (keyframes[u.firstKeyframe + k].index >= transforms.Count()) return PERSIST_READ_FAILED;
        }
    }
    for (const Sequence& q : sequences) {
        if (!RunFits(q.materialSubSequenceCount, q.firstMaterialSubSequence, subSequences.Count()))
            return PERSIST_READ_FAILED;
        if (materialSlotCount == 0) continue;  // no remap table is written
        for (i32 j = 0; j < q.materialSubSequenceCount; ++j) {
            const SubSequence& u = subSequences[q.firstMaterialSubSequence + j];
            for (i32 k = 0; k < u.keyframeCount; ++k)
                if ((keyframes[u.firstKeyframe + k].flags & kKeyMaterialMask) >= materialSlotCount)
                    return PERSIST_READ_FAILED;
        }
    }
    for (const Object& o : objects) {
        if (!InTable(o.mesh, meshCount) || !InTable(o.node, nodes.Count()) ||
            !RunFits(o.subSequenceCount, o.firstSubSequence, subSequences.Count()))
            return PERSIST_READ_FAILED;
    }
    for (const Detail& d : details)
        if (!InTable(d.node, nodes.Count())) return PERSIST_READ_FAILED;
    for (const Transition& t : transitions)
        if (!InTable(t.startSequence, sequences.Count()) || !InTable(t.endSequence, sequences.Count()))
            return PERSIST_READ_FAILED;

    // Meshes arrive one block at a time, so the table grows with them. A mesh
    // that fails ends the read: objects name every entry, and an empty one
    // would be drawn through.
    for (i32 i = 0; i < meshCount; ++i) {
        i32 status = PERSIST_OK;
        Persistent::Base* loaded = Persistent::Base::Load(s, &status);
        Mesh* mesh = dynamic_cast<Mesh*>(loaded);
        if (mesh == nullptr) {
            delete loaded;
            return status != PERSIST_OK ? status : PERSIST_READ_FAILED;
        }
        if (!meshes.SetSize(i + 1)) {
            delete mesh;
            return PERSIST_READ_FAILED;
        }
        meshes[i] = mesh;
    }

    if (version < 8) {
        for (const Object& o : objects) {
            if (o.node == 0) {
                // A mesh without frames leaves the box around the sphere.
                meshes[o.mesh]->GetBox(0, &bounds);
                break;
            }
        }
    }

    u32 hasMaterialList = 0;
    if (!s->ReadValue(&hasMaterialList)) return PERSIST_READ_FAILED;
    if (hasMaterialList == 0) return PERSIST_OK;
    i32 status = PERSIST_OK;
    Persistent::Base* loaded = Persistent::Base::Load(s, &status);
    materialList = dynamic_cast<MaterialList*>(loaded);
    if (materialList == nullptr) {
        delete loaded;
        return status != PERSIST_OK ? status : PERSIST_READ_FAILED;
    }
    return PERSIST_OK;
}

i32 Shape::Write(StreamIO* s, u32, i32) {
    Out out(s);
    const i32 counts[] = {nodes.Count(),   sequences.Count(), subSequences.Count(), keyframes.Count(),
                          transforms.Count(), names.Count(), objects.Count(),      details.Count(),
                          meshes.Count(),  transitions.Count(), sequenceMarks.Count()};
    for (i32 n : counts) out.Put(static_cast<u32>(n));
    out.Put(radius);
    out.PutPoint(centre);
    out.PutPoint(bounds.min);
    out.PutPoint(bounds.max);
    for (const Node& n : nodes) {
        out.Put(n.name);
        out.Put(n.parent);
        out.Put(n.subSequenceCount);
        out.Put(n.firstSubSequence);
        out.Put(n.defaultTransform);
    }
    for (const Sequence& q : sequences) {
        out.Put(q.name);
        out.Put(q.cyclic);
        out.Put(q.duration);
        out.Put(q.priority);
        out.Put(q.markCount);
        out.Put(q.firstMark);
        out.Put(q.materialSubSequenceCount);
        out.Put(q.firstMaterialSubSequence);
    }
    for (const SubSequence& u : subSequences) {
        out.Put(u.sequence);
        out.Put(u.keyframeCount);
        out.Put(u.firstKeyframe);
    }
    for (const Keyframe& k : keyframes) {
        out.Put(k.position);
        out.Put(k.index);
        out.Put(k.flags);
    }
    for (const Transform& t : transforms) out.PutTransform(t);
    for (const Name& n : names)
        for (char ch : n.text) out.Put(ch);
    for (const Object& o : objects) {
        out.Put(o.name);
        out.Put(o.flags);
        out.Put(o.mesh);
        out.Put(o.node);
        out.Put(o.padding);
        out.PutPoint(o.offset);
        out.Put(o.subSequenceCount);
        out.Put(o.firstSubSequence);
    }
    for (const Detail& d : details) {
        out.Put(d.node);
        out.Put(d.size);
    }
    for (const Transition& t : transitions) {
        out.Put(t.startSequence);
        out.Put(t.endSequence);
        out.Put(t.startPosition);
        out.Put(t.endPosition);
        out.Put(t.duration);
        out.PutTransform(t.transform);
    }
    for (const SequenceMark& m : sequenceMarks) {
        out.Put(m.words[0]);
        out.Put(m.words[1]);
    }
    out.Put(materialSlotCount);
    out.Put(alwaysNode);
    if (!out.ok) return PERSIST_WRITE_FAILED;
    for (Mesh* mesh : meshes)
        if (Store(mesh, s) != PERSIST_OK) return PERSIST_WRITE_FAILED;
    out.Put(static_cast<u32>(materialList != nullptr ? 1 : 0));
    if (!out.ok) return PERSIST_WRITE_FAILED;
    if (materialList != nullptr && Store(materialList, s) != PERSIST_OK) return PERSIST_WRITE_FAILED;
    return PERSIST_OK;
}

// ---- the resource type ----------------------------------------------------------------

ResourceTypeVXShape resourceTypeQVX(".qvx");

void* ResourceTypeVXShape::Construct(StreamIO* stream, u32) {
    i32 status = PERSIST_OK;
    Persistent::Base* loaded = Persistent::Base::Load(stream, &status);
    Shape* shape = dynamic_cast<Shape*>(loaded);
    if (shape == nullptr) delete loaded;
    return shape;
}

void ResourceTypeVXShape::Destroy(void* object) { delete static_cast<Shape*>(object); }

}  // namespace VX
