// Fuzz target: scenery placement files (".shp") opened, every cell of the
// table loaded and unloaded, the loaded objects written back and re-read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fuzz_util.h"
#include "qvx/qvx_writer.h"
#include "world/scenery.h"

namespace {

// The seeds name this shape (and one with an '@').
void RegisterShape(const char* name) {
    ResourceManager* manager = GetResourceManager();
    // A name already held is left alone, so nothing is built or added twice.
    if (manager->Find(name) != nullptr) return;
    qvx::ShapeDesc d;
    d.names = {"root", "CollisionPart"};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 0}};
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    // A failed load or an object of another type gives null here, and the name then stays
    // unregistered.
    auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
    if (shape != nullptr) manager->AddObject(name, shape, false);
}

void Prepare() {
    // Runs once per process; the directory and both shapes then serve every later input.
    static bool done = [] {
        fuzz::EnterWorkDir();
        RegisterShape("a.qvx");
        RegisterShape("b@.qvx");
        return true;
    }();
    (void)done;
}

// Deletes the objects flagged kPlaced that follow head; head itself and unflagged objects stay.
// The next pointer is taken before the delete, since o cannot be read afterwards.
void DestroyPlaced(world::Object* head) {
    for (world::Object* o = head->next; o != nullptr;) {
        world::Object* next = o->next;
        if (o->objectFlags & world::ObjectFlag::kPlaced) delete o;
        o = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    fuzz::WriteFile("Fuzz.shp", data, size);
    {
        world::ObjectManager manager(nullptr);
        world::ObjectFile& file = manager.file;
        if (file.Open("Fuzz.shp", "rb")) {
            const std::size_t most = 64;  // cells tried per input
            std::vector<u32> keys;
            // The keys are copied out first, so the unloading further down goes over exactly the
            // cells tried here, at most 64 of them.
            for (std::size_t i = 0; i < file.cells.size() && i < most; ++i) keys.push_back(file.cells[i].key);
            for (u32 key : keys) file.LoadCell(key, nullptr);
            world::Object* const lists[] = {&world::WetSceneryList, &world::DrySceneryList};
            if (file.Write("Out.shp", lists, 2, 0)) {
                world::ObjectFile again(&manager);
                // A local list head for the objects read back. The while loop below relies on a
                // deleted object unlinking itself, which moves reread.next on to the following one
                // until it is null.
                world::Object reread;
                if (again.Open("Out.shp", "rb"))
                    for (std::size_t i = 0; i < again.cells.size() && i < most; ++i)
                        again.LoadCell(again.cells[i].key, &reread);
                while (reread.next != nullptr) delete reread.next;
            }
            for (u32 key : keys) file.UnloadCell(key);
        }
        // The scenery lists are global and outlive this manager, so placed objects still in them
        // are deleted before the next input. This runs even when Open failed.
        for (i32 i = 0; i < world::kSceneryListCount; ++i) DestroyPlaced(world::SceneryList(i));
        file.Close();
    }
    return 0;
}
