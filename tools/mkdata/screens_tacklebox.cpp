// The tackle box's sample files, all in "TackleBox.gsv": the box's window
// and its four page interfaces (through the screen data generator), the
// picture tables the box holds while it builds the pages, and the page texts
// "LureSelect.gst" and "RodSelect.gst". The lure catalogue below is the
// fishing library's (model names, option flags, colour and trailer names);
// a test of the screens checks the two agree. The lure and trailer pictures
// are drawn from the lure shapes' bodies and colours (lure_pictures.h); the
// pages' picture controls show the frames of those shared tables. The cast
// movies come with the other sample movies (movie_files.cpp).
#include <sstream>
#include <utility>

#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/textentry.h"
#include "gst/gst_writer.h"
#include "mkdata/lure_pictures.h"
#include "mkdata/mkdata.h"
#include "screendata/screendata.h"

namespace mkdata {

namespace {

// One line per model: "M <flags> <name>|<colour>|...", then one per trailer:
// "T <name>|<colour>|...". Flags: 1 rattle, 2 size, 4 trailer, 16 << (rig - 1)
// each allowed rig.
constexpr char kCatalogue[] = R"(M 1 Shallow Diver|Chrome/Blue|Chrome/Black|BlueGill|Yellow Perch|Baby Bass|Threadfin Shad|Brown Crawdad|Red Shad|Fire Tiger|Green Crawdad
M 1 Medium Diver|Chrome/Blue|Chrome/Black|BlueGill|Yellow Perch|Baby Bass|Threadfin Shad|Brown Crawdad|Texas Red|Fire Tiger
M 1 Deep Diver|Chrome/Blue|Chrome/Black|BlueGill|Yellow Perch|Baby Bass|Tennessee Shad|Brown Crawdad|Red Shad|Fire Tiger
M 1 Stretch Diver|Chrome/Blue|Chrome/Black|Gold Metallic|Perch|Glitter Shad|Fire Tiger|Flame Red|Clown
M 1 Lipless|Chrome/Blue|Chrome/Black|Shiner|Threadfin Shad|Golden Perch|Baby Bass|Texas Red|Fire Tiger|Pumpkin Pepper
M 3 Popper|Chrome/Blue|Chrome/Black|Threadfin Shad|Ghost Shad|Bream|Baby Bass|Chartreuse/White|Fire Tiger
M 3 Minnow Bait|Chrome/Blue|Chrome/Black|Gold/Black|Baby Bass|Rainbow|Orange|Fire Tiger|Green Glitter
M 0 Walking Bait|Silver Flitter Shad|Gold Shad|Baby Bass|Red Head|Fire Tiger|Black Minnow|Blue
M 0 Prop Bait|Clear/Red|Chrome/Black|Chrome/Blue|Yellow/Red|Frog|Fire Tiger|Yellow/Black|Orange
M 1 Frog|Black|Brown|Pumpkin|Red|Green|Chartreuse|White
M 2 Buzzbait|Silver/Silver|Silver/Black|Silver/Chartreuse|Silver Chartreuse/White|White/White|Chartreuse/Chartreuse|Black/Blue|Gold/Black|Gold/Chartreuse|Gold Chartreuse/White
M 0 Jumbo Plugs|Rainbow|Silver|Sucker|Fire Tiger|Chartreuse|Red|Red/White|Orange/Gold
M 7 Rubber Jig|Black|Black/Blue|Black/Chartreuse|Watermelon|Brown|Pumpkin|Green Pumpkin|Orange Pumpkin|Blue|White
M 6 Hair Jig|Black|Brown|Blue|Red|Orange|Yellow
M 1011 Curl Tail Worm|Black|Pumpkin|Tequila Sunrise|Watermelon|Electric Green|Black Fire|Motor Oil|Xmas Cider|Blue Fire|Red Shad
M 497 Finesse Worm|Pumpkinseed|Plum|Camo|Electric Grape|Green Pumpkin|Xmas Cider|Melon Pepper|Smoke
M 1009 Floating Worm|White|Bubble Gum|Methiolate|Yellow|Purple|Blue Pearl|Lime|Pumpkin|Salt/Pepper
M 1011 Rib Worm|Pumpkin Pepper|Pumpkin Orange|Pumpkin Sparkle|Plum/Blue Flake|Junebug|Black/Red Flake|Black/Blue Tail|Pink/Chartreuse Tail|Silver/Blue|Tomato
M 1009 Flat Worm|Black|Orange/Chartreuse|Oxblood|Electric Grape|Junebug|Camo|Saltpepper|Bluegill|Green Weenie|Cinnamon
M 97 French Fry|Watermelon|Chartreuse Pepper|Pumpkin|Smoke Sparkle|Motor Oil|Green Pumpkin|Bluegill|Green/Pearl|Pink/Blue|Brown
M 483 Grub|Clear/Silver|White|Clear Chartreuse|Chartreuse Sparkle|Pumpkinseed|Smoke|Camo|Rootbeer Gold
M 481 Skirt Grub|Clear Sparkle|Smoke Pepper|Chartreuse Pepper|Electric Green Pumpkin|Watermelon|Root Beer|Pumpkinseed|Brown Pepper|Junebug|Black/Blue Flake
M 483 Tube|Chartreuse Glitter|Pearl|Watermelon|Camo|Pumpkinseed|Salt Pepper|Red Shad|Firecracker
M 499 Lizard|Black Red Flake|Pumpkin|Pumpkin Green|Black/Chartreuse|Pumpkin/Chartreuse|Black/Blue Tail|Black|Purple Flake|Purple Glitter|Pink/Chartreuse
M 483 Crawdad|Black|Black/Chartreuse|Brown Pepper|Pumpkin Pepper|Pumpkin/Chartreuse|Plum|Junebug|Green/Orange|Pumpkin/Orange
M 113 Soft Jerk Bait|Black|Black Neon Shad|Smoke|Pumpkinseed|Red Shad|Chartreuse Pepper|Methiolate|White|Bubble Gum
M 2 Jigging Spoon|Silver|Gold|Silver/Blue|Silver/Chartreuse|Rainbow|Perch|Silver/Red|Pearl Glow
M 6 Weedless Spoon|Silver|Gold|Perch|Fire Tiger|Red/White|Black
M 6 Weedless Skirt|Silver/White|Silver/Black|Silver/Brown|Gold/Chartreuse|Gold/Brown|Red/White|Red/Brown|Firetiger/Chartreuse|Firetiger/White|Black
M 2 Casting Spoon|Nickel|Brass|Copper|Nickel/Blue|Red/White|Red|Black/White|Chartreuse|Black Perch|Hot Mackerel
M 6 Colorado|Silver/White|Silver/Pumpkin|Silver/Chartreuse|Silver/Black|Silver/Black Chartreuse|Gold/White/Chartreuse|Gold/Chartreuse|Gold/Black|Chartreuse/Chartreuse|White/White
M 6 Willow|Silver/White|Silver/Chartreuse|Silver/Black|Gold/Gold|Gold/Chartreuse|Gold/Black|Gold/White|Gold/Fire Tiger|Chartreuse|White
M 6 Tandem|White|Fire Tiger|Black Shad|Silver|Blue Shad|Chartreuse/White|Chartreuse|White/White
M 6 Double Willow|Blue Shad|Silver/White|Silver/Black|Gold/Red|Gold/White|Gold/Chartreuse/White|Fire Tiger|Chartreuse|White|Shiner
M 2 In-Line Spinner|Silver|Gold|Hot Red|Gold/Black|Silver/Yellow|White|Rainbow|Red/White|Black/Yellow|Copper/Purple
M 2 TailSpinner|Silver|Blue/White|Black/White|Chartreuse|Chartreuse/Black|Chartreuse/Blue|Pearl/Red|Hot Red
T Curl Tail Worm|Black|Pumpkin|Tequila Sunrise|Watermelon|Electric Green|Black Fire|Motor Oil|Xmas CIder|Blue/Fire|Red/Shad
T Floating Worm|White|Bubble Gum|Methiolate|Yellow|Purple|Blue Pearl|Lime|Pumpkin|Salt/Pepper
T Rib Worm|Pumpkin Pepper|Pumpkin Orange|Pumpkin Sparkle|Plum/Blue Flake|Junebug|Black/Red Flake|Black/Blue Tail|Pink/Chartreuse Tail|Silver/Blue|Tomato
T Flat Worm|Black|Orange/Chartreuse|Oxblood|Electric Grape|Junebug|Camo|Saltpepper|Bluegill|Green Weenie|Cinnamon
T Grub|Clear/Silver|White|Clear Chartreuse|Chartreuse Sparkle|Pumpkinseed|Smoke|Camo|Rootbeer Gold
T Crawdad|Black|Black/Chartreuse|Brown Pepper|Pumpkin Pepper|Pumpkin/Chartreuse|Plum|Junebug|Green/Orange|Pumpkin/Orange
T Pig|Black|Blue|Purple|Black/Chartreuse|Pumpkin/Chartreuse|Pumpkin|Brown|Brown/Orange|White
T Twintail|SaltPepper/Pumpkin|Black|Purple|Chartreuse|Yellow|White|Brown/Orange
T Eel|Black|White|Chartreuse)";

constexpr int kFamilyCounts[6] = {5, 7, 2, 12, 4, 6};
const char* const kRigNames[6] = {"Weightless", "Split Shot", "Carolina", "Texas", "JigHead", "Wacky"};

struct Record {
    int flags = 0;
    std::string name;
    std::vector<std::string> colours;
};

void ReadCatalogue(std::vector<Record>* models, std::vector<Record>* trailers) {
    std::istringstream in(kCatalogue);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 3) continue;
        Record r;
        std::string rest = line.substr(2);
        if (line[0] == 'M') {
            const std::size_t blank = rest.find(' ');
            r.flags = std::stoi(rest.substr(0, blank));
            rest = rest.substr(blank + 1);
        }
        std::istringstream fields(rest);
        std::string field;
        std::getline(fields, r.name, '|');
        while (std::getline(fields, field, '|')) r.colours.push_back(field);
        (line[0] == 'M' ? models : trailers)->push_back(std::move(r));
    }
}

