#include "applib/packedblock.h"

#include <cstring>

#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "applib/lzcoder.h"

namespace {

using le::ReadU32;
using le::WriteU32;

// Bytes from the position to the end of the file (or member).
u32 BytesLeft(GSFile& file) {
    const i32 here = file.Tell();
    if (here < 0) return 0;
    const i32 end = file.Seek(0, 2);
    file.Seek(here, 0);
    return end > here ? static_cast<u32>(end - here) : 0;
}

u32 Refuse() {
    SetLastErr(GSERR_BAD_FILE);
    return 0;
}

}  // namespace

u32 PackedBlockMostBytes(GSFile& file) {
    const u64 most = 32ull * BytesLeft(file);
    return most > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(most);
}

u32 ReadPackedBlock(GSFile& file, void** buffer, u32 capacity) {
    if (buffer == nullptr) return 0;
    u8 methodByte = 0;
    if (file.Read(&methodByte, 1) != 1) return 0;
    const u32 method = methodByte & 0x7Fu;
    if (method >= 4) {
        file.Seek(-1, 1);
        return 0;
    }

    u32 stored = 0, unpacked = 0;
    if (methodByte & PACK_NEW_FORMAT) {
        u32 field = 0;
        if (!ReadU32(file, field) || !ReadU32(file, unpacked)) return Refuse();
        if (field < 4) return Refuse();
        stored = field - 4;
    } else {
        if (!ReadU32(file, stored)) return Refuse();
        unpacked = capacity;
    }

    // The caller's buffer is never written past its capacity.
    u32 output = (capacity != 0 && (*buffer == nullptr || capacity < unpacked)) ? capacity : unpacked;
    if (*buffer != nullptr && output > capacity) output = capacity;
    if (stored == 0 || output == 0) return 0;
    if (stored > BytesLeft(file)) return Refuse();
    // A block that would be allocated at the size it claims must be one the
    // stored bytes can make (a match token of 2 bytes and a flag bit makes at
    // most 66 bytes).
    if (*buffer == nullptr) {
        const u64 most = method == PACK_LZ ? 32ull * stored : stored;
        if (output > most) return Refuse();
    }

    u8* data = static_cast<u8*>(MemAlloc(stored));
    if (data == nullptr) return 0;
    if (file.Read(data, stored) != stored) {
        MemFree(data);
        return Refuse();
    }
    const bool allocated = *buffer == nullptr;
    u8* out = allocated ? static_cast<u8*>(MemAlloc(output)) : static_cast<u8*>(*buffer);
    if (out == nullptr) {
        MemFree(data);
        return 0;
    }

    // A block of the newer format read whole must make its unpacked length
    // from all its stored bytes and nothing else.
    const bool whole = (methodByte & PACK_NEW_FORMAT) && output == unpacked;
    u32 made = 0;
    bool good = true;
    if (method == PACK_STORED) {
        made = output < stored ? output : stored;
        std::memcpy(out, data, made);
        good = !whole || stored == unpacked;
    } else if (method == PACK_LZ) {
        bool usedUp = false;
        good = LZDecode(data, stored, out, output, &made, &usedUp) && (!whole || (usedUp && made == output));
    }
    MemFree(data);
    if (!good) {
        if (allocated) MemFree(out);
        return Refuse();
    }
    if (made < output) std::memset(out + made, 0, output - made);
    if (allocated) *buffer = out;
    return output;
}

bool WritePackedBlock(GSFile& file, const void* data, u32 size, u32 method, u32* storedOut) {
    if (storedOut) *storedOut = 0;
    if (!file.IsOpen()) return false;
    if (size == 0 || data == nullptr) {
        const u8 m = static_cast<u8>((method == PACK_LZ ? PACK_LZ : PACK_STORED) | PACK_NEW_FORMAT);
        return file.Write(&m, 1) == 1 && WriteU32(file, 4) && WriteU32(file, 0);
    }

    const u8* bytes = static_cast<const u8*>(data);
    u8* work = nullptr;
    u32 stored = size;
    u8 m = PACK_STORED;
    if (method == PACK_LZ) {
        const u32 workSize = LZWorkSize(size);
        work = static_cast<u8*>(MemAlloc(workSize));
        if (work == nullptr) return false;
        stored = LZCompress(bytes, size, work, workSize);
        if (stored == 0) {  // cannot happen with the work size; store instead
            stored = size;
        } else {
            bytes = work;
            m = PACK_LZ;
        }
    }
    m = static_cast<u8>(m | PACK_NEW_FORMAT);
    const bool ok = file.Write(&m, 1) == 1 && WriteU32(file, stored + 4) && WriteU32(file, size) &&
                    file.Write(bytes, stored) == stored;
    MemFree(work);
    if (ok && storedOut) *storedOut = stored;
    return ok;
}
