// The control panel strip loaded from the sample "SimPanel" files in a
// headless main window, over a real boat, angler, rod, lure and lake of the
// fixture. The windows the panel asks for, the angler views, its position
// messages and the joystick are recorded by a game of the fixture's own; the
// sounds it plays by a sound recorder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "mkdata/mkdata.h"
#include "platform/win/user_layer.h"
#include "screens/simpanel.h"
#include "screens/simpanel_answers.h"
#include "screens/simpanel_screen.h"
#include "support/fresh_state.h"
#include "support/sound_recorder.h"
#include "world/lake.h"
#include "wiring/answers.h"
#include "screens/screen_doubles.h"

namespace simpaneltest {

// The sample panel's files, made once for all the cases (none when they
// could not be made, which the cases report as missing files).
inline const mkdata::Items& PanelFiles() {
    static const mkdata::Items items = [] {
        mkdata::Items made;
        std::string error;
        if (!mkdata::PaletteFiles(&made, &error) || !mkdata::FontFiles(&made, &error) ||
            !mkdata::SimPanelScreenFiles(&made, &error)) {
            ADD_FAILURE() << error;
            made.clear();
        }
        return made;
    }();
    return items;
}

// What the panel asked of the game, in order.
class RecordingPanelGame final : public screens::SimPanelGame {
public:
    // The windows asked for, by name.
    void ToggleControlPanel() const override { commands.push_back("control panel"); }
    void ToggleDepthSounder() const override { commands.push_back("depth sounder"); }
    void ToggleTackleBox() const override { commands.push_back("tackle box"); }
    void ToggleLiveWell() const override { commands.push_back("live well"); }
    void Pause() const override { commands.push_back("pause"); }
    void OpenNavScreen() const override { commands.push_back("nav screen"); }
    void CreateCaster(i32 view) const override { views.push_back(view); }
    void ShowPositionMessage() const override { ++positionMessages; }
    void JoystickCursor(i32* x, i32* y) const override {
        *x = stickX;
        *y = stickY;
    }
    void JoystickMoveCursor() const override { ++cursorMoves; }
    void ShowHelpTopic(i32 topic) const override { helpTopics.push_back(topic); }

    mutable std::vector<std::string> commands;
    mutable std::vector<i32> views;
    mutable i32 positionMessages = 0;
    mutable i32 cursorMoves = 0;
    mutable std::vector<i32> helpTopics;
    i32 stickX = 0, stickY = 0;
};


class SimPanelStripTest : public mainwintest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetScreensForTesting();
        StartUp({mainwintest::Listed{0, 0, mainwintest::kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        const mkdata::Items& items = PanelFiles();
        for (const std::string& name : mkdata::SimPanelVolumeMembers()) {
            const mkdata::Item* item = mkdata::FindItem(items, name);
            ASSERT_NE(item, nullptr) << name;
            dir.MakeFile(name, std::string(item->data.begin(), item->data.end()));
        }
        wiring::WireFishingFromScreens();
        wiring::WireAppFromScreens();
        testdoubles::CloseWaterScreensOnly();
        sound.emplace();
        sound->onPlay = [this](const SoundRecorder::Played& p) { sounds.push_back(static_cast<i32>(p.id)); };
        // What the read-outs read: the rod, the lure and the lake of the
        // fixture, the angler's cast type (the profile's), a medium rod with
        // 14 lb. line.
        pole.Unlink();
        lure.Unlink();
        caster.Unlink();
        fishing::gPole = &pole;
        fishing::gLure = &lure;
        fishing::gCaster = &caster;
        lake.waterLevel = 20.0f;
        world::gLake = &lake;
        fishing::gCasterPrefs.castType = 5;
        caster.castType = 5;
        fishing::gPoleSettings.duty = 1;
        fishing::gPoleSettings.lineTest = 14;
        boat.rotation.z = 0.5f;
        fishing::gBoat = &boat;
        fishing::gPoleSettings.drag = 2;
        screens::gSimPanel = screens::SimPanelState{};
    }
    void TearDown() override {
        screens::SimPanel::Close();
        for (u32 key : held) win::layer::InjectKey(key, false);
        fishing::gBoat = nullptr;
        fishing::gPole = nullptr;
        fishing::gLure = nullptr;
        fishing::gCaster = nullptr;
        world::gLake = nullptr;
        fishing::gCasterPrefs = fishing::CasterPrefs{};
        fishing::gGesture = fishing::GestureState{};
        fishing::gPoleSettings = fishing::PoleSettings{};
        screens::gSimPanel = screens::SimPanelState{};
        sound.reset();
        ResetScreensForTesting();
        MainWindowTest::TearDown();
    }
    // The keys held down from now on (the others let go).
    void Hold(std::vector<u32> keys) {
        for (u32 key : held) win::layer::InjectKey(key, false);
        held = std::move(keys);
        for (u32 key : held) win::layer::InjectKey(key, true);
    }
    // A press (then, with release, a release) at the point of the strip in the control.
    static u32 Press(u32 id, i32 dx, i32 dy, bool release) {
        GSHotspot* h = FindHotspot(id, 0);
        EXPECT_NE(h, nullptr) << id;
        if (h == nullptr) return 0;
        gInput.buffer = h->buffer;
        gInput.mouseX = h->x + dx;
        gInput.mouseY = h->y + dy;
        gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
        u32 result = SendHotspotEvent(id, GSEV_INSIDE);
        if (release) {
            gInput.left = 0;
            result |= SendHotspotEvent(id, GSEV_INSIDE);
        }
        return result;
    }

    FreshState<SessionFacts> freshSession{gSession};
    std::optional<SoundRecorder> sound;
    std::vector<i32> sounds;  // the ids played, in order
    std::vector<u32> held;
    RecordingPanelGame game;
    fishing::Boat boat;
    fishing::Pole pole;
    fishing::Lure lure;
    fishing::Caster caster;
    world::Lake lake;
};

}  // namespace simpaneltest
