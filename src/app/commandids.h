// The shell's command ids: every item of the "ProgramMenu" menu, the commands
// that only keys, the joystick or game code send, and the numbered ranges
// (First .. Last, both included) whose offset is the choice. The program
// menu's items are checked against this list by the wiring tests.
#pragma once

#include "platform/basetypes.h"

// File.
inline constexpr u32 kCmdSave = 50103;
inline constexpr u32 kCmdFirstOpenGame = 50530;  // fishing trip, tournament, career
inline constexpr u32 kCmdLastOpenGame = 50532;
inline constexpr u32 kCmdFirstDeleteGame = 50533;  // fishing trip, tournament, career
inline constexpr u32 kCmdLastDeleteGame = 50535;
inline constexpr u32 kCmdPause = 50527;
inline constexpr u32 kCmdExit = 50720;

// Go To.
inline constexpr u32 kCmdQuickFish = 50529;
inline constexpr u32 kCmdMainMenu = 50518;
inline constexpr u32 kCmdLakeMap = 50526;
inline constexpr u32 kCmdNavScreen = 50517;
inline constexpr u32 kCmdFishing = 55062;
inline constexpr u32 kCmdHallOfFame = 50709;
inline constexpr u32 kCmdLobby = 50538;
inline constexpr u32 kCmdWeighIn = 50706;
inline constexpr u32 kCmdNextHole = 55078;
// The main menu without the save offer (sent by the screens).
inline constexpr u32 kCmdOpenMainMenu = 50519;

// Options: view, lure camera, pro tips.
inline constexpr u32 kCmdAnglerView = 55030;
inline constexpr u32 kCmdBoatView = 55031;
inline constexpr u32 kCmdLureCamOff = 55079;
inline constexpr u32 kCmdLureCamNear = 55080;
inline constexpr u32 kCmdLureCamMedium = 55081;
inline constexpr u32 kCmdLureCamFar = 55082;
// Keys: the lure camera's next distance, and on or off.
inline constexpr u32 kCmdLureCamCycle = 55083;
inline constexpr u32 kCmdLureCamToggle = 55084;
inline constexpr u32 kCmdPlayProTip = 55077;
inline constexpr u32 kCmdProTipVideo = 51121;
inline constexpr u32 kCmdProTipAudioOnly = 51120;

// Options: reel speed (nine steps of 0.2) and the keys that step it.
inline constexpr u32 kCmdFirstReelSpeed = 51000;
inline constexpr u32 kCmdLastReelSpeed = 51008;
inline constexpr u32 kCmdReelFaster = 50998;
inline constexpr u32 kCmdReelSlower = 50999;

// Options: angler, boat, rules, help, joystick, network.
inline constexpr u32 kCmdGenderMan = 51103;
inline constexpr u32 kCmdGenderWoman = 51104;
inline constexpr u32 kCmdTrollingMotor = 55034;
inline constexpr u32 kCmdOutboardMotor = 55035;
inline constexpr u32 kCmdBoatDrift = 51134;
inline constexpr u32 kCmdShowTournamentRules = 51133;
inline constexpr u32 kCmdButtonHelp = 51130;
inline constexpr u32 kCmdJoystick = 51106;
inline constexpr u32 kCmdProtocolIPX = 51131;
inline constexpr u32 kCmdProtocolTCP = 51132;

// Options: sounds and music.
inline constexpr u32 kCmdSoundEffects = 51102;
inline constexpr u32 kCmdMusic = 51098;
inline constexpr u32 kCmdMenuMusic = 51100;
inline constexpr u32 kCmdMusicWhileFishing = 51099;
inline constexpr u32 kCmdFightMusic = 51107;
inline constexpr u32 kCmdDigitalMusic = 51105;
inline constexpr u32 kCmdFirstMusicVolume = 51010;  // volume 1 .. 10
inline constexpr u32 kCmdLastMusicVolume = 51019;
inline constexpr u32 kCmdFirstBrightness = 51230;  // levels 1 .. 10
inline constexpr u32 kCmdLastBrightness = 51239;

// Performance.
inline constexpr u32 kCmdHardware = 55000;  // the device toggle, or the device pop-up's first item
inline constexpr u32 kCmdFullScreen = 55010;
inline constexpr u32 kCmdAllowOpenGL = 55011;
inline constexpr u32 kCmdDetailLevels = 55061;

// Information.
inline constexpr u32 kCmdChat = 50716;
inline constexpr u32 kCmdClock = 50704;
inline constexpr u32 kCmdConditions = 50708;
inline constexpr u32 kCmdControlPanel = 55075;
inline constexpr u32 kCmdDepthSounder = 55076;
inline constexpr u32 kCmdLiveWell = 50718;
inline constexpr u32 kCmdTackleBox = 55074;
inline constexpr u32 kCmdPlayerInfo = 50710;
inline constexpr u32 kCmdFirstSkillLevel = 50711;  // easy, medium, hard
inline constexpr u32 kCmdLastSkillLevel = 50713;
inline constexpr u32 kCmdTournamentStandings = 50705;
inline constexpr u32 kCmdCareerStandings = 50714;
// The standings of the tournament's end (sent by the screens).
inline constexpr u32 kCmdFinalStandings = 50707;

// Information, Tournament Info: days, day length, species and format. The
// day items are kCmdNoDays + days; the length items 51030 + index of 5, 10,
// 15 and 20 minutes (the menu offers the last three).
inline constexpr u32 kCmdNoDays = 51207;
inline constexpr u32 kCmdFirstDays = 51208;
inline constexpr u32 kCmdLastDays = 51211;
inline constexpr u32 kCmdFirstDayLength = 51030;
inline constexpr u32 kCmdLastDayLength = 51033;
inline constexpr u32 kCmdFirstSpecies = 51200;  // in the tournament's species order
inline constexpr u32 kCmdLastSpecies = 51206;
inline constexpr u32 kCmdFirstFormat = 55071;  // standard, holes, elimination
inline constexpr u32 kCmdLastFormat = 55073;

// Rods: rod and line test in menu order.
inline constexpr u32 kCmdFirstLineTest = 53100;
inline constexpr u32 kCmdLastLineTest = 53142;

// Casts: flip, underhand, pitch, skip, sidearm, overhand, two-handed.
inline constexpr u32 kCmdFirstCast = 55020;
inline constexpr u32 kCmdLastCast = 55026;

// Lures: model k's colours from kCmdFirstLure + 100 k, then the trailer,
// rig, size and rattle items (all inside the lure range).
inline constexpr u32 kCmdFirstLure = 60000;
inline constexpr u32 kCmdLastLure = 65015;
inline constexpr u32 kCmdNoTrailer = 64900;
inline constexpr u32 kCmdFirstRig = 65000;  // weightless, split shot, Carolina, Texas, jig head, wacky
inline constexpr u32 kCmdLastRig = 65005;
inline constexpr u32 kCmdFirstLureSize = 65010;  // small, medium, large
inline constexpr u32 kCmdLastLureSize = 65012;
inline constexpr u32 kCmdRattle = 65015;

// Help.
inline constexpr u32 kCmdHelp = 54002;
inline constexpr u32 kCmdCommandKeys = 54005;
inline constexpr u32 kCmdCastingLesson = 55068;
inline constexpr u32 kCmdFishingLesson = 55069;
inline constexpr u32 kCmdPreview = 54001;
inline constexpr u32 kCmdHowTo = 54000;
inline constexpr u32 kCmdAbout = 50508;
