// The game's message types and the decoders of their payloads. Every decoder
// checks the size and the ranges before anything is used; a refused message
// is dropped without acting.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"
#include "world/lakedata.h"

namespace net {

enum NetMessageType : u32 {
    NetNotice = 1000,
    NetGameStart = 1001,
    NetClockSync = 1002,
    NetHostId = 1003,
    NetAllReady = 1004,
    NetPlayerReady = 1005,
    NetDayOver = 1006,
    NetDayOverAck = 1007,
    NetLiveWellQuery = 1009,
    NetLiveWellReply = 1010,
    NetStandings = 1011,
    NetStandingsAck = 1012,
    NetFinalStandings = 1013,
    NetLakeConditions = 1014,
    NetMoveToHole = 1015,
    NetBoatState = 1016,
    NetBoatStateRequest = 1017,
    NetChat = 1018,
    NetWhisper = 1019,
    NetGameClosed = 1021,
    NetWeather = 1022,
    NetTournamentFlag = 1023,
    NetHostIdRequest = 1024,
    NetLakeListRequest = 1025,
    NetLakeList = 1026,
    NetMissingLake = 1027,
    NetPlayerProfile = 1030,
    NetGameId = 1032,
    NetPlayerHello = 0x5001,
    NetPlayerLeft = 0x5002,
    NetSessionLost = 0x5006,
    NetServiceChat = 0x5008,
    NetServiceSpecialChat = 0x5009,
    NetServicePrivate = 0x500A,
};

inline constexpr u32 kLakeConditionsBytes = 104;
inline constexpr u32 kStatusBytes = 64;
inline constexpr u32 kStandingsBytes = 3200;
inline constexpr u32 kBoatStateBytes = 24;
inline constexpr u32 kProfileBytes = 22;
inline constexpr u32 kMaxWeatherBytes = 1024;
inline constexpr u32 kMaxLakeIds = 50;
inline constexpr u32 kServiceChatMin = 34;

// Types the game accepts only from the host.
bool IsHostOnlyType(u32 type);
// Whether a received message may be acted on at all: a known type, its
// minimum (or exact) size, and for host-only types the sender is the host.
// The payload's ranges are the decoders' business.
bool AcceptMessage(u32 type, u32 from, u32 hostId, u32 size);

struct GameStartMsg {
    std::string lakeName;
    LakeConditions conditions{};
    bool hasStatus = false;
    u32 status[16] = {};
    f32 timeScale = 0;
};
struct ClockSyncMsg {
    u32 hour = 0, minute = 0, second = 0, millisecond = 0;
};
struct LiveWellReplyMsg {
    u32 values[5] = {};
};
struct BoatStateMsg {
    f32 x = 0, y = 0;
    u32 word2 = 0, word3 = 0, action = 0, version = 0;
};
struct ServiceChatMsg {
    std::string name, text;
};

// Each decoder answers false (out untouched or partial) for a payload it
// refuses. `data` may be null when size is 0.
bool DecodeText(const u8* data, u32 size, std::string* out);
bool DecodeGameStart(const u8* data, u32 size, GameStartMsg* out);
bool DecodeLakeConditions(const u8* data, u32 size, LakeConditions* out);
bool DecodeClockSync(const u8* data, u32 size, ClockSyncMsg* out);
bool DecodeU32(const u8* data, u32 size, u32* out);
bool DecodeLiveWellReply(const u8* data, u32 size, LiveWellReplyMsg* out);
bool DecodeStandings(const u8* data, u32 size, std::vector<u32>* words);
// hole: -99, -2 or 0..holeCount-1.
bool DecodeMoveToHole(const u8* data, u32 size, u32 holeCount, i32* hole);
bool DecodeBoatState(const u8* data, u32 size, BoatStateMsg* out);
bool DecodeWeather(const u8* data, u32 size);
// Up to 50 ids, stopping at a zero id.
bool DecodeLakeList(const u8* data, u32 size, std::vector<u32>* ids);
bool DecodeProfile(const u8* data, u32 size, u32* skill, u8 experience[18]);
bool DecodeGameId(const u8* data, u32 size, u8 id[16]);
bool DecodeServiceChat(const u8* data, u32 size, ServiceChatMsg* out);

}  // namespace net
