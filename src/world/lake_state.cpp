// The lake part of a saved game: version, lake name, water level and the
// four clock values of the fishing day and the sun.
#include <cmath>
#include <cstring>
#include <string>

#include "base/gsfile.h"
#include "core/stream.h"
#include "world/lake.h"

namespace world {

namespace {

bool Open(StreamIO* stream) { return stream != nullptr && stream->GetStatus() == STRM_OK; }

bool ReadTriple(StreamIO* stream, ClockTriple* out) {
    u32 v[4] = {};
    for (u32& x : v) {
        if (!stream->ReadValue(&x)) return false;
    }
    *out = {static_cast<i32>(v[0]), static_cast<i32>(v[1]), static_cast<i32>(v[2]), static_cast<i32>(v[3])};
    return true;
}

bool WriteTriple(StreamIO* stream, const ClockTriple& t) {
    bool ok = true;
    for (i32 x : {t.hour, t.minute, t.second, t.millisecond}) ok = stream->WriteValue(static_cast<u32>(x)) && ok;
    return ok;
}

// A saved name is looked up as "<name>.gsv": it must name a file, not a path.
bool PlainName(const char* name) {
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\:|") == nullptr;
}

}  // namespace

bool ReadLakeStateFields(StreamIO* stream, LakeStateFields* out) {
    if (!Open(stream) || out == nullptr) return false;
    LakeStateFields f;
    if (!stream->ReadValue(&f.version) || f.version != kLakeStateVersion) return false;
    // The name is read through to its NUL so the fields after it stay in
    // place; only its first kLakeStateNameKeep characters are kept.
    u32 length = 0;
    for (;;) {
        char c = 0;
        if (length == kLakeStateNameBound || !stream->ReadValue(&c)) return false;
        ++length;
        if (c == '\0') break;
        if (length <= kLakeStateNameKeep) f.name[length - 1] = c;
    }
    if (!stream->ReadValue(&f.waterLevel)) return false;
    if (!ReadTriple(stream, &f.fishingStart) || !ReadTriple(stream, &f.sunset) || !ReadTriple(stream, &f.fishingEnd) ||
        !ReadTriple(stream, &f.sunrise))
        return false;
    *out = f;
    return true;
}

i32 ReadLakeState(StreamIO* stream, LakeStateFields* out, std::string* missing) {
    LakeStateFields f;
    if (out == nullptr || !ReadLakeStateFields(stream, &f)) return 1;
    if (!PlainName(f.name) || FindFile((std::string(f.name) + ".gsv").c_str()) == nullptr) {
        if (missing != nullptr) *missing = f.name;
        return 2;
    }
    *out = f;
    return 0;
}

void ApplyLakeState(const LakeStateFields& f) {
    if (gLake == nullptr) return;
    // A level that is not a number would flood the scene with NaNs: the
    // lake keeps the level it was entered with.
    if (std::isfinite(f.waterLevel)) gLake->waterLevel = f.waterLevel;
    gLake->fishingStart = f.fishingStart;
    gLake->sunset = f.sunset;
    gLake->fishingEnd = f.fishingEnd;
    gLake->sunrise = f.sunrise;
}

bool WriteLakeState(StreamIO* stream) {
    if (!Open(stream) || gLake == nullptr) return false;
    bool ok = stream->WriteValue(kLakeStateVersion);
    ok = stream->Write(static_cast<u32>(gLake->name.size() + 1), gLake->name.c_str()) && ok;
    ok = stream->WriteValue(gLake->waterLevel) && ok;
    for (const ClockTriple* t : {&gLake->fishingStart, &gLake->sunset, &gLake->fishingEnd, &gLake->sunrise})
        ok = WriteTriple(stream, *t) && ok;
    return ok;
}

}  // namespace world
