// The sample control panel, live well and fish-caught files: every control
// the screens look up is there, and the species pictures have one tag per
// species and size class that draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/anim.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/textentry.h"
#include "mkdata/mkdata.h"
#include "support/tempdir.h"

namespace {

// The panel's texts are the game's drawn text entries.
class GameInterface : public GSInterface {
public:
    GSIButton* CreateButton(u32 type, GSFile* file) override {
        if (type == GSIBTN_TEXTENTRY) return new MyEditButton(this, type, file);
        return GSInterface::CreateButton(type, file);
    }
};

class SimPanelData : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHotspots();
        ResetInterfaceGlobals();
        std::string error;
        ASSERT_TRUE(mkdata::SimPanelScreenFiles(&items, &error)) << error;
        for (const mkdata::Item& item : items)
            if (item.name.find('/') == std::string::npos)
                dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
    }
    void TearDown() override {
        ResetHotspots();
        ResetInterfaceGlobals();
    }
    mkdata::Items items;
    TempDir dir{true};
};

TEST_F(SimPanelData, EveryControlIdIsInItsInterface) {
    struct Case { const char* file; u32 first, last; };
    const Case cases[] = {{"SimPanel.gsi", 22000, 22036}, {"LiveWell.gsi", 26300, 26316},
                          {"FishCaught.gsi", 26400, 26405}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GameInterface iface;
        ASSERT_NE(iface.Load(c.file, 0), 0u);
        for (u32 id = c.first; id <= c.last; ++id) EXPECT_NE(FindButton(id), nullptr) << id;
        iface.Unload();
    }
    // The panel's hover buttons have a hover and a pressed frame; the cast button six (halved to three).
    GameInterface panel;
    ASSERT_NE(panel.Load("SimPanel.gsi", 0), 0u);
    for (u32 id : {22001u, 22002u, 22003u, 22004u, 22016u}) EXPECT_GE(FindButton(id)->frameCount, 3u) << id;
    EXPECT_EQ(FindButton(22010)->frameCount, 6u);
    // The texts are drawn into the strip, not edit controls with windows of their own.
    for (u32 id : {22027u, 22028u, 22029u, 22030u, 22031u, 22032u, 22034u, 22035u, 22036u})
        EXPECT_NE(dynamic_cast<MyEditButton*>(FindButton(id)), nullptr) << id;
    panel.Unload();
}

// The dialogs write the fish's name and weight (and the live well its list
// and total) into these controls: each must be a text that takes the buffer,
// or the dialog shows empty bars.
TEST_F(SimPanelData, TheWrittenTextsTakeTheirBuffers) {
    struct Case { const char* file; std::vector<u32> ids; };
    const Case cases[] = {
        {"FishCaught.gsi", {26403, 26404}},
        {"LiveWell.gsi", {26303, 26304, 26306, 26307, 26308, 26309, 26310, 26311, 26312, 26313, 26314, 26315, 26316}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GameInterface iface;
        ASSERT_NE(iface.Load(c.file, 0), 0u);
        for (u32 id : c.ids) {
            char text[40] = "Largemouth Bass";
            EXPECT_EQ(SetEditBuffer(id, text, 39), 39) << id;
            EXPECT_EQ(GetEditBuffer(id), text) << id;
        }
        iface.Unload();
    }
}

TEST_F(SimPanelData, NinetyNineSpeciesPicturesThatDraw) {
    GSAnim* anim = LoadAnim("FishCaughtSpecies.gsa");
    ASSERT_NE(anim, nullptr);
    GSBuffer canvas(120, 60, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&canvas);
    i32 tags = 0;
    for (i32 species = 0; species < 33; ++species) {
        for (i32 c = 0; c < 3; ++c) {
            const i32 tag = 1000 * (species + 1) + 100 * c;
            const i32 first = anim->GetTagFirstFrame(tag);
            ASSERT_GE(first, 0) << tag;
            EXPECT_EQ(anim->GetTagFrameCount(tag), 1) << tag;
            EXPECT_TRUE(anim->DrawFrame(first, 0, 0, 0)) << tag;
            ++tags;
        }
    }
    GSBuffer::SetCurrent(previous);
    EXPECT_EQ(tags, 99);
    EXPECT_EQ(anim->GetTagFrameCount(-1), 99);
    anim->Remove();
}

// A clip for every tip: each a small video with sound, each written once.
TEST_F(SimPanelData, EveryProTipClipOfTheTable) {
    std::vector<i32> clips;
    for (const mkdata::Item& item : items) {
        if (item.name.rfind("Avis/PT", 0) != 0) continue;
        clips.push_back(std::stoi(item.name.substr(7)));
        ASSERT_GT(item.data.size(), 12u) << item.name;
        EXPECT_EQ(std::string(item.data.begin(), item.data.begin() + 4), "RIFF") << item.name;
        EXPECT_EQ(std::string(item.data.begin() + 8, item.data.begin() + 12), "AVI ") << item.name;
        EXPECT_EQ(item.name, "Avis/PT" + std::to_string(clips.back()) + ".avi");
    }
    EXPECT_EQ(clips, mkdata::ProTipClipNumbers());
    EXPECT_EQ(clips.size(), 160u);
}

}  // namespace
