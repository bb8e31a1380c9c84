// gsv: packs files into a library volume, lists a volume, extracts a member.
//   gsv pack OUT.gsv FILE...
//   gsv list VOL
//   gsv extract VOL MEMBER OUT
#include <cstdio>
#include <string>
#include <vector>

#include "common/cli.h"
#include "gsv/gsv_writer.h"

namespace {

constexpr char kUsage[] =
    "usage: gsv pack OUT.gsv FILE...\n"
    "       gsv list VOL\n"
    "       gsv extract VOL MEMBER OUT\n";

int Usage() { return cli::Usage(kUsage); }

// Folds only a to z. Volumes built by the packer store upper-cased names, so "lake.bmp" on the
// command line finds "LAKE.BMP".
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Prints its own message on failure, so callers just return 1. The bytes are handed back beside
// the listing because the listing holds only offsets, and Extract cuts the member out of them.
bool Load(const std::string& path, gsv::Listing* listing, std::vector<u8>* bytes) {
    if (!cli::ReadHostFile(path, bytes)) {
        std::fprintf(stderr, "gsv: cannot read %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!gsv::ReadVolume(*bytes, listing, &error)) {
        std::fprintf(stderr, "gsv: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Reads every input before anything is written, so an unreadable file ends the run with the output
// untouched. The program, the command and the output take arguments 0 to 2, so an argc of 4 means
// one file to pack.
int Pack(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::vector<gsv::Member> members;
    for (int i = 3; i < argc; ++i) {
        gsv::Member m;
        // BuildVolume refuses names with path separators, so the folder cannot be kept. Two files
        // of the same name from different folders therefore clash, and the pack fails.
        m.name = cli::BaseName(argv[i]);
        if (!cli::ReadHostFile(argv[i], &m.data)) {
            std::fprintf(stderr, "gsv: cannot read %s\n", argv[i]);
            return 1;
        }
        members.push_back(std::move(m));
    }
    std::string error;
    if (!gsv::WriteVolume(argv[2], members, &error)) {
        std::fprintf(stderr, "gsv: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(int argc, char** argv) {
    if (argc != 3) return Usage();
    gsv::Listing listing;
    std::vector<u8> bytes;
    if (!Load(argv[2], &listing, &bytes)) return 1;
    std::printf("version %u, %zu members, hash positions %u %u %u %u\n", listing.version, listing.members.size(),
                listing.positions[0], listing.positions[1], listing.positions[2], listing.positions[3]);
    for (const gsv::ListedMember& m : listing.members) {
        // The name column is 23 wide, the longest name a version 2000 field can hold, so the
        // numbers line up.
        std::printf("%-23s %10u bytes at %10u  hash 0x%08X\n", m.name.c_str(), m.size, m.dataOffset, m.hash);
    }
    return 0;
}

int Extract(int argc, char** argv) {
    if (argc != 5) return Usage();
    gsv::Listing listing;
    std::vector<u8> bytes;
    if (!Load(argv[2], &listing, &bytes)) return 1;
    for (const gsv::ListedMember& m : listing.members) {
        if (!SameName(m.name, argv[3])) continue;
        // ReadVolume has already checked this range against the image, so both ends lie within
        // bytes.
        std::vector<u8> data(bytes.begin() + m.dataOffset, bytes.begin() + m.dataOffset + m.size);
        if (!cli::WriteHostFile(argv[4], data)) {
            std::fprintf(stderr, "gsv: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "gsv: %s holds no member %s\n", argv[2], argv[3]);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::Dispatch(argc, argv, {{"pack", Pack}, {"list", List}, {"extract", Extract}}, kUsage);
}
