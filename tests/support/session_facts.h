// The session's record (applib/sessionfacts.h) as a test sets it: the kind of
// game played, alone or over the network. A test that writes the record holds
// a FreshState<SessionFacts> guard over gSession.
#pragma once

#include "applib/sessionfacts.h"
#include "support/fresh_state.h"

// A game of the kind (0 fishing trip, 1 tournament, 2 career) played alone,
// or over the network, where it is the host's kind (free fishing or a
// tournament).
inline void PlayGameKind(i32 mode, bool network = false) {
    gSession.chosenMode = mode;
    gSession.network.inProgress = network;
    gSession.network.tournament = network && mode == 1 ? 1 : 0;
}
