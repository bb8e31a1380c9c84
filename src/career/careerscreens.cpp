// The career's own screens: the options, the overall standings, the
// qualifiers; the awards screen; and the tournament day launch screen.
#include "career/careerscreens.h"

#include <cstdio>
#include <iterator>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/sessionfacts.h"
#include "applib/textcontrol.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "platform/win/kernel.h"
#include "screens/photomap.h"
#include "screens/screenhelpers.h"
#include "sound/soundstate.h"

namespace career {

namespace {

void Click() { PlaySoundEffect(kClickSound); }
bool Network() { return gSession.network.inProgress; }

constexpr const char* kCareerFormats[4] = {"Standard", "Holes", "Elimination", "Varying"};

// Going back adds count - 1 instead of taking 1 away, so the remainder is taken of a number that
// is not negative. With a count of 8, 0 steps back to 7 and 7 steps on to 0; the value must
// already lie in 0..count-1.
i32 StepWrap(i32 value, i32 count, bool backwards) { return (value + (backwards ? count - 1 : 1)) % count; }

// A value is drawn over its background afresh: the shorter text of a new
// value leaves nothing of the old one.
void ShowCareerValue(u32 id, const std::string& text) {
    RepaintControlBackground(id, 0);
    AttachControlText(id, text);
}

// All three values are written again whichever one changed. Species 7 is the one past the seven
// groups and has its own word here; the mask on the format keeps the index inside the four names.
void ShowCareerOptionValues() {
    const CareerOptionsState& o = gCareerScreens.careerOptions;
    ShowCareerValue(20511, o.species == 7 ? "Varying" : SpeciesGroupName(o.species));
    ShowCareerValue(20513, SkillName(o.skill));
    ShowCareerValue(20515, kCareerFormats[o.format & 3]);
}

// The career standings' columns; the place column leads their scrolling.
constexpr u32 kCareerColumns[] = {25559, 25560, 25561, 25562, 25563};

// The player's name comes from the player record, a rival's from the text table by its id. A text
// that is not loaded gives an empty name, so the name texts must be loaded before the rows are
// built.
std::string CareerName(const Competitor& c) {
    if (c.IsHuman()) return gPlayer.facts->name;
    const char* n = GetText(c.nameId);
    return n != nullptr ? n : "";
}

std::string CareerHome(const Competitor& c) {
    if (c.IsHuman()) return gPlayer.Hometown();
    const char* h = GetText(c.homeId);
    return h != nullptr ? h : "";
}

// The columns' row searches (1-based; the row count when no row matches):
// the place reads the number in the text, name and hometown compare with
// the competitors' texts, points and winnings search their rows.
constexpr i32 kRows = static_cast<i32>(kFieldSize);
i32 FindCareerPlaceRow(const char* text) { return FindRowByNumber(text, kRows); }
i32 FindCareerNameRow(const char* text) {
    return FindRowByText(text, kRows, [](i32 row) { return CareerName(gTournament.competitors[row]); });
}
i32 FindCareerHomeRow(const char* text) {
    return FindRowByText(text, kRows, [](i32 row) { return CareerHome(gTournament.competitors[row]); });
}
// The control id is a template argument, so that each column gets a plain function of its own for
// the table below. It searches the rows as the list shows them, which for the winnings includes
// the dollar sign.
template <u32 kId>
i32 FindCareerListedRow(const char* text) {
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kId));
    return FindRowByText(text, kRows, [list](i32 row) -> std::string {
        // A list that is missing, or shorter than the field, yields empty texts instead of a read
        // past its rows.
        const char* t = list != nullptr && row < list->rowCount ? list->RowText(row) : nullptr;
        return t != nullptr ? t : "";
    });
}
// The entries stand in the order of kCareerColumns: InitCareerStandings pairs the two tables by
// index, so a column added or moved in one must be added or moved in the other.
constexpr GSFindRowCallback kCareerFindRows[] = {FindCareerPlaceRow, FindCareerNameRow, FindCareerHomeRow,
                                                 FindCareerListedRow<25562>, FindCareerListedRow<25563>};

