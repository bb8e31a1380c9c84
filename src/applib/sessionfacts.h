// What is being played, in one record that every layer reads in place: the
// network game, the kind of game, the tournament and the player. Each part is
// written only by the layer that owns it, where the fact changes, and is that
// layer's own state (no layer keeps a copy).
#pragma once

#include "platform/basetypes.h"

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
    TournamentSettings tournamentSettings;

    // The kind of game being played, as chosenMode: a network game is of its
    // own kind (a tournament or free fishing), whatever was chosen before.
    i32 GameMode() const { return network.inProgress ? (network.tournament != 0 ? 1 : 0) : chosenMode; }

    // The record as the program starts (tests start afresh with it).
    void Reset() { *this = SessionFacts{}; }
};

inline constinit SessionFacts gSession;
