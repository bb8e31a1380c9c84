// The program's compiled-in resources: the "ProgramMenu" menu template (the
// command vocabulary of the shell: every item id is a command id), the
// "ProgramMenu" accelerator table and the cursors, all registered for the
// program's module.
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/programmenu.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/user_menu.h"

namespace {

using win::MF_CHECKED;
using win::MF_GRAYED;

// One entry of the menu tree: a command item, a separator (no text) or a
// pop-up (children not empty).
struct Entry {
    // Flatten passes this string's own buffer on as the template item's text, so an entry must be
    // neither moved nor destroyed while the flattened items are still in use.
    std::string text;
    // Stays 0 for separators and pop-ups. A pop-up therefore has no command to be found by and has
    // to be reached by its position in its parent, which makes the order of entries significant.
    u16 id = 0;
    // Holds the starting state, MF_CHECKED or MF_GRAYED. The structural bits are added elsewhere:
    // MF_POPUP by Popup and MF_END by Flatten.
    u16 flags = 0;
    // Entry is still an incomplete type here, which std::vector accepts as an element type since
    // C++17. Order is display order and also template order.
    std::vector<Entry> children;
};

Entry Item(u16 id, std::string text, u16 flags = 0) { return Entry{std::move(text), id, flags, {}}; }
// Every member keeps its default, and the empty text makes Flatten write a null string. The id is
// 0 and there are no flags, except MF_END when the separator closes its level.
Entry Separator() { return Entry{}; }
// The children must not be empty: MF_POPUP is set regardless, and Flatten would then write no
// items after the pop-up, so a reader of the template would take the entries that follow as its
// contents.
Entry Popup(std::string text, std::vector<Entry> children, u16 flags = 0) {
    return Entry{std::move(text), 0, static_cast<u16>(flags | win::MF_POPUP), std::move(children)};
}
// Items first .. first + count - 1 labelled "1" .. count; the item at
// checkedIndex (0-based, -1 none) starts checked.
std::vector<Entry> Numbered(u16 first, int count, int checkedIndex = -1) {
    // Numbered(51000, 9, 4) gives ids 51000 to 51008 labelled "1" to "9", with 51004, labelled
    // "5", checked. With the default of -1 no index matches, so nothing starts checked.
    std::vector<Entry> items;
    for (int i = 0; i < count; ++i)
        items.push_back(Item(static_cast<u16>(first + i), std::to_string(i + 1), i == checkedIndex ? MF_CHECKED : 0));
    return items;
}

// ---- rods -----------------------------------------------------------------------------------

struct RodModel {
    const char* label;
    // A weight's place in this list helps fix its command id, because RodsMenu numbers straight
    // through all the lists. Inserting or removing a weight shifts the id of every line test after
    // it.
    std::vector<int> lineTests;  // pounds, in command order
};
struct RodKind {
    const char* label;
    std::vector<RodModel> models;
};
const std::vector<RodKind>& Rods() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<RodKind> rods = {
        {"&Spinning",
         {{"5.5 ft. &Light", {4, 6, 8, 10}},
          {"6.0 ft. &Medium", {8, 10, 12, 14, 17}},
          {"7.0 ft. &Heavy", {12, 14, 17, 20, 25}}}},
        {"&Casting",
         {{"6.0 ft. &Light", {8, 10, 12, 14}},
          {"6.5 ft. &Medium", {10, 12, 14, 17, 20}},
          {"7.0 ft. &Heavy", {14, 17, 20, 25, 30}},
          {"7.0 ft. E&xtra Heavy", {17, 20, 25, 30, 40}}}},
        {"&Flipping", {{"6.5 ft. &Medium", {10, 12, 17, 20, 25}}, {"7.0 ft. &Heavy", {12, 17, 20, 25, 30}}}},
    };
    return rods;
}

