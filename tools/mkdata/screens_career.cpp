// The tournament and career screens' sample data: the interfaces of the
// open and save screens, the hall of fame, the day launch, the tournament
// options, rules, schedule and status, the standings, the career options,
// standings and qualifiers and the awards, with their text tables; the
// computer anglers' names "NPCNames.gst"; and the award movies.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "applib/bitmap.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/packedblock.h"
#include "applib/textentry.h"
#include "avi/avi_writer.h"
#include "gsb/gsb_writer.h"
#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"
#include "mkdata/screens_controls.h"
#include "palette/pal_writer.h"
#include "screendata/screendata.h"

namespace mkdata {

namespace {

using screendata::Control;
using screendata::Look;
using screendata::Screen;

Control Background(u32 id, const char* title) {
    return {id, GSIBTN_USER, 0, 0, 640, 480, 0, 1, 0, 0, 0, title, Look::kGradient};
}
// A control whose text the screen sets at run time: a drawn text display,
// wrapped, on the face colour.
Control Text(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, 0, 0, 0, 0, 0, "", Look::kNone};
    c.style = GSEDIT_DISPLAY | GSEDIT_WRAP;
    c.fill = Shade(kGreyRamp, 110);
    return c;
}
// A value the player clicks through: a one-line text display, centred.
Control Value(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c = Text(id, x, y, w, h);
    c.style = GSEDIT_DISPLAY | GSEDIT_VCENTER | GSEDIT_CENTER_LINES;
    c.flags = GSHS_TRACK;
    return c;
}
// A screen's title that names its mode: a picture per mode, where the
// whole-screen backgrounds put their titles (below the program menu's bar).
Control TitleLabel(u32 id, std::vector<std::string> texts) {
    Control c{id, GSIBTN_USER, 120, 30, 400, 28, 0, static_cast<u32>(texts.size()), 0, 0, 0, "", Look::kGradient};
    // Drawn as the part of the background it covers.
    c.gradientOffset = 30;
    c.gradientSpan = 480;
    c.frameTexts = std::move(texts);
    return c;
}
// A column's title the screen writes ("TOTAL LBS" or "POINTS"), on the
// labels' face.
Control ColumnTitle(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c = Value(id, x, y, w, h);
    c.flags = 0;
    c.fill = Shade(kGreyRamp, 110);
    return c;
}
// The hall of fame's species list, dropped below its button: hidden until
// the button is clicked.
Control SpeciesDropList(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_LISTBOX, x, y, w, h, GSHS_HIDDEN, 0, 0, 0, 0, "", Look::kNone};
    c.fill = Shade(kGreyRamp, 60);
    return c;
}
// The open and save screens' lists of saved games: rows the screen gives,
// a click selecting one. Dark, so that the light rows and the screen's pale
// selection colour read on it.
Control GameList(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_LISTBOX, x, y, w, h, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone};
    c.fill = Shade(kGreyRamp, 50);
    return c;
}
// The save screen's description: a one-line editor as long as a saved
// game's description (42 characters and the end).
Control DescriptionField(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone};
    c.style = GSEDIT_EDITING | GSEDIT_VCENTER;
    c.fill = Shade(kGreyRamp, 235);
    c.bufferSize = 43;
    return c;
}
// A column of the standings: a list box whose rows the screen gives.
Control Column(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_LISTBOX, x, y, w, h, 0, 0, 0, 0, 0, "", Look::kNone};
    c.fill = Shade(kGreyRamp, 110);
    return c;
}
// The standings' biggest-fish marker column: its picture, a fish the size of
// a row, is drawn on the rows of the holders of the tournament's biggest fish.
constexpr char kMarkerTable[] = "StandingsMarker.gsb";
constexpr i32 kMarkerWidth = 28, kMarkerHeight = 14;
Control MarkerColumn(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c = Column(id, x, y, w, h);
    c.look = Look::kLabel;
    c.frames = 1;
    c.imageX = 1;
    c.pictureTable = kMarkerTable;
    return c;
}

