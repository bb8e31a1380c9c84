// The front end's sample screens: the splash, title, main menu, single-player
// menu and its confirmation dialogs, pause, credits (texts and font), detail
// levels, the two video dialogs and the twelve preview-tour pages, each from
// a screen table; the tour's narrations as short generated sounds and its
// two movies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/programmenu.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "avi/avi_writer.h"
#include "applib/font.h"
#include "font/gsf_writer.h"
#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"
#include "platform/win/gdi.h"
#include "screendata/screendata.h"
#include "wave/wave_writer.h"

namespace mkdata {

namespace {

using screendata::Control;
using screendata::Look;
using screendata::Screen;

// Builds the front end's sample files in memory and says which of them go together in which
// volume. Screens are written as tables of controls over one shared palette, then turned into
// files by screendata::BuildScreen and appended to the caller's item list; credits, tones and
// movies are generated by code and appended the same way. FrontEndScreenFiles drives that work and
// stops at the first failure, leaving in the list what was already added. FrontEndVolumes runs
// separately and names members by string, so its names must match those the first step produced.
// Several steps adjust controls by their index, which makes the order of each table matter.
constexpr u32 kRollover = GSIBTN_ROLLOVER;
constexpr u32 kUser = GSIBTN_USER;
constexpr u32 kToggle = GSIBTN_TOGGLE;

// Gives each screen the same 256 palette entries, in the order of SampleColours, and the same
// shades for labels, button faces and the gradient. The shades are palette indices, so palette and
// shades have to come from the same colour table.
Screen Base(const std::string& name) {
    Screen s;
    s.name = name;
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < 256; ++i) s.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    s.colours.normal = Shade(kTanRamp, 230);
    s.colours.hover = Shade(kGreyRamp, 255);
    s.colours.selected = Shade(kRedRamp, 200);
    s.colours.gradientTop = Shade(kBlueRamp, 40);
    s.colours.gradientBottom = Shade(kBlueRamp, 200);
    s.colours.face = Shade(kGreenRamp, 90);
    s.colours.light = Shade(kGreenRamp, 170);
    s.colours.shadow = Shade(kGreenRamp, 30);
    return s;
}

// Covers the whole screen from its top-left corner with a single gradient picture carrying the
// title. The tables put it first, so the buttons that follow start at index 1, which the code
// setting flags by index relies on.
Control Background(u32 id, i32 width, i32 height, const char* title) {
    return {id, kUser, 0, 0, width, height, 0, 1, 0, 0, 0, title, Look::kGradient};
}
// A flags argument replaces the default instead of adding to it, so a caller that wants Enter or
// Escape must pass GSHS_TRACK along with it, as the detail levels and tour pages do.
Control Push(u32 id, i32 x, i32 y, i32 width, i32 height, const char* text, u32 flags = GSHS_TRACK) {
    return {id, kRollover, x, y, width, height, flags, 3, 0, 0, 0, text, Look::kButton};
}

// A column of rollover buttons under one another.
void Column(Screen* s, i32 x, i32 y, i32 width, const std::vector<std::pair<u32, const char*>>& buttons) {
    // Buttons are appended in list order, each 32 high on a 44 pitch, which leaves a gap of 12.
    // Starting at y 110, the main menu's six buttons begin at 110, 154, 198, 242, 286 and 330, the
    // last ending at 362.
    for (const auto& [id, text] : buttons) {
        s->controls.push_back(Push(id, x, y, width, 32, text));
        y += 44;
    }
}

std::vector<Screen> FrontEndScreens() {
    std::vector<Screen> screens;

    // The animated picture has 30 frames and is centred across the 640 wide screen: it starts at
    // 220 and is 200 wide, so its middle is at 320.
    Screen splash = Base("PalmekScreen");
    splash.controls = {Background(10060, 640, 480, "Quorvel Interactive"),
                       {10061, GSIBTN_ANIMATING, 220, 200, 200, 80, GSHS_TRACK, 30, 0, 0, 0, "presents",
                        Look::kLabel}};
    screens.push_back(splash);

    Screen title = Base("TitleScreen");
    title.controls = {Background(10500, 640, 480, "Kovra 3D"),
                      {10501, kUser, 120, 180, 400, 120, GSHS_TRACK, 1, 0, 0, 0, "The lake is waiting",
                       Look::kLabel}};
    screens.push_back(title);

    Screen menu = Base("MainMenu");
    menu.controls = {Background(10000, 640, 480, "Main Menu")};
    Column(&menu, 220, 110, 200,
           {{10001, "Single Player"}, {10002, "Multiplayer"}, {10003, "Help"}, {10004, "On the Web"},
            {10005, "Take the Tour"}, {10006, "Quit"}});
    // Index 0 is the background, so index 1 is the first button of the column, Single Player.
    // Inserting a control before it would move the Enter flag to another button.
    menu.controls[1].flags |= GSHS_ENTER;
    // "On the Web" leads out of the game to a web page: the pointing hand;
    // elsewhere on the menu the arrow.
    menu.controls[0].cursor = GSCURSOR_ARROW;
    // Index 4 is the fourth button, id 10004, counted after the background. Reordering the button
    // list means changing this index too.
    menu.controls[4].cursor = kHandCursorId;
    // A one-pixel control with no frames and no look of its own. It is added after the cursors and
    // the Enter flag are set, and at the end, so it shifts none of the indices used above.
    menu.controls.push_back({10007, kUser, 0, 0, 1, 1, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone});
    screens.push_back(menu);

    Screen single = Base("SinglePlayer");
    single.controls = {Background(11000, 640, 480, "Single Player")};
    Column(&single, 220, 120, 200,
           {{11007, "Go Fishing"}, {11008, "Tournament"}, {11003, "Career"}, {11004, "Hall of Fame"},
            {11005, "Main Menu"}});
    single.controls[1].flags |= GSHS_ENTER;
    // back() is the last control added, here the Main Menu button, so the flag has to be set
    // before anything else is appended to this screen.
    single.controls.back().flags |= GSHS_ESCAPE;  // Esc goes back to the main menu
    screens.push_back(single);

    struct Confirm {
        const char* name;
        const char* title;
        u32 background;
        std::vector<std::pair<u32, const char*>> buttons;
    };
    // In each list the first button gets Enter and the last gets Escape in the loop below, so the
    // default choice must stay first and Cancel last. The lists must not be empty.
    const Confirm confirms[] = {
        {"StartCareer", "Start a Career", 20000, {{20001, "New Career"}, {20002, "Load a Career"}, {20003, "Cancel"}}},
        {"StartFishing", "Go Fishing", 17000,
         {{17001, "Quick Start"}, {17002, "Choose a Lake"}, {17003, "Load a Trip"}, {17004, "Cancel"}}},
        {"StartTournament", "Tournament", 19000,
         {{19001, "New Tournament"}, {19002, "Load a Tournament"}, {19003, "Cancel"}}},
    };
    for (const Confirm& c : confirms) {
        Screen s = Base(c.name);
        // The height grows with the number of buttons. Three give 90 + 132 = 222 with the last
        // button ending at 180; four give 266 with the last ending at 224, so 42 pixels stay free
        // below the column in both cases. The column is 200 wide at x 40, leaving 40 on each side.
        s.controls = {Background(c.background, 280, 90 + 44 * static_cast<i32>(c.buttons.size()), c.title)};
        Column(&s, 40, 60, 200, c.buttons);
        s.controls[1].flags |= GSHS_ENTER;
        s.controls.back().flags |= GSHS_ESCAPE;
        screens.push_back(s);
    }

    Screen paused = Base("GamePaused");
    paused.controls = {Background(23049, 240, 120, "Game Paused"),
                       {23050, kUser, 20, 50, 200, 50, GSHS_TRACK, 1, 0, 0, 0, "Press any key", Look::kLabel}};
    screens.push_back(paused);

    // The table holds only the background and an undrawn 360 by 250 area. The text and its font
    // come from CreditsFiles, and FrontEndVolumes puts them in the same volume as this screen.
    Screen credits = Base("Credits");
    credits.controls = {Background(28050, 400, 320, "Credits"),
                        {28051, kUser, 20, 50, 360, 250, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone}};
    screens.push_back(credits);

    // Each slider shares its y with its label, 172 for Scenery Culling and 210 for Visible
    // Distance, and starts at x 150, just right of the label's end at 146. Moving one of a pair
    // means moving the other.
    Screen detail = Base("DetailLevels");
    // The toggles show their state by their lamp; the sliders are as wide as
    // their tracks, each beside its label, and their knobs' offsets come from
    // the options (the file's -180 sets the mouse's place on the knob).
    detail.controls = {Background(28000, 360, 300, "Detail Levels"),
                       {28001, kToggle, 30, 60, 140, 26, GSHS_TRACK, 2, 0, 0, 0, "Clear Water", Look::kSwitch},
                       {28002, kToggle, 30, 94, 140, 26, GSHS_TRACK, 2, 0, 0, 0, "Rain", Look::kSwitch},
                       {28003, kToggle, 30, 128, 140, 26, GSHS_TRACK, 2, 0, 0, 0, "Walls", Look::kSwitch},
                       {28004, kToggle, 190, 60, 140, 26, 0, 3, 0, 0, 0, "Still Water", Look::kButton},
                       {28005, kToggle, 190, 94, 140, 26, 0, 3, 0, 0, 0, "Ripples", Look::kButton},
                       {28006, kToggle, 190, 128, 140, 26, 0, 3, 0, 0, 0, "Waves", Look::kButton},
                       {28007, kUser, 150, 172, 190, 24, GSHS_TRACK, 3, -180, 0, 0, "", Look::kSlider},
                       {28008, kUser, 150, 210, 190, 24, GSHS_TRACK, 3, -180, 0, 0, "", Look::kSlider},
                       Push(28009, 60, 256, 100, 28, "OK", GSHS_TRACK | GSHS_ENTER),
                       Push(28010, 200, 256, 100, 28, "Cancel", GSHS_TRACK | GSHS_ESCAPE),
                       {28011, kUser, 12, 172, 134, 24, 0, 1, 0, 0, 0, "Scenery Culling", Look::kLabel},
                       {28012, kUser, 12, 210, 134, 24, 0, 1, 0, 0, 0, "Visible Distance", Look::kLabel}};
    screens.push_back(detail);

    for (const char* name : {"Video", "Video2"}) {
        Screen video = Base(name);
        // name[5] is the sixth character: '2' for Video2, and the terminating zero for Video,
        // which is still inside the string. Both screens use the same background id and differ in
        // title and file names.
        video.controls = {Background(27500, 226, 202, name[5] == '2' ? "Lesson" : "Pro Tip")};
        screens.push_back(video);
    }
    return screens;
}

// The entries are screen names and so also the stems of the pages' file names, which
// FrontEndVolumes lists again. The array runs parallel to kTourTitles, and its positions matter as
// well: TourPage picks the movie pages by index.
constexpr const char* kTourPages[] = {"01Introduction", "02GetLaunched", "03TourneyPlay", "04Navigation",
                                      "05ViewControls", "06TrollMotor",  "07Casting",     "08Fighting",
                                      "09Tackle",       "10TipNHelp",    "11MultiPlayer", "12StillChamp"};
constexpr const char* kTourTitles[] = {"Introduction", "Get Launched",  "Tournament Play", "Navigation",
                                       "View Controls", "Trolling Motor", "Casting",         "Fighting",
                                       "Tackle",        "Tips and Help", "Multiplayer",     "Still the Champ"};

// n counts from zero and must be below 12, the length of both page arrays. The page gets twelve
// numbered buttons with ids 26901 to 26912, then Back, Next and Close, then the picture with id
// 26916.
Screen TourPage(std::size_t n) {
    Screen s = Base(kTourPages[n]);
    s.controls = {Background(26900, 420, 300, kTourTitles[n])};
    for (u32 i = 0; i < 12; ++i) {
        // Four characters hold the longest label, "12", and its terminating zero with one to
        // spare.
        char label[4];
        std::snprintf(label, sizeof label, "%u", i + 1);
        // Buttons 30 wide on a 33 pitch leave gaps of 3. The twelfth starts at 12 + 33 * 11 = 375
        // and ends at 405, inside the 420 wide page.
        s.controls.push_back(
            {26901 + i, kRollover, 12 + 33 * static_cast<i32>(i), 236, 30, 20, GSHS_TRACK, 3, 0, 0, 0, label,
             Look::kButton});
    }
    s.controls.push_back(Push(26913, 12, 264, 90, 26, "Back"));
    s.controls.push_back(Push(26914, 165, 264, 90, 26, "Next", GSHS_TRACK | GSHS_ENTER));
    s.controls.push_back(Push(26915, 318, 264, 90, 26, "Close", GSHS_TRACK | GSHS_ESCAPE));
    // The picture; on the Casting and Fighting pages the frame the lesson
    // movie plays in, the movie's size, its top-left corner where the movie
    // goes, with no title of its own under the movie.
    const bool moviePage = n == 6 || n == 7;
    if (moviePage)
        s.controls.push_back({26916, kUser, 130, 50, 160, 120, 0, 8, 0, 0, 0, "", Look::kLabel});
    else
        s.controls.push_back({26916, kUser, 60, 50, 300, 170, 0, 8, 0, 0, 0, kTourTitles[n], Look::kLabel});
    return s;
}

// Appends the files built for one screen, moving their data out of the local list. With
// keepGsbOnly set, only the file called after the screen with ".gsb" is kept, stored as gsbName;
// the rest are dropped. When BuildScreen fails nothing of this screen is added, though items from
// earlier calls stay.
bool AddScreen(const Screen& s, Items* out, std::string* error, bool keepGsbOnly = false,
               const std::string& gsbName = "") {
    std::vector<screendata::File> files;
    if (!screendata::BuildScreen(s, &files, error)) return false;
    for (screendata::File& f : files) {
        if (keepGsbOnly) {
            if (f.name == s.name + ".gsb") out->push_back({gsbName, std::move(f.data)});
            continue;
        }
        out->push_back({f.name, std::move(f.data)});
    }
    return true;
}

// The fish pictures the main and single-player menus hold while they are up.
bool FishTable(const char* name, Items* out, std::string* error) {
    // The name "Fish" serves only to build and match "Fish.gsb"; the item is stored under the name
    // passed in. That lets both menus have the same pictures under different file names.
    Screen s = Base("Fish");
    s.controls = {{1, kUser, 0, 0, 96, 48, 0, 1, 0, 0, 0, "Bass", Look::kLabel},
                  {2, kUser, 0, 0, 96, 48, 0, 1, 0, 0, 0, "Pike", Look::kLabel}};
    return AddScreen(s, out, error, true, name);
}

constexpr char kCredits[] = R"(_Kovra 3D
%s build %s
 
_Design
The lake crew
 
_Programming
The engine crew
 
_Art and Sound
Drawn and made in code
 
_Thanks
Everyone who fished with us at 100%
)";

