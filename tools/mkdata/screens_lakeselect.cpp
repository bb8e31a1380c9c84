// The lake-select, lake conditions, conditions pop-up, clock and lake-view
// screens: their control tables (drawn by the screen data generator), the
// texts of "LakeConditions.gst" and "LakeConditionPopup.gst", the species
// descriptions "FishDescriptions.gst" and the species photos
// "LSSpeciesPhotos.gsa", packed into the volumes the screens open.
#include <string>
#include <vector>

#include "applib/bitmap.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/packedblock.h"
#include "applib/textentry.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "gst/gst_writer.h"
#include "gsv/gsv_writer.h"
#include "mkdata/mkdata.h"
#include "mkdata/screens_common.h"
#include "screendata/screendata.h"

namespace mkdata {

namespace {

using screendata::Control;
using screendata::Look;
using screendata::Screen;

// The species and their groups, in the order of the fishing simulation's table.
constexpr i32 kSpeciesCount = 33;
constexpr const char* kSpecies[kSpeciesCount] = {
    "Largemouth Bass", "Smallmouth Bass",  "White Bass",        "Rainbow Trout",    "Northern Pike",
    "Chain Pickerel",  "White Crappie",    "Black Crappie",     "Hybrid Striper",   "Channel Catfish",
    "Blue Catfish",    "Bluegill",         "Green Sunfish",     "Redeared Sunfish", "Flathead Catfish",
    "Pumpkinseed",     "Striped Bass",     "Walleye",           "Redbreast Sunfish", "White Catfish",
    "Yellow Perch",    "White Perch",      "Spotted Bass",      "Rock Bass",        "Sauger",
    "Muskellunge",     "Tiger Muskie",     "Brown Bullhead",    "Brown Trout",      "Atlantic Salmon",
    "Lake Trout",      "Lake Whitefish",   "Sacramento Perch"};
constexpr const char* kGroups[] = {"Black Bass", "Pike", "Perch", "Catfish", "Trout", "Panfish", "White Bass"};

constexpr u32 kButton = GSIBTN_ROLLOVER;
constexpr u32 kClick = GSHS_TRACK | GSHS_FOCUSABLE;

Control Btn(u32 id, i32 x, i32 y, i32 w, i32 h, const std::string& text, u32 flags = kClick) {
    return {id, kButton, x, y, w, h, flags, 3, 0, 0, 0, text, Look::kButton};
}
Control Label(u32 id, i32 x, i32 y, i32 w, i32 h, const std::string& text, u32 frames = 1) {
    return {id, GSIBTN_USER, x, y, w, h, 0, frames, 0, 0, 0, text, Look::kLabel};
}
// The screen's title where the whole-screen backgrounds put theirs (below
// the program menu's bar), drawn as the part of the background it covers:
// a picture per game type.
Control TitlePicture(u32 id, std::vector<std::string> texts) {
    Control c{id, GSIBTN_USER, 120, 30, 400, 28, 0, static_cast<u32>(texts.size()), 0, 0, 0, "", Look::kGradient};
    c.gradientOffset = 30;
    c.gradientSpan = 480;
    c.frameTexts = std::move(texts);
    return c;
}
Control Area(u32 id, i32 x, i32 y, i32 w, i32 h, u32 flags = 0) {
    return {id, GSIBTN_USER, x, y, w, h, flags, 0, 0, 0, 0, "", Look::kNone};
}
// A list box whose rows the screen gives, on the lists' row background.
Control List(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_LISTBOX, x, y, w, h, kClick, 0, 0, 0, 0, "", Look::kNone};
    c.fill = Shade(kTanRamp, 230);
    return c;
}
// A vertical scroll bar of two frames a part over the control it scrolls.
Control ScrollBar(u32 id, i32 x, i32 y, i32 h, u32 target) {
    Control c{id, GSIBTN_SCROLLBAR, x, y, 16, h, kClick, 2, 0, 0, 0, "", Look::kButton};
    c.target = target;
    return c;
}
// A wrapped text the screen writes.
Control WrappedText(u32 id, i32 x, i32 y, i32 w, i32 h, u32 bufferSize = 0) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, 0, 0, 0, 0, 0, "", Look::kNone};
    c.style = GSEDIT_WRAP;
    c.bufferSize = bufferSize;
    return c;
}
// A text the screen colours itself (a drawn text entry).
Control ColouredText(u32 id, i32 x, i32 y, i32 w, i32 h, const std::string& text) {
    return {id, GSIBTN_TEXTENTRY, x, y, w, h, GSHS_TRACK | GSHS_FOCUSABLE, 0, 0, 0, 0, text, Look::kNone};
}

