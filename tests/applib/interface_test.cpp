// Interfaces and buttons: ".gsi" files written by our writer in every version
// the reader takes, refused and damaged files, failed loads leaving nothing
// behind, interface ids, load flags, layout, drawing and redrawing beneath,
// the mouse behaviour of each button type frame by frame, the edit button's
// window, its key and focus routing and colours, and a small screen run
// headless from scripted input.
#include "applib/interface.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "applib/app_fixture.h"
#include "applib/anim.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/resource.h"
#include "applib/editbutton.h"
#include "applib/palette.h"
#include "gsa/gsa_writer.h"
#include "gsi/gsi_writer.h"
#include "gsv/gsv_writer.h"
#include "platform/win/commdlg.h"
#include "applib/report_log.h"
#include "support/action_script.h"
#include "support/tempdir.h"

using namespace win;
using namespace apptest;

namespace {

// ---- the animation every screen here shows -------------------------------------------------
// Ten frames; frame i has the box (i, 1, 4 + i, 3) and fills (0, 0, 2, 2)
// of the box with colour 10 + i. Tag 1: frames 0-3, tag 2: 4-5, tag 3: 6-9.
constexpr char kAnimName[] = "ui.gsa";

// The tag entries are pairs of first frame and tag number. A tag runs up to the next entry's first
// frame, so tags 1, 2 and 3 have 4, 2 and 4 frames. The frame numbers expected further down rest
// on these lengths.
gsa::Anim MakeAnim() {
    gsa::Anim a;
    a.width = 64;
    a.height = 64;
    for (i32 i = 0; i < 10; ++i) {
        gsa::Frame f;
        // Both the box and the colour change with the frame number, so one pixel in the buffer
        // tells which frame was drawn and where. Frame 2, for instance, puts colour 12 at its own
        // (2, 1).
        f.x = i;
        f.y = 1;
        f.width = 4 + i;
        f.height = 3;
        f.events = gsa::Events().Rect(0, 0, 2, 2, 10 + i, gsa::Events::Filled(static_cast<u32>(10 + i))).words;
        a.frames.push_back(f);
    }
    a.tags = {{0, 1}, {4, 2}, {6, 3}};
    return a;
}

// The game's own button type of the fakes below: a user button with a u16
// of its own after the record.
constexpr u32 kGameType = 65;
class GameButton : public GSIButton {
public:
    // The base constructor runs first with the same file, so the two bytes are read from behind
    // the record it consumed. MakeButton passes no file, and extra then stays 0.
    GameButton(GSInterface* i, u32 t, GSFile* file) : GSIButton(i, t, file) {
        if (file) {
            u8 b[2] = {};
            file->Read(b, 2);
            extra = static_cast<u32>(b[0] | (b[1] << 8));
        }
    }
    // Mirrors the constructor: record first, then the u16 with its low byte first. The && stops
    // after a failed record, so no tail is written behind a broken one.
    bool Save(GSFile* file) override {
        const u8 b[2] = {static_cast<u8>(extra), static_cast<u8>(extra >> 8)};
        return GSIButton::Save(file) && file->Write(b, 2) == 2;
    }
    u32 extra = 0;
};

// The game's interface class: its own type, the library's types to the base.
class FakeProgInterface : public GSInterface {
public:
    // The game's type has to be caught before the base is asked, because the base knows the
    // library's types only. The caller owns the returned button.
    GSIButton* CreateButton(u32 type, GSFile* file) override {
        if (type == kGameType) return new GameButton(this, type, file);
        return GSInterface::CreateButton(type, file);
    }
};

// A button as the writer takes it.
struct Layout {
    // The tests fill this by position, so the field order must not change. {1, 5, 30, 40, 20, 10,
    // 2, GSHS_FOCUSABLE, -4, 7, 3, -2, 1} is type 1, id 5 at (30, 40), 20 by 10, tag 2, focusable,
    // cursor -4, tab word 7, picture offset (3, -2), on. A row that stops after the height gets
    // tag 1, which is frames 0 to 3.
    u32 type;
    u32 id;
    i32 x, y, w, h;
    u32 tag = 1;
    u32 flags = 0;
    i32 cursor = 0;
    u32 tab = 0;
    i32 imageX = 0, imageY = 0;
    u32 on = 0;
    u32 style = 0, textColour = 0, backColour = 0;  // edit buttons
};

// Builds the button through the same factory that loading uses, but without a file, then copies
// the layout into it. The factory is static because the button is given a pointer to it and
// outlives this call. A type the factory refuses gives a null pointer.
std::unique_ptr<GSIButton> MakeButton(const Layout& s) {
    static FakeProgInterface factory;
    std::unique_ptr<GSIButton> b(factory.CreateButton(s.type, nullptr));
    if (!b) return b;
    b->id = s.id;
    // Or-ed in, not assigned, because the constructor may have set flags of its own: a rollover
    // button made here with no layout flags already has GSHS_TRACK.
    b->flags |= s.flags;
    b->cursor = s.cursor;
    b->x = s.x;
    b->y = s.y;
    b->width = s.w;
    b->height = s.h;
    b->tabWord = s.tab;
    b->tag = s.tag;
    b->imageX = s.imageX;
    b->imageY = s.imageY;
    b->on = s.on;
    if (auto* e = dynamic_cast<GSIEditButton*>(b.get())) {
        e->style = s.style;
        e->textColour = s.textColour;
        e->backColour = s.backColour;
    }
    return b;
}

// Notifications the main window received.
struct Note {
    // The two message parameters of one GSWM_HOTSPOT. With the defaulted comparison whole lists
    // can be compared, which checks the order and the number of notifications as well as their
    // contents.
    WPARAM id;
    LPARAM flags;
    friend bool operator==(const Note&, const Note&) = default;
};
// Kept outside the fixture because RecordingProc is a plain window procedure with no way to reach
// the fixture object. SetUp empties it, and a test clears it again before a step whose
// notifications it compares exactly.
std::vector<Note>& Notes() {
    static std::vector<Note> notes;
    return notes;
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is noted and then still passed to the library's procedure, so the main window
    // behaves as usual for commands, colours and focus while it is being watched.
    if (message == GSWM_HOTSPOT) Notes().push_back(Note{wParam, lParam});
    return GSWindow::ParentWindowProc(window, message, wParam, lParam);
}

// Walks the global hotspot list. Group 0 counts every entry; otherwise only those of one group,
// and a loaded button's group is the id of its interface, such as 100 or 200.
i32 CountHotspots(u32 group = 0) {
    i32 n = 0;
    for (GSHotspot* h = gHotspots.head; h; h = h->next)
        if (group == 0 || h->group == group) ++n;
    return n;
}

// Gives each test an empty hotspot list, a main window and a current 8-bit buffer of 320 by 240
// attached to it, and the animation on disk under the name the screen files refer to. Loaded
// interfaces belong to the fixture, which unloads them even when a test stops halfway.
class InterfaceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Resets the interface globals, among them the last id handed out, so that the first load
        // in every test returns 100 whatever ran before.
        ResetInterfaceGlobals();
        Notes().clear();
        SetLastErr(0);
        // A fatal failure here ends SetUp, and the test body is then not run, so the tests can use
        // the window, the buffer and the directory without checking them again.
        ASSERT_TRUE(dir_.Valid());
        ASSERT_TRUE(gsa::WriteGsa(dir_.Host(kAnimName), MakeAnim()));
        main_ = GSWindow::CreateParent("Main", RecordingProc, 0, 10, 40, 320, 240);
        ASSERT_NE(main_, nullptr);
        buffer_ = std::make_unique<GSWinBuffer>(320, 240, 8, true);
        buffer_->SetWindow(main_);
        GSBuffer::SetCurrent(buffer_.get());
        buffer_->Clear(0);
    }
    void TearDown() override {
        // The interfaces go first, while the hotspot list and the buffer they refer to still
        // exist. The default buffer is made current before buffer_ is freed, or the current-buffer
        // pointer would be left dangling.
        for (auto& i : interfaces_) i->Unload();
        interfaces_.clear();
        ResetHotspots();
        GSBuffer::SetCurrent(GSBuffer::GetDefault());
        buffer_.reset();
        AppTest::TearDown();
    }

    // Writes the buttons as a screen file; the program path of the file.
    std::string WriteScreen(const std::string& name, const std::vector<Layout>& layouts, u32 version = GSI_VERSION_SAVED,
                            i32 count = -1, int form = gsi::kFormByVersion) {
        // The file description holds bare pointers, so this vector keeps the buttons alive until
        // WriteGsi has returned.
        std::vector<std::unique_ptr<GSIButton>> owned;
        gsi::Interface file;
        file.version = version;
        file.animName = kAnimName;
        // The default of -1 is for files whose count agrees with their buttons.
        // ShortButtonCountsLoadWhatIsThere passes other numbers to make the stored count disagree
        // with what follows it.
        file.count = count;
        file.form = form;
        for (const Layout& s : layouts) {
            owned.push_back(MakeButton(s));
            file.buttons.push_back(owned.back().get());
        }
        std::string error;
        EXPECT_TRUE(gsi::WriteGsi(dir_.Host(name), file, &error)) << error;
        // The name comes back as the program sees it, ready for Load, while the writer above was
        // given the host's path to the same file.
        return name;
    }

    GSInterface* NewInterface() {
        // The fixture keeps ownership, so the returned pointer stays good until TearDown, also
        // after Unload. Each interface is allocated on its own, which keeps its address fixed when
        // the vector grows.
        interfaces_.push_back(std::make_unique<FakeProgInterface>());
        return interfaces_.back().get();
    }

    // One frame of the library: the mouse messages given (main-window client
    // coordinates = buffer coordinates), the latch and the mouse pass.
    void Mouse(UINT message, i32 x, i32 y) {
        // Only the press message carries the key flag. Moves are sent without it even while a step
        // sequence holds the button down.
        const WPARAM keys = (message == WM_LBUTTONDOWN) ? MK_LBUTTON : 0;
        ProcessInputMessage(main_, message, keys, MAKELPARAM(x, y));
    }
    // Everything sent with Mouse since the previous pass counts as one frame. The latch must come
    // first, because the mouse pass works on the latched input. Two Mouse calls before one Pass
    // thus show what happens when events share a frame.
    static void Pass() {
        LatchInput();
        ProcessHotspots(0);
    }

    static i32 NotesFor(u32 id) {
        i32 n = 0;
        for (const Note& note : Notes())
            if (note.id == id) ++n;
        return n;
    }
    // Counts plays of the default sound only. Once a test changes RolloverSoundId, the new sound
    // no longer appears in this number and has to be looked up in the calls themselves.
    i32 RolloverSounds() const {
        i32 n = 0;
        for (const auto& c : sound_.calls)
            if (c.what == "play" && c.id == GSI_DEFAULT_ROLLOVER_SOUND) ++n;
        return n;
    }

    TempDir dir_{true};
    HWND main_ = nullptr;
    std::unique_ptr<GSWinBuffer> buffer_;
    std::vector<std::unique_ptr<GSInterface>> interfaces_;
};