// A fish on the column's face: an oval body, a forked tail and an eye.
std::vector<u8> MarkerTable() {
    const u8 face = Shade(kGreyRamp, 110), body = Shade(kTanRamp, 200), dark = Shade(kRedRamp, 60);
    const i32 stride = BitmapStride(1, kMarkerWidth);
    std::vector<u8> rows(static_cast<std::size_t>(stride) * kMarkerHeight, face);
    auto put = [&](i32 x, i32 y, u8 ink) { rows[static_cast<std::size_t>(y) * stride + x] = ink; };
    for (i32 y = 0; y < kMarkerHeight; ++y)
        for (i32 x = 0; x < kMarkerWidth; ++x) {
            const double dx = (x - 10.5) / 9.5, dy = (y - 6.5) / 5.0;
            if (dx * dx + dy * dy <= 1.0) put(x, y, body);
            // The tail opens from the body's end to the right edge.
            if (x >= 19 && std::abs(y - 6.5) <= (x - 18) * 0.75) put(x, y, body);
        }
    put(5, 5, dark);
    put(5, 6, dark);
    gsb::RawGsb table;
    for (const Rgb& c : SampleColours()) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    table.bitmaps.push_back({static_cast<u32>(kMarkerWidth), static_cast<u32>(kMarkerHeight),
                             gsb::PackBlock(rows, PACK_LZ)});
    return gsb::BuildGsb(table);
}

// The standings' scroll bar: it moves the place column, which the other
// columns follow.
Control ScrollBar(u32 id, i32 x, i32 y, i32 h, u32 target) {
    Control c{id, GSIBTN_SCROLLBAR, x, y, 16, h, GSHS_TRACK, 2, 0, 0, 0, "", Look::kButton};
    c.target = target;
    return c;
}

Screen Base(const std::string& name) {
    Screen s;
    s.name = name;
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < 256; ++i) s.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    s.colours = {255,
                 Shade(kTanRamp, 230),
                 Shade(kRedRamp, 220),
                 kBlueRamp.first,
                 static_cast<u8>(kBlueRamp.first + kBlueRamp.count - 1),
                 Shade(kGreyRamp, 110),
                 Shade(kGreyRamp, 220),
                 Shade(kGreyRamp, 30)};
    return s;
}

