// The career screens' widgets: the text areas' alternating event callback,
// the screens' keyboard focus handlers, the awards' name fitted and centred
// in the sample screen, the hall of fame's drop-down species list, the
// qualifiers' player name cut to its reference control, and the open and
// save screens' list of saved games and description field.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/scrollbar.h"
#include "applib/textcontrol.h"
#include "applib/textentry.h"
#include "base/lasterror.h"
#include "career/career_fixture.h"
#include "career/career_lakes.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/tournament.h"
#include "career/halloffamescreen.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/savelist.h"
#include "core/resmanager.h"
#include "fishing/fishmanager.h"
#include "mkdata/mkdata.h"
#include "screens/messagebox.h"
#include "support/fresh_career_screens.h"
#include "support/headless.h"
#include "world/lake.h"

namespace {

using namespace career;

// A control that records the events that reach it.
class Recorder : public GSIButton {
public:
    Recorder(u32 id_, i32 x_, u32 flags_) : GSIButton(nullptr, GSIBTN_USER, nullptr) {
        id = id_;
        group = 900;
        x = x_;
        y = 0;
        width = 10;
        height = 10;
        flags |= flags_ | GSHS_BUTTON;
    }
    u32 HandleEvent(u32 f) override {
        events.push_back(f);
        return f | 0x10000;
    }
    std::vector<u32> events;
};

TEST(CareerTextAreas, EveryOtherEventReachesAControlAcrossAllTheAreas) {
    const FreshState<CareerScreenState> fresh(gCareerScreens);
    Recorder rules(25301, 0, 0), status(25651, 20, 0);
    // One flag for every area: the second area's first event is dropped
    // when the first area's passed.
    struct Step {
        Recorder* area;
        u32 event;
        bool reaches;
    };
    const Step steps[] = {{&rules, GSEV_INSIDE, true},   {&rules, GSEV_INSIDE, false}, {&rules, 0, true},
                          {&status, GSEV_INSIDE, false}, {&status, 0, true},           {&rules, GSEV_INSIDE, false}};
    for (const Step& s : steps) {
        const std::size_t before = s.area->events.size();
        const u32 result = TextAreaEvent(s.area, s.event);
        EXPECT_EQ(s.area->events.size() - before, s.reaches ? 1u : 0u);
        EXPECT_EQ(result, s.reaches ? (s.event | 0x10000) : 0u);
    }
    EXPECT_EQ(rules.events, (std::vector<u32>{GSEV_INSIDE, 0}));
    EXPECT_EQ(status.events, std::vector<u32>{0});
}

// The frame's focus step over a row of focusable controls laid side by side.
class CareerFocus : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        ResetAppGlobals();
        ResetInputState();
        ResetHotspots();
        DialogDepth = 0;
        buffer_ = std::make_unique<GSBuffer>(320, 240, 8, true);
    }
    void TearDown() override {
        ResetHotspots();
        controls_.clear();
        buffer_.reset();
        ResetInputState();
        ResetAppGlobals();
    }
    void Row(std::initializer_list<u32> ids) {
        i32 x = 0;
        for (u32 id : ids) {
            controls_.push_back(std::make_unique<Recorder>(id, x, GSHS_FOCUSABLE));
            controls_.back()->buffer = buffer_.get();
            ASSERT_EQ(AddHotspot(controls_.back().get()), 1);
            x += 20;
        }
    }
    // One frame with the key, the mouse over nothing; the focus after it.
    static u32 Press(u32 focus, u32 key, u32 modifiers = 0) {
        gHotspots.focusId = focus;
        gInput.keyCode = key;
        gInput.modifiers = modifiers;
        gInput.buffer = nullptr;
        gInput.left = 0;
        UpdateInterfaceFrame();
        return GetFocusId();
    }
    std::unique_ptr<GSBuffer> buffer_;
    std::vector<std::unique_ptr<Recorder>> controls_;
};

