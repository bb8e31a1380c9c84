// The player record, its waypoint list and the player file.
#include "career/player.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/commands.h"
#include "app/lurecamera.h"
#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/strings.h"
#include "career/savefiles.h"
#include "career/savegamescreens.h"
#include "core/stream.h"
#include "fishing/caster.h"
#include "fishing/lakesound.h"
#include "platform/win/user.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

// Keeps the player's record and the current lake's waypoints, and moves both between memory, the
// saved game and the player file. The list has two stored forms: Store and Load handle the fixed
// record of a saved game, Read and Write the chunk that a player file holds for a lake. Both forms
// go through StoreWaypoint and LoadWaypoint, so these two must agree on the layout. LoadFromFile
// picks the current lake's chunk out of the file, while SaveWaypoints rebuilds the file around it.
// Name and skill level live in gSession.player, which this object only refers to.
Player gPlayer{gSession.player};

namespace {

constexpr u32 kExperiencePerLevel = 50;
// The map scale of a lake that does not set one.
constexpr f32 kDefaultMapScale = 16640.0f, kDefaultMapHeight = 12680.0f;
// The chunk's header: version u16, lake id u32, count u16.
constexpr u32 kChunkHeaderBytes = 8;

void StoreU16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
// The float's bits are stored as they are, so a value comes back exactly as it was written.
void StoreF32(u8* p, f32 v) { le::StoreU32(p, std::bit_cast<u32>(v)); }
f32 LoadF32(const u8* p) { return std::bit_cast<f32>(le::LoadU32(p)); }

// A fixed text field; the stored copy always ends in a NUL.
template <std::size_t N>
void StoreText(u8* p, const char (&text)[N]) {
    std::memcpy(p, text, N);
    p[N - 1] = 0;
}
template <std::size_t N>
void LoadText(char (&text)[N], const u8* p) {
    std::memcpy(text, p, N);
    text[N - 1] = 0;
}

void StoreWaypoint(u8* p, const Waypoint& w) {
    StoreF32(p, w.x);
    StoreF32(p + 4, w.y);
    StoreF32(p + 8, w.heading);
    StoreText(p + 12, w.name);
    le::StoreU32(p + 36, w.extra);
}

// A stored number the boat is sent to and the charts draw: one that is not
// a number becomes 0, and a position stays on the lake.
f32 Stored(f32 v, f32 low, f32 high) { return std::isfinite(v) ? std::clamp(v, low, high) : 0.0f; }

// Positions are held to the current lake's extents, or to the default map without a lake: then x =
// 20000 becomes 16640. A larger lake must therefore be in place before its points are read. The
// heading's bounds are the whole float range, so a finite heading passes unchanged.
void LoadWaypoint(Waypoint& w, const u8* p) {
    const f32 width = world::gLake != nullptr ? world::gLake->extentX : kDefaultMapScale;
    const f32 height = world::gLake != nullptr ? world::gLake->extentY : kDefaultMapHeight;
    w.x = Stored(LoadF32(p), 0.0f, width);
    w.y = Stored(LoadF32(p + 4), 0.0f, height);
    w.heading = Stored(LoadF32(p + 8), -std::numeric_limits<f32>::max(), std::numeric_limits<f32>::max());
    LoadText(w.name, p + 12);
    w.extra = le::LoadU32(p + 36);
}

u32 CurrentLakeId(bool* present) {
    const LakeData* lake = CurrentLakeData();
    *present = lake != nullptr;
    return lake != nullptr ? lake->lakeId : 0;
}

bool Same(f32 a, f32 b) {
    const double d = static_cast<double>(a) - static_cast<double>(b);
    // The squared limit means a gap under 0.000001. Floats in the thousands lie farther apart than
    // that, so there only equal values match.
    return d * d < 1e-12;
}

}  // namespace

// ---- the waypoint list ------------------------------------------------------------------------

bool WaypointList::Add(const char* name, f32 x, f32 y, f32 heading) {
    if (count >= kMaxWaypoints) return false;
    Waypoint& w = points[count];
    // Starts from a blank waypoint so that nothing of the slot's old content, extra included,
    // stays behind.
    w = Waypoint{};
    w.x = x;
    w.y = y;
    w.heading = heading;
    StrNCopy(w.name, name, kWaypointNameSize - 1);
    w.name[kWaypointNameSize - 1] = 0;
    ++count;
    changed = 1;
    MarkGameChanged();
    return true;
}

bool WaypointList::Remove(i32 index) {
    if (index < 0 || static_cast<u32>(index) >= count) return false;
    // The shift covers unused places too, and its limit keeps points[i + 1] inside the array: the
    // last one read is points[14].
    for (u32 i = static_cast<u32>(index); i + 1 < kMaxWaypoints; ++i) points[i] = points[i + 1];
    points[kMaxWaypoints - 1] = Waypoint{};
    --count;
    changed = 1;
    MarkGameChanged();
    return true;
}

