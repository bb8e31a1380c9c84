// Writer of scatter files (".rnd"): a "RND:" chunk of category records
// (156 bytes a record below version 5, 160 from it) and a "TAG:" chunk that
// names the shapes the records refer to by id.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace rnd {

using Bytes = std::vector<u8>;

// One category as the file holds it.
struct Category {
    std::string name;                 // the first 32 bytes are written; shorter names end in NULs
    std::vector<std::string> shapes;  // at most 20 are written; ids from the "TAG:" list
    u16 classMask = 0;
    f32 min = 0.0f, max = 0.0f;
    u32 rules = 0;
    u32 cellShift = 0;
    u32 objectsPerCell = 0;
    f32 scatterThreshold = 0.0f;
    u32 objectFlags = 0;
    u32 poolField = 0;  // written as given (the game replaces it)
    u32 retry = 0;      // written as given (0 in the game's files)
    u32 region = 0;
    f32 clusterFactor = -1.0f;  // only from version 5
};

struct File {
    u16 version = 5;
    std::vector<Category> categories;
    i32 countWritten = -1;  // the count field; -1: the number of categories
    bool withTags = true;   // false leaves out the "TAG:" chunk
};

// Shape names get ids from 1 in order of first use (exact spelling).
Bytes Build(const File& file);

}  // namespace rnd
