/*
 * Keeps three process-wide lists, filled by registration calls: the hook tables, the byte images
 * of the reporting defaults, and the reasons for optional entries. Queries work on raw bytes,
 * comparing an entry's start bytes with the defaults, or a table's live memory with its start
 * bytes or an earlier snapshot. Optional reasons are found under the same "Type.Entry" text that
 * ChangedSince reports.
 */
#include "base/hooktable.h"

#include <cstring>
#include <map>
#include <string>

namespace hooktable {

namespace {

// A function-local list: tables register from other files' static objects,
// in whatever order the program initialises them.
std::vector<Table>& Registry() {
    static std::vector<Table> tables;
    return tables;
}

// The reporting defaults' addresses, as the bytes an entry holding one has.
std::vector<std::vector<unsigned char>>& ReportingDefaults() {
    static std::vector<std::vector<unsigned char>> defaults;
    return defaults;
}

// "Type.Entry" to the reason it is optional.
std::map<std::string, std::string, std::less<>>& OptionalMarks() {
    static std::map<std::string, std::string, std::less<>> marks;
    return marks;
}

bool IsReportingDefault(const unsigned char* bytes, std::size_t size) {
    for (const std::vector<unsigned char>& d : ReportingDefaults())
        if (d.size() == size && std::memcmp(d.data(), bytes, size) == 0) return true;
    return false;
}

}  // namespace

std::string_view OptionalReason(const Table& table, const Entry& entry) {
    const auto it = OptionalMarks().find(std::string(table.type) + "." + std::string(entry.name));
    // The view points into the map's own string, which stays in place when further marks are
    // added.
    return it == OptionalMarks().end() ? std::string_view{} : std::string_view{it->second};
}

// Looks at the start bytes, not the live table, so the answer stays the same after the program
// installs its own entry.
bool StartsAsReportingDefault(const Table& table, const Entry& entry) {
    return IsReportingDefault(table.startBytes.data() + entry.offset, entry.size);
}

std::vector<std::vector<unsigned char>> Snapshot() {
    std::vector<std::vector<unsigned char>> copy;
    for (const Table& t : Registry()) {
        const auto* bytes = static_cast<const unsigned char*>(t.address);
        copy.emplace_back(bytes, bytes + t.size);
    }
    return copy;
}

std::vector<std::string> ChangedSince(const std::vector<std::vector<unsigned char>>& snapshot) {
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < Registry().size(); ++i) {
        const Table& t = Registry()[i];
        const auto* bytes = static_cast<const unsigned char*>(t.address);
        for (const Entry& e : t.entries) {
            // Snapshots are matched by index, which holds because tables are only ever appended.
            // With a snapshot of 2 tables and 3 now registered, i = 2 has no counterpart, so every
            // entry of the third table counts as changed.
            const bool known = i < snapshot.size() && snapshot[i].size() == t.size;
            if (!known || std::memcmp(bytes + e.offset, snapshot[i].data() + e.offset, e.size) != 0)
                changed.push_back(std::string(t.type) + "." + std::string(e.name));
        }
    }
    return changed;
}

bool Table::AtStart(const Entry& entry) const {
    return std::memcmp(static_cast<const unsigned char*>(address) + entry.offset, startBytes.data() + entry.offset,
                       entry.size) == 0;
}

const std::vector<Table>& Tables() { return Registry(); }

// Appending may move the stored tables, so a reference to an element of Tables() must not be kept
// across a registration.
void Register(Table table) { Registry().push_back(std::move(table)); }

namespace detail {

bool RegisterReportingDefault(const void* address, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(address);
    // The address is that of a variable holding the function pointer. Its bytes are copied here,
    // so that variable may be a local of the caller.
    ReportingDefaults().emplace_back(bytes, bytes + size);
    return true;
}

bool RegisterOptional(std::string_view type, std::string_view reason, std::string_view names) {
    for (std::string_view name : SplitNames(names))
        OptionalMarks().emplace(std::string(type) + "." + std::string(name), std::string(reason));
    return true;
}

std::vector<std::string_view> SplitNames(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Without a comma, find gives npos and substr takes the whole rest. "A, B" yields "A" and
        // "B", as views into the caller's text, which must outlive them.
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\n')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\n')) name.remove_suffix(1);
        names.push_back(name);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace detail
}  // namespace hooktable
