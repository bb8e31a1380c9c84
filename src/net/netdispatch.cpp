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

bool IsGuest(NetSession& s) { return !IsGameHost(s); }

// Moves this player to startState 2, the day under way, and restarts the lake clock. A guest also
// sends NetAllReady back to the host, whose own OnAllReady takes it as a step; a host sends
// nothing here.
void StartDayForEverybody(NetSession& s) {
    s.startState = 2;
    s.gameRunning = true;
    s.awaitingDayStart = false;
    if (IsGuest(s)) s.comm->Send(s.hostId, NetAllReady, nullptr, 0, false);
    StartLakeClock();
}

// Steps startState from 0 (waiting) through 1 (armed) to 2 (started). A tournament on day 0 goes
// from 0 to 2 on one message. A fishing trip needs two: the first sets 1 and returns, the second
// starts the day. A guest listens to its host alone, while a host takes the word from any player.
i32 OnAllReady(NetSession& s, u32 from) {
    const bool guest = IsGuest(s);
    if (guest && from != s.hostId) return 0;
    const bool underWay = s.facts.tournament && gSession.tournament.day != 0;
    if (s.startState == 0) {
        if (!underWay && s.facts.tournament) {
            StartDayForEverybody(s);
            return 0;
        }
        s.startState = 1;
        // A later tournament day starts with the host's one word from its
        // ready list: a guest, back at 0 since the last day's end, starts
        // on it rather than wait for a second word that nobody sends.
        if (!(guest && underWay)) return 0;
    }
    // State 1 in a tournament is reached from NetStandings, from a guest's step just above or, on
    // the host, from NetStandingsAck or its own first step. The day's opening is shown here,
    // before the clock starts.
    if (s.startState == 1 && s.facts.tournament) {
        // NetDayOver clears gameRunning, so a guest coming out of a finished day greets the host
        // again. The id in the message is not read by OnPlayerHello, which goes by the sender.
        if (!s.gameRunning || !s.awaitingDayStart)
            s.comm->Send(s.hostId, NetPlayerHello, &s.localId, 4, true);
        s.game.ClearNotices();
        s.game.ShowDayStart(gSession.tournament.day);
    }
    StartDayForEverybody(s);
    return 0;
}

// The host answers a greeting with its identity, the game id and the game type, then either asks
// for the player's lakes or sends the game's start. A guest just rebuilds its player table.
i32 OnPlayerHello(NetSession& s, u32 from) {
    if (s.comm->ProviderType() == kProviderModem) DropStatusNotice();
    if (IsGameHost(s)) {
        // Destination 0 is the one the broadcast senders below use, so players already present
        // hear the host's id and the game id again; the two messages after these go to the
        // newcomer alone.
        s.comm->Send(0, NetHostId, &s.localId, 4, true);
        s.comm->Send(0, NetGameId, s.gameId, 16, true);
        if (s.joiningClosed) s.comm->Send(from, NetGameClosed, nullptr, 0, false);
        s.comm->Send(from, NetTournamentFlag, &s.facts.tournament, 4, false);
    }
    // The table must be rebuilt before the lookup below, or a newcomer would have no row yet and
    // get no answer about the lake.
    RefreshNetPlayerTable(s);
    if (!IsGameHost(s) || from == s.localId) return 0;
    NetPlayerEntry* row = FindNetPlayer(s, from);
    if (!row) return 0;
    // On day 0 or on a trip the newcomer must first prove that it has the lake, through
    // NetLakeListRequest and TakeLakeList. On a later tournament day it is confirmed without that
    // check, provided the game is running; between days neither branch applies.
    const bool underWay = s.facts.tournament && gSession.tournament.day != 0;
    if (!row->lakeConfirmed && !underWay) {
        s.comm->Send(from, NetLakeListRequest, nullptr, 0, false);
    } else if (s.gameRunning && !row->lakeConfirmed && underWay) {
        // Set before sending, so that a repeated greeting from the same player matches neither
        // branch and brings no second start.
        row->lakeConfirmed = 1;
        SendGameStart(s, from);
    }
    return 0;
}