// ---- loading -------------------------------------------------------------------------------

TEST_F(InterfaceTest, EveryVersionTheReaderTakes) {
    // Each stored field gets its own value other than the default, so a field that is dropped,
    // swapped or read from the wrong place shows up in the checks below.
    const Layout push{1, 5, 30, 40, 20, 10, 2, GSHS_FOCUSABLE, -4, 7, 3, -2, 1};
    Layout edit{4, 6, 60, 45, 50, 24, 0};
    // The top bit of the 16-bit style is set on purpose: a 16-bit read extends 0x8804 to
    // 0xFFFF8804, while version 2003 gives back 0x8804 unchanged.
    edit.style = 0x8804;
    edit.textColour = GSCOLOR_RGB | 0x7C00;
    edit.backColour = 5;
    Layout game{kGameType, 7, 0, 90, 8, 8, 3};

    struct Case {
        u32 version;
        bool flags, tab, offsets, on;
        u32 style;
        bool colours;
    };
    // Each row says which fields survive at that version. The picture offsets arrive with 1102,
    // the on word and the edit button's fields with 2000, the flags with 2001, the tab word with
    // 2002, and from 2003 the style is read without sign extension.
    const Case cases[] = {
        {1101, false, false, false, false, 0, false},     {1102, false, false, true, false, 0, false},
        {1103, false, false, true, false, 0, false},      {2000, false, false, true, true, 0xFFFF8804u, true},
        {2001, true, false, true, true, 0xFFFF8804u, true}, {2002, true, true, true, true, 0xFFFF8804u, true},
        {2003, true, true, true, true, 0x8804u, true},
    };
    for (const Case& c : cases) {
        for (const int form : {gsi::kFormPlain, gsi::kFormInfo}) {
            SCOPED_TRACE(testing::Message() << c.version << (form == gsi::kFormPlain ? " GS" : " INF:"));
            const std::string name =
                WriteScreen("v" + std::to_string(c.version) + ".gsi", {push, edit, game}, c.version, -1, form);
            GSInterface* itf = NewInterface();
            // The id is 100 in every round because the Unload at the end of the round before gave
            // it back. A leaked id would show here as 200.
            ASSERT_EQ(itf->Load(name.c_str(), 0), 100u);
            EXPECT_EQ(gInterfaceVersion, c.version);
            ASSERT_NE(itf->anim, nullptr);
            EXPECT_EQ(CountHotspots(100), 3);

            GSIButton* b = FindButton(5);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->iface, itf);
            EXPECT_EQ(b->group, 100u);
            EXPECT_EQ(b->type, 1u);
            // GSHS_NEW is masked out of the comparison. GSHS_BUTTON is expected at every version,
            // even where the file stores no flags, so it does not depend on the file.
            EXPECT_EQ(b->flags & ~GSHS_NEW, (c.flags ? GSHS_FOCUSABLE : 0u) | GSHS_BUTTON);
            EXPECT_EQ(b->cursor, -4);
            EXPECT_EQ(b->x, 30);
            EXPECT_EQ(b->y, 40);
            EXPECT_EQ(b->width, 20);
            EXPECT_EQ(b->height, 10);
            EXPECT_EQ(b->tabWord, c.tab ? 7u : 0u);
            EXPECT_EQ(b->tag, 2u);
            // A frame is drawn at the button's position plus this offset. With minus the position
            // the sum is 30 - 30 = 0, so in older files the frame's own box alone decides where
            // the picture lands.
            EXPECT_EQ(b->imageX, c.offsets ? 3 : -30) << "older files: minus the position";
            EXPECT_EQ(b->imageY, c.offsets ? -2 : -40);
            EXPECT_EQ(b->on, c.on ? 1u : 0u);
            // Tag 2 is frames 4 and 5. With the on word set the button starts at 4 + 2 - 1 = 5;
            // versions that do not store the word start at 4.
            EXPECT_EQ(b->firstFrame, 4u);
            EXPECT_EQ(b->frameCount, 2u);
            EXPECT_EQ(b->currentFrame, c.on ? 5u : 4u) << "on starts at the tag's last frame";
            EXPECT_EQ(b->drawnFrame, -1);
            EXPECT_EQ(b->redrawCount, 1);

            auto* e = dynamic_cast<GSIEditButton*>(FindButton(6));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->style, c.style) << "a 16-bit style is sign-extended";
            EXPECT_EQ(e->textColour, c.colours ? (GSCOLOR_RGB | 0x7C00) : 0u);
            EXPECT_EQ(e->backColour, c.colours ? 5u : 0u);
            EXPECT_EQ(e->editWindow, nullptr);

            auto* g = dynamic_cast<GameButton*>(FindButton(7));
            ASSERT_NE(g, nullptr) << "slot 0 of the subclass makes the game's types";

            // The interface's rectangle encloses its buttons. The left edge 0 comes from the game
            // button and the top 40 from the push button. The right edge is 60 + 50 = 110 from the
            // edit button and the bottom 90 + 8 = 98 from the game button, so the height is 98 -
            // 40 = 58.
            EXPECT_EQ(itf->x, 0);
            EXPECT_EQ(itf->y, 40);
            EXPECT_EQ(itf->width, 110);
            EXPECT_EQ(itf->height, 58);

            // Unload has to undo everything Load did: the buttons leave the global list, the id
            // goes back, and the object returns to its empty state.
            itf->Unload();
            EXPECT_EQ(CountHotspots(), 0);
            EXPECT_EQ(gLastInterfaceId, 0u);
            EXPECT_EQ(itf->id, 0u);
            EXPECT_EQ(itf->anim, nullptr);
        }
    }
}

TEST_F(InterfaceTest, BothHeaderFormsLoadAtEveryVersion) {
    // Two buttons, so that the second one shows where the first one ended;
    // the edit button's own fields change with the version.
    const Layout push{1, 5, 30, 40, 20, 10, 2};
    Layout edit{4, 6, 60, 45, 50, 24, 3};
    edit.backColour = 5;
    // Walks every number in the range, not just the versions with a change of their own, so a
    // number in between, such as 1500, must be read by the rules of the version before it.
    for (u32 version = 1101; version < GSI_VERSION_REFUSED; ++version) {
        for (const int form : {gsi::kFormPlain, gsi::kFormInfo}) {
            SCOPED_TRACE(testing::Message() << version << (form == gsi::kFormPlain ? " GS" : " INF:"));
            const std::string name = WriteScreen("forms.gsi", {push, edit}, version, -1, form);
            const std::string bytes = dir_.Read(name);
            ASSERT_GE(bytes.size(), 12u);
            // The file starts with a 4-byte chunk tag and a 4-byte length, so the mark that tells
            // the two header forms apart stands at offset 8: two characters for the plain form,
            // four for the other.
            EXPECT_EQ(bytes.substr(8, form == gsi::kFormPlain ? 2 : 4), form == gsi::kFormPlain ? "GS" : "INF:");
            GSInterface* itf = NewInterface();
            ASSERT_EQ(itf->Load(name.c_str(), 0), 100u);
            EXPECT_EQ(CountHotspots(100), 2);
            GSIButton* b = FindButton(5);
            GSIButton* e = FindButton(6);
            ASSERT_NE(b, nullptr);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(b->x, 30);
            EXPECT_EQ(b->tag, 2u);
            EXPECT_EQ(e->x, 60);
            EXPECT_EQ(e->height, 24);
            EXPECT_EQ(e->tag, 3u);
            // The writer is always given colour 5, but files before GSI_VERSION_CHUNKED have no
            // place for it, and the loaded button then keeps 0.
            EXPECT_EQ(dynamic_cast<GSIEditButton*>(e)->backColour, version >= GSI_VERSION_CHUNKED ? 5u : 0u);
            itf->Unload();
            // Stops at the first version that fails; otherwise one mistake would be reported again
            // for hundreds of versions.
            ASSERT_FALSE(HasFailure());
        }
    }
}

