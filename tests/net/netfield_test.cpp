// The field of a network tournament as the host sets it up (the guests take
// it from the host's standings): the computer anglers' names and towns come
// from the names table, which no screen of a network game has loaded before
// the first day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/gstext.h"
#include "career/tournament.h"
#include "career/tournament_fixture.h"
#include "net/netgame.h"

namespace net {
namespace {

class NetFieldTest : public careertest::TournamentTest {};

bool Starts(const char* text, const char* a, const char* b) {
    const std::string t = text != nullptr ? text : "";
    return t.rfind(a, 0) == 0 || t.rfind(b, 0) == 0;
}

// Without the table loaded the ids started at the table's first line, one
// text off: every computer angler's name was a town and its town the next
// angler's name.
TEST_F(NetFieldTest, TheHostsComputerAnglersHaveTheirNamesAndTowns) {
    UnloadText(career::kNpcNamesFirstId);
    ASSERT_EQ(GetText(career::kNpcNamesFirstId), nullptr);
    careertest::gLog.network = true;
    careertest::gLog.host = true;
    careertest::gLog.players = {{"Ann", "Reno, NV", 3}, {"Bo", "Ely, MN", 4}};
    NetGame game;
    game.TournamentSetup();
    ASSERT_EQ(career::gTournament.day, 1u);
    EXPECT_EQ(careertest::gLog.broadcasts, 1u);
    u32 humans = 0;
    std::vector<u32> wrong;
    for (u32 i = 0; i < career::kFieldSize; ++i) {
        const career::Competitor& c = career::gTournament.competitors[i];
        if (c.IsHuman()) {
            ++humans;
            continue;
        }
        if (!Starts(GetText(c.nameId), "Man", "Woman") || !Starts(GetText(c.homeId), "Town", "City"))
            wrong.push_back(i);
    }
    EXPECT_EQ(humans, 2u);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " anglers, the first in slot " << wrong.front();
}

}  // namespace
}  // namespace net
