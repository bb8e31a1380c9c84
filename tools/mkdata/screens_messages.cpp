// The game's message tables, written from the one readable text below: the
// text table "Kovra3D.gst" (loaded from id 1000000; a line opening with '#'
// starts a group, and a message is found by group number and entry) and the
// message box's own "Generic.gst" (ids 2000001 on: 1 "Yes" ... 6 the quit
// question, 8 the broken line, 9 the released fish ("%" stands for its weight
// and species), 10 the empty live well, 11 to 13 the display device's window
// question and its check box, 14 and 15 the joystick's checks, 16 and 17 the
// display's colour depth and the device's texture memory). A line "== <file>" starts a table; every other line is one text.
#include <sstream>
#include <utility>

#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

namespace {

// The groups of "Kovra3D.gst" are counted from 1 in file order ("#0 OK" is
// group 1: the label of every message box's OK button, the fishing-area
// warning's check box and the position message's title): the word after
// '#' only names a group for the reader. Group 2 is the elimination notice
// and its two buttons, groups 3 and 4 the lateness notices. Groups 6
// and 7 give the consent and refusal buttons; group 35 is the text shown
// when the web page cannot be opened; groups without texts of their own yet
// hold their places with one line.
constexpr char kMessages[] = R"(== Kovra3D.gst
Kovra 3D
#0 OK
OK
Don't show this message again
Your boat's position:
#1 Eliminated
You did not make the cut and are out of this tournament. You won %d dollars (%d in prize money). Do you want to leave the tournament now, or stay to watch the final standings?
Leave
Stay
#2 Late, up to 15 minutes
You were %d minutes late for the weigh-in. Your catch loses %d lb.
#3 Late, more than 15 minutes
You were %d minutes late for the weigh-in, more than the 15 minutes allowed: none of your fish count today.
)"
    // Groups are found by their place: the n-th '#' line opens group n. The
    // navigation screens read groups 6 and 7 (the travel question's
    // buttons), 8 (cancel), 9 and 10 (the travel questions), 14 (waypoints
    // in the player file, the player's name, the weigh-in trip) and 15 (the
    // fishing area). Group 12 is the save question (the game's kind at its
    // '%') and the delete question's two halves around a description; the
    // first texts of groups 13, 14 and 15 name the three kinds of saved
    // game. 5 and 11 hold their places for other screens.
    R"(#5 (free)
-
#6 Yes
Yes
#7 No
No
#8 Cancel
Cancel
#9 Travel to a spot
Travel to this spot?
Position:
It will take you
#10 Travel to a waypoint
Travel to waypoint
Position:
Position:
It will take you
#11 (free)
-
#12 Saving
Do you want to save this %?
Do you really want to delete "
"?
#13 Fishing trip
Fishing Trip
#14 Tournament, waypoints and the player
Tournament
The waypoints in your player file differ from the ones in this saved game. Which do you want to use?
Player File
Saved Game
Your waypoints could not be added to the player file.
Keep the waypoints of this game
Load the new player's waypoints
Please enter your name so that your waypoints can be saved.
-
Travelling to the weigh-in takes
You will arrive at
The weigh-in closes at
Travel to the weigh-in now?
#15 Career, fishing area
Career
-
-
-
That spot lies outside the fishing area.
#16 Chat
Please select a player in the list first.
Please select the player you want to complain about.
Please select only one player to complain about.
Please type your complaint into the line first.
#17 Network
Not every player is ready, or no connection could be made. Go ahead anyway?
The game cannot start yet: wait for another player, or the room's conditions could not be read.
Leave the network game?
The connection is being set up.
Waiting for the other players.
The connection to the other players has ended.
The network session was lost.
The host has closed the game, or its tournament is already under way.
Your score could not be saved by the service.
Missing lake:
That lake is not available in a network game.
Leave the network game and this tournament?
-
-
Leave the network game?
Leave the network game and return to the main menu?
The tournament is over. Play another network game?
The room's lake is not installed on this computer.
-
The connection to the other players was lost.
The tournament day is about to start.
Leave the network game?
#18
Message group 18.
#19
Message group 19.
#20 Ordinal suffixes
st
nd
rd
th
#21 Dead fish
You brought
dead fish to the weigh-in. The penalty:
ounces
pound
#22 Player and boat
Please enter your name.
Slow the boat down before you cast.
#23
Message group 23.
#24
Message group 24.
#25
Message group 25.
#26
Message group 26.
#27
Message group 27.
#28
Message group 28.
#29
Message group 29.
#30
Message group 30.
#31
Message group 31.
#32
Message group 32.
#33
Message group 33.
#34
Message group 34.
#35 Web page
The web page could not be opened. Please check that a web browser is installed.
#36 Online lobby
No online lobby is set up. Start one with lobby_service (it prints its port), then start the game with KV_LOBBY_START=host:port;room=NUMBER;user=NAME in its environment.
The online lobby could not be reached. Check that lobby_service is running at the address in KV_LOBBY_START.
The online lobby turned you away.
The online lobby turned you away: the room in KV_LOBBY_START must be a number from 1 to 999999999.
The online lobby turned you away: the user name in KV_LOBBY_START must have 1 to 25 printable characters.
The online lobby turned you away: it wants a token (KV_LOBBY_TOKEN) that you did not give.
The online lobby turned you away: the game in this room has started. Try again when it is over, or choose another room.
The online lobby turned you away: the room is full. Choose another room.
The online lobby turned you away: too many players are connected from your address.
The online lobby turned you away: it is full. Try again later.
#37 Help
The help could not be shown. Please check that a web browser is installed.
== Generic.gst
Yes
No
OK
Cancel
Retry
Do you really want to quit Kovra 3D?
Error
The line broke! Your % fish got away.
You released a %back into the lake.
Your live well is empty.
Don't ask me again
This display device cannot draw in a window. Leave full screen and draw the window with the software renderer?
This display device draws only in full screen. Switch to full screen to use it?
No joystick was found: it stays switched off.
Please let go of the joystick so that it rests in the centre, then press OK.
To run in a window Kovra 3D needs a desktop of 16-bit colour or more: it runs full screen.
This display device has little memory for textures: the lakes may draw slowly or coarsely. Use it anyway?
)";

}  // namespace

bool MessageFiles(Items* out, std::string* error) {
    std::istringstream in(kMessages);
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0) {
            tables.push_back({line.substr(3), {}});
        } else if (!tables.empty()) {
            tables.back().second.push_back(line);
        } else {
            if (error) *error = "message text before the first table";
            return false;
        }
    }
    for (const auto& [name, texts] : tables) {
        Item item{name, {}};
        if (!gst::BuildTable(texts, &item.data, error)) return false;
        out->push_back(std::move(item));
    }
    return true;
}

}  // namespace mkdata