screendata::Screen BaseScreen(const std::string& name) {
    screendata::Screen s;
    s.name = name;
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < colours.size(); ++i)
        s.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    s.colours = {Shade(kGreyRamp, 235), Shade(kTanRamp, 230), Shade(kRedRamp, 200), Shade(kBlueRamp, 60),
                 Shade(kBlueRamp, 150), Shade(kGreyRamp, 130), Shade(kGreyRamp, 220), Shade(kGreyRamp, 40)};
    return s;
}

using screendata::Control;
using screendata::Look;
constexpr u32 kToggle = 7;  // the game's toggle button
constexpr int kPictureWidth = 100, kPictureHeight = 60;  // the lure and trailer pictures
constexpr u32 kUser = 0;
// A plain push button: it hears the mouse only over itself, so it carries no
// tracking flag (with one it would take every press made anywhere while the
// box is open).
constexpr u32 kPush = 1;

// A label the page writes its text into: a drawn one-line text display on
// the face colour, which the pages colour by its state.
Control Label(u32 id, int x, int y, int width, int height, const char* text) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, width, height, GSHS_TRACK, 0, 0, 0, 0, text, Look::kNone};
    c.style = GSEDIT_DISPLAY | GSEDIT_VCENTER;
    c.fill = Shade(kGreyRamp, 130);
    c.bufferSize = 64;
    return c;
}

