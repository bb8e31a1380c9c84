// The lake record's reader and writer, the bounds table and the hooks that
// expose the current record to the game shell.
#include "world/lakedata.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/mainwindow.h"
#include "base/gsencfile.h"
#include "base/strings.h"
#include "core/assertlog.h"
#include "platform/win/user.h"
#include "world/lake.h"

using namespace world;

// Reads and writes lake records, each stored as one chunk of an encrypted file with a 32-bit check
// word behind it. LakeData::Read decodes the chunk through FieldReader into a local record,
// branching on its version, and replaces the object's fields once everything has been read.
// Records from before kLakeVersionOwnSpecies then get species, names and an id generated from the
// file name. LakeData::Write builds the image in memory with FieldWriter before it opens the file,
// taking the bounds from this table by display name. The generated-id counter and the current
// record pointer are shared by the whole program.
const BoundsOverride kBoundsOverrides[kBoundsOverrideCount] = {
    {"Amistad", {-1, -1, -1, -1}},         {"BullShoals", {233, 175, 16390, 12500}},
    {"Castaic", {-1, 179, -1, -1}},        {"Champlain", {-1, 179, -1, 12620}},
    {"Clear", {-1, -1, -1, -1}},           {"DaleHollow", {235, 175, -1, -1}},
    {"Eufaula", {-1, 176, -1, 12500}},     {"HighRock", {227, 178, -1, 12507}},
    {"JohnKerr", {240, 175, -1, 12500}},   {"Kissimme", {-1, -1, -1, -1}},
    {"Lanier", {-1, -1, 16388, -1}},       {"Mead", {238, -1, 16390, -1}},
    {"MillLacs", {-1, -1, -1, -1}},        {"Murray", {240, -1, -1, -1}},
    {"Okeechobee", {-1, -1, -1, -1}},      {"Oneida", {-1, -1, -1, -1}},
    {"Ozarks", {-1, -1, -1, -1}},          {"RossBarnett", {-1, 181, -1, 12624}},
    {"Russell", {-1, 182, -1, 12492}},     {"SamRayburn", {236, -1, -1, 12500}},
    {"StClair", {235, -1, -1, -1}},        {"Winnebago", {239, -1, -1, -1}},
};

// GenerateContent asks LookUp for the weights and family of each slot it fills, and passes
// kNoSpecies when it found no free species.
LakeSpeciesHooks gLakeSpeciesHooks;
KV_HOOK_TABLE(LakeSpeciesHooks, gLakeSpeciesHooks, LookUp);

namespace {

// Index of the next entry of kGeneratedLakeIds to hand out. A generated id thus depends on how
// many were handed out since the last reset, not on the lake's name.
u32 g_nextGeneratedId = 0;
// Borrowed: nothing here copies or deletes the record, so whoever sets it must replace or clear it
// before the record goes away.
LakeData* g_currentRecord = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == '|' || c == ':'; }

// Where the last path component of name begins.
std::size_t ComponentStart(const std::string& name) {
    // Gives 0 for a name without a separator and the full length for a name that ends in one.
    std::size_t start = name.size();
    while (start > 0 && !IsSeparator(name[start - 1])) --start;
    return start;
}

// The name with its last component's extension replaced by ".LAK".
std::string LakeFileName(const std::string& name) {
    const std::size_t start = ComponentStart(name);
    // A dot before the last component belongs to a folder and must stay. In "C:\v1.2\Clear" the
    // dot is at 5 and the component starts at 8, so the extension is appended to the whole name.
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = (dot != std::string::npos && dot >= start) ? name.substr(0, dot) : name;
    return stem + kLakeExtension;
}

// The last component without its extension: "C:\x\Lakes.gsv|Clear.lak" -> "Clear".
std::string LakeBaseName(const std::string& name) {
    std::string part = name.substr(ComponentStart(name));
    const std::size_t dot = part.find_last_of('.');
    if (dot != std::string::npos) part.resize(dot);
    return part;
}