TEST_F(CareerFocus, TheCareerOptionsTakeTheArrowsAsTabsInEveryDirection) {
    Row({20509, 20510, 20511});
    // The tab order decides which neighbour comes next; one plain Tab reads it.
    const u32 next = Press(20510, 9);
    ASSERT_TRUE(next == 20509 || next == 20511) << next;
    const u32 previous = next == 20509 ? 20511 : 20509;
    // Up and Down find nothing beside a row of controls on their own; as
    // Shift+Tab and Tab they step along it, and so do Left and Right.
    for (u32 key : {37u, 38u}) EXPECT_EQ(Press(20510, key), previous) << key;
    for (u32 key : {39u, 40u}) EXPECT_EQ(Press(20510, key), next) << key;
    EXPECT_EQ(Press(20510, 9, GSMOD_SHIFT), previous);
}

TEST_F(CareerFocus, TheRulesScrollerHandsTheFocusToContinueWhenAnArrowLeavesIt) {
    Row({25303});
    controls_.back()->y = 100;  // Continue lies below the scroller
    MyScrollBar scroller(nullptr, GSIBTN_SCROLLBAR, nullptr);
    scroller.id = 25307;
    scroller.group = 900;
    scroller.width = 10;
    scroller.height = 60;
    scroller.buffer = buffer_.get();
    scroller.flags |= GSHS_FOCUSABLE | GSHS_BUTTON;
    scroller.barFlags |= GSSB_LAID_OUT;
    ASSERT_EQ(AddHotspot(&scroller), 1);
    // The first Up puts the pointer on the upper arrow and keeps the focus;
    // the second leaves the scroller for Continue. Down leaves from the
    // lower arrow the same way.
    auto key = [](u32 code) {
        gHotspots.focusId = 25307;
        gInput.keyCode = code;
        gInput.modifiers = 0;
        gInput.buffer = nullptr;
        return RulesFocusKey();
    };
    scroller.pointerPart = 0;
    EXPECT_NE(key(38), 25303);
    EXPECT_EQ(scroller.pointerPart, 1);
    EXPECT_EQ(key(38), 25303);
    EXPECT_EQ(gHotspots.focusId, 0u);  // the scroller's focus is forgotten
    key(40);  // the pointer was on the upper arrow: Down moves it to the lower one first
    EXPECT_EQ(scroller.pointerPart, 0);
    EXPECT_EQ(key(40), 25303);
    EXPECT_EQ(gHotspots.focusId, 0u);
    RemoveHotspots(25307, 0);
}

// A sample screen loaded into a memory picture.
class SampleScreen : public careertest::CareerTest {
protected:
    static void SetUpTestSuite() { built = mkdata::CareerScreenFiles(&items, &buildError); }
    static void TearDownTestSuite() { items.clear(); }
    void SetUp() override {
        CareerTest::SetUp();
        ASSERT_TRUE(built) << buildError;
        for (const mkdata::Item& item : items)
            if (item.name.find('/') == std::string::npos) dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
        picture.Clear(0);
        previous = GSBuffer::SetCurrent(&picture);
    }
    void TearDown() override {
        screen.Unload();
        GSBuffer::SetCurrent(previous);
        CareerTest::TearDown();
    }
    u32 Load(const char* name) {
        const u32 group = screen.Load(name, 0);
        EXPECT_NE(group, 0u) << GetLastErr();
        return group;
    }
    static inline mkdata::Items items;
    static inline bool built = false;
    static inline std::string buildError;
    GSBuffer picture{640, 480, 8, true};
    GSBuffer* previous = nullptr;
    ProgInterface screen;
    FreshCareerScreens freshScreens;
};

i32 TextWidth(MyEditButton* b, const std::string& s) {
    return b->textControl->GetTextWidth(s.c_str(), static_cast<i32>(s.size()));
}

TEST_F(SampleScreen, TheAwardsNameIsCentredAndALongOneTakesTheSmallFontAndIsCut) {
    struct Case {
        const char* name;
        bool small, cut;
    };
    const Case cases[] = {{"Sam Shore", false, false},
                          {"Maximilian Bartholomew Fitzgerald", true, false},
                          {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Load("Awards.gsi"), 0u);
        auto* caption = dynamic_cast<MyEditButton*>(FindButton(28203));
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(caption->textControl, nullptr);
        const i32 room = caption->width, left = caption->x;
        const i32 largeWidth = TextWidth(caption, c.name);
        const std::string shown = FitAwardName(c.name);
        // The small font draws the same name narrower.
        EXPECT_EQ(TextWidth(caption, c.name) < largeWidth, c.small);
        EXPECT_EQ(largeWidth > room, c.small);
        EXPECT_EQ(shown != c.name, c.cut);
        EXPECT_EQ(std::string(c.name).rfind(shown, 0), 0u);
        const i32 w = TextWidth(caption, shown);
        EXPECT_LE(w, room);
        if (c.cut) {
            EXPECT_GT(TextWidth(caption, std::string(c.name).substr(0, shown.size() + 1)), room);
        }
        EXPECT_EQ(caption->x, left + (room - w) / 2);
        const i32 xs[3] = {caption->x - 1, caption->x + 1, caption->x};
        for (u32 i = 0; i < 3; ++i) {
            GSIButton* layer = FindButton(28201 + i);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->x, xs[i]);
            EXPECT_EQ(layer->width, w + 5);
        }
        screen.Unload();
    }
}

