// The game's timed text lines (the missed hook, the lost fish, the refused
// cast, the fishing area's warning, the empty live well, the tournament's
// hole) are notices of the "Messages" window over the game screen.
#pragma once

namespace net {

void InstallTimedNotices();

}  // namespace net