TEST_F(InterfaceTest, RefusedAndDamagedFiles) {
    const Layout push{1, 5, 30, 40, 20, 10};
    for (const u32 version : {2004u, 2005u, 0xFFFFu}) {
        SCOPED_TRACE(version);
        const std::string name = WriteScreen("new.gsi", {push}, version);
        GSInterface* itf = NewInterface();
        EXPECT_EQ(itf->Load(name.c_str(), 0), 0u);
        EXPECT_EQ(GetLastErr(), GSERR_INTERFACE_VERSION);
        EXPECT_EQ(CountHotspots(), 0);
        EXPECT_EQ(gLastInterfaceId, 0u);
        // The version is judged before the animation is fetched, so a refused file must not leave
        // the animation among the resources.
        EXPECT_EQ(FindResource(kAnimName), nullptr) << "nothing loaded";
    }

    // Builds one chunk: four tag characters without their NUL, the length of the data with the low
    // byte first, then the data. The length leaves out the 8 bytes of the chunk's own header.
    auto chunk = [](const char* tag, std::vector<u8> data) {
        std::vector<u8> out(tag, tag + 4);
        const u32 n = static_cast<u32>(data.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(n >> (8 * i)));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    // Writes the name bytes exactly as given, so a test can leave out the terminator or fill the
    // whole field. The file has no buttons.
    auto withName = [](std::vector<u8> name) {
        gsi::Interface file;
        file.version = 1103;
        file.rawName = std::move(name);
        std::vector<u8> out;
        std::string error;
        EXPECT_TRUE(gsi::BuildGsi(file, &out, &error));
        return out;
    };
    // 299 characters and a NUL make exactly 300 bytes, the longest name that still has its
    // terminator. The table sets it beside 300 characters with none.
    std::vector<u8> longest(299, 'a');
    longest.push_back(0);
    struct Bad {
        const char* what;
        std::vector<u8> bytes;
        i32 error;
    };
    // The bytes 0xE8, 0x03 are version 1000, low byte first. The row that is cut short has the
    // complete name "a" with its NUL but no button count behind it. The two rows with long names
    // must load although no animation of that name was ever written.
    const Bad bad[] = {
        {"no ITF: chunk", chunk("XYZ:", {'G', 'S', 0xE8, 0x03, 0, 0, 0}), GSERR_BAD_FILE},
        {"neither GS nor INF:", chunk("ITF:", {'G', 'X', 0xE8, 0x03, 0, 0, 0}), GSERR_BAD_FILE},
        {"a 300-byte name without its NUL: the count follows", withName(std::vector<u8>(300, 'a')), GSERR_NONE},
        {"header cut short", chunk("ITF:", {'G', 'S', 0xE8, 0x03, 'a', 0}), GSERR_BAD_FILE},
        {"a 299-character name", withName(longest), GSERR_NONE},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        dir_.MakeFile("bad.gsi", b.bytes);
        // The error is cleared for each row, because the rows expected to succeed come after
        // failing ones and would otherwise still see the old code.
        SetLastErr(0);
        GSInterface* itf = NewInterface();
        const u32 id = itf->Load("bad.gsi", 0);
        EXPECT_EQ(GetLastErr(), b.error);
        EXPECT_EQ(id, b.error == GSERR_NONE ? 100u : 0u);
        // Called after failed loads as well as good ones; either way the id counter must be back
        // at 0.
        itf->Unload();
        EXPECT_EQ(gLastInterfaceId, 0u);
    }
    EXPECT_EQ(NewInterface()->Load("missing.gsi", 0), 0u);
}

TEST_F(InterfaceTest, ShortButtonCountsLoadWhatIsThere) {
    const std::vector<Layout> two{{1, 5, 30, 40, 20, 10}, {3, 6, 60, 40, 20, 10}};
    struct Case {
        u32 version;
        i32 count;
        i32 loaded;
    };
    // From 2000 the buttons are chunks: a count above them stops at the last
    // one; a count below them leaves the rest.
    for (const Case c : {Case{2000, 3, 2}, Case{2003, 5, 2}, Case{2003, 1, 1}, Case{1103, 1, 1}}) {
        // The trace number puts version and count together: version 2000 with count 3 appears as
        // 20003.
        SCOPED_TRACE(c.version * 10 + static_cast<u32>(c.count));
        const std::string name = WriteScreen("short.gsi", two, c.version, c.count);
        GSInterface* itf = NewInterface();
        EXPECT_EQ(itf->Load(name.c_str(), 0), 100u);
        // The load counts as a success in each case, with the id 100; only the number of buttons
        // tells that the stored count was wrong.
        EXPECT_EQ(CountHotspots(100), c.loaded);
        itf->Unload();
    }
}

TEST_F(InterfaceTest, AFailedLoadLeavesNothingBehind) {
    // Collects the error reports shown during the test, so that a load that fails silently can be
    // told from one that reports.
    kvtest::ReportLog reports;
    // An outsider holds id 8.
    GSHotspot outsider;
    outsider.id = 8;
    outsider.group = 1;
    ASSERT_EQ(AddHotspot(&outsider), 1);

    struct Case {
        const char* what;
        std::vector<Layout> buttons;
        i32 error;
    };
    // The two id clashes fail with result 0 but set no error and report nothing. Only the unknown
    // type sets an error code, and it gives exactly one report.
    const Case cases[] = {
        {"two buttons with one id", {{1, 5, 0, 0, 9, 9}, {1, 5, 20, 0, 9, 9}, {3, 6, 40, 0, 9, 9}}, GSERR_NONE},
        {"an id another hotspot holds", {{1, 5, 0, 0, 9, 9}, {1, 8, 20, 0, 9, 9}}, GSERR_NONE},
        {"a button type that does not exist", {{1, 5, 0, 0, 9, 9}, {9, 6, 20, 0, 9, 9}}, GSERR_BAD_BUTTON_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::ReportLog::Texts().clear();
        SetLastErr(0);
        // A good interface is loaded first. It holds id 100 and the shared animation, so the
        // failing one takes 200, and the checks can show that the failure removes its own buttons,
        // id and animation reference without touching those of its neighbour.
        GSInterface* earlier = NewInterface();
        ASSERT_EQ(earlier->Load(WriteScreen("ok.gsi", {{1, 50, 0, 0, 9, 9}}).c_str(), 0), 100u);

        // The writer's factory refuses type 9: write it as a game type and
        // patch the type word.
        std::vector<Layout> layouts = c.buttons;
        for (Layout& s : layouts)
            if (s.type == 9) s.type = 0;
        const std::string name = WriteScreen("fail.gsi", layouts);
        if (c.error == GSERR_BAD_BUTTON_TYPE) {
            std::vector<u8> bytes = ReadHostFile(dir_.Host(name));
            // The second "BTN:" chunk's type word follows its 8-byte header.
            std::size_t at = 0;
            int seen = 0;
            // Looks through the bytes for the chunk tag. The counter equals 2 only once, so at is
            // set by the second match and by no other; 0 therefore means that it was not found.
            for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
                if (std::memcmp(&bytes[i], "BTN:", 4) == 0 && ++seen == 2) at = i + 8;
            ASSERT_NE(at, 0u);
            // The type was written as 0, so its other bytes are zero already and changing the low
            // byte is enough to make it 9.
            bytes[at] = 9;
            WriteHostFile(dir_.Host(name), bytes);
        }
        GSInterface* itf = NewInterface();
        EXPECT_EQ(itf->Load(name.c_str(), 0), 0u);
        EXPECT_EQ(GetLastErr(), c.error);
        EXPECT_EQ(reports.Texts().size(), c.error == GSERR_BAD_BUTTON_TYPE ? 1u : 0u);
        EXPECT_EQ(CountHotspots(200), 0) << "its buttons are gone";
        EXPECT_EQ(itf->id, 0u);
        EXPECT_EQ(itf->anim, nullptr);
        EXPECT_EQ(gLastInterfaceId, 100u) << "its id is given back";
        EXPECT_EQ(FindHotspot(8, 0), &outsider);
        EXPECT_NE(FindButton(50), nullptr) << "the earlier interface stays";
        earlier->Unload();
        // The animation goes away only when its last user has let go. If the failed load had kept
        // its reference, the resource would still be found after the earlier interface is
        // unloaded.
        EXPECT_EQ(FindResource(kAnimName), nullptr) << "the animation was released by both";
    }
    // The outsider is a local variable and the global list holds its address, so it has to be
    // taken out before this function returns.
    RemoveHotspots(8, 0);
}

TEST_F(InterfaceTest, LoadFlagsMoveTheButtonsToTheOrigin) {
    const std::string name =
        WriteScreen("flags.gsi", {{1, 5, 30, 40, 20, 10, 1, 0, 0, 0, 3, 4}, {3, 6, 60, 45, 10, 10}});
    struct Case {
        u32 flags;
        i32 dx, dy;
    };
    // Each nonzero flag value moves both axes by the top left corner of all buttons, (30, 40).
    // Button 6 goes from (60, 45) to (30, 5). The size stays 40 by 15, from the right edge 60 + 10
    // = 70 and the bottom 45 + 10 = 55.
    for (const Case c : {Case{0, 0, 0}, Case{1, -30, -40}, Case{2, -30, -40}, Case{3, -30, -40}}) {
        SCOPED_TRACE(c.flags);
        GSInterface* itf = NewInterface();
        ASSERT_NE(itf->Load(name.c_str(), c.flags), 0u);
        EXPECT_EQ(itf->x, 30 + c.dx);
        EXPECT_EQ(itf->y, 40 + c.dy);
        EXPECT_EQ(itf->width, 40);
        EXPECT_EQ(itf->height, 15);
        GSIButton* b = FindButton(5);
        EXPECT_EQ(b->x, 30 + c.dx);
        EXPECT_EQ(b->y, 40 + c.dy);
        EXPECT_EQ(b->imageX, 3) << "the picture moves with the button";
        EXPECT_EQ(FindButton(6)->x, 60 + c.dx);
        EXPECT_EQ(FindButton(6)->y, 45 + c.dy);
        itf->Unload();
    }
}

TEST_F(InterfaceTest, InterfaceIdsAreHandedOutAndGivenBack) {
    GSInterface* a = NewInterface();
    GSInterface* b = NewInterface();
    GSInterface* c = NewInterface();
    // Ids go up in steps of 100 from the last one handed out, and the buttons carry the id as
    // their group. That is why a button's interface can be found by button id or by group.
    ASSERT_EQ(a->Load(WriteScreen("a.gsi", {{1, 5, 0, 0, 9, 9}}).c_str(), 0), 100u);
    ASSERT_EQ(b->Load(WriteScreen("b.gsi", {{1, 6, 0, 0, 9, 9}, {1, 7, 9, 0, 9, 9}}).c_str(), 0), 200u);
    EXPECT_EQ(GetLastInterfaceId(), 200u);
    EXPECT_EQ(GetButtonInterface(6, 0), b);
    EXPECT_EQ(GetButtonInterface(0, 100), a);

    a->Unload();
    EXPECT_EQ(gLastInterfaceId, 200u) << "not the most recent: nothing to give back";
    EXPECT_EQ(b->SetId(0), 200u);
    EXPECT_EQ(b->id, 200u) << "0 changes nothing";
    // Returns the old id and moves the buttons to group 250. Interface b held the last id handed
    // out, so the counter drops from 200 to 100 and the next load may use 200 again, as c does
    // below.
    EXPECT_EQ(b->SetId(250), 200u);
    EXPECT_EQ(gLastInterfaceId, 100u) << "renumbering the most recent gives it back";
    EXPECT_EQ(CountHotspots(250), 2);
    EXPECT_EQ(CountHotspots(200), 0);
    EXPECT_EQ(FindButton(6)->group, 250u);

    ASSERT_EQ(c->Load(WriteScreen("c.gsi", {{1, 8, 0, 0, 9, 9}}).c_str(), 0), 200u);
    c->Unload();
    EXPECT_EQ(gLastInterfaceId, 100u);
    // By now b is numbered 250, which is not the last id handed out, so unloading it leaves the
    // counter at 100 although a, which had that number, is long gone.
    b->Unload();
    EXPECT_EQ(gLastInterfaceId, 100u);
    EXPECT_EQ(CountHotspots(), 0);
}

TEST_F(InterfaceTest, LayoutMoveAndBuffer) {
    GSInterface* itf = NewInterface();
    ASSERT_NE(itf->Load(WriteScreen("layout.gsi", {{1, 5, 30, 40, 20, 10, 1, 0, 0, 0, 1, 2},
                                                   {1, 6, 60, 40, 20, 10},
                                                   {1, 7, 90, 40, 20, 10}})
                            .c_str(),
                        0),
              0u);
    // The row for 99 has no button and is passed over. The row with id 0 ends the table: if the
    // second row for 5 behind it were used, x would become 50 and not 40.
    const GSButtonLayout table[] = {{5, GSLAYOUT_MOVE_X | GSLAYOUT_MOVE_Y},
                                    {6, GSLAYOUT_GROW_W | GSLAYOUT_GROW_H | GSLAYOUT_HALF},
                                    {7, GSLAYOUT_MOVE_X | GSLAYOUT_GROW_H | GSLAYOUT_HALF},
                                    {99, GSLAYOUT_MOVE_X},
                                    {0, GSLAYOUT_MOVE_X},
                                    {5, GSLAYOUT_MOVE_X}};
    // With a change of (10, -7), button 5 goes from (30, 40) to (40, 33). Button 6 grows by half,
    // to 20 + 5 = 25 wide and 10 - 3 = 7 high. Button 7 moves by half, from 90 to 95, and also
    // becomes 7 high.
    LayoutButtons(table, 10, -7);
    const GSIButton* b5 = FindButton(5);
    const GSIButton* b6 = FindButton(6);
    const GSIButton* b7 = FindButton(7);
    EXPECT_EQ(b5->x, 40);
    EXPECT_EQ(b5->y, 33);
    EXPECT_EQ(b5->imageX, 1) << "moved with the picture";
    EXPECT_EQ(b5->width, 20);
    EXPECT_EQ(b6->x, 60);
    EXPECT_EQ(b6->width, 25);
    EXPECT_EQ(b6->height, 7) << "-7 / 2 truncates to -3";
    EXPECT_EQ(b7->x, 95);
    EXPECT_EQ(b7->height, 7);
    EXPECT_EQ(b7->width, 20);

    itf->Move(-5, 3);
    EXPECT_EQ(b5->x, 35);
    EXPECT_EQ(b7->y, 43);
    EXPECT_EQ(b5->imageX, 1);

    // This buffer is local, so the Unload at the end of the test is needed: left to TearDown, the
    // interface would be unloaded while it still points at a buffer that is gone.
    GSBuffer other(50, 50, 8, true);
    itf->SetBuffer(&other);
    EXPECT_EQ(itf->buffer, &other);
    EXPECT_EQ(b6->buffer, &other);
    EXPECT_EQ(GetHotspotBuffer(0, itf->id), &other);
    // A buffer without a window: notifications go to the main window.
    EXPECT_EQ(FindButton(6)->Notify(0x201), 0x201u);
    EXPECT_EQ(Notes(), (std::vector<Note>{{6, 0x201}}));
    itf->Unload();
}

TEST_F(InterfaceTest, TypeNamesAndHelp) {
    // The plain library class is used here, not the game's, so type 65 is unknown to it and gives
    // a null pointer, as 7 does.
    GSInterface itf;
    EXPECT_STREQ(itf.ButtonTypeName(0), "Gearset: User button");
    EXPECT_STREQ(itf.ButtonTypeName(5), "Gearset: AutoRepeat push button");
    EXPECT_STREQ(itf.ButtonTypeName(6), "Gearset: Rollover push button");
    EXPECT_EQ(itf.ButtonTypeName(7), nullptr);
    EXPECT_EQ(itf.ButtonTypeHelp(65), nullptr);
    const std::string help = itf.ButtonTypeHelp(2);
    // A search from the end that may start only at position 0 tests for a prefix: the help text
    // must open with the type's name on a line of its own.
    EXPECT_EQ(help.rfind("Gearset: Animating push button\r\nThe first frame", 0), 0u);
    EXPECT_EQ(help.back(), ' ');
}

// ---- saving --------------------------------------------------------------------------------

TEST_F(InterfaceTest, SaveWritesTheNewestRecordAndReportsFailedWrites) {
    Layout s{4, 0x12345, -3, 4, 5, 6, 7, 0x80, -4, 8, -1, 2, 1};
    s.style = 0x800;
    s.textColour = 0x10001;
    s.backColour = 2;
    auto edit = MakeButton(s);
    std::vector<u8> record;
    ASSERT_TRUE(gsi::BuildButtonRecord(edit.get(), GSI_VERSION_SAVED, &record));
    // The id keeps its low 16 bits, so 0x12345 is stored as 0x45, 0x23. The flags take four bytes;
    // then come cursor, x, y, width, height, tab word, tag, picture offsets and on word in two
    // bytes each, 26 bytes together. The edit button's style and two colours add four bytes each.
    // Negative numbers are in two's complement: -4 is 0xFC, 0xFF.
    const std::vector<u8> expected = {0x45, 0x23, 0x80, 0, 0, 0, 0xFC, 0xFF, 0xFD, 0xFF, 4, 0, 5, 0, 6, 0,
                                      8,    0,    7,    0, 0xFF, 0xFF, 2, 0, 0, 0,
                                      0,    8,    0,    0, 1, 0, 1, 0, 2, 0, 0, 0};
    EXPECT_EQ(record, expected) << "an edit button stores its on word as 0";
    // The 0 for the on word goes into the record only; saving must leave the live button as it
    // was.
    EXPECT_EQ(edit->on, 1u);

    // A write that fails is a failed save; an old failure does not count.
    GSFile closed;
    SetLastErr(0);
    EXPECT_FALSE(edit->Save(&closed));
    EXPECT_EQ(GetLastErr(), GSERR_WRITE);
    dir_.MakeFile("readonly.bin", "x");
    GSFile readOnly("readonly.bin", "rb");
    ASSERT_TRUE(readOnly.IsOpen());
    auto push = MakeButton({1, 5, 0, 0, 1, 1});
    EXPECT_FALSE(push->Save(&readOnly));
    EXPECT_EQ(GetLastErr(), GSERR_WRITE);
    GSFile out("out.bin", "wb");
    EXPECT_TRUE(push->Save(&out));
    EXPECT_EQ(GetLastErr(), GSERR_NONE);
    // A push button adds nothing to the common record, so the file position after saving is the
    // record size itself.
    EXPECT_EQ(out.Tell(), static_cast<i32>(GSI_BUTTON_RECORD_SIZE));
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(InterfaceTest, DrawingFramesRectsAndWhatLiesBeneath) {
    GSInterface* itf = NewInterface();
    // Button 3 covers 18 to 23 on both axes and so touches the picture of button 5 at (23, 23).
    // Button 2 lies far away. The redraw check below depends on that one being beneath and the
    // other not.
    ASSERT_EQ(itf->Load(WriteScreen("draw.gsi", {{1, 5, 20, 20, 10, 10, 1, 0, 0, 0, 1, 2},
                                                 {0, 3, 18, 18, 6, 6, 2},
                                                 {0, 2, 100, 100, 6, 6, 2}})
                            .c_str(),
                        0),
              100u);
    GSIButton* top = FindButton(5);

    // The frame at the position plus the image offset.
    DrawHotspots(0, 0);
    // Frame f's box starts at (f, 1): at (21 + f, 23) in the buffer.
    const auto at = [&](i32 px, i32 py) { return buffer_->pixels[py * buffer_->stride + px]; };
    EXPECT_EQ(top->drawnFrame, 0);
    EXPECT_EQ(at(21, 23), 10);
    SetButtonFrame(5, 2);
    DrawHotspots(5, 0);
    // The offset makes the frame's origin (20 + 1, 20 + 2) = (21, 22). Frame 2's box starts at (2,
    // 1), which gives (23, 23), and its colour is 10 + 2 = 12.
    EXPECT_EQ(at(23, 23), 12);
    GSRect r{};
    ASSERT_TRUE(GetButtonRect(5, &r));
    EXPECT_EQ(r.x, 2 + 20 + 1) << "frame 2's box at the position plus the image offset";
    EXPECT_EQ(r.y, 1 + 20 + 2);
    EXPECT_EQ(r.width, 6);
    EXPECT_FALSE(GetButtonRect(77, &r));

    // Disabled: stippled; hidden: nothing.
    buffer_->Clear(0);
    top->flags |= GSHS_DISABLED;
    DrawHotspots(5, 0);
    // A stippled fill sets every other pixel, so of two neighbours one is 12 and the other stays
    // 0. The sum holds whichever of the two is drawn, but the buffer must have been cleared
    // before.
    EXPECT_EQ(at(23, 23) + at(24, 23), 12);
    EXPECT_EQ(buffer_->drawFlags & GSBUF_STIPPLE, 0u) << "the buffer's flag is restored";
    buffer_->Clear(0);
    top->flags = (top->flags & ~GSHS_DISABLED) | GSHS_HIDDEN;
    DrawHotspots(5, 0);
    EXPECT_EQ(at(23, 23), 0);
    top->flags &= ~GSHS_HIDDEN;

    // Flag 64: what lies beneath the last drawn frame is drawn first, with
    // the clip rectangle on that area.
    std::vector<std::pair<u32, GSRect>> drawn;
    // The callback is a plain function pointer, so the lambda below cannot capture anything. It
    // reaches the local list through this static pointer instead.
    static std::vector<std::pair<u32, GSRect>>* log = nullptr;
    log = &drawn;
    auto record = [](GSHotspot* h) {
        GSRect clip{};
        GSBuffer::GetCurrent()->GetClipRect(&clip);
        log->emplace_back(h->id, clip);
    };
    SetHotspotCallbacks(3, record, nullptr, nullptr);
    SetHotspotCallbacks(2, record, nullptr, nullptr);
    top->flags |= 0x40;
    // Pretends that frame 2 is on the screen while frame 1 is due. The area to restore is then
    // frame 2's box at (23, 23), 6 by 3, and not the box of the new frame; that area meets button
    // 3 but not button 2.
    top->drawnFrame = 2;
    top->currentFrame = 1;
    DrawHotspots(5, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 3u);
    EXPECT_EQ(drawn[0].second.x, 23);
    EXPECT_EQ(drawn[0].second.y, 23);
    EXPECT_EQ(drawn[0].second.width, 6);
    EXPECT_EQ(drawn[0].second.height, 3);
    EXPECT_EQ(top->drawnFrame, 1);
    GSRect clip{};
    buffer_->GetClipRect(&clip);
    EXPECT_EQ(clip.width, 320) << "the clip rectangle is restored";

    // A frame's box: 0 stands for the tag's first frame; without a rectangle
    // the button takes it.
    GSRect box{};
    ASSERT_TRUE(top->GetFrameRect(0, &box));
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.width, 4);
    ASSERT_TRUE(top->GetFrameRect(3, &box));
    EXPECT_EQ(box.x, 3);
    EXPECT_FALSE(top->GetFrameRect(10, &box));

    // Tags, frames and states by id.
    EXPECT_EQ(SetButtonTag(5, 3), 1u);
    EXPECT_EQ(GetButtonFirstFrame(5), 6);
    EXPECT_EQ(top->currentFrame, 6u);
    EXPECT_EQ(SetButtonFrameOffset(5, 2), 0);
    EXPECT_EQ(GetButtonFrameOffset(5), 2);
    // A nonzero state is stored as 1, not as given, and shows the tag's last frame, 6 + 4 - 1 = 9.
    // State 0 goes back to the first, 6.
    SetButtonState(5, 7);
    EXPECT_EQ(top->on, 1u);
    EXPECT_EQ(top->currentFrame, 9u);
    SetButtonState(5, 0);
    EXPECT_EQ(top->currentFrame, 6u);
    EXPECT_EQ(GetButtonAnim(5), itf->anim);
    itf->Unload();
}

// ---- buttons, frame by frame ---------------------------------------------------------------

enum Act { kNone, kMoveIn, kMoveOut, kDownIn, kUpIn, kUpOut, kUpInMoveOut, kUpOutMoveIn };

// One step is one frame: the act's messages are sent, one pass runs, and then the other fields
// must hold. The counts of notifications and sounds are totals since the start of the case, so an
// extra one is caught at the step where it appears.
struct Step {
    Act act;
    u32 offset;     // current frame minus the tag's first
    i32 notes;      // notifications so far
    bool active;
    i32 sounds = 0; // rollover sounds so far
};

struct ButtonCase {
    const char* what;
    Layout file;
    std::vector<Step> steps;
};

TEST_F(InterfaceTest, ButtonsFrameByFrame) {
    // The button lies at (40, 40, 20, 20); "in" is (50, 50), "out" (150, 150).
    const ButtonCase cases[] = {
        {"push",
         {1, 5, 40, 40, 20, 20, 1},
         {{kMoveIn, 0, 0, false},
          {kDownIn, 1, 0, true},
          {kNone, 2, 0, true},
          {kNone, 3, 0, true},
          {kNone, 3, 0, true},
          {kMoveOut, 0, 0, true},
          {kMoveIn, 1, 0, true},
          {kUpIn, 0, 1, false},
          {kDownIn, 1, 1, true},
          {kUpOut, 0, 1, false},
          // Inside is taken where the button went up, not where the mouse is.
          {kDownIn, 1, 1, true},
          {kUpInMoveOut, 0, 2, false},
          {kDownIn, 1, 2, true},
          {kUpOutMoveIn, 0, 2, false}}},
        {"animating",
         {2, 5, 40, 40, 20, 20, 1},
         {{kMoveIn, 1, 0, false},
          {kNone, 2, 0, false},
          {kNone, 3, 0, false},
          {kNone, 1, 0, false},
          {kDownIn, 2, 1, false},
          {kUpIn, 3, 1, false},
          {kMoveOut, 0, 1, false}}},
        {"toggle",
         {3, 5, 40, 40, 20, 20, 1},
         {{kDownIn, 1, 0, true},
          {kUpIn, 2, 0, true},
          {kNone, 3, 1, false},
          {kNone, 3, 1, false},
          {kDownIn, 2, 1, true},
          {kUpIn, 1, 1, true},
          {kNone, 0, 2, false}}},
        {"auto-repeat",
         {5, 5, 40, 40, 20, 20, 3},
         {{kDownIn, 1, 0, true},
          {kNone, 2, 0, true},
          {kNone, 1, 1, true},
          {kNone, 2, 1, true},
          {kNone, 1, 2, true},
          {kUpIn, 2, 2, true},
          {kNone, 0, 2, false},
          // Clicked and released before the end: never a notification.
          {kDownIn, 1, 2, true},
          {kUpIn, 2, 2, true},
          {kNone, 0, 2, false}}},
        {"rollover",
         {6, 5, 40, 40, 20, 20, 3},
         {{kMoveIn, 1, 0, false, 1},
          {kNone, 1, 0, false, 1},
          {kDownIn, 1, 0, true, 1},
          {kUpIn, 2, 0, true, 1},
          // Released inside: the animation ends even with the mouse gone.
          {kMoveOut, 0, 1, false, 1},
          {kMoveIn, 1, 1, false, 2},
          {kDownIn, 1, 1, true, 2},
          {kMoveOut, 0, 1, true, 2},
          {kUpOut, 0, 1, false, 2},
          {kMoveIn, 1, 1, false, 3}}},
        {"user, tracking",
         {0, 5, 40, 40, 20, 20, 2, GSHS_TRACK},
         {{kMoveIn, 1, 0, false}, {kNone, 0, 0, false}, {kDownIn, 1, 1, false}, {kMoveOut, 0, 1, false}}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        Notes().clear();
        // Sounds, notifications and input state start afresh for each case, since the expected
        // totals count from 0 and a press left over from the previous type would change the first
        // step.
        sound_.calls.clear();
        ResetInputState();
        GSInterface* itf = NewInterface();
        ASSERT_EQ(itf->Load(WriteScreen("button.gsi", {c.file}).c_str(), 0), 100u);
        GSIButton* b = FindButton(5);
        ASSERT_NE(b, nullptr);
        // Puts the mouse outside the button without running a pass, so this move belongs to the
        // first step's frame and a step that begins with a press still starts from outside.
        Mouse(WM_MOUSEMOVE, 150, 150);
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(++n);
            switch (s.act) {
                case kNone: break;
                case kMoveIn: Mouse(WM_MOUSEMOVE, 50, 50); break;
                case kMoveOut: Mouse(WM_MOUSEMOVE, 150, 150); break;
                case kDownIn: Mouse(WM_LBUTTONDOWN, 50, 50); break;
                case kUpIn: Mouse(WM_LBUTTONUP, 50, 50); break;
                case kUpOut: Mouse(WM_LBUTTONUP, 150, 150); break;
                // Both messages arrive before the same pass, so the latched position is no longer
                // where the button was released. The steps show that the release point decides:
                // this act gives a click and the reverse one below gives none.
                case kUpInMoveOut:
                    Mouse(WM_LBUTTONUP, 50, 50);
                    Mouse(WM_MOUSEMOVE, 150, 150);
                    break;
                case kUpOutMoveIn:
                    Mouse(WM_LBUTTONUP, 150, 150);
                    Mouse(WM_MOUSEMOVE, 50, 50);
                    break;
            }
            Pass();
            // The subtraction is unsigned, so a frame below the tag's first one would wrap to a
            // huge number and fail the check.
            EXPECT_EQ(b->currentFrame - b->firstFrame, s.offset);
            EXPECT_EQ(NotesFor(5), s.notes);
            EXPECT_EQ(gHotspots.active == b, s.active);
            EXPECT_EQ(RolloverSounds(), s.sounds);
        }
        for (const Note& note : Notes()) EXPECT_EQ(note.flags & GSEV_NOTIFY, GSEV_NOTIFY);
        itf->Unload();
    }
}

TEST_F(InterfaceTest, PressedInsideIsSharedByPushAndRolloverButtons) {
    GSInterface* itf = NewInterface();
    ASSERT_NE(itf->Load(WriteScreen("pressed.gsi", {{1, 5, 0, 0, 20, 20}, {6, 6, 40, 0, 20, 20, 3}}).c_str(), 0),
              0u);
    Mouse(WM_LBUTTONDOWN, 10, 10);
    Pass();
    // gPressedInside is one global for both button types. A release inside leaves it at 1 until
    // the next press, so each press has to clear it, or the release outside further down would
    // count as a click.
    EXPECT_EQ(gPressedInside, 0u);
    Mouse(WM_LBUTTONUP, 10, 10);
    Pass();
    EXPECT_EQ(gPressedInside, 1u) << "released inside while active";
    Mouse(WM_LBUTTONDOWN, 50, 10);
    Pass();
    EXPECT_EQ(gPressedInside, 0u) << "the rollover button's press clears it";
    Mouse(WM_LBUTTONUP, 150, 150);
    Pass();
    EXPECT_EQ(gPressedInside, 0u);
    RolloverSoundId = 4000;
    // The last press ended outside, so coming back over the rollover button is a fresh entry and
    // plays the sound, now with the new id.
    Mouse(WM_MOUSEMOVE, 50, 10);
    Pass();
    ASSERT_FALSE(sound_.calls.empty());
    EXPECT_EQ(sound_.calls.back().id, 4000) << "the game may change the rollover sound";
    itf->Unload();
}

// A push button that loses the focus while the mouse is pressed on another
// one (the focus follows the mouse, and the old focus gets the deactivating
// event in the press's frame) does not take that press: the other button
// gets it, and its click.
TEST_F(InterfaceTest, APushButtonLosingTheFocusLeavesThePressToTheButtonPressed) {
    GSInterface* itf = NewInterface();
    ASSERT_NE(itf->Load(WriteScreen("two.gsi", {{1, 5, 0, 0, 20, 20, 3}, {1, 6, 40, 0, 20, 20, 3}}).c_str(), 0), 0u);
    GSIButton* first = FindButton(5);
    GSIButton* second = FindButton(6);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Mouse(WM_LBUTTONDOWN, 10, 10);
    Pass();
    Mouse(WM_LBUTTONUP, 10, 10);
    Pass();
    ASSERT_EQ(NotesFor(5), 1);
    Mouse(WM_LBUTTONDOWN, 50, 10);
    // The latch and the mouse pass are called separately here, so that the deactivating event
    // falls between them, where the press is already latched but no button has taken it yet.
    LatchInput();
    SendHotspotEvent(5, GSEV_DEACTIVATE);
    EXPECT_NE(gHotspots.active, first);
    EXPECT_EQ(first->currentFrame, first->firstFrame);
    ProcessHotspots(0);
    EXPECT_EQ(gHotspots.active, second);
    Mouse(WM_LBUTTONUP, 50, 10);
    Pass();
    // The first button keeps the one notification from its own click. A second would mean that it
    // had taken a press meant for its neighbour.
    EXPECT_EQ(NotesFor(5), 1);
    EXPECT_EQ(NotesFor(6), 1);
    EXPECT_EQ(gHotspots.active, nullptr);
    itf->Unload();
}

// The push buttons' property page, on a dialog with four radio buttons of a
// small button class of the test's own.
LRESULT RadioProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The check state lives in the window's user data. Unlike real radio buttons these do not
    // clear one another, so the test has to set both when it changes the choice.
    if (message == 0x00F0) return GetWindowLongA(window, GWL_USERDATA);                      // get check
    if (message == 0x00F1) return SetWindowLongA(window, GWL_USERDATA, static_cast<LONG_PTR>(wParam));  // set check
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(InterfaceTest, PushButtonPropertyPage) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RadioProc;
    wc.lpszClassName = "TestRadio";
    ASSERT_NE(RegisterClassA(&wc), 0);
    layer::DialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE;
    t.cx = 100;
    t.cy = 100;
    for (int i = 0; i < 4; ++i) {
        layer::DialogItem item;
        item.className = "TestRadio";
        // The page finds its radio buttons by consecutive ids. The second stands for the animating
        // type, the third for auto-repeat and the fourth for rollover.
        item.id = GSI_PUSH_RADIO_FIRST + i;
        item.cx = 10;
        item.cy = 10;
        item.y = 12 * i;
        t.items.push_back(item);
    }
    layer::RegisterDialogTemplate("PUSHPAGE", t);

    auto button = MakeButton({6, 5, 0, 0, 9, 9});
    GSButtonClassInfo info{};
    ASSERT_EQ(button->GetClassInfo(&info), 1);
    EXPECT_STREQ(info.name, "GSIPushButton");
    EXPECT_STREQ(info.title, "GSIPushButton");
    EXPECT_EQ(info.button, button.get());
    PROPSHEETPAGEA page{};
    // A property sheet hands a page its PROPSHEETPAGE when the dialog is initialised, and the page
    // takes its button from that structure's lParam. Passing &page as the creation parameter does
    // the same without a sheet.
    page.lParam = reinterpret_cast<LPARAM>(button.get());
    const HWND dialog = CreateDialogParamA(nullptr, "PUSHPAGE", main_, info.pageProc, reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(dialog, nullptr);
    auto checked = [&](int i) { return SendMessageA(GetDlgItem(dialog, GSI_PUSH_RADIO_FIRST + i), 0x00F0, 0, 0); };
    EXPECT_EQ(checked(3), 1) << "type 6 is the fourth";
    EXPECT_EQ(checked(0) + checked(1) + checked(2), 0);

    NMHDR apply{dialog, 0, PSN_APPLY};
    SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    EXPECT_EQ(button->type, 6u) << "nothing changed, nothing applied";

    SendMessageA(GetDlgItem(dialog, GSI_PUSH_RADIO_FIRST + 3), 0x00F1, 0, 0);
    SendMessageA(GetDlgItem(dialog, GSI_PUSH_RADIO_FIRST + 2), 0x00F1, 1, 0);
    // Setting the check by message does not tell the page anything. The command message is what a
    // click would send, and it comes before the apply.
    SendMessageA(dialog, WM_COMMAND, GSI_PUSH_RADIO_FIRST + 2, 0);
    SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    EXPECT_EQ(button->type, GSIBTN_AUTOREPEAT);
    EXPECT_EQ(button->flags & (GSHS_TRACK | GSHS_NEW), GSHS_NEW) << "no tracking for type 5; marked new";
    DestroyWindow(dialog);
}

// ---- the edit button -----------------------------------------------------------------------

class EditButtonTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        std::strcpy(text_, "abc");
    }
    // Loads a screen with the edit button, id 6 at (60, 40) and 50 by 24, and a push button with
    // id 5. The text buffer belongs to the fixture and must be set before the first draw or
    // Enable, since the window made then shows it. The returned button belongs to the interface
    // and is gone after Unload.
    GSIEditButton* LoadEdit(u32 style = 0, u32 textColour = 0, u32 backColour = 0) {
        Layout s{4, 6, 60, 40, 50, 24, 0};
        s.style = style;
        s.textColour = textColour;
        s.backColour = backColour;
        itf_ = NewInterface();
        EXPECT_EQ(itf_->Load(WriteScreen("edit.gsi", {s, {1, 5, 0, 0, 20, 20}}).c_str(), 0), 100u);
        auto* e = dynamic_cast<GSIEditButton*>(FindButton(6));
        e->text = text_;
        e->textSize = sizeof text_;
        itf_->SetBuffer(buffer_.get());
        return e;
    }
    // The press and the release get a frame each, as a click by hand would.
    void Click(i32 x, i32 y) {
        Mouse(WM_LBUTTONDOWN, x, y);
        Pass();
        Mouse(WM_LBUTTONUP, x, y);
        Pass();
    }
    // Delivers the key and latches it, but runs no mouse pass, so any effect seen afterwards comes
    // from the key alone.
    static void Key(UINT vk) {
        layer::InjectKey(vk, true);
        layer::InjectKey(vk, false);
        Drain();
        LatchInput();
    }
    // The window's rectangle in the main window's client area.
    RECT Placed(HWND w) const {
        // GetWindowRect gives screen coordinates. A null source window means the screen, and the
        // count of 2 maps both corners of the rectangle.
        RECT r{};
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, main_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    char text_[16] = {};
    GSInterface* itf_ = nullptr;
};

TEST_F(EditButtonTest, TheWindowIsMadeOnFirstUseAndFollowsTheButton) {
    buffer_->SetOrigin(3, 4);
    // The top bit of a window style is WS_POPUP, which cannot go together with WS_CHILD, so it has
    // to be dropped when the window is made.
    GSIEditButton* e = LoadEdit(0x80000000u | ES_UPPERCASE);
    DrawHotspots(0, 0);
    const HWND w = e->editWindow;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(e->CreationTried());
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    EXPECT_STREQ(cls, "Edit");
    EXPECT_EQ(GetParent(w), main_);
    EXPECT_EQ(GetDlgCtrlID(w), 6);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE));
    // 0x50010000 is WS_CHILD, WS_VISIBLE and WS_TABSTOP. The mask leaves out the border and scroll
    // bits and those of the second-lowest byte, which this check does not cover.
    EXPECT_EQ(style & 0xF00F00FFu, 0x50010000u | ES_UPPERCASE) << "child, visible, tab stop; the stored top bit goes";
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&GearsetDefaultEditProc));
    EXPECT_NE(GetPropA(w, GSEDIT_PROC_PROPERTY), nullptr);
    EXPECT_TRUE(IsWindowEnabled(w));
    char shown[16] = {};
    GetWindowTextA(w, shown, sizeof shown);
    EXPECT_STREQ(shown, "abc");
    // The text buffer has 16 bytes and one is kept for the NUL, which leaves 15 characters to
    // type.
    EXPECT_EQ(SendMessageA(w, EM_GETLIMITTEXT, 0, 0), 15);
    // At the button less the scroll origin, the text line centred: the
    // 16-pixel line in 24 pixels leaves 4 above and below.
    RECT r = Placed(w);
    // Left is 60 - 3 = 57. The top is 40 - 4 = 36 for the scroll origin, plus the 4 pixels above
    // the centred line, which makes 40 again.
    EXPECT_EQ(r.left, 57);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_EQ(r.bottom - r.top, 16);

    // Moving and resizing take the button's rectangle, without the origin.
    e->Move(5, 6, 0);
    r = Placed(w);
    EXPECT_EQ(r.left, 65);
    EXPECT_EQ(r.top, 46);
    EXPECT_EQ(r.bottom - r.top, 24);
    // With 0 as its last argument Move leaves the picture where it was: the button went right by
    // 5, so the offset goes from 0 to -5.
    EXPECT_EQ(e->imageX, -5);
    e->Resize(10, 0, 1);
    EXPECT_EQ(Placed(w).right - Placed(w).left, 60);

    // Hidden with the hotspot; event 8 destroys it for good.
    e->flags |= GSHS_HIDDEN;
    DrawHotspots(6, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    e->flags &= ~GSHS_HIDDEN;
    DrawHotspots(6, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(SendHotspotEvent(6, GSEV_DESTROY), 0u);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(e->editWindow, nullptr);
    DrawHotspots(6, 0);
    EXPECT_EQ(e->editWindow, nullptr) << "not made again";

    // A loaded one goes with its interface.
    itf_->Unload();
    GSIEditButton* again = LoadEdit();
    e = again;
    e->Enable(1);
    // The handle is copied first, because the button is freed by Unload and can no longer be asked
    // for its window.
    const HWND w2 = e->editWindow;
    ASSERT_NE(w2, nullptr);
    itf_->Unload();
    EXPECT_FALSE(IsWindow(w2));
}

TEST_F(EditButtonTest, ReadOnlyMeansDisabled) {
    for (const u32 style : {0u, static_cast<u32>(ES_READONLY)}) {
        SCOPED_TRACE(style);
        GSIEditButton* e = LoadEdit(style);
        // Enable(0) must disable the window whatever the style. After the reload the first draw
        // decides by the style alone, and only the window without ES_READONLY is enabled.
        e->Enable(1);  // the window is made here when no draw came first
        e->Enable(0);
        EXPECT_FALSE(IsWindowEnabled(e->editWindow));
        itf_->Unload();
        e = LoadEdit(style);
        DrawHotspots(0, 0);
        EXPECT_EQ(IsWindowEnabled(e->editWindow) != 0, style == 0);
        itf_->Unload();
    }
}

TEST_F(EditButtonTest, FocusKeysAndTheEndOfTheEntry) {
    GSIEditButton* e = LoadEdit();
    DrawHotspots(0, 0);
    const HWND w = e->editWindow;
    ASSERT_NE(w, nullptr);

    // A press over the button gives the window the focus with all selected.
    Click(70, 50);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_EQ(gHotspots.active, e);
    // Both start at 9, a value the three-character text cannot give, so an answer that is not
    // written is noticed. Since all of "abc" is selected, the typed x below replaces the whole
    // text.
    DWORD from = 9, to = 9;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 3u);

    // Typing lands in the owner's buffer; with flag 0x80000000 each change
    // notifies.
    e->flags |= 0x80000000u;
    layer::InjectChar('x');
    Drain();
    EXPECT_STREQ(text_, "x");
    EXPECT_EQ(Notes(), (std::vector<Note>{{6, 0}}));
    Notes().clear();

    // Tab stays with the input handler; the control never sees it.
    Key(VK_TAB);
    EXPECT_EQ(gInput.keyCode, VK_TAB);
    EXPECT_STREQ(text_, "x");
    EXPECT_EQ(GetFocus(), w);

    // Enter and Esc end the entry: the window's command (as the program's
    // accelerators give it) takes the focus back to the main window and
    // notifies the screen with 1 or 2, before the game's dispatcher has it.
    static std::vector<size_t> notesAtCommand;
    GSGameHooks hooks = GameHooks();
    hooks.executeCommand = [](WPARAM w) {
        Hooks().commands.push_back(w);
        notesAtCommand.push_back(Notes().size());
    };
    SetGameHooks(hooks);
    struct Case {
        UINT vk;
        WPARAM command;
    };
    for (const Case c : {Case{VK_RETURN, 1}, Case{VK_ESCAPE, 2}}) {
        SCOPED_TRACE(c.vk);
        Click(70, 50);
        ASSERT_EQ(GetFocus(), w);
        Notes().clear();
        Key(c.vk);
        EXPECT_EQ(gInput.keyCode, c.vk);
        EXPECT_EQ(GetFocus(), w) << "the key alone changes nothing";
        EXPECT_STREQ(text_, "x");
        // The high word 1 marks a command that comes from an accelerator. The test sends it
        // itself, and only this message ends the entry, not the key press before it.
        SendMessageA(main_, WM_COMMAND, MAKEWPARAM(static_cast<int>(c.command), 1), 0);
        EXPECT_EQ(GetFocus(), main_);
        EXPECT_EQ(gHotspots.active, nullptr);
        EXPECT_EQ(Notes(), (std::vector<Note>{{6, 0}, {c.command, 0}}));
        EXPECT_EQ(Hooks().commands.back(), MAKEWPARAM(static_cast<int>(c.command), 1)) << "then the game's dispatcher";
        // The two are the focus change of button 6 and the 1 or 2 for Enter or Esc. A count below
        // 2 would mean that the game saw the command while the entry was still open.
        EXPECT_EQ(notesAtCommand.back(), 2u) << "the entry ended before the command was dispatched";
    }

    // Without an active edit button the command is the game's alone.
    Notes().clear();
    SendMessageA(main_, WM_COMMAND, MAKEWPARAM(1, 1), 0);
    EXPECT_TRUE(Notes().empty());

    // A press elsewhere while active: the entry ends with a notification.
    Click(70, 50);
    Notes().clear();
    Mouse(WM_LBUTTONDOWN, 200, 200);
    Pass();
    EXPECT_EQ(GetFocus(), main_);
    EXPECT_EQ(gHotspots.active, nullptr);
    // The focus change notifies, and so does the event's own result.
    EXPECT_EQ(Notes(), (std::vector<Note>{{6, 0}, {6, GSEV_DEACTIVATE | GSEV_NOTIFY}}));
    itf_->Unload();
}

