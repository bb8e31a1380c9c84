// The registry of hook tables: each table of entries through which a lower
// layer calls a higher one names its global and every entry where the global
// is defined, so that the program's wiring can be checked entry by entry
// against the values the table starts with.
//
// Each entry is either required or optional. A required entry starts as a
// reporting default (KV_HOOK_REQUIRED): the program's wiring must replace it,
// and if it is ever called before that it writes "Type.Entry called but never
// installed" once to the assertion log and gives a neutral answer. An optional
// entry's start value is the program's answer; KV_HOOK_OPTIONAL beside the
// table's registration names it with the reason.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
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

// The reason an entry is optional (KV_HOOK_OPTIONAL), empty for a required one.
std::string_view OptionalReason(const Table& table, const Entry& entry);

// Whether the entry started as a reporting default.
bool StartsAsReportingDefault(const Table& table, const Entry& entry);

// A copy of every registered table's bytes, in registration order.
std::vector<std::vector<unsigned char>> Snapshot();
// The entries ("Type.Entry") whose bytes differ from the snapshot's.
std::vector<std::string> ChangedSince(const std::vector<std::vector<unsigned char>>& snapshot);

// Writes "Type.Entry called but never installed" to the assertion log the
// first time it is called for that name (later calls only count). Defined
// with the assertion log, which every layer that has tables links.
void ReportNeverInstalled(std::string_view name);
// The names reported so far in this run, in the order first reported.
std::vector<std::string> NeverInstalledReports();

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

// Records the address of a reporting default, and optional marks.
bool RegisterReportingDefault(const void* address, std::size_t size);
bool RegisterOptional(std::string_view type, std::string_view reason, std::string_view names);

// A name as a template argument.
template <std::size_t N>
struct Name {
    char text[N]{};
    consteval Name(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

// The neutral answer of a reporting default: the value-made result, or what
// the given answer gives (for entries with an answer of their own, or that
// fill results through their arguments).
struct NoAnswer {};

template <Name N, auto Answer, class R, class... A>
struct NeverInstalled {
    static R Call(A... args) {
        static std::atomic<bool> reported{false};
        (void)registered;
        if (!reported.exchange(true, std::memory_order_relaxed)) ReportNeverInstalled(N.View());
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(Answer)>, NoAnswer>) {
            ((void)args, ...);
            if constexpr (!std::is_void_v<R>) return R{};
        } else {
            return Answer(args...);
        }
    }
    static inline const bool registered = [] {
        R (*const fn)(A...) = &Call;
        return RegisterReportingDefault(&fn, sizeof fn);
    }();
};

// Converts to whatever function pointer type the entry has.
template <Name N, auto Answer = NoAnswer{}>
struct ReportingDefault {
    template <class R, class... A>
    using Fn = R (*)(A...);
    template <class R, class... A>
    constexpr operator Fn<R, A...>() const {
        return &NeverInstalled<N, Answer, R, A...>::Call;
    }
};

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
// The start value of a required entry of table T: reports "T.entry called
// but never installed" on its first call and answers as the optional lambda
// (captureless, of the entry's own signature) does, or with a value-made
// result when there is none. Use as the entry's default member initialiser.
#define KV_HOOK_REQUIRED(T, entry, ...) \
    ::hooktable::detail::ReportingDefault<#T "." #entry __VA_OPT__(, __VA_ARGS__)> {}

// Marks entries of table T optional: their start value is the program's
// answer, for the reason given. Placed beside the table's registration.
#define KV_HOOK_OPTIONAL(T, reason, ...)                                                                 \
    [[maybe_unused]] static const bool KV_HOOK_OPTIONAL_NAME_(kvHookOptional_##T##_, __LINE__) = \
        ::hooktable::detail::RegisterOptional(#T, reason, #__VA_ARGS__)
#define KV_HOOK_OPTIONAL_NAME_(a, b) KV_HOOK_OPTIONAL_NAME2_(a, b)
#define KV_HOOK_OPTIONAL_NAME2_(a, b) a##b

#define KV_HOOK_TABLE(T, global, ...)                                                            \
    [[maybe_unused]] static const ::hooktable::detail::Registration<T KV_HOOK_TABLE_EACH_(T, __VA_ARGS__)> \
        kvHookTable_##global{global, #T, #global, #__VA_ARGS__}
