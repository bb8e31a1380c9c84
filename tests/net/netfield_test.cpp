// The field of a network tournament as the host sets it up (the guests take
// it from the host's standings): the computer anglers' names and towns come
// from the names table, which no screen of a network game has loaded before
// the first day, nor need have opened the volume it lies in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "applib/gstext.h"
#include "base/damage.h"
#include "base/gsfile.h"
#include "career/tournament.h"
#include "career/tournament_fixture.h"
#include "gsv/gsv_writer.h"
#include "net/netgame.h"

namespace net {
namespace {

class NetFieldTest : public careertest::TournamentTest {};

bool Starts(const char* text, const char* a, const char* b) {
    const std::string t = text != nullptr ? text : "";
    return t.rfind(a, 0) == 0 || t.rfind(b, 0) == 0;
}

// The table lies in the game's data packed in "LakeInvite.gsv", which an
// online host never has opened (it goes from the lobby to the conditions):
// without the table loaded the ids started at its first line, one text off,
// every computer angler's name a town and its town the next angler's name.
// A table that cannot be read is reported as damaged data, not shifted.
TEST_F(NetFieldTest, TheHostsComputerAnglersHaveTheirNamesAndTownsWhereverTheTableLies) {
    std::string error;
    std::vector<u8> table;
    {
        std::ifstream in(dir.Host("NPCNames.gst"), std::ios::binary);
        table.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(table.empty());
    struct Case {
        const char* where;
        bool loose, packed, read;
    } const cases[] = {
        {"loose in the game directory", true, false, true},
        {"only in its volume, unopened", false, true, true},
        {"nowhere", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        UnloadText(career::kNpcNamesFirstId);
        CloseVolume(0);
        std::filesystem::remove(dir.Host("NPCNames.gst"));
        std::filesystem::remove(dir.Host("LakeInvite.gsv"));
        if (c.loose) dir.MakeFile("NPCNames.gst", table);
        if (c.packed)
            ASSERT_TRUE(gsv::WriteVolume(dir.Host("LakeInvite.gsv"), {{"NPCNames.gst", table}}, &error)) << error;
        ASSERT_EQ(GetText(career::kNpcNamesFirstId), nullptr);
        career::gTournament = career::Tournament{tournament};
        careertest::gLog = careertest::TournamentLog{};
        gSession.network.inProgress = true;
        gSession.network.host = true;
        careertest::gLog.players = {{"Ann", "Reno, NV", 3}, {"Bo", "Ely, MN", 4}};
        NetGame game;
        game.TournamentSetup();
        ASSERT_EQ(career::gTournament.facts->day, 1u);
        EXPECT_EQ(careertest::gLog.broadcasts, 1u);
        if (!c.read) {
            // The report is this case's own doing.
            EXPECT_NE(FirstDamagedData().find("NPCNames.gst"), std::string::npos) << FirstDamagedData();
            ForgetDamagedDataForTesting();
            continue;
        }
        EXPECT_FALSE(DamagedDataSeen()) << FirstDamagedData();
        u32 humans = 0;
        std::vector<u32> wrong;
        for (u32 i = 0; i < career::kFieldSize; ++i) {
            const career::Competitor& angler = career::gTournament.competitors[i];
            if (angler.IsHuman()) {
                ++humans;
                continue;
            }
            if (!Starts(GetText(angler.nameId), "Man", "Woman") || !Starts(GetText(angler.homeId), "Town", "City"))
                wrong.push_back(i);
        }
        EXPECT_EQ(humans, 2u);
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " anglers, the first in slot " << wrong.front();
    }
    CloseVolume(0);
}

}  // namespace
}  // namespace net
