// The depth sounder (the boat's fish finder): the bottom depth under the boat
// with its range, the depth and water-temperature read-outs, and the
// scrolling chart whose newest column shows the bottom, cover and echoes.
// Shown by the navigation screen's panel and by the in-game pop-up.
#pragma once

#include <string>

#include "base/hooktable.h"
#include "platform/basetypes.h"

inline constexpr f32 kFeetPerMetre = 3.2808399f;
// The sound of a range change ("bang.wav"), an effect id of the game's.
inline constexpr i32 kSounderRangeSound = 3108;
// The chart's scale-change click and the echo ping.
inline constexpr i32 kSounderScaleSound = 3107;
inline constexpr i32 kSounderPingSound = 3106;
// The chart's background and the first chart scale, feet.
inline constexpr u8 kChartBackground = 255;
inline constexpr i32 kChartStartScale = 10;

// The three-dimensional view's depth range R: 30, 60, 90, ...
struct SonarRange {
    f32 range = 0;
    bool chosen = false;
    // Follows the depth d (the deepest point around the boat): a change when
    // none was chosen yet, or, unless R is 30 and d below 27, when d passes
    // 0.9 R or drops below 0.45 R. True on a change; *bang tells whether the
    // change sound plays (not for the first choice).
    bool Update(f32 depth, bool* bang);
};

// "%d.%d:" below 10 feet (whole feet and the first decimal), else "%d:".
std::string DepthReadoutText(f32 feet);
// "%d.%d/": whole degrees and the first decimal.
std::string TemperatureReadoutText(f32 degrees);
// The water temperature shown at the boat's spot on the day of the month.
f32 SounderTemperature(i32 lakeTemperature, f32 boatX, f32 boatY, i32 day);

// The chart's depth scale S (feet) for a depth d (feet): halved while 0.45 S
// lies above d (never below 10), then doubled when d passes 0.95 S.
i32 StepChartScale(i32 scale, f32 depthFeet);

// The navigation screen's random echoes: one only after the boat moved,
// with a chance of 2 x activity in 4000 (the fish population's rating).
struct NavEchoSampler {
    f32 lastX = -1.0f, lastY = -1.0f;
    // True for an echo, with its size code (0 large, 1 medium, 2 small).
    bool Pick(f32 boatX, f32 boatY, f32 activity, i32* size);
};

// The navigation screen's random echo picker with the rating read only once
// the boat has moved (the rating draws from the fish manager's generator).
bool PickNavEcho(NavEchoSampler& sampler, f32 boatX, f32 boatY, f32 (*activity)(), i32* size);

// The fish-echo indicator's run through its frames: an echo starts it, each
// draw of the display shows its next frame, from the second to the last,
// and the draw after the last puts it back on the first, where it rests.
struct EchoIndicator {
    i32 next = -1;  // the frame the next draw shows; -1 at rest
    // An indicator of fewer than two frames has nothing to run.
    void Start(u32 frames) { next = frames >= 2 ? 1 : -1; }
    // The frame (relative to the first) this draw shows; -1: leave it.
    i32 Step(u32 frames) {
        if (next < 0) return -1;
        if (next >= static_cast<i32>(frames)) {
            next = -1;
            return 0;
        }
        return next++;
    }
};

// ---- fish echoes --------------------------------------------------------------------------
inline constexpr i32 kSonarEchoCount = 15;
inline constexpr i32 kSonarEchoLife = 60;
// A fish echo: its lake point (x < 0: a free entry; z below the surface,
// 0 at the surface), its view coordinates and the frames it still shows.
struct SonarEcho {
    f32 x = -1.0f, y = 0, z = 0;
    f32 viewX = 0, viewY = 0, viewZ = 0;
    i32 countdown = 0;
    bool Live() const { return x >= 0.0f; }
};
// The echoes both hosts show, kept across hosts.
struct SonarEchoList {
    SonarEcho entries[kSonarEchoCount];
    f32 window = 180.0f;  // half-width of the square around the boat
    i32 rebuild = 0;      // the in-game host's rebuild countdown
    // Frees the entries further than the window from the boat in x or in y;
    // with countDown (the navigation screen) each live entry loses a frame
    // and is freed below 1.
    void Age(f32 boatX, f32 boatY, bool countDown);
    // The first free entry takes the echo; false when the list is full.
    bool Add(f32 x, f32 y, f32 z);
    void Clear();
};
extern SonarEchoList gSonarEchoes;
// The chart's depth scale S in feet, kept across hosts.
extern i32 gChartScale;