bool WaypointList::IsNear(f32 x, f32 y) const {
    const f32 scale = world::gLake != nullptr ? world::gLake->extentX : kDefaultMapScale;
    // With the default scale r is 16640 x 0.011382114, about 189.4, so a waypoint 189 away on both
    // axes is near and one 190 away on either is not. The area tested is a square, not a circle.
    const f32 r = scale * kWaypointNearFactor;
    for (u32 i = 0; i < count && i < kMaxWaypoints; ++i) {
        if (std::fabs(points[i].x - x) < r && std::fabs(points[i].y - y) < r) return true;
    }
    return false;
}

bool WaypointList::IsNameUnique(const char* name) const {
    if (name == nullptr) return false;
    for (u32 i = 0; i < count && i < kMaxWaypoints; ++i) {
        if (StrCompare(points[i].name, name) == 0) return false;
    }
    return true;
}

bool WaypointList::Covers(const WaypointList& other) const {
    if (count > other.count) return false;
    for (u32 i = 0; i < count && i < kMaxWaypoints; ++i) {
        bool found = false;
        for (u32 j = 0; j < other.count && j < kMaxWaypoints && !found; ++j) {
            const Waypoint& a = points[i];
            const Waypoint& b = other.points[j];
            found = Same(a.x, b.x) && Same(a.y, b.y) && Same(a.heading, b.heading);
        }
        if (!found) return false;
    }
    return true;
}

bool WaypointList::Read(GSBFile& file) {
    const u32 length = file.GetChunkLength();
    u8 header[kChunkHeaderBytes];
    if (length < kChunkHeaderBytes || file.Read(header, kChunkHeaderBytes) != kChunkHeaderBytes) return false;
    if (le::LoadU16(header) != kWaypointChunkVersion) return false;
    const u32 stored = le::LoadU16(header + 6);
    const u32 n = stored < kMaxWaypoints ? stored : kMaxWaypoints;
    // Checked before the body is read and before a field is set. For n = 2 the chunk needs 8 + 80
    // = 88 bytes; at 87 the division gives 1 and the chunk is refused.
    if ((length - kChunkHeaderBytes) / kWaypointBytes < n) return false;
    u8 body[kMaxWaypoints * kWaypointBytes];
    if (n > 0 && file.Read(body, n * kWaypointBytes) != n * kWaypointBytes) return false;
    lakeId = le::LoadU32(header + 2);
    for (u32 i = 0; i < kMaxWaypoints; ++i) {
        points[i] = Waypoint{};
        if (i < n) LoadWaypoint(points[i], body + i * kWaypointBytes);
    }
    count = n;
    changed = 0;
    return true;
}

bool WaypointList::Write(GSBFile& file) const {
    const u32 n = count < kMaxWaypoints ? count : kMaxWaypoints;
    std::vector<u8> body(kChunkHeaderBytes + n * kWaypointBytes);
    StoreU16(body.data(), kWaypointChunkVersion);
    le::StoreU32(body.data() + 2, lakeId);
    StoreU16(body.data() + 6, n);
    for (u32 i = 0; i < n; ++i) StoreWaypoint(body.data() + kChunkHeaderBytes + i * kWaypointBytes, points[i]);
    const u32 size = static_cast<u32>(body.size());
    return file.BeginChunk(kWaypointChunkTag) && file.Write(body.data(), size) == size && file.EndChunk();
}

bool WaypointList::LoadFromFile(const char* fileName) {
    bool lakePresent = false;
    const u32 lake = CurrentLakeId(&lakePresent);
    // Without a name or a lake this leaves before the list is touched, the changed flag included.
    if (fileName == nullptr || *fileName == '\0' || !lakePresent) return false;
    GSBFile file;
    if (file.Open(SaveGamesPath(SafeFileName(fileName).c_str()).c_str(), "rb")) {
        // The first search passes 1, the later ones 0 to go on through the file. The first
        // readable chunk with this lake's id wins.
        for (bool more = file.FindChunk(kWaypointChunkTag, 1); more; more = file.FindChunk(kWaypointChunkTag, 0)) {
            // Read overwrites the list it is called on, and the chunk may be another lake's, so it
            // goes into a local list first.
            WaypointList chunk;
            if (!chunk.Read(file) || chunk.lakeId != lake) continue;
            lakeId = chunk.lakeId;
            // Only the chunk's own contents are taken over; inFile keeps its value.
            for (u32 i = 0; i < kMaxWaypoints; ++i) points[i] = chunk.points[i];
            count = chunk.count;
            changed = 0;
            return true;
        }
    }
    // As removing every waypoint one by one would: the game is changed only
    // when there was something to remove.
    if (count > 0) MarkGameChanged();
    for (Waypoint& w : points) w = Waypoint{};
    count = 0;
    lakeId = lake;
    changed = 0;
    return false;
}