// "&4 lb. Test", "1&0 lb. Test", "&20 lb. Test": the mnemonic is the digit
// that tells the line apart from its neighbours (the teens share their "1").
std::string LineTestText(int pounds) {
    const std::string digits = std::to_string(pounds);
    // Weights from 10 to 19 put the mark before the second digit, so 14 becomes "1&4"; 8 becomes
    // "&8" and 25 becomes "&25".
    const std::string marked =
        pounds >= 10 && pounds < 20 ? digits.substr(0, 1) + "&" + digits.substr(1) : "&" + digits;
    return marked + " lb. Test";
}

// Walks kind, model and weight in table order and wraps each level in a pop-up, so that the leaves
// carry consecutive command ids.
Entry RodsMenu() {
    std::vector<Entry> kinds;
    // One counter serves the whole menu and is not reset per kind or model. Spinning has 4 + 5 + 5
    // = 14 weights, so the first Casting line, 8 lb., gets kFirstLineTest + 14; Casting adds 19
    // more, so Flipping starts at + 33.
    auto id = static_cast<u16>(CommandNumber(CommandId::kFirstLineTest));
    for (const RodKind& kind : Rods()) {
        std::vector<Entry> models;
        for (const RodModel& model : kind.models) {
            std::vector<Entry> tests;
            for (int pounds : model.lineTests) tests.push_back(Item(id++, LineTestText(pounds)));
            models.push_back(Popup(model.label, std::move(tests)));
        }
        kinds.push_back(Popup(kind.label, std::move(models)));
    }
    return Popup("&Rods", std::move(kinds));
}

// ---- lures ------------------------------------------------------------------------------------

struct LureModel {
    const char* label;
    // The index of a colour is its variant and goes into its command id, so new colours belong at
    // the end. The list plus the skipped ids must fit in kLureCommandsPerModel, or the last ids
    // run into the next model's range.
    std::vector<const char*> colours;  // in variant order
    // Moves the second and later colours up by this many ids while the first stays on the base.
    // ColourPopup applies it.
    u16 skipped = 0;  // command ids left out after the first colour
};
struct LureFamily {
    const char* label;
    std::vector<LureModel> models;
};

