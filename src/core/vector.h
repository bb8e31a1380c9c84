// The engine's growable array: a count, a capacity that grows in whole
// multiples of a grow step, an owns-data flag and the data. Elements are plain
// data (points, packed records, pointers) and are moved with realloc.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/basetypes.h"

template <typename T>
class Vector {
    static_assert(std::is_trivially_copyable_v<T>, "Vector holds plain data only");

public:
    static constexpr u16 kDefaultGrowStep = 16;

    explicit Vector(u16 step = kDefaultGrowStep) : growStep(step) {}
    ~Vector() { Release(); }

    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;

    Vector(Vector&& other) noexcept
        : count(other.count), capacity(other.capacity), growStep(other.growStep), owned(other.owned),
          data(other.data) {
        other.Forget();
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            Release();
            count = other.count;
            capacity = other.capacity;
            growStep = other.growStep;
            owned = other.owned;
            data = other.data;
            other.Forget();
        }
        return *this;
    }

    // Resizes to n elements. Below 1 the data is freed and the array emptied.
    // Otherwise the capacity becomes n rounded up to a whole multiple of the
    // grow step and the data is reallocated to it; elements up to the old
    // count keep their values, new ones are left as allocated. When memory
    // runs out the array is emptied and false returned.
    bool SetSize(i32 n) {
        if (n < 1) {
            Release();
            Forget();
            return true;
        }
        // A grow step of 0 would divide by zero: grow one element at a time.
        const i64 step = growStep != 0 ? growStep : 1;
        const i64 rounded = (static_cast<i64>(n) + step - 1) / step * step;
        // Within the capacity of data of our own the block already has the
        // rounded size: there is nothing to reallocate (the terrain's records
        // grow an element at a time, every frame).
        if (owned && data != nullptr && rounded == capacity) {
            count = n;
            return true;
        }
        T* grown = nullptr;
        if (rounded <= INT32_MAX) {
            const std::size_t bytes = static_cast<std::size_t>(rounded) * sizeof(T);
            if (owned || data == nullptr) {
                grown = static_cast<T*>(std::realloc(static_cast<void*>(data), bytes));
            } else {
                // Borrowed data was never ours to realloc: copy it into a block of our own.
                grown = static_cast<T*>(std::malloc(bytes));
                if (grown != nullptr && count > 0) {
                    const i32 keep = count < n ? count : n;
                    std::memcpy(static_cast<void*>(grown), static_cast<const void*>(data),
                                static_cast<std::size_t>(keep) * sizeof(T));
                }
            }
        }
        if (grown == nullptr) {
            Release();
            Forget();
            return false;
        }
        data = grown;
        capacity = static_cast<i32>(rounded);
        count = n;
        owned = true;
        return true;
    }

    // Makes the array a view of data it does not own (freed by its owner).
    void Borrow(T* items, i32 n) {
        Release();
        data = items;
        count = items != nullptr && n > 0 ? n : 0;
        capacity = count;
        owned = false;
    }

    i32 Count() const { return count; }
    i32 Capacity() const { return capacity; }
    u16 GrowStep() const { return growStep; }
    bool OwnsData() const { return owned; }
    bool Empty() const { return count == 0; }

    T* Data() { return data; }
    const T* Data() const { return data; }
    T& operator[](i32 i) { return data[i]; }
    const T& operator[](i32 i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

private:
    void Release() {
        if (owned) std::free(static_cast<void*>(data));
    }
    void Forget() {
        count = 0;
        capacity = 0;
        owned = false;
        data = nullptr;
    }

    i32 count = 0;
    i32 capacity = 0;
    u16 growStep;
    bool owned = false;
    T* data = nullptr;
};