// The five columns are separate list boxes that have to scroll as one table. The place column's
// top row is copied to the other four, and just those that differ are redrawn, so a call with
// nothing to align costs no drawing.
void FollowCareerPlaceColumn() {
    const auto* place = dynamic_cast<MyStringListBox*>(FindButton(kCareerColumns[0]));
    if (place == nullptr) return;
    for (u32 id : kCareerColumns) {
        auto* list = dynamic_cast<MyStringListBox*>(FindButton(id));
        if (list == nullptr || list == place || list->topRow == place->topRow) continue;
        list->topRow = place->topRow;
        AskRedraw(list);
    }
}

// The awards screen's state.
struct AwardsState {
    // Set by ShowAwards before the interface opens; the picture, the movie and the closing call
    // all read it from here.
    i32 kind = 0;
    // Makes the first pass of the movie frame differ from the later ones; InitAwards clears it for
    // each showing.
    bool moviePlayed = false;
    AwardSpeller speller;
};
AwardsState gAwards;

}  // namespace

std::string FitToControlWidth(u32 id, const std::string& text) {
    auto* control = dynamic_cast<MyEditButton*>(FindButton(id));
    if (control == nullptr || control->textControl == nullptr) return text;
    // The measure is the control's own text control, so the cut follows the font that will draw
    // the text.
    return FitText(text, [&](const std::string& s) {
        return control->textControl->GetTextWidth(s.c_str(), static_cast<i32>(s.size())) <= control->width;
    });
}

// ---- career options ----------------------------------------------------------------------------

void ShowCareerOptions() {
    OpenVolume("LakeInvite.gsv", 0);
    ShowInterface("CareerOptions.gsi", CareerOptionsHandler, InitCareerOptions, nullptr);
}

void InitCareerOptions(ProgInterface* iface, const char*) {
    ApplyScreenPalette(iface, kLakeInviteCommonPalette);
    LoadText(kCareerOptionsTextFirstId, "CareerOptions.gst", 0);
    // A result of 0 means that the group was not found; the loop below then attaches no labels.
    const u32 first = FindTextGroup(kCareerOptionsTextFirstId, '#', 1);
    // Six strings in a row go to the controls 20504 to 20509, the last of them the button that
    // starts the career. Each label is cut to 49 characters.
    for (u32 i = 0; i < 6 && first != 0; ++i) {
        const char* s = GetText(first + i);
        AttachControlText(20504 + i, s != nullptr ? std::string(s).substr(0, 49) : "");
    }
    for (u32 id : {20511u, 20513u, 20515u})
        if (GSIButton* b = FindButton(id)) b->eventCallback = ValueControlEvent;
    // The remainder keeps the skill within the three names that can be stepped through. Species
    // and format are not set here and keep what the career options state already holds.
    gCareerScreens.careerOptions.skill = static_cast<i32>(gPlayer.facts->skillLevel % 3);
    ShowCareerOptionValues();
}

// The three value controls step their setting in place, 20509 hands the settings to the circuit
// and starts the career, and 20510 goes back to the single player screen.
u32 CareerOptionsHandler(u32 id, u32 arg) {
    CareerOptionsState& o = gCareerScreens.careerOptions;
    // A right click on a value control set the one-shot flag (ValueControlEvent).
    const bool backwards = gCareerScreens.tournamentOptions.backwards;
    if (id == 20511) {
        // Eight steps: the groups 0 to 6 and then 7, which lets the circuit draw a group for each
        // event.
        o.species = StepWrap(o.species, 8, backwards);
    } else if (id == 20513) {
        o.skill = StepWrap(o.skill, 3, backwards);
        // The skill reaches the player at every step, while species and format reach the circuit
        // only when the career is started.
        gPlayer.SetSkillLevel(o.skill, true);
    } else if (id == 20515) {
        o.format = StepWrap(o.format, 4, backwards);
    } else if (id == 20509) {
        Click();
        // The settings must be in the circuit before Setup runs, since it draws the events from
        // them.
        gCircuit.speciesSetting = static_cast<u32>(o.species);
        gCircuit.formatSetting = static_cast<u32>(o.format);
        gCircuit.skillLevel = static_cast<u32>(o.skill);
        // Setup fails when some event finds no lake. It has then shown its own notice, and the
        // options stay open for another choice.
        if (gCircuit.Setup()) ShowTournamentSchedule();
    } else if (id == 20510) {
        Click();
        gCareerScreens.Game().OpenSinglePlayerScreen();
    } else if (id == kInterfaceClosingId) {
        UnloadText(kCareerOptionsTextFirstId);
    }
    if (id == 20511 || id == 20513 || id == 20515) ShowCareerOptionValues();
    // Cleared on every call, whatever the control, so that one right click steps one value back
    // and the next left click goes forward again.
    gCareerScreens.tournamentOptions.backwards = false;
    return arg;
}

