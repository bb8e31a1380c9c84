#include "career/tacklebox_records.h"

#include "career/savedgame.h"
#include "screens/castpage.h"
#include "screens/rodpage.h"
#include "screens/tacklebox.h"

namespace career {

void InstallTackleBoxHooks() {
    ::InstallTackleBoxHooks();
    gSavedGameHooks.SaveCastType = SaveCastType;
    gSavedGameHooks.LoadCastType = LoadCastType;
    gSavedGameHooks.SaveRodSelection = SaveRodSelection;
    gSavedGameHooks.LoadRodSelection = LoadRodSelection;
}

}  // namespace career
