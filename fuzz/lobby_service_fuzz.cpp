// Fuzz target: what the lobby service reads from a player's connection: the
// byte stream cut into frames, each decoded as a client message; database
// requests are run against a private in-memory database whose quotas are
// small, so that the oldest rows go often, for two savers of two addresses
// (the request's number picks one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/protocol.h"
#include "service/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lobby::Database* db = [] {
        auto* d = new lobby::Database;
        if (!d->Open(":memory:")) std::abort();
        lobby::Database::Limits limits;
        limits.maxScores = 8;
        limits.maxScoresPerPlayer = 2;
        limits.maxScoresPerAddress = 5;
        limits.maxComplaints = 4;
        d->SetLimits(limits);
        d->SetConditions(7, 1, std::vector<std::uint8_t>(25, 1));
        return d;
    }();
    lobby::FrameReader frames;
    // Fed in two parts, as a stream arrives.
    std::size_t half = size / 2;
    if (!frames.Feed(data, half)) return 0;
    bool fedRest = false;
    std::uint8_t kind;
    std::vector<std::uint8_t> body;
    for (;;) {
        auto r = frames.Next(kind, body);
        if (r == lobby::FrameReader::Result::kBad) return 0;
        if (r == lobby::FrameReader::Result::kNeedMore) {
            if (fedRest || !frames.Feed(data + half, size - half)) return 0;
            fedRest = true;
            continue;
        }
        lobby::Message m;
        if (!lobby::Decode(kind, body.data(), body.size(), m)) continue;
        if (m.kind == lobby::kDbExec) {
            static const lobby::Database::Saver savers[] = {{"Mal", "127.0.0.1"}, {"Mal Eve", "10.0.0.2"}};
            const lobby::Database::Saver& saver = savers[m.request & 1];
            std::vector<std::uint8_t> out;
            if (db->Exec(7, saver, m.proc, m.data, m.outCap, out) == 0 && out.size() > m.outCap) std::abort();
            // Never more rows than the quotas keep, each stored by one of
            // the savers, from its address.
            const std::vector<lobby::Database::Score> scores = db->Scores(7);
            if (scores.size() > 8) std::abort();
            std::size_t fromEach[2] = {};
            for (const lobby::Database::Score& s : scores) {
                const std::size_t i = s.saver == savers[0].name ? 0 : 1;
                if (s.saver != savers[i].name || s.address != savers[i].address) std::abort();
                if (++fromEach[i] > 5) std::abort();
            }
        } else if (m.kind == lobby::kComplaint) {
            db->AddComplaint(7, "Mal", m.name, m.text);
            if (db->Complaints(7).size() > 4) std::abort();
        }
    }
}