// Elects a host among those still present, takes over if the choice falls on this player, then
// refreshes the windows and the table. A failed takeover is kept in result so that the clean-up
// below still runs before -1 is returned.
i32 OnPlayerLeft(NetSession& s, u32 from) {
    NetPlayerEntry* row = FindNetPlayer(s, from);
    i32 result = 0;
    if (row) {
        row->version = 0;
        GSCommPlayer* first = nullptr;
        std::vector<u32> present;
        // If the provider cannot give its list, present stays empty and the election runs with
        // nobody in it.
        if (s.comm->GetPlayerList(&first) == 0)
            for (GSCommPlayer* p = first; p; p = GSCMList<GSCommPlayer>::Next(p)) present.push_back(p->id);
        const u32 newHost = ElectHost(s, from, present);
        const bool wasHost = s.hostId == s.localId;
        s.hostId = newHost;
        NoteHost(s);
        // The takeover runs just on the change to host. A host that sees a guest leave and is
        // elected again neither announces itself nor repeats the set-up.
        if (newHost == s.localId && !wasHost) {
            s.comm->Send(0, NetHostId, &s.localId, 4, false);
            result = HostTakeOver(s, true);
        }
    }
    if (MasterListOpen()) MasterListRemove(from);
    RefreshNetPlayerTable(s);
    RefreshChatPlayers(s);
    return result < 0 ? -1 : 0;
}

// Who hosts is the host's word: a host naming itself or its successor, a
// newcomer's first word from the host that welcomes it (the session's host
// where the provider tells it, so that another member cannot claim the
// newcomer first), or, once the host has left, the player the election picks.
bool HostIdAccepted(NetSession& s, u32 from, u32 id) {
    if (from == s.hostId) return true;
    std::vector<u32> present;
    u32 sessionHost = 0;
    GSCommPlayer* first = nullptr;
    if (s.comm->GetPlayerList(&first) == 0)
        for (GSCommPlayer* p = first; p; p = GSCMList<GSCommPlayer>::Next(p)) {
            present.push_back(p->id);
            if (p->sessionHost) sessionHost = p->id;
        }
    // No host is known yet, so a player may name itself alone. If the provider marks player 5 as
    // session host, 5 naming 5 is accepted, while 7 naming 7 or 5 naming 7 is refused.
    if (s.hostId == 0) return from == id && (sessionHost == 0 || from == sessionHost);
    // While the known host is still in the provider's list, nobody else can replace it; its own
    // word was accepted at the top.
    if (std::find(present.begin(), present.end(), s.hostId) != present.end()) return false;
    return id == ElectHost(s, s.hostId, present);
}

// The host checks a player's lake list against its lake: a player without
// it is told so and removed; one with it is, once the host is running,
// confirmed and sent the game's start.
void TakeLakeList(NetSession& s, u32 from, const std::vector<u32>& ids) {
    // The row is looked up by id because ActOnKeptLakeLists works from copies, and the player may
    // have gone since they were made.
    NetPlayerEntry* row = FindNetPlayer(s, from);
    if (!row) return;
    if (s.game.LakeLoaded() && std::find(ids.begin(), ids.end(), s.game.LakeId()) == ids.end()) {
        row->lakeListKept = false;
        const std::string lake = LakeDisplayName();
        // The lake's name must go out before RemovePlayer, since the player shows it in the
        // message box that tells why the game is left. The length counts the closing zero.
        s.comm->Send(from, NetMissingLake, lake.c_str(), static_cast<u32>(lake.size() + 1), false);
        char text[160];
        std::snprintf(text, sizeof text, "Player %s is being removed because they don't have the current lake",
                      row->name);
        s.game.ShowText(text);
        s.comm->RemovePlayer(from);
        return;
    }
    // The lake is not refused, but there is no running game to start the player in. The kept list
    // stays marked, so ActOnKeptLakeLists can return to it.
    if (!s.gameRunning) return;
    row->lakeListKept = false;
    row->lakeConfirmed = 1;
    SendGameStart(s, from);
}