// The six families with their models in catalogue order: model k owns the
// colour commands kCmdFirstLure + 100 k onward.
const std::vector<LureFamily>& LureFamilies() {
    // Model numbers run on across the families: CrankBait holds 0 to 4, Topwater 5 to 11, Jig 12
    // and 13, SoftBait 14 to 25, Spoon 26 to 29 and Spinner 30 to 35. Inserting a model anywhere
    // moves the base of every later model by 100, and of all the trailers with them.
    static const std::vector<LureFamily> families = {
        {"CrankBait",
         {{"Shallow Diver",
           {"Chrome/Blue", "Chrome/Black", "BlueGill", "Yellow Perch", "Baby Bass", "Threadfin Shad", "Brown Crawdad",
            "Red Shad", "Fire Tiger", "Green Crawdad"}},
          {"Medium Diver",
           {"Chrome/Blue", "Chrome/Black", "BlueGill", "Yellow Perch", "Baby Bass", "Threadfin Shad", "Brown Crawdad",
            "Texas Red", "Fire Tiger"}},
          {"Deep Diver",
           {"Chrome/Blue", "Chrome/Black", "BlueGill", "Yellow Perch", "Baby Bass", "Tennessee Shad", "Brown Crawdad",
            "Red Shad", "Fire Tiger"}},
          // The second of this model's command numbers was never used.
          {"Stretch Diver",
           {"Chrome/Blue", "Chrome/Black", "Gold Metallic", "Perch", "Glitter Shad", "Fire Tiger", "Flame Red",
            "Clown"},
           1},
          {"Lipless",
           {"Chrome/Blue", "Chrome/Black", "Shiner", "Threadfin Shad", "Golden Perch", "Baby Bass", "Texas Red",
            "Fire Tiger", "Pumpkin Pepper"}}}},
        {"Topwater",
         {{"Popper",
           {"Chrome/Blue", "Chrome/Black", "Threadfin Shad", "Ghost Shad", "Bream", "Baby Bass", "Chartreuse/White",
            "Fire Tiger"}},
          {"Minnow Bait",
           {"Chrome/Blue", "Chrome/Black", "Gold/Black", "Baby Bass", "Rainbow", "Orange", "Fire Tiger",
            "Green Glitter"}},
          {"Walking Bait",
           {"Silver Flitter Shad", "Gold Shad", "Baby Bass", "Red Head", "Fire Tiger", "Black Minnow", "Blue"}},
          {"Prop Bait",
           {"Clear/Red", "Chrome/Black", "Chrome/Blue", "Yellow/Red", "Frog", "Fire Tiger", "Yellow/Black", "Orange"}},
          {"Frog", {"Black", "Brown", "Pumpkin", "Red", "Green", "Chartreuse", "White"}},
          {"Buzzbait",
           {"Silver/Silver", "Silver/Black", "Silver/Chartreuse", "Silver Chartreuse/White", "White/White",
            "Chartreuse/Chartreuse", "Black/Blue", "Gold/Black", "Gold/Chartreuse", "Gold Chartreuse/White"}},
          {"Jumbo Plugs",
           {"Rainbow", "Silver", "Sucker", "Fire Tiger", "Chartreuse", "Red", "Red/White", "Orange/Gold"}}}},
        {"Jig",
         {{"Rubber Jig",
           {"Black", "Black/Blue", "Black/Chartreuse", "Watermelon", "Brown", "Pumpkin", "Green Pumpkin",
            "Orange Pumpkin", "Blue", "White"}},
          {"Hair Jig", {"Black", "Brown", "Blue", "Red", "Orange", "Yellow"}}}},
        {"SoftBait",
         {{"Curl Tail Worm",
           {"Black", "Pumpkin", "Tequila Sunrise", "Watermelon", "Electric Green", "Black Fire", "Motor Oil",
            "Xmas Cider", "Blue Fire", "Red Shad"}},
          {"Finesse Worm",
           {"Pumpkinseed", "Plum", "Camo", "Electric Grape", "Green Pumpkin", "Xmas Cider", "Melon Pepper", "Smoke"}},
          {"Floating Worm",
           {"White", "Bubble Gum", "Methiolate", "Yellow", "Purple", "Blue Pearl", "Lime", "Pumpkin", "Salt/Pepper"}},
          {"Rib Worm",
           {"Pumpkin Pepper", "Pumpkin Orange", "Pumpkin Sparkle", "Plum/Blue Flake", "Junebug", "Black/Red Flake",
            "Black/Blue Tail", "Pink/Chartreuse Tail", "Silver/Blue", "Tomato"}},
          {"Flat Worm",
           {"Black", "Orange/Chartreuse", "Oxblood", "Electric Grape", "Junebug", "Camo", "Saltpepper", "Bluegill",
            "Green Weenie", "Cinnamon"}},
          {"French Fry",
           {"Watermelon", "Chartreuse Pepper", "Pumpkin", "Smoke Sparkle", "Motor Oil", "Green Pumpkin", "Bluegill",
            "Green/Pearl", "Pink/Blue", "Brown"}},
          {"Grub",
           {"Clear/Silver", "White", "Clear Chartreuse", "Chartreuse Sparkle", "Pumpkinseed", "Smoke", "Camo",
            "Rootbeer Gold"}},
          {"Skirt Grub",
           {"Clear Sparkle", "Smoke Pepper", "Chartreuse Pepper", "Electric Green Pumpkin", "Watermelon", "Root Beer",
            "Pumpkinseed", "Brown Pepper", "Junebug", "Black/Blue Flake"}},
          {"Tube",
           {"Chartreuse Glitter", "Pearl", "Watermelon", "Camo", "Pumpkinseed", "Salt Pepper", "Red Shad",
            "Firecracker"}},
          {"Lizard",
           {"Black Red Flake", "Pumpkin", "Pumpkin Green", "Black/Chartreuse", "Pumpkin/Chartreuse", "Black/Blue Tail",
            "Black", "Purple Flake", "Purple Glitter", "Pink/Chartreuse"}},
          {"Crawdad",
           {"Black", "Black/Chartreuse", "Brown Pepper", "Pumpkin Pepper", "Pumpkin/Chartreuse", "Plum", "Junebug",
            "Green/Orange", "Pumpkin/Orange"}},
          {"Soft Jerk Bait",
           {"Black", "Black Neon Shad", "Smoke", "Pumpkinseed", "Red Shad", "Chartreuse Pepper", "Methiolate",
            "White", "Bubble Gum"}}}},
        {"Spoon",
         {{"Jigging Spoon",
           {"Silver", "Gold", "Silver/Blue", "Silver/Chartreuse", "Rainbow", "Perch", "Silver/Red", "Pearl Glow"}},
          {"Weedless Spoon", {"Silver", "Gold", "Perch", "Fire Tiger", "Red/White", "Black"}},
          {"Weedless Skirt",
           {"Silver/White", "Silver/Black", "Silver/Brown", "Gold/Chartreuse", "Gold/Brown", "Red/White", "Red/Brown",
            "Firetiger/Chartreuse", "Firetiger/White", "Black"}},
          {"Casting Spoon",
           {"Nickel", "Brass", "Copper", "Nickel/Blue", "Red/White", "Red", "Black/White", "Chartreuse",
            "Black Perch", "Hot Mackerel"}}}},
        {"Spinner",
         {{"Colorado",
           {"Silver/White", "Silver/Pumpkin", "Silver/Chartreuse", "Silver/Black", "Silver/Black Chartreuse",
            "Gold/White/Chartreuse", "Gold/Chartreuse", "Gold/Black", "Chartreuse/Chartreuse", "White/White"}},
          {"Willow",
           {"Silver/White", "Silver/Chartreuse", "Silver/Black", "Gold/Gold", "Gold/Chartreuse", "Gold/Black",
            "Gold/White", "Gold/Fire Tiger", "Chartreuse", "White"}},
          {"Tandem",
           {"White", "Fire Tiger", "Black Shad", "Silver", "Blue Shad", "Chartreuse/White", "Chartreuse",
            "White/White"}},
          {"Double Willow",
           {"Blue Shad", "Silver/White", "Silver/Black", "Gold/Red", "Gold/White", "Gold/Chartreuse/White",
            "Fire Tiger", "Chartreuse", "White", "Shiner"}},
          {"In-Line Spinner",
           {"Silver", "Gold", "Hot Red", "Gold/Black", "Silver/Yellow", "White", "Rainbow", "Red/White",
            "Black/Yellow", "Copper/Purple"}},
          {"TailSpinner",
           {"Silver", "Blue/White", "Black/White", "Chartreuse", "Chartreuse/Black", "Chartreuse/Blue", "Pearl/Red",
            "Hot Red"}}}},
    };
    return families;
}

