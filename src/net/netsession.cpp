// The network session: connecting, the player table, the host, the pump.
#include "net/netsession.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "net/chatscreen.h"
#include "net/gsdplay.h"
#include "net/masterlistscreen.h"
#include "net/mpscreens.h"

namespace net {

// Runs a multiplayer game from connecting to leaving: ConnectNetworkGame creates the provider
// connection, StartNetworkGame opens or joins a session and creates the local player, and
// LeaveNetworkGame undoes both. In between, PumpNetworkGame is the heartbeat: it passes received
// messages to HandleNetMessage, watches the connection, sends the host's periodic messages and
// steps the end of the day. They share one NetSession, whose comm, players table, hostId and
// localId steer nearly every branch. A handler, a window message or an awaited frame can end the
// session, so code that resumes after one of these tests comm or players again before using them.
NetSession gNet{*TheNetGame()};

namespace {
// ConnectNetworkGame hands CreateComm one of these two ids, the second for a tournament or the
// online provider. They differ in the first byte alone.
const u8 kFreeGameApp[16] = {0xE0, 0x18, 0x6B, 0x39, 0xBF, 0xD3, 0xD2, 0x11,
                             0x84, 0xF4, 0x00, 0x10, 0x4B, 0x21, 0x48, 0xF7};
const u8 kTournamentApp[16] = {0xE1, 0x18, 0x6B, 0x39, 0xBF, 0xD3, 0xD2, 0x11,
                               0x84, 0xF4, 0x00, 0x10, 0x4B, 0x21, 0x48, 0xF7};
}  // namespace

// Packs four single digits into one word, four bits each, taken from either side of the first '.'
// in each text. "Release Version 1.2" with "0.0" gives 1, 2, 0, 0 and so 0x1200. Just the digit
// touching the dot counts, so "10.25" yields 0 and 2; a null text, or one without a dot, yields 0
// and 0.
u32 ComputeVersionWord(const char* release, const char* patch) {
    auto digits = [](const char* s, u32* before, u32* after) {
        const char* dot = s ? std::strchr(s, '.') : nullptr;
        *before = *after = 0;
        if (!dot) return;
        if (dot > s && dot[-1] >= '0' && dot[-1] <= '9') *before = static_cast<u32>(dot[-1] - '0');
        if (dot[1] >= '0' && dot[1] <= '9') *after = static_cast<u32>(dot[1] - '0');
    };
    u32 a, b, c, d;
    digits(release, &a, &b);
    digits(patch, &c, &d);
    return (a << 12) | (b << 8) | (c << 4) | d;
}

// Up to five players the interval is 1000 ms, and from the sixth on each player adds 500 ms: six
// give 1000 + (30 - 25) * 100 = 1500, eight give 2500. The test for fewer than six also keeps the
// unsigned cast away from a negative number.
u32 StatusIntervalMs(i32 players) { return 1000 + (players < 6 ? 0 : static_cast<u32>(5 * players - 25) * 100); }

// Rows are filled from the front without gaps, so the first zero id ends the search. Asking for id
// 0 is refused up front, because it marks an empty row and not a player.
NetPlayerEntry* FindNetPlayer(NetSession& s, u32 id) {
    if (!s.players || id == 0) return nullptr;
    for (NetPlayerEntry& e : *s.players) {
        if (e.id == 0) return nullptr;
        if (e.id == id) return &e;
    }
    return nullptr;
}

// Returns 0 when a set-up screen was opened or the online game started, 1 for no transport or no
// connection, 2 when a connection already exists, and otherwise the failing result of
// StartNetworkGame. The online provider has no set-up screen here and goes straight into a
// session.
i32 ConnectNetworkGame(NetSession& s, u32 transport) {
    if (transport == 0) return 1;
    if (s.comm) {
        Trace("Connect - You've already got a connection going!");
        return 2;
    }
    u32 providerType = 0;
    switch (transport) {
    case 1: providerType = TransportChoice() == 1 ? kProviderIpx : kProviderTcpIp; break;
    case 2: providerType = kProviderModem; break;
    case 3: providerType = kProviderOnline; break;
    // An unknown transport leaves providerType at 0, so no connection is created and the failure
    // branch below returns the player to the main menu.
    default: Trace("Bad Transport type asked for"); break;
    }
    const bool tournamentApp = s.facts.tournament || providerType == kProviderOnline;
    s.comm = providerType ? CreateComm(providerType, "Kovra3D", tournamentApp ? kTournamentApp : kFreeGameApp)
                             : nullptr;
    NoteHost(s);
    if (!s.comm) {
        LeaveNetworkGame(s, true);
        s.game.OpenMainMenu();
        return 1;
    }
    s.comm->SetStatusCallback(&ShowProgramCommStatus);
    // The table exists from here until LeaveNetworkGame is called with end set. A leave without
    // end merely empties the rows, so the same connection can start another game.
    s.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    std::random_device rd;
    for (u8& b : s.gameId) b = static_cast<u8>(rd());
    if (providerType == kProviderOnline) {
        const i32 r = StartNetworkGame(s, 0);
        if (r != 0) {
            LeaveNetworkGame(s, true);
            s.game.OpenMainMenu();
        }
        return r;
    }
    if (providerType == kProviderModem) s.game.OpenModemScreen();
    else s.game.OpenNetworkScreen();
    return 0;
}

void ShowCommStatus(NetSession& s, const char* text) {
    if (!text) return;
    const std::string first = s.game.FirstNoticeText();
    // A different text at the front of the notices is cleared first, so that status lines replace
    // one another and do not pile up. A repeat of the same text leaves the notices standing.
    if (!first.empty() && first != text) s.game.ClearNotices();
    s.game.ShowStatusNotice(text);
}

void ShowProgramCommStatus(const char* text) { ShowCommStatus(gNet, text); }

// Unpacks one 25-byte record by fixed offsets. The wider fields are copied bytewise because they
// need not be aligned, as with windDirection at offset 17; month and the two weather bytes at 12
// and 19 are read as signed. Byte 14 is not taken.
RoomConditions DecodeRoomConditions(const std::array<u8, 25>& b) {
    RoomConditions r;
    std::memcpy(&r.lakeId, b.data(), 4);
    r.month = static_cast<i8>(b[4]);
    r.day = b[5];
    std::memcpy(&r.year, b.data() + 6, 2);
    r.hour = b[8];
    r.minute = b[9];
    r.time2[0] = b[10];
    r.time2[1] = b[11];
    r.weatherA = static_cast<i8>(b[12]);
    r.weatherType = b[13];
    r.clarity = b[15];
    r.windSpeed = b[16];
    std::memcpy(&r.windDirection, b.data() + 17, 2);
    r.weatherB = static_cast<i8>(b[19]);
    r.dayLength = b[20];
    r.days = b[21];
    r.skill = b[22];
    r.species = b[23];
    r.format = b[24];
    return r;
}

// Integer division makes longer settings give smaller scales: setting 0 gives 480 / 10 = 48, 1
// gives 480 / 15 = 32 and 2 gives 480 / 20 = 24.
u32 NetworkDayScale(u32 dayLengthSetting) { return 480 / ((dayLengthSetting + 2) * 5); }

std::vector<std::array<u8, 25>> ParseRoomConditions(const u8* output, u32 size) {
    std::vector<std::array<u8, 25>> records;
    if (!output || size <= 28) return records;
    // Records start at offset 7, and byte 28 is offset 21 of the first one, the byte
    // DecodeRoomConditions reads as days. The first record therefore says how many follow in all,
    // one for each day. A count of 0, one above the limit, or one whose records would run past
    // size yields an empty list.
    const u32 count = output[28];
    if (count < 1 || count > kMaxRoomRecords || 7 + count * kRoomRecordBytes > size) return records;
    records.resize(count);
    for (u32 i = 0; i < count; ++i) std::memcpy(records[i].data(), output + 7 + i * kRoomRecordBytes, 25);
    return records;
}

// dayIndex counts from 0. Index 0 sets up the tournament and enters the lake; later days keep the
// loaded lake and just apply their own record. Returns 0 on success, 1 without records or without
// a loaded lake, and 2 when the first record's lake id is zero or has no name here.
i32 SetupNetworkLake(NetSession& s, u32 dayIndex) {
    if (s.roomConditions.empty()) return 1;
    const RoomConditions first = DecodeRoomConditions(s.roomConditions[0]);
    const std::string lake = first.lakeId ? s.game.LakeNameById(first.lakeId) : std::string();
    if (lake.empty()) return 2;
    if (dayIndex == 0) {
        s.game.SetupRoomTournament(first);
        s.game.SetDayScale(NetworkDayScale(first.dayLength));
        s.game.OpenLakeView();
        s.game.RefreshScreen();
        s.game.EnterLake(lake.c_str());
        s.game.ArmLakeView();
        s.game.CloseControlPanel();
    }
    if (!s.game.LakeLoaded()) return 1;
    // Past the last day the last record stands: the table holds 1..4 records
    // and nothing beyond them is read.
    const u32 index = std::min<u32>(dayIndex, static_cast<u32>(s.roomConditions.size() - 1));
    s.game.ApplyRoomConditions(DecodeRoomConditions(s.roomConditions[index]));
    return 0;
}

namespace {

// The player record follows the local row as the provider returned it: its
// name, and its information text split at the last ',' ("city, state"; the
// blanks after the ',' are the separator's). Without a ',' the whole text is
// the first of the two fields and the second is kept.
void TakeLocalNamesFromTable(NetSession& s) {
    const NetPlayerEntry* me = FindNetPlayer(s, s.localId);
    if (!me) return;
    const std::string info = me->info;
    const size_t comma = info.rfind(',');
    // Splitting at the last ',' keeps earlier ones in the first field: "A, B, TX" becomes "A, B"
    // and "TX". A text that ends in ',' passes an empty second field, which differs from the null
    // passed when there is no ',' at all.
    if (comma == std::string::npos) {
        SetLocalPlayerNames(me->name, info.c_str(), nullptr);
        return;
    }
    const size_t third = info.find_first_not_of(' ', comma + 1);
    SetLocalPlayerNames(me->name, info.substr(0, comma).c_str(),
                             third == std::string::npos ? "" : info.c_str() + third);
}

}  // namespace

void ShowNetNotice(NetSession& s, u32 n, u32 ms) {
    const std::string text = s.game.NetText(n);
    if (!text.empty()) s.game.ShowNotice(text.c_str(), ms);
}

namespace {

// A lost connection: the player is told so and the game goes back to the
// main menu, once. The main menu leaves the game, which clears the notices;
// the notice of the loss is shown again after that (LeaveNetworkGame), so
// that it stays its time over the main menu.
void TellConnectionLost(NetSession& s) {
    // The pump finds the lost connection again on each cycle until the posted command is carried
    // out, so this flag keeps the notice and the command from repeating. It is set before window
    // messages are pumped, so that a nested call returns at once. LeaveNetworkGame clears it.
    if (s.connectionLost) return;
    s.connectionLost = true;
    s.game.UpdateMainWindow();
    s.game.MainWindowToFront();
    s.game.PumpWindowMessages();
    ShowNetNotice(s, kConnectionLostText, kConnectionLostMs);
    s.game.PostCommand(kLostConnectionCommand);
}

}  // namespace

// Each field is read up to its terminator or its full width, whichever comes first, so a field
// that fills its width needs no terminator. The separator is added even when a field is empty,
// which gives ", TX" for a missing city.
std::string PublicInfoHome(const u8* info) {
    auto field = [info](u32 offset, u32 width) {
        const char* p = reinterpret_cast<const char*>(info + offset);
        return std::string(p, strnlen(p, width));
    };
    return field(kPublicInfoCity, 49) + ", " + field(kPublicInfoState, 3);
}

// Strips commas and blanks from both ends, which undoes the separator left by an empty half: ",
// TX" becomes "TX" and "Austin, " becomes "Austin", while "Austin, TX" stays whole. Null, or a
// text of separators alone, gives an empty string.
std::string HomeTownText(const char* info) {
    const std::string text = info ? info : "";
    const size_t first = text.find_first_not_of(", ");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(", ") - first + 1);
}

