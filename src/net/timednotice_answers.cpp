#include "net/timednotice_answers.h"

#include <string>

#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "net/messageswindow.h"

namespace net {

namespace {

// The game's timed lines are queued once: a line already shown or waiting
// is not queued again behind itself (W pressed twice on an empty live well
// would keep its notice over the screen twice as long).
void QueueTimedLine(const char* text, u32 ms, i32 x, i32 y) {
    const std::string line = std::string(text != nullptr ? text : "").substr(0, kNoticeMaxText);
    for (const MessageNotice* n = GetFirstMessageNotice(); n != nullptr; n = n->next)
        if (n->displayTime != 0 && n->text == line) return;
    QueueMessageNotice(text, ms, x, y);
}

}  // namespace

namespace caster_hooks {

void ShowTimedText(const char* text, i32 x, i32 y, u32 ms) { QueueTimedLine(text, ms, x, y); }

}  // namespace caster_hooks

namespace boat_hooks {

void ShowTimedText(const char* text, u32 ms) { QueueTimedLine(text, ms, kNoticeCentre, kNoticeCentre); }

}  // namespace boat_hooks

namespace tournament_hooks {

// The hole notice has no place of its own: the window's remembered one.
void ShowNotice(const char* text, u32 ms) { QueueMessageNotice(text, ms); }

}  // namespace tournament_hooks

}  // namespace net
