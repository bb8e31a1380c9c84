// The library name table: texts kept by domain and id in pooled nodes. A
// domain is any non-zero number a caller chooses; each domain keeps its texts
// sorted by id. Texts are compared without case.
#pragma once

#include "platform/basetypes.h"

class GSFile;

// Node kinds (the flags byte of a node or domain record).
enum NameNodeFlags : u8 {
    NAME_BLOCK_START = 1,  // first record of an allocated block
    NAME_SMALL = 2,        // pooled node for texts shorter than 13 characters
    NAME_MEDIUM = 4,       // pooled node for texts of at most 20 characters
    NAME_SEPARATE = 8,     // separately allocated node
    NAME_DOMAIN = 16,      // domain record
};

// Makes the domain table (only when none exists yet; 0 means 1 domain) and
// adds small and medium nodes to the pools. 1, or 0 when the block cannot be
// allocated.
i32 NameTableInit(u32 domains, u32 small, u32 medium);

// Adds text under id (0: the smallest free id from 1) and returns the id, or
// 0. A text already there under that id (or anywhere, for id 0) gives its id.
// Last error 5 when every domain is in use, 6 when the id holds another text.
u32 NameTableAdd(u32 domain, u32 id, const char* text);

// Removes the node with the id (null text), with the text (id 0) or with
// both. 1, or 0 when nothing matched.
i32 NameTableRemove(u32 domain, u32 id, const char* text);

// The text of an id, or null.
const char* NameTableGet(u32 domain, u32 id);

// The id of a text, or 0.
u32 NameTableFind(u32 domain, const char* text);

// Removes every text of the domain and frees the domain; the number removed.
i32 NameTableClear(u32 domain);

// A null-terminated array of the domain's texts in id order, allocated with
// MemAlloc for the caller to MemFree; null for an empty or missing domain.
// The texts stay owned by the table.
const char** NameTableList(u32 domain);

// Reads a name list into the domain: with a tag, from the next chunk of that
// tag. u16 count, then per entry u16 id and a NUL-terminated text of at most
// 511 characters. An entry whose id holds another text is skipped; any other
// failure stops. Returns the number added.
i32 NameTableRead(u32 domain, GSFile* file, const char* tag);

// A view of the table for tests and diagnostics.
struct NameTableStats {
    u32 domains;        // domain records in the table (0 before first use)
    u32 domainsInUse;
    u32 smallFree, smallTotal;
    u32 mediumFree, mediumTotal;
};
NameTableStats NameTableGetStats();
// The flags byte of the node holding id in the domain, or 0 when none does.
u8 NameTableNodeFlags(u32 domain, u32 id);