TEST_F(SampleScreen, TheHallOfFameSpeciesListDropsDownAndTheChoiceShowsItsRows) {
    ASSERT_TRUE(gHallOfFame.AddEntry("Cat Angler", "Mudtown", true, 3, 0, 250, 0, 0));
    ASSERT_TRUE(gHallOfFame.AddEntry("Bass Angler", "Lakeside", true, 0, 0, 180, 0, 0));
    ASSERT_NE(Load("HallOfFame.gsi"), 0u);
    InitHallOfFame(nullptr, nullptr);
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(25775));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->flags & GSHS_HIDDEN, 0u);
    ASSERT_EQ(list->rowCount, 7);
    EXPECT_STREQ(list->RowText(0), "BLACK BASS");
    EXPECT_STREQ(list->RowText(3), "CATFISH");
    EXPECT_EQ(ControlText(25721), "Bass Angler\n");

    HallOfFameHandler(25774, 0);  // the button drops the list
    EXPECT_EQ(list->flags & GSHS_HIDDEN, 0u);
    EXPECT_EQ(list->selection, 0);
    list->selection = 3;
    HallOfFameHandler(25775, 0);  // a row chosen: the list folds up
    EXPECT_NE(list->flags & GSHS_HIDDEN, 0u);
    EXPECT_EQ(gCareerScreens.hallOfFame.speciesGroup, 3);
    EXPECT_EQ(ControlText(25774), "CATFISH");
    EXPECT_EQ(ControlText(25721), "Cat Angler\n");
    EXPECT_EQ(ControlText(25723), "250\n");

    HallOfFameHandler(25774, 0);
    HallOfFameHandler(25774, 0);  // dropped and folded again: nothing chosen
    EXPECT_NE(list->flags & GSHS_HIDDEN, 0u);
    EXPECT_EQ(gCareerScreens.hallOfFame.speciesGroup, 3);
    gHallOfFame.Free();
}

// The qualifiers name the player in a row as far as the name fits the
// reference control after a place number; the computer anglers' names and
// a short name stay whole.
TEST_F(SampleScreen, TheQualifiersCutThePlayersNameToTheReferenceControl) {
    const char* const names[] = {"Sam Shore", "Maximilian Bartholomew Featherstonehaugh the Third"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_NE(Load("CareerQualifiers.gsi"), 0u);
        gTournament = Tournament{};
        ASSERT_NE(LoadText(kNpcNamesFirstId, kNpcNamesFile, 0), nullptr);
        for (u32 i = 1; i < kFieldSize; ++i) gTournament.competitors[i].nameId = kNpcNamesFirstId + 1 + i;
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "%s", name);
        gCareerScreens.playerPlace = 0;
        InitCareerQualifiers(nullptr, nullptr);
        auto* reference = dynamic_cast<MyEditButton*>(FindButton(25453));
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(reference->textControl, nullptr);
        const std::string full = std::string("@.  ") + name;
        const bool cut = TextWidth(reference, full) > reference->width;
        EXPECT_EQ(cut, name != names[0]);
        std::string shown = name;
        while (TextWidth(reference, "@.  " + shown) > reference->width) shown.pop_back();
        ASSERT_FALSE(shown.empty());
        const std::string text = ControlText(25451);
        EXPECT_NE(text.find("leaders: " + shown + ", " + GetText(kNpcNamesFirstId + 2) + ","), std::string::npos)
            << text;
        if (cut) {
            EXPECT_EQ(text.find(name), std::string::npos) << text;
        }
        UnloadText(kQualifiersTextFirstId);
        UnloadText(kNpcNamesFirstId);
        screen.Unload();
    }
    gTournament = Tournament{};
}

