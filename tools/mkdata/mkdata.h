// The sample game directory builder: every file the program reads at start-up,
// generated or drawn in code, one function per content family, and the
// volumes that hold them. Later content adds its data to its family here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/basetypes.h"
#include "platform/host/host.h"

namespace mkdata {

using Bytes = std::vector<u8>;

// One named file: a loose file of the game directory or a volume member.
struct Item {
    std::string name;
    Bytes data;
};
using Items = std::vector<Item>;

// The item of that name (exact spelling), or null.
const Item* FindItem(const Items& items, const std::string& name);

// ---- names the program looks for --------------------------------------------------------

inline constexpr char kProgramName[] = "Kovra3D";    // the settings' own section
inline constexpr char kIniName[] = "Kovra3D.ini";
inline constexpr char kTextTableName[] = "Kovra3D.gst";  // loaded with first id kTextFirstId
inline constexpr u32 kTextFirstId = 1000000;
inline constexpr u32 kGenericTextFirstId = 2000001;      // "Generic.gst"
inline constexpr char kToolTipTableName[] = "ToolTips.gst";  // loaded with first id kToolTipFirstId
inline constexpr u32 kToolTipFirstId = 90000;
inline constexpr char kToolTipFontName[] = "ToolTips.gsf";
inline constexpr char kSampleShapeName[] = "Sample.qvx";
inline constexpr char kSampleTextureName[] = "SampleSkin.bmp";
inline constexpr char kSampleLakeName[] = "Sample";
// The sample lake's scenery shapes: a tree, a rock, a dock, reeds and lily pads.
inline constexpr char kSampleTreeShape[] = "Sfir01@.qvx";
inline constexpr char kSampleRockShape[] = "Rock01@.qvx";
inline constexpr char kSampleDockShape[] = "dock0001.qvx";
inline constexpr char kSampleReedsShape[] = "uwfoxtail01@.qvx";
inline constexpr char kSampleLilyPadShape[] = "uwlilypads01@.qvx";  // its record "Sample.LAK" lives in "Sample.gsv"
inline constexpr i32 kWallpaperWidth = 640;
inline constexpr i32 kWallpaperHeight = 480;

// ---- content families -------------------------------------------------------------------
// Each appends its files to out; false, with a message, when one cannot be built.

struct Rgb {
    u8 red = 0;
    u8 green = 0;
    u8 blue = 0;
};
// The colours every sample picture and palette uses: the system's static
// colours in entries 0-9 and 246-255, ramps of grey, water blue, green, tan
// and red in 10..245.
const std::array<Rgb, 256>& SampleColours();
// The entry the 3D palettes' haze fades toward: the light cyan the view's
// background and the sky below the water are drawn in, so that distance
// fades into the water's own colour under the water and into a pale blue
// above it, never into black.
inline constexpr u32 kSampleHazeIndex = 254;
// First entry and length of each ramp in SampleColours, darkest first.
struct Ramp {
    u8 first;
    u8 count;
};
inline constexpr Ramp kGreyRamp{10, 48};
inline constexpr Ramp kBlueRamp{58, 48};
inline constexpr Ramp kGreenRamp{106, 48};
inline constexpr Ramp kTanRamp{154, 48};
inline constexpr Ramp kRedRamp{202, 44};
// The palette index of step `level` (0 darkest .. 255 lightest, clamped) of a ramp.
u8 Shade(Ramp ramp, i32 level);

// "Kovra3D.ini": the program's own section, WinInfo, TournamentInfo and
// Volumes as a fresh install has them.
bool SettingsFiles(Items* out, std::string* error);
// "Kovra3D.gst" (message groups, each opened by a "#" line), "Generic.gst"
// (the generic message box's texts) and "ToolTips.gst" (tips by control id).
bool TextFiles(Items* out, std::string* error);
// "Kovra3D.gst" and "Generic.gst", written from one readable source text.
bool MessageFiles(Items* out, std::string* error);
// "Default.ppl" (the 3D palette with shade, haze and translucency tables),
// "MenuBar.pal" and "Generic.pal" (RIFF palettes).
bool PaletteFiles(Items* out, std::string* error);
// "MenuBar.gsf", "Generic.gsf" and "ToolTips.gsf", rendered from the
// machine's outline fonts.
bool FontFiles(Items* out, std::string* error);
// "MenuBar.gsb": 0 check, 1 arrow, 2-10 the bar's frame, 11-19 a list's
// frame, 20 grey check, 21 grey arrow.
bool MenuBarFiles(Items* out, std::string* error);
// "Generic.gsb": 0-8 the message box frame, 9 check box clear, 10 ticked.
bool GenericBoxFiles(Items* out, std::string* error);
// "WallPaper.gsb": one 640 x 480 8-bit picture, a gradient under a lattice.
bool WallpaperFiles(Items* out, std::string* error);
// The sample shape "Sample.qvx" and its texture "SampleSkin.bmp".
bool ShapeFiles(Items* out, std::string* error);
// The sample shape's texture: a 64 x 64 8-bit Windows BMP in the sample colours.
Bytes SampleTexture();
// ShapeFiles' items, for tests that load the shape in memory.
Items SampleShapeFiles();

// The sample lake's scenery shapes kSampleTreeShape, kSampleRockShape,
// kSampleDockShape (its part "CollisionPart" a box never drawn),
// kSampleReedsShape and kSampleLilyPadShape, and their textures; they go into
// the lake's engine volume, mounted while the lake is entered.
bool SceneryShapeFiles(Items* out, std::string* error);
// SceneryShapeFiles' items, and their names in the same order.
Items SampleSceneryItems();
std::vector<std::string> SceneryShapeMembers();

// The rod kPoleShape (a 2 m blank along +y, 2 cm across at the butt, with
// handle and reel; its tip node "DummyTip" on the blank; sequence 0 the
// bend) and the one-shot effects, each playing its sequence 0 once:
// "lureSplash%s@.qvx", "drag01%s@.qvx" and "splash01%s.qvx" ..
// "splash03%s.qvx" for the suffixes "", "g", "b" (clear, green and brown
// water), "mud01.qvx" and "strike.qvx". They go into "Shapes.vol".
inline constexpr char kPoleShape[] = "FishingPole.qvx";
bool EffectShapeFiles(Items* out, std::string* error);
// EffectShapeFiles' items, and their names in the same order.
Items SampleEffectItems();
std::vector<std::string> EffectShapeMembers();
// The cast marker kMarkerShape (a ring and crossed fins about 1.2 m across,
// a looping sequence 0 that turns the fins), in "Shapes.vol".
inline constexpr char kMarkerShape[] = "cursor@.qvx";
bool MarkerShapeFiles(Items* out, std::string* error);
Items SampleMarkerItems();
// The boats' shapes, in "Shapes.vol": kBoatShapeName (the player's bass
// boat: parts Hull, Deck, Outboard and "CollisionPart", a box never drawn;
// cyclic sequences 0-8 of the outboard, each two marks long),
// kWakeShapeName (levels 0 on the lake and 1 on the navigation map, the same
// nine sequences) and kOpponentBoatShapeName (kOpponentColours hull colours at
// three levels each: near, far, navigation map; then levels 15 and 16 the
// two marker images).
inline constexpr char kBoatShapeName[] = "FishermansBoat.qvx";
inline constexpr char kWakeShapeName[] = "wakeshape.qvx";
inline constexpr char kOpponentBoatShapeName[] = "multiboat.qvx";
inline constexpr i32 kOpponentColours = 5;
bool BoatShapeFiles(Items* out, std::string* error);
// BoatShapeFiles' items, and their names in the same order.
Items SampleBoatItems();
std::vector<std::string> BoatShapeMembers();
// The lure shapes, in "Shapes.vol": "<model code><variant + 1, two digits>.qvx"
// for every model and colour, "<code>wcky<nn>.qvx" for the soft baits that
// take the Wacky rig, the trailers' "<code><nn>.qvx", the rigs "<rig>.qvx",
// "SoloSplitShot.qvx" and the lure's wake "drag05@.qvx" in the three waters;
// every body and rig has the node "Trailer".
bool LureShapeFiles(Items* out, std::string* error);
// LureShapeFiles' items, and their names in the same order.
Items SampleLureItems();
std::vector<std::string> LureShapeMembers();
// The angler's 37 pose shapes, in "Motion.vol" (each with the nodes "Pole Box
// One", "Pole Box Two" and "FishHead"), and its four motion files
// "M3Motion.gsa", "F3Motion.gsa", "M1Motion.gsa", "F1Motion.gsa" in "Motion.gsv".
bool AnglerShapeFiles(Items* out, std::string* error);
std::vector<std::string> AnglerShapeMembers();
bool AnglerMotionFiles(Items* out, std::string* error);
std::vector<std::string> AnglerMotionMembers();

// The fish shapes, in "Shapes.vol": every file the species table names
// (body forms recoloured and proportioned per species, 1 m long along +y,
// the tail on the node "Tail", sequences 0 still, 1 swim, 2 burst, each
// with the tail straight at its middle) and the seven shadows (flat ovals).
bool FishShapeFiles(Items* out, std::string* error);
// FishShapeFiles' items, and their names in the same order.
Items SampleFishItems();
std::vector<std::string> FishShapeMembers();

// "autorun.gsi" (the launcher: background 28100, buttons Setup 28101, Play
// 28102, Quit 28103), its animation "autorun.gsa" and "Autorun.pal".
bool AutorunFiles(Items* out, std::string* error);
// "Sample.LAK": the record of a small made-up lake, written by mklake.
bool LakeFiles(Items* out, std::string* error);
// Its text description.
const char* SampleLakeDescription();

// The sample terrain, loose files in the folder kTerrainDirectory: the grid
// kSampleTerrainName (2 x 2 blocks of 16 x 16 squares, a square 8 grid units
// wide, heights in the lake's metres: a basin about 8.5 m below the water
// level of 30 with shores rising to about 34.5), its blocks "Sample#0.qtb" to
// "Sample#3.qtb" (version 5: square words with material and orientation, a
// level bitmap of the squares under water, a light map of shift 2, and
// patches of every packing in blocks 0 to 2), the material list
// kTerrainMaterialListName (mud, sand, grass, rock) and its four 32 x 32
// ".pbm" textures with six detail levels each.
inline constexpr char kTerrainDirectory[] = "terrain";
inline constexpr char kSampleTerrainName[] = "Sample.qtf";
inline constexpr char kTerrainMaterialListName[] = "Terrain.qmt";
inline constexpr f32 kSampleTerrainWaterLevel = 30.0f;
// The deepest the level rows of a sample lake's seasons take its water below
// the record's level, in metres: the shores' mud stays under the water of the
// lowest day.
inline constexpr f32 kSampleLevelLowestDrop = 0.8f;
bool TerrainFiles(Items* out, std::string* error);
// A 32 x 32 ".pbm" texture from its brightness levels 0..255 (row by row): level 0
// in the ramp, each further detail level the rounded mean of 2 x 2 texels of
// the one before, down to 1 x 1; empty for another count of levels.
Bytes DetailedTextureFile(std::vector<i32> level, Ramp ramp);

// The sample lake's terrain, in the lake's volume: kSampleLakeTerrainName (8 x 8
// blocks of 16 squares of 8 m, height steps of 0.25 m; a basin below the
// water level of 30 m with a shore, an island and land rising round it; mud,
// sand, grass and rock by height and slope), the material list
// kTerrainMaterialListName (mud 0-4, sand 5, grass 6, rock 7-8) and its
// textures.
inline constexpr char kSampleLakeTerrainName[] = "Sample.ter";
bool LakeTerrainFiles(Items* out, std::string* error);
// The sample lake's ground height in metres at a lake point (metres from its
// south-west corner), as its terrain file holds it.
f64 SampleLakeHeight(f64 x, f64 y);
// The sample lake's placement file kSampleSceneryName (cells of one terrain
// block, 128 m): a dock at the south shore, rocks and trees on the land and
// the island, reeds and lily pads in water 0.5 to 2 m deep; in the lake's
// library volume beside the ".ter".
inline constexpr char kSampleSceneryName[] = "Sample.shp";
bool SceneryFiles(Items* out, std::string* error);
// The names LakeTerrainFiles makes for the engine volume (all but the ".ter").
std::vector<std::string> LakeTerrainMembers();

// The sample lake's scatter file, in the lake's volume next to its terrain:
// trees and rocks on the land, reeds under water and lily pads (rnd_writer).
inline constexpr char kSampleScatterName[] = "Sample.rnd";
bool ScatterFiles(Items* out, std::string* error);

// One image of a ".ter" file: its size and its rows as the table holds them
// (each padded to the stride).
struct TerImage {
    u32 width = 0;
    u32 height = 0;
    Bytes rows;
};
// A ".ter" file: a bitmap table of the images (three per block, from the top
// row of blocks) followed by the "TER:" chunk of these fields (the extents
// only after version 1000), all written as given.
struct TerFile {
    i16 version = 1001;
    u32 width = 0, height = 0;  // blocks
    u32 squareShift = 0;
    u32 blockSize = 0;  // squares per block side
    f32 heightScale = 0;
    u32 extent[2] = {0, 0};
    std::vector<TerImage> images;
};
Bytes BuildTerFile(const TerFile& ter);
// The sample lake's walls: kSampleWallFileName (version 1003, one stone
// retaining wall of 25 points on dry land along the western shore, 2.5 m high
// with its foot 0.5 m in the ground) for the lake's library volume, and for
// its engine volume the wall material lists of the seasons' names
// "STree1.qmt", "FTree1.qmt" and "WTree1.qmt" (the same three pieces: left
// end, right end, middle; 32 x 32 textures whose top 8 rows hold a ragged
// crest with index 0 transparent, so the break fraction is 0.25).
inline constexpr char kSampleWallFileName[] = "Sample.wal";
inline constexpr f32 kSampleWallBreakFraction = 0.25f;
bool WallFiles(Items* out, std::string* error);
// The names WallFiles makes for the engine volume (all but the ".wal").
std::vector<std::string> WallMaterialMembers();
// The sky's nine material lists "SSSky.qmt" .. "WRSky.qmt" (season letter
// S, F or W, then sky letter S clear, C cloudy, R rain), each of eight unlit
// textured materials "<list stem><panel>.pbm": 64 pixels wide, 127 rows for
// the clear skies and 128 for the others, gradients under clouds.
bool SkyFiles(Items* out, std::string* error);
// The names SkyFiles makes, in order (the members of "Common.vol" it adds).
std::vector<std::string> SkyFileNames();
// kCursorTableName: the game cursors of the 3D view, 8-bit pictures of at
// most 32 x 32 with colour 0 transparent: 0 pointer (hot spot 0, 0), 1 hand
// (7, 8), 2 arrow (4, 12), 3 cross (16, 16), 4 wait (12, 4).
inline constexpr char kCursorTableName[] = "Cursors.gsb";
bool ViewFiles(Items* out, std::string* error);

// The water: still pictures "%cWtr%s.bmp" (SWtrC, SWtrPS, SWtrS, SWtrPM,
// SWtrM, CWtrC, RWtrC; 256 x 256, 8-bit, blue ramps with a soft pattern),
// eight 64 x 64 frames of each set "LWnd", "MWnd", "HWnd", "Rain" ("LWnd000.bmp"
// ..), "WaterAnim.pal", "AnimRef.bmp", "AnimRef.ppl" (set id 13) and the 3D
// palettes "AWater.ppl" and "CWater.ppl" .. "MWater.ppl" (below the water,
// tinted toward the water's colour, more so for murkier clarities).
bool WaterFiles(Items* out, std::string* error);
// The names WaterFiles makes, in order (all go into "Common.vol").
std::vector<std::string> WaterFileNames();
// The music as MIDI files, loose in the game directory where the MIDI device
// finds them: the tracks "sx_1001.mid" .. "sx_1003.mid" and the looping
// fish-fight cue "sx_1100.mid", each a format 1 file composed in code.
bool MusicFiles(Items* out, std::string* error);
// Their names, in order.
const std::vector<std::string>& MusicFileNames();
// The sound effects: for every effect id the game plays (the interface's
// clicks and rollovers, splashes, reels, the motor, strain and breaking line,
// remarks, critters, weather, special lake sounds, catch cues) a synthesised
// "sx_%04d.wav" (22050 Hz 16-bit mono RIFF) and the same sound as
// "sx_%04d.gsw" (ADPCM), loose in the game folder.
bool SoundFiles(Items* out, std::string* error);
// The movies: "Avis/GS3DIntro.avi" (Cinepak) and the cast demonstrations
// "Avis/<cast>.avi" (Video 1), drawn procedurally with IMA ADPCM sound, and
// the movies' fallback palette "cinepak.pal".
bool MovieFiles(Items* out, std::string* error);
// The force-feedback joystick's effects, loose in the game directory:
// "Ramp.frc" (RampForce), "engine1.frc" (the trolling motor's hum, a sine)
// and "engine2.frc" (the outboard's, a square wave), both playing until
// stopped.
bool ForceFiles(Items* out, std::string* error);
// The kick "Ramp.frc" describes: a push from straight ahead that falls from
// 8000 to nothing in 300 ms.
win::host::HapticEffect RampForce();
// The effect ids SoundFiles writes, in order.
std::vector<u32> SoundEffectIds();
// The digital music: the tracks 1001 .. 1003 and the fight cue 1100 as
// streamed waves, each "sx_%04d.gsw" (ADPCM) and "sx_%04d.wav", rendered in
// code; they go into "Music.gsv".
bool MusicStreamFiles(Items* out, std::string* error);
// Their names, in order.
std::vector<std::string> MusicStreamNames();
// The duck shapes kDuckShape (drake) and kDuckFemaleShape (hen), about
// 0.4 m long along y; they go into "Shapes.vol".
inline constexpr char kDuckShape[] = "duck.qvx";
inline constexpr char kDuckFemaleShape[] = "duckf.qvx";
bool DuckShapeFiles(Items* out, std::string* error);
std::vector<std::string> DuckShapeMembers();
// The tackle box (screens_tacklebox.cpp): "TackleBox.gsi" and the page
// interfaces "LureSelect", "TrailerSelect", "RodSelect" and "CastSelect"
// (each ".gsi", ".gsa", ".gsb", ".pal"), the picture tables
// "LureSelectPics.gsb" and "TrailerSelectPics.gsb" (drawn from the lure
// shapes, lure_pictures.h; the pages' pictures 26600 and 26651 show their
// frames), "CastSelectInfo.gsb" and "RodSelectRods.gsb", and the texts
// "LureSelect.gst" and "RodSelect.gst";
// all go into "TackleBox.gsv".
bool TackleBoxFiles(Items* out, std::string* error);
std::vector<std::string> TackleBoxMembers();
// The lines of "LureSelect.gst" (the lure catalogue) and "RodSelect.gst".
std::vector<std::string> LureSelectTexts();
std::vector<std::string> RodSelectTexts();
// The front end's screens (splash, title, main menu, single player, the
// three confirmation dialogs, pause, credits, detail levels, the video
// dialogs) and the preview tour's twelve pages, each drawn from a screen
// table; "MainMenuFish.gsb", "SinglePlayerFish.gsb", "Credits.gst" and
// "Credits.gsf"; the narrations "sx_4110.wav" .. "sx_4123.wav" (and ".gsw"),
// loose; the tour movies kTourMovie7 and kTourMovie8.
inline constexpr u32 kTourNarrationFirst = 4110;
inline constexpr u32 kTourNarrationLast = 4123;
inline constexpr char kTourMovie7[] = "Avis/HowTo7.AVI";
inline constexpr char kTourMovie8[] = "Avis/HowTo8.AVI";
bool FrontEndScreenFiles(Items* out, std::string* error);
// The help file, loose in the game directory: topics "@N title" and their
// text, one for each context number the game asks for.
inline constexpr char kHelpFileName[] = "Kovra3D.hlp";
const char* HelpFileText();
struct VolumePlan;
// Their volumes: one per screen named after it ("Video.gsv" holds both
// video dialogs) and "GS3DPreview.gsv" with the tour's pages.
std::vector<VolumePlan> FrontEndVolumes();
// Which volume holds which item. Library volumes (".gsv") and engine volumes
// (".vol") alike; a name not listed in any stays a loose file.
struct VolumePlan {
    std::string name;
    std::vector<std::string> members;
};
const std::vector<VolumePlan>& Volumes();

// The tournament and career screens: their interfaces and text tables,
// "LakeInvite.pal", "LakeInviteCommon.pal" (the sample colours, each with
// one unused green nudged), "NPCNames.gst" (100 made-up
// name and home pairs in each of groups 1 and 2) and the award movies
// "Avis/Gold.Avi", "Avis/Silver.Avi", "Avis/Bronze.Avi", "Avis/Classic.Avi".
bool CareerScreenFiles(Items* out, std::string* error);
// The members of one of the screens' volumes ("LakeInvite.gsv", ...).
std::vector<std::string> CareerScreenMembers(const std::string& volume);

// Every family's items.
bool AllItems(Items* out, std::string* error);
// The files of the game directory: the volumes of Volumes() packed from the
// items, and the items no volume takes, in that order.
bool GameFiles(Items* out, std::string* error);

// Writes GameFiles into the host directory (made when missing); the names
// written, in order, go to written when it is not null. False, with a
// message, when a file cannot be built or written.
bool BuildSampleGame(const std::string& hostDir, std::vector<std::string>* written, std::string* error);

// Lays out a sample data disc in the host directory (made when missing): the
// folder "Files" holding "AutoRun.gsv", the volume with the launcher's files.
bool BuildSampleDisc(const std::string& hostDir, std::string* error);

// ---- sample lakes and the lake-select screens -------------------------------------------
// Five lakes of our own beside the Sample lake, each "<name>.gsv" with its
// record, description, photos and map; one of them also in kSampleSecondPlace,
// which the settings name as the install path (a second search place).
inline constexpr char kSampleSecondPlace[] = "Extra";
inline constexpr char kSampleSecondPlaceLake[] = "Pinewood";
// The level of every sample lake's water, in metres: their terrains' shores
// are shaped round it.
inline constexpr f32 kSampleLakeWaterLevel = 10.0f;
bool SampleLakeFiles(Items* out, std::string* error);
// The Sample lake's own pages of the lake-select drawer, packed into
// "Sample.gsv": "LakeDescription.gst", "LakeInfoPhotos.gsa", "LakeInfoMap.gsa".
bool SampleLakeInfoFiles(Items* out, std::string* error);
std::vector<std::string> SampleLakeNames();
// The members of a lake's engine volume "<name>.vol": the terrain's and the
// walls' materials and the scenery shapes.
std::vector<std::string> SampleVolumeMembers();
// "LakeSelect.gsv" (the screen, its three pop-outs, "FishDescriptions.gst",
// "LSSpeciesPhotos.gsa"), "LakeConditions.gsv", "LakeConditionsPopup.gsv",
// "GameClock.gsv" (free-fishing and tournament clocks) and "VirtualLake.gsv".
bool LakeSelectScreenFiles(Items* out, std::string* error);
// The navigation screens' data: the sample lake's route graph "Travel.gsa",
// its chart and photo "LakePhotos.gsa" and small map "LakeNavPhoto.gsa" (both
// drawn from the terrain heights), and the volumes "NavMap.gsv",
// "SimDepth.gsv", "TopoPhoto.gsv" and "WayPoint.gsv".
bool NavFiles(Items* out, std::string* error);
// ---- the control panel, live well and fish-caught dialog (screens_simpanel.cpp) ----------
// "SimPanel.gsv" (the panel strip 22000-22036, its palette, "SimPanel.gst"
// and "AlphaDemo.gst"), "LiveWell.gsv" (26300-26316), "FishCaught.gsv"
// (26400-26405 and "FishCaughtSpecies.gsa": 99 tags 1000 x (species + 1) +
// 100 x size class, drawn fish) and the pro-tip clips "Avis/PT%d.avi".
bool SimPanelScreenFiles(Items* out, std::string* error);
// The numbers of the pro-tip clips, one for each of the 160 tips.
std::vector<i32> ProTipClipNumbers();
std::vector<std::string> SimPanelVolumeMembers();
std::vector<std::string> LiveWellVolumeMembers();
std::vector<std::string> FishCaughtVolumeMembers();
// The members of the sample lake's volume that NavFiles makes.
std::vector<std::string> NavLakeMembers();
// ---- the multiplayer screens (screens_net.cpp) ------------------------------------------
// "Chat.gsv" (the large chat window, its font, which the chat also loads as
// "CHAT.GSF", and the word list "BadWords.txt"), "ChatSmall.gsv",
// "MultiPlayer.gsv" (the hub and its "MultiPlayerFish.gsb"), "Network.gsv",
// "Modem.gsv", "PhoneNumber.gsv", "PlayerInfo.gsv" and "MasterList.gsv".
bool NetScreenFiles(Items* out, std::string* error);
std::vector<std::string> NetScreenMembers(const std::string& volume);
std::vector<VolumePlan> NetScreenVolumes();
// The tournament area's shape that NavFiles makes, a member of "Shapes.vol".
inline constexpr char kTourneyAreaShape[] = "TourneyArea.qvx";
// The weigh-in station's shape that NavFiles makes, a member of "Shapes.vol";
// the sample lake places it by the dock (the scenery's weigh-in place).
inline constexpr char kWeighInStationShape[] = "launchbutn.qvx";

}  // namespace mkdata
