// See lakescreen_answers.h.
#include "net/lakescreen_answers.h"

#include "app/gamehooks.h"
#include "career/careerscreen_flow.h"
#include "net/netsession.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"

namespace net {

namespace lake_screen_hooks {

// The leading :: reaches the network function in net; the plain name would call this hook itself
// without end.
void MarkPlayerReady() { ::net::MarkPlayerReady(gNet); }

// Hands the record over as raw bytes.
void BroadcastLakeConditions(const LakeConditions& record) {
    ::net::BroadcastLakeConditions(gNet, &record, sizeof record);
}

}  // namespace lake_screen_hooks

}  // namespace net
