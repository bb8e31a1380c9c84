// The one handle table of the platform layer: every handle the layer hands out
// (windows, files, registry keys, modules, GDI objects, DCs, menus, memory
// blocks, DirectDraw objects, OpenGL contexts) is a slot index with a generation, never an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace win::handles {

static_assert(sizeof(std::uintptr_t) == 8, "handle values take 64 bits");

// What a handle names. The kind is part of the handle's value, so a handle of
// one kind is refused where another is wanted, even by a table holding both.
enum class Kind : std::uint8_t {
    Window = 1,
    File,
    FileMapping,
    FileSearch,
    RegistryKey,
    Module,
    Font,
    Bitmap,
    Palette,
    Brush,
    Region,
    Dc,
    Menu,
    MemoryBlock,
    DirectDraw,
    DirectDrawSurface,
    DirectDrawPalette,
    DirectDrawClipper,
    GlContext,
};

// A handle's value: bits 63..32 the slot's generation (1 .. 0xFFFFFFFE), bits
// 31..8 the slot index (0 .. 2^24 - 1), bits 7..2 the kind, bits 1..0 zero.
// The generation is at least 1, so every value is at least 2^32: never null,
// never INVALID_HANDLE_VALUE, and never one of the small numbers some calls
// take in place of a handle (system colour brushes, predefined registry keys).
// A slot's generation rises each time its object goes; a slot whose
// generation is used up is never used again, so no value is ever handed out
// twice while the process runs.
struct Parts {
    Kind kind{};
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};
inline constexpr std::uint32_t kMaxIndex = (1u << 24) - 1;
inline constexpr std::uint32_t kLastGeneration = 0xFFFFFFFEu;

constexpr std::uintptr_t Pack(Parts parts) {
    return (static_cast<std::uintptr_t>(parts.generation) << 32) | (static_cast<std::uintptr_t>(parts.index) << 8) |
           (static_cast<std::uintptr_t>(parts.kind) << 2);
}
// False for a value no table makes (null included).
constexpr bool Unpack(std::uintptr_t value, Parts* parts) {
    const auto generation = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32);
    if (generation == 0 || generation > kLastGeneration || (value & 3u) != 0) return false;
    parts->generation = generation;
    parts->index = static_cast<std::uint32_t>((value >> 8) & kMaxIndex);
    parts->kind = static_cast<Kind>((value >> 2) & 0x3Fu);
    return true;
}

// A handle of one kind, as the layer passes it around inside: a
// Handle<Kind::Font> cannot be given where a Handle<Kind::Bitmap> is wanted.
// Null by default. It only carries the value; a table says whether it is live.
template <Kind K>
class Handle {
public:
    constexpr Handle() = default;
    constexpr explicit Handle(std::uintptr_t value) : value_(value) {}
    // The handle a caller gave (HWND, HFONT, HANDLE, ...), unchecked.
    template <typename P>
    static Handle Of(P* raw) {
        return Handle(reinterpret_cast<std::uintptr_t>(raw));
    }
    // The value as the pointer-like type the calls hand out.
    template <typename P>
    P* As() const {
        return reinterpret_cast<P*>(value_);
    }
    constexpr std::uintptr_t Value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(Handle a, Handle b) = default;

private:
    std::uintptr_t value_ = 0;
};

// Slots of objects of type T (a pointer, a smart pointer or a small record)
// for the kinds listed. Not locked: each user guards its table with the lock
// it already holds over its objects. Lookups refuse null, stale and
// foreign-kind handles.
template <typename T, Kind... Kinds>
class HandleTable {
public:
    static constexpr bool Holds(Kind kind) { return ((kind == Kinds) || ...); }

    // Stores an object of a kind this table holds and gives its handle's value;
    // 0 when the kind is foreign or every slot is used.
    std::uintptr_t AddAs(Kind kind, T object) {
        if (!Holds(kind)) return 0;
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() > kMaxIndex) return 0;
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        slot.kind = kind;
        slot.live = true;
        ++live_;
        return Pack(Parts{kind, index, slot.generation});
    }
    template <Kind K>
    Handle<K> Add(T object) {
        static_assert(Holds(K), "the table does not hold this kind");
        return Handle<K>(AddAs(K, std::move(object)));
    }

    // The object of a live handle of any of the table's kinds (its kind in
    // *kind when asked), else null. The pointer is good until the next Add.
    T* FindAny(std::uintptr_t value, Kind* kind = nullptr) {
        Slot* slot = SlotOf(value);
        if (!slot) return nullptr;
        if (kind) *kind = slot->kind;
        return &slot->object;
    }
    template <Kind K>
    T* Find(Handle<K> handle) {
        static_assert(Holds(K), "the table does not hold this kind");
        Slot* slot = SlotOf(handle.Value());
        return slot && slot->kind == K ? &slot->object : nullptr;
    }

    // Takes a live handle's object out; its handle is stale from now on.
    // Nothing for a handle that is not live.
    std::optional<T> RemoveAny(std::uintptr_t value) { return Take(SlotOf(value)); }
    template <Kind K>
    std::optional<T> Remove(Handle<K> handle) {
        static_assert(Holds(K), "the table does not hold this kind");
        Slot* slot = SlotOf(handle.Value());
        return Take(slot && slot->kind == K ? slot : nullptr);
    }

    // Calls f(value, kind, object) for every live entry, in slot order. f may
    // not add or remove entries.
    template <typename F>
    void ForEach(F&& f) {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            if (!slot.live) continue;
            f(Pack(Parts{slot.kind, static_cast<std::uint32_t>(i), slot.generation}), slot.kind, slot.object);
        }
    }

    std::size_t Size() const { return live_; }
    std::size_t Count(Kind kind) const {
        std::size_t n = 0;
        for (const Slot& slot : slots_) n += slot.live && slot.kind == kind;
        return n;
    }

private:
    struct Slot {
        T object{};
        std::uint32_t generation = 1;
        Kind kind{};
        bool live = false;
    };

    std::optional<T> Take(Slot* slot) {
        if (!slot) return std::nullopt;
        std::optional<T> object(std::move(slot->object));
        slot->object = T{};
        slot->live = false;
        --live_;
        const auto index = static_cast<std::uint32_t>(slot - slots_.data());
        if (slot->generation < kLastGeneration) {
            ++slot->generation;
            free_.push_back(index);
        }  // else the slot is retired: its values are all used
        return object;
    }

    Slot* SlotOf(std::uintptr_t value) {
        Parts parts;
        if (!Unpack(value, &parts) || !Holds(parts.kind) || parts.index >= slots_.size()) return nullptr;
        Slot& slot = slots_[parts.index];
        if (!slot.live || slot.generation != parts.generation || slot.kind != parts.kind) return nullptr;
        return &slot;
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace win::handles
