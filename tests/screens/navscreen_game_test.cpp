// The navigation screen and the lake photo map on the sample game: the
// screen opens with its three panels and its own loop, a click on the lake
// moves the boat there and the lake clock advances by the trip's time; the
// photo map travels by a click on its picture too. The lake's weigh-in place
// becomes the station, which a press and release on the screen turns into
// one weigh-in, and which leaving the lake takes away; the weigh-in offer
// tells the trip's time; a trip starts at the lake's start and the view from
// above shows the water, unhazed, all round the boat; the other boats of a
// network game step and show three times their size; the sounder's labels
// take its font, and its read-outs show the depth and the temperature; hiding
// the game's sounder pop-up leaves the screen's sounder panel, which shares
// its control ids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/programloop.h"
#include "app/screens.h"
#include "app/gamehooks.h"
#include "app/focus.h"
#include "fishing/fishingmedia.h"
#include "fishing/pole.h"
#include "applib/hotspot.h"
#include "applib/palette.h"
#include "applib/font.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "gfx/gfxpalette.h"
#include "gfx/surface.h"
#include "platform/win/gdi_layer.h"
#include "support/buffer_hash.h"
#include "support/session_facts.h"
#include "support/sound_recorder.h"
#include "engine3d/shape.h"
#include "world/scenery.h"
#include "world/sceneframe.h"
#include "engine3d/camera.h"
#include "fishing/sample_trip.h"
#include "screens/navscreen.h"
#include "screens/conditionspopup_screen.h"
#include "screens/depthsounder.h"
#include "fishing/fish.h"
#include "applib/ibutton.h"
#include "screens/lakeselect_screen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/smallmap.h"
#include "screens/throttle.h"
#include "screens/travel.h"
#include "screens/waypoint.h"

namespace {

i32 ClockSeconds() {
    const WorldClock& c = world::gLake->weather.clock;
    return c.hour * 3600 + c.minute * 60 + c.second;
}

// The hooks the two screens install, kept and put back around each test.
class NavScreenGame : public ::testing::Test {
protected:
    void SetUp() override {
        // As the game does: the lake's weigh-in place makes the station.
        world::gSceneryHooks.CreateWeighStation = CreateWeighInAtMarker;
        ASSERT_TRUE(trip.Start(&error)) << error;
        ResetRouteNetwork();
    }
    void TearDown() override {
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        // The dialogs' volumes some tests open: left open, a later test's
        // dialog would load and run its loop with no window to pump.
        CloseVolume(1);
        FreeTopoPicture();
        ResetNavScreenForTesting();
        ResetRouteNetwork();
        gNavScreenHooks = nav;
        gTopoHooks = topo;
        gAppCareerHooks = career;
        gTopo = TopoState{};
        CurrentLoop = &gMainProgramLoop;
    }

    // One press of the left button at (x, y) of the 3D buffer.
    void Press(i32 x, i32 y) {
        gInput = InputState{};
        gInput.mouseX = x;
        gInput.mouseY = y;
        gInput.left = GSBUTTON_PRESSED | GSBUTTON_DOWN;
        gInput.buffer = trip.buffer();
    }

    // One frame of the navigation screen as its loop draws it: the 3D
    // buffer's pixels, row by row.
    std::vector<u8> NavFrame() {
        world::Begin3DFrame(true);
        trip.buffer()->Surface()->rasterTable->SetDepthTest(trip.buffer()->Surface(), 1);
        gNavLoop.Present();
        world::End3DFrame();
        GS3DBuffer* b = trip.buffer();
        std::vector<u8> pixels;
        b->Prepare(0);
        for (i32 y = 0; y < b->height; ++y) {
            const u8* row = b->pixels + static_cast<std::ptrdiff_t>(y) * b->stride;
            pixels.insert(pixels.end(), row, row + b->width);
        }
        b->Unprepare(0);
        return pixels;
    }

    // Distinct palette indices of the picture (a blank frame has one).
    i32 Colours() {
        bool seen[256] = {};
        GS3DBuffer* b = trip.buffer();
        b->Prepare(0);
        for (i32 y = 0; y < b->height; ++y)
            for (i32 x = 0; x < b->width; ++x) seen[b->pixels[static_cast<std::ptrdiff_t>(y) * b->stride + x]] = true;
        b->Unprepare(0);
        i32 n = 0;
        for (bool s : seen) n += s;
        return n;
    }