bool CreditsFiles(Items* out, std::string* error) {
    std::vector<std::string> lines;
    std::string line;
    // A line is stored when its newline is reached, so the text must end with one or its last line
    // would be left out. The "%s" marks and the closing "100%" are copied as they stand, with no
    // formatting here.
    for (const char* p = kCredits; *p != '\0'; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    Item table{"Credits.gst", {}};
    if (!gst::BuildTable(lines, &table.data, error)) return false;
    out->push_back(std::move(table));
    GSFont* font = gsf::BuildFromOutline("DejaVu Sans", -16, win::FW_NORMAL, 0);
    if (font == nullptr) {
        if (error) *error = "Credits.gsf: cannot render the outline font";
        return false;
    }
    // The font is read into its finished file bytes before Remove is called below, so the two
    // steps cannot be swapped. A failure to get the font returns earlier, with Credits.gst already
    // in the list.
    out->push_back({"Credits.gsf", gsf::Build(gsf::ImageOf(*font))});
    font->Remove();
    return true;
}

// A short spoken-like tone for each narration: a second or two of a gliding
// pitch, so the tour's pages follow one another quickly.
bool NarrationFiles(Items* out) {
    const wave::Format format{1, 22050, 16};
    for (u32 id = kTourNarrationFirst; id <= kTourNarrationLast; ++id) {
        // Each narration is a tenth of a second longer than the one before: the first lasts 1.0
        // second and has 22050 samples, the eleventh would last 2.0 seconds.
        const double seconds = 1.0 + 0.1 * (id - kTourNarrationFirst);
        const std::size_t count = static_cast<std::size_t>(22050 * seconds);
        std::vector<i32> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / 22050;
            // The pitch value swings between 120 and 240 around 180, three times a second.
            const double pitch = 180 + 60 * std::sin(2 * 3.14159265358979 * 3 * t);
            // Fades in and out over a twentieth of a second at each end, so the sound does not
            // start or stop with a click. At t = 0.025 the factor is 0.5, from t = 0.05 it is held
            // at 1. The peak of 6000 stays well within 16 bits.
            const double envelope = std::min(1.0, std::min(t, seconds - t) * 20);
            samples[i] = static_cast<i32>(6000 * envelope * std::sin(2 * 3.14159265358979 * pitch * t));
        }
        const wave::Bytes pcm = wave::Pcm(samples, 16);
        char name[16];
        // The number is padded to at least four digits; the 16 characters have room for eight. The
        // same samples are stored twice, once in each container, under the same stem.
        std::snprintf(name, sizeof name, "sx_%04u.wav", id);
        out->push_back({name, wave::BuildWav(format, pcm)});
        std::snprintf(name, sizeof name, "sx_%04u.gsw", id);
        out->push_back({name, wave::BuildGsw(format, pcm)});
    }
    return true;
}

