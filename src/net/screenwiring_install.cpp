// See screenwiring_install.h.
#include "net/screenwiring_install.h"

#include "career/careerscreen_flow.h"
#include "net/netsession.h"
#include "screens/lakeselect_screen.h"

namespace net {

void InstallScreenWiring() {
    gLakeScreenHooks.MarkPlayerReady = [] { MarkPlayerReady(); };
    career::gCareerScreenHooks.MarkPlayerReady = [] { MarkPlayerReady(); };
    gLakeScreenHooks.BroadcastLakeConditions = [](const LakeConditions& record) {
        BroadcastLakeConditions(&record, sizeof record);
    };
}

}  // namespace net
