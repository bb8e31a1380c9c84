// A tackle box built from plain buttons: the window's controls and four page
// interfaces whose buttons are registered under the interfaces' ids, as the
// interface files would leave them, with recording hooks for the lure
// commands and the sounds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/buffer.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/textentry.h"
#include "applib/settings.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "screens/castpage.h"
#include "screens/lurepage.h"
#include "screens/rodpage.h"
#include "screens/screenhelpers.h"
#include "screens/tacklebox.h"
#include "screens/tacklelabels.h"
#include "support/fresh_state.h"
#include "support/tempdir.h"
#include "support/shell_media.h"

namespace tackletest {

inline std::vector<u32>* gApplied = nullptr;

class TackleBoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        ASSERT_TRUE(dir.Valid());
        // The INI file the pole settings go to lies beside this "program".
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        ResetHotspots();
        ResetInterfaceGlobals();
        ResetScreenHelpersForTesting();
        gInput = InputState{};
        gApplied = &applied;
        fishing::gPoleSettings = fishing::PoleSettings{};
        fishing::gCasterPrefs.castType = fishing::kDefaultCastType;
        for (i32 p = 0; p < kTacklePageCount; ++p) pages[p].id = kPageIds[p];
    }
    void TearDown() override {
        ResetHotspots();
        fishing::gLureHooks = fishing::LureHooks{};
        gAppFishingHooks = AppFishingHooks{};
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        delete fishing::gLure;
        fishing::gLure = nullptr;
        gApplied = nullptr;
        gInput = InputState{};
        while (GetText(kLureTextBase) != nullptr && UnloadText(kLureTextBase)) {
        }
        while (GetText(kRodTextBase) != nullptr && UnloadText(kRodTextBase)) {
        }
        ResetIniPath();
        win::layer::SetModuleFileName("");
    }

    GSIButton* Register(std::unique_ptr<GSIButton> b, u32 id, u32 group, GSInterface* iface) {
        b->id = id;
        b->group = group;
        b->flags |= GSHS_BUTTON;
        b->frameCount = 6;
        b->buffer = &buffer;
        b->iface = iface;
        b->x = static_cast<i32>(id % 40) * 4;
        b->y = static_cast<i32>(id % 7) * 4;
        b->width = 4;
        b->height = 4;
        EXPECT_EQ(AddHotspot(b.get()), 1) << id;
        GSIButton* raw = b.get();
        owned.push_back(std::move(b));
        return raw;
    }
    GSIButton* Toggle(u32 id, u32 group, GSInterface* iface = nullptr) {
        return Register(std::make_unique<GSIToggleButton>(nullptr, GSIBTN_TOGGLE, nullptr), id, group, iface);
    }
    GSIButton* Label(u32 id, u32 group, GSInterface* iface = nullptr) {
        auto label = std::make_unique<MyEditButton>(nullptr, GSIBTN_TEXTENTRY, nullptr);
        label->textColour = 10;
        label->caretColour = 11;    // hover
        label->selColour = 12;      // chosen
        label->selTextColour = 13;  // a selection's text: no state of a label
        return Register(std::move(label), id, group, iface);
    }
    void Labels(u32 first, u32 last, TacklePage page) {
        for (u32 id = first; id <= last; ++id) Label(id, pages[page].id, &pages[page]);
    }

    // The window's controls and every control of the four pages.
    void BuildBox() {
        Toggle(kTackleBoxWindowId, kTackleBoxGroup);
        Toggle(kTackleBoxPageRedrawId, kTackleBoxGroup);
        Toggle(kTackleBoxLureRedrawId, kTackleBoxGroup);
        for (u32 id : {kRodTabId, kLureTabId, kCastTabId}) Toggle(id, kTackleBoxGroup);
        Toggle(kTackleBoxCloseId, kTackleBoxGroup);
        // The lure page.
        GSInterface* lure = &pages[kLurePageIndex];
        Toggle(kLurePictureId, lure->id, lure);
        for (u32 id = kFamilyTabFirst; id < kFamilyTabFirst + 6; ++id) Toggle(id, lure->id, lure);
        Labels(kModelLabelFirst, kModelLabelFirst + 11, kLurePageIndex);
        Toggle(kTrailerSwitchId, lure->id, lure);
        Labels(kColourLabelFirst, kColourLabelFirst + 11, kLurePageIndex);
        Labels(kRattleOnId, kRattleOffId, kLurePageIndex);
        Labels(kSizeLabelFirst, kSizeLabelFirst + 2, kLurePageIndex);
        Labels(kRigLabelFirst, kRigLabelFirst + 5, kLurePageIndex);
        Label(kTrailerLineId, lure->id, lure);
        // The trailer list.
        GSInterface* trailers = &pages[kTrailerListIndex];
        Toggle(kTrailerPictureId, trailers->id, trailers);
        Labels(kNoTrailerLabelId, kTrailerColourLabelFirst + 10, kTrailerListIndex);
        // The rod page.
        GSInterface* rod = &pages[kRodPageIndex];
        for (u32 id = kRodTypeButtonFirst; id < kRodTypeButtonFirst + 3; ++id) Toggle(id, rod->id, rod);
        Labels(kRodButtonFirst, kLineButtonFirst + 4, kRodPageIndex);
        Toggle(kRodPictureId, rod->id, rod);
        // The cast page.
        GSInterface* cast = &pages[kCastPageIndex];
        Toggle(kCastReplayId, cast->id, cast);
        for (u32 id = kCastButtonFirst; id < kCastButtonFirst + 7; ++id) Toggle(id, cast->id, cast);
        Toggle(kCastPictureId, cast->id, cast);
        Toggle(kCastMovieAreaId, cast->id, cast);
        AttachPages();
    }

    // The four page interfaces taken as if the box had built them: not
    // parked yet, the box shown.
    void AttachPages() {
        TackleWindowState& box = gTackleBox.box;
        for (i32 p = 0; p < kTacklePageCount; ++p) {
            box.pages[p] = &pages[p];
            box.parked[p] = nullptr;
        }
        box.pagesOwned = false;
        box.pagesParked = false;
        box.shown = true;
    }

    // Hotspots now in the list, by the page interface they belong to.
    i32 InList(TacklePage page) const {
        i32 n = 0;
        for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next) {
            auto* b = dynamic_cast<GSIButton*>(h);
            if (b != nullptr && b->iface == &pages[page]) ++n;
        }
        return n;
    }
    i32 PageSize(TacklePage page) const {
        i32 n = 0;
        for (const auto& b : owned)
            if (b->iface == &pages[page]) ++n;
        return n;
    }
    // The group every listed control of the page carries (0 when none is listed,
    // -1 when they differ).
    i64 GroupOf(TacklePage page) const {
        i64 group = 0;
        for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next) {
            auto* b = dynamic_cast<GSIButton*>(h);
            if (b == nullptr || b->iface != &pages[page]) continue;
            if (group != 0 && group != b->group) return -1;
            group = b->group;
        }
        return group;
    }

    FreshState<TackleBoxState> freshTackleBox{gTackleBox};
    TempDir dir{true};
    static constexpr u32 kPageIds[kTacklePageCount] = {100, 200, 300, 400};
    GSBuffer buffer{200, 200, 8, true};
    GSInterface pages[kTacklePageCount];
    std::vector<std::unique_ptr<GSIButton>> owned;
    std::vector<u32> applied;
};

// Writes a text table (lines joined by CR LF) and loads it at the id.
inline void LoadTable(const TempDir& dir, const char* name, u32 firstId, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    const std::string path = dir.MakeFile(name, text);
    ASSERT_NE(LoadText(firstId, path.c_str(), 0), nullptr);
}

}  // namespace tackletest