// A sessionIndex of 0 opens a new session, and n joins entry n - 1 of the provider's list. The
// order matters: the session must exist before the player is created, and the player before the
// table is filled, as the host test and the names depend on both. Returning 0 does not prove that
// a game is running, since a connection lost while the room conditions were fetched also ends in
// 0.
i32 StartNetworkGame(NetSession& s, u32 sessionIndex) {
    if (!s.comm) return -1;
    if (s.versionWord == 0) s.versionWord = ComputeVersionWord("Release Version 1.2", "0.0");
    const std::string name = LocalPlayerName();
    const std::string gameName = "Kovra with " + name;
    std::string directory = s.game.RunPath();
    if (directory.empty()) directory = s.game.FullPath(".\\");
    const std::string launchFile = directory + "Kovra3D.EXE";
    const bool online = s.comm->ProviderType() == kProviderOnline;
    // The service shows its own dialogs meanwhile.
    if (online) s.game.MinimizeMainWindow();
    s.facts.inProgress = true;
    s.game.ClearNotices();
    i32 r = sessionIndex == 0
                ? s.comm->OpenSession(directory.c_str(), launchFile.c_str(), gameName.c_str(), kMaxNetPlayers)
                : s.comm->JoinSession(sessionIndex - 1);
    NoteHost(s);
    if (r == 0 && sessionIndex) s.game.ClearNotices();
    s.game.RestoreMainWindow();
    s.game.UpdateMainWindow();
    s.game.MainWindowToFront();
    if (r != 0) {
        // This one result is reported as 0, with the connection kept but no player created. The
        // pump then does nothing, because it needs a localId.
        if (r == -32) return 0;
        // The online service's refusals (below -2, each naming its reason)
        // go back as they are, like its -2: leaving would start the game
        // once more only to be refused again.
        if (r == -1 || (r <= -2 && online)) return r;
        LeaveNetworkGame(s, false);
        return r;
    }
    s.game.PumpWindowMessages();
    // The online service knows the player by the user name he gave it: his
    // node keeps that name (the player record takes it below).
    s.localId = online ? s.comm->CreatePlayer(nullptr, nullptr)
                          : s.comm->CreatePlayer(name.c_str(), LocalPlayerInfo().c_str());
    NoteHost(s);
    if (online && s.localId) {
        // The service's record of the user gives the home the other players see.
        u8 info[kPublicInfoBytes] = {};
        // When the record cannot be had, the player information is simply left as it is; the start
        // goes on.
        if (s.comm->GetUserPublicInfo(info) == 0) {
            const std::string home = PublicInfoHome(info);
            s.comm->SetPlayerInfo(0, home.c_str());
        }
        char option[256] = {};
        if (s.comm->GetGameOption("mode", option) == 0 && option[0])
            s.facts.tournament = static_cast<u32>(std::strtoul(option, nullptr, 10));
        // The buffer is cleared between the two queries so that the mode's text cannot be taken
        // for a room number.
        std::memset(option, 0, sizeof option);
        if (s.comm->GetGameOption("RoomNum", option) == 0 && option[0])
            s.roomNumber = static_cast<u32>(std::strtoul(option, nullptr, 10));
        s.facts.online = true;
    }
    if (s.localId == 0) {
        Trace("Can't create a player");
        LeaveNetworkGame(s, true);
        return -1;
    }
    // The table has to be rebuilt first, because the names are taken from the local player's own
    // row in it.
    RefreshNetPlayerTable(s);
    TakeLocalNamesFromTable(s);
    s.game.BuildLakeList();
    if (s.roomNumber) {
        u8 output[256] = {};
        u32 outSize = sizeof output;
        const i32 r = ServiceDbExec(s, "P_GetRoomConditions", &s.roomNumber, 4, output, &outSize);
        if (r == 0) {
            // ServiceDbExec has already cut outSize to the buffer's size. An answer that
            // ParseRoomConditions refuses leaves the list empty, and the host then chooses a lake
            // by hand as in a game without a room.
            s.roomConditions = ParseRoomConditions(output, std::min<u32>(outSize, sizeof output));
        } else if (!s.comm || s.comm->GetConnectionStatus() < 0) {
            // The connection went while the conditions were asked for: there
            // is no game to go on with. As for a loss found by the pump, the
            // player is told of it and the main menu comes (it may have come
            // meanwhile); nothing more is said here.
            Trace("GetRoomCondtions returned %d: the connection is lost", r);
            if (s.comm) TellConnectionLost(s);
            return 0;
        } else {
            Trace("GetRoomCondtions returned %d", r);
            // The connection still stands, so the game goes on without a room: with roomConditions
            // empty, the host gets the lake selection below.
            s.roomNumber = 0;
            s.game.ShowNetText(1);
        }
    }
    if (IsGameHost(s)) {
        // Once hostId equals localId, IsGameHost answers true from the ids without asking the
        // provider.
        s.hostId = s.localId;
        NoteHost(s);
        if (s.roomConditions.empty()) {
            s.game.OpenLakeSelect(3000);
            ArmChatKeyHook();
            return 0;
        }
        switch (SetupNetworkLake(s, 0)) {
        case 1: s.game.OpenMainMenu(); return 1;
        case 2:
            s.game.ShowNetText(17);
            s.game.OpenMultiplayerScreen();
            LeaveNetworkGame(s, false);
            return 1;
        default: MarkPlayerReady(s); break;
        }
        ArmChatKeyHook();
        return 0;
    }
    const std::string joined = LocalPlayerName() + " joined the game.";
    SendChatText(s, 0, 3, joined.c_str());
    ShowNetNotice(s, kWaitForHostText, kWaitForHostMs);
    ArmChatKeyHook();
    return 0;
}

