// See gslobnet_score.h.
#include "net/gslobnet_score.h"

#include <cstring>

#include "client/lobbyclient.h"
#include "net/gscomm.h"
#include "net/gsdplay.h"
#include "net/netsession.h"

namespace net {

namespace {

constexpr u32 kScoreOutputBytes = 256;
constexpr u32 kNameOffset = 8;
constexpr u32 kNameBytes = 26;

void PutU32(u8* at, u32 v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(v >> (8 * i));
}
void PutU16(u8* at, u32 v) {
    at[0] = static_cast<u8>(v);
    at[1] = static_cast<u8>(v >> 8);
}

}  // namespace

bool BuildScoreRecord(NetSession& s, u32 id, const LiveWellReplyMsg& summary, u8 out[kScoreRecordBytes]) {
    const NetPlayerEntry* row = FindNetPlayer(s, id);
    if (!row) return false;
    std::memset(out, 0, kScoreRecordBytes);
    PutU32(out, kScoreRecordVersion);
    PutU32(out + 4, s.roomNumber);
    std::memcpy(out + kNameOffset, row->name, kNameBytes);
    out[kNameOffset + kNameBytes - 1] = 0;
    PutU32(out + 34, s.game.LakeId());
    std::memcpy(out + 38, s.gameId, 16);
    out[54] = static_cast<u8>(gSession.tournament.day);
    out[55] = static_cast<u8>(s.facts.tournament);
    out[56] = static_cast<u8>(summary.values[0]);
    PutU16(out + 57, summary.values[1]);
    PutU16(out + 59, summary.values[2]);
    out[61] = static_cast<u8>(summary.values[3]);
    out[62] = static_cast<u8>(summary.values[4]);
    return true;
}

namespace {
bool ScoresStored(NetSession& s) {
    return s.facts.inProgress && s.comm && s.comm->ProviderType() == kProviderOnline && s.roomNumber;
}
}  // namespace

i32 UploadScore(NetSession& s, u32 id, const LiveWellReplyMsg& summary) {
    if (!ScoresStored(s)) return 1;
    u8 record[kScoreRecordBytes];
    if (!BuildScoreRecord(s, id, summary, record)) return 1;
    // A service that left one score of this day end unanswered is not asked
    // for the day's others: each fails as that one did, without a wait.
    const u32 day = gSession.tournament.day + 1;
    i32 r = lobby::kDbNoAnswer;
    if (s.unansweredDay != day || std::memcmp(s.unansweredGameId, s.gameId, sizeof s.gameId) != 0) {
        u8 output[kScoreOutputBytes] = {};
        u32 outSize = sizeof output;
        r = ServiceDbExec(s, "P_Kovra3D_PreSaveScore", record, sizeof record, output, &outSize);
        if (r == lobby::kDbNoAnswer) {
            s.unansweredDay = day;
            std::memcpy(s.unansweredGameId, s.gameId, sizeof s.gameId);
        }
    }
    if (r != 0) {
        Trace("Lobnet P_SaveScore returned %d", r);
        s.game.ShowNetText(8);
    }
    return r;
}

// Taking the summary weighs the live well in again and empties it, so it is
// taken only when the score is going to be stored.
i32 UploadOwnScore(NetSession& s) {
    if (!ScoresStored(s) || !FindNetPlayer(s, s.localId)) return 1;
    return UploadScore(s, s.localId, s.game.LiveWellSummary());
}

}  // namespace net