// ---- career standings --------------------------------------------------------------------------

void InitCareerStandings(ProgInterface* iface, const char*) {
    // Has to come before the rows are built, because CareerName looks the rivals' names up as
    // texts.
    LoadNpcNames();
    ApplyScreenPalette(iface, kLakeInviteCommonPalette);
    LoadText(kStandingsTextFirstId, "Standings.gst", 0);
    std::string place, name, home, points, winnings;
    // Each column is one text with a line for each competitor. The competitors are taken in their
    // stored order, so the array index, the list row and the place minus one are the same number;
    // the row searches rely on that.
    for (u32 i = 0; i < kFieldSize; ++i) {
        const Competitor& c = gTournament.competitors[i];
        place += std::to_string(i + 1) + "\n";
        name += CareerName(c) + "\n";
        home += CareerHome(c) + "\n";
        points += std::to_string(c.points) + "\n";
        winnings += "$" + std::to_string(c.winnings) + "\n";
    }
    AttachControlText(25559, place);
    AttachControlText(25560, name);
    AttachControlText(25561, home);
    AttachControlText(25562, points);
    AttachControlText(25563, winnings);
    const char* title = GetText(FindTextGroup(kStandingsTextFirstId, '#', 3));
    AttachControlText(25557, title != nullptr ? title : "");
    const char* heading = GetText(FindTextGroup(kStandingsTextFirstId, '!', 1));
    AttachControlText(25558, heading != nullptr ? heading : "");
    // The player's place counts from 0 and serves as the row selected in all five columns.
    const i32 me = gCareerScreens.playerPlace;
    for (std::size_t i = 0; i < std::size(kCareerColumns); ++i)
        if (auto* list = dynamic_cast<MyStringListBox*>(FindButton(kCareerColumns[i]))) {
            list->findRowCallback = kCareerFindRows[i];
            list->SetSelection(me);
        }
    // Lines the columns up at once, without waiting for the first event to reach the handler.
    FollowCareerPlaceColumn();
    // The place is used as an index, so it is checked against the field first; outside it the
    // player's own line is left unset. Place 0 is shown as 1.
    if (me >= 0 && me < static_cast<i32>(kFieldSize)) {
        const Competitor& c = gTournament.competitors[me];
        AttachControlText(25564, std::to_string(me + 1));
        AttachControlText(25565, FitToControlWidth(25565, gPlayer.facts->name));
        AttachControlText(25566, FitToControlWidth(25566, gPlayer.Hometown()));
        AttachControlText(25567, std::to_string(c.points));
        AttachControlText(25568, "$" + std::to_string(c.winnings));
    }
    GiveTextAreaEvents(25551);
}

// Every id other than Continue and the closing one ends in the column alignment, so whatever event
// scrolled the place column, the others follow it.
u32 CareerStandingsHandler(u32 id, u32 arg) {
    if (id == 25556)
        CareerStandingsContinue();
    else if (id == kInterfaceClosingId)
        UnloadText(kStandingsTextFirstId);
    else
        FollowCareerPlaceColumn();
    return arg;
}

// ---- qualifiers --------------------------------------------------------------------------------

void ShowCareerQualifiers() {
    OpenVolume("CareerQualifiers.gsv", 0);
    ShowInterface("CareerQualifiers.gsi", CareerQualifiersHandler, InitCareerQualifiers, nullptr);
}

