// Writer and reader of ".gsv" library volumes.
#include "gsv/gsv_writer.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "common/bytes.h"

namespace gsv {
namespace {

using le::PutU16;
using le::PutU32;

u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
// Each byte is widened to u32 before its shift, since a byte of 0x80 or more moved up by 24 would
// not fit a signed int.
u32 GetU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

u32 NameField(u16 version) { return version < GSV_VERSION ? GSV_NAME_FIELD_OLD : GSV_NAME_FIELD; }

std::string Upper(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

// Lends the layout's positions and weights to a temporary GSVolume and runs the library's own
// HashName, so there is no second copy of the hash to keep in step.
u32 MemberHash(const Layout& layout, const char* name) {
    GSVolume volume;
    std::memcpy(volume.hashPositions, layout.positions, sizeof volume.hashPositions);
    std::memcpy(volume.hashWeights, layout.weights, sizeof volume.hashWeights);
    return GSVolume::HashName(&volume, name);
}

bool BuildVolume(const std::vector<Member>& members, std::vector<u8>* out, std::string* error,
                 const Layout& layout) {
    if (layout.version > GSV_VERSION) return Fail(error, "volume version above 2000");
    for (u8 p : layout.positions) {
        if (p > 23) return Fail(error, "hash position above 23");
    }
    // The count is stored as a u16, so 65535 members is the limit.
    if (members.size() > 0xFFFF) return Fail(error, "too many members");
    const u32 field = NameField(layout.version);
    std::map<u32, std::string> hashes;
    std::vector<u32> memberHashes;
    for (const Member& m : members) {
        if (m.name.empty()) return Fail(error, "empty member name");
        if (m.name.find_first_of("\\/:|") != std::string::npos) {
            return Fail(error, "member name \"" + m.name + "\" holds a path separator");
        }
        // The extra 1 is the terminating NUL, which ReadVolume insists on: in a field of 24, 23
        // characters pass and 24 do not.
        if (m.name.size() + 1 > field) {
            return Fail(error, "member name \"" + m.name + "\" is longer than " + std::to_string(field - 1) +
                                   " characters");
        }
        const u32 hash = MemberHash(layout, m.name.c_str());
        // A name given twice is caught here too, because equal names give equal hashes.
        auto known = hashes.find(hash);
        if (known != hashes.end()) {
            return Fail(error, "members \"" + known->second + "\" and \"" + m.name + "\" have the same hash");
        }
        hashes[hash] = m.name;
        memberHashes.push_back(hash);
    }

    std::vector<u8> bytes(GSV_MAGIC, GSV_MAGIC + 9);
    PutU16(bytes, layout.version);
    PutU16(bytes, static_cast<u16>(members.size()));
    bytes.insert(bytes.end(), layout.positions, layout.positions + 4);
    bytes.insert(bytes.end(), layout.weights, layout.weights + 24);
    const std::size_t directoryAt = bytes.size();
    // The directory's room is set aside now and filled in the loop, as an offset is known only
    // once the members before it are appended. With two members the header takes 9 + 2 + 2 + 4 +
    // 24 = 41 bytes and the directory 16, so the first member starts at 57, and in version 2000
    // its data at 57 + 24 + 4 = 85.
    bytes.resize(bytes.size() + 8 * members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const u64 offset = bytes.size();
        // The sum is made in 64 bits; this limit keeps the u32 casts of offset and size below from
        // losing bits.
        if (offset + field + 4 + members[i].data.size() > 0xFFFFFFFFull) return Fail(error, "volume too large");
        std::vector<u8> entry;
        PutU32(entry, memberHashes[i]);
        PutU32(entry, static_cast<u32>(offset));
        std::memcpy(&bytes[directoryAt + 8 * i], entry.data(), 8);
        const std::string name = Upper(members[i].name);
        std::vector<u8> nameField(field, 0);
        std::memcpy(nameField.data(), name.data(), name.size());
        bytes.insert(bytes.end(), nameField.begin(), nameField.end());
        PutU32(bytes, static_cast<u32>(members[i].data.size()));
        bytes.insert(bytes.end(), members[i].data.begin(), members[i].data.end());
    }
    *out = std::move(bytes);
    return true;
}

bool WriteVolume(const std::string& hostPath, const std::vector<Member>& members, std::string* error,
                 const Layout& layout) {
    std::vector<u8> bytes;
    if (!BuildVolume(members, &bytes, error, layout)) return false;
    if (!WriteHostFile(hostPath, bytes)) return Fail(error, "cannot write " + hostPath);
    return true;
}

// Fills a local Listing, so the caller's stays untouched on failure. It records offsets, not data,
// so the caller must keep the bytes to get at a member. Stored hashes are passed on without being
// compared with the names.
bool ReadVolume(const std::vector<u8>& bytes, Listing* listing, std::string* error) {
    if (bytes.size() < GSV_HEADER_SIZE || std::memcmp(bytes.data(), GSV_MAGIC, 9) != 0) {
        return Fail(error, "not a library volume");
    }
    Listing result;
    result.version = GetU16(&bytes[9]);
    if (result.version > GSV_VERSION) return Fail(error, "volume version above 2000");
    const u16 count = GetU16(&bytes[11]);
    std::memcpy(result.positions, &bytes[13], 4);
    std::memcpy(result.weights, &bytes[17], 24);
    for (u8 p : result.positions) {
        if (p > 23) return Fail(error, "hash position above 23");
    }
    if (bytes.size() < GSV_HEADER_SIZE + 8ull * count) return Fail(error, "short directory");
    const u32 field = NameField(result.version);
    for (u32 i = 0; i < count; ++i) {
        ListedMember m;
        m.hash = GetU32(&bytes[GSV_HEADER_SIZE + 8 * i]);
        m.offset = GetU32(&bytes[GSV_HEADER_SIZE + 8 * i + 4]);
        // The offset is tested first so that the subtraction cannot wrap; an offset equal to the
        // size then fails the second test.
        if (m.offset > bytes.size() || bytes.size() - m.offset < field + 4ull) {
            return Fail(error, "member " + std::to_string(i) + " lies past the end");
        }
        const u8* header = &bytes[m.offset];
        // The next line reads the name as a C string, so its NUL has to lie inside the field.
        if (!std::memchr(header, 0, field)) return Fail(error, "member " + std::to_string(i) + " name without NUL");
        m.name = reinterpret_cast<const char*>(header);
        m.size = GetU32(header + field);
        m.dataOffset = m.offset + field + 4;
        // The header is known to fit, so this subtraction cannot wrap either. In an image of 100
        // bytes with data at 85, a size of 15 passes and 16 fails.
        if (m.size > bytes.size() - m.dataOffset) {
            return Fail(error, "member " + m.name + " data lies past the end");
        }
        result.members.push_back(m);
    }
    *listing = std::move(result);
    return true;
}

}  // namespace gsv
