// Hostile clients against the lobby service over loopback: a client speaks
// the frames by hand, opening rooms by the hundred, closing a room it does
// not own, filing complaints and scores without end; the service forgets the
// rooms once empty, lets only the room's owner close it and keeps every
// client to its quotas, while the honest players go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "raw_client.h"
#include "service/service.h"

namespace {

using lobbytest::Admin;
using lobbytest::RawClient;

class LobbyHostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        lobby::ServiceConfig config;
        config.helloTimeoutMs = 300;
        Start(config);
    }
    void Start(const lobby::ServiceConfig& config) {
        service_ = std::make_unique<lobby::Service>();
        ASSERT_TRUE(service_->Start(config));
        thread_ = std::thread([this] { service_->Run(); });
    }
    void TearDown() override {
        service_->Stop();
        thread_.join();
    }
    // Another service in its place.
    void Restart(const lobby::ServiceConfig& config) {
        TearDown();
        Start(config);
    }
    template <class Cond>
    bool WaitFor(Cond cond, int seconds = 3, int pollMs = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
        return false;
    }
    std::unique_ptr<lobby::Service> service_;
    std::thread thread_;
};

// A client walking through hundreds of rooms leaves none behind; a room with
// players stays until the last one leaves.
TEST_F(LobbyHostileTest, EmptyRoomsAreForgotten) {
    RawClient stay(service_->Port());
    ASSERT_EQ(stay.Hello(7, "Ann"), lobby::kWelcome);
    for (uint32_t room = 1000; room < 1300; ++room) {
        RawClient c(service_->Port());
        ASSERT_EQ(c.Hello(room, "Mal"), lobby::kWelcome) << room;
    }
    EXPECT_TRUE(WaitFor([&] { return service_->RoomCount() == 1; })) << service_->RoomCount();
    // The honest player is still served in its room.
    RawClient bo(service_->Port());
    EXPECT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
}

// Only the owner (the first slot) closes or reopens its room.
TEST_F(LobbyHostileTest, OnlyTheOwnerClosesAndReopensTheRoom) {
    RawClient owner(service_->Port()), guest(service_->Port());
    ASSERT_EQ(owner.Hello(7, "Ann"), lobby::kWelcome);
    ASSERT_EQ(guest.Hello(7, "Mal"), lobby::kWelcome);
    guest.SetState(1);
    {
        RawClient late(service_->Port());
        EXPECT_EQ(late.Hello(7, "Bo"), lobby::kWelcome);
    }
    owner.SetState(1);
    {
        RawClient late(service_->Port());
        EXPECT_EQ(late.Hello(7, "Cy"), lobby::kKicked);
    }
    guest.SetState(2);
    {
        RawClient late(service_->Port());
        EXPECT_EQ(late.Hello(7, "Di"), lobby::kKicked);
    }
    owner.SetState(2);
    RawClient late(service_->Port());
    EXPECT_EQ(late.Hello(7, "Ed"), lobby::kWelcome);
}

