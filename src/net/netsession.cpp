// The network session: connecting, the player table, the host, the pump.
#include "net/netsession.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "net/chatscreen.h"
#include "net/gsdplay.h"
#include "net/masterlistscreen.h"
#include "net/mpscreens.h"

namespace net {

NetSession gNet;

namespace {
const u8 kFreeGameApp[16] = {0xE0, 0x18, 0x6B, 0x39, 0xBF, 0xD3, 0xD2, 0x11,
                             0x84, 0xF4, 0x00, 0x10, 0x4B, 0x21, 0x48, 0xF7};
const u8 kTournamentApp[16] = {0xE1, 0x18, 0x6B, 0x39, 0xBF, 0xD3, 0xD2, 0x11,
                               0x84, 0xF4, 0x00, 0x10, 0x4B, 0x21, 0x48, 0xF7};
}  // namespace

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

u32 StatusIntervalMs(i32 players) { return 1000 + (players < 6 ? 0 : static_cast<u32>(5 * players - 25) * 100); }

NetPlayerEntry* FindNetPlayer(u32 id) {
    if (!gNet.players || id == 0) return nullptr;
    for (NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) return nullptr;
        if (e.id == id) return &e;
    }
    return nullptr;
}

i32 ConnectNetworkGame(u32 transport) {
    if (transport == 0) return 1;
    if (gNet.comm) {
        Trace("Connect - You've already got a connection going!");
        return 2;
    }
    u32 providerType = 0;
    switch (transport) {
    case 1: providerType = TransportChoice() == 1 ? kProviderIpx : kProviderTcpIp; break;
    case 2: providerType = kProviderModem; break;
    case 3: providerType = kProviderOnline; break;
    default: Trace("Bad Transport type asked for"); break;
    }
    const bool tournamentApp = gNet.tournamentGame || providerType == kProviderOnline;
    gNet.comm = providerType ? CreateComm(providerType, "Kovra3D", tournamentApp ? kTournamentApp : kFreeGameApp)
                             : nullptr;
    if (!gNet.comm) {
        LeaveNetworkGame(true);
        gNet.game->OpenMainMenu();
        return 1;
    }
    gNet.comm->SetStatusCallback(&ShowCommStatus);
    gNet.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    std::random_device rd;
    for (u8& b : gNet.gameId) b = static_cast<u8>(rd());
    if (providerType == kProviderOnline) {
        const i32 r = StartNetworkGame(0);
        if (r != 0) {
            LeaveNetworkGame(true);
            gNet.game->OpenMainMenu();
        }
        return r;
    }
    if (providerType == kProviderModem) gNet.game->OpenModemScreen();
    else gNet.game->OpenNetworkScreen();
    return 0;
}

void ShowCommStatus(const char* text) {
    if (!text) return;
    const std::string first = gNet.game->FirstNoticeText();
    if (!first.empty() && first != text) gNet.game->ClearNotices();
    gNet.game->ShowStatusNotice(text);
}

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

u32 NetworkDayScale(u32 dayLengthSetting) { return 480 / ((dayLengthSetting + 2) * 5); }

std::vector<std::array<u8, 25>> ParseRoomConditions(const u8* output, u32 size) {
    std::vector<std::array<u8, 25>> records;
    if (!output || size <= 28) return records;
    const u32 count = output[28];
    if (count < 1 || count > kMaxRoomRecords || 7 + count * kRoomRecordBytes > size) return records;
    records.resize(count);
    for (u32 i = 0; i < count; ++i) std::memcpy(records[i].data(), output + 7 + i * kRoomRecordBytes, 25);
    return records;
}

