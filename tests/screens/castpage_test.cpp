// The cast page: the saved record (with damaged ids brought into range), a
// cast chosen elsewhere switching the box to the page, and the movie area
// turning a play request into a play on its next pass, timed on the virtual
// clock.
#include "tacklebox_fixture.h"

#include <cstdio>

#include "applib/app.h"
#include "avi/avi_writer.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "engine3d/software_only.h"
#include "mkdata/mkdata.h"
#include "platform/dsound/dsound_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "sound/sound.h"

namespace {

using tackletest::TackleBoxFixture;

class CastPageTest : public TackleBoxFixture {
protected:
    void SetUp() override {
        TackleBoxFixture::SetUp();
        BuildBox();
    }
    // The box builds its pages, then shows the lure page.
    void Open() {
        InitCastPage();
        SelectTackleBoxPage(0);
    }
    GSHotspot* Control(u32 id) {
        for (const auto& b : owned)
            if (b->id == id) return b.get();
        return nullptr;
    }
};

TEST_F(CastPageTest, TheSavedRecordRoundTripsAndDamagedIdsAreBroughtIntoRange) {
    Open();
    SelectCastType(2);
    u8 bytes[4] = {};
    {
        MemRWStream out(sizeof bytes, bytes);
        ASSERT_TRUE(SaveCastType(&out));
        EXPECT_EQ(out.GetPosition(), 2u);
    }
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 26803);
    SelectCastType(6);
    {
        MemRWStream in(2, bytes);
        ASSERT_TRUE(LoadCastType(&in));
    }
    EXPECT_EQ(CastButton(), 26803u);

    struct Case {
        i16 stored;
        u32 button;
    };
    const Case cases[] = {{26807, 26807}, {26808, 26807}, {32767, 26807}, {26800, 26801}, {-1, 26801}};
    for (const Case& c : cases) {
        u8 record[2];
        std::memcpy(record, &c.stored, 2);
        MemRWStream in(2, record);
        ASSERT_TRUE(LoadCastType(&in));
        EXPECT_EQ(CastButton(), c.button) << c.stored;
    }
    MemRWStream empty(1, bytes);
    EXPECT_FALSE(LoadCastType(&empty));
    EXPECT_FALSE(LoadCastType(nullptr));
    EXPECT_FALSE(SaveCastType(nullptr));
    EXPECT_EQ(CastButton(), 26801u);
}

TEST_F(CastPageTest, ACastChosenElsewhereSwitchesTheBoxToThePageAndAsksForTheMovie) {
    Open();
    ASSERT_EQ(CurrentTackleBoxPage(), kLureTabId);
    // Two passes use up the opening's request (there is no movie file), so
    // that a new one can be seen.
    CastMovieEvent(Control(kCastMovieAreaId), 0);
    CastMovieEvent(Control(kCastMovieAreaId), 0);
    ASSERT_FALSE(CastPlayRequested());
    SelectCastType(4);
    EXPECT_EQ(CurrentTackleBoxPage(), kCastTabId);
    EXPECT_EQ(InList(kCastPageIndex), PageSize(kCastPageIndex));
    EXPECT_EQ(CastButton(), 26805u);
    EXPECT_EQ(FindButton(26805)->on, 1u);
    EXPECT_EQ(FindButton(26806)->on, 0u);
    EXPECT_EQ(GetButtonFrameOffset(kCastPictureId), 4);
    EXPECT_TRUE(CastPlayRequested());
    // Types outside the seven change nothing.
    SelectCastType(7);
    SelectCastType(-1);
    EXPECT_EQ(CastButton(), 26805u);
}

TEST_F(CastPageTest, TheMovieNamesFollowTheCastOrder) {
    const char* names[] = {"Avis\\FlipCast.avi", "Avis\\Underhand.avi", "Avis\\Pitch.avi", "Avis\\Skip.avi",
                           "Avis\\SideArm.avi",  "Avis\\OvrHand.avi",   "Avis\\2Hand.avi"};
    for (i32 t = 0; t < 7; ++t) EXPECT_STREQ(CastMovieName(t), names[t]);
    EXPECT_EQ(CastMovieName(7), nullptr);
}