// A skill radio text: a display over the screen's background (the screen
// colours it and repaints the background when its colour changes), centred
// in its rectangle.
Control RadioText(u32 id, i32 x, i32 y, i32 w, i32 h, const std::string& text) {
    Control c = ColouredText(id, x, y, w, h, text);
    c.style = GSEDIT_DISPLAY | GSEDIT_VCENTER | GSEDIT_CENTER_LINES;
    return c;
}

Screen LakeSelectScreen() {
    Screen s = NewScreen("LakeSelect");
    s.controls = {
        Background(25800, 640, 480, ""),
        Btn(25801, 600, 180, 24, 96, ">"),
        // The drawer opens below the title, which stands across the top.
        Area(25802, 330, 60, 300, 400),
        Btn(25804, 40, 330, 120, 28, "Lake Info"),
        Btn(25805, 170, 330, 120, 28, "Skill"),
        RadioText(25806, 40, 380, 80, 24, "Easy"),
        RadioText(25807, 125, 380, 80, 24, "Medium"),
        RadioText(25808, 210, 380, 80, 24, "Hard"),
        Btn(25809, 40, 430, 120, 32, "Fish", kClick | GSHS_ENTER),
        Btn(25810, 170, 430, 120, 32, "Back", kClick | GSHS_ESCAPE),
        TitlePicture(25811, {"Choose a Lake", "Choose a Tournament Lake"}),
        Btn(25812, 40, 290, 120, 28, "Species"),
        ScrollBar(25813, 292, 60, 83, 25823),
        ScrollBar(25814, 292, 200, 60, 25817),
        ScrollBar(25815, 292, 60, 220, 25823),
        List(25816, 40, 160, 250, 40),
        List(25817, 40, 200, 250, 60),
        List(25823, 40, 60, 250, 220),
    };
    return s;
}

Screen InfoPopout() {
    Screen s = NewScreen("LSInfoPopout");
    s.controls = {
        Background(25900, 300, 400, "Lake Information"),
        Btn(25904, 10, 40, 90, 24, "About"),
        Btn(25905, 105, 40, 90, 24, "Photos"),
        Btn(25906, 200, 40, 90, 24, "Map"),
        Btn(25907, 10, 360, 140, 24, "Species"),
        ScrollBar(25908, 276, 80, 260, 25909),
        WrappedText(25909, 10, 80, 262, 260),
        Area(25910, 54, 120, 192, 128),
        Btn(25911, 54, 260, 40, 24, "<"),
        Btn(25912, 206, 260, 40, 24, ">"),
        Area(25913, 50, 116, 200, 4),
        Area(25914, 50, 250, 200, 4),
    };
    return s;
}

Screen SpeciesPopout() {
    Screen s = NewScreen("LSSpeciesPopout");
    s.controls = {
        Background(26000, 300, 400, "Lake Species"),
        Area(26003, 54, 40, 192, 96),
        List(26004, 10, 140, 280, 80),
        Area(26005, 10, 224, 280, 4),
        WrappedText(26006, 10, 230, 262, 120),
        ScrollBar(26007, 276, 230, 120, 26006),
        Btn(26008, 10, 360, 90, 24, "About"),
        Btn(26009, 105, 360, 90, 24, "Photos"),
        Btn(26010, 200, 360, 90, 24, "Map"),
        Area(26011, 10, 140, 280, 20),
        WrappedText(26012, 10, 160, 280, 20),
        Area(26013, 10, 180, 280, 4),
        WrappedText(26014, 10, 186, 280, 38),
    };
    return s;
}