// Without a connection the local player counts as host, so a game played alone takes the host's
// branches. Matching ids come before the provider's answer, which lets a host named within the
// game lead even if the provider holds another view.
bool IsGameHost(NetSession& s) {
    if (!s.comm) return true;
    if (s.hostId != 0 && s.hostId == s.localId) return true;
    return s.comm->IsHost();
}

// facts.host is a stored copy, so this has to run after a change to comm, hostId or localId, or
// readers of the copy see the former role.
void NoteHost(NetSession& s) { s.facts.host = IsGameHost(s); }

// Rebuilds the table in the provider's order. A player already known keeps his whole old row, with
// ready counts and boat; a new one gets name, information and, unless local, a boat. If the
// provider's list cannot be read, the old table stays untouched.
void RefreshNetPlayerTable(NetSession& s) {
    if (!s.comm || !s.players) return;
    GSCommPlayer* first = nullptr;
    if (s.comm->GetPlayerList(&first) != 0) return;
    std::array<NetPlayerEntry, kMaxNetPlayers> old = *s.players;
    for (NetPlayerEntry& e : old) e.seen = 0;
    *s.players = {};
    u32 row = 0;
    for (GSCommPlayer* p = first; p && row < kMaxNetPlayers; p = GSCMList<GSCommPlayer>::Next(p)) {
        NetPlayerEntry* prev = nullptr;
        for (NetPlayerEntry& e : old)
            if (e.id == p->id) prev = &e;
        NetPlayerEntry& dst = (*s.players)[row++];
        if (prev) {
            dst = *prev;
            prev->seen = 1;
        } else {
            dst.id = p->id;
            std::memcpy(dst.name, p->name, sizeof dst.name);
            std::memcpy(dst.info, p->info, sizeof dst.info);
            if (p->id != s.localId) dst.boat = s.game.CreateOpponentBoat(p->id);
        }
        dst.name[sizeof dst.name - 1] = 0;
        dst.info[sizeof dst.info - 1] = 0;
    }
    s.playerCount = static_cast<i32>(row);
    // Old rows not carried over belong to players who have gone, and their boats are destroyed
    // here. Those carried over were marked seen, because the new row now holds the same boat.
    for (NetPlayerEntry& e : old)
        if (e.id && !e.seen && e.id != s.localId && e.boat) s.game.DestroyOpponentBoat(e.boat);
}