    sampletrip::Trip trip;
    std::string error;
    NavScreenHooks nav = gNavScreenHooks;
    TopoHooks topo = gTopoHooks;
    AppCareerHooks career = gAppCareerHooks;
    FreshState<SessionFacts> freshSession{gSession};
};

i32 gWeighIns = 0;

// The directory the test process started in (the sample game moves it).
const std::string gStartDirectory = std::filesystem::current_path().string();

// With KV_GOLDEN_PRINT set, the buffer in its palette's colours as a BMP in
// the start directory, to look at before a picture is pinned.
void DumpWhenAsked(GSBuffer* b, const std::string& name) {
    if (std::getenv("KV_GOLDEN_PRINT") == nullptr) return;
    const GSPalette& palette = b->palette != nullptr ? *b->palette : ProgramPalette();
    win::layer::ComposedImage image;
    image.width = b->width;
    image.height = b->height;
    b->Prepare(0);
    for (i32 y = 0; y < b->height; ++y)
        for (i32 x = 0; x < b->width; ++x) {
            const GSPaletteEntry& e = palette.entries[b->pixels[static_cast<std::ptrdiff_t>(y) * b->stride + x]];
            image.pixels.push_back(static_cast<u32>(e.red) << 16 | static_cast<u32>(e.green) << 8 | e.blue);
        }
    b->Unprepare(0);
    if (!win::layer::WriteBmp(gStartDirectory + "/" + name, image)) ADD_FAILURE() << "cannot write " << name;
}

TEST_F(NavScreenGame, TheLakesWeighInPlaceBecomesTheStationAPressAsksForTheWeighInAndLeavingTheLakeTakesItAway) {
    // A scenery cell comes in when the terrain first needs its block (frames
    // that only step the objects ask for the boat's own block, not the
    // shore's): the navigation screen's first picture draws the shore east of
    // the dock, and with it the weigh-in place comes in.
    PlayGameKind(1);
    gWeighIns = 0;
    gNavScreenHooks.WeighIn = [] { ++gWeighIns; };
    OpenNavMap();
    world::Begin3DFrame(true);
    gNavLoop.Present();
    world::End3DFrame();
    ASSERT_NE(gWeighIn, nullptr);
    EXPECT_EQ(gWeighIn->list, &world::GameObjectList);
    // The sample lake places it on the shore east of the dock.
    EXPECT_NEAR(gWeighIn->position.x, 540.0f, 0.01f);
    EXPECT_NEAR(gWeighIn->position.y, 176.0f, 0.01f);
    EXPECT_EQ(gWeighIn->priority, 11);
    EXPECT_EQ(gWeighIn->scaleX, 1.0f);
    ASSERT_NE(gWeighIn->instance, nullptr);

    // A spot of the view over the station's middle.
    const NavView view = NavViewForWater(world::gLake->waterLevel);
    const Point3F boat = fishing::gBoat->position;
    const Box3F& box = gWeighIn->instance->shape->bounds;
    const f32 cx = gWeighIn->position.x + (box.min.x + box.max.x) / 2;
    const f32 cy = gWeighIn->position.y + (box.min.y + box.max.y) / 2;
    i32 mx = -1, my = -1;
    f32 best = 1e9f;
    for (i32 y = 0; y < trip.buffer()->height; y += 2)
        for (i32 x = 0; x < trip.buffer()->width; x += 2) {
            f32 lx, ly;
            NavClickTarget(view, boat.x, boat.y, x, y, trip.buffer()->width, trip.buffer()->height, &lx, &ly);
            const f32 d = std::fabs(lx - cx) + std::fabs(ly - cy);
            if (d < best) {
                best = d;
                mx = x;
                my = y;
            }
        }
    ASSERT_LT(best, 2.0f);
    ASSERT_EQ(FindHotspotUnderMouse(gHotspots.head), nullptr);

    auto frame = [&](u32 left) {
        gInput = InputState{};
        gInput.mouseX = mx;
        gInput.mouseY = my;
        gInput.left = left;
        gInput.buffer = trip.buffer();
        gNavLoop.Update();
    };
    frame(0);
    EXPECT_TRUE(gNavScreen.weighInHover);
    EXPECT_EQ(gWeighIn->objectFlags & kWeighInHidden, 0u);
    frame(GSBUTTON_PRESSED | GSBUTTON_DOWN);
    EXPECT_TRUE(gWeighIn->pressed);
    // The press lands on the station, not on the lake: the boat stays.
    EXPECT_EQ(fishing::gBoat->position.x, boat.x);
    frame(GSBUTTON_HELD | GSBUTTON_DOWN);
    EXPECT_EQ(gWeighIns, 0);
    frame(0);
    EXPECT_EQ(gWeighIns, 1);
    frame(0);
    EXPECT_EQ(gWeighIns, 1);

    // In free fishing the station hides.
    PlayGameKind(0);
    frame(0);
    EXPECT_NE(gWeighIn->objectFlags & kWeighInHidden, 0u);

    // It belongs to this lake: leaving the lake takes it out of the game's
    // objects, as the game's start-up wires the scenery.
    CloseNavMap();
    world::gSceneryHooks.DestroyWeighStation = DestroyWeighIn;
    const WeighIn* station = gWeighIn;
    world::FreeCurrentLake();
    EXPECT_EQ(gWeighIn, nullptr);
    for (const world::Object* o = world::GameObjectList.next; o != nullptr; o = o->next)
        EXPECT_NE(o, static_cast<const world::Object*>(station));
}

std::string* gOffer = nullptr;
// The offer's box: notes the text and answers No.
struct OfferBox final : GenericMessages {
    i32 ShowText(const char* text, const char*, const char*, const char*) const override {
        *gOffer = text;
        return 0;
    }
};

TEST_F(NavScreenGame, TheWeighInOfferTellsTheTimeOfTheTripToTheStationOrTheLakesStart) {
    // The station comes in with the shore's scenery on the first picture.
    PlayGameKind(1);
    OpenNavMap();
    NavFrame();
    CloseNavMap();
    ASSERT_NE(gWeighIn, nullptr);
    const Point3F station = gWeighIn->position;
    const LakeData* record = world::gLake->record;
    // Out on the lake, away from both.
    fishing::gBoat->position.x = static_cast<f32>(record->starts[1].x);
    fishing::gBoat->position.y = static_cast<f32>(record->starts[1].y);
    fishing::gBoat->SetPosition(&fishing::gBoat->position);

    std::string offer;
    gOffer = &offer;
    struct Case {
        const char* to;
        bool station;
        f32 x, y;
    };
    const Case cases[] = {
        {"the station", true, station.x, station.y},
        {"the lake's start without one", false, static_cast<f32>(record->starts[0].x),
         static_cast<f32>(record->starts[0].y)},
    };
    for (const Case& c : cases) {
        if (!c.station) DestroyWeighIn();
        char expected[128] = {};
        const f32 seconds = GetTravelTime(expected, sizeof expected, c.x, c.y);
        ASSERT_GT(seconds, 1.0f) << c.to;
        char text[128] = {};
        EXPECT_EQ(WeighInTravelTime(text, sizeof text), seconds) << c.to;
        EXPECT_STREQ(text, expected) << c.to;
        offer.clear();
        EXPECT_FALSE(gameclock::OfferTravelToWeighIn(OfferBox{}));
        // A trip of a minute or more names its time; a shorter one is said so.
        const std::string said = seconds >= 60.0f ? expected : "less than a minute";
        EXPECT_NE(offer.find(" " + said + ".\n"), std::string::npos) << c.to << ": " << offer;
    }
    gOffer = nullptr;
}

// Another player's boat: counts its steps and the scale it is drawn at.
class OtherBoat : public fishing::Boat {
public:
    void Update() override { ++updates; }
    void Render(GS3DBuffer*) override { drawnAt.push_back(scaleX); }
    i32 updates = 0;
    std::vector<f32> drawnAt;
};
OtherBoat* gOthers[2] = {};

TEST_F(NavScreenGame, OtherPlayersBoatsStepOnceAFrameAndShowThreeTimesTheirSize) {
    OtherBoat loose, listed;
    loose.scaleX = loose.scaleY = loose.scaleZ = 1.0f;
    listed.InsertInList(&world::GameObjectList);
    gOthers[0] = &loose;
    gOthers[1] = &listed;
    gNavScreenHooks.OtherBoats = [](fishing::Boat** boats, i32 max) {
        const i32 n = std::min(max, 2);
        for (i32 i = 0; i < n; ++i) boats[i] = gOthers[i];
        return n;
    };
    OpenNavMap();
    gInput = InputState{};
    // Outside a network game the table's boats are not the screen's.
    gNavLoop.Update();
    EXPECT_EQ(loose.updates, 0);
    EXPECT_EQ(listed.updates, 1);  // its list steps it
    gSession.network.inProgress = true;
    gNavLoop.Update();
    EXPECT_EQ(loose.updates, 1);
    EXPECT_EQ(listed.updates, 2);  // once, not twice

    world::Begin3DFrame(true);
    gNavLoop.Present();
    world::End3DFrame();
    EXPECT_EQ(loose.drawnAt, std::vector<f32>{3.0f});
    EXPECT_EQ(listed.drawnAt, std::vector<f32>{3.0f});
    EXPECT_EQ(loose.scaleX, 1.0f);
    listed.Unlink();
    CloseNavMap();
}


TEST_F(NavScreenGame, AClickOnTheLakeMovesTheBoatAndCostsTheTripsTime) {
    OpenNavMap();
    ASSERT_TRUE(IsNavMapOpen());
    EXPECT_EQ(CurrentLoop, &gNavLoop);
    ASSERT_NE(gNavDepthSounder, nullptr);
    ASSERT_NE(gNavMapSmall, nullptr);
    EXPECT_NE(gNavDepthSounder->iface, nullptr);
    EXPECT_NE(gNavThrottle->iface, nullptr);
    EXPECT_NE(gNavMapSmall->iface, nullptr);
    EXPECT_NE(FindHotspot(kSmallMapPictureId, 0), nullptr);
    EXPECT_NE(FindHotspot(kThrottleLeverId, 0), nullptr);

    const Point3F before = fishing::gBoat->position;
    const i32 clockBefore = ClockSeconds();
    // Right of the view's centre, away from the panels at the top left.
    const i32 mx = 420, my = 260;
    f32 tx = 0, ty = 0;
    const NavView view = NavViewForWater(world::gLake->waterLevel);
    NavClickTarget(view, before.x, before.y, mx, my, trip.buffer()->width, trip.buffer()->height, &tx, &ty);
    ASSERT_TRUE(BoatFits(tx, ty)) << tx << "," << ty;
    const f32 seconds = GetTravelTime(nullptr, 0, tx, ty);
    ASSERT_GT(seconds, 1.0f);

    Press(mx, my);
    gNavLoop.Update();
    EXPECT_NEAR(fishing::gBoat->position.x, tx, 0.01f);
    EXPECT_NEAR(fishing::gBoat->position.y, ty, 0.01f);
    EXPECT_NEAR(ClockSeconds() - clockBefore, seconds, 2.0f);

    // A frame without a press leaves the boat where it is.
    gInput = InputState{};
    gNavLoop.Update();
    EXPECT_NEAR(fishing::gBoat->position.x, tx, 0.01f);

    // The frame as the loop draws it, read before the frame's end presents it.
    world::Begin3DFrame(true);
    trip.buffer()->Surface()->rasterTable->SetDepthTest(trip.buffer()->Surface(), 1);
    gNavLoop.Present();
    world::End3DFrame();
    // The 3D lake under the panels depends on what earlier tests of the
    // process left in the scenery's adaptive culling, so no exact picture.
    EXPECT_GT(Colours(), 4);

    // Closing frees the panels and stops the boat.
    CloseNavMap();
    EXPECT_FALSE(IsNavMapOpen());
    EXPECT_EQ(gNavDepthSounder, nullptr);
    EXPECT_EQ(FindHotspot(kSmallMapPictureId, 0), nullptr);
}

TEST_F(NavScreenGame, WhileTheProgramMenuIsOpenTheScreenStandsStillAndTheReelIsSilenced) {
    OpenNavMap();
    ASSERT_NE(gSonar, nullptr);
    SoundRecorder sound;
    GSMenu menu;
    // The reel silenced is the one of the rod in use (the rod's own frame
    // may stop other sounds).
    struct Case {
        bool menuOpen;
        i32 rodType;
        i32 spinningStops, castingStops;
    };
    const Case cases[] = {{true, 0, 1, 0}, {true, 1, 0, 1}, {false, 1, 0, 0}};
    const fishing::PoleSettings rod = fishing::gPoleSettings;
    for (const Case& c : cases) {
        menu.state = c.menuOpen ? GSMENU_STICKY : 0;
        gProgramMenu = &menu;
        fishing::gPoleSettings.type = c.rodType;
        sound.stopped.clear();
        const Point3F before = fishing::gBoat->position;
        // A press on the lake.
        Press(420, 260);
        gNavLoop.Update();
        gInput = InputState{};
        const Point3F after = fishing::gBoat->position;
        EXPECT_EQ(after.x != before.x || after.y != before.y, !c.menuOpen) << "menu open " << c.menuOpen;
        const auto stops = [&sound](i32 id) { return std::count(sound.stopped.begin(), sound.stopped.end(), id); };
        EXPECT_EQ(stops(fishing::kReelSoundSpinning), c.spinningStops)
            << "menu open " << c.menuOpen << ", rod type " << c.rodType;
        EXPECT_EQ(stops(fishing::kReelSoundCasting), c.castingStops)
            << "menu open " << c.menuOpen << ", rod type " << c.rodType;
        // The sounder's step of the frame.
        gSonar->boatX = -5.0f;
        UpdateDepthSounderDisplay();
        EXPECT_EQ(gSonar->boatX == -5.0f, c.menuOpen) << "menu open " << c.menuOpen;
    }
    fishing::gPoleSettings = rod;
    gProgramMenu = nullptr;
    CloseNavMap();
}

TEST_F(NavScreenGame, ATripStartsAtTheLakesStartAndTheViewFromAboveShowsTheWaterAllRoundTheBoat) {
    // The boat serves every lake and still stands where the last one left
    // it: at first on the corner of the map, where the lake's ground lies
    // only north-east of it. A trip's Start puts it at the lake's start.
    const LakeData* record = world::gLake->record;
    ASSERT_GT(record->startCount, 1u);
    fishing::gBoat->position.x = fishing::gBoat->position.y = 0.0f;
    fishing::gBoat->SetPosition(&fishing::gBoat->position);
    gTopo.returnTarget = kTopoReturnFishing;
    // A guest of a network trip: the host has set the conditions.
    PlayGameKind(0, true);
    gSession.network.host = false;
    lakeconditions::LakeConditionsHandler(lakeconditions::kStart, 0);
    // The photo map comes up, leading on to the navigation screen.
    EXPECT_NE(FindHotspot(kTopoMapId, 0), nullptr);
    EXPECT_EQ(gTopo.returnTarget, 0);
    EXPECT_EQ(fishing::gBoat->position.x, static_cast<f32>(record->starts[0].x));
    EXPECT_EQ(fishing::gBoat->position.y, static_cast<f32>(record->starts[0].y));
    gSession.network = NetworkFacts{};

    // From above the middle of the lake (its second start), every point of
    // the view over deep water shows the water as it shows with no ground
    // drawn under it: no ground in front of it, nothing hazed.
    fishing::gBoat->position.x = static_cast<f32>(record->starts[1].x);
    fishing::gBoat->position.y = static_cast<f32>(record->starts[1].y);
    fishing::gBoat->SetPosition(&fishing::gBoat->position);
    ASSERT_GT(world::GetDepthAt(fishing::gBoat->position.x, fishing::gBoat->position.y), 5.0f);
    OpenNavMap();
    // A few steps first: the water's rings and the ground's blocks come in.
    gInput = InputState{};
    for (i32 k = 0; k < 4; ++k) {
        gNavLoop.Update();
        NavFrame();
    }
    const std::vector<u8> seen = NavFrame();
    world::gLake->terrain->hidden = 1;
    const std::vector<u8> water = NavFrame();
    world::gLake->terrain->hidden = 0;
    CloseNavMap();

    const NavView view = NavViewForWater(world::gLake->waterLevel);
    const Point3F boat = fishing::gBoat->position;
    const i32 w = trip.buffer()->width, h = trip.buffer()->height;
    const GFXPalette* palette = trip.buffer()->Surface()->palette;
    ASSERT_NE(palette, nullptr);
    i32 checked[4] = {};
    i32 blueOverRed = 0, points = 0;
    // Right of the panels, which cover the view's left edge.
    for (i32 y = 40; y < h - 10; y += 20) {
        for (i32 x = 220; x < w - 10; x += 20) {
            f32 lx, ly;
            NavClickTarget(view, boat.x, boat.y, x, y, w, h, &lx, &ly);
            if (world::GetDepthAt(lx, ly) < 1.5f) continue;
            const u8 pixel = seen[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            EXPECT_EQ(pixel, water[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)])
                << "at " << x << "," << y << " over " << lx << "," << ly;
            ++checked[(x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2)];
            const GFXPaletteEntry& c = palette->sets[0].colors[pixel];
            blueOverRed += static_cast<i32>(c.blue) - static_cast<i32>(c.red);
            ++points;
        }
    }
    for (i32 q = 0; q < 4; ++q) EXPECT_GT(checked[q], 3) << "quadrant " << q;
    // The lake's blue, not the grey of a haze that far from the camera.
    ASSERT_GT(points, 0);
    EXPECT_GT(blueOverRed / points, 24);
}

TEST_F(NavScreenGame, TheCameraLooksStraightDownFromAboveTheLakesReferenceHeightAndEachPictureStartsAfresh) {
    // The sample lake's reference height is not 0, so a camera placed 571
    // above the lake's zero would sit too low.
    const f32 reference = world::gLake->record->referenceHeight;
    ASSERT_NE(reference, 0.0f);
    OpenNavMap();
    ASSERT_NE(trip.buffer()->camera, nullptr);
    const GS3DCamera& camera = *trip.buffer()->camera;
    const Point3F boat = fishing::gBoat->position;
    struct Case {
        const char* when;
        f32 pitch;
    };
    for (const Case& c : {Case{"on opening", -1.5707964f}, Case{"following the boat", -1.5707951f}}) {
        if (c.pitch != -1.5707964f) {
            gInput = InputState{};
            gNavLoop.Update();
        }
        EXPECT_EQ(camera.position.z, reference + 571.0f) << c.when;
        EXPECT_EQ(camera.position.x, boat.x) << c.when;
        EXPECT_EQ(camera.position.y, boat.y) << c.when;
        EXPECT_EQ(camera.rotation.x, c.pitch) << c.when;
    }

    // Each picture tells the terrain whether the camera is above the water.
    GS3DCamera* view = trip.buffer()->camera;
    const f32 water = world::gLake->waterLevel;
    struct Height {
        f32 z;
        bool above;
    };
    for (const Height h : {Height{reference + 571.0f, true}, Height{water - 1.0f, false}, Height{0.0f, false},
                           Height{water + 1.0f, true}}) {
        world::gCameraAboveWater = !h.above;
        view->position.z = h.z;
        // An object left over for the sorted pass goes with the picture.
        ASSERT_TRUE(world::DeferredObjects.SetSize(1));
        world::DeferredObjects[0] = fishing::gBoat;
        world::Begin3DFrame(true);
        gNavLoop.Present();
        world::End3DFrame();
        EXPECT_EQ(world::gCameraAboveWater, h.above) << "camera at " << h.z << " over water at " << water;
        EXPECT_EQ(world::DeferredObjects.Count(), 0) << "camera at " << h.z;
    }
    CloseNavMap();
}

TEST_F(NavScreenGame, AnEchoRunsTheSoundersIndicatorButtonOnceThroughItsFrames) {
    // The navigation screen's sounder panel on its three-dimensional view.
    // Its own echoes come at random, so its display takes the game host's
    // search (the fish around the boat, one rebuild in fifteen steps; the
    // game's pop-up needs the main window, which this test has not), with a
    // fish beside the boat.
    OpenNavMap();
    auto* indicator = dynamic_cast<GSIButton*>(FindHotspot(14001, 0));
    ASSERT_NE(indicator, nullptr);
    ASSERT_NE(gSonar, nullptr);
    ASSERT_EQ(indicator->frameCount, 4u);
    ASSERT_EQ(gSonar->mode, 3);
    gSonar->inGame = true;
    fishing::Fish fish;
    const Point3F boat = fishing::gBoat->position;
    fish.position = Point3F{boat.x + 3.0f, boat.y, boat.z - 2.0f};
    fish.InsertInList(&world::FishList);

    // Each step of the display and its draw, as the screen's frames run
    // them; the frame the indicator shows after the draw.
    auto step = [&] {
        UpdateDepthSounderDisplay();
        DrawHotspots(14005, 0);
        return static_cast<i32>(indicator->currentFrame - indicator->firstFrame);
    };
    std::vector<i32> shown;
    for (i32 k = 0; k < 16 && shown.empty(); ++k) {
        const i32 frame = step();
        if (frame != 0) shown.push_back(frame);
    }
    for (i32 k = 0; k < 5; ++k) shown.push_back(step());
    EXPECT_EQ(shown, (std::vector<i32>{1, 2, 3, 0, 0, 0}));

    fish.Unlink();
    CloseNavMap();
}

TEST_F(NavScreenGame, TheSoundersLabelsTakeItsFontAndItsReadoutsShowTheDepthAndTemperature) {
    // The font comes from the screen's volume; a file of that name in the
    // game's directory, not a font, stands for a missing one: the labels
    // then keep the buffer's own way of drawing text.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "font missing" : "font in the volume");
        if (missing) {
            std::FILE* f = std::fopen(kSounderFontName, "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("not a font", f);
            std::fclose(f);
        }
        OpenNavMap();
        GSHotspot* area = FindHotspot(14005, 0);
        ASSERT_NE(area, nullptr);
        ASSERT_NE(area->buffer, nullptr);
        GSFont* font = LoadFont(kSounderFontName);
        EXPECT_EQ(font == nullptr, missing);
        EXPECT_EQ(area->buffer->font, font);
        if (font != nullptr) font->Remove();

        // One step of the display writes both read-outs.
        UpdateDepthSounderDisplay();
        ASSERT_NE(gSonar, nullptr);
        const f32 feet = world::GetDepthAt(fishing::gBoat->position.x, fishing::gBoat->position.y) * kFeetPerMetre;
        ASSERT_NE(GetEditBuffer(14004), nullptr);
        ASSERT_NE(GetEditBuffer(14006), nullptr);
        EXPECT_EQ(std::string(GetEditBuffer(14004)), DepthReadoutText(feet));
        EXPECT_EQ(std::string(GetEditBuffer(14006)), std::string(gSonar->temperatureText));
        EXPECT_EQ(std::string(GetEditBuffer(14006)).back(), '/');
        CloseNavMap();
        if (missing) std::remove(kSounderFontName);
    }
}

TEST_F(NavScreenGame, ThePhotoMapShowsThePhotoTheWeighInButtonAWaypointAndTheBoat) {
    // A tournament (the weigh-in button shows, labelled) and one waypoint north-east
    // of the boat, its label to the right of its mark.
    const WaypointHooks waypoints = gWaypointHooks;
    PlayGameKind(1);
    gWaypointHooks.Count = [] { return 1; };
    gWaypointHooks.Get = [](i32) {
        const Point3F b = fishing::gBoat->position;
        return WaypointView{b.x + 120, b.y + 160, 0.0f, "Point"};
    };
    OpenTopoPhoto(kTopoReturnFishing);
    GSHotspot* map = FindHotspot(kTopoMapId, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(gTopoPicture.picture, nullptr);
    // The boat's dot shows from the first frame on.
    gTopoPicture.blink.visible = true;
    const GSRect rect{map->x, map->y, map->width, map->height};
    TopoPixel(fishing::gBoat->position.x, fishing::gBoat->position.y, rect, world::gLake->extentX,
              world::gLake->extentY, &gTopoPicture.dotX, &gTopoPicture.dotY);
    DrawHotspots(kTopoMapId, 0);
    DumpWhenAsked(map->buffer, "photomap.bmp");
    int colours = 0;
    const std::uint64_t hash = HashBufferPixels(map->buffer, &colours);
    gWaypointHooks = waypoints;
    EXPECT_GT(colours, 8);
    EXPECT_EQ(hash, 1670682135856338501ull);
}

TEST_F(NavScreenGame, ThePhotoMapsSwitchShowsThePictureShown) {
    OpenTopoPhoto(kTopoReturnFishing);
    auto* button = dynamic_cast<GSIButton*>(FindHotspot(kTopoSwitchId, 0));
    ASSERT_NE(button, nullptr);
    struct Case {
        bool photo;
        u32 tag;
    };
    // The photo on opening, then the chart and the photo again.
    const Case cases[] = {{true, 5}, {false, 4}, {true, 5}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i > 0) TopoPhotoCommand(kTopoSwitchId, 0);
        EXPECT_EQ(gTopo.photo, cases[i].photo) << i;
        EXPECT_EQ(button->tag, cases[i].tag) << i;
        EXPECT_GT(button->frameCount, 0u) << i;
    }
}

i32 gStickMoves = 0;

TEST_F(NavScreenGame, ThePhotoMapKeepsTheFocusOnItsMapForTheJoystickAndMovesItElsewhere) {
    // The stick's pointer steps counted; the rest is the game's.
    class StickMedia : public fishing::FishingMedia {
    public:
        void JoystickMoveCursor() const override { ++gStickMoves; }
    };
    static const StickMedia stick;  // the screen keeps it after the test
    OpenTopoPhoto(kTopoReturnFishing, stick);
    TabProcess* tabs = TabProcessList();
    while (tabs != nullptr && !(tabs->firstId == 13000 && tabs->lastId == kTopoMapId)) tabs = tabs->next;
    ASSERT_NE(tabs, nullptr);
    struct Case {
        const char* what;
        u32 focus, key;
        i32 answer;  // what the callback answers; 1: another control of the screen
        i32 stickMoves;
    };
    const Case cases[] = {
        {"Esc on the map goes back", kTopoMapId, 27, static_cast<i32>(kTopoBackId), 0},
        {"an arrow on the map stays there", kTopoMapId, 40, -1, 1},
        {"a frame without a key on the map", kTopoMapId, 0, -1, 1},
        {"Enter on the map presses there", kTopoMapId, 13, 0, 1},
        {"Tab from Back moves on", kTopoBackId, 9, 1, 0},
    };
    for (const Case& c : cases) {
        gStickMoves = 0;
        gInput = InputState{};
        gInput.keyCode = c.key;
        gHotspots.focusId = c.focus;
        const i32 answer = tabs->callback();
        if (c.answer == 1) {
            EXPECT_GT(answer, 0) << c.what;
            EXPECT_NE(answer, static_cast<i32>(c.focus)) << c.what;
            EXPECT_NE(FindHotspot(static_cast<u32>(answer), 0), nullptr) << c.what;
        } else {
            EXPECT_EQ(answer, c.answer) << c.what;
        }
        EXPECT_EQ(gStickMoves, c.stickMoves) << c.what;
    }
    gInput = InputState{};
}

TEST_F(NavScreenGame, TheWaypointNameIsWrittenInTheBlackestColourButEntryZero) {
    // Entry 0 of the screens' colours is black too: the name must not use it.
    static const u8 kBlack[3] = {0, 0, 0};
    const i32 expected = ScreenPalette().FindNearest(kBlack, 1, 255);
    ASSERT_GT(expected, 0);
    OpenVolume("WayPoint.gsv", 1);
    ProgInterface* dialog = LoadInterface("SaveWayPoint.gsi", kInterfaceOwnBuffer | kInterfaceAtOrigin,
                                          SaveWaypointCommand);
    ASSERT_NE(dialog, nullptr);
    auto* field = dynamic_cast<MyEditButton*>(FindHotspot(kWaypointNameFieldId, 0));
    ASSERT_NE(field, nullptr);
    field->textColour = 0;
    SaveWaypointInit(dialog, "SaveWayPoint.gsi");
    EXPECT_EQ(field->textColour, expected);
    delete dialog;
}

TEST_F(NavScreenGame, TheWaypointListsRowsAre16PixelsHigh) {
    // The list measures its rows by its font: the dialog's font makes them
    // 16 pixels, ten to the list's height.
    OpenVolume("WayPoint.gsv", 1);
    ProgInterface* dialog = LoadInterface("GotoWayPoint.gsi", kInterfaceOwnBuffer | kInterfaceAtOrigin,
                                          GotoWaypointCommand);
    ASSERT_NE(dialog, nullptr);
    auto* list = dynamic_cast<MyStringListBox*>(FindHotspot(kWaypointListId, 0));
    ASSERT_NE(list, nullptr);
    list->rowTextCallback = [](i32) { return "Jg"; };
    list->rowCount = 3;
    GSRect rows[2] = {};
    ASSERT_EQ(list->RowRect(0, &rows[0]), 1);
    ASSERT_EQ(list->RowRect(1, &rows[1]), 1);
    EXPECT_EQ(rows[0].height, 16);
    EXPECT_EQ(rows[1].y - rows[0].y, 16);
    EXPECT_EQ(list->pageRows, list->height / 16);
    delete dialog;
}

TEST_F(NavScreenGame, ThePhotoMapTravelsByAClickOnItsPicture) {
    OpenTopoPhoto(kTopoReturnFishing);
    GSHotspot* map = FindHotspot(kTopoMapId, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(gTopoPicture.picture, nullptr);
    const GSRect rect{map->x, map->y, map->width, map->height};
    const Point3F before = fishing::gBoat->position;
    i32 dotX, dotY;
    TopoPixel(before.x, before.y, rect, world::gLake->extentX, world::gLake->extentY, &dotX, &dotY);

    // A click on the boat's own dot does nothing.
    Press(dotX + 2, dotY - 2);
    gInput.buffer = map->buffer;
    TopoPhotoCommand(kTopoMapId, 0);
    EXPECT_EQ(fishing::gBoat->position.x, before.x);

    // Twelve pixels east of the dot: a short trip, taken without a question.
    const i32 clockBefore = ClockSeconds();
    f32 tx, ty;
    TopoLakePoint(dotX + 12, dotY, rect, world::gLake->extentX, world::gLake->extentY, &tx, &ty);
    ASSERT_TRUE(BoatFits(tx, ty));
    const f32 seconds = GetTravelTime(nullptr, 0, tx, ty);
    Press(dotX + 12, dotY);
    gInput.buffer = map->buffer;
    TopoPhotoCommand(kTopoMapId, 0);
    EXPECT_NEAR(fishing::gBoat->position.x, tx, 0.01f);
    EXPECT_NEAR(fishing::gBoat->position.y, ty, 0.01f);
    EXPECT_NEAR(ClockSeconds() - clockBefore, seconds, 2.0f);
}

TEST_F(NavScreenGame, HidingTheGamesSounderClosesOnlyItsPopupNotTheScreensSounderPanel) {
    // The game's sounder pop-up and the screen's sounder panel share the
    // control 14000. A hide (the weigh-in's end of fishing asks one while
    // the screen is up) leaves the screen's panel and the screen alone;
    // the pop-up itself, loaded here without a window, is closed.
    OpenNavMap();
    ASSERT_NE(gNavDepthSounder, nullptr);
    ASSERT_EQ(GetButtonInterface(14000, 0), gNavDepthSounder->iface);
    EXPECT_FALSE(ToggleSimDepthSounder(0));
    EXPECT_TRUE(IsNavMapOpen());
    ASSERT_NE(gNavDepthSounder, nullptr);
    EXPECT_EQ(GetButtonInterface(14000, 0), gNavDepthSounder->iface);
    CloseNavMap();

    ASSERT_EQ(FindHotspot(14000, 0), nullptr);
    OpenVolume("SimDepth.gsv", 1);
    ProgInterface* popup = LoadInterface("SimDepth.gsi", kInterfaceOwnBuffer | kInterfaceAtOrigin, nullptr);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetButtonInterface(14000, 0), popup);
    EXPECT_FALSE(ToggleSimDepthSounder(0));
    EXPECT_EQ(FindHotspot(14000, 0), nullptr);
}

}  // namespace