// Builds one text out of a group of strings chosen by the player's place, with the place, the
// points, the next event and the competitors' names filled in by ExpandQualifierString.
void InitCareerQualifiers(ProgInterface* iface, const char*) {
    ApplyScreenPalette(iface, kLakeInviteCommonPalette);
    LoadText(kQualifiersTextFirstId, "CareerQualifiers.gst", 0);
    const i32 place = gCareerScreens.playerPlace;
    const u32 first = FindTextGroup(kQualifiersTextFirstId, '#', QualifierTextGroup(place));
    CareerTextContext ctx;
    ctx.place = place;
    // With a place outside the field the points keep their default and no competitor is read.
    if (place >= 0 && place < static_cast<i32>(kFieldSize))
        ctx.points = static_cast<i32>(gTournament.competitors[place].points);
    // Before the first event currentEvent is -1, which makes event 0 the next one. After the last
    // event the index falls outside the circuit, and the name and date of the next event keep
    // their defaults.
    const i32 next = gCircuit.currentEvent + 1;
    if (next >= 0 && next < static_cast<i32>(kCircuitEvents)) {
        ctx.nextEventName = gCircuit.events[next].lakeName;
        for (int i = 0; i < 3; ++i) ctx.nextEventDate[i] = gCircuit.events[next].date[i];
    }
    // The row is used as an index unchecked, so the text expansion must ask for rows within the
    // field only.
    ctx.rowName = [](i32 row) -> std::string {
        const Competitor& c = gTournament.competitors[row];
        if (!c.IsHuman()) return CareerName(c);
        // The player's name is cut to what fits the reference control after
        // a place number.
        auto* reference = dynamic_cast<MyEditButton*>(FindButton(25453));
        if (reference == nullptr || reference->textControl == nullptr) return gPlayer.facts->name;
        return FitText(gPlayer.facts->name, [reference](const std::string& name) {
            const std::string shown = "@.  " + name;
            return reference->textControl->GetTextWidth(shown.c_str(), static_cast<i32>(shown.size())) <=
                   reference->width;
        });
    };
    std::string text;
    if (first != 0) {
        // The strings are joined in table order with nothing put between them, so any line break
        // has to come from the strings themselves or from their expansion.
        const u32 count = GetTextGroupSize(first);
        for (u32 i = 0; i < count; ++i) text += ExpandQualifierString(GetText(first + i), ctx);
    }
    AttachControlText(25451, text);
}

u32 CareerQualifiersHandler(u32 id, u32 arg) {
    if (id == 25452) {
        QualifiersContinue();
    } else if (id == kInterfaceClosingId) {
        QualifiersClosed();
        UnloadText(kQualifiersTextFirstId);
    }
    return arg;
}

// ---- awards ------------------------------------------------------------------------------------

const char* AwardMovie(i32 kind) {
    // The first three kinds are the places from gold to bronze; 3 and any number outside the table
    // play the fourth movie.
    static constexpr const char* kMovies[4] = {"Avis\\Gold.Avi", "Avis\\Silver.Avi", "Avis\\Bronze.Avi",
                                               "Avis\\Classic.Avi"};
    return kind >= 0 && kind < 4 ? kMovies[kind] : kMovies[3];
}

void ShowAwards(i32 kind) {
    // Stored before the interface is shown, because InitAwards picks the frame's picture by it.
    gAwards.kind = kind;
    OpenVolume("Awards.gsv", 0);
    ShowInterface("Awards.gsi", AwardsHandler, InitAwards, nullptr);
}

namespace {

// The movie frame's callback on every pass: 0x300 (a click) ends the screen.
u32 AwardsFrameEvent(GSHotspot*, u32) { return AwardsFramePass(win::timeGetTime()) ? 0x300 : 0; }

}  // namespace