i32 SetupNetworkLake(u32 dayIndex) {
    if (gNet.roomConditions.empty()) return 1;
    const RoomConditions first = DecodeRoomConditions(gNet.roomConditions[0]);
    const std::string lake = first.lakeId ? gNet.game->LakeNameById(first.lakeId) : std::string();
    if (lake.empty()) return 2;
    if (dayIndex == 0) {
        gNet.game->SetupRoomTournament(first);
        gNet.game->SetDayScale(NetworkDayScale(first.dayLength));
        gNet.game->OpenLakeView();
        gNet.game->RefreshScreen();
        gNet.game->EnterLake(lake.c_str());
        gNet.game->ArmLakeView();
        gNet.game->CloseControlPanel();
    }
    if (!gNet.game->LakeLoaded()) return 1;
    // Past the last day the last record stands: the table holds 1..4 records
    // and nothing beyond them is read.
    const u32 index = std::min<u32>(dayIndex, static_cast<u32>(gNet.roomConditions.size() - 1));
    gNet.game->ApplyRoomConditions(DecodeRoomConditions(gNet.roomConditions[index]));
    return 0;
}

namespace {

// The player record follows the local row as the provider returned it: its
// name, and its information text split at the last ',' ("city, state"; the
// blanks after the ',' are the separator's). Without a ',' the whole text is
// the first of the two fields and the second is kept.
void TakeLocalNamesFromTable() {
    const NetPlayerEntry* me = FindNetPlayer(gNet.localId);
    if (!me) return;
    const std::string info = me->info;
    const size_t comma = info.rfind(',');
    if (comma == std::string::npos) {
        SetLocalPlayerNames(me->name, info.c_str(), nullptr);
        return;
    }
    const size_t third = info.find_first_not_of(' ', comma + 1);
    SetLocalPlayerNames(me->name, info.substr(0, comma).c_str(),
                             third == std::string::npos ? "" : info.c_str() + third);
}

}  // namespace

void ShowNetNotice(u32 n, u32 ms) {
    const std::string text = gNet.game->NetText(n);
    if (!text.empty()) gNet.game->ShowNotice(text.c_str(), ms);
}

std::string PublicInfoHome(const u8* info) {
    auto field = [info](u32 offset, u32 width) {
        const char* p = reinterpret_cast<const char*>(info + offset);
        return std::string(p, strnlen(p, width));
    };
    return field(kPublicInfoCity, 49) + ", " + field(kPublicInfoState, 3);
}

std::string HomeTownText(const char* info) {
    const std::string text = info ? info : "";
    const size_t first = text.find_first_not_of(", ");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(", ") - first + 1);
}

