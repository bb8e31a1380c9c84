/*
 * Saves objects as tagged blocks and rebuilds them, using a registry that links each class's tag,
 * name and C++ type to a factory. Store looks the object up by its dynamic type and writes a
 * version and then the contents; Load goes the other way, from the block's tag or stored name to a
 * new object that reads itself. A PersistSet writes a count and then each member through Store, so
 * sets can nest, and a PersistGroup adds the members' names after them. The registry is global,
 * filled by constructors of static objects and used without locking.
 */
#include "core/persist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Persistent {

namespace {

// The registry: every entry, newest first, and a table indexed by the small
// numbers 1..2047. Both are zero before any dynamic initialisation runs, so
// registrations made by static constructors in any order find them ready.
AbstractTaggedClass* registryHead = nullptr;
AbstractTaggedClass* registryTable[AbstractTaggedClass::TABLE_SIZE];

// Zero is excluded, so an entry with neither number in range is reachable only by walking the
// list.
bool IsTableIndex(u32 n) { return n >= 1 && n < AbstractTaggedClass::TABLE_SIZE; }

}  // namespace

// ---- Base ------------------------------------------------------------------------

Base::~Base() = default;
// A class with no data can keep these defaults: its block then holds just the version, and both
// directions succeed.
i32 Base::Read(StreamIO*, u32, i32) { return PERSIST_OK; }
i32 Base::Write(StreamIO*, u32, i32) { return PERSIST_OK; }
u32 Base::GetVersion() { return 0; }

// The returned number counts only when *status is PERSIST_OK.
u32 Base::ReadVersion(StreamIO* s, i32* status) {
    u32 version = 0;
    *status = s->ReadValue(&version) ? PERSIST_OK : PERSIST_READ_FAILED;
    return version;
}

i32 Base::WriteVersion(StreamIO* s) { return s->WriteValue(GetVersion()) ? PERSIST_OK : PERSIST_WRITE_FAILED; }

AbstractTaggedClass* Base::GetTaggedClass() { return nullptr; }

i32 Base::Store(Base* object, StreamIO* s) {
    // typeid on the dereferenced pointer gives the object's actual class, so an unregistered
    // subclass is refused even if its base is registered. A null object gets the same answer,
    // before anything is written.
    AbstractTaggedClass* entry = object ? AbstractTaggedClass::FindByType(typeid(*object)) : nullptr;
    if (!entry) return PERSIST_NOT_REGISTERED;

    BlockRWStream block;
    if (!block.Open(s, entry->tag, 0, false)) return PERSIST_OPEN_FAILED;
    // Classes registered under TAG_PERS share that tag, so the name goes first in the block to
    // tell them apart.
    if (entry->tag == TAG_PERS) {
        // A name of 3 letters is stored as 4 bytes, the last being its zero; a name of 4 letters
        // is stored as 4 bytes with no zero.
        i16 length = static_cast<i16>(std::strlen(entry->name));
        // An odd-length name carries its terminating zero as the pad byte.
        u32 stored = static_cast<u32>(length + 1) & ~1u;
        if (!block.WriteValue(length) || !block.Write(stored, entry->name)) return PERSIST_WRITE_FAILED;
    }
    // Load reads the version before the contents, so this order is part of the format. GetVersion
    // must give the same number in both calls.
    i32 result = object->WriteVersion(&block);
    if (result == PERSIST_OK) result = object->Write(&block, object->GetVersion(), 0);
    block.Close();
    return result;
}