// The two lesson movies, which the tour's Casting and Fighting pages play
// too: a few seconds of 8-bit pictures over a low hum (the game plays no
// movie without a sound stream). The casting lesson: an angler on the shore
// swings the rod from behind him forward and the lure flies out over the
// water to land in a ring of spray. The fighting lesson: the rod bent
// towards a fish that pulls below the surface, coming closer frame by frame.
constexpr int kLessonWidth = 160, kLessonHeight = 120, kLessonFrames = 30;
constexpr double kLessonPi = 3.14159265358979;

// One picture of a lesson movie, a byte per pixel holding a palette index, rows from the top down.
// The constructor paints sky and water, the drawing calls paint over what is there, so the order
// of calls decides what is in front, and Take ends the picture's use.
class LessonFrame {
public:
    // The sky darkens from shade 230 at the top to 175 just above the horizon at row 56; the water
    // starts at 120 and falls to 57 on the last row. Every pixel is set, so later drawing always
    // has a background.
    LessonFrame() : pixels_(static_cast<std::size_t>(kLessonWidth * kLessonHeight)) {
        for (int y = 0; y < kLessonHeight; ++y)
            for (int x = 0; x < kLessonWidth; ++x)
                Put(x, y, y < kHorizon ? Shade(kBlueRamp, 230 - y) : Shade(kBlueRamp, 120 - (y - kHorizon)));
    }
    static constexpr int kHorizon = 56;
    // Points outside the picture are dropped, so Line and Disc may be given shapes that reach past
    // its edges.
    void Put(int x, int y, u8 colour) {
        if (x >= 0 && y >= 0 && x < kLessonWidth && y < kLessonHeight)
            pixels_[static_cast<std::size_t>(y * kLessonWidth + x)] = colour;
    }
    void Line(double x0, double y0, double x1, double y1, u8 colour, int thickness = 1) {
        // The added 1 keeps steps at least 1, so a line whose ends coincide does not divide by
        // zero. It also keeps neighbouring points no more than a pixel apart: from (0,0) to (10,4)
        // there are 11 steps and 12 points, without gaps.
        const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            // Thickness adds pixels to the right only, so it widens upright lines and leaves level
            // ones one pixel high.
            for (int d = 0; d < thickness; ++d)
                Put(static_cast<int>(x0 + (x1 - x0) * t) + d, static_cast<int>(y0 + (y1 - y0) * t), colour);
        }
    }
    // Fills an ellipse by testing each pixel of its bounding box; both radii must be above zero
    // because they divide. For the head, centre (127,41) and radii 4 and 5, the pixel (123,41)
    // gives exactly 1 and is drawn, while the corner (123,36) gives 2 and is not.
    void Disc(double cx, double cy, double rx, double ry, u8 colour) {
        for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
            for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Put(x, y, colour);
            }
    }
    // The shore and the angler standing on it at its right end, facing the
    // water on the left; returns where his hands hold the rod.
    void Angler(double* handX, double* handY) {
        // The bank's edge moves one pixel left every two rows, from x 110 at row 84 to x 93 at row
        // 119. The legs' feet are at row 84, the top of the bank.
        for (int y = 84; y < kLessonHeight; ++y)
            for (int x = 110 - (y - 84) / 2; x < kLessonWidth; ++x) Put(x, y, Shade(kGreenRamp, 90));
        Line(128, 84, 124, 64, Shade(kGreyRamp, 40), 3);  // legs
        Line(126, 64, 126, 46, Shade(kGreenRamp, 170), 4);  // body
        Disc(127, 41, 4, 5, Shade(kTanRamp, 200));  // head
        *handX = 121;
        *handY = 54;
        Line(127, 50, *handX, *handY, Shade(kTanRamp, 200), 2);  // arm
    }
    // Moves the pixels out and leaves the picture empty. Nothing may be drawn afterwards, since
    // Put checks the coordinates and not the vector's size.
    std::vector<u8> Take() { return std::move(pixels_); }

