// Tool tips on the headless main window: the tip text parser and table, the
// tip text id by game state, the hover timing on the virtual clock, the tip's
// box and placement near the window's edges, and the F1 help topics.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/tooltips.h"
#include "applib/gstext.h"
#include "applib/sessionfacts.h"
#include "base/names.h"
#include "engine3d/buffer3d.h"
#include "font/gsf_writer.h"
#include "gsb/gsb_writer.h"
#include "gst/gst_writer.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "support/fresh_state.h"

using namespace mainwintest;

namespace {

const Listed kSoftware{0, 0, kWin, 0};

// ---- the parser -------------------------------------------------------------------------

struct ParseCase {
    const char* text;
    bool accepted;
    // Only accepted cases read id and tip; a refused case is checked against the marker values set
    // in the loop instead, so 0 and nullptr here are fillers.
    u32 id;
    const char* tip;
};

// Each text sits in a heap block of exactly its size, so that a read past
// its terminator is caught by the address sanitizer.
std::unique_ptr<char[]> Exact(const char* text) {
    // The count takes in the terminator, so the block ends right behind it and the empty text
    // still gets one byte.
    const std::size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    return copy;
}

TEST(ToolTipText, ParsesBothIdFormsAndRefusesTheRest) {
    const ParseCase cases[] = {
        {"10001 Casts the lure.", true, 10001, "Casts the lure."},
        {"123456:Six digits.", true, 123456, "Six digits."},
        {"123456 A blank is a separator too.", true, 123456, "A blank is a separator too."},
        {"2400", false, 0, nullptr},            // shorter than either id form
        {"10001", false, 0, nullptr},           // ends where the blank would be
        {"10001 ", false, 0, nullptr},          // nothing after the blank
        {"123456", false, 0, nullptr},          // ends where the separator would be
        {"123456:", false, 0, nullptr},         // nothing after the separator
        {"12345:Five digits, no blank", false, 0, nullptr},
        {"1234 Four digits", false, 0, nullptr},
        {"Tips for the fishing panel", false, 0, nullptr},
        {" 10001 Leading blank", false, 0, nullptr},
        {"00000 No control has id 0", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The block lives to the end of the iteration, so tip can be compared even when it points
        // into that text.
        auto text = Exact(c.text);
        // The markers 77 and "untouched" appear in no case, so finding them again after a refusal
        // proves that the parser writes neither output unless it accepts the whole text.
        u32 id = 77;
        const char* tip = "untouched";
        EXPECT_EQ(ParseToolTipText(text.get(), &id, &tip), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(id, c.id);
            EXPECT_STREQ(tip, c.tip);
        } else {
            EXPECT_EQ(id, 77u);
            EXPECT_STREQ(tip, "untouched");
        }
    }
    // A null text is refused like a malformed one; both output pointers are still valid here.
    u32 id = 0;
    const char* tip = nullptr;
    EXPECT_FALSE(ParseToolTipText(nullptr, &id, &tip));
}

// ---- the tip text id ----------------------------------------------------------------------

struct Game {
    // The defaults describe a trip played alone: mode 0, no network. The tests fill this struct by
    // position, so the field order matters: {1, false, true, 1, 3, 2, 2, false} is mode 1, no
    // network, host, format 1, hole 3, day 2 of 2, standings not final.
    i32 mode = 0;
    bool network = false;
    bool host = true;
    i32 format = 0;
    i32 hole = 0;
    i32 day = 0;  // 0: no tournament running
    i32 days = 1;
    bool final = false;
};
// The game the StandingsFinal hook answers from. The hook's lambda captures nothing, so it reaches
// the current case through this pointer, which has to stay valid for as long as the hook can be
// called.
Game* gGame = nullptr;

// Spreads one Game over the session fields and the career hook that decide the tip text id. The
// caller keeps the game alive, since only its address is stored for the hook.
void InstallGame(Game* game) {
    gGame = game;
    gSession.chosenMode = game->mode;
    gSession.network.inProgress = game->network;
    // Set only when a network game is also in mode 1: tournamentHost gets 1, while tripClient, in
    // mode 0, gets 0.
    gSession.network.tournament = game->network && game->mode == 1 ? 1 : 0;
    gSession.network.host = game->host;
    gSession.tournament.holeMoves = static_cast<u32>(game->hole);
    gSession.tournament.day = static_cast<u32>(game->day);
    gSession.tournamentSettings.format = game->format;
    gSession.tournamentSettings.days = game->days;
    gAppCareerHooks.StandingsFinal = [] { return gGame->final; };
}

struct TextIdCase {
    const char* what;
    u32 control;
    Game game;
    u32 expected;
};

// The expected ids show the shifts and their limits. A trip takes 8 off 24000 to 24049, except for
// 24001 and 24019, so 24005 gives 23997 and 24050 stays. 24011 has targets of its own: 24025 for a
// network client, 24026 in a tournament, 24027 on the last day of a holes tournament. Final
// standings add 25 to 25500 to 25549.
TEST(ToolTipText, IdFollowsGameModeNetworkRoleAndTournamentDay) {
    // The base case that yields 24027: format 1, hole 3, day 2 of 2. Each variant below changes
    // one field, so a case that falls back to 24026 points to the single condition that failed.
    Game holesLastDay{1, false, true, 1, 3, 2, 2, false};
    Game holesHole4 = holesLastDay;
    holesHole4.hole = 4;
    Game holesFirstDay = holesLastDay;
    holesFirstDay.day = 1;
    Game holesNotRunning = holesLastDay;
    holesNotRunning.day = 0;
    Game standardLastDay = holesLastDay;
    standardLastDay.format = 0;
    Game careerHolesLastDay = holesLastDay;
    careerHolesLastDay.mode = 2;
    Game tripClient{0, true, false};
    Game tournamentHost{1, true, true};
    Game final;
    final.final = true;
    const TextIdCase cases[] = {
        {"trip alone", 24005, Game{}, 23997},
        {"trip alone, first of the range", 24000, Game{}, 23992},
        {"trip alone, last of the range", 24049, Game{}, 24041},
        {"24001 keeps its id", 24001, Game{}, 24001},
        {"24019 keeps its id", 24019, Game{}, 24019},
        {"past the range", 24050, Game{}, 24050},
        {"tournament host of a network game", 24005, tournamentHost, 23997},
        {"network client on a trip", 24005, tripClient, 24005},
        {"network client, 24011", 24011, tripClient, 24025},
        {"tournament alone", 24005, Game{1}, 24005},
        {"tournament, 24011", 24011, Game{1}, 24026},
        {"holes, last day, hole 3", 24011, holesLastDay, 24027},
        {"career holes, last day", 24011, careerHolesLastDay, 24027},
        {"holes, hole 4", 24011, holesHole4, 24026},
        {"holes, first of two days", 24011, holesFirstDay, 24026},
        {"holes, no tournament running", 24011, holesNotRunning, 24026},
        {"standard format, last day", 24011, standardLastDay, 24026},
        {"final standings, first", 25500, final, 25525},
        {"final standings, last", 25549, final, 25574},
        {"final standings, past the range", 25550, final, 25550},
        {"standings not final", 25500, Game{}, 25500},
        {"any other control", 10001, final, 10001},
    };
    const FreshState<SessionFacts> fresh(gSession);
    for (const TextIdCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the table is const and InstallGame wants a pointer to a mutable game. It
        // outlives the ToolTipTextId call, which may ask the hook about it.
        Game game = c.game;
        InstallGame(&game);
        EXPECT_EQ(ToolTipTextId(c.control), c.expected);
    }
    // The last case's game is gone by now, so the hook that dereferences gGame is removed together
    // with the pointer before another test can call it.
    gAppCareerHooks = AppCareerHooks{};
    gGame = nullptr;
}

// ---- on the main window -------------------------------------------------------------------

inline constexpr i32 kGlyphWidth = 6;
inline constexpr i32 kGlyphHeight = 10;
inline constexpr u8 kInk = 7;     // the palette's only black entry above 0
inline constexpr u8 kFrame = 3;   // every frame bitmap's colour

// A 1-bit font whose every glyph is a solid 6 x 10 block with advance 6.
gsf::Image BlockFont() {
    gsf::Image font;
    font.face = "Blocks";
    for (gsf::Glyph& g : font.glyphs) {
        g.width = kGlyphWidth;
        g.height = kGlyphHeight;
        g.advance = kGlyphWidth;
        g.cellHeight = kGlyphHeight;
    }
    // Four bytes for each row, with the six set bits of 0xFC giving the six pixels of the width.
    // The rows are added once, outside the glyph loop, so all glyphs share the same 40 bytes.
    for (i32 row = 0; row < kGlyphHeight; ++row) font.data.insert(font.data.end(), {0x00, 0x00, 0x00, 0xFC});
    return font;
}

// Twenty 4 x 4 bitmaps of one colour; entry 0 is black, entry 7 black too,
// every other entry white.
std::vector<u8> FrameTable() {
    gsb::RawGsb file;
    for (i32 i = 0; i < 256; ++i) {
        // Entries 0 and 7 are equally black, so the ink check can tell whether 7 was chosen rather
        // than 0. The frame colour 3 is white and cannot be mistaken for ink.
        const u8 c = (i == 0 || i == kInk) ? 0 : 255;
        file.palette.insert(file.palette.end(), {c, c, c, 0});
    }
    for (i32 i = 0; i < 20; ++i)
        file.bitmaps.push_back({4, 4, gsb::PackBlock(std::vector<u8>(16, kFrame), 0)});
    return gsb::BuildGsb(file);
}

// A hotspot in short form, its rectangle counted in its buffer's coordinates. Tests may leave out
// flags for an ordinary enabled control.
struct Control {
    u32 id;
    i32 x, y, w, h;
    u32 flags = 0;
};

// Brings up the main window with a known tip table, font and frame bitmaps, then lets a test place
// controls and the mouse and step the virtual clock. Each Frame runs one UpdateToolTips, and the
// outcome is read back through GetToolTipStatus.
class ToolTips : public MainWindowTest {
protected:
    // The window must exist before controls can be tied to its main buffer, and the three files
    // are written before a test runs its first frame.
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetToolTipsForTesting();
        StartUp({kSoftware});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        gToolTipsEnabled = true;
        std::string error;
        // The first string carries no id and stands as the table's header. 40000 has a text
        // although its tip must not open, and 24005 has one of its own, so a trip that failed to
        // switch to 23997 would show the wrong tip rather than none.
        ASSERT_TRUE(gst::WriteTable(dir.Host("ToolTips.gst"),
                                    {"Tool tips", "10001 Casts the lure.", "23997 Trip tip.", "40000 Never shown.",
                                     "10009 abcdefghij", "22005 abcdefghij", "24005 Only with the tournament."},
                                    &error))
            << error;
        ASSERT_TRUE(gsf::Write(dir.Host("ToolTips.gsf"), BlockFont()));
        dir.MakeFile("MenuBar.gsb", FrameTable());
    }
    void TearDown() override {
        ResetToolTipsForTesting();
        gToolTipsEnabled = false;
        // Hotspots are registered by raw pointer, so they are taken out of the registry before
        // clear() destroys them.
        for (auto& h : controls) RemoveHotspots(h->id, 0);
        controls.clear();
        gAppScreenHooks = AppScreenHooks{};
        gAppCareerHooks = AppCareerHooks{};
        gAppNetHooks = AppNetHooks{};
        gApp.dialogWindow = nullptr;
        MainWindowTest::TearDown();
    }

    // Registers a control on the main buffer unless another one is given. The returned pointer
    // belongs to controls and is valid until that vector is cleared.
    GSHotspot* Add(const Control& c, GSBuffer* buffer = nullptr) {
        auto h = std::make_unique<GSHotspot>();
        h->id = c.id;
        h->x = c.x;
        h->y = c.y;
        h->width = c.w;
        h->height = c.h;
        h->group = 1;
        h->buffer = buffer != nullptr ? buffer : gMainWindow.mainBuffer;
        EXPECT_EQ(AddHotspot(h.get()), 1);
        h->flags = c.flags;  // after registering: it is not new
        controls.push_back(std::move(h));
        return controls.back().get();
    }

    // The mouse at x, y of the main buffer's window, latched.
    void MouseAt(i32 x, i32 y) {
        // Moves the system cursor, which needs screen coordinates, and the latched input, which
        // takes window coordinates, to the same point. A test that wants another gInput.buffer has
        // to set it after this call.
        win::POINT p{x, y};
        win::ClientToScreen(gMainWindow.mainBuffer->GetWindow(), &p);
        win::SetCursorPos(p.x, p.y);
        gInput.buffer = gMainWindow.mainBuffer;
        gInput.mouseX = x;
        gInput.mouseY = y;
    }
    // A frame ms after the previous one.
    void Frame(u32 ms) {
        // The clock moves before the update, so Frame(0) runs an update at the present time; the
        // tests use it to begin a hover.
        win::layer::AdvanceVirtualTime(ms);
        UpdateToolTips();
    }
    static bool TipOpen() { return GetToolTipStatus().window != nullptr; }
    // The tip window's client rectangle in its parent's client area.
    static GSRect TipRect() {
        GSRect r{};
        GSWindow::GetClientRectInParent(GetToolTipStatus().window, &r);
        return r;
    }
    // Where a point of the main buffer's window lies in the main window.
    static win::POINT InMainWindow(i32 x, i32 y) {
        win::POINT p{x, y};
        win::MapWindowPoints(gMainWindow.mainBuffer->GetWindow(), gApp.mainWindow, &p, 1);
        return p;
    }

    // Owns the hotspots in the order they were registered.
    std::vector<std::unique_ptr<GSHotspot>> controls;
};

TEST_F(ToolTips, TableGoesIntoTheNameDomainOnceAndMissingTableIsReported) {
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Tips.gst"),
                                {"Header", "10001 First.", "10001 Second for the same id.", "#7", "123456-Six.", "9"},
                                &error));
    // Of the six strings only two enter the domain: the header, "#7" and "9" do not parse, and the
    // second 10001 loses to the first. A character other than a colon or blank also separates a
    // six-digit id, as in "123456-Six.".
    EXPECT_EQ(LoadToolTipTexts("Tips.gst"), 2);
    EXPECT_STREQ(NameTableGet(TOOLTIP_NAME_DOMAIN, 10001), "First.");
    EXPECT_STREQ(NameTableGet(TOOLTIP_NAME_DOMAIN, 123456), "Six.");
    // The whole string, id included, stays readable as a text. Its index counts from the header at
    // 0, so the first tip is at 1.
    EXPECT_STREQ(GetText(TOOLTIP_TEXT_FIRST_ID + 1), "10001 First.");
    EXPECT_EQ(LoadToolTipTexts("Tips.gst"), 0);  // loaded again: nothing new
    // A missing file gives -1, which keeps it apart from the 0 of a table that adds nothing.
    EXPECT_EQ(LoadToolTipTexts("Missing.gst"), -1);
}