i32 StartNetworkGame(u32 sessionIndex) {
    if (!gNet.comm) return -1;
    if (gNet.versionWord == 0) gNet.versionWord = ComputeVersionWord("Release Version 1.2", "0.0");
    const std::string name = LocalPlayerName();
    const std::string gameName = "Kovra with " + name;
    std::string directory = gNet.game->RunPath();
    if (directory.empty()) directory = gNet.game->FullPath(".\\");
    const std::string launchFile = directory + "Kovra3D.EXE";
    const bool online = gNet.comm->ProviderType() == kProviderOnline;
    // The service shows its own dialogs meanwhile.
    if (online) gNet.game->MinimizeMainWindow();
    gNet.networkGame = true;
    gNet.game->ClearNotices();
    i32 r = sessionIndex == 0
                ? gNet.comm->OpenSession(directory.c_str(), launchFile.c_str(), gameName.c_str(), kMaxNetPlayers)
                : gNet.comm->JoinSession(sessionIndex - 1);
    if (r == 0 && sessionIndex) gNet.game->ClearNotices();
    gNet.game->RestoreMainWindow();
    gNet.game->UpdateMainWindow();
    gNet.game->MainWindowToFront();
    if (r != 0) {
        if (r == -32) return 0;
        // The online service's refusals (below -2, each naming its reason)
        // go back as they are, like its -2: leaving would start the game
        // once more only to be refused again.
        if (r == -1 || (r <= -2 && online)) return r;
        LeaveNetworkGame(false);
        return r;
    }
    gNet.game->PumpWindowMessages();
    // The online service knows the player by the user name he gave it: his
    // node keeps that name (the player record takes it below).
    gNet.localId = online ? gNet.comm->CreatePlayer(nullptr, nullptr)
                          : gNet.comm->CreatePlayer(name.c_str(), LocalPlayerInfo().c_str());
    if (online && gNet.localId) {
        // The service's record of the user gives the home the other players see.
        u8 info[kPublicInfoBytes] = {};
        if (gNet.comm->GetUserPublicInfo(info) == 0) {
            const std::string home = PublicInfoHome(info);
            gNet.comm->SetPlayerInfo(0, home.c_str());
        }
        char option[256] = {};
        if (gNet.comm->GetGameOption("mode", option) == 0 && option[0])
            gNet.tournamentGame = static_cast<u32>(std::strtoul(option, nullptr, 10));
        std::memset(option, 0, sizeof option);
        if (gNet.comm->GetGameOption("RoomNum", option) == 0 && option[0])
            gNet.roomNumber = static_cast<u32>(std::strtoul(option, nullptr, 10));
        gNet.onlineSession = true;
    }
    if (gNet.localId == 0) {
        Trace("Can't create a player");
        LeaveNetworkGame(true);
        return -1;
    }
    RefreshNetPlayerTable();
    TakeLocalNamesFromTable();
    gNet.game->BuildLakeList();
    if (gNet.roomNumber) {
        u8 output[256] = {};
        u32 outSize = sizeof output;
        const i32 r =
            gNet.comm->TournamentDBExec("P_GetRoomConditions", &gNet.roomNumber, 4, output, &outSize);
        if (r == 0) {
            gNet.roomConditions = ParseRoomConditions(output, std::min<u32>(outSize, sizeof output));
        } else {
            Trace("GetRoomCondtions returned %d", r);
            gNet.roomNumber = 0;
            gNet.game->ShowNetText(1);
        }
    }
    if (IsGameHost()) {
        gNet.hostId = gNet.localId;
        if (gNet.roomConditions.empty()) {
            gNet.game->OpenLakeSelect(3000);
            ArmChatKeyHook();
            return 0;
        }
        switch (SetupNetworkLake(0)) {
        case 1: gNet.game->OpenMainMenu(); return 1;
        case 2:
            gNet.game->ShowNetText(17);
            gNet.game->OpenMultiplayerScreen();
            LeaveNetworkGame(false);
            return 1;
        default: MarkPlayerReady(); break;
        }
        ArmChatKeyHook();
        return 0;
    }
    const std::string joined = LocalPlayerName() + " joined the game.";
    SendChatText(0, 3, joined.c_str());
    ShowNetNotice(kWaitForHostText, kWaitForHostMs);
    ArmChatKeyHook();
    return 0;
}

bool IsGameHost() {
    if (!gNet.comm) return true;
    if (gNet.hostId != 0 && gNet.hostId == gNet.localId) return true;
    return gNet.comm->IsHost();
}

void RefreshNetPlayerTable() {
    if (!gNet.comm || !gNet.players) return;
    GSCommPlayer* first = nullptr;
    if (gNet.comm->GetPlayerList(&first) != 0) return;
    std::array<NetPlayerEntry, kMaxNetPlayers> old = *gNet.players;
    for (NetPlayerEntry& e : old) e.seen = 0;
    *gNet.players = {};
    u32 row = 0;
    for (GSCommPlayer* p = first; p && row < kMaxNetPlayers; p = GSCMList<GSCommPlayer>::Next(p)) {
        NetPlayerEntry* prev = nullptr;
        for (NetPlayerEntry& e : old)
            if (e.id == p->id) prev = &e;
        NetPlayerEntry& dst = (*gNet.players)[row++];
        if (prev) {
            dst = *prev;
            prev->seen = 1;
        } else {
            dst.id = p->id;
            std::memcpy(dst.name, p->name, sizeof dst.name);
            std::memcpy(dst.info, p->info, sizeof dst.info);
            if (p->id != gNet.localId) dst.boat = gNet.game->CreateOpponentBoat(p->id);
        }
        dst.name[sizeof dst.name - 1] = 0;
        dst.info[sizeof dst.info - 1] = 0;
    }
    gNet.playerCount = static_cast<i32>(row);
    for (NetPlayerEntry& e : old)
        if (e.id && !e.seen && e.id != gNet.localId && e.boat) gNet.game->DestroyOpponentBoat(e.boat);
}