class CastMovieTest : public CastPageTest {
protected:
    void SetUp() override {
        CastPageTest::SetUp();
        win::layer::RegisterDirectSoundModule();
        softwareonly::StartDevices();
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "CastMovieWindow";
        win::RegisterClassA(&wc);
        gApp.mainWindow = win::CreateWindowExA(0, "CastMovieWindow", "main", win::WS_POPUP, 0, 0, 320, 240, nullptr,
                                               nullptr, nullptr, nullptr);
        ASSERT_NE(gApp.mainWindow, nullptr);
        primary = new GS3DBuffer(320, 200, 8, true);
    }
    void TearDown() override {
        CloseSoundDevices();
        delete primary;
        softwareonly::StopDevices();
        gApp.mainWindow = nullptr;
        CastPageTest::TearDown();
    }
    // The sample movies, of which every cast demonstration lasts a second.
    void WriteSampleMovies() {
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::MovieFiles(&items, &error)) << error;
        for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    }
    GS3DBuffer* primary = nullptr;
};

TEST_F(CastMovieTest, ARequestPlaysOnTheAreasNextPassForTheMovieOfTheCast) {
    WriteSampleMovies();
    ASSERT_TRUE(dir.Exists("Avis/Pitch.avi"));
    fishing::gCasterPrefs.castType = 2;
    Open();
    SelectTackleBoxPage(kCastTabId);
    GSHotspot* area = Control(kCastMovieAreaId);
    ASSERT_NE(area, nullptr);

    EXPECT_EQ(area->eventCallback, &CastMovieEvent);
    EXPECT_EQ(area->flags & GSHS_NO_EVENTS, 0u);

    // First pass: the request becomes a play for the next pass; the frame shows the cast.
    u32 start = win::timeGetTime();
    CastMovieEvent(area, 0);
    EXPECT_EQ(win::timeGetTime(), start);
    EXPECT_EQ(GetButtonFrameOffset(kCastMovieAreaId), 2);
    // Second pass: the movie plays to its end on the virtual clock.
    CastMovieEvent(area, 0);
    const u32 played = win::timeGetTime() - start;
    EXPECT_GE(played, 900u);
    EXPECT_LT(played, 2000u);
    EXPECT_FALSE(CastPlayRequested());
    // Nothing more until asked again; the replay command asks.
    start = win::timeGetTime();
    CastMovieEvent(area, 0);
    CastMovieEvent(area, 0);
    EXPECT_EQ(win::timeGetTime(), start);
    CastPageHandler(kCastReplayId, 0);
    CastMovieEvent(area, 0);
    CastMovieEvent(area, 0);
    EXPECT_GE(win::timeGetTime() - start, 900u);

    // A cast without its movie fails quietly; the request is used up all the same.
    ASSERT_TRUE(std::remove(dir.Host("Avis/FlipCast.avi").c_str()) == 0);
    SelectCastType(0);
    EXPECT_TRUE(CastPlayRequested());
    start = win::timeGetTime();
    CastMovieEvent(area, 0);
    CastMovieEvent(area, 0);
    EXPECT_LT(win::timeGetTime() - start, 100u);
    EXPECT_FALSE(CastPlayRequested());
}

TEST_F(CastPageTest, NothingReactsWhileTheAnglerActs) {
    Open();
    CastMovieEvent(Control(kCastMovieAreaId), 0);
    CastMovieEvent(Control(kCastMovieAreaId), 0);
    ASSERT_FALSE(CastPlayRequested());
    fishing::Caster angler;
    angler.action = 2;
    fishing::gCaster = &angler;
    CastPageHandler(26802, 0);
    EXPECT_EQ(fishing::gCasterPrefs.castType, fishing::kDefaultCastType);
    gInput.left = GSBUTTON_PRESSED | GSBUTTON_DOWN;
    EXPECT_EQ(CastButtonEvent(Control(26802), GSEV_INSIDE), 0u);
    EXPECT_EQ(CastMovieEvent(Control(kCastMovieAreaId), 0), 0u);
    EXPECT_FALSE(CastPlayRequested());
    fishing::gCaster = nullptr;
    // Idle again, a press on a cast button asks for the movie and the click.
    EXPECT_EQ(CastButtonEvent(Control(26802), GSEV_INSIDE), GSEV_CONSUMED | GSEV_NOTIFY);
    EXPECT_TRUE(CastPlayRequested());
}

}  // namespace
