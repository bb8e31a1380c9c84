// The lobby's answers to the game's database requests, as the client library
// keeps them: an answer is kept only while the game waits for it, so that
// what the lobby sends can never pile up. The answer to a request the game
// stopped waiting for (its time-out passed) is let go when it comes; any
// other answer (to a request never made, or one answered already) is the
// lobby's fault, and the library drops its connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "common/protocol.h"

namespace lobby {

class DbAnswers {
public:
    // The game's requests waited for at once (each wait holds the game's
    // thread or one of its helpers), and the requests given up whose late
    // answers are still let go (the oldest is forgotten first).
    static constexpr size_t kMaxWaiting = 16;
    static constexpr size_t kMaxGivenUp = 64;

    // A request about to be sent, its answer to be waited for. False when
    // kMaxWaiting are waited for already or the id is in use.
    bool Expect(uint32_t request);
    // Whether the answer of the waited request is in.
    bool Answered(uint32_t request) const;
    // Ends the wait for the request: its answer into `answer` and true when
    // it came, else false.
    bool Take(uint32_t request, Message& answer);
    // Ends the wait for a request still unanswered whose answer may yet come
    // (its time-out passed): that answer is let go.
    void GiveUp(uint32_t request);
    // An answer (kDbResult) of the lobby: kept when its request is waited
    // for, let go when it was given up; false when it answers nothing the
    // game asked and still expects.
    bool Accept(Message&& answer);
    // Forgets every request (a new connection, or none).
    void Clear();

    size_t Kept() const;
    size_t Waiting() const { return waiting_.size(); }

private:
    std::map<uint32_t, std::optional<Message>> waiting_;
    std::deque<uint32_t> givenUp_;
};

}  // namespace lobby