// The nine trailers: their colour commands follow the models' numbering.
// A trailer cut from a soft bait comes in that bait's colours.
const LureModel& SoftBait(std::string_view label) {
    // Wrapping the family label in a string_view makes the comparison look at characters rather
    // than pointers; label is a string_view already. The match is exact, including case, so
    // renaming a soft bait in the table means renaming it in Trailers too.
    for (const LureFamily& family : LureFamilies())
        for (const LureModel& m : family.models)
            if (std::string_view(family.label) == "SoftBait" && label == m.label) return m;
    // Returned when no soft bait has the label. It has no colours, so the pop-up made from it
    // would break the rule that a pop-up has children; the labels passed in Trailers all match.
    static const LureModel none{"", {}};
    return none;
}

const std::vector<LureModel>& Trailers() {
    // Trailers take model numbers 36 to 44 in this order, following the 36 lure models, so Curl
    // Tail Worm starts at kFirstLure + 3600 and Eel at + 4400. The SoftBait entries are copies
    // made when the list is first built, with the skipped count included.
    static const std::vector<LureModel> trailers = {
        // The trailer's own spellings differ from the bait's in its last three colours.
        {"Curl Tail Worm",
         {"Black", "Pumpkin", "Tequila Sunrise", "Watermelon", "Electric Green", "Black Fire", "Motor Oil",
          "Xmas CIder", "Blue/Fire", "Red/Shad"}},
        SoftBait("Floating Worm"),
        SoftBait("Rib Worm"),
        SoftBait("Flat Worm"),
        SoftBait("Grub"),
        SoftBait("Crawdad"),
        {"Pig",
         {"Black", "Blue", "Purple", "Black/Chartreuse", "Pumpkin/Chartreuse", "Pumpkin", "Brown", "Brown/Orange",
          "White"}},
        {"Twintail", {"SaltPepper/Pumpkin", "Black", "Purple", "Chartreuse", "Yellow", "White", "Brown/Orange"}},
        {"Eel", {"Black", "White", "Chartreuse"}},
    };
    return trailers;
}