// Copies at most size - 1 bytes and ends them with a NUL: with a size of 4, "Clear" becomes "Cle".
// The size must be at least 1, since size - 1 would wrap at 0.
void CopyCut(char* dst, std::size_t size, const std::string& text) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// Reads the chunk's fields, counting against what the chunk holds, so that
// no count from the file is trusted beyond the bytes that back it.
class FieldReader {
public:
    FieldReader(GSEncryptedFile& file, u32 length) : file_(file), remaining_(length) {}

    // Failure sticks: once ok_ is false, later calls read nothing, so a caller can read a run of
    // fields and test Ok() once at the end. A request larger than what remains is refused before
    // the file is touched.
    bool Bytes(void* out, u32 n) {
        if (!ok_ || n > remaining_ || file_.Read(out, n) != n) return ok_ = false;
        remaining_ -= n;
        return true;
    }
    // Built from single bytes, so the value does not depend on the host's byte order: the bytes 34
    // 12 give 0x1234. A refused read gives 0.
    u16 U16() {
        u8 b[2] = {};
        Bytes(b, 2);
        return static_cast<u16>(b[0] | (b[1] << 8));
    }
    u32 U32() {
        u8 b[4] = {};
        Bytes(b, 4);
        return static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
               (static_cast<u32>(b[3]) << 24);
    }
    i16 I16() { return static_cast<i16>(U16()); }
    i32 I32() { return static_cast<i32>(U32()); }
    f32 F32() { return std::bit_cast<f32>(U32()); }
    // A NUL-terminated text of at most max bytes with its NUL into a buffer
    // of max + 1.
    void String(char* out, i32 max) {
        out[0] = 0;
        // ReadString takes a limit of 0 as none at all.
        if (!ok_ || remaining_ == 0) {
            ok_ = false;
            return;
        }
        // The smaller of the two limits keeps a text without its NUL from running past the chunk:
        // with 10 bytes left and a max of 64, the limit is 10.
        const i32 limit = static_cast<u32>(max) < remaining_ ? max : static_cast<i32>(remaining_);
        const i32 got = file_.ReadString(out, limit);
        // The count includes the NUL, so a text that fills the limit without one is caught here
        // and fails the whole record.
        if (got <= 0 || out[got - 1] != 0) {
            ok_ = false;
            return;
        }
        remaining_ -= static_cast<u32>(got);
    }
    LakePoint Point() {
        LakePoint p;
        p.x = I32();
        p.y = I32();
        p.heading = I32();
        return p;
    }
    // Whether count entries of size bytes fit in what remains.
    bool Fits(u32 count, u32 size) {
        // Multiplied in 64 bits because the product could wrap: 0x20000000 entries of 16 bytes
        // would come to 0 in 32 bits and appear to fit.
        if (static_cast<u64>(count) * size > remaining_) ok_ = false;
        return ok_;
    }
    bool Ok() const { return ok_; }
    u32 Remaining() const { return remaining_; }

private:
    GSEncryptedFile& file_;
    u32 remaining_;
    bool ok_ = true;
};

// Reads count points, keeping the first max of them; the number kept.
u32 ReadPoints(FieldReader& in, u32 count, LakePoint* out, u32 max) {
    // The whole block is checked before the first point is read, so a count too large for the
    // chunk costs no long loop.
    if (!in.Fits(count, kLakePointBytes)) return 0;
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i) {
        // Points beyond max are still read, because the fields that follow would otherwise be
        // taken from the wrong place.
        const LakePoint p = in.Point();
        if (kept < max) out[kept++] = p;
    }
    return kept;
}

// A fixed block of points, in use up to the first whose x and y are both 0.
u32 LeadingPoints(const LakePoint* points, u32 count) {
    // The heading does not count: a point at (0, 5) is in use, while (0, 0) ends the list whatever
    // its heading. For (3,4), (0,0), (7,8) the result is 1.
    u32 n = 0;
    while (n < count && (points[n].x != 0 || points[n].y != 0)) ++n;
    return n;
}

