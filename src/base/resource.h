// Shared library resources: reference-counted, lockable objects that remember
// the file they came from by two name-table ids, so that a second request for
// the same file finds the object already loaded.
#pragma once

#include "platform/basetypes.h"

class GSResource {
public:
    GSResource() = default;
    GSResource(const GSResource&) = delete;
    GSResource& operator=(const GSResource&) = delete;
    virtual ~GSResource() = default;

    // Drops one reference; when no reference and no lock remain, the resource
    // leaves the list and its names leave the name table unless another
    // registered resource uses them. True when the resource is gone (freeing
    // it is the caller's or the subclass's business).
    virtual bool Remove();

    // Adds a reference, records the file and directory of the name's full
    // path and links the resource into the list (once).
    void Register(const char* name);

    // refs += delta, never below 0; returns refs.
    i32 AddRef(i32 delta);
    // locks += delta, never below 0; when both counts are then 0 the resource
    // is removed (and may be gone) and 0 is returned; else returns locks.
    i32 Lock(i32 delta);
    // The full path of the resource's file (static buffer), or null.
    const char* GetPath() const;

    static bool IsRegistered(const GSResource* resource);

    GSResource* next = nullptr;
    i32 refs = 0;
    i32 locks = 0;
    u32 fileId = 0;  // file name, domain 24516
    u32 dirId = 0;   // directory, domain 24515
};

// The registered resource loaded from the file name (resolved to its full
// path), or null.
GSResource* FindResource(const char* name);