private:
    std::vector<u8> pixels_;
};

std::vector<u8> CastingFrame(int f) {
    LessonFrame p;
    double hx = 0, hy = 0;
    p.Angler(&hx, &hy);
    // Runs from 0 on the first frame to 1 on the last, which needs kLessonFrames to be at least 2.
    const double t = static_cast<double>(f) / (kLessonFrames - 1);
    // The swing: from over the shoulder (pointing back and up) to forward,
    // in the first half; then the rod stays pointing at the water.
    const double swing = std::min(1.0, t * 2.0);
    // The angle goes from 0.35 pi, about 63 degrees back, to -0.4 pi, about 72 degrees forward.
    // With the hands at (121,54) and a rod of 40 pixels, the tip travels from about (157,36) to
    // (83,42).
    const double angle = kLessonPi * (0.35 - 0.75 * swing);  // from upright, + towards the back (right)
    const double tipX = hx + std::sin(angle) * 40, tipY = hy - std::cos(angle) * 40;
    p.Line(hx, hy, tipX, tipY, Shade(kTanRamp, 90), 2);
    if (t > 0.45) {
        // The lure's flight: an arc from the rod's tip to the water.
        const double flight = std::min(1.0, (t - 0.45) / 0.4);
        const double landX = 30, landY = 70;
        const double lx = tipX + (landX - tipX) * flight;
        // A straight path from tip to landing point, lifted by half a sine wave: nothing at either
        // end and 28 pixels halfway.
        const double ly = tipY + (landY - tipY) * flight - std::sin(flight * kLessonPi) * 28;
        p.Line(tipX, tipY, lx, ly, Shade(kGreyRamp, 240));
        p.Disc(lx, ly, 2, 2, Shade(kRedRamp, 200));
        if (flight >= 1.0) {
            // The ring grows from a radius of 3 at the landing to 12 on the last frame. Its height
            // is a third of its width, so it looks as if it lies flat on the water.
            const double ring = 3 + (t - 0.85) * 60;
            for (int a = 0; a < 48; ++a)
                p.Put(static_cast<int>(landX + std::cos(a * kLessonPi / 24) * ring),
                      static_cast<int>(landY + std::sin(a * kLessonPi / 24) * ring / 3), Shade(kGreyRamp, 250));
        }
    }
    return p.Take();
}

