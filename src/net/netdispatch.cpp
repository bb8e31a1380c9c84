// The dispatcher of received game messages and the small senders.
#include "net/netsession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/gamehooks.h"
#include "career/tournament.h"
#include "net/chatscreen.h"
#include "net/gsdplay.h"
#include "net/gslobnet_score.h"
#include "net/masterlistscreen.h"
#include "net/wordfilter.h"
#include "sound/soundstate.h"

namespace net {
namespace {

// The chat line's sound; a service chat notice's time; the name field of a
// service chat message (25 characters and the zero).
constexpr i32 kChatSound = 3135;
constexpr u32 kServiceChatNoticeMs = 5000;
constexpr u32 kServiceNameBytes = 26;

bool IsGuest() { return !IsGameHost(); }

void StartDayForEverybody() {
    gNet.startState = 2;
    gNet.gameRunning = true;
    gNet.awaitingDayStart = false;
    if (IsGuest()) gNet.comm->Send(gNet.hostId, NetAllReady, nullptr, 0, false);
    StartLakeClock();
}

i32 OnAllReady(u32 from) {
    if (IsGuest() && from != gNet.hostId) return 0;
    if (gNet.startState == 0) {
        if (!(gNet.tournamentGame && gNet.game->TournamentDay() == 0)) {
            gNet.startState = 1;
            return 0;
        }
    } else if (gNet.startState == 1 && gNet.tournamentGame) {
        if (!gNet.gameRunning || !gNet.awaitingDayStart)
            gNet.comm->Send(gNet.hostId, NetPlayerHello, &gNet.localId, 4, true);
        gNet.game->ClearNotices();
        gNet.game->ShowDayStart(gNet.game->TournamentDay());
    }
    StartDayForEverybody();
    return 0;
}

i32 OnPlayerHello(u32 from) {
    if (gNet.comm->ProviderType() == kProviderModem) DropStatusNotice();
    if (IsGameHost()) {
        gNet.comm->Send(0, NetHostId, &gNet.localId, 4, true);
        gNet.comm->Send(0, NetGameId, gNet.gameId, 16, true);
        if (gNet.joiningClosed) gNet.comm->Send(from, NetGameClosed, nullptr, 0, false);
        gNet.comm->Send(from, NetTournamentFlag, &gNet.tournamentGame, 4, false);
    }
    RefreshNetPlayerTable();
    if (!IsGameHost() || from == gNet.localId) return 0;
    NetPlayerEntry* row = FindNetPlayer(from);
    if (!row) return 0;
    const bool underWay = gNet.tournamentGame && gNet.game->TournamentDay() != 0;
    if (!row->lakeConfirmed && !underWay) {
        gNet.comm->Send(from, NetLakeListRequest, nullptr, 0, false);
    } else if (gNet.gameRunning && !row->lakeConfirmed && underWay) {
        row->lakeConfirmed = 1;
        SendGameStart(from);
    }
    return 0;
}

i32 OnPlayerLeft(u32 from) {
    NetPlayerEntry* row = FindNetPlayer(from);
    i32 result = 0;
    if (row) {
        row->version = 0;
        GSCommPlayer* first = nullptr;
        std::vector<u32> present;
        if (gNet.comm->GetPlayerList(&first) == 0)
            for (GSCommPlayer* p = first; p; p = GSCMList<GSCommPlayer>::Next(p)) present.push_back(p->id);
        const u32 newHost = ElectHost(from, present);
        const bool wasHost = gNet.hostId == gNet.localId;
        gNet.hostId = newHost;
        if (newHost == gNet.localId && !wasHost) {
            gNet.comm->Send(0, NetHostId, &gNet.localId, 4, false);
            result = HostTakeOver(true);
        }
    }
    if (MasterListOpen()) MasterListRemove(from);
    RefreshNetPlayerTable();
    RefreshChatPlayers();
    return result < 0 ? -1 : 0;
}

// Who hosts is the host's word: a host naming itself or its successor, a
// newcomer's first word from the host that welcomes it (the session's host
// where the provider tells it, so that another member cannot claim the
// newcomer first), or, once the host has left, the player the election picks.
bool HostIdAccepted(u32 from, u32 id) {
    if (from == gNet.hostId) return true;
    std::vector<u32> present;
    u32 sessionHost = 0;
    GSCommPlayer* first = nullptr;
    if (gNet.comm->GetPlayerList(&first) == 0)
        for (GSCommPlayer* p = first; p; p = GSCMList<GSCommPlayer>::Next(p)) {
            present.push_back(p->id);
            if (p->sessionHost) sessionHost = p->id;
        }
    if (gNet.hostId == 0) return from == id && (sessionHost == 0 || from == sessionHost);
    if (std::find(present.begin(), present.end(), gNet.hostId) != present.end()) return false;
    return id == ElectHost(gNet.hostId, present);
}

// The host checks a player's lake list against its lake: a player without
// it is told so and removed; one with it is, once the host is running,
// confirmed and sent the game's start.
void TakeLakeList(u32 from, const std::vector<u32>& ids) {
    NetPlayerEntry* row = FindNetPlayer(from);
    if (!row) return;
    if (gNet.game->LakeLoaded() && std::find(ids.begin(), ids.end(), gNet.game->LakeId()) == ids.end()) {
        row->lakeListKept = false;
        const std::string lake = LakeDisplayName();
        gNet.comm->Send(from, NetMissingLake, lake.c_str(), static_cast<u32>(lake.size() + 1), false);
        char text[160];
        std::snprintf(text, sizeof text, "Player %s is being removed because they don't have the current lake",
                      row->name);
        gNet.game->ShowText(text);
        gNet.comm->RemovePlayer(from);
        return;
    }
    if (!gNet.gameRunning) return;
    row->lakeListKept = false;
    row->lakeConfirmed = 1;
    SendGameStart(from);
}

i32 OnLakeList(u32 from, const u8* data, u32 size) {
    if (from == gNet.localId || from == gNet.hostId) return 0;
    NetPlayerEntry* row = FindNetPlayer(from);
    std::vector<u32> ids;
    if (!row || !DecodeLakeList(data, size, &ids)) return 0;
    if (!gNet.game->LakeLoaded()) {
        u32 local[kMaxLakeIds] = {};
        const u32 n = std::min<u32>(gNet.game->LakeListIds(local, kMaxLakeIds), kMaxLakeIds);
        for (u32 i = 0; i < n; ++i)
            if (std::find(ids.begin(), ids.end(), local[i]) == ids.end()) SetLocalLakeAvailable(i, false);
    }
    // A host that is not running yet (still choosing the lake or the
    // tournament) keeps the list and acts on it once it is ready, so that a
    // player who joined that early is started with the others.
    if (!gNet.gameRunning) {
        row->lakeListKept = true;
        row->keptLakeCount = static_cast<u32>(ids.size());
        std::copy(ids.begin(), ids.end(), row->keptLakeIds);
    }
    if (gNet.game->LakeLoaded() || gNet.gameRunning) TakeLakeList(from, ids);
    return 0;
}

i32 OnGameStart(const u8* data, u32 size) {
    if (IsGameHost()) return 0;
    GameStartMsg m;
    if (!DecodeGameStart(data, size, &m)) return 0;
    // The lake must be one of ours.
    if (!LakeInLocalList(m.lakeName.c_str())) return 0;
    gNet.game->ClearNotices();
    const bool pastDay0 = gNet.tournamentGame && gNet.game->TournamentDay() != 0;
    const bool sameLake = gNet.game->LakeLoaded() && strcasecmp(gNet.game->LakeName().c_str(), m.lakeName.c_str()) == 0;
    if ((!gNet.gameRunning || !sameLake) && !pastDay0) {
        const bool was = gNet.gameRunning;
        gNet.gameRunning = true;
        gNet.game->OpenLakeView();
        gNet.game->RunOneFrame();
        const bool entered = gNet.game->EnterLake(m.lakeName.c_str());
        gNet.game->ArmLakeView();
        gNet.game->CloseControlPanel();
        gNet.gameRunning = was;
        if (!entered) return 0;
    }
    if (gNet.game->LakeLoaded()) {
        gNet.game->ApplyLakeConditions(m.conditions);
        if (gNet.tournamentGame) {
            if (gNet.game->TournamentDay() == 0) gNet.awaitingDayStart = true;
            if (m.hasStatus && !(gNet.gameRunning && gNet.startState == 0)) SetTournamentStatus(m.status);
        }
        gNet.game->SetTimeScale(m.timeScale);
    }
    if (!gNet.gameRunning) {
        gNet.gameRunning = true;
        gNet.game->CloseControlPanel();
        if (gNet.tournamentGame) ShowNetNotice(kTournamentJoinedText, kTournamentJoinedMs);
        gNet.awaitingDayStart = true;
        gNet.game->OpenLakeConditions(3000);
    }
    gNet.gameRunning = true;
    return 0;
}

}  // namespace

i32 HostTakeOver(bool elected) {
    if (!gNet.gameRunning) {
        const u32 day = gNet.game->TournamentDay();
        if (!gNet.tournamentGame) {
            gNet.game->OpenLakeSelect(3000);
            return 0;
        }
        if (day == 0) {
            if (gNet.roomConditions.empty()) {
                gNet.game->OpenLakeSelect(3000);
                return 0;
            }
            switch (SetupNetworkLake(0)) {
            case 1: gNet.game->OpenMultiplayerScreen(); return -1;
            case 2:
                gNet.game->ShowNetText(17);
                gNet.game->OpenMultiplayerScreen();
                return -1;
            default: MarkPlayerReady(); return 0;
            }
        }
        if (elected) {
            gNet.game->ShowNetText(7);
            return -1;
        }
        if (gNet.game->PressTournamentContinue()) return 0;
    }
    if (gNet.gameRunning && gNet.startState == 0 && gNet.game->LakeConditionsOpen()) {
        gNet.game->DisableConditionsBack();
        if (const NetPlayerEntry* me = FindNetPlayer(gNet.localId)) gNet.game->OpenMasterList(me->name, me->id);
        if (NetPlayerEntry* me = FindNetPlayer(gNet.localId)) ++me->readyCount;
    }
    return 0;
}

void ActOnKeptLakeLists() {
    if (!gNet.comm || !gNet.players || !gNet.gameRunning || !IsGameHost()) return;
    // By id: a removal may rebuild the table under the walk.
    std::vector<std::pair<u32, std::vector<u32>>> kept;
    for (const NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) break;
        if (e.lakeListKept && e.id != gNet.localId && !e.lakeConfirmed)
            kept.emplace_back(e.id, std::vector<u32>(e.keptLakeIds, e.keptLakeIds + e.keptLakeCount));
    }
    for (const auto& [id, ids] : kept) TakeLakeList(id, ids);
}