// Handles a player's answer to NetLakeListRequest. Before a lake is loaded it narrows this
// player's own choice of lakes; after that it checks the sender against the loaded lake.
i32 OnLakeList(NetSession& s, u32 from, const u8* data, u32 size) {
    if (from == s.localId || from == s.hostId) return 0;
    NetPlayerEntry* row = FindNetPlayer(s, from);
    std::vector<u32> ids;
    if (!row || !DecodeLakeList(data, size, &ids)) return 0;
    if (!s.game.LakeLoaded()) {
        u32 local[kMaxLakeIds] = {};
        const u32 n = std::min<u32>(s.game.LakeListIds(local, kMaxLakeIds), kMaxLakeIds);
        // Lakes the sender lacks are switched off by their index in the local list. With local ids
        // 11, 12, 13 and a sender who has 11 and 13, index 1 is switched off. Nothing is switched
        // on here, so lists from several players leave the lakes they have in common.
        for (u32 i = 0; i < n; ++i)
            if (std::find(ids.begin(), ids.end(), local[i]) == ids.end()) SetLocalLakeAvailable(i, false);
    }
    // A host that is not running yet (still choosing the lake or the
    // tournament) keeps the list and acts on it once it is ready, so that a
    // player who joined that early is started with the others.
    if (!s.gameRunning) {
        // Marked as kept before TakeLakeList is called below. With a lake loaded but no running
        // game that call can still remove the player, and it then clears the mark itself.
        row->lakeListKept = true;
        row->keptLakeCount = static_cast<u32>(ids.size());
        std::copy(ids.begin(), ids.end(), row->keptLakeIds);
    }
    if (s.game.LakeLoaded() || s.gameRunning) TakeLakeList(s, from, ids);
    return 0;
}

// Brings a guest into the host's game, or refreshes one already in it. A first start enters the
// lake; a repeated start for the same lake just updates conditions, tournament status and time
// scale.
i32 OnGameStart(NetSession& s, const u8* data, u32 size) {
    if (IsGameHost(s)) return 0;
    GameStartMsg m;
    if (!DecodeGameStart(data, size, &m)) return 0;
    // The lake must be one of ours.
    if (!LakeInLocalList(m.lakeName.c_str())) return 0;
    s.game.ClearNotices();
    const bool pastDay0 = s.facts.tournament && gSession.tournament.day != 0;
    const bool sameLake = s.game.LakeLoaded() && strcasecmp(s.game.LakeName().c_str(), m.lakeName.c_str()) == 0;
    // Past day 0 of a tournament the lake is not entered again, even though NetDayOver has cleared
    // gameRunning.
    if ((!s.gameRunning || !sameLake) && !pastDay0) {
        // gameRunning is raised just while the lake is being entered and then put back, because
        // the test further down relies on the old value to recognise a first start. If entering
        // fails, the guest is left as it was.
        const bool was = s.gameRunning;
        s.gameRunning = true;
        s.game.OpenLakeView();
        s.game.RunOneFrame();
        const bool entered = s.game.EnterLake(m.lakeName.c_str());
        s.game.ArmLakeView();
        s.game.CloseControlPanel();
        s.gameRunning = was;
        if (!entered) return 0;
    }
    if (s.game.LakeLoaded()) {
        s.game.ApplyLakeConditions(m.conditions);
        if (s.facts.tournament) {
            if (gSession.tournament.day == 0) s.awaitingDayStart = true;
            // A start repeated while the game runs but the day has not begun (startState 0) leaves
            // the tournament status alone.
            if (m.hasStatus && !(s.gameRunning && s.startState == 0)) SetTournamentStatus(m.status);
        }
        s.game.SetTimeScale(m.timeScale);
    }
    if (!s.gameRunning) {
        s.gameRunning = true;
        s.game.CloseControlPanel();
        if (s.facts.tournament) ShowNetNotice(s, kTournamentJoinedText, kTournamentJoinedMs);
        s.awaitingDayStart = true;
        s.game.OpenLakeConditions(3000);
    }
    s.gameRunning = true;
    return 0;
}

}  // namespace

