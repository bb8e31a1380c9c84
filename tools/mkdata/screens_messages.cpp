// The game's message tables, written from the one readable text below: the
// text table "Kovra3D.gst" (loaded from id 1000000; a line opening with '#'
// starts a group, and a message is found by group number and entry) and the
// message box's own "Generic.gst" (ids 2000001 on: 1 "Yes" ... 6 the quit
// question). A line "== <file>" starts a table; every other line is one text.
#include <sstream>
#include <utility>

#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

namespace {

constexpr char kMessages[] = R"(== Kovra3D.gst
Kovra 3D
#0 Trip
Welcome to the lake.
The day is over.
#1 Boat
Slow down before you cast.
The motor is running.
#2 Fish
Fish on!
The fish got away with a % lb fish.
== Generic.gst
Yes
No
OK
Cancel
Retry
Do you really want to quit Kovra 3D?
Error
The line broke.
)";

}  // namespace

bool MessageFiles(Items* out, std::string* error) {
    std::istringstream in(kMessages);
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0) {
            tables.push_back({line.substr(3), {}});
        } else if (!tables.empty()) {
            tables.back().second.push_back(line);
        } else {
            if (error) *error = "message text before the first table";
            return false;
        }
    }
    for (const auto& [name, texts] : tables) {
        Item item{name, {}};
        if (!gst::BuildTable(texts, &item.data, error)) return false;
        out->push_back(std::move(item));
    }
    return true;
}

}  // namespace mkdata
