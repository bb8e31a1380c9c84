// The placed shape's stored form, field by field.
#include "gs3dshape/gs3dshape_writer.h"

#include <bit>

#include "common/bytes.h"
#include "qvx/qvx_writer.h"

namespace gs3dw {

std::vector<u8> Body(const Placement& p) {
    std::vector<u8> out;
    std::vector<u8> name(p.name.begin(), p.name.end());
    // The terminator counts towards the length, so "abc" stores 4. Without it, an empty name
    // becomes a single 'x', which keeps at least one byte whose last value is not zero.
    if (p.terminate) {
        name.push_back(0);
    } else if (name.empty()) {
        name.push_back('x');
    }
    // A given nameLength changes this field alone; the name bytes that follow stay as they are.
    const u32 length = p.nameLength.value_or(static_cast<u32>(name.size()));
    le::PutU32(out, length);
    out.insert(out.end(), name.begin(), name.end());
    for (f32 v : p.position) le::PutU32(out, std::bit_cast<u32>(v));
    for (f32 v : p.rotation) le::PutU32(out, std::bit_cast<u32>(v));
    return out;
}

std::vector<u8> Block(const Placement& p) { return qvx::PersistentBlock("GS3DShape", 1, Body(p)); }

}  // namespace gs3dw