std::vector<u8> FightingFrame(int f) {
    LessonFrame p;
    double hx = 0, hy = 0;
    p.Angler(&hx, &hy);
    const double t = static_cast<double>(f) / (kLessonFrames - 1);
    // The fish comes in from far out, darting up and down as it pulls.
    const double fishX = 24 + t * 50, fishY = 92 + std::sin(t * kLessonPi * 5) * 8;
    // The rod bends towards the fish: a curve from the hands to its tip.
    double px = hx, py = hy;
    for (int i = 1; i <= 10; ++i) {
        const double s = i / 10.0;
        // The squared term bends the rod: it rises to almost 9 pixels above the hands at about s =
        // 0.6, then droops to 4 above them at the tip, (87,50).
        const double x = hx - s * 34, y = hy - 30 * s + s * s * 26;
        p.Line(px, py, x, y, Shade(kTanRamp, 90), 2);
        px = x;
        py = y;
    }
    // After the loop px and py hold the rod's tip, where the fishing line starts. It ends near the
    // fish's right end, and the body drawn next covers that end.
    p.Line(px, py, fishX + 8, fishY, Shade(kGreyRamp, 240));
    p.Disc(fishX, fishY, 9, 4, Shade(kGreenRamp, 120));  // the fish's body
    p.Line(fishX - 9, fishY, fishX - 14, fishY - 4, Shade(kGreenRamp, 120), 2);  // its tail
    p.Line(fishX - 9, fishY, fishX - 14, fishY + 4, Shade(kGreenRamp, 120), 2);
    p.Put(static_cast<int>(fishX + 5), static_cast<int>(fishY - 1), Shade(kGreyRamp, 10));  // its eye
    return p.Take();
}