// The host begins a new round of readiness: his own count goes up and all others return to 0. A
// guest stops running and says hello to the host, and the pump repeats that hello until
// gameRunning is set.
i32 MarkPlayerReady(NetSession& s) {
    if (!s.comm || !s.players) return -1;
    if (IsGameHost(s)) {
        for (NetPlayerEntry& e : *s.players) e.readyCount = e.id == s.localId ? e.readyCount + 1 : 0;
        s.dayEndPhase = 0;
        s.startState = 0;
        const u32 day = gSession.tournament.day;
        // tournament.day counts from 1 and the records from 0, so day 3 uses record 2. Day 0 means
        // that no day has begun, and nothing is applied.
        if (s.facts.tournament && day != 0 && !s.roomConditions.empty()) SetupNetworkLake(s, day - 1);
        s.gameRunning = true;
        if (!s.facts.tournament) {
            s.game.OpenLakeConditions(3000);
        } else {
            if (day != 0 || !s.roomConditions.empty()) s.game.OpenLakeConditions(3000);
            s.game.OpenMasterList(LocalPlayerName().c_str(), s.localId);
        }
        ActOnKeptLakeLists(s);
    } else {
        ShowNetNotice(s, kWaitForHostText, kWaitForHostMs);
        s.gameRunning = false;
        s.startState = 0;
        s.dayEndPhase = 0;
        s.comm->Send(s.hostId, NetPlayerHello, &s.localId, 4, true);
    }
    return -1;
}