Screen SkillPopout() {
    Screen s = NewScreen("LSSkillPopout");
    s.controls.push_back(Background(26100, 300, 400, "Skill Settings"));
    // Every value joins the average that picks the skill level, which sets
    // how far the fish sense the boat, how much the line takes before it
    // breaks and whether a slack line lets the fish go: the sliders that
    // nothing else reads are named after those.
    const char* const labels[9] = {"Fish activity", "Fish senses",   "Fish caution",  "Fish numbers", "Line breaking",
                                   "Slack line",    "Fish fight",    "Fish strength", "Lure action"};
    // A slider is drawn by the screen: its knob's track lies left of the
    // point 180 pixels in; its name is a label beside it, wide enough for
    // the name on one line.
    for (u32 i = 0; i < 9; ++i)
        s.controls.push_back(Area(26101 + i, 124, 40 + static_cast<i32>(i) * 34, 160, 28, kClick));
    for (u32 i = 0; i < 9; ++i)
        s.controls.push_back(Label(26113 + i, 6, 40 + static_cast<i32>(i) * 34, 120, 28, labels[i]));
    s.controls.push_back(Btn(26110, 10, 360, 90, 28, "Easy"));
    s.controls.push_back(Btn(26111, 105, 360, 90, 28, "Medium"));
    s.controls.push_back(Btn(26112, 200, 360, 90, 28, "Hard"));
    return s;
}

std::vector<std::string> ConditionTexts() {
    std::vector<std::string> t = {"Lake conditions", "#1 Sky", "Sunny", "Partly Cloudy", "Overcast",
                                  "#2 Season", "Spring", "Summer", "Fall", "Winter",
                                  "#3 Time of day", "Morning", "Afternoon", "Evening", "#4 Wind speed", "Calm"};
    for (i32 mph = 5; mph <= 40; mph += 5) t.push_back(std::to_string(mph) + " MPH");
    for (const char* line : {"#5 Wind direction", "North", "Northeast", "East", "Southeast", "South", "Southwest",
                             "West", "Northwest", "#6 Air temperature"})
        t.push_back(line);
    for (i32 f = 40; f <= 100; f += 5) t.push_back(std::to_string(f) + " degrees");
    t.push_back("#7 Water temperature");
    for (i32 f = 40; f <= 80; f += 5) t.push_back(std::to_string(f) + " degrees");
    for (const char* line : {"#8 Water clarity", "Clear", "Lightly Stained", "Stained", "Murky", "Muddy",
                             "#9 Summary", "This", "with wind force", "On the water today", "the wind comes from the",
                             "quarter.", "Temperatures:", "air", " degrees,", "water", "and"})
        t.push_back(line);
    return t;
}

Screen ConditionsScreen() {
    Screen s = NewScreen("LakeConditions");
    s.controls.push_back(Background(26200, 640, 480, "Lake Conditions"));
    s.controls.push_back(Label(26201, 40, 40, 560, 24, "Set the conditions of the day"));
    s.controls.push_back(Btn(26202, 40, 430, 120, 32, "Back", kClick | GSHS_ESCAPE));
    // The selectors and their labels: the screen's remaining ids in order.
    const u32 selectors[8] = {26204, 26205, 26206, 26208, 26211, 26215, 26217, 26219};
    const u32 labels[8] = {26203, 26207, 26209, 26210, 26212, 26213, 26214, 26216};
    const char* const names[8] = {"Sky", "Season", "Time", "Wind", "Direction", "Air", "Water", "Clarity"};
    for (u32 i = 0; i < 8; ++i) {
        const i32 y = 80 + static_cast<i32>(i) * 40;
        // A selector is a text the screen writes (the name of its value) and colours.
        Control selector = ColouredText(selectors[i], 240, y, 200, 32, names[i]);
        selector.style = GSEDIT_DISPLAY | GSEDIT_VCENTER;
        // A mid tan: the value reads black at rest and white under the mouse.
        selector.fill = Shade(kTanRamp, 130);
        s.controls.push_back(selector);
        s.controls.push_back(Label(labels[i], 40, y, 180, 32, names[i]));
    }
    s.controls.push_back(Btn(26220, 480, 430, 120, 32, "Start", kClick | GSHS_ENTER));
    // The summary: the screen writes its six lines.
    Control summary{26221, GSIBTN_TEXTENTRY, 40, 80, 560, 320, 0, 0, 0, 0, 0, "", Look::kNone};
    summary.style = GSEDIT_WRAP;
    s.controls.push_back(summary);
    s.texts = ConditionTexts();
    return s;
}