// A page's background: the box's gradient over the page area (the box's
// rows 34 to 299 between its two rules; the pages lie 17, 48 off the box in
// the files), under the labels, so that a label whose text changes or that
// is hidden is repainted on it.
Control PageBackground(u32 id) {
    Control c{id, kUser, 17 + 8, 48 + 34, 344, 266, 0, 1, 0, 0, 0, "", Look::kGradient};
    c.gradientOffset = 34;
    c.gradientSpan = 330;
    return c;
}

// The lure and trailer pages' narrower letters: their colour names run to 23
// characters ("Silver Chartreuse/White") in a column beside the models.
void NarrowFont(screendata::Screen* s) {
    s->fontHeight = -13;
    s->fontWidth = 5;
}

// A row of labels: count controls from id, `step` pixels apart downwards.
void LabelRow(screendata::Screen* s, u32 id, int count, int x, int y, int width, int step, const char* text) {
    for (int i = 0; i < count; ++i) s->controls.push_back(Label(id + static_cast<u32>(i), x, y + i * step, width, 16, text));
}

bool Build(const screendata::Screen& s, Items* out, std::string* error, bool keepAll) {
    std::vector<screendata::File> files;
    if (!screendata::BuildScreen(s, &files, error)) {
        if (error) *error = s.name + ": " + *error;
        return false;
    }
    for (screendata::File& f : files) {
        // A picture table keeps only its bitmaps.
        if (!keepAll && f.name != s.name + ".gsb") continue;
        out->push_back({f.name, std::move(f.data)});
    }
    return true;
}