// The statements follow the order of the fields in the file, and Write repeats it. The two carried
// words are moved as raw bits, so they survive a read and a write unchanged.
void ReadSeasonRows(FieldReader& in, LakeRecord* r) {
    for (auto& row : r->seasonRowsA)
        for (i16& word : row) word = in.I16();
    for (LakeSeasonRowB& row : r->seasonRowsB) {
        row.depth = in.F32();
        row.carried4 = in.U32();
        row.levelHigh = in.F32();
        row.levelLow = in.F32();
        row.levelPeriod = in.F32();
        row.storms = in.F32();
        row.rains = in.F32();
        row.days = in.F32();
        row.clarityLow = in.U32();
        row.carried36 = in.U32();
        row.clarityHigh = in.U32();
    }
}

bool ReadFields(FieldReader& in, const std::string& name, LakeRecord* r) {
    r->version = in.U16();
    // Checked before anything else is decoded, since the version decides which fields follow.
    if (!in.Ok() || r->version < kLakeOldestVersion || r->version > kLakeVersion) return false;
    if (r->version >= kLakeVersionNames) {
        in.String(r->displayName, kLakeDisplayNameMax);
        in.String(r->description, kLakeDescriptionMax);
    } else {
        CopyCut(r->displayName, sizeof r->displayName, LakeBaseName(name));
        CopyCut(r->description, sizeof r->description, LakeBaseName(name));
    }
    r->baseWaterLevel = in.F32();
    in.String(r->volumeName, kLakeVolumeNameMax);
    r->outboardClockRate = in.F32();
    r->referenceHeight = in.F32();
    r->travelDistanceFactor = in.F32();
    if (r->version >= kLakeVersionSeasons) ReadSeasonRows(in, r);
    // Slots that are not read keep the values the caller's record already has.
    const u32 slots = r->version >= kLakeVersionAllSlots ? kLakeSpeciesSlots : kLakeSpeciesSlotsOld;
    for (u32 i = 0; i < slots; ++i) {
        LakeSpeciesSlot& s = r->species[i];
        s.species = in.I32();
        s.recordWeight = in.I16();
        s.maxWeight = in.I16();
        s.typicalWeight = in.I16();
        s.abundance = in.I16();
    }
    if (r->version >= kLakeVersionCounts) {
        const u32 holes = in.U16();
        r->holeCount = ReadPoints(in, holes, r->holes, kLakeHoleMax);
    } else {
        // Without a count the block has a fixed size of kLakeHoleMax entries, and the ones in use
        // have to be found by their contents.
        ReadPoints(in, kLakeHoleMax, r->holes, kLakeHoleMax);
        r->holeCount = LeadingPoints(r->holes, kLakeHoleMax);
    }
    r->lakeId = in.U32();
    r->winterAllowed = in.U32();
    r->listOrderKey = in.I32();
    for (i32& word : r->origin) word = in.I32();
    if (r->version >= kLakeVersionCounts) {
        const u32 starts = in.U16();
        r->startCount = ReadPoints(in, starts, r->starts, kLakeStartMax);
    } else {
        // Without a count the start block is the rest of the chunk: whole
        // entries, the first kLakeStartMax kept, in use up to the first
        // empty one.
        if (in.Remaining() % kLakePointBytes != 0) return false;
        // This uses up the chunk, which works because the starts are the last field of such a
        // version. A field read after them would fail.
        ReadPoints(in, in.Remaining() / kLakePointBytes, r->starts, kLakeStartMax);
        r->startCount = LeadingPoints(r->starts, kLakeStartMax);
    }
    if (r->version >= kLakeVersionBounds)
        for (f32& b : r->bounds) b = in.F32();
    // Bytes left over mean the record is not in the layout its version
    // names: refused, not taken for a damaged one.
    return in.Ok() && in.Remaining() == 0;
}

