// Fuzz target: the tournament's saved-game chunk and its network status and
// standings records. Whatever the bytes, an accepted chunk holds settings in
// range and writes back; the records are refused or applied without harm.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "career/tournament.h"
#include "core/stream.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    career::gTournament = career::Tournament{};
    if (career::gTournament.Load(&stream)) {
        const TournamentSettings& s = gSession.tournamentSettings;
        if (s.species < 0 || s.species > 6 || s.days < 1 || s.days > 4 || s.format < 0 || s.format > 2) __builtin_trap();
        if (career::gTournament.facts->day > static_cast<u32>(s.days) + 1 || career::gTournament.fieldCount > 100)
            __builtin_trap();
        fuzz::NullSink sink;
        if (!career::gTournament.Save(&sink)) __builtin_trap();
        career::gTournament.SortDay();
    }
    career::TournamentStatus status;
    if (!bytes.empty()) std::memcpy(status.words, bytes.data(), std::min(bytes.size(), sizeof status.words));
    if (career::gTournament.SetStatus(status) &&
        (gSession.tournamentSettings.dayLength < 1 || gSession.tournamentSettings.dayLength > 96))
        __builtin_trap();
    std::vector<u32> words(career::kStandingsWords);
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), std::min(bytes.size(), words.size() * 4));
    career::gTournament.SetStandings(words.data());
    return 0;
}
