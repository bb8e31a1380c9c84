// Tagged-chunk files.
#include "base/gsbfile.h"

#include <cstring>

#include "base/endian.h"
#include "base/strings.h"

namespace {

bool IsTagByte(u8 c) { return c >= 33 && c <= 127; }

}  // namespace

GSBFile::GSBFile() = default;

GSBFile::GSBFile(const char* name, const char* mode) : GSFile(name, mode) {}

GSBFile::~GSBFile() {
    // Must happen here: once this destructor is done, the base class's EndChunk answers, and it
    // patches nothing.
    while (EndChunk()) {
    }
    Close();
}

// Chunk headers always go through the plain file operations: a subclass that
// transforms its data (the enciphered file) leaves tags and lengths alone.

bool GSBFile::BeginChunk(const char* tag) {
    if (!tag || StrLen(tag) != 4 || depth >= CHUNK_MAX_DEPTH) return false;
    const i32 start = Tell();
    if (start < 0) return false;
    const bool ok = GSFile::Write(tag, 4) == 4 && GSFile::Write("####", 4) == 4;
    if (!ok) {
        Seek(start, 0);
        return false;
    }
    // The parent learns that it holds sub-chunks only when one begins; bit 31 of its start offset
    // remembers this until EndChunk writes it into the length.
    if (depth > 0) state.ends[depth - 1] |= CHUNK_HAS_SUBCHUNKS;
    state.ends[depth] = static_cast<u32>(start);
    ++depth;
    return true;
}

bool GSBFile::EndChunk() {
    if (depth == 0) {
        // GSFile::Close calls EndChunk until it returns false, so this last call also clears the
        // search state before another file is opened.
        state = State{};
        return false;
    }
    const i32 here = Tell();
    const u32 start = state.ends[depth - 1] & ~CHUNK_HAS_SUBCHUNKS;
    // The 8 bytes are the tag and the length. A chunk begun at 100 that ends at 128 has 20 bytes
    // of data, and its length is patched at 104.
    const i64 length = static_cast<i64>(here) - start - 8;
    if (here < 0 || length < 0) return false;
    u32 field = static_cast<u32>(length);
    if (state.ends[depth - 1] & CHUNK_HAS_SUBCHUNKS) field |= CHUNK_HAS_SUBCHUNKS;
    const u8 bytes[4] = {static_cast<u8>(field), static_cast<u8>(field >> 8), static_cast<u8>(field >> 16),
                         static_cast<u8>(field >> 24)};
    const bool ok = Seek(static_cast<i32>(start + 4), 0) == static_cast<i32>(start + 4) &&
                    GSFile::Write(bytes, 4) == 4;
    // Back to the end of the data, so that the next chunk follows it; after a failed patch the
    // chunk still counts as open.
    Seek(here, 0);
    if (!ok) return false;
    --depth;
    state.ends[depth] = 0;
    if (depth == 0) state = State{};
    return true;
}