TEST_F(EditButtonTest, Colours) {
    GSIEditButton* e = LoadEdit();
    DrawHotspots(0, 0);
    const HWND w = e->editWindow;
    const HDC dc = GetDC(main_);
    // Asks as the control does before it paints: the hook sets the text colour on the device
    // context and returns the background brush, or 0 to leave the control its own colours.
    const auto ask = [&] {
        return EditButtonMessageHook(main_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w));
    };
    EXPECT_EQ(ask(), 0) << "both colours 0: the control's own";

    buffer_->palette->entries[5] = GSPaletteEntry{10, 20, 30, 0};
    buffer_->palette->entries[7] = GSPaletteEntry{40, 50, 60, 0};
    // Set to 0 so that the 1 expected after the call can come only from the colour change asking
    // for a redraw.
    e->redrawCount = 0;
    SetEditButtonColors(6, GSCOLOR_RGB | 0x7C1F, 5);
    EXPECT_EQ(e->redrawCount, 1);
    const LRESULT brush = ask();
    EXPECT_NE(brush, 0);
    // SetTextColor returns the colour that was set before, so this reads what the hook chose.
    // 0x7C1F has 31 in its red and blue 5-bit fields and 0 in green; 31 * 8 = 248. The 0x02000000
    // marks a palette-relative colour.
    EXPECT_EQ(SetTextColor(dc, 0), RGB(248, 0, 248) | 0x02000000u);
    EXPECT_EQ(ask(), brush) << "the same colour keeps its brush";
    EXPECT_EQ(SendMessageA(main_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)), brush)
        << "the main window answers with the edit button's brush";
    SetEditButtonColors(6, 7, 5);
    // Only the text colour has changed. The brush belongs to the background colour, so it must be
    // the same one.
    EXPECT_EQ(ask(), brush);
    EXPECT_EQ(SetTextColor(dc, 0), RGB(40, 50, 60) | 0x02000000u) << "an index: the buffer's palette entry";
    ReleaseDC(main_, dc);

    // The drawn rectangle under the window has the background colour.
    DrawHotspots(6, 0);
    EXPECT_EQ(buffer_->pixels[50 * buffer_->stride + 70], 5);
    itf_->Unload();
}

