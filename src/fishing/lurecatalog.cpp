// The lure catalogue's tables, the LureId and TrailerId numbering, the menu
// command numbers and the random colour draw of the fish population.
#include "fishing/lurecatalog.h"

#include "base/hooktable.h"
#include "base/random.h"
#include "fishing/lure.h"

namespace fishing {

// ---- the tables --------------------------------------------------------------------------

const char LureCatalog::kFamilyNames[kLureFamilyCount][kLureNameSize] = {
    "CrankBait", "Topwater", "Jig", "SoftBait", "Spoon", "Spinner",
};
// Row order here is the model number that every per-model table shares, so a model cannot be
// inserted in the middle without moving its row in the length, count, id, colour and name tables
// as well. A code has room for 11 characters and its closing zero; "spninline" uses nine.
const char LureCatalog::kModelCodes[kLureModelCount][kLureNameSize] = {
    "crnksd", "crnkmd", "crnkdd", "crnkst", "crnkkl", "toppop",
    "topmnw", "topwlk", "topprp", "topfrg", "topbuz", "topjmb",
    "jig", "jighair", "sbcrlwrm", "sbfnswrm", "sbfltwrm", "sbribwrm",
    "sbzipwrm", "sbffywrm", "sbgrub", "sbsktgrb", "sbtube", "sblzd",
    "sbcrw", "sbjerk", "spojig", "spowl", "sposkt", "spocast",
    "spncol", "spnwil", "spntan", "spn2wil", "spninline", "spntail",
};
// Parallel to kModelCodes by index. These are pointers rather than char[12] rows because labels
// such as "Shallow Diver" or "Soft Jerk Bait" are longer than 11 characters.
const char* const LureCatalog::kModelLabels[kLureModelCount] = {
    "Shallow Diver", "Medium Diver", "Deep Diver", "Stretch Diver",
    "Lipless", "Popper", "Minnow Bait", "Walking Bait",
    "Prop Bait", "Frog", "Buzzbait", "Jumbo Plugs",
    "Rubber Jig", "Hair Jig", "Curl Tail Worm", "Finesse Worm",
    "Floating Worm", "Rib Worm", "Flat Worm", "French Fry",
    "Grub", "Skirt Grub", "Tube", "Lizard",
    "Crawdad", "Soft Jerk Bait", "Jigging Spoon", "Weedless Spoon",
    "Weedless Skirt", "Casting Spoon", "Colorado", "Willow",
    "Tandem", "Double Willow", "In-Line Spinner", "TailSpinner",
};
// The count restarts at 0 wherever GetLureFamily moves on to the next family, giving runs of 5, 7,
// 2, 12, 4 and 6. Model 14, the first soft bait, is therefore at position 0 and model 25 at
// position 11.
const u8 LureCatalog::kModelPositions[kLureModelCount] = {
    0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5,
};
// The first four lines hold models 0 to 35, nine to a line, and the last line trailers 1 to 9. A
// shape used both as a model and as a trailer has two independent rows, which need not agree:
// "sbcrlwrm" is 5, 7, 9 as model 14 but 5, 7, 6 as trailer 1.
const i32 LureCatalog::kLengths[kLureTableRows][kLureSizeCount] = {
    {4, 4, 4}, {4, 4, 4}, {4, 4, 4}, {5, 5, 5}, {4, 4, 4}, {4, 5, 6}, {4, 5, 6}, {6, 6, 6}, {4, 4, 4},
    {5, 5, 5}, {5, 5, 5}, {9, 9, 9}, {3, 3, 3}, {3, 3, 3}, {5, 7, 9}, {5, 5, 5}, {6, 6, 6}, {4, 5, 6},
    {5, 5, 5}, {4, 4, 4}, {2, 3, 4}, {5, 5, 5}, {2, 3, 4}, {4, 6, 8}, {4, 5, 6}, {6, 6, 6}, {2, 3, 3},
    {4, 4, 4}, {4, 4, 4}, {2, 3, 5}, {4, 4, 4}, {4, 4, 4}, {4, 4, 4}, {4, 4, 4}, {2, 4, 6}, {3, 3, 3},
    {5, 7, 6}, {6, 6, 5}, {4, 5, 6}, {5, 5, 5}, {2, 3, 4}, {4, 5, 6}, {3, 3, 4}, {3, 3, 4}, {3, 3, 4},
};
// Both id base tables are running sums of these counts, so a changed count moves every later base,
// the last valid id and kDefaultLureId, and an id kept from before then means another variant. The
// colour and name rows must change with it, and no count may exceed kMaxColourVariants.
const u8 LureCatalog::kColourCounts[kLureTableRows] = {
    10, 9, 9, 8, 9,                                     // crank baits
    8, 8, 7, 8, 7, 10, 8,                               // topwater
    10, 6,                                              // jigs
    10, 8, 9, 10, 10, 10, 8, 10, 8, 10, 9, 9,           // soft baits
    8, 6, 10, 10,                                       // spoons
    10, 10, 8, 10, 10, 8,                               // spinners
    10, 9, 10, 10, 8, 9, 9, 7, 3,                       // trailers 1..9
};
// Each base is the previous base plus the previous model's colour count: model 0 has 10 colours,
// so model 1 starts at 10, and its 9 colours put model 2 at 19. Model 35 starts at 310 and has 8
// colours, which makes 317 the last id. The sentinel must stay above that, as LureIdToModel stops
// on it.
const i32 LureCatalog::kLureIdBases[kLureModelCount + 1] = {
    0, 10, 19, 28, 36, 45, 53, 61, 68, 76, 83, 93, 101, 111, 117, 127, 135, 144, 154, 164, 174, 182, 192, 200, 210,
    219, 228, 236, 242, 252, 262, 272, 282, 290, 300, 310, kIdBaseSentinel,
};
// Covers every soft bait, 14 to 25, but only some of the topwater baits and one of the two jigs,
// so membership cannot be worked out from the family.
const i8 LureCatalog::kRattleModels[] = {
    0, 1, 2, 3, 4, 5, 6, 9, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, -1,
};
// Every model whose three lengths in kLengths differ is here, yet the list is not derived from
// them: model 10 is included although its row is 5, 5, 5. Giving a model new lengths does not add
// it here.
const i8 LureCatalog::kSizeModels[] = {
    5, 6, 10, 12, 13, 14, 17, 20, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1,
};
// Both jigs, two of the four spoons (27 and 28) and the first four spinners. As in the other two
// lists the closing -1 is required, because LureModelInList has no other way to find the end.
const i8 LureCatalog::kTrailerModels[] = {
    12, 13, 27, 28, 30, 31, 32, 33, -1,
};
// The first six codes are also model codes, those of models 14, 16, 17, 18, 20 and 24; the last
// three occur only as trailers. A code alone therefore does not tell a trailer from a model.
const char LureCatalog::kTrailerCodes[kTrailerCount][kLureNameSize] = {
    "sbcrlwrm", "sbfltwrm", "sbribwrm", "sbzipwrm", "sbgrub", "sbcrw", "sbpig", "sbtwn", "sbeel",
};
const char* const LureCatalog::kTrailerLabels[kTrailerCount] = {
    "Curl Tail Worm", "Floating Worm", "Rib Worm", "Flat Worm", "Grub", "Crawdad", "Pig", "Twintail", "Eel",
};
// Running sums of the trailer rows of kColourCounts, starting at 1 because id 0 means no trailer.
// Trailer 1 has 10 colours, so trailer 2 starts at 11; trailer 9 starts at 73 and has 3, so the
// last id is 75.
const i32 LureCatalog::kTrailerIdBases[kTrailerCount + 1] = {
    1, 11, 20, 30, 40, 48, 57, 66, 73, kIdBaseSentinel,
};
// A 0 is not an end mark, since colour index 0 is also a real colour: model 5 has 0 at variant 3
// and goes on to variant 7. Take the row's end from kColourCounts. Main colours repeat within a
// row, as in model 28, whose first three are all 10, so a main colour does not identify a variant.
// Trailers 1 to 6 carry the same values as the models that share their codes.
const i32 LureCatalog::kMainColours[kLureTableRows][kMaxColourVariants] = {
    {10, 2, 27, 21, 4, 5, 14, 1, 25, 15},  // model 0
    {24, 13, 5, 22, 4, 11, 14, 23, 28, 0},  // model 1
    {11, 26, 17, 16, 5, 20, 19, 23, 21, 0},  // model 2
    {10, 2, 12, 16, 5, 25, 23, 29, 0, 0},  // model 3
    {24, 10, 3, 5, 12, 4, 22, 25, 14, 0},  // model 4
    {10, 13, 20, 0, 5, 20, 28, 16, 0, 0},  // model 5
    {18, 5, 12, 4, 9, 22, 25, 16, 0, 0},  // model 6
    {10, 0, 15, 23, 21, 26, 24, 0, 0, 0},  // model 7
    {0, 2, 10, 16, 15, 28, 21, 29, 0, 0},  // model 8
    {26, 6, 7, 23, 15, 28, 11, 0, 0, 0},  // model 9
    {2, 26, 28, 11, 11, 28, 26, 12, 12, 11},  // model 10
    {9, 10, 20, 25, 28, 23, 11, 12, 0, 0},  // model 11
    {26, 24, 26, 15, 6, 7, 16, 22, 24, 11},  // model 12
    {26, 6, 24, 23, 22, 21, 0, 0, 0, 0},  // model 13
    {26, 7, 27, 15, 16, 18, 6, 12, 24, 23},  // model 14
    {5, 17, 16, 24, 7, 23, 15, 13, 0, 0},  // model 15
    {11, 18, 22, 21, 27, 1, 28, 7, 8, 0},  // model 16
    {7, 7, 6, 24, 27, 26, 26, 18, 5, 23},  // model 17
    {26, 7, 23, 24, 17, 15, 5, 2, 16, 6},  // model 18
    {15, 16, 7, 13, 5, 16, 24, 4, 27, 6},  // model 19
    {10, 11, 28, 25, 7, 13, 15, 6, 0, 0},  // model 20
    {0, 13, 28, 16, 15, 7, 21, 6, 17, 26},  // model 21
    {28, 1, 15, 16, 7, 13, 27, 9, 0, 0},  // model 22
    {17, 5, 7, 26, 21, 24, 24, 4, 13, 18},  // model 23
    {26, 26, 14, 7, 20, 27, 17, 15, 22, 0},  // model 24
    {26, 5, 13, 7, 17, 25, 22, 11, 18, 0},  // model 25
    {2, 3, 11, 21, 9, 28, 23, 0, 0, 0},  // model 26
    {2, 3, 16, 25, 23, 26, 0, 0, 0, 0},  // model 27
    {10, 10, 10, 12, 12, 11, 23, 25, 28, 26},  // model 28
    {2, 3, 19, 10, 23, 22, 26, 28, 4, 25},  // model 29
    {10, 2, 28, 26, 2, 12, 28, 3, 28, 11},  // model 30
    {10, 28, 26, 11, 28, 26, 11, 25, 28, 11},  // model 31
    {10, 25, 5, 10, 24, 12, 28, 11, 0, 0},  // model 32
    {2, 10, 26, 23, 3, 11, 25, 28, 11, 5},  // model 33
    {2, 3, 29, 12, 10, 11, 9, 23, 21, 19},  // model 34
    {10, 24, 26, 2, 28, 24, 23, 29, 0, 0},  // model 35
    {26, 7, 27, 15, 16, 18, 6, 12, 24, 23},  // trailer 1
    {11, 18, 22, 21, 27, 1, 28, 7, 8, 0},  // trailer 2
    {7, 7, 6, 24, 27, 26, 26, 18, 5, 23},  // trailer 3
    {26, 7, 23, 24, 17, 15, 5, 2, 16, 6},  // trailer 4
    {10, 11, 28, 25, 7, 13, 15, 6, 0, 0},  // trailer 5
    {26, 26, 14, 7, 20, 27, 17, 15, 22, 0},  // trailer 6
    {26, 24, 17, 28, 7, 14, 6, 22, 11, 0},  // trailer 7
    {8, 26, 27, 28, 21, 1, 6, 0, 0, 0},  // trailer 8
    {26, 27, 28, 0, 0, 0, 0, 0, 0, 0},  // trailer 9
};
// Read with the same row and variant as kMainColours; the two values form one pair. Here too 0 can
// be real: variant 2 of model 20 pairs 28 with 0. The pair may also be one colour twice, as in
// variant 4 of model 10, "White/White", which is 11 and 11.
const i32 LureCatalog::kSecondColours[kLureTableRows][kMaxColourVariants] = {
    {24, 10, 19, 12, 16, 2, 6, 23, 21, 20},  // model 0
    {11, 5, 27, 21, 8, 13, 22, 26, 25, 0},  // model 1
    {24, 5, 18, 21, 4, 5, 14, 2, 22, 0},  // model 2
    {2, 5, 19, 15, 1, 21, 26, 28, 0, 0},  // model 3
    {2, 27, 11, 20, 3, 5, 23, 16, 8, 0},  // model 4
    {24, 2, 19, 18, 8, 26, 11, 21, 0, 0},  // model 5
    {15, 24, 3, 7, 11, 18, 16, 13, 0, 0},  // model 6
    {1, 3, 5, 2, 25, 27, 13, 0, 0, 0},  // model 7
    {23, 26, 18, 8, 4, 25, 27, 22, 0, 0},  // model 8
    {21, 22, 8, 22, 16, 28, 23, 0, 0, 0},  // model 9
    {8, 10, 2, 28, 11, 25, 24, 26, 28, 28},  // model 10
    {5, 2, 19, 25, 21, 26, 23, 22, 0, 0},  // model 11
    {26, 26, 21, 15, 6, 7, 13, 6, 24, 11},  // model 12
    {27, 19, 2, 25, 22, 28, 0, 0, 0, 0},  // model 13
    {26, 14, 1, 23, 8, 17, 5, 7, 27, 13},  // model 14
    {6, 18, 5, 27, 7, 3, 8, 13, 0, 0},  // model 15
    {11, 18, 23, 21, 27, 24, 16, 6, 13, 0},  // model 16
    {8, 22, 5, 27, 16, 23, 24, 28, 10, 23},  // model 17
    {26, 28, 26, 18, 27, 23, 13, 24, 8, 14},  // model 18
    {5, 28, 14, 8, 20, 7, 2, 1, 18, 6},  // model 19
    {8, 1, 0, 10, 20, 2, 23, 14, 0, 0},  // model 20
    {2, 8, 25, 10, 16, 3, 7, 5, 27, 24},  // model 21
    {10, 5, 23, 19, 14, 8, 26, 2, 0, 0},  // model 22
    {23, 3, 16, 28, 20, 29, 26, 0, 10, 12},  // model 23
    {24, 28, 6, 7, 21, 24, 16, 22, 7, 0},  // model 24
    {26, 26, 2, 14, 23, 16, 21, 1, 29, 0},  // model 25
    {10, 12, 24, 19, 5, 5, 20, 1, 0, 0},  // model 26
    {10, 12, 5, 25, 11, 27, 0, 0, 0, 0},  // model 27
    {11, 26, 22, 28, 6, 23, 22, 21, 11, 24},  // model 28
    {10, 12, 20, 24, 11, 26, 11, 18, 5, 22},  // model 29
    {11, 7, 2, 10, 21, 21, 3, 26, 28, 11},  // model 30
    {11, 10, 2, 3, 12, 12, 12, 12, 21, 2},  // model 31
    {11, 2, 10, 2, 5, 21, 28, 2, 0, 0},  // model 32
    {24, 11, 2, 12, 1, 28, 3, 21, 1, 6},  // model 33
    {5, 20, 18, 26, 21, 11, 5, 20, 17, 27},  // model 34
    {2, 2, 10, 28, 10, 28, 1, 26, 0, 0},  // model 35
    {26, 14, 1, 23, 8, 17, 5, 7, 27, 13},  // trailer 1
    {11, 18, 23, 21, 27, 24, 16, 6, 13, 0},  // trailer 2
    {8, 22, 5, 27, 16, 23, 24, 28, 10, 23},  // trailer 3
    {26, 28, 26, 18, 27, 23, 13, 24, 8, 14},  // trailer 4
    {8, 1, 0, 10, 20, 2, 23, 14, 0, 0},  // trailer 5
    {24, 28, 6, 7, 21, 24, 16, 22, 7, 0},  // trailer 6
    {26, 26, 27, 26, 8, 19, 6, 20, 11, 0},  // trailer 7
    {7, 17, 24, 25, 12, 11, 22, 0, 0, 0},  // trailer 8
    {27, 11, 29, 0, 0, 0, 0, 0, 0, 0},  // trailer 9
};
// A label belongs to its row and does not stand for a fixed colour pair: "Baby Bass" is 4 with 16
// on model 0 but 4 with 8 on model 1. Rows shorter than ten are filled with null by the language,
// so model 1 has a null at variant 9; check the count before using a label as text.
const char* const LureCatalog::kColourNames[kLureTableRows][kMaxColourVariants] = {
    // model 0 "crnksd"
    {"Chrome/Blue", "Chrome/Black", "BlueGill", "Yellow Perch", "Baby Bass", "Threadfin Shad", "Brown Crawdad",
     "Red Shad", "Fire Tiger", "Green Crawdad"},
    // model 1 "crnkmd"
    {"Chrome/Blue", "Chrome/Black", "BlueGill", "Yellow Perch", "Baby Bass", "Threadfin Shad", "Brown Crawdad",
     "Texas Red", "Fire Tiger"},
    // model 2 "crnkdd"
    {"Chrome/Blue", "Chrome/Black", "BlueGill", "Yellow Perch", "Baby Bass", "Tennessee Shad", "Brown Crawdad",
     "Red Shad", "Fire Tiger"},
    // model 3 "crnkst"
    {"Chrome/Blue", "Chrome/Black", "Gold Metallic", "Perch", "Glitter Shad", "Fire Tiger", "Flame Red", "Clown"},
    // model 4 "crnkkl"
    {"Chrome/Blue", "Chrome/Black", "Shiner", "Threadfin Shad", "Golden Perch", "Baby Bass", "Texas Red", "Fire Tiger",
     "Pumpkin Pepper"},
    // model 5 "toppop"
    {"Chrome/Blue", "Chrome/Black", "Threadfin Shad", "Ghost Shad", "Bream", "Baby Bass", "Chartreuse/White",
     "Fire Tiger"},
    // model 6 "topmnw"
    {"Chrome/Blue", "Chrome/Black", "Gold/Black", "Baby Bass", "Rainbow", "Orange", "Fire Tiger", "Green Glitter"},
    // model 7 "topwlk"
    {"Silver Flitter Shad", "Gold Shad", "Baby Bass", "Red Head", "Fire Tiger", "Black Minnow", "Blue"},
    // model 8 "topprp"
    {"Clear/Red", "Chrome/Black", "Chrome/Blue", "Yellow/Red", "Frog", "Fire Tiger", "Yellow/Black", "Orange"},
    // model 9 "topfrg"
    {"Black", "Brown", "Pumpkin", "Red", "Green", "Chartreuse", "White"},
    // model 10 "topbuz"
    {"Silver/Silver", "Silver/Black", "Silver/Chartreuse", "Silver Chartreuse/White", "White/White",
     "Chartreuse/Chartreuse", "Black/Blue", "Gold/Black", "Gold/Chartreuse", "Gold Chartreuse/White"},
    // model 11 "topjmb"
    {"Rainbow", "Silver", "Sucker", "Fire Tiger", "Chartreuse", "Red", "Red/White", "Orange/Gold"},
    // model 12 "jig"
    {"Black", "Black/Blue", "Black/Chartreuse", "Watermelon", "Brown", "Pumpkin", "Green Pumpkin", "Orange Pumpkin",
     "Blue", "White"},
    // model 13 "jighair"
    {"Black", "Brown", "Blue", "Red", "Orange", "Yellow"},
    // model 14 "sbcrlwrm"
    {"Black", "Pumpkin", "Tequila Sunrise", "Watermelon", "Electric Green", "Black Fire", "Motor Oil", "Xmas Cider",
     "Blue Fire", "Red Shad"},
    // model 15 "sbfnswrm"
    {"Pumpkinseed", "Plum", "Camo", "Electric Grape", "Green Pumpkin", "Xmas Cider", "Melon Pepper", "Smoke"},
    // model 16 "sbfltwrm"
    {"White", "Bubble Gum", "Methiolate", "Yellow", "Purple", "Blue Pearl", "Lime", "Pumpkin", "Salt/Pepper"},
    // model 17 "sbribwrm"
    {"Pumpkin Pepper", "Pumpkin Orange", "Pumpkin Sparkle", "Plum/Blue Flake", "Junebug", "Black/Red Flake",
     "Black/Blue Tail", "Pink/Chartreuse Tail", "Silver/Blue", "Tomato"},
    // model 18 "sbzipwrm"
    {"Black", "Orange/Chartreuse", "Oxblood", "Electric Grape", "Junebug", "Camo", "Saltpepper", "Bluegill",
     "Green Weenie", "Cinnamon"},
    // model 19 "sbffywrm"
    {"Watermelon", "Chartreuse Pepper", "Pumpkin", "Smoke Sparkle", "Motor Oil", "Green Pumpkin", "Bluegill",
     "Green/Pearl", "Pink/Blue", "Brown"},
    // model 20 "sbgrub"
    {"Clear/Silver", "White", "Clear Chartreuse", "Chartreuse Sparkle", "Pumpkinseed", "Smoke", "Camo",
     "Rootbeer Gold"},
    // model 21 "sbsktgrb"
    {"Clear Sparkle", "Smoke Pepper", "Chartreuse Pepper", "Electric Green Pumpkin", "Watermelon", "Root Beer",
     "Pumpkinseed", "Brown Pepper", "Junebug", "Black/Blue Flake"},
    // model 22 "sbtube"
    {"Chartreuse Glitter", "Pearl", "Watermelon", "Camo", "Pumpkinseed", "Salt Pepper", "Red Shad", "Firecracker"},
    // model 23 "sblzd"
    {"Black Red Flake", "Pumpkin", "Pumpkin Green", "Black/Chartreuse", "Pumpkin/Chartreuse", "Black/Blue Tail",
     "Black", "Purple Flake", "Purple Glitter", "Pink/Chartreuse"},
    // model 24 "sbcrw"
    {"Black", "Black/Chartreuse", "Brown Pepper", "Pumpkin Pepper", "Pumpkin/Chartreuse", "Plum", "Junebug",
     "Green/Orange", "Pumpkin/Orange"},
    // model 25 "sbjerk"
    {"Black", "Black Neon Shad", "Smoke", "Pumpkinseed", "Red Shad", "Chartreuse Pepper", "Methiolate", "White",
     "Bubble Gum"},
    // model 26 "spojig"
    {"Silver", "Gold", "Silver/Blue", "Silver/Chartreuse", "Rainbow", "Perch", "Silver/Red", "Pearl Glow"},
    // model 27 "spowl"
    {"Silver", "Gold", "Perch", "Fire Tiger", "Red/White", "Black"},
    // model 28 "sposkt"
    {"Silver/White", "Silver/Black", "Silver/Brown", "Gold/Chartreuse", "Gold/Brown", "Red/White", "Red/Brown",
     "Firetiger/Chartreuse", "Firetiger/White", "Black"},
    // model 29 "spocast"
    {"Nickel", "Brass", "Copper", "Nickel/Blue", "Red/White", "Red", "Black/White", "Chartreuse", "Black Perch",
     "Hot Mackerel"},
    // model 30 "spncol"
    {"Silver/White", "Silver/Pumpkin", "Silver/Chartreuse", "Silver/Black", "Silver/Black Chartreuse",
     "Gold/White/Chartreuse", "Gold/Chartreuse", "Gold/Black", "Chartreuse/Chartreuse", "White/White"},
    // model 31 "spnwil"
    {"Silver/White", "Silver/Chartreuse", "Silver/Black", "Gold/Gold", "Gold/Chartreuse", "Gold/Black", "Gold/White",
     "Gold/Fire Tiger", "Chartreuse", "White"},
    // model 32 "spntan"
    {"White", "Fire Tiger", "Black Shad", "Silver", "Blue Shad", "Chartreuse/White", "Chartreuse", "White/White"},
    // model 33 "spn2wil"
    {"Blue Shad", "Silver/White", "Silver/Black", "Gold/Red", "Gold/White", "Gold/Chartreuse/White", "Fire Tiger",
     "Chartreuse", "White", "Shiner"},
    // model 34 "spninline"
    {"Silver", "Gold", "Hot Red", "Gold/Black", "Silver/Yellow", "White", "Rainbow", "Red/White", "Black/Yellow",
     "Copper/Purple"},
    // model 35 "spntail"
    {"Silver", "Blue/White", "Black/White", "Chartreuse", "Chartreuse/Black", "Chartreuse/Blue", "Pearl/Red",
     "Hot Red"},
    // trailer 1 "sbcrlwrm"
    {"Black", "Pumpkin", "Tequila Sunrise", "Watermelon", "Electric Green", "Black Fire", "Motor Oil", "Xmas CIder",
     "Blue/Fire", "Red/Shad"},
    // trailer 2 "sbfltwrm"
    {"White", "Bubble Gum", "Methiolate", "Yellow", "Purple", "Blue Pearl", "Lime", "Pumpkin", "Salt/Pepper"},
    // trailer 3 "sbribwrm"
    {"Pumpkin Pepper", "Pumpkin Orange", "Pumpkin Sparkle", "Plum/Blue Flake", "Junebug", "Black/Red Flake",
     "Black/Blue Tail", "Pink/Chartreuse Tail", "Silver/Blue", "Tomato"},
    // trailer 4 "sbzipwrm"
    {"Black", "Orange/Chartreuse", "Oxblood", "Electric Grape", "Junebug", "Camo", "Saltpepper", "Bluegill",
     "Green Weenie", "Cinnamon"},
    // trailer 5 "sbgrub"
    {"Clear/Silver", "White", "Clear Chartreuse", "Chartreuse Sparkle", "Pumpkinseed", "Smoke", "Camo",
     "Rootbeer Gold"},
    // trailer 6 "sbcrw"
    {"Black", "Black/Chartreuse", "Brown Pepper", "Pumpkin Pepper", "Pumpkin/Chartreuse", "Plum", "Junebug",
     "Green/Orange", "Pumpkin/Orange"},
    // trailer 7 "sbpig"
    {"Black", "Blue", "Purple", "Black/Chartreuse", "Pumpkin/Chartreuse", "Pumpkin", "Brown", "Brown/Orange", "White"},
    // trailer 8 "sbtwn"
    {"SaltPepper/Pumpkin", "Black", "Purple", "Chartreuse", "Yellow", "White", "Brown/Orange"},
    // trailer 9 "sbeel"
    {"Black", "White", "Chartreuse"},
};
// Indexed by rig - 1, so there is no entry for rig 0; a caller must deal with that value before
// looking up a name.
const char LureCatalog::kRigNames[kRigCount][kLureNameSize] = {
    "weightless", "splitshot", "carolina", "texas", "jighead", "wacky",
};
// Same order and same rig - 1 index as kRigNames; a column of kAllowedRigs follows this order too.
const char* const LureCatalog::kRigLabels[kRigCount] = {
    "Weightless", "Split Shot", "Carolina", "Texas", "JigHead", "Wacky",
};
// Indexed by the rig number itself, unlike the two name tables, hence the extra leading element.
// Carolina is rig 3: its length is kRigLengths[3], 12 inches, while its name is kRigNames[2].
const f32 LureCatalog::kRigLengths[kRigCount + 1] = {0.0f, 1.5f, 6.0f, 12.0f, 2.0f, 1.75f, 1.5f};
// The columns are weightless, split shot, carolina, texas, jighead and wacky. Split shot and
// carolina are open to every soft bait; the other four vary. Read it through LureRigAllowed, which
// checks both indices first.
const u8 LureCatalog::kAllowedRigs[kSoftBaitCount][kRigCount] = {
    {1, 1, 1, 1, 1, 1},  // 14 "sbcrlwrm"
    {1, 1, 1, 1, 1, 0},  // 15 "sbfnswrm"
    {1, 1, 1, 1, 1, 1},  // 16 "sbfltwrm"
    {1, 1, 1, 1, 1, 1},  // 17 "sbribwrm"
    {1, 1, 1, 1, 1, 1},  // 18 "sbzipwrm"
    {0, 1, 1, 0, 0, 0},  // 19 "sbffywrm"
    {0, 1, 1, 1, 1, 0},  // 20 "sbgrub"
    {0, 1, 1, 1, 1, 0},  // 21 "sbsktgrb"
    {0, 1, 1, 1, 1, 0},  // 22 "sbtube"
    {1, 1, 1, 1, 1, 0},  // 23 "sblzd"
    {0, 1, 1, 1, 1, 0},  // 24 "sbcrw"
    {1, 1, 1, 0, 0, 0},  // 25 "sbjerk"
};
// The index is the size number, which is also the column in kLengths and the offset from
// kLureSizeCommand: 0 is Small and command 65010, 2 is Large and command 65012.
const char* const LureCatalog::kSizeLabels[kLureSizeCount] = {"Small", "Medium", "Large"};

// ---- lookups -------------------------------------------------------------------------------

i32 GetLureFamily(i32 model) {
    // The bounds are the running totals of the family sizes: 5, then 12, 14, 26 and 30. They are
    // tested in rising order, so each test needs only its upper bound; model 25 gives 3 and model
    // 26 gives 4. Nothing is rejected: a negative model gives 0 and one above 35 gives 5.
    if (model < 5) return 0;
    if (model < 12) return 1;
    if (model < 14) return 2;
    if (model < 26) return 3;
    if (model <= 29) return 4;
    return 5;
}

// Works on any array closed by -1, which is why no length is passed. A search for model -1 returns
// false, because the end mark is tested before the comparison.
bool LureModelInList(const i8* list, i32 model) {
    for (; *list != -1; ++list)
        if (*list == model) return true;
    // Also the result for an empty list, one that holds just the -1.
    return false;
}

// Rigs count from 1 while table columns count from 0, and rows start at model 14, so both numbers
// are shifted before the lookup.
bool LureRigAllowed(i32 model, i32 rig) {
    // This has to come before the lookup: model 13 would otherwise index row -1, and rig 0 column
    // -1.
    if (model < kFirstSoftBait || model >= kFirstSoftBait + kSoftBaitCount || rig < 1 || rig > kRigCount) return false;
    // For model 19 this reads row 5: rig 2 is column 1, which holds 1 and is allowed; rig 4 is
    // column 3, which holds 0 and is not.
    return LureCatalog::kAllowedRigs[model - kFirstSoftBait][rig - 1] != 0;
}

// For model 32, colour 3 this is 282 + 3 = 285. The colour is the variant's position in its row,
// not a colour index. One past the row's count runs into the next model: model 1 has variants 0 to
// 8, and variant 9 would give 19, which is model 2, colour 0.
i32 LureIdOf(i32 model, i32 colour) { return LureCatalog::kLureIdBases[model] + colour; }

// The inverse of LureIdOf for valid variants. It walks the bases upwards and keeps the last one
// that does not exceed the id, which works because the bases strictly rise.
bool LureIdToModel(i32 lureId, i32* model, i32* colour) {
    // Without the upper check, 318 would come back as model 35, colour 8, one past that model's
    // last variant.
    if (lureId < 0 || lureId > kLastLureId) return false;
    // The loop looks one base ahead. For 285 it steps up to model 32, base 282, and stops because
    // the next base is 290, leaving colour 3. For 310 to 317 it reaches model 35 and stops at the
    // sentinel, so m + 1 never leaves the table.
    i32 m = 0;
    while (LureCatalog::kLureIdBases[m + 1] != kIdBaseSentinel && LureCatalog::kLureIdBases[m + 1] <= lureId) ++m;
    *model = m;
    *colour = lureId - LureCatalog::kLureIdBases[m];
    return true;
}

// Trailer 6, colour 2 gives 48 + 2 = 50. As in LureIdOf, the colour is a variant position and is
// not checked.
i32 TrailerIdOf(i32 trailer, i32 colour) {
    // Trailer 0 must be caught first, as it would index element -1; its colour is ignored.
    return trailer == 0 ? 0 : LureCatalog::kTrailerIdBases[trailer - 1] + colour;
}

// Same walk as LureIdToModel, with two differences: ids start at 1, and the trailer returned is
// the table index plus one.
bool TrailerIdToTrailer(i32 trailerId, i32* trailer, i32* colour) {
    if (trailerId < 0 || trailerId > kLastTrailerId) return false;
    // Id 0 lies below the first base, 1, so the walk would report it as trailer 1, colour -1.
    if (trailerId == 0) {
        *trailer = 0;
        *colour = 0;
        return true;
    }
    // For id 50 the index climbs to 5, base 48, and stops since the next base is 57; the result is
    // trailer 6, colour 2.
    i32 t = 0;
    while (LureCatalog::kTrailerIdBases[t + 1] != kIdBaseSentinel && LureCatalog::kTrailerIdBases[t + 1] <= trailerId)
        ++t;
    *trailer = t + 1;
    *colour = trailerId - LureCatalog::kTrailerIdBases[t];
    return true;
}

// Each model gets a block of 100 numbers, of which at most ten are used. Model 32, colour 3 is
// 60000 + 3200 + 3 = 63203. The 36 blocks end just below 63600, where the trailer commands begin,
// so a 37th model would collide with them.
u32 LureModelCommandOf(i32 model, i32 colour) {
    return kLureModelCommand + kLureCommandStride * static_cast<u32>(model) + static_cast<u32>(colour);
}

// Trailer 6, colour 2 is 63600 + 500 + 2 = 64102. The trailer must be at least 1: for 0 the
// unsigned arithmetic wraps round to 63500 + colour, a command of model 35. Removing a trailer has
// its own number, kNoTrailerCommand.
u32 LureTrailerCommandOf(i32 trailer, i32 colour) {
    return kLureTrailerCommand + kLureCommandStride * static_cast<u32>(trailer - 1) + static_cast<u32>(colour);
}

// The colour written is an index of 0 to 29 from kMainColours, not a variant position, so it must
// not be passed to LureIdOf or LureModelCommandOf. Variant 8 of model 1, for example, gives colour
// 28.
void PickRandomLureColour(i32* model, i32* colour) {
    // The model is drawn first and the variant within it, so the number of colours does not affect
    // how often a model comes up. The remainder is below 36, which keeps the trailer rows out of
    // the draw.
    const i32 m = GetRandom() % kLureModelCount;
    // Limits the draw to the filled part of the row, so the padding zeros are not picked as
    // colours.
    const i32 count = LureCatalog::kColourCounts[m];
    // The test for 0 avoids a division by zero if a row has no colours; no row is empty at
    // present. A main colour that repeats is drawn more often: model 10 has 11 in three of its ten
    // variants.
    const i32 variant = count != 0 ? GetRandom() % count : 0;
    *model = m;
    *colour = LureCatalog::kMainColours[m][variant];
}

// ---- hooks ---------------------------------------------------------------------------------

LureHooks gLureHooks;
// The entry named here is the one field LureHooks has. Its starting value comes from the member
// initialiser in the header, so gLureHooks needs none of its own.
KV_HOOK_TABLE(LureHooks, gLureHooks, SyncLureSelect);

}  // namespace fishing
