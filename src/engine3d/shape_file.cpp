// The stored shape: reading versions 1 to 8 into the version-8 model, with
// the index checks that keep a bad file from reaching the instances;
// writing version 8; the persistence registration and the ".qvx" resource type.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <type_traits>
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
    void CopyTo(u8* to, u32 n) {
        std::memcpy(to, at, n);
        at += n;
    }
    void Skip(u32 n) { at += n; }

private:
    const u8* at;
};

// ---- stored record layouts ------------------------------------------------------------

// How a stored field becomes bytes of the model's record.
enum class Form : u8 {
    kKeep,       // `size` bytes as they are
    kSkip,       // `size` stored bytes passed over; the model's bytes stay zero
    kNarrow,     // i32s, each kept as the i16 it holds (indices before version 8)
    kRotation,   // f32 rotation components, each packed toward zero into an i16 (before version 7)
    kFlagsWord,  // a keyframe's u32 flags word of versions 3 to 7, into its u16 flags
    kKeyWord,    // a keyframe's u32 of versions 1 and 2: its index and visibility, into index and flags
};

struct Field {
    Form form;
    u8 at;    // byte offset in the model's record
    u8 size;  // bytes of the model written; kSkip: bytes of the file passed over
};

using Fields = std::span<const Field>;

constexpr u32 StoredSize(Fields fields) {
    u32 total = 0;
    for (const Field& f : fields) {
        switch (f.form) {
            case Form::kKeep:
            case Form::kSkip: total += f.size; break;
            case Form::kNarrow:
            case Form::kRotation: total += 2u * f.size; break;
            case Form::kFlagsWord:
            case Form::kKeyWord: total += 4; break;
        }
    }
    return total;
}

// Every field lands inside a record of recordSize bytes, and the 16-bit forms
// on whole i16s.
constexpr bool Fits(Fields fields, size_t recordSize, size_t at = 0) {
    for (const Field& f : fields) {
        if (f.form == Form::kSkip) continue;
        if (at + f.at + f.size > recordSize) return false;
        if ((f.form == Form::kNarrow || f.form == Form::kRotation) && f.size % 2 != 0) return false;
    }
    return true;
}

using S = Shape;

constexpr Field kNodeWide[] = {{Form::kNarrow, 0, sizeof(S::Node)}};
constexpr Field kNode[] = {{Form::kKeep, 0, sizeof(S::Node)}};

// Marks came in version 4 and material runs in version 5; a sequence before
// them has none.
constexpr Field kSequenceBare[] = {{Form::kKeep, 0, offsetof(S::Sequence, markCount)}};
constexpr Field kSequenceMarked[] = {{Form::kKeep, 0, offsetof(S::Sequence, materialSubSequenceCount)}};
constexpr Field kSequence[] = {{Form::kKeep, 0, sizeof(S::Sequence)}};

constexpr Field kSubSequenceWide[] = {{Form::kNarrow, 0, sizeof(S::SubSequence)}};
constexpr Field kSubSequence[] = {{Form::kKeep, 0, sizeof(S::SubSequence)}};

constexpr Field kKeyframeWord[] = {{Form::kKeep, 0, offsetof(S::Keyframe, index)},
                                   {Form::kKeyWord, offsetof(S::Keyframe, index), 4}};
constexpr Field kKeyframePadded[] = {{Form::kKeep, 0, offsetof(S::Keyframe, flags)},
                                     {Form::kSkip, 0, 2},
                                     {Form::kFlagsWord, offsetof(S::Keyframe, flags), 2}};
constexpr Field kKeyframe[] = {{Form::kKeep, 0, sizeof(S::Keyframe)}};
static_assert(offsetof(S::Keyframe, flags) == offsetof(S::Keyframe, index) + 2, "kKeyWord writes both");

// Before version 8 a transform ended in 12 unused bytes.
constexpr Field kTransformFloat[] = {{Form::kRotation, 0, offsetof(S::Transform, translation)},
                                     {Form::kKeep, offsetof(S::Transform, translation), sizeof(Point3F)},
                                     {Form::kSkip, 0, 12}};
constexpr Field kTransformPadded[] = {{Form::kKeep, 0, sizeof(S::Transform)}, {Form::kSkip, 0, 12}};
constexpr Field kTransform[] = {{Form::kKeep, 0, sizeof(S::Transform)}};