// ---- the property pages in a property sheet, driven by mouse and keyboard ------------------

// Shows the button's page in a sheet owned by the main window while the
// script runs; the sheet's answer.
LONG_PTR ShowPage(GSIButton* button, HWND owner, script::ActionScript& steps) {
    // PropertySheetA returns only when the sheet is closed, so the script has to work from inside
    // its message loop. The class name serves as the name of the page's dialog template, and the
    // button travels in the page's lParam.
    GSButtonClassInfo info{};
    EXPECT_EQ(button->GetClassInfo(&info), 1);
    PROPSHEETPAGEA page{sizeof(PROPSHEETPAGEA), 0, nullptr, info.name, nullptr, nullptr, info.pageProc,
                        reinterpret_cast<LPARAM>(button)};
    PROPSHEETHEADERA sheet{sizeof(PROPSHEETHEADERA), PSH_PROPSHEETPAGE, owner, nullptr, nullptr, info.title, 1, 0,
                           &page};
    host::Headless().SetInputScript(&steps);
    const LONG_PTR result = PropertySheetA(&sheet);
    // The script belongs to the caller and dies with its scope, so the host must let go of it
    // before this returns.
    host::Headless().SetInputScript(nullptr);
    EXPECT_TRUE(steps.Finished()) << "the sheet closed before the script ended";
    return result;
}

