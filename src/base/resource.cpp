/*
 * Tracks registered resources in a singly linked list headed by resourceList and names each one's
 * file by a directory id and a file id from the name table. Register fills in the ids and links
 * the object, FindResource turns a name into the same two ids and looks for the pair, and Remove
 * undoes both once the counts are 0. The list holds plain pointers and deletes nothing, so an
 * object must leave it before its memory goes.
 */
#include "base/resource.h"

#include <cstring>
#include <string>

#include "base/names.h"
#include "base/paths.h"
#include "base/strings.h"

namespace {

GSResource* resourceList = nullptr;
char pathBuffer[512];

bool IdInUse(u32 GSResource::*field, u32 id) {
    for (GSResource* r = resourceList; r; r = r->next)
        if (r->*field == id) return true;
    return false;
}

}  // namespace

bool GSResource::Remove() {
    // Lock calls in with refs already 0, so the count is lowered only when positive.
    if (refs > 0) --refs;
    if (refs > 0 || locks > 0) return false;

    GSResource** link = &resourceList;
    while (*link && *link != this) link = &(*link)->next;
    if (!*link) return true;  // not registered: nothing else to undo
    *link = next;

    // The object is already unlinked, so IdInUse sees only the others; while still listed, its own
    // id would count as in use.
    if (fileId && !IdInUse(&GSResource::fileId, fileId)) NameTableRemove(NAME_DOMAIN_FILES, fileId, nullptr);
    if (dirId && !IdInUse(&GSResource::dirId, dirId)) NameTableRemove(NAME_DOMAIN_DIRS, dirId, nullptr);
    next = nullptr;
    fileId = 0;
    dirId = 0;
    return true;
}

void GSResource::Register(const char* name) {
    AddRef(1);
    if (const char* full = MakeFullPath(nullptr, name)) {
        // Copied because the path routines return static buffers.
        const std::string path = full;
        dirId = NameTableAdd(NAME_DOMAIN_DIRS, 0, GetDirectoryPart(path.c_str()));
        fileId = NameTableAdd(NAME_DOMAIN_FILES, 0, GetFileNamePart(path.c_str()));
    }
    // Linking an object twice would close the list into a loop.
    if (!IsRegistered(this)) {
        next = resourceList;
        resourceList = this;
    }
}

// Reaching 0 here removes nothing; Remove and Lock do that.
i32 GSResource::AddRef(i32 delta) {
    refs += delta;
    if (refs < 0) refs = 0;
    return refs;
}

i32 GSResource::Lock(i32 delta) {
    locks += delta;
    if (locks < 0) locks = 0;
    if (refs == 0 && locks == 0) {
        // Remove may delete the object: nothing of it is read afterwards.
        Remove();
        return 0;
    }
    return locks;
}

const char* GSResource::GetPath() const {
    if (fileId == 0 || dirId == 0) return nullptr;
    const char* dir = NameTableGet(NAME_DOMAIN_DIRS, dirId);
    const char* file = NameTableGet(NAME_DOMAIN_FILES, fileId);
    if (!dir || !file) return nullptr;
    const u32 dirLength = StrLen(dir), fileLength = StrLen(file);
    // The NUL needs a place too: 511 characters fit, 512 do not.
    if (dirLength + fileLength >= sizeof pathBuffer) return nullptr;
    std::memcpy(pathBuffer, dir, dirLength);
    std::memcpy(pathBuffer + dirLength, file, fileLength + 1);
    return pathBuffer;
}

bool GSResource::IsRegistered(const GSResource* resource) {
    if (!resource) return false;
    for (GSResource* r = resourceList; r; r = r->next)
        if (r == resource) return true;
    return false;
}

GSResource* FindResource(const char* name) {
    const char* full = MakeFullPath(nullptr, name);
    if (!full) return nullptr;
    const std::string path = full;
    const u32 dirId = NameTableFind(NAME_DOMAIN_DIRS, GetDirectoryPart(path.c_str()));
    const u32 fileId = NameTableFind(NAME_DOMAIN_FILES, GetFileNamePart(path.c_str()));
    if (dirId == 0 || fileId == 0) return nullptr;
    for (GSResource* r = resourceList; r; r = r->next)
        if (r->dirId == dirId && r->fileId == fileId) return r;
    return nullptr;
}