// Continues the set-up at the point the game has reached once this player is host. elected is true
// after a host left and false when a NetHostId named this player. A result of -1 means the game
// must be left; callers pass it on.
i32 HostTakeOver(NetSession& s, bool elected) {
    if (!s.gameRunning) {
        const u32 day = gSession.tournament.day;
        if (!s.facts.tournament) {
            s.game.OpenLakeSelect(3000);
            return 0;
        }
        if (day == 0) {
            // Without room conditions there is nothing to build the lake from, so the new host
            // picks a lake by hand.
            if (s.roomConditions.empty()) {
                s.game.OpenLakeSelect(3000);
                return 0;
            }
            // Results 1 and 2 both return to the multiplayer screen and give up the game, 2 with a
            // text first; other results count this player as ready.
            switch (SetupNetworkLake(s, 0)) {
            case 1: s.game.OpenMultiplayerScreen(); return -1;
            case 2:
                s.game.ShowNetText(17);
                s.game.OpenMultiplayerScreen();
                return -1;
            default: MarkPlayerReady(s); return 0;
            }
        }
        // Between the days of a tournament a player elected after the host's departure cannot
        // carry on, while one named by NetHostId goes on through the continue button.
        if (elected) {
            s.game.ShowNetText(7);
            return -1;
        }
        if (s.game.PressTournamentContinue()) return 0;
    }
    // The game runs but the day has not started. The new host loses the way back, gets the list of
    // ready players with itself in it, and is counted ready. The row is looked up again so that no
    // pointer is held across the opening of the list.
    if (s.gameRunning && s.startState == 0 && s.game.LakeConditionsOpen()) {
        s.game.DisableConditionsBack();
        if (const NetPlayerEntry* me = FindNetPlayer(s, s.localId)) s.game.OpenMasterList(me->name, me->id);
        if (NetPlayerEntry* me = FindNetPlayer(s, s.localId)) ++me->readyCount;
    }
    return 0;
}

// Works through the lake lists that OnLakeList put aside, once the host's game runs. It copies
// them first and then calls TakeLakeList, which clears the mark, so a second call finds nothing
// left to do for those players.
void ActOnKeptLakeLists(NetSession& s) {
    if (!s.comm || !s.players || !s.gameRunning || !IsGameHost(s)) return;
    // By id: a removal may rebuild the table under the walk.
    std::vector<std::pair<u32, std::vector<u32>>> kept;
    for (const NetPlayerEntry& e : *s.players) {
        if (e.id == 0) break;
        if (e.lakeListKept && e.id != s.localId && !e.lakeConfirmed)
            kept.emplace_back(e.id, std::vector<u32>(e.keptLakeIds, e.keptLakeIds + e.keptLakeCount));
    }
    for (const auto& [id, ids] : kept) TakeLakeList(s, id, ids);
}

