#include "net/timednotice_answers.h"

#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "net/messageswindow.h"

namespace net {

namespace caster_hooks {

void ShowTimedText(const char* text, i32 x, i32 y, u32 ms) {
    QueueMessageNotice(text, ms, x, y);
}

}  // namespace caster_hooks

namespace boat_hooks {

void ShowTimedText(const char* text, u32 ms) {
    QueueMessageNotice(text, ms, kNoticeCentre, kNoticeCentre);
}

}  // namespace boat_hooks

namespace tournament_hooks {

// The hole notice has no place of its own: the window's remembered one.
void ShowNotice(const char* text, u32 ms) { QueueMessageNotice(text, ms); }

}  // namespace tournament_hooks

}  // namespace net
