// A fixed-capacity list of texts with a 32-bit value each, filled from slot 0
// without gaps (the master list's and the chat's player lists). Operations
// that change texts take the showing control's redraw count and set it: 1
// after Append, Remove and Insert, 2 after Clear.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace net {

class SlotTable {
public:
    SlotTable(u32 capacity, u32 width) : capacity_(capacity), width_(width), texts_(capacity), values_(capacity, 0) {}
    // Null outside 0..capacity-1.
    const char* Text(i32 i) const;
    // -1 for an empty slot or outside.
    i32 Value(i32 i) const;
    // The first empty slot gets at most width - 2 characters; -1 when full or null.
    i32 Append(const char* text, i32* redraw);
    // The last slot at or after `from` whose text equals it; -1 when none.
    i32 FindText(i32 from, const char* text) const;
    i32 Find(const char* text) const { return FindText(0, text); }
    void Remove(i32 i, i32* redraw);
    void SetValue(i32 i, i32 value);
    // The first empty slot, or the capacity.
    i32 Count() const;
    void Clear(i32* redraw);
    // -2 at or past the capacity; at the end or -1 it appends.
    i32 Insert(i32 i, const char* text, i32* redraw);

private:
    u32 capacity_, width_;
    std::vector<std::string> texts_;  // empty: free slot
    std::vector<i32> values_;
};

}  // namespace net