// Dispatches one received message. It returns 0 when the message was handled or ignored and a
// negative value when the game must be left, which QueryPlayerLiveWell answers with
// LeaveNetworkGame.
i32 HandleNetMessage(NetSession& s, u32 type, u32 from, const u8* data, u32 size) {
    if (!s.comm) return 0;
    NoteHost(s);
    // Size, type and sender first: a refused message does nothing at all.
    if (!AcceptMessage(type, from, s.hostId, size)) {
        Trace("HandleNetMessage - message %u of %u bytes from %u refused", type, size, from);
        return 0;
    }
    switch (type) {
    case NetNotice: {
        std::string text;
        if (DecodeText(data, size, &text)) s.game.ShowNotice(text.c_str(), 5000);
        return 0;
    }
    case NetGameStart: return OnGameStart(s, data, size);
    case NetClockSync: {
        ClockSyncMsg t;
        if (!DecodeClockSync(data, size, &t) || !s.gameRunning || !s.game.LakeLoaded()) return 0;
        AdvanceLakeClock();
        s.game.ClockSet(t);
        AdvanceLakeClock();
        return 0;
    }
    case NetHostId: {
        u32 id = 0;
        DecodeU32(data, size, &id);
        // A host id must name a player of the table (or ourselves).
        if (id != s.localId && !FindNetPlayer(s, id)) return 0;
        // A host does not yield to another claim; it repeats its own id to everybody. The test of
        // localId keeps a player whose two ids are both still 0 from passing for the host.
        if (s.hostId == s.localId && s.localId) {
            if (id != s.localId) s.comm->Send(0, NetHostId, &s.localId, 4, false);
            return 0;
        }
        if (!HostIdAccepted(s, from, id)) return 0;
        s.hostId = id;
        NoteHost(s);
        if (s.hostId == s.localId) return HostTakeOver(s, false);
        return 0;
    }
    case NetAllReady: return OnAllReady(s, from);
    case NetPlayerReady: {
        NetPlayerEntry* row = FindNetPlayer(s, from);
        if (!row) return 0;
        ++row->readyCount;
        // The count is raised first, so a player going from 0 to 1 is added to the list and one
        // going from 1 to 2 is not added twice.
        if (MasterListOpen() && row->readyCount < 2) MasterListAdd(row->name, row->id);
        return 0;
    }
    case NetDayOver:
        if (!IsGuest(s)) return 0;
        s.gameRunning = false;
        DismissDayDialogs();
        // The phase goes from 0 to 1 here and to 2 with NetFinalStandings; a repeated message does
        // not set it back. startState returns to 0 so that the next all-ready counts as a new
        // day's.
        if (s.dayEndPhase == 0) s.dayEndPhase = 1;
        s.startState = 0;
        s.comm->Send(s.hostId, NetDayOverAck, nullptr, 0, true);
        return 0;
    case NetDayOverAck:
        if (NetPlayerEntry* row = FindNetPlayer(s, from)) ++row->readyCount;
        return 0;
    case NetLiveWellQuery: {
        const LiveWellReplyMsg summary = s.game.LiveWellSummary();
        s.comm->Send(s.hostId, NetLiveWellReply, summary.values, 20, false);
        return 0;
    }
    // The awaited reply is read by the loop in QueryPlayerLiveWell. One that reaches this point
    // came too late or answers a repeated query, and is dropped.
    case NetLiveWellReply: return 0;
    case NetStandings: {
        std::vector<u32> words;
        if (!DecodeStandings(data, size, &words)) return 0;
        s.game.TournamentSetup();
        s.game.SetStandings(words);
        s.comm->Send(s.hostId, NetStandingsAck, nullptr, 0, true);
        // State 1 makes the host's next NetAllReady show the new day and start it.
        s.startState = 1;
        return 0;
    }
    case NetStandingsAck:
        // The first acknowledgement takes the host from 0 to 1 and sends the all-ready; with three
        // guests the second and third find 1 and send nothing.
        if (IsGameHost(s) && s.startState < 1) {
            s.startState = 1;
            s.comm->Send(0, NetAllReady, nullptr, 0, false);
        }
        return 0;
    case NetFinalStandings: {
        std::vector<u32> words;
        if (!DecodeStandings(data, size, &words)) return 0;
        // The standings are taken once per day's end: the first message finds phase 1 and sets 2,
        // so a repeat changes nothing.
        if (s.dayEndPhase == 1) s.game.SetStandings(words);
        s.dayEndPhase = 2;
        return 0;
    }
    case NetLakeConditions: {
        LakeConditions c;
        if (DecodeLakeConditions(data, size, &c) && s.game.LakeLoaded()) s.game.ApplyLakeConditions(c);
        return 0;
    }
    case NetMoveToHole: {
        i32 hole = 0;
        if (s.facts.tournament && DecodeMoveToHole(data, size, career::kHoleCount, &hole))
            s.game.MoveToHole(hole);
        return 0;
    }
    case NetBoatState: {
        BoatStateMsg state;
        if (!s.gameRunning || !s.game.LakeLoaded() || !DecodeBoatState(data, size, &state)) return 0;
        NetPlayerEntry* row = FindNetPlayer(s, from);
        if (!row) return 0;
        row->version = state.version;
        if (row->boat) s.game.SetOpponentBoat(row->boat, state);
        return 0;
    }
    case NetBoatStateRequest:
        if (s.startState && s.game.LakeLoaded()) SendBoatState(s);
        return 0;
    case NetChat:
    case NetWhisper: {
        std::string text;
        const NetPlayerEntry* row = FindNetPlayer(s, from);
        if (!DecodeText(data, size, &text) || !row) return 0;
        ReceiveNetChatLine(s, row->name, text.c_str(), static_cast<i32>(from), type == NetWhisper);
        return 0;
    }
    case NetGameClosed:
        // Ignored while a modeless dialog window is open.
        if (!IsGuest(s) || s.game.ModelessDialogOpen()) return 0;
        s.hostId = 0;
        NoteHost(s);
        s.game.ShowNetText(7);
        return -1;
    case NetWeather:
        if (DecodeWeather(data, size) && s.game.LakeLoaded()) s.game.ApplyWeather(data, size);
        return 0;
    case NetTournamentFlag: {
        u32 flag = 0;
        if (DecodeU32(data, size, &flag)) s.facts.tournament = flag;
        return 0;
    }
    case NetHostIdRequest:
        if (IsGameHost(s)) s.comm->Send(from, NetHostId, &s.localId, 4, false);
        return 0;
    case NetLakeListRequest: {
        if (!IsGuest(s) || from == s.localId) return 0;
        u32 ids[kMaxLakeIds] = {};
        u32 n = std::min<u32>(s.game.LakeListIds(ids, kMaxLakeIds), kMaxLakeIds);
        u32 count = 0;
        while (count < n && ids[count]) ++count;
        s.comm->Send(from, NetLakeList, ids, 4 * count, false);
        return 0;
    }
    case NetLakeList: return OnLakeList(s, from, data, size);
    case NetMissingLake: {
        // Network text 9 and the host's lake; a box already open is left
        // alone. The game is left either way.
        if (!s.game.MessageBoxOpen()) {
            std::string name;
            DecodeText(data, size, &name);
            const std::string text = s.game.NetText(9) + " " + name + ".";
            s.game.ShowTextOk(text.c_str());
        }
        return -1;
    }
    case NetPlayerProfile: {
        u32 skill = 0;
        u8 experience[18];
        if (DecodeProfile(data, size, &skill, experience)) s.game.SetPlayerProfile(skill, experience);
        return 0;
    }
    case NetGameId:
        // The host keeps its own game id, as it is the one that hands the id out in OnPlayerHello.
        if (IsGuest(s)) DecodeGameId(data, size, s.gameId);
        return 0;
    case NetPlayerHello: return OnPlayerHello(s, from);
    case NetPlayerLeft: return OnPlayerLeft(s, from);
    case NetSessionLost:
        s.game.ShowNetText(6);
        LeaveNetworkGame(s, true);
        return -1;
    case NetServiceChat:
    case NetServiceSpecialChat:
    case NetServicePrivate: {
        ServiceChatMsg m;
        if (!DecodeServiceChat(data, size, &m)) return 0;
        char name[kServiceNameBytes] = {};
        // The name is cut to fit the fixed array before the filter works on it in place.
        std::snprintf(name, sizeof name, "%s", m.name.c_str());
        FilterChatText(name);
        char line[700];
        if (type == NetServiceSpecialChat) {
            PlaySoundEffect(kChatSound);
            std::snprintf(line, sizeof line, "%s: %s", name, m.text.c_str());
            s.game.ShowTextOk(line);
            return 0;
        }
        if (type == NetServiceChat)
            std::snprintf(line, sizeof line, "%s \n%s", name, m.text.c_str());
        else
            std::snprintf(line, sizeof line,
                          "Private message from Lobnet\n %s: %s\n\n (Alt-Tab to Lobnet to respond)", name,
                          m.text.c_str());
        s.game.ShowNotice(line, kServiceChatNoticeMs);
        PlaySoundEffect(kChatSound);
        return 0;
    }
    default: return 0;
    }
}