// The padding is not kept. Before version 8 a whole matrix followed it (flags
// and 3x3, then the translation, which is all that is kept) and the run was wide.
constexpr Field kObjectMatrix[] = {{Form::kKeep, 0, offsetof(S::Object, padding)},
                                   {Form::kSkip, 0, 2 + 40},
                                   {Form::kKeep, offsetof(S::Object, offset), sizeof(Point3F)},
                                   {Form::kNarrow, offsetof(S::Object, subSequenceCount), 4}};
constexpr Field kObject[] = {{Form::kKeep, 0, offsetof(S::Object, padding)},
                             {Form::kSkip, 0, 2},
                             {Form::kKeep, offsetof(S::Object, offset), sizeof(S::Object) - offsetof(S::Object, offset)}};

// A transition's transform follows in the version's transform layout.
constexpr Field kTransitionHead[] = {{Form::kKeep, 0, offsetof(S::Transition, transform)}};
constexpr Field kName[] = {{Form::kKeep, 0, sizeof(S::Name)}};
constexpr Field kDetail[] = {{Form::kKeep, 0, sizeof(S::Detail)}};
constexpr Field kMark[] = {{Form::kKeep, 0, sizeof(S::SequenceMark)}};

// The layouts of the records that changed between versions.
struct VersionLayout {
    Fields node, sequence, subSequence, keyframe, transform, object;
};

constexpr VersionLayout kVersions[] = {
    /* 1 */ {kNodeWide, kSequenceBare, kSubSequenceWide, kKeyframeWord, kTransformFloat, kObjectMatrix},
    /* 2 */ {kNodeWide, kSequenceBare, kSubSequenceWide, kKeyframeWord, kTransformFloat, kObjectMatrix},
    /* 3 */ {kNodeWide, kSequenceBare, kSubSequenceWide, kKeyframePadded, kTransformFloat, kObjectMatrix},
    /* 4 */ {kNodeWide, kSequenceMarked, kSubSequenceWide, kKeyframePadded, kTransformFloat, kObjectMatrix},
    /* 5 */ {kNodeWide, kSequence, kSubSequenceWide, kKeyframePadded, kTransformFloat, kObjectMatrix},
    /* 6 */ {kNodeWide, kSequence, kSubSequenceWide, kKeyframePadded, kTransformFloat, kObjectMatrix},
    /* 7 */ {kNodeWide, kSequence, kSubSequenceWide, kKeyframePadded, kTransformPadded, kObjectMatrix},
    /* 8 */ {kNode, kSequence, kSubSequence, kKeyframe, kTransform, kObject},
};
static_assert(std::size(kVersions) == Shape::kVersion);

constexpr bool LayoutsFit() {
    for (const VersionLayout& v : kVersions) {
        if (!Fits(v.node, sizeof(S::Node)) || !Fits(v.sequence, sizeof(S::Sequence)) ||
            !Fits(v.subSequence, sizeof(S::SubSequence)) || !Fits(v.keyframe, sizeof(S::Keyframe)) ||
            !Fits(v.transform, sizeof(S::Transform)) || !Fits(v.object, sizeof(S::Object)) ||
            !Fits(v.transform, sizeof(S::Transition), offsetof(S::Transition, transform)))
            return false;
    }
    return Fits(kTransitionHead, sizeof(S::Transition)) && Fits(kName, sizeof(S::Name)) &&
           Fits(kDetail, sizeof(S::Detail)) && Fits(kMark, sizeof(S::SequenceMark));
}
static_assert(LayoutsFit());
// The stored sizes the files give.
static_assert(StoredSize(kNodeWide) == 20 && StoredSize(kNode) == 10);
static_assert(StoredSize(kSequenceBare) == 16 && StoredSize(kSequenceMarked) == 24 && StoredSize(kSequence) == 32);
static_assert(StoredSize(kKeyframeWord) == 8 && StoredSize(kKeyframePadded) == 12 && StoredSize(kKeyframe) == 8);
static_assert(StoredSize(kTransformFloat) == 40 && StoredSize(kTransformPadded) == 32 && StoredSize(kTransform) == 20);
static_assert(StoredSize(kObjectMatrix) == 72 && StoredSize(kObject) == 28);

template <typename T>
void Put(u8* to, T value) {
    std::memcpy(to, &value, sizeof value);
}