// The caller owns the returned object. A null result with PERSIST_OK means there was no further
// block, and null with another status means that this block failed; PersistSet::Read relies on the
// difference.
Base* Base::Load(StreamIO* s, i32* statusOut) {
    i32 unused = 0;
    i32& status = statusOut ? *statusOut : unused;
    status = PERSIST_OK;

    BlockRStream block;
    if (!block.Open(s)) return nullptr;  // end of the data
    u32 tag = block.GetTag();
    if (tag == TAG_DICT) {
        status = PERSIST_DICTIONARY;
        return nullptr;
    }

    Base* object = nullptr;
    if (tag == TAG_PERS) {
        i16 length = 0;
        if (!block.ReadValue(&length)) {
            status = PERSIST_READ_FAILED;
            return nullptr;
        }
        // The length comes from the data and sizes a read into a fixed buffer, so it must be
        // bounded first. At most MAX_STORED_NAME + 1 bytes are then read.
        if (length < 0 || length > MAX_STORED_NAME) {
            status = PERSIST_BAD_NAME_LENGTH;
            return nullptr;
        }
        // Room for the longest name, its pad byte and the terminator.
        char className[MAX_STORED_NAME + 2];
        u32 stored = static_cast<u32>(length + 1) & ~1u;
        if (!block.Read(stored, className)) {
            status = PERSIST_READ_FAILED;
            return nullptr;
        }
        // Names of even length arrive without a zero, so it is set here before the lookup.
        className[length] = 0;
        object = AbstractTaggedClass::CreateByName(className);
    } else {
        object = AbstractTaggedClass::CreateByTag(tag);
    }
    // Closing the block (also on the early returns, by its destructor) leaves
    // s after it, whatever was read.
    if (!object) {
        status = PERSIST_NOT_REGISTERED;
        return nullptr;
    }

    u32 version = object->ReadVersion(&block, &status);
    if (status == PERSIST_OK) status = object->Read(&block, version, 0);
    if (status != PERSIST_OK) {
        // A partly read object is not handed out.
        delete object;
        return nullptr;
    }
    block.Close();
    return object;
}

// ---- class names and the registry -------------------------------------------------

void CopyClassName(const char* typeName, char* out, u32 outSize) {
    if (outSize == 0) return;
    // Cuts a long name to outSize - 1 characters and always terminates it; a null name becomes
    // empty.
    std::snprintf(out, outSize, "%s", typeName ? typeName : "");
    // Some compilers' type names start with "class ", so "class Foo" becomes "Foo". The ranges
    // overlap, hence memmove, and the + 1 brings the terminator along.
    if (char* found = std::strstr(out, "class ")) std::memmove(found, found + 6, std::strlen(found + 6) + 1);
}

// The registry keeps a pointer to this entry, so it must stay at its address until the destructor
// unlinks it.
AbstractTaggedClass::AbstractTaggedClass(const char* className, u32 classTag, u32 classId,
                                         const std::type_info* classType)
    : tag(classTag), id(classId), type(classType) {
    CopyClassName(className, name, sizeof name);
    Register();
}

AbstractTaggedClass::~AbstractTaggedClass() { Unregister(); }

void AbstractTaggedClass::PrintEntry() { std::printf("%8d %s\n", static_cast<int>(tag), name); }

void AbstractTaggedClass::Register() {
    // A second registration would link the entry to itself and make every walk of the list
    // endless.
    if (registered) return;
    if (!registryHead) std::memset(registryTable, 0, sizeof registryTable);
    next = registryHead;
    registryHead = this;
    // The tag has first claim on a slot, and the id is used only when the tag is out of range. A
    // later entry with the same number takes the slot over.
    if (IsTableIndex(tag)) {
        registryTable[tag] = this;
    } else if (IsTableIndex(id)) {
        registryTable[id] = this;
    }
    registered = true;
}