TEST_F(InterfaceTest, PushButtonPageChangesTheTypeOnOkOnly) {
    struct Case {
        const char* name;
        int clicked;   // radio button, -1: none
        int closeWith;
        LONG_PTR result;
        u32 type;
        u32 flags;
    };
    // The second row closes the sheet with Cancel but still expects 1 and the new type, because
    // Apply had already taken effect. Auto-repeat loses GSHS_TRACK while animating keeps it, and
    // GSHS_NEW appears only where a change was applied.
    const Case cases[] = {
        {"auto-repeat, OK", 2, IDOK, 1, GSIBTN_AUTOREPEAT, GSHS_NEW},
        {"animating, Apply then Cancel", 1, PSH_ID_APPLY, 1, GSIBTN_ANIMATING, GSHS_TRACK | GSHS_NEW},
        {"push, Cancel", 0, IDCANCEL, 0, GSIBTN_ROLLOVER, GSHS_TRACK},
        {"nothing changed, OK", -1, IDOK, 1, GSIBTN_ROLLOVER, GSHS_TRACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = MakeButton({6, 5, 0, 0, 9, 9});
        ASSERT_EQ(button->flags & (GSHS_TRACK | GSHS_NEW), GSHS_TRACK);
        bool openedOnType = false;
        script::ActionScript steps(Now());
        steps.Then(10, [&] {
            // Read from within the script because the page exists only while the sheet is open.
            // The radio buttons are children of the page and not of the sheet, hence the GetParent
            // of one of them.
            openedOnType = IsDlgButtonChecked(GetParent(script::FindItem(GetActiveWindow(), GSI_PUSH_RADIO_FIRST)),
                                              GSI_PUSH_RADIO_FIRST + 3) == BST_CHECKED;
            if (c.clicked >= 0) script::ClickItem(GSI_PUSH_RADIO_FIRST + c.clicked);
        });
        steps.Then(10, [&] { script::ClickItem(c.closeWith); });
        // Apply leaves the sheet open, so something else has to close it or PropertySheetA would
        // not return.
        if (c.closeWith == PSH_ID_APPLY) steps.Then(10, [] { script::ClickItem(IDCANCEL); });
        EXPECT_EQ(ShowPage(button.get(), main_, steps), c.result);
        EXPECT_TRUE(openedOnType);
        EXPECT_EQ(button->type, c.type);
        EXPECT_EQ(button->flags & (GSHS_TRACK | GSHS_NEW), c.flags);
    }
}

TEST_F(EditButtonTest, PropertyPageShowsTheFieldsAndAppliesThemOnOk) {
    GSIEditButton* e = LoadEdit(ES_UPPERCASE, 7, 5);
    e->Draw();
    ASSERT_NE(e->editWindow, nullptr);
    // Kept to show later that the old window is really destroyed when the style changes, not just
    // replaced in the button.
    const HWND oldWindow = e->editWindow;
    std::vector<std::string> shown;
    bool upperChecked = false;
    std::string styleAfterClick;
    auto field = [](int id) {
        char text[32] = {};
        GetWindowTextA(script::FindItem(GetActiveWindow(), id), text, sizeof text);
        return std::string(text);
    };
    script::ActionScript steps(Now());
    steps.Then(10, [&] {
             shown = {field(GSEDIT_PAGE_TEXT_COLOUR), field(GSEDIT_PAGE_BACK_COLOUR), field(GSEDIT_PAGE_STYLE)};
             HWND upper = script::FindItem(GetActiveWindow(), GSEDIT_PAGE_STYLE_FIRST + 4);
             upperChecked = SendMessageA(upper, BM_GETCHECK, 0, 0) == BST_CHECKED;
             script::ClickItem(GSEDIT_PAGE_TEXT_COLOUR);
         })
        .Then(10, [] { script::RetypeFocused("0x17c00zz"); })
        .Then(10, [] { script::ClickItem(GSEDIT_PAGE_STYLE_FIRST + 6); })  // read only
        .Then(10, [&] {
            // The style field follows the check boxes at once: 0x8 for upper case plus 0x800 for
            // read only gives 0x00000808, before anything is applied to the button.
            styleAfterClick = field(GSEDIT_PAGE_STYLE);
            script::ClickItem(IDOK);
        });
    EXPECT_EQ(ShowPage(e, main_, steps), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "5", "0x00000008"}));
    EXPECT_TRUE(upperChecked);
    EXPECT_EQ(styleAfterClick, "0x00000808");
    // The text typed was 0x17c00zz. The prefix makes it hexadecimal and reading stops at the first
    // z, which leaves 0x17C00: the GSCOLOR_RGB bit and 0x7C00.
    EXPECT_EQ(e->textColour, GSCOLOR_RGB | 0x7C00u) << "reading stops at the first character that is no digit";
    EXPECT_EQ(e->backColour, 5u);
    EXPECT_EQ(e->style, static_cast<u32>(ES_UPPERCASE | ES_READONLY));
    ASSERT_NE(e->editWindow, nullptr);
    EXPECT_FALSE(IsWindow(oldWindow)) << "a new style makes the window anew";
    EXPECT_FALSE(IsWindowEnabled(e->editWindow)) << "read only";
    EXPECT_NE(e->flags & GSHS_NEW, 0u);
    itf_->Unload();
}