// Fills the bytes of one record from the cursor, field by field.
void ReadFields(Cursor& c, Fields fields, u8* record) {
    for (const Field& f : fields) {
        u8* to = record + f.at;
        switch (f.form) {
            case Form::kKeep: c.CopyTo(to, f.size); break;
            case Form::kSkip: c.Skip(f.size); break;
            case Form::kNarrow:
                for (u32 i = 0; i < f.size; i += 2) Put(to + i, static_cast<i16>(c.Get<i32>()));
                break;
            case Form::kRotation:
                for (u32 i = 0; i < f.size; i += 2) Put(to + i, Shape::PackTowardZero(c.Get<f32>()));
                break;
            case Form::kFlagsWord: {
                const u32 word = c.Get<u32>();
                // Bits 28-31 of the old word are the four high flag bits.
                Put(to, static_cast<u16>(word | (word >> 16 & 0xF000)));
                break;
            }
            case Form::kKeyWord: {
                const u32 word = c.Get<u32>();
                Put(to, static_cast<u16>(word));
                Put(to + 2, static_cast<u16>(Shape::kKeySetsFrame | ((word & 0x80000000u) ? Shape::kKeyVisible : 0) |
                                             ((word & 0x40000000u) ? Shape::kKeySetsVisibility : 0)));
                break;
            }
        }
    }
}

// A run of fields filling a record from its byte `at` on.
struct Part {
    Fields fields;
    u32 at = 0;
};

// Reads count records, each stored as the parts one after the other. The
// storage grows only as the bytes arrive, so a count the stream cannot back
// fails without allocating it. Bytes no field fills stay zero.
template <typename T>
bool ReadRecords(StreamIO* s, u32 count, std::initializer_list<Part> parts, Vector<T>* out) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);
    u32 size = 0;
    for (const Part& p : parts) size += StoredSize(p.fields);
    const u64 total = static_cast<u64>(count) * size;
    if (total > UINT32_MAX) return false;
    std::vector<u8> bytes;
    if (!ReadGrowing(s, static_cast<u32>(total), &bytes)) return false;
    if (count == 0) return true;
    if (!out->SetSize(static_cast<i32>(count))) return false;
    Cursor c(bytes);
    for (u32 i = 0; i < count; ++i) {
        T record{};
        for (const Part& p : parts) ReadFields(c, p.fields, reinterpret_cast<u8*>(&record) + p.at);
        (*out)[static_cast<i32>(i)] = record;
    }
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
    // Each record as the parts give it: kept bytes as they are, skipped ones
    // as zeros (the current version's layouts use no other forms).
    template <typename T>
    void PutRecords(const Vector<T>& records, std::initializer_list<Part> parts) {
        static const u8 zeros[64] = {};
        for (i32 i = 0; i < records.Count() && ok; ++i) {
            const u8* record = reinterpret_cast<const u8*>(&records[i]);
            for (const Part& p : parts) {
                for (const Field& f : p.fields) {
                    if (!ok) return;
                    const u8* from = f.form == Form::kSkip ? zeros : record + p.at + f.at;
                    ok = s->Write(f.size, from);
                }
            }
        }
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

    const VersionLayout& layout = kVersions[version - 1];
    const bool arrays =
        ReadRecords(s, counts[kNodes], {{layout.node}}, &nodes) &&
        ReadRecords(s, counts[kSequences], {{layout.sequence}}, &sequences) &&
        ReadRecords(s, counts[kSubSequences], {{layout.subSequence}}, &subSequences) &&
        ReadRecords(s, counts[kKeyframes], {{layout.keyframe}}, &keyframes) &&
        ReadRecords(s, counts[kTransforms], {{layout.transform}}, &transforms) &&
        ReadRecords(s, counts[kNames], {{kName}}, &names) &&
        ReadRecords(s, counts[kObjects], {{layout.object}}, &objects) &&
        ReadRecords(s, counts[kDetails], {{kDetail}}, &details) &&
        ReadRecords(s, counts[kTransitions], {{kTransitionHead}, {layout.transform, offsetof(Transition, transform)}},
                    &transitions) &&
        ReadRecords(s, counts[kMarks], {{kMark}}, &sequenceMarks);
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
    const VersionLayout& layout = kVersions[kVersion - 1];
    out.PutRecords(nodes, {{layout.node}});
    out.PutRecords(sequences, {{layout.sequence}});
    out.PutRecords(subSequences, {{layout.subSequence}});
    out.PutRecords(keyframes, {{layout.keyframe}});
    out.PutRecords(transforms, {{layout.transform}});
    out.PutRecords(names, {{kName}});
    out.PutRecords(objects, {{layout.object}});
    out.PutRecords(details, {{kDetail}});
    out.PutRecords(transitions, {{kTransitionHead}, {layout.transform, offsetof(S::Transition, transform)}});
    out.PutRecords(sequenceMarks, {{kMark}});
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
