// A storable class shared by the persistence fuzz target and its seed
// generator: two fields and a string, registered as "Fuzz::Item".
#pragma once

#include "core/persist.h"
#include "core/stream.h"

namespace fuzzclasses {

class Item : public PersistObject {
public:
    u32 GetVersion() override { return 2; }
    i32 Read(StreamIO* s, u32, i32) override {
        return s->ReadValue(&a) && s->ReadValue(&b) && s->ReadString(label) ? 0 : 3;
    }
    i32 Write(StreamIO* s, u32, i32) override {
        return s->WriteValue(a) && s->WriteValue(b) && s->WriteString(label) ? 0 : 4;
    }
    i32 a = 0;
    i32 b = 0;
    char label[256] = {};
};

// Registers the class once.
inline void Register() {
    static Persistent::TaggedClass<Item> itemClass("Fuzz::Item", MakeTag("FZIT"));
}

}  // namespace fuzzclasses