// Receives and discards whatever is waiting, without calling the dispatcher. A message that fails
// three times in a row is dropped, since it would otherwise stay at the front and keep the loop
// from ending.
void FlushNetMessages(NetSession& s) {
    if (!s.comm) return;
    u32 size = 0;
    int failures = 0;
    while (s.comm && s.comm->PeekNextMessage(&size) == 0) {
        std::vector<u8> buf(std::max<u32>(size, 8) + 1);
        u32 type = 0, from = 0, got = size;
        if (s.comm->Receive(&type, &from, buf.data(), &got, 0) != 0) {
            if (++failures >= 3) {
                s.comm->DropNextMessage();
                failures = 0;
            }
            s.game.SleepMs(10);
        } else {
            failures = 0;
        }
    }
}

// Works in rounds of at least 150 ms: pump, then send NetDayOver again to each guest whose
// readyCount is still 0. It ends with the first round that sends nothing, so a silent guest holds
// the host for kMaxDayOverResends resends and one more round, not for ever.
void WaitForDayOverAcks(NetSession& s) {
    if (!s.comm || !s.players) return;
    for (;;) {
        s.game.SleepMs(150);
        s.game.PumpWindowMessages();
        s.game.SetGameCursor();
        // This is a nested call from the pump's own day-end step. The caller has already set
        // startState to 0 and dayEndPhase to 1, which keeps that step from being entered again.
        PumpNetworkGame(s);
        if (!s.comm || !s.players) return;
        bool sent = false;
        for (NetPlayerEntry& e : *s.players) {
            if (e.id == 0) break;
            if (e.id == s.localId) {
                e.readyCount = std::max<u32>(e.readyCount, 1);
                continue;
            }
            if (e.readyCount == 0 && e.resendCount < kMaxDayOverResends) {
                ++e.resendCount;
                s.comm->Send(e.id, NetDayOver, nullptr, 0, false);
                sent = true;
            }
        }
        if (!sent) break;
    }
    for (NetPlayerEntry& e : *s.players) {
        if (e.id == 0) break;
        e.readyCount = 1;
        // Without this reset a guest who used up his resends today would get none at the next
        // day's end.
        e.resendCount = 0;
    }
}

// Each remaining member works out the new host for himself, so the answer depends on the shared
// row order and not on who asks. With rows A, B, C, D and B leaving, the walk starts at B and
// stops at C, both on C's own machine and on the others. A present host is kept, and a leaver not
// in the table starts the walk at row 0.
u32 ElectHost(NetSession& s, u32 leaver, const std::vector<u32>& present) {
    auto listed = [&](u32 id) { return std::find(present.begin(), present.end(), id) != present.end(); };
    if (s.hostId && listed(s.hostId)) return s.hostId;
    if (!s.players || present.size() <= 1) return s.localId;
    u32 rows = 0, start = 0;
    while (rows < kMaxNetPlayers && (*s.players)[rows].id) {
        if ((*s.players)[rows].id == leaver) start = rows;
        ++rows;
    }
    // The walk covers every row of the table, so that members whose rows
    // are not all present still meet the same first present player.
    for (u32 step = 0, row = start; step < rows; ++step, row = (row + 1) % rows) {
        const u32 id = (*s.players)[row].id;
        if (id == s.localId) return s.localId;
        if (listed(id)) return id;
    }
    return s.localId;
}

