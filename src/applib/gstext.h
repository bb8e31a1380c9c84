// Text tables: every text the game shows is looked up by a numeric id. A table
// supplies a contiguous range of ids, either from a text file (".gst", one
// string per line, lines ended by CR LF) or from the string table of a module
// (".dll" or ".exe"). Tables may be loaded side by side; the newest table whose
// range holds an id answers for it. Lines that begin with a marker character
// divide a table into groups.
#pragma once

#include "base/resource.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

// Load flags.
inline constexpr u32 TEXT_RAW = 1;  // backslashes are copied unchanged

// Ids a module table covers from its first id on.
inline constexpr u32 TEXT_MODULE_RANGE = 10000;
// Size of the buffer module strings are copied into.
inline constexpr u32 TEXT_MODULE_BUFFER = 1024;

class GSText : public GSResource {
public:
    // Drops one reference; when the last reference and lock went, frees the
    // strings, the index and the module, takes the table out of the list and
    // deletes it (true).
    bool Remove() override;

    GSText* nextText = nullptr;  // all tables, newest first
    char* data = nullptr;        // the file's strings, NUL-terminated
    u32* index = nullptr;        // count + 1 string positions in data
    u32 firstId = 0;
    u32 count = 0;
    u32 flags = 0;
    win::HMODULE module = nullptr;  // null for a file table

    bool IsModule() const { return module != nullptr; }
    // The table's range: count ids for a file, TEXT_MODULE_RANGE for a module.
    u32 Range() const { return module ? TEXT_MODULE_RANGE : count; }
    bool Holds(u32 id) const { return id >= firstId && id - firstId < Range(); }

private:
    friend GSText* LoadText(u32 firstId, const char* name, u32 flags);
    GSText() = default;
    ~GSText() override = default;
};

// Loads a table whose strings take the ids from firstId on. A table already
// loaded from that file gains a reference and is returned as it is. Null when
// neither a module nor a file of that name can be opened, or memory runs out.
GSText* LoadText(u32 firstId, const char* name, u32 flags);

// Releases the table that holds the id; true when it was removed.
bool UnloadText(u32 id);

// The newest table holding the id, or null.
GSText* FindTextTable(u32 id);

// The string count of the table holding the id (TEXT_MODULE_RANGE for a
// module table); 0 when none does.
u32 GetTextCount(u32 id);

// The text of an id, or null. File strings are returned in place; module
// strings are copied into one static buffer (valid until the next call).
const char* GetText(u32 id);

// Groups. The scan starts at the string before id (at id itself for a
// table's first id) and counts the strings that begin with the marker; at the
// n-th (n below 1 counts as 1) the id of the string after it is returned. 0
// when there are not that many, when that marker string is the table's last,
// or for a module table.
u32 FindTextGroup(u32 id, char marker, i32 n);

// For a table's first id its count; otherwise the number of strings from id
// on up to the next string that begins with the first character of the
// string before id (or to the table's end). 0 for a module table or an id no
// table holds.
u32 GetTextGroupSize(u32 id);