bool GSBFile::FindChunk(const char* tagPath, i32 n) {
    const u32 pathLen = StrLen(tagPath);
    if ((pathLen != 4 && pathLen != 8) || n < 0) return false;
    const i32 oldPos = Tell();
    if (oldPos < 0) return false;

    // The file's size bounds every chunk.
    const i32 endPos = Seek(0, 2);
    Seek(oldPos, 0);
    if (endPos < 0) return false;
    const u32 fileSize = static_cast<u32>(endPos);

    if (state.ends[0] == 0) {
        // First search of this file: it must start with a tag.
        u8 tag[4];
        // The tag is read where the file stands, so a first search has to start at a chunk's
        // header.
        const bool isTag = GSFile::Read(tag, 4) == 4 && IsTagByte(tag[0]) && IsTagByte(tag[1]) &&
                           IsTagByte(tag[2]) && IsTagByte(tag[3]);
        Seek(oldPos, 0);
        if (!isTag) return false;
        // The file itself serves as level 0: data made of sub-chunks that ends at the file's size.
        state.ends[0] = fileSize | CHUNK_HAS_SUBCHUNKS;
    }

    const State saved = state;
    auto fail = [&]() {
        state = saved;
        Seek(oldPos, 0);
        return false;
    };

    bool restart = false;
    i32 pass = 0;
    i32 foundBase = 0;
    if (std::strcmp(state.path, tagPath) == 0) {
        if (state.found == 0 && oldPos == static_cast<i32>(state.at)) return true;
        if (state.found == -1 || n == state.found) {
            Seek(static_cast<i32>(state.at), 0);
            return true;
        }
        // After a hit on the same path the search goes on from there: with occurrence 2 found, n =
        // 5 needs 3 more matches. A smaller n, or a numbered search for another path, starts again
        // from offset 0.
        if (n == 0) {
            pass = 1;
            foundBase = state.found;
        } else if (n > state.found) {
            pass = n - state.found;
            foundBase = state.found;
        } else {
            restart = true;
            pass = n;
        }
    } else if (n == 0) {
        pass = 1;
    } else {
        restart = true;
        pass = n;
    }

    u32 offset;
    if (restart) {
        const u32 end0 = state.ends[0];
        state = State{};
        state.ends[0] = end0;
        offset = 0;
    } else if (state.level == 0) {
        offset = static_cast<u32>(oldPos);
    } else if (state.ends[state.level] & CHUNK_HAS_SUBCHUNKS) {
        // Search among its sub-chunks from where the reader stands in its
        // data: an interface's header may come before its first sub-chunk.
        const u32 pos = static_cast<u32>(oldPos);
        offset = pos >= state.at && pos <= (state.ends[state.level] & ~CHUNK_HAS_SUBCHUNKS) ? pos : state.at;
    } else {
        offset = state.at + state.len;  // step past the data of the chunk the file stands on
    }

    i32 found = foundBase;
    // Walks the headers in file order, one level down for each header read and one up at the end
    // of each chunk. With "ITF:" at 0 (length 28) holding "BTN:" at 8 (length 12), the data of
    // "BTN:" runs from 16 to 28; the next search pops to level 1 there and reads the following
    // header at 28.
    for (;;) {
        const u32 levelEnd = state.ends[state.level] & ~CHUNK_HAS_SUBCHUNKS;
        if (offset >= levelEnd) {
            if (state.level == 0) return fail();
            --state.level;
            state.path[state.level * 4] = 0;
            continue;
        }
        if (!(state.ends[state.level] & CHUNK_HAS_SUBCHUNKS)) {
            offset = levelEnd;  // plain data: skip it
            continue;
        }
        if (state.level >= CHUNK_MAX_DEPTH) return fail();
        u8 header[8];
        if (Seek(static_cast<i32>(offset), 0) != static_cast<i32>(offset) || GSFile::Read(header, 8) != 8) {
            return fail();
        }
        const u32 raw = le::LoadU32(header + 4);
        const u32 len = raw & ~CHUNK_HAS_SUBCHUNKS;
        // A chunk has a header besides its data, so a length as large as the file cannot be real.
        if (len >= fileSize) return fail();
        std::memcpy(state.path + state.level * 4, header, 4);
        ++state.level;
        state.path[state.level * 4] = 0;
        state.at = offset + 8;
        state.len = len;
        state.ends[state.level] = (state.at + len) | (raw & CHUNK_HAS_SUBCHUNKS);
        offset = state.at;
        // The whole path is compared, so "ITF:" matches only at the top level and "ITF:BTN:" only
        // inside an "ITF:" chunk.
        if (std::strcmp(state.path, tagPath) == 0) {
            ++found;
            if (--pass <= 0) break;
        }
    }
    state.found = found;
    if (Seek(static_cast<i32>(state.at), 0) != static_cast<i32>(state.at)) return fail();
    return true;
}