// The open and save screens' controls as the player uses them: the mouse
// on a list's row, keys typed into the description field. The screens'
// questions and messages are recorded and answered with gAnswer.
class SaveScreens : public SampleScreen {
protected:
    void SetUp() override {
        SampleScreen::SetUp();
        gAnswer = 1;
        gQuestions.clear();
        DialogResult = -1;
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Amy");
        // A lake entered with its fish, so that a game can be written.
        SetCurrentLakeData(nullptr);
        careertest::InstallLake(dir, {"MarlowLakes", true, {{0, 120}}, 1}, 700);
        ASSERT_TRUE(world::EnterLake("MarlowLakes", true, false, marlowParts));
        if (fishing::gFishManager == nullptr) fishing::gFishManager = new fishing::FishManager();
    }
    void TearDown() override {
        delete fishing::gFishManager;
        fishing::gFishManager = nullptr;
        world::FreeCurrentLake();
        ResetResourceManagerForTesting();
        ResetInputState();
        gSaveScreenHooks = SaveScreenHooks{};
        gAppWorldHooks = AppWorldHooks{};
        SampleScreen::TearDown();
    }
    const careertest::NoFileParts marlowParts{};
    static MyStringListBox* List(u32 id) {
        auto* list = dynamic_cast<MyStringListBox*>(FindButton(id));
        if (list != nullptr) list->Draw();  // lays its rows out
        return list;
    }
    // A press (or a double click) on the row's middle: the list's event
    // flags, which the hotspot pass hands the screen's handler; the latched
    // button stays for the handler, as it does through the frame.
    static u32 ClickRow(MyStringListBox* list, i32 row, bool twice = false) {
        GSRect r{};
        EXPECT_NE(list->RowRect(row, &r), 0);
        gInput.buffer = list->buffer;
        gInput.mouseX = r.x + r.width / 2;
        gInput.mouseY = r.y + r.height / 2;
        gInput.left = twice ? GSBUTTON_DOWN | GSBUTTON_DOUBLE : GSBUTTON_DOWN | GSBUTTON_PRESSED;
        const u32 events = list->HandleEvent(GSEV_INSIDE);
        EXPECT_NE(events & GSEV_NOTIFY, 0u);
        return events;
    }
    // Keys into the field as the frame hands them over: Backspace (8) or a
    // character each.
    static void Type(GSIButton* field, const std::string& keys) {
        gInput.left = 0;  // frames of keys alone
        for (char c : keys) {
            gInput.keyCode = c == '\b' ? 8u : 0u;
            gInput.character = c == '\b' ? 0u : static_cast<u8>(c);
            ASSERT_NE(field->eventCallback, nullptr);
            field->eventCallback(field, 0);
        }
        gInput.keyCode = gInput.character = 0;
    }
    static std::vector<std::string> Listed(i32 kind) {
        std::vector<SaveListRow> rows;
        ListSavedGames(kind, &rows);
        std::vector<std::string> out;
        for (const SaveListRow& r : rows)
            if (r.type == kSaveRowGame) out.push_back(std::string(r.description) + "@" + r.filePath);
        return out;
    }
    static inline i32 gAnswer = 1;
    static inline std::vector<std::string> gQuestions;
    struct Boxes final : GenericMessages {
        i32 ShowText(const char* text, const char*, const char*, const char*) const override {
            gQuestions.push_back(text != nullptr ? text : "");
            return gAnswer;
        }
    };
    static inline const Boxes boxes{};
};