// Connections that never say hello: past the cap for one address the
// newcomers are closed unread, and the others after the hello time-out;
// a player already in a room is served throughout and a new one gets in.
TEST_F(LobbyHostileTest, SilentConnectionsAreCappedAndTimedOut) {
    RawClient ann(service_->Port());
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<RawClient>(service_->Port()));
    const auto start = std::chrono::steady_clock::now();
    for (auto& c : silent) EXPECT_TRUE(c->Closed(3000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(service_->RefusedConnections(), 1u);
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_FALSE(ann.Closed(0));
    RawClient bo(service_->Port());
    EXPECT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
}


// A score record of the room for the player.
std::vector<uint8_t> ScoreRecord(uint32_t room, const std::string& player, uint8_t day) {
    std::vector<uint8_t> rec(128, 0);
    rec[0] = 7;
    rec[4] = static_cast<uint8_t>(room);
    std::copy(player.begin(), player.end(), rec.begin() + 8);
    rec[34] = 12;
    rec[54] = day;
    return rec;
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Complaints and scores: a client past its own quota is not stored (a
// complaint) or refused (a score, -7); past the quota in all the oldest
// complaint goes and a new score is refused.
TEST_F(LobbyHostileTest, ComplaintsAndScoresKeepToTheirQuotas) {
    lobby::ServiceConfig config;
    config.maxComplaintsPerClient = 3;
    config.maxScoresPerClient = 2;
    config.databaseLimits.maxComplaints = 5;
    config.databaseLimits.maxScores = 3;
    Restart(config);
    RawClient mal(service_->Port()), ann(service_->Port());
    ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    for (int i = 0; i < 10; ++i) mal.Complain("Ann", "m" + std::to_string(i));
    ASSERT_TRUE(WaitFor([&] { return Admin(service_->AdminPort(), "complaints 7").find("m2") != std::string::npos; }));
    for (int i = 0; i < 3; ++i) ann.Complain("Mal", "a" + std::to_string(i));
    // Ann's three complaints came after Mal's; only Mal's first three were
    // taken, and the first of them is the one too many in all.
    ASSERT_TRUE(WaitFor([&] { return Admin(service_->AdminPort(), "complaints 7").find("a2") != std::string::npos; }));
    EXPECT_EQ(Admin(service_->AdminPort(), "complaints 7"), "Mal Ann m1\nMal Ann m2\nAnn Mal a0\nAnn Mal a1\nAnn Mal a2\nend\n");

    struct Save {
        RawClient* who;
        const char* name;
        int32_t status;
    };
    const Save saves[] = {{&mal, "Mal", 0}, {&mal, "Mal", 0}, {&mal, "Mal", -7},  // Mal's own quota
                          {&ann, "Ann", 0}, {&ann, "Ann", -7}};                   // the quota in all
    uint32_t request = 1;
    for (const Save& s : saves) {
        const lobby::Message r = s.who->Exec("P_Kovra3D_PreSaveScore", ScoreRecord(7, s.name, 1), request++);
        EXPECT_EQ(r.kind, lobby::kDbResult);
        EXPECT_EQ(r.status, s.status) << s.name << " request " << request - 1;
    }
    EXPECT_EQ(Lines(Admin(service_->AdminPort(), "scores 7")), 4u);  // three and "end"
    // Past their quotas both are still served.
    EXPECT_EQ(ann.Exec("P_GetRoomConditions", {7, 0, 0, 0}).status, 0);
    EXPECT_EQ(mal.Exec("P_GetRoomConditions", {7, 0, 0, 0}).status, 0);
}

// Clients streaming complaints into a database on disk as fast as they can
// send: the others' game messages and database requests keep their round
// trips, and every complaint within the quotas is stored.
TEST_F(LobbyHostileTest, StoringComplaintsNeverHoldsUpTheOthers) {
    lobby::ServiceConfig config;
    config.database = ::testing::TempDir() + "/lobby_flood_" + std::to_string(getpid()) + ".db";
    std::remove(config.database.c_str());
    config.maxComplaintsPerClient = 2000;
    config.databaseLimits.maxComplaints = 1 << 20;
    Restart(config);
    constexpr int kFlooders = 10;
    RawClient ann(service_->Port()), bo(service_->Port());
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    ASSERT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
    ASSERT_EQ(ann.Next().kind, lobby::kJoined);
    std::vector<std::unique_ptr<RawClient>> flooders;
    for (int i = 0; i < kFlooders; ++i) {
        flooders.push_back(std::make_unique<RawClient>(service_->Port()));
        ASSERT_EQ(flooders.back()->Hello(7, "Mal" + std::to_string(i)), lobby::kWelcome);
    }
    // Each flooder's whole quota in one stream of frames.
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < config.maxComplaintsPerClient; ++i) {
        lobby::Message c;
        c.kind = lobby::kComplaint;
        c.name = "Ann";
        c.text = "complaint " + std::to_string(i);
        const std::vector<uint8_t> f = lobby::Encode(c);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::vector<std::thread> floods;
    for (auto& f : flooders)
        floods.emplace_back([&stream, fd = f->fd] {
            for (size_t at = 0; at < stream.size();) {
                const ssize_t n = send(fd, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
                if (n <= 0) return;
                at += static_cast<size_t>(n);
            }
        });
    std::vector<double> relay, database;
    for (uint32_t i = 0; i < 40; ++i) {
        lobby::Message g;
        g.kind = lobby::kGame;
        g.to = 1;  // Bo
        g.data = {static_cast<uint8_t>(i)};
        auto start = std::chrono::steady_clock::now();
        ann.Send(g);
        lobby::Message got;
        do got = bo.Next();
        while (got.kind != 0 && got.kind != lobby::kGameFrom);
        EXPECT_EQ(got.kind, lobby::kGameFrom) << i;
        relay.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        EXPECT_EQ(ann.Exec("P_GetRoomConditions", {7, 0, 0, 0}, i + 1).status, 0) << i;
        database.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    for (auto& t : floods) t.join();
    const double worstRelay = *std::max_element(relay.begin(), relay.end());
    const double worstDatabase = *std::max_element(database.begin(), database.end());
    EXPECT_LT(worstRelay, 250.0);
    EXPECT_LT(worstDatabase, 500.0);
    std::printf("worst round trip beside %d flooders: relay %.1f ms, database %.1f ms\n", kFlooders, worstRelay,
                worstDatabase);
    const size_t stored = kFlooders * config.maxComplaintsPerClient;
    // Twenty thousand rows on disk take a while under the sanitizers; each
    // look lists them all, so the looks are spaced.
    EXPECT_TRUE(WaitFor([&] { return Lines(Admin(service_->AdminPort(), "complaints 7")) == stored + 1; }, 60, 250))
        << Lines(Admin(service_->AdminPort(), "complaints 7"));
    std::remove(config.database.c_str());
}

}  // namespace
