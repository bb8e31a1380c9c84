// Writer of Microsoft RIFF palette files.
#include "palette/pal_writer.h"

#include <cstdio>

namespace pal {

namespace {

void PutBytes(std::vector<u8>& out, const char* four) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(four[i]));
}

void PutU16(std::vector<u8>& out, u32 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

void PutU32(std::vector<u8>& out, u32 v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

std::vector<u8> BuildPalette(const std::vector<Colour>& colours, const Faults& faults) {
    const u32 count = faults.count >= 0 ? static_cast<u32>(faults.count) : static_cast<u32>(colours.size());
    const u32 chunkSize = 4 + 4 * static_cast<u32>(colours.size());
    std::vector<u8> out;
    PutBytes(out, faults.riff != nullptr ? faults.riff : "RIFF");
    PutU32(out, faults.zeroRiffSize ? 0 : 4 + 8 + chunkSize);
    PutBytes(out, faults.form != nullptr ? faults.form : "PAL ");
    PutBytes(out, faults.chunk != nullptr ? faults.chunk : "data");
    PutU32(out, faults.zeroChunkSize ? 0 : chunkSize);
    PutU16(out, faults.version >= 0 ? static_cast<u32>(faults.version) : 0x300);
    PutU16(out, count & 0xFFFF);
    for (const Colour& c : colours) {
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
        out.push_back(c.flags);
    }
    if (faults.truncate >= 0 && static_cast<std::size_t>(faults.truncate) < out.size())
        out.resize(static_cast<std::size_t>(faults.truncate));
    return out;
}

bool WritePalette(const std::string& hostPath, const std::vector<Colour>& colours, const Faults& faults) {
    const std::vector<u8> bytes = BuildPalette(colours, faults);
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace pal