i32 HandleNetMessage(u32 type, u32 from, const u8* data, u32 size) {
    if (!gNet.comm) return 0;
    // Size, type and sender first: a refused message does nothing at all.
    if (!AcceptMessage(type, from, gNet.hostId, size)) {
        Trace("HandleNetMessage - message %u of %u bytes from %u refused", type, size, from);
        return 0;
    }
    switch (type) {
    case NetNotice: {
        std::string text;
        if (DecodeText(data, size, &text)) gNet.game->ShowNotice(text.c_str(), 5000);
        return 0;
    }
    case NetGameStart: return OnGameStart(data, size);
    case NetClockSync: {
        ClockSyncMsg t;
        if (!DecodeClockSync(data, size, &t) || !gNet.gameRunning || !gNet.game->LakeLoaded()) return 0;
        AdvanceLakeClock();
        gNet.game->ClockSet(t);
        AdvanceLakeClock();
        return 0;
    }
    case NetHostId: {
        u32 id = 0;
        DecodeU32(data, size, &id);
        // A host id must name a player of the table (or ourselves).
        if (id != gNet.localId && !FindNetPlayer(id)) return 0;
        if (gNet.hostId == gNet.localId && gNet.localId) {
            if (id != gNet.localId) gNet.comm->Send(0, NetHostId, &gNet.localId, 4, false);
            return 0;
        }
        if (!HostIdAccepted(from, id)) return 0;
        gNet.hostId = id;
        if (gNet.hostId == gNet.localId) return HostTakeOver(false);
        return 0;
    }
    case NetAllReady: return OnAllReady(from);
    case NetPlayerReady: {
        NetPlayerEntry* row = FindNetPlayer(from);
        if (!row) return 0;
        ++row->readyCount;
        if (MasterListOpen() && row->readyCount < 2) MasterListAdd(row->name, row->id);
        return 0;
    }
    case NetDayOver:
        if (!IsGuest()) return 0;
        gNet.gameRunning = false;
        DismissDayDialogs();
        if (gNet.dayEndPhase == 0) gNet.dayEndPhase = 1;
        gNet.startState = 0;
        gNet.comm->Send(gNet.hostId, NetDayOverAck, nullptr, 0, true);
        return 0;
    case NetDayOverAck:
        if (NetPlayerEntry* row = FindNetPlayer(from)) ++row->readyCount;
        return 0;
    case NetLiveWellQuery: {
        const LiveWellReplyMsg s = gNet.game->LiveWellSummary();
        gNet.comm->Send(gNet.hostId, NetLiveWellReply, s.values, 20, false);
        return 0;
    }
    case NetLiveWellReply: return 0;
    case NetStandings: {
        std::vector<u32> words;
        if (!DecodeStandings(data, size, &words)) return 0;
        gNet.game->TournamentSetup();
        gNet.game->SetStandings(words);
        gNet.comm->Send(gNet.hostId, NetStandingsAck, nullptr, 0, true);
        gNet.startState = 1;
        return 0;
    }
    case NetStandingsAck:
        if (IsGameHost() && gNet.startState < 1) {
            gNet.startState = 1;
            gNet.comm->Send(0, NetAllReady, nullptr, 0, false);
        }
        return 0;
    case NetFinalStandings: {
        std::vector<u32> words;
        if (!DecodeStandings(data, size, &words)) return 0;
        if (gNet.dayEndPhase == 1) gNet.game->SetStandings(words);
        gNet.dayEndPhase = 2;
        return 0;
    }
    case NetLakeConditions: {
        LakeConditions c;
        if (DecodeLakeConditions(data, size, &c) && gNet.game->LakeLoaded()) gNet.game->ApplyLakeConditions(c);
        return 0;
    }
    case NetMoveToHole: {
        i32 hole = 0;
        if (gNet.tournamentGame && DecodeMoveToHole(data, size, career::kHoleCount, &hole))
            gNet.game->MoveToHole(hole);
        return 0;
    }
    case NetBoatState: {
        BoatStateMsg s;
        if (!gNet.gameRunning || !gNet.game->LakeLoaded() || !DecodeBoatState(data, size, &s)) return 0;
        NetPlayerEntry* row = FindNetPlayer(from);
        if (!row) return 0;
        row->version = s.version;
        if (row->boat) gNet.game->SetOpponentBoat(row->boat, s);
        return 0;
    }
    case NetBoatStateRequest:
        if (gNet.startState && gNet.game->LakeLoaded()) SendBoatState();
        return 0;
    case NetChat:
    case NetWhisper: {
        std::string text;
        const NetPlayerEntry* row = FindNetPlayer(from);
        if (!DecodeText(data, size, &text) || !row) return 0;
        ReceiveNetChatLine(row->name, text.c_str(), static_cast<i32>(from), type == NetWhisper);
        return 0;
    }
    case NetGameClosed:
        // Ignored while a modeless dialog window is open.
        if (!IsGuest() || gNet.game->ModelessDialogOpen()) return 0;
        gNet.hostId = 0;
        gNet.game->ShowNetText(7);
        return -1;
    case NetWeather:
        if (DecodeWeather(data, size) && gNet.game->LakeLoaded()) gNet.game->ApplyWeather(data, size);
        return 0;
    case NetTournamentFlag: {
        u32 flag = 0;
        if (DecodeU32(data, size, &flag)) gNet.tournamentGame = flag;
        return 0;
    }
    case NetHostIdRequest:
        if (IsGameHost()) gNet.comm->Send(from, NetHostId, &gNet.localId, 4, false);
        return 0;
    case NetLakeListRequest: {
        if (!IsGuest() || from == gNet.localId) return 0;
        u32 ids[kMaxLakeIds] = {};
        u32 n = std::min<u32>(gNet.game->LakeListIds(ids, kMaxLakeIds), kMaxLakeIds);
        u32 count = 0;
        while (count < n && ids[count]) ++count;
        gNet.comm->Send(from, NetLakeList, ids, 4 * count, false);
        return 0;
    }
    case NetLakeList: return OnLakeList(from, data, size);
    case NetMissingLake: {
        // Network text 9 and the host's lake; a box already open is left
        // alone. The game is left either way.
        if (!gNet.game->MessageBoxOpen()) {
            std::string name;
            DecodeText(data, size, &name);
            const std::string text = gNet.game->NetText(9) + " " + name + ".";
            gNet.game->ShowTextOk(text.c_str());
        }
        return -1;
    }
    case NetPlayerProfile: {
        u32 skill = 0;
        u8 experience[18];
        if (DecodeProfile(data, size, &skill, experience)) gNet.game->SetPlayerProfile(skill, experience);
        return 0;
    }
    case NetGameId:
        if (IsGuest()) DecodeGameId(data, size, gNet.gameId);
        return 0;
    case NetPlayerHello: return OnPlayerHello(from);
    case NetPlayerLeft: return OnPlayerLeft(from);
    case NetSessionLost:
        gNet.game->ShowNetText(6);
        LeaveNetworkGame(true);
        return -1;
    case NetServiceChat:
    case NetServiceSpecialChat:
    case NetServicePrivate: {
        ServiceChatMsg m;
        if (!DecodeServiceChat(data, size, &m)) return 0;
        char name[kServiceNameBytes] = {};
        std::snprintf(name, sizeof name, "%s", m.name.c_str());
        FilterChatText(name);
        char line[700];
        if (type == NetServiceSpecialChat) {
            PlaySoundEffect(kChatSound);
            std::snprintf(line, sizeof line, "%s: %s", name, m.text.c_str());
            gNet.game->ShowTextOk(line);
            return 0;
        }
        if (type == NetServiceChat)
            std::snprintf(line, sizeof line, "%s \n%s", name, m.text.c_str());
        else
            std::snprintf(line, sizeof line,
                          "Private message from Lobnet\n %s: %s\n\n (Alt-Tab to Lobnet to respond)", name,
                          m.text.c_str());
        gNet.game->ShowNotice(line, kServiceChatNoticeMs);
        PlaySoundEffect(kChatSound);
        return 0;
    }
    default: return 0;
    }
}