// A model's pop-up of colours, numbered from its base.
Entry ColourPopup(const LureModel& model, u32 base) {
    // The caller supplies the base, so the same function serves lures and trailers, and it is the
    // caller's job to keep the ranges apart.
    std::vector<Entry> colours;
    for (std::size_t c = 0; c < model.colours.size(); ++c) {
        // Stretch Diver is model 3 with one id skipped: Chrome/Blue is base + 0, Chrome/Black is
        // base + 1 + 1 = base + 2, and Clown, at index 7, is base + 8. Its base + 1 belongs to no
        // item.
        const u32 id = base + static_cast<u32>(c) + (c > 0 ? model.skipped : 0u);
        colours.push_back(Item(static_cast<u16>(id), model.colours[c]));
    }
    return Popup(model.label, std::move(colours));
}

Entry LuresMenu() {
    std::vector<Entry> items;
    // Counts models across both loops below, so the trailers carry on from where the families
    // stop. Resetting it, or building the trailers first, would change their command ids.
    u32 model = 0;
    for (const LureFamily& family : LureFamilies()) {
        std::vector<Entry> models;
        for (const LureModel& m : family.models)
            models.push_back(ColourPopup(m, CommandNumber(CommandId::kFirstLure) + kLureCommandsPerModel * model++));
        items.push_back(Popup(family.label, std::move(models)));
    }
    items.push_back(Separator());
    items.push_back(Item(65015, "Rattle"));
    items.push_back(Separator());
    items.push_back(Popup("Size", {Item(65010, "Small"), Item(65011, "Medium"), Item(65012, "Large")}));
    items.push_back(Separator());
    items.push_back(Popup("Rig", {Item(65000, "Weightless"), Item(65001, "Split Shot"), Item(65002, "Carolina"),
                                  Item(65003, "Texas"), Item(65004, "JigHead"), Item(65005, "Wacky")}));
    items.push_back(Separator());
    // "None" has a fixed id outside the 100-per-model scheme and does not advance the model
    // counter, so the first real trailer still gets number 36.
    std::vector<Entry> trailers = {Item(64900, "None")};
    for (const LureModel& t : Trailers())
        trailers.push_back(ColourPopup(t, CommandNumber(CommandId::kFirstLure) + kLureCommandsPerModel * model++));
    items.push_back(Popup("Trailer", std::move(trailers)));
    return Popup("&Lures", std::move(items));
}

// ---- the whole menu -------------------------------------------------------------------------