// Mode 1 sends a whisper, 2 a complaint, 3 a notice, and other values plain chat. A complaint goes
// through its own call with the player's name instead of the id, so it fails with -1 if the player
// is not in the table. Lengths count the closing zero.
i32 SendChatText(NetSession& s, u32 to, i32 mode, const char* text) {
    if (!s.comm || !text) return -1;
    const u32 type = mode == 1 ? NetWhisper : mode == 3 ? NetNotice : NetChat;
    if (mode == 2) {
        const NetPlayerEntry* row = FindNetPlayer(s, to);
        if (!row) return -1;
        return s.comm->SendUserComplaint(row->name, text, static_cast<u32>(std::strlen(text) + 1));
    }
    return s.comm->Send(to, type, text, static_cast<u32>(std::strlen(text) + 1), false);
}

// The skill fills the first 4 bytes and the experience follows from byte 4; the receiving side
// must decode the same layout.
i32 SendPlayerProfile(NetSession& s, u32 to) {
    if (!s.comm) return 0;
    u8 buf[kProfileBytes] = {};
    u32 skill = 0;
    GetPlayerProfile(&skill, buf + 4);
    std::memcpy(buf, &skill, 4);
    return s.comm->Send(to, NetPlayerProfile, buf, sizeof buf, true);
}