// A seed of the lake's own: the same lake always gets the same species.
i32 NameSeed(const std::string& base) {
    // The FNV-1a hash, with ASCII letters raised to upper case so that "clear" and "CLEAR" get the
    // same seed. Changing it would change the species of each generated lake.
    u32 h = 2166136261u;
    for (char c : base) {
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        h = (h ^ static_cast<u8>(upper)) * 16777619u;
    }
    // Brings the hash into 1 to 2147483646, which fits an i32 and is never 0.
    return static_cast<i32>(h % 2147483646u) + 1;
}

// Gives 0 to n - 1; n must not be 0.
u32 Draw(RandomGenerator& random, u32 n) { return static_cast<u32>(random.Next()) % n; }

// The sequence of Draw calls is part of the result: adding, dropping or moving one shifts the
// later draws and gives existing lakes other fish. Names that came from the file are replaced as
// well.
void GenerateContent(LakeRecord* r, const std::string& name) {
    const std::string base = LakeBaseName(name);
    RandomGenerator random;
    random.state = NameSeed(base);
    u32 count = Draw(random, kGeneratedSlotsMax) + 1;
    if (count < kGeneratedSlotsMin) count = kGeneratedSlotsMin;
    for (LakeSpeciesSlot& s : r->species) s = LakeSpeciesSlot{};
    for (u32 i = 0; i < count; ++i) {
        i32 species = kNoSpecies;
        // The number of tries is bounded so the search ends even if the picks keep hitting species
        // already in earlier slots. The slot then stays at kNoSpecies.
        for (u32 tries = 0; tries < kGeneratedSpeciesTries; ++tries) {
            const i32 pick = static_cast<i32>(Draw(random, kSpeciesCount));
            bool taken = false;
            for (u32 j = 0; j < i; ++j) taken = taken || r->species[j].species == pick;
            if (!taken) {
                species = pick;
                break;
            }
        }
        LakeSpeciesWeights w;
        gLakeSpeciesHooks.LookUp(species, &w);
        LakeSpeciesSlot& s = r->species[i];
        s.species = species;
        s.recordWeight = w.record;
        s.maxWeight = w.upper;
        // The test keeps Draw from being called with 0 when the two limits are equal. The upper
        // limit itself is not drawn: 20 and 50 give 20 to 49.
        s.typicalWeight = w.upper > w.lower
                              ? static_cast<i16>(w.lower + Draw(random, static_cast<u32>(w.upper - w.lower)))
                              : w.lower;
        // Gives 10 to 109, except for family 0, which takes a fixed value and uses up no draw.
        s.abundance = w.family == 0 ? kFamilyZeroAbundance : static_cast<i16>(10 + Draw(random, 100));
    }
    CopyCut(r->displayName, sizeof r->displayName, base);
    CopyCut(r->description, sizeof r->description, base + " Lake");
    constexpr u32 listed = sizeof kGeneratedLakeIds / sizeof kGeneratedLakeIds[0];
    // The counter stops at the end of the list, and lakes generated after that share
    // kGeneratedLakeIdAfter.
    r->lakeId = g_nextGeneratedId < listed ? kGeneratedLakeIds[g_nextGeneratedId++] : kGeneratedLakeIdAfter;
}