Entry ViewPopup() {
    // Called for both the main Options pop-up and the second one at the end of the bar, as are the
    // reel speed, motor, music volume and performance builders below. An edit here shows up in
    // both places, and both copies send the same commands.
    return Popup("&View", {Item(55030, "&Angler View"), Item(55031, "&Boat View", MF_CHECKED), Separator(),
                           Popup("LureCam", {Item(55079, "Off"), Item(55080, "Near"), Item(55081, "Medium"),
                                             Item(55082, "Far")})});
}
// The grey flag sits on the pop-up itself, not on the nine speeds, so the whole submenu is closed
// until UpdateGameMenuItems enables it. Speed 5 (51004) starts checked.
Entry ReelSpeedPopup() { return Popup("&Reel Speed", Numbered(51000, 9, 4), MF_GRAYED); }
Entry MotorPopup() { return Popup("&Motor Selection", {Item(55034, "Trolling", MF_CHECKED), Item(55035, "Outboard")}); }
Entry MusicVolumePopup() { return Popup("Music &Volume", Numbered(51010, 10)); }
// Returns bare entries instead of a pop-up because one caller wraps them as "&Performance" and the
// other splices them among its own items.
std::vector<Entry> PerformanceItems() {
    return {Item(55000, "3D &Hardware Acceleration"), Item(55010, "&Full Screen ON"), Item(55011, "&Allow OpenGL"),
            Item(55061, "&Performance &Options")};
}

