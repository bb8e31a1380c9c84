// The generic message box: its layout arithmetic, and boxes run on the
// headless main window from the sample data's Generic files, answered by
// clicks, keys, Esc and from outside; results with the check-box bit, the
// mnemonics, a second box while one is open, and a golden picture.
#include "screens/messagebox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "mkdata/mkdata.h"
#include "platform/win/kernel.h"
#include "screens/messagebox_fixture.h"
#include "support/fnv.h"

using namespace mainwintest;
using namespace messageboxtest;

namespace {

// ---- layout arithmetic ---------------------------------------------------------------------

bool SameRect(const GSRect& a, const GSRect& b) {
    // Buttons and check boxes that a layout leaves out are expected as an empty GSRect, so this
    // also compares all-zero rectangles and a stray position on an absent button fails.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// Gives the actual rectangle to a failing EXPECT_TRUE, which could otherwise say only that the
// comparison was false. The form is "x,y WxH", for example "109,93 25x18".
std::string Show(const GSRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

TEST(GenericLayoutTest, SizesTheBoxToItsTextButtonsAndCheckBox) {
    // One set of measurements and the layout expected from it. The frame is the text area plus 64
    // each way, and its height also takes the button row: 180 x 45 with a 16-high font gives 244
    // wide and 45 + 64 + 34 = 143 high. A button is its text plus 5 wide and the font plus 2 high,
    // with its bottom edge 32 above the frame's: 143 - 18 - 32 = 93.
    struct Case {
        const char* name;
        GenericMeasures m;
        i32 areaWidth, areaHeight;
        GSRect frame, b1, b2, b3, check;
    };
    // Widths go to buttons 1, 2 and 3 in order. A negative width marks an absent button, so {-1,
    // 10} is a box with only button 2; buttons past the end of the list keep the defaults of
    // GenericMeasures.
    auto measures = [](i32 w, i32 h, std::initializer_list<i32> buttons) {
        GenericMeasures m;
        m.textWidth = w;
        m.textHeight = h;
        m.fontHeight = 16;
        i32 i = 0;
        for (i32 width : buttons) {
            m.button[i] = width >= 0;
            m.buttonTextWidth[i] = width;
            ++i;
        }
        return m;
    };
    // With two buttons each is centred in its own half of the frame. Here the area is 200 + 13 =
    // 213 wide and the frame 277, so a half is 138 and button 1 starts at (138 - 15) / 2 = 61,
    // button 2 at 138 + 61 = 199. The check box is 200 + 13 + 5 = 218 wide, centred at 29, and
    // ends 4 above the buttons.
    GenericMeasures check = measures(40, 40, {10, 10, -1});
    check.checkBox = true;
    check.checkTextWidth = 200;
    check.checkTextHeight = 16;
    check.tickWidth = 13;
    GenericMeasures noTick = check;
    noTick.tickWidth = 0;  // the unticked bitmap is missing: the text area stays
    // The two fontless cases still carry fontHeight 16 from the helper, and the second a text
    // width of 70. Their expected sizes show that both are ignored once hasFont is false: the
    // button is 8 + 5 = 13 wide, not 75.
    GenericMeasures bare = measures(40, 16, {});
    bare.hasFont = false;
    GenericMeasures bareButton = measures(40, 16, {70});
    bareButton.hasFont = false;
    const Case cases[] = {
        // 180 x 45 at least; a lone button centred; the row adds font + 18.
        {"one word", measures(40, 16, {20}), 180, 45, {0, 0, 244, 143}, {109, 93, 25, 18}, {}, {}, {}},
        {"long text", measures(400, 80, {30, 40}), 402, 80, {0, 0, 466, 178}, {99, 128, 35, 18},
         {327, 128, 45, 18}, {}, {}},
        // Button 1 no further left than 22, button 2's right edge 22 inside.
        {"the clamp", measures(40, 16, {200, 150}), 180, 45, {0, 0, 244, 143}, {22, 93, 205, 18},
         {67, 93, 155, 18}, {}, {}},
        // 256 wide at least; 1 and 2 move 12 apart, 3 below in the gap.
        {"three buttons", measures(40, 16, {10, 10, 20}), 256, 45, {0, 0, 320, 143}, {60, 93, 15, 18},
         {244, 93, 15, 18}, {147, 117, 25, 18}, {}},
        {"third without second", measures(40, 16, {10, -1, 20}), 180, 45, {0, 0, 244, 143}, {114, 93, 15, 18},
         {}, {}, {}},
        {"second alone", measures(40, 16, {-1, 10}), 180, 45, {0, 0, 244, 143}, {}, {114, 93, 15, 18}, {}, {}},
        // The label widens the area and adds its height + 4; the box sits
        // above the button row.
        {"check box", check, 213, 60, {0, 0, 277, 158}, {61, 108, 15, 18}, {199, 108, 15, 18}, {},
         {29, 86, 218, 18}},
        {"check box without its bitmap", noTick, 180, 45, {0, 0, 244, 143}, {53, 93, 15, 18}, {175, 93, 15, 18},
         {}, {19, 71, 205, 18}},
        {"no buttons", measures(40, 16, {}), 180, 45, {0, 0, 244, 109}, {}, {}, {}, {}},
        {"no font, no buttons", bare, 180, 45, {0, 0, 244, 109}, {}, {}, {}, {}},
        // Without a font a button counts 8 wide and high and the row adds 8.
        {"no font", bareButton, 180, 45, {0, 0, 244, 117}, {115, 77, 13, 8}, {}, {}, {}},
    };
    // The trace names the failing row, since every case goes through the same checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GenericLayout l = LayOutGenericBox(c.m);
        EXPECT_EQ(l.areaWidth, c.areaWidth);
        EXPECT_EQ(l.areaHeight, c.areaHeight);
        EXPECT_TRUE(SameRect(l.frame, c.frame)) << Show(l.frame);
        EXPECT_TRUE(SameRect(l.button[0], c.b1)) << Show(l.button[0]);
        EXPECT_TRUE(SameRect(l.button[1], c.b2)) << Show(l.button[1]);
        EXPECT_TRUE(SameRect(l.button[2], c.b3)) << Show(l.button[2]);
        EXPECT_TRUE(SameRect(l.checkBox, c.check)) << Show(l.checkBox);
    }
}

// The root is truncated before it is multiplied by four: for 30 x 15 the root of 180 is 13.4,
// which gives 4 x 13 = 52 and not 53. The result can be wider than the text itself, as it is
// there, and an empty text gives 0.
TEST(GenericLayoutTest, WrapsAtFourTimesTheRootOfTheLineArea) {
    EXPECT_EQ(GenericWrapWidth(100, 16), 100);   // 100 x 16 x 8 / 20 = 640, root 25
    EXPECT_EQ(GenericWrapWidth(1000, 16), 320);  // 6400, root 80
    EXPECT_EQ(GenericWrapWidth(30, 15), 52);     // 180, root 13 (truncated)
    EXPECT_EQ(GenericWrapWidth(0, 15), 0);
}

// ---- boxes on the main window --------------------------------------------------------------


TEST_F(GenericBox, AOneWordMessageGetsTheSmallestTextAreaInTheSampleFont) {
    // The files have to be in the game directory before a box is shown; without them the call
    // returns -1 and runs no frame.
    WriteGenericFiles();
    GSRect frame{}, button{};
    // The rectangles are copied out while the box is up, because its hotspots are gone once it has
    // been answered. The click comes last for the same reason.
    frames.onFrame = [&](i32 frame1) {
        if (frame1 != 1) return;
        frame = *FindHotspot(kGenericBoxId, 0);
        button = *FindHotspot(kGenericButton1Id, 0);
        Click(kGenericButton1Id);
    };
    EXPECT_EQ(ShowGenericMessageText("Hello", "OK", nullptr, nullptr, nullptr), 1);
    // The row height is taken from the sample font itself, so the expected sizes follow the font
    // if its height changes. The Remove below gives back what this load took.
    GSFont* font = LoadFont("Generic.gsf");
    ASSERT_NE(font, nullptr);
    const i32 row = font->GetMaxHeight() + 18;
    font->Remove();
    EXPECT_EQ(frame.width, 244);
    // 109 is the smallest text area's 45 plus the 64 around it, the height of a box with no button
    // row.
    EXPECT_EQ(frame.height, 109 + row);
    EXPECT_EQ(button.x, (244 - button.width) / 2);
    EXPECT_EQ(button.y, frame.height - button.height - 32);
}

TEST_F(GenericBox, ResultsCarryTheButtonAndTheTickedBit) {
    WriteGenericFiles();
    // Button 1 answers 1, button 2 answers 0 and button 3 answers 2; a click on the frame of a box
    // without buttons answers -1. A ticked check box adds 0x100000 to the button's value, so
    // button 1 becomes 0x100001, and a second click takes the bit away again.
    struct Case {
        const char* name;
        const char* b1;
        const char* b2;
        const char* b3;
        const char* check;
        std::vector<u32> clicks;  // in turn, one a frame
        i32 result;
        // Each click on a button or the check box plays one sound, so ticking twice and then
        // answering gives 3. A click on the frame is silent.
        i32 clickSounds;
    };
    const Case cases[] = {
        {"button 1", "Yes", "No", nullptr, nullptr, {kGenericButton1Id}, 1, 1},
        {"button 2", "Yes", "No", nullptr, nullptr, {kGenericButton2Id}, 0, 1},
        {"button 3", "Yes", "No", "Later", nullptr, {kGenericButton3Id}, 2, 1},
        {"ticked, button 2", "Yes", "No", nullptr, "Ask no more", {kGenericCheckBoxId, kGenericButton2Id},
         0x100000, 2},
        {"ticked, button 1", "Yes", "No", nullptr, "Ask no more", {kGenericCheckBoxId, kGenericButton1Id},
         0x100001, 2},
        {"ticked twice", "Yes", "No", nullptr, "Ask no more",
         {kGenericCheckBoxId, kGenericCheckBoxId, kGenericButton1Id}, 1, 3},
        // The frame ends only a box without buttons 1 and 2.
        {"frame of a box with buttons", "Yes", nullptr, nullptr, nullptr, {kGenericBoxId, kGenericButton1Id}, 1,
         1},
        {"frame of a box without buttons", nullptr, nullptr, nullptr, nullptr, {kGenericBoxId}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's gFrames keeps pointing at this same object, so assigning a fresh value
        // resets the count, the sounds and the step in place. Without it the next case would start
        // past frame 1 and its clicks would never be sent.
        frames = Frames{};
        frames.onFrame = [&](i32 frame) {
            // Frame 1 sends clicks[0], frame 2 clicks[1] and so on. After the last one nothing
            // more is sent, so a box that stays open runs on until the fixture ends it with
            // kRunaway and the result check fails.
            if (frame <= static_cast<i32>(c.clicks.size())) Click(c.clicks[static_cast<std::size_t>(frame - 1)]);
        };
        EXPECT_EQ(ShowGenericMessageText("Leave the lake?", c.b1, c.b2, c.b3, c.check), c.result);
        EXPECT_EQ(frames.sounds, std::vector<i32>(static_cast<std::size_t>(c.clickSounds), kGenericClickSound));
        // The box must leave nothing behind: while one counts as open the next case's call would
        // be refused with -1.
        EXPECT_FALSE(GenericMessageOpen());
        EXPECT_EQ(FindHotspot(kGenericBoxId, 0), nullptr);
    }
}

TEST_F(GenericBox, AThirdButtonWithoutBothOthersIsDropped) {
    WriteGenericFiles();
    // Starts true so that the test also fails if the step never runs.
    bool third = true;
    frames.onFrame = [&](i32) {
        third = FindHotspot(kGenericButton3Id, 0) != nullptr;
        Click(kGenericButton1Id);
    };
    EXPECT_EQ(ShowGenericMessageText("Go?", "Go", nullptr, "Later", nullptr), 1);
    EXPECT_FALSE(third);
}

TEST_F(GenericBox, MnemonicsPressTheMarkedOrTheOnlyMatchingButton) {
    WriteGenericFiles();
    // A value no button answers with, so it can only come from the step that ends the box on frame
    // 2.
    constexpr i32 kNothing = 77;
    struct Case {
        const char* name;
        const char* b1;
        const char* b2;
        const char* check;
        char key;
        i32 result;  // kNothing: the key pressed nothing
    };
    // A letter marked with & wins over first letters, and an unmarked first letter counts only
    // when one button has it: 's' fits both "Save" and "Skip" and presses neither, but with
    // "&Skip" it presses button 2. Upper and lower case are treated alike.
    const Case cases[] = {
        {"marked, lower-case key", "&Yes", "&No", nullptr, 'n', 0},
        {"marked first button", "&Yes", "&No", nullptr, 'Y', 1},
        {"marked letter not first", "Sa&ve", "Skip", nullptr, 'v', 1},
        {"unique first letter", "Yes", "No", nullptr, 'n', 0},
        {"two start alike", "Save", "Skip", nullptr, 's', kNothing},
        {"two start alike, one marks it", "Save", "&Skip", nullptr, 's', 0},
        {"a doubled & marks nothing", "Fish &&chips", "No", nullptr, 'c', kNothing},
        {"below 'A'", "1st", "2nd", nullptr, '1', kNothing},
        {"no such letter", "Yes", "No", nullptr, 'q', kNothing},
        {"the label ticks the box", "Yes", "No", "&Don't ask", 'd', kNothing | kGenericTicked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames = Frames{};
        // A key that presses a button ends the box with that button's result. Otherwise frame 2
        // ends it with kNothing, and the tick bit is still added when the key has ticked the check
        // box.
        frames.onFrame = [&](i32 frame) {
            if (frame == 1) Type(c.key);
            if (frame == 2) EndDialogInterface(nullptr, kNothing);
        };
        EXPECT_EQ(ShowGenericMessageText("Keep the fish?", c.b1, c.b2, nullptr, c.check), c.result);
    }
}

TEST_F(GenericBox, ASecondBoxANullMessageAndMissingFilesGiveMinusOne) {
    // No Generic files yet.
    EXPECT_EQ(ShowGenericMessageText("Hello", "OK", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ShowGenericMessage(6, 1, 2, 0, 0), -1);
    EXPECT_EQ(frames.count, 0);
    EXPECT_FALSE(GenericMessageOpen());

    WriteGenericFiles();
    // The files are present now, so the -1 comes from the null message alone.
    EXPECT_EQ(ShowGenericMessageText(nullptr, "OK", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(frames.count, 0);

    i32 second = 0;
    i32 framesInside = 0;
    // The second call is made from inside a frame of the first box. Had it opened a box, the count
    // would have moved past 1 before the call returned. Clicking button 2 afterwards shows that
    // the refused call left the first box's controls working.
    frames.onFrame = [&](i32 frame) {
        if (frame != 1) return;
        second = ShowGenericMessageText("Again", "OK", nullptr, nullptr, nullptr);
        framesInside = gFrames->count;
        Click(kGenericButton2Id);
    };
    EXPECT_EQ(ShowGenericMessageText("First", "Yes", "No", nullptr, nullptr), 0);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(framesInside, 1);  // the second box ran no frame of its own
    EXPECT_FALSE(GenericMessageOpen());
}

TEST_F(GenericBox, TextIdsComeFromTheGenericTableOrAnyLoadedTable) {
    WriteGenericFiles();
    // Generic.gst: 1 "Yes", 2 "No", 6 the quit question.
    ASSERT_TRUE(LoadGenericResources());
    EXPECT_STREQ(GetGenericText(1), "Yes");
    EXPECT_STREQ(GetGenericText(6), "Do you really want to quit Kovra 3D?");
    // An id in this higher range gives the same text as plain id 2.
    EXPECT_STREQ(GetGenericText(2000002), "No");
    // Id 0 means no text, which is how the call below leaves out the third button and the check
    // box.
    EXPECT_EQ(GetGenericText(0), nullptr);
    i32 buttons = 0;
    // The count adds up over frames, so the expected 2 also requires the click to end the box on
    // its first frame; a second frame would make it 4.
    frames.onFrame = [&](i32) {
        for (u32 id : {kGenericButton1Id, kGenericButton2Id, kGenericButton3Id})
            buttons += FindHotspot(id, 0) != nullptr ? 1 : 0;
        Click(kGenericButton1Id);
    };
    EXPECT_EQ(ShowGenericMessage(6, 1, 2, 0, 0), 1);
    EXPECT_EQ(buttons, 2);
}

TEST_F(GenericBox, EscEndsTheBoxWithoutAYes) {
    WriteGenericFiles();
    struct Case {
        const char* name;
        const char* b1;
        const char* b2;
    };
    const Case cases[] = {{"two buttons", "Yes", "No"}, {"one button", "OK", nullptr}, {"none", nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames = Frames{};
        // The key goes in through the key queue, not straight to the keyboard hotspot as the
        // fixture's Type does, so the path from the queue to the box is covered too.
        frames.onFrame = [](i32 frame) {
            if (frame == 1) QueueKeyEvent(KEYQUEUE_PRESS | 27);
        };
        const i32 result = ShowGenericMessageText("Quit?", c.b1, c.b2, nullptr, nullptr);
        // A box that ignored Esc would come back with kRunaway after 60 frames. This check tells
        // that apart from a real answer, whatever GenericAnsweredFirst makes of the value.
        EXPECT_NE(result, kRunaway);
        EXPECT_FALSE(GenericAnsweredFirst(result)) << result;
    }
}

TEST_F(GenericBox, ClosingFromOutsidePressesTheSecondThenTheThirdThenTheFirstButton) {
    WriteGenericFiles();
    struct Case {
        const char* name;
        const char* b1;
        const char* b2;
        const char* b3;
        u32 disable;  // a button disabled first (0: none)
        i32 result;
    };
    const Case cases[] = {
        {"second", "Yes", "No", "Later", 0, 0},
        {"second disabled", "Yes", "No", "Later", kGenericButton2Id, 2},
        {"only the first", "OK", nullptr, nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames = Frames{};
        // The button is disabled before the close, which must then pass over it: with button 2
        // disabled the answer is button 3's 2 instead of 0.
        frames.onFrame = [&](i32 frame) {
            if (frame != 1) return;
            if (c.disable != 0) SetHotspotFlags(GSHS_DISABLED, c.disable, 0);
            CloseGenericMessage();
        };
        EXPECT_EQ(ShowGenericMessageText("Connection lost.", c.b1, c.b2, c.b3, nullptr), c.result);
    }
    CloseGenericMessage();  // none open: nothing
    EXPECT_FALSE(GenericMessageOpen());
}

// The box holds the screen under it: the screen's hotspots that follow the
// input every pass (a text field, the main menu's idle watcher) hear nothing
// while it is open, and hear it again once it is answered.
TEST_F(GenericBox, TheScreenUnderTheBoxHearsNothingUntilItIsAnswered) {
    WriteGenericFiles();
    // Counts the events it is sent and does nothing else.
    class Beneath : public GSHotspot {
    public:
        u32 HandleEvent(u32) override {
            ++events;
            return 0;
        }
        i32 events = 0;
    } beneath;
    beneath.group = 20000;
    // A tracking hotspot is sent events on every pass without the mouse or a key being aimed at
    // it, so silence can only mean that the box holds it back.
    beneath.flags = GSHS_TRACK;
    beneath.buffer = gMainWindow.mainBuffer;
    ASSERT_EQ(AddHotspot(&beneath), 1);
    // The check after this proves the hotspot does hear passes when no box is open; without that,
    // the zero expected later would prove nothing.
    gDialogProgramLoop.Update();  // no longer new: it hears the passes
    ASSERT_GT(beneath.events, 0);
    beneath.events = 0;
    // -1 so that a step which never reaches frame 4 cannot pass for silence.
    i32 heardInside = -1;
    frames.onFrame = [&](i32 frame) {
        if (frame < 4) return;
        // Read before the click, since the hotspot hears passes again once the box is answered.
        heardInside = beneath.events;
        Click(kGenericButton1Id);
    };
    EXPECT_EQ(ShowGenericMessageText("Do you really want to quit?", "Yes", "No", nullptr, nullptr), 1);
    EXPECT_EQ(heardInside, 0) << "three passes of the box";
    gDialogProgramLoop.Update();
    EXPECT_GT(beneath.events, 0) << "the box answered";
    // The hotspot is a local of this test and the list holds its address, so it has to come out
    // before the test returns.
    RemoveHotspots(0, beneath.group);
}

TEST_F(GenericBox, TheBoxLooksAsItDid) {
    WriteGenericFiles();
    std::uint64_t hash = 0;
    i32 width = 0, height = 0;
    frames.onFrame = [&](i32 frame) {
        if (frame != 3) return;
        GSBuffer* buffer = FindHotspot(kGenericBoxId, 0)->buffer;
        width = buffer->width;
        height = buffer->height;
        buffer->Prepare(0);  // the pixels are reachable only while prepared
        // A failed ASSERT leaves only this step, not the test. The click below is then skipped and
        // the box ends with kRunaway.
        ASSERT_NE(buffer->pixels, nullptr);
        // Hashed row by row over width times bytes per pixel, so that padding up to the stride
        // stays out of the result. The first row starts from kFnvOffset and each later row
        // continues from the hash so far, which makes the order of the rows count.
        for (i32 y = 0; y < buffer->height; ++y)
            hash = Fnv1a(buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->stride,
                         static_cast<std::size_t>(buffer->width * buffer->bytesPerPixel), y == 0 ? kFnvOffset : hash);
        // Released before the click, because answering the box takes its hotspots away.
        buffer->Unprepare(0);
        Click(kGenericButton1Id);
    };
    EXPECT_EQ(ShowGenericMessageText("The line broke. Tie on a new lure and cast again?", "&Yes", "&No", nullptr,
                                     "Don't ask again"),
              1);
    // The sizes stay 0 if the step never reached the buffer, which separates a picture that was
    // not taken from one that has changed.
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // The sample font and pictures drawn by the box's own routines, the
    // first button highlighted under the mouse.
    EXPECT_EQ(hash, 15075502016821305365ull) << hash;
}

}  // namespace
