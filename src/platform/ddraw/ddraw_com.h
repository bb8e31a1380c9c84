// The COM plumbing every DirectDraw object of the stand-in shares: one
// reference count behind all its interfaces, an entry in the layer's handle
// table, and the inert shell an object becomes at its last Release.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/win/handle_table.h"

namespace win::ddraw {

class ComBase;

// Every DirectDraw object not yet released for the last time.
using ObjectTable = handles::HandleTable<ComBase*, handles::Kind::DirectDraw, handles::Kind::DirectDrawSurface,
                                         handles::Kind::DirectDrawPalette, handles::Kind::DirectDrawClipper>;
ObjectTable& Objects();
// Keeps a released object's shell for the rest of the process.
void KeepShell(ComBase* shell);

// The count and the handle. An object is made with one reference and enters
// the table; at its last Release it leaves the table, frees what it holds and
// stays behind as a shell whose memory is never reused, so that a pointer to
// it kept by the program can never be taken for a newer object: its methods
// answer DDERR_INVALIDOBJECT, AddRef and Release answer 0.
class ComBase {
public:
    ComBase(const ComBase&) = delete;
    ComBase& operator=(const ComBase&) = delete;

    // False once released for the last time.
    bool Alive() const { return refs_ > 0; }
    std::uintptr_t HandleValue() const { return handle_; }

protected:
    explicit ComBase(handles::Kind kind) { handle_ = Objects().AddAs(kind, this); }
    // Runs only when a constructor fails: shells are never destroyed.
    ~ComBase() { Objects().RemoveAny(handle_); }

    ULONG refs_ = 1;
    std::uintptr_t handle_ = 0;
};

// IUnknown for a class implementing Interfaces...: Derived gives
//   void* Interface(REFIID iid)  the interface pointer for an IID, else null;
//   void Finish()                at the last Release: frees the payload and
//                                releases the objects it holds.
template <typename Derived, handles::Kind K, typename... Interfaces>
class ComObject : public Interfaces..., public ComBase {
public:
    static constexpr handles::Kind kKind = K;

    HRESULT QueryInterface(REFIID iid, void** object) final {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!Alive()) return DDERR_INVALIDOBJECT;
        void* found = static_cast<Derived*>(this)->Interface(iid);
        if (!found) return E_NOINTERFACE;
        ++refs_;
        *object = found;
        return S_OK;
    }
    ULONG AddRef() final { return Alive() ? ++refs_ : 0; }
    ULONG Release() final {
        if (!Alive()) return 0;
        if (--refs_ > 0) return refs_;
        Objects().Remove(handles::Handle<K>(handle_));
        KeepShell(this);
        static_cast<Derived*>(this)->Finish();
        return 0;
    }

    // The live object of this kind behind a pointer the program hands in
    // (null for null and for a released shell). Only pointers the stand-in
    // made may be given.
    static Derived* Live(Derived* object) {
        if (!object) return nullptr;
        ComBase** found = Objects().Find(handles::Handle<K>(object->HandleValue()));
        return found && *found == static_cast<ComBase*>(object) ? object : nullptr;
    }

protected:
    ComObject() : ComBase(K) {}
    ~ComObject() = default;
};

}  // namespace win::ddraw
