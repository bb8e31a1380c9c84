/*
 * Passes calls from the program shell on to the lake world and the program's palette and menu,
 * converting plain arguments on the way. It keeps no state of its own: the functions work on
 * globals such as the current lake, loop and menu, and several of them do nothing while theirs is
 * null.
 */
#include "world/shell_answers.h"

#include "app/gamehooks.h"
#include "app/programloop.h"
#include "applib/buffer.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "world/gamecursor.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/sceneframe.h"
#include "world/view3d.h"
#include "world/worldconstants.h"

namespace world {

void LakeParts::SetLoopPalette(GS3DBuffer* buffer) const {
    if (buffer == nullptr || buffer->palette == nullptr) return;
    // The loop copies it on into the program palette; without a loop the
    // program palette takes it directly.
    if (CurrentLoop != nullptr) CurrentLoop->SetPalette(buffer->palette);
    else ProgramPalette().Copy(*buffer->palette);
}

void ScenePasses::DrawPrecipitation(GS3DBuffer* buffer) const {
    if (gLake != nullptr) gLake->precipitation.Draw(buffer);
}

void LakeParts::RepaintMenuBar() const {
    if (gProgramMenu != nullptr) gProgramMenu->Redraw(0);
}

namespace app_world_hooks {

// The leading :: is needed: the bare name would find this function again and recurse without end.
void Setup3DView() { ::world::Setup3DView(); }

void Begin3DFrame(i32 flags) { ::world::Begin3DFrame(flags != 0); }

// The cast is unchecked, so view has to point to a GSBuffer.
void ApplyPaletteToView(void* view, const GSPalette* palette, i32 mode) {
    ::world::ApplyPaletteToView(static_cast<GSBuffer*>(view), palette, mode);
}

i32 SetGameCursor(i32 kind, i32 priority) {
    // Read before the change, so the caller gets the kind it replaced.
    const i32 previous = GameCursorKind();
    ::world::SetGameCursor(kind, priority);
    return previous;
}

void ApplyLakePalette() {
    if (gLake) ::world::ApplyLakePalette();
}

i32 LakeDataIntegrity() {
    const LakeData* record = CurrentLakeData();
    return record ? static_cast<i32>(record->lakeId) : 0;
}

void ClearLakeData() { SetCurrentLakeData(nullptr); }

bool SceneLoopCurrent() { return gViewHostHooks.FishingLoopCurrent() || gViewHostHooks.NavigationLoopCurrent(); }

}  // namespace app_world_hooks

}  // namespace world