// Prepares the frame, the name and the empty layers; the rest of the show runs from the frame's
// callback, which calls AwardsFramePass.
void InitAwards(ProgInterface*, const char*) {
    SetButtonFrameOffset(28204, gAwards.kind);
    if (GSIButton* frame = FindButton(28204)) {
        // The frame stays hidden until the movie has been played; AwardsFramePass then takes the
        // flag off.
        frame->flags |= GSHS_HIDDEN | GSHS_TRACK;
        frame->eventCallback = AwardsFrameEvent;
    }
    // The state outlives the screen, so without this a second award would go by without its movie.
    gAwards.moviePlayed = false;
    // The name is fitted first, so the speller works on the shortened text and the layers are
    // already in place when the first letter appears.
    gAwards.speller.Start(FitAwardName(gPlayer.facts->name), win::timeGetTime());
    for (u32 id : {28201u, 28202u, 28203u}) AttachControlText(id, "");
}

// Besides returning the text, this moves and resizes the three name layers. The caption moves from
// where it stands now, so the call belongs once in each opening of the screen; a second one would
// start from the changed position and width.
std::string FitAwardName(const std::string& name) {
    auto* caption = dynamic_cast<MyEditButton*>(FindButton(28203));
    if (caption == nullptr || caption->textControl == nullptr) return name;
    // Read before the layers are resized below, while the caption still has its full width.
    const i32 room = caption->width;
    // Looks up the caption's text control at each call, so that after the change of font it
    // measures with the small one.
    auto width = [&](const std::string& s) {
        return caption->textControl->GetTextWidth(s.c_str(), static_cast<i32>(s.size()));
    };
    std::string shown = name;
    if (width(shown) > room) {
        // Too wide for the caption's font: the three layers take the small
        // one, and what still does not fit is cut from the end.
        for (u32 id : {28201u, 28202u, 28203u})
            if (auto* layer = dynamic_cast<MyEditButton*>(FindButton(id))) layer->CreateTextControl(1, kAwardsSmallFont);
        // The text control has just been made anew, and the measuring below reads through it.
        if (caption->textControl == nullptr) return name;
        shown = FitText(shown, [&](const std::string& s) { return width(s) <= room; });
    }
    // The layers centred on the name: the caption moved right by half the
    // free width, the other two a pixel either side of it.
    const i32 nameWidth = width(shown);
    // In a caption 200 wide a name of 120 moves it right by 40. If the caption stood at 100 it is
    // now at 140, the other layers go to 139 and 141, and all three become 125 wide.
    caption->x += (room - nameWidth) / 2;
    // The offsets pair with the ids below. The caption's own is 0, so the loop sets only its width
    // and the other layers are placed by an x that does not change.
    const i32 offsets[3] = {-1, 1, 0};
    const u32 ids[3] = {28201, 28202, 28203};
    for (int i = 0; i < 3; ++i)
        if (GSIButton* layer = FindButton(ids[i])) {
            layer->x = caption->x + offsets[i];
            layer->width = nameWidth + 5;
        }
    return shown;
}

// The first pass plays the movie and uncovers the frame; every later pass lets the speller add to
// the name and passes on its click.
bool AwardsFramePass(u32 nowMs) {
    if (!gAwards.moviePlayed) {
        // Set before the movie starts, so a pass that came in while it plays would not start it
        // again.
        gAwards.moviePlayed = true;
        gCareerScreens.Game().PlayAwardMovie(AwardMovie(gAwards.kind));
        if (GSIButton* frame = FindButton(28204)) {
            frame->flags &= ~GSHS_HIDDEN;
            AskRedraw(frame);
        }
        return false;
    }
    // Tick answers two things: its result says that the shown text is to be refreshed, and the
    // click is reported apart from that, so it is returned even on a pass with no new letter.
    bool click = false;
    if (gAwards.speller.Tick(nowMs, &click)) {
        PlaySoundEffect(kLetterSound);
        // All three layers get the same text; being a pixel apart, they draw the name with an edge
        // on either side.
        for (u32 id : {28201u, 28202u, 28203u}) AttachControlText(id, gAwards.speller.Shown());
    }
    return click;
}

u32 AwardsHandler(u32 id, u32 arg) {
    // The button and the movie frame lead to the same place, so the click that the speller reports
    // through the frame ends the screen just as a press of the button does.
    if (id == 28200 || id == 28204) {
        ShowCareerStandings(true);
    } else if (id == kInterfaceClosingId) {
        AwardsClosed(gAwards.kind);
    }
    return arg;
}

