// Lake wall files, written field by field in the layout of each version.
#include "walls/walls_writer.h"

#include <cstring>
#include <fstream>

#include "common/bytes.h"

namespace walls {

namespace {

// Copies the float's bit pattern, not its value converted to an integer: -1.0f is stored as
// 0xBF800000.
void PutF32(std::vector<u8>& out, f32 v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, 4);
    le::PutU32(out, bits);
}

}  // namespace

std::vector<u8> ChunkData(const File& file) {
    std::vector<u8> out;
    le::PutU16(out, file.version);
    if (file.version == 1000) out.insert(out.end(), file.oldHead, file.oldHead + 8);
    if (file.version == 1001) {
        le::PutU16(out, static_cast<u32>(file.names.size()));
        for (const std::string& name : file.names) {
            out.insert(out.end(), name.begin(), name.end());
            out.push_back(0);
        }
    }
    // A point takes 9 bytes with its value byte, and 8 in version 1000.
    const bool values = file.version >= 1001;
    for (const Record& r : file.records) {
        if (file.version == 1000) {
            le::PutU32(out, r.oldWord);
            PutF32(out, r.oldValue);
        } else {
            // This record head is 10 bytes, or 13 in version 1002 with its wider wall byte.
            out.push_back(r.material);
            PutF32(out, r.height);
            PutF32(out, r.base);
            if (file.version == 1002)
                le::PutU32(out, r.wallByte);
            else
                out.push_back(static_cast<u8>(r.wallByte));
        }
        for (const Point& p : r.points) {
            PutF32(out, p.x);
            PutF32(out, p.y);
            if (values) out.push_back(p.value);
        }
        // The end mark is 8 bytes in every version, even where points take 9. As x = -1 ends the
        // list, a real point cannot use that x.
        if (r.terminated) {
            PutF32(out, -1.0f);
            PutF32(out, 0.0f);
        }
    }
    return out;
}

std::vector<u8> Build(const File& file) {
    std::vector<u8> out;
    le::PutChunk(out, "WAL:", ChunkData(file));
    return out;
}

bool WriteFile(const std::string& hostPath, const File& file) {
    const std::vector<u8> bytes = Build(file);
    // Binary mode keeps 0x0A bytes from being translated on Windows. If the open fails, the stream
    // is in a failed state, the write does nothing and the last line returns false.
    std::ofstream f(hostPath, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace walls
