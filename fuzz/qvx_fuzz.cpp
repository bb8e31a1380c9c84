// Fuzz target: ".qvx" shapes read from memory, queried, drawn through their
// material list and written back. The meshes are cel-animated meshes or a
// stand-in ("Fuzz::BoxMesh": six floats of a box and the status its read returns).
#include <cstddef>
#include <cstdint>

#include "core/persist.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/engine_scene.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "fuzz_util.h"

namespace {

class BoxMesh : public VX::CelAnimMesh {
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
    bool GetBox(i32, Box3F* out) const override {
        *out = {{corners[0], corners[1], corners[2]}, {corners[3], corners[4], corners[5]}};
        return true;
    }
    f32 corners[6] = {};
    i32 status = 0;
};

Persistent::TaggedClass<BoxMesh> meshClass("Fuzz::BoxMesh", Persistent::TAG_PERS);

// The engine tests' scene, begun once for the whole run, drawing into a
// surface that keeps nothing.
struct QuietScene : enginetest::Scene {
    QuietScene() : Scene(enginetest::MakeQuietTable()) { Start(); }
};

// Each object's mesh drawn in its first two frames through the shape's
// material list, resolved without textures.
void Draw(VX::Shape& shape) {
    static QuietScene scene;
    VX::MeshMaterialView view;
    if (shape.materialList != nullptr) {
        VX::MaterialList* list = shape.materialList;
        list->Load(nullptr);
        view = VX::MeshMaterialView::Of(list->materials.Data(), list->materials.Count(), list->baseIndex);
    }
    for (const VX::Shape::Object& o : shape.objects) {
        VX::Shape::Mesh* mesh = shape.meshes[o.mesh];
        for (i32 frame = 0; frame < 2; ++frame) {
            mesh->Render(&scene.context, nullptr, view, frame, 0, nullptr, 0);
        }
    }
}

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
        Draw(*shape);
        fuzz::NullSink sink;
        shape->Write(&sink, VX::Shape::kVersion, 0);
    }
    delete loaded;
    return 0;
}