// Prefers the first other player in the table if he is ready. Otherwise a running free game goes
// to the first ready player behind him, and one not running goes to him regardless. Returns 0 when
// there is nobody else, or together with closeGame when the game has to end.
u32 PickSuccessor(NetSession& s, bool* closeGame) {
    *closeGame = false;
    if (!s.players) return 0;
    const NetPlayerEntry* candidate = nullptr;
    const NetPlayerEntry* ready = nullptr;
    i32 rows = 0;
    for (const NetPlayerEntry& e : *s.players) {
        if (e.id == 0) break;
        ++rows;
        if (e.id == s.localId) continue;
        if (!candidate) candidate = &e;
        else if (!ready && e.readyCount) ready = &e;
    }
    if (!candidate) return 0;
    if (candidate->readyCount) return candidate->id;
    if (!s.facts.tournament) return s.gameRunning && ready ? ready->id : candidate->id;
    const u32 day = gSession.tournament.day;
    // A negative day count is raised to 0 before the cast, as it would otherwise turn into a huge
    // unsigned limit.
    const u32 days = static_cast<u32>(std::max(gSession.tournamentSettings.days, 0));
    if (!s.gameRunning || s.startState != 0 || day == 0 || day > days)
        return candidate->id;
    // Reached in a running tournament day with startState 0 and an unready first candidate. A
    // ready player takes over, and in a game of two the only other player does. With three or more
    // and nobody ready, the game is closed.
    if (ready) return ready->id;
    if (rows == 2) return candidate->id;
    *closeGame = true;
    return 0;
}

i32 ServiceDbExec(NetSession& s, const char* procedure, const void* input, u32 inputSize, void* output,
                  u32* outputSize) {
    if (!s.comm) return -1;
    if (!output || !outputSize) return -2;
    // Holding the shared pointer keeps the request alive even if a frame run below ends the
    // session and deletes its provider.
    const std::shared_ptr<DbRequest> request =
        s.comm->StartTournamentDBExec(procedure, input, inputSize, *outputSize);
    // An answer within a frame's time is taken without a frame; while a
    // slower one is awaited the game runs its frames, as under a modal box
    // (which may even end the session: its provider then ends the request).
    const bool was = s.dispatching;
    // While this is set, the pump run by those frames leaves messages in the queue, so no handler
    // starts in the middle of the caller. The former value is restored because the caller may
    // itself be a handler. Callers must test comm again afterwards.
    s.dispatching = true;
    for (u32 wait = kWaitFrameMs; !request->Wait(wait); wait = 0) s.game.WaitFrame();
    s.dispatching = was;
    if (request->Result() != 0) return request->Result();
    const std::vector<u8>& answer = request->Output();
    const u32 size = std::min(static_cast<u32>(answer.size()), *outputSize);
    if (size) std::memcpy(output, answer.data(), size);
    *outputSize = size;
    return 0;
}