void AbstractTaggedClass::Unregister() {
    if (!registered) return;
    // Register may have used either number. The slot is cleared only if it still points here, so a
    // newer entry that took it over stays.
    for (u32 slot : {tag, id})
        if (IsTableIndex(slot) && registryTable[slot] == this) registryTable[slot] = nullptr;
    // Following the address of each link lets the head be unlinked in the same way as an entry
    // further on.
    for (AbstractTaggedClass** link = &registryHead; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    next = nullptr;
    registered = false;
}

AbstractTaggedClass* AbstractTaggedClass::First() { return registryHead; }

AbstractTaggedClass* AbstractTaggedClass::FindByTag(u32 wanted) {
    // Small numbers are answered by the table alone, which can also return an entry filed under
    // its id. Other tags take the list walk, where the newest match wins.
    if (IsTableIndex(wanted)) return registryTable[wanted];
    for (AbstractTaggedClass* entry = registryHead; entry; entry = entry->next)
        if (entry->tag == wanted) return entry;
    return nullptr;
}

// The outputs are written only on a match. The name handed out points into the entry and lasts as
// long as it does.
AbstractTaggedClass* AbstractTaggedClass::FindByName(const char* wanted, u32* tagOut, const char** nameOut) {
    if (!wanted) return nullptr;
    for (AbstractTaggedClass* entry = registryHead; entry; entry = entry->next) {
        if (std::strcmp(entry->name, wanted) == 0) {
            if (tagOut) *tagOut = entry->tag;
            if (nameOut) *nameOut = entry->name;
            return entry;
        }
    }
    return nullptr;
}

AbstractTaggedClass* AbstractTaggedClass::FindByType(const std::type_info& wanted) {
    // Entries without type information are passed over, and only the exact class matches, not a
    // base of it.
    for (AbstractTaggedClass* entry = registryHead; entry; entry = entry->next)
        if (entry->type && *entry->type == wanted) return entry;
    return nullptr;
}

Base* AbstractTaggedClass::CreateByTag(u32 wanted) {
    AbstractTaggedClass* entry = FindByTag(wanted);
    return entry ? entry->Create() : nullptr;
}

Base* AbstractTaggedClass::CreateByName(const char* wanted) {
    AbstractTaggedClass* entry = FindByName(wanted);
    return entry ? entry->Create() : nullptr;
}

}  // namespace Persistent

namespace {
// Constructing these two objects registers the classes, which lets Load create sets and groups
// nested within other sets.
Persistent::TaggedClass<PersistSet> persistSetClass("PersistSet", MakeTag("SIMS"));
Persistent::TaggedClass<PersistGroup> persistGroupClass("PersistGroup", MakeTag("SIMG"));
}  // namespace

// ---- PersistObject -----------------------------------------------------------------

PersistObject::~PersistObject() { SetName(nullptr); }

// Unlike the defaults in Base, these fail, so a derived class has to override both to be stored
// and loaded.
i32 PersistObject::Read(StreamIO*, u32, i32) { return Persistent::PERSIST_READ_FAILED; }
i32 PersistObject::Write(StreamIO*, u32, i32) { return Persistent::PERSIST_WRITE_FAILED; }

// Keeps its own copy; null just clears the name. The old copy is freed first, so text must not
// point into it.
void PersistObject::SetName(const char* text) {
    std::free(name);
    name = nullptr;
    if (text) {
        std::size_t n = std::strlen(text) + 1;
        name = static_cast<char*>(std::malloc(n));
        if (name) std::memcpy(name, text, n);
    }
}

// ---- PersistSet ------------------------------------------------------------------

PersistSet::~PersistSet() {
    // The set owns its members and deletes them with itself.
    for (u32 i = 0; i < count; ++i) {
        data[i]->SetName(nullptr);
        delete data[i];
    }
    // Bit 0 of flags means that data was allocated by AddMember; otherwise the array is not the
    // set's to free.
    if (flags & 1) std::free(data);
}

Persistent::AbstractTaggedClass* PersistSet::GetTaggedClass() { return &persistSetClass; }