// Sends one player all that OnGameStart needs, followed by the profile. It returns 1 without a
// connection, otherwise the result of sending the start, where 0 means success.
i32 SendGameStart(NetSession& s, u32 to) {
    if (!s.comm) return 1;
    // A guest's clock runs at the scale this start carries.
    if (s.facts.tournament) s.game.SetTimeScale(static_cast<f32>(s.game.DayScale()));
    // The game type must arrive before the start, because OnGameStart reads it to decide about the
    // tournament status and the notice.
    s.comm->Send(to, NetTournamentFlag, &s.facts.tournament, 4, false);
    LakeConditions c{};
    s.game.GetLakeConditions(&c);
    const std::string lake = s.game.LakeName();
    // The message is the lake's name with a zero, the conditions, in a tournament 64 bytes of
    // status (16 words of 4), and last the time scale. The name "Oak" puts the conditions at byte
    // 4. DecodeGameStart has to follow any change of this order.
    std::vector<u8> buf(lake.begin(), lake.end());
    buf.push_back(0);
    const u8* cp = reinterpret_cast<const u8*>(&c);
    buf.insert(buf.end(), cp, cp + sizeof c);
    u32 status[16] = {};
    if (s.facts.tournament && GetTournamentStatus(status)) {
        const u8* sp = reinterpret_cast<const u8*>(status);
        buf.insert(buf.end(), sp, sp + sizeof status);
    }
    const f32 scale = s.game.TimeScale();
    const u8* fp = reinterpret_cast<const u8*>(&scale);
    buf.insert(buf.end(), fp, fp + 4);
    const i32 r = s.comm->Send(to, NetGameStart, buf.data(), static_cast<u32>(buf.size()), true);
    if (r == 0) SendPlayerProfile(s, to);
    return r;
}