// With end false the provider object and the table's storage survive and its set-up screen
// returns, or the online game restarts; with end true both are released. The result is 1 unless an
// online restart supplies its own.
i32 LeaveNetworkGame(NetSession& s, bool end) {
    // A game on the online service that is left for its lobby starts again
    // at once; a start that fails leaves once more, and that leave must not
    // start yet another game (a room whose lake is missing here would
    // otherwise restart for ever).
    static bool restarting = false;
    i32 result = 1;
    if (s.comm) {
        const std::string notice = LocalPlayerName() + " left the game";
        s.comm->Send(0, NetNotice, notice.c_str(), static_cast<u32>(notice.size() + 1), false);
        // The successor has to be chosen and announced while the table, the ids and the day's
        // state still stand, since PickSuccessor reads them and they are cleared below.
        if (IsGameHost(s) && s.players) {
            bool close = false;
            const u32 successor = PickSuccessor(s, &close);
            if (close) s.comm->Send(0, NetGameClosed, nullptr, 0, false);
            else if (successor) s.comm->Send(0, NetHostId, &successor, 4, false);
        }
        s.game.SleepMs(250);
        s.comm->SavePhoneList();
        if (s.players)
            for (NetPlayerEntry& e : *s.players)
                if (e.boat) s.game.DestroyOpponentBoat(e.boat);
        if (s.players) *s.players = {};
        s.playerCount = 0;
        std::memset(s.gameId, 0, sizeof s.gameId);
        CloseMasterList();
        RefreshChatPlayers(s);
        ShutdownChatWindow();
        FlushNetMessages(s);
        s.game.LiveWellClear();
        s.game.ClearNotices();
        if (s.connectionLost) ShowNetNotice(s, kConnectionLostText, kConnectionLostMs);
        s.connectionLost = false;
        s.awaitingDayStart = s.joiningClosed = s.gameRunning = false;
        s.startState = s.dayEndPhase = 0;
        s.hostId = s.localId = 0;
        NoteHost(s);
        s.roomNumber = 0;
        s.roomConditions.clear();
        s.facts.online = false;
        s.unansweredDay = 0;
        ClearTournamentNetworkFlag();
        if (!end) {
            s.game.StopFishing();
            s.game.FreeCurrentLake();
            s.game.OpenMultiplayerScreen();
            s.comm->Close();
            NoteHost(s);
            const u32 type = s.comm->ProviderType();
            if (type != kProviderOnline) {
                if (type == kProviderModem) s.game.OpenModemScreen();
                else s.game.OpenNetworkScreen();
            } else if (!restarting) {
                restarting = true;
                result = StartNetworkGame(s, 0);
                restarting = false;
                if (result != 0) {
                    s.game.RestoreMainWindow();
                    s.game.OpenMainMenu();
                }
            }
        }
    }
    // This part also runs without a connection, so a failed ConnectNetworkGame can use it to reset
    // the state, and a second call does no harm.
    if (end) {
        delete s.comm;
        s.comm = nullptr;
        s.players.reset();
        s.roomNumber = 0;
        s.roomConditions.clear();
        s.facts.inProgress = false;
        s.facts.online = false;
        s.localId = s.hostId = 0;
        NoteHost(s);
        s.joiningClosed = s.gameRunning = false;
        s.startState = s.dayEndPhase = 0;
    }
    return result;
}

// Returns 1 once the start is under way and 0 when it is refused or cancelled. If three of four
// players are ready, the host is asked first, and on yes the count becomes playerCount, 4. A lone
// player may go on just in a tournament that has already begun.
i32 MasterListStart(NetSession& s) {
    if (!s.comm || !s.players) return 0;
    i32 count = 0;
    bool someoneNotReady = false;
    for (const NetPlayerEntry& e : *s.players) {
        if (e.id == 0) break;
        if (e.readyCount) ++count;
        else someoneNotReady = true;
    }
    if (someoneNotReady) {
        if (!s.game.AskNetText(0)) return 0;
        count = s.playerCount;
    }
    if (count == 0) return 0;
    const u32 day = gSession.tournament.day;
    const bool underWay = s.facts.tournament && day != 0;
    if (count == 1 && !underWay) {
        s.game.ShowNetText(1);
        return 0;
    }
    s.joiningClosed = true;
    s.comm->EnableJoining(false);
    CloseMasterList();
    if (underWay) {
        s.startState = 1;
        s.comm->Send(0, NetAllReady, nullptr, 0, false);
        // With no guest to answer NetAllReady, the host takes the steps to the running day
        // himself.
        if (count == 1) {
            s.game.ClearNotices();
            s.game.ShowDaySummary();
            s.startState = 2;
            s.gameRunning = true;
            s.awaitingDayStart = false;
            StartLakeClock();
        }
        return 1;
    }
    // The set-up sends the standings; the guests' acknowledgements start the day.
    s.game.TournamentSetup();
    return 1;
}

i32 MasterListLeave(NetSession& s) {
    if (!s.game.AskNetText(2)) return 0;
    CloseMasterList();
    s.game.OpenMultiplayerScreen();
    s.game.RefreshScreen();
    LeaveNetworkGame(s, false);
    return 1;
}

// Writes six 4-byte values at fixed offsets, 24 bytes in all. The last is the session's
// versionWord, not the version member of the local state.
i32 SendBoatState(NetSession& s) {
    if (!s.comm) return -1;
    BoatStateMsg state = LocalBoatState();
    u8 buf[kBoatStateBytes];
    std::memcpy(buf, &state.x, 4);
    std::memcpy(buf + 4, &state.y, 4);
    std::memcpy(buf + 8, &state.word2, 4);
    std::memcpy(buf + 12, &state.word3, 4);
    std::memcpy(buf + 16, &state.action, 4);
    std::memcpy(buf + 20, &s.versionWord, 4);
    return s.comm->Send(0, NetBoatState, buf, sizeof buf, false);
}