TEST_F(EditButtonTest, PropertyPageCancelLeavesTheButton) {
    GSIEditButton* e = LoadEdit(0, 7, 5);
    e->Draw();
    const HWND window = e->editWindow;
    // Cleared first, because loading may have set it; otherwise the check at the end could not
    // tell whether Cancel had marked the button as changed.
    e->flags &= ~GSHS_NEW;
    script::ActionScript steps(Now());
    steps.Then(10, [] { script::ClickItem(GSEDIT_PAGE_BACK_COLOUR); })
        .Then(10, [] { script::RetypeFocused("9"); })
        .Then(10, [] { script::ClickItem(GSEDIT_PAGE_STYLE_FIRST + 7); })
        .Then(10, [] { script::ClickItem(IDCANCEL); });
    EXPECT_EQ(ShowPage(e, main_, steps), 0);
    EXPECT_EQ(e->textColour, 7u);
    EXPECT_EQ(e->backColour, 5u);
    EXPECT_EQ(e->style, 0u);
    EXPECT_EQ(e->editWindow, window);
    EXPECT_EQ(e->flags & GSHS_NEW, 0u);
    itf_->Unload();
}

TEST_F(EditButtonTest, PropertyPageSwatchOpensTheColourChooser) {
    GSIEditButton* e = LoadEdit(0, 7, 5);
    std::string written;
    script::ActionScript steps(Now());
    steps.Then(10, [] { script::ClickItem(GSEDIT_PAGE_BACK_SWATCH); })
        .Then(10, [] { script::ClickItem(CC_ID_BASIC_FIRST + 12); })  // blue, in the chooser
        .Then(10, [] { script::ClickItem(IDOK); })                     // the chooser's
        .Then(10, [&] {
            char text[32] = {};
            GetWindowTextA(script::FindItem(GetActiveWindow(), GSEDIT_PAGE_BACK_COLOUR), text, sizeof text);
            written = text;
            script::ClickItem(IDOK);  // the sheet's
        });
    EXPECT_EQ(ShowPage(e, main_, steps), 1);
    const GSPalette& palette = buffer_->palette ? *buffer_->palette : ProgramPalette();
    const u8 blue[3] = {0, 0, 255};
    // The expected index is worked out from the palette in use, not written down as a number, so
    // the test holds for any palette. The search covers all 256 entries.
    const u32 nearest = static_cast<u32>(palette.FindNearest(blue, 0, 256));
    EXPECT_EQ(written, std::to_string(nearest)) << "8 bits a pixel: the nearest palette index";
    EXPECT_EQ(e->backColour, nearest);
    EXPECT_EQ(e->textColour, 7u);
    itf_->Unload();
}