Screen ConditionsPopup() {
    Screen s = NewScreen("LakeConditionsPopup");
    // The title label names the pop-up; the background carries no title of
    // its own, which would show below the label's.
    s.controls.push_back(Background(24000, 240, 300, ""));
    s.controls.push_back(Btn(24001, 200, 4, 32, 20, "X", kClick | GSHS_ESCAPE));
    // The title names the pop-up's state: a network guest's (no steps), a
    // player's, and the last day of a holes tournament's (the deadline).
    Control title = Label(24002, 8, 4, 180, 20, "", 3);
    title.frameTexts = {"Conditions", "Conditions", "Weigh-in"};
    s.controls.push_back(title);
    // Each step button with the name of what it steps beside it.
    const char* const names[8] = {"Time", "Sky", "Season", "Wind", "From", "Air", "Water", "Clarity"};
    for (u32 i = 0; i < 8; ++i) {
        const i32 y = 60 + static_cast<i32>(i) * 28;
        s.controls.push_back(Btn(24003 + i, 8, y, 24, 24, "+"));
        s.controls.push_back(Label(24021 + i, 36, y, 70, 24, names[i]));
    }
    // The read-outs: texts the pop-up writes, redrawn on every mouse pass,
    // dark on a light face.
    auto readout = [](u32 id, i32 x, i32 y, i32 w, i32 h) {
        Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone};
        c.style = GSEDIT_DISPLAY | GSEDIT_VCENTER;
        c.fill = Shade(kTanRamp, 220);
        return c;
    };
    for (u32 i = 0; i < 8; ++i) s.controls.push_back(readout(24011 + i, 110, 60 + static_cast<i32>(i) * 28, 122, 24));
    s.controls.push_back(readout(24019, 8, 30, 224, 24));
    s.controls.push_back(readout(24020, 8, 280, 224, 16));
    return s;
}

std::vector<std::string> PopupTexts() {
    return {"Conditions", "#1 Sky",   "Sunny", "Partly Cloudy", "Overcast", "#2 Season", "Spring", "Summer", "Fall",
            "Winter",     "#3 Part",  "Morning", "Afternoon", "Evening", "#4", "-", "#5 Wind", "North", "Northeast",
            "East", "Southeast", "South", "Southwest", "West", "Northwest", "#6", "-", "#7", "-", "#8 Clarity",
            "Clear", "Lightly Stained", "Stained", "Murky", "Muddy"};
}

// The tournament clock's gauge of the time left before the weigh-in: a bar
// in a dark frame, full at the start of the day (frame 0) and emptying from
// the right a step a frame, down to none left (the last frame).
constexpr char kGaugeTable[] = "ClockGauge.gsb";
constexpr i32 kGaugeFrames = 26, kGaugeWidth = 144, kGaugeHeight = 16;

Bytes GaugeTable() {
    const u8 frame = Shade(kTanRamp, 60), left = Shade(kGreenRamp, 170), gone = Shade(kGreyRamp, 40);
    const i32 stride = BitmapStride(1, kGaugeWidth), inner = kGaugeWidth - 4;
    gsb::RawGsb table;
    for (const Rgb& c : SampleColours()) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    for (i32 f = 0; f < kGaugeFrames; ++f) {
        std::vector<u8> rows(static_cast<std::size_t>(stride) * kGaugeHeight, frame);
        const i32 end = 2 + inner * (kGaugeFrames - 1 - f) / (kGaugeFrames - 1);
        for (i32 y = 2; y < kGaugeHeight - 2; ++y)
            for (i32 x = 2; x < kGaugeWidth - 2; ++x)
                rows[static_cast<std::size_t>(y) * stride + x] = x < end ? left : gone;
        table.bitmaps.push_back({static_cast<u32>(kGaugeWidth), static_cast<u32>(kGaugeHeight),
                                 gsb::PackBlock(rows, PACK_LZ)});
    }
    return gsb::BuildGsb(table);
}

