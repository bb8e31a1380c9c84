// Fuzz target: ".qvx" shapes read from memory, queried and written back. The
// meshes are a stand-in class ("Fuzz::BoxMesh": six floats of a box and the
// status its read returns), as is the material list (one word).
#include <cstddef>
#include <cstdint>

#include "core/persist.h"
#include "engine3d/shape.h"
#include "fuzz_util.h"

namespace {

class BoxMesh : public VX::Shape::Mesh {
public:
    u32 GetVersion() override { return 1; }
    i32 Read(StreamIO* s, u32, i32) override {
        for (f32& v : corners)
            if (!s->ReadValue(&v)) return 3;
        return s->ReadValue(&status) ? status : 3;
    }
    i32 Write(StreamIO* s, u32, i32) override {
        for (f32 v : corners) s->WriteValue(v);
        return s->WriteValue(status) ? 0 : 4;
    }
    void GetBox(i32, Box3F* out) override {
        *out = {{corners[0], corners[1], corners[2]}, {corners[3], corners[4], corners[5]}};
    }
    f32 corners[6] = {};
    i32 status = 0;
};

class WordList : public Persistent::VersionedBase {
public:
    u32 GetVersion() override { return 4; }
    i32 Read(StreamIO* s, u32, i32) override { return s->ReadValue(&word) ? 0 : 3; }
    i32 Write(StreamIO* s, u32, i32) override { return s->WriteValue(word) ? 0 : 4; }
    u32 word = 0;
};

Persistent::TaggedClass<BoxMesh> meshClass("Fuzz::BoxMesh", Persistent::TAG_PERS);
Persistent::TaggedClass<WordList> listClass("VX::MaterialList", Persistent::TAG_PERS);

// Every query the instances make, over every record the shape holds.
void Exercise(const VX::Shape& shape) {
    static const f32 positions[] = {-0.25f, 0.0f, 0.3f, 0.5f, 1.0f, 2.5f};
    for (i32 s = 0; s < shape.subSequences.Count(); ++s) {
        const VX::Shape::SubSequence& sub = shape.subSequences[s];
        for (f32 p : positions) {
            i32 k1 = 0, k2 = 0;
            f32 fraction = 0;
            bool visible = false;
            shape.FindKeyframePair(sub, p, &k1, &k2, &fraction, &visible);
            shape.FindKeyframe(sub, p);
        }
    }
    for (i32 n = 0; n < shape.nodes.Count(); ++n) {
        for (i32 q = -1; q <= shape.sequences.Count(); ++q) {
            const VX::Shape::SubSequence* sub = shape.FindNodeSubSequence(n, q);
            if (sub == nullptr) continue;
            i32 k1 = 0, k2 = 0;
            f32 fraction = 0;
            shape.FindKeyframePair(*sub, 0.4f, &k1, &k2, &fraction);
            TMat3F m;
            shape.InterpolateMatrix(shape.keyframes[k1], shape.keyframes[k2], fraction, &m);
        }
    }
    for (i32 o = 0; o < shape.objects.Count(); ++o)
        for (i32 q = -1; q <= shape.sequences.Count(); ++q) shape.FindObjectSubSequence(o, q);
    for (const VX::Shape::Name& name : shape.names) shape.LookupName(name.text);
    shape.SelectDetail(50.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = 0;
    Persistent::Base* loaded = Persistent::Base::Load(&source, &status);
    auto* shape = dynamic_cast<VX::Shape*>(loaded);
    if (shape != nullptr) {
        Exercise(*shape);
        fuzz::NullSink sink;
        shape->Write(&sink, VX::Shape::kVersion, 0);
    }
    delete loaded;
    return 0;
}