std::vector<Screen> Screens() {
    std::vector<Screen> all;
    Screen s = Base("OpenGame");
    s.controls = {Background(18000, ""),
                  Button(18001, 380, 420, 100, 30, "Open", GSHS_TRACK | GSHS_ENTER),
                  Button(18002, 500, 420, 100, 30, "Cancel", GSHS_TRACK | GSHS_ESCAPE),
                  GameList(18004, 40, 80, 560, 272),
                  TitleLabel(18005, {"Open a Fishing Trip", "Open a Tournament", "Open a Career",
                                     "Delete a Fishing Trip", "Delete a Tournament", "Delete a Career"}),
                  Button(18006, 500, 370, 100, 30, "Close"),
                  Button(18007, 380, 370, 100, 30, "Delete")};
    all.push_back(s);

    s = Base("SavedGame");
    s.controls = {Background(18050, "Save the Game"),
                  Button(18051, 380, 420, 100, 30, "Save", GSHS_TRACK | GSHS_ENTER),
                  Button(18052, 500, 420, 100, 30, "Cancel", GSHS_TRACK | GSHS_ESCAPE),
                  Text(18053, 40, 80, 560, 240),
                  GameList(18055, 50, 88, 540, 224),
                  Text(18057, 40, 330, 300, 24),
                  DescriptionField(18058, 40, 360, 560, 28)};
    all.push_back(s);

    s = Base("HallOfFame");
    s.controls = {Background(25700, "Hall of Fame"),
                  Button(25701, 460, 60, 70, 26, "Hard"),
                  Button(25702, 380, 60, 70, 26, "Medium"),
                  Button(25704, 300, 60, 70, 26, "Easy"),
                  Button(25707, 520, 430, 100, 30, "Close", GSHS_TRACK | GSHS_ESCAPE),
                  Toggle(25709, 40, 100, 200, 26, "Tournament / Career"),
                  Label(25713, 250, 100, 90, 26, "Tournament"),
                  Label(25714, 350, 100, 90, 26, "Career"),
                  Label(25715, 40, 140, 40, 24, "#"),
                  Label(25716, 90, 140, 180, 24, "NAME"),
                  Label(25717, 280, 140, 190, 24, "HOME TOWN"),
                  ColumnTitle(25718, 480, 140, 120, 24),
                  Text(25720, 40, 170, 40, 250),
                  Text(25721, 90, 170, 180, 250),
                  Text(25722, 280, 170, 190, 250),
                  Text(25723, 480, 170, 120, 250),
                  Button(25774, 40, 60, 200, 26, "BLACK BASS"),
                  SpeciesDropList(25775, 40, 86, 200, 140)};
    all.push_back(s);

    s = Base("LaunchWeighIn");
    s.controls = {Background(25600, "Tournament Day"),
                  Text(25607, 60, 80, 520, 120),
                  Button(25608, 260, 420, 120, 34, "Launch", GSHS_TRACK | GSHS_ENTER),
                  Text(25609, 60, 220, 520, 50),
                  Text(25610, 60, 280, 520, 50),
                  Text(25611, 60, 340, 520, 24),
                  Text(25612, 60, 380, 240, 24),
                  Text(25613, 340, 380, 240, 24),
                  // What the two times are.
                  Label(25614, 60, 354, 240, 24, "Fishing starts"),
                  Label(25615, 340, 354, 240, 24, "Weigh-in closes")};
    s.texts = {"Launch your boat when you are ready. Be back at the dock before the weigh-in."};
    all.push_back(s);

    s = Base("TournamentOptions");
    s.controls = {Background(25350, ""),
                  TitleLabel(25351, {"Tournament Options", "Network Game Options"}),
                  Button(25354, 380, 420, 100, 30, "Start", GSHS_TRACK | GSHS_ENTER),
                  Button(25355, 500, 420, 100, 30, "Back", GSHS_TRACK | GSHS_ESCAPE),
                  Label(25356, 40, 100, 180, 26, "Days"),
                  Label(25357, 40, 140, 180, 26, "Species"),
                  Label(25358, 40, 180, 180, 26, "Format"),
                  Label(25359, 40, 220, 400, 26, "Left click: next, right click: back"),
                  Value(25360, 240, 100, 200, 26),
                  Value(25362, 240, 140, 200, 26),
                  Value(25364, 240, 180, 200, 26),
                  Label(25366, 40, 100, 180, 26, "Days"),
                  Label(25367, 40, 140, 180, 26, "Species"),
                  Label(25368, 40, 180, 180, 26, "Format"),
                  Label(25369, 40, 380, 400, 26, "Left click: next, right click: back"),
                  Label(25370, 40, 220, 180, 26, "Teams"),
                  Label(25371, 40, 260, 180, 26, "Team size"),
                  Value(25372, 240, 100, 200, 26),
                  Value(25374, 240, 140, 200, 26),
                  Value(25376, 240, 180, 200, 26),
                  Value(25378, 240, 220, 200, 26),
                  Value(25380, 240, 260, 200, 26),
                  Label(25382, 40, 340, 180, 26, "Time limit"),
                  Value(25383, 240, 340, 200, 26)};
    all.push_back(s);

    s = Base("TournamentRules");
    s.controls = {Background(25300, "Tournament Rules"),
                  Text(25301, 40, 60, 560, 340),
                  Button(25303, 500, 420, 100, 30, "Continue", GSHS_TRACK | GSHS_ENTER),
                  Toggle(25304, 40, 420, 240, 26, "Hide the rules"),
                  Text(25306, 50, 70, 540, 320),
                  Text(25307, 40, 60, 10, 10)};
    s.texts = {
        "Rules",
        "This is a %D day %F tournament for %T. ",
        "Eligible fish: %S. ",
        "Only %M fish and heavier count. ",
        "Be back at the dock before the weigh-in or lose weight. %XHoles and elimination days follow their own plan. ",
        "%?You fish alone; the computer anglers fish beside you."};
    all.push_back(s);

    s = Base("TournamentSchedule");
    s.controls = {Background(25400, "Career Schedule"),
                  Text(25401, 40, 60, 560, 340),
                  Button(25403, 500, 420, 100, 30, "Continue", GSHS_TRACK | GSHS_ENTER),
                  Text(25404, 40, 60, 560, 60),
                  Text(25405, 40, 140, 200, 240),
                  Text(25406, 250, 140, 110, 240),
                  Text(25407, 370, 140, 110, 240),
                  Text(25408, 490, 140, 110, 240)};
    s.texts = {"Your circuit: four events, then the final for the five best anglers."};
    all.push_back(s);

    s = Base("TournamentStatus");
    s.controls = {Background(25650, ""), Text(25651, 40, 60, 560, 340),
                  TitleLabel(25652, {"Tournament Status", "Tournament Over"}), Text(25653, 50, 70, 540, 320),
                  Button(25654, 500, 420, 100, 30, "Continue", GSHS_TRACK | GSHS_ENTER)};
    s.texts = {"Status",
               "#1 going on",
               "Day %D is next. You are in %R place with %C. ",
               "#2 over",
               "The tournament is over. You finished %R with %C of %T. ",
               "#3 career early",
               "You finished %R. Next stop: %L on %W. ",
               "#4 career late",
               "You finished %R. The qualifiers are next."};
    all.push_back(s);

    // The standings' title and day line are the screen's own title: they sit
    // below the program menu's bar, which stays over the screens in a game.
    // The columns hold 18 whole rows of 16 pixels; each has its heading
    // above it (the screen's heading line 25517 stays empty).
    const std::vector<Control> standings = {
        Background(25500, ""),          Text(25501, 20, 60, 600, 330),
        Text(25503, 20, 28, 400, 28),   Button(25505, 500, 430, 110, 30, "Continue", GSHS_TRACK | GSHS_ENTER),
        Column(25506, 20, 90, 40, 288),   Column(25507, 70, 90, 160, 288),
        Column(25508, 240, 90, 160, 288), Column(25509, 410, 90, 40, 288),
        Column(25510, 460, 90, 64, 288),  Text(25512, 20, 400, 40, 24),
        Text(25513, 70, 400, 160, 24),  Text(25514, 240, 400, 160, 24),
        Text(25515, 410, 400, 40, 24),  Text(25516, 460, 400, 64, 24),
        Text(25517, 20, 60, 600, 24),   Text(25518, 430, 28, 190, 28),
        MarkerColumn(25521, 528, 90, 30, 288), ScrollBar(25522, 2, 90, 288, 25506),
        Label(25523, 20, 64, 40, 22, "#"),  Label(25524, 70, 64, 160, 22, "NAME"),
        Label(25525, 240, 64, 160, 22, "HOME TOWN"), Label(25526, 410, 64, 40, 22, "FISH"),
        Label(25527, 460, 64, 64, 22, "WEIGHT")};
    s = Base("Standings");
    s.controls = standings;
    s.texts = {"Standings",
               "#1",
               "DAILY STANDINGS",
               "#2",
               "FINAL STANDINGS",
               "#3",
               "CAREER STANDINGS",
               "!1",
               " "};
    all.push_back(s);
    s = Base("StandingsFinal");
    s.controls = standings;
    // The prize column ends where the list does, room for "$100000".
    s.controls.push_back(Column(25519, 562, 90, 58, 288));
    s.controls.push_back(Text(25520, 562, 400, 58, 24));
    s.controls.push_back(Label(25528, 562, 64, 58, 22, "PRIZE"));
    all.push_back(s);

    s = Base("CareerOptions");
    s.controls = {Background(20500, "Career Options"),
                  Label(20504, 40, 100, 180, 26, "Species"),
                  Label(20505, 40, 140, 180, 26, "Skill"),
                  Label(20506, 40, 180, 180, 26, "Format"),
                  Label(20507, 40, 260, 300, 26, "Left click: next"),
                  Label(20508, 40, 300, 300, 26, "Right click: back"),
                  Button(20509, 380, 420, 100, 30, "Start", GSHS_TRACK | GSHS_ENTER),
                  Button(20510, 500, 420, 100, 30, "Back", GSHS_TRACK | GSHS_ESCAPE),
                  Value(20511, 240, 100, 200, 26),
                  Value(20513, 240, 140, 200, 26),
                  Value(20515, 240, 180, 200, 26)};
    s.texts = {"Career", "#1", "Species", "Skill", "Format", "Left click: next", "Right click: back", "Start"};
    all.push_back(s);

    s = Base("CareerStandings");
    s.controls = {
        Background(25550, ""),                 Text(25551, 20, 60, 600, 330),
        Button(25556, 500, 430, 110, 30, "Continue", GSHS_TRACK | GSHS_ENTER),
        Text(25557, 20, 28, 400, 28),          Text(25558, 20, 60, 600, 24),
        Column(25559, 20, 90, 40, 288),          Column(25560, 70, 90, 180, 288),
        Column(25561, 260, 90, 180, 288),        Column(25562, 450, 90, 70, 288),
        Column(25563, 530, 90, 90, 288),         Text(25564, 20, 400, 40, 24),
        Text(25565, 70, 400, 180, 24),         Text(25566, 260, 400, 180, 24),
        Text(25567, 450, 400, 70, 24),         Text(25568, 530, 400, 90, 24)};
    all.push_back(s);

    s = Base("CareerQualifiers");
    s.controls = {Background(25450, "Qualifiers"), Text(25451, 40, 60, 560, 340),
                  Button(25452, 500, 420, 100, 30, "Continue", GSHS_TRACK | GSHS_ENTER), Text(25453, 40, 410, 200, 20)};
    s.texts = {"Qualifiers",
               "#1 in",
               "You are %E with %P points and go on to the final at %L on %W. ",
               "The leaders: %Q0, %Q1, %Q2, %Q3 and %Q4.",
               "#2 out",
               "You finished %E with %P points. The five who go on: %Q0, %Q1, %Q2, %Q3 and %Q4."};
    all.push_back(s);

    s = Base("Awards");
    s.controls = {
        Background(28199, "Awards"),    Button(28200, 460, 424, 150, 40, "Continue", GSHS_TRACK | GSHS_ENTER),
        Text(28201, 119, 380, 400, 40), Text(28202, 121, 380, 400, 40),
        Text(28203, 120, 380, 400, 40), {28204, GSIBTN_USER, 160, 60, 320, 240, 0, 4, 0, 0, 0, "", Look::kLabel}};
    s.fontHeight = -28;  // the name in large letters
    all.push_back(s);
    // Only its font is kept: the small letters of a long name.
    s = Base("AwardsSmall");
    s.controls = {Background(28297, ""), Text(28298, 0, 0, 10, 10)};
    all.push_back(s);
    return all;
}