i32 MarkPlayerReady() {
    if (!gNet.comm || !gNet.players) return -1;
    if (IsGameHost()) {
        for (NetPlayerEntry& e : *gNet.players) e.readyCount = e.id == gNet.localId ? e.readyCount + 1 : 0;
        gNet.dayEndPhase = 0;
        gNet.startState = 0;
        const u32 day = gNet.game->TournamentDay();
        if (gNet.tournamentGame && day != 0 && !gNet.roomConditions.empty()) SetupNetworkLake(day - 1);
        gNet.gameRunning = true;
        if (!gNet.tournamentGame) {
            gNet.game->OpenLakeConditions(3000);
        } else {
            if (day != 0 || !gNet.roomConditions.empty()) gNet.game->OpenLakeConditions(3000);
            gNet.game->OpenMasterList(LocalPlayerName().c_str(), gNet.localId);
        }
        ActOnKeptLakeLists();
    } else {
        ShowNetNotice(kWaitForHostText, kWaitForHostMs);
        gNet.gameRunning = false;
        gNet.startState = 0;
        gNet.dayEndPhase = 0;
        gNet.comm->Send(gNet.hostId, NetPlayerHello, &gNet.localId, 4, true);
    }
    return -1;
}

void FlushNetMessages() {
    if (!gNet.comm) return;
    u32 size = 0;
    int failures = 0;
    while (gNet.comm && gNet.comm->PeekNextMessage(&size) == 0) {
        std::vector<u8> buf(std::max<u32>(size, 8) + 1);
        u32 type = 0, from = 0, got = size;
        if (gNet.comm->Receive(&type, &from, buf.data(), &got, 0) != 0) {
            if (++failures >= 3) {
                gNet.comm->DropNextMessage();
                failures = 0;
            }
            gNet.game->SleepMs(10);
        } else {
            failures = 0;
        }
    }
}

void WaitForDayOverAcks() {
    if (!gNet.comm || !gNet.players) return;
    for (;;) {
        gNet.game->SleepMs(150);
        gNet.game->PumpWindowMessages();
        gNet.game->SetGameCursor();
        PumpNetworkGame();
        if (!gNet.comm || !gNet.players) return;
        bool sent = false;
        for (NetPlayerEntry& e : *gNet.players) {
            if (e.id == 0) break;
            if (e.id == gNet.localId) {
                e.readyCount = std::max<u32>(e.readyCount, 1);
                continue;
            }
            if (e.readyCount == 0 && e.resendCount < kMaxDayOverResends) {
                ++e.resendCount;
                gNet.comm->Send(e.id, NetDayOver, nullptr, 0, false);
                sent = true;
            }
        }
        if (!sent) break;
    }
    for (NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) break;
        e.readyCount = 1;
        e.resendCount = 0;
    }
}

u32 ElectHost(u32 leaver, const std::vector<u32>& present) {
    auto listed = [&](u32 id) { return std::find(present.begin(), present.end(), id) != present.end(); };
    if (gNet.hostId && listed(gNet.hostId)) return gNet.hostId;
    if (!gNet.players || present.size() <= 1) return gNet.localId;
    u32 rows = 0, start = 0;
    while (rows < kMaxNetPlayers && (*gNet.players)[rows].id) {
        if ((*gNet.players)[rows].id == leaver) start = rows;
        ++rows;
    }
    // The walk covers every row of the table, so that members whose rows
    // are not all present still meet the same first present player.
    for (u32 step = 0, row = start; step < rows; ++step, row = (row + 1) % rows) {
        const u32 id = (*gNet.players)[row].id;
        if (id == gNet.localId) return gNet.localId;
        if (listed(id)) return id;
    }
    return gNet.localId;
}

