// Fuzz target: cel-animated meshes ("PERS" blocks of "VX::CelAnimMesh") read
// from memory, drawn through a camera and vertex batch with two materials and
// a remap table, queried frame by frame and written back.
#include <cstddef>
#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/light.h"
#include "engine3d/render_answers.h"
#include "engine3d/vertexbatch.h"
#include "fuzz_util.h"
#include "gfx/rendercontext.h"
#include "wiring/answers.h"

namespace {

// Emits the face through the batch as the face drawers do, with texture
// coordinates, so that every corner index is followed.
void EmitThroughBatch(MeshMaterial*, const MeshFace* face) {
    VertexBatch* batch = gMeshDrawContext.batch;
    BatchCorner corners[3];
    for (int i = 0; i < 3; ++i) {
        corners[i] = BatchCorner{static_cast<i32>(face->corners[i].vertex), static_cast<i32>(face->corners[i].texture)};
    }
    batch->flags = VertexBatch::kTextured;
    batch->EmitTriangle(corners, static_cast<i32>(gMeshDrawContext.firstVertex));
}

// A camera at the origin looking along +y, begun once for the whole run.
struct Scene {
    Scene() {
        wiring::WireGfxFromEngine3d();
        camera.Apply();
        context.camera = camera.Camera();
        context.lights = &lights;
        context.SetBatch(new VertexBatch(&context));
        context.ownsBatch = 1;
        context.Begin(0);
        for (MeshMaterial& m : materials) m.fill = EmitThroughBatch;
    }
    GS3DCamera camera{640, 480};
    LightSet lights;
    RenderContext context;
    MeshMaterial materials[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scene scene;
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(&source, &status);
    auto* mesh = dynamic_cast<VX::CelAnimMesh*>(object);
    if (mesh == nullptr) {
        delete object;
        return 0;
    }
    static const i32 kRemap[2] = {1, 0};
    const VX::MeshMaterialView view = VX::MeshMaterialView::Of(scene.materials, 2, 0);
    const i32 frames = mesh->FrameCount() < 4 ? mesh->FrameCount() : 4;
    for (i32 f = -1; f <= frames; ++f) {
        for (i32 materialFrame = -1; materialFrame < 3; ++materialFrame) {
            mesh->Render(&scene.context, nullptr, view, f, materialFrame, materialFrame == 1 ? kRemap : nullptr, 2);
        }
        VX::CelAnimMesh::Hit hit{};
        hit.fraction = 1.0f;
        mesh->SegmentHitsFaces(f, {0, -10, 0}, {1, 100, 2}, &hit, 0.0f);
        hit.fraction = 1.0f;
        mesh->SweptSphereHitsFaces(f, {0, -10, 0}, {1, 100, 2}, 3.0f, &hit);
        VX::CelAnimMesh::ContactList contacts;
        mesh->SphereContacts(f, {0, 10, 0}, 50.0f, &contacts);
        VX::CelAnimMesh::Contact contact{};
        mesh->PlaneAgainstPoints(f, {0, 0, 1}, 0.0f, &contact);
        VX::CelAnimMesh::Geometry geometry;
        mesh->ExtractGeometry(f, 1, nullptr, &geometry);
        Box3F box;
        mesh->GetBox(f, &box);
    }
    VX::CelAnimMesh copy;
    if (frames > 0) copy.AppendFrame(*mesh, frames - 1);
    fuzz::NullSink sink;
    Persistent::Base::Store(mesh, &sink);
    delete mesh;
    return 0;
}
