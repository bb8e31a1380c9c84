// A generic message box on the headless main window, from the sample data's
// Generic files written loose into the game directory: a frame counter run
// at each frame's start (with the test's own step), a box that nobody ends
// ended with kRunaway (after kRunawayFrames frames unless the test says), and
// the sounds played.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "mkdata/mkdata.h"
#include "screens/messagebox.h"
#include "support/sound_recorder.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace messageboxtest {

inline constexpr i32 kRunawayFrames = 60;
inline constexpr i32 kRunaway = -12345;

struct Frames {
    i32 count = 0;
    i32 runawayAfter = kRunawayFrames;  // frames before a box nobody ends is ended
    std::function<void(i32 frame)> onFrame;
    std::vector<i32> sounds;
};
inline Frames* gFrames = nullptr;

class GenericBox : public mainwintest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        ResetGenericMessageForTesting();
        StartUp({mainwintest::Listed{0, 0, mainwintest::kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        wiring::WireAppFromScreens();
        gFrames = &frames;
        RunTestMediaLoop().onJoystickPoll = [] {  // once at each frame's start
            ++gFrames->count;
            // A box that does not end fails its test instead of hanging it.
            if (gFrames->count > gFrames->runawayAfter) EndDialogInterface(nullptr, kRunaway);
            if (gFrames->onFrame) gFrames->onFrame(gFrames->count);
        };
        sound.emplace();
        sound->onPlay = [](const SoundRecorder::Played& p) { gFrames->sounds.push_back(static_cast<i32>(p.id)); };
    }
    void TearDown() override {
        ResetGenericMessageForTesting();
        ResetScreensForTesting();
        ResetProgramLoops();
        gFrames = nullptr;
        sound.reset();
        MainWindowTest::TearDown();
    }

    // The sample data's Generic files as loose files of the game directory.
    void WriteGenericFiles() {
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::TextFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::FontFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::GenericBoxFiles(&items, &error)) << error;
        for (const char* name : {"Generic.gsb", "Generic.gsf", "Generic.pal", "Generic.gst"}) {
            const mkdata::Item* item = mkdata::FindItem(items, name);
            ASSERT_NE(item, nullptr) << name;
            dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
        }
    }

    // A click on the control: what the mouse pass gives a press inside it.
    static void Click(u32 id) {
        GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr) << id;
        if (id == kGenericBoxId || id == kGenericCheckBoxId) {
            const u32 left = gInput.left;
            gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
            SendHotspotEvent(id, GSEV_INSIDE);
            gInput.left = left;
        } else {
            h->notifyCallback(id, 0);  // a rollover button's release inside
        }
    }
    // A typed character reaching the box's keyboard hotspot.
    static void Type(char c) {
        gInput.character = static_cast<u8>(c);
        SendHotspotEvent(kGenericKeyboardId, GSEV_INSIDE);
        gInput.character = 0;
    }

    Frames frames;
    std::optional<SoundRecorder> sound;
};

}  // namespace messageboxtest