// ---- day launch --------------------------------------------------------------------------------

void ShowLaunchWeighIn() {
    OpenVolume("LaunchWeighIn.gsv", 0);
    ShowInterface("LaunchWeighIn.gsi", LaunchWeighInHandler, InitLaunchWeighIn, nullptr);
}

namespace {

// The launch button's hover sound: the rollover sound once each time the
// mouse comes onto it; then the button's own handling.
bool gLaunchHovered = false;
u32 LaunchButtonEvent(GSHotspot* button, u32 flags) {
    const bool inside = (flags & GSEV_INSIDE) != 0;
    // Only the change from outside to inside sounds: inside, inside, outside, inside plays it
    // twice.
    if (inside && !gLaunchHovered) PlaySoundEffect(RolloverSoundId);
    gLaunchHovered = inside;
    return button->HandleEvent(flags);
}

}  // namespace

// Fills the launch screen in one of two ways, a summary text for a game alone and three settings
// read-outs for a network game; the start and deadline times are common to both.
void InitLaunchWeighIn(ProgInterface* iface, const char*) {
    MarkGameChanged();
    gCareerScreens.returnMarker = kMarkLaunch;
    ApplyScreenPalette(iface, kLakeInvitePalette);
    const TournamentSettings& s = gSession.tournamentSettings;
    if (!Network()) {
        LoadText(kLaunchTextFirstId, "LaunchWeighIn.gst", 0);
        const char* summary = GetText(kLaunchTextFirstId);
        AttachControlText(25607, summary != nullptr ? summary : "");
        // The network game's settings read-outs have nothing to show here.
        for (const u32 id : {25609u, 25610u, 25611u}) SetHotspotFlags(GSHS_HIDDEN, id, 0);
    } else {
        char buf[128];
        // The same buffer serves all three read-outs. AttachControlText takes a std::string, made
        // from the buffer at the call, so the next text can be written over it; a text too long
        // for the buffer is cut.
        std::snprintf(buf, sizeof buf, "DAY: %u of %d\n\nSPECIES: %s", gTournament.facts->day, s.days,
                      SpeciesGroupName(s.species));
        AttachControlText(25609, buf);
        std::snprintf(buf, sizeof buf, "DAY LENGTH: %d mins\n\nRULES FORMAT: %s", DayLengthMinutes(s.dayLength),
                      FormatName(s.format));
        AttachControlText(25610, buf);
        std::snprintf(buf, sizeof buf, "SKILL LEVEL: %s", SkillName(static_cast<i32>(gPlayer.facts->skillLevel)));
        AttachControlText(25611, buf);
    }
    TournamentGame& game = gTournament.Game();
    const DayTime start = game.PeriodStart();
    AttachControlText(25612, LaunchTimeText(start.hour, start.minute));
    // On the last day of this format the time shown is eight hours after the start, so a start at
    // 6:30 gives 14:30. Every other day shows the deadline the game works out.
    const bool lastHolesDay = s.format == kFormatHoles && gTournament.facts->day == static_cast<u32>(s.days);
    const DayTime deadline = lastHolesDay ? DayTime{start.hour + 8, start.minute, 0, 0} : game.Deadline();
    AttachControlText(25613, LaunchTimeText(deadline.hour, deadline.minute));
    // The flag outlives the screen. Left set from an earlier launch, it would silence the first
    // time the mouse comes onto the button.
    gLaunchHovered = false;
    if (GSHotspot* launch = FindHotspot(kLaunchButtonId, 0)) {
        launch->flags |= GSHS_TRACK;
        launch->eventCallback = LaunchButtonEvent;
    }
}

u32 LaunchWeighInHandler(u32 id, u32 arg) {
    if (id == kLaunchButtonId) {
        UpdateGameMenuItems(16);
        // Only a game outside the network starts the lake clock from here, and it does so before
        // the lake's map is opened.
        if (!Network()) gCareerScreens.Game().StartLakeClock();
        OpenTopoPhoto(1000);
    } else if (id == kInterfaceClosingId) {
        UnloadText(kLaunchTextFirstId);
    }
    return arg;
}

}  // namespace career