void WaypointList::Store(u8* out) const {
    std::memset(out, 0, kWaypointListBytes);
    le::StoreU32(out, lakeId);
    for (u32 i = 0; i < kMaxWaypoints; ++i) StoreWaypoint(out + 4 + i * kWaypointBytes, points[i]);
    le::StoreU32(out + 604, count);
    out[608] = changed;
    out[609] = inFile;
}

void WaypointList::Load(const u8* in) {
    lakeId = le::LoadU32(in);
    for (u32 i = 0; i < kMaxWaypoints; ++i) LoadWaypoint(points[i], in + 4 + i * kWaypointBytes);
    const u32 stored = le::LoadU32(in + 604);
    count = stored < kMaxWaypoints ? stored : kMaxWaypoints;
    changed = in[608] != 0 ? 1 : 0;
    inFile = in[609] != 0 ? 1 : 0;
}

// ---- the player record ------------------------------------------------------------------------

void Player::SetSkillLevel(i32 level, bool resetExperience) {
    // A stored level that turns negative in ReadInfo's cast ends here too and becomes 0.
    if (level < 0 || level > 2) level = 0;
    facts->skillLevel = static_cast<u32>(level);
    if (resetExperience) {
        const u32 value = static_cast<u32>(level) * kExperiencePerLevel;
        for (u16& e : experience) e = static_cast<u16>(value);
        experienceTotal = value;
    }
    // The program-menu items the skill level keeps in step.
    using enum CommandId;
    for (u32 i = 0; i < 3; ++i) CheckCommandItem(kFirstSkillLevel + i, false);
    CheckCommandItem(kFirstSkillLevel + static_cast<u32>(level), true);
    // The farther lure-camera distances are for the easier levels.
    EnableCommandItem(kLureCamFar, false);
    EnableCommandItem(kLureCamMedium, false);
    if (level == 0) {
        EnableCommandItem(kLureCamFar, true);
        EnableCommandItem(kLureCamMedium, true);
        // Each level chooses the farthest distance it leaves enabled, so the choice does not stay
        // on one just disabled.
        ChooseLureCamera(kLureCamFar);
    } else if (level == 1) {
        EnableCommandItem(kLureCamMedium, true);
        ChooseLureCamera(kLureCamMedium);
    } else {
        ChooseLureCamera(kLureCamNear);
    }
}

std::string Player::Hometown() const {
    const std::string c = city, s = state;
    return c.empty() || s.empty() ? c + s : c + ", " + s;
}

std::string Player::FileName() const {
    if (facts->name[0] == '\0') return std::string();
    return SafeFileName((std::string(facts->name) + kPlayerFileExtension).c_str());
}

bool Player::ReadInfo(StreamIO* stream) {
    u32 version = 0;
    u8 block[kPlayerInfoBytes];
    if (stream == nullptr || !stream->ReadValue(&version) || version != kPlayerRecordVersion) return false;
    if (!stream->Read(kPlayerInfoBytes, block)) return false;
    // The record is first changed here, after the whole block has arrived.
    LoadText(facts->name, block);
    LoadText(city, block + 32);
    LoadText(state, block + 64);
    LoadText(country, block + 72);
    LoadText(gender, block + 104);
    for (u32 i = 0; i < kExperienceValues; ++i) experience[i] = le::LoadU16(block + 176 + 2 * i);
    experienceTotal = le::LoadU32(block + 192);
    // ReadWaypointList sets the same id from its own record, so whichever is read last decides it.
    waypoints.lakeId = le::LoadU32(block + 196);
    named = 1;
    // The experience values were just read, so they must not be reset to the level's starting
    // value.
    SetSkillLevel(static_cast<i32>(le::LoadU32(block + 172)), false);
    PutIniString("PlayerInfo", "Gender", gender, nullptr);
    return true;
}

bool Player::WriteInfo(StreamIO* stream) const {
    u8 block[kPlayerInfoBytes] = {};
    StoreText(block, facts->name);
    StoreText(block + 32, city);
    StoreText(block + 64, state);
    StoreText(block + 72, country);
    StoreText(block + 104, gender);
    le::StoreU32(block + 172, facts->skillLevel);
    for (u32 i = 0; i < kExperienceValues; ++i) StoreU16(block + 176 + 2 * i, experience[i]);
    le::StoreU32(block + 192, experienceTotal);
    le::StoreU32(block + 196, waypoints.lakeId);
    return stream != nullptr && stream->WriteValue(kPlayerRecordVersion) && stream->Write(kPlayerInfoBytes, block);
}