// A table of `count` drawn pictures, one per index.
bool PictureTable(const std::string& name, int count, Items* out, std::string* error) {
    screendata::Screen s = BaseScreen(name);
    s.controls.push_back({1, kUser, 0, 0, 64, 40, 0, static_cast<u32>(count), 0, 0, 0, name, Look::kLabel});
    return Build(s, out, error, false);
}

}  // namespace

std::vector<std::string> LureSelectTexts() {
    std::vector<Record> models, trailers;
    ReadCatalogue(&models, &trailers);
    std::vector<std::string> t = {"*Lure catalogue", "*Family counts"};
    for (int c : kFamilyCounts) t.push_back(std::to_string(c));
    for (const Record& m : models) {
        t.push_back("!" + m.name);
        t.push_back(std::to_string(m.colours.size()));
        t.push_back(std::to_string(m.flags));
        t.push_back(m.name);
        for (const std::string& c : m.colours) t.push_back(c);
    }
    t.push_back("$Rigs");
    for (const char* r : kRigNames) t.push_back(r);
    t.insert(t.end(), {"$No trailer", "1", "-", "None", "None"});
    for (const Record& r : trailers) {
        t.push_back("$" + r.name);
        t.push_back(std::to_string(r.colours.size()));
        t.push_back("-");
        t.push_back(r.name);
        for (const std::string& c : r.colours) t.push_back(c);
    }
    return t;
}

std::vector<std::string> RodSelectTexts() {
    // Rod names per type, then the line tests of each type's four rod slots.
    const std::vector<std::vector<std::string>> rods = {
        {"5.5 ft. Light", "6.0 ft. Medium", "7.0 ft. Heavy"},
        {"6.0 ft. Light", "6.5 ft. Medium", "7.0 ft. Heavy", "7.0 ft. Extra Heavy"},
        {"6.5 ft. Medium", "7.0 ft. Heavy"}};
    const std::vector<std::vector<int>> lines = {{4, 6, 8, 10},         {8, 10, 12, 14, 17},   {12, 14, 17, 20, 25},
                                                 {},                    {8, 10, 12, 14},       {10, 12, 14, 17, 20},
                                                 {14, 17, 20, 25, 30},  {17, 20, 25, 30, 40}, {10, 12, 17, 20, 25},
                                                 {12, 17, 20, 25, 30},  {},                    {}};
    std::vector<std::string> t = {"Rod select"};
    for (std::size_t k = 0; k < rods.size(); ++k) {
        t.push_back("#Type " + std::to_string(k));
        for (const std::string& r : rods[k]) t.push_back(r);
    }
    t.push_back("#");  // ends the last type's names
    for (std::size_t slot = 0; slot < lines.size(); ++slot) {
        t.push_back("!Rod " + std::to_string(slot));
        for (int pounds : lines[slot]) t.push_back(std::to_string(pounds) + " lb. Test");
    }
    t.push_back("!");
    return t;
}