std::vector<Entry> ProgramMenu() {
    // The order of this vector is a contract with the header's position constants: File 0, Go To
    // 1, Options 2, Performance 3, Information 4, Rods 5, Casts 6, Lures 7, Help 8. Adding or
    // moving a top-level entry means changing those constants as well.
    std::vector<Entry> top;
    // Items greyed in this tree are the ones that depend on the current screen or game. The
    // template holds just their first state; the update functions in the header change it later by
    // command id.
    top.push_back(Popup("&File", {Item(50103, "&Save", MF_GRAYED),
                                  Popup("&Open", {Item(50530, "&Fishing Trip"), Item(50531, "&Tournament"),
                                                  Item(50532, "&Career")}),
                                  Popup("&Delete", {Item(50533, "&Fishing Trip"), Item(50534, "&Tournament"),
                                                    Item(50535, "&Career")}),
                                  Item(50527, "&Pause"), Separator(), Item(50720, "E&xit")}));
    top.push_back(Popup("&Go To", {Item(50529, "&Quick Fish"), Item(50518, "&Main Menu", MF_GRAYED), Separator(),
                                   Item(50526, "&Lake Map", MF_GRAYED), Item(50517, "&Nav Screen", MF_GRAYED),
                                   Item(55062, "Fishing", MF_GRAYED), Item(50709, "&Hall of Fame"), Separator(),
                                   Item(50538, "&Qnet Lobby", MF_GRAYED), Separator(),
                                   Item(50706, "Weigh-In", MF_GRAYED), Item(55078, "Next &Hole", MF_GRAYED)}));
    // Must stay at kOptionsPosition, with Reel Speed third inside it after View and Pro Tips, as
    // kReelSpeedPosition (2) says. Anything inserted before Reel Speed would make that position
    // point at another entry.
    top.push_back(Popup(
        "&Options",
        {ViewPopup(),
         Popup("&Pro Tips", {Item(55077, "Play"), Separator(), Item(51121, "&Video", MF_CHECKED),
                             Item(51120, "&Audio Only")}),
         ReelSpeedPopup(), Popup("&Caster Gender", {Item(51103, "&Man", MF_CHECKED), Item(51104, "&Woman")}),
         MotorPopup(), Item(51134, "&Drift ON"), Item(51133, "&Show Tournament Rules"), Item(51130, "Button &Help ON"),
         Separator(), Item(51106, "&Joystick ON"),
         Popup("&Net Protocol", {Item(51131, "&IPX"), Item(51132, "&TCP/IP", MF_CHECKED)}),
         Popup("&Sounds", {Item(51102, "&Sound Effects"), Item(51098, "&Music"), Separator(),
                           Item(51100, "&Menu Music"), Item(51099, "Music &While Fishing"),
                           Item(51107, "&Fish-Fight Music"), Item(51105, "&Digital Music"), MusicVolumePopup()}),
         Popup("&Brightness", Numbered(51230, 10))}));
    // Must stay at kPerformancePosition (3). BuildDeviceSubmenu may later put a pop-up of devices
    // in place of its first item, "3D &Hardware Acceleration".
    top.push_back(Popup("&Performance", PerformanceItems()));
    // The display order here is not the id order: Species runs 51200, 51206, 51203, 51201 and so
    // on. Work out a choice from its command id, not from its position in the list.
    top.push_back(Popup(
        "&Information",
        {Item(50716, "&Chat"), Item(50704, "Cloc&k"), Item(50708, "C&onditions"),
         Item(55075, "Control Panel", MF_CHECKED), Item(55076, "Depth Sounder"), Item(50718, "L&ivewell"),
         Item(55074, "Tackle Box"), Separator(), Item(50710, "&Player Info"),
         Popup("Skill &Level", {Item(50711, "Easy"), Item(50712, "Medium"), Item(50713, "Hard")}),
         Popup("&Tournament Info",
               {Popup("Number of Days", {Item(51208, "1 day"), Item(51209, "2 day"), Item(51210, "3 day"),
                                         Item(51211, "4 day")}),
                Popup("Multi-play Day Length",
                      {Item(51031, "~10 M&inutes"), Item(51032, "~15 Mi&nutes"), Item(51033, "~20 Min&utes")}),
                Popup("Species", {Item(51200, "Black Bass"), Item(51206, "White Bass"), Item(51203, "Catfish"),
                                  Item(51201, "Pike"), Item(51202, "Perch"), Item(51204, "Trout"),
                                  Item(51205, "Panfish")}),
                Popup("Format", {Item(55071, "Standard"), Item(55072, "Holes"), Item(55073, "Elimination")})}),
         Popup("Standings", {Item(50705, "&Tournament"), Item(50714, "&Career")})}));
    top.push_back(RodsMenu());
    top.push_back(Popup("&Casts", {Item(55020, "&Flip"), Item(55021, "&Underhand"), Item(55022, "&Pitch"),
                                   Item(55023, "S&kip"), Item(55024, "&Sidearm"), Item(55025, "&Overhand"),
                                   Item(55026, "&Two-Handed")}));
    top.push_back(LuresMenu());
    // The last entry, at position 8, that EnableMenuBar greys or enables.
    top.push_back(Popup("&Help", {Item(54002, "&Help"), Item(54005, "Command &Keys"), Item(55068, "&Casting Lesson"),
                                  Item(55069, "&Fishing Lesson"), Item(54001, "&Preview"), Item(54000, "How &To"),
                                  Separator(), Item(50508, "&About...")}));
    // A second, shorter "&Options" that lands at position 9, outside the 0 to 8 that EnableMenuBar
    // covers. Several of its ids, such as 50529, 51106 and 55075, also occur earlier in the tree,
    // so one command can have two items.
    std::vector<Entry> spare = {Item(50529, "&Quick Fish"), ViewPopup(), ReelSpeedPopup(), MotorPopup(), Separator()};
    // The range-for keeps the returned vector alive for the whole loop, so its entries can be
    // moved out rather than copied.
    for (Entry& e : PerformanceItems()) spare.push_back(std::move(e));
    spare.push_back(Separator());
    spare.push_back(Item(51106, "&Joystick ON"));
    spare.push_back(Item(55075, "Control Panel", MF_CHECKED));
    spare.push_back(Popup("&Sounds", {Item(51102, "&Sound Effects"), Separator(), Item(51099, "Music &While Fishing"),
                                      Item(51107, "&Fish-Fight Music"), MusicVolumePopup()}));
    top.push_back(Popup("&Options", std::move(spare)));
    return top;
}

