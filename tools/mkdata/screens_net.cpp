// The multiplayer screens' sample data: the chat window in its large and
// small forms with the chat font, the word list "BadWords.txt", the
// multiplayer hub with its background pictures, the network, modem,
// phone-number and player-information screens and the host's master list.
#include <string>
#include <vector>

#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/textentry.h"
#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"
#include "mkdata/screens_controls.h"
#include "mkdata/screens_common.h"
#include "screendata/screendata.h"

namespace mkdata {

namespace {

using screendata::Control;
using screendata::Look;
using screendata::Screen;

// A one-line editor whose buffer the screen attaches.
Control Editor(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_TEXTENTRY, x, y, w, h, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone};
    // Style and fill are not among the braced values above, so they are set by name. Without
    // GSEDIT_EDITING the field would be set up for display only, like the read-outs that use
    // GSEDIT_DISPLAY.
    c.style = GSEDIT_EDITING | GSEDIT_SCROLL | GSEDIT_VCENTER;
    c.fill = Shade(kGreyRamp, 235);
    return c;
}
// The player information's editors: dark, so that the light text the
// dialog gives them stands out.
Control InfoEditor(u32 id, i32 x, i32 y, i32 w, i32 h) {
    // Starting from Editor keeps the flags and the edit style the same for both kinds of field; a
    // change made there reaches the player information too. Only the fill differs, 40 on the grey
    // ramp instead of 235.
    Control c = Editor(id, x, y, w, h);
    c.fill = Shade(kGreyRamp, 40);
    return c;
}
// A list whose rows the screen gives at run time.
Control List(u32 id, i32 x, i32 y, i32 w, i32 h) {
    Control c{id, GSIBTN_LISTBOX, x, y, w, h, GSHS_TRACK, 0, 0, 0, 0, "", Look::kNone};
    c.fill = Shade(kGreyRamp, 235);
    return c;
}
Control ScrollBar(u32 id, i32 x, i32 y, i32 w, i32 h, u32 target) {
    Control c{id, GSIBTN_SCROLLBAR, x, y, w, h, GSHS_TRACK, 2, 0, 0, 0, "", Look::kButton};
    // The target is the id of the list that the bar scrolls, so it has to change whenever that
    // list's id does. The ids do not pair up in order: in the chat, bar 27309 names list 27308 and
    // bar 27320 names list 27307.
    c.target = target;
    return c;
}
// An invisible control: a hook or a window group that draws nothing.
Control Hidden(u32 id, i32 x, i32 y, i32 w, i32 h) {
    return {id, GSIBTN_USER, x, y, w, h, GSHS_HIDDEN, 0, 0, 0, 0, "", Look::kNone};
}

// The chat's Send buttons are no Enter buttons: Enter in the line editor
// sends, and the pointer is not put onto Send when the window opens.
std::vector<Screen> Screens() {
    // One Screen variable is reused for every entry. push_back copies it, so a screen must be
    // complete before it is pushed, and later changes to the variable do not reach the stored
    // copy.
    std::vector<Screen> all;
    Screen s = NewScreen("Chat");
    // Each scroll bar stands two pixels right of its list with the same top and height: list 27307
    // ends at 10 + 296 = 306 and its bar starts at 308, list 27308 ends at 330 + 86 = 416 and its
    // bar starts at 418. Move or resize a list and its bar together. A flags argument replaces the
    // helper's default, so GSHS_TRACK is repeated beside GSHS_ESCAPE.
    s.controls = {Background(27300, 440, 300, "Chat"),
                  Button(27301, 400, 6, 32, 22, "X", GSHS_TRACK | GSHS_ESCAPE),
                  Button(27302, 330, 220, 100, 24, "Complain"),
                  Button(27303, 330, 190, 100, 24, "Ignore"),
                  Button(27304, 330, 160, 100, 24, "Whisper"),
                  Button(27305, 330, 262, 100, 28, "Send"),
                  Button(27306, 360, 6, 32, 22, "_"),
                  List(27307, 10, 34, 296, 150),
                  List(27308, 330, 34, 86, 118),
                  ScrollBar(27309, 418, 34, 14, 118, 27308),
                  Editor(27310, 10, 262, 310, 28),
                  ScrollBar(27320, 308, 34, 14, 150, 27307)};
    s.fontHeight = -12;
    all.push_back(s);

    // The assignment replaces the whole screen, font height included, so the -12 set for the large
    // chat is lost here and has to be set again below.
    s = NewScreen("ChatSmall");
    // Everything lies in one row inside 420 pixels: the editor ends at 8 + 286 = 294, Send covers
    // 300 to 350, "+" 354 to 382 and "X" 386 to 414. Widening one control means shifting those to
    // its right.
    s.controls = {Background(27311, 420, 44, ""),
                  Button(27312, 386, 8, 28, 28, "X", GSHS_TRACK | GSHS_ESCAPE),
                  Button(27313, 300, 8, 50, 28, "Send"),
                  Button(27314, 354, 8, 28, 28, "+"),
                  Editor(27315, 8, 8, 286, 28)};
    s.fontHeight = -12;
    all.push_back(s);

    s = NewScreen("MultiPlayer");
    s.controls = {Background(25200, 640, 480, "Multiplayer"),
                  Button(25201, 220, 140, 200, 40, "Modem"),
                  Button(25202, 220, 200, 200, 40, "Local Network"),
                  Button(25203, 220, 260, 200, 40, "Online Lobby"),
                  Button(25204, 220, 380, 200, 40, "Main Menu", GSHS_TRACK | GSHS_ESCAPE)};
    all.push_back(s);

    s = NewScreen("Network");
    s.controls = {Background(27400, 640, 480, "Network Game"),
                  // Clear of the connection's status notice, which the
                  // game puts at the left edge 50 pixels down.
                  Toggle(27401, 230, 80, 150, 32, "Tournament"),
                  Toggle(27402, 390, 80, 150, 32, "Fishing Trip"),
                  Toggle(27403, 230, 130, 150, 32, "TCP/IP"),
                  Toggle(27404, 390, 130, 150, 32, "IPX"),
                  Button(27405, 420, 180, 160, 32, "Refresh"),
                  Button(27406, 420, 230, 160, 32, "Join", GSHS_TRACK | GSHS_ENTER),
                  Button(27407, 420, 400, 160, 32, "Back", GSHS_TRACK | GSHS_ESCAPE),
                  Hidden(27408, 0, 0, 4, 4),
                  List(27410, 40, 180, 340, 250),
                  Button(27411, 420, 280, 160, 32, "Host")};
    all.push_back(s);

    s = NewScreen("Modem");
    // The two game-type toggles, the list and the Back button have the same rectangles as on the
    // network screen, so a change of layout there usually belongs here as well.
    s.controls = {Background(27200, 640, 480, "Modem Game"),
                  Toggle(27201, 230, 80, 150, 32, "Tournament"),
                  Toggle(27202, 390, 80, 150, 32, "Fishing Trip"),
                  Button(27203, 420, 180, 160, 32, "Dial", GSHS_TRACK | GSHS_ENTER),
                  Button(27204, 420, 230, 160, 32, "Wait for Call"),
                  Button(27205, 420, 400, 160, 32, "Back", GSHS_TRACK | GSHS_ESCAPE),
                  List(27211, 40, 180, 340, 250),
                  Button(27213, 420, 280, 160, 32, "Refresh")};
    all.push_back(s);

    s = NewScreen("PhoneNumber");
    s.controls = {Background(27800, 320, 140, "Phone Number"),
                  Button(27801, 60, 96, 90, 30, "OK", GSHS_TRACK | GSHS_ENTER),
                  Button(27802, 170, 96, 90, 30, "Cancel", GSHS_TRACK | GSHS_ESCAPE),
                  Editor(27803, 20, 50, 280, 30)};
    all.push_back(s);

    s = NewScreen("PlayerInfo");
    // Five rows, 36 pixels apart from 44 to 188, each pair a label and an editor with the same top
    // and height. Labels end at 20 + 96 = 116 and editors start at 120. The last row ends at 188 +
    // 26 = 214, which leaves 20 pixels above the buttons at 234; a sixth row would need a taller
    // background and lower buttons.
    s.controls = {Background(21000, 360, 280, "Player Information"),
                  Button(21001, 70, 234, 100, 30, "OK", GSHS_TRACK | GSHS_ENTER),
                  Button(21002, 190, 234, 100, 30, "Cancel", GSHS_TRACK | GSHS_ESCAPE),
                  InfoEditor(21003, 120, 44, 220, 26),
                  InfoEditor(21004, 120, 80, 220, 26),
                  InfoEditor(21005, 120, 116, 60, 26),
                  InfoEditor(21006, 120, 152, 80, 26),
                  InfoEditor(21007, 120, 188, 40, 26),
                  Label(21010, 20, 44, 96, 26, "Name"),
                  Label(21011, 20, 80, 96, 26, "City"),
                  Label(21012, 20, 116, 96, 26, "State"),
                  Label(21013, 20, 152, 96, 26, "Country"),
                  Label(21014, 20, 188, 96, 26, "Gender")};
    all.push_back(s);

    s = NewScreen("MasterList");
    s.controls = {Background(27900, 260, 300, "Players Ready"),
                  Button(27901, 20, 256, 100, 30, "Start", GSHS_TRACK | GSHS_ENTER),
                  Button(27902, 140, 256, 100, 30, "Leave", GSHS_TRACK | GSHS_ESCAPE),
                  List(27903, 20, 40, 220, 200)};
    all.push_back(s);
    return all;
}

// "MultiPlayerFish.gsb": the hub's background pictures, a fish drawn in the ramps.
Bytes FishPictures(std::string* error) {
    // The picture table is obtained by building a small throwaway screen and keeping just its
    // ".gsb" file. The screen's name gives that file its name, so it must match the name looked
    // for below.
    Screen s = NewScreen("MultiPlayerFish");
    s.controls = {Background(1, 200, 120, ""),
                  {2, GSIBTN_USER, 20, 30, 160, 60, 0, 1, 0, 0, 0, "><((((*>", Look::kButton}};
    std::vector<screendata::File> files;
    // An empty result stands for failure; the caller tests for that instead of a separate flag.
    if (!screendata::BuildScreen(s, &files, error)) return {};
    for (screendata::File& f : files)
        if (f.name == "MultiPlayerFish.gsb") return std::move(f.data);
    return {};
}

std::vector<std::string> Stem(const std::string& stem, bool font) {
    std::vector<std::string> m = {stem + ".gsi", stem + ".gsa", stem + ".gsb", stem + ".pal"};
    // Only the hub, "MultiPlayer", goes without the font file; it is also the one screen here that
    // has neither a list nor an editor.
    if (font) m.push_back(stem + ".gsf");
    return m;
}

}  // namespace