// Made-up first and last names and towns, combined into 100 pairs a group.
std::vector<std::string> NpcNames() {
    const char* men[] = {"Arlo", "Bram", "Cody", "Dale", "Ezra", "Finn", "Gus", "Hank", "Ivo", "Jed"};
    const char* women[] = {"Abby", "Bess", "Cleo", "Dina", "Edie", "Faye", "Greta", "Hope", "Iris", "June"};
    const char* last[] = {"Brookner", "Carrow", "Dunmere", "Eskell", "Fallow",
                          "Gristed",  "Hollin", "Ivers",   "Jessop", "Kettering"};
    const char* towns[] = {"Pine Hollow, MN", "Redwater, AR",   "Stillbrook, WI", "Tallow Creek, TX", "Umber Falls, OR",
                           "Vireo, MI",       "Willet Bay, FL", "Yarrow, NE",     "Zephyr Lake, NY",  "Ashgrove, TN"};
    std::vector<std::string> out = {"@1 men"};
    for (int i = 0; i < 100; ++i) {
        out.push_back(std::string(men[i % 10]) + " " + last[i / 10]);
        out.push_back(towns[(i * 3) % 10]);
    }
    out.push_back("@2 women");
    for (int i = 0; i < 100; ++i) {
        out.push_back(std::string(women[i % 10]) + " " + last[(i / 10 + 3) % 10]);
        out.push_back(towns[(i * 7) % 10]);
    }
    return out;
}