void PumpNetworkGame(NetSession& s) {
    if (!s.comm || !s.localId) return;
    const u32 now = s.game.NowMs();
    if (now - s.lastPump <= kPumpIntervalMs) return;
    s.lastPump = now;
    // 1. Drain into the dispatcher (not while a handler's modal box pumps).
    i32 result = 0;
    int failures = 0;
    bool left = false;
    // A handler's non-zero result ends the draining for this cycle, and a negative one also leaves
    // the game below. The loop tests comm each time because a handler may have ended the session.
    while (result == 0 && s.comm && !s.dispatching) {
        u32 size = 0;
        if (s.comm->PeekNextMessage(&size) != 0) break;
        // One byte more than the payload, zeroed, so that texts are terminated.
        std::vector<u8> buf(std::max<u32>(size, 8) + 1, 0);
        u32 type = 0, from = 0, got = static_cast<u32>(buf.size() - 1);
        if (s.comm->Receive(&type, &from, buf.data(), &got, 0) != 0) {
            // A message that cannot be received is dropped after 3 tries.
            if (++failures >= 3) {
                s.comm->DropNextMessage();
                failures = 0;
            } else {
                s.game.SleepMs(10);
            }
            continue;
        }
        failures = 0;
        buf[got] = 0;
        s.dispatching = true;
        result = HandleNetMessage(s, type, from, buf.data(), got);
        s.dispatching = false;
    }
    if (result < 0) {
        s.game.RestoreMainWindow();
        s.game.UpdateMainWindow();
        s.game.MainWindowToFront();
        LeaveNetworkGame(s, false);
        left = true;
    }
    if (!s.comm) return;
    // 2. The connection.
    if (!left) {
        const i32 status = s.comm->GetConnectionStatus();
        // A negative status is a lost connection, told once and followed by the main menu. Status
        // 0 with a local player leaves the game but keeps the provider.
        if (status < 0) {
            TellConnectionLost(s);
        } else if (status == 0 && s.localId) {
            s.game.ShowNetText(5);
            LeaveNetworkGame(s, false);
        }
    }
    if (!s.comm || !s.localId) return;
    // 3. A free game runs once the conditions screen is closed.
    if (!s.facts.tournament && s.gameRunning && !s.game.LakeConditionsOpen() && s.startState == 0)
        s.startState = 1;
    if (s.startState) AdvanceLakeClock();
    NoteHost(s);
    const bool host = s.facts.host;
    // 4. The host's periodic messages.
    if (host && s.startState) {
        if (now - s.lastClockSync >= kClockSyncMs) {
            s.lastClockSync = now;
            ClockSyncMsg t;
            if (GetLakeClock(&t)) s.comm->Send(0, NetClockSync, &t, 16, false);
        }
        // Nothing in the lake raises the pending flag when the weather queues
        // a record, so the host also looks for waiting records every cycle
        // (an empty take sends nothing).
        {
            const std::vector<u8> w = TakeLakeWeather();
            if (!w.empty()) s.comm->Send(0, NetWeather, w.data(), static_cast<u32>(w.size()), false);
            s.pendingWeather = false;
        }
        if (now - s.lastStatus > StatusIntervalMs(s.playerCount)) {
            s.lastStatus = now;
            SendBoatState(s);
            s.comm->Send(0, NetBoatStateRequest, nullptr, 0, false);
        }
    }
    // 5. The host ends the day.
    if (host && s.dayEndPhase == 0 && s.startState && s.game.FishingDayOver()) {
        // The state changes before the wait because WaitForDayOverAcks pumps the network again.
        // The counts are zeroed first so that they can record this day end's answers, and again
        // afterwards because the wait leaves them at 1.
        s.startState = 0;
        s.dayEndPhase = 1;
        s.gameRunning = false;
        for (NetPlayerEntry& e : *s.players) e.readyCount = e.lakeConfirmed = 0;
        s.joiningClosed = false;
        DismissDayDialogs();
        s.comm->Send(0, NetDayOver, nullptr, 0, true);
        WaitForDayOverAcks(s);
        if (!s.players) return;
        for (NetPlayerEntry& e : *s.players) e.readyCount = 0;
        s.dayEndPhase = 2;
    }
    // 6. Guests keep saying hello until the host starts.
    if (!host && s.hostId && now - s.lastGuestHello >= kGuestHelloMs) {
        s.lastGuestHello = now;
        if (!s.gameRunning) s.comm->Send(s.hostId, NetPlayerHello, nullptr, 0, true);
        if (s.awaitingDayStart && s.startState == 0)
            s.comm->Send(s.hostId, NetPlayerReady, nullptr, 0, false);
    }
    // 7. The day-end steps everybody goes through.
    if (s.dayEndPhase == 2) {
        s.game.SetGameCursor();
        DismissDayDialogs();
        // For a guest this also stops the repeated hello of step 6, which is sent while
        // gameRunning is false.
        s.gameRunning = !host;
        s.dayEndPhase = 3;
        s.startState = 0;
        s.awaitingDayStart = false;
        for (NetPlayerEntry& e : *s.players) e.lakeConfirmed = 0;
    } else if (s.dayEndPhase == 3) {
        s.game.SetGameCursor();
        s.game.PostCommand(kDayOverCommand);
        // One phase is taken per cycle, 2 to 3 and 3 to 4. Phase 4 matches no branch here, so the
        // command is posted once for each day end.
        s.dayEndPhase = 4;
    }
}

}  // namespace net
