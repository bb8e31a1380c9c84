/*
 * Hands the hook installation to the global function; without the leading :: the call would
 * recurse.
 */
#include "career/tacklebox_records.h"

#include "screens/tacklebox.h"

namespace career {

void InstallTackleBoxHooks() {
    ::InstallTackleBoxHooks();
}

}  // namespace career
