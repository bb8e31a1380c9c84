// A player's day result stored by the online service's score database: the
// host uploads each player's live-well summary with the room, the lake, the
// game and the tournament day.
#pragma once

#include "net/netmessages.h"
#include "platform/basetypes.h"

namespace net {

struct NetSession;

inline constexpr u32 kScoreRecordBytes = 128;
inline constexpr u32 kScoreRecordVersion = 7;

// The 128-byte record of player `id` (name from the player table): 0 u32 7,
// 4 u32 room, 8 the name, 34 u32 lake id, 38 the 16-byte game id, 54 the
// tournament day, 55 the tournament flag, 56 byte first value, 57 u16
// second, 59 u16 third, 61 byte fourth, 62 byte fifth. False when the
// player is not in the table.
bool BuildScoreRecord(NetSession& s, u32 id, const LiveWellReplyMsg& summary, u8 out[kScoreRecordBytes]);
// Stores the record through "P_Kovra3D_PreSaveScore": only in a network game
// on the online service with a room, for a player in the table. A refusal
// is traced and shows network text 8. The procedure's result, or 1 when
// nothing was sent.
i32 UploadScore(NetSession& s, u32 id, const LiveWellReplyMsg& summary);
// The same for the local player with the local live-well summary, which is
// taken (emptying the live well) only when the score is going to be stored.
i32 UploadOwnScore(NetSession& s);

}  // namespace net
