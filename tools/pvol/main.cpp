// pvol: packs files into an engine volume, lists a volume and extracts items.
//
//   pvol pack OUT.vol [plain:|rle:|lzh:]FILE...   item name = the file's base name,
//                                                 ids 1, 2, ... in order; LZH by default
//   pvol list VOL                                 name, id, size, stored size, method
//   pvol extract VOL NAME OUTFILE                 the item decoded by the engine's reader
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/cli.h"
#include "core/volume.h"
#include "pvol/pvol_writer.h"

namespace {

constexpr char kUsage[] =
    "usage: pvol pack OUT.vol [plain:|rle:|lzh:]FILE...\n"
    "       pvol list VOL\n"
    "       pvol extract VOL NAME OUTFILE\n";

int Usage() { return cli::Usage(kUsage); }

// Takes the method byte as the volume holds it, so an unknown value is listed as "?" and the
// listing goes on.
const char* MethodName(u8 method) {
    switch (method) {
        case VOL_STORED: return "plain";
        case VOL_RLE: return "rle";
        case VOL_LZH: return "lzh";
        default: return "?";
    }
}

// Reports the failure itself, so a caller only has to return its exit code.
bool OpenVolume(VolumeRStream* volume, const char* path) {
    if (volume->Open(path)) return true;
    std::fprintf(stderr, "pvol: %s is not a readable volume\n", path);
    return false;
}

int Pack(int argc, char** argv) {
    // The operands start at argv[2], after the program and command names, so 4 arguments mean an
    // output path and at least one file.
    if (argc < 4) return Usage();
    pvol::VolumeWriter writer;
    for (int k = 3; k < argc; ++k) {
        std::string arg = argv[k];
        // Set anew for each argument, so a prefix applies to its own file and the next one without
        // a prefix is LZH again.
        VolumeCompression method = VOL_LZH;
        static const struct {
            const char* prefix;
            VolumeCompression method;
        } prefixes[] = {{"plain:", VOL_STORED}, {"rle:", VOL_RLE}, {"lzh:", VOL_LZH}};
        for (const auto& p : prefixes) {
            // rfind with position 0 can match only at the start of the argument. One prefix at
            // most is removed: "rle:maps/a.bin" packs maps/a.bin as RLE, while "plain:rle:x"
            // stores the file named "rle:x" plain.
            if (arg.rfind(p.prefix, 0) == 0) {
                method = p.method;
                arg = arg.substr(std::strlen(p.prefix));
                break;
            }
        }
        pvol::Bytes data;
        if (!cli::ReadHostFile(arg, &data)) {
            std::fprintf(stderr, "pvol: cannot read %s\n", arg.c_str());
            return 1;
        }
        // Must come before the writer narrows sizes to u32, where a larger value would be cut
        // without notice.
        if (data.size() > 0x7FFFFFFFu) {
            std::fprintf(stderr, "pvol: %s is too large for a volume\n", arg.c_str());
            return 1;
        }
        // Count() is evaluated before the item is added, so the first file gets id 1; id 0 would
        // mean no id. The data can be moved away because each pass of the loop declares its own
        // buffer.
        writer.Add(cli::BaseName(arg), std::move(data), method, static_cast<u32>(writer.Count() + 1));
    }
    // The output is written only after every input has been read, so an unreadable input ends the
    // command with an existing OUT.vol untouched.
    const pvol::Bytes bytes = writer.Build();
    if (!cli::WriteHostFile(argv[2], bytes)) {
        std::fprintf(stderr, "pvol: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu items, %zu bytes\n", argv[2], writer.Count(), bytes.size());
    return 0;
}

int List(int argc, char** argv) {
    if (argc != 3) return Usage();
    VolumeRStream volume;
    if (!OpenVolume(&volume, argv[2])) return 1;
    std::printf("%-24s %10s %10s %10s  %s\n", "name", "id", "size", "stored", "method");
    for (i32 k = 0; k < volume.GetItemCount(); ++k) {
        const VolumeItem& item = volume.GetItem(k);
        const char* name = volume.GetItemName(k);
        // A null name is replaced by "-", as passing null to %s is undefined.
        std::printf("%-24s %10u %10u %10u  %s\n", name ? name : "-", item.id, item.size,
                    volume.GetItemStoredSize(k), MethodName(item.compression));
    }
    return 0;
}

int Extract(int argc, char** argv) {
    if (argc != 5) return Usage();
    VolumeRStream volume;
    if (!OpenVolume(&volume, argv[2])) return 1;
    if (!volume.OpenItem(argv[3], false)) {
        std::fprintf(stderr, "pvol: no item %s in %s\n", argv[3], argv[2]);
        return 1;
    }
    // The size is that of the item just opened, so OpenItem has to succeed first.
    pvol::Bytes data(volume.GetCurrentSize());
    // An empty item skips the read, and an empty output file is still written for it.
    if (!data.empty() && !volume.Read(static_cast<u32>(data.size()), data.data())) {
        std::fprintf(stderr, "pvol: item %s in %s is damaged\n", argv[3], argv[2]);
        return 1;
    }
    if (!cli::WriteHostFile(argv[4], data)) {
        std::fprintf(stderr, "pvol: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::Dispatch(argc, argv, {{"pack", Pack}, {"list", List}, {"extract", Extract}}, kUsage);
}