u32 PickSuccessor(bool* closeGame) {
    *closeGame = false;
    if (!gNet.players) return 0;
    const NetPlayerEntry* candidate = nullptr;
    const NetPlayerEntry* ready = nullptr;
    i32 rows = 0;
    for (const NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) break;
        ++rows;
        if (e.id == gNet.localId) continue;
        if (!candidate) candidate = &e;
        else if (!ready && e.readyCount) ready = &e;
    }
    if (!candidate) return 0;
    if (candidate->readyCount) return candidate->id;
    if (!gNet.tournamentGame) return gNet.gameRunning && ready ? ready->id : candidate->id;
    const u32 day = gNet.game->TournamentDay();
    if (!gNet.gameRunning || gNet.startState != 0 || day == 0 || day > gNet.game->TournamentDays())
        return candidate->id;
    if (ready) return ready->id;
    if (rows == 2) return candidate->id;
    *closeGame = true;
    return 0;
}

i32 LeaveNetworkGame(bool end) {
    // A game on the online service that is left for its lobby starts again
    // at once; a start that fails leaves once more, and that leave must not
    // start yet another game (a room whose lake is missing here would
    // otherwise restart for ever).
    static bool restarting = false;
    i32 result = 1;
    if (gNet.comm) {
        const std::string notice = LocalPlayerName() + " left the game";
        gNet.comm->Send(0, NetNotice, notice.c_str(), static_cast<u32>(notice.size() + 1), false);
        if (IsGameHost() && gNet.players) {
            bool close = false;
            const u32 successor = PickSuccessor(&close);
            if (close) gNet.comm->Send(0, NetGameClosed, nullptr, 0, false);
            else if (successor) gNet.comm->Send(0, NetHostId, &successor, 4, false);
        }
        gNet.game->SleepMs(250);
        gNet.comm->SavePhoneList();
        if (gNet.players)
            for (NetPlayerEntry& e : *gNet.players)
                if (e.boat) gNet.game->DestroyOpponentBoat(e.boat);
        if (gNet.players) *gNet.players = {};
        gNet.playerCount = 0;
        std::memset(gNet.gameId, 0, sizeof gNet.gameId);
        CloseMasterList();
        RefreshChatPlayers();
        ShutdownChatWindow();
        FlushNetMessages();
        gNet.game->LiveWellClear();
        gNet.game->ClearNotices();
        gNet.awaitingDayStart = gNet.joiningClosed = gNet.gameRunning = false;
        gNet.startState = gNet.dayEndPhase = 0;
        gNet.hostId = gNet.localId = 0;
        gNet.roomNumber = 0;
        gNet.roomConditions.clear();
        gNet.onlineSession = false;
        ClearTournamentNetworkFlag();
        if (!end) {
            gNet.game->StopFishing();
            gNet.game->FreeCurrentLake();
            gNet.game->OpenMultiplayerScreen();
            gNet.comm->Close();
            const u32 type = gNet.comm->ProviderType();
            if (type != kProviderOnline) {
                if (type == kProviderModem) gNet.game->OpenModemScreen();
                else gNet.game->OpenNetworkScreen();
            } else if (!restarting) {
                restarting = true;
                result = StartNetworkGame(0);
                restarting = false;
                if (result != 0) {
                    gNet.game->RestoreMainWindow();
                    gNet.game->OpenMainMenu();
                }
            }
        }
    }
    if (end) {
        delete gNet.comm;
        gNet.comm = nullptr;
        gNet.players.reset();
        gNet.roomNumber = 0;
        gNet.roomConditions.clear();
        gNet.networkGame = false;
        gNet.onlineSession = false;
        gNet.localId = gNet.hostId = 0;
        gNet.joiningClosed = gNet.gameRunning = false;
        gNet.startState = gNet.dayEndPhase = 0;
    }
    return result;
}

