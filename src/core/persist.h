// Persistence: tagged, versioned objects stored one per tagged block, and the
// process-wide registry of the classes that can be stored.
//
// An object is stored as a block whose tag names its class: either the class's
// own four-character tag, or the tag "PERS" followed by the class name. The
// stored names are the ones given at registration (e.g. "VX::Shape"), never a
// compiler's type name. Store finds the object's registration by its dynamic
// type (the std::type_info recorded by TaggedClass<T>), so an object of a class
// that is not itself registered is refused even when a base class is.
#pragma once

#include <typeinfo>

#include "core/blockstream.h"
#include "core/stream.h"
#include "platform/basetypes.h"

namespace Persistent {

class AbstractTaggedClass;

// Status codes of Store, Load and the Read/Write operations.
enum : i32 {
    PERSIST_OK = 0,
    PERSIST_OPEN_FAILED = 1,       // Store: the block could not be opened
    PERSIST_NOT_REGISTERED = 2,    // the class is not registered
    PERSIST_READ_FAILED = 3,
    PERSIST_WRITE_FAILED = 4,
    PERSIST_BAD_NAME_LENGTH = 6,   // Load: a class name longer than 128 or negative
    PERSIST_DICTIONARY = 7,        // Load: a "DICT" block
};

inline constexpr u32 TAG_PERS = MakeTag("PERS");
inline constexpr u32 TAG_DICT = MakeTag("DICT");

// Longest class name a "PERS" block may carry.
inline constexpr i32 MAX_STORED_NAME = 128;

class Base {
public:
    virtual ~Base();

    virtual i32 Read(StreamIO* s, u32 version, i32 user);
    virtual i32 Write(StreamIO* s, u32 version, i32 user);
    virtual u32 GetVersion();
    // Reads the u32 version; status 0, or 3 when the read fails.
    virtual u32 ReadVersion(StreamIO* s, i32* status);
    // Writes GetVersion as a u32; 0, or 4 when the write fails.
    virtual i32 WriteVersion(StreamIO* s);
    virtual AbstractTaggedClass* GetTaggedClass();

    // Stores the object as one block on s. 0 ok; 1 the block could not be
    // opened; 2 the object's class is not registered; 4 a write failed; or the
    // non-zero result of the class's WriteVersion/Write.
    static i32 Store(Base* object, StreamIO* s);
    // Loads the object in the next block of s; the caller owns it. Null with
    // *status 0 at the end of the data, else with 2 (class not registered),
    // 3 (read failed), 6 (bad name length), 7 ("DICT" block) or the class's
    // Read result. The stream is left after the block either way.
    static Base* Load(StreamIO* s, i32* status);
};

class VersionedBase : public Base {};

class AbstractClass {
public:
    virtual ~AbstractClass() = default;
    // A new, empty instance of the class.
    virtual Base* Create() = 0;
    // Prints "%8d %s\n" with the entry's tag and name.
    virtual void PrintEntry() = 0;
};

// Copies typeName into out (outSize bytes, cut to fit), then removes the first
// occurrence of "class ".
void CopyClassName(const char* typeName, char* out, u32 outSize = 128);

// One registration in the process-wide registry. Entries register at
// construction and unregister at destruction.
class AbstractTaggedClass : public AbstractClass {
public:
    // name: the stored class name; tag: four characters in file order
    // (MakeTag) or a number; id: a second number (0 for none). Numbers 1..2047
    // index the registry's table (the tag first, else the id).
    AbstractTaggedClass(const char* name, u32 tag, u32 id, const std::type_info* type);
    ~AbstractTaggedClass() override;
    AbstractTaggedClass(const AbstractTaggedClass&) = delete;
    AbstractTaggedClass& operator=(const AbstractTaggedClass&) = delete;

    void PrintEntry() override;

    void Register();
    void Unregister();

    static AbstractTaggedClass* FindByTag(u32 tag);
    static AbstractTaggedClass* FindByName(const char* name, u32* tagOut = nullptr,
                                           const char** nameOut = nullptr);
    // The entry registered for exactly this dynamic type, or null.
    static AbstractTaggedClass* FindByType(const std::type_info& type);
    static Base* CreateByTag(u32 tag);
    static Base* CreateByName(const char* name);
    // The newest registration (the list runs newest first through next).
    static AbstractTaggedClass* First();

    static constexpr u32 TABLE_SIZE = 2048;

    char name[128];
    u32 tag;
    u32 id;
    AbstractTaggedClass* next = nullptr;

private:
    const std::type_info* type;
    bool registered = false;
};

// The registration of class T. One static instance per storable class:
//   static Persistent::TaggedClass<PersistSet> setClass("PersistSet", MakeTag("SIMS"));
template <typename T>
class TaggedClass : public AbstractTaggedClass {
public:
    TaggedClass(const char* className, u32 classTag, u32 classId = 0)
        : AbstractTaggedClass(className, classTag, classId, &typeid(T)) {}
    Base* Create() override { return new T; }
};

}  // namespace Persistent

// Persistent base of scene objects, sets and groups.
class PersistObject : public Persistent::VersionedBase {
public:
    PersistObject() = default;
    ~PersistObject() override;
    PersistObject(const PersistObject&) = delete;
    PersistObject& operator=(const PersistObject&) = delete;

    // Cannot be read or written unless a subclass says how.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;

    // Replaces the name with a copy of text (null clears it).
    void SetName(const char* text);

    char* name = nullptr;  // owned
};

// A persistent, growable set of persistent objects, which it owns.
class PersistSet : public PersistObject {
public:
    PersistSet() = default;
    ~PersistSet() override;

    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    Persistent::AbstractTaggedClass* GetTaggedClass() override;
    // Appends the member unless it is already there; returns it.
    virtual PersistObject* AddMember(PersistObject* member);
    // Takes the member out (the last member moves into its place); the caller
    // owns it again.
    virtual void RemoveMember(PersistObject* member);

    u32 GetCount() const { return count; }
    PersistObject* GetMember(u32 index) const { return index < count ? data[index] : nullptr; }

protected:
    u32 count = 0;
    u32 capacity = 0;
    i16 growStep = 5;
    u16 flags = 0;  // bit 0: data is owned
    PersistObject** data = nullptr;
};

// A set whose members' names are stored too (kept for members that are groups).
class PersistGroup : public PersistSet {
public:
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    Persistent::AbstractTaggedClass* GetTaggedClass() override;
};
