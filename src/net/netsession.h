// The game's side of a network game: the player table, the host, the start
// and day-end handshakes, the per-frame pump and the message dispatcher.
// Screens, the lake and the boats are reached through the session's game
// (net/netgame.h). The functions act on the session handed to them: the
// program's gNet, or a test's own.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "applib/commandids.h"
#include "applib/sessionfacts.h"
#include "net/gscomm.h"
#include "net/netgame.h"
#include "net/netmessages.h"
#include "platform/basetypes.h"

namespace net {

inline constexpr u32 kMaxNetPlayers = 100;
inline constexpr u32 kPumpIntervalMs = 48;
// A request to the online service's database answered within this long is
// taken before the game runs a frame of its wait (a frame's time).
inline constexpr u32 kWaitFrameMs = 50;
inline constexpr u32 kClockSyncMs = 15000;
inline constexpr u32 kGuestHelloMs = 5000;
inline constexpr u32 kMaxDayOverResends = 5;
// Commands posted to the main window: the main menu when the connection is
// lost, the weigh-in when the day is over.
inline constexpr CommandId kLostConnectionCommand = CommandId::kOpenMainMenu;
inline constexpr CommandId kDayOverCommand = CommandId::kWeighIn;

// Network texts shown as notices: waiting for the host (15000 ms), the
// connection lost (5000 ms), a tournament joined (15000 ms).
inline constexpr u32 kWaitForHostText = 4, kWaitForHostMs = 15000;
inline constexpr u32 kConnectionLostText = 19, kConnectionLostMs = 5000;
inline constexpr u32 kTournamentJoinedText = 20, kTournamentJoinedMs = 15000;

// The online service's public record of the user (117 bytes): the name at
// 0, the city at 26 (up to 49 characters) and the state at 76 (up to 3).
inline constexpr u32 kPublicInfoBytes = 117;
inline constexpr u32 kPublicInfoCity = 26, kPublicInfoState = 76;
// The home the other players see: "city, state" of the record.
std::string PublicInfoHome(const u8* info);
// A player's information text ("city, state") as his home town is shown:
// without the ',' and blanks that stand at either end when the city or the
// state is empty (", " for neither).
std::string HomeTownText(const char* info);

struct NetPlayerEntry {
    u32 id = 0;
    char name[26] = {};
    char info[54] = {};
    void* boat = nullptr;  // the opponent boat (NetGame); null for the local player
    u32 lakeConfirmed = 0;
    u32 readyCount = 0;
    u32 resendCount = 0;
    u32 version = 0;
    u32 seen = 0;
    // The lake list this player sent while the host was not running yet:
    // kept, and acted on when the host is ready.
    bool lakeListKept = false;
    u32 keptLakeCount = 0;
    u32 keptLakeIds[kMaxLakeIds] = {};
};

struct NetSession {
    // The game around the session, fixed when the session is made: the
    // program's session has the game's own (TheNetGame()), a test's session
    // its stand-in. The session's facts that every layer reads (a game in
    // progress, started online, hosted here, a tournament) are the program's
    // record's (gSession.network) unless a session is handed its own.
    explicit NetSession(NetGame& game, NetworkFacts& facts = gSession.network) : game(game), facts(facts) {}
    NetGame& game;
    NetworkFacts& facts;
    GSComm* comm = nullptr;
    std::unique_ptr<std::array<NetPlayerEntry, kMaxNetPlayers>> players;
    u32 localId = 0, hostId = 0;
    bool gameRunning = false;
    i32 startState = 0;
    i32 dayEndPhase = 0;
    bool awaitingDayStart = false;
    bool joiningClosed = false;
    i32 playerCount = 0;
    u8 gameId[16] = {};
    u32 versionWord = 0;
    bool pendingWeather = false;
    u32 lastPump = 0, lastClockSync = 0, lastStatus = 0, lastGuestHello = 0;
    // Set while a message is being dispatched: a modal box opened by a
    // handler pumps frames, and the nested pump must not dispatch again.
    bool dispatching = false;
    // The online service's room and its per-day conditions records (none
    // outside a room).
    u32 roomNumber = 0;
    std::vector<std::array<u8, 25>> roomConditions;
    // The game id and the tournament day (plus one: 0 is none) of a day end
    // whose score the online service left unanswered: the day's other
    // scores are not asked for.
    u8 unansweredGameId[16] = {};
    u32 unansweredDay = 0;
    // Set once the player was told the connection is lost, until the game
    // is left: the leave (the main menu's) keeps that notice up.
    bool connectionLost = false;
};
// The program's session.
extern NetSession gNet;

// One room conditions record as the online service returns it (25 bytes;
// the first record also carries the tournament settings).
inline constexpr u32 kRoomRecordBytes = 25;
inline constexpr u32 kMaxRoomRecords = 4;
struct RoomConditions {
    u32 lakeId = 0;
    i8 month = 0;
    u8 day = 0;
    i16 year = 0;
    u8 hour = 0, minute = 0;
    u8 time2[2] = {};
    i16 weatherA = 0;  // byte 12
    u8 weatherType = 0;
    u8 clarity = 0;
    u8 windSpeed = 0;
    u16 windDirection = 0;
    i16 weatherB = 0;  // byte 19
    u8 dayLength = 0, days = 0, skill = 0, species = 0, format = 0;
};
RoomConditions DecodeRoomConditions(const std::array<u8, 25>& record);
// The lake clock's scale of a network tournament day: 480 / ((setting + 2) x 5).
u32 NetworkDayScale(u32 dayLengthSetting);
// The records of a "P_GetRoomConditions" answer (count byte at 28, 1..4,
// records from offset 7); empty when the answer holds none.
std::vector<std::array<u8, 25>> ParseRoomConditions(const u8* output, u32 size);

// Runs a procedure of the online service's database through the comm object
// (TournamentDBExec's arguments and result): the game keeps its frames
// (the game's WaitFrame) until the answer is in, and nothing is dispatched
// meanwhile. -1 without a comm object.
i32 ServiceDbExec(NetSession& s, const char* procedure, const void* input, u32 inputSize, void* output,
                  u32* outputSize);

// Connecting and leaving. Transport 1 local network, 2 modem, 3 online
// service (0 does nothing).
i32 ConnectNetworkGame(NetSession& s, u32 transport);
// Applies room conditions record dayIndex: 0 done, 1 no lake loaded (or no
// records), 2 the room's lake is not in the local lake list.
i32 SetupNetworkLake(NetSession& s, u32 dayIndex);
// Network text n as a notice shown for ms (nothing when the text is missing).
void ShowNetNotice(NetSession& s, u32 n, u32 ms);
// The modem's status notice, shown through the session's game.
void ShowCommStatus(NetSession& s, const char* text);
// The comm object's status callback: the provider's callback carries no
// context, so it shows the notice of the program's session.
void ShowProgramCommStatus(const char* text);
// What a new host does: after an election (elected) or after NetHostId
// named us. 0 goes on, -1 ends the dispatch.
i32 HostTakeOver(NetSession& s, bool elected);
// The successor a leaving host names (0: nobody); closeGame is set when the
// game must be closed instead.
u32 PickSuccessor(NetSession& s, bool* closeGame);
i32 StartNetworkGame(NetSession& s, u32 sessionIndex);
i32 LeaveNetworkGame(NetSession& s, bool end);
i32 MarkPlayerReady(NetSession& s);
// The host, once running: the lake lists kept from players that sent them
// earlier are acted on as if they came now.
void ActOnKeptLakeLists(NetSession& s);
bool IsGameHost(NetSession& s);
// Writes IsGameHost into the session's facts: called wherever the comm
// object, the local or the host's id change, and before each message is
// handled (a comm object may change its host on what it received).
void NoteHost(NetSession& s);
void PumpNetworkGame(NetSession& s);
void RefreshNetPlayerTable(NetSession& s);
void FlushNetMessages(NetSession& s);
void WaitForDayOverAcks(NetSession& s);
NetPlayerEntry* FindNetPlayer(NetSession& s, u32 id);

// The master list's buttons: Start (1 when the day or the set-up began) and
// Leave (1 when the game was left).
i32 MasterListStart(NetSession& s);
i32 MasterListLeave(NetSession& s);

// The dispatcher: 0 goes on, negative leaves the game.
i32 HandleNetMessage(NetSession& s, u32 type, u32 from, const u8* data, u32 size);

// Small senders.
i32 SendChatText(NetSession& s, u32 to, i32 mode, const char* text);
i32 SendGameStart(NetSession& s, u32 to);
i32 SendPlayerProfile(NetSession& s, u32 to);
i32 SendBoatState(NetSession& s);
i32 BroadcastTournamentRecord(NetSession& s, const void* data, u32 size);
i32 BroadcastLakeConditions(NetSession& s, const void* data, u32 size);
i32 SendTournamentSignal(NetSession& s, u32 to, u32 value);
// The host asks a player for its live well; false (zeros) when no answer.
// An answer is handed on to UploadScore.
bool QueryPlayerLiveWell(NetSession& s, u32 id, LiveWellReplyMsg* out);

// The status cycle of the host: 1000 ms, and 500 ms more per player above five.
u32 StatusIntervalMs(i32 players);
// The version word of the release and patch strings (0x1200 for "1.2", "0.0").
u32 ComputeVersionWord(const char* release, const char* patch);
// Election after a leaver: the table's order from the leaver's row; the
// present ids are the provider's list. Returns the new host id.
u32 ElectHost(NetSession& s, u32 leaver, const std::vector<u32>& present);

}  // namespace net