TEST_F(SaveScreens, TheOpenListSelectsTheClickedRowAndDeletesItsGameOnlyAfterYes) {
    PutSaveFile("Kovra3D001.TOU", careertest::SavedGame("Amy", "MarlowLakes #1"));
    PutSaveFile("Kovra3D002.TOU", careertest::SavedGame("Amy", "Evening run"));
    PutSaveFile("Kovra3D003.TOU", careertest::SavedGame("Zed", "Dawn"));
    ASSERT_EQ(PrepareOpenScreen(1, true, boxes), 5);
    ASSERT_NE(Load("OpenGame.gsi"), 0u);
    InitOpenGame(nullptr, nullptr);
    MyStringListBox* list = List(18004);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount, 5);
    // The headings name the players; their games are set in below them.
    const char* const shown[] = {"Amy", "    Evening run", "    MarlowLakes #1", "Zed", "    Dawn"};
    for (i32 row = 0; row < 5; ++row) EXPECT_STREQ(list->RowText(row), shown[row]);

    OpenGameHandler(18004, ClickRow(list, 2));
    EXPECT_EQ(OpenSelectedRow(), 2);
    EXPECT_EQ(list->selection, 2);
    // Delete asks about the chosen game; Cancel keeps it, Yes removes it.
    gAnswer = 2;
    OpenGameHandler(18007, 0);
    ASSERT_EQ(gQuestions.size(), 1u);
    EXPECT_NE(gQuestions[0].find("MarlowLakes #1"), std::string::npos) << gQuestions[0];
    EXPECT_EQ(Listed(1).size(), 3u);
    gAnswer = 1;
    OpenGameHandler(18007, 0);
    EXPECT_EQ(Listed(1), (std::vector<std::string>{"Evening run@.\\SaveGames\\Kovra3D002.TOU",
                                                   "Dawn@.\\SaveGames\\Kovra3D003.TOU"}));
    list = List(18004);
    ASSERT_EQ(list->rowCount, 4);
    EXPECT_STREQ(list->RowText(3), "    Dawn");
    EXPECT_EQ(OpenSelectedRow(), -1);
    EXPECT_LT(list->selection, 0);
    // A heading is no game: Delete asks nothing.
    OpenGameHandler(18004, ClickRow(list, 0));
    OpenGameHandler(18007, 0);
    EXPECT_EQ(gQuestions.size(), 2u);
    EXPECT_EQ(DialogResult, -1);
}

// Open mode shows Open and Cancel, delete mode Delete and Close; the other
// pair is neither drawn nor pressed.
TEST_F(SaveScreens, EachModeOfTheOpenScreenShowsItsOwnButtons) {
    PutSaveFile("Kovra3D001.TOU", careertest::SavedGame("Amy", "Evening run"));
    ASSERT_NE(Load("OpenGame.gsi"), 0u);
    for (const bool deleteMode : {false, true, false}) {
        SCOPED_TRACE(deleteMode ? "delete" : "open");
        ASSERT_EQ(PrepareOpenScreen(1, deleteMode, boxes), 2);
        InitOpenGame(nullptr, nullptr);
        for (const u32 id : {18001u, 18002u, 18006u, 18007u}) {
            const GSIButton* button = FindButton(id);
            ASSERT_NE(button, nullptr) << id;
            const bool wanted = (id == 18006 || id == 18007) == deleteMode;
            EXPECT_EQ((button->flags & (GSHS_HIDDEN | GSHS_DISABLED)) == 0, wanted) << id;
        }
    }
}

TEST_F(SaveScreens, ADoubleClickOnAGameOpensItAndOneOnAHeadingDoesNot) {
    PutSaveFile("Kovra3D001.FRE", careertest::SavedGame("Amy", "Evening run", 3, 0));
    ASSERT_EQ(PrepareOpenScreen(0, false, boxes), 2);
    ASSERT_NE(Load("OpenGame.gsi"), 0u);
    InitOpenGame(nullptr, nullptr);
    MyStringListBox* list = List(18004);
    ASSERT_NE(list, nullptr);
    OpenGameHandler(18004, ClickRow(list, 0, true));
    EXPECT_EQ(DialogResult, -1);
    OpenGameHandler(18004, ClickRow(list, 1));
    EXPECT_EQ(DialogResult, -1);  // one click only selects
    EXPECT_EQ(OpenSelectedRow(), 1);
    OpenGameHandler(18004, ClickRow(list, 1, true));
    EXPECT_EQ(DialogResult, 18001);
}

