// The navigation screen's view of the player table (see navboats_answers.h).
#include "net/navboats_answers.h"

#include <algorithm>

#include "fishing/mpboat.h"
#include "net/netsession.h"
#include "screens/navscreen.h"

namespace net {

i32 CollectNavigationBoats(void** boats, i32 max) {
    if (!gNet.players || boats == nullptr) return 0;
    i32 count = 0;
    for (const NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) break;  // the first empty entry ends the table
        if (e.boat == nullptr) continue;
        if (count >= max) break;
        boats[count++] = e.boat;
    }
    return count;
}

namespace nav_screen_hooks {

// The table holds the opponent boats that the session made (MPBoat).
i32 OtherBoats(fishing::Boat** boats, i32 max) {
    void* entries[kMaxNetPlayers];
    const i32 count = CollectNavigationBoats(entries, std::min(max, static_cast<i32>(kMaxNetPlayers)));
    for (i32 i = 0; i < count; ++i) boats[i] = static_cast<fishing::MPBoat*>(entries[i]);
    return count;
}

}  // namespace nav_screen_hooks

}  // namespace net
