// The lake description parser and the record builder.
#include "mklake/mklake_writer.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "common/cli.h"
#include "platform/win/win_layer.h"

namespace mklake {

namespace {

// Parses a line-based lake description into a LakeData and turns that into the bytes of a record.
// ParseLake takes the key from each line and hands the values to Numbers or Text, whose result
// decides whether the line is accepted; the first bad line ends the parse. BuildLake parses first,
// then has the LakeData write itself to a temporary file and reads that back.
template <typename T>
bool Numbers(std::istringstream& in, T* values, int n) {
    for (int i = 0; i < n; ++i)
        if (!(in >> values[i])) return false;
    // A leftover word fails the line, so "level 3 4" is rejected instead of dropping the 4.
    std::string extra;
    return !(in >> extra);
}

// Takes the rest of the line, so a value may hold spaces. Leading blanks are dropped, trailing
// ones kept, and a key with nothing after it gives an empty field.
bool Text(std::istringstream& in, char* field, std::size_t size) {
    std::string rest;
    std::getline(in, rest);
    const std::size_t start = rest.find_first_not_of(" \t");
    rest = start == std::string::npos ? "" : rest.substr(start);
    // For a 32-byte field the longest accepted text is 30 characters. This test also keeps the
    // strcpy within the buffer.
    if (rest.size() >= size - 1) return false;  // the file keeps one byte less than the buffer for its NUL
    std::strcpy(field, rest.c_str());
    return true;
}

}  // namespace

// On failure out and name may already be partly filled. Repeating a single-value key overwrites
// it, while species, hole and start lines append.
bool ParseLake(const std::string& text, LakeData* out, std::string* name, std::string* error) {
    *out = LakeData{};
    name->clear();
    u32 slots = 0, holes = 0, starts = 0;
    bool haveBounds = false;
    f32 bounds[4] = {};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The cut applies inside free text too, so a display name or description cannot contain
        // '#'.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        // With CRLF input getline leaves the '\r', which Text would otherwise store in the field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        bool ok = true;
        if (key == "name") {
            ok = static_cast<bool>(in >> *name);
        } else if (key == "display") {
            ok = Text(in, out->displayName, sizeof out->displayName);
        } else if (key == "description") {
            ok = Text(in, out->description, sizeof out->description);
        } else if (key == "volume") {
            ok = Text(in, out->volumeName, sizeof out->volumeName);
        } else if (key == "level") {
            ok = Numbers(in, &out->baseWaterLevel, 1);
        } else if (key == "words") {
            f32 w[3];
            ok = Numbers(in, w, 3);
            out->outboardClockRate = w[0], out->referenceHeight = w[1], out->travelDistanceFactor = w[2];
        } else if (key == "lakeid") {
            ok = Numbers(in, &out->lakeId, 1);
        } else if (key == "winter") {
            ok = Numbers(in, &out->winterAllowed, 1);
        } else if (key == "order") {
            ok = Numbers(in, &out->listOrderKey, 1);
        } else if (key == "origin") {
            ok = Numbers(in, out->origin, 6);
        } else if (key == "season" || key == "levels") {
            u32 s = 0;
            // Seasons count from 0. A negative number wraps to a huge u32 and fails the range test
            // too.
            ok = static_cast<bool>(in >> s) && s < world::kLakeSeasons;
            if (ok && key == "season") {
                i32 w[12];
                ok = Numbers(in, w, 12);
                for (int i = 0; ok && i < 12; ++i) out->seasonRowsA[s][i] = static_cast<i16>(w[i]);
            } else if (ok) {
                f32 v[7];
                u32 clarity[2];
                ok = static_cast<bool>(in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6]) &&
                     Numbers(in, clarity, 2);
                LakeSeasonRowB& row = out->seasonRowsB[s];
                row.depth = v[0], row.levelHigh = v[1], row.levelLow = v[2], row.levelPeriod = v[3];
                row.storms = v[4], row.rains = v[5], row.days = v[6];
                row.clarityLow = clarity[0], row.clarityHigh = clarity[1];
            }
        } else if (key == "species") {
            i32 v[5];
            // The slot count is tested before anything is stored, so one species line too many is
            // an error, not an overrun.
            ok = slots < world::kLakeSpeciesSlots && Numbers(in, v, 5) && v[0] >= 0 && v[0] < world::kSpeciesCount;
            if (ok)
                out->species[slots++] = {v[0], static_cast<i16>(v[1]), static_cast<i16>(v[2]),
                                         static_cast<i16>(v[3]), static_cast<i16>(v[4])};
        } else if (key == "hole" || key == "start") {
            i32 v[3];
            const bool hole = key == "hole";
            // Bound by reference so that the increment below advances the right one of the two
            // counters.
            u32& count = hole ? holes : starts;
            ok = count < (hole ? world::kLakeHoleMax : world::kLakeStartMax) && Numbers(in, v, 3) &&
                 (v[0] != 0 || v[1] != 0);  // a point at 0, 0 would end the list
            if (ok) (hole ? out->holes : out->starts)[count++] = {v[0], v[1], v[2]};
        } else if (key == "bounds") {
            ok = Numbers(in, bounds, 4);
            haveBounds = true;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": bad or unknown setting \"" + key + "\"";
            return false;
        }
    }
    if (name->empty()) {
        *error = "no name";
        return false;
    }
    out->holeCount = holes;
    out->startCount = starts;
    // Checked after the loop because the display name may come after the bounds line. The values
    // are only compared, exactly, and are not stored in out.
    if (haveBounds) {
        const BoundsOverride* row = FindBoundsOverride(out->displayName[0] ? out->displayName : name->c_str());
        for (int i = 0; i < 4; ++i) {
            if (bounds[i] != (row ? row->bounds[i] : world::kLakeNoBound)) {
                *error = "bounds: the record stores the bounds of its display name's table row (-1 without one)";
                return false;
            }
        }
    }
    return true;
}

bool BuildLake(const std::string& text, std::vector<u8>* out, std::string* name, std::string* error) {
    LakeData record;
    if (!ParseLake(text, &record, name, error)) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The process id keeps runs at the same time from sharing a directory.
    const fs::path dir = fs::temp_directory_path(ec) / ("mklake-" + std::to_string(getpid()));
    fs::create_directories(dir, ec);
    const fs::path file = dir / (*name + world::kLakeExtension);
    // Write gets the converted path, while the read back uses the host path of the same file.
    const std::string programPath = win::layer::ProgramPath(file.string());
    const bool written = record.Write(programPath.c_str()) && cli::ReadHostFile(file.string(), out);
    // Runs whether or not the write succeeded, so a failed build also clears its directory.
    fs::remove_all(dir, ec);
    if (!written) *error = "cannot write the record of " + *name;
    return written;
}

}  // namespace mklake