// Field-by-field little-endian image of the chunk's data.
class FieldWriter {
public:
    void U16(u16 v) { Put(&v, 2); }
    void U32(u32 v) { Put(&v, 4); }
    void I16(i16 v) { U16(static_cast<u16>(v)); }
    void I32(i32 v) { U32(static_cast<u32>(v)); }
    void F32(f32 v) { U32(std::bit_cast<u32>(v)); }
    // The extra byte is the NUL, without which FieldReader::String would refuse the text.
    void String(const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
    void Point(const LakePoint& p) {
        I32(p.x);
        I32(p.y);
        I32(p.heading);
    }
    std::vector<u8> bytes;

private:
    // n may be at most 4, the size of the buffer. On a big-endian host the bytes are reversed, so
    // the file reads the same everywhere.
    void Put(const void* v, u32 n) {
        u8 b[4];
        std::memcpy(b, v, n);
        if constexpr (std::endian::native == std::endian::big)
            for (u32 i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
        bytes.insert(bytes.end(), b, b + n);
    }
};

}  // namespace

// Ignores case and returns a pointer into the static table, or null for a null or unlisted name.
const BoundsOverride* FindBoundsOverride(const char* displayName) {
    if (!displayName) return nullptr;
    for (const BoundsOverride& row : kBoundsOverrides)
        if (StrICompare(row.lake, displayName) == 0) return &row;
    return nullptr;
}

// Lakes generated after this get the same ids again from the start of the list.
void ResetGeneratedLakeIds() { g_nextGeneratedId = 0; }

void SetCurrentLakeData(LakeData* record) { g_currentRecord = record; }
LakeData* CurrentLakeData() { return g_currentRecord; }

// A null name stands for the current lake, and an empty one fails. On false the object is
// unchanged. A record that fails its check word still loads and returns true, so a caller can
// recognise it by its lakeId of kLakeCorruptedId.
bool LakeData::Read(const char* name) {
    if (!name) name = world::LakeName();
    if (!name || !*name) return false;
    const std::string fileName = LakeFileName(name);
    GSEncryptedFile file;
    if (!file.Open(fileName.c_str(), "rb", kLakeCipherKey)) return false;
    if (!file.FindChunk(kLakeChunkTag, 1)) {
        file.Close();
        return false;
    }
    LakeRecord record;
    FieldReader in(file, file.GetChunkLength());
    bool ok = ReadFields(in, name, &record);
    // Taken after the fields and before the stored word is read, just as Write takes it before
    // writing that word.
    const u32 sum = file.GetCheckValue();
    u8 b[4] = {};
    ok = ok && file.Read(b, 4) == 4;
    const u32 check = static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
                      (static_cast<u32>(b[3]) << 24);
    // The two kinds of damage part here: fields that cannot be read end the call, while a wrong
    // check word merely marks the record further down.
    if (!ok) file.ReportDamage("the lake record cannot be read");
    else if (check != sum) file.ReportDamage("the lake record fails its check word");
    file.Close();
    if (!ok) {
        assertLog.Report(AssertLog::WARNING, __FILE__, __LINE__,
                         AssertLog::Format("Lake record %s is damaged and was not read", fileName.c_str()));
        return false;
    }
    // Reached by readable records alone, so a refused file uses up no generated id.
    if (record.version < kLakeVersionOwnSpecies) GenerateContent(&record, name);
    if (check != sum) {
        // The mark outlives the record's generated lake id: the shell's
        // corrupted-data watch looks for it.
        record.lakeId = kLakeCorruptedId;
        assertLog.Report(AssertLog::WARNING, __FILE__, __LINE__,
                         AssertLog::Format("Lake record %s failed its check word", fileName.c_str()));
        // PostMessage just queues the message, so the read goes on without waiting for the window
        // to handle it.
        if (gMainWindow.parentWindow) win::PostMessageA(gMainWindow.parentWindow, kLakeCorruptedMessage, 0, 0);
    }
    // Assigns the LakeRecord part alone; whatever else a LakeData holds is kept.
    static_cast<LakeRecord&>(*this) = record;
    return true;
}

// Unlike Read, a null name fails here. The texts are checked and the image is finished before the
// file is opened, because opening with "wb" empties an existing file.
bool LakeData::Write(const char* name) {
    if (!name || !*name) return false;
    const std::string base = LakeBaseName(name);
    const bool named = displayName[0] != 0;
    // An empty displayName decides for both texts: the description is then taken from the file
    // name too, even if one is set.
    std::string shown = named ? displayName : base.substr(0, kLakeDisplayNameMax - 1);
    std::string longName = named ? description : base.substr(0, kLakeDescriptionMax - 1);
    // The limits count the NUL, as they do when reading: with a limit of 8, seven characters pass
    // and eight are refused.
    if (shown.size() >= static_cast<u32>(kLakeDisplayNameMax) ||
        longName.size() >= static_cast<u32>(kLakeDescriptionMax) ||
        std::strlen(volumeName) >= static_cast<u32>(kLakeVolumeNameMax))
        return false;

    // The object's own bounds are not what gets saved. A lake shown as "Mead" gets 238, -1, 16390,
    // -1 from the table, and an unlisted one gets kLakeNoBound four times.
    f32 stored[4] = {kLakeNoBound, kLakeNoBound, kLakeNoBound, kLakeNoBound};
    if (const BoundsOverride* row = FindBoundsOverride(shown.c_str())) std::memcpy(stored, row->bounds, sizeof stored);

    FieldWriter out;
    // From here to the bounds the order must match ReadFields for kLakeVersion field by field,
    // since a byte too many or too few makes Read refuse the record.
    out.U16(kLakeVersion);
    out.String(shown.c_str());
    out.String(longName.c_str());
    out.F32(baseWaterLevel);
    out.String(volumeName);
    out.F32(outboardClockRate);
    out.F32(referenceHeight);
    out.F32(travelDistanceFactor);
    for (const auto& row : seasonRowsA)
        for (i16 word : row) out.I16(word);
    for (const LakeSeasonRowB& row : seasonRowsB) {
        out.F32(row.depth);
        out.U32(row.carried4);
        out.F32(row.levelHigh);
        out.F32(row.levelLow);
        out.F32(row.levelPeriod);
        out.F32(row.storms);
        out.F32(row.rains);
        out.F32(row.days);
        out.U32(row.clarityLow);
        out.U32(row.carried36);
        out.U32(row.clarityHigh);
    }
    for (const LakeSpeciesSlot& s : species) {
        out.I32(s.species);
        out.I16(s.recordWeight);
        out.I16(s.maxWeight);
        out.I16(s.typicalWeight);
        out.I16(s.abundance);
    }
    // Counted afresh from the points and not taken from holeCount, so entries behind the first
    // empty one are not saved. The starts below are treated the same way.
    const u32 holeN = LeadingPoints(holes, kLakeHoleMax);
    out.U16(static_cast<u16>(holeN));
    for (u32 i = 0; i < holeN; ++i) out.Point(holes[i]);
    out.U32(lakeId);
    out.U32(winterAllowed);
    out.I32(listOrderKey);
    for (i32 word : origin) out.I32(word);
    const u32 startN = LeadingPoints(starts, kLakeStartMax);
    out.U16(static_cast<u16>(startN));
    for (u32 i = 0; i < startN; ++i) out.Point(starts[i]);
    for (f32 b : stored) out.F32(b);

    const std::string fileName = LakeFileName(name);
    GSEncryptedFile file;
    if (!file.Open(fileName.c_str(), "wb", kLakeCipherKey)) return false;
    bool ok = file.BeginChunk(kLakeChunkTag);
    const u32 size = static_cast<u32>(out.bytes.size());
    ok = ok && file.Write(out.bytes.data(), size) == size;
    ok = ok && file.EndChunk();
    FieldWriter tail;
    // The check word goes behind the chunk, outside the length that FieldReader counts against,
    // and Read fetches it straight from the file.
    tail.U32(file.GetCheckValue());
    ok = ok && file.Write(tail.bytes.data(), 4) == 4;
    // Close stands first so that it runs even after an earlier step failed, and its own failure
    // makes the write fail.
    ok = file.Close() == 0 && ok;
    if (!ok) return false;
    // Updated once the file is complete, so a failed write leaves the bounds in memory as they
    // were.
    std::memcpy(bounds, stored, sizeof bounds);
    return true;
}

// Compares the first species slot and nothing else. It reads the current lake's file anew on each
// call, with all that Read brings along: a generated id may be used up and damage is reported
// again. No name or an unreadable file gives false.
bool LakeData::MatchesLakeFile() {
    const char* name = world::LakeName();
    if (!name) return false;
    LakeData fresh;
    return fresh.Read(name) && fresh.species[0] == species[0];
}