// An award movie: a medal of the colour turning over a dark field for two
// seconds, to a rising chime, as large as the awards screen's frame. The game plays a movie in a buffer only when
// it has both a picture and a sound stream.
bool AwardMovie(Items* out, std::string* error, const std::string& name, u8 r, u8 g, u8 b) {
    constexpr int kWidth = 320, kHeight = 240, kFrames = 30, kRate = 11025;
    std::vector<std::vector<u8>> frames;
    for (int n = 0; n < kFrames; ++n) {
        std::vector<u8> rgb(kWidth * kHeight * 3, 20);
        const double squeeze = std::fabs(std::cos(n * 3.14159265358979 / kFrames)) * 80 + 8;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double dx = (x - kWidth / 2) / squeeze, dy = (y - kHeight / 2) / 80.0;
                if (dx * dx + dy * dy > 1) continue;
                u8* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
        frames.push_back(std::move(rgb));
    }
    avi::Video video;
    if (!avi::EncodedVideo(false, kWidth, kHeight, frames, &video)) {
        *error = name + ": the FFmpeg encoder is missing";
        return false;
    }
    std::vector<u8> chime(kRate * kFrames / 15);
    for (std::size_t i = 0; i < chime.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double pitch = 440.0 * (1.0 + 0.5 * std::floor(t * 3));  // three rising steps
        chime[i] = static_cast<u8>(128 + 36 * std::sin(2 * 3.14159265358979 * pitch * t) * (1.0 - t / 2.5));
    }
    const avi::Audio audio = avi::Pcm8Audio(kRate, chime);
    out->push_back({name, avi::BuildAvi(video, &audio)});
    return true;
}

}  // namespace

