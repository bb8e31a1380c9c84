// The hall of fame's list and its file.
#include "career/halloffame.h"

#include "base/endian.h"
#include "base/gsfile.h"
#include "career/savefiles.h"

namespace career {

// Keeps the best results as one sorted list that is read from a file, changed in memory and
// written back whole. AddEntry runs the cycle of Load, Insert, Save and Free. Neither Load nor
// Save sorts: Insert relies on the order it finds and keeps it, so the file's order carries over
// from one run to the next.
HallOfFame gHallOfFame;

namespace {

// Score, second value, category and flag.
constexpr u32 kHallFixedBytes = 10;

// One stored text; false when the file ends inside it.
bool ReadText(GSFile& file, std::string* out) {
    char buffer[kHallTextMax + 1];
    const i32 n = file.ReadString(buffer, static_cast<i32>(kHallTextMax));
    // The count includes the NUL, so 0 at the end of the file, or a shorter read without a NUL,
    // means the text was cut.
    const bool terminated = n > 0 && buffer[n - 1] == '\0';
    // A field of the full size needs no NUL of its own.
    if (!terminated && n != static_cast<i32>(kHallTextMax)) return false;
    *out = buffer;
    return true;
}

bool WriteText(GSFile& file, const std::string& text) {
    // Bytes that should be written, NUL included: 4 for "Bob", and 255 for a text of 254
    // characters or more.
    const u32 expected = text.size() + 1 < kHallTextMax ? static_cast<u32>(text.size()) + 1 : kHallTextMax;
    return file.WriteString(text.c_str(), kHallTextMax) == expected;
}

}  // namespace

u8 HallSpeciesCode(i32 speciesGroup) {
    static constexpr u8 kCodes[7] = {0, 3, 4, 2, 5, 6, 1};
    return speciesGroup >= 0 && speciesGroup < 7 ? kCodes[speciesGroup] : 0;
}

u8 HallCategory(bool isTournament, i32 speciesGroup, i32 skillLevel) {
    // Two bits are kept so the skill cannot spill past bits 5..6. A tournament result for group 1
    // at skill 2 gives 3 | 0x10 | 0x40 = 0x53.
    const u32 skill = static_cast<u32>(skillLevel) & 3u;
    return static_cast<u8>(HallSpeciesCode(speciesGroup) | (isTournament ? kHallTournamentBit : 0) |
                           (skill << kHallSkillShift));
}

bool HallOfFame::Load() {
    if (loaded) return true;
    entries.clear();
    GSFile file;
    if (file.Open(SaveGamesPath(kHallOfFameFile).c_str(), "rb")) {
        while (!file.IsEOF()) {
            HallEntry e;
            u8 fixed[kHallFixedBytes];
            // Reading must follow the order Save writes: name, home, then the ten fixed bytes.
            if (!ReadText(file, &e.name) || !ReadText(file, &e.home) ||
                file.Read(fixed, kHallFixedBytes) != kHallFixedBytes) {
                break;
            }
            e.score = static_cast<i32>(le::LoadU32(fixed));
            e.secondValue = le::LoadU32(fixed + 4);
            e.category = fixed[8];
            e.flag = fixed[9];
            entries.push_back(std::move(e));
        }
    }
    loaded = true;
    return true;
}

void HallOfFame::Free() {
    entries.clear();
    entries.shrink_to_fit();
    loaded = false;
}

u32 HallOfFame::Insert(const HallEntry& entry, bool* newCategory) {
    std::size_t at = entries.size();
    std::size_t afterLast = entries.size();
    bool present = false;
    bool placed = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].category != entry.category) continue;
        present = true;
        afterLast = i + 1;
        // Equal scores count as beaten, so the newcomer goes ahead of them: 40 put into 50, 40, 30
        // lands second, with rank 1.
        if (!placed && entries[i].score <= entry.score) {
            at = i;
            placed = true;
        }
    }
    if (!placed && present) at = afterLast;
    // A new category goes before the first higher category byte, or at the end when there is none.
    if (!present) {
        at = entries.size();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].category > entry.category) {
                at = i;
                break;
            }
        }
    }
    u32 rank = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (entries[i].category == entry.category) ++rank;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    if (newCategory != nullptr) *newCategory = !present;
    return rank;
}

bool HallOfFame::Save() const {
    const std::string target = SaveGamesPath(kHallOfFameFile);
    const std::string temporary = SaveGamesPath(kTempHallOfFameFile);
    bool ok = true;
    {
        GSFile file;
        if (!file.Open(temporary.c_str(), "wb")) return false;
        // One counter for each value the category byte can take, so the index stays in range.
        u32 written[256] = {};
        for (const HallEntry& e : entries) {
            // The list runs from best to worst within a category, so the entries skipped are the
            // lowest. The loop goes on because other categories may follow.
            if (written[e.category] >= kHallEntriesPerCategory) continue;
            ++written[e.category];
            u8 fixed[kHallFixedBytes];
            le::StoreU32(fixed, static_cast<u32>(e.score));
            le::StoreU32(fixed + 4, e.secondValue);
            fixed[8] = e.category;
            fixed[9] = e.flag;
            ok = WriteText(file, e.name) && WriteText(file, e.home) &&
                 file.Write(fixed, kHallFixedBytes) == kHallFixedBytes;
            if (!ok) break;
        }
        // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
        // write.
        const bool closed = file.Close() == 0;
        ok = ok && closed;
    }
    if (!ok) {
        RemoveProgramFile(temporary);
        return false;
    }
    return ReplaceWithTemporary(temporary, target);
}

bool HallOfFame::AddEntry(const char* name, const char* home, bool isTournament, i32 speciesGroup, i32 skillLevel,
                          i32 score, u32 secondValue, u8 flag) {
    Load();
    HallEntry e;
    e.name = name != nullptr ? name : "";
    e.home = home != nullptr ? home : "";
    e.score = score;
    e.secondValue = secondValue;
    e.flag = flag;
    e.category = HallCategory(isTournament, speciesGroup, skillLevel);
    bool newCategory = false;
    const u32 rank = Insert(e, &newCategory);
    lastWriteOk = Save();
    Free();
    // Ranks start at 0, so 0..8 report a placing; a tenth entry is kept in the file but not
    // reported.
    return lastWriteOk && (newCategory || rank < kHallPlacingRanks);
}

}  // namespace career
