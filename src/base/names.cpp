/*
 * Keeps texts in linked nodes, one list sorted by id per domain record, with the table made by the
 * first add. Nodes come from two free lists that grow in batches, or from a heap block of their
 * own for longer texts, and removal returns a node to where it came from. Pool blocks stay
 * allocated once made. Lookups hand out pointers into the nodes, which hold good until that node
 * is removed or its domain cleared.
 */
#include "base/names.h"

#include <new>

#include "base/lasterror.h"
#include "base/memory.h"
#include "base/strings.h"
#include "base/names_internal.h"

namespace {

// The header sits directly before its text, so TextOf finds the text at node + 1 and the node must
// never be moved or copied without it.
struct NameNode {
    NameNode* next;
    u32 id;
    u8 flags;
    // The text follows the header.
};

struct NameDomain {
    NameNode* first;
    u32 id;  // 0 = free
    u8 flags;
};

// Rounds up to a multiple of 8, so that records carved one after another stay aligned: 29 gives
// 32, 32 stays 32.
constexpr std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
// This limit is exclusive and so already counts the NUL (12 characters and a NUL fill 13 bytes);
// the medium one is inclusive, hence the extra 1 in kMediumSize.
constexpr u32 kSmallLimit = 13;   // small nodes hold texts shorter than this
constexpr u32 kMediumLimit = 20;  // medium nodes hold texts of at most this
constexpr std::size_t kSmallSize = Align8(sizeof(NameNode) + kSmallLimit);
constexpr std::size_t kMediumSize = Align8(sizeof(NameNode) + kMediumLimit + 1);
constexpr u32 kDefaultDomains = 16;
constexpr u32 kDefaultSmall = 256;
constexpr u32 kGrowBy = 64;

NameDomain* domainTable = nullptr;
u32 domainCount = 0;
NameNode* smallFree = nullptr;
NameNode* mediumFree = nullptr;
u32 smallFreeCount = 0, smallTotal = 0;
u32 mediumFreeCount = 0, mediumTotal = 0;

inline char* TextOf(NameNode* node) { return reinterpret_cast<char*>(node + 1); }

// Domain 0 must be turned away here, because 0 marks a free record and would otherwise match one.
NameDomain* FindDomain(u32 domain) {
    if (!domainTable || domain == 0) return nullptr;
    for (u32 i = 0; i < domainCount; ++i)
        if (domainTable[i].id == domain) return &domainTable[i];
    return nullptr;
}

NameNode* PopNode(NameNode*& list, u32& freeCount) {
    NameNode* node = list;
    if (node) {
        list = node->next;
        node->next = nullptr;
        --freeCount;
    }
    return node;
}

// Picks the node kind by length without the NUL: up to 12 small, 13 to 20 medium, from 21 a block
// of its own. A short text falls back to a medium node when the small pool cannot grow, but never
// to a separate block. The domain table must exist already, or the growing calls would create it
// with a single domain.
NameNode* TakeNode(u32 length) {
    NameNode* node = nullptr;
    if (length < kSmallLimit) {
        if (!smallFree) NameTableInit(0, kGrowBy, 0);
        node = PopNode(smallFree, smallFreeCount);
    }
    if (!node && length <= kMediumLimit) {
        if (!mediumFree) NameTableInit(0, 0, kGrowBy);
        node = PopNode(mediumFree, mediumFreeCount);
    }
    if (!node && length > kMediumLimit) {
        void* raw = MemAlloc(sizeof(NameNode) + length + 1, MEM_ZERO);
        if (raw) {
            node = new (raw) NameNode{};
            node->flags = NAME_SEPARATE | NAME_BLOCK_START;
        }
    }
    return node;
}

// The flags set at creation decide the way back: a separate node is freed, a pooled one goes to
// the front of its free list. The caller must unlink the node first, since next is overwritten
// here.
void ReleaseNode(NameNode* node) {
    if (node->flags & NAME_SEPARATE) {
        node->~NameNode();
        MemFree(node);
    } else if (node->flags & NAME_SMALL) {
        node->next = smallFree;
        smallFree = node;
        ++smallFreeCount;
    } else {
        node->next = mediumFree;
        mediumFree = node;
        ++mediumFreeCount;
    }
}

// Unlinks and releases the first node of the domain that matches.
i32 RemoveMatching(NameDomain* d, u32 id, const char* text) {
    // Walking the address of each link lets the first node be unlinked like the others. The domain
    // record stays in use even when its last text goes; NameTableClear is what releases it.
    for (NameNode** link = &d->first; *link; link = &(*link)->next) {
        NameNode* node = *link;
        const bool match = !text ? node->id == id
                                 : (StrICompare(TextOf(node), text) == 0 && (id == 0 || node->id == id));
        if (match) {
            *link = node->next;
            ReleaseNode(node);
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Takes one block for everything asked for: domain records first, then small nodes, then medium
// ones. Once the table exists, domains is ignored and the call just feeds the pools, which is how
// TakeNode uses it.
i32 NameTableInit(u32 domains, u32 small, u32 medium) {
    const u32 newDomains = domainTable ? 0 : (domains ? domains : 1);
    const std::size_t domainBytes = newDomains * sizeof(NameDomain);
    const std::size_t total = domainBytes + small * kSmallSize + medium * kMediumSize;
    if (total == 0) return 1;
    auto* block = static_cast<u8*>(MemAlloc(total, MEM_ZERO));
    if (!block) return 0;

    // Shared by the domain loop and both carve calls, and cleared after its first use, so a single
    // record per block carries NAME_BLOCK_START. With a table present, (0, 64, 0) flags the first
    // small node 3 and the other 63 with 2.
    u8 startFlag = NAME_BLOCK_START;
    if (newDomains) {
        domainTable = reinterpret_cast<NameDomain*>(block);
        domainCount = newDomains;
        for (u32 i = 0; i < newDomains; ++i) {
            NameDomain* d = new (block + i * sizeof(NameDomain)) NameDomain{};
            d->flags = static_cast<u8>(NAME_DOMAIN | startFlag);
            startFlag = 0;
        }
    }
    // The small nodes, then the medium ones, each pushed on its free list.
    u8* p = block + domainBytes;
    const auto carve = [&](u32 n, std::size_t size, u8 kind, NameNode*& freeList, u32& freeCount, u32& total) {
        for (u32 i = 0; i < n; ++i, p += size) {
            NameNode* node = new (p) NameNode{};
            node->flags = static_cast<u8>(kind | startFlag);
            startFlag = 0;
            node->next = freeList;
            freeList = node;
        }
        freeCount += n;
        total += n;
    };
    carve(small, kSmallSize, NAME_SMALL, smallFree, smallFreeCount, smallTotal);
    carve(medium, kMediumSize, NAME_MEDIUM, mediumFree, mediumFreeCount, mediumTotal);
    return 1;
}

// Searches for the text before checking the id, so adding the same pair again returns its id
// instead of reporting it taken. A result of 0 with no error code means a bad argument or no
// memory.
u32 NameTableAddStatus(u32 domain, u32 id, const char* text, i32* error) {
    *error = GSERR_NONE;
    if (domain == 0 || !text) return 0;
    // The medium pool starts empty and is filled by TakeNode when first needed.
    if (!domainTable && !NameTableInit(kDefaultDomains, kDefaultSmall, 0)) return 0;

    NameDomain* d = FindDomain(domain);
    if (d) {
        // With a given id the same text may be stored again under another id; with id 0 the lowest
        // id that holds it is returned.
        for (NameNode* node = d->first; node; node = node->next)
            if ((id == 0 || node->id == id) && StrICompare(TextOf(node), text) == 0) return node->id;
    } else {
        for (u32 i = 0; i < domainCount && !d; ++i)
            if (domainTable[i].id == 0) d = &domainTable[i];
        if (!d) {
            *error = GSERR_NAME_TABLE_FULL;
            return 0;
        }
    }
    if (id != 0) {
        for (NameNode* node = d->first; node; node = node->next)
            if (node->id == id) {
                *error = GSERR_ID_TAKEN;
                return 0;
            }
    }

    const u32 length = StrLen(text);
    NameNode* node = TakeNode(length);
    // Nothing is linked and no free record is claimed up to this point, so running out of memory
    // leaves the domain as it was.
    if (!node) return 0;
    StrCopy(TextOf(node), text);

    if (id == 0) {
        id = 1;
        // Finds the first gap by relying on the sort order: with ids 1, 2 and 4 present, id climbs
        // to 3 and the loop ends at 4.
        for (NameNode* n = d->first; n && n->id <= id; n = n->next)
            if (n->id == id) ++id;
    }
    node->id = id;
    NameNode** link = &d->first;
    while (*link && (*link)->id < id) link = &(*link)->next;
    node->next = *link;
    *link = node;
    d->id = domain;  // takes a free record, or keeps the one found
    return id;
}

u32 NameTableAdd(u32 domain, u32 id, const char* text) {
    i32 error = GSERR_NONE;
    const u32 result = NameTableAddStatus(domain, id, text, &error);
    if (error != GSERR_NONE) SetLastErr(error);
    return result;
}

i32 NameTableRemove(u32 domain, u32 id, const char* text) {
    NameDomain* d = FindDomain(domain);
    if (!d) return 0;
    return RemoveMatching(d, id, text);
}

// The sort order lets the search stop at the first larger id.
const char* NameTableGet(u32 domain, u32 id) {
    NameDomain* d = FindDomain(domain);
    if (!d) return nullptr;
    for (NameNode* node = d->first; node && node->id <= id; node = node->next)
        if (node->id == id) return TextOf(node);
    return nullptr;
}

u32 NameTableFind(u32 domain, const char* text) {
    NameDomain* d = FindDomain(domain);
    if (!d || !text) return 0;
    for (NameNode* node = d->first; node; node = node->next)
        if (StrICompare(TextOf(node), text) == 0) return node->id;
    return 0;
}

i32 NameTableClear(u32 domain) {
    NameDomain* d = FindDomain(domain);
    if (!d) return 0;
    i32 removed = 0;
    // The head is advanced before the release, because ReleaseNode reuses or frees the node.
    while (NameNode* node = d->first) {
        d->first = node->next;
        ReleaseNode(node);
        ++removed;
    }
    d->id = 0;
    return removed;
}

const char** NameTableList(u32 domain) {
    NameDomain* d = FindDomain(domain);
    if (!d || !d->first) return nullptr;
    std::size_t count = 0;
    for (NameNode* node = d->first; node; node = node->next) ++count;
    auto** list = static_cast<const char**>(MemAlloc((count + 1) * sizeof(const char*), MEM_ZERO));
    if (!list) return nullptr;
    std::size_t i = 0;
    // Just the array is new; its pointers lead into the nodes and go stale when those are
    // released.
    for (NameNode* node = d->first; node; node = node->next) list[i++] = TextOf(node);
    list[i] = nullptr;
    return list;
}

NameTableStats NameTableGetStats() {
    NameTableStats s{};
    s.domains = domainCount;
    for (u32 i = 0; i < domainCount; ++i)
        if (domainTable[i].id != 0) ++s.domainsInUse;
    s.smallFree = smallFreeCount;
    s.smallTotal = smallTotal;
    s.mediumFree = mediumFreeCount;
    s.mediumTotal = mediumTotal;
    return s;
}

u8 NameTableNodeFlags(u32 domain, u32 id) {
    NameDomain* d = FindDomain(domain);
    if (!d) return 0;
    for (NameNode* node = d->first; node; node = node->next)
        if (node->id == id) return node->flags;
    return 0;
}
