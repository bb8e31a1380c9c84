// The comm object's lists, queue, defaults and factory.
#include <gtest/gtest.h>

#include "fakecomm.h"
#include "loader/lobbyloader.h"
#include "net/gscomm.h"

namespace net {
namespace {

using test::FakeComm;

TEST(GSCommLists, SortedInsertRefusesListedKeysAndKeepsOrder) {
    FakeComm comm;
    // The ids reach each place a sorted insert can go: 10 and 5 before the first entry, 20 between
    // 10 and 30, and 40 after the last.
    for (u32 id : {30u, 10u, 20u, 40u, 5u}) comm.Player(id, "p");
    auto* dup = new GSCommPlayer;
    dup->id = 20;
    EXPECT_EQ(comm.AddPlayer(dup), -1);
    // A refused player is not taken over by the list, so the caller still owns it and must delete
    // it.
    delete dup;
    std::vector<u32> ids;
    for (GSCommPlayer* p = comm.Players().First(); p; p = GSCMList<GSCommPlayer>::Next(p)) ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<u32>{5, 10, 20, 30, 40}));
    // Sessions are numbered as they come.
    auto* a = new GSCMSession;
    auto* b = new GSCMSession;
    EXPECT_EQ(comm.AddSession(a), 0);
    EXPECT_EQ(comm.AddSession(b), 0);
    EXPECT_EQ(a->number, 1u);
    EXPECT_EQ(b->number, 2u);
    // Emptying the list also restarts the numbering: the next session gets 1, not 3.
    comm.FreeSessionList();
    EXPECT_EQ(comm.Sessions().Count(), 0u);
    auto* c = new GSCMSession;
    comm.AddSession(c);
    EXPECT_EQ(c->number, 1u);
}

TEST(GSCommLists, NamesAndInformationAreCutToTheirWidths) {
    GSCommPlayer p;
    p.SetName(std::string(40, 'n').c_str());
    p.SetInfo(std::string(80, 'i').c_str());
    // The widths count characters without the terminator: 40 are cut to 25 here, and 80 to 52
    // below.
    EXPECT_EQ(std::strlen(p.name), 25u);
    EXPECT_EQ(std::strlen(p.info), 52u);
}

TEST(GSCommQueue, FirstInFirstOutAndEmptyQueueAnswersMinusOne) {
    FakeComm comm;
    GSCMMsg* out = nullptr;
    EXPECT_EQ(comm.TakeMessage(&out), -1);
    comm.Queue(1000, 7, {'a', 0});
    comm.Queue(1004, 8, {});
    ASSERT_EQ(comm.TakeMessage(&out), 0);
    EXPECT_EQ(out->type, 1000u);
    EXPECT_EQ(out->sender, 7u);
    // TakeMessage hands the message over to the caller, who deletes it.
    delete out;
    ASSERT_EQ(comm.TakeMessage(&out), 0);
    EXPECT_EQ(out->type, 1004u);
    // An empty payload is kept as a null data pointer, so a reader has to check it before use.
    EXPECT_EQ(out->data, nullptr);
    delete out;
    EXPECT_EQ(comm.TakeMessage(&out), -1);
    // Sizes 0 and -1 leave a message without data.
    GSCMMsg none(-1);
    EXPECT_EQ(none.data, nullptr);
}

TEST(GSCommQueue, PeekGivesThePayloadSizeAndAShortBufferLeavesTheMessage) {
    FakeComm comm;
    u32 size = 99;
    EXPECT_NE(comm.PeekNextMessage(&size), 0);
    comm.Queue(1018, 3, {'h', 'e', 'l', 'l', 'o', 0});
    ASSERT_EQ(comm.PeekNextMessage(&size), 0);
    EXPECT_EQ(size, 6u);
    u8 buf[16] = {};
    // The size argument of Receive works both ways: the buffer's capacity goes in and the
    // payload's size comes out. Here 5 is one byte short of "hello" with its terminator.
    u32 type = 0, from = 0, got = 5;
    EXPECT_EQ(comm.Receive(&type, &from, buf, &got, 0), -2);
    EXPECT_EQ(comm.QueuedCount(), 1u);
    got = sizeof buf;
    ASSERT_EQ(comm.Receive(&type, &from, buf, &got, 0), 0);
    EXPECT_EQ(got, 6u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "hello");
    EXPECT_EQ(comm.QueuedCount(), 0u);
}

TEST(GSCommDefaults, UnsupportedOperationsAndTheStatusCallback) {
    FakeComm comm;
    EXPECT_EQ(comm.EnableJoining(true), -1);
    EXPECT_EQ(comm.TournamentDBExec("p", nullptr, 0, nullptr, nullptr), -1);
    EXPECT_EQ(comm.SetDialString("1"), -1);
    // Static, so that the lambda can write to it without a capture; a lambda with captures would
    // not convert to a plain function pointer.
    static const char* shown = nullptr;
    auto cb = [](const char* t) { shown = t; };
    EXPECT_EQ(comm.SetStatusCallback(cb), 1);
    // Null also answers 1 but does not clear the callback: the call through Status() below still
    // reaches cb.
    EXPECT_EQ(comm.SetStatusCallback(nullptr), 1);
    ASSERT_NE(comm.Status(), nullptr);
    comm.Status()("x");
    EXPECT_STREQ(shown, "x");
}

TEST(GSCommFactory, OneObjectAtATimeAndOnlyKnownTypes) {
    const u8 app[16] = {1};
    EXPECT_EQ(CreateComm(0, "Kovra3D", app), nullptr);
    EXPECT_EQ(CreateComm(129, "Kovra3D", app), nullptr);
    // IPX and serial are not available; the online service's client
    // library is not there (another test may have registered one).
    lobby::RegisterClientLibrary("");
    EXPECT_EQ(CreateComm(kProviderIpx, "Kovra3D", app), nullptr);
    EXPECT_EQ(CreateComm(kProviderSerial, "Kovra3D", app), nullptr);
    EXPECT_EQ(CreateComm(kProviderOnline, "Kovra3D", app), nullptr);
    // This also shows that the refused calls above left no object behind, which would have blocked
    // this one.
    GSComm* first = CreateComm(kProviderTcpIp, "Kovra3D", app);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ProviderType(), kProviderTcpIp);
    // Refused only because the first object still exists; the same call succeeds once that is
    // deleted.
    EXPECT_EQ(CreateComm(kProviderModem, "Kovra3D", app), nullptr);
    delete first;
    GSComm* again = CreateComm(kProviderModem, "Kovra3D", app);
    EXPECT_NE(again, nullptr);
    delete again;
    EXPECT_EQ(GSComm::Instance(), nullptr);
}

}  // namespace
}  // namespace net