i32 SendChatText(u32 to, i32 mode, const char* text) {
    if (!gNet.comm || !text) return -1;
    const u32 type = mode == 1 ? NetWhisper : mode == 3 ? NetNotice : NetChat;
    if (mode == 2) {
        const NetPlayerEntry* row = FindNetPlayer(to);
        if (!row) return -1;
        return gNet.comm->SendUserComplaint(row->name, text, static_cast<u32>(std::strlen(text) + 1));
    }
    return gNet.comm->Send(to, type, text, static_cast<u32>(std::strlen(text) + 1), false);
}

i32 SendPlayerProfile(u32 to) {
    if (!gNet.comm) return 0;
    u8 buf[kProfileBytes] = {};
    u32 skill = 0;
    GetPlayerProfile(&skill, buf + 4);
    std::memcpy(buf, &skill, 4);
    return gNet.comm->Send(to, NetPlayerProfile, buf, sizeof buf, true);
}

i32 SendGameStart(u32 to) {
    if (!gNet.comm) return 1;
    // A guest's clock runs at the scale this start carries.
    if (gNet.tournamentGame) gNet.game->SetTimeScale(static_cast<f32>(gNet.game->DayScale()));
    gNet.comm->Send(to, NetTournamentFlag, &gNet.tournamentGame, 4, false);
    LakeConditions c{};
    gNet.game->GetLakeConditions(&c);
    const std::string lake = gNet.game->LakeName();
    std::vector<u8> buf(lake.begin(), lake.end());
    buf.push_back(0);
    const u8* cp = reinterpret_cast<const u8*>(&c);
    buf.insert(buf.end(), cp, cp + sizeof c);
    u32 status[16] = {};
    if (gNet.tournamentGame && GetTournamentStatus(status)) {
        const u8* sp = reinterpret_cast<const u8*>(status);
        buf.insert(buf.end(), sp, sp + sizeof status);
    }
    const f32 scale = gNet.game->TimeScale();
    const u8* fp = reinterpret_cast<const u8*>(&scale);
    buf.insert(buf.end(), fp, fp + 4);
    const i32 r = gNet.comm->Send(to, NetGameStart, buf.data(), static_cast<u32>(buf.size()), true);
    if (r == 0) SendPlayerProfile(to);
    return r;
}