TEST_F(SaveScreens, TheTypedDescriptionIsWrittenAndAListedOnesFileOverwritten) {
    PutSaveFile("Kovra3D001.FRE", careertest::SavedGame("Amy", "MarlowLakes #1", 3, 0));
    PutSaveFile("Kovra3D002.FRE", careertest::SavedGame("Amy", "Evening run", 3, 0));
    PutSaveFile("Kovra3D004.FRE", careertest::SavedGame("Zed", "Dawn", 3, 0));
    PrepareSaveScreen(0, boxes);
    ASSERT_NE(Load("SavedGame.gsi"), 0u);
    InitSaveGame(nullptr, nullptr);
    auto* field = dynamic_cast<MyEditButton*>(FindButton(18058));
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->text, "MarlowLakes #2");
    // The field has the keys from the start, its proposal selected: the
    // first character typed replaces it.
    EXPECT_EQ(gHotspots.active, field);
    Type(field, "Morning calm");
    EXPECT_STREQ(field->text, "Morning calm");
    EXPECT_EQ(SaveDescription(), "Morning calm");
    EXPECT_EQ(SaveTargetRow(), -1);
    MarkGameChanged();
    SaveGameHandler(kSaveButton, 0);
    EXPECT_EQ(DialogResult, static_cast<i32>(kSaveButton));
    EXPECT_FALSE(GameChanged()) << "the save clears the unsaved-changes flag";
    EXPECT_EQ(Listed(0), (std::vector<std::string>{"Evening run@.\\SaveGames\\Kovra3D002.FRE",
                                                   "MarlowLakes #1@.\\SaveGames\\Kovra3D001.FRE",
                                                   "Morning calm@.\\SaveGames\\Kovra3D005.FRE",
                                                   "Dawn@.\\SaveGames\\Kovra3D004.FRE"}));
    screen.Unload();

    // Typed to a listed game's description, that game is chosen in the list
    // and its file is the one written; typing on keeps the list's choice.
    PrepareSaveScreen(0, boxes);
    ASSERT_NE(Load("SavedGame.gsi"), 0u);
    InitSaveGame(nullptr, nullptr);
    field = dynamic_cast<MyEditButton*>(FindButton(18058));
    ASSERT_NE(field, nullptr);
    MyStringListBox* list = List(18055);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount, 3);
    EXPECT_STREQ(list->RowText(1), "MarlowLakes #1");
    Type(field, "MarlowLakes #1");
    EXPECT_EQ(SaveTargetRow(), 1);
    EXPECT_EQ(list->selection, 1);
    Type(field, "\b\b\b");
    EXPECT_EQ(SaveTargetRow(), 1);
    // A click on a row takes its description into the field.
    SaveGameHandler(18055, ClickRow(list, 0));
    EXPECT_EQ(SaveTargetRow(), 0);
    EXPECT_STREQ(field->text, "Evening run");
    Type(field, "\b\b\bswim");
    EXPECT_EQ(SaveDescription(), "Evening swim");
    SaveGameHandler(kSaveButton, 0);
    EXPECT_EQ(Listed(0), (std::vector<std::string>{"Evening swim@.\\SaveGames\\Kovra3D002.FRE",
                                                   "MarlowLakes #1@.\\SaveGames\\Kovra3D001.FRE",
                                                   "Morning calm@.\\SaveGames\\Kovra3D005.FRE",
                                                   "Dawn@.\\SaveGames\\Kovra3D004.FRE"}));
}

TEST_F(SaveScreens, AfterTheFailedSaveWarningTheDescriptionTakesTheKeysAgain) {
    PrepareSaveScreen(0, boxes);
    ASSERT_NE(Load("SavedGame.gsi"), 0u);
    InitSaveGame(nullptr, nullptr);
    auto* field = dynamic_cast<MyEditButton*>(FindButton(18058));
    ASSERT_NE(field, nullptr);
    Type(field, "Dusk");
    // The temporary file's name is taken by a folder: the save cannot be written.
    std::filesystem::create_directories(dir.Host(std::string("SaveGames/") + kTempSavedGameFile));
    // The press on Save ends the entry, as any press outside the field does.
    gInput.left = GSBUTTON_PRESSED;
    field->HandleEvent(0);
    gInput.left = 0;
    ASSERT_EQ(gHotspots.active, nullptr);
    SaveGameHandler(kSaveButton, 0);
    EXPECT_EQ(gQuestions, std::vector<std::string>{kSaveFailedText});
    EXPECT_EQ(gHotspots.active, field) << "the field has the keys again";
    // Its text is selected again: what is typed next replaces it.
    Type(field, "Night");
    EXPECT_EQ(SaveDescription(), "Night");
}

}  // namespace
