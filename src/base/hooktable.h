// The registry of hook tables: each table of entries through which a lower
// layer calls a higher one names its global and every entry where the global
// is defined, so that the program's wiring can be checked entry by entry
// against the values the table starts with.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hooktable {

// One entry of a table: its name, place and size within the table.
struct Entry {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
};

// One registered table: its type name, the global's name and address, its
// entries in declaration order and a copy of its bytes as they stood when the
// table registered (the values the program starts with).
struct Table {
    std::string_view type;
    std::string_view global;
    const void* address;
    std::size_t size;
    std::vector<Entry> entries;
    std::vector<unsigned char> startBytes;

    // The entry still holds the value it started with.
    bool AtStart(const Entry& entry) const;
};

// Every table registered so far, in registration order.
const std::vector<Table>& Tables();

// Records a table (called by the registration objects below).
void Register(Table table);

namespace detail {

template <class C, class M>
M MemberType(M C::*);

// The layout the entries give, laid out in the order listed: true when it
// ends at the struct's size, that is, no member of the struct is left out.
template <class T, auto... Members>
consteval bool CoversStruct() {
    std::size_t end = 0;
    auto place = [&end](std::size_t size, std::size_t align) { end = (end + align - 1) / align * align + size; };
    (place(sizeof(decltype(MemberType(Members))), alignof(decltype(MemberType(Members)))), ...);
    return (end + alignof(T) - 1) / alignof(T) * alignof(T) == sizeof(T);
}

// Splits "A, B, C" (the macro's entry list as text) into its names.
std::vector<std::string_view> SplitNames(std::string_view list);

template <class T, auto... Members>
struct Registration {
    Registration(const T& table, std::string_view type, std::string_view global, std::string_view names) {
        static_assert(std::is_trivially_copyable_v<T>, "a hook table is compared byte by byte");
        static_assert(CoversStruct<T, Members...>(), "every member of the table is named, in declaration order");
        const std::vector<std::string_view> split = SplitNames(names);
        const auto* base = reinterpret_cast<const unsigned char*>(&table);
        Table t{type, global, &table, sizeof(T), {}, {base, base + sizeof(T)}};
        std::size_t i = 0;
        ((t.entries.push_back({split[i++],
                               static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(table.*Members)) - base),
                               sizeof(table.*Members)})),
         ...);
        Register(std::move(t));
    }
};

}  // namespace detail
}  // namespace hooktable

// Up to 256 entries a table: each pass of the expansion lists one more.
#define KV_HOOK_TABLE_MEMBER_(T, name) , &T::name
#define KV_HOOK_TABLE_PARENS_ ()
#define KV_HOOK_TABLE_EXPAND_(...) \
    KV_HOOK_TABLE_EXPAND3_(KV_HOOK_TABLE_EXPAND3_(KV_HOOK_TABLE_EXPAND3_(KV_HOOK_TABLE_EXPAND3_(__VA_ARGS__))))
#define KV_HOOK_TABLE_EXPAND3_(...) \
    KV_HOOK_TABLE_EXPAND2_(KV_HOOK_TABLE_EXPAND2_(KV_HOOK_TABLE_EXPAND2_(KV_HOOK_TABLE_EXPAND2_(__VA_ARGS__))))
#define KV_HOOK_TABLE_EXPAND2_(...) \
    KV_HOOK_TABLE_EXPAND1_(KV_HOOK_TABLE_EXPAND1_(KV_HOOK_TABLE_EXPAND1_(KV_HOOK_TABLE_EXPAND1_(__VA_ARGS__))))
#define KV_HOOK_TABLE_EXPAND1_(...) \
    KV_HOOK_TABLE_EXPAND0_(KV_HOOK_TABLE_EXPAND0_(KV_HOOK_TABLE_EXPAND0_(KV_HOOK_TABLE_EXPAND0_(__VA_ARGS__))))
#define KV_HOOK_TABLE_EXPAND0_(...) __VA_ARGS__
#define KV_HOOK_TABLE_EACH_(T, ...) __VA_OPT__(KV_HOOK_TABLE_EXPAND_(KV_HOOK_TABLE_STEP_(T, __VA_ARGS__)))
#define KV_HOOK_TABLE_STEP_(T, first, ...) \
    KV_HOOK_TABLE_MEMBER_(T, first) __VA_OPT__(KV_HOOK_TABLE_AGAIN_ KV_HOOK_TABLE_PARENS_(T, __VA_ARGS__))
#define KV_HOOK_TABLE_AGAIN_() KV_HOOK_TABLE_STEP_

// Registers the hook table `global` of struct type T, naming every entry in
// declaration order (the build fails when one is left out). Placed right after
// the global's definition, in the same namespace, so that it records the
// values the table starts with.
#define KV_HOOK_TABLE(T, global, ...)                                                            \
    [[maybe_unused]] static const ::hooktable::detail::Registration<T KV_HOOK_TABLE_EACH_(T, __VA_ARGS__)> \
        kvHookTable_##global{global, #T, #global, #__VA_ARGS__}