// Template order: each pop-up followed by its own items; the last item of
// each level marked as such.
void Flatten(const std::vector<Entry>& level, std::vector<win::layer::MenuTemplateItem>* out) {
    // Depth-first: an entry is written and then its whole subtree, before its next sibling.
    // Nesting is carried by MF_POPUP and MF_END alone, since the output is one flat list.
    for (std::size_t i = 0; i < level.size(); ++i) {
        const Entry& e = level[i];
        const bool last = i + 1 == level.size();
        // A pop-up that closes its level gets MF_END on its own entry, ahead of its children.
        // Music Volume is last in Sounds, so it carries MF_POPUP and MF_END; its items "1" to "10"
        // follow, with MF_END on "10", and the next entry is Brightness, back in Options. The text
        // pointer is borrowed from the entry.
        out->push_back({static_cast<win::WORD>(e.flags | (last ? win::MF_END : 0)), e.id,
                        e.text.empty() ? nullptr : e.text.c_str()});
        if (!e.children.empty()) Flatten(e.children, out);
    }
}

// ---- cursors --------------------------------------------------------------------------------

// The pointing hand, 32 x 32: 'X' outline, '.' fill, blank transparent; the
// hot spot is the tip of the finger.
constexpr int kCursorSide = 32;
// Rows may be shorter than the cursor and fewer than its height: these 20 rows leave the bottom 12
// transparent. None may exceed 32 characters, nor the list 32 rows, because HandCursor does not
// check before it writes.
constexpr const char* kHandRows[] = {
    "     XX",
    "    X..X",
    "    X..X",
    "    X..X",
    "    X..X",
    "    X..XXX",
    "    X..X..XXX",
    "    X..X..X..XX",
    " XX X..X..X..X.X",
    "X..XX........X..X",
    "X...X...........X",
    " X..............X",
    "  X.............X",
    "  X............X",
    "   X...........X",
    "   X..........X",
    "    X.........X",
    "    X.........X",
    "     X.......X",
    "     XXXXXXXXX",
};

win::layer::CursorImage HandCursor() {
    win::layer::CursorImage image;
    image.width = kCursorSide;
    image.height = kCursorSide;
    // Column 5 of row 0 is the first 'X' of the fingertip. If the drawing is shifted, the hot spot
    // has to move with it.
    image.hotX = 5;
    image.hotY = 0;
    // Clearing everything to 0, fully transparent, lets the loop skip blanks and leave the ends of
    // short rows alone.
    image.pixels.assign(static_cast<std::size_t>(kCursorSide) * kCursorSide, 0);
    for (std::size_t y = 0; y < std::size(kHandRows); ++y) {
        const std::string_view row = kHandRows[y];
        for (std::size_t x = 0; x < row.size(); ++x) {
            const char c = row[x];
            // Pixels are stored row by row, so row 1, column 4 is index 36, an opaque black
            // outline, and index 37 is opaque white fill. Any character other than a blank or 'X'
            // also comes out white.
            if (c != ' ') image.pixels[y * kCursorSide + x] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    return image;
}

}  // namespace

bool RegisterProgramResources() {
    // Owns the strings that the flattened items point to, so it has to outlive the registration
    // call below. Passing ProgramMenu() straight to Flatten would leave those pointers dangling.
    const std::vector<Entry> menu = ProgramMenu();
    std::vector<win::layer::MenuTemplateItem> items;
    Flatten(menu, &items);
    const bool menuRegistered =
        win::layer::RegisterMenuResource(nullptr, kProgramMenuName, items.data(), items.size());
    // The loops and an open menu turn Alt+Enter into the full-screen toggle
    // as well; the table catches it before any window sees the key.
    const std::vector<win::ACCEL> accelerators = {{static_cast<win::BYTE>(win::FVIRTKEY | win::FALT),
                                                   static_cast<win::WORD>(win::VK_RETURN),
                                                   static_cast<win::WORD>(CommandNumber(CommandId::kFullScreen))}};
    const bool acceleratorsRegistered =
        win::layer::RegisterAcceleratorResource(nullptr, kProgramMenuName, accelerators);
    const bool cursorsRegistered =
        win::layer::RegisterCursorResource(nullptr, win::MAKEINTRESOURCEA(kHandCursorId), HandCursor());
    // Each result is stored before it is tested here, so a refused menu does not stop the
    // accelerators or the cursor from being registered. False therefore does not mean that nothing
    // was registered.
    return menuRegistered && acceleratorsRegistered && cursorsRegistered;
}