// Gives the file names that belong in a volume. They must agree with the names NetScreenFiles puts
// out, and an unknown volume name gives an empty list, not an error.
std::vector<std::string> NetScreenMembers(const std::string& volume) {
    if (volume == "Chat.gsv") {
        std::vector<std::string> m = Stem("Chat", true);
        m.push_back("BadWords.txt");
        return m;
    }
    if (volume == "ChatSmall.gsv") return Stem("ChatSmall", true);
    if (volume == "MultiPlayer.gsv") {
        std::vector<std::string> m = Stem("MultiPlayer", false);
        m.push_back("MultiPlayerFish.gsb");
        return m;
    }
    if (volume == "Network.gsv") return Stem("Network", true);
    if (volume == "Modem.gsv") return Stem("Modem", true);
    if (volume == "PhoneNumber.gsv") return Stem("PhoneNumber", true);
    if (volume == "PlayerInfo.gsv") return Stem("PlayerInfo", true);
    if (volume == "MasterList.gsv") return Stem("MasterList", true);
    return {};
}

std::vector<VolumePlan> NetScreenVolumes() {
    std::vector<VolumePlan> plan;
    // A volume added here also needs its branch in NetScreenMembers, otherwise it is planned with
    // no members.
    for (const char* v : {"Chat.gsv", "ChatSmall.gsv", "MultiPlayer.gsv", "Network.gsv", "Modem.gsv",
                          "PhoneNumber.gsv", "PlayerInfo.gsv", "MasterList.gsv"})
        plan.push_back({v, NetScreenMembers(v)});
    return plan;
}

// Appends the loose files that the volume plan refers to by name. A failure returns at once and
// leaves the items already appended in the list, so the caller must not take a partly filled list
// for a finished one.
bool NetScreenFiles(Items* out, std::string* error) {
    for (const Screen& s : Screens()) {
        std::vector<screendata::File> files;
        if (!screendata::BuildScreen(s, &files, error)) return false;
        for (screendata::File& f : files) out->push_back({f.name, std::move(f.data)});
    }
    Bytes fish = FishPictures(error);
    if (fish.empty()) return false;
    out->push_back({"MultiPlayerFish.gsb", std::move(fish)});
    // Whole-word entries start with '^'; the rest match inside words too.
    Item words{"BadWords.txt", {}};
    // By that rule "heck" also matches inside "check", while "^darn" leaves "darning" alone. The
    // table is written straight into the item's data, so the item is moved to the list only after
    // the build has succeeded.
    if (!gst::BuildTable({"^darn", "heck", "^drat", "blast"}, &words.data, error)) return false;
    out->push_back(std::move(words));
    return true;
}

}  // namespace mkdata
