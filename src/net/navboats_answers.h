// Shows the other players' boats of a network game on the navigation screen.
#pragma once

#include "platform/basetypes.h"
#include "screens/navscreen.h"

namespace net {

// The navigation screen reads the boats of the player table.

namespace nav_screen_hooks {
i32 OtherBoats(fishing::Boat** boats, i32 max);
}  // namespace nav_screen_hooks

// The boats the screen is given from the player table: up to the first
// empty entry, entries without a boat left out, at most max (tests).
i32 CollectNavigationBoats(void** boats, i32 max);

}  // namespace net
