// The sample game directory: settings, texts, the volume plan and the
// directory writer. Pictures, palettes and fonts are in sampleart/sampleart_pictures.cpp,
// the sample shape in sampleart/sampleart_shape.cpp (a writer of the 3D engine layer).
#include "mkdata/mkdata.h"

#include <filesystem>
#include <set>
#include <utility>

#include "common/cli.h"
#include "gst/gst_writer.h"
#include "gsv/gsv_writer.h"
#include "mklake/mklake_writer.h"
#include "pvol/pvol_writer.h"

namespace mkdata {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

bool EndsWith(const std::string& name, const char* tail) {
    const std::string t(tail);
    return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

const Item* FindItem(const Items& items, const std::string& name) {
    for (const Item& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

bool SettingsFiles(Items* out, std::string* error) {
    (void)error;
    // What a fresh install writes: the game starts on its splash screen in a
    // window on the software device, with the tournament defaults. Lines end
    // in CR LF as the program's own writes leave them.
    const char* const lines[] = {
        "[Kovra3D]",
        "SkipIntro=0",
        "MultipleCopies=0",
        "Hardware=1",
        "InstallPath=Extra",
        "",
        "[WinInfo]",
        "HardwareFullScreen=0",
        "MainFullScreen=0",
        "ChildFullscreen=0",
        "",
        "[TournamentInfo]",
        "Format=0",
        "NumberOfDays=1",
        "Species=0",
        "HideRules=0",
        "DayLength=32",
        "",
        "[Volumes]",
        "Generic.gsv=1",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    out->push_back({kIniName, ToBytes(text)});
    return true;
}

bool TextFiles(Items* out, std::string* error) {
    // The message tables ("Kovra3D.gst", "Generic.gst") come from their own
    // source text (screens_messages.cpp).
    if (!MessageFiles(out, error)) return false;
    // Tool tips: a control id (five digits and a blank, or six digits and a
    // separator) before each tip; other lines are headings.
    // A control that lies over another (the read-outs' texts, the motor's
    // captions, the heading needle on the navigation button) carries its
    // neighbour's tip: the mouse finds it first.
    const std::vector<std::string> tips = {
        "Tool tips",
        "#Main menu",
        "10001 Go out on the lake alone: a fishing trip, a tournament or a career.",
        "10002 Fish against other players on a network or in the online lobby.",
        "10003 Read how to play.",
        "10004 Open the game's page on the web.",
        "10005 See the game in pictures.",
        "10006 Leave the game.",
        "#Control panel",
        "22001 Hear a tip from a pro. Right click: the help.",
        "22002 Look into the live well.",
        "22003 Show the depth sounder.",
        "22099 Go to the navigation screen.",
        "22005 Steer to the left.",
        "22006 Steer to the right.",
        "22008 The throttle: drag it to set the boat's speed.",
        "22010 Cast. Press and drag back to aim the cast.",
        "22011 More drag on the reel.",
        "22012 Less drag on the reel.",
        "22015 Place the cast marker.",
        "22016 Put attractant on the lure.",
        "22017 Choose a lure in the tackle box.",
        "22019 The cast and the line: click to choose another cast.",
        "22029 The cast and the line: click to choose another cast.",
        "22031 The cast and the line: click to choose another cast.",
        "22036 The cast and the line: click to choose another cast.",
        "22020 The rod and the lure's depth: click to choose another rod.",
        "22030 The rod and the lure's depth: click to choose another rod.",
        "22032 The rod and the lure's depth: click to choose another rod.",
        "22026 The lure: click to choose another.",
        "22033 Switch between the trolling motor and the outboard.",
        "22034 Switch between the trolling motor and the outboard.",
        "22035 Switch between the trolling motor and the outboard.",
    };
    Item tipTable{kToolTipTableName, {}};
    if (!gst::BuildTable(tips, &tipTable.data, error)) return false;
    out->push_back(std::move(tipTable));
    return true;
}

const char* SampleLakeDescription() {
    // A small made-up reservoir: four species, two tournament holes;
    // seasons from spring to winter. The start points (the first is where
    // the boat starts) double as the fish's hot spots: all lie on the water
    // of the 1024 m square lake. The first, 5 m deep, has reeds and lily
    // pads within the fish window, so that open-water and cover fish both
    // spawn there, and faces the reed beds to the south where the bass hold
    // within a plain cast.
    return "name Sample\n"
           "display Kovra Sample Pond\n"
           "description Kovra Sample Pond Reservoir\n"
           "volume Sample\n"
           "level 30.0\n"
           "words 60 25 0.5\n"
           "lakeid 90001\n"
           "winter 1\n"
           "order 1\n"
           "origin 30 0 44 15 0 92\n"
           "season 0 62 50 74 0 12 180 0 0 58 52 64 0\n"
           "season 1 84 72 95 0 10 200 0 0 78 72 84 0\n"
           "season 2 64 50 78 0 14 270 0 0 62 55 68 0\n"
           "season 3 42 30 52 0 18 320 0 0 44 40 48 0\n"
           // The level swings over the period between base + low and
           // base - high: from 29.8 m down to 29.2 m and back.
           "levels 0 6.1 0.6 0.2 60 2 6 30 1 3\n"
           "levels 1 9.1 0.2 0.5 90 3 4 30 2 4\n"
           "levels 2 7.6 0.4 0.1 60 2 5 30 1 3\n"
           "levels 3 12.2 0.8 -0.2 120 1 3 30 0 2\n"
           "species 0 225 80 35 100\n"  // Largemouth Bass, any cover
           "species 3 120 40 15 60\n"   // Rainbow Trout, open water
           "species 7 380 120 50 30\n"  // Black Crappie, soft cover
           "species 11 20 8 4 80\n"     // Bluegill, soft cover
           // Metres on the lake; depths below the base level of 30 m (the
           // seasons take the water 0.2 to 0.8 m lower).
           "hole 300 600 90\n"   // 7.6 m
           "hole 600 650 270\n"  // 8.7 m
           "start 436 242 180\n"  // 5 m, lily pads 50 m south-west
           "start 512 330 0\n"    // 8.5 m
           "start 250 430 90\n"   // 2.5 m
           "start 300 600 90\n"   // 7.6 m
           "start 350 740 180\n"  // 2.4 m
           "start 600 650 180\n"  // 8.7 m
           "start 700 700 270\n"  // 5 m
           "start 640 290 270\n"  // 4.4 m, south of the island
           "start 400 400 0\n"    // 8.6 m
           "bounds -1 -1 -1 -1\n";
}

bool LakeFiles(Items* out, std::string* error) {
    Item lake{std::string(kSampleLakeName) + ".LAK", {}};
    std::string name;
    if (!mklake::BuildLake(SampleLakeDescription(), &lake.data, &name, error)) return false;
    out->push_back(std::move(lake));
    return true;
}

namespace {

// The shared engine files: the 3D palette, the sky and the water.
std::vector<std::string> CommonMembers() {
    std::vector<std::string> members = {"Default.ppl"};
    for (std::string& name : SkyFileNames()) members.push_back(std::move(name));
    for (const std::string& name : WaterFileNames()) members.push_back(name);
    return members;
}

// The shapes every lake shares: the sample shape, the rod, the effects and the boats.
std::vector<std::string> ShapesMembers() {
    std::vector<std::string> members = {kSampleShapeName, kSampleTextureName};
    for (std::string& name : EffectShapeMembers()) members.push_back(std::move(name));
    for (std::string& name : BoatShapeMembers()) members.push_back(std::move(name));
    for (std::string& name : LureShapeMembers()) members.push_back(std::move(name));
    members.push_back(kMarkerShape);
    for (std::string& name : DuckShapeMembers()) members.push_back(std::move(name));
    for (std::string& name : FishShapeMembers()) members.push_back(std::move(name));
    members.push_back(kTourneyAreaShape);
    members.push_back(kWeighInStationShape);
    return members;
}


}  // namespace

// The lake's engine volume, mounted while the lake is entered: the
// terrain's and the walls' materials and the scenery's shapes.
std::vector<std::string> SampleVolumeMembers() {
    std::vector<std::string> members = LakeTerrainMembers();
    for (std::string& name : WallMaterialMembers()) members.push_back(std::move(name));
    for (std::string& name : SceneryShapeMembers()) members.push_back(std::move(name));
    return members;
}

// The lake's library volume: its record, terrain, placement, wall and
// scatter files, its pages of the lake-select drawer (description, photos,
// map), then the navigation screens' route graph and pictures.
std::vector<std::string> SampleLibraryMembers() {
    std::vector<std::string> members = {"Sample.LAK", kSampleLakeTerrainName, kSampleSceneryName, kSampleWallFileName,
                                        kSampleScatterName, "LakeDescription.gst", "LakeInfoPhotos.gsa",
                                        "LakeInfoMap.gsa"};
    for (std::string& name : NavLakeMembers()) members.push_back(std::move(name));
    return members;
}

const std::vector<VolumePlan>& Volumes() {
    // System.gsv is opened first, before the menu bar is made, and stays
    // open (the tool tips load their texts and font on first use); the menu bar
    // mounts MenuBar.gsv itself; Interfaces.gsv is opened before the
    // wallpaper is loaded; Generic.gsv is listed in [Volumes]. The engine
    // volumes are mounted before "Default.ppl" is loaded. The launcher opens
    // autorun.gsv itself.
    static const std::vector<VolumePlan> plan = [] {
    std::vector<VolumePlan> listed = {
        {"System.gsv", {kTextTableName, kToolTipTableName, kToolTipFontName}},
        {"MenuBar.gsv", {"MenuBar.gsb", "MenuBar.pal", "MenuBar.gsf"}},
        {"Interfaces.gsv", {"WallPaper.gsb", kCursorTableName}},
        {"Generic.gsv", {"Generic.gsb", "Generic.gsf", "Generic.pal", "Generic.gst"}},
        {"Shapes.vol", ShapesMembers()},
        {"Common.vol", CommonMembers()},
        {"autorun.gsv", {"autorun.gsi", "autorun.gsa", "Autorun.pal"}},
        // The lake's library volume, named after the lake: its record and the
        // terrain's block images (read as a library file and bitmap table), the
        // placement, wall and scatter files.
        {"Sample.gsv", SampleLibraryMembers()},
        // The lake's engine volume: the terrain's and the walls' materials and the scenery shapes.
        {"Sample.vol", SampleVolumeMembers()},
        // The streamed music, mounted by the sound set-up.
        {"Music.gsv", MusicStreamNames()},
        // The angler's pose shapes and motion files, opened when the angler is made.
        {"Motion.vol", AnglerShapeMembers()},
        {"Motion.gsv", AnglerMotionMembers()},
        // The tackle box: its window, pages, picture tables and page texts.
        {"TackleBox.gsv", TackleBoxMembers()},
        // The tournament and career screens, each family in its own volume.
        {"LakeInvite.gsv", CareerScreenMembers("LakeInvite.gsv")},
        {"TournamentRules.gsv", CareerScreenMembers("TournamentRules.gsv")},
        {"LaunchWeighIn.gsv", CareerScreenMembers("LaunchWeighIn.gsv")},
        {"CareerQualifiers.gsv", CareerScreenMembers("CareerQualifiers.gsv")},
        {"Awards.gsv", CareerScreenMembers("Awards.gsv")},
        {"OpenGame.gsv", CareerScreenMembers("OpenGame.gsv")},
        {"SavedGame.gsv", CareerScreenMembers("SavedGame.gsv")},
        {"HallOfFame.gsv", CareerScreenMembers("HallOfFame.gsv")},
        // The control panel, the live well and the fish-caught dialog open their own volumes.
        {"SimPanel.gsv", SimPanelVolumeMembers()},
        {"LiveWell.gsv", LiveWellVolumeMembers()},
        {"FishCaught.gsv", FishCaughtVolumeMembers()},
    };
    // The front end's screens and the preview tour.
    for (VolumePlan& volume : FrontEndVolumes()) listed.push_back(std::move(volume));
    // The multiplayer screens, each in its own volume.
    for (VolumePlan& volume : NetScreenVolumes()) listed.push_back(std::move(volume));
    // The engine volumes of the lakes beside the Sample lake.
    for (const std::string& lake : SampleLakeNames()) listed.push_back({lake + ".vol", SampleVolumeMembers()});
    return listed;
    }();
    return plan;
}

bool AllItems(Items* out, std::string* error) {
    using Family = bool (*)(Items*, std::string*);
    const Family families[] = {SettingsFiles,   TextFiles,      PaletteFiles, FontFiles,    MenuBarFiles,
                               GenericBoxFiles, WallpaperFiles, ShapeFiles,   AutorunFiles, LakeFiles,
                               TerrainFiles,    LakeTerrainFiles, SceneryFiles, SkyFiles,   ViewFiles,    WaterFiles,
                               WallFiles, ScatterFiles, SceneryShapeFiles, EffectShapeFiles, MusicFiles,
                               BoatShapeFiles, SoundFiles, MusicStreamFiles, MovieFiles, ForceFiles, LureShapeFiles,
                               MarkerShapeFiles, AnglerShapeFiles, AnglerMotionFiles, DuckShapeFiles, FishShapeFiles,
                               SampleLakeFiles, SampleLakeInfoFiles, LakeSelectScreenFiles, TackleBoxFiles, CareerScreenFiles, NavFiles, SimPanelScreenFiles, FrontEndScreenFiles,
                               NetScreenFiles};
    for (Family family : families)
        if (!family(out, error)) return false;
    return true;
}

bool GameFiles(Items* out, std::string* error) {
    Items items;
    if (!AllItems(&items, error)) return false;
    std::set<std::string> packed;
    for (const VolumePlan& volume : Volumes()) {
        Item file{volume.name, {}};
        if (EndsWith(volume.name, ".gsv")) {
            std::vector<gsv::Member> members;
            for (const std::string& name : volume.members) {
                const Item* item = FindItem(items, name);
                if (!item) return Fail(error, volume.name + ": no item " + name);
                members.push_back({name, item->data});
            }
            std::string message;
            if (!gsv::BuildVolume(members, &file.data, &message)) return Fail(error, volume.name + ": " + message);
        } else {
            pvol::VolumeWriter writer;
            for (const std::string& name : volume.members) {
                const Item* item = FindItem(items, name);
                if (!item) return Fail(error, volume.name + ": no item " + name);
                writer.Add(name, item->data);
            }
            file.data = writer.Build();
        }
        packed.insert(volume.members.begin(), volume.members.end());
        out->push_back(std::move(file));
    }
    for (Item& item : items)
        if (!packed.count(item.name)) out->push_back(std::move(item));
    return true;
}

bool BuildSampleGame(const std::string& hostDir, std::vector<std::string>* written, std::string* error) {
    Items files;
    if (!GameFiles(&files, error)) return false;
    std::error_code ec;
    std::filesystem::create_directories(hostDir, ec);
    if (ec) return Fail(error, "cannot make " + hostDir + ": " + ec.message());
    for (const Item& file : files) {
        const std::filesystem::path path = std::filesystem::path(hostDir) / file.name;
        std::filesystem::create_directories(path.parent_path(), ec);  // the terrain folder
        if (ec) return Fail(error, "cannot make " + path.parent_path().string() + ": " + ec.message());
        if (!cli::WriteHostFile(path.string(), file.data)) return Fail(error, "cannot write " + path.string());
        if (written) written->push_back(file.name);
    }
    return true;
}

}  // namespace mkdata
