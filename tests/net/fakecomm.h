// A comm object for the session's tests: sends are recorded, received
// messages are queued by the test, the player list is set by the test.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "net/gscomm.h"
#include "net/netsession.h"

namespace net::test {

struct SentMessage {
    u32 to, type;
    std::vector<u8> data;
    bool guaranteed;
};

// A chat text that went out: mode 0 public, 1 whispered, 2 a complaint, 3 a
// notice; `to` the player (0: everybody).
struct ChatSent {
    std::string text;
    i32 mode, to;
};

class FakeComm : public GSComm {
public:
    explicit FakeComm(u32 providerType = kProviderTcpIp) : GSComm(providerType) {}
    std::vector<SentMessage> sent;
    bool host = false;
    int failReceives = 0;  // receives that fail before one succeeds
    i32 status = 1;
    // Opening a session and the local player's id (the base class refuses).
    i32 openResult = -1;
    u32 createdId = 0;
    // With storesScores the score procedure answers 0 and keeps each input
    // record; without, the base class refuses.
    bool storesScores = false;
    std::vector<std::vector<u8>> dbInputs;

    // What the session gave for the game's name and the local player.
    std::string gameName, playerName, playerInfo, launchDirectory, launchFile;
    int opens = 0, closes = 0;
    // The user's public record (none: the base class refuses); the
    // information text set for the local player lands on its listed node.
    std::vector<u8> publicInfo;
    std::vector<std::string> infoSet;

    i32 OpenSession(const char* directory, const char* file, const char* name, u32) override {
        ++opens;
        launchDirectory = directory ? directory : "";
        launchFile = file ? file : "";
        gameName = name ? name : "";
        return openResult;
    }
    i32 GetUserPublicInfo(void* out) override {
        if (publicInfo.empty()) return GSComm::GetUserPublicInfo(out);
        std::memcpy(out, publicInfo.data(), publicInfo.size());
        return 0;
    }
    i32 SetPlayerInfo(u32 id, const char* text) override {
        infoSet.push_back(text ? text : "");
        if (GSCommPlayer* p = FindPlayer(id ? id : createdId)) p->SetInfo(text);
        return 0;
    }
    u32 CreatePlayer(const char* name, const char* info) override {
        playerName = name ? name : "";
        playerInfo = info ? info : "";
        return createdId;
    }
    i32 TournamentDBExec(const char* procedure, const void* input, u32 inputSize, void* output,
                         u32* outputSize) override {
        if (!storesScores) return GSComm::TournamentDBExec(procedure, input, inputSize, output, outputSize);
        const u8* p = static_cast<const u8*>(input);
        dbInputs.emplace_back(p, p + inputSize);
        return 0;
    }

    // Complaints about a player: his name and the text.
    std::vector<std::pair<std::string, std::string>> complaints;
    i32 SendUserComplaint(const char* player, const char* text, u32) override {
        complaints.emplace_back(player ? player : "", text ? text : "");
        return 0;
    }
    // The chat texts sent, then the complaints (addressed by the player's id).
    std::vector<ChatSent> ChatTexts() {
        std::vector<ChatSent> out;
        for (const SentMessage& m : sent) {
            const i32 mode = m.type == NetChat ? 0 : m.type == NetWhisper ? 1 : m.type == NetNotice ? 3 : -1;
            if (mode < 0 || m.data.empty() || m.data.back() != 0) continue;
            out.push_back({reinterpret_cast<const char*>(m.data.data()), mode, static_cast<i32>(m.to)});
        }
        for (const auto& [name, text] : complaints) {
            i32 id = 0;
            for (GSCommPlayer* p = players_.First(); p; p = GSCMList<GSCommPlayer>::Next(p))
                if (name == p->name) id = static_cast<i32>(p->id);
            out.push_back({text, 2, id});
        }
        return out;
    }

    i32 Send(u32 to, u32 type, const void* data, u32 size, bool guaranteed) override {
        const u8* p = static_cast<const u8*>(data);
        sent.push_back({to, type, std::vector<u8>(p, p + (p ? size : 0)), guaranteed});
        return 0;
    }
    bool IsHost() override { return host; }
    i32 GetPlayerList(GSCommPlayer** first) override {
        if (first) *first = players_.First();
        return 0;
    }
    i32 Receive(u32* type, u32* sender, void* buffer, u32* size, u32 flags) override {
        if (failReceives > 0) {
            --failReceives;
            return -2;
        }
        return GSComm::Receive(type, sender, buffer, size, flags);
    }
    i32 RemovePlayer(u32 id) override {
        Drop(id);
        return 0;
    }
    i32 GetConnectionStatus() override { return status; }
    i32 Close() override {
        ++closes;
        return 0;
    }
    void Player(u32 id, const char* name) {
        auto* p = new GSCommPlayer;
        p->id = id;
        p->SetName(name);
        AddPlayer(p);
    }
    void Drop(u32 id) {
        if (GSCommPlayer* p = FindPlayer(id)) {
            players_.Unlink(p);
            delete p;
        }
    }
    void Queue(u32 type, u32 from, const std::vector<u8>& data) {
        auto* m = new GSCMMsg(static_cast<i32>(data.size()));
        if (!data.empty()) std::memcpy(m->data, data.data(), data.size());
        m->type = type;
        m->sender = from;
        QueueMessage(m);
    }
    u32 CountSent(u32 type) const {
        u32 n = 0;
        for (const SentMessage& s : sent) n += s.type == type;
        return n;
    }
};

}  // namespace net::test
