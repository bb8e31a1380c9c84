#include "base/hooktable.h"

#include <cstring>

namespace hooktable {

namespace {

// A function-local list: tables register from other files' static objects,
// in whatever order the program initialises them.
std::vector<Table>& Registry() {
    static std::vector<Table> tables;
    return tables;
}

}  // namespace

bool Table::AtStart(const Entry& entry) const {
    return std::memcmp(static_cast<const unsigned char*>(address) + entry.offset, startBytes.data() + entry.offset,
                       entry.size) == 0;
}

const std::vector<Table>& Tables() { return Registry(); }

void Register(Table table) { Registry().push_back(std::move(table)); }

namespace detail {

std::vector<std::string_view> SplitNames(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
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
