// Reading name lists (u16 count; per entry u16 id and a NUL-terminated text)
// from library files into the name table.
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/names.h"
#include "base/names_internal.h"

namespace {

constexpr u32 kMaxText = 512;  // with its NUL

}  // namespace

i32 NameTableRead(u32 domain, GSFile* file, const char* tag) {
    if (!file) return 0;
    if (tag && !file->FindChunk(tag, 0)) return 0;
    u32 count = 0;
    if (!le::ReadU16(*file, count)) return 0;

    i32 added = 0;
    char text[kMaxText];
    for (u32 entry = 0; entry < count; ++entry) {
        u32 id = 0;
        if (!le::ReadU16(*file, id)) break;
        u32 length = 0;
        bool terminated = false;
        while (length < kMaxText) {
            char c;
            if (file->Read(&c, 1) != 1) break;
            text[length++] = c;
            if (c == 0) {
                terminated = true;
                break;
            }
        }
        if (!terminated) break;  // a text that fills 512 bytes, or the file ended

        i32 error = GSERR_NONE;
        if (NameTableAddStatus(domain, id, text, &error)) {
            ++added;
            continue;
        }
        if (error != GSERR_NONE) SetLastErr(error);
        if (error != GSERR_ID_TAKEN) break;
    }
    return added;
}
