// The open and save screens around saved games.
#include "career/savegamescreens.h"

#include <cstdio>
#include <cstring>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/interface.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "base/strings.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savefiles.h"
#include "career/savelist.h"
#include "screens/messagebox.h"

namespace career {

SaveScreenHooks gSaveScreenHooks;
KV_HOOK_TABLE(SaveScreenHooks, gSaveScreenHooks, HasUnsavedChanges, ClearUnsavedChanges, NamePlayer, Resume,
              ShowOpenFailure);

namespace {

bool gChanged = false;

struct OpenScreenState {
    i32 kind = 0;
    bool deleteMode = false;
    std::vector<SaveListRow> rows;
    i32 selected = -1;
    bool opened = false;
};
OpenScreenState gOpen;

struct SaveScreenState {
    std::vector<SaveListRow> rows;
    i32 chosen = -1;
    std::string description;
};
SaveScreenState gSave;

const char* MainText(i32 group, u32 entry) {
    const u32 first = FindTextGroup(kGameTextFirstId, '#', group);
    return first != 0 && entry < GetTextGroupSize(first) ? GetText(first + entry) : nullptr;
}

const char* KindName(i32 kind) {
    const char* name = MainText(13 + kind, 0);
    static constexpr const char* kFallback[3] = {"Fishing Trip", "Tournament", "Career"};
    return name != nullptr ? name : kFallback[kind >= 0 && kind < 3 ? kind : 0];
}

// Runs the chosen game's open: resume screen on success, the main menu and
// the failure's message otherwise.
void OpenChosenGame() {
    if (gOpen.selected < 0 || gOpen.selected >= static_cast<i32>(gOpen.rows.size())) return;
    const SaveListRow& row = gOpen.rows[static_cast<std::size_t>(gOpen.selected)];
    if (row.type != kSaveRowGame) return;
    gScreenHooks.OpenVirtualLake();
    gFishingHooks.StopFishing(0);
    gSavedGame.filePath = row.filePath;
    const i32 result = ReadSavedGame();
    if (result == kSavedGameOk) {
        gOpen.rows.clear();
        gOpen.opened = true;
        gSaveScreenHooks.Resume(gSavedGame.resumeScreen);
        gCareerScreenHooks.StartLakeClock();
        return;
    }
    gFishingHooks.StopFishing(0);
    gScreenHooks.OpenMainMenu();
    gSaveScreenHooks.ShowOpenFailure(result);
}

const char* OkLabel() {
    const char* ok = MainText(1, 0);
    return ok != nullptr ? ok : "OK";
}

}  // namespace

void MarkGameChanged() { gChanged = true; }
bool GameChanged() { return gChanged; }
void ClearGameChanged() { gChanged = false; }

void ShowOpenFailure(i32 result) {
    char text[256];
    if (result == kSavedGameLakeMissing) {
        std::snprintf(text, sizeof text, "This %s could not be loaded. \"%s\" could not be found.",
                      KindName(gOpen.kind), gSavedGame.description.c_str());
    } else {
        const bool listed = gOpen.selected >= 0 && gOpen.selected < static_cast<i32>(gOpen.rows.size());
        const char* description = listed ? gOpen.rows[static_cast<std::size_t>(gOpen.selected)].description : "";
        std::snprintf(text, sizeof text, "A file error was encountered. %s \"%s\" was not loaded.",
                      KindName(gOpen.kind), description);
    }
    gScreenHooks.ShowGenericMessageText(text, OkLabel(), nullptr, nullptr);
}

bool ShowOpenGameForMode(i32 mode) {
    const i32 kind = mode == 1002 ? 1 : mode == 1003 ? 2 : 0;
    gOpen = OpenScreenState{};
    gOpen.kind = kind;
    if (ListSavedGames(kind, &gOpen.rows) == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "No Saved %ss Were Found.", KindName(kind));
        ShowGenericMessageText(text, OkLabel(), nullptr, nullptr, nullptr);
        return false;
    }
    OpenVolume("OpenGame.gsv", 0);
    RunDialogInterface("OpenGame.gsi", OpenGameHandler, InitOpenGame, nullptr);
    if (DialogResult == 18001) OpenChosenGame();
    return gOpen.opened;
}

void ShowOpenGame(i32 kind) {
    gOpen = OpenScreenState{};
    gOpen.kind = kind;
    gOpen.deleteMode = true;
    if (ListSavedGames(kind, &gOpen.rows) == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "No Saved %ss Were Found.", KindName(kind));
        ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr);
        return;
    }
    OpenVolume("OpenGame.gsv", 0);
    RunDialogInterface("OpenGame.gsi", OpenGameHandler, InitOpenGame, nullptr);
}

void InitOpenGame(ProgInterface*, const char*) {
    SetButtonFrameOffset(18005, gOpen.kind + (gOpen.deleteMode ? 3 : 0));
    std::string list;
    for (const SaveListRow& r : gOpen.rows)
        list += std::string(r.type == kSaveRowHeading ? r.playerName : r.description) + "\n";
    AttachControlText(18004, list);
}

void SelectOpenRow(i32 row) { gOpen.selected = row; }

