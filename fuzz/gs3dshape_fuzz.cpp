// Fuzz target: stored placed shapes ("GS3DShape" in a "PERS" block) loaded
// from memory against a manager holding one real shape, then moved, turned,
// scaled and animated.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/persist.h"
#include "core/resmanager.h"
#include "engine3d/gs3dshape.h"
#include "engine3d/shape.h"
#include "fuzz_util.h"
#include "platform/win/win_layer.h"
#include "seed_shapes.h"

namespace {

// Once per process: "fz.qvx", the seeds' shape, in the global manager.
// Stored names are resolved, and resolving adds the name's directory to the
// search path and scans it: every drive (each starts on "/") is mapped to the
// private directory, so that no input has the whole file system scanned.
void Prepare() {
    static bool done = [] {
        fuzz::EnterWorkDir();
        const std::string here = std::filesystem::current_path().string();
        for (char c = 'A'; c <= 'Z'; ++c) win::layer::MapDrive(c, here);
        std::vector<std::uint8_t> bytes = fuzzseeds::AnimatedShape();
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        ResourceManager* rm = GetResourceManager();
        void* shape = VX::resourceTypeQVX.Construct(&s, static_cast<u32>(bytes.size()));
        if (rm != nullptr && shape != nullptr && !rm->AddObject("fz.qvx", shape, true))
            VX::resourceTypeQVX.Destroy(shape);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(&source, &status);
    auto* shape = dynamic_cast<GS3DShape*>(object);
    if (shape != nullptr) {
        shape->flags = GS3DShape::kLoop;
        for (i32 i = -1; i <= shape->GetSequenceCount(); ++i) {
            shape->SetSequence(i);
            shape->SetAnimTime(shape->position.x);
            (void)shape->GetAnimPhase();
        }
        shape->Move(shape->rotation, false);
        shape->Rotate(shape->position);
        shape->ScaleToSize(shape->position.y);
        Point3F centre;
        (void)shape->GetWorldCenter(&centre);
    }
    delete object;
    return 0;
}
