// What is being played, in one record that every layer reads in place: the
// network game, the kind of game, the tournament and the player. Each part is
// written only by the layer that owns it, where the fact changes, and is that
// layer's own state (no layer keeps a copy).
#pragma once

#include "platform/basetypes.h"

// The running tournament (the career's tournament record writes it).
struct TournamentFacts {
    u32 day = 0;            // 0: none running; else 1..days (past days once the last is over)
    u32 holeMoves = 0;      // the day's moves to a hole: the Holes format's current hole, 0..5
    u32 minimumWeight = 0;  // a fish that counts weighs more (tenths of a pound)
};

// The player (the career's player record writes it).
struct PlayerFacts {
    char name[32] = {};  // always terminated
    u32 skillLevel = 0;  // 0 easy, 1 medium, 2 hard
};

// The tournament's settings (the career writes them: the set-up screens, the
// program menu's tournament items, a saved game or the host's record).
struct TournamentSettings {
    i32 species = 0;     // species group 0..6
    i32 days = 1;        // 1..4
    i32 format = 0;      // 0 standard, 1 holes, 2 elimination
    i32 dayLength = 32;  // the lake clock's scale D, 1..96
};

// The network game (net writes it as a game starts, ends or changes host).
struct NetworkFacts {
    bool inProgress = false;  // a network game is in progress
    bool online = false;      // it was started on the online service (its lobby can be gone back to)
    bool host = true;         // this machine hosts it; true when not networked
    u32 tournament = 0;       // non-zero: the network game is a tournament (the host's flag), else free fishing
};

struct SessionFacts {
    NetworkFacts network;
    // The kind of game the single-player screens (or a saved game) chose: 0
    // fishing trip, 1 tournament, 2 career (the front end writes it).
    i32 chosenMode = 0;
    TournamentFacts tournament;
    TournamentSettings tournamentSettings;
    PlayerFacts player;

    // The kind of game being played, as chosenMode: a network game is of its
    // own kind (a tournament or free fishing), whatever was chosen before.
    i32 GameMode() const { return network.inProgress ? (network.tournament != 0 ? 1 : 0) : chosenMode; }
    // A tournament is set up and running.
    bool TournamentActive() const { return tournament.day != 0; }

    // The record as the program starts (tests start afresh with it).
    void Reset() { *this = SessionFacts{}; }
};

inline constinit SessionFacts gSession;

// A part of the record that an object owns: the program's own object (the
// tournament record, the player) keeps it in gSession, where every layer
// reads it; another object of its class (a copy, a test's) keeps its own. A
// copy takes the values, never the place.
template <class Part>
class SessionPart {
public:
    SessionPart() = default;
    explicit SessionPart(Part& inRecord) : at_(&inRecord) {}
    SessionPart(const SessionPart& other) : own_(*other) {}
    SessionPart& operator=(const SessionPart& other) {
        **this = *other;
        return *this;
    }
    Part& operator*() { return at_ != nullptr ? *at_ : own_; }
    const Part& operator*() const { return at_ != nullptr ? *at_ : own_; }
    Part* operator->() { return &**this; }
    const Part* operator->() const { return &**this; }

private:
    Part own_{};
    Part* at_ = nullptr;
};