i32 MasterListStart() {
    if (!gNet.comm || !gNet.players) return 0;
    i32 count = 0;
    bool someoneNotReady = false;
    for (const NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) break;
        if (e.readyCount) ++count;
        else someoneNotReady = true;
    }
    if (someoneNotReady) {
        if (!gNet.game->AskNetText(0)) return 0;
        count = gNet.playerCount;
    }
    if (count == 0) return 0;
    const u32 day = gNet.game->TournamentDay();
    const bool underWay = gNet.tournamentGame && day != 0;
    if (count == 1 && !underWay) {
        gNet.game->ShowNetText(1);
        return 0;
    }
    gNet.joiningClosed = true;
    gNet.comm->EnableJoining(false);
    CloseMasterList();
    if (underWay) {
        gNet.startState = 1;
        gNet.comm->Send(0, NetAllReady, nullptr, 0, false);
        if (count == 1) {
            gNet.game->ClearNotices();
            gNet.game->ShowDaySummary();
            gNet.startState = 2;
            gNet.gameRunning = true;
            gNet.awaitingDayStart = false;
            StartLakeClock();
        }
        return 1;
    }
    // The set-up sends the standings; the guests' acknowledgements start the day.
    gNet.game->TournamentSetup();
    return 1;
}

i32 MasterListLeave() {
    if (!gNet.game->AskNetText(2)) return 0;
    CloseMasterList();
    gNet.game->OpenMultiplayerScreen();
    gNet.game->RefreshScreen();
    LeaveNetworkGame(false);
    return 1;
}

i32 SendBoatState() {
    if (!gNet.comm) return -1;
    BoatStateMsg s = LocalBoatState();
    u8 buf[kBoatStateBytes];
    std::memcpy(buf, &s.x, 4);
    std::memcpy(buf + 4, &s.y, 4);
    std::memcpy(buf + 8, &s.word2, 4);
    std::memcpy(buf + 12, &s.word3, 4);
    std::memcpy(buf + 16, &s.action, 4);
    std::memcpy(buf + 20, &gNet.versionWord, 4);
    return gNet.comm->Send(0, NetBoatState, buf, sizeof buf, false);
}