std::vector<std::string> TackleBoxMembers() {
    std::vector<std::string> members;
    for (const char* stem : {"TackleBox", "LureSelect", "TrailerSelect", "RodSelect", "CastSelect"})
        for (const char* ext : {".gsi", ".gsa", ".gsb", ".pal"}) members.push_back(std::string(stem) + ext);
    // The pages with labels carry the font the labels are drawn in.
    for (const char* stem : {"LureSelect", "TrailerSelect", "RodSelect"}) members.push_back(std::string(stem) + ".gsf");
    for (const char* name : {"LureSelectPics.gsb", "TrailerSelectPics.gsb", "CastSelectInfo.gsb", "RodSelectRods.gsb",
                             "LureSelect.gst", "RodSelect.gst"})
        members.push_back(name);
    return members;
}

bool TackleBoxFiles(Items* out, std::string* error) {
    std::vector<Record> models, trailers;
    ReadCatalogue(&models, &trailers);
    int lurePictures = 0, trailerPictures = 1;
    for (const Record& m : models) lurePictures += static_cast<int>(m.colours.size());
    for (const Record& t : trailers) trailerPictures += static_cast<int>(t.colours.size());

    // The window: background, the two redrawn controls, the tabs and close.
    screendata::Screen box = BaseScreen("TackleBox");
    box.controls = {
        // No title: the tab row is the box's heading.
        {26500, kUser, 0, 0, 360, 330, GSHS_TRACK, 1, 0, 0, 0, "", Look::kGradient},
        {26501, kUser, 8, 30, 344, 4, 0, 0, 0, 0, 0, "", Look::kNone},
        {26502, kUser, 8, 300, 344, 4, 0, 0, 0, 0, 0, "", Look::kNone},
        {26503, kToggle, 20, 6, 60, 20, GSHS_TRACK, 3, 0, 0, 0, "Rod", Look::kButton},
        {26504, kToggle, 90, 6, 60, 20, GSHS_TRACK, 3, 0, 0, 0, "Lure", Look::kButton},
        {26505, kToggle, 160, 6, 60, 20, GSHS_TRACK, 3, 0, 0, 0, "Cast", Look::kButton},
        {26506, kPush, 300, 6, 50, 20, 0, 3, 0, 0, 0, "Close", Look::kButton},
    };
    if (!Build(box, out, error, true)) return false;

    // The pages lie at (17, 48) in the files; the box moves them by (-17, -48)
    // into its page area below the tabs.
    constexpr int kX = 17 + 10, kY = 48 + 40;
    screendata::Screen lure = BaseScreen("LureSelect");
    NarrowFont(&lure);
    lure.controls.push_back(PageBackground(26599));
    lure.controls.push_back({26600, kUser, kX + 234, kY + 150, kPictureWidth, kPictureHeight, 0,
                             static_cast<u32>(lurePictures), 0, 0, 0, "Lure", Look::kLabel});
    lure.controls.back().pictureTable = "LureSelectPics.gsb";
    const char* families[6] = {"Crank", "Top", "Jig", "Soft", "Spoon", "Spin"};
    for (int f = 0; f < 6; ++f)
        lure.controls.push_back({26601 + static_cast<u32>(f), kToggle, kX + f * 55, kY, 52, 18, GSHS_TRACK, 3, 0, 0, 0,
                                 families[f], Look::kButton});
    LabelRow(&lure, 26608, 12, kX, kY + 24, 104, 16, "Model");
    lure.controls.push_back({26620, kToggle, kX + 234, kY + 216, 100, 18, GSHS_TRACK, 6, 0, 0, 0, "Trailer",
                             Look::kButton});
    // The colours are as wide as their longest name ("Silver Chartreuse/White").
    LabelRow(&lure, 26622, 12, kX + 106, kY + 24, 126, 16, "Colour");
    lure.controls.push_back(Label(26635, kX + 235, kY + 24, 44, 16, "Rattle"));
    lure.controls.push_back(Label(26636, kX + 235, kY + 40, 44, 16, "None"));
    const char* sizes[3] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; ++i)
        lure.controls.push_back(Label(26638 + static_cast<u32>(i), kX + 281, kY + 24 + i * 16, 56, 16, sizes[i]));
    LabelRow(&lure, 26642, 6, kX + 234, kY + 60, 100, 14, "Rig");
    lure.controls.push_back(Label(26648, kX, kY + 220, 220, 16, ""));
    lure.controls.back().flags = 0;
    lure.controls.push_back({26649, kUser, kX, kY + 236, 10, 10, 0, 0, 0, 0, 0, "", Look::kNone});
    if (!Build(lure, out, error, true)) return false;

    screendata::Screen trailerList = BaseScreen("TrailerSelect");
    NarrowFont(&trailerList);
    trailerList.controls.push_back({26650, kUser, kX, kY + 24, 230, 190, 0, 1, 0, 0, 0, "", Look::kGradient});
    trailerList.controls.push_back({26651, kUser, kX + 230, kY + 150, kPictureWidth, kPictureHeight, 0,
                                    static_cast<u32>(trailerPictures), 0, 0, 0, "Trailer", Look::kLabel});
    trailerList.controls.back().pictureTable = "TrailerSelectPics.gsb";
    LabelRow(&trailerList, 26652, 10, kX, kY + 28, 104, 16, "Trailer");
    LabelRow(&trailerList, 26662, 11, kX + 106, kY + 28, 124, 16, "Colour");
    if (!Build(trailerList, out, error, true)) return false;

    screendata::Screen rod = BaseScreen("RodSelect");
    rod.controls.push_back(PageBackground(26699));
    const char* types[3] = {"Spinning", "Casting", "Flipping"};
    for (int t = 0; t < 3; ++t)
        rod.controls.push_back({26700 + static_cast<u32>(t), kToggle, kX + t * 90, kY, 85, 20, GSHS_TRACK, 3, 0, 0, 0,
                                types[t], Look::kButton});
    LabelRow(&rod, 26704, 4, kX, kY + 30, 140, 18, "Rod");
    LabelRow(&rod, 26708, 5, kX + 150, kY + 30, 120, 18, "Line");
    rod.controls.push_back({26713, kUser, kX, kY + 150, 300, 60, 0, 8, 0, 0, 0, "Rod", Look::kLabel});
    if (!Build(rod, out, error, true)) return false;

    screendata::Screen cast = BaseScreen("CastSelect");
    cast.controls.push_back({26800, kPush, kX + 230, kY + 200, 90, 20, 0, 3, 0, 0, 0, "Replay", Look::kButton});
    const char* casts[7] = {"Flip", "Underhand", "Pitch", "Skip", "Sidearm", "Overhand", "Two-Handed"};
    for (int c = 0; c < 7; ++c)
        cast.controls.push_back({26801 + static_cast<u32>(c), kToggle, kX, kY + c * 24, 110, 20, GSHS_TRACK, 3, 0, 0,
                                 0, casts[c], Look::kButton});
    cast.controls.push_back({26808, kUser, kX + 120, kY, 200, 30, 0, 7, 0, 0, 0, "Cast", Look::kLabel});
    cast.controls.push_back({26809, kUser, kX + 120, kY + 40, 160, 120, GSHS_TRACK, 7, 0, 0, 0, "Movie", Look::kLabel});
    if (!Build(cast, out, error, true)) return false;

    // One lure picture per model colour, one trailer picture per trailer
    // colour after the empty one, each the size of its picture control.
    const std::vector<LureFigure> lures = LureFigures(), trailerFigures = TrailerFigures();
    if (static_cast<int>(lures.size()) != lurePictures || static_cast<int>(trailerFigures.size()) != trailerPictures) {
        if (error) *error = "TackleBox: the lure shapes' colours do not match the catalogue's";
        return false;
    }
    out->push_back({"LureSelectPics.gsb", LurePictureTable(lures, kPictureWidth, kPictureHeight)});
    out->push_back({"TrailerSelectPics.gsb", LurePictureTable(trailerFigures, kPictureWidth, kPictureHeight)});
    if (!PictureTable("CastSelectInfo", 7, out, error) || !PictureTable("RodSelectRods", 8, out, error)) return false;

    for (const auto& [name, texts] : {std::pair{std::string("LureSelect.gst"), LureSelectTexts()},
                                      std::pair{std::string("RodSelect.gst"), RodSelectTexts()}}) {
        Item item{name, {}};
        if (!gst::BuildTable(texts, &item.data, error)) return false;
        out->push_back(std::move(item));
    }
    return true;
}

}  // namespace mkdata
