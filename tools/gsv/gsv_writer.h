// Writer and reader of ".gsv" library volumes, for the packer tool, the tests
// and the sample-data builder.
//
// Layout (little-endian): "GSVolume\0", u16 version, u16 member count, four
// hash positions, 24 hash weights, the directory of {u32 hash, u32 offset},
// then per member its upper-cased name in a zero-padded field (24 bytes for
// version 2000, 13 before), a u32 data size and the data.
#pragma once

#include <string>
#include <vector>

#include "base/gsfile.h"
#include "common/cli.h"
#include "platform/basetypes.h"

namespace gsv {

struct Layout {
    u16 version = GSV_VERSION;
    u8 positions[4] = {0, 1, 2, 3};
    u8 weights[24] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47};
};

struct Member {
    std::string name;  // a plain file name, without '\', '/', ':' or '|'
    std::vector<u8> data;
};

// The member hash the library looks names up by.
u32 MemberHash(const Layout& layout, const char* name);

// The bytes of a volume holding the members in the given order. False, with
// a message, for an empty name, a name that does not fit its field (23
// characters for version 2000, 12 before), a name with a path separator, a
// version above 2000, a hash position above 23, or two members with one hash.
bool BuildVolume(const std::vector<Member>& members, std::vector<u8>* out, std::string* error,
                 const Layout& layout = Layout());

// BuildVolume, written to a host path.
bool WriteVolume(const std::string& hostPath, const std::vector<Member>& members, std::string* error,
                 const Layout& layout = Layout());

struct ListedMember {
    std::string name;
    u32 hash = 0;
    u32 offset = 0;      // of the member header
    u32 dataOffset = 0;  // of the data
    u32 size = 0;
};

struct Listing {
    u16 version = 0;
    u8 positions[4] = {};
    u8 weights[24] = {};
    std::vector<ListedMember> members;  // in directory order
};

// Parses a volume image; false, with a message, for anything malformed.
bool ReadVolume(const std::vector<u8>& bytes, Listing* listing, std::string* error);

// Host file helpers (the tools' shared ones).
using cli::ReadHostFile;
using cli::WriteHostFile;

}  // namespace gsv