// A fish of the lake as the in-game host sees it: an id that stays with
// the fish, its lake point (z the world height) and its weight.
struct SonarFish {
    const void* id = nullptr;
    f32 x = 0, y = 0, z = 0;
    i32 weight = 0;  // tenths of a pound
};

// The in-game host's echo list rebuild: every 15th step the list is
// emptied and refilled with the fish (in list order, at most 15) whose
// offset from the boat, magnified 16 times, lies within 100 of the boat in
// x and y; their z is taken below the water level. Returns the number
// placed this step (0 when no rebuild was due).
i32 RebuildGameEchoes(SonarEchoList& list, f32 boatX, f32 boatY, f32 waterLevel, const SonarFish* fish, i32 count);

// The in-game host's echo picker: every tenth call looks for the first fish
// within 6 of the boat whose echo-again mark lies below the call count and
// for which GetRandom is odd; that fish shows again only 75 calls later.
struct GameEchoSampler {
    i32 calls = 0;
    // True with the echo's depth in feet below the boat (boatZ, the boat's
    // world height) and its size code (0 from 100 tenths of a pound, 1 from
    // 50, else 2).
    bool Pick(f32 boatX, f32 boatY, f32 boatZ, const SonarFish* fish, i32 count, f32* depthFeet, i32* size);
    void Reset();

private:
    struct Mark {
        const void* id;
        i32 again;
    };
    Mark marks_[64] = {};
    i32 markCount_ = 0;
};

// The newest chart column: its h pixels from the area's top.
struct ChartColumnInput {
    i32 height = 0;           // the area's height
    f32 depthFeet = 0;        // at the boat (0 above water)
    i32 scale = kChartStartScale;
    bool scaleChanged = false;
    f32 boatX = 0, boatY = 0;
    f32 coverHeight = -1;     // the nearby cover's shape height; negative: none
    u8 ink = 0;               // the ink colour's palette index
};
// Draws the column with the C-style generator (RuntimeRand): the background,
// the dotted line of a scale change, the bottom band and the cover above it.
// Returns the bottom row (relative to the top).
i32 DrawChartColumn(u8* column, const ChartColumnInput& in);

// ---- the three-dimensional view ----------------------------------------------------------
// The bottom grid around the boat: 6 rows along the heading, 11 columns
// across it, 30 units apart.
inline constexpr i32 kSonarRows = 6;
inline constexpr i32 kSonarColumns = 11;
inline constexpr f32 kSonarSpacing = 30.0f;

struct SonarPoint {
    f32 x = 0, y = 0, z = 0;
};

// The grid's lake points around the boat (row-major), each z minus the depth
// there clamped to at most 0; returns the lowest z (0 when all are dry).
f32 BuildSonarGrid(f32 boatX, f32 boatY, f32 heading, f32 (*depthAt)(f32 x, f32 y),
                   SonarPoint grid[kSonarRows * kSonarColumns]);
// A lake point into view coordinates for the grid whose first point is
// origin: X along the rows (0..150), Y across them (-180..120), z kept.
SonarPoint SonarViewPoint(const SonarPoint& lake, const SonarPoint& origin, f32 heading);

