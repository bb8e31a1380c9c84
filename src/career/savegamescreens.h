// The open and save screens: the saved games of one kind listed by player,
// opened or deleted, and the current game named and written.
#pragma once

#include <string>

#include "base/hooktable.h"
#include "platform/basetypes.h"

class GenericMessages;
class ProgInterface;
const GenericMessages& GameGenericMessages();

namespace career {

// The save screen's Save and Cancel buttons.
inline constexpr u32 kSaveButton = 18051;
// Shown when Save could not write the file.
inline constexpr char kSaveFailedText[] =
    "The game could not be saved.\nCheck that the SaveGames folder of the game can be written to.";
// Shown when the file was fine but a record of the game could not be
// written: the record's name goes in.
inline constexpr char kSaveRecordFailedFormat[] = "The game could not be saved.\nIts %s could not be written.";
inline constexpr u32 kSaveCancelButton = 18052;

// What the screens need of the network layer: its player information screen
// (false: cancelled). The screens use the unsaved-changes flag below,
// ShowOpenFailure and the flow's resume screens directly.
struct SaveScreenHooks {
    bool (*NamePlayer)() = KV_HOOK_REQUIRED(SaveScreenHooks, NamePlayer);
};
extern SaveScreenHooks gSaveScreenHooks;

// The unsaved-changes flag: raised by every change a saved game would keep,
// cleared by a save.
void MarkGameChanged();
bool GameChanged();
void ClearGameChanged();

// The open screen for a start-screen mode (1004 trip, 1002 tournament, 1003
// career); true when a game was opened. Its messages go to `boxes`.
bool ShowOpenGameForMode(i32 mode, const GenericMessages& boxes = GameGenericMessages());
// The open screen in delete mode for a kind.
void ShowOpenGame(i32 kind);
// The listing of the kind for the open screen in either mode; its rows. The
// screen's questions and messages go to `boxes`.
i32 PrepareOpenScreen(i32 kind, bool deleteMode, const GenericMessages& boxes = GameGenericMessages());
void InitOpenGame(ProgInterface* iface, const char* name);
// The list's click (18004) selects its row; a double click on a game opens
// it in open mode.
u32 OpenGameHandler(u32 id, u32 arg);
// Selects a row of the listing (-1 none) and shows it selected in the list.
void SelectOpenRow(i32 row);
i32 OpenSelectedRow();
// The message of a failed open (kSavedGameFileError: the kind's name and the
// chosen row's description; kSavedGameLakeMissing: the kind's name and the
// missing lake's name), with an OK button, in the boxes the open screen was
// prepared with.
void ShowOpenFailure(i32 result);

// The save screen: 1 nothing to do, 0 the player chose not to save, 2
// cancelled.
i32 ShowSaveGame(bool ask);
// The current player's games of the kind and the proposed description; the
// screen's messages go to `boxes`.
void PrepareSaveScreen(i32 kind, const GenericMessages& boxes = GameGenericMessages());
void InitSaveGame(ProgInterface* iface, const char* name);
u32 SaveGameHandler(u32 id, u32 arg);
// The description as typed (every change of the description field reaches
// it): a listed game's equal description makes that game the target and
// selects it in the list; another text keeps the list's choice. Choosing a
// listed row (a click in 18055) copies its description into the field.
void SaveDescriptionTyped(const std::string& text);
void SaveRowChosen(i32 row);
const std::string& SaveDescription();
i32 SaveTargetRow();
// Writes the game under the description (or "No Description Provided.").
struct SaveResult;
SaveResult SaveChosenGame();
// What the player is told of a save that was not written: the record that
// could not be written, or the folder when the file itself failed.
std::string SaveFailureText(const SaveResult& result);

}  // namespace career
