// COM initialisation on the window thread: only counted, as nothing the
// layer offers needs COM set up.
#include "platform/win/com.h"

#include "platform/win/user.h"

namespace win {
namespace {
thread_local int g_comCount = 0;
}  // namespace

HRESULT CoInitialize(void*) { return g_comCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (g_comCount > 0) --g_comCount;
}

namespace layer {
int ComInitCount() { return g_comCount; }
}  // namespace layer

}  // namespace win