void TourMovies(Items* out) {
    // The frames hold indices into SampleColours, so the movie's palette must keep the same order.
    std::vector<avi::Colour> palette(256);
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    for (int movie = 0; movie < 2; ++movie) {
        std::vector<std::vector<u8>> frames;
        for (int f = 0; f < kLessonFrames; ++f) frames.push_back(movie == 0 ? CastingFrame(f) : FightingFrame(f));
        const avi::Video video = avi::Rle8Video(kLessonWidth, kLessonHeight, frames, palette);
        // Counts fifteen frames to a second: 11025 * 30 / 15 = 22050 samples, two seconds of
        // sound. Changing the frame count changes the hum's length with it.
        std::vector<u8> hum(11025 * kLessonFrames / 15);
        for (std::size_t i = 0; i < hum.size(); ++i)
            hum[i] = static_cast<u8>(128 + 24 * std::sin(2 * kLessonPi * (150 + 50 * movie) * i / 11025.0));
        const avi::Audio audio = avi::Pcm8Audio(11025, hum);
        out->push_back({movie == 0 ? kTourMovie7 : kTourMovie8, avi::BuildAvi(video, &audio)});
    }
}

}  // namespace

// The pieces join into a single string, so a piece without "\r\n" runs on into the next and needs
// its own space at the end. Topics open with "@", a number and a title; the numbers are neither
// consecutive nor in order, as 40 comes first. The string is static and must not be freed.
const char* HelpFileText() {
    return "Kovra 3D Help\r\n"
           "@40 Contents\r\n"
           "Welcome to Kovra 3D. Take a bass boat out on a lake, find the fish with the map and the depth sounder, "
           "choose a rod, a reel and a lure, cast and bring your catch to the weigh-in.\r\n"
           "\r\n"
           "Press F1 on any screen for help on that screen. The Help menu holds this page, the commands and the "
           "tour.\r\n"
           "@1 How to play\r\n"
           "Choose a lake, drive the boat with the arrow keys to a likely spot, open the tackle box (T) to pick "
           "a lure and cast with the control panel's Cast button. Reel in with the reel speed keys 1 to 9.\r\n"
           "@4 The main menu\r\n"
           "Single Player starts a fishing trip, a tournament or a career. Multiplayer plays with others over the "
           "network or the online lobby. Tour shows the game in pictures; On the Web opens the game's page.\r\n"
           "@5 Single player\r\n"
           "Go Fishing for a free trip, Tournament for a tournament against computer anglers, Career for a circuit "
           "of events. Hall of Fame lists the best careers.\r\n"
           "@6 Starting a game\r\n"
           "Start something new, or load a game you saved.\r\n"
           "@7 Choosing a lake\r\n"
           "Pick a lake in the list. Lake Info, Species and Skill slide out a drawer with the lake's description "
           "and photos, its fish and the skill settings. Fish starts on the chosen lake.\r\n"
           "@8 Choosing a lake for a tournament\r\n"
           "Pick the lake and the species group the tournament is fished for.\r\n"
           "@9 Lake conditions\r\n"
           "Set the season, the weather, the wind and the time of day of the trip.\r\n"
           "@10 The navigation screen\r\n"
           "Click the map to travel; the trip costs game time.\r\n"
           "@11 Waypoints\r\n"
           "Name the spots you want to find again.\r\n"
           "@12 The throttle\r\n"
           "Set the boat's speed and steer.\r\n"
           "@13 The control panel\r\n"
           "Cast, reel, change views and open the instruments from the panel at the bottom of the screen.\r\n"
           "@16 The tackle box\r\n"
           "Choose a lure, its colour and trailer, the rod, the line and the cast.\r\n"
           "@20 Tournament options\r\n"
           "Choose the format, the number of days and the time limit.\r\n"
           "@23 Career options\r\n"
           "Start a career and follow its circuit of events.\r\n"
           "@25 The hall of fame\r\n"
           "The best careers so far.\r\n"
           "@29 Commands\r\n"
           "Up and Down set the throttle, Left and Right steer, T opens the tackle box, W the live well, C the "
           "control panel, D the depth sounder, P pauses.\r\n"
           "@33 Multiplayer\r\n"
           "Play over the network, by modem or through the online lobby.\r\n"
           "@34 A modem game\r\n"
           "Call another player or wait for a call.\r\n"
           "@35 A network game\r\n"
           "Host a game or join one on the network.\r\n";
}

