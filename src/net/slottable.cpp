// The slot table of the master list and the chat.
#include "net/slottable.h"

#include <cstring>

namespace net {

// A free slot inside the range gives an empty string, not null. The pointer may dangle once the
// table changes.
const char* SlotTable::Text(i32 i) const {
    if (i < 0 || static_cast<u32>(i) >= capacity_) return nullptr;
    return texts_[static_cast<u32>(i)].c_str();
}

i32 SlotTable::Value(i32 i) const {
    if (i < 0 || static_cast<u32>(i) >= capacity_ || texts_[static_cast<u32>(i)].empty()) return -1;
    return values_[static_cast<u32>(i)];
}

// Relies on the used slots standing together from 0 with no empty text among them.
i32 SlotTable::Count() const {
    for (u32 i = 0; i < capacity_; ++i)
        if (texts_[i].empty()) return static_cast<i32>(i);
    return static_cast<i32>(capacity_);
}

i32 SlotTable::Append(const char* text, i32* redraw) {
    const i32 slot = Count();
    if (!text || static_cast<u32>(slot) >= capacity_ || width_ < 2) return -1;
    // The check above also keeps width_ - 2 from wrapping below zero; a width of 26 keeps 24
    // characters.
    texts_[static_cast<u32>(slot)] = std::string(text, strnlen(text, width_ - 2));
    // A blank stands in for an empty text, which Count would take for a free slot.
    if (texts_[static_cast<u32>(slot)].empty()) texts_[static_cast<u32>(slot)] = " ";
    if (redraw) *redraw = 1;
    return slot;
}

i32 SlotTable::FindText(i32 from, const char* text) const {
    if (!text) return -1;
    i32 found = -1;
    // The scan runs on past a match: looking for Ann in Ann, Bob, Ann gives 2.
    for (i32 i = from < 0 ? 0 : from; i < Count(); ++i)
        if (texts_[static_cast<u32>(i)] == text) found = i;
    return found;
}

void SlotTable::Remove(i32 i, i32* redraw) {
    if (i < 0 || static_cast<u32>(i) >= capacity_) return;
    for (u32 k = static_cast<u32>(i); k + 1 < capacity_; ++k) {
        texts_[k] = texts_[k + 1];
        values_[k] = values_[k + 1];
    }
    // Nothing moves into the last slot, so a full table would hold its last text twice.
    texts_[capacity_ - 1].clear();
    values_[capacity_ - 1] = 0;
    if (redraw) *redraw = 1;
}

void SlotTable::SetValue(i32 i, i32 value) {
    if (i >= 0 && static_cast<u32>(i) < capacity_) values_[static_cast<u32>(i)] = value;
}

void SlotTable::Clear(i32* redraw) {
    for (u32 k = 0; k < capacity_; ++k) {
        texts_[k].clear();
        values_[k] = 0;
    }
    if (redraw) *redraw = 2;
}

i32 SlotTable::Insert(i32 i, const char* text, i32* redraw) {
    if (i >= 0 && static_cast<u32>(i) >= capacity_) return -2;
    const i32 count = Count();
    if (i == -1 || i >= count) return Append(text, redraw);
    if (!text || static_cast<u32>(count) >= capacity_) return -1;
    // From the top down, so no slot is overwritten before it is copied: with 3 texts and i at 1,
    // slot 2 goes to 3, then 1 to 2.
    for (u32 k = static_cast<u32>(count); k > static_cast<u32>(i); --k) {
        texts_[k] = texts_[k - 1];
        values_[k] = values_[k - 1];
    }
    texts_[static_cast<u32>(i)] = std::string(text, strnlen(text, width_ - 2));
    values_[static_cast<u32>(i)] = 0;
    if (redraw) *redraw = 1;
    return i;
}

}  // namespace net
