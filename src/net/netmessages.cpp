// Decoders of the game messages' payloads.
#include "net/netmessages.h"

#include <cmath>
#include <cstring>

namespace net {
namespace {

// Builds the value byte by byte in little-endian order, so a payload needs no alignment: bytes 10
// 27 00 00 (hex) give 10000. The top byte is cast first because it would otherwise shift as a
// signed int, and 0x80 or more would reach the sign bit.
u32 Word(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Reinterprets the four bytes as a float without converting them, so the result can be NaN or
// infinite; the decoders test for that before they store it.
f32 Float(const u8* p) {
    const u32 w = Word(p);
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}

// The smallest payload of each type (exact for the fixed records); -1: not a
// type the game acts on.
i64 MinimumSize(u32 type) {
    switch (type) {
    case NetNotice:
    case NetChat:
    case NetWhisper:
    case NetMissingLake: return 1;
    // One byte for the terminator of an empty name, the conditions and the four-byte time scale;
    // the optional status block is left to DecodeGameStart.
    case NetGameStart: return 1 + kLakeConditionsBytes + 4;
    case NetClockSync: return 16;
    case NetHostId:
    case NetMoveToHole:
    case NetTournamentFlag: return 4;
    case NetLiveWellReply: return 20;
    case NetStandings:
    case NetFinalStandings: return kStandingsBytes;
    case NetLakeConditions: return kLakeConditionsBytes;
    case NetBoatState: return kBoatStateBytes;
    case NetPlayerProfile: return kProfileBytes;
    case NetGameId: return 16;
    case NetServiceChat:
    case NetServiceSpecialChat:
    case NetServicePrivate: return kServiceChatMin;
    case NetAllReady:
    case NetPlayerReady:
    case NetDayOver:
    case NetDayOverAck:
    case NetLiveWellQuery:
    case NetStandingsAck:
    case NetBoatStateRequest:
    case NetGameClosed:
    case NetWeather:
    case NetHostIdRequest:
    case NetLakeListRequest:
    case NetLakeList:
    case NetPlayerHello:
    case NetPlayerLeft:
    case NetSessionLost: return 0;
    default: return -1;
    }
}

}  // namespace

// AcceptMessage drops these types unless they come from the known host. NetHostId is not among
// them, so it still passes while no host is known.
bool IsHostOnlyType(u32 type) {
    switch (type) {
    case NetGameStart:
    case NetClockSync:
    case NetDayOver:
    case NetLiveWellQuery:
    case NetStandings:
    case NetFinalStandings:
    case NetMoveToHole:
    case NetBoatStateRequest:
    case NetGameClosed:
    case NetWeather:
    case NetTournamentFlag:
    case NetLakeListRequest:
    case NetMissingLake:
    case NetPlayerProfile:
    case NetGameId: return true;
    default: return false;
    }
}

bool AcceptMessage(u32 type, u32 from, u32 hostId, u32 size) {
    const i64 min = MinimumSize(type);
    // The minimum is a signed 64-bit value, so -1 stays distinct from 0 and the size is widened
    // rather than wrapped in the comparison.
    if (min < 0 || size < min) return false;
    if ((type == NetStandings || type == NetFinalStandings) && size != kStandingsBytes) return false;
    if (type == NetWeather && size > kMaxWeatherBytes) return false;
    if (type == NetLakeList && (size % 4 != 0 || size > 4 * kMaxLakeIds)) return false;
    // A hostId of 0 means no host is known yet, and then every host-only message is refused, even
    // one whose sender is also 0.
    if (IsHostOnlyType(type) && (hostId == 0 || from != hostId)) return false;
    return true;
}

// The terminator is optional: the text ends at the first zero byte or, without one, at size. A
// payload that starts with zero gives an empty string and still succeeds.
bool DecodeText(const u8* data, u32 size, std::string* out) {
    if (!data || size == 0) return false;
    const void* end = std::memchr(data, 0, size);
    out->assign(reinterpret_cast<const char*>(data), end ? static_cast<const u8*>(end) - data : size);
    return true;
}

bool DecodeLakeConditions(const u8* data, u32 size, LakeConditions* out) {
    if (!data || size < kLakeConditionsBytes) return false;
    LakeConditions c;
    // The bytes go straight into the struct, so the layout of LakeConditions must match the
    // message exactly. Working on a local copy leaves *out untouched when a range check fails.
    std::memcpy(&c, data, sizeof c);
    if (c.season > 3 || c.clarity > 4 || c.weatherType > 7 || c.windType > 4) return false;
    if (c.timeOfDay[0] > 23 || c.timeOfDay[1] > 59 || c.timeOfDay[2] > 59 || c.timeOfDay[3] > 999) return false;
    if (!std::isfinite(c.waterLevel)) return false;
    *out = c;
    return true;
}

// The layout follows from the size: name, conditions, [status,] scale.
bool DecodeGameStart(const u8* data, u32 size, GameStartMsg* out) {
    if (!data || size < 1 + kLakeConditionsBytes + 4) return false;
    const void* nul = std::memchr(data, 0, size);
    if (!nul) return false;
    const u32 nameBytes = static_cast<u32>(static_cast<const u8*>(nul) - data) + 1;
    // The terminator was found inside the payload, so nameBytes is at most size and this cannot
    // wrap. The remainder must equal one of the two layouts exactly; a single extra byte refuses
    // the message.
    const u32 rest = size - nameBytes;
    bool status = false;
    if (rest == kLakeConditionsBytes + 4) status = false;
    else if (rest == kLakeConditionsBytes + kStatusBytes + 4) status = true;
    else return false;
    GameStartMsg m;
    m.lakeName.assign(reinterpret_cast<const char*>(data), nameBytes - 1);
    if (!DecodeLakeConditions(data + nameBytes, kLakeConditionsBytes, &m.conditions)) return false;
    u32 at = nameBytes + kLakeConditionsBytes;
    m.hasStatus = status;
    if (status) {
        for (u32 i = 0; i < 16; ++i) m.status[i] = Word(data + at + 4 * i);
        at += kStatusBytes;
    }
    m.timeScale = Float(data + at);
    // Zero and negative scales are refused along with NaN and infinity, and *out is written only
    // after this last check.
    if (!std::isfinite(m.timeScale) || !(m.timeScale > 0)) return false;
    *out = std::move(m);
    return true;
}

bool DecodeClockSync(const u8* data, u32 size, ClockSyncMsg* out) {
    if (!data || size < 16) return false;
    ClockSyncMsg m{Word(data), Word(data + 4), Word(data + 8), Word(data + 12)};
    if (m.hour > 23 || m.minute > 59 || m.second > 59 || m.millisecond > 999) return false;
    *out = m;
    return true;
}

bool DecodeU32(const u8* data, u32 size, u32* out) {
    if (!data || size < 4) return false;
    *out = Word(data);
    return true;
}

bool DecodeLiveWellReply(const u8* data, u32 size, LiveWellReplyMsg* out) {
    if (!data || size < 20) return false;
    LiveWellReplyMsg m;
    for (u32 i = 0; i < 5; ++i) m.values[i] = Word(data + 4 * i);
    // count, total, biggest, species, dead: at most five fish, species 0..32.
    if (m.values[0] > 5 || m.values[3] > 32) return false;
    *out = m;
    return true;
}

bool DecodeStandings(const u8* data, u32 size, std::vector<u32>* words) {
    if (!data || size != kStandingsBytes) return false;
    std::vector<u32> w(kStandingsBytes / 4);
    // The check below reads as far as word 99 * 8 + 4 = 796, so kStandingsBytes must cover at
    // least 797 words.
    for (u32 i = 0; i < w.size(); ++i) w[i] = Word(data + 4 * i);
    // Order numbers (word 4 of each 8-word entry) are places 0..99; word 7
    // is the network player id, which may be larger.
    for (u32 i = 0; i < 100; ++i)
        if (w[i * 8 + 4] > 99) return false;
    *words = std::move(w);
    return true;
}

bool DecodeMoveToHole(const u8* data, u32 size, u32 holeCount, i32* hole) {
    if (!data || size < 4) return false;
    // Four bytes are required, but only the first counts, read as signed: 0x9D is -99 and 0xFE is
    // -2, both accepted whatever the hole count. Other values must be hole indexes from 0 to
    // holeCount - 1.
    const i32 h = static_cast<i8>(data[0]);
    if (h != -99 && h != -2 && (h < 0 || static_cast<u32>(h) >= holeCount)) return false;
    *hole = h;
    return true;
}

bool DecodeBoatState(const u8* data, u32 size, BoatStateMsg* out) {
    if (!data || size < kBoatStateBytes) return false;
    BoatStateMsg m{Float(data), Float(data + 4), Word(data + 8), Word(data + 12), Word(data + 16), Word(data + 20)};
    if (!std::isfinite(m.x) || !std::isfinite(m.y)) return false;
    *out = m;
    return true;
}

// Checks the framing only and copies nothing out; an empty payload passes.
bool DecodeWeather(const u8* data, u32 size) {
    if (size > kMaxWeatherBytes) return false;
    // Records: u32 kind, u32 length (header included), payload; the lengths
    // must tile the payload exactly.
    u32 at = 0;
    while (at < size) {
        if (size - at < 8) return false;
        const u32 length = Word(data + at + 4);
        // Refusing lengths below 8 also keeps the loop moving, since a length of 0 would never
        // advance it. With size 20, lengths 12 and 8 fit; a first length of 16 leaves 4 bytes, too
        // few for a header.
        if (length < 8 || length > size - at) return false;
        at += length;
    }
    return true;
}

bool DecodeLakeList(const u8* data, u32 size, std::vector<u32>* ids) {
    if (size % 4 != 0 || size > 4 * kMaxLakeIds || (size && !data)) return false;
    ids->clear();
    for (u32 at = 0; at < size; at += 4) {
        const u32 id = Word(data + at);
        // A zero id ends the list early and whatever follows is ignored; an empty payload gives an
        // empty list and succeeds.
        if (id == 0) break;
        ids->push_back(id);
    }
    return true;
}

bool DecodeProfile(const u8* data, u32 size, u32* skill, u8 experience[18]) {
    if (!data || size < kProfileBytes) return false;
    const u32 s = Word(data);
    if (s > 2) return false;
    *skill = s;
    // The bytes stay packed as GetProfile wrote them, low byte first; SetProfile turns them back
    // into experience values.
    std::memcpy(experience, data + 4, 18);
    return true;
}

bool DecodeGameId(const u8* data, u32 size, u8 id[16]) {
    if (!data || size < 16) return false;
    std::memcpy(id, data, 16);
    return true;
}

bool DecodeServiceChat(const u8* data, u32 size, ServiceChatMsg* out) {
    if (!data || size < kServiceChatMin) return false;
    // The name must end within the first 25 bytes, so it has at most 24 characters; the text
    // starts at byte 33.
    const void* end = std::memchr(data, 0, 25);
    if (!end) return false;
    out->name.assign(reinterpret_cast<const char*>(data));
    // The subtraction relies on kServiceChatMin being at least 33. Longer text is cut: a size of
    // 600 leaves 567 bytes, of which 511 are used.
    const u32 textBytes = std::min<u32>(size - 33, 511);
    const void* tend = std::memchr(data + 33, 0, textBytes);
    out->text.assign(reinterpret_cast<const char*>(data + 33),
                     tend ? static_cast<const u8*>(tend) - (data + 33) : textBytes);
    return true;
}

}  // namespace net