bool FrontEndScreenFiles(Items* out, std::string* error) {
    const std::string help = HelpFileText();
    out->push_back({kHelpFileName, Bytes(help.begin(), help.end())});
    for (const Screen& s : FrontEndScreens())
        if (!AddScreen(s, out, error)) return false;
    for (std::size_t n = 0; n < std::size(kTourPages); ++n)
        if (!AddScreen(TourPage(n), out, error)) return false;
    if (!FishTable("MainMenuFish.gsb", out, error) || !FishTable("SinglePlayerFish.gsb", out, error)) return false;
    if (!CreditsFiles(out, error)) return false;
    // Neither this nor the movies below report failure through the result, so from here on the
    // function succeeds.
    NarrationFiles(out);
    TourMovies(out);
    return true;
}

// Builds the screen tables again just for their names, so a new screen gets a volume with its four
// files without a change here. Extra members, such as the menus' fish pictures, have to be added
// by screen name.
std::vector<VolumePlan> FrontEndVolumes() {
    std::vector<VolumePlan> plan;
    for (const Screen& s : FrontEndScreens()) {
        // Video2 gets no volume of its own; its four files go into Video.gsv below, which
        // therefore has eight members.
        if (s.name == "Video2") continue;
        VolumePlan volume{s.name + ".gsv", {s.name + ".gsi", s.name + ".gsa", s.name + ".gsb", s.name + ".pal"}};
        if (s.name == "Video") {
            volume.members.insert(volume.members.end(), {"Video2.gsi", "Video2.gsa", "Video2.gsb", "Video2.pal"});
        }
        if (s.name == "MainMenu") volume.members.push_back("MainMenuFish.gsb");
        if (s.name == "SinglePlayer") volume.members.push_back("SinglePlayerFish.gsb");
        if (s.name == "Credits") volume.members.insert(volume.members.end(), {"Credits.gst", "Credits.gsf"});
        plan.push_back(std::move(volume));
    }
    // All twelve tour pages share one volume: four files each, 48 members. The narrations, the
    // movies and the help file appear in none of the volumes planned here.
    VolumePlan tour{"GS3DPreview.gsv", {}};
    for (const char* page : kTourPages)
        for (const char* ext : {".gsi", ".gsa", ".gsb", ".pal"}) tour.members.push_back(std::string(page) + ext);
    plan.push_back(std::move(tour));
    return plan;
}

}  // namespace mkdata