// ---- a screen run headless -----------------------------------------------------------------

TEST_F(InterfaceTest, AScreenFromAVolumeRunsFromScriptedInput) {
    // The screen and its animation as members of a library volume.
    std::vector<std::unique_ptr<GSIButton>> owned;
    // The push button uses tag 1, frames 0 to 3, and the rollover button tag 3, frames 6 to 9, so
    // their colours in the buffer cannot be confused.
    owned.push_back(MakeButton({1, 5, 40, 40, 20, 20, 1}));
    owned.push_back(MakeButton({6, 6, 100, 40, 20, 20, 3}));
    gsi::Interface file;
    file.animName = "ui.gsa";
    for (auto& b : owned) file.buttons.push_back(b.get());
    std::vector<u8> screen;
    std::string error;
    ASSERT_TRUE(gsi::BuildGsi(file, &screen, &error)) << error;
    ASSERT_TRUE(gsv::WriteVolume(dir_.Host("Screens.gsv"),
                                 {{"MAIN.GSI", screen}, {"UI.GSA", gsa::BuildGsa(MakeAnim())}}, &error))
        << error;
    // With the loose copy deleted, the animation can come only from the volume. Its member name is
    // in capitals and the screen asks for it in small letters, so the lookup must ignore case.
    std::remove(dir_.Host(kAnimName).c_str());
    ASSERT_EQ(OpenVolume("Screens.gsv", 50), 0);

    GSInterface* itf = NewInterface();
    // The part before the bar names the volume and the part behind it the member.
    ASSERT_EQ(itf->Load("Screens.gsv|main.gsi", 0), 100u);
    ASSERT_NE(itf->anim, nullptr);
    itf->SetBuffer(buffer_.get());

    POINT push{50, 50};
    POINT roll{110, 50};
    // Injected mouse events are given in screen coordinates, while the buttons lie in the main
    // window's client area.
    ClientToScreen(main_, &push);
    ClientToScreen(main_, &roll);
    Script script;
    // A frame takes 50 ms and the times fall inside frames, not on their borders. The move at 120
    // belongs to frame 2, counted from 0, the press at 220 to frame 4, the release at 420 to frame
    // 8 and the move at 520 to frame 10. Hence the 1 at index 4 and the 0 at index 8 in the list
    // below.
    script.At(kStart + 120, [=] { layer::InjectMouseMove(push.x, push.y); });
    script.At(kStart + 220, [=] { layer::InjectMouseButton(layer::MouseButton::Left, true, push.x, push.y); });
    script.At(kStart + 420, [=] { layer::InjectMouseButton(layer::MouseButton::Left, false, push.x, push.y); });
    script.At(kStart + 520, [=] { layer::InjectMouseMove(roll.x, roll.y); });
    host::Headless().SetInputScript(&script);
    GSIButton* const pushButton = FindButton(5);
    std::vector<i32> pushFrames;
    for (int frame = 0; frame < 14; ++frame) {
        PumpMessages(50, false);
        LatchInput();
        ProcessHotspots(0);
        DrawHotspots(0, 0);
        const i32 f = pushButton->drawnFrame;
        pushFrames.push_back(f);
        // Frame f's box starts at (f, 1), so the button at (40, 40) shows it from (40 + f, 41), in
        // colour 10 + f.
        EXPECT_EQ(buffer_->pixels[41 * buffer_->stride + 40 + f], 10 + f) << "drawn into the buffer";
    }
    host::Headless().SetInputScript(nullptr);
    EXPECT_EQ(Now(), kStart + 14 * 50);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].id, 5u);
    EXPECT_EQ(Notes()[0].flags & GSEV_NOTIFY, GSEV_NOTIFY);
    // Frames 0 .. 3 while held, back to 0 after the release.
    EXPECT_EQ(pushFrames, (std::vector<i32>{0, 0, 0, 0, 1, 2, 3, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RolloverSounds(), 1);
    // The mouse ends over the rollover button, which rests on the second frame of tag 3, 6 + 1 =
    // 7. Its colour 17 is therefore at x = 100 + 7, in row 41.
    EXPECT_EQ(FindButton(6)->currentFrame, 7u);
    EXPECT_EQ(buffer_->pixels[41 * buffer_->stride + 107], 17);
    // The interface goes before the volume that its screen and animation came from.
    itf->Unload();
    CloseVolume(50);
}

}  // namespace

// An old-format file whose count runs past its end: 16 bytes declaring 65,535
// buttons are refused at once, with no button made, none left behind.
TEST_F(InterfaceTest, ACountPastTheEndOfAnOldFileIsRefused) {
    // "ITF:", its length, "GS", version 1500, an empty name, count 0xFFFF and
    // one byte of the button table.
    const std::vector<u8> bytes = {'I', 'T', 'F', ':', 8, 0, 0, 0, 'G', 'S', 0xDC, 0x05, 0, 0xFF, 0xFF, 0};
    // The chunk length 8 is right for what follows: 2 bytes for "GS", 2 for the version (0x05DC is
    // 1500), 1 for the empty name, 2 for the count and 1 of the table. Only the count disagrees
    // with the file's size.
    dir_.MakeFile("short.gsi", bytes);
    // Cleared so that a true value after the load would show that a hotspot had been added in
    // between, even if it was removed again before Load returned.
    gHotspots.added = false;
    GSInterface* itf = NewInterface();
    EXPECT_EQ(itf->Load("short.gsi", 0), 0u);
    EXPECT_FALSE(gHotspots.added) << "buttons were made for the missing table";
    EXPECT_EQ(CountHotspots(), 0);
    EXPECT_EQ(gLastInterfaceId, 0u) << "the id is given back";
    itf->Unload();
}
