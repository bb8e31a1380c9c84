// Fixture of the front-end screens: the headless main window with the sample
// data's front-end files loose in the game directory, the front end's hooks
// installed, fake movies, narrations and callees that record their calls,
// and frames run on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "media/movie.h"
#include "mkdata/mkdata.h"
#include "platform/win/kernel.h"
#include "screens/frontend.h"
#include "screens/messagebox.h"
#include "screens/tour.h"
#include "support/buffer_hash.h"
#include "support/sound_recorder.h"
#include "wiring/answers.h"

namespace frontendtest {

using namespace mainwintest;

// The quick start, recorded in gSeen's calls instead of run.
struct RecordingQuickStart final : QuickStart {
    void OpenVirtualLake() const override;
    void StartDefaultLake() const override;
    void OpenLakeSelect(i32 context) const override;
};

// Movies recorded in gSeen's movies instead of played.
struct RecordingMoviePlayer final : MoviePlayer {
    bool Play(win::HWND window, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) const override;
};

// What the fakes saw.
struct Seen {
    RecordingMoviePlayer player;       // handed to the splash and the tour
    RecordingQuickStart quickStart;    // handed to the fishing dialog
    std::vector<std::string> movies;   // files played
    std::vector<std::string> calls;    // callees, with their argument
    std::vector<i32> narrations;       // started, in order
    std::vector<u32> narrationStart;   // virtual ms each started
    i32 narrationMs = 3000;            // how long each narration plays
    bool movieInterrupts = false;      // movies end as if the player pressed a key
    std::vector<std::uint32_t> frameTimes;
};
inline Seen* gSeen = nullptr;
inline bool RecordingMoviePlayer::Play(win::HWND, const char* file, i32, i32, i32, i32, u32) const {
    gSeen->movies.push_back(file);
    if (gSeen->movieInterrupts) gMovieInterrupted = 1;
    return true;
}
inline void RecordingQuickStart::OpenVirtualLake() const { gSeen->calls.push_back("virtual lake"); }
inline void RecordingQuickStart::StartDefaultLake() const { gSeen->calls.push_back("quick start"); }
inline void RecordingQuickStart::OpenLakeSelect(i32 c) const {
    gSeen->calls.push_back("lake select " + std::to_string(c));
}

class FrontEndTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        ResetGenericMessageForTesting();
        ResetFrontEndForTesting();
        ResetPreviewForTesting();
        StartUp({Listed{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        gSeen = &seen;
        WriteSampleFiles();
        wiring::WireAppFromScreens();
        showCareerOptions_ = gFrontEndHooks.ShowCareerOptions;
        gFrontEndHooks.ShowCareerOptions = [] { gSeen->calls.push_back("career options"); };
        gAppCareerHooks.OpenPlayerInfoScreen = [](i32) { gSeen->calls.push_back("player info"); };
        gAppCareerHooks.ShowOpenGameForMode = [](i32 m) { gSeen->calls.push_back("open game " + std::to_string(m)); };
        // The tour's narrations play on the recorder for narrationMs each.
        sound_.emplace();
        sound_->onPlay = [](const SoundRecorder::Played& p) {
            if (!IsNarration(static_cast<i32>(p.id))) return;
            gSeen->narrations.push_back(static_cast<i32>(p.id));
            gSeen->narrationStart.push_back(win::timeGetTime());
        };
        sound_->playing = [](u32 id) {
            for (std::size_t i = gSeen->narrations.size(); i-- > 0;)
                if (gSeen->narrations[i] == static_cast<i32>(id))
                    return win::timeGetTime() - gSeen->narrationStart[i] < static_cast<u32>(gSeen->narrationMs);
            return false;
        };
    }
    void TearDown() override {
        ShowPreviewPage(nullptr);
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        ResetPreviewForTesting();
        ResetFrontEndForTesting();
        gFrontEndHooks.ShowCareerOptions = showCareerOptions_;
        ResetGenericMessageForTesting();
        ResetScreensForTesting();
        ResetProgramLoops();
        gAppCareerHooks = AppCareerHooks{};
        gAppFishingHooks = AppFishingHooks{};
        gSeen = nullptr;
        sound_.reset();
        MainWindowTest::TearDown();
    }

    // A narration of one of the tour's pages.
    static bool IsNarration(i32 id) {
        for (i32 page = 0; page < kTourPages; ++page)
            for (i32 narration : GetTourPage(page).narration)
                if (narration != 0 && narration == id) return true;
        return false;
    }

    // The sample data's front-end and Generic files, loose in the game directory.
    // Built once for all the tests: drawing them takes a while.
    void WriteSampleFiles() {
        static mkdata::Items items;
        if (items.empty()) {
            std::string error;
            ASSERT_TRUE(mkdata::FrontEndScreenFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::TextFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::FontFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::GenericBoxFiles(&items, &error)) << error;
        }
        for (const mkdata::Item& item : items) {
            if (item.name.rfind("sx_", 0) == 0) continue;  // the narrations are faked
            dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
        }
        dir.MakeFile("Avis/GS3DIntro.avi", "movie");
    }

    // One frame of the current loop (50 ms on the virtual clock).
    // Presenting (composing the window) is most of a frame's cost, so only
    // every tenth frame presents; the others run every other step.
    static void Frame() {
        static u32 count = 0;
        if (++count % 10 == 0) {
            CurrentLoop->RunFrame(MAINLOOP_RATE);
        } else {
            ProgramLoop* loop = CurrentLoop;
            loop->BeginFrame(MAINLOOP_RATE);
            loop->Update();
            loop->DrawHotspots();
        }
        if (gSeen != nullptr) gSeen->frameTimes.push_back(win::timeGetTime());
    }
    // Frames until the condition holds or the time runs out; whether it held.
    template <typename Condition>
    static bool RunUntil(Condition done, u32 limitMs) {
        const u32 start = win::timeGetTime();
        while (!done()) {
            if (win::timeGetTime() - start > limitMs) return false;
            Frame();
        }
        return true;
    }
    static bool Shown(u32 id) { return FindHotspot(id, 0) != nullptr; }

    // The pixels of the buffer the control lives on.
    static std::uint64_t HashBuffer(u32 id) {
        GSHotspot* h = FindHotspot(id, 0);
        if (h == nullptr || h->buffer == nullptr) return 0;
        int distinct = 0;
        const std::uint64_t hash = HashBufferPixels(h->buffer, &distinct);
        // A pinned picture of a blank screen would hide a screen that draws nothing.
        EXPECT_GT(distinct, 8) << "the screen drew (nearly) nothing";
        return hash;
    }

    Seen seen;
    std::optional<SoundRecorder> sound_;
    void (*showCareerOptions_)() = nullptr;  // the table's entry as the test found it
};

}  // namespace frontendtest
