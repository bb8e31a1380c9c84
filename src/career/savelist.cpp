// The saved games' listing and the naming of a new save.
#include "career/savelist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/gsfile.h"
#include "base/strings.h"
#include "career/savefiles.h"
#include "platform/win/kernel.h"

namespace career {

namespace {

// The names of the files of the kind in the save folder, in the folder's order.
std::vector<std::string> SavedGameFiles(const char* extension) {
    std::vector<std::string> names;
    const std::string pattern = SaveGamesPath((std::string("*.") + extension).c_str());
    win::WIN32_FIND_DATAA data{};
    win::HANDLE find = win::FindFirstFileA(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return names;
    do {
        if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
    } while (win::FindNextFileA(find, &data));
    win::FindClose(find);
    return names;
}

template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    StrNCopy(field, text, N - 1);
    field[N - 1] = 0;
}

// The header of a saved game's "GAM:" chunk; false when the file is none.
// A file cut short, or damaged past its tag, is still a saved game: it is
// listed with the name and description it holds (as much of them as it
// holds), and opening it reports the file error.
bool ReadSaveHeader(const char* path, SaveListRow* row) {
    GSBFile file;
    if (!file.Open(path, "rb")) return false;
    if (!file.FindChunk(kSavedGameChunkTag, 1)) {
        // The chunk runs past the end of a file cut short: its header is
        // read where the file starts.
        char tag[4] = {};
        if (file.Seek(0, 0) != 0 || file.Read(tag, 4) != 4 ||
            std::memcmp(tag, kSavedGameChunkTag, 4) != 0 || file.Seek(8, 0) != 8)
            return false;
    }
    // What the file no longer holds reads as nothing.
    u32 version = 0, kind = 0;
    if (le::ReadU16(file, version)) le::ReadU16(file, kind);
    char text[256];
    file.ReadString(text, static_cast<i32>(kSaveRowNameSize));
    CopyText(row->playerName, text);
    file.ReadString(text, 255);
    CopyText(row->description, text);
    return true;
}

bool RowBefore(const SaveListRow& a, const SaveListRow& b) {
    const bool aEmpty = a.type == kSaveRowEmpty, bEmpty = b.type == kSaveRowEmpty;
    if (aEmpty != bEmpty) return bEmpty;
    if (aEmpty) return false;
    if (const i32 c = StrCompare(a.playerName, b.playerName); c != 0) return c < 0;
    if (const i32 c = StrCompare(a.description, b.description); c != 0) return c < 0;
    // Ties broken so that the order is strict: the heading first, then by file.
    if (a.type != b.type) return a.type == kSaveRowHeading;
    return StrCompare(a.filePath, b.filePath) < 0;
}

}  // namespace

const char* SavedGameExtension(i32 kind) {
    static constexpr const char* kExtensions[3] = {"FRE", "TOU", "CAR"};
    return kind >= 0 && kind < 3 ? kExtensions[kind] : nullptr;
}

void SortSaveRows(std::vector<SaveListRow>* rows) {
    std::sort(rows->begin(), rows->end(), RowBefore);
    const SaveListRow* lastHeading = nullptr;
    for (SaveListRow& row : *rows) {
        if (row.type != kSaveRowHeading) continue;
        if (lastHeading != nullptr && StrCompare(lastHeading->playerName, row.playerName) == 0) {
            row = SaveListRow{};
        } else {
            lastHeading = &row;
        }
    }
    std::sort(rows->begin(), rows->end(), RowBefore);
    while (!rows->empty() && rows->back().type == kSaveRowEmpty) rows->pop_back();
}

i32 ListSavedGames(i32 kind, std::vector<SaveListRow>* rows) {
    rows->clear();
    const char* extension = SavedGameExtension(kind);
    if (extension == nullptr) return 0;
    const std::vector<std::string> files = SavedGameFiles(extension);
    rows->reserve(files.size() * 2 + 1);
    std::string previous;
    bool first = true;
    for (const std::string& file : files) {
        const std::string path = SaveGamesPath(file.c_str());
        // A cut path would name another file.
        if (path.size() >= kSaveRowPathSize) continue;
        SaveListRow game;
        if (!ReadSaveHeader(path.c_str(), &game)) continue;
        game.type = kSaveRowGame;
        CopyText(game.filePath, path.c_str());
        if (first || previous != game.playerName) {
            SaveListRow heading;
            CopyText(heading.playerName, game.playerName);
            heading.type = kSaveRowHeading;
            rows->push_back(heading);
        }
        previous = game.playerName;
        first = false;
        rows->push_back(game);
    }
    SortSaveRows(rows);
    return static_cast<i32>(rows->size());
}

std::vector<SaveListRow> PlayerSaveRows(const std::vector<SaveListRow>& rows, const char* playerName) {
    std::vector<SaveListRow> out;
    for (const SaveListRow& row : rows) {
        if (row.type == kSaveRowGame && StrCompare(row.playerName, playerName) == 0) out.push_back(row);
    }
    return out;
}

std::string NewSavedGamePath(i32 kind) {
    const char* extension = SavedGameExtension(kind);
    if (extension == nullptr) return std::string();
    const u32 prefix = StrLen(kSavedGamePrefix);
    i64 largest = 0;
    for (const std::string& file : SavedGameFiles(extension)) {
        if (file.size() > prefix) largest = std::max<i64>(largest, StrToInt(file.c_str() + prefix));
    }
    for (i64 number = largest + 1;; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%03lld.%s", kSavedGamePrefix, static_cast<long long>(number), extension);
        const std::string path = SaveGamesPath(name);
        if (!FileExists(path.c_str(), true)) return path;
    }
}

std::string ProposeSaveDescription(const char* lakeName, const std::vector<SaveListRow>& playerRows,
                                   const std::function<bool(const char*)>& fits) {
    std::string name = lakeName != nullptr ? lakeName : "";
    while (fits && !fits(("       " + name + " #99").c_str())) {
        const std::size_t space = name.rfind(' ');
        if (space == std::string::npos) break;
        name.resize(space);
        if (!name.empty() && name.back() == ',') name.pop_back();
    }
    const std::string prefix = name + " #";
    i64 largest = 0;
    for (const SaveListRow& row : playerRows) {
        if (row.type != kSaveRowGame) continue;
        if (StrNCompare(row.description, prefix.c_str(), static_cast<u32>(prefix.size())) != 0) continue;
        largest = std::max<i64>(largest, StrToInt(row.description + prefix.size()));
    }
    return prefix + std::to_string(largest + 1);
}

}  // namespace career