Screen ClockScreen(const std::string& name, bool gauge) {
    Screen s = NewScreen(name);
    s.controls.push_back(Background(25000, 160, gauge ? 80 : 56, "Clock"));
    s.controls.push_back(Btn(25001, 128, 4, 28, 18, "X"));
    // The time of day, a text the clock writes (centred on its tan strip),
    // below the title.
    Control time{25002, GSIBTN_TEXTENTRY, 8, 32, 144, 20, 0, 0, 0, 0, 0, "", Look::kNone};
    time.style = GSEDIT_DISPLAY | GSEDIT_VCENTER | GSEDIT_CENTER_LINES;
    time.fill = Shade(kTanRamp, 220);
    s.controls.push_back(time);
    if (gauge) {
        Control bar = Label(25003, 8, 56, kGaugeWidth, kGaugeHeight, "", kGaugeFrames);
        bar.pictureTable = kGaugeTable;
        s.controls.push_back(bar);
    }
    return s;
}

Screen VirtualLakeScreen() {
    Screen s = NewScreen("VirtualLake");
    s.controls.push_back(Background(23000, 320, 240, "Loading the lake"));
    return s;
}

std::vector<std::string> FishDescriptions() {
    std::vector<std::string> t = {"Fish descriptions"};
    for (i32 s = 0; s < kSpeciesCount; ++s) {
        t.push_back(std::string("$") + kSpecies[s]);
        t.push_back(std::string("The ") + kSpecies[s] + " of our sample lakes.");
    }
    for (const char* group : kGroups) {
        t.push_back(std::string("#") + group);
        t.push_back(std::string("The fish of the ") + group + " group.");
    }
    return t;
}

// One picture per species (tag species + 1000): a body and a tail.
Bytes SpeciesPhotos() {
    gsa::Anim anim;
    anim.width = 192;
    anim.height = 96;
    for (i32 s = 0; s < kSpeciesCount; ++s) {
        gsa::Events e;
        e.Rect(0, 0, 192, 96, Shade(kBlueRamp, 200), gsa::Events::Filled(Shade(kBlueRamp, 200)));
        const u32 body = Shade(s % 2 ? kGreenRamp : kTanRamp, 60 + s * 5);
        e.Rect(40, 32, 100, 32, Shade(kGreyRamp, 20), gsa::Events::Filled(body));
        e.Rect(140, 24, 24, 48, Shade(kGreyRamp, 20), gsa::Events::Filled(body));
        gsa::Frame frame;
        frame.width = 192;
        frame.height = 96;
        frame.events = e.words;
        anim.tags.push_back({static_cast<u16>(anim.frames.size()), static_cast<u16>(1000 + s)});
        anim.frames.push_back(frame);
    }
    return gsa::BuildGsa(anim);
}

}  // namespace

bool LakeSelectScreenFiles(Items* out, std::string* error) {
    Bytes descriptions;
    if (!gst::BuildTable(FishDescriptions(), &descriptions, error)) return false;
    if (!PackScreens("LakeSelect.gsv", {LakeSelectScreen(), InfoPopout(), SpeciesPopout(), SkillPopout()},
                     {{"FishDescriptions.gst", descriptions}, {"LSSpeciesPhotos.gsa", SpeciesPhotos()}}, out, error))
        return false;
    if (!PackScreens("LakeConditions.gsv", {ConditionsScreen()}, {}, out, error)) return false;
    Bytes popupTexts;
    if (!gst::BuildTable(PopupTexts(), &popupTexts, error)) return false;
    if (!PackScreens("LakeConditionsPopup.gsv", {ConditionsPopup()}, {{"LakeConditionPopup.gst", popupTexts}}, out,
                     error))
        return false;
    if (!PackScreens("GameClock.gsv", {ClockScreen("GameClock", false), ClockScreen("TourneyClock", true)},
                     {{kGaugeTable, GaugeTable()}}, out, error))
        return false;
    return PackScreens("VirtualLake.gsv", {VirtualLakeScreen()}, {}, out, error);
}

}  // namespace mkdata