// The sender's dayEndPhase picks the type: 0 sends the standings that prepare a day, anything else
// the final ones. The result is 0 even if sending fails.
i32 BroadcastTournamentRecord(NetSession& s, const void* data, u32 size) {
    if (!s.comm) return 0;
    s.comm->Send(0, s.dayEndPhase ? NetFinalStandings : NetStandings, data, size, true);
    return 0;
}

i32 BroadcastLakeConditions(NetSession& s, const void* data, u32 size) {
    if (!s.comm) return 0;
    s.comm->Send(0, NetLakeConditions, data, size, false);
    return 0;
}

// The value travels as the hole number of NetMoveToHole, which receivers act on just in a
// tournament.
i32 SendTournamentSignal(NetSession& s, u32 to, u32 value) {
    if (!s.comm) return -1;
    return s.comm->Send(to, NetMoveToHole, &value, 4, true);
}

// Other messages that arrive meanwhile wait in a backlog and are dispatched
// once the answer is in (or the player has gone).
bool QueryPlayerLiveWell(NetSession& s, u32 id, LiveWellReplyMsg* out) {
    *out = LiveWellReplyMsg{};
    if (!s.comm || !IsGameHost(s) || !FindNetPlayer(s, id)) return false;
    struct Held {
        u32 type, from;
        std::vector<u8> data;
    };
    std::vector<Held> backlog;
    bool answered = false;
    s.comm->Send(id, NetLiveWellQuery, nullptr, 0, false);
    s.game.SleepMs(250);
    // Five passes of 100 tries with 50 ms of sleep wait about 25 seconds on an empty queue. The
    // query is sent again after each of the first four passes. The connection is tested on each
    // turn because window messages are handled in between.
    for (int pass = 0; pass < 5 && !answered && s.comm; ++pass) {
        for (int tries = 0; tries < 100 && !answered && s.comm; ++tries) {
            u32 size = 0;
            if (s.comm->PeekNextMessage(&size) != 0) {
                s.game.PumpWindowMessages();
                s.game.SleepMs(50);
                continue;
            }
            // The buffer holds at least 8 bytes and one more that stays zero, so text is always
            // terminated. A size of 3 gives 9 bytes, of which 8 are offered to Receive.
            std::vector<u8> buf(std::max<u32>(size, 8) + 1, 0);
            u32 type = 0, from = 0, got = static_cast<u32>(buf.size() - 1);
            if (s.comm->Receive(&type, &from, buf.data(), &got, 0) != 0) {
                // Without this the same unreadable message would be peeked again on the next try.
                s.comm->DropNextMessage();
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
                // The break leaves the inner loop alone; setting pass to 5 ends the outer one too
                // and prevents another query. The departure itself waits in the backlog, so the
                // table is updated when it is dispatched.
                pass = 5;
                break;
            }
        }
        if (!answered && pass < 4 && s.comm) {
            s.comm->Send(id, NetLiveWellQuery, nullptr, 0, false);
            s.game.SleepMs(150);
            s.game.PumpWindowMessages();
        }
    }
    if (answered) {
        // The answer is stored with the online service's scores. A refused
        // score's message box pumps frames; nothing is dispatched meanwhile,
        // so the held messages below still come first.
        const bool was = s.dispatching;
        s.dispatching = true;
        UploadScore(s, id, *out);
        s.dispatching = was;
    }
    // Held messages are dispatched in the order they arrived. Each gets its closing zero back,
    // which the size passed on leaves out. The first negative result leaves the game and drops the
    // rest.
    for (Held& h : backlog) {
        h.data.push_back(0);
        if (HandleNetMessage(s, h.type, h.from, h.data.data(), static_cast<u32>(h.data.size() - 1)) < 0) {
            LeaveNetworkGame(s, false);
            break;
        }
    }
    return answered;
}

}  // namespace net