// The projection of view coordinates onto the drawing area (x, y, w, h) for
// the depth range R, made by Fit.
struct SonarProjection {
    i32 areaX = 0, areaY = 0;
    i32 fitW = 0, fitH = 0;  // trunc(0.58 w), trunc(0.55 h)
    i32 minU = 0, minV = 0;
    f32 sx = 0, sy = 0;
    void Fit(i32 x, i32 y, i32 w, i32 h, f32 range);
    // Screen x and y (truncated) of a view point.
    void Project(f32 X, f32 Y, f32 z, i32* sxOut, i32* syOut) const;
};

class GSBitmapTable;
class GSBuffer;
class GSHotspot;

// The display object both hosts show (the navigation screen's panel and the
// in-game pop-up): the boat sample, the bottom grid in view coordinates, the
// range with its projection, the read-outs and the drawing area.
struct SonarDisplay {
    i32 mode = 3;  // 2 chart, 3 three-dimensional view
    bool clearRequest = true;
    SonarRange range;
    SonarProjection projection;
    SonarPoint grid[kSonarRows * kSonarColumns];
    SonarPoint gridOrigin;  // the first grid point's lake point
    f32 boatX = 0, boatY = 0, boatZ = 0, heading = 0;
    i32 areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    char depthText[16] = {};
    char temperatureText[16] = {};
    u8 ink = 0;
    u8 echoColour = 0;  // nearest to pure red
    bool inGame = false;  // the in-game pop-up hosts it (else the navigation screen)

    void SetRect(i32 x, i32 y, i32 w, i32 h);
    // One step: the boat sample, the grid, the range (the change sound on a
    // change after the first) and the read-outs.
    void Update(f32 x, f32 y, f32 heading, f32 (*depthAt)(f32, f32), i32 lakeTemperature, i32 day);
    // Puts the live echoes into view coordinates (after Update).
    void ViewEchoes();
    // The three-dimensional view into the buffer: the depth scale, the grid's
    // cells far to near, each filled with the background and outlined in
    // ink, and the boat's arrow.
    void Draw3D(GSBuffer* buffer) const;
    // The fish bitmap of size code 0 (large) drawn at each live echo, with
    // a line up to the surface (the three-dimensional view).
    void DrawEchoes(GSBuffer* buffer) const;

    // The chart's step (mode 2) for a boat at depthFeet: the area scrolls
    // one pixel left, the label strip is cleared and relabelled, and the
    // newest column shows the bottom, the cover (coverHeight; negative
    // none) and an echo (echo: whether one shows; echoDepth in feet, -1
    // unknown; echoSize its size code). Returns whether the scale changed.
    bool DrawChart(GSBuffer* buffer, f32 depthFeet, f32 coverHeight, bool echo, f32 echoDepth, i32 echoSize);
    // The fish icons (bitmaps 0, 1, 2 for size codes 0, 1, 2), not owned.
    GSBitmapTable* fishIcons = nullptr;
};
extern SonarDisplay* gSonar;

// What the sounder asks of the shell (the defaults do nothing).
struct SounderHooks {
    // Plays the range-change sound.
    void (*PlayRangeSound)() = KV_HOOK_REQUIRED(SounderHooks, PlayRangeSound);
};
extern SounderHooks gSounderHooks;

// Fills the polygon (pixels of the 8-bit buffer inside its clip) with the
// colour: a scan-line fill over the edges, each row from the first edge
// crossing to the last.
void FillSonarPolygon(GSBuffer* buffer, const i32* xs, const i32* ys, i32 count, u8 colour);

// The pop-up "SimDepth" of the game: 1 shows, 0 hides, -1 toggles; whether
// it is shown afterwards.
bool ToggleSimDepthSounder(i32 show);
// The font of the sounder's texts, in the navigation screen's volume and the
// pop-up's.
inline constexpr char kSounderFontName[] = "NavMapDS.gsf";
// The navigation screen's panel and the pop-up hook the drawing area 14005
// and give its buffer the sounder's font.
void SetupSounderArea(i32 mode);
// The host going: its area's buffer lets go of the sounder's font.
void ReleaseSounderFont();
// Once a frame: one update of the display (the navigation screen's counts).
void UpdateDepthSounderDisplay();
