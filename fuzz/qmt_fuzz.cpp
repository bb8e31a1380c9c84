// Fuzz target: material lists (".qmt", a "PERS" block of "VX::MaterialList")
// read from memory, resolved against a manager holding one texture, colour
// matched, indexed and written back.
#include <cstddef>
#include <cstdint>

#include "core/resmanager.h"
#include "engine3d/materiallist.h"
#include "fuzz_util.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"

namespace {

// The manager, once per process, in a private directory, holding "tex.bmp"
// (64 x 8) so that texture names of the seeds resolve.
ResourceManager* Manager() {
    static ResourceManager* manager = [] {
        fuzz::EnterWorkDir();
        ResourceManager* rm = GetResourceManager();
        if (rm != nullptr) rm->AddObject("tex.bmp", GFXBitmap::Create(64, 8, 8), true);
        return rm;
    }();
    return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResourceManager* rm = Manager();
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    void* object = VX::resourceTypeQMT.Construct(&source, static_cast<u32>(bytes.size()));
    auto* list = static_cast<VX::MaterialList*>(object);
    if (list == nullptr) return 0;
    list->Load(rm);
    static GFXPalette palette;
    list->Remap(&palette);
    for (i32 i = -1; i <= list->Count(); ++i)
        if (VX::Material* m = list->At(i)) ++m->word1;  // written back below
    fuzz::NullSink sink;
    list->Write(&sink, VX::MaterialList::kVersion, 0);
    VX::resourceTypeQMT.Destroy(list);
    return 0;
}
