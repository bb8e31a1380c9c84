// Fuzz target: ".gsa" animations: loaded by name (its bitmap tables too, when
// the seeds' table is beside it), every frame loaded, measured and drawn into
// a memory buffer.
#include <cstddef>
#include <cstdint>

#include "applib/anim.h"
#include "applib/buffer.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.gsa", data, size);
    GSAnim* anim = LoadAnim("in.gsa");
    if (anim == nullptr) return 0;
    GSBuffer buffer{48, 32, 8, true};
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    anim->LoadFrame(GSA_ALL_FRAMES);
    for (i32 f = 0; f < anim->frameCount && f < 256; ++f) {
        GSRect rect{};
        anim->GetFrameRect(f, &rect);
        anim->GetFrameTag(f);
        anim->DrawFrame(f, 3, -2, static_cast<u32>(f) & (GSA_MIRROR | GSA_FLIP));
    }
    for (i32 t = 0; t < 4; ++t) anim->GetTagFrameCount(t);
    GSBuffer::SetCurrent(previous);
    anim->Remove();
    return 0;
}
