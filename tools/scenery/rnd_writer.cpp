// Scatter files built in memory, field by field, little-endian.
#include "scenery/rnd_writer.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace rnd {

namespace {

constexpr std::size_t kNameBytes = 32;
constexpr std::size_t kShapeSlots = 20;

void PutF32(Bytes& out, f32 v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, 4);
    le::PutU32(out, bits);
}

}  // namespace

// The records are encoded before any tag because encoding them is what fills the name list; the
// tag chunk then writes that list in id order.
Bytes Build(const File& file) {
    std::vector<std::string> names;
    // Position in the list plus one is the id, so 0 stays free to mark an empty slot. With "a",
    // "b", "a" the ids are 1, 2, 1.
    const auto idOf = [&names](const std::string& name) {
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) it = names.insert(names.end(), name);
        return static_cast<u32>(it - names.begin()) + 1;
    };

    Bytes records;
    le::PutU16(records, file.version);
    // A count of 0 or more overrides only this field; every category is still written after it.
    le::PutU16(records, file.countWritten >= 0 ? static_cast<u32>(file.countWritten)
                                               : static_cast<u32>(file.categories.size()));
    for (const Category& c : file.categories) {
        // A name of 32 bytes or more fills the field with no closing NUL.
        for (std::size_t i = 0; i < kNameBytes; ++i) records.push_back(i < c.name.size() ? static_cast<u8>(c.name[i]) : 0);
        // Names past slot 20 never reach idOf, so they get neither an id nor a tag.
        for (std::size_t s = 0; s < kShapeSlots; ++s) le::PutU32(records, s < c.shapes.size() ? idOf(c.shapes[s]) : 0);
        le::PutU16(records, c.classMask);
        le::PutU16(records, 0);
        PutF32(records, c.min);
        PutF32(records, c.max);
        le::PutU32(records, c.rules);
        le::PutU32(records, c.cellShift);
        le::PutU32(records, c.objectsPerCell);
        PutF32(records, c.scatterThreshold);
        le::PutU32(records, c.objectFlags);
        le::PutU32(records, c.poolField);
        le::PutU32(records, c.retry);
        le::PutU32(records, c.region);
        // This last field takes the record from 156 to 160 bytes.
        if (file.version >= 5) PutF32(records, c.clusterFactor);
    }

    Bytes out;
    le::PutChunk(out, "RND:", records);
    if (file.withTags) {
        Bytes tags;
        le::PutU16(tags, static_cast<u32>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            le::PutU16(tags, static_cast<u32>(i + 1));
            tags.insert(tags.end(), names[i].begin(), names[i].end());
            tags.push_back(0);
        }
        le::PutChunk(out, "TAG:", tags);
    }
    return out;
}

}  // namespace rnd