PersistObject* PersistSet::AddMember(PersistObject* member) {
    // A pointer already present is not added again, because the destructor would delete it twice.
    for (u32 i = 0; i < count; ++i)
        if (data[i] == member) return member;
    if (count == capacity) {
        // Grows by at least one place: capacity 8 with a growStep of 0 becomes 9.
        u32 grown = capacity + static_cast<u32>(growStep > 0 ? growStep : 1);
        // An array the set does not own cannot be passed to realloc, so the first growth copies it
        // to new memory and sets bit 0. Later growths can resize in place.
        void* bigger = (flags & 1) ? std::realloc(data, grown * sizeof *data) : std::malloc(grown * sizeof *data);
        if (!bigger) return member;
        if (!(flags & 1) && count) std::memcpy(bigger, data, count * sizeof *data);
        data = static_cast<PersistObject**>(bigger);
        capacity = grown;
        flags |= 1;
    }
    data[count++] = member;
    return member;
}

// The member is not deleted; it passes to the caller. The last member fills the gap, so order
// changes: removing B from A, B, C, D leaves A, D, C.
void PersistSet::RemoveMember(PersistObject* member) {
    for (u32 i = 0; i < count; ++i) {
        if (data[i] == member) {
            data[i] = data[--count];
            return;
        }
    }
}

i32 PersistSet::Read(StreamIO* s, u32, i32) {
    u32 n = 0;
    if (!s->ReadValue(&n)) return Persistent::PERSIST_READ_FAILED;
    // The count comes from the file: stop at the end of the data or when the
    // stream fails, however many members it announced.
    for (u32 i = 0; i < n && s->GetStatus() == STRM_OK; ++i) {
        i32 status = 0;
        Persistent::Base* object = Load(s, &status);
        if (!object) {
            if (status == Persistent::PERSIST_OK) break;  // no further block
            continue;                                     // a failed member is skipped
        }
        // Load can return any registered class, but only a PersistObject can be a member; others
        // are deleted because nothing else would own them.
        if (auto* member = dynamic_cast<PersistObject*>(object)) {
            AddMember(member);
        } else {
            delete object;
        }
    }
    return Persistent::PERSIST_OK;
}

i32 PersistSet::Write(StreamIO* s, u32, i32) {
    if (!s->WriteValue(count)) return Persistent::PERSIST_WRITE_FAILED;
    for (u32 i = 0; i < count; ++i)
        if (Store(data[i], s) != Persistent::PERSIST_OK) return Persistent::PERSIST_WRITE_FAILED;
    return Persistent::PERSIST_OK;
}

// ---- PersistGroup ----------------------------------------------------------------

Persistent::AbstractTaggedClass* PersistGroup::GetTaggedClass() { return &persistGroupClass; }

i32 PersistGroup::Read(StreamIO* s, u32 version, i32 user) {
    PersistSet::Read(s, version, user);
    for (u32 i = 0; i < count; ++i) {
        u8 length = 0;
        // A length byte is at most 255, which leaves room for the terminator that the data does
        // not carry.
        char text[256];
        if (!s->ReadValue(&length) || !s->Read(length, text)) break;
        text[length] = 0;
        if (length > 0) {
            // Only members that are groups themselves take the name. The text of others is still
            // read, so that the stream stays in step for the next member.
            if (auto* group = dynamic_cast<PersistGroup*>(data[i])) group->SetName(text);
        }
    }
    return s->GetStatus() > 0 ? Persistent::PERSIST_READ_FAILED : Persistent::PERSIST_OK;
}

i32 PersistGroup::Write(StreamIO* s, u32 version, i32 user) {
    i32 result = PersistSet::Write(s, version, user);
    for (u32 i = 0; i < count; ++i) {
        // A member without a name still writes a length of 0, since the reader expects one entry
        // per member.
        const char* text = data[i]->name ? data[i]->name : "";
        u8 length = static_cast<u8>(std::strlen(text));
        if (!s->WriteValue(length) || !s->Write(length, text)) break;
    }
    // A member that could not be stored fails the group too.
    if (result != Persistent::PERSIST_OK || s->GetStatus() > 0) return Persistent::PERSIST_WRITE_FAILED;
    return Persistent::PERSIST_OK;
}
