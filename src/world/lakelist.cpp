/*
 * Opens every volume a search place lists through its inner lake record, gathers the volume names
 * with their order keys and sorts them. The quick start first looks for the wanted volume and
 * takes the head of that sorted list only when it is not found. Nothing is kept between calls, so
 * each one scans and reads again.
 */
#include "world/lakelist.h"

#include <algorithm>
#include <utility>

#include "app/datasearch.h"
#include "base/gsfile.h"
#include "base/paths.h"
#include "base/strings.h"
#include "world/lakedata.h"

namespace world {

namespace {

constexpr std::size_t kMaxLakeList = 100;

struct ListedLake {
    std::string name;
    i32 sortKey;
};

}  // namespace

std::vector<std::string> InstalledLakes() {
    std::vector<ListedLake> found;
    for (i32 place = 1;; ++place) {
        const char* path = GetDataSearchPath(place);
        if (path == nullptr) break;
        if (*path == '\0' && place != 1) continue;
        const std::string dir = path;
        std::vector<std::string> files;
        if (const char** listing = ScanDirectory(dir.c_str(), "*.gsv", SCAN_SORT)) {
            for (const char** f = listing; *f != nullptr; ++f) files.emplace_back(*f);
        }
        for (const std::string& file : files) {
            if (found.size() >= kMaxLakeList) break;
            std::string bare = file;
            if (const std::size_t dot = bare.rfind('.'); dot != std::string::npos) bare.resize(dot);
            // With the directory "lakes", the file "Bass.gsv" gives "lakes\Bass.gsv|Bass.lak".
            const std::string member = dir + "\\" + bare + ".gsv|" + bare + ".lak";
            LakeData record;
            // Read also succeeds when the check word does not match, so such a lake stays listed.
            if (!record.Read(member.c_str()) || record.volumeName[0] == '\0') continue;
            const bool known = std::any_of(found.begin(), found.end(), [&](const ListedLake& l) {
                return StrICompare(l.name.c_str(), record.volumeName) == 0;
            });
            if (!known) found.push_back({record.volumeName, record.listOrderKey});
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::size_t pick = i;
        for (std::size_t j = i; j < found.size(); ++j) {
            // The "<=" sets the order of ties: equal keys A, B, C come out as C, A, B, which a
            // stable sort would not give.
            if (found[j].sortKey <= found[pick].sortKey) pick = j;
        }
        std::swap(found[i], found[pick]);
    }
    std::vector<std::string> names;
    for (ListedLake& l : found) names.push_back(std::move(l.name));
    return names;
}

std::string LakeToEnter(const char* wanted) {
    const std::string name = wanted != nullptr ? wanted : "";
    // An empty name skips the search, which would otherwise look for a file called ".gsv".
    if (!name.empty() && FindFile((name + ".gsv").c_str()) != nullptr) return name;
    const std::vector<std::string> lakes = InstalledLakes();
    return lakes.empty() ? name : lakes.front();
}

}  // namespace world
