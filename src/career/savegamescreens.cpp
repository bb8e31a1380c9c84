// The open and save screens around saved games.
#include "career/savegamescreens.h"

#include <cstdio>
#include <cstring>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "applib/textcontrol.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "base/strings.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savefiles.h"
#include "career/savelist.h"
#include "fishing/fishingloop.h"
#include "screens/conditionspopup_screen.h"
#include "screens/frontend.h"
#include "screens/messagebox.h"
#include "world/lake.h"

namespace career {

SaveScreenHooks gSaveScreenHooks;
KV_HOOK_TABLE(SaveScreenHooks, gSaveScreenHooks, NamePlayer);

namespace {

constexpr u32 kOpenList = 18004;
constexpr u32 kSaveList = 18055;
constexpr u32 kDescriptionField = 18058;

bool gChanged = false;

struct OpenScreenState {
    i32 kind = 0;
    bool deleteMode = false;
    std::vector<SaveListRow> rows;
    i32 selected = -1;
    bool opened = false;
    const GenericMessages* boxes = &GameGenericMessages();
};
OpenScreenState gOpen;

struct SaveScreenState {
    std::vector<SaveListRow> rows;
    i32 chosen = -1;
    std::string description;
    const GenericMessages* boxes = &GameGenericMessages();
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
    gameclock::OpenVirtualLake();
    fishing::StopFishing(fishing::StopMode::kMenus);
    gSavedGame.filePath = row.filePath;
    const i32 result = ReadSavedGame();
    if (result == kSavedGameOk) {
        gOpen.rows.clear();
        gOpen.opened = true;
        gCareerScreens.Game().Resume(gSavedGame.resumeScreen);
        // The lake-view pop-up goes at its first event on whatever screen the
        // game resumed: the fishing view arms it itself, the others do not.
        if (gSavedGame.resumeScreen != kResumeFishing) gameclock::InitVirtualLakeHotspot();
        gCareerScreens.Game().StartLakeClock();
        return;
    }
    fishing::StopFishing(fishing::StopMode::kMenus);
    // A file that failed before its lake was entered leaves no fishing
    // objects whose end takes the lake view with them: it goes here.
    ClosePopupInterface(gameclock::kVirtualLakeId);
    OpenMainMenu();
    ShowOpenFailure(result);
}

const char* OkLabel() {
    const char* ok = MainText(1, 0);
    return ok != nullptr ? ok : "OK";
}

MyStringListBox* ListOf(u32 id) { return dynamic_cast<MyStringListBox*>(FindButton(id)); }

// The row shown selected in the list (none for a row outside the rows).
void ShowSelectedRow(u32 id, i32 row, i32 rows) {
    MyStringListBox* list = ListOf(id);
    if (list == nullptr) return;
    if (row >= 0 && row < rows)
        list->SetSelection(row);
    else
        list->selection = GSLIST_NO_SELECTION;
    RedrawButton(id);
}

// The list's chosen row in the rows it holds, or -1.
i32 ListedRow(u32 id, i32 rows) {
    const MyStringListBox* list = ListOf(id);
    if (list == nullptr || list->selection < 0 || list->selection >= rows) return -1;
    return list->selection;
}

// The description as typed: every event of the field is followed by a
// look at its text, so that each keystroke reaches the screen.
u32 DescriptionFieldEvent(GSHotspot* field, u32 flags) {
    if (field == nullptr) return 0;
    const u32 result = field->HandleEvent(flags);
    const char* text = GetEditBuffer(kDescriptionField);
    if (text != nullptr && gSave.description != text) SaveDescriptionTyped(text);
    return result;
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
    gOpen.boxes->ShowText(text, OkLabel(), nullptr, nullptr);
}

i32 PrepareOpenScreen(i32 kind, bool deleteMode, const GenericMessages& boxes) {
    gOpen = OpenScreenState{};
    gOpen.kind = kind;
    gOpen.deleteMode = deleteMode;
    gOpen.boxes = &boxes;
    return ListSavedGames(kind, &gOpen.rows);
}

bool ShowOpenGameForMode(i32 mode, const GenericMessages& boxes) {
    const i32 kind = mode == 1002 ? 1 : mode == 1003 ? 2 : 0;
    if (PrepareOpenScreen(kind, false, boxes) == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "No Saved %ss Were Found.", KindName(kind));
        boxes.ShowText(text, OkLabel(), nullptr, nullptr);
        return false;
    }
    OpenVolume("OpenGame.gsv", 0);
    RunDialogInterface("OpenGame.gsi", OpenGameHandler, InitOpenGame, nullptr);
    if (DialogResult == 18001) OpenChosenGame();
    return gOpen.opened;
}

void ShowOpenGame(i32 kind) {
    if (PrepareOpenScreen(kind, true) == 0) {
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
    // Open and Cancel open a game, Delete and Close delete one: each mode
    // shows its own pair only.
    for (const u32 id : {18001u, 18002u, 18006u, 18007u}) {
        const bool shown = ((id == 18006 || id == 18007) == gOpen.deleteMode);
        if (shown)
            ClearHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
        else
            SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    }
    // A player's games are set in under the player's name.
    std::string list;
    for (const SaveListRow& r : gOpen.rows) {
        if (r.type == kSaveRowHeading) list += std::string(r.playerName) + "\n";
        if (r.type == kSaveRowGame) list += std::string("    ") + r.description + "\n";
    }
    AttachControlText(kOpenList, list);
    ShowSelectedRow(kOpenList, gOpen.selected, static_cast<i32>(gOpen.rows.size()));
}

void SelectOpenRow(i32 row) {
    gOpen.selected = row >= 0 && row < static_cast<i32>(gOpen.rows.size()) ? row : -1;
    ShowSelectedRow(kOpenList, gOpen.selected, static_cast<i32>(gOpen.rows.size()));
}

i32 OpenSelectedRow() { return gOpen.selected; }

u32 OpenGameHandler(u32 id, u32 arg) {
    switch (id) {
        case 18001: EndDialogInterface(nullptr, 18001); break;
        case kOpenList:
            // A click selects the row under it; a double click on a game
            // opens it (in open mode). The handler hears the list's event
            // flags: the double click is the latched button's.
            gOpen.selected = ListedRow(kOpenList, static_cast<i32>(gOpen.rows.size()));
            if ((gInput.left & GSBUTTON_DOUBLE) && !gOpen.deleteMode && gOpen.selected >= 0 &&
                gOpen.rows[static_cast<std::size_t>(gOpen.selected)].type == kSaveRowGame)
                EndDialogInterface(nullptr, 18001);
            break;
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
            if (gOpen.boxes->ShowText(text, MainText(6, 0), MainText(8, 0), nullptr) == 1) {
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
    if (GetIniInt("Preferences", "SaveGameQuery", 1, nullptr) == 0 || !GameChanged() ||
        gSession.network.inProgress)
        return 1;
    const i32 kind = gSession.GameMode();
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
    if (gPlayer.facts->name[0] == '\0' && !gSaveScreenHooks.NamePlayer()) return 2;
    PrepareSaveScreen(kind);
    RunDialogInterface("SavedGame.gsi", SaveGameHandler, InitSaveGame, nullptr);
    return DialogResult == static_cast<i32>(kSaveButton) ? 1 : 2;
}

void PrepareSaveScreen(i32 kind, const GenericMessages& boxes) {
    gSave = SaveScreenState{};
    gSave.boxes = &boxes;
    std::vector<SaveListRow> all;
    ListSavedGames(kind, &all);
    gSave.rows = PlayerSaveRows(all, gPlayer.facts->name);
    const char* lake = world::LakeName();
    gSave.description = ProposeSaveDescription(lake != nullptr ? lake : "", gSave.rows, nullptr);
}

void InitSaveGame(ProgInterface*, const char*) {
    char label[64];
    std::snprintf(label, sizeof label, "For %s", gPlayer.facts->name);
    AttachControlText(18057, label);
    // The proposal's lake name is cut to what the field shows.
    auto* shown = dynamic_cast<MyEditButton*>(FindButton(kDescriptionField));
    if (shown != nullptr && shown->textControl != nullptr && gSave.chosen < 0) {
        const char* lake = world::LakeName();
        gSave.description = ProposeSaveDescription(lake != nullptr ? lake : "", gSave.rows, [shown](const char* text) {
            const i32 width = shown->textControl->GetTextWidth(text, static_cast<i32>(std::strlen(text)));
            return width <= shown->width - GSEDIT_MARGIN;
        });
    }
    AttachControlText(kDescriptionField, gSave.description);
    std::string list;
    for (const SaveListRow& r : gSave.rows) list += std::string(r.description) + "\n";
    AttachControlText(kSaveList, list);
    ShowSelectedRow(kSaveList, gSave.chosen, static_cast<i32>(gSave.rows.size()));
    if (auto* field = dynamic_cast<MyEditButton*>(FindButton(kDescriptionField))) {
        field->eventCallback = DescriptionFieldEvent;
        static const u8 kBlack[3] = {0, 0, 0};
        field->textColour = ScreenPalette().FindNearest(kBlack, 1, 255);
        // What the field could hold of the proposal is the description.
        if (const char* text = GetEditBuffer(kDescriptionField)) gSave.description = text;
    }
    // The description takes the keys from the start.
    SetActiveHotspot(kDescriptionField, 0);
}

void SaveDescriptionTyped(const std::string& text) {
    gSave.description = text;
    for (std::size_t i = 0; i < gSave.rows.size(); ++i)
        if (StrCompare(gSave.rows[i].description, text.c_str()) == 0) {
            gSave.chosen = static_cast<i32>(i);
            ShowSelectedRow(kSaveList, gSave.chosen, static_cast<i32>(gSave.rows.size()));
            break;
        }
}

void SaveRowChosen(i32 row) {
    if (row < 0 || row >= static_cast<i32>(gSave.rows.size())) return;
    gSave.chosen = row;
    gSave.description = gSave.rows[static_cast<std::size_t>(row)].description;
    AttachControlText(kDescriptionField, gSave.description);
}

const std::string& SaveDescription() { return gSave.description; }
i32 SaveTargetRow() { return gSave.chosen; }

SaveResult SaveChosenGame() {
    gSavedGame.description = gSave.description.empty() ? "No Description Provided." : gSave.description;
    gSavedGame.filePath = gSave.chosen >= 0 ? gSave.rows[static_cast<std::size_t>(gSave.chosen)].filePath : "";
    const SaveResult result = WriteSavedGame();
    if (result) ClearGameChanged();
    return result;
}

std::string SaveFailureText(const SaveResult& result) {
    if (result.unwrittenRecord == nullptr) return kSaveFailedText;
    char text[160];
    std::snprintf(text, sizeof text, kSaveRecordFailedFormat, result.unwrittenRecord);
    return text;
}

u32 SaveGameHandler(u32 id, u32 arg) {
    if (id == kSaveButton) {
        if (const SaveResult saved = SaveChosenGame()) {
            EndDialogInterface(nullptr, static_cast<i32>(kSaveButton));
        } else {
            // Not written (a read-only folder, a full disk, a record that
            // cannot be written): the player is told why, the dialog stays,
            // and earlier saves are untouched (the game is written beside
            // them and put in place only whole).
            gSave.boxes->ShowText(SaveFailureText(saved).c_str(), "OK", nullptr, nullptr);
            // The press on Save ended the entry: the description takes the
            // keys again, as when the dialog opened.
            SetActiveHotspot(kDescriptionField, 0);
        }
    } else if (id == kSaveCancelButton) {
        EndDialogInterface(nullptr, 0);
    } else if (id == kSaveList) {
        SaveRowChosen(ListedRow(kSaveList, static_cast<i32>(gSave.rows.size())));
    }
    return arg;
}

}  // namespace career
