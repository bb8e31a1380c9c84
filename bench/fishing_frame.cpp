// One fishing frame on the sample lake with 40 fish and 10 ducks around the
// boat, 640 x 480 through the software device: the update (the loop's
// object passes: boat, angler, rod, lure, population, fish and ducks) and
// the drawing, timed apart; the session's peak resident memory as a counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fishing/sample_trip.h"
#include "gfx/renderstats.h"

namespace {

constexpr i32 kFishWanted = 40;

// Peak resident set of the process so far, in megabytes.
double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The trip, started once for the whole run: the population built, then
// trimmed or topped up to exactly kFishWanted fish.
sampletrip::Trip* Session() {
    static sampletrip::Trip* trip = [] {
        auto* t = new sampletrip::Trip();
        std::string error;
        if (!t->Start(&error)) {
            std::fprintf(stderr, "sample trip: %s\n", error.c_str());
            return static_cast<sampletrip::Trip*>(nullptr);
        }
        // Drawn a few times first, as the game draws after each update: until
        // the water has been drawn five times, every update rebuilds its still
        // picture's reduced copies, work the game's updates do not do.
        const Point3F boat = fishing::gBoat->position;
        for (i32 i = 0; i < 8; ++i) t->Draw(t->ViewToward(Point3F{boat.x, boat.y + 20.0f, world::gLake->waterLevel}));
        for (i32 i = 0; i < 10 && fishing::gFishPopulation.target == 0; ++i) t->Frame();
        std::vector<fishing::Fish*> fish = sampletrip::FishInList();
        for (size_t i = kFishWanted; i < fish.size(); ++i) delete fish[i];
        for (i32 tries = 0; tries < 200 && static_cast<i32>(sampletrip::FishInList().size()) < kFishWanted; ++tries) {
            i32 one = 1;
            fishing::gFishManager->SpawnFish(&one, 0, nullptr, true);
        }
        return t;
    }();
    return trip;
}

bool Ready(benchmark::State& state) {
    sampletrip::Trip* trip = Session();
    if (trip == nullptr) {
        state.SkipWithError("the sample trip cannot start");
        return false;
    }
    if (static_cast<i32>(sampletrip::FishInList().size()) != kFishWanted ||
        sampletrip::CountList(world::DuckList) != 10) {
        state.SkipWithError("the population is not 40 fish and 10 ducks");
        return false;
    }
    return true;
}

void Report(benchmark::State& state) {
    state.counters["fish"] = static_cast<double>(sampletrip::FishInList().size());
    state.counters["ducks"] = sampletrip::CountList(world::DuckList);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void FishingUpdate(benchmark::State& state) {
    if (!Ready(state)) return;
    sampletrip::Trip* trip = Session();
    for (auto _ : state) trip->Frame();
    Report(state);
}

// The frame drawn shows the sky above the lake's water: the top quarter (the
// sky and its clouds) in a few colours, the bottom half (the water the view
// looks down at, its waves shaded) in many shades the sky rows do not show.
// A blank frame, or one without the water (the sky's lower half or the lake's
// bottom in its place), shows at most half as many. How many colours the
// whole frame has depends on the ducks and fish that swim into view, and is
// only reported. The software device must also draw the polygons it was given
// (setup rejects only those facing away; a frame drawn without the engine's
// scene hooks rejects nearly all of them).
bool FrameDrawn(benchmark::State& state, sampletrip::Trip* trip) {
    constexpr std::size_t kSkyColoursWanted = 4, kWaterShadesWanted = 12;
    const std::vector<u8> pixels = trip->Pixels();
    const auto rows = [&](i32 from, i32 to) {
        return std::set<u8>(pixels.begin() + from * sampletrip::kWidth, pixels.begin() + to * sampletrip::kWidth);
    };
    const std::set<u8> sky = rows(0, sampletrip::kHeight / 4);
    const std::set<u8> water = rows(sampletrip::kHeight / 2, sampletrip::kHeight);
    std::size_t waterShades = 0;
    for (u8 colour : water) waterShades += sky.count(colour) == 0 ? 1 : 0;
    state.counters["colours"] = static_cast<double>(std::set<u8>(pixels.begin(), pixels.end()).size());
    state.counters["water_shades"] = static_cast<double>(waterShades);
    state.counters["polygons"] = gRenderStats.polygonsSubmitted;
    std::string why;
    if (sky.size() < kSkyColoursWanted) why = "the sky rows have " + std::to_string(sky.size()) + " colours";
    if (waterShades < kWaterShadesWanted)
        why = "the water rows have " + std::to_string(waterShades) + " shades the sky rows do not";
    if (gRenderStats.polygonsDrawn == 0 || gRenderStats.polygonsRejected > gRenderStats.polygonsSubmitted / 2)
        why = "the software device rejected " + std::to_string(gRenderStats.polygonsRejected) + " of " +
              std::to_string(gRenderStats.polygonsSubmitted) + " polygons";
    if (why.empty()) return true;
    state.SkipWithError(why.c_str());
    return false;
}

void FishingDraw(benchmark::State& state) {
    if (!Ready(state)) return;
    sampletrip::Trip* trip = Session();
    const Point3F boat = fishing::gBoat->position;
    const lakeframe::View view = trip->ViewToward(Point3F{boat.x, boat.y + 20.0f, world::gLake->waterLevel});
    trip->Draw(view);
    if (!FrameDrawn(state, trip)) return;
    for (auto _ : state) trip->Draw(view);
    Report(state);
}

// The drawing runs first, at the trip's first moment: the update moves the
// fish and ducks on by as many frames as it happens to time, and what swims
// into view changes the work of the frame drawn after it.
BENCHMARK(FishingDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(FishingUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