void PumpNetworkGame() {
    if (!gNet.comm || !gNet.localId) return;
    const u32 now = gNet.game->NowMs();
    if (now - gNet.lastPump <= kPumpIntervalMs) return;
    gNet.lastPump = now;
    // 1. Drain into the dispatcher (not while a handler's modal box pumps).
    i32 result = 0;
    int failures = 0;
    bool left = false;
    while (result == 0 && gNet.comm && !gNet.dispatching) {
        u32 size = 0;
        if (gNet.comm->PeekNextMessage(&size) != 0) break;
        // One byte more than the payload, zeroed, so that texts are terminated.
        std::vector<u8> buf(std::max<u32>(size, 8) + 1, 0);
        u32 type = 0, from = 0, got = static_cast<u32>(buf.size() - 1);
        if (gNet.comm->Receive(&type, &from, buf.data(), &got, 0) != 0) {
            // A message that cannot be received is dropped after 3 tries.
            if (++failures >= 3) {
                gNet.comm->DropNextMessage();
                failures = 0;
            } else {
                gNet.game->SleepMs(10);
            }
            continue;
        }
        failures = 0;
        buf[got] = 0;
        gNet.dispatching = true;
        result = HandleNetMessage(type, from, buf.data(), got);
        gNet.dispatching = false;
    }
    if (result < 0) {
        gNet.game->RestoreMainWindow();
        gNet.game->UpdateMainWindow();
        gNet.game->MainWindowToFront();
        LeaveNetworkGame(false);
        left = true;
    }
    if (!gNet.comm) return;
    // 2. The connection.
    if (!left) {
        const i32 status = gNet.comm->GetConnectionStatus();
        if (status < 0) {
            gNet.game->UpdateMainWindow();
            gNet.game->MainWindowToFront();
            gNet.game->PumpWindowMessages();
            ShowNetNotice(kConnectionLostText, kConnectionLostMs);
            gNet.game->PostCommand(kLostConnectionCommand);
        } else if (status == 0 && gNet.localId) {
            gNet.game->ShowNetText(5);
            LeaveNetworkGame(false);
        }
    }
    if (!gNet.comm || !gNet.localId) return;
    // 3. A free game runs once the conditions screen is closed.
    if (!gNet.tournamentGame && gNet.gameRunning && !gNet.game->LakeConditionsOpen() && gNet.startState == 0)
        gNet.startState = 1;
    if (gNet.startState) AdvanceLakeClock();
    const bool host = IsGameHost();
    // 4. The host's periodic messages.
    if (host && gNet.startState) {
        if (now - gNet.lastClockSync >= kClockSyncMs) {
            gNet.lastClockSync = now;
            ClockSyncMsg t;
            if (GetLakeClock(&t)) gNet.comm->Send(0, NetClockSync, &t, 16, false);
        }
        // Nothing in the lake raises the pending flag when the weather queues
        // a record, so the host also looks for waiting records every cycle
        // (an empty take sends nothing).
        {
            const std::vector<u8> w = TakeLakeWeather();
            if (!w.empty()) gNet.comm->Send(0, NetWeather, w.data(), static_cast<u32>(w.size()), false);
            gNet.pendingWeather = false;
        }
        if (now - gNet.lastStatus > StatusIntervalMs(gNet.playerCount)) {
            gNet.lastStatus = now;
            SendBoatState();
            gNet.comm->Send(0, NetBoatStateRequest, nullptr, 0, false);
        }
    }
    // 5. The host ends the day.
    if (host && gNet.dayEndPhase == 0 && gNet.startState && gNet.game->FishingDayOver()) {
        gNet.startState = 0;
        gNet.dayEndPhase = 1;
        gNet.gameRunning = false;
        for (NetPlayerEntry& e : *gNet.players) e.readyCount = e.lakeConfirmed = 0;
        gNet.joiningClosed = false;
        DismissDayDialogs();
        gNet.comm->Send(0, NetDayOver, nullptr, 0, true);
        WaitForDayOverAcks();
        if (!gNet.players) return;
        for (NetPlayerEntry& e : *gNet.players) e.readyCount = 0;
        gNet.dayEndPhase = 2;
    }
    // 6. Guests keep saying hello until the host starts.
    if (!host && gNet.hostId && now - gNet.lastGuestHello >= kGuestHelloMs) {
        gNet.lastGuestHello = now;
        if (!gNet.gameRunning) gNet.comm->Send(gNet.hostId, NetPlayerHello, nullptr, 0, true);
        if (gNet.awaitingDayStart && gNet.startState == 0)
            gNet.comm->Send(gNet.hostId, NetPlayerReady, nullptr, 0, false);
    }
    // 7. The day-end steps everybody goes through.
    if (gNet.dayEndPhase == 2) {
        gNet.game->SetGameCursor();
        DismissDayDialogs();
        gNet.gameRunning = !host;
        gNet.dayEndPhase = 3;
        gNet.startState = 0;
        gNet.awaitingDayStart = false;
        for (NetPlayerEntry& e : *gNet.players) e.lakeConfirmed = 0;
    } else if (gNet.dayEndPhase == 3) {
        gNet.game->SetGameCursor();
        gNet.game->PostCommand(kDayOverCommand);
        gNet.dayEndPhase = 4;
    }
}

}  // namespace net
