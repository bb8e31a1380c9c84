// The shell's command ids: every item of the "ProgramMenu" menu, the commands
// that only keys, the joystick or game code send, and the numbered ranges
// (kFirst.. .. kLast.., both included) whose offset is the choice. The program
// menu's items are checked against this list by the wiring tests.
//
// A command is a CommandId, never a plain number: the dispatcher and the
// program menu's item calls take nothing else, and the numbers appear only
// here and in the menu resource. The menu library and the window messages
// carry them as numbers (CommandNumber).
#pragma once

#include "platform/basetypes.h"

enum class CommandId : u32 {
    // File.
    kSave = 50103,
    kFirstOpenGame = 50530,  // fishing trip, tournament, career
    kLastOpenGame = 50532,
    kFirstDeleteGame = 50533,  // fishing trip, tournament, career
    kLastDeleteGame = 50535,
    kPause = 50527,
    kExit = 50720,

    // Go To.
    kQuickFish = 50529,
    kMainMenu = 50518,
    kLakeMap = 50526,
    kNavScreen = 50517,
    kFishing = 55062,
    kHallOfFame = 50709,
    kLobby = 50538,
    kWeighIn = 50706,
    kNextHole = 55078,
    // The main menu without the save offer (sent by the screens).
    kOpenMainMenu = 50519,

    // Options: view, lure camera, pro tips.
    kAnglerView = 55030,
    kBoatView = 55031,
    kLureCamOff = 55079,
    kLureCamNear = 55080,
    kLureCamMedium = 55081,
    kLureCamFar = 55082,
    // Keys: the lure camera's next distance, and on or off.
    kLureCamCycle = 55083,
    kLureCamToggle = 55084,
    kPlayProTip = 55077,
    kProTipVideo = 51121,
    kProTipAudioOnly = 51120,

    // Options: reel speed (nine steps of 0.2) and the keys that step it.
    kFirstReelSpeed = 51000,
    kLastReelSpeed = 51008,
    kReelFaster = 50998,
    kReelSlower = 50999,

    // Options: angler, boat, rules, help, joystick, network.
    kGenderMan = 51103,
    kGenderWoman = 51104,
    kTrollingMotor = 55034,
    kOutboardMotor = 55035,
    kBoatDrift = 51134,
    kShowTournamentRules = 51133,
    kButtonHelp = 51130,
    kJoystick = 51106,
    kProtocolIPX = 51131,
    kProtocolTCP = 51132,

    // Options: sounds and music.
    kSoundEffects = 51102,
    kMusic = 51098,
    kMenuMusic = 51100,
    kMusicWhileFishing = 51099,
    kFightMusic = 51107,
    kDigitalMusic = 51105,
    kFirstMusicVolume = 51010,  // volume 1 .. 10
    kLastMusicVolume = 51019,
    kFirstBrightness = 51230,  // levels 1 .. 10
    kLastBrightness = 51239,

    // Performance.
    kHardware = 55000,  // the device toggle, or the device pop-up's first item
    kFullScreen = 55010,
    kAllowOpenGL = 55011,
    kDetailLevels = 55061,

    // Information.
    kChat = 50716,
    kClock = 50704,
    kConditions = 50708,
    kControlPanel = 55075,
    kDepthSounder = 55076,
    kLiveWell = 50718,
    kTackleBox = 55074,
    kPlayerInfo = 50710,
    kFirstSkillLevel = 50711,  // easy, medium, hard
    kLastSkillLevel = 50713,
    kTournamentStandings = 50705,
    kCareerStandings = 50714,
    // The standings of the tournament's end (sent by the screens).
    kFinalStandings = 50707,

    // Information, Tournament Info: days, day length, species and format. The
    // day items are kNoDays + days; the length items 51030 + index of 5, 10,
    // 15 and 20 minutes (the menu offers the last three).
    kNoDays = 51207,
    kFirstDays = 51208,
    kLastDays = 51211,
    kFirstDayLength = 51030,
    kLastDayLength = 51033,
    kFirstSpecies = 51200,  // in the tournament's species order
    kLastSpecies = 51206,
    kFirstFormat = 55071,  // standard, holes, elimination
    kLastFormat = 55073,

    // Rods: rod and line test in menu order.
    kFirstLineTest = 53100,
    kLastLineTest = 53142,

    // Casts: flip, underhand, pitch, skip, sidearm, overhand, two-handed.
    kFirstCast = 55020,
    kLastCast = 55026,

    // Lures: model k's colours from kFirstLure + 100 k, then the trailer,
    // rig, size and rattle items (all inside the lure range).
    kFirstLure = 60000,
    kLastLure = 65015,
    kNoTrailer = 64900,
    kFirstRig = 65000,  // weightless, split shot, Carolina, Texas, jig head, wacky
    kLastRig = 65005,
    kFirstLureSize = 65010,  // small, medium, large
    kLastLureSize = 65012,
    kRattle = 65015,

    // Help.
    kHelp = 54002,
    kCommandKeys = 54005,
    kCastingLesson = 55068,
    kFishingLesson = 55069,
    kPreview = 54001,
    kHowTo = 54000,
    kAbout = 50508,
};

// The number the menu library and the command messages carry.
constexpr u32 CommandNumber(CommandId id) { return static_cast<u32>(id); }

// The item offset places after first in a numbered range.
constexpr CommandId operator+(CommandId first, u32 offset) {
    return static_cast<CommandId>(static_cast<u32>(first) + offset);
}
// How far id lies after first (a range's choice).
constexpr u32 operator-(CommandId id, CommandId first) { return static_cast<u32>(id) - static_cast<u32>(first); }
constexpr CommandId& operator++(CommandId& id) { return id = id + 1; }

constexpr bool InCommandRange(CommandId id, CommandId first, CommandId last) { return id >= first && id <= last; }
