// The tournament and career screens: the tournament options, rules, schedule
// and status, the standings, the career options, standings and qualifiers,
// the awards, the day launch, the hall of fame and the open and save screens.
// Each is an interface shown with its own handler (control id, argument;
// -1 closing) and initialiser; the texts the screens build are attached to
// their controls through AttachControlText, which tests read back.
#pragma once

#include <string>

#include "career/careerscreen_flow.h"
#include "platform/basetypes.h"
#include "app/gamehooks.h"
#include "screens/fishcaught.h"

class GSHotspot;
class ProgInterface;

namespace career {

// ---- control texts -------------------------------------------------------------------------
// Keeps the text of a control and redraws the control when it exists.
void AttachControlText(u32 id, const std::string& text);
// The text last attached to the control ("" when none).
const std::string& ControlText(u32 id);
void ClearControlTexts();

// The screens' palettes: the tournament days' and standings' screens use
// the first, the set-up and career screens the second.
inline constexpr char kLakeInvitePalette[] = "LakeInvite.pal";
inline constexpr char kLakeInviteCommonPalette[] = "LakeInviteCommon.pal";
// Loads the palette (with the system colours) into the interface's buffer
// and hands it to the current loop; nothing when the file cannot be read.
void ApplyScreenPalette(ProgInterface* iface, const char* name);

// The text shortened from the end until it fits the width of the text
// control (the text whole when the id is no text display).
std::string FitToControlWidth(u32 id, const std::string& text);

// ---- tournament set-up ---------------------------------------------------------------------
inline constexpr u32 kRulesTextFirstId = 125300;
inline constexpr u32 kScheduleTextFirstId = 125400;
inline constexpr u32 kStatusTextFirstId = 125650;
inline constexpr u32 kLaunchTextFirstId = 125600;
inline constexpr u32 kStandingsTextFirstId = 125500;
inline constexpr u32 kCareerOptionsTextFirstId = 120500;
inline constexpr u32 kQualifiersTextFirstId = 125450;
inline constexpr i32 kClickSound = 3001;

// The option screens' value controls' event callback: the hover colour, the
// click sound, and a right click that steps the value backwards (it sets the
// one-shot flag the handler reads); a click of either button asks for the
// handler (0x200).
u32 ValueControlEvent(GSHotspot* control, u32 flags);

void ShowTournamentOptions(i32 context);
void InitTournamentOptions(ProgInterface* iface, const char* name);
u32 TournamentOptionsHandler(u32 id, u32 arg);
// A tournament command of the program menu (species, days, format, day
// length, show rules): the tournament's setting, the menu's check marks
// and [TournamentInfo].
void ChooseTournamentOption(CommandId id);
void ShowTournamentRules();
void InitTournamentRules(ProgInterface* iface, const char* name);
u32 TournamentRulesHandler(u32 id, u32 arg);
// The rules text of the loaded table (strings 125301 on).
std::string BuildRulesText();
void ShowTournamentSchedule();
void InitTournamentSchedule(ProgInterface* iface, const char* name);
u32 TournamentScheduleHandler(u32 id, u32 arg);
void ShowTournamentStatus();
void InitTournamentStatus(ProgInterface* iface, const char* name);
u32 TournamentStatusHandler(u32 id, u32 arg);

// ---- standings -----------------------------------------------------------------------------
void ShowStandings(bool endOfDay);
// Go To, Weigh-In: the final standings. A free trip has none (its menu item
// is greyed, the navigation screen's button does nothing); out of a network
// game the player is first offered the trip to the weigh-in.
void GoToWeighIn();
void InitStandings(ProgInterface* iface, const char* name);
u32 StandingsHandler(u32 id, u32 arg);
// Whether the standings screen shows the final standings.
bool StandingsShowFinal();
// The standings found the player knocked out of the tournament.
bool StandingsPlayerEliminated();
// The weigh-in's notices for the next handler call.
void SetWeighInNotices(i32 minutesLate, u32 latePenalty, u32 deadCount, u32 deadPenalty);

// ---- career --------------------------------------------------------------------------------
void ShowCareerOptions();
void InitCareerOptions(ProgInterface* iface, const char* name);
u32 CareerOptionsHandler(u32 id, u32 arg);
void InitCareerStandings(ProgInterface* iface, const char* name);
u32 CareerStandingsHandler(u32 id, u32 arg);
void ShowCareerQualifiers();
void InitCareerQualifiers(ProgInterface* iface, const char* name);
u32 CareerQualifiersHandler(u32 id, u32 arg);

// ---- awards --------------------------------------------------------------------------------
inline constexpr i32 kLetterSound = 3099;
void ShowAwards(i32 kind);
void InitAwards(ProgInterface* iface, const char* name);
u32 AwardsHandler(u32 id, u32 arg);
// One pass of the movie frame's event callback at the time; true when it
// reports the click that ends the screen.
bool AwardsFramePass(u32 nowMs);
const char* AwardMovie(i32 kind);
inline constexpr char kAwardsSmallFont[] = "AwardsSmall.gsf";
// Fits the name to the caption 28203: a name too wide for it switches the
// three name layers to the small font and is cut from the end until it fits;
// the layers are centred on it, as wide as the name plus 5. The name shown.
std::string FitAwardName(const std::string& name);

// ---- day launch ----------------------------------------------------------------------------
// The day launch screen's launch button.
inline constexpr u32 kLaunchButtonId = 25608;
void ShowLaunchWeighIn();
void InitLaunchWeighIn(ProgInterface* iface, const char* name);
u32 LaunchWeighInHandler(u32 id, u32 arg);

// ---- keyboard focus and text areas --------------------------------------------------------
// The focus flags the screens' focus handlers add to the key's modifiers.
inline constexpr u32 kCareerFocusFlags = 0x3D00;
// Left and Up move the focus back, Right and Down on (as Shift+Tab and Tab);
// other keys move it as they do. The new focus id, or 0.
u32 CareerArrowFocus(u32 key, u32 modifiers);
// The rules screen's handler for its scroller: a key that leaves the
// scroller moves the focus to Continue; other keys move it as they do.
i32 RulesFocusKey();
// The text areas' event callback: every other event reaches the control,
// the rest are dropped.
u32 TextAreaEvent(GSHotspot* control, u32 flags);
// Gives the control the text areas' event callback.
void GiveTextAreaEvents(u32 id);

// The tournament settings the start-up read and each option chosen, and
// those in force with the rules screen's hide-rules flag.
void StoreTournamentDefaults(const TournamentDefaults& d);
TournamentDefaults CurrentTournamentDefaults();

// The screens' answers to the shell's career hooks.

namespace app_career_hooks {
void ShowOpenGameForMode(i32 mode);
i32 CareerEventIndex();
}  // namespace app_career_hooks

}  // namespace career
