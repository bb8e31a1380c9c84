// gfxpal: computes the shade, haze and translucency tables of a graphics
// palette from the 256 colours of a palette file and writes it.
//
//   gfxpal IN OUT [-shift N] [-haze N] [-hazeindex I] [-id I] [-transid I]
//                 [-transtype T] [-notrans] [-riff]
//
// IN is a RIFF or "PL98" palette (its first set's colours are taken); OUT is
// written as "PL98" (or, with -riff, as a RIFF palette of the colours only).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/stream.h"
#include "gfxpal/gfxpal_writer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: gfxpal IN OUT [-shift N] [-haze N] [-hazeindex I] [-id I] [-transid I]\n"
                 "                     [-transtype T] [-notrans] [-riff]\n");
    return 2;
}

bool ReadHostFile(const char* path, std::vector<u8>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    gfxpal::TableOptions options;
    u32 writeFlags = 0;
    for (int k = 3; k < argc; ++k) {
        const std::string opt = argv[k];
        const bool hasValue = k + 1 < argc;
        if (opt == "-notrans") {
            options.translucent = false;
        } else if (opt == "-riff") {
            writeFlags = GFXPalette::kWriteRiff;
        } else if (hasValue && opt == "-shift") {
            options.shadeShift = static_cast<u32>(std::strtoul(argv[++k], nullptr, 10));
        } else if (hasValue && opt == "-haze") {
            options.hazeLevels = static_cast<u32>(std::strtoul(argv[++k], nullptr, 10));
        } else if (hasValue && opt == "-hazeindex") {
            options.hazeColorIndex = static_cast<u32>(std::strtoul(argv[++k], nullptr, 10));
        } else if (hasValue && opt == "-id") {
            options.shadedId = static_cast<i32>(std::strtol(argv[++k], nullptr, 10));
        } else if (hasValue && opt == "-transid") {
            options.translucentId = static_cast<i32>(std::strtol(argv[++k], nullptr, 10));
        } else if (hasValue && opt == "-transtype") {
            options.translucentType = static_cast<u32>(std::strtoul(argv[++k], nullptr, 10));
        } else {
            return Usage();
        }
    }
    // A haze table wider than the data would make an unreadable file.
    if (options.hazeLevels > 256) {
        std::fprintf(stderr, "gfxpal: at most 256 haze levels\n");
        return 2;
    }

    std::vector<u8> bytes;
    if (!ReadHostFile(argv[1], &bytes) || bytes.empty()) {
        std::fprintf(stderr, "gfxpal: cannot read %s\n", argv[1]);
        return 1;
    }
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    GFXPalette source;
    if (!source.Read(&stream)) {
        std::fprintf(stderr, "gfxpal: %s is not a palette\n", argv[1]);
        return 1;
    }
    std::vector<gfxpal::Colour> colours(256);
    for (int i = 0; i < 256; ++i) {
        const GFXPaletteEntry& c = source.sets[0].colors[i];
        colours[static_cast<std::size_t>(i)] = gfxpal::Colour{c.red, c.green, c.blue};
    }
    auto palette = gfxpal::BuildPalette(colours, options);
    if (!palette) {
        std::fprintf(stderr, "gfxpal: these tables cannot be stored\n");
        return 2;
    }
    if (!gfxpal::WritePaletteFile(argv[2], *palette, writeFlags)) {
        std::fprintf(stderr, "gfxpal: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
