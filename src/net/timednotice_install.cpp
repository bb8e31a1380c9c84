#include "net/timednotice_install.h"

#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/pole.h"
#include "net/messageswindow.h"

namespace net {

void InstallTimedNotices() {
    fishing::gRodHooks.ShowTimedText = [](const char* text, i32 x, i32 y, u32 ms) {
        QueueMessageNotice(text, ms, x, y);
    };
    fishing::gCasterHooks.ShowTimedText = [](const char* text, i32 x, i32 y, u32 ms) {
        QueueMessageNotice(text, ms, x, y);
    };
    fishing::gBoatHooks.ShowTimedText = [](const char* text, u32 ms) {
        QueueMessageNotice(text, ms, kNoticeCentre, kNoticeCentre);
    };
    // The hole notice has no place of its own: the window's remembered one.
    career::gTournamentHooks.ShowNotice = [](const char* text, u32 ms) { QueueMessageNotice(text, ms); };
}

}  // namespace net
