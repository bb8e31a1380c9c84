// A fixed pool of cache entries found by two keys through hash buckets and
// handed out again in least-recently-used order; the software surface cache
// and the Glide texture cache keep their entries in one.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>

#include "platform/basetypes.h"

// What the list keeps in each of its entries; an entry type derives from it.
template <class Entry>
struct RecencyLinks {
    u32 key0 = 0;
    u32 key1 = 0;
    Entry* nextInBucket = nullptr;
    Entry* next = nullptr;      // towards the most recent end
    Entry* previous = nullptr;  // towards the least recent end
};

// Entry: default-constructible, derived from RecencyLinks<Entry>. Everything
// runs on one thread; nothing is locked.
template <class Entry>
class RecencyList {
public:
    // entries >= 3: the first and the last are the ends of the recency list
    // and never handed out. buckets a power of two. Both arrays are owned.
    RecencyList(i32 entryCountIn, i32 bucketCountIn) : entryCount(entryCountIn), bucketCount(bucketCountIn) {
        assert(entryCount >= 3);
        assert(bucketCount > 0 && std::has_single_bit(static_cast<u32>(bucketCount)));
        buckets = new Entry*[static_cast<std::size_t>(bucketCount)]();
        entries = new Entry[static_cast<std::size_t>(entryCount)];
        for (i32 i = 0; i < entryCount; ++i) {
            entries[i].previous = i > 0 ? &entries[i - 1] : nullptr;
            entries[i].next = i + 1 < entryCount ? &entries[i + 1] : nullptr;
        }
        leastRecent = &entries[0];
        mostRecent = &entries[entryCount - 1];
    }
    ~RecencyList() { Release(); }
    RecencyList(const RecencyList&) = delete;
    RecencyList& operator=(const RecencyList&) = delete;

    // With k = key0 ^ key1: ((k >> 16) ^ (k & 0xFFFF)) & (buckets - 1), the
    // shift keeping the sign of k (which shows only past 65536 buckets).
    u32 Bucket(u32 key0, u32 key1) const {
        const u32 k = key0 ^ key1;
        const u32 folded = static_cast<u32>(static_cast<i32>(k) >> 16) ^ (k & 0xFFFFu);
        return folded & static_cast<u32>(bucketCount - 1);
    }

    // Looks the keys up; a found entry becomes current and most recent.
    // False after Release.
    bool Find(u32 key0, u32 key1) {
        if (buckets == nullptr) return false;
        for (Entry* e = buckets[Bucket(key0, key1)]; e != nullptr; e = e->nextInBucket) {
            if (e->key0 == key0 && e->key1 == key1) {
                current = e;
                Touch(e);
                return true;
            }
        }
        return false;
    }

    // The entry becomes the most recent; null and the two ends are ignored.
    void Touch(Entry* e) {
        if (e == nullptr || e == leastRecent || e == mostRecent) return;
        e->previous->next = e->next;
        e->next->previous = e->previous;
        e->previous = mostRecent->previous;
        e->next = mostRecent;
        mostRecent->previous->next = e;
        mostRecent->previous = e;
    }

    // The least recent entry, taken out of its bucket (and no longer current),
    // becomes the most recent; it keeps its keys and everything it holds,
    // which the caller releases or resets. Null after Release.
    Entry* Recycle() {
        if (entries == nullptr) return nullptr;
        Entry* e = leastRecent->next;
        Unhook(e);
        if (current == e) current = nullptr;
        Touch(e);
        return e;
    }

    // The entry takes the keys and goes at the head of their bucket; it
    // becomes current. Null, or a call after Release, is ignored.
    void Insert(Entry* e, u32 key0, u32 key1) {
        if (e == nullptr || buckets == nullptr) return;
        e->key0 = key0;
        e->key1 = key1;
        Entry** head = &buckets[Bucket(key0, key1)];
        e->nextInBucket = *head;
        *head = e;
        current = e;
    }

    // Empties every bucket, handing each entry (the two ends included) to
    // release(Entry&) for what it holds. Entries keep their place in recency
    // order and current stays as it was. Nothing after Release.
    template <class ReleaseFn>
    void EmptyBuckets(ReleaseFn release) {
        if (entries == nullptr) return;
        std::fill(buckets, buckets + bucketCount, nullptr);
        for (i32 i = 0; i < entryCount; ++i) {
            release(entries[i]);
            entries[i].nextInBucket = nullptr;
        }
    }

    // Frees the entries and buckets (without releasing what the entries
    // hold); afterwards nothing is found, recycled or inserted.
    void Release() {
        delete[] entries;
        delete[] buckets;
        entries = nullptr;
        buckets = nullptr;
        leastRecent = mostRecent = current = nullptr;
        entryCount = 0;
        bucketCount = 0;
    }

    Entry* Current() const { return current; }

    i32 entryCount = 0;
    i32 bucketCount = 0;
    Entry** buckets = nullptr;
    Entry* entries = nullptr;
    Entry* leastRecent = nullptr;  // the end before the least recent entry
    Entry* mostRecent = nullptr;   // the end after the most recent entry
    Entry* current = nullptr;      // the last entry found or inserted; null when none

private:
    void Unhook(Entry* e) {
        Entry** link = &buckets[Bucket(e->key0, e->key1)];
        while (*link != nullptr) {
            if (*link == e) {
                *link = e->nextInBucket;
                break;
            }
            link = &(*link)->nextInBucket;
        }
        e->nextInBucket = nullptr;
    }
};