std::vector<std::string> CareerScreenMembers(const std::string& volume) {
    auto files = [](const char* stem, bool texts) {
        // Every screen has text controls and so its font.
        std::vector<std::string> m = {std::string(stem) + ".gsi", std::string(stem) + ".gsa",
                                      std::string(stem) + ".gsb", std::string(stem) + ".pal",
                                      std::string(stem) + ".gsf"};
        if (texts) m.push_back(std::string(stem) + ".gst");
        return m;
    };
    std::vector<std::string> m;
    auto add = [&](const std::vector<std::string>& more) { m.insert(m.end(), more.begin(), more.end()); };
    if (volume == "LakeInvite.gsv") {
        add(files("TournamentOptions", false));
        add(files("TournamentSchedule", true));
        add(files("TournamentStatus", true));
        add(files("Standings", true));
        add(files("StandingsFinal", false));
        add(files("CareerOptions", true));
        add(files("CareerStandings", false));
        add({"LakeInvite.pal", "LakeInviteCommon.pal", "NPCNames.gst", kMarkerTable});
    } else if (volume == "TournamentRules.gsv") {
        add(files("TournamentRules", true));
    } else if (volume == "LaunchWeighIn.gsv") {
        add(files("LaunchWeighIn", true));
        m.push_back("LakeInvite.pal");
    } else if (volume == "CareerQualifiers.gsv") {
        add(files("CareerQualifiers", true));
    } else if (volume == "Awards.gsv") {
        add(files("Awards", false));
        m.push_back("AwardsSmall.gsf");
    } else if (volume == "OpenGame.gsv") {
        add(files("OpenGame", false));
    } else if (volume == "SavedGame.gsv") {
        add(files("SavedGame", false));
    } else if (volume == "HallOfFame.gsv") {
        add(files("HallOfFame", false));
    }
    return m;
}

bool CareerScreenFiles(Items* out, std::string* error) {
    for (const Screen& s : Screens()) {
        std::vector<screendata::File> files;
        if (!screendata::BuildScreen(s, &files, error)) return false;
        for (screendata::File& f : files) {
            if (s.name == "AwardsSmall" && f.name != "AwardsSmall.gsf") continue;
            out->push_back({f.name, std::move(f.data)});
        }
    }
    // The family's two palettes: the sample colours, each with one green
    // (a shade the screens do not draw with) nudged so that the one a screen
    // installed can be told from the other and from the screen's own.
    for (const auto& [name, entry] : {std::pair{"LakeInvite.pal", kGreenRamp.first + 1},
                                      std::pair{"LakeInviteCommon.pal", kGreenRamp.first + 2}}) {
        std::vector<pal::Colour> colours;
        for (const Rgb& c : SampleColours()) colours.push_back({c.red, c.green, c.blue, 0});
        colours[static_cast<std::size_t>(entry)].red ^= 1;
        out->push_back({name, pal::BuildPalette(colours)});
    }
    out->push_back({kMarkerTable, MarkerTable()});
    Item names{"NPCNames.gst", {}};
    if (!gst::BuildTable(NpcNames(), &names.data, error)) return false;
    out->push_back(std::move(names));
    return AwardMovie(out, error, "Avis/Gold.Avi", 230, 190, 40) &&
           AwardMovie(out, error, "Avis/Silver.Avi", 200, 200, 210) &&
           AwardMovie(out, error, "Avis/Bronze.Avi", 180, 110, 50) &&
           AwardMovie(out, error, "Avis/Classic.Avi", 60, 140, 220);
}

}  // namespace mkdata
