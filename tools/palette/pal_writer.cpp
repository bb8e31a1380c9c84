// Writer of Microsoft RIFF palette files.
#include "palette/pal_writer.h"

#include "common/bytes.h"
#include "common/cli.h"

namespace pal {

namespace {

using le::PutTag;
using le::PutU16;
using le::PutU32;

}  // namespace

std::vector<u8> BuildPalette(const std::vector<Colour>& colours, const Faults& faults) {
    // An overridden count changes only the stored entry count; the chunk size below still follows
    // the real number of colours, so the two can be made to disagree.
    const u32 count = faults.count >= 0 ? static_cast<u32>(faults.count) : static_cast<u32>(colours.size());
    const u32 chunkSize = 4 + 4 * static_cast<u32>(colours.size());
    std::vector<u8> out;
    PutTag(out, faults.riff != nullptr ? faults.riff : "RIFF");
    // The RIFF size covers the form tag (4), the chunk header (8) and the chunk body: 3 colours
    // give a chunk size of 16 and a RIFF size of 28, in a file of 36 bytes.
    PutU32(out, faults.zeroRiffSize ? 0 : 4 + 8 + chunkSize);
    PutTag(out, faults.form != nullptr ? faults.form : "PAL ");
    PutTag(out, faults.chunk != nullptr ? faults.chunk : "data");
    PutU32(out, faults.zeroChunkSize ? 0 : chunkSize);
    PutU16(out, faults.version >= 0 ? static_cast<u32>(faults.version) : 0x300);
    PutU16(out, count & 0xFFFF);
    for (const Colour& c : colours) {
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
        out.push_back(c.flags);
    }
    // The cut comes last, so the size fields still describe the whole file. The size test matters
    // because resize would otherwise lengthen a shorter file with zeros.
    if (faults.truncate >= 0 && static_cast<std::size_t>(faults.truncate) < out.size())
        out.resize(static_cast<std::size_t>(faults.truncate));
    return out;
}

bool WritePalette(const std::string& hostPath, const std::vector<Colour>& colours, const Faults& faults) {
    return cli::WriteHostFile(hostPath, BuildPalette(colours, faults));
}

}  // namespace pal