u32 OpenGameHandler(u32 id, u32 arg) {
    switch (id) {
        case 18001: EndDialogInterface(nullptr, 18001); break;
        case 18002:
        case 18006: EndDialogInterface(nullptr, 0); break;
        case 18007: {
            if (gOpen.selected < 0 || gOpen.selected >= static_cast<i32>(gOpen.rows.size())) break;
            const SaveListRow row = gOpen.rows[static_cast<std::size_t>(gOpen.selected)];
            if (row.type != kSaveRowGame) break;
            // The save question leads the group; the delete question's
            // two halves follow it and go around the description.
            const char* before = MainText(12, 1);
            const char* after = MainText(12, 2);
            char text[256];
            std::snprintf(text, sizeof text, "%s%s%s", before != nullptr ? before : "Delete ", row.description,
                          after != nullptr ? after : "?");
            if (ShowGenericMessageText(text, MainText(6, 0), MainText(8, 0), nullptr, nullptr) == 1) {
                RemoveProgramFile(row.filePath);
                gOpen.selected = -1;
                if (ListSavedGames(gOpen.kind, &gOpen.rows) == 0)
                    EndDialogInterface(nullptr, 0);
                else
                    InitOpenGame(nullptr, nullptr);
            }
            break;
        }
        default: break;
    }
    return arg;
}

// ---- save --------------------------------------------------------------------------------------

i32 ShowSaveGame(bool ask) {
    gSave = SaveScreenState{};
    if (GetIniInt("Preferences", "SaveGameQuery", 1, nullptr) == 0 || !gSaveScreenHooks.HasUnsavedChanges() ||
        gNetHooks.NetworkGameInProgress())
        return 1;
    const i32 kind = gCareerHooks.GameMode();
    if (ask) {
        const char* q = MainText(12, 0);
        std::string question = q != nullptr ? q : "Save this %?";
        const std::size_t mark = question.find('%');
        if (mark != std::string::npos) question.replace(mark, 1, KindName(kind));
        const i32 answer =
            ShowGenericMessageText(question.c_str(), MainText(6, 0), MainText(8, 0), MainText(7, 0), nullptr);
        if (answer == 0) return 2;
        if (answer == 2) return 0;
        if (answer != 1) return 2;
    }
    OpenVolume("SavedGame.gsv", 0);
    if (gPlayer.name[0] == '\0' && !gSaveScreenHooks.NamePlayer()) return 2;
    PrepareSaveScreen(kind);
    RunDialogInterface("SavedGame.gsi", SaveGameHandler, InitSaveGame, nullptr);
    return DialogResult == static_cast<i32>(kSaveButton) ? 1 : 2;
}

void PrepareSaveScreen(i32 kind) {
    gSave = SaveScreenState{};
    std::vector<SaveListRow> all;
    ListSavedGames(kind, &all);
    gSave.rows = PlayerSaveRows(all, gPlayer.name);
    const char* lake = gWorldHooks.LakeName();
    gSave.description = ProposeSaveDescription(lake != nullptr ? lake : "", gSave.rows, nullptr);
}

void InitSaveGame(ProgInterface*, const char*) {
    char label[64];
    std::snprintf(label, sizeof label, "For %s", gPlayer.name);
    AttachControlText(18057, label);
    AttachControlText(18058, gSave.description);
    std::string list;
    for (const SaveListRow& r : gSave.rows) list += std::string(r.description) + "\n";
    AttachControlText(18055, list);
}

void SaveDescriptionTyped(const std::string& text) {
    gSave.description = text;
    gSave.chosen = -1;
    for (std::size_t i = 0; i < gSave.rows.size(); ++i)
        if (StrCompare(gSave.rows[i].description, text.c_str()) == 0) gSave.chosen = static_cast<i32>(i);
}

void SaveRowChosen(i32 row) {
    if (row < 0 || row >= static_cast<i32>(gSave.rows.size())) return;
    gSave.chosen = row;
    gSave.description = gSave.rows[static_cast<std::size_t>(row)].description;
    AttachControlText(18058, gSave.description);
}

const std::string& SaveDescription() { return gSave.description; }
i32 SaveTargetRow() { return gSave.chosen; }

bool SaveChosenGame() {
    gSavedGame.description = gSave.description.empty() ? "No Description Provided." : gSave.description;
    gSavedGame.filePath = gSave.chosen >= 0 ? gSave.rows[static_cast<std::size_t>(gSave.chosen)].filePath : "";
    if (!WriteSavedGame()) return false;
    gSaveScreenHooks.ClearUnsavedChanges();
    return true;
}

u32 SaveGameHandler(u32 id, u32 arg) {
    if (id == kSaveButton) {
        if (SaveChosenGame()) {
            EndDialogInterface(nullptr, static_cast<i32>(kSaveButton));
        } else {
            // The file was not written (a read-only folder, a full disk): the
            // player is told, the dialog stays, and earlier saves are untouched
            // (the game is written beside them and put in place only whole).
            gScreenHooks.ShowGenericMessageText(kSaveFailedText, "OK", nullptr, nullptr);
        }
    } else if (id == kSaveCancelButton) {
        EndDialogInterface(nullptr, 0);
    } else if (id == 18053 || id == 18055) {
        SaveRowChosen(static_cast<i32>(arg));
    }
    return arg;
}

}  // namespace career