TEST_F(ToolTips, ShowsAfterTheRestAndHidesAfterEightSeconds) {
    Add({10001, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    EXPECT_EQ(GetToolTipStatus().trackedId, 10001u);
    EXPECT_TRUE(GetToolTipStatus().armed);
    // The wait is 750 ms from the frame that found the control: at 749 the tip is still closed,
    // one more millisecond opens it.
    Frame(749);
    EXPECT_FALSE(TipOpen());
    Frame(1);
    ASSERT_TRUE(TipOpen());
    EXPECT_TRUE(win::IsWindowVisible(GetToolTipStatus().window));
    EXPECT_FALSE(GetToolTipStatus().armed);
    // The eight seconds count from the opening, not from the start of the hover: 7999 ms later the
    // tip is still up, at 8000 it closes.
    Frame(7999);
    EXPECT_TRUE(TipOpen());
    Frame(1);
    EXPECT_FALSE(TipOpen());
    Frame(5000);  // still on the control: it does not come back
    EXPECT_FALSE(TipOpen());
}

TEST_F(ToolTips, MovingAwayAndBackRestartsTheWaitAndLeavingHidesTheTip) {
    Add({10001, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    Frame(400);
    MouseAt(300, 300);
    Frame(100);
    EXPECT_EQ(GetToolTipStatus().trackedId, 0u);
    MouseAt(120, 110);
    // The hover begins anew here. The next frame falls at 1300 ms, only 700 after the return, so
    // the tip stays closed; at 1350 the full 750 have passed. A wait still counted from the first
    // visit would have opened it at 1300.
    Frame(100);  // back at 600 ms
    Frame(700);
    EXPECT_FALSE(TipOpen());
    Frame(50);
    ASSERT_TRUE(TipOpen());
    // The hover point is where the mouse came back, not where the first hover began.
    EXPECT_EQ(GetToolTipStatus().hoverX, 120);
    EXPECT_EQ(GetToolTipStatus().hoverY, 110);

    MouseAt(300, 300);
    Frame(20);
    EXPECT_FALSE(TipOpen());
    EXPECT_FALSE(GetToolTipStatus().armed);
}

TEST_F(ToolTips, ButtonDownOrAnActiveHotspotStopsTracking) {
    GSHotspot* control = Add({10001, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    Frame(750);
    ASSERT_TRUE(TipOpen());
    // A pressed button closes an open tip in the next frame and drops the tracked control as well,
    // though the mouse has not moved.
    gInput.left = GSBUTTON_DOWN;
    Frame(20);
    EXPECT_FALSE(TipOpen());
    EXPECT_EQ(GetToolTipStatus().trackedId, 0u);
    gInput.left = 0;
    gHotspots.active = control;
    Frame(1000);
    EXPECT_FALSE(TipOpen());
    // The pointer leads to a hotspot that TearDown destroys, so it must not stay behind in the
    // global.
    gHotspots.active = nullptr;
}

TEST_F(ToolTips, FindsTheFirstEnabledControlOfTheBufferUnderTheMouse) {
    GSBuffer other(64, 64, 8, true);
    Add({10001, 0, 0, 640, 480});
    Add({10005, 100, 100, 50, 20}, &other);         // another buffer
    Add({10009, 100, 100, 50, 20, GSHS_DISABLED});
    // The rectangle covers x from 100 to 109, because the right edge, 100 + 10 = 110, no longer
    // belongs to it.
    Add({10007, 100, 100, 10, 10});                  // mouse on its right edge: outside
    MouseAt(110, 105);
    Frame(0);
    EXPECT_EQ(GetToolTipStatus().trackedId, 10001u);
    // The buffer is a local and dies before TearDown runs, so the hotspot that refers to it leaves
    // the registry here.
    for (auto& h : controls)
        if (h->buffer == &other) RemoveHotspots(h->id, 0);
}

TEST_F(ToolTips, TextIdChoosesTheTipAndControlsWithoutTextOrPast35000ShowNone) {
    // Three controls side by side, one for each outcome: 24005 is a trip control and takes the
    // text of 23997, 40000 has a text but lies past 35000, and 10003 has no text. The 800 ms below
    // exceed the wait, so time is not what keeps a tip closed.
    Add({24005, 0, 0, 40, 40});
    Add({40000, 100, 0, 40, 40});
    Add({10003, 200, 0, 40, 40});
    for (i32 x : {10, 110, 210}) {
        SCOPED_TRACE(x);
        MouseAt(x, 10);
        Frame(0);
        Frame(800);
        if (x == 10) {
            EXPECT_EQ(GetToolTipStatus().textId, 23997u);  // a trip without a network game
            EXPECT_TRUE(TipOpen());
        } else {
            EXPECT_FALSE(TipOpen());
        }
    }
}

TEST_F(ToolTips, BoxIsAboutEightTimesWiderThanHighAndDrawnInTheInkNearestBlack) {
    Add({10009, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    Frame(750);
    ASSERT_TRUE(TipOpen());
    // "abcdefghij": w 60, h 10, s = isqrt(300) = 17; one line in 68.
    const ToolTipStatus tip = GetToolTipStatus();
    // A box 4 * s wide and s / 2 high covers 2 * s * s, so the text's 60 * 10 pixels give s * s =
    // 300 and s = 17. The line limit of 68 holds the 60 pixels of text, and 2 more make the box 70
    // wide.
    EXPECT_EQ(tip.boxWidth, 4 * 17 + 2);
    EXPECT_EQ(tip.boxHeight, kGlyphHeight);
    const GSRect r = TipRect();
    // The window adds a margin of 8 pixels on each side of the box, here 86 x 26.
    EXPECT_EQ(r.width, tip.boxWidth + 16);
    EXPECT_EQ(r.height, tip.boxHeight + 16);

    GS3DBuffer* buffer = tip.buffer;
    ASSERT_NE(buffer, nullptr);
    // The pixels are read between Prepare and Unprepare. Point (8, 8) is the first one inside the
    // margin and belongs to the text; (2, 2) lies in the margin and shows the frame bitmap.
    ASSERT_EQ(buffer->Prepare(0), 1);
    ASSERT_NE(buffer->pixels, nullptr);
    EXPECT_EQ(buffer->pixels[8 * buffer->stride + 8], kInk);  // the text's first glyph
    EXPECT_EQ(buffer->pixels[2 * buffer->stride + 2], kFrame);
    buffer->Unprepare(0);
}

// A mouse position and the side of the cursor on which the tip should open; false for both means
// right of it and below.
struct PlaceCase {
    const char* what;
    i32 x, y;         // the mouse in the main buffer's window
    bool left, above;
};

TEST_F(ToolTips, OpensLeftOfTheCursorNearTheRightEdgeAndAboveNearTheBottom) {
    // The tip of 10009 is 70 x 10, its window 86 x 26.
    const PlaceCase cases[] = {
        {"middle", 300, 200, false, false},
        {"right edge", 600, 200, true, false},
        {"bottom edge", 300, 450, false, true},
        {"corner", 600, 450, true, true},
    };
    Add({10009, 0, 0, 640, 480});
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One control covers every position, so moving the mouse alone would not end the hover of
        // the case before.
        ResetToolTipsForTesting();  // the hover starts afresh
        MouseAt(c.x, c.y);
        Frame(0);
        Frame(750);
        ASSERT_TRUE(TipOpen());
        const ToolTipStatus tip = GetToolTipStatus();
        // To the right the window starts at x + 10, below at y + 20. When it flips, the box's size
        // is taken off, not the window's: 600 - 10 - 70 = 520 and 450 - 20 - 10 = 420.
        const win::POINT at = InMainWindow(c.left ? c.x - 10 - tip.boxWidth : c.x + 10,
                                           c.above ? c.y - 20 - tip.boxHeight : c.y + 20);
        const GSRect r = TipRect();
        EXPECT_EQ(r.x, at.x);
        EXPECT_EQ(r.y, at.y);
    }
}

// The control panel's strip draws into a band of the view's window: its
// buffer's origin lies up the window, its controls count from the band's
// top. The mouse over a control of the band finds it, and the tip (the
// buffer's offset taken off the hover) opens by the mouse.
TEST_F(ToolTips, PanelControlsInABandOfTheirWindowAreFoundAndTipped) {
    Add({22005, 300, 20, 40, 30});
    // With this origin, window row 230 is buffer row 230 - 200 = 30, inside the control's rows 20
    // to 49. Without the offset the mouse would miss the control.
    gMainWindow.mainBuffer->originY = -200;
    MouseAt(310, 230);
    Frame(0);
    EXPECT_EQ(GetToolTipStatus().trackedId, 22005u);
    EXPECT_EQ(GetToolTipStatus().hoverY, 30);
    Frame(750);
    // Put back before the ASSERT, which leaves the test on failure and would otherwise skip it.
    gMainWindow.mainBuffer->originY = 0;
    ASSERT_TRUE(TipOpen());
    // The tip is placed from the window row 230, not from the hover's buffer row 30.
    const win::POINT at = InMainWindow(310 + 10, 230 + 20);
    EXPECT_EQ(TipRect().x, at.x);
    EXPECT_EQ(TipRect().y, at.y);
}

TEST_F(ToolTips, TheTipsOwnWindowOrNoBufferUnderTheMouseKeepsTheHover) {
    Add({10001, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    Frame(750);
    ASSERT_TRUE(TipOpen());
    // The mouse is now over the tip itself while the cursor still lies on the control. Treating
    // that as leaving would close the tip under the mouse.
    gInput.buffer = GetToolTipStatus().buffer;
    Frame(20);
    EXPECT_TRUE(TipOpen());
    gInput.buffer = nullptr;
    Frame(20);
    EXPECT_TRUE(TipOpen());
    // Over no buffer, the cursor off the tracked control ends the hover.
    MouseAt(300, 300);
    // MouseAt latches the main buffer, so the null has to be set again after it.
    gInput.buffer = nullptr;
    Frame(20);
    EXPECT_FALSE(TipOpen());
    EXPECT_EQ(GetToolTipStatus().trackedId, 0u);
}

TEST_F(ToolTips, TheTipStaysAboveTheWindowsTheScreensRaise) {
    Add({10001, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    Frame(750);
    ASSERT_TRUE(TipOpen());
    const win::HWND tip = GetToolTipStatus().window;
    const win::HWND parent = win::GetParent(tip);
    // GW_CHILD gives the child at the top of the Z order, so equality means that no sibling covers
    // the tip.
    EXPECT_EQ(win::GetWindow(parent, win::GW_CHILD), tip);
    // The game area raised over it (as a screen does while it draws): the
    // next frame puts the tip back on top.
    win::BringWindowToTop(gMainWindow.mainBuffer->GetWindow());
    Frame(20);
    ASSERT_TRUE(TipOpen());
    // The handle is the one taken before, so the tip was raised again and not replaced by a new
    // window.
    EXPECT_EQ(win::GetWindow(parent, win::GW_CHILD), tip);
}

TEST_F(ToolTips, InsideAWindowsDialogTheTipIsAChildOfTheControlsWindow) {
    Add({10009, 0, 0, 640, 480});
    gApp.dialogWindow = gApp.mainWindow;  // any window: a library dialog is up
    MouseAt(600, 200);
    Frame(0);
    Frame(750);
    ASSERT_TRUE(TipOpen());
    win::HWND controlWindow = gMainWindow.mainBuffer->GetWindow();
    // The parent is the control's own window here, so the expected position is in that window's
    // coordinates and needs no mapping: 600 - 10 - 70 = 520 and 200 + 20 = 220.
    EXPECT_EQ(win::GetParent(GetToolTipStatus().window), controlWindow);
    const GSRect r = TipRect();
    EXPECT_EQ(r.x, 600 - 10 - GetToolTipStatus().boxWidth);
    EXPECT_EQ(r.y, 220);
}

TEST_F(ToolTips, NothingWhenTipsAreOff) {
    gToolTipsEnabled = false;
    Add({10001, 100, 100, 50, 20});
    MouseAt(110, 105);
    Frame(0);
    Frame(2000);
    // With tips off the control under the mouse is not even tracked, however long it rests there.
    EXPECT_EQ(GetToolTipStatus().trackedId, 0u);
    EXPECT_FALSE(TipOpen());
}

// ---- F1 ---------------------------------------------------------------------------------

std::vector<i32>* gTopics = nullptr;

// The controls in present are registered in the order listed. Where two of them compete, the one
// that must lose comes first, so the topic cannot simply follow the order of registration.
struct TopicCase {
    const char* what;
    std::vector<Control> present;
    i32 topic;  // 0: no topic opened
};

TEST_F(ToolTips, F1OpensTheTopicOfTheFirstPresentControlEvenWithTipsOff) {
    const TopicCase cases[] = {
        {"nothing known", {{10001, 0, 0, 1, 1}}, 0},
        {"main menu", {{10000, 0, 0, 1, 1}}, 4},
        {"25700 before the main menu", {{10000, 0, 0, 1, 1}, {25700, 0, 0, 1, 1}}, 25},
        {"19000", {{19000, 0, 0, 1, 1}}, 6},
        {"11000 before 26200", {{26200, 0, 0, 1, 1}, {11000, 0, 0, 1, 1}}, 5},
        {"25800 alone", {{25800, 0, 0, 1, 1}}, 7},
        {"25800 with 26100", {{25800, 0, 0, 1, 1}, {26100, 0, 0, 1, 1}}, 8},
        {"25800 with 26100 hidden", {{25800, 0, 0, 1, 1}, {26100, 0, 0, 1, 1, GSHS_HIDDEN}}, 7},
        {"13000 before 22000", {{22000, 0, 0, 1, 1}, {13000, 0, 0, 1, 1}}, 10},
        {"27400 before 27200", {{27200, 0, 0, 1, 1}, {27400, 0, 0, 1, 1}}, 35},
        {"27200", {{27200, 0, 0, 1, 1}}, 34},
    };
    std::vector<i32> topics;
    gTopics = &topics;
    // The lambda captures nothing and records through gTopics, which points at the local vector
    // for the length of the test.
    gAppScreenHooks.ShowHelpTopic = [](i32 topic) { gTopics->push_back(topic); };
    gToolTipsEnabled = false;
    for (const TopicCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the presence of a control counts, so 1 x 1 rectangles do and the mouse is never
        // placed. A hidden control counts as absent: with 26100 hidden, 25800 opens topic 7
        // instead of 8.
        for (const Control& control : c.present) Add(control);
        topics.clear();
        gInput.keyCode = 0;
        UpdateToolTips();
        EXPECT_TRUE(topics.empty());
        gInput.keyCode = TOOLTIP_HELP_KEY;
        UpdateToolTips();
        // Comparing the whole list also catches a topic opened twice or a second topic from
        // another control that is present.
        EXPECT_EQ(topics, c.topic != 0 ? std::vector<i32>{c.topic} : std::vector<i32>{});
        // Nothing may carry over, as a control left from one case could decide the topic of the
        // next.
        for (auto& h : controls) RemoveHotspots(h->id, 0);
        controls.clear();
    }
    gInput.keyCode = 0;
    gTopics = nullptr;
}

}  // namespace