bool Player::ReadWaypointList(StreamIO* stream) {
    u32 version = 0;
    u8 record[kWaypointListBytes];
    if (stream == nullptr || !stream->ReadValue(&version) || version != kPlayerRecordVersion) return false;
    if (!stream->Read(kWaypointListBytes, record)) return false;
    waypoints.Load(record);
    waypoints.changed = 0;
    return true;
}

bool Player::WriteWaypointList(StreamIO* stream) {
    // Cleared before Store, so the stored record carries 0 as well.
    waypoints.changed = 0;
    u8 record[kWaypointListBytes];
    waypoints.Store(record);
    return stream != nullptr && stream->WriteValue(kPlayerRecordVersion) && stream->Write(kWaypointListBytes, record);
}

bool Player::SaveWaypoints(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') return false;
    bool lakePresent = false;
    const u32 lake = CurrentLakeId(&lakePresent);
    // Write puts this id into the chunk and the loop below compares against it, so it is set
    // first. Without a lake the id already held is used.
    if (lakePresent) waypoints.lakeId = lake;
    const std::string target = SaveGamesPath(SafeFileName(fileName).c_str());
    const std::string temporary = SaveGamesPath(kTempPlayerFile);

    bool ok = true;
    {
        // Both files are closed within this block, before the temporary file is moved or removed,
        // which Windows may refuse while a file is open.
        GSBFile out;
        if (!out.Open(temporary.c_str(), "wb")) return false;
        bool written = false;
        GSBFile in;
        // Having no player file yet is not a failure: written stays false and the list is written
        // after this block as the first chunk.
        if (in.Open(target.c_str(), "rb")) {
            for (bool more = in.FindChunk(kWaypointChunkTag, 1); more && ok;
                 more = in.FindChunk(kWaypointChunkTag, 0)) {
                // The search bounds the length by the file's size.
                const u32 length = in.GetChunkLength();
                std::vector<u8> body(length);
                // A chunk cut short ends the file: nothing after it can be found.
                if (in.Read(body.data(), length) != length) break;
                // The id sits at bytes 2 to 5, after the version, hence the minimum of 6.
                const bool thisLake = length >= 6 && le::LoadU32(body.data() + 2) == waypoints.lakeId;
                if (thisLake) {
                    // Only the first chunk of this lake is replaced; a further one is dropped, so
                    // the new file holds a single chunk for it.
                    if (!written) ok = waypoints.Write(out);
                    written = true;
                } else {
                    // Other lakes' chunks are copied as raw bytes and not through LoadWaypoint,
                    // which would force their points into the current lake's extents.
                    ok = out.BeginChunk(kWaypointChunkTag) && out.Write(body.data(), length) == length &&
                         out.EndChunk();
                }
            }
            in.Close();
        }
        if (ok && !written) ok = waypoints.Write(out);
        const bool closed = out.Close() == 0;
        // A failed Close counts as a failed write, so a file that may be incomplete does not
        // replace the old one.
        ok = ok && closed;
    }
    if (!ok) {
        RemoveProgramFile(temporary);
        return false;
    }
    if (!ReplaceWithTemporary(temporary, target)) return false;
    waypoints.changed = 0;
    return true;
}

bool Player::LoadWaypoints() {
    if (!named) return false;
    return ReadWaypointsFile(FileName().c_str());
}

bool Player::MergeWaypoints() {
    // The file is loaded into a copy, so a refusal below leaves the list in memory as it was.
    WaypointList fromFile = waypoints;
    const std::string file = FileName();
    if (file.empty()) return false;
    fromFile.LoadFromFile(file.c_str());
    // Checked before the list is replaced: 9 and 6 make 15 and pass, 10 and 6 are refused. It also
    // means that Add below has room each time, so count - 1 is the waypoint just added.
    if (fromFile.count + waypoints.count > kMaxWaypoints) return false;
    const WaypointList inMemory = waypoints;
    waypoints = fromFile;
    for (u32 i = 0; i < inMemory.count; ++i) {
        const Waypoint& w = inMemory.points[i];
        waypoints.Add(w.name, w.x, w.y, w.heading);
        // Add takes no extra word and leaves it 0, so it is carried over by hand.
        waypoints.points[waypoints.count - 1].extra = w.extra;
    }
    return true;
}

void ChooseGender(i32 gender) {
    fishing::CreateCaster(gender, 2);
    // Any value but 0 gives 'F', and IsFemale looks at this letter alone.
    gPlayer.gender[0] = gender == 0 ? 'M' : 'F';
    gPlayer.gender[1] = 0;
    NoteGender(gender);
    for (i32 kind = 0; kind < 3; ++kind) ::PickAmbientSound(kind);
}

}  // namespace career