i32 BroadcastTournamentRecord(const void* data, u32 size) {
    if (!gNet.comm) return 0;
    gNet.comm->Send(0, gNet.dayEndPhase ? NetFinalStandings : NetStandings, data, size, true);
    return 0;
}

i32 BroadcastLakeConditions(const void* data, u32 size) {
    if (!gNet.comm) return 0;
    gNet.comm->Send(0, NetLakeConditions, data, size, false);
    return 0;
}

i32 SendTournamentSignal(u32 to, u32 value) {
    if (!gNet.comm) return -1;
    return gNet.comm->Send(to, NetMoveToHole, &value, 4, true);
}

// Other messages that arrive meanwhile wait in a backlog and are dispatched
// once the answer is in (or the player has gone).
bool QueryPlayerLiveWell(u32 id, LiveWellReplyMsg* out) {
    *out = LiveWellReplyMsg{};
    if (!gNet.comm || !IsGameHost() || !FindNetPlayer(id)) return false;
    struct Held {
        u32 type, from;
        std::vector<u8> data;
    };
    std::vector<Held> backlog;
    bool answered = false;
    gNet.comm->Send(id, NetLiveWellQuery, nullptr, 0, false);
    gNet.game->SleepMs(250);
    for (int pass = 0; pass < 5 && !answered && gNet.comm; ++pass) {
        for (int tries = 0; tries < 100 && !answered && gNet.comm; ++tries) {
            u32 size = 0;
            if (gNet.comm->PeekNextMessage(&size) != 0) {
                gNet.game->PumpWindowMessages();
                gNet.game->SleepMs(50);
                continue;
            }
            std::vector<u8> buf(std::max<u32>(size, 8) + 1, 0);
            u32 type = 0, from = 0, got = static_cast<u32>(buf.size() - 1);
            if (gNet.comm->Receive(&type, &from, buf.data(), &got, 0) != 0) {
                gNet.comm->DropNextMessage();
                Trace("QueryPlayerLiveWell - receive failed");
                continue;
            }
            if (type == NetLiveWellReply && from == id && DecodeLiveWellReply(buf.data(), got, out)) {
                answered = true;
                break;
            }
            buf.resize(got);
            const bool leaver = type == NetPlayerLeft && from == id;
            backlog.push_back(Held{type, from, std::move(buf)});
            if (leaver) {
                pass = 5;
                break;
            }
        }
        if (!answered && pass < 4 && gNet.comm) {
            gNet.comm->Send(id, NetLiveWellQuery, nullptr, 0, false);
            gNet.game->SleepMs(150);
            gNet.game->PumpWindowMessages();
        }
    }
    if (answered) {
        // The answer is stored with the online service's scores. A refused
        // score's message box pumps frames; nothing is dispatched meanwhile,
        // so the held messages below still come first.
        const bool was = gNet.dispatching;
        gNet.dispatching = true;
        UploadScore(id, *out);
        gNet.dispatching = was;
    }
    for (Held& h : backlog) {
        h.data.push_back(0);
        if (HandleNetMessage(h.type, h.from, h.data.data(), static_cast<u32>(h.data.size() - 1)) < 0) {
            LeaveNetworkGame(false);
            break;
        }
    }
    return answered;
}

}  // namespace net
