// Tagged-chunk files: a sequence of chunks, each a four-character tag, a u32
// length and its data, where bit 31 of the length marks data made of
// sub-chunks. Chunks nest at most two deep. FindChunk positions the file at
// the n-th chunk with a tag path ("ITF:" or "ITF:BTN:"); BeginChunk and
// EndChunk write a chunk whose length is patched in when it is ended.
#pragma once

#include "base/gsfile.h"

inline constexpr u32 CHUNK_HAS_SUBCHUNKS = 0x80000000u;
inline constexpr u32 CHUNK_MAX_DEPTH = 2;

class GSBFile : public GSFile {
public:
    GSBFile();
    GSBFile(const char* name, const char* mode);
    ~GSBFile() override;  // ends every open chunk, then closes

    // Positions the file at the data of the n-th (from 1) chunk with the tag
    // path; n = 0: the next one after the current. False leaves the file
    // where it was.
    bool FindChunk(const char* tagPath, i32 n) override;
    // Writes the tag and the placeholder "####"; false for a tag that is not
    // 4 characters or with 2 chunks open (nothing written).
    bool BeginChunk(const char* tag) override;
    // Patches the innermost open chunk's length; false with none open.
    bool EndChunk() override;

    // The chunk the file stands on after a search.
    u32 GetChunkLength() const { return state.len; }
    u32 GetChunkOffset() const { return state.at; }
    u32 GetOpenChunks() const { return depth; }

protected:
    // Shared by writing and searching.
    struct State {
        u32 level = 0;      // depth of the chunk the search stands on
        i32 found = 0;      // occurrence of path the file stands on (0 none)
        u32 ends[3] = {};   // per level: end of the enclosing data, bit 31 = sub-chunks
                            // (writing: start offsets of the open chunks)
        u32 at = 0;         // offset of the data of the chunk the file stands on
        u32 len = 0;        // its length
        char path[12] = {}; // tags of that chunk and its parent
    };

    u32 depth = 0;  // open chunks while writing
    State state;
};
