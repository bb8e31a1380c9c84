// The game's timed text lines (the missed hook, the lost fish, the refused
// cast, the fishing area's warning, the empty live well, the tournament's
// hole) are notices of the "Messages" window over the game screen.
#pragma once

#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"

namespace net {

namespace caster_hooks {
void ShowTimedText(const char* text, i32 x, i32 y, u32 ms);
}  // namespace caster_hooks
namespace boat_hooks {
void ShowTimedText(const char* text, u32 ms);
}  // namespace boat_hooks
namespace tournament_hooks {
void ShowNotice(const char* text, u32 ms);
}  // namespace tournament_hooks

}  // namespace net
